// memory_blocks.cpp: plain blocks with their guard footer, the page-aligned
// debugging mode, guard-page blocks and page protection. Every block of the
// system and the plug-ins starts here, so an overrun or a bad pointer stops
// the program at the first size query or free instead of spoiling the heap.

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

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
    char* p = pagealign_wanted() ? pagealign_new(size) : plain_new(size);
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
    else
        plain_free(static_cast<char*>(ptr));
    return 0;
}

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
    char* start;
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
