// kist.cpp: the keyed collection: elements stored under an index, a symbol
// or both, shared by every box of the same name, changed by the editing
// messages and sent by lookups, cursors and dumps.

#include "kist.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "kiv/atom_format.h"
#include "kiv/dictionary.h"
#include "kiv/dictobj.h"
#include "kiv/translation.h"
#include "kiv/typed_calls.h"

// Keeps elements in a doubly linked list, which holds their order, and in two hash tables that
// lead from an index or a symbol to the first element with it. A box works on the collection its
// data points to, and boxes on the same collection share its elements, cursors and counters.
// Adding or removing an element raises generation, which output code compares after sending a key,
// because a receiver may edit the collection in mid-send. Between send_begin and send_end removed
// elements wait in a grave instead of returning to the pool, so they stay readable. The entry
// point at the end registers both classes.
t_class* g_kist_class = nullptr;
t_class* g_xkist_class = nullptr;

extern "C" short ispatcher(void* x);

namespace {

// Held by kist_refer from looking up the name's object until the box has changed over, so that two
// refers cannot interleave their changes to refcounts and referrer lists.
t_systhread_mutex s_refer_mutex = nullptr;
t_symbol* s_list = nullptr;
t_symbol* s_symbol = nullptr;
t_symbol* s_empty = nullptr;
// Bound to the most recently created box by kist_new; kist_free unbinds it only if it still points
// to the box being freed.
t_symbol* s_pound_t = nullptr;
t_symbol* s_xkist = nullptr;

// ---- the key index ----

uint64_t key_hash(uint64_t k)
{
    // The tables keep only the low bits of the hash, so the shifts and multiplications spread the
    // high bits downward. Without this, symbol addresses, whose low bits are mostly alike through
    // alignment, would crowd into few slots.
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

// Symbols are unique per name, so the address alone serves as the key and no strings are compared.
uint64_t sym_key(t_symbol* s) { return (uint64_t)(uintptr_t)s; }

bool elem_has(const t_kelem* e, int which, uint64_t key)
{
    // The flag is tested before the value because an element without an index stores 0 there,
    // which is also a valid key. Comparing index alone would let a symbol-only element pass for
    // index 0.
    if (which == KELEM_INDEX)
        return (e->flags & KELEM_INDEX) && (uint64_t)e->index == key;
    return (e->flags & KELEM_SYM) && sym_key(e->sym) == key;
}

// Keeps the array in step with the table: every change of a key's first
// element passes here.
inline void kidx_direct_set(t_kindex* t, uint64_t key, t_kelem* e)
{
    // Keys past the array are skipped; they are found through the table. A null element marks the
    // key as absent.
    if (key < (uint64_t)t->direct_cap)
        t->direct[key] = e;
}

// A new key past the array grows it while the keys stay about as many as
// the array is long, so that sparse or huge indexes keep to the table alone.
void kidx_direct_reach(t_kindex* t, uint64_t key)
{
    // The limit uses the count with the new key already in it. For the first key used is 1 and the
    // limit is 66, so key 65 gets an array of 128 entries while key 70 stays in the table alone. A
    // negative index is huge as an unsigned key and never gets in.
    if (!t->dense || key < (uint64_t)t->direct_cap || key >= (uint64_t)(2 * t->used + 64))
        return;
    long cap = t->direct_cap ? t->direct_cap : 64;
    while ((uint64_t)cap <= key)
        cap *= 2;
    // When this fails the old array stays in use and remains correct, only shorter.
    auto* direct = (t_kelem**)sysmem_newptrclear((unsigned long)cap * sizeof(t_kelem*));
    if (!direct)
        return;
    // The whole table is read, not just the old array, since keys once too large for the array may
    // now lie inside it. xkist_find_index takes a null entry below direct_cap as proof that the
    // key is absent, so none may be missed.
    for (long i = 0; t->slots && i <= t->mask; i++)
        if (t->slots[i].first && t->slots[i].key < (uint64_t)cap)
            direct[t->slots[i].key] = t->slots[i].first;
    sysmem_freeptr(t->direct);
    t->direct = direct;
    t->direct_cap = cap;
}

t_kslot* kidx_find(t_kindex* t, uint64_t key)
{
    if (!t->slots)
        return nullptr;
    // Linear probing from the key's home slot, wrapping round by the mask. The walk ends at the
    // latest at an empty slot, and kidx_slot makes sure there is one by growing before the table
    // fills.
    for (uint64_t i = key_hash(key) & (uint64_t)t->mask;; i = (i + 1) & (uint64_t)t->mask) {
        t_kslot* s = t->slots + i;
        if (!s->first)
            return nullptr;
        if (s->key == key)
            return s;
    }
}

// How many elements share the slot's key. The counts lie in an array parallel to the slots, so any
// code that moves a slot must move its count too.
long& slot_count(t_kindex* t, const t_kslot* s) { return t->counts[s - t->slots]; }

// Doubles the table, or makes the first one with 16 slots. The capacity must stay a power of two,
// because mask is capacity minus one and stands in for the modulo. On failure the old table is
// untouched.
bool kidx_grow(t_kindex* t)
{
    long cap = t->slots ? (t->mask + 1) * 2 : 16;
    auto* slots = (t_kslot*)sysmem_newptrclear((unsigned long)cap * sizeof(t_kslot));
    auto* counts = (long*)sysmem_newptrclear((unsigned long)cap * sizeof(long));
    if (!slots || !counts) {
        sysmem_freeptr(slots);
        sysmem_freeptr(counts);
        return false;
    }
    if (t->slots) {
        for (long i = 0; i <= t->mask; i++) {
            t_kslot* s = t->slots + i;
            if (!s->first)
                continue;
            // Each key has to be placed anew, as the wider mask takes in one more bit of the hash.
            // Keys are unique in the old table, so looking for an empty slot is enough and no keys
            // are compared.
            uint64_t j = key_hash(s->key) & (uint64_t)(cap - 1);
            while (slots[j].first)
                j = (j + 1) & (uint64_t)(cap - 1);
            slots[j] = *s;
            counts[j] = t->counts[i];
        }
        sysmem_freeptr(t->slots);
        sysmem_freeptr(t->counts);
    }
    t->slots = slots;
    t->counts = counts;
    t->mask = cap - 1;
    return true;
}

// The slot for the key, made empty-handed (first null) when new.
t_kslot* kidx_slot(t_kindex* t, uint64_t key)
{
    // Up to seven eighths full: a smaller table stays in cache longer.
    if (!t->slots || (t->used + 1) * 8 > (t->mask + 1) * 7)
        if (!kidx_grow(t))
            return nullptr;
    // For a new key the caller fills in key and first, sets the count and raises used; nothing is
    // recorded here.
    uint64_t i = key_hash(key) & (uint64_t)t->mask;
    while (t->slots[i].first && t->slots[i].key != key)
        i = (i + 1) & (uint64_t)t->mask;
    return t->slots + i;
}

// Backward-shift deletion keeps every probe run unbroken without tombstones.
void kidx_erase(t_kindex* t, t_kslot* s)
{
    // This has to come first, as the shifting below may overwrite the slot and its key.
    kidx_direct_set(t, s->key, nullptr);
    uint64_t mask = (uint64_t)t->mask;
    uint64_t i = (uint64_t)(s - t->slots);
    uint64_t j = i;
    for (;;) {
        j = (j + 1) & mask;
        if (!t->slots[j].first)
            break;
        uint64_t home = key_hash(t->slots[j].key) & mask;
        // Tells whether the home slot of the entry at j lies after the hole i and up to j,
        // counting round the end. Such an entry must stay, since moving it to i would put it
        // before its home. In a table of 16 with the hole at 14 and j at 1, home 15 stays, while
        // home 14 moves back into the hole.
        bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (between)
            continue;
        // The entry fills the hole and its old place becomes the new one, so the search goes on
        // from there until an empty slot ends the run.
        t->slots[i] = t->slots[j];
        t->counts[i] = t->counts[j];
        i = j;
    }
    t->slots[i].first = nullptr;
    t->counts[i] = 0;
    t->used--;
}

// Drops all storage but leaves dense as it is, so a table that may use the direct array can build
// it again when index_rebuild refills it.
void kidx_clear(t_kindex* t)
{
    sysmem_freeptr(t->slots);
    sysmem_freeptr(t->counts);
    sysmem_freeptr(t->direct);
    t->slots = nullptr;
    t->counts = nullptr;
    t->direct = nullptr;
    t->mask = 0;
    t->used = 0;
    t->direct_cap = 0;
}

// An element that comes after every other with the key (appended).
void kidx_add_last(t_kindex* t, uint64_t key, t_kelem* e)
{
    t_kslot* s = kidx_slot(t, key);
    if (!s)
        return;
    if (!s->first) {
        s->key = key;
        s->first = e;
        // The key, element and count are entered before kidx_direct_reach runs, because that
        // rebuilds the array from the table and measures it by used.
        slot_count(t, s) = 1;
        t->used++;
        kidx_direct_reach(t, key);
        kidx_direct_set(t, key, e);
    } else {
        // The first element stays, as the new one stands behind it. This saves the backward walk
        // of kidx_add but holds only for an element at the end of the list, or when the list is
        // entered from head to tail.
        slot_count(t, s)++;
    }
}

// An element anywhere: when others have the key it is the first only when
// none of them stands before it.
void kidx_add(t_kindex* t, int which, uint64_t key, t_kelem* e)
{
    t_kslot* s = kidx_slot(t, key);
    if (!s)
        return;
    if (!s->first) {
        s->key = key;
        s->first = e;
        slot_count(t, s) = 1;
        t->used++;
        kidx_direct_reach(t, key);
        kidx_direct_set(t, key, e);
        return;
    }
    slot_count(t, s)++;
    // Walks from the element back to the head, so it must already be linked. If an earlier element
    // has the key the first stays as it is; otherwise the new one stands before the old first and
    // replaces it.
    for (t_kelem* p = e->prev; p; p = p->prev)
        if (elem_has(p, which, key))
            return;
    s->first = e;
    kidx_direct_set(t, key, e);
}

// Called while the element is still linked: the next one with the key
// after it takes over as the first.
void kidx_remove(t_kindex* t, int which, uint64_t key, t_kelem* e)
{
    t_kslot* s = kidx_find(t, key);
    if (!s)
        return;
    // With key 5 on elements A and C, removing A lowers the count from 2 to 1 and the walk below
    // makes C the first. Removing C after that brings the count to 0 and the key leaves the table.
    if (--slot_count(t, s) <= 0) {
        kidx_erase(t, s);
        return;
    }
    if (s->first != e)
        return;
    // Only later elements need checking, since the first one has no holder of the key before it.
    for (t_kelem* p = e->next; p; p = p->next)
        if (elem_has(p, which, key)) {
            s->first = p;
            kidx_direct_set(t, key, p);
            return;
        }
    kidx_erase(t, s);
}

// Enters a linked element under each key it has. The index and symbol tables are independent, so
// one element may be the first for its index and not for its symbol.
void index_add(t_xkist* d, t_kelem* e)
{
    if (e->flags & KELEM_INDEX)
        kidx_add(&d->byindex, KELEM_INDEX, (uint64_t)e->index, e);
    if ((e->flags & KELEM_SYM) && e->sym)
        kidx_add(&d->bysym, KELEM_SYM, sym_key(e->sym), e);
}

void index_add_last(t_xkist* d, t_kelem* e)
{
    if (e->flags & KELEM_INDEX)
        kidx_add_last(&d->byindex, (uint64_t)e->index, e);
    if ((e->flags & KELEM_SYM) && e->sym)
        kidx_add_last(&d->bysym, sym_key(e->sym), e);
}

// Has to run before the element's flags, index or sym change, because the stored keys are what
// lead to its slots.
void index_remove(t_xkist* d, t_kelem* e)
{
    if (e->flags & KELEM_INDEX)
        kidx_remove(&d->byindex, KELEM_INDEX, (uint64_t)e->index, e);
    if ((e->flags & KELEM_SYM) && e->sym)
        kidx_remove(&d->bysym, KELEM_SYM, sym_key(e->sym), e);
}

// After renumbering or reordering: linear, as those messages are anyway.
void index_rebuild(t_xkist* d)
{
    // Both tables are dropped and refilled in list order, which makes the first element met with a
    // key its first holder. Direct edits of index, as in renumbering, leave the tables stale until
    // this has run.
    kidx_clear(&d->byindex);
    kidx_clear(&d->bysym);
    for (t_kelem* e = d->head; e; e = e->next)
        index_add_last(d, e);
}

// ---- the list ----

void list_link_before(t_xkist* d, t_kelem* e, t_kelem* ref)
{
    // A null ref means append; on an empty list the new element becomes both head and tail.
    if (!ref) {
        e->prev = d->tail;
        e->next = nullptr;
        if (d->tail)
            d->tail->next = e;
        else
            d->head = e;
        d->tail = e;
    } else {
        e->next = ref;
        e->prev = ref->prev;
        if (ref->prev)
            ref->prev->next = e;
        else
            d->head = e;
        ref->prev = e;
    }
    d->size++;
}

// The links of an unlinked element stay as they were, so that a dump that
// was sending it can still step on.
void list_unlink(t_xkist* d, t_kelem* e)
{
    if (e->prev)
        e->prev->next = e->next;
    else
        d->head = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        d->tail = e->prev;
    d->size--;
}

// Takes an element that is already out of the list and the tables. During a send it goes to the
// grave, which uses prev as its chain while next keeps its value, so that kist_dump can walk on
// from it.
void elem_free(t_xkist* d, t_kelem* e)
{
    if (d->sending > 0) {
        // A dead element's prev is no longer read: it chains the grave.
        e->dead = 1;
        e->prev = d->grave;
        d->grave = e;
    } else {
        kpool_free(&d->pool, e);
    }
}

// An empty collection gives its chunks back rather than keeping the most
// it ever held.
void pool_settle(t_xkist* d)
{
    // The chunks may go only when nothing lives in them: no listed element, no grave, and no send
    // under way.
    if (!d->head && !d->grave && d->sending <= 0)
        kpool_release(&d->pool);
}

void grave_empty(t_xkist* d)
{
    while (d->grave) {
        t_kelem* e = d->grave;
        // The chain is read before the element goes back to the pool, which then owns its memory.
        d->grave = e->prev;
        kpool_free(&d->pool, e);
    }
    pool_settle(d);
}

// Removing an element moves a cursor on it to its neighbour.
void elem_remove(t_xkist* d, t_kelem* e)
{
    // The order matters: leaving the tables walks the list from the element, and the cursors take
    // its neighbours, so both come before the unlinking. A cursor that becomes null makes the next
    // step wrap round to the other end.
    index_remove(d, e);
    if (d->nextc == e)
        d->nextc = e->next;
    if (d->prevc == e)
        d->prevc = e->prev;
    list_unlink(d, e);
    d->generation++;
    elem_free(d, e);
    if (!d->head)
        pool_settle(d);
}

// The new element takes the old one's place; cursors on the old move to it.
void elem_replace(t_xkist* d, t_kelem* old, t_kelem* e)
{
    // The old element leaves the tables while it is still linked, as kidx_remove searches from it
    // for another holder of the key.
    index_remove(d, old);
    list_link_before(d, e, old);
    if (d->nextc == old)
        d->nextc = e;
    if (d->prevc == old)
        d->prevc = e;
    list_unlink(d, old);
    // Comes after the new element is linked, since kidx_add walks back through its prev.
    index_add(d, e);
    d->generation++;
    elem_free(d, old);
}

// ---- output ----

void* outlet_atom(void* o, const t_atom* a)
{
    // A symbol goes out as a message "symbol" with one argument, not as a bare message of that
    // name. Other atom types send nothing and give null.
    switch (a->type) {
    case A_LONG: return outlet_int(o, a->value.w_long);
    case A_FLOAT: return outlet_float(o, a->value.w_float);
    case A_SYM: return outlet_anything(o, s_symbol, 1, (t_atom*)a);
    default: return nullptr;
    }
}

// Sends the key of an element and passes back the outlet's result, which kist_dump tests. An
// element with both keys sends its index; one with neither sends 0.
void* celem_outadd(t_kist* x, const t_kelem* e)
{
    if (e->flags & KELEM_INDEX)
        return outlet_int(x->out1, e->index);
    if ((e->flags & KELEM_SYM) && e->sym) {
        t_atom a;
        atom_setsym(&a, e->sym);
        return outlet_anything(x->out1, s_symbol, 1, &a);
    }
    return outlet_int(x->out1, 0);
}

// The data goes out from a copy: a receiver may remove the element while
// it is being sent. An element without data sends nothing.
__attribute__((noinline)) void celem_out_many(t_kist* x, const t_kelem* e)
{
    // The outlets take the number of atoms as a short, so data beyond 32767 atoms is cut off.
    long n = (long)e->count;
    if (n > 32767)
        n = 32767;
    // Up to 16 atoms are copied to the stack, and longer data to the heap. celem_out calls this
    // only for two atoms or more, so av[0] exists.
    t_atom local[16];
    t_atom* av = n <= 16 ? local : (t_atom*)sysmem_newptr((unsigned long)n * sizeof(t_atom));
    if (!av)
        return;
    std::memcpy(av, e->atoms, (size_t)n * sizeof(t_atom));
    // A leading symbol becomes the message name: the data "a 1 2" goes out as message a with
    // arguments 1 and 2, while "1 2 3" goes out as a list.
    if (av[0].type == A_SYM)
        outlet_anything(x->out0, av[0].value.w_sym, (short)(n - 1), av + 1);
    else
        outlet_list(x->out0, s_list, (short)n, av);
    if (av != local)
        sysmem_freeptr(av);
}

// One atom, the common case, goes out without the copy buffer's frame.
inline void celem_out(t_kist* x, const t_kelem* e)
{
    if (e->count == 1) {
        t_atom one = e->atoms[0];
        outlet_atom(x->out0, &one);
    } else if (e->count > 1) {
        celem_out_many(x, e);
    }
}

// Sends nest when a receiver triggers another lookup or dump, so a count is kept rather than a
// flag; only the end of the outermost send empties the grave.
void send_begin(t_xkist* d) { d->sending++; }

void send_end(t_xkist* d)
{
    if (--d->sending <= 0) {
        d->sending = 0;
        grave_empty(d);
    }
}

// A lookup's output: the key, then the data of the element the key still
// finds when a receiver of the key changed the collection.
void kist_output(t_kist* x, t_kelem* e, bool by_sym)
{
    t_xkist* d = x->data;
    // The keys are noted before anything is sent, because the receiver may remove or rekey the
    // element, and the new lookup needs the key that was asked for.
    t_atom_long index = e->index;
    t_symbol* sym = e->sym;
    uint64_t gen = d->generation;
    d->changed = 0;
    send_begin(d);
    celem_outadd(x, e);
    // The two signs cover different edits: changed is set by xkist_dirty unless suppress is on,
    // and generation rises with structural changes even then. Either one leads to a fresh lookup,
    // which may find another element or none.
    if (d->changed || gen != d->generation)
        e = by_sym ? xkist_find_sym(d, sym) : xkist_find_index(d, index);
    if (e)
        celem_out(x, e);
    send_end(d);
}

// Differs from kist_output in staying with the element instead of looking its key up again, since
// a cursor stands on a particular element and several may share a key.
void kist_output_cursor(t_kist* x, t_kelem* e)
{
    t_xkist* d = x->data;
    uint64_t gen = d->generation;
    send_begin(d);
    celem_outadd(x, e);
    // The key's receiver may have removed it; the grave keeps it readable.
    if (gen == d->generation || !e->dead)
        celem_out(x, e);
    send_end(d);
}

void bad_arguments(t_kist* x, const char* message)
{
    object_error((t_object*)x, "bad arguments for message '%s'", message);
}

// Truncated toward zero; NaN and beyond range kept inside the integers.
t_atom_long float_key(double f)
{
    // NaN is the one value unequal to itself. Converting it, or a number outside the integer
    // range, would be undefined in C++, so these cases are settled before the cast. In range, 2.9
    // gives 2 and -2.9 gives -2.
    if (!(f == f))
        return 0;
    if (f >= 9.2e18)
        return INT64_MAX;
    if (f <= -9.2e18)
        return INT64_MIN;
    return (t_atom_long)f;
}

// Looks up by integer or symbol. Any other type, floats included, finds nothing; swap_find adds
// the float case for the one message that accepts it.
t_kelem* find_by_atom(t_xkist* d, const t_atom* a)
{
    if (a->type == A_LONG)
        return xkist_find_index(d, a->value.w_long);
    if (a->type == A_SYM)
        return xkist_find_sym(d, a->value.w_sym);
    return nullptr;
}

// ---- referrers ----

void referrers_add(t_xkist* d, t_kist* x)
{
    // A second entry would overwrite nextref and could close the list into a ring, so that walks
    // over the boxes would not end.
    for (t_kist* r = d->referrers; r; r = r->nextref)
        if (r == x) {
            post("kist bug: duplicate refer, bagging");
            return;
        }
    x->nextref = d->referrers;
    d->referrers = x;
}

void referrers_remove(t_xkist* d, t_kist* x)
{
    // The pointer p goes over the links themselves, so the first box needs no case of its own.
    for (t_kist** p = &d->referrers; *p; p = &(*p)->nextref)
        if (*p == x) {
            *p = x->nextref;
            x->nextref = nullptr;
            return;
        }
}

// Takes the box off its collection, and the last one to leave frees the collection. A box without
// one is passed over, as when kist_new gives up before it has data.
void kist_leave(t_kist* x)
{
    t_xkist* d = x->data;
    if (!d)
        return;
    referrers_remove(d, x);
    x->data = nullptr;
    if (--d->refcount <= 0)
        freeobject((t_object*)d);
}

bool is_xkist(t_object* o) { return o && object_classname(o) == s_xkist; }

}  // namespace

// ---- the model's interface to the file code ----

t_kelem* kelem_new(t_xkist* d, long count, const t_atom* atoms, uint16_t flags, t_atom_long index,
                   t_symbol* sym)
{
    // The result is neither linked nor in a table; the caller does that. Null means there was no
    // memory, and a negative count is taken as 0.
    if (count < 0)
        count = 0;
    auto* e = kpool_alloc(&d->pool, count);
    if (!e)
        return nullptr;
    // Clears the fields up to the atoms only, as the number of atoms varies and they are filled
    // below.
    std::memset(e, 0, offsetof(t_kelem, atoms));
    e->count = count;
    e->flags = flags;
    e->index = (flags & KELEM_INDEX) ? index : 0;
    e->sym = (flags & KELEM_SYM) ? sym : nullptr;
    // With a count but no source the atoms are zeroed for the caller to fill, as kist_merge does.
    // For empty data one atom is still cleared, so that atoms[0] has a defined content.
    if (count && atoms)
        std::memcpy(e->atoms, atoms, (size_t)count * sizeof(t_atom));
    else
        std::memset(e->atoms, 0, (size_t)(count ? count : 1) * sizeof(t_atom));
    return e;
}

// Being the last in the list, the element can take the short way into the tables without a search
// for earlier holders.
void xkist_append(t_xkist* d, t_kelem* e)
{
    list_link_before(d, e, nullptr);
    index_add_last(d, e);
    d->generation++;
}

t_kelem* xkist_find_index(t_xkist* d, t_atom_long n)
{
    // One unsigned comparison covers both bounds: index -1 turns into the largest key and goes to
    // the table. Below direct_cap the array answers alone, and null there means that no element
    // has the index.
    if ((uint64_t)n < (uint64_t)d->byindex.direct_cap)
        return d->byindex.direct[n];
    t_kslot* s = kidx_find(&d->byindex, (uint64_t)n);
    return s ? s->first : nullptr;
}

t_kelem* xkist_find_sym(t_xkist* d, t_symbol* sym)
{
    t_kslot* s = sym ? kidx_find(&d->bysym, sym_key(sym)) : nullptr;
    return s ? s->first : nullptr;
}

// Empties the tables and the list before any element is freed. During a send the elements go to
// the grave with next intact, so a running output steps over the dead ones to the end.
void xkist_clear_elements(t_xkist* d)
{
    kidx_clear(&d->byindex);
    kidx_clear(&d->bysym);
    t_kelem* e = d->head;
    d->head = d->tail = nullptr;
    d->size = 0;
    d->nextc = d->prevc = nullptr;
    d->generation++;
    while (e) {
        // Read before elem_free, which may hand the element back to the pool.
        t_kelem* next = e->next;
        elem_free(d, e);
        e = next;
    }
    pool_settle(d);
}

// Returns 1 when cleared and 0 when refused. The refusal lasts while any dump of the collection is
// running, also one started from another box, since iterating belongs to the shared collection.
long xkist_clear(t_kist* x)
{
    t_xkist* d = x->data;
    if (d->iterating > 0) {
        object_error((t_object*)x, "cannot clear in response to a dump; please use deferlow");
        return 0;
    }
    xkist_clear_elements(d);
    xkist_dirty(d);
    return 1;
}

void xkist_dirty(t_xkist* d)
{
    // While suppress is on, neither the changed mark nor the patchers are touched. Otherwise
    // changed is set for senders in progress, and the patchers of referring boxes are marked only
    // if embed is on.
    if (d->suppress)
        return;
    d->changed = 1;
    if (!d->embed)
        return;
    static t_symbol* const dirty = gensym("dirty");
    for (t_kist* r = d->referrers; r; r = r->nextref)
        if (r->patcher && ispatcher(r->patcher))
            object_attr_setlong(r->patcher, dirty, 1);
}

void xkist_store_index(t_xkist* d, t_atom_long n, long ac, const t_atom* av)
{
    // The new element is made before the old one is looked up, so that running out of memory
    // leaves the stored data as it was. It carries the index only, so a symbol on a replaced
    // element is lost.
    t_kelem* e = kelem_new(d, ac, av, KELEM_INDEX, n, nullptr);
    if (!e)
        return;
    t_kelem* old = d->head ? xkist_find_index(d, n) : nullptr;
    if (old)
        elem_replace(d, old, e);
    else
        xkist_append(d, e);
}

void xkist_store_sym(t_xkist* d, t_symbol* s, long ac, const t_atom* av)
{
    t_kelem* e = kelem_new(d, ac, av, KELEM_SYM, 0, s);
    if (!e)
        return;
    t_kelem* old = d->head ? xkist_find_sym(d, s) : nullptr;
    if (old)
        elem_replace(d, old, e);
    else
        xkist_append(d, e);
}

void xkist_set_index(t_xkist* d, t_kelem* e, t_atom_long n)
{
    // The element leaves the table under its old index before the field changes, since kidx_remove
    // finds the slot by that index.
    if (e->flags & KELEM_INDEX)
        kidx_remove(&d->byindex, KELEM_INDEX, (uint64_t)e->index, e);
    e->flags |= KELEM_INDEX;
    e->index = n;
    kidx_add(&d->byindex, KELEM_INDEX, (uint64_t)n, e);
}

// Gives the element a new symbol, or takes the symbol away when s is null. The index and the data
// stay.
void xkist_set_sym(t_xkist* d, t_kelem* e, t_symbol* s)
{
    if ((e->flags & KELEM_SYM) && e->sym)
        kidx_remove(&d->bysym, KELEM_SYM, sym_key(e->sym), e);
    if (s) {
        e->flags |= KELEM_SYM;
        e->sym = s;
        kidx_add(&d->bysym, KELEM_SYM, sym_key(s), e);
    } else {
        e->flags &= (uint16_t)~KELEM_SYM;
        e->sym = nullptr;
    }
}

void kist_bang_referrers(t_xkist* d)
{
    for (t_kist* r = d->referrers; r; r = r->nextref)
        outlet_bang(r->out2);
}

namespace {

void kist_read_notify_deferred(t_object* o, t_symbol*, short, t_atom*)
{
    auto* x = (t_kist*)o;
    if (x->data)
        kist_bang_referrers(x->data);
}

}  // namespace

// Puts the bang off to the low-priority queue, so that it comes after the current work, such as
// the rest of kist_new. By then the box may have no collection, which the deferred function
// checks.
void kist_read_notify(t_kist* x) { defer_low((t_object*)x, kist_read_notify_deferred, nullptr, 0, nullptr); }

namespace {

// ---- the editing messages ----

void kist_list(t_kist* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 2 || av[0].type != A_LONG) {
        bad_arguments(x, "list");
        return;
    }
    xkist_store_index(x->data, av[0].value.w_long, ac - 1, av + 1);
    xkist_dirty(x->data);
}

void kist_store(t_kist* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 2 || (av[0].type != A_LONG && av[0].type != A_SYM)) {
        bad_arguments(x, "store");
        return;
    }
    if (av[0].type == A_SYM)
        xkist_store_sym(x->data, av[0].value.w_sym, ac - 1, av + 1);
    else
        xkist_store_index(x->data, av[0].value.w_long, ac - 1, av + 1);
    xkist_dirty(x->data);
}

