/* dictionary.h: the structured value, an ordered map from symbols to atoms
   whose object values may be dictionaries, atom arrays or strings. */
#ifndef KIV_DICTIONARY_H
#define KIV_DICTIONARY_H

#include "kiv/base.h"

/* C linkage has no overloading, so each kind of value needs a function name of its own. A function
   declared outside this block would get a C++ name that C code cannot link to. */
KIV_EXTERN_C_BEGIN

typedef struct _dictionary t_dictionary;
typedef struct _dictionary_entry t_dictionary_entry;

struct _hashtab;
/* Declared at file scope so that dictionary_prototypefromclass names this same type. In C, a
   struct first named inside a parameter list is local to that prototype, and callers' pointers
   would not match it. */
struct kivclass;

/* Creating, copying and clearing. */
KIV_API t_dictionary* dictionary_new(void);
KIV_API t_kiv_err dictionary_clear(t_dictionary* d);
/* The source comes first and the target second, the reverse of dictionary_copyunique. */
KIV_API t_kiv_err dictionary_clone_to_existing(const t_dictionary* d, t_dictionary* dc);
/* The dictionary being filled comes first and the source second. Both have the same type, so
   swapped arguments compile. */
KIV_API t_kiv_err dictionary_copyunique(t_dictionary* d, t_dictionary* copyfrom);
/* No count travels with keys, so the end of the list has to be found from the array itself. */
KIV_API t_kiv_err dictionary_copyentries(t_dictionary* src, t_dictionary* dst, t_symbol** keys);
KIV_API t_dictionary* dictionary_prototypefromclass(struct kivclass* c);

/* Setting a value: replaces the value of a present key in place. */
KIV_API t_kiv_err dictionary_appendlong(t_dictionary* d, t_symbol* key, t_atom_long value);
KIV_API t_kiv_err dictionary_appendfloat(t_dictionary* d, t_symbol* key, double value);
KIV_API t_kiv_err dictionary_appendsym(t_dictionary* d, t_symbol* key, t_symbol* value);
KIV_API t_kiv_err dictionary_appendatom(t_dictionary* d, t_symbol* key, const t_atom* value);
KIV_API t_kiv_err dictionary_appendobject(t_dictionary* d, t_symbol* key, t_object* value);
KIV_API t_kiv_err dictionary_appendobject_flags(t_dictionary* d, t_symbol* key, t_object* value,
                                                long flags);
KIV_API t_kiv_err dictionary_appendstring(t_dictionary* d, t_symbol* key, const char* value);
KIV_API t_kiv_err dictionary_appendatoms(t_dictionary* d, t_symbol* key, long argc,
                                         t_atom* argv);
KIV_API t_kiv_err dictionary_appendatoms_flags(t_dictionary* d, t_symbol* key, long argc,
                                               t_atom* argv, long flags);
KIV_API t_kiv_err dictionary_appendatomarray(t_dictionary* d, t_symbol* key, t_object* value);
/* The value is typed as t_object*, so a t_dictionary* needs a cast here, as it does for the result
   of dictionary_getdictionary. */
KIV_API t_kiv_err dictionary_appenddictionary(t_dictionary* d, t_symbol* key, t_object* value);
KIV_API t_kiv_err dictionary_appendbinbuf(t_dictionary* d, t_symbol* key, void* value);
/* The key names the entry in the dictionary and attrname the attribute of obj, so the two may
   differ. Both are symbols, so the compiler does not notice a swap. */
KIV_API t_kiv_err dictionary_appendattribute(t_dictionary* d, t_symbol* key, t_symbol* attrname,
                                             t_object* obj);

/* Getting a value: 0, or -1 when the key is absent or of the wrong kind. */
KIV_API t_kiv_err dictionary_getatom(const t_dictionary* d, t_symbol* key, t_atom* value);
/* The return value is only the status, so 0 means found, whatever number was stored. Pass the
   address of a t_atom_long, not of a long, because the two types need not have the same width. */
KIV_API t_kiv_err dictionary_getlong(const t_dictionary* d, t_symbol* key, t_atom_long* value);
KIV_API t_kiv_err dictionary_getfloat(const t_dictionary* d, t_symbol* key, double* value);
KIV_API t_kiv_err dictionary_getsym(const t_dictionary* d, t_symbol* key, t_symbol** value);
KIV_API t_kiv_err dictionary_getobject(const t_dictionary* d, t_symbol* key, t_object** value);
KIV_API t_kiv_err dictionary_getdictionary(const t_dictionary* d, t_symbol* key,
                                           t_object** value);
KIV_API t_kiv_err dictionary_getatomarray(const t_dictionary* d, t_symbol* key,
                                          t_object** value);
KIV_API t_kiv_err dictionary_getstring(const t_dictionary* d, t_symbol* key,
                                       const char** value);
