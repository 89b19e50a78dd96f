// attr_internal.h: the records of the attribute and filter classes and the
// functions behind their messages, for the object system's own modules.
#pragma once

#include "kiv/kernel.h"

extern "C" {

// ---- records, after the common part ----

typedef struct _attr_offset {
    t_attr attr;
    long off;
} t_attr_offset;

typedef struct _attr_offset_array {
    t_attr attr;
    long off;
    long size;        // the most elements the array holds
    long offsetcount; // where the instance keeps its 64-bit count; 0: always full
} t_attr_offset_array;

typedef struct _attribute {
    t_attr attr;
    char* data; // with count, guarded by the lock of the attribute's stripe
    long count;
} t_attribute;

typedef struct _attribute_threadspecific {
    t_attr attr;
    t_systhread_key key;
    char haskey; // a key is a plain number, 0 included: this says whether one was made
} t_attribute_threadspecific;

typedef struct _attr_filter_clip {
    t_object ob;
    t_symbol* type;
    double scale;
    double min;
    double max;
    char usescale;
    char usemin;
    char usemax;
} t_attr_filter_clip;

typedef struct _attr_filter_proc {
    t_object ob;
    method proc; // (owner, attr, long count, t_atom* atoms) -> t_kiv_err
} t_attr_filter_proc;

// The symbol "atom_long", made by attr_init.
extern t_symbol* ps_atom_long;

// object_attr_setvalueof for a caller that has just found attr with
// object_attr_get (x, attrname): the same setting without the second lookup.
t_kiv_err object_attr_setvalueof_found(void* x, t_object* attr, t_symbol* attrname, long argc,
                                       t_atom* argv);

// ---- start-up: registers the attribute and filter classes in "nobox" ----
void attr_init(void);
void attribute_init(void);
void attribute_threadspecific_init(void);
void attr_offset_init(void);
void attr_offset_array_init(void);
void attr_filter_clip_init(void);
void attr_filter_proc_init(void);
// The messages every attribute class answers.
void attr_setup_class(t_class* c);
// Whether the attribute's class is one of ours with its own "getmethod" and
// "getflags" in place: they may then be called directly. The class tables
// report a method of those names added or replaced on any class (a null
// selector: the class itself goes).
long attr_answers_directly(t_object* attr);
void attr_class_method_changed(t_class* c, t_symbol* sel);

// Element size of a type symbol; 0, with a post, for an unknown type.
long attribute_sizeof(t_symbol* type);
t_object* attribute_threadspecific_new(const char* name, t_symbol* type, long flags,
                                       method mget, method mset);

// ---- default getters and setters ----
t_kiv_err attr_offset_get(void* x, t_attr* a, long* ac, t_atom** av);
t_kiv_err attr_offset_set(void* x, t_attr* a, long ac, t_atom* av);
t_kiv_err attr_offset_array_get(void* x, t_attr* a, long* ac, t_atom** av);
t_kiv_err attr_offset_array_set(void* x, t_attr* a, long ac, t_atom* av);
t_kiv_err attribute_method_get(void* x, t_attr* a, long* ac, t_atom** av);
t_kiv_err attribute_method_set(void* x, t_attr* a, long ac, t_atom* av);
t_kiv_err attribute_threadspecific_method_get(void* x, t_attr* a, long* ac, t_atom** av);
t_kiv_err attribute_threadspecific_method_set(void* x, t_attr* a, long ac, t_atom* av);
// Stand in for the getter or setter while a filter is installed.
t_kiv_err attr_filterget_wrap(void* x, t_attr* a, long* ac, t_atom** av);
t_kiv_err attr_filterset_wrap(void* x, t_attr* a, long ac, t_atom* av);

// ---- the common messages (the attribute comes first) ----
t_symbol* attr_getname(t_attr* a);
t_symbol* attr_gettype(t_attr* a);
method attr_getmethod(t_attr* a, t_symbol* sel);
long attr_getmethodtype(t_attr* a, t_symbol* sel);
long attr_canget(t_attr* a);
long attr_canset(t_attr* a);
long attr_usercanget(t_attr* a);
long attr_usercanset(t_attr* a);
t_kiv_err attr_filterget(t_attr* a, t_object* filter);
t_kiv_err attr_filterset(t_attr* a, t_object* filter);
t_object* attr_get_filterset(t_attr* a);
t_kiv_err attr_get(t_attr* a, void* owner, long* ac, t_atom** av);
t_kiv_err attr_set(t_attr* a, void* owner, long ac, t_atom* av);
t_kiv_err attr_gettext(t_attr* a, void* owner, long* textsize, char** text, long itemlimit,
                       long charlimit, long textflags);
t_kiv_err attr_setname(t_attr* a, t_symbol* name);
t_kiv_err attr_settype(t_attr* a, t_symbol* type);
t_kiv_err attr_setmethod(t_attr* a, t_symbol* sel, method m);
t_kiv_err attr_setflags(t_attr* a, t_atom_long flags);
t_atom_long attr_getflags(t_attr* a);
t_kiv_err attr_getformat(t_attr* a, void* owner, long* ac, t_atom** av);

// ---- per class ----
method attr_offset_get_default(t_attr* a);
method attr_offset_set_default(t_attr* a);
method attr_offset_array_get_default(t_attr* a);
method attr_offset_array_set_default(t_attr* a);
method attribute_get_default(t_attr* a);
method attribute_set_default(t_attr* a);
method attribute_threadspecific_get_default(t_attr* a);
method attribute_threadspecific_set_default(t_attr* a);

t_object* attr_offset_clone(t_attr* a);
t_object* attr_offset_array_clone(t_attr* a);
t_object* attribute_clone(t_attr* a);
t_object* attribute_threadspecific_clone(t_attr* a);

long attr_offset_getsize(t_attr* a);
t_kiv_err attr_offset_offset(t_attr* a, long offset);
long attr_offset_getoffset(t_attr* a);
t_kiv_err attr_offset_array_offsetcount(t_attr* a, long offsetcount);
long attr_offset_array_getoffsetcount(t_attr* a);
t_kiv_err attr_offset_array_size(t_attr* a, long size);
long attr_offset_array_getsize(t_attr* a);
long attribute_getsize(t_attr* a);
t_kiv_err attribute_setsize(t_attr* a, long count);
long attribute_threadspecific_getsize(t_attr* a);
t_kiv_err attribute_threadspecific_setsize(t_attr* a, long count);

// ---- filters (owner, attribute, count, atoms changed in place) ----
t_kiv_err attr_filter_clip_filter(t_attr_filter_clip* f, void* owner, t_attr* a, long ac,
                                  t_atom* av);
t_kiv_err attr_filter_proc_filter(t_attr_filter_proc* f, void* owner, t_attr* a, long ac,
                                  t_atom* av);
t_kiv_err attr_filter_proc_setproc(t_attr_filter_proc* f, method proc);
method attr_filter_proc_getproc(t_attr_filter_proc* f);

}  // extern "C"

#include <string>

// Appends the bytes that tell the attribute's own record apart: its class,
// name, type, flags, accessors and value. False for one whose value cannot
// be told by its bytes (a thread's own, a filtered one, another class's).
bool attr_describe_record(t_object* attr, std::string& out);
// Whether the attribute keeps its value itself, so that setting it through
// an object changes the attribute rather than the object.
bool attr_holds_value(t_object* attr);
// Whether it is a value-holding attribute of ours with the plain setter and
// no filter: setting it does nothing but keep the value.
bool attr_is_plain_value(t_object* attr);
