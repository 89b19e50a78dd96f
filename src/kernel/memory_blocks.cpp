// memory_blocks.cpp: plain blocks with their guard footer, the small-block
// cache, the page-aligned debugging mode, guard-page blocks and page
// protection. Every block of the system and the plug-ins starts here, so an
// overrun or a bad pointer stops the program at the first size query or free
// instead of spoiling the heap.

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "kernel/memory_internal.h"
#include "kiv/post.h"
#include "kiv_build_settings.h"
#include "platform/syslog.h"

#if KIV_SANITIZE_BLOCKS
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr uint64_t kFooterMagic = 0x474F4F44;  // "GOOD"
constexpr size_t kFooterBytes = 32;            // two copies of (magic, size)
constexpr uint64_t kGuardMagic = 0x0B3D0B3D;
constexpr size_t kGuardHeaderBytes = 32;
// Nothing the allocator gives out lies this low; such a value is an integer
// or a field offset from a null pointer.
constexpr uintptr_t kLowestPointer = 256;
constexpr unsigned long kTableSlots = 1023;

// The system allocator behind every block.
void* raw_alloc(size_t bytes) { return std::malloc(bytes); }
void raw_free(void* p) { std::free(p); }
size_t raw_usable(void* p) { return malloc_usable_size(p); }

#if KIV_SANITIZE_BLOCKS
// Under AddressSanitizer the footer is poisoned once written, so the first
// byte written past a block is reported where it happens, as any overrun of
// the allocator's own blocks is; the footer checks still run at size and
// free. The footer words are read and written beside the poison, never by
// unpoisoning it, so two threads asking a block's size cannot race on the
// shadow.
__attribute__((no_sanitize("address"))) uint64_t word_read(const char* at)
{
    uint64_t w = 0;
    const volatile unsigned char* b = reinterpret_cast<const volatile unsigned char*>(at);
    for (int i = 7; i >= 0; --i)
        w = (w << 8) | b[i];
    return w;
}

__attribute__((no_sanitize("address"))) void word_write(char* at, uint64_t w)
{
    volatile unsigned char* b = reinterpret_cast<volatile unsigned char*>(at);
    for (int i = 0; i < 8; ++i, w >>= 8)
        b[i] = static_cast<unsigned char>(w);
}

void footer_poison(char* from, size_t bytes) { ASAN_POISON_MEMORY_REGION(from, bytes); }
#else
// Footers sit right after the caller's bytes, so they are seldom aligned.
uint64_t word_read(const char* at)
{
    uint64_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
}

void word_write(char* at, uint64_t w) { std::memcpy(at, &w, sizeof w); }

void footer_poison(char*, size_t) {}
#endif

// The heap may be damaged by now: write the lines and stop before anything
// else touches it.
[[noreturn]] void memory_stop(const char* line)
{
    syslog_write(line);
    syslog_write("kiv: please forward crash log to " KIV_SUPPORT_ADDRESS "\n");
    std::abort();
}

[[noreturn]] void memory_stop_badptr(const void* p)
{
    char line[128];
    std::snprintf(line, sizeof line, "sysmem_freeptr: this seems like a bad ptr %p\n", p);
    memory_stop(line);
}

[[noreturn]] void memory_stop_footer(const void* p)
{
    char line[128];
    std::snprintf(line, sizeof line, "sysmem_ptrsize: seems like pointer %p has corrupted footer\n",
                  p);
    memory_stop(line);
}

// --- the pointer tables ----------------------------------------------------

// Set while this thread records a pointer: the record's own allocation must
// take the normal path, or recording would recurse.
thread_local bool s_mempagealign_recursefdefeat = false;

struct ptrtable_entry {
    ptrtable_entry* next;
    const void* key;
    char* start;
};

// Maps a block pointer to the start of its allocation. Chained, so it never
// fills; the count lets the normal path skip the lock while it is empty.
struct ptrtable {
    std::mutex lock;
    std::atomic<long> count{0};
    ptrtable_entry* slots[kTableSlots] = {};
};

ptrtable s_pagealign_table;   // blocks made in page-aligned mode
ptrtable s_guard_table;       // guard-page blocks
std::mutex s_guard_lock;      // held while a guard header page is open
std::atomic<bool> g_kiv_mempagealign{false};

unsigned long ptrtable_slot(const void* key)
{
    uintptr_t k = reinterpret_cast<uintptr_t>(key);
    return static_cast<unsigned long>((k >> 4) ^ (k >> 12)) % kTableSlots;
}

bool ptrtable_insert(ptrtable& t, const void* key, char* start)
{
    s_mempagealign_recursefdefeat = true;
    auto* e = reinterpret_cast<ptrtable_entry*>(sysmem_newptr(sizeof(ptrtable_entry)));
    s_mempagealign_recursefdefeat = false;
    if (!e)
        return false;
    e->key = key;
    e->start = start;
    std::lock_guard<std::mutex> hold(t.lock);
    ptrtable_entry*& head = t.slots[ptrtable_slot(key)];
    e->next = head;
    head = e;
    t.count.fetch_add(1);
    return true;
}

bool ptrtable_find(ptrtable& t, const void* key, char** start)
{
    if (t.count.load() == 0)
        return false;
    std::lock_guard<std::mutex> hold(t.lock);
    for (ptrtable_entry* e = t.slots[ptrtable_slot(key)]; e; e = e->next) {
        if (e->key == key) {
            *start = e->start;
            return true;
        }
    }
    return false;
}