void kist_nstore(t_kist* x, t_symbol*, long ac, t_atom* av)
{
    t_xkist* d = x->data;
    if (ac >= 3 && av[0].type == A_LONG && av[1].type == A_SYM) {
        t_atom_long n = av[0].value.w_long;
        t_symbol* s = av[1].value.w_sym;
        // The element found under the symbol goes first, so the symbol moves to the element stored
        // under n. If one element had both keys, it is removed here and the new one is appended at
        // the end instead of taking its place.
        if (t_kelem* e = xkist_find_sym(d, s))
            elem_remove(d, e);
        xkist_store_index(d, n, ac - 2, av + 2);
        // Looked up again because the store may have failed; then the symbol is set on whatever
        // element still has the index, or on none. The branch below does the same with the keys
        // exchanged.
        if (t_kelem* e = xkist_find_index(d, n))
            xkist_set_sym(d, e, s);
    } else if (ac >= 3 && av[0].type == A_SYM && av[1].type == A_LONG) {
        t_symbol* s = av[0].value.w_sym;
        t_atom_long n = av[1].value.w_long;
        if (t_kelem* e = xkist_find_index(d, n))
            elem_remove(d, e);
        xkist_store_sym(d, s, ac - 2, av + 2);
        if (t_kelem* e = xkist_find_sym(d, s))
            xkist_set_index(d, e, n);
    } else {
        bad_arguments(x, "nstore");
        return;
    }
    xkist_dirty(d);
}

