// querykind.h: named questions of the file database that answer with
// (name, role name) pairs; the Explorer's query tag, the category filter and
// the view's list of files a box accepts ask them.
#pragma once

#include <string>

#include "kiv/base.h"
#include "kiv/linklist.h"

extern "C" {

// Runs the kind's statement: 0 with a result object the caller frees.
typedef long (*t_querykind_fn)(t_object* kind, t_object** result);

void querykind_initclass(void);
// A kind; null query, label and extra make one by name alone.
t_object* querykind_new(t_symbol* name, t_symbol* label, t_querykind_fn query, void* extra);
// A new list of the ten kinds (empty while the file database is off); the
// caller frees it, and the kinds with it.
void querykind_init(t_linklist** list);
long querykind_generic(t_object* kind, t_object** result);
// 0 with a result, -1 while the file database is off, else its code. With
// usekinds a role name that names a kind runs that kind.
long querykind_dogeneric(t_object** result, const char* rolename, long usekinds);
// The files the target accepts by its drag roles: new arrays of the names
// and of the message for each (sysmem_freeptr both), null when none.
// Outputs stay as they were when the target answers no drag inquiry.
long querykind_getdragfiles(t_object* target, long unused, long* count, t_symbol*** names,
                            t_symbol*** messages);

}  // extern "C"

// The statement a kind of that name runs (the generic one, with a "?" for
// the role name, for any other name).
std::string querykind_statement(const char* kindname);
