// dictionary_internal.h: the dictionary's records and what the object
// system's own modules use of it beyond the plug-in interface.
#pragma once

#include <cstdarg>

#include "kiv/kernel.h"
#include "kiv/dictionary.h"

struct _dictionary {
    t_object d_obj;
    t_hashtab* d_entries;  // key -> entry, 59 slots; never frees its values
    t_linklist* d_order;   // the entries in the order first set; owns them
    // Past the published fields. The thread that made the dictionary, or 1
    // once another thread has used it: a key table made again then is kept
    // (in d_retired) until the dictionary goes, as another may still look in
    // the old one.
    uintptr_t d_user;
    struct dictionary_retired* d_retired;
};

struct _dictionary_entry {
    t_object de_obj;
    t_symbol* de_key;
    t_atom de_value;
    t_atom_long de_flags;  // OBJ_FLAG_REF or OBJ_FLAG_DATA: the object is not owned
    // Past the published fields: the entry's own element in the order list,
    // so that an entry is one block rather than two.
    t_llelem de_elem;
};

KIV_STATIC_ASSERT(offsetof(t_dictionary, d_entries) == 32, "entries after the header");
KIV_STATIC_ASSERT(offsetof(t_dictionary_entry, de_key) == 32, "key after the header");
KIV_STATIC_ASSERT(offsetof(t_dictionary_entry, de_flags) == 56, "flags after the value");

extern "C" {

// Makes both classes (once) and registers them in "nobox".
void dictionary_initclass(void);
extern t_class* g_dictionary_class;
extern t_class* g_dictionary_entry_class;

void dictionary_free(t_dictionary* d);
// dictionary_new followed by dictionary_readonly (d, 1), without ever making
// locks for the containers; for builders that hand the result on whole.
t_dictionary* dictionary_new_readonly(void);
t_dictionary* dictionary_clone(t_dictionary* d);
void dictionary_readonly(t_dictionary* d, long readonly);
t_kiv_err dictionary_appendatom_flags(t_dictionary* d, t_symbol* key, const t_atom* value,
                                      long flags);
// The same for a key the caller knows the dictionary lacks: no search for an
// entry to replace.
t_kiv_err dictionary_appendatom_absent(t_dictionary* d, t_symbol* key, const t_atom* value,
                                       long flags);
t_kiv_err dictionary_appendattribute_frozen(t_dictionary* d, t_symbol* key, t_symbol* attrname,
                                            long frozen, t_object* obj);
t_kiv_err dictionary_copyunique_defaults(t_dictionary* d, t_class* c);
// While a read patcher is made from its read tree, the class defaults copied
// into the tree's box dictionaries die with the tree: between begin and end
// (on one thread, nested calls sharing the outermost's arena) they are cut
// from an arena of their own instead of lying between the boxes' own blocks.
void dictionary_readdefaults_begin(void);
void dictionary_readdefaults_end(void);
t_kiv_err dictionary_applyattributes(t_dictionary* d, t_object* obj, t_symbol* attrname);
// 1 when an argument was replaced (the copy of the old atoms is handed out),
// else 0; -1 for missing out pointers, -4 when memory ran out.
long dictionary_replaceargs(t_dictionary* d, t_symbol* key, long argc, t_atom* argv, char lead,
                            char keepmissing, long* outc, t_atom** outv);

t_dictionary* dictionary_fromtext(const char* text);
t_dictionary* dictionary_vsprintf(const char* fmt, va_list args);
t_dictionary* dictionary_fromboxtext(const char* boxtext);
t_object* newobject_fromboxtext(t_object* patcher, const char* boxtext);

t_kiv_err dictionary_serializeblob(t_dictionary* d, t_handle* out);
t_kiv_err dictionary_deserializeblob(t_dictionary* d, long length, const char* text);
t_dictionary* dictionary_fromjson(const char* text);

// Turns a string-object atom into the symbol of its text and frees the string.
void string_toatom(t_atom* a);

t_dictionary_entry* dictionary_entry_new(t_symbol* key, const t_atom* value);
void dictionary_entry_free(t_dictionary_entry* x);
void dictionary_entry_freevalue(t_dictionary_entry* x);

}  // extern "C"