void kist_insert(t_kist* x, t_symbol* s, long ac, t_atom* av)
{
    static t_symbol* const insert2 = gensym("insert2");
    t_xkist* d = x->data;
    if (ac < 1 || av[0].type != A_LONG) {
        bad_arguments(x, "insert");
        return;
    }
    t_atom_long n = av[0].value.w_long;
    t_kelem* e = kelem_new(d, ac - 1, av + 1, KELEM_INDEX, n, nullptr);
    if (!e)
        return;
    t_kelem* found = d->head ? xkist_find_index(d, n) : nullptr;
    if (found) {
        // Only elements from the found one on are raised, and the new one takes its place.
        // Inserting 2 into 1, 2, 3 gives 1, the new 2, 3 and 4. INT64_MAX stays as it is, as it
        // cannot be raised.
        for (t_kelem* p = found; p; p = p->next)
            if ((p->flags & KELEM_INDEX) && p->index >= n && p->index < INT64_MAX)
                p->index++;
        list_link_before(d, e, found);
        index_rebuild(d);
        d->generation++;
    } else {
        // Without an element at n the new one goes to the end. A plain insert raises indexes from
        // n up across the whole list, so inserting 3 into 1, 5 gives 1, 6, 3; insert2 leaves the
        // others alone and gives 1, 5, 3.
        if (s != insert2)
            for (t_kelem* p = d->head; p; p = p->next)
                if ((p->flags & KELEM_INDEX) && p->index >= n && p->index < INT64_MAX)
                    p->index++;
        list_link_before(d, e, nullptr);
        index_rebuild(d);
        d->generation++;
    }
    xkist_dirty(d);
}