KIV_API t_kiv_err dictionary_getatoms(const t_dictionary* d, t_symbol* key, long* argc,
                                      t_atom** argv);
KIV_API t_kiv_err dictionary_getatoms_ext(const t_dictionary* d, t_symbol* key,
                                          long stringstosymbols, long* argc, t_atom** argv);
/* The signature equals that of dictionary_getatoms, so the compiler cannot tell when one is used
   in place of the other. */
KIV_API t_kiv_err dictionary_copyatoms(const t_dictionary* d, t_symbol* key, long* argc,
                                       t_atom** argv);
/* No size is passed for errstr, so the caller must provide a buffer with room for the whole
   message. */
KIV_API t_kiv_err dictionary_get_ex(t_dictionary* d, t_symbol* key, long* ac, t_atom** av,
                                    char* errstr);
KIV_API t_kiv_err dictionary_getattribute(t_dictionary* d, t_symbol* key, t_symbol* attrname,
                                          t_object* obj);
KIV_API t_kiv_err dictionary_getdeflong(const t_dictionary* d, t_symbol* key,
                                        t_atom_long* value, t_atom_long def);
KIV_API t_kiv_err dictionary_getdeffloat(const t_dictionary* d, t_symbol* key, double* value,
                                         double def);
KIV_API t_kiv_err dictionary_getdefsym(const t_dictionary* d, t_symbol* key, t_symbol** value,
                                       t_symbol* def);
/* Both value and def are t_atom pointers: the result goes to the first and the fallback is read
   from the second. Swapped arguments still compile. */
KIV_API t_kiv_err dictionary_getdefatom(const t_dictionary* d, t_symbol* key, t_atom* value,
                                        t_atom* def);
/* The default is a plain char*, so a C++ caller must cast a string literal. */
KIV_API t_kiv_err dictionary_getdefstring(const t_dictionary* d, t_symbol* key,
                                          const char** value, char* def);
/* The dictionary is not const here, unlike in dictionary_getatoms, so this cannot be called
   through a const pointer. The default has no count of its own. */
KIV_API t_kiv_err dictionary_getdefatoms(t_dictionary* d, t_symbol* key, long* argc,
                                         t_atom** argv, t_atom* def);
KIV_API t_kiv_err dictionary_copydefatoms(t_dictionary* d, t_symbol* key, long* argc,
                                          t_atom** argv, t_atom* def);
KIV_API long dictionary_hasentry(const t_dictionary* d, t_symbol* key);
KIV_API long dictionary_entryisdictionary(const t_dictionary* d, t_symbol* key);
KIV_API long dictionary_entryisatomarray(const t_dictionary* d, t_symbol* key);
KIV_API long dictionary_entryisstring(const t_dictionary* d, t_symbol* key);
KIV_API t_atom_long dictionary_getentrycount(const t_dictionary* d);

/* Keys, removal, walking and entries. */
KIV_API t_kiv_err dictionary_getkeys(const t_dictionary* d, long* numkeys, t_symbol*** keys);
KIV_API t_kiv_err dictionary_getkeys_ordered(const t_dictionary* d, long* numkeys,
                                             t_symbol*** keys);
KIV_API void dictionary_freekeys(t_dictionary* d, long numkeys, t_symbol** keys);
KIV_API t_kiv_err dictionary_deleteentry(t_dictionary* d, t_symbol* key);
KIV_API t_kiv_err dictionary_chuckentry(t_dictionary* d, t_symbol* key);
/* The type method serves callbacks of many shapes and does not show the parameters fun must take,
   so a wrong callback signature may go unnoticed when compiling. */
KIV_API void dictionary_funall(t_dictionary* d, method fun, void* arg);
KIV_API void dictionary_dump(t_dictionary* d, long recurse, long log);
KIV_API t_symbol* dictionary_entry_getkey(t_dictionary_entry* x);
/* There is no status to test here, unlike dictionary_entry_getvalues, which also reports a count
   for values of several atoms. */
KIV_API void dictionary_entry_getvalue(t_dictionary_entry* x, t_atom* value);
KIV_API t_kiv_err dictionary_entry_getvalues(t_dictionary_entry* x, long* argc, t_atom** argv);

/* Objects from text. */
KIV_API t_dictionary* dictionary_sprintf(const char* fmt, ...) KIV_FORMAT(1, 2);
/* The patcher comes first, which moves the format to the second argument and its values to the
   third, hence 2, 3 in the check. */
KIV_API t_object* newobject_sprintf(t_object* patcher, const char* fmt, ...) KIV_FORMAT(2, 3);
KIV_API t_object* newobject_fromdictionary(t_object* patcher, t_dictionary* d);

KIV_EXTERN_C_END

#endif