bool ptrtable_remove(ptrtable& t, const void* key, char** start)
{
    if (t.count.load() == 0)
        return false;
    ptrtable_entry* found = nullptr;
    {
        std::lock_guard<std::mutex> hold(t.lock);
        for (ptrtable_entry** link = &t.slots[ptrtable_slot(key)]; *link; link = &(*link)->next) {
            if ((*link)->key == key) {
                found = *link;
                *link = found->next;
                t.count.fetch_sub(1);
                break;
            }
        }
    }
    if (!found)
        return false;
    *start = found->start;
    // Freed outside the lock: the free looks the entry up in this table.
    sysmem_freeptr(found);
    return true;
}

// --- plain blocks ----------------------------------------------------------

char* plain_new(size_t n)
{
    if (n > SIZE_MAX - kFooterBytes)
        return nullptr;
    char* p = static_cast<char*>(raw_alloc(n + kFooterBytes));
    if (!p)
        return nullptr;
    size_t u = raw_usable(p);
    word_write(p + n, kFooterMagic);
    word_write(p + n + 8, n);
    word_write(p + u - 16, kFooterMagic);
    word_write(p + u - 8, n);
    footer_poison(p + n, u - n);
    return p;
}

// The size comes from the end of the usable region, so both footers are read
// and must agree; a stored size that points outside the region is itself a
// corruption and is never followed.
size_t plain_size(char* p, size_t* usable = nullptr)
{
    size_t u = raw_usable(p);
    if (usable)
        *usable = u;
    if (u < kFooterBytes || word_read(p + u - 16) != kFooterMagic)
        memory_stop_footer(p);
    uint64_t n = word_read(p + u - 8);
    if (n > u - kFooterBytes || word_read(p + n) != kFooterMagic || word_read(p + n + 8) != n)
        memory_stop_footer(p);
    return n;
}

void plain_free(char* p)
{
    size_t u;
    plain_size(p, &u);
    // Spoil the end footer so that freeing the same block again stops here
    // with our line rather than somewhere inside the allocator.
    word_write(p + u - 16, 0);
    raw_free(p);
}

// --- arenas ----------------------------------------------------------------
//
// A reader that builds a tree of many small blocks makes them one after the
// other and the tree is freed all at once; the allocator's own bins make each
// block and each free cost more than the reading. While a thread holds an
// arena, its small blocks are cut one after the other from aligned chunks.
// Each block is still freed on its own, exactly once, from any thread: the
// free marks it and counts it off its chunk, and a chunk goes back to the
// allocator when its last block is freed and no arena cuts from it.
//
// A block carries a mark with its size in the word before it, and a footer
// with the magic and its size again in the word after it. The mark word lies
// where the allocator keeps a chunk's size for its own blocks, which can
// never hold either mark, so a free tells the two kinds apart without a
// table. One word each side, not two: a read tree holds hundreds of
// thousands of these blocks, and the second words were a fifth of its
// memory.

constexpr size_t kArenaChunkBytes = size_t(32) << 10;
// Larger blocks are plain, and so are the symbol table's blocks, which live
// for ever and would keep a chunk each.
constexpr size_t kArenaMaxBlock = 1024;
constexpr size_t kArenaHeaderBytes = 8;  // mark | size
constexpr size_t kArenaFooterBytes = 8;  // magic | size << 32
// The low bits of the mark hold the size (at most kArenaMaxBlock).
constexpr uint64_t kArenaSizeBits = 0xFFFF;
constexpr uint64_t kArenaLive = 0xF1A7E95C310B0000ull;
constexpr uint64_t kArenaFreed = 0xF1A7E95C31FF0000ull;
static_assert(kArenaMaxBlock <= kArenaSizeBits, "the size fits its bits");

struct arena_chunk {
    // Live blocks, plus one while an arena still cuts from the chunk.
    std::atomic<long> live;
};

// The first block's mark follows the count, so its bytes start 16 bytes in.
static_assert(sizeof(arena_chunk) + kArenaHeaderBytes == 16, "blocks stay 16-byte aligned");

uint64_t arena_footer(size_t n) { return kFooterMagic | (uint64_t(n) << 32); }

std::atomic<long> s_arena_chunks{0};
// Read at every allocation; initial-exec keeps that a plain load in
// libkiv.so, as the send record is.
thread_local kiv_arena* s_arena __attribute__((tls_model("initial-exec"))) = nullptr;

size_t arena_stride(size_t n)
{
    // The footer and the next block's mark; a multiple of 16 keeps every
    // block 16-byte aligned.
    return (n + kArenaFooterBytes + kArenaHeaderBytes + 15) & ~size_t(15);
}

// Chunks whose blocks were all freed wait here for the next read, up to a
// limit: given back, their pages would be returned to the system and each
// read would fault them in again. The limit holds what reading a large
// patcher takes (its 3 MB of text take some 40 MB of chunks), so that the
// next read of its size faults nothing in. An outermost patcher load gives
// them all back once the program is idle (sysmem_arena_spares_release):
// kept for good, they held some 30 MB after a 10,000-box patcher opened,
// for as long as the program ran.
constexpr size_t kArenaSpareLimit = (size_t(64) << 20) / kArenaChunkBytes;