void kist_merge(t_kist* x, t_symbol*, long ac, t_atom* av)
{
    t_xkist* d = x->data;
    if (ac < 2 || (av[0].type != A_LONG && av[0].type != A_SYM)) {
        bad_arguments(x, "merge");
        return;
    }
    t_kelem* old = find_by_atom(d, av);
    if (old) {
        long n = (long)old->count + ac - 1;
        // A longer element is built with the keys of the old one and replaces it in place: data "1
        // 2" merged with "3" becomes "1 2 3". The old atoms must be copied before elem_replace,
        // which frees them.
        t_kelem* e = kelem_new(d, n, nullptr, old->flags, old->index, old->sym);
        if (!e)
            return;
        std::memcpy(e->atoms, old->atoms, (size_t)old->count * sizeof(t_atom));
        std::memcpy(e->atoms + old->count, av + 1, (size_t)(ac - 1) * sizeof(t_atom));
        elem_replace(d, old, e);
    } else if (av[0].type == A_SYM) {
        xkist_store_sym(d, av[0].value.w_sym, ac - 1, av + 1);
    } else {
        xkist_store_index(d, av[0].value.w_long, ac - 1, av + 1);
    }
    xkist_dirty(d);
}

void kist_delete(t_kist* x, t_symbol*, long ac, t_atom* av)
{
    t_xkist* d = x->data;
    if (ac < 1 || (av[0].type != A_LONG && av[0].type != A_SYM)) {
        bad_arguments(x, "delete");
        return;
    }
    t_kelem* e = find_by_atom(d, av);
    if (!e)
        return;
    elem_remove(d, e);
    // Deleting by index closes the gap: deleting 2 from 1, 2, 3 leaves 1 and 2. Deleting by symbol
    // renumbers nothing, so the tables need no rebuilding.
    if (av[0].type == A_LONG) {
        t_atom_long n = av[0].value.w_long;
        for (t_kelem* p = d->head; p; p = p->next)
            if ((p->flags & KELEM_INDEX) && p->index > n)
                p->index--;
        index_rebuild(d);
    }
    xkist_dirty(d);
}

