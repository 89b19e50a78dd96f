// fifo.cpp: a bounded list of recent items, newest first. The list itself
// never frees anything: an owning fifo frees the items it removes, so that
// a fifo of symbols (which are never freed) can share the code.

#include "object/fifo_internal.h"

namespace {

// Keeps item pointers in a linklist with the newest at index 0. Additions end in fifo_add, which
// inserts at the front and takes the last item out when the list outgrows its capacity. Items
// leave for good through take_index, where the fifo's flags decide whether they are freed or
// handed back. The symbol functions fill the same list from atoms or a dictionary file and write
// it out again. The class is made by the first fifo_new and kept in this pointer for later calls.
t_class* s_fifo_class = nullptr;

// Read at each removal, so fifo_setflags also governs items that are already held.
bool owns(t_fifo* x) { return x->flags == 0; }

// Removes the item at the index; an owning fifo frees it and answers null.
void* take_index(t_fifo* x, long index)
{
    void* item = linklist_getindex(x->list, index);
    if (!item)
        return nullptr;
    // The item leaves the list before it is freed, so the list holds no pointer to it while its
    // free method runs.
    linklist_chuckindex(x->list, index);
    if (owns(x)) {
        object_free(item);
        return nullptr;
    }
    return item;
}

void fifo_free(t_fifo* x)
{
    if (!x->list)
        return;
    // The items go first, while the flags can still decide their fate; after that only the empty
    // list remains to be released.
    fifo_clear(x);
    linklist_chuck(x->list);
    x->list = nullptr;
}

void fifo_initclass(void)
{
    // If class_new fails the pointer stays null, and the next fifo_new tries again.
    if (s_fifo_class)
        return;
    t_class* c = class_new("fifo", (method)fifo_new, (method)fifo_free, sizeof(t_fifo), 0L,
                           A_LONG, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    s_fifo_class = c;
}

// Shared by both fifo_getall functions. The array holds the item pointers themselves, so an item
// freed by the fifo later leaves a stale entry in it. Count 0 and null also stand for a null fifo
// or a failed allocation.
void getall(t_fifo* x, long* count, void*** items, bool newest_first)
{
    if (!count || !items)
        return;
    *count = 0;
    *items = nullptr;
    long n = x ? (long)linklist_getsize(x->list) : 0;
    if (n <= 0)
        return;
    void** array = (void**)sysmem_newptr(sizeof(void*) * (unsigned long)n);
    if (!array)
        return;
    // The count actually copied replaces the size read earlier, and it bounds both the reversal
    // and the answer.
    n = (long)linklist_makearray(x->list, array, n);
    // The list gives newest first, so the other order is made by swapping from both ends: c b a
    // becomes a b c.
    if (!newest_first)
        for (long i = 0, j = n - 1; i < j; i++, j--) {
            void* t = array[i];
            array[i] = array[j];
            array[j] = t;
        }
    *count = n;
    *items = array;
}

}  // namespace

extern "C" t_fifo* fifo_new(long capacity)
{
    fifo_initclass();
    if (!s_fifo_class)
        return nullptr;
    t_fifo* x = (t_fifo*)object_alloc(s_fifo_class);
    if (!x)
        return nullptr;
    x->list = linklist_new();
    if (!x->list) {
        // The list is null here, which fifo_free accepts by returning early.
        object_free(x);
        return nullptr;
    }
    linklist_flags(x->list, OBJ_FLAG_DATA);
    x->length = capacity < 0 ? 0 : capacity;
    // A new fifo does not own its items; a caller who wants them freed sets the flags to 0.
    x->flags = 1;
    return x;
}

extern "C" void* fifo_add(t_fifo* x, void* item)
{
    if (!x)
        return nullptr;
    linklist_insertindex(x->list, item, 0);
    // With capacity 2 and b a held, adding c makes c b a; size 3 exceeds 2, so index 2, a, comes
    // out. With capacity 0 the new item itself comes straight out, and an owning fifo frees it.
    if (linklist_getsize(x->list) > x->length)
        return take_index(x, (long)linklist_getsize(x->list) - 1);
    return nullptr;
}

// Items match by pointer, not by content. One already held moves to the front, so the size stays
// the same.
extern "C" void* fifo_add_unique(t_fifo* x, void* item)
{
    if (!x)
        return nullptr;
    if (linklist_getsize(x->list) > 0 && linklist_getindex(x->list, 0) == item)
        return nullptr;
    // The old place is given up with linklist_chuckindex rather than take_index, which in an
    // owning fifo would free the very item about to be added again.
    t_atom_long at = linklist_objptr2index(x->list, item);
    if (at >= 0)
        linklist_chuckindex(x->list, (long)at);
    return fifo_add(x, item);
}

// The atoms are wrapped in a new atomarray, which becomes the item. A fifo that does not own its
// items leaves freeing it to whoever takes it out.
extern "C" void* fifo_addatoms(t_fifo* x, long ac, t_atom* av)
{
    if (!x)
        return nullptr;
    t_atomarray* a = atomarray_new(ac, av);
    return a ? fifo_add(x, a) : nullptr;
}

extern "C" void* fifo_remove_newest(t_fifo* x)
{
    return x && linklist_getsize(x->list) > 0 ? take_index(x, 0) : nullptr;
}

extern "C" void* fifo_remove_oldest(t_fifo* x)
{
    if (!x || linklist_getsize(x->list) <= 0)
        return nullptr;
    return take_index(x, (long)linklist_getsize(x->list) - 1);
}

extern "C" void fifo_deleteindex(t_fifo* x, long index)
{
    if (x && index >= 0 && index < linklist_getsize(x->list))
        take_index(x, index);
}

extern "C" void* fifo_getnewest(t_fifo* x)
{
    return x && linklist_getsize(x->list) > 0 ? linklist_getindex(x->list, 0) : nullptr;
}

extern "C" void* fifo_getoldest(t_fifo* x)
{
    if (!x || linklist_getsize(x->list) <= 0)
        return nullptr;
    return linklist_getindex(x->list, (long)linklist_getsize(x->list) - 1);
}

extern "C" void* fifo_getindex_newestfirst(t_fifo* x, long index)
{
    if (!x || index < 0 || index >= x->length || index >= linklist_getsize(x->list))
        return nullptr;
    return linklist_getindex(x->list, index);
}

extern "C" void* fifo_getindex_oldestfirst(t_fifo* x, long index)
{
    long held = x ? (long)linklist_getsize(x->list) : 0;
    if (!x || index < 0 || index >= x->length || index >= held)
        return nullptr;
    // Counts back from the end: with 5 held, index 0 reads list position 4 and index 1 reads
    // position 3.
    return linklist_getindex(x->list, held - 1 - index);
}

extern "C" void fifo_getall_newestfirst(t_fifo* x, long* count, void*** items)
{
    getall(x, count, items, true);
}

extern "C" void fifo_getall_oldestfirst(t_fifo* x, long* count, void*** items)
{
    getall(x, count, items, false);
}

extern "C" long fifo_contains(t_fifo* x, void* item)
{
    return x && linklist_objptr2index(x->list, item) >= 0 ? 1 : 0;
}

extern "C" long fifo_getitemcount(t_fifo* x) { return x ? (long)linklist_getsize(x->list) : 0; }

extern "C" long fifo_getavailablespace(t_fifo* x)
{
    return x ? x->length - (long)linklist_getsize(x->list) : 0;
}

extern "C" long fifo_getlength(t_fifo* x) { return x ? x->length : 0; }

// Changes only the bound; items already held stay where they are, so fifo_getavailablespace can go
// negative: length 3 with 5 held gives -2.
extern "C" void fifo_setlength(t_fifo* x, long capacity)
{
    if (x)
        x->length = capacity < 0 ? 0 : capacity;
}

extern "C" void fifo_setflags(t_fifo* x, long flags)
{
    if (x)
        x->flags = flags;
}

extern "C" t_linklist* fifo_getlist(t_fifo* x) { return x ? x->list : nullptr; }

extern "C" void fifo_clear(t_fifo* x)
{
    if (!x)
        return;
    while (linklist_getsize(x->list) > 0)
        take_index(x, 0);
}

extern "C" void fifo_symbols_fromatoms(t_fifo* x, long ac, t_atom* av, long flags)
{
    if (!x || ac <= 0 || !av)
        return;
    bool forward = (flags & FIFO_SYMBOLS_FORWARD) != 0;
    for (long n = 0; n < ac; n++) {
        // Without the forward flag the atoms are added last to first, so the first one ends up
        // newest. For a b c the adds run c, b, a, and a capacity of 2 keeps a and b.
        t_symbol* s = atom_getsym(av + (forward ? n : ac - 1 - n));
        if (flags & FIFO_SYMBOLS_UNIQUE)
            fifo_add_unique(x, s);
        else
            fifo_add(x, s);
    }
}

extern "C" void fifo_symbols_toatoms_newestfirst(t_fifo* x, long* ac, t_atom** av)
{
    if (!x || !ac || !av)
        return;
    long n = (long)linklist_getsize(x->list);
    if (n <= 0)
        return;
    t_atom* atoms = (t_atom*)sysmem_newptr(sizeof(t_atom) * (unsigned long)n);
    if (!atoms)
        return;
    long i = 0;
    // The bound on i keeps the writing inside the array, and i rather than n is reported as the
    // count.
    for (t_llelem* e = x->list->head; e && i < n; e = e->next, i++)
        atom_setsym(atoms + i, (t_symbol*)e->thing);
    *ac = i;
    *av = atoms;
}

extern "C" t_kiv_err fifo_symbols_readdictionary(t_fifo* x, t_symbol* key, const char* filename,
                                                  short path, long flags)
{
    if (!x || !key || !filename)
        return -2;
    // Symbols live for ever: the fifo must never try to free one.
    x->flags = 1;
    t_dictionary* d = nullptr;
    long err = dictionary_read(filename, path, &d);
    if (err || !d)
        return err ? err : -1;
    // Clearing waits until the file has been read, so a failed read leaves the held symbols in
    // place.
    if (!(flags & FIFO_SYMBOLS_KEEP))
        fifo_clear(x);
    long ac = 0;
    t_atom* av = nullptr;
    // A file without the key is no error: the answer is still 0, and the fifo is empty unless the
    // keep flag was given.
    if (dictionary_getatoms(d, key, &ac, &av) == 0)
        fifo_symbols_fromatoms(x, ac, av, flags);
    object_free(d);
    return 0;
}

extern "C" t_kiv_err fifo_symbols_writedictionary(t_fifo* x, t_symbol* key, const char* filename,
                                                   short path)
{
    if (!x || !key || !filename)
        return -2;
    long ac = 0;
    t_atom* av = nullptr;
    // Written newest first, which a read without the forward flag restores in the same order.
    fifo_symbols_toatoms_newestfirst(x, &ac, &av);
    if (ac <= 0 || !av)
        return 0;
    // Stands as the answer when no dictionary can be made.
    t_kiv_err err = -1;
    if (t_dictionary* d = dictionary_new()) {
        err = dictionary_appendatoms(d, key, ac, av);
        if (!err)
            err = dictionary_write(d, filename, path);
        object_free(d);
    }
    sysmem_freeptr(av);
    return err;
}
