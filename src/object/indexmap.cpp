// indexmap.cpp: rows of client data, reachable by index through an array and
// by data through a table. Row records are ours; the data is the client's.

#include "object/indexmap_internal.h"

#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

// Keeps client data pointers in row order: an array of records gives the data for an index, and a
// hash table gives the record for a data pointer. A record carries its own index, so code that
// shifts or reorders the array must rewrite the index along with the slot. The table points at
// records, not positions, so it changes only when records are added or freed. Data may be appended
// more than once; the table then holds the record appended last. The client's data itself is never
// freed here.
struct indexmap_table {
    std::unordered_map<void*, t_indexmap_entry*> byData;
};

namespace {

t_class* s_indexmap_class = nullptr;

// The first capacity and the smallest the array grows to; from there it goes 100, 200, 400.
const long kGrowth = 100;

// Holds the mutex for the enclosing scope, so the early returns below release it too.
struct MapLock {
    explicit MapLock(t_indexmap* x) : m(x->mutex) { systhread_mutex_lock(m); }
    ~MapLock() { systhread_mutex_unlock(m); }
    t_systhread_mutex m;
};

// False when either allocation fails, with the other left in place; indexmap_release copes with
// that half-made state.
bool indexmap_start(t_indexmap* x)
{
    x->rows = (t_indexmap_entry**)sysmem_newptrclear(sizeof(t_indexmap_entry*) * kGrowth);
    x->capacity = x->rows ? kGrowth : 0;
    x->count = 0;
    x->table = new (std::nothrow) indexmap_table;
    return x->rows && x->table;
}

// Leaves the mutex alone, because indexmap_clear calls this while holding it. Resetting the fields
// makes a second call harmless.
void indexmap_release(t_indexmap* x)
{
    for (long i = 0; i < x->count; i++)
        sysmem_freeptr(x->rows[i]);
    if (x->rows)
        sysmem_freeptr(x->rows);
    delete x->table;
    x->rows = nullptr;
    x->table = nullptr;
    x->count = 0;
    x->capacity = 0;
}

void indexmap_free(t_indexmap* x)
{
    indexmap_release(x);
    if (x->mutex)
        systhread_mutex_free(x->mutex);
    x->mutex = nullptr;
}

t_indexmap_entry* entry_of(t_indexmap* x, void* data)
{
    if (!x->table)
        return nullptr;
    // find, not the [] operator, which would insert a null record for unknown data.
    auto it = x->table->byData.find(data);
    return it == x->table->byData.end() ? nullptr : it->second;
}

// The table may hold a later row of the same data; only its own row's
// record leaves it.
void forget_data(t_indexmap* x, t_indexmap_entry* e)
{
    // With A in rows 0 and 2 the table holds row 2's record, so removing row 0 leaves A findable.
    if (entry_of(x, e->data) == e)
        x->table->byData.erase(e->data);
}

// Takes the row out of the array and renumbers the rows after it; the
// record itself stays.
void unlink_row(t_indexmap* x, t_indexmap_entry* e)
{
    long at = e->index;
    // Taking row 1 out of four moves rows 2 and 3 down to 1 and 2; slot 3 is then cleared.
    for (long i = at; i + 1 < x->count; i++) {
        x->rows[i] = x->rows[i + 1];
        x->rows[i]->index = i;
    }
    x->count--;
    x->rows[x->count] = nullptr;
}

long delete_entry(t_indexmap* x, t_indexmap_entry* e)
{
    // Both steps read the record, so it is freed last.
    forget_data(x, e);
    unlink_row(x, e);
    sysmem_freeptr(e);
    return 0;
}

// One pass over the rows: marked ones go, the others close up in order.
void sweep_marked(t_indexmap* x)
{
    // kept never passes i, so a write lands only on a slot already read. With A, B, C, D and B and
    // D marked, C moves to slot 1, kept ends at 2 and slots 2 and 3 are cleared.
    long kept = 0;
    for (long i = 0; i < x->count; i++) {
        t_indexmap_entry* e = x->rows[i];
        if (e->deleted) {
            forget_data(x, e);
            sysmem_freeptr(e);
            continue;
        }
        e->index = kept;
        x->rows[kept++] = e;
    }
    for (long i = kept; i < x->count; i++)
        x->rows[i] = nullptr;
    x->count = kept;
}

}  // namespace

extern "C" void indexmap_initclass(void)
{
    if (s_indexmap_class)
        return;
    s_indexmap_class = class_new("indexmap", (method)indexmap_new, (method)indexmap_free,
                                 sizeof(t_indexmap), 0L, 0);
}

