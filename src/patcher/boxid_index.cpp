// boxid_index.cpp: a patcher's index of its boxes by id, open addressing
// over the symbols' addresses with linear probing.

#include "patcher/boxid_index.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

#include "kiv/memory.h"

namespace {

struct slot {
    t_symbol* id;   // null: never used; kRemoved: used, then taken out
    t_object* box;
};

t_symbol* const kRemoved = reinterpret_cast<t_symbol*>(uintptr_t{1});
constexpr size_t kFirstCapacity = 64;

}  // namespace

struct boxid_index {
    // Boxes are named on the main thread; the lock keeps the index whole
    // should a helper thread ask meanwhile, as the table before it did.
    std::mutex lock;
    slot* slots = nullptr;
    size_t capacity = 0;   // a power of two
    size_t count = 0;      // ids held
    size_t used = 0;       // ids held and slots taken out: what probing walks over
};

namespace {

size_t first_slot(const boxid_index* x, const t_symbol* id)
{
    uint64_t h = ((uint64_t)(uintptr_t)id >> 4) * 0x9E3779B97F4A7C15ull;
    return (size_t)(h >> 32) & (x->capacity - 1);
}

// The slot that holds the id, or null.
slot* find(boxid_index* x, t_symbol* id)
{
    if (!x->capacity)
        return nullptr;
    for (size_t i = first_slot(x, id);; i = (i + 1) & (x->capacity - 1)) {
        slot* s = &x->slots[i];
        if (s->id == id)
            return s;
        if (!s->id)
            return nullptr;
    }
}

// Remade at `capacity` slots, the ids taken out left behind.
bool remake(boxid_index* x, size_t capacity)
{
    auto* fresh =
        reinterpret_cast<slot*>(sysmem_newptrclear((unsigned long)(capacity * sizeof(slot))));
    if (!fresh)
        return false;
    slot* old = x->slots;
    size_t old_capacity = x->capacity;
    x->slots = fresh;
    x->capacity = capacity;
    x->used = x->count;
    for (size_t i = 0; i < old_capacity; i++) {
        if (!old[i].id || old[i].id == kRemoved)
            continue;
        size_t j = first_slot(x, old[i].id);
        while (fresh[j].id)
            j = (j + 1) & (capacity - 1);
        fresh[j] = old[i];
    }
    if (old)
        sysmem_freeptr(old);
    return true;
}

}  // namespace

boxid_index* boxid_index_new()
{
    void* block = sysmem_newptr(sizeof(boxid_index));
    return block ? new (block) boxid_index() : nullptr;
}

void boxid_index_free(boxid_index* x)
{
    if (!x)
        return;
    if (x->slots)
        sysmem_freeptr(x->slots);
    x->~boxid_index();
    sysmem_freeptr(x);
}

bool boxid_index_store(boxid_index* x, t_symbol* id, t_object* box)
{
    if (!x || !id || id == kRemoved)
        return false;
    std::lock_guard<std::mutex> hold(x->lock);
    if (slot* s = find(x, id)) {
        s->box = box;
        return true;
    }
    // At most half the slots in use, so that probes stay short and one
    // always ends on an empty slot. Remade with a third in use at most:
    // a quarter left a 10,000-box patcher a megabyte of slots, an eighth
    // of them used.
    if ((x->used + 1) * 2 > x->capacity) {
        size_t capacity = x->capacity ? x->capacity : kFirstCapacity;
        while ((x->count + 1) * 3 > capacity)
            capacity *= 2;
        if (!remake(x, capacity))
            return false;
    }
    size_t i = first_slot(x, id);
    // The first slot taken out on the way is reused.
    while (x->slots[i].id && x->slots[i].id != kRemoved)
        i = (i + 1) & (x->capacity - 1);
    if (!x->slots[i].id)
        x->used++;
    x->slots[i] = {id, box};
    x->count++;
    return true;
}

t_object* boxid_index_lookup(boxid_index* x, t_symbol* id)
{
    if (!x || !id || id == kRemoved)
        return nullptr;
    std::lock_guard<std::mutex> hold(x->lock);
    slot* s = find(x, id);
    return s ? s->box : nullptr;
}

void boxid_index_remove(boxid_index* x, t_symbol* id, t_object* box)
{
    if (!x || !id || id == kRemoved)
        return;
    std::lock_guard<std::mutex> hold(x->lock);
    slot* s = find(x, id);
    if (s && (!box || s->box == box)) {
        *s = {kRemoved, nullptr};
        x->count--;
    }
}

long boxid_index_count(boxid_index* x)
{
    if (!x)
        return 0;
    std::lock_guard<std::mutex> hold(x->lock);
    return (long)x->count;
}

long boxid_index_keys(boxid_index* x, t_symbol*** keys)
{
    if (keys)
        *keys = nullptr;
    if (!x || !keys)
        return 0;
    std::lock_guard<std::mutex> hold(x->lock);
    if (!x->count)
        return 0;
    auto* out = (t_symbol**)sysmem_newptr((unsigned long)(x->count * sizeof(t_symbol*)));
    if (!out)
        return 0;
    long n = 0;
    for (size_t i = 0; i < x->capacity; i++)
        if (x->slots[i].id && x->slots[i].id != kRemoved)
            out[n++] = x->slots[i].id;
    *keys = out;
    return n;
}
