// sysfile.cpp: file handles over open descriptors, windows of them, and
// blocks of memory (relocatable handles and plain pointers) that read and
// write like files; text files with line-break and character-set conversion.

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_platform.h"
#include "files/sysfile_internal.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "object/charset_internal.h"

namespace {

constexpr uint32_t kMemoryFlags = SYSFILE_FLAG_MEMHANDLE | SYSFILE_FLAG_MEMPTR | SYSFILE_FLAG_RESOURCE;
// The memory flags a caller may choose; the rest describe what the handle is.
constexpr long kCallerMemoryFlags =
    SYSFILE_FLAG_WRITABLE | SYSFILE_FLAG_GROWABLE | SYSFILE_FLAG_FREEONCLOSE | SYSFILE_FLAG_LEAVE;
// One system read or write moves at most this many bytes.
constexpr uint64_t kMaxTransfer = 4294967295ULL;
constexpr long kPieceSize = 4096;
constexpr long kTextBufferSize = 8192;

// What a pointer handle's memory field points at: the data pointer first, so
// that *fh_mem is the data for either kind of memory. The capacity stands in
// for a handle's allocated size.
struct ptr_holder {
    char* data;
    long capacity;
};

bool is_memory(const filehandle* fh) { return (fh->fh_flags & kMemoryFlags) != 0; }

bool is_window(const filehandle* fh) { return (fh->fh_flags & SYSFILE_FLAG_WINDOW) != 0; }

char* mem_data(const filehandle* fh) { return fh->fh_mem ? *fh->fh_mem : nullptr; }

// What the memory holds, whatever the handle's size field says.
long mem_capacity(const filehandle* fh)
{
    if (!fh->fh_mem)
        return 0;
    if (fh->fh_flags & SYSFILE_FLAG_MEMPTR)
        return reinterpret_cast<ptr_holder*>(fh->fh_mem)->capacity;
    return sysmem_handlesize(fh->fh_mem);
}

filehandle* filehandle_new(void)
{
    return reinterpret_cast<filehandle*>(sysmem_newptrclear(sizeof(filehandle)));
}

// Reads until the count is done or the file ends: -39 when it ended first.
t_kiv_err fd_read(int fd, char* buf, long* count, bool nocache)
{
    uint64_t want = (uint64_t)*count < kMaxTransfer ? (uint64_t)*count : kMaxTransfer;
    off_t start = nocache ? lseek(fd, 0, SEEK_CUR) : 0;
    uint64_t got = 0;
    t_kiv_err err = 0;
    while (got < want) {
        ssize_t n = read(fd, buf + got, (size_t)(want - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = file_platform_errcode(errno);
            break;
        }
        if (n == 0) {
            err = FILE_ERR_EOF;
            break;
        }
        got += (uint64_t)n;
    }
    if (nocache && start >= 0 && got)
        posix_fadvise(fd, start, (off_t)got, POSIX_FADV_DONTNEED);
    *count = (long)got;
    return err;
}

// Writes the whole count; a write the system cut short is an error too, so
// a caller never takes a partial write for a complete one.
t_kiv_err fd_write(int fd, const char* data, long* count, bool nocache)
{
    uint64_t want = (uint64_t)*count < kMaxTransfer ? (uint64_t)*count : kMaxTransfer;
    off_t start = nocache ? lseek(fd, 0, SEEK_CUR) : 0;
    uint64_t put = 0;
    t_kiv_err err = 0;
    while (put < want) {
        ssize_t n = write(fd, data + put, (size_t)(want - put));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? file_platform_errcode(errno) : (short)FILE_ERR_IO;
            break;
        }
        put += (uint64_t)n;
    }
    if (nocache && start >= 0 && put) {
        // Written pages can be dropped only once they have reached the disk.
        fdatasync(fd);
        posix_fadvise(fd, start, (off_t)put, POSIX_FADV_DONTNEED);
    }
    *count = (long)put;
    return err;
}

t_kiv_err mem_read(filehandle* fh, long* count, void* buf)
{
    long avail = fh->fh_size - fh->fh_position;
    long n = *count < avail ? *count : avail;
    if (n < 0)
        n = 0;
    char* data = mem_data(fh);
    if (n > 0 && data)
        memcpy(buf, data + fh->fh_windowoffset + fh->fh_position, (size_t)n);
    else
        n = 0;
    fh->fh_position += n;
    *count = n;
    return 0;
}

// A window of a file reads only inside the window: -39 once at its end.
t_kiv_err window_read(filehandle* fh, long* count, void* buf, bool nocache)
{
    off_t cur = lseek(fh->fh_refnum, 0, SEEK_CUR);
    if (cur < 0) {
        *count = 0;
        return file_platform_errcode(errno);
    }
    int64_t end = (int64_t)fh->fh_windowoffset + fh->fh_size;
    if (cur >= end) {
        *count = 0;
        return FILE_ERR_EOF;
    }
    if (*count > end - cur)
        *count = (long)(end - cur);
    return fd_read(fh->fh_refnum, (char*)buf, count, nocache);
}

t_kiv_err any_read(filehandle* fh, long* count, void* buf, bool nocache)
{
    if (!fh || !count || *count < 0 || (*count > 0 && !buf))
        return FILE_ERR_PARAM;
    if (is_memory(fh))
        return mem_read(fh, count, buf);
    if (is_window(fh))
        return window_read(fh, count, buf, nocache);
    return fd_read(fh->fh_refnum, (char*)buf, count, nocache);
}

t_kiv_err mem_write(filehandle* fh, long* count, const void* data)
{
    if (!(fh->fh_flags & SYSFILE_FLAG_WRITABLE) || !fh->fh_mem) {
        *count = 0;
        return -1;
    }
    long n = *count;
    bool cut = false;
    if (fh->fh_position + n > fh->fh_size) {
        if (fh->fh_flags & SYSFILE_FLAG_GROWABLE) {
            int64_t newsize = fh->fh_position + n;
            int64_t need = (int64_t)fh->fh_windowoffset + newsize;
            // Twice what is needed, so a run of small writes reallocates rarely.
            if (need > mem_capacity(fh) &&
                ((fh->fh_flags & SYSFILE_FLAG_MEMPTR) || need > LONG_MAX / 2 ||
                 sysmem_resizehandle(fh->fh_mem, (long)(need * 2)) != 0)) {
                *count = 0;
                return -1;
            }
            fh->fh_size = newsize;
        } else {
            n = (long)(fh->fh_size - fh->fh_position);
            cut = true;
        }
    }
    if (n > 0)
        memcpy(mem_data(fh) + fh->fh_windowoffset + fh->fh_position, data, (size_t)n);
    fh->fh_position += n;
    *count = n;
    // What did not fit is lost to the caller: that is a failed write.
    return cut ? -1 : 0;
}

t_kiv_err any_write(filehandle* fh, long* count, const void* data, bool nocache)
{
    if (!fh || !count || *count < 0 || (*count > 0 && !data))
        return FILE_ERR_PARAM;
    if (is_memory(fh)) {
        if (nocache) {
            *count = 0;
            return -1;
        }
        return mem_write(fh, count, data);
    }
    if (is_window(fh)) {
        *count = 0;
        return -1;
    }
    return fd_write(fh->fh_refnum, (const char*)data, count, nocache);
}

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The line break the text flags choose: the first of native, CR, CR LF, LF.
const char* text_linebreak(long flags)
{
    if (flags & SYSFILE_TEXT_NATIVE)
        return "\n";
    if (flags & SYSFILE_TEXT_CR)
        return "\r";
    if (flags & SYSFILE_TEXT_CRLF)
        return "\r\n";
    return "\n";
}

// Turns every CR LF, lone CR and lone LF of in into brk; out may be null to
// count. The length of the result.
long text_convertbreaks(const char* in, long size, const char* brk, char* out)
{
    long brklen = (long)strlen(brk), n = 0;
    for (long i = 0; i < size; i++) {
        char c = in[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < size && in[i + 1] == '\n')
                i++;
            if (out)
                memcpy(out + n, brk, (size_t)brklen);
            n += brklen;
        } else {
            if (out)
                out[n] = c;
            n++;
        }
    }
    return n;
}

