// memory_internal.h: kernel-internal memory functions: guard-page blocks,
// the small-block heaps and the start-up and tick hooks.
#pragma once

#include <atomic>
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
void utils_report(void);
void utils_resetcount(void);
void utils_free(void);

// Switches the page-aligned debugging mode (the application's
// "setmempagealign" message); creates its table on first use.
void sysmem_setpagealign(long on);

}  // extern "C"

// Set when memory could only be had at a second try; loading code reads and
// clears it.
extern std::atomic<bool> g_kiv_memislow;