// --- the region map ----------------------------------------------------------
//
// Which aligned region (an arena chunk or a cache slab) an address lies in,
// told by the address alone. A block handed to a free or a size query may be
// any allocator's, and the first block of another allocator's mapping has
// nothing mapped before it, so the mark word before a block is read only once
// the map says the block lies in a region of ours. Two levels over the 47
// bits of user addresses: a leaf of one-byte kinds covers 2 GB and is made
// on first use, and never freed.

enum region_kind : unsigned char { kRegionNone = 0, kRegionArena, kRegionCache };

constexpr unsigned kRegionShift = 15;
constexpr size_t kRegionBytes = size_t(1) << kRegionShift;
constexpr unsigned kRegionLeafBits = 16;
constexpr unsigned kRegionAddressBits = 47;
constexpr size_t kRegionRoots = size_t(1)
                                << (kRegionAddressBits - kRegionShift - kRegionLeafBits);
static_assert(kArenaChunkBytes == kRegionBytes, "a chunk is one region");

struct region_leaf {
    std::atomic<unsigned char> kind[size_t(1) << kRegionLeafBits];
};

std::atomic<region_leaf*> s_region_roots[kRegionRoots];

region_kind region_of(const void* p)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (a >> kRegionAddressBits)
        return kRegionNone;
    uintptr_t at = a >> kRegionShift;
    region_leaf* leaf = s_region_roots[at >> kRegionLeafBits].load(std::memory_order_acquire);
    if (!leaf)
        return kRegionNone;
    return static_cast<region_kind>(
        leaf->kind[at & ((uintptr_t(1) << kRegionLeafBits) - 1)].load(std::memory_order_acquire));
}

// Records the kind of the region at block; false when the address is out of
// the map's reach or its leaf could not be made.
bool region_set(const void* block, region_kind kind)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(block);
    if (a >> kRegionAddressBits)
        return false;
    uintptr_t at = a >> kRegionShift;
    std::atomic<region_leaf*>& root = s_region_roots[at >> kRegionLeafBits];
    region_leaf* leaf = root.load(std::memory_order_acquire);
    if (!leaf) {
        // The system allocator's, not ours: the map is asked at every free.
        auto* fresh = static_cast<region_leaf*>(std::calloc(1, sizeof(region_leaf)));
        if (!fresh)
            return false;
        if (root.compare_exchange_strong(leaf, fresh, std::memory_order_acq_rel))
            leaf = fresh;
        else
            std::free(fresh);
    }
    leaf->kind[at & ((uintptr_t(1) << kRegionLeafBits) - 1)].store(kind,
                                                                    std::memory_order_release);
    return true;
}

// Emptied aligned blocks (arena chunks, cache slabs) kept for reuse up to a
// limit. Reserved at its limit, so giving a block back never allocates. A
// block keeps its kind in the region map from the allocation that made it
// to the free that gives it back.
struct spare_store {
    std::mutex lock;
    std::vector<void*> kept;
    const size_t limit;
    const size_t bytes;
    const region_kind kind;
    spare_store(size_t most, size_t size, region_kind of) : limit(most), bytes(size), kind(of)
    {
        kept.reserve(most);
    }
};

// A kept block, or a fresh one aligned to its size; null when memory ran out.
void* spare_take(spare_store& st)
{
    {
        std::lock_guard<std::mutex> hold(st.lock);
        if (!st.kept.empty()) {
            void* block = st.kept.back();
            st.kept.pop_back();
            return block;
        }
    }
    void* block = std::aligned_alloc(st.bytes, st.bytes);
    if (block && !region_set(block, st.kind)) {
        raw_free(block);
        return nullptr;
    }
    return block;
}

void spare_free(void* block)
{
    region_set(block, kRegionNone);
    raw_free(block);
}

// Kept as it is (still poisoned under AddressSanitizer, as a fresh block is
// once set up), or given back to the system past the limit.
void spare_give(spare_store& st, void* block)
{
    {
        std::lock_guard<std::mutex> hold(st.lock);
        if (st.kept.size() < st.limit) {
            st.kept.push_back(block);
            return;
        }
    }
#if KIV_SANITIZE_BLOCKS
    ASAN_UNPOISON_MEMORY_REGION(block, st.bytes);
#endif
    spare_free(block);
}

spare_store& spares()
{
    // Never destroyed: blocks may be freed by static destructors.
    static spare_store* s = new spare_store(kArenaSpareLimit, kArenaChunkBytes, kRegionArena);
    return *s;
}

void* arena_chunk_obtain() { return spare_take(spares()); }

