// linklist.cpp: the ordered container. A doubly linked chain of item pointers
// under one plain mutex, owning its items unless its flags say otherwise, and
// walkable by callbacks that may remove the item they are given.

#include <cstdarg>

#include "kernel/dispatch_internal.h"
#include "kernel/inlets_internal.h"
#include "kernel/va_words.h"
#include "kiv/kernel.h"
#include "object/atomarray_internal.h"
#include "object/containers_internal.h"
#include "object/dictionary_internal.h"
#include "object/object_internal.h"
#include "object/registry_internal.h"
#include "object/string_object_internal.h"

extern "C" {
// Set once by linklist_initclass and null until then. linklist_new reads it to allocate, and
// container_free_child compares against it to recognise a nested list.
t_class* g_linklist_class = nullptr;
}

namespace {

// Holds a list's lock for a scope. Whether the lock was taken is decided
// once, so a read-only change while it is held cannot unbalance the mutex.
struct ListLock {
    t_linklist* list;
    long locked;
    explicit ListLock(t_linklist* x) : list(x), locked(linklist_lock_enter(x)) {}
    ~ListLock() { linklist_lock_exit(list, locked); }
    // Opens a gap in the scope where callbacks or releases can run unlocked. Clearing locked keeps
    // the destructor from unlocking a second time when the scope ends before retake.
    void release()
    {
        linklist_lock_exit(list, locked);
        locked = 0;
    }
    // Asks afresh whether to lock, so a read-only change made during the gap takes effect from
    // here on, and the matching exit uses this new answer.
    void retake() { locked = linklist_lock_enter(list); }
    // A copy would carry the same locked value and unlock the mutex twice.
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
};

// The lock the flag functions take even on a read-only list. Whether it was
// taken is decided once, as for ListLock.
struct ForcedLock {
    t_linklist* list;
    bool locked;
    // linklist_new leaves the lock field null, so its address is passed rather than its value. A
    // result other than 0 means the lock is not held, and the destructor then leaves the mutex
    // alone.
    explicit ForcedLock(t_linklist* x)
        : list(x), locked(systhread_mutex_newlock(&x->lock, SYSTHREAD_MUTEX_NORMAL) == 0)
    {
    }
    ~ForcedLock()
    {
        if (locked)
            systhread_mutex_unlock(list->lock);
    }
    ForcedLock(const ForcedLock&) = delete;
    ForcedLock& operator=(const ForcedLock&) = delete;
};

// Small words stored without the data flag are not addresses; reading their
// magic would fault.
bool is_valid_object(const void* p)
{
    // The address test must come first because it stops the read of magic. A stored word such as
    // 7, or null, is answered false without being dereferenced.
    return (uintptr_t)p >= 4096 && static_cast<const t_object*>(p)->magic == KIV_OBJECT_MAGIC;
}

// The element comes back unlinked and with flags 0, so it is a block of its own and its item
// follows the list's flags alone. Callers can run this before taking the lock, as it touches no
// list.
t_llelem* elem_make(void* item)
{
    t_llelem* e = reinterpret_cast<t_llelem*>(sysmem_newptr(sizeof(t_llelem)));
    if (e) {
        e->thing = item;
        e->next = nullptr;
        e->prev = nullptr;
        e->flags = 0;
    }
    return e;
}

// An element made inside its item's block goes with the item, never alone.
void elem_free(t_llelem* e)
{
    // Frees the element and leaves the item to whoever holds it, which is what the chuck functions
    // need.
    if (!(e->flags & LLELEM_FLAG_INITEM))
        sysmem_freeptr(e);
}

// The item release rule, with the list's flags as they were read under the
// lock: the release itself runs outside it in most callers.
void elem_release(t_llelem* e, t_atom_long listflags)
{
    // The element must already be unlinked. The item is copied out here because the element may
    // disappear together with it.
    void* item = e->thing;
    // Read first: an element inside the item is gone with it.
    bool initem = (e->flags & LLELEM_FLAG_INITEM) != 0;
    // REF or DATA on either the list or the element leaves the item alone, while MEMORY is looked
    // for on the list only. With none of them, an item that passes the magic test is freed as an
    // object, and one that fails it is left as it is.
    if (item && !((listflags | e->flags) & (OBJ_FLAG_REF | OBJ_FLAG_DATA))) {
        if (listflags & OBJ_FLAG_MEMORY)
            sysmem_freeptr(item);
        else if (is_valid_object(item))
            container_free_child(static_cast<t_object*>(item));
    }
    // The element goes last, after its item. One that lives inside its item is skipped: either it
    // went with the item, or the item was kept and still contains it.
    if (!initem)
        sysmem_freeptr(e);
}

// An element that is to hold another item than its own must be a block of
// its own: one inside its item is swapped for a fresh copy in the same
// place. Null when memory ran out; the list is then unchanged.
t_llelem* elem_own(t_linklist* x, t_llelem* e)
{
    // An element with its own block is returned unchanged, and null passes through, so the result
    // of index_to_elem can be handed straight in.
    if (!e || !(e->flags & LLELEM_FLAG_INITEM))
        return e;
    t_llelem* fresh = reinterpret_cast<t_llelem*>(sysmem_newptr(sizeof(t_llelem)));
    if (!fresh)
        return nullptr;
    // The copy takes over item, flags and neighbours, minus the INITEM bit, since this block must
    // later be freed by itself. Element pointers a caller kept from before no longer belong to the
    // list after this.
    fresh->thing = e->thing;
    fresh->flags = e->flags & ~static_cast<t_atom_long>(LLELEM_FLAG_INITEM);
    fresh->prev = e->prev;
    fresh->next = e->next;
    if (e->prev)
        e->prev->next = fresh;
    else
        x->head = fresh;
    if (e->next)
        e->next->prev = fresh;
    else
        x->tail = fresh;
    // cache and current must follow the swap. Otherwise the next lookup or walk would start from
    // an element that is no longer in the chain.
    if (x->cache == e)
        x->cache = fresh;
    if (x->current == e)
        x->current = fresh;
    // The old element is not freed, because it is part of its item's block. Its links are cleared
    // so that it no longer points into the list.
    e->next = nullptr;
    e->prev = nullptr;
    return fresh;
}

// Releases a chain of unlinked elements (linked through next).
void chain_release(t_llelem* e, t_atom_long listflags)
{
    while (e) {
        // Read before the release, which frees the block that holds the link.
        t_llelem* next = e->next;
        // A long chain of fresh items is far past the caches: the lines of
        // the next element and item load while this one is released.
        if (next) {
            __builtin_prefetch(next->next);
            __builtin_prefetch(next->thing);
        }
        elem_release(e, listflags);
        e = next;
    }
}

// The caller holds the lock and passes an unlinked element. A null before means the end of the
// list, which lets insertion by a missing index or at the end of a search fall through to an
// append.
void link_before(t_linklist* x, t_llelem* e, t_llelem* before)
{
    // linklist_link_tail does its own bookkeeping, so this path returns before the count is raised
    // below.
    if (!before) {
        linklist_link_tail(x, e);
        return;
    }
    e->next = before;
    e->prev = before->prev;
    if (before->prev)
        before->prev->next = e;
    else
        x->head = e;
    before->prev = e;
    x->count++;
}

// Expressed as an insertion before the following element. After the tail that is null, so the
// element is appended; a null after appends too.
void link_after(t_linklist* x, t_llelem* e, t_llelem* after)
{
    link_before(x, e, after ? after->next : nullptr);
}

// The caller holds the lock. The range check answers null for negative or too large indexes, and
// the walk then takes index steps from the head, so the cost grows with the index.
t_llelem* index_to_elem(t_linklist* x, long index)
{
    if (index < 0 || index >= x->count)
        return nullptr;
    t_llelem* e = x->head;
    while (e && index--)
        e = e->next;
    return e;
}

// Compares addresses and never reads through target, so a pointer that is not in the list simply
// gives -1.
long elem_to_index(t_linklist* x, t_llelem* target)
{
    long i = 0;
    for (t_llelem* e = x->head; e; e = e->next, ++i)
        if (e == target)
            return i;
    return -1;
}

// Cached element first, so walking with linklist_next is one step a call.
t_llelem* item_to_elem(t_linklist* x, void* item)
{
    // With duplicates the cached element wins over the first one. In A B A, stepping from B caches
    // the third element, so the next step from A starts there and ends the walk instead of
    // returning to B.
    if (x->cache && x->cache->thing == item)
        return x->cache;
    for (t_llelem* e = x->head; e; e = e->next)
        if (e->thing == item)
            return e;
    return nullptr;
}

// Unlike item_to_elem this ignores the cache, so with duplicates it gives the lowest index.
long item_to_index(t_linklist* x, void* item)
{
    long i = 0;
    for (t_llelem* e = x->head; e; e = e->next, ++i)
        if (e->thing == item)
            return i;
    return -1;
}

// Detaches the whole chain, leaving the list empty.
t_llelem* chain_take(t_linklist* x)
{
    // The caller holds the lock and then owns the chain, still linked through next. Clearing cache
    // and current keeps the emptied list from pointing at elements about to be freed.
    t_llelem* e = x->head;
    x->head = nullptr;
    x->tail = nullptr;
    x->count = 0;
    x->cache = nullptr;
    x->current = nullptr;
    return e;
}

// The walk shared by funall, funall_break, methodall and prune. The visitor
// runs without the lock and answers whether to stop (break) or, for prune,
// whether to remove the element.
enum WalkKind { WALK_VISIT, WALK_BREAK, WALK_PRUNE };

// The visitor may use the list, since the lock is open during the call, but it must not free the
// list, because the walk locks it again afterwards. In a prune it must leave the removal of its
// own item to the walk, which touches the element again.
template <typename Visit>
long list_walk(t_linklist* x, WalkKind kind, long prune_keep_items, Visit visit)
{
    ListLock lock(x);
    // The former flag and current element are kept for nested walks: an inner walk started by a
    // visitor must not clear the iterating flag or lose the position of the outer one.
    t_atom_long was = x->flags;
    t_llelem* saved = x->current;
    x->flags |= OBJ_FLAG_ITERATING;
    long stopped = 0;
    t_llelem* e = x->head;
    while (e) {
        x->current = e;
        // Both are read under the lock before the visit, so the walk can go on after the visitor
        // has removed its own item. Something appended while the last element is visited is not
        // reached, because next was already null.
        t_llelem* next = e->next;
        void* item = e->thing;
        lock.release();
        long r = visit(item);
        lock.retake();
        // Leaves the loop with the lock held, as the restoring code below needs it.
        if (r && kind == WALK_BREAK) {
            stopped = 1;
            break;
        }
        if (r && kind == WALK_PRUNE) {
            // The element is unlinked under the lock and released outside it, because an item's
            // free method may use this list. Dropping the item pointer first makes elem_release
            // free the element alone.
            linklist_unlink(x, e);
            if (prune_keep_items)
                e->thing = nullptr;
            // Read again on each removal, since a visitor may have changed the list's flags.
            t_atom_long flags = x->flags;
            lock.release();
            elem_release(e, flags);
            lock.retake();
        }
        e = next;
    }
    if (!(was & OBJ_FLAG_ITERATING))
        x->flags &= ~(t_atom_long)OBJ_FLAG_ITERATING;
    x->current = saved;
    return stopped;
}

// Bottom-up merge sort on the chain: no extra memory, and cmp(a, b) non-zero
// means a stands before b, so only a before-or-equal compare keeps equal
// items in their order.
void chain_sort(t_linklist* x, t_cmpfn cmp)
{
    // An empty chain would leave tail null at the end of the pass, where it is written through.
    if (!x->head)
        return;
    // k is the length of the runs being merged and doubles each pass. For 3 1 2, k = 1 merges 3
    // with 1 and passes 2 through, giving 1 3 2 after two merges. Then k = 2 merges 1 3 with 2
    // into 1 2 3, and that single merge ends the sort.
    long k = 1;
    for (;;) {
        t_llelem* p = x->head;
        t_llelem* head = nullptr;
        t_llelem* tail = nullptr;
        long merges = 0;
        while (p) {
            merges++;
            t_llelem* q = p;
            long psize = 0;
            // Moves q up to k elements past p to find the second run. psize counts the real steps,
            // as the last run may be shorter than k.
            for (long i = 0; i < k && q; ++i) {
                psize++;
                q = q->next;
            }
            long qsize = k;
            // The second run has no counted length: it ends after k elements or at the end of the
            // chain, whichever comes first.
            while (psize > 0 || (qsize > 0 && q)) {
                t_llelem* take;
                if (psize == 0) {
                    take = q;
                    q = q->next;
                    qsize--;
                } else if (qsize == 0 || !q) {
                    take = p;
                    p = p->next;
                    psize--;
                } else if (cmp(p->thing, q->thing)) {
                    // The source pointer moves on before take is linked into the output, because
                    // that linking later overwrites take's next.
                    take = p;
                    p = p->next;
                    psize--;
                } else {
                    take = q;
                    q = q->next;
                    qsize--;
                }
                take->prev = tail;
                if (tail)
                    tail->next = take;
                else
                    head = take;
                tail = take;
            }
            p = q;
        }
        // The last element taken may still point to its old neighbour, so the chain has to be
        // closed before the next pass walks it.
        tail->next = nullptr;
        x->head = head;
        x->tail = tail;
        // One merge means a single pair of runs covered the whole chain, which is now in order. A
        // list of one item stops here in the first pass.
        if (merges <= 1)
            return;
        k *= 2;
    }
}

// Items change places while links and element flags stay, so cache and current remain valid. Both
// elements must have passed through elem_own, or one could end up inside the block of an item it
// no longer holds.
void elem_swap_items(t_llelem* a, t_llelem* b)
{
    void* t = a->thing;
    a->thing = b->thing;
    b->thing = t;
}

}  // namespace

