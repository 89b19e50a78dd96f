// attributes_internal.h: what the object system's own modules use of
// attributes beyond the plug-in interface.
#pragma once

#include "kiv/kernel.h"

extern "C" {

// The object an attribute's getter and setter really act on: what the
// class's attr_gettarget hook names, else the object itself.
void* object_attr_gettarget(void* x, t_symbol* attrname);
// The method get<name> that class_dumpout_wrap adds: sends the value of the
// attribute <name> to the object's dumpout.
t_kiv_err object_attr_dumpout(t_object* x, t_symbol* s, long argc, t_atom* argv);
// The answer to getvalueof for an object whose class does not handle it.
t_kiv_err object_getvalueof_default(void* x, long* ac, t_atom** av);
// Registration's step for each attribute: defaults into the class prototype.
void class_attr_prototype_register(t_class* c, t_object* attr);
// That step for every attribute of the class, in the order the class added
// them.
void class_prototype_register_all(t_class* c);
// object_attr_getnames with each table's names in the order they were added
// rather than in its slots' order, which follows the symbols' addresses:
// for what is written, which must read the same in every run.
t_kiv_err object_attr_getnames_ordered(void* x, long* argc, t_symbol*** argv);

}  // extern "C"