void arena_chunk_release(arena_chunk* chunk)
{
    if (chunk->live.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    s_arena_chunks.fetch_sub(1, std::memory_order_relaxed);
    spare_give(spares(), chunk);
}

arena_chunk* arena_chunk_of(const char* p)
{
    return reinterpret_cast<arena_chunk*>(reinterpret_cast<uintptr_t>(p) &
                                          ~static_cast<uintptr_t>(kArenaChunkBytes - 1));
}

// A block of n bytes from the thread's arena, or null to take the plain path.
char* arena_new(kiv_arena* a, size_t n)
{
    if (n > kArenaMaxBlock)
        return nullptr;
    size_t stride = arena_stride(n);
    if (!a->chunk || a->used + stride > kArenaChunkBytes) {
        void* fresh = arena_chunk_obtain();
        if (!fresh)
            return nullptr;
        auto* chunk = new (fresh) arena_chunk{};
        chunk->live.store(1, std::memory_order_relaxed);
#if KIV_SANITIZE_BLOCKS
        ASAN_POISON_MEMORY_REGION(static_cast<char*>(fresh) + sizeof(arena_chunk),
                                  kArenaChunkBytes - sizeof(arena_chunk));
#endif
        s_arena_chunks.fetch_add(1, std::memory_order_relaxed);
        if (a->chunk)
            arena_chunk_release(static_cast<arena_chunk*>(a->chunk));
        a->chunk = chunk;
        a->used = sizeof(arena_chunk);
    }
    auto* chunk = static_cast<arena_chunk*>(a->chunk);
    char* p = reinterpret_cast<char*>(chunk) + a->used + kArenaHeaderBytes;
    a->used += stride;
    chunk->live.fetch_add(1, std::memory_order_relaxed);
    word_write(p - 8, kArenaLive | n);
    word_write(p + n, arena_footer(n));
#if KIV_SANITIZE_BLOCKS
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
    return p;
}

// Arena and cache blocks carry a mark with their size before them and the
// magic with the size after them. p lies in a region of the kind: unless it
// carries the live mark it stops the program, with the line its kind gives
// for the freed mark, as a bad pointer otherwise. No block starts in its
// region's header, so the mark word is always inside the region.
void marked_check(const char* p, uint64_t live, uint64_t freed, void (*stop)(const void*))
{
    if ((reinterpret_cast<uintptr_t>(p) & (kRegionBytes - 1)) < 16)
        memory_stop_badptr(p);
    uint64_t mark = word_read(p - 8) & ~kArenaSizeBits;
    if (mark == live)
        return;
    if (mark == freed)
        stop(p);
    memory_stop_badptr(p);
}

// The size a marked block's mark gives, checked against its footer.
size_t marked_size(const char* p, size_t most)
{
    uint64_t n = word_read(p - 8) & kArenaSizeBits;
    if (n == 0 || n > most || word_read(p + n) != arena_footer(n))
        memory_stop_footer(p);
    return n;
}

// p lies in a chunk: a live arena block, or it stops here.
void arena_check(const char* p) { marked_check(p, kArenaLive, kArenaFreed, memory_stop_badptr); }

size_t arena_size(const char* p) { return marked_size(p, kArenaMaxBlock); }

void arena_free(char* p)
{
    [[maybe_unused]] size_t n = arena_size(p);
    word_write(p - 8, kArenaFreed | n);
#if KIV_SANITIZE_BLOCKS
    ASAN_POISON_MEMORY_REGION(p, n);
#endif
    arena_chunk_release(arena_chunk_of(p));
}

// --- the small-block cache -------------------------------------------------
//
// Most blocks are a few dozen bytes: objects, outlets, entries, strings. From
// the system allocator each cost a chunk header, the double footer and two
// usable-size queries, and after a while of other work the blocks one
// structure makes lie scattered over many pages. Small blocks are therefore
// cut from aligned slabs that each serve one size class, and a freed block is
// reused for the next of its class.
//
// Each thread keeps a short list of free blocks per class, so the common
// make and free take no lock. A block may be freed on any thread: it joins
// the freeing thread's list, since a free block of a class is as good as any
// other. When a list grows past its bound, half of it goes back to the slabs
// the blocks came from, under the class's lock; a slab whose blocks are all
// back is released, so a long-lived structure does not keep slabs full of
// holes, and a thread's lists go back when the thread ends.
//
// A block has the arena's layout: a mark with its size in the word before it
// and the magic with its size in the word after it, so an overrun, a bad
// pointer and a second free stop the program as they do for any block.

constexpr size_t kSlabBytes = size_t(32) << 10;
// Sizes served; a multiple of 16 less the mark and footer words.
constexpr size_t kCacheMaxBlock = 496;
constexpr uint64_t kCacheLive = 0x5C0BB1E5A11C0000ull;
constexpr uint64_t kCacheFreed = 0x5C0BB1E5A1FF0000ull;
static_assert(kCacheMaxBlock <= kArenaSizeBits, "the size fits the mark's bits");

// Under AddressSanitizer small blocks take the plain path unless a test of
// the cache asks for it: the sanitizer's own allocator keeps freed blocks out
// of use for a while and reports every leaked one, where the cache reuses a
// slot at once and hides a leak inside a slab that still holds live blocks.
#if KIV_SANITIZE_BLOCKS
std::atomic<bool> s_cache_on{false};
// Room after each block that stays poisoned, so a write a little past a block
// is reported where it happens rather than landing in its neighbour.
constexpr size_t kCacheRedzone = 32;
#else
std::atomic<bool> s_cache_on{true};
constexpr size_t kCacheRedzone = 0;
#endif

// Slot strides: 16 apart up to 128 bytes, then a quarter of the size apart,
// so that past 128 bytes no slot is more than a fifth unused.
constexpr size_t kCacheStrides[] = {32,  48,  64,  80,  96,  112, 128, 160,
                                    192, 224, 256, 320, 384, 448, 512};
constexpr unsigned kCacheClasses = sizeof kCacheStrides / sizeof kCacheStrides[0];
static_assert(kCacheStrides[kCacheClasses - 1] == kCacheMaxBlock + 16, "the largest size fits");

// The class of each size, by the size's 16-byte step.
struct cache_class_table {
    unsigned char of[(kCacheMaxBlock + 15) / 16 + 1];
    constexpr cache_class_table() : of()
    {
        unsigned c = 0;
        for (size_t step = 0; step < sizeof of; ++step) {
            while (kCacheStrides[c] < step * 16 + 16)
                ++c;
            of[step] = static_cast<unsigned char>(c);
        }
    }
};
constexpr cache_class_table kCacheClassOf;

unsigned cache_class(size_t n) { return kCacheClassOf.of[(n + 15) >> 4]; }

size_t cache_stride(unsigned c) { return kCacheStrides[c] + kCacheRedzone; }

// How many free blocks a thread keeps of a class: some 8 KB, at least 16;
// a table, since every free asks.
struct cache_keep_table {
    unsigned of[kCacheClasses];
    constexpr cache_keep_table() : of()
    {
        for (unsigned c = 0; c < kCacheClasses; ++c) {
            size_t n = (size_t(8) << 10) / (kCacheStrides[c] + kCacheRedzone);
            of[c] = static_cast<unsigned>(n < 16 ? 16 : n);
        }
    }
};
constexpr cache_keep_table kCacheKeep;

unsigned cache_keep(unsigned c) { return kCacheKeep.of[c]; }

struct cache_slab {
    cache_slab* prev;  // on its class's list while it has free blocks
    cache_slab* next;
    char* free;        // free blocks, linked through their first word
    uint32_t used;     // blocks out of the slab, including those on threads' lists
    uint32_t carved;   // offset of the first slot never handed out
    bool listed;
};
// The first block's mark sits right after the header, so blocks are 16-byte
// aligned.
constexpr size_t kSlabFirstSlot = 64 - kArenaHeaderBytes;
static_assert(sizeof(cache_slab) <= kSlabFirstSlot, "the header fits before the first slot");

cache_slab* cache_slab_of(const char* p)
{
    return reinterpret_cast<cache_slab*>(reinterpret_cast<uintptr_t>(p) &
                                         ~static_cast<uintptr_t>(kSlabBytes - 1));
}

struct cache_class_state {
    std::mutex lock;
    cache_slab* partial = nullptr;  // slabs with free or uncut slots
};

// Emptied slabs wait here, up to a bound, so that a patcher freed and loaded
// again does not give its pages to the system and fault them in again.
constexpr size_t kCacheSpareLimit = 128;  // 4 MB
static_assert(kSlabBytes == kRegionBytes, "a slab is one region");

struct cache_global {
    cache_class_state classes[kCacheClasses];
    spare_store spares{kCacheSpareLimit, kSlabBytes, kRegionCache};
    std::atomic<long> slabs{0};
};

cache_global& cache()
{
    // Never destroyed: blocks are freed by static destructors too.
    static cache_global* g = new cache_global;
    return *g;
}

struct thread_cache {
    char* head[kCacheClasses];
    unsigned count[kCacheClasses];
};

// Read at every small allocation and free, as the arena is.
thread_local thread_cache* s_cache __attribute__((tls_model("initial-exec"))) = nullptr;
// Set once the thread's lists have gone back at its end: blocks made or freed
// after that go straight to their slabs.
thread_local bool s_cache_gone __attribute__((tls_model("initial-exec"))) = false;

void slab_list_add(cache_class_state& cs, cache_slab* s)
{
    s->prev = nullptr;
    s->next = cs.partial;
    if (cs.partial)
        cs.partial->prev = s;
    cs.partial = s;
    s->listed = true;
}

void slab_list_remove(cache_class_state& cs, cache_slab* s)
{
    if (s->prev)
        s->prev->next = s->next;
    else
        cs.partial = s->next;
    if (s->next)
        s->next->prev = s->prev;
    s->prev = s->next = nullptr;
    s->listed = false;
}

// A fresh slab, made under its class's lock, or null.
cache_slab* slab_new()
{
    cache_global& g = cache();
    void* mem = spare_take(g.spares);
    if (!mem)
        return nullptr;
#if KIV_SANITIZE_BLOCKS
    // Every byte but the header stays poisoned until it is handed out; the
    // marks and links are written beside the poison.
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(mem) + sizeof(cache_slab),
                              kSlabBytes - sizeof(cache_slab));
#endif
    auto* s = new (mem) cache_slab{};
    s->carved = kSlabFirstSlot;
    g.slabs.fetch_add(1, std::memory_order_relaxed);
    return s;
}