// Removes the first element with the key, as delete does, but leaves all other indexes as they
// are.
void kist_remove(t_kist* x, t_symbol*, long ac, t_atom* av)
{
    t_xkist* d = x->data;
    if (ac < 1 || (av[0].type != A_LONG && av[0].type != A_SYM)) {
        bad_arguments(x, "remove");
        return;
    }
    if (t_kelem* e = find_by_atom(d, av)) {
        elem_remove(d, e);
        xkist_dirty(d);
    }
}

void kist_assoc(t_kist* x, t_symbol* s, t_atom_long n)
{
    t_xkist* d = x->data;
    t_kelem* e = xkist_find_index(d, n);
    if (!e)
        return;
    // Removes holders of the symbol until the lookup gives e or nothing, so that e becomes the one
    // the symbol finds. Only the elements standing in the way of e are removed.
    for (t_kelem* other = xkist_find_sym(d, s); other && other != e; other = xkist_find_sym(d, s))
        elem_remove(d, other);
    if (!(e->flags & KELEM_SYM) || e->sym != s) {
        xkist_set_sym(d, e, s);
        d->generation++;
    }
    xkist_dirty(d);
}

// Takes the symbol off the element with index n. The symbol given in the message is not looked at.
void kist_deassoc(t_kist* x, t_symbol*, t_atom_long n)
{
    t_xkist* d = x->data;
    if (t_kelem* e = xkist_find_index(d, n)) {
        xkist_set_sym(d, e, nullptr);
        d->generation++;
        xkist_dirty(d);
    }
}

void kist_sub(t_kist* x, t_symbol* s, long ac, t_atom* av)
{
    static t_symbol* const sub = gensym("sub");
    t_xkist* d = x->data;
    if (ac < 1) {
        bad_arguments(x, "sub");
        return;
    }
    t_kelem* e = find_by_atom(d, av);
    if (!e)
        return;
    // After the key come pairs of a position, counted from 1, and a new atom. "sub 5 2 77" turns
    // the second atom under index 5 into 77. Positions outside the data and a last position
    // without a value are ignored, so the length never changes.
    for (long i = 1; i + 1 < ac; i += 2)
        if (av[i].type == A_LONG && av[i].value.w_long >= 1 && av[i].value.w_long <= e->count)
            e->atoms[av[i].value.w_long - 1] = av[i + 1];
    // The message nsub shares this method and differs only in sending nothing after the change.
    if (s == sub)
        kist_output(x, e, av[0].type == A_SYM);
}

void kist_subsym(t_kist* x, t_symbol* news, t_symbol* olds)
{
    t_xkist* d = x->data;
    if (t_kelem* e = xkist_find_sym(d, olds))
        xkist_set_sym(d, e, news);
}

t_kelem* swap_find(t_xkist* d, const t_atom* a)
{
    if (a->type == A_FLOAT)
        return xkist_find_index(d, float_key(a->value.w_float));
    return find_by_atom(d, a);
}

void kist_swap(t_kist* x, t_symbol*, long ac, t_atom* av)
{
    t_xkist* d = x->data;
    t_kelem* a = nullptr;
    t_kelem* b = nullptr;
    if (ac == 2) {
        a = swap_find(d, av);
        b = swap_find(d, av + 1);
    }
    bool typed = ac == 2;
    for (long i = 0; typed && i < 2; i++)
        typed = av[i].type == A_LONG || av[i].type == A_FLOAT || av[i].type == A_SYM;
    if (!typed || !a || !b) {
        bad_arguments(x, "swap");
        return;
    }
    if (a == b)
        return;
    // Only the keys are exchanged, so data and list positions stay. Both elements leave the tables
    // under their old keys before the fields change, and enter again under the new ones.
    index_remove(d, a);
    index_remove(d, b);
    uint16_t flags = a->flags;
    t_atom_long index = a->index;
    t_symbol* sym = a->sym;
    a->flags = b->flags;
    a->index = b->index;
    a->sym = b->sym;
    b->flags = flags;
    b->index = index;
    b->sym = sym;
    index_add(d, a);
    index_add(d, b);
    d->generation++;
}

void kist_separate(t_kist* x, t_atom_long n)
{
    t_xkist* d = x->data;
    if (!xkist_find_index(d, n))
        return;
    t_atom_long top = n;
    // Finds the end of the unbroken run that starts at n. For indexes 3, 4, 5, 8 and n = 3, top is
    // 5, and the result is 4, 5, 6, 8, with 3 left free.
    while (top < INT64_MAX && xkist_find_index(d, top + 1))
        top++;
    if (top == INT64_MAX)
        return;
    // Highest first, so that each raised index lands on a free one.
    for (t_atom_long k = top;; k--) {
        if (t_kelem* e = xkist_find_index(d, k))
            xkist_set_index(d, e, k + 1);
        // The test stands before the decrement, so k never goes below n, even if n is the smallest
        // integer.
        if (k == n)
            break;
    }
    d->generation++;
}

// Numbers the indexed elements in list order, starting at n. Elements that have only a symbol are
// passed over and use up no number.
void kist_renumber(t_kist* x, t_atom_long n)
{
    t_xkist* d = x->data;
    for (t_kelem* e = d->head; e; e = e->next)
        if (e->flags & KELEM_INDEX)
            e->index = n++;
    index_rebuild(d);
    d->generation++;
    xkist_dirty(d);
}

// Raises each index from n upward by one, wherever its element stands: 1, 2, 4 with n = 2 becomes
// 1, 3, 5. Unlike kist_separate it also moves indexes beyond a gap.
void kist_renumber2(t_kist* x, t_atom_long n)
{
    t_xkist* d = x->data;
    for (t_kelem* e = d->head; e; e = e->next)
        if ((e->flags & KELEM_INDEX) && e->index >= n && e->index < INT64_MAX)
            e->index++;
    index_rebuild(d);
    d->generation++;
    xkist_dirty(d);
}

