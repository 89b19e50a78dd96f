/* dictobj.h: named dictionaries shared by name, and moving between
   dictionaries, atom lists and text. */
#ifndef KIV_DICTOBJ_H
#define KIV_DICTOBJ_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;
struct object;

/* ---- named dictionaries ---- */
/* Registers the dictionary under *name in "dictionary"; a null or empty name
   gets a fresh unique one, stored back. Returns the dictionary that holds the
   name: this one, or the one registered before (this one is then freed). */
KIV_API struct _dictionary* dictobj_register(struct _dictionary* d, t_symbol** name);
KIV_API t_kiv_err dictobj_unregister(struct _dictionary* d);
/* The named dictionary with one more reference, or null. */
KIV_API struct _dictionary* dictobj_findregistered_retain(t_symbol* name);
/* A new unregistered copy of the named dictionary, or null. */
KIV_API struct _dictionary* dictobj_findregistered_clone(t_symbol* name);
KIV_API t_kiv_err dictobj_release(struct _dictionary* d);
KIV_API t_symbol* dictobj_namefromptr(struct _dictionary* d);
/* An object atom becomes a symbol naming what it held: 1 when replaced. */
KIV_API long dictobj_atom_safety(t_atom* a);
KIV_API void dictobj_outlet_atoms(void* out, long argc, t_atom* argv);
/* Resolves a key path a::b::c (and a trailing [n] when index is given):
   0 with the dictionary and key reached, else -1. */
KIV_API t_kiv_err dictobj_key_parse(struct object* x, struct _dictionary* d, t_atom* akey,
                                    long create, struct _dictionary** targetdict,
                                    t_symbol** targetkey, int* index);

/* ---- the exchange with kist collections ---- */
/* The object a collection's name is bound to (its shared data) answers the
   private message "eachrow" (name, fn, arg): when the collection has that
   name, fn (when given) is called with each element in collection order and
   the number of elements is returned; otherwise -1, and fn is not called.
   Flags: KIST_ROW_INDEX when the element has an integer key, KIST_ROW_SYM
   when it has a symbol key. */
enum { KIST_ROW_INDEX = 0x1, KIST_ROW_SYM = 0x2 };
typedef void (*t_kist_rowfn)(void* arg, t_atom_long count, short flags, t_atom_long index,
                             t_symbol* sym, const t_atom* atoms);

/* ---- text and atom conversions ---- */
KIV_API t_kiv_err dictobj_dictionarytoatoms(const struct _dictionary* d, long* argc,
                                            t_atom** argv);
/* Compact text (a : 1 b : x y) to JSON in a new block freed with
   sysmem_freeptr; its length without the terminator in *jsonsize. */
KIV_API t_kiv_err dictobj_jsonfromstring(long* jsonsize, char** json, const char* str);
KIV_API t_kiv_err dictobj_dictionaryfromstring(struct _dictionary** d, const char* str,
                                               int str_is_already_json, char* errorstring);
KIV_API t_kiv_err dictobj_dictionaryfromatoms(struct _dictionary** d, const long argc,
                                              const t_atom* argv);
KIV_API long dictobj_validate(const struct _dictionary* schema,
                              const struct _dictionary* candidate);

KIV_EXTERN_C_END

#endif