void slab_release(cache_slab* s)
{
    cache_global& g = cache();
    g.slabs.fetch_sub(1, std::memory_order_relaxed);
    spare_give(g.spares, s);
}

// Up to want free blocks of class c from the slabs, linked in address order
// within each slab; the count taken goes to *got.
char* cache_take(unsigned c, unsigned want, unsigned* got)
{
    cache_class_state& cs = cache().classes[c];
    const size_t stride = cache_stride(c);
    char* first = nullptr;
    char* last = nullptr;
    unsigned taken = 0;
    auto append = [&](char* p) {
        if (last)
            word_write(last, reinterpret_cast<uintptr_t>(p));
        else
            first = p;
        last = p;
        ++taken;
    };
    std::lock_guard<std::mutex> hold(cs.lock);
    while (taken < want) {
        cache_slab* s = cs.partial;
        if (!s) {
            s = slab_new();
            if (!s)
                break;
            slab_list_add(cs, s);
        }
        while (taken < want && s->free) {
            char* p = s->free;
            s->free = reinterpret_cast<char*>(word_read(p));
            ++s->used;
            append(p);
        }
        while (taken < want && s->carved + stride <= kSlabBytes) {
            char* p = reinterpret_cast<char*>(s) + s->carved + kArenaHeaderBytes;
            s->carved += static_cast<uint32_t>(stride);
            ++s->used;
            append(p);
        }
        if (!s->free && s->carved + stride > kSlabBytes)
            slab_list_remove(cs, s);
    }
    if (last)
        word_write(last, 0);
    *got = taken;
    return first;
}