extern "C" t_indexmap* indexmap_new(void)
{
    if (!s_indexmap_class)
        indexmap_initclass();
    t_indexmap* x = s_indexmap_class ? (t_indexmap*)object_alloc(s_indexmap_class) : nullptr;
    if (!x)
        return nullptr;
    x->mutex = nullptr;
    systhread_mutex_new(&x->mutex, 0);
    if (!x->mutex || !indexmap_start(x)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

extern "C" void indexmap_append(t_indexmap* x, void* data)
{
    if (!x)
        return;
    MapLock lock(x);
    if (x->count >= x->capacity) {
        // Doubling: a long section would otherwise move its whole array
        // every few rows.
        long capacity = x->capacity < kGrowth ? kGrowth : x->capacity * 2;
        t_indexmap_entry** rows = (t_indexmap_entry**)sysmem_resizeptrclear(
            x->rows, sizeof(t_indexmap_entry*) * (unsigned long)capacity);
        if (!rows)
            return;
        // Stored only once known to be non-null, so a failed resize does not overwrite the map's
        // own pointer.
        x->rows = rows;
        x->capacity = capacity;
    }
    t_indexmap_entry* e = (t_indexmap_entry*)sysmem_newptrclear(sizeof(t_indexmap_entry));
    if (!e)
        return;
    e->index = x->count;
    e->data = data;
    e->deleted = 0;
    if (!x->table) {
        sysmem_freeptr(e);
        return;
    }
    try {
        // Done before the row enters the array: if the table cannot grow, the record is freed
        // while count is unchanged and no slot points at it.
        x->table->byData[data] = e;
    } catch (const std::bad_alloc&) {
        sysmem_freeptr(e);
        return;
    }
    x->rows[x->count++] = e;
}

extern "C" long indexmap_getsize(t_indexmap* x) { return x ? x->count : 0; }

extern "C" void* indexmap_datafromindex(t_indexmap* x, long index)
{
    if (!x || index < 0 || index >= x->count)
        return nullptr;
    return x->rows[index]->data;
}

extern "C" t_kiv_err indexmap_indexfromdata(t_indexmap* x, void* data, long* index)
{
    if (!x)
        return -2;
    t_indexmap_entry* found = entry_of(x, data);
    if (!found)
        return -1;
    // A null index pointer makes this a plain test for presence; on an error the caller's value is
    // untouched.
    if (index)
        *index = found->index;
    return 0;
}

extern "C" void indexmap_sort(t_indexmap* x, t_cmpfn cmp)
{
    if (!x || !cmp)
        return;
    MapLock lock(x);
    if (x->count < 2)
        return;
    // The list sort decides the order, so its rules for the compare function
    // hold; the records then follow their data, a held data pointer twice
    // keeping its rows in their old order.
    t_linklist* order = linklist_new();
    if (!order)
        return;
    linklist_flags(order, OBJ_FLAG_DATA);
    std::unordered_map<void*, std::vector<t_indexmap_entry*>> records;
    for (long i = 0; i < x->count; i++) {
        linklist_append(order, x->rows[i]->data);
        // The sorted list carries only data pointers, so this is the way back from data to
        // records, in row order.
        records[x->rows[i]->data].push_back(x->rows[i]);
    }
    linklist_sort(order, cmp);
    std::unordered_map<void*, size_t> taken;
    long i = 0;
    for (t_llelem* el = order->head; el && i < x->count; el = el->next, i++) {
        std::vector<t_indexmap_entry*>& list = records[el->thing];
        // Rows A, B, A sorted to A, A, B take old row 0, then old row 2, then old row 1.
        t_indexmap_entry* e = list[taken[el->thing]++];
        e->index = i;
        x->rows[i] = e;
    }
    linklist_chuck(order);
}

extern "C" long indexmap_delete(t_indexmap* x, void* data)
{
    if (!x)
        return -1;
    MapLock lock(x);
    t_indexmap_entry* e = entry_of(x, data);
    if (!e)
        return -1;
    return delete_entry(x, e);
}

extern "C" long indexmap_delete_index(t_indexmap* x, long index)
{
    if (!x || index < 0 || index >= x->count)
        return -1;
    return indexmap_delete(x, x->rows[index]->data);
}

extern "C" long indexmap_delete_multi(t_indexmap* x, long n, void** data)
{
    if (!x || n <= 0 || !data)
        return 0;
    MapLock lock(x);
    // Marking first and sweeping once means a pointer listed twice does no harm, and unknown data
    // is skipped.
    for (long i = 0; i < n; i++) {
        t_indexmap_entry* e = entry_of(x, data[i]);
        if (e && e->index < x->count)
            e->deleted = 1;
    }
    sweep_marked(x);
    return 0;
}

extern "C" long indexmap_delete_index_multi(t_indexmap* x, long n, long* indexes)
{
    if (!x || n <= 0 || !indexes)
        return 0;
    MapLock lock(x);
    // The indexes all refer to the rows as they stood before the call. For 1 and 2 in A, B, C, D,
    // B and C go; deleting one at a time would shift D into row 2 and remove it instead.
    for (long i = 0; i < n; i++)
        if (indexes[i] >= 0 && indexes[i] < x->count)
            x->rows[indexes[i]]->deleted = 1;
    sweep_marked(x);
    return 0;
}

extern "C" t_kiv_err indexmap_move(t_indexmap* x, void* data, long newindex)
{
    if (!x)
        return -2;
    t_indexmap_entry* e = entry_of(x, data);
    if (!e)
        return -1;
    if (newindex == e->index)
        return 0;
    // newindex is the row's final position, counted with the row already taken out. Moving A to 2
    // in A, B, C, D leaves B, C, D, then gives B, C, A, D. An index of 10 is clamped to 3, the
    // end.
    unlink_row(x, e);
    // The row array still has the slot it left.
    if (newindex < 0)
        newindex = 0;
    if (newindex > x->count)
        newindex = x->count;
    // Runs from the end down, so each row is copied before its slot is overwritten.
    for (long i = x->count; i > newindex; i--) {
        x->rows[i] = x->rows[i - 1];
        x->rows[i]->index = i;
    }
    x->rows[newindex] = e;
    e->index = newindex;
    x->count++;
    return 0;
}

extern "C" void indexmap_clear(t_indexmap* x)
{
    if (!x)
        return;
    MapLock lock(x);
    // Must come before indexmap_start, which overwrites the array and table pointers without
    // freeing them.
    indexmap_release(x);
    indexmap_start(x);
}