// ---- freeing the data model's own objects ----

// A read tree is hundreds of thousands of entries, strings, atom arrays and
// lists freed by the containers holding them, and the generic free's steps
// were most of that time. For these classes, with no extended header (no
// clients, attributes or references), no registration and no creator list
// to leave, those steps find nothing to do: what is left is the class's
// free, the connection check and the block. Only inside a free already
// under way, so that within_freeobject reads as it did.
extern "C" void container_free_child(t_object* x)
{
    // A class pointer is looked up only after the magic test. Where it stays null, no shortcut is
    // chosen and the pointer goes to object_free.
    t_class* c = x && x->magic == KIV_OBJECT_MAGIC ? object_class_of(x) : nullptr;
    void (*fn)(void*) = nullptr;
    if (c && !c->c_superclass && !c->c_noheader && !(c->c_flags & CLASS_FLAG_BOX)) {
        if (c == g_dictionary_entry_class)
            fn = [](void* o) { dictionary_entry_free(static_cast<t_dictionary_entry*>(o)); };
        else if (c == g_string_class)
            fn = [](void* o) { string_free(static_cast<t_string*>(o)); };
        else if (c == g_atomarray_class)
            fn = [](void* o) { atomarray_free(static_cast<t_atomarray*>(o)); };
        else if (c == g_dictionary_class)
            fn = [](void* o) { dictionary_free(static_cast<t_dictionary*>(o)); };
        else if (c == g_linklist_class)
            fn = [](void* o) { linklist_free(static_cast<t_linklist*>(o)); };
    }
    // Each of these conditions sends the object through the generic free. The shortcut is taken
    // again for children further down, since linklist_free comes back here through linklist_clear
    // and elem_release.
    if (!fn || g_kiv_creator_products || s_freeobject_entercount.load() <= 0 ||
        registry_bare_count() > 0 || object_obex_of(x)) {
        object_free(x);
        return;
    }
    // The class's own free must run while the object is still intact. The magic is cleared before
    // the block is returned, so the object stops counting as valid before its memory goes.
    fn(x);
    outlet_disconnect_receiver(x, c);
    x->magic = 0;
    sysmem_freeptr(x);
}