// Gives a list of free blocks of class c back to their slabs.
void cache_give(unsigned c, char* list)
{
    cache_class_state& cs = cache().classes[c];
    std::lock_guard<std::mutex> hold(cs.lock);
    while (list) {
        char* p = list;
        list = reinterpret_cast<char*>(word_read(p));
        cache_slab* s = cache_slab_of(p);
        word_write(p, reinterpret_cast<uintptr_t>(s->free));
        s->free = p;
        if (--s->used == 0) {
            if (s->listed)
                slab_list_remove(cs, s);
            slab_release(s);
            continue;
        }
        if (!s->listed)
            slab_list_add(cs, s);
    }
}

void cache_flush(thread_cache* tc)
{
    for (unsigned c = 0; c < kCacheClasses; ++c) {
        if (tc->head[c])
            cache_give(c, tc->head[c]);
        tc->head[c] = nullptr;
        tc->count[c] = 0;
    }
}

// Gives the thread's lists back when it ends.
struct thread_cache_owner {
    bool armed = false;
    ~thread_cache_owner()
    {
        if (thread_cache* tc = s_cache) {
            s_cache = nullptr;
            s_cache_gone = true;
            cache_flush(tc);
            raw_free(tc);
        }
    }
};
thread_local thread_cache_owner s_cache_owner;

thread_cache* thread_cache_make()
{
    if (s_cache_gone)
        return nullptr;
    auto* tc = static_cast<thread_cache*>(std::calloc(1, sizeof(thread_cache)));
    if (!tc)
        return nullptr;
    s_cache_owner.armed = true;  // makes the owner, so its destructor runs
    s_cache = tc;
    return tc;
}

uint64_t cache_mark_word(uint64_t mark, size_t n) { return mark | n; }

char* cache_hand_out(char* p, size_t n)
{
    word_write(p - 8, cache_mark_word(kCacheLive, n));
    word_write(p + n, arena_footer(n));
#if KIV_SANITIZE_BLOCKS
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
    return p;
}

char* cache_new_slow(unsigned c, size_t n)
{
    thread_cache* tc = s_cache ? s_cache : thread_cache_make();
    unsigned got = 0;
    if (!tc) {
        // The thread's lists are gone: one block straight from the slabs.
        char* p = cache_take(c, 1, &got);
        return p ? cache_hand_out(p, n) : nullptr;
    }
    char* list = cache_take(c, cache_keep(c) / 2, &got);
    if (!list)
        return nullptr;
    tc->head[c] = reinterpret_cast<char*>(word_read(list));
    tc->count[c] = got - 1;
    return cache_hand_out(list, n);
}

// A block of n bytes from the cache, or null to take the plain path.
inline char* cache_new(size_t n)
{
    unsigned c = cache_class(n);
    thread_cache* tc = s_cache;
    if (__builtin_expect(tc && tc->head[c], 1)) {
        char* p = tc->head[c];
        tc->head[c] = reinterpret_cast<char*>(word_read(p));
        --tc->count[c];
        return cache_hand_out(p, n);
    }
    return cache_new_slow(c, n);
}

// p lies in a slab: a live cache block, or it stops here; a freed one has
// lost its footer.
void cache_check(const char* p) { marked_check(p, kCacheLive, kCacheFreed, memory_stop_footer); }

size_t cache_size(const char* p) { return marked_size(p, kCacheMaxBlock); }

void cache_free(char* p)
{
    size_t n = cache_size(p);
    word_write(p - 8, cache_mark_word(kCacheFreed, n));
#if KIV_SANITIZE_BLOCKS
    ASAN_POISON_MEMORY_REGION(p, n);
#endif
    unsigned c = cache_class(n);
    thread_cache* tc = s_cache;
    if (!tc)
        tc = thread_cache_make();
    if (!tc) {
        word_write(p, 0);
        cache_give(c, p);
        return;
    }
    word_write(p, reinterpret_cast<uintptr_t>(tc->head[c]));
    tc->head[c] = p;
    if (++tc->count[c] < cache_keep(c))
        return;
    // Half the list goes back to the slabs: the older half, whose blocks are
    // the least likely to be in the cache.
    unsigned keep = tc->count[c] / 2;
    char* cut = tc->head[c];
    for (unsigned i = 1; i < keep; ++i)
        cut = reinterpret_cast<char*>(word_read(cut));
    char* rest = reinterpret_cast<char*>(word_read(cut));
    word_write(cut, 0);
    tc->count[c] = keep;
    cache_give(c, rest);
}

// --- page-aligned mode -----------------------------------------------------

bool pagealign_wanted()
{
    return g_kiv_mempagealign.load(std::memory_order_relaxed) && !s_mempagealign_recursefdefeat;
}