// Reads from the current position into h: the amount asked for, or with
// whole set everything up to the end in pieces. The bytes read, or -1.
long text_readraw(filehandle* fh, t_handle h, long amount, bool whole)
{
    if (!whole) {
        if (sysmem_resizehandle(h, amount))
            return -1;
        long n = amount;
        t_kiv_err err = n ? sysfile_read(fh, &n, *h) : 0;
        if (err && err != FILE_ERR_EOF)
            return -1;
        return n;
    }
    char piece[kPieceSize];
    long used = 0;
    for (;;) {
        long n = kPieceSize;
        t_kiv_err err = sysfile_read(fh, &n, piece);
        if (n > 0) {
            long have = sysmem_handlesize(h);
            if (used + n > have) {
                long grown = have * 2 > used + n + 32 ? have * 2 : used + n + 32;
                if (sysmem_resizehandle(h, grown))
                    return -1;
            }
            memcpy(*h + used, piece, (size_t)n);
            used += n;
        }
        if (err && err != FILE_ERR_EOF)
            return -1;
        if (n <= 0 || err)
            break;
    }
    return used;
}

// Converts the first size bytes of h to UTF-8 when they are in another
// character set, then drops a UTF-8 byte-order mark. The new size, or -1.
long text_toutf8(t_handle h, long size)
{
    if (size <= 0)
        return size;
    t_symbol* utf8 = gensym("utf-8");
    t_symbol* from = charset_whichencoding(*h, size, nullptr);
    if (from != utf8) {
        charset_init();
        void* conv = object_new(gensym("nobox"), gensym("charset_converter"), from, utf8);
        if (!conv)
            return -1;
        char* out = nullptr;
        long outsize = 0;
        auto err = (t_kiv_err)(intptr_t)object_method(conv, gensym("convert"), *h, size, &out, &outsize);
        object_free(conv);
        if (err || !out)
            return -1;
        if (sysmem_resizehandle(h, outsize)) {
            sysmem_freeptr(out);
            return -1;
        }
        memcpy(*h, out, (size_t)outsize);
        sysmem_freeptr(out);
        size = outsize;
    }
    if (size >= 3 && (unsigned char)(*h)[0] == 0xEF && (unsigned char)(*h)[1] == 0xBB &&
        (unsigned char)(*h)[2] == 0xBF) {
        memmove(*h, *h + 3, (size_t)(size - 3));
        size -= 3;
    }
    return size;
}

