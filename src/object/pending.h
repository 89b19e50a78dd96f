// pending.h: what the built object-system modules need of object-system
// modules that land later (attribute access, attributes of attributes,
// dictionaries, the string object). src/object/pending.cpp holds them until
// then.
#pragma once

#include "kiv/kernel.h"

extern "C" {

struct _dictionary;

// ---- attribute access and attributes of attributes ----
t_max_err object_addattr_parse(t_object* x, const char* attrname, const char* type,
                               long flags, const char* parsestr);
t_max_err object_addattr_format(t_object* x, const char* attrname, const char* type,
                                long flags, const char* fmt, ...);
// The attribute-attribute "style" of an attribute, or null.
t_symbol* attr_style_get(t_object* attr);
t_max_err object_attr_setlong(void* x, t_symbol* s, t_atom_long value);
t_atom_long object_attr_getlong(void* x, t_symbol* s);
long attr_args_offset(short ac, t_atom* av);
void attr_args_dictionary(struct _dictionary* d, short ac, t_atom* av);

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

// ---- atom utilities, dictionaries of attribute values (attribute dispatch) ----
extern "C" {
// Reads text into atoms (a caller array when *ac > 0 and *av, else a new one).
t_max_err atom_setparse(long* ac, t_atom** av, const char* parsestr);
// The class's prototype dictionary of default values.
struct _dictionary* dictionary_prototypefromclass(t_class* c);
// Appends the value of the object's attribute attrname under key.
t_max_err dictionary_appendattribute(struct _dictionary* d, t_symbol* key, t_symbol* attrname,
                                     t_object* obj);
}  // extern "C"

// ---- formatted atoms and atom text; UTF-8 counting (attributes) ----
extern "C" {
// Atoms from plain values by format letters (one per value), into the
// caller's array when *ac > 0 and *av, else a new one; 0, or -4.
t_max_err atom_setformat(long* ac, t_atom** av, const char* fmt, ...);
// The atoms as one text, into the caller's buffer when *text and *textsize,
// else a new one; -1 for null atoms or a negative count.
t_max_err atom_gettext(long ac, t_atom* av, long* textsize, char** text, long flags);
}  // extern "C"

// The UTF-8 counting and stepping functions moved to the character-set module.
#include "kiv/charset.h"
// ---- string object (message text): a new string object of the text, or null ----
extern "C" void* string_new(const char* text);