// ---- the class ----

extern "C" void linklist_initclass(void)
{
    // Makes repeated calls harmless: the class is built once and the pointer is not replaced.
    if (g_linklist_class)
        return;
    t_class* c = class_new("linklist", (method)linklist_new, (method)linklist_free,
                           sizeof(t_linklist), 0L, A_CANT, 0);
    if (!c)
        return;
    // Objects of this class arrive with unset memory, so a field added to t_linklist must also be
    // given its value in linklist_new.
    c->c_flags |= CLASS_FLAG_NOZERO;
    class_addmethod(c, (method)linklist_chuck, "chuck", A_CANT, 0);
    class_addmethod(c, (method)linklist_chuckindex, "chuckindex", A_CANT, 0);
    class_addmethod(c, (method)linklist_getsize, "getsize", A_CANT, 0);
    class_addmethod(c, (method)linklist_getindex, "getindex", A_CANT, 0);
    class_addmethod(c, (method)linklist_objptr2index, "objptr2index", A_CANT, 0);
    class_addmethod(c, (method)linklist_append, "append", A_CANT, 0);
    class_addmethod(c, (method)linklist_insertindex, "insert", A_CANT, 0);
    class_addmethod(c, (method)linklist_deleteindex, "delete", A_CANT, 0);
    class_addmethod(c, (method)linklist_clear, "clear", A_CANT, 0);
    class_addmethod(c, (method)linklist_makearray, "makearray", A_CANT, 0);
    class_addmethod(c, (method)linklist_reverse, "reverse", A_CANT, 0);
    class_addmethod(c, (method)linklist_rotate, "rotate", A_CANT, 0);
    class_addmethod(c, (method)linklist_shuffle, "shuffle", A_CANT, 0);
    class_addmethod(c, (method)linklist_swap, "swap", A_CANT, 0);
    class_addmethod(c, (method)linklist_findfirst, "findfirst", A_CANT, 0);
    class_addmethod(c, (method)linklist_findall, "findall", A_CANT, 0);
    // The _imp form is registered because it takes a fixed row of pointer arguments, whereas
    // linklist_methodall is variadic. methodindex does the same.
    class_addmethod(c, (method)linklist_methodall_imp, "methodall", A_CANT, 0);
    class_addmethod(c, (method)linklist_methodindex_imp, "methodindex", A_CANT, 0);
    class_addmethod(c, (method)linklist_sort, "sort", A_CANT, 0);
    class_addmethod(c, (method)linklist_funall, "funall", A_CANT, 0);
    // The same function as funall, which already reads the next element before each visit.
    class_addmethod(c, (method)linklist_funall, "funallsafe", A_CANT, 0);
    class_addmethod(c, (method)linklist_funall_break, "funall_break", A_CANT, 0);
    class_addmethod(c, (method)linklist_funindex, "funindex", A_CANT, 0);
    class_addmethod(c, (method)linklist_substitute, "substitute", A_CANT, 0);
    class_addmethod(c, (method)linklist_prev, "prev", A_CANT, 0);
    class_addmethod(c, (method)linklist_next, "next", A_CANT, 0);
    class_addmethod(c, (method)linklist_last, "last", A_CANT, 0);
    class_addmethod(c, (method)linklist_readonly, "readonly", A_CANT, 0);
    class_addmethod(c, (method)linklist_flags, "flags", A_CANT, 0);
    class_addmethod(c, (method)linklist_getflags, "getflags", A_CANT, 0);
    class_addmethod(c, (method)linklist_objptrflags, "objptrflags", A_CANT, 0);
    class_addmethod(c, (method)linklist_getobjptrflags, "getobjptrflags", A_CANT, 0);
    class_addmethod(c, (method)linklist_isiterating, "isiterating", A_CANT, 0);
    // Stored last, so linklist_new cannot use a class whose methods are still being added. If
    // class_new fails it stays null and a later call tries again.
    g_linklist_class = c;
}