// Line breaks after the character set is known: in UTF-16 a CR or LF byte
// is half of a unit, and converting bytes there would break the text.
long text_setbreaks(t_handle h, long size, const char* brk)
{
    long outsize = text_convertbreaks(*h, size, brk, nullptr);
    if (size == 0)
        return 0;
    char* copy = sysmem_newptr((unsigned long)size);
    if (!copy)
        return -1;
    memcpy(copy, *h, (size_t)size);
    if (sysmem_resizehandle(h, outsize)) {
        sysmem_freeptr(copy);
        return -1;
    }
    text_convertbreaks(copy, size, brk, *h);
    sysmem_freeptr(copy);
    return outsize;
}

t_kiv_err text_read(filehandle* fh, t_handle h, long maxlen, long flags)
{
    long size = 0;
    if (sysfile_geteof(fh, &size))
        return -1;
    bool breaks = (flags & SYSFILE_TEXT_LINEBREAKS) != 0;
    long amount = maxlen > 0 && maxlen < size ? maxlen : size;
    long used = text_readraw(fh, h, amount, breaks);
    if (used >= 0 && !(flags & SYSFILE_TEXT_KEEPCHARSET))
        used = text_toutf8(h, used);
    if (used >= 0 && breaks)
        used = text_setbreaks(h, used, text_linebreak(flags));
    if (used < 0)
        return -1;
    bool terminate = (flags & SYSFILE_TEXT_TERMINATE) != 0;
    if (sysmem_resizehandle(h, used + (terminate ? 1 : 0)))
        return -1;
    if (terminate)
        (*h)[used] = 0;
    return 0;
}

// Writes the buffered bytes; -1 unless every byte went out.
t_kiv_err text_flush(filehandle* fh, const char* buf, long n)
{
    long count = n;
    if (n == 0)
        return 0;
    return sysfile_write(fh, &count, buf) || count != n ? -1 : 0;
}

t_kiv_err text_write(filehandle* fh, const char* text, long size, long flags)
{
    if (!flags)
        return text_flush(fh, text, size);
    const char* brk = text_linebreak(flags);
    long brklen = (long)strlen(brk);
    char buf[kTextBufferSize];
    long n = 0;
    for (long i = 0; i < size; i++) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < size && text[i + 1] == '\n')
                i++;
            memcpy(buf + n, brk, (size_t)brklen);
            n += brklen;
        } else {
            buf[n++] = c;
        }
        if (n >= kPieceSize) {
            if (text_flush(fh, buf, n))
                return -1;
            n = 0;
        }
    }
    return text_flush(fh, buf, n);
}

