// memory_internal.h: kernel-internal memory functions: guard-page blocks,
// the small-block heaps and the start-up and tick hooks.
#pragma once

#include <atomic>
#include <cstddef>
#include "kiv/memory.h"

struct t_memoryheap;

extern "C" {

t_ptr sysmem_newptr_protecttail(unsigned long size);
t_ptr sysmem_newptrclear_protecttail(unsigned long size);
long sysmem_freeptr_protecttail(void* ptr);
long sysmem_ptrsize_protecttail(void* ptr);
t_ptr sysmem_resizeptr_protecttail(void* ptr, unsigned long newsize);
t_ptr sysmem_resizeptrclear_protecttail(void* ptr, unsigned long newsize);
long sysmem_protect(void* address, long mode);
long sysmem_getpagesize(void);

void sysmem_hlock(t_handle h);
void sysmem_hunlock(t_handle h);

char* getbytes16(long size);
void freebytes16(void* ptr, long size);

t_memoryheap* memoryheap_new(long regionsize, long granule, long classcount, long shift);
void* memoryheap_getbytes(t_memoryheap* heap, long size);
void memoryheap_freebytes(t_memoryheap* heap, void* ptr, long size);
void memoryheap_poll(t_memoryheap* heap);
long memoryheap_total(t_memoryheap* heap);
void memoryheap_dispose(t_memoryheap* heap);
long freelist_total(void);

void utils_init(void);
void utils_poll(void);
// The host time (ms) at which utils_poll next has work, given the time now:
// now while a heap lacks its spare region, the release's time while one is
// asked for, else +infinity.
double utils_nextdue(double now);
void utils_report(void);
void utils_resetcount(void);
void utils_free(void);

// Switches the page-aligned debugging mode (the application's
// "setmempagealign" message); creates its table on first use.
void sysmem_setpagealign(long on);

// While entered, the thread's small blocks are cut from chunks of the arena;
// each is still freed on its own with sysmem_freeptr, from any thread, and a
// chunk is given back once its last block is. Leave in the reverse order of
// entering; leaving does not free the blocks.
struct kiv_arena {
    void* chunk;
    size_t used;
    kiv_arena* outer;
};
void sysmem_arena_enter(kiv_arena* a);
void sysmem_arena_leave(kiv_arena* a);
// Blocks that outlive what the arena is for (a console line) are made
// between pause and resume.
kiv_arena* sysmem_arena_pause(void);
void sysmem_arena_resume(kiv_arena* a);
// Chunks still held by blocks or arenas, for tests.
long sysmem_arena_chunks(void);
// Gives the emptied chunks kept for the next read back to the allocator;
// answers how many went.
long sysmem_arena_spares_release(void);
// Asks the main thread's tick for sysmem_release_idle_memory once the
// program has gone a second without another such request: after an outermost
// load (whose window paints after it) and after a patcher is freed. Any
// thread may ask.
void sysmem_release_when_quiet(void);
// Gives the read's kept chunks back to the allocator and the allocator's
// free pages back to the system.
void sysmem_release_idle_memory(void);
// Slabs of the small-block cache that hold blocks, live or on a thread's
// free lists, for tests.
long sysmem_cache_slabs(void);
// Whether new small blocks come from the cache (off under AddressSanitizer,
// whose allocator finds more); returns the previous setting. Blocks already
// made are freed the way they were made either way.
long sysmem_cache_use(long on);

}  // extern "C"

// Set when memory could only be had at a second try; loading code reads and
// clears it.
extern std::atomic<bool> g_kiv_memislow;