// The block ends exactly where the allocation's usable region ends, so that
// running off the end reaches whatever follows the allocation.
char* pagealign_new(size_t n)
{
    void* start = nullptr;
    if (posix_memalign(&start, static_cast<size_t>(sysmem_getpagesize()), n) != 0)
        return nullptr;
    char* p = static_cast<char*>(start) + raw_usable(start) - n;
    if (!ptrtable_insert(s_pagealign_table, p, static_cast<char*>(start))) {
        raw_free(start);
        return nullptr;
    }
    return p;
}

// The size of any live block, checking its footer. The table is consulted
// whenever it holds entries, not only while the mode is on, so blocks made
// before the mode was switched off keep their sizes.
size_t block_size(char* p)
{
    char* start;
    if (ptrtable_find(s_pagealign_table, p, &start))
        return static_cast<size_t>(start + raw_usable(start) - p);
    switch (region_of(p)) {
    case kRegionCache: cache_check(p); return cache_size(p);
    case kRegionArena: arena_check(p); return arena_size(p);
    default: return plain_size(p);
    }
}

// --- guard-page blocks -----------------------------------------------------

size_t page_size() { return static_cast<size_t>(sysmem_getpagesize()); }

char* guard_header_page(char* p) { return p - page_size(); }

// Guard headers live in a page that is normally inaccessible. Only pointers
// we made are looked at, so a plain block's neighbours are never touched.
bool guard_open(char* p)
{
    char* start;
    if (!ptrtable_find(s_guard_table, p, &start))
        return false;
    sysmem_protect(guard_header_page(p), 2);
    if (word_read(p - 8) != kGuardMagic)
        memory_stop_footer(p);
    return true;
}

void guard_close(char* p) { sysmem_protect(guard_header_page(p), 0); }

char* guard_new(size_t n)
{
    size_t ps = page_size();
    // The block starts up to a page past start + 2 pages + 32, so the
    // allocation has a third page to hold its end.
    size_t extra = 3 * ps + kGuardHeaderBytes;
    if (n > SIZE_MAX - extra)
        return nullptr;
    char* start = static_cast<char*>(raw_alloc(n + extra));
    if (!start)
        return nullptr;
    uintptr_t first = reinterpret_cast<uintptr_t>(start) + 2 * ps + kGuardHeaderBytes;
    char* p = reinterpret_cast<char*>((first + ps - 1) & ~static_cast<uintptr_t>(ps - 1));
    word_write(p - 8, kGuardMagic);
    word_write(p - 16, reinterpret_cast<uintptr_t>(p - 1));
    word_write(p - 24, reinterpret_cast<uintptr_t>(start));
    word_write(p - 32, n);
    std::lock_guard<std::mutex> hold(s_guard_lock);
    if (!ptrtable_insert(s_guard_table, p, start)) {
        raw_free(start);
        return nullptr;
    }
    guard_close(p);
    return p;
}

}  // namespace

// --- plain blocks: the interface --------------------------------------------

extern "C" KIV_API t_ptr sysmem_newptr(unsigned long size)
{
    if (size == 0)
        return nullptr;
    char* p = nullptr;
    if (pagealign_wanted()) {
        p = pagealign_new(size);
    } else {
        if (kiv_arena* a = s_arena)
            p = arena_new(a, size);
        if (!p && size <= kCacheMaxBlock && s_cache_on.load(std::memory_order_relaxed))
            p = cache_new(size);
        if (!p)
            p = plain_new(size);
    }
    if (!p)
        cpost("sysmem_newptr: unable to allocate block of size %lu!\n", size);
    return p;
}

extern "C" KIV_API t_ptr sysmem_newptrclear(unsigned long size)
{
    char* p = sysmem_newptr(size);
    if (p)
        std::memset(p, 0, size);
    return p;
}

extern "C" KIV_API long sysmem_freeptr(void* ptr)
{
    if (!ptr)
        return 0;
    if (reinterpret_cast<uintptr_t>(ptr) < kLowestPointer)
        memory_stop_badptr(ptr);
    char* start;
    char* p = static_cast<char*>(ptr);
    if (ptrtable_remove(s_pagealign_table, ptr, &start)) {
        raw_free(start);
        return 0;
    }
    switch (region_of(p)) {
    case kRegionCache: cache_check(p); cache_free(p); break;
    case kRegionArena: arena_check(p); arena_free(p); break;
    default: plain_free(p); break;
    }
    return 0;
}

extern "C" void sysmem_arena_enter(kiv_arena* a)
{
    a->chunk = nullptr;
    a->used = 0;
    a->outer = s_arena;
    s_arena = a;
}

extern "C" void sysmem_arena_leave(kiv_arena* a)
{
    if (s_arena == a)
        s_arena = a->outer;
    if (a->chunk)
        arena_chunk_release(static_cast<arena_chunk*>(a->chunk));
    a->chunk = nullptr;
}

extern "C" kiv_arena* sysmem_arena_pause(void)
{
    kiv_arena* a = s_arena;
    s_arena = nullptr;
    return a;
}

extern "C" void sysmem_arena_resume(kiv_arena* a) { s_arena = a; }

extern "C" long sysmem_cache_use(long on)
{
    return s_cache_on.exchange(on != 0) ? 1 : 0;
}

extern "C" long sysmem_arena_chunks(void) { return s_arena_chunks.load(); }