// ---- sorting ----

// The position and direction travel with the call, not in globals: two
// threads may sort at once.
struct SortItem {
    // A copy of the atom to compare, so that merging does not have to fetch each element from
    // memory.
    t_atom key;
    t_kelem* elem;
};

struct SortCall {
    // Negative to sort by the elements' keys, otherwise the place in the data counted from 0.
    long position;
    t_atom_long direction;
};

bool data_before(const t_atom* a, const t_atom* b)
{
    bool an = a->type == A_LONG || a->type == A_FLOAT;
    bool bn = b->type == A_LONG || b->type == A_FLOAT;
    if (an && bn) {
        // Integers compare as integers, since as floating point large neighbours could come out
        // equal. A mixed pair compares as floating point.
        if (a->type == A_LONG && b->type == A_LONG)
            return a->value.w_long < b->value.w_long;
        return atom_getfloat(a) < atom_getfloat(b);
    }
    // Symbols sort before numbers, and among themselves by name in byte order.
    if (a->type == A_SYM && bn)
        return true;
    if (a->type == A_SYM && b->type == A_SYM)
        return std::strcmp(a->value.w_sym->name, b->value.w_sym->name) < 0;
    if (an && b->type == A_SYM)
        return false;
    object_error(nullptr, "kist: sort: unknown data type, %ld %ld", (long)a->type, (long)b->type);
    return false;
}

// An element with only a symbol sorts before one with only an index, and two with only symbols
// compare by name.
bool key_greater(const t_kelem* a, const t_kelem* b)
{
    if ((a->flags & KELEM_SYM) && !(a->flags & KELEM_INDEX))
        return (b->flags & KELEM_SYM) ? std::strcmp(a->sym->name, b->sym->name) > 0 : false;
    if ((b->flags & KELEM_SYM) && !(b->flags & KELEM_INDEX))
        return true;
    return a->index > b->index;
}

// Whether the front of the earlier run goes first.
bool take_first(const SortCall& c, const SortItem& a, const SortItem& b)
{
    // Direction decides what happens to equals as well. By key, 0 or less sorts upward and keeps
    // equals in order, and 1 or more reverses both. By data, 1 or more sorts downward and keeps
    // equals in order, while 0 or less sorts upward and takes the later run's front first.
    if (c.position < 0) {
        bool g = key_greater(a.elem, b.elem);
        return c.direction <= 0 ? !g : g;
    }
    bool before = data_before(&a.key, &b.key);
    return c.direction >= 1 ? !before : before;
}

// Two integers, the common case, compare without the general rules.
inline bool take_first_fast(const SortCall& c, const SortItem& a, const SortItem& b)
{
    // Must give the same answers as take_first, since one sort may mix both ways when the data
    // holds integers and other types.
    if (c.position >= 0 && a.key.type == A_LONG && b.key.type == A_LONG)
        return c.direction >= 1 ? !(a.key.value.w_long < b.key.value.w_long)
                                : a.key.value.w_long < b.key.value.w_long;
    return take_first(c, a, b);
}

// Bottom-up, the two buffers taking turns; the sorted run ends in items.
void merge_sort(const SortCall& c, SortItem* items, SortItem* work, long n)
{
    SortItem* from = items;
    SortItem* to = work;
    for (long width = 1; width < n; width *= 2) {
        for (long lo = 0; lo < n; lo += 2 * width) {
            // Clipping to n handles a last run that is short or lacks a partner. With n = 5 the
            // widths are 1, 2 and 4, and in the first two passes the fifth item is merely copied
            // across.
            long mid = lo + width < n ? lo + width : n;
            long hi = lo + 2 * width < n ? lo + 2 * width : n;
            long i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                to[k++] = take_first_fast(c, from[i], from[j]) ? from[i++] : from[j++];
            while (i < mid)
                to[k++] = from[i++];
            while (j < hi)
                to[k++] = from[j++];
        }
        SortItem* t = from;
        from = to;
        to = t;
    }
    // After an odd number of passes the result lies in the work buffer; the three passes for n = 5
    // are such a case.
    if (from != items)
        std::memcpy(items, from, (size_t)n * sizeof(SortItem));
}

// Reordering changes which element comes first only for keys that several
// elements share.
bool kidx_has_duplicates(const t_kindex* t)
{
    if (!t->slots)
        return false;
    for (long i = 0; i <= t->mask; i++)
        if (t->slots[i].first && t->counts[i] > 1)
            return true;
    return false;
}

void kist_sort(t_kist* x, t_atom_long direction, t_atom_long position)
{
    t_xkist* d = x->data;
    long n = d->size;
    if (n > 1) {
        // One block holds both buffers, the items in the first half and the work space in the
        // second. If it cannot be had, the list stays as it was.
        auto* items = (SortItem*)sysmem_newptr((unsigned long)n * 2 * sizeof(SortItem));
        if (!items)
            return;
        SortCall c = {position < 0 ? -1 : (long)(position > 1 << 30 ? 1 << 30 : position), direction};
        long i = 0;
        for (t_kelem* e = d->head; e; e = e->next, i++) {
            items[i].elem = e;
            // A position past the end of an element's data uses its last atom. With position 4,
            // the data "7 8" sorts by 8.
            if (c.position >= 0 && e->count > 0)
                items[i].key = e->atoms[c.position < e->count ? c.position : e->count - 1];
            else
                atom_setlong(&items[i].key, 0), items[i].key.type = A_NOTHING;
        }
        merge_sort(c, items, items + n, n);
        // The sorted order is written back into the links of the elements; none is moved in
        // memory, so the cursors still point to the same elements.
        for (i = 0; i < n; i++) {
            if (i + 8 < n)
                __builtin_prefetch(items[i + 8].elem, 1);
            t_kelem* e = items[i].elem;
            e->prev = i ? items[i - 1].elem : nullptr;
            e->next = i + 1 < n ? items[i + 1].elem : nullptr;
        }
        d->head = items[0].elem;
        d->tail = items[n - 1].elem;
        sysmem_freeptr(items);
        // For a key held by one element the tables stay right after reordering, as they point to
        // elements and not to positions.
        if (kidx_has_duplicates(&d->byindex) || kidx_has_duplicates(&d->bysym))
            index_rebuild(d);
        d->generation++;
    }
    xkist_dirty(d);
}

void kist_clear_message(t_kist* x) { xkist_clear(x); }

void kist_flags(t_kist* x, t_atom_long e, t_atom_long)
{
    // Only the lowest bit of the argument sets embed. From here xkist_dirty does nothing until
    // kist_loadbang, or a new box on the same collection, turns suppress off.
    x->data->embed = (char)(e & 1);
    x->data->suppress = 1;
}

void kist_loadbang(t_kist* x) { x->data->suppress = 0; }

void kist_refer(t_kist* x, t_symbol* s)
{
    systhread_mutex_lock(s_refer_mutex);
    t_object* bound = s && s != s_empty ? s->thing : nullptr;
    if (is_xkist(bound)) {
        auto* other = (t_xkist*)bound;
        if (other != x->data) {
            // The box leaves first, because referrers_remove still needs nextref, which
            // referrers_add then overwrites. Leaving may free the old collection, but never the
            // new one, since the two were just found to differ.
            kist_leave(x);
            other->refcount++;
            x->data = other;
            referrers_add(other, x);
            x->refername = s;
        }
    } else {
        object_warn((t_object*)x, "refer: %s is not a kist", s ? s->name : "");
    }
    systhread_mutex_unlock(s_refer_mutex);
}

// ---- lookups and cursors ----

void kist_int(t_kist* x, t_atom_long n)
{
    t_xkist* d = x->data;
    t_kelem* e = xkist_find_index(d, n);
    if (!e)
        return;
    // Found by its index, the element's key is n: the key goes out while
    // the element's line is still on its way from memory.
    __builtin_prefetch(e);
    uint64_t gen = d->generation;
    // Cleared before the key goes out, so that a set mark afterwards can only come from an edit
    // during the send.
    d->changed = 0;
    send_begin(d);
    outlet_int(x->out1, n);
    if (d->changed || gen != d->generation)
        e = xkist_find_index(d, n);
    if (e)
        celem_out(x, e);
    send_end(d);
}

