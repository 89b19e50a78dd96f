/* linklist.h: the ordered container, a locked doubly linked list of item
   pointers that owns its items unless its flags say otherwise. */
#ifndef KIV_LINKLIST_H
#define KIV_LINKLIST_H

#include "kiv/base.h"
#include "kiv/systhread.h"

/* Declares a container whose items hang off separate link elements, so an item needs no link
   fields of its own. Callers name a position in one of three ways: by index, by item pointer or by
   element pointer. The insert and move calls that take a reference item answer with an element,
   the form linklist_chuckptr accepts. Searches and walks take a callback plus one untyped argument
   that carries the caller's state. Both structures are public, so their field order is a binary
   contract with compiled callers. */
KIV_EXTERN_C_BEGIN

/* Ownership word of the containers (lists, tables, their entries). */
enum {
    /* The values are separate bits and can be joined in one word: 0x1 with 0x100 gives 0x101. */
    OBJ_FLAG_REF = 0x1,      /* an object the container does not own */
    OBJ_FLAG_DATA = 0x2,     /* not an object: never freed, no methods */
    OBJ_FLAG_MEMORY = 0x4,   /* a sysmem_newptr block */
    OBJ_FLAG_SILENT = 0x100, /* no change notifications */
    OBJ_FLAG_ITERATING = 0x1000
};

/* One element; some functions take and return element pointers, so the
   layout is part of the interface. */
typedef struct linklistelem {
    void* thing;
    struct linklistelem* next;
    struct linklistelem* prev;
    t_atom_long flags;
} t_llelem;

typedef struct _linklist {
    /* Must stay first: a pointer to the list is then also a pointer to its object header. */
    t_object ob;
    t_atom_long count;
    t_llelem* head;
    t_llelem* tail;
    t_atom_long readonly;
    t_systhread_mutex lock;
    t_llelem* cache;
    t_atom_long flags;
    t_llelem* current;
} t_linklist;

/* This type and t_matchfn have the same signature, so the compiler accepts one in place of the
   other; only the second argument differs, another item here and the caller's argument there. */
typedef long (*t_cmpfn)(void* a, void* b);
typedef long (*t_matchfn)(void* item, void* arg);
typedef void (*t_itemfn)(void* item, void* arg);

KIV_API t_linklist* linklist_new(void);
KIV_API t_atom_long linklist_getsize(t_linklist* x);
KIV_API t_atom_long linklist_append(t_linklist* x, void* item);
KIV_API t_atom_long linklist_insertindex(t_linklist* x, void* item, long index);
KIV_API t_atom_long linklist_insert_sorted(t_linklist* x, void* item, t_cmpfn cmp);
KIV_API t_llelem* linklist_insertbeforeobjptr(t_linklist* x, void* item, void* ref);
KIV_API t_llelem* linklist_insertafterobjptr(t_linklist* x, void* item, void* ref);
KIV_API t_llelem* linklist_movebeforeobjptr(t_linklist* x, void* item, void* ref);
KIV_API t_llelem* linklist_moveafterobjptr(t_linklist* x, void* item, void* ref);
KIV_API void* linklist_getindex(t_linklist* x, long index);
KIV_API t_atom_long linklist_objptr2index(t_linklist* x, void* item);
KIV_API t_atom_long linklist_last(t_linklist* x, void** item);
KIV_API t_atom_long linklist_next(t_linklist* x, void* item, void** next);
KIV_API t_atom_long linklist_prev(t_linklist* x, void* item, void** prev);
KIV_API long linklist_match(void* a, void* b);
KIV_API t_atom_long linklist_findfirst(t_linklist* x, void** found, t_matchfn fn, void* arg);
KIV_API void linklist_findall(t_linklist* x, t_linklist** out, t_matchfn fn, void* arg);
KIV_API t_atom_long linklist_funall(t_linklist* x, t_itemfn fn, void* arg);
KIV_API t_atom_long linklist_funall_break(t_linklist* x, t_matchfn fn, void* arg);
KIV_API void* linklist_funindex(t_linklist* x, long index, method fn, void* arg);
KIV_API void linklist_methodall(t_linklist* x, t_symbol* s, ...);
/* Fixed-arity form of the call above: list, symbol and eight pointer-sized arguments, ten in all. */
KIV_API void linklist_methodall_imp(void* x, void* sym, void* p1, void* p2, void* p3,
                                    void* p4, void* p5, void* p6, void* p7, void* p8);
KIV_API void* linklist_methodindex(t_linklist* x, t_atom_long index, t_symbol* s, ...);
/* Also ten arguments, but the index takes one place, which leaves seven for the message. The index
   travels as a pointer-sized value. */
KIV_API void* linklist_methodindex_imp(void* x, void* i, void* s, void* p1, void* p2,
                                       void* p3, void* p4, void* p5, void* p6, void* p7);
KIV_API t_atom_long linklist_deleteindex(t_linklist* x, long index);
KIV_API t_atom_long linklist_chuckindex(t_linklist* x, long index);
KIV_API long linklist_deleteobject(t_linklist* x, void* item);
KIV_API long linklist_chuckobject(t_linklist* x, void* item);
KIV_API t_atom_long linklist_chuckptr(t_linklist* x, t_llelem* elem);
KIV_API void linklist_prune(t_linklist* x, t_matchfn fn, void* arg, long flags);
KIV_API void linklist_clear(t_linklist* x);
KIV_API void linklist_chuck(t_linklist* x);
KIV_API t_atom_long linklist_makearray(t_linklist* x, void** array, long capacity);
KIV_API long linklist_substitute(t_linklist* x, void* old_item, void* new_item);
KIV_API void linklist_swap(t_linklist* x, long a, long b);
KIV_API void linklist_reverse(t_linklist* x);
KIV_API void linklist_rotate(t_linklist* x, long n);
KIV_API void linklist_shuffle(t_linklist* x);
KIV_API void linklist_sort(t_linklist* x, t_cmpfn cmp);
KIV_API void linklist_flags(t_linklist* x, long flags);
KIV_API t_atom_long linklist_getflags(t_linklist* x);
KIV_API void linklist_readonly(t_linklist* x, long readonly);

KIV_EXTERN_C_END

KIV_STATIC_ASSERT(sizeof(t_llelem) == 32, "list element is four words");
KIV_STATIC_ASSERT(offsetof(t_linklist, count) == 32, "list count after the header");
/* Four 8-byte fields follow the 32-byte header, so the lock sits at 32 + 4 * 8 = 64. */
KIV_STATIC_ASSERT(offsetof(t_linklist, lock) == 64, "list lock fifth");
/* Seven fields precede it: 32 + 7 * 8 = 88. Only count, lock and current are pinned, so exchanging
   two equal-sized fields between them, such as head and tail, still compiles but changes the
   layout. */
KIV_STATIC_ASSERT(offsetof(t_linklist, current) == 88, "current element last");

#endif
