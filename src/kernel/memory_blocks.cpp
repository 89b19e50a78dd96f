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
// next read of its size faults nothing in.
constexpr size_t kArenaSpareLimit = (size_t(64) << 20) / kArenaChunkBytes;

// Emptied aligned blocks (arena chunks, cache slabs) kept for reuse up to a
// limit. Reserved at its limit, so giving a block back never allocates.
struct spare_store {
    std::mutex lock;
    std::vector<void*> kept;
    const size_t limit;
    const size_t bytes;
    spare_store(size_t most, size_t size) : limit(most), bytes(size) { kept.reserve(most); }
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
    return std::aligned_alloc(st.bytes, st.bytes);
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
    raw_free(block);
}

spare_store& spares()
{
    // Never destroyed: blocks may be freed by static destructors.
    static spare_store* s = new spare_store(kArenaSpareLimit, kArenaChunkBytes);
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
// magic with the size after them. Whether p carries the live mark; the freed
// one stops the program with the line its kind gives.
bool marked_owns(const char* p, uint64_t live, uint64_t freed, void (*stop)(const void*))
{
    uint64_t mark = word_read(p - 8) & ~kArenaSizeBits;
    if (mark == freed)
        stop(p);
    return mark == live;
}

// The size a marked block's mark gives, checked against its footer.
size_t marked_size(const char* p, size_t most)
{
    uint64_t n = word_read(p - 8) & kArenaSizeBits;
    if (n == 0 || n > most || word_read(p + n) != arena_footer(n))
        memory_stop_footer(p);
    return n;
}

// Whether p is an arena block; a freed one stops here.
bool arena_owns(const char* p)
{
    return marked_owns(p, kArenaLive, kArenaFreed, memory_stop_badptr);
}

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
// cut from aligned slabs that each serve one size class.
//
// Each thread owns the slabs it takes and makes a class's blocks from one
// current slab at a time: its free blocks, then its uncut slots, and only
// when both are used up from another of its slabs, the roomiest of the few
// it looks at, so that blocks made one after the other lie together. One
// list of free blocks per class, drawn from any slab, gave out blocks from
// many slabs in no order once other work had come and gone. The owner makes
// and frees without a lock. A block freed on another thread is pushed onto
// the owner's list of blocks freed elsewhere, one atomic exchange, and the
// owner sorts that list back into its slabs when its current slab runs dry.
// A slab whose blocks are all back is released, except the current one.
//
// When a thread ends its slabs lose their owner: those still holding live
// blocks wait on their class's list, under the class's lock, for a thread to
// adopt them, and are released when their last block is freed. A thread's
// record is kept for the next thread and never freed, so a free racing with
// the end pushes onto a record that still exists; the end closes the lists
// of blocks freed elsewhere first, and whoever next sorts a record's list
// passes on any block whose slab it does not own.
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

// Slots cut from a slab at a time: some 4 KB, so that a slab just taken
// faults its pages in as they are used, not all at once.
unsigned cache_batch(unsigned c) { return static_cast<unsigned>(4096 / cache_stride(c)); }

struct thread_cache;

// Where a slab is kept. An owned slab is its owner's current one or lies on
// one of its owner's lists; an orphan's owner has ended.
enum slab_place : uint8_t {
    kSlabCurrent,
    kSlabPartial,        // owned, with free or uncut slots
    kSlabFull,           // owned, with neither
    kSlabOrphanPartial,  // on its class's list
    kSlabOrphanFull,     // on no list until a block comes back
};

struct cache_slab {
    // Changed under the class's lock only: from null when a thread adopts the
    // slab, to null when its owner ends. Read without it by any free.
    std::atomic<thread_cache*> owner;
    cache_slab* prev;
    cache_slab* next;
    char* free;       // free blocks, linked through their first word
    uint32_t nfree;
    // Blocks neither on free nor uncut: live, freed elsewhere and not yet
    // sorted back, or on the owner's list while the slab is current.
    uint32_t used;
    uint32_t carved;  // offset of the first slot never handed out
    uint8_t cls;
    uint8_t place;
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

bool slab_has_uncut(const cache_slab* s)
{
    return s->carved + cache_stride(s->cls) <= kSlabBytes;
}

uint32_t slab_room(const cache_slab* s)
{
    return s->nfree + static_cast<uint32_t>((kSlabBytes - s->carved) / cache_stride(s->cls));
}

struct cache_class_state {
    std::mutex lock;
    cache_slab* orphans = nullptr;  // ownerless slabs with free or uncut slots
};

// Emptied slabs wait here, up to a bound, so that a patcher freed and loaded
// again does not give its pages to the system and fault them in again.
constexpr size_t kCacheSpareLimit = 128;  // 4 MB

struct cache_global {
    cache_class_state classes[kCacheClasses];
    spare_store spares{kCacheSpareLimit, kSlabBytes};
    std::atomic<long> slabs{0};
    // Records of threads that ended, for the next thread to take.
    std::mutex records_lock;
    thread_cache* records = nullptr;
};

cache_global& cache()
{
    // Never destroyed: blocks are freed by static destructors too.
    static cache_global* g = new cache_global;
    return *g;
}

// What the common make and free touch, side by side.
struct cache_lane {
    char* head;            // the current slab's free blocks
    cache_slab* current;
};

// Pushed onto a record's lists of blocks freed elsewhere once its thread has
// ended: frees then go to the slab under its class's lock.
constexpr uintptr_t kRecordClosed = 1;

struct thread_cache {
    cache_lane lane[kCacheClasses];
    cache_slab* partial[kCacheClasses];
    cache_slab* full[kCacheClasses];
    // Blocks of this thread's slabs freed on other threads.
    std::atomic<uintptr_t> remote[kCacheClasses];
    thread_cache* next_record;
};

// Read at every small allocation and free, as the arena is.
thread_local thread_cache* s_cache __attribute__((tls_model("initial-exec"))) = nullptr;
// Set once the thread's slabs have been given up at its end: blocks made or
// freed after that go to ownerless slabs under their class's lock.
thread_local bool s_cache_gone __attribute__((tls_model("initial-exec"))) = false;

void slab_list_add(cache_slab*& first, cache_slab* s)
{
    s->prev = nullptr;
    s->next = first;
    if (first)
        first->prev = s;
    first = s;
}

void slab_list_remove(cache_slab*& first, cache_slab* s)
{
    if (s->prev)
        s->prev->next = s->next;
    else
        first = s->next;
    if (s->next)
        s->next->prev = s->prev;
    s->prev = s->next = nullptr;
}

// A fresh slab of class c for owner (null for an ownerless one), or null.
cache_slab* slab_new(unsigned c, thread_cache* owner)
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
    s->owner.store(owner, std::memory_order_relaxed);
    s->carved = kSlabFirstSlot;
    s->cls = static_cast<uint8_t>(c);
    s->place = owner ? kSlabCurrent : kSlabOrphanPartial;
    g.slabs.fetch_add(1, std::memory_order_relaxed);
    return s;
}

void slab_release(cache_slab* s)
{
    cache_global& g = cache();
    g.slabs.fetch_sub(1, std::memory_order_relaxed);
    spare_give(g.spares, s);
}

void slab_push_free(cache_slab* s, char* p)
{
    word_write(p, reinterpret_cast<uintptr_t>(s->free));
    s->free = p;
    ++s->nfree;
}

// Up to most uncut slots of s, linked in address order.
char* slab_cut(cache_slab* s, unsigned most)
{
    const size_t stride = cache_stride(s->cls);
    char* first = nullptr;
    char* last = nullptr;
    unsigned taken = 0;
    while (taken < most && s->carved + stride <= kSlabBytes) {
        char* p = reinterpret_cast<char*>(s) + s->carved + kArenaHeaderBytes;
        s->carved += static_cast<uint32_t>(stride);
        if (last)
            word_write(last, reinterpret_cast<uintptr_t>(p));
        else
            first = p;
        last = p;
        ++taken;
    }
    if (last)
        word_write(last, 0);
    s->used += taken;
    return first;
}

// A free block back to a slab tc owns.
void owned_give(thread_cache* tc, cache_slab* s, char* p)
{
    unsigned c = s->cls;
    cache_lane& lane = tc->lane[c];
    if (s == lane.current) {
        word_write(p, reinterpret_cast<uintptr_t>(lane.head));
        lane.head = p;
        return;
    }
    slab_push_free(s, p);
    if (--s->used == 0) {
        slab_list_remove(s->place == kSlabPartial ? tc->partial[c] : tc->full[c], s);
        slab_release(s);
        return;
    }
    if (s->place == kSlabFull) {
        slab_list_remove(tc->full[c], s);
        s->place = kSlabPartial;
        slab_list_add(tc->partial[c], s);
    }
}

// A free block back to an ownerless slab, under its class's lock.
void orphan_give(cache_class_state& cs, cache_slab* s, char* p)
{
    slab_push_free(s, p);
    if (--s->used == 0) {
        if (s->place == kSlabOrphanPartial)
            slab_list_remove(cs.orphans, s);
        slab_release(s);
        return;
    }
    if (s->place == kSlabOrphanFull) {
        s->place = kSlabOrphanPartial;
        slab_list_add(cs.orphans, s);
    }
}

// A block freed on a thread that does not own its slab.
void cache_free_elsewhere(cache_slab* s, char* p)
{
    unsigned c = s->cls;
    for (;;) {
        if (thread_cache* owner = s->owner.load(std::memory_order_acquire)) {
            std::atomic<uintptr_t>& list = owner->remote[c];
            uintptr_t head = list.load(std::memory_order_relaxed);
            while (head != kRecordClosed) {
                word_write(p, head);
                if (list.compare_exchange_weak(head, reinterpret_cast<uintptr_t>(p),
                                               std::memory_order_release,
                                               std::memory_order_relaxed))
                    return;
            }
        }
        cache_class_state& cs = cache().classes[c];
        std::lock_guard<std::mutex> hold(cs.lock);
        if (!s->owner.load(std::memory_order_relaxed)) {
            orphan_give(cs, s, p);
            return;
        }
        // Adopted since: its new owner takes it.
    }
}

// Sorts blocks taken from a list of blocks freed elsewhere back into tc's
// slabs; those of slabs tc does not own (pushed while a record changed
// hands) are passed on, after the caller lets go of any lock.
char* cache_sort(thread_cache* tc, uintptr_t list)
{
    char* stray = nullptr;
    while (list) {
        char* p = reinterpret_cast<char*>(list);
        list = word_read(p);
        cache_slab* s = cache_slab_of(p);
        if (s->owner.load(std::memory_order_relaxed) == tc) {
            owned_give(tc, s, p);
        } else {
            word_write(p, reinterpret_cast<uintptr_t>(stray));
            stray = p;
        }
    }
    return stray;
}

void cache_pass_on(char* stray)
{
    while (stray) {
        char* p = stray;
        stray = reinterpret_cast<char*>(word_read(p));
        cache_free_elsewhere(cache_slab_of(p), p);
    }
}

void cache_collect(thread_cache* tc, unsigned c)
{
    if (tc->remote[c].load(std::memory_order_relaxed) == 0)
        return;
    cache_pass_on(cache_sort(tc, tc->remote[c].exchange(0, std::memory_order_acquire)));
}

// Makes s the class's current slab; its free blocks become the lane's list.
void slab_make_current(thread_cache* tc, cache_slab* s)
{
    cache_lane& lane = tc->lane[s->cls];
    lane.current = s;
    lane.head = s->free;
    s->used += s->nfree;
    s->free = nullptr;
    s->nfree = 0;
    s->place = kSlabCurrent;
}

// An ownerless slab of class c with room, now tc's, or null.
cache_slab* slab_adopt(thread_cache* tc, unsigned c)
{
    cache_class_state& cs = cache().classes[c];
    std::lock_guard<std::mutex> hold(cs.lock);
    cache_slab* s = cs.orphans;
    if (!s)
        return nullptr;
    slab_list_remove(cs.orphans, s);
    s->owner.store(tc, std::memory_order_release);
    return s;
}

// Gives up a slab tc owned at its end, under its class's lock.
void slab_orphan(cache_class_state& cs, cache_slab* s)
{
    s->owner.store(nullptr, std::memory_order_release);
    if (s->used == 0) {
        slab_release(s);
    } else if (s->free || slab_has_uncut(s)) {
        s->place = kSlabOrphanPartial;
        slab_list_add(cs.orphans, s);
    } else {
        s->place = kSlabOrphanFull;
    }
}

// Closes the thread's lists of blocks freed elsewhere and gives up its
// slabs: the emptied ones are released, the others wait for an owner.
void thread_cache_end(thread_cache* tc)
{
    for (unsigned c = 0; c < kCacheClasses; ++c) {
        cache_class_state& cs = cache().classes[c];
        char* stray;
        {
            std::lock_guard<std::mutex> hold(cs.lock);
            stray = cache_sort(tc, tc->remote[c].exchange(kRecordClosed, std::memory_order_acq_rel));
            cache_lane& lane = tc->lane[c];
            if (cache_slab* s = lane.current) {
                while (char* p = lane.head) {
                    lane.head = reinterpret_cast<char*>(word_read(p));
                    slab_push_free(s, p);
                    --s->used;
                }
                lane.current = nullptr;
                slab_orphan(cs, s);
            }
            for (cache_slab** list : {&tc->partial[c], &tc->full[c]}) {
                while (cache_slab* s = *list) {
                    slab_list_remove(*list, s);
                    slab_orphan(cs, s);
                }
            }
        }
        cache_pass_on(stray);
    }
    cache_global& g = cache();
    std::lock_guard<std::mutex> hold(g.records_lock);
    tc->next_record = g.records;
    g.records = tc;
}

// Gives the thread's slabs up when it ends.
struct thread_cache_owner {
    bool armed = false;
    ~thread_cache_owner()
    {
        if (thread_cache* tc = s_cache) {
            s_cache = nullptr;
            s_cache_gone = true;
            thread_cache_end(tc);
        }
    }
};
thread_local thread_cache_owner s_cache_owner;

thread_cache* thread_cache_make()
{
    if (s_cache_gone)
        return nullptr;
    cache_global& g = cache();
    thread_cache* tc;
    {
        std::lock_guard<std::mutex> hold(g.records_lock);
        tc = g.records;
        if (tc)
            g.records = tc->next_record;
    }
    if (tc) {
        // Its lanes and lists were emptied at its last thread's end.
        for (auto& list : tc->remote)
            list.store(0, std::memory_order_release);
    } else {
        void* mem = std::calloc(1, sizeof(thread_cache));
        if (!mem)
            return nullptr;
        tc = new (mem) thread_cache{};
    }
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

// One block of class c from an ownerless slab, for a thread whose record is
// gone.
char* orphan_take(unsigned c)
{
    cache_class_state& cs = cache().classes[c];
    std::lock_guard<std::mutex> hold(cs.lock);
    cache_slab* s = cs.orphans;
    if (!s) {
        s = slab_new(c, nullptr);
        if (!s)
            return nullptr;
        slab_list_add(cs.orphans, s);
    }
    char* p = s->free;
    if (p) {
        s->free = reinterpret_cast<char*>(word_read(p));
        --s->nfree;
        ++s->used;
    } else {
        p = slab_cut(s, 1);
    }
    if (!s->free && !slab_has_uncut(s)) {
        slab_list_remove(cs.orphans, s);
        s->place = kSlabOrphanFull;
    }
    return p;
}

// Refills the lane's list: the current slab's uncut slots, then the blocks
// freed elsewhere, then another slab: the roomiest of the first few the
// thread owns, else an ownerless one, else a fresh one.
char* cache_refill(thread_cache* tc, unsigned c)
{
    constexpr int kLooked = 4;
    cache_lane& lane = tc->lane[c];
    if (cache_slab* s = lane.current) {
        if (slab_has_uncut(s))
            return slab_cut(s, cache_batch(c));
        cache_collect(tc, c);
        if (lane.head)
            return lane.head;
        s->place = kSlabFull;
        slab_list_add(tc->full[c], s);
        lane.current = nullptr;
    } else {
        cache_collect(tc, c);
    }
    cache_slab* best = nullptr;
    uint32_t room = 0;
    int looked = 0;
    for (cache_slab* s = tc->partial[c]; s && looked < kLooked; s = s->next, ++looked) {
        if (slab_room(s) > room) {
            best = s;
            room = slab_room(s);
        }
    }
    if (best)
        slab_list_remove(tc->partial[c], best);
    else if (!(best = slab_adopt(tc, c)) && !(best = slab_new(c, tc)))
        return nullptr;
    slab_make_current(tc, best);
    return lane.head ? lane.head : slab_cut(best, cache_batch(c));
}

// Out of line, so the common make keeps sysmem_newptr's frame small.
__attribute__((noinline)) char* cache_new_slow(unsigned c, size_t n)
{
    thread_cache* tc = s_cache ? s_cache : thread_cache_make();
    if (!tc) {
        char* p = orphan_take(c);
        return p ? cache_hand_out(p, n) : nullptr;
    }
    char* p = cache_refill(tc, c);
    if (!p)
        return nullptr;
    tc->lane[c].head = reinterpret_cast<char*>(word_read(p));
    return cache_hand_out(p, n);
}

// A block of n bytes from the cache, or null to take the plain path.
inline char* cache_new(size_t n)
{
    unsigned c = cache_class(n);
    thread_cache* tc = s_cache;
    if (__builtin_expect(tc && tc->lane[c].head, 1)) {
        char* p = tc->lane[c].head;
        tc->lane[c].head = reinterpret_cast<char*>(word_read(p));
        return cache_hand_out(p, n);
    }
    return cache_new_slow(c, n);
}

// Whether p is a cache block; a freed one has lost its footer.
bool cache_owns(const char* p)
{
    return marked_owns(p, kCacheLive, kCacheFreed, memory_stop_footer);
}

size_t cache_size(const char* p) { return marked_size(p, kCacheMaxBlock); }

void cache_free(char* p)
{
    size_t n = cache_size(p);
    word_write(p - 8, cache_mark_word(kCacheFreed, n));
#if KIV_SANITIZE_BLOCKS
    ASAN_POISON_MEMORY_REGION(p, n);
#endif
    cache_slab* s = cache_slab_of(p);
    if (thread_cache* tc = s_cache) {
        cache_lane& lane = tc->lane[cache_class(n)];
        if (__builtin_expect(lane.current == s, 1)) {
            word_write(p, reinterpret_cast<uintptr_t>(lane.head));
            lane.head = p;
            return;
        }
        if (s->owner.load(std::memory_order_relaxed) == tc) {
            owned_give(tc, s, p);
            return;
        }
    }
    cache_free_elsewhere(s, p);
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
    if (cache_owns(p))
        return cache_size(p);
    if (arena_owns(p))
        return arena_size(p);
    return plain_size(p);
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
    if (ptrtable_remove(s_pagealign_table, ptr, &start))
        raw_free(start);
    else if (cache_owns(static_cast<char*>(ptr)))
        cache_free(static_cast<char*>(ptr));
    else if (arena_owns(static_cast<char*>(ptr)))
        arena_free(static_cast<char*>(ptr));
    else
        plain_free(static_cast<char*>(ptr));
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