extern "C" KIV_API t_linklist* linklist_new(void)
{
    // Before linklist_initclass has succeeded, no list can be made and callers get null.
    if (!g_linklist_class)
        return nullptr;
    t_linklist* x = static_cast<t_linklist*>(object_alloc(g_linklist_class));
    if (!x)
        return nullptr;
    // The class skips zero-filling.
    x->count = 0;
    x->head = nullptr;
    x->tail = nullptr;
    x->readonly = 0;
    // No mutex is made here. linklist_free copes with a list that never got one.
    x->lock = nullptr;
    x->cache = nullptr;
    x->flags = 0;
    x->current = nullptr;
    return x;
}

extern "C" t_linklist* linklist_new_readonly(void)
{
    t_linklist* x = linklist_new();
    // Nobody else holds the list yet, so the word needs no lock.
    if (x)
        x->readonly = 1;
    return x;
}

extern "C" void linklist_free(t_linklist* x)
{
    if (!x)
        return;
    // Clearing takes the list's lock, so the mutex can be freed only afterwards. The items are
    // released here according to the list's flags.
    linklist_clear(x);
    if (x->lock) {
        systhread_mutex_free(x->lock);
        x->lock = nullptr;
    }
}

// For an element already out of the chain, as linklist_removenode leaves it; nothing is unlinked
// here. The list supplies the flags that decide about the item, and with a null list the element's
// own flags decide alone.
extern "C" void linklistelem_free(t_linklist* x, t_llelem* elem)
{
    if (!elem)
        return;
    t_atom_long flags = 0;
    if (x) {
        // The inner scope ends the lock before elem_release, so the item's free method can use the
        // list.
        ListLock lock(x);
        if (x->cache == elem)
            x->cache = nullptr;
        flags = x->flags;
    }
    elem_release(elem, flags);
}

// ---- size, adding ----

extern "C" KIV_API t_atom_long linklist_getsize(t_linklist* x)
{
    if (!x)
        return 0;
    ListLock lock(x);
    return x->count;
}

extern "C" KIV_API t_atom_long linklist_append(t_linklist* x, void* item)
{
    if (!x)
        return -1;
    // Allocated before the lock is taken, which keeps the locked stretch short.
    t_llelem* e = elem_make(item);
    if (!e)
        return -1;
    ListLock lock(x);
    linklist_link_tail(x, e);
    // The new size, not the index: the first append gives 1, where linklist_insertindex would give
    // 0.
    return x->count;
}

extern "C" t_atom_long linklist_append_unique(t_linklist* x, void* item)
{
    if (!x)
        return -1;
    ListLock lock(x);
    // Search and append share one lock, so two threads cannot both find the item missing and add
    // it twice. An item already present gives the unchanged size, so the result does not tell
    // whether it was added.
    if (item_to_index(x, item) >= 0)
        return x->count;
    t_llelem* e = elem_make(item);
    if (!e)
        return -1;
    linklist_link_tail(x, e);
    return x->count;
}

extern "C" KIV_API t_atom_long linklist_insertindex(t_linklist* x, void* item, long index)
{
    if (!x)
        return -1;
    t_llelem* e = elem_make(item);
    if (!e)
        return -1;
    ListLock lock(x);
    // Out-of-range indexes are clamped and the real position is returned. In a list of 3, index -4
    // inserts at 0 and index 10 appends at 3.
    if (index <= 0) {
        link_before(x, e, x->head);
        return 0;
    }
    if (index >= x->count) {
        // Taken before linking, because the old size is the index of the new last element.
        t_atom_long at = x->count;
        linklist_link_tail(x, e);
        return at;
    }
    link_before(x, e, index_to_elem(x, index));
    return index;
}

extern "C" KIV_API t_atom_long linklist_insert_sorted(t_linklist* x, void* item, t_cmpfn cmp)
{
    if (!x || !cmp)
        return -1;
    t_llelem* e = elem_make(item);
    if (!e)
        return -1;
    ListLock lock(x);
    // The item goes before the first element it must precede. With a strict less-than, inserting 3
    // into 1 3 3 5 gives index 3, after its equals; a before-or-equal compare gives 1. The list
    // must already be in that order, and cmp runs under the lock, so it must not call into this
    // list.
    long index = 0;
    t_llelem* at = x->head;
    for (; at; at = at->next, ++index)
        if (cmp(item, at->thing))
            break;
    link_before(x, e, at);
    return index;
}