// Reads the whole data from its start into dst, which holds its size.
t_kiv_err whole_read(filehandle* fh, char* dst, long size)
{
    if (t_kiv_err err = sysfile_setpos(fh, SYSFILE_FROMSTART, 0))
        return err;
    long n = size;
    return size ? sysfile_read(fh, &n, dst) : 0;
}

}  // namespace

extern "C" short sysfile_openfd(int fd, t_filehandle* fh)
{
    if (!fh || fd < 0)
        return FILE_ERR_PARAM;
    filehandle* x = filehandle_new();
    if (!x)
        return FILE_ERR_MEMORY;
    x->fh_refnum = fd;
    *fh = x;
    return 0;
}

extern "C" KIV_API t_kiv_err sysfile_openhandle(t_handle h, long flags, t_filehandle* fh)
{
    if (!fh)
        return FILE_ERR_PARAM;
    filehandle* x = filehandle_new();
    if (!x)
        return FILE_ERR_MEMORY;
    x->fh_flags = (uint32_t)((flags & kCallerMemoryFlags) | SYSFILE_FLAG_MEMHANDLE);
    x->fh_size = h ? sysmem_handlesize(h) : 0;
    x->fh_mem = h;
    *fh = x;
    return 0;
}

extern "C" KIV_API t_kiv_err sysfile_openptrsize(t_ptr p, long size, long flags, t_filehandle* fh)
{
    // A plain pointer cannot be moved, so it cannot grow.
    if (!fh || (flags & SYSFILE_FLAG_GROWABLE) || size < 0 || (size > 0 && !p))
        return -1;
    filehandle* x = filehandle_new();
    auto* holder = reinterpret_cast<ptr_holder*>(sysmem_newptrclear(sizeof(ptr_holder)));
    if (!x || !holder) {
        sysmem_freeptr(x);
        sysmem_freeptr(holder);
        return FILE_ERR_MEMORY;
    }
    holder->data = p;
    holder->capacity = size;
    x->fh_flags = (uint32_t)((flags & kCallerMemoryFlags) | SYSFILE_FLAG_MEMPTR);
    x->fh_size = size;
    x->fh_mem = reinterpret_cast<t_handle>(holder);
    *fh = x;
    return 0;
}

extern "C" KIV_API t_kiv_err sysfile_setobject(t_filehandle fh, t_object* owner)
{
    if (!fh)
        return FILE_ERR_PARAM;
    fh->fh_owner = owner;
    return 0;
}

extern "C" KIV_API t_kiv_err sysfile_subfile_64(t_filehandle fh, long long offset, long long size)
{
    if (!fh || offset < 0 || size < 0)
        return FILE_ERR_PARAM;
    // A window of memory must lie inside the memory: reads never leave it.
    if (is_memory(fh) && offset + size > mem_capacity(fh))
        return -1;
    if (!is_memory(fh) && lseek(fh->fh_refnum, (off_t)offset, SEEK_SET) < 0)
        return file_platform_errcode(errno);
    fh->fh_flags |= SYSFILE_FLAG_WINDOW;
    fh->fh_windowoffset = (uint64_t)offset;
    fh->fh_size = size;
    fh->fh_position = 0;
    return 0;
}

extern "C" KIV_API t_kiv_err sysfile_subfile(t_filehandle fh, long offset, long size)
{
    return sysfile_subfile_64(fh, offset, size);
}

extern "C" KIV_API t_kiv_err sysfile_getpos(t_filehandle fh, long* pos)
{
    if (!fh || !pos)
        return FILE_ERR_PARAM;
    if (is_memory(fh)) {
        *pos = (long)fh->fh_position;
        return 0;
    }
    off_t p = lseek(fh->fh_refnum, 0, SEEK_CUR);
    if (p < 0)
        return file_platform_errcode(errno);
    *pos = (long)(p - (is_window(fh) ? (off_t)fh->fh_windowoffset : 0));
    return 0;
}

