// kist_pool.cpp: the blocks a collection's elements live in. Small elements
// are carved from chunks the collection owns, each on whole cache lines,
// so that a lookup reads one line and a dump walks memory in the order the
// elements were stored; the chunks are freed with the collection, or as
// soon as it holds nothing.

#include "kist.h"

#include <cstddef>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KPOOL_ASAN 1
#endif
#endif
#if !defined(KPOOL_ASAN) && defined(__SANITIZE_ADDRESS__)
#define KPOOL_ASAN 1
#endif

#ifdef KPOOL_ASAN
#include <sanitizer/asan_interface.h>
// A block on a free list or not yet carved stays poisoned, so that reading
// an element after it is freed is still caught, as it is for heap blocks.
#define KPOOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define KPOOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define KPOOL_POISON(p, n) ((void)(p), (void)(n))
#define KPOOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

const size_t kLine = 64;
// Chunks double from small, so that the many collections holding a few
// elements stay small, up to a size that keeps a chunk one allocation.
const size_t kFirstChunk = 1024;
const size_t kLargestChunk = 256 * 1024;

// A chunk starts with the chunk made before it and its own size.
struct ChunkHead {
    void* previous;
    size_t size;
};

size_t lines_for(long count)
{
    size_t bytes = offsetof(t_kelem, atoms) + (size_t)(count > 0 ? count : 1) * sizeof(t_atom);
    return (bytes + kLine - 1) / kLine;
}

bool kpool_chunk_new(t_kpool* p, size_t lines)
{
    size_t size = p->chunk_bytes ? p->chunk_bytes * 2 : kFirstChunk;
    if (size > kLargestChunk)
        size = kLargestChunk;
    while (size < sizeof(ChunkHead) + kLine + lines * kLine)
        size *= 2;
    auto* raw = (char*)sysmem_newptr((unsigned long)size);
    if (!raw)
        return false;
    p->chunk_bytes = size;
    ((ChunkHead*)raw)->previous = p->chunks;
    ((ChunkHead*)raw)->size = size;
    p->chunks = raw;
    uintptr_t start = ((uintptr_t)raw + sizeof(ChunkHead) + kLine - 1) & ~(uintptr_t)(kLine - 1);
    p->cur = (char*)start;
    p->end = p->cur + (size - (size_t)(p->cur - raw)) / kLine * kLine;
    KPOOL_POISON(p->cur, (size_t)(p->end - p->cur));
    return true;
}

}  // namespace

t_kelem* kpool_alloc(t_kpool* p, long count)
{
    size_t lines = lines_for(count);
    if (lines > KPOOL_CLASSES)
        return (t_kelem*)sysmem_newptr((unsigned long)(offsetof(t_kelem, atoms) +
                                                       (size_t)(count > 0 ? count : 1) * sizeof(t_atom)));
    t_kelem*& free_list = p->free[lines - 1];
    char* block;
    if (free_list) {
        block = (char*)free_list;
        KPOOL_UNPOISON(block, sizeof(t_kelem*));
        free_list = *(t_kelem**)block;
    } else {
        if ((size_t)(p->end - p->cur) < lines * kLine && !kpool_chunk_new(p, lines))
            return nullptr;
        block = p->cur;
        p->cur += lines * kLine;
    }
    KPOOL_UNPOISON(block, lines * kLine);
    return (t_kelem*)block;
}

void kpool_free(t_kpool* p, t_kelem* e)
{
    size_t lines = lines_for((long)e->count);
    if (lines > KPOOL_CLASSES) {
        sysmem_freeptr(e);
        return;
    }
    t_kelem*& free_list = p->free[lines - 1];
    *(t_kelem**)e = free_list;
    free_list = e;
    KPOOL_POISON(e, lines * kLine);
}

void kpool_release(t_kpool* p)
{
    void* chunk = p->chunks;
    while (chunk) {
        void* previous = ((ChunkHead*)chunk)->previous;
        // Unpoisoned whole: the allocator reads and writes the block's edges.
        KPOOL_UNPOISON(chunk, ((ChunkHead*)chunk)->size);
        sysmem_freeptr(chunk);
        chunk = previous;
    }
    *p = t_kpool{};
}
