// containers_internal.h: what the object system's own modules use of the
// hashtab and linklist beyond the plug-in interface.
#pragma once

#include "kernel/systhread_internal.h"
#include "kiv/kernel.h"

extern "C" {

// Make the two classes each (once); obex_init registers them in "nobox".
void hashtab_initclass(void);
void linklist_initclass(void);
extern t_class* g_hashtab_class;
extern t_class* g_hashtab_entry_class;
extern t_class* g_linklist_class;

typedef long (*t_entrycmpfn)(t_hashtab_entry* a, t_hashtab_entry* b);

// The keys in the order they were first stored (a key stored again keeps its
// place; one removed and stored again goes last), not the slots' order, in a
// new array the caller frees with sysmem_freeptr: 0, with a count of 0 and a
// null array for an empty table; -1 for null outputs or when memory ran out.
// Whatever saves what a table holds lists it so, the same in every run.
t_kiv_err hashtab_getkeys_ordered(t_hashtab* x, long* count, t_symbol*** keys);
void hashtab_funall_sorted(t_hashtab* x, t_entryfn fn, void* arg, t_entrycmpfn cmp);
void hashtab_merge_funall_sorted(t_hashtab* x, t_hashtab* y, t_entryfn fn, void* arg,
                                 t_entrycmpfn cmp);
t_linklist* hashtab_tolinklist(t_hashtab* x, t_linklist* list);
t_linklist* hashtab_entriestolinklist(t_hashtab* x, t_linklist* list);
t_hashtab_entry* hashtab_entry_new(t_symbol* key, t_object* value);
void hashtab_entry_free(t_hashtab_entry* x);
void hashtab_free(t_hashtab* x);

// The quickmap class (once); obex_init registers it in its place.
void quickmap_initclass(void);

// Frees an object a container owns: entries, strings, atom arrays,
// dictionaries and lists without what the generic free would find nothing
// to do for, anything else through freeobject.
void container_free_child(t_object* x);

// A new list that is read-only from the start (no lock is ever made for it).
t_linklist* linklist_new_readonly(void);
long linklist_issorted(t_linklist* x, t_cmpfn cmp);
// The count after the call: unchanged when the item was already there.
t_atom_long linklist_append_unique(t_linklist* x, void* item);
long linklist_isiterating(t_linklist* x);
void linklist_objptrflags(t_linklist* x, void* item, long flags);
long linklist_getobjptrflags(t_linklist* x, void* item);
t_atom_long linklist_makeatomarray(t_linklist* x, long capacity, t_atom* atoms);
void linklist_deleteobjrange(t_linklist* x, void** items);
void linklist_print(t_linklist* x);
void linklist_free(t_linklist* x);
void linklistelem_free(t_linklist* x, t_llelem* elem);
t_llelem* linklist_appendnode(t_linklist* x, t_llelem* elem);
// Set on an element made inside its item's own block (a dictionary entry's):
// the list never frees it on its own, as it goes with the item. Swapping or
// substituting items first moves it to a block of its own.
enum { LLELEM_FLAG_INITEM = 0x40000000 };
t_llelem* linklist_insertnodeptr(t_linklist* x, t_llelem* elem, t_llelem* before);
t_llelem* linklist_insertnodeindex(t_linklist* x, t_llelem* elem, long index);
t_llelem* linklist_removenode(t_linklist* x, t_llelem* elem);
t_atom_long linklist_deleteptr(t_linklist* x, t_llelem* elem);
t_llelem* linklist_insertptr(t_linklist* x, void* item, t_llelem* before);
t_llelem* linklist_index2ptr(t_linklist* x, long index);
t_atom_long linklist_ptr2index(t_linklist* x, t_llelem* elem);
t_llelem* linklist_objptr2nodeptr(t_linklist* x, void* item);

}  // extern "C"

// For the list itself, the hashtab and the JSON reader's stack, which work on
// their lists' chains directly: link or unlink an element while holding the
// list's lock (below). Inline: the reader's stack changes at every value.
inline void linklist_link_head(t_linklist* x, t_llelem* e)
{
    e->prev = nullptr;
    e->next = x->head;
    if (x->head)
        x->head->prev = e;
    else
        x->tail = e;
    x->head = e;
    x->count++;
}

inline void linklist_link_tail(t_linklist* x, t_llelem* e)
{
    e->next = nullptr;
    e->prev = x->tail;
    if (x->tail)
        x->tail->next = e;
    else
        x->head = e;
    x->tail = e;
    x->count++;
}

inline void linklist_unlink(t_linklist* x, t_llelem* e)
{
    if (e->prev)
        e->prev->next = e->next;
    else
        x->head = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        x->tail = e->prev;
    e->next = nullptr;
    e->prev = nullptr;
    x->count--;
    if (x->cache == e)
        x->cache = nullptr;
    // A walk may be visiting the element its callback removes.
    if (x->current == e)
        x->current = nullptr;
}

// Take the list's lock unless it is read-only; the answer says whether it was
// taken, so a read-only change in between cannot unbalance the mutex. The
// mutex is made on first use: most lists (every hashtab slot, every
// dictionary the JSON reader builds) are read-only or never shared, and
// making and destroying one for each cost more than all their other work.
// Every hashtab lookup takes a slot's lock, so once the mutex exists it is
// locked straight away, without the calls that wrap it.
inline long linklist_lock_enter(t_linklist* x)
{
    if (!x || x->readonly)
        return 0;
    t_systhread_mutex m = __atomic_load_n(&x->lock, __ATOMIC_ACQUIRE);
    if (__builtin_expect(m != nullptr, 1))
        return pthread_mutex_lock(&m->mutex) == 0 ? 1 : 0;
    return systhread_mutex_newlock(&x->lock, SYSTHREAD_MUTEX_NORMAL) == 0 ? 1 : 0;
}

inline void linklist_lock_exit(t_linklist* x, long locked)
{
    if (locked)
        pthread_mutex_unlock(&x->lock->mutex);
}
