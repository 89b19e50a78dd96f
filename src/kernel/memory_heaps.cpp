// memory_heaps.cpp: the two small-block heaps. Blocks are carved from large
// regions and recycled through one free list per size class; the next region
// is made ahead of time on the main-thread tick, so threads seldom wait on
// the system allocator.

#include <malloc.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include "kernel/app_hooks.h"
#include "kernel/memory_internal.h"
#include "kernel/sched_internal.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "kiv/systhread.h"
#include "kiv/systime.h"

std::atomic<bool> g_kiv_memislow{false};

namespace {

// Every region a heap has made, so disposing of the heap frees them all.
struct region_link {
    region_link* next;
    char* raw;
};

}  // namespace

struct t_memoryheap {
    char* region;
    char* current;
    char* end;
    char* lowwater;
    char* spare;
    region_link* regions;
    long regionsize;
    long granule;
    long classcount;
    long shift;
    void** freelists;
    // Counted outside the lock for the sizes that bypass the free lists.
    std::atomic<long> got;
    std::atomic<long> freed;
};

namespace {

constexpr long kLowWaterBytes = 1024;

t_systhread_mutex g_memheap_critical;
t_memoryheap* s_util_heap_kiv_mem;
t_memoryheap* s_util_heap_kiv_16mem;
t_symbol* s_willfree;

void heap_lock() { systhread_mutex_newlock(&g_memheap_critical, SYSTHREAD_MUTEX_NORMAL); }
void heap_unlock() { systhread_mutex_unlock(g_memheap_critical); }

long heap_round(const t_memoryheap* heap, long size)
{
    return (size + heap->granule - 1) & ~(heap->granule - 1);
}

long heap_largest(const t_memoryheap* heap) { return heap->granule * heap->classcount; }

// A region of region-size bytes aligned to the granule, or null.
char* region_new(t_memoryheap* heap)
{
    char* raw = sysmem_newptr(static_cast<unsigned long>(heap->regionsize + heap->granule));
    if (!raw)
        return nullptr;
    auto* link = reinterpret_cast<region_link*>(sysmem_newptr(sizeof(region_link)));
    if (!link) {
        sysmem_freeptr(raw);
        return nullptr;
    }
    link->raw = raw;
    link->next = heap->regions;
    heap->regions = link;
    uintptr_t g = static_cast<uintptr_t>(heap->granule);
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + g - 1) & ~(g - 1));
}

void region_use(t_memoryheap* heap, char* region)
{
    heap->region = region;
    heap->current = region;
    heap->end = region + heap->regionsize;
    heap->lowwater = heap->end - kLowWaterBytes;
}

void heap_poll_locked(t_memoryheap* heap)
{
    if (!heap->spare)
        heap->spare = region_new(heap);
}

char* heap_carve_locked(t_memoryheap* heap, long rounded)
{
    if (heap->end - heap->current >= rounded) {
        char* out = heap->current;
        heap->current += rounded;
        return out;
    }
    return nullptr;
}

}  // namespace

extern "C" t_memoryheap* memoryheap_new(long regionsize, long granule, long classcount, long shift)
{
    // Free blocks are linked through their first word, and every size served
    // must fit a fresh region.
    if (shift < 0 || shift > 20 || granule != (1L << shift) ||
        granule < static_cast<long>(sizeof(void*)) || classcount <= 0 ||
        regionsize < granule * classcount)
        return nullptr;
    auto* heap = reinterpret_cast<t_memoryheap*>(sysmem_newptrclear(sizeof(t_memoryheap)));
    if (!heap)
        return nullptr;
    new (&heap->got) std::atomic<long>(0);
    new (&heap->freed) std::atomic<long>(0);
    heap->regionsize = regionsize;
    heap->granule = granule;
    heap->classcount = classcount;
    heap->shift = shift;
    heap->freelists = reinterpret_cast<void**>(
        sysmem_newptrclear(sizeof(void*) * static_cast<unsigned long>(classcount)));
    char* first = heap->freelists ? region_new(heap) : nullptr;
    if (!first) {
        memoryheap_dispose(heap);
        return nullptr;
    }
    region_use(heap, first);
    return heap;
}

extern "C" void* memoryheap_getbytes(t_memoryheap* heap, long size)
{
    // A block of no bytes would be handed out twice from the same spot.
    if (!heap || size <= 0 || size > LONG_MAX - heap->granule)
        return nullptr;
    long rounded = heap_round(heap, size);
    heap->got.fetch_add(rounded, std::memory_order_relaxed);
    if (rounded >= heap_largest(heap))
        return sysmem_newptr(static_cast<unsigned long>(rounded));

    void* out = nullptr;
    bool low = false;
    heap_lock();
    void*& head = heap->freelists[rounded >> heap->shift];
    if (head) {
        out = head;
        std::memcpy(&head, out, sizeof head);
    } else {
        if (!heap->spare)
            heap_poll_locked(heap);
        if (!heap->spare && heap->lowwater - heap->current < rounded)
            low = true;
        out = heap_carve_locked(heap, rounded);
        if (!out && heap->spare) {
            // The rest of the old region is abandoned; its blocks stay live.
            region_use(heap, heap->spare);
            heap->spare = nullptr;
            heap_poll_locked(heap);
            out = heap_carve_locked(heap, rounded);
        }
    }
    heap_unlock();
    // Posted outside the lock: posting may take memory itself.
    if (low) {
        g_kiv_memislow.store(true);
        if (app_hooks::kiv_debugsetting())
            post("setting g_kiv_memislow");
    }
    return out;
}

