// pending.h: what the built object-system modules need of object-system
// modules that land later (the registry, attributes, dictionaries, the string
// object). src/object/pending.cpp holds them until then.
#pragma once

#include "kiv/kernel.h"

extern "C" {

struct _dictionary;

// ---- registry ----
// Drops one reference; 1 when none remain and the object may be freed.
long object_release_canfree(t_object* x);
t_max_err object_notify(void* x, t_symbol* s, void* data);
// Removes one registration; afterwards the obex's registered flag tells
// whether another still holds the object.
t_max_err object_unregister(void* x);
t_max_err object_detach_byptr(void* client, void* server);

// ---- attributes ----
// The get or set method of the object's attribute called like the selector
// (get<name> reads); null when it has none.
method object_attr_method(t_object* x, t_symbol* methodname, void** attr, long* get);
// Adds to target a clone of every attribute held in the table.
void object_attrhash_apply(t_hashtab* attrs, t_object* target);
t_max_err object_addattr(void* x, t_object* attr);
t_max_err object_addattr_parse(t_object* x, const char* attrname, const char* type,
                               long flags, const char* parsestr);
t_max_err object_addattr_format(t_object* x, const char* attrname, const char* type,
                                long flags, const char* fmt, ...);
t_max_err class_addattr(t_class* c, t_object* attr);
// Registration's step for each attribute: defaults into the class prototype.
void class_attr_prototype_register(t_class* c, t_object* attr);
// The attribute-attribute "style" of an attribute, or null.
t_symbol* attr_style_get(t_object* attr);
t_max_err object_attr_setlong(void* x, t_symbol* s, t_atom_long value);
t_atom_long object_attr_getlong(void* x, t_symbol* s);
// The answer to getvalueof for an object without the value protocol.
void* object_getvalueof_default(void* x, long* ac, t_atom** av);
long attr_args_offset(short ac, t_atom* av);
void attr_args_dictionary(struct _dictionary* d, short ac, t_atom* av);
t_max_err object_attr_getdump(void* x, t_symbol* s, long ac, t_atom* av);
t_max_err object_attr_setvalueof(void* x, t_symbol* s, long ac, t_atom* av);

// ---- dictionaries ----
// Null until dictionaries exist, so dictionary constructors fail cleanly.
struct _dictionary* dictionary_clone(struct _dictionary* d);
struct _dictionary* dictionary_new(void);
t_max_err dictionary_copyunique_defaults(struct _dictionary* d, struct _dictionary* defaults);
t_max_err dictionary_appendobject_flags(struct _dictionary* d, t_symbol* key, t_object* value,
                                        long flags);

// ---- string object ----
const char* string_getptr(void* string);

}  // extern "C"
