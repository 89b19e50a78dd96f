// pending.h: what the kernel needs of the patcher model before it is built.
#pragma once

#include "kiv/base.h"

extern "C" {

// Shows an error in the patcher's window next to the object.
void jpatcher_error_obtrusive(t_object* patcher, t_object* obj, const char* text);

}  // extern "C"

// ---- watchpoints on patch cords (message-stack debugger) ----
extern "C" {
// The watchpoint's "id" attribute.
long wiretap_get_id(t_object* wiretap);
}  // extern "C"

// ---- patcher: top patcher, outlets-disabled flag, in-patcher errors with an owner (sending through outlets) ----
extern "C" {
// Shows an in-patcher error owned by an object; without a view it posts the
// text as an error on the object.
void jpatcher_error_obtrusive_owner(t_object* patcher, t_object* obj, const char* text,
                                    t_object* owner, long param, const char* linktext,
                                    const char* hyperlink, t_symbol* dontshowid);
}  // extern "C"

// ---- the patcher's file formats (start-up) ----
extern "C" {
// Registers ".json" as 'JSON' (no description, no kind).
void jpatcher_registerfileformats(void);
}  // extern "C"

// ---- opening help, reference and query of an object (box messages) ----
extern "C" {
// Help patchers, reference pages and file queries cannot be shown before the
// documentation windows exist: these do nothing meanwhile.
void object_openhelp(t_object* x);
void object_openrefpage(t_object* x);
void object_openquery(t_object* x);
}  // extern "C"
// ---- opening a class's help patcher (pcontrol) ----
extern "C" {
// Opens the help patcher of a class name; help patchers cannot be opened yet,
// so nothing happens.
void classname_openhelp(struct symbol* classname);
}  // extern "C"