void kist_float(t_kist* x, double f) { kist_int(x, float_key(f)); }

void kist_symbol(t_kist* x, t_symbol* s)
{
    if (t_kelem* e = xkist_find_sym(x->data, s))
        kist_output(x, e, true);
}

// A message that matches no other method is taken as a lookup of its name; its arguments are
// ignored.
void kist_anything(t_kist* x, t_symbol* s, long, t_atom*) { kist_symbol(x, s); }

void kist_next(t_kist* x)
{
    t_xkist* d = x->data;
    t_kelem* e = d->nextc;
    if (e) {
        // The cursors move before the output, so a receiver that sends next or prev in reply goes
        // on from the new position.
        d->nextc = e->next;
        d->prevc = e->prev;
    } else {
        // With no next element the walk starts again at the head. For A, B, C this sends A and
        // leaves nextc on B and prevc on C, so that prev from A wraps to the end.
        e = d->head;
        if (!e)
            return;
        d->prevc = d->tail;
        d->nextc = e->next;
    }
    kist_output_cursor(x, e);
}

void kist_prev(t_kist* x)
{
    t_xkist* d = x->data;
    t_kelem* e = d->prevc;
    if (e) {
        d->prevc = e->prev;
        d->nextc = e->next;
    } else {
        e = d->tail;
        if (!e)
            return;
        d->nextc = d->head;
        d->prevc = e->prev;
    }
    kist_output_cursor(x, e);
}

void kist_goto(t_kist* x, t_symbol*, long ac, t_atom* av)
{
    t_xkist* d = x->data;
    if (ac < 1 || (av[0].type != A_LONG && av[0].type != A_SYM)) {
        bad_arguments(x, "goto");
        return;
    }
    t_kelem* e = find_by_atom(d, av);
    // Both cursors stand on the element itself, so whichever of next and prev comes first sends
    // it. An unknown key goes to the head.
    d->nextc = d->prevc = e ? e : d->head;
}

void kist_start(t_kist* x) { x->data->nextc = x->data->prevc = x->data->head; }
void kist_end(t_kist* x) { x->data->nextc = x->data->prevc = x->data->tail; }

void kist_nth(t_kist* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 2 || av[1].type != A_LONG || (av[0].type != A_LONG && av[0].type != A_SYM)) {
        bad_arguments(x, "nth");
        return;
    }
    t_kelem* e = find_by_atom(x->data, av);
    if (!e)
        return;
    // Positions count from 1. Zero and below are reported as errors, while a position past the end
    // of the data is silently ignored.
    t_atom_long i = av[1].value.w_long;
    if (i <= 0) {
        bad_arguments(x, "nth");
        return;
    }
    if (i > e->count)
        return;
    t_atom a = e->atoms[i - 1];
    outlet_atom(x->out0, &a);
}

void kist_length(t_kist* x) { outlet_int(x->out0, x->data->size); }

void kist_extreme(t_kist* x, t_atom_long n, bool want_max)
{
    t_xkist* d = x->data;
    if (n < 1)
        n = 1;
    t_kelem* cand = nullptr;
    for (t_kelem* e = d->head; e; e = e->next) {
        // Elements with fewer than n atoms do not take part. The first one long enough becomes the
        // candidate whatever its type; after that only numbers can replace it.
        if (e->count < n)
            continue;
        if (!cand) {
            cand = e;
            continue;
        }
        const t_atom* a = e->atoms + (n - 1);
        if (a->type != A_LONG && a->type != A_FLOAT)
            continue;
        // A symbol candidate counts as 0.
        double v = atom_getfloat(a);
        double c = atom_getfloat(cand->atoms + (n - 1));
        // Equal values leave the candidate in place, so the earliest wins: for 3, 9, 9 the maximum
        // is the second element.
        if (want_max ? v > c : !(v >= c))
            cand = e;
    }
    if (!cand) {
        outlet_int(x->out0, 0);
        return;
    }
    // The value is copied before the key goes out, so an edit by the key's receiver cannot change
    // what is sent.
    t_atom a = cand->atoms[n - 1];
    send_begin(d);
    celem_outadd(x, cand);
    outlet_atom(x->out0, &a);
    send_end(d);
}

void kist_min(t_kist* x, t_atom_long n) { kist_extreme(x, n, false); }
void kist_max(t_kist* x, t_atom_long n) { kist_extreme(x, n, true); }

void kist_dump(t_kist* x)
{
    t_xkist* d = x->data;
    // Makes xkist_clear refuse until the dump is over, from any box on this collection.
    d->iterating++;
    send_begin(d);
    t_kelem* e = d->head;
    while (e) {
        d->changed = 0;
        uint64_t gen = d->generation;
        void* sent = celem_outadd(x, e);
        // When the receiver of the key edited the collection, this element's data is left out and
        // the dump goes on with the next one.
        if (sent && !d->changed && gen == d->generation)
            celem_out(x, e);
        // Elements removed meanwhile are in the grave, links intact.
        e = e->next;
        // An element that died keeps its next, which may lead to others removed later, so the walk
        // goes on until it meets a live one or the end.
        while (e && e->dead)
            e = e->next;
    }
    send_end(d);
    d->iterating--;
    outlet_bang(x->out3);
}

void kist_assist(t_kist*, void*, long kind, long index, char* text)
{
    static const char* const outlets[4] = {
        "Data Contents", "Number or Symbol Associated With Data",
        "bang When Finished Reading Data File", "bang When Finished With Dump Output"};
    if (!text)
        return;
    if (kind == 1)
        std::snprintf(text, 512, "%s", str_tr("Single Item Outputs Data, Multiple Items Store Data"));
    else if (kind == 2 && index >= 0 && index < 4)
        std::snprintf(text, 512, "%s", str_tr(outlets[index]));
}

// ---- creation and freeing ----

void* xkist_new(t_symbol* name)
{
    auto* d = (t_xkist*)object_alloc(g_xkist_class);
    if (!d)
        return nullptr;
    // Clears everything after the object header, which object_alloc has already set up.
    std::memset((char*)d + sizeof(t_object), 0, sizeof(t_xkist) - sizeof(t_object));
    d->refcount = 1;
    // Only indexes can be small and close together, so only their table may use the direct array;
    // symbol keys are addresses.
    d->byindex.dense = 1;
    d->name = name ? name : s_empty;
    d->filename = s_empty;
    // Binding the name to the collection is what lets later boxes and kist_refer find it. A
    // collection without a name is never bound and can be reached only through its own box.
    if (d->name != s_empty)
        d->name->thing = (t_object*)d;
    return d;
}

void xkist_free(t_xkist* d)
{
    d->freeing = 1;
    // With sending at 0 the elements go straight to the pool instead of the grave; what an earlier
    // send left there is emptied next.
    d->sending = 0;
    xkist_clear_elements(d);
    grave_empty(d);
    kpool_release(&d->pool);
    if (d->editor) {
        t_object* ed = d->editor;
        // The field is cleared before the editor is freed, so that code run by the freeing no
        // longer finds it here.
        d->editor = nullptr;
        object_free(ed);
    }
    // The name may have been bound to another object meanwhile, so it is released only if it still
    // points here.
    if (d->name && d->name != s_empty && d->name->thing == (t_object*)d)
        d->name->thing = nullptr;
}

// The elements as the dict's exchange reads them, so that nothing outside
// the bundle reads this record: -1 when the collection has another name.
t_atom_long xkist_eachrow(t_xkist* d, t_symbol* name, t_kist_rowfn fn, void* arg)
{
    if (!name || name == s_empty || d->name != name)
        return -1;
    t_atom_long n = 0;
    // With a null callback the rows are only counted, so a caller can learn the number first. The
    // callback gets pointers into the live elements.
    for (t_kelem* e = d->head; e; e = e->next, n++)
        if (fn) {
            short flags = (short)(((e->flags & KELEM_INDEX) ? KIST_ROW_INDEX : 0) |
                                  ((e->flags & KELEM_SYM) ? KIST_ROW_SYM : 0));
            fn(arg, e->count, flags, e->index, e->sym, e->atoms);
        }
    return n;
}