extern "C" long sysmem_arena_spares_release(void)
{
    std::vector<void*> out;
    {
        spare_store& st = spares();
        std::lock_guard<std::mutex> hold(st.lock);
        out.swap(st.kept);
        // Reserved again, so that giving a chunk back never allocates.
        st.kept.reserve(st.limit);
    }
    for (void* block : out) {
#if KIV_SANITIZE_BLOCKS
        ASAN_UNPOISON_MEMORY_REGION(block, kArenaChunkBytes);
#endif
        spare_free(block);
    }
    return (long)out.size();
}


extern "C" long sysmem_cache_slabs(void) { return cache().slabs.load(); }

extern "C" KIV_API long sysmem_ptrsize(void* ptr)
{
    if (!ptr)
        return 0;
    return static_cast<long>(block_size(static_cast<char*>(ptr)));
}

namespace {

t_ptr resize_block(void* ptr, unsigned long newsize, bool clear)
{
    if (!ptr)
        return clear ? sysmem_newptrclear(newsize) : sysmem_newptr(newsize);
    size_t old = block_size(static_cast<char*>(ptr));
    char* fresh = sysmem_newptr(newsize);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, ptr, old < newsize ? old : newsize);
    if (clear && newsize > old)
        std::memset(fresh + old, 0, newsize - old);
    sysmem_freeptr(ptr);
    return fresh;
}

}  // namespace

extern "C" KIV_API t_ptr sysmem_resizeptr(void* ptr, unsigned long newsize)
{
    return resize_block(ptr, newsize, false);
}

extern "C" KIV_API t_ptr sysmem_resizeptrclear(void* ptr, unsigned long newsize)
{
    return resize_block(ptr, newsize, true);
}

extern "C" KIV_API void sysmem_copyptr(const void* src, void* dst, long bytes)
{
    if (src && dst && bytes > 0)
        std::memmove(dst, src, static_cast<size_t>(bytes));
}

extern "C" KIV_API char* getbytes(long size)
{
    if (size <= 0)
        return nullptr;
    return sysmem_newptr(static_cast<unsigned long>(size));
}

extern "C" KIV_API void freebytes(void* ptr, long size) { sysmem_freeptr(ptr); }

extern "C" void sysmem_setpagealign(long on) { g_kiv_mempagealign.store(on != 0); }

// --- guard-page blocks: the interface ---------------------------------------

extern "C" t_ptr sysmem_newptr_protecttail(unsigned long size)
{
    if (size == 0)
        return nullptr;
    char* p = guard_new(size);
    if (!p)
        cpost("sysmem_newptr: unable to allocate block of size %lu!\n", size);
    return p;
}

extern "C" t_ptr sysmem_newptrclear_protecttail(unsigned long size)
{
    char* p = sysmem_newptr_protecttail(size);
    if (p)
        std::memset(p, 0, size);
    return p;
}

extern "C" long sysmem_freeptr_protecttail(void* ptr)
{
    if (!ptr || reinterpret_cast<uintptr_t>(ptr) < kLowestPointer)
        return sysmem_freeptr(ptr);
    char* p = static_cast<char*>(ptr);
    std::unique_lock<std::mutex> hold(s_guard_lock);
    if (!guard_open(p)) {
        hold.unlock();
        return sysmem_freeptr(ptr);
    }
    char* start = nullptr;
    ptrtable_remove(s_guard_table, p, &start);
    // The header page stays open: the allocator may reuse it at once.
    raw_free(start);
    return 0;
}

extern "C" long sysmem_ptrsize_protecttail(void* ptr)
{
    if (!ptr || reinterpret_cast<uintptr_t>(ptr) < kLowestPointer)
        return sysmem_ptrsize(ptr);
    char* p = static_cast<char*>(ptr);
    std::unique_lock<std::mutex> hold(s_guard_lock);
    if (!guard_open(p)) {
        hold.unlock();
        return sysmem_ptrsize(ptr);
    }
    uint64_t n = word_read(p - 32);
    guard_close(p);
    return static_cast<long>(n);
}

namespace {

t_ptr resize_protecttail(void* ptr, unsigned long newsize, bool clear)
{
    if (!ptr)
        return clear ? sysmem_newptrclear_protecttail(newsize) : sysmem_newptr_protecttail(newsize);
    size_t old = static_cast<size_t>(sysmem_ptrsize_protecttail(ptr));
    char* fresh = sysmem_newptr_protecttail(newsize);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, ptr, old < newsize ? old : newsize);
    if (clear && newsize > old)
        std::memset(fresh + old, 0, newsize - old);
    sysmem_freeptr_protecttail(ptr);
    return fresh;
}

}  // namespace

extern "C" t_ptr sysmem_resizeptr_protecttail(void* ptr, unsigned long newsize)
{
    return resize_protecttail(ptr, newsize, false);
}

extern "C" t_ptr sysmem_resizeptrclear_protecttail(void* ptr, unsigned long newsize)
{
    return resize_protecttail(ptr, newsize, true);
}

extern "C" long sysmem_protect(void* address, long mode)
{
    int prot;
    switch (mode) {
    case 0: prot = PROT_NONE; break;
    case 1: prot = PROT_READ; break;
    case 2: prot = PROT_READ | PROT_WRITE; break;
    default: return -1;
    }
    uintptr_t page = reinterpret_cast<uintptr_t>(address) & ~static_cast<uintptr_t>(page_size() - 1);
    return mprotect(reinterpret_cast<void*>(page), page_size(), prot) == 0 ? 0 : -1;
}

extern "C" long sysmem_getpagesize(void)
{
    static const long size = sysconf(_SC_PAGESIZE);
    return size;
}