namespace {

// A new element for the item next to the reference item's element; nothing
// is inserted when the reference is absent.
t_llelem* insert_by_objptr(t_linklist* x, void* item, void* ref, bool after)
{
    if (!x)
        return nullptr;
    // Made before the lock, so an absent reference means freeing the element again. The item is
    // not touched then and stays with the caller.
    t_llelem* e = elem_make(item);
    if (!e)
        return nullptr;
    ListLock lock(x);
    t_llelem* r = item_to_elem(x, ref);
    if (!r) {
        lock.release();
        sysmem_freeptr(e);
        return nullptr;
    }
    if (after)
        link_after(x, e, r);
    else
        link_before(x, e, r);
    return e;
}

// The same element is relinked, so its flags survive and no memory is needed. Null when either
// item is absent, with the order unchanged.
t_llelem* move_by_objptr(t_linklist* x, void* item, void* ref, bool after)
{
    if (!x)
        return nullptr;
    ListLock lock(x);
    t_llelem* e = item_to_elem(x, item);
    t_llelem* r = item_to_elem(x, ref);
    if (!e || !r)
        return nullptr;
    // Has to come before the unlink: an element cannot be placed beside itself once it is out of
    // the chain.
    if (e == r)
        return e;
    linklist_unlink(x, e);
    if (after)
        link_after(x, e, r);
    else
        link_before(x, e, r);
    return e;
}

}  // namespace

extern "C" KIV_API t_llelem* linklist_insertbeforeobjptr(t_linklist* x, void* item, void* ref)
{
    return insert_by_objptr(x, item, ref, false);
}

extern "C" KIV_API t_llelem* linklist_insertafterobjptr(t_linklist* x, void* item, void* ref)
{
    return insert_by_objptr(x, item, ref, true);
}

extern "C" KIV_API t_llelem* linklist_movebeforeobjptr(t_linklist* x, void* item, void* ref)
{
    return move_by_objptr(x, item, ref, false);
}

extern "C" KIV_API t_llelem* linklist_moveafterobjptr(t_linklist* x, void* item, void* ref)
{
    return move_by_objptr(x, item, ref, true);
}

// ---- finding ----

extern "C" KIV_API void* linklist_getindex(t_linklist* x, long index)
{
    if (!x)
        return nullptr;
    ListLock lock(x);
    t_llelem* e = index_to_elem(x, index);
    // Null means either an index out of range or a stored null item. The item still belongs to the
    // list.
    return e ? e->thing : nullptr;
}

extern "C" KIV_API t_atom_long linklist_objptr2index(t_linklist* x, void* item)
{
    if (!x)
        return -1;
    ListLock lock(x);
    return item_to_index(x, item);
}

extern "C" KIV_API t_atom_long linklist_last(t_linklist* x, void** item)
{
    if (item)
        *item = nullptr;
    if (!x)
        return -1;
    ListLock lock(x);
    if (x->tail) {
        // Caching the tail makes a backward walk with linklist_prev find its starting element at
        // once. An empty list also returns 0, with the item set to null.
        x->cache = x->tail;
        if (item)
            *item = x->tail->thing;
    }
    return 0;
}

namespace {

// Writes the item beside the given one (null at the end or when the item is
// absent) and caches its element, so a walk by items costs a step a call.
t_atom_long step_from(t_linklist* x, void* item, void** out, bool forward)
{
    if (out)
        *out = nullptr;
    if (!x)
        return -1;
    // The return value is 0 at the end of the list and for an absent item too, so a walk must test
    // the item written to out.
    ListLock lock(x);
    t_llelem* e = item_to_elem(x, item);
    t_llelem* beside = e ? (forward ? e->next : e->prev) : nullptr;
    if (beside) {
        x->cache = beside;
        if (out)
            *out = beside->thing;
    }
    return 0;
}

}  // namespace

extern "C" KIV_API t_atom_long linklist_next(t_linklist* x, void* item, void** next)
{
    return step_from(x, item, next, true);
}

extern "C" KIV_API t_atom_long linklist_prev(t_linklist* x, void* item, void** prev)
{
    return step_from(x, item, prev, false);
}

// A ready-made match function for linklist_findfirst and its kin, with the wanted item passed as
// arg.
extern "C" KIV_API long linklist_match(void* a, void* b) { return a == b; }

extern "C" KIV_API t_atom_long linklist_findfirst(t_linklist* x, void** found, t_matchfn fn,
                                                  void* arg)
{
    if (found)
        *found = nullptr;
    if (!x || !fn)
        return -1;
    ListLock lock(x);
    long index = 0;
    // Null items are skipped but still counted, so the index agrees with linklist_getindex. The
    // match function runs under the lock and must not call into this list.
    for (t_llelem* e = x->head; e; e = e->next, ++index) {
        if (e->thing && fn(e->thing, arg)) {
            if (found)
                *found = e->thing;
            return index;
        }
    }
    return -1;
}

extern "C" KIV_API void linklist_findall(t_linklist* x, t_linklist** out, t_matchfn fn,
                                         void* arg)
{
    if (!out)
        return;
    *out = nullptr;
    if (!x || !fn)
        return;
    ListLock lock(x);
    for (t_llelem* e = x->head; e; e = e->next) {
        if (e->thing && fn(e->thing, arg)) {
            // The result list is made at the first match, so no match leaves *out null. It starts
            // with flags 0 and would release the items just as the source does; a caller that only
            // wants to look should drop it with linklist_chuck or set OBJ_FLAG_REF on it.
            if (!*out && !(*out = linklist_new()))
                return;
            linklist_append(*out, e->thing);
        }
    }
}

// Looks at neighbours only, so an empty or one-item list counts as sorted. cmp must answer
// non-zero for equals if duplicates are to pass: 1 2 2 under a strict less-than gives 0.
extern "C" long linklist_issorted(t_linklist* x, t_cmpfn cmp)
{
    if (!x || !cmp)
        return 1;
    ListLock lock(x);
    for (t_llelem* e = x->head; e && e->next; e = e->next)
        if (!cmp(e->thing, e->next->thing))
            return 0;
    return 1;
}

// ---- walks and calls ----

extern "C" KIV_API t_atom_long linklist_funall(t_linklist* x, t_itemfn fn, void* arg)
{
    if (!x || !fn)
        return 0;
    // The visitor's answer is fixed at 0, because t_itemfn has no result the walk should act on.
    list_walk(x, WALK_VISIT, 0, [&](void* item) -> long {
        fn(item, arg);
        return 0;
    });
    return 0;
}