extern "C" KIV_API t_kiv_err sysfile_setpos(t_filehandle fh, long mode, long pos)
{
    if (!fh)
        return FILE_ERR_PARAM;
    if (mode == SYSFILE_ATMARK)
        return 0;
    if (is_memory(fh) || is_window(fh)) {
        int64_t end = fh->fh_size, cur = 0;
        if (is_memory(fh)) {
            cur = fh->fh_position;
        } else {
            off_t p = lseek(fh->fh_refnum, 0, SEEK_CUR);
            if (p < 0)
                return file_platform_errcode(errno);
            cur = (int64_t)p - (int64_t)fh->fh_windowoffset;
        }
        int64_t to = cur;
        switch (mode) {
        case SYSFILE_FROMSTART: to = clamp64(pos, 0, end); break;
        case SYSFILE_FROMLEOF: to = pos < 0 ? end + pos : end; to = to < 0 ? 0 : to; break;
        case SYSFILE_FROMMARK:
            if (cur >= end)
                return 0;
            to = clamp64(cur + pos, 0, end);
            break;
        default: return 0;
        }
        if (is_memory(fh)) {
            fh->fh_position = to;
            return 0;
        }
        if (lseek(fh->fh_refnum, (off_t)(fh->fh_windowoffset + (uint64_t)to), SEEK_SET) < 0)
            return file_platform_errcode(errno);
        return 0;
    }
    int whence = mode == SYSFILE_FROMLEOF ? SEEK_END : mode == SYSFILE_FROMMARK ? SEEK_CUR : SEEK_SET;
    return lseek(fh->fh_refnum, (off_t)pos, whence) < 0 ? file_platform_errcode(errno) : 0;
}

extern "C" KIV_API t_kiv_err sysfile_geteof(t_filehandle fh, long* length)
{
    if (!length)
        return FILE_ERR_PARAM;
    *length = 0;
    if (!fh)
        return FILE_ERR_PARAM;
    if (is_memory(fh) || is_window(fh)) {
        *length = (long)fh->fh_size;
        return 0;
    }
    struct stat st;
    if (fstat(fh->fh_refnum, &st) != 0)
        return file_platform_errcode(errno);
    *length = (long)st.st_size;
    return 0;
}

extern "C" KIV_API t_kiv_err sysfile_seteof(t_filehandle fh, long length)
{
    if (!fh || length < 0)
        return FILE_ERR_PARAM;
    if (is_memory(fh)) {
        if ((int64_t)fh->fh_windowoffset + length > mem_capacity(fh))
            return -1;
        fh->fh_size = length;
        if (fh->fh_position > length)
            fh->fh_position = length;
        return 0;
    }
    if (is_window(fh))
        return -1;
    return ftruncate(fh->fh_refnum, (off_t)length) == 0 ? 0 : file_platform_errcode(errno);
}

extern "C" KIV_API t_kiv_err sysfile_read(t_filehandle fh, long* count, void* buf)
{
    return any_read(fh, count, buf, false);
}

extern "C" KIV_API t_kiv_err sysfile_write(t_filehandle fh, long* count, const void* data)
{
    return any_write(fh, count, data, false);
}

extern "C" KIV_API t_kiv_err sysfile_readnocache(t_filehandle fh, long* count, void* buf)
{
    return any_read(fh, count, buf, true);
}

extern "C" KIV_API t_kiv_err sysfile_writenocache(t_filehandle fh, long* count, const void* data)
{
    return any_write(fh, count, data, true);
}

extern "C" KIV_API t_kiv_err sysfile_readtextfile(t_filehandle fh, t_handle h, long maxlen, long flags)
{
    if (!fh || !h)
        return -1;
    // Unlocked while it is filled, since a locked handle cannot grow.
    long locked = sysmem_lockhandle(h, 0);
    t_kiv_err err = text_read(fh, h, maxlen, flags);
    sysmem_lockhandle(h, locked);
    return err;
}

extern "C" KIV_API t_kiv_err sysfile_writetextfile(t_filehandle fh, t_handle h, long flags)
{
    if (!fh || !h)
        return 0;
    long locked = sysmem_lockhandle(h, 1);
    long size = sysmem_handlesize(h);
    if (size > 0 && (*h)[size - 1] == 0)
        size--;
    t_kiv_err err = text_write(fh, *h, size, flags);
    sysmem_lockhandle(h, locked);
    if (err)
        return -1;
    // Cut off what an older, longer content left behind; a tail we cannot
    // cut would read as part of the text, so that fails the write too.
    long pos = 0;
    if (sysfile_getpos(fh, &pos) || sysfile_seteof(fh, pos))
        return -1;
    return 0;
}

