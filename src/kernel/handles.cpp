// handles.cpp: relocatable blocks reached through a master pointer, for the
// text and binary data that other modules grow in place. A handle is a
// pointer to its record's first field, the block pointer, so `*h` is the data.

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "kernel/memory_internal.h"
#include "kiv/post.h"

namespace {

// The memory manager's codes, kept because callers test them.
constexpr long kParamErr = -50;
constexpr long kMemFullErr = -108;
constexpr long kNilHandleErr = -109;
constexpr unsigned char kLockedBit = 0x80;

struct handle_record {
    char* data;  // the master pointer
    long size;
    long capacity;
    unsigned char state;
};
static_assert(offsetof(handle_record, data) == 0, "a handle points at its master pointer");

handle_record* handle_rec(t_handle h) { return reinterpret_cast<handle_record*>(h); }

// Moves the data only while unlocked: code that locked a handle holds
// pointers into it, so a locked handle grows only within what it already has.
long handle_setsize(handle_record* r, long newsize)
{
    if (newsize < 0)
        return kParamErr;
    if (newsize <= r->capacity && (r->state & kLockedBit)) {
        r->size = newsize;
        return 0;
    }
    if (r->state & kLockedBit)
        return kMemFullErr;
    // Keep one byte so the master pointer of an empty handle is never null.
    long want = newsize > 0 ? newsize : 1;
    char* moved = static_cast<char*>(std::realloc(r->data, static_cast<size_t>(want)));
    if (!moved)
        return kMemFullErr;
    r->data = moved;
    r->capacity = want;
    r->size = newsize;
    return 0;
}

// Copies of source bytes that lie inside the handle itself, which a resize
// may move or free.
struct source_copy {
    const char* bytes;
    char* owned;
};

bool source_take(handle_record* r, const void* src, size_t len, source_copy* out)
{
    const char* s = static_cast<const char*>(src);
    out->bytes = s;
    out->owned = nullptr;
    if (s >= r->data && s < r->data + r->capacity) {
        out->owned = static_cast<char*>(std::malloc(len ? len : 1));
        if (!out->owned)
            return false;
        std::memcpy(out->owned, s, len);
        out->bytes = out->owned;
    }
    return true;
}

// Grows the handle by len bytes and copies src to offset `at` of the grown
// contents, after moving the bytes from `at` on to make room.
long handle_splice(t_handle h, long at, const void* src, size_t len)
{
    handle_record* r = handle_rec(h);
    long old = r->size;
    if (len > static_cast<size_t>(LONG_MAX - old))
        return kMemFullErr;
    source_copy copy;
    if (!source_take(r, src, len, &copy))
        return kMemFullErr;
    long err = sysmem_resizehandle(h, old + static_cast<long>(len));
    if (err == 0) {
        if (at < old)
            std::memmove(r->data + at + len, r->data + at, static_cast<size_t>(old - at));
        std::memcpy(r->data + at, copy.bytes, len);
    }
    std::free(copy.owned);
    return err;
}

}  // namespace

extern "C" KIV_API t_handle sysmem_newhandle(long size)
{
    if (size < 0)
        return nullptr;
    auto* r = static_cast<handle_record*>(std::malloc(sizeof(handle_record)));
    if (!r)
        return nullptr;
    r->data = nullptr;
    r->size = 0;
    r->capacity = 0;
    r->state = 0;
    if (handle_setsize(r, size) != 0) {
        std::free(r);
        return nullptr;
    }
    t_handle h = &r->data;
    long got = sysmem_handlesize(h);
    if (got != size)
        cpost("sysmem_newhandle: allocsize %lld is not equal to requested size %lld\n",
              static_cast<long long>(got), static_cast<long long>(size));
    return h;
}

extern "C" KIV_API t_handle sysmem_newhandleclear(unsigned long size)
{
    if (size > static_cast<unsigned long>(LONG_MAX))
        return nullptr;
    t_handle h = sysmem_newhandle(static_cast<long>(size));
    if (h) {
        sysmem_hlock(h);
        std::memset(*h, 0, size);
        sysmem_hunlock(h);
    }
    return h;
}

extern "C" KIV_API void sysmem_freehandle(t_handle h)
{
    if (!h)
        return;
    handle_record* r = handle_rec(h);
    std::free(r->data);
    std::free(r);
}

extern "C" KIV_API long sysmem_handlesize(t_handle h) { return h ? handle_rec(h)->size : 0; }

extern "C" KIV_API long sysmem_resizehandle(t_handle h, long newsize)
{
    if (!h)
        return kNilHandleErr;
    long err = handle_setsize(handle_rec(h), newsize);
    if (err == 0) {
        long got = sysmem_handlesize(h);
        if (got != newsize)
            cpost("sysmem_resizehandle: allocsize %lld is not equal to requested size %lld\n",
                  static_cast<long long>(got), static_cast<long long>(newsize));
    }
    return err;
}

extern "C" KIV_API long sysmem_lockhandle(t_handle h, long lock)
{
    if (!h)
        return 0;
    handle_record* r = handle_rec(h);
    long was = r->state & kLockedBit;
    if (lock)
        r->state |= kLockedBit;
    else
        r->state &= static_cast<unsigned char>(~kLockedBit);
    return was;
}

extern "C" void sysmem_hlock(t_handle h) { sysmem_lockhandle(h, 1); }

extern "C" void sysmem_hunlock(t_handle h) { sysmem_lockhandle(h, 0); }

extern "C" KIV_API long sysmem_nullterminatehandle(t_handle h)
{
    if (!h)
        return -1;
    long size = sysmem_handlesize(h);
    if (size > 0 && (*h)[size - 1] == 0)
        return 0;
    // Without the extra byte there is nowhere to put the 0.
    if (sysmem_resizehandle(h, size + 1) != 0)
        return -1;
    (*h)[size] = 0;
    return 0;
}

extern "C" KIV_API long sysmem_appendtextptrtohand(const char* text, t_handle h)
{
    if (!text || !h)
        return -1;
    long size = sysmem_handlesize(h);
    // Overwriting a final 0 lets repeated appends build one terminated string.
    // The text goes in front of that 0, which moves to the new end.
    if (size > 0 && (*h)[size - 1] == 0)
        return handle_splice(h, size - 1, text, std::strlen(text));
    return handle_splice(h, size, text, std::strlen(text) + 1);
}

extern "C" KIV_API long sysmem_ptrandhand(const void* p, t_handle h, long size)
{
    if (!p || !h || size <= 0)
        return -1;
    return handle_splice(h, sysmem_handlesize(h), p, static_cast<size_t>(size));
}

extern "C" KIV_API long sysmem_ptrbeforehand(const void* p, t_handle h, unsigned long size)
{
    if (!p || !h)
        return -1;
    return handle_splice(h, 0, p, size);
}

extern "C" KIV_API t_handle newhandle(long size) { return sysmem_newhandle(size); }

extern "C" KIV_API void disposhandle(t_handle h) { sysmem_freehandle(h); }

extern "C" KIV_API long growhandle(t_handle h, long size)
{
    return sysmem_resizehandle(h, size) == 0 ? 0 : -1;
}