extern "C" void memoryheap_freebytes(t_memoryheap* heap, void* ptr, long size)
{
    if (!heap || !ptr || size <= 0 || size > LONG_MAX - heap->granule)
        return;
    long rounded = heap_round(heap, size);
    heap->freed.fetch_add(rounded, std::memory_order_relaxed);
    if (rounded >= heap_largest(heap)) {
        sysmem_freeptr(ptr);
        return;
    }
    heap_lock();
    void*& head = heap->freelists[rounded >> heap->shift];
    std::memcpy(ptr, &head, sizeof head);
    head = ptr;
    heap_unlock();
}

extern "C" void memoryheap_poll(t_memoryheap* heap)
{
    if (!heap)
        return;
    heap_lock();
    heap_poll_locked(heap);
    heap_unlock();
}

extern "C" long memoryheap_total(t_memoryheap* heap)
{
    if (!heap)
        return 0;
    long total = 0;
    heap_lock();
    for (long c = 0; c < heap->classcount; ++c) {
        for (void* b = heap->freelists[c]; b; std::memcpy(&b, b, sizeof b))
            total += c * heap->granule;
    }
    heap_unlock();
    return total;
}

extern "C" void memoryheap_dispose(t_memoryheap* heap)
{
    if (!heap)
        return;
    for (region_link* r = heap->regions; r;) {
        region_link* next = r->next;
        sysmem_freeptr(r->raw);
        sysmem_freeptr(r);
        r = next;
    }
    sysmem_freeptr(heap->freelists);
    sysmem_freeptr(heap);
}

extern "C" long freelist_total(void)
{
    return memoryheap_total(s_util_heap_kiv_mem) + memoryheap_total(s_util_heap_kiv_16mem);
}

extern "C" char* getbytes16(long size)
{
    return static_cast<char*>(memoryheap_getbytes(s_util_heap_kiv_16mem, size));
}

extern "C" void freebytes16(void* ptr, long size)
{
    memoryheap_freebytes(s_util_heap_kiv_16mem, ptr, size);
}

extern "C" void utils_init(void)
{
    // The system allocator keeps small freed chunks unmerged ("fast bins")
    // and merges them all later, in one pass that touches each again when it
    // is long out of the cache. Freeing a loaded patcher's hundreds of
    // thousands of small blocks made that pass half of what reading a patcher
    // cost; merged at once, while they are still in the cache, they cost a
    // fraction. The per-thread cache of recent chunks still serves the
    // short-lived ones.
    mallopt(M_MXFAST, 0);
    if (!s_util_heap_kiv_mem)
        s_util_heap_kiv_mem = memoryheap_new(262144, 8, 2048, 3);
    if (!s_util_heap_kiv_16mem)
        s_util_heap_kiv_16mem = memoryheap_new(32768, 16, 512, 4);
    s_willfree = gensym("willfree");
}

namespace {

// When the release was last asked for; the tick serves it once the program
// has gone a second without another request, so a load followed by its
// window's first paints, or a run of closes, gives back once, after the last
// of them, and a burst of frees costs no trim each.
std::atomic<unsigned long> s_release_asked{0};
std::atomic<double> s_release_asked_at{0.0};  // the same on the host clock, for the tick's sleep
std::atomic<bool> s_release_pending{false};
constexpr unsigned long kReleaseQuietMs = 1000;

}  // namespace

extern "C" void sysmem_release_idle_memory(void)
{
    sysmem_arena_spares_release();
    // Freed pages inside the heap, not only at its top: a closed patcher's
    // blocks lie everywhere between what stays.
    malloc_trim(0);
}

extern "C" void sysmem_release_when_quiet(void)
{
    s_release_asked.store(app_hooks::systime_ms());
    s_release_asked_at.store(systimer_gettime());
    s_release_pending.store(true);
    sched_wakemain();
}

extern "C" double utils_nextdue(double now)
{
    for (t_memoryheap* heap : {s_util_heap_kiv_mem, s_util_heap_kiv_16mem}) {
        if (!heap)
            continue;
        heap_lock();
        bool spare = heap->spare != nullptr;
        heap_unlock();
        if (!spare)
            return now;
    }
    if (!s_release_pending.load())
        return INFINITY;
    return std::fmax(now, s_release_asked_at.load() + (double)kReleaseQuietMs);
}

extern "C" void utils_poll(void)
{
    memoryheap_poll(s_util_heap_kiv_mem);
    memoryheap_poll(s_util_heap_kiv_16mem);
    if (s_release_pending.load(std::memory_order_relaxed) &&
        app_hooks::systime_ms() - s_release_asked.load() >= kReleaseQuietMs &&
        s_release_pending.exchange(false))
        sysmem_release_idle_memory();
}

namespace {

void heap_report(const char* name, const t_memoryheap* heap)
{
    long got = heap ? heap->got.load() : 0;
    long freed = heap ? heap->freed.load() : 0;
    post("%s: gb %ld, fb %ld", name, got, freed);
}

}  // namespace

extern "C" void utils_report(void)
{
    heap_report("s_util_heap_kiv_mem", s_util_heap_kiv_mem);
    heap_report("s_util_heap_kiv_16mem", s_util_heap_kiv_16mem);
}

extern "C" void utils_resetcount(void)
{
    for (t_memoryheap* heap : {s_util_heap_kiv_mem, s_util_heap_kiv_16mem}) {
        if (heap) {
            heap->got.store(0);
            heap->freed.store(0);
        }
    }
}

extern "C" void utils_free(void)
{
    memoryheap_dispose(s_util_heap_kiv_mem);
    memoryheap_dispose(s_util_heap_kiv_16mem);
    s_util_heap_kiv_mem = nullptr;
    s_util_heap_kiv_16mem = nullptr;
}