extern "C" KIV_API t_atom_long linklist_funall_break(t_linklist* x, t_matchfn fn, void* arg)
{
    if (!x || !fn)
        return 0;
    // The result is 1 when fn stopped the walk and 0 when the end was reached, not the value fn
    // returned.
    return list_walk(x, WALK_BREAK, 0, [&](void* item) -> long { return fn(item, arg); });
}

extern "C" KIV_API void* linklist_funindex(t_linklist* x, long index, method fn, void* arg)
{
    if (!x || !fn)
        return nullptr;
    // The item is fetched under the lock and the function called after it is let go, so fn may use
    // this list.
    void* item;
    {
        ListLock lock(x);
        t_llelem* e = index_to_elem(x, index);
        if (!e)
            return nullptr;
        item = e->thing;
    }
    return fn(item, arg);
}

extern "C" KIV_API void linklist_methodall(t_linklist* x, t_symbol* s, ...)
{
    // How many arguments the caller passed is not known here, so a full set of eight words is
    // requested and forwarded.
    void* p[8];
    va_list ap;
    va_start(ap, s);
    va_words(ap, p, sizeof p / sizeof *p);
    va_end(ap);
    linklist_methodall_imp(x, s, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
}

extern "C" KIV_API void linklist_methodall_imp(void* xv, void* sym, void* p1, void* p2,
                                               void* p3, void* p4, void* p5, void* p6,
                                               void* p7, void* p8)
{
    t_linklist* x = static_cast<t_linklist*>(xv);
    // Items marked as plain data or memory are not objects and cannot take a message. The flags
    // are read before the walk because linklist_getflags takes the lock itself.
    if (!x || linklist_getflags(x) & (OBJ_FLAG_DATA | OBJ_FLAG_MEMORY))
        return;
    t_symbol* s = static_cast<t_symbol*>(sym);
    list_walk(x, WALK_VISIT, 0, [&](void* item) -> long {
        if (item)
            object_method(item, s, p1, p2, p3, p4, p5, p6, p7, p8);
        return 0;
    });
}

extern "C" KIV_API void* linklist_methodindex(t_linklist* x, t_atom_long index, t_symbol* s,
                                              ...)
{
    void* p[7];
    va_list ap;
    va_start(ap, s);
    va_words(ap, p, sizeof p / sizeof *p);
    va_end(ap);
    // The index travels as a pointer because the _imp form takes pointers throughout. It is turned
    // back into an integer there.
    return linklist_methodindex_imp(x, (void*)(intptr_t)index, s, p[0], p[1], p[2], p[3],
                                    p[4], p[5], p[6]);
}

extern "C" KIV_API void* linklist_methodindex_imp(void* xv, void* i, void* s, void* p1,
                                                  void* p2, void* p3, void* p4, void* p5,
                                                  void* p6, void* p7)
{
    t_linklist* x = static_cast<t_linklist*>(xv);
    if (!x)
        return nullptr;
    void* item;
    {
        ListLock lock(x);
        // Read directly rather than through linklist_getflags, which would try to take the mutex
        // this scope already holds.
        if (x->flags & (OBJ_FLAG_DATA | OBJ_FLAG_MEMORY))
            return nullptr;
        t_llelem* e = index_to_elem(x, (long)(intptr_t)i);
        if (!e || !e->thing)
            return nullptr;
        item = e->thing;
    }
    return object_method(item, static_cast<t_symbol*>(s), p1, p2, p3, p4, p5, p6, p7);
}

// ---- removing ----

namespace {

// Finds an element and unlinks it under one lock, so another thread cannot
// move a different item there in between; then frees the element, and its
// item too unless chucking, outside the lock, where the item's free method
// may use this list.
template <typename Find>
bool remove_found(t_linklist* x, Find find, bool release_item)
{
    // Element and flags are carried out of the locked block, so that the release below needs
    // nothing more from the list.
    t_llelem* e;
    t_atom_long flags;
    {
        ListLock lock(x);
        e = find();
        if (!e)
            return false;
        linklist_unlink(x, e);
        flags = x->flags;
    }
    if (release_item)
        elem_release(e, flags);
    else
        elem_free(e);
    return true;
}

}  // namespace

extern "C" KIV_API t_atom_long linklist_deleteindex(t_linklist* x, long index)
{
    // The index is echoed on success, so 0 is a valid success and -1 the failure. find runs inside
    // remove_found's lock, which is why it uses the unlocked helper.
    if (!x || !remove_found(x, [&] { return index_to_elem(x, index); }, true))
        return -1;
    return index;
}

extern "C" KIV_API t_atom_long linklist_chuckindex(t_linklist* x, long index)
{
    // The item is not freed and passes to the caller, who should have fetched its pointer
    // beforehand, as this returns just the index.
    if (!x || !remove_found(x, [&] { return index_to_elem(x, index); }, false))
        return -1;
    return index;
}

extern "C" KIV_API long linklist_deleteobject(t_linklist* x, void* item)
{
    // With duplicates one element is removed, the cached one before the first. Success is 0 here,
    // not an index.
    if (!x || !remove_found(x, [&] { return item_to_elem(x, item); }, true))
        return -1;
    return 0;
}

extern "C" KIV_API long linklist_chuckobject(t_linklist* x, void* item)
{
    if (!x || !remove_found(x, [&] { return item_to_elem(x, item); }, false))
        return -1;
    return 0;
}

// The element must be linked in this list, as it is unlinked without a search. It is invalid
// afterwards unless it lives inside its item. The result is the number of items left.
extern "C" KIV_API t_atom_long linklist_chuckptr(t_linklist* x, t_llelem* elem)
{
    if (!x || !elem)
        return -1;
    t_atom_long count;
    {
        ListLock lock(x);
        if (!x->count)
            return -1;
        linklist_unlink(x, elem);
        count = x->count;
    }
    elem_free(elem);
    return count;
}

extern "C" KIV_API void linklist_prune(t_linklist* x, t_matchfn fn, void* arg, long flags)
{
    if (!x || !fn)
        return;
    // Bit 0 of flags keeps the items alive and removes just their elements. fn answers non-zero
    // for an item to remove.
    list_walk(x, WALK_PRUNE, flags & 1, [&](void* item) -> long { return fn(item, arg); });
}

extern "C" void linklist_deleteobjrange(t_linklist* x, void** items)
{
    if (!x || !items || !items[0])
        return;
    t_llelem* removed = nullptr;
    t_llelem* removed_tail = nullptr;
    t_atom_long flags;
    {
        ListLock lock(x);
        // Only the first entry is looked up; each later one up to the closing null stands for one
        // more element in a row. In A B C D, the array B, C, null removes B and C, so the entries
        // must be neighbours in list order.
        t_llelem* e = item_to_elem(x, items[0]);
        for (void** p = items; *p && e; ++p) {
            // Saved before unlinking, since next is then reused to string the removed elements
            // together for chain_release.
            t_llelem* next = e->next;
            linklist_unlink(x, e);
            if (removed_tail)
                removed_tail->next = e;
            else
                removed = e;
            removed_tail = e;
            e = next;
        }
        flags = x->flags;
    }
    chain_release(removed, flags);
}

extern "C" KIV_API void linklist_clear(t_linklist* x)
{
    if (!x)
        return;
    // The list is empty before any item is released, so a free method that
    // reads it sees a consistent list. The items go after the lock is let
    // go: their free methods take regions and locks that come before a
    // list's (kernel/critical_internal.h).
    t_llelem* chain;
    t_atom_long flags;
    {
        ListLock lock(x);
        chain = chain_take(x);
        flags = x->flags;
    }
    chain_release(chain, flags);
}

extern "C" KIV_API void linklist_chuck(t_linklist* x)
{
    if (!x)
        return;
    {
        ListLock lock(x);
        // The elements go and the items stay, so their pointers must be held elsewhere by now.
        t_llelem* e = chain_take(x);
        while (e) {
            t_llelem* next = e->next;
            elem_free(e);
            e = next;
        }
    }
    // Outside the lock, because linklist_free frees the mutex. The clear it performs finds an
    // empty list and releases nothing.
    object_free(x);
}

// ---- copying out ----

extern "C" KIV_API t_atom_long linklist_makearray(t_linklist* x, void** array, long capacity)
{
    if (!x || !array)
        return -1;
    ListLock lock(x);
    // An empty list gives -1, like a bad argument, while a capacity of 0 on a filled list gives 0.
    // At most capacity pointers are copied, and the list keeps its ownership.
    if (!x->count)
        return -1;
    long n = 0;
    for (t_llelem* e = x->head; e && n < capacity; e = e->next)
        array[n++] = e->thing;
    return n;
}

extern "C" t_atom_long linklist_makeatomarray(t_linklist* x, long capacity, t_atom* atoms)
{
    if (!x || !atoms)
        return -1;
    ListLock lock(x);
    if (!x->count)
        return -1;
    long n = 0;
    // As in linklist_makearray, but each item is wrapped as an object atom, so this suits lists
    // that hold objects.
    for (t_llelem* e = x->head; e && n < capacity; e = e->next)
        atom_setobj(&atoms[n++], e->thing);
    return n;
}

// ---- reordering ----

extern "C" KIV_API long linklist_substitute(t_linklist* x, void* old_item, void* new_item)
{
    if (!x)
        return -1;
    ListLock lock(x);
    if (t_llelem* e = item_to_elem(x, old_item)) {
        // The new item must not sit in an element that is part of the old item's block. The old
        // item is not released and is the caller's from here. An absent old item still gives 0.
        e = elem_own(x, e);
        if (!e)
            return -1;
        e->thing = new_item;
    }
    return 0;
}

extern "C" KIV_API void linklist_swap(t_linklist* x, long a, long b)
{
    if (!x)
        return;
    ListLock lock(x);
    // Both elements are made independent before the swap. An index out of range or a failed
    // allocation gives null and leaves the order as it was. With a equal to b, the second lookup
    // finds the copy just made.
    t_llelem* ea = elem_own(x, index_to_elem(x, a));
    t_llelem* eb = elem_own(x, index_to_elem(x, b));
    if (ea && eb)
        elem_swap_items(ea, eb);
}

extern "C" KIV_API void linklist_reverse(t_linklist* x)
{
    if (!x)
        return;
    ListLock lock(x);
    // Each element's two links are exchanged, so the way forward is now in prev, which is why the
    // loop steps by it.
    for (t_llelem* e = x->head; e; e = e->prev) {
        t_llelem* t = e->next;
        e->next = e->prev;
        e->prev = t;
    }
    // Head and tail trade places last, as the loop started from the old head. cache and current
    // need no change, because no element moved.
    t_llelem* t = x->head;
    x->head = x->tail;
    x->tail = t;
}

extern "C" KIV_API void linklist_rotate(t_linklist* x, long n)
{
    if (!x)
        return;
    ListLock lock(x);
    // Also keeps an empty list from reaching the modulus below with a count of 0.
    if (x->count < 2 || n == 0)
        return;
    // Whole turns bring the list back where it was.
    long steps = (long)((n > 0 ? (t_atom_ulong)n : -(t_atom_ulong)n) % (t_atom_ulong)x->count);
    // With 5 items, n = 7 gives 7 % 5 = 2 steps, each moving the last item to the front; n = -7
    // gives 2 steps the other way. Negating as unsigned also covers the lowest negative value,
    // which has no positive counterpart.
    while (steps--) {
        if (n > 0) {
            t_llelem* e = x->tail;
            linklist_unlink(x, e);
            link_before(x, e, x->head);
        } else {
            t_llelem* e = x->head;
            linklist_unlink(x, e);
            linklist_link_tail(x, e);
        }
    }
}

extern "C" KIV_API void linklist_shuffle(t_linklist* x)
{
    if (!x)
        return;
    ListLock lock(x);
    t_atom_long count = x->count;
    for (long i = 0; i < count; ++i) {
        // The random value is made unsigned first, so the remainder lies in 0 to count - 1. An
        // empty list never enters the loop, so there is no division by zero.
        long j = (long)((t_atom_ulong)(unsigned long)rerand() % (t_atom_ulong)count);
        t_llelem* ei = elem_own(x, index_to_elem(x, i));
        t_llelem* ej = elem_own(x, index_to_elem(x, j));
        if (ei && ej)
            elem_swap_items(ei, ej);
    }
}

extern "C" KIV_API void linklist_sort(t_linklist* x, t_cmpfn cmp)
{
    if (!x || !cmp)
        return;
    ListLock lock(x);
    // cmp is called with the lock held and must not use this list. Elements are relinked rather
    // than copied, so element pointers and flags stay with their items.
    chain_sort(x, cmp);
}

// ---- flags ----

extern "C" KIV_API void linklist_flags(t_linklist* x, long flags)
{
    if (!x)
        return;
    // Always locked, even read-only: the flags are what a walk on another
    // thread reads.
    ForcedLock lock(x);
    // Replaces the whole word. To change one bit, combine it with linklist_getflags first.
    x->flags = flags;
}

extern "C" KIV_API t_atom_long linklist_getflags(t_linklist* x)
{
    if (!x)
        return 0;
    ForcedLock lock(x);
    return x->flags;
}

extern "C" KIV_API void linklist_readonly(t_linklist* x, long readonly)
{
    if (!x)
        return;
    // ListLock may skip the mutex depending on this very field, so the change takes it by force
    // and waits for a holder to finish.
    ForcedLock lock(x);
    x->readonly = readonly;
}

extern "C" long linklist_isiterating(t_linklist* x)
{
    if (!x)
        return 0;
    ListLock lock(x);
    return (x->flags & OBJ_FLAG_ITERATING) ? 1 : 0;
}

extern "C" void linklist_objptrflags(t_linklist* x, void* item, long flags)
{
    if (!x)
        return;
    ListLock lock(x);
    // INITEM records how the element's memory was obtained, so the caller's copy of that bit is
    // ignored and the element's is kept. A wrong value would make elem_free release part of an
    // item's block, or leak an element.
    if (t_llelem* e = item_to_elem(x, item))
        e->flags = (flags & ~static_cast<t_atom_long>(LLELEM_FLAG_INITEM)) |
                   (e->flags & LLELEM_FLAG_INITEM);
}

extern "C" long linklist_getobjptrflags(t_linklist* x, void* item)
{
    if (!x)
        return 0;
    ListLock lock(x);
    t_llelem* e = item_to_elem(x, item);
    // The INITEM bit is hidden from the caller. 0 stands both for no flags and for an absent item.
    return e ? (long)(e->flags & ~static_cast<t_atom_long>(LLELEM_FLAG_INITEM)) : 0;
}

extern "C" void linklist_print(t_linklist* x)
{
    if (!x)
        return;
    ListLock lock(x);
    post("linklist: %p", (void*)x);
    post("head: %p", (void*)x->head);
    post("tail: %p", (void*)x->tail);
    post("count: %lld", (long long)x->count);
    post("readonly: %lld", (long long)x->readonly);
    post("flags: %llx", (unsigned long long)x->flags);
    long i = 0;
    // The whole pointer: a 32-bit field would cut the item's address.
    for (t_llelem* e = x->head; e; e = e->next, ++i)
        post("index[%ld]: %llx", i, (unsigned long long)(uintptr_t)e->thing);
}

// ---- element-level ----

extern "C" t_llelem* linklist_appendnode(t_linklist* x, t_llelem* elem)
{
    if (!x || !elem)
        return nullptr;
    ListLock lock(x);
    // The list takes over the element, which must not be linked elsewhere. It is later freed with
    // sysmem_freeptr, so it must come from sysmem_newptr or carry the INITEM flag.
    linklist_link_tail(x, elem);
    return elem;
}

extern "C" t_llelem* linklist_insertnodeptr(t_linklist* x, t_llelem* elem, t_llelem* before)
{
    if (!x || !elem)
        return nullptr;
    ListLock lock(x);
    // A null before appends. Otherwise before must be an element of this same list, which is not
    // checked.
    link_before(x, elem, before);
    return elem;
}

extern "C" t_llelem* linklist_insertnodeindex(t_linklist* x, t_llelem* elem, long index)
{
    if (!x || !elem)
        return nullptr;
    ListLock lock(x);
    if (index <= 0)
        link_before(x, elem, x->head);
    else
        link_before(x, elem, index_to_elem(x, index));
    return elem;
}

extern "C" t_llelem* linklist_removenode(t_linklist* x, t_llelem* elem)
{
    if (!x || !elem)
        return nullptr;
    ListLock lock(x);
    if (!x->count)
        return nullptr;
    // The element and its item now belong to the caller, who can relink the element or hand it to
    // linklistelem_free.
    linklist_unlink(x, elem);
    return elem;
}

extern "C" t_atom_long linklist_deleteptr(t_linklist* x, t_llelem* elem)
{
    if (!x || !elem)
        return -1;
    t_atom_long count;
    t_atom_long flags;
    {
        ListLock lock(x);
        if (!x->count)
            return -1;
        // The element must be one of this list's, as with linklist_chuckptr, but here the item is
        // released too, by the flags read under the lock.
        linklist_unlink(x, elem);
        count = x->count;
        flags = x->flags;
    }
    elem_release(elem, flags);
    return count;
}

extern "C" t_llelem* linklist_insertptr(t_linklist* x, void* item, t_llelem* before)
{
    if (!x)
        return nullptr;
    t_llelem* e = elem_make(item);
    if (!e)
        return nullptr;
    ListLock lock(x);
    // A null before appends. The returned element stays owned by the list.
    link_before(x, e, before);
    return e;
}

extern "C" t_llelem* linklist_index2ptr(t_linklist* x, long index)
{
    if (!x)
        return nullptr;
    ListLock lock(x);
    // The pointer is good only while the element stays linked, so the caller must keep others from
    // removing it after the lock is let go.
    return index_to_elem(x, index);
}

extern "C" t_atom_long linklist_ptr2index(t_linklist* x, t_llelem* elem)
{
    if (!x || !elem)
        return -1;
    ListLock lock(x);
    return elem_to_index(x, elem);
}

extern "C" t_llelem* linklist_objptr2nodeptr(t_linklist* x, void* item)
{
    if (!x)
        return nullptr;
    ListLock lock(x);
    // With duplicates this may give the cached element rather than the first, so its index can
    // differ from what linklist_objptr2index reports.
    return item_to_elem(x, item);
}