void* kist_new(t_symbol*, long ac, t_atom* av)
{
    if (ac < 0 || !av)
        ac = 0;
    // Counts the plain arguments that stand before the first attribute. The name and the nosearch
    // number are taken from these only.
    long plain = ac > 0 ? attr_args_offset((int)ac, av) : 0;
    if (plain > 0 && av[0].type != A_SYM) {
        object_error(nullptr, "First Argument Must Be a Symbol");
        return nullptr;
    }
    auto* x = (t_kist*)object_alloc(g_kist_class);
    if (!x)
        return nullptr;
    std::memset((char*)x + sizeof(t_object), 0, sizeof(t_kist) - sizeof(t_object));
    t_symbol* name = plain > 0 ? av[0].value.w_sym : s_empty;
    if (plain >= 2)
        x->nosearch = atom_getlong(av + 1) != 0;
    bool readfile = false;
    if (name != s_empty && name->thing) {
        // An existing collection of that name is shared by raising its refcount. If the name
        // belongs to some other kind of object, the box reports it and goes on with an unnamed
        // collection.
        if (is_xkist(name->thing)) {
            x->data = (t_xkist*)name->thing;
            x->data->refcount++;
        } else {
            object_error((t_object*)x, "name %s in use", name->name);
            name = s_empty;
        }
    }
    x->patcher = gensym("#P")->thing;
    if (!x->data) {
        // xkist_new starts refcount at 1, which counts this box, so it is not raised here.
        x->data = (t_xkist*)object_new(gensym("nobox"), s_xkist, name);
        if (!x->data) {
            freeobject((t_object*)x);
            return nullptr;
        }
        // A file is looked for only when this box made the collection, since a shared one already
        // has its content. The name, path and type are kept only if reading succeeded.
        if (name != s_empty && !x->nosearch) {
            char file[512];
            std::snprintf(file, sizeof file, "%s", name->name);
            short path = 0;
            t_fourcc type = 0;
            t_fourcc types[2] = {0x54455854 /* TEXT */, 0x6B697662 /* kivb */};
            if (locatefile_extended(file, &path, &type, types, 2) == 0 &&
                kist_fromfile(x, file, path, type) == 0) {
                x->data->filename = gensym(file);
                x->data->path = path;
                x->data->filetype = type;
                readfile = true;
            }
        }
    }
    t_object* dict = gensym("#D")->thing;
    if (dict && object_classname(dict) == gensym("dictionary")) {
        if (x->patcher)
            object_obex_store(x, gensym("#P"), x->patcher);
        kist_load_dictionary(x, (t_dictionary*)dict);
    }
    attr_args_process(x, (short)(ac > 32767 ? 32767 : ac), av);
    // The outlets are made from last to first, so that out0, the data, ends up leftmost, in line
    // with the order of the texts in kist_assist.
    x->out3 = outlet_new(x, "bang");
    x->out2 = outlet_new(x, "bang");
    x->out1 = outlet_new(x, nullptr);
    // Comes after out2 is made, because kist_bang_referrers sends through out2 of each listed box.
    referrers_add(x->data, x);
    x->data->suppress = 0;
    x->out0 = outlet_new(x, nullptr);
    s_pound_t->thing = (t_object*)x;
    if (readfile)
        kist_read_notify(x);
    return x;
}

void kist_free(t_kist* x)
{
    if (s_pound_t->thing == (t_object*)x)
        s_pound_t->thing = nullptr;
    kist_leave(x);
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    t_class* c = class_new("kist", (method)kist_new, (method)kist_free, (long)sizeof(t_kist), nullptr,
                           A_GIMME, 0);
    class_addmethod(c, (method)kist_int, "int", A_LONG, 0);
    class_addmethod(c, (method)kist_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)kist_next, "bang", 0);
    class_addmethod(c, (method)kist_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)kist_symbol, "symbol", A_SYM, 0);
    class_addmethod(c, (method)kist_insert, "insert", A_GIMME, 0);
    // insert and insert2 share one method, which tells them apart by the message name; sub and
    // nsub below do the same.
    class_addmethod(c, (method)kist_insert, "insert2", A_GIMME, 0);
    class_addmethod(c, (method)kist_delete, "delete", A_GIMME, 0);
    class_addmethod(c, (method)kist_remove, "remove", A_GIMME, 0);
    class_addmethod(c, (method)kist_assoc, "assoc", A_SYM, A_LONG, 0);
    class_addmethod(c, (method)kist_deassoc, "deassoc", A_SYM, A_LONG, 0);
    class_addmethod(c, (method)kist_next, "next", 0);
    class_addmethod(c, (method)kist_store, "store", A_GIMME, 0);
    class_addmethod(c, (method)kist_nstore, "nstore", A_GIMME, 0);
    class_addmethod(c, (method)kist_clear_message, "clear", 0);
    class_addmethod(c, (method)kist_dump, "dump", 0);
    class_addmethod(c, (method)kist_goto, "goto", A_GIMME, 0);
    class_addmethod(c, (method)kist_merge, "merge", A_GIMME, 0);
    class_addmethod(c, (method)kist_nth, "nth", A_GIMME, 0);
    class_addmethod(c, (method)kist_length, "length", 0);
    class_addmethod(c, (method)kist_end, "end", 0);
    class_addmethod(c, (method)kist_prev, "prev", 0);
    class_addmethod(c, (method)kist_start, "start", 0);
    class_addmethod(c, (method)kist_refer, "refer", A_SYM, 0);
    class_addmethod(c, (method)kist_flags, "flags", A_LONG, A_LONG, 0);
    class_addmethod(c, (method)kist_sub, "sub", A_GIMME, 0);
    class_addmethod(c, (method)kist_sub, "nsub", A_GIMME, 0);
    class_addmethod(c, (method)kist_subsym, "subsym", A_SYM, A_SYM, 0);
    class_addmethod(c, (method)kist_sort, "sort", A_LONG, A_DEFLONG, 0);
    class_addmethod(c, (method)kist_swap, "swap", A_GIMME, 0);
    class_addmethod(c, (method)kist_min, "min", A_DEFLONG, 0);
    class_addmethod(c, (method)kist_max, "max", A_DEFLONG, 0);
    class_addmethod(c, (method)kist_renumber, "renumber", A_DEFLONG, 0);
    class_addmethod(c, (method)kist_renumber2, "renumber2", A_DEFLONG, 0);
    class_addmethod(c, (method)kist_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)kist_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)kist_separate, "separate", A_LONG, 0);
    class_addmethod(c, (method)kist_loadbang, "loadbang", A_CANT, 0);
    kist_files_init(c);
    // The class pointers are stored only after registration succeeds; kist_new and xkist_new
    // allocate through them.
    t_kiv_err err = class_register(gensym("box"), c);
    if (err)
        return (int)err;
    g_kist_class = c;

    t_class* xc = class_new("xkist", (method)xkist_new, (method)xkist_free, (long)sizeof(t_xkist),
                            nullptr, A_SYM, 0);
    xkist_files_init(xc);
    class_addmethod(xc, (method)xkist_eachrow, "eachrow", A_CANT, 0);
    err = class_register(gensym("nobox"), xc);
    if (err)
        return (int)err;
    g_xkist_class = xc;

    s_list = gensym("list");
    gensym("int");
    s_symbol = gensym("symbol");
    gensym("float");
    s_empty = gensym("");
    s_pound_t = gensym("#T");
    gensym("store");
    gensym("nstore");
    gensym("sub");
    gensym("insert2");
    // Compared with class names by is_xkist and given to object_new in kist_new, so it has to be
    // the name the second class was registered under.
    s_xkist = gensym("xkist");
    systhread_mutex_new(&s_refer_mutex, 0);
    return 0;
}
