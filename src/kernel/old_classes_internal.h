// old_classes_internal.h: the kernel side of the older class definition
// (install records, kernel classes defined on first use) and the quit tasks.
#pragma once

#include "kiv/kernel.h"

extern "C" {

// Pushes an install record; the loader brackets every bundle's main with
// c_setup and c_install.
void c_setup(t_messlist* loader_entry, t_symbol* classname, int path, t_symbol* filename);
// The kernel's form of setup.
void c_new(t_symbol* name, method freefun, long size, long noheader, long noinlet);
// The type is an int: the walk of the codes after it starts there.
void c_addmess(method f, t_symbol* s, int type, ...);
void addanything(method f);
void addlist(method f);
void check_alias(const char* filename, const char* classname);
// Finishes the class on top of the install stack and pops it; returns the
// kept menu function (null for every current class).
method c_install(t_messlist** ident);
void class_setnoinlet(t_class* c);
short install_loadingpath(void);
t_kiv_err box_class_register(t_class* c);

// Defines the class on first use (setupfn calls c_new and c_addmess), then
// allocates an instance.
void* obj_new(t_messlist** ident, method setupfn);
void* box_obj_new(t_messlist** ident, method setupfn);
void* c_newobject(t_messlist* ident);

// Runs every quit task, newest first, until none is left.
void quittask_exec(void);

}  // extern "C"