extern "C" KIV_API t_kiv_err sysfile_readtoptr(t_filehandle fh, char** p)
{
    if (!fh || !p)
        return FILE_ERR_PARAM;
    long size = 0;
    if (t_kiv_err err = sysfile_geteof(fh, &size))
        return err;
    // An empty file still gets a pointer of its own, so the caller can free it.
    char* data = sysmem_newptr((unsigned long)(size > 0 ? size : 1));
    if (!data)
        return -1;
    *p = data;
    return whole_read(fh, data, size);
}

extern "C" KIV_API t_kiv_err sysfile_readtohandle(t_filehandle fh, char*** h)
{
    if (!fh || !h)
        return FILE_ERR_PARAM;
    long size = 0;
    if (t_kiv_err err = sysfile_geteof(fh, &size))
        return err;
    t_handle data = sysmem_newhandle(size);
    if (!data)
        return -1;
    *h = data;
    long locked = sysmem_lockhandle(data, 1);
    t_kiv_err err = whole_read(fh, *data, size);
    sysmem_lockhandle(data, locked);
    return err;
}

extern "C" KIV_API t_kiv_err sysfile_spoolcopy(t_filehandle src, t_filehandle dst, long count)
{
    if (!src || !dst || count < 0)
        return FILE_ERR_PARAM;
    if (count == 0) {
        if (t_kiv_err err = sysfile_geteof(src, &count))
            return err;
    }
    // A failed read or write stops the copy and is reported; the end of the
    // destination is then left where it was, so a target is never cut short
    // by a copy that did not finish.
    char piece[kPieceSize];
    long left = count;
    while (left > 0) {
        long n = left < kPieceSize ? left : kPieceSize;
        t_kiv_err rerr = sysfile_read(src, &n, piece);
        if (n > 0) {
            long w = n;
            t_kiv_err werr = sysfile_write(dst, &w, piece);
            if (werr || w != n)
                return werr ? werr : -1;
            left -= n;
        }
        if (rerr && rerr != FILE_ERR_EOF)
            return rerr;
        if (n <= 0 || rerr)
            break;
    }
    long pos = 0;
    if (t_kiv_err err = sysfile_getpos(dst, &pos))
        return err;
    return sysfile_seteof(dst, pos);
}

extern "C" KIV_API t_kiv_err sysfile_close(t_filehandle fh)
{
    if (!fh)
        return FILE_ERR_PARAM;
    t_kiv_err result = 0;
    uint32_t flags = fh->fh_flags;
    if (is_memory(fh)) {
        bool handle = (flags & SYSFILE_FLAG_MEMHANDLE) != 0;
        if (!(flags & SYSFILE_FLAG_LEAVE) && handle && fh->fh_mem) {
            // A grown handle gives back the spare half it was grown by; a
            // window's bytes past its end are the caller's and stay.
            if ((flags & SYSFILE_FLAG_GROWABLE) && !is_window(fh))
                sysmem_resizehandle(fh->fh_mem, (long)fh->fh_size);
            // No resource manager here: a resource's memory is never freed by us.
            if (!(flags & SYSFILE_FLAG_RESOURCE) && (flags & SYSFILE_FLAG_FREEONCLOSE))
                sysmem_freehandle(fh->fh_mem);
        }
        // The holder is ours whatever the flags say; the pointer stays the caller's.
        if (flags & SYSFILE_FLAG_MEMPTR)
            sysmem_freeptr(fh->fh_mem);
    } else if (!(flags & SYSFILE_FLAG_KEEPREF)) {
        if (close(fh->fh_refnum) != 0 && errno != EINTR)
            result = file_platform_errcode(errno);
        // Resource files do not exist here; such a handle is closed like any
        // other and, as for resource files, answers 0.
        if (flags & SYSFILE_FLAG_RESFILE)
            result = 0;
    }
    if (t_object* owner = fh->fh_owner) {
        // object_method is silent about a missing method; an owner that
        // cannot count its closes is a fault worth telling.
        t_symbol* fclose = gensym("fclose");
        method m = object_getmethod(owner, fclose);
        if (m && m != (method)(void (*)(void))method_false)
            object_method(owner, fclose);
        else
            object_error(owner, "doesn't understand \"%s\"", fclose->name);
    }
    sysmem_freeptr(fh);
    return result;
}
