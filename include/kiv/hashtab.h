/* hashtab.h: the general map from a word (a symbol's address or an integer)
   to a value, through an odd number of slots, each a linklist. */
#ifndef KIV_HASHTAB_H
#define KIV_HASHTAB_H

#include "kiv/linklist.h"

/* Declares a map whose entries are objects in their own right: a table points to an array of
   lists, and an entry carries its key, value, flags and a pointer back to its table. Callers go
   through the functions, which take the table first and mostly return an error code, with results
   written through pointers. The assertions at the end pin the layout of both records. */
KIV_EXTERN_C_BEGIN

typedef struct _hashtab {
    /* The header must stay first, so that a pointer to the table is also a valid t_object pointer. */
    t_object ob;
    t_atom_long slotcount;
    t_linklist** slots;
    t_atom_long readonly;
    t_atom_long flags;
    void* reserved; /* the extended object header hangs its record here */
} t_hashtab;

typedef struct _hashtab_entry {
    t_object ob;
    t_symbol* key;
    /* One pointer-wide field, although the store and lookup functions also come in symbol and
       integer forms; the entry has no tag saying which form was used, so the reader must know. */
    t_object* value;
    t_atom_long flags;
    struct _hashtab* parent;
} t_hashtab_entry;

/* This callback gets the whole entry and so can reach key and flags; the two below it see the
   value alone. */
typedef void (*t_entryfn)(t_hashtab_entry* e, void* arg);
typedef void (*t_objfn)(t_object* value, void* arg);
typedef long (*t_valuematchfn)(t_object* value, void* arg);

KIV_API t_hashtab* hashtab_new(long slotcount);
KIV_API t_kiv_err hashtab_store(t_hashtab* x, t_symbol* key, t_object* val);
KIV_API t_kiv_err hashtab_storesym(t_hashtab* x, t_symbol* key, t_symbol* val);
KIV_API t_kiv_err hashtab_storelong(t_hashtab* x, t_symbol* key, t_atom_long val);
KIV_API t_kiv_err hashtab_storeflags(t_hashtab* x, t_symbol* key, t_object* val, long flags);
KIV_API t_kiv_err hashtab_store_safe(t_hashtab* x, t_symbol* key, t_object* val);
KIV_API t_kiv_err hashtab_lookup(t_hashtab* x, t_symbol* key, t_object** val);
KIV_API t_kiv_err hashtab_lookupsym(t_hashtab* x, t_symbol* key, t_symbol** val);
KIV_API t_kiv_err hashtab_lookuplong(t_hashtab* x, t_symbol* key, t_atom_long* val);
KIV_API t_kiv_err hashtab_lookupentry(t_hashtab* x, t_symbol* key, t_hashtab_entry** e);
KIV_API t_kiv_err hashtab_lookupflags(t_hashtab* x, t_symbol* key, t_object** val, long* flags);
KIV_API long hashtab_getkeyflags(t_hashtab* x, t_symbol* key);
KIV_API t_kiv_err hashtab_keyflags(t_hashtab* x, t_symbol* key, long flags);
KIV_API t_kiv_err hashtab_delete(t_hashtab* x, t_symbol* key);
KIV_API t_kiv_err hashtab_chuckkey(t_hashtab* x, t_symbol* key);
KIV_API t_kiv_err hashtab_clear(t_hashtab* x);
KIV_API t_kiv_err hashtab_chuck(t_hashtab* x);
KIV_API t_atom_long hashtab_getsize(t_hashtab* x);
KIV_API t_kiv_err hashtab_getkeys(t_hashtab* x, long* count, t_symbol*** keys);
KIV_API t_kiv_err hashtab_funall(t_hashtab* x, t_entryfn fn, void* arg);
KIV_API t_kiv_err hashtab_objfunall(t_hashtab* x, t_objfn fn, void* arg);
KIV_API t_kiv_err hashtab_methodall(t_hashtab* x, t_symbol* s, ...);
KIV_API t_kiv_err hashtab_methodall_imp(void* x, void* sym, void* p1, void* p2, void* p3,
                                        void* p4, void* p5, void* p6, void* p7);
KIV_API t_kiv_err hashtab_findfirst(t_hashtab* x, void** found, t_valuematchfn fn, void* arg);
KIV_API void hashtab_print(t_hashtab* x);
KIV_API void hashtab_readonly(t_hashtab* x, long readonly);
KIV_API void hashtab_flags(t_hashtab* x, long flags);
KIV_API t_atom_long hashtab_getflags(t_hashtab* x);

KIV_EXTERN_C_END

KIV_STATIC_ASSERT(offsetof(t_hashtab, slotcount) == 32, "slot count after the header");
/* Four 8-byte fields follow the 32-byte header, so the last lies at 32 + 4 * 8 = 64; a field added
   before it stops the build. */
KIV_STATIC_ASSERT(offsetof(t_hashtab, reserved) == 64, "attached record last");
KIV_STATIC_ASSERT(offsetof(t_hashtab_entry, key) == 32, "entry key after the header");
/* Key, value and flags take 24 bytes after the header: 32 + 24 = 56. */
KIV_STATIC_ASSERT(offsetof(t_hashtab_entry, parent) == 56, "entry owner last");

#endif
