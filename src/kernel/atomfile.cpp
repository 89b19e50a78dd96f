// atomfile.cpp: the binary atom file ('kivb': a little-endian header, then one
// tagged record per atom, symbols named once and then referred to by number)
// and toolfile, the buffered byte stream over a file or a block of memory.

#include "kiv/atomfile.h"
#include "kernel/atomfile_internal.h"
#include "kernel/loader_hooks.h"

#include "files/file_platform.h"
#include "files/fileref_internal.h"
#include "kernel/dispatch_internal.h"
#include "kernel/post_internal.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "object/charset_internal.h"
#include "platform/printable.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Size of the buffer inside each stream, and so of one refill from a file and of one drain to it.
const long k_bufsize = 512;
// The reader's symbol array grows by this many entries; bf_getatom relies on its length being a
// whole multiple of it.
const long k_symchunk = 1024;
const long k_symbuckets = 1024;
// Longest name bf_getsym keeps, in bytes without the terminator.
const long k_maxname = 4095;

}  // namespace

// One structure serves four uses: reading or writing, over a file or over memory. A memory reader
// points cursor and readend straight into the locked handle, while the other three go through
// buffer. A writer passes buffer on when it fills, when it is flushed or sought, and when the
// stream is freed.
struct _toolfile {
    t_object ob;
    // Null for a memory stream, and again once toolfile_burp has taken the contents into memory.
    t_filehandle file;
    // Set once a read finds no more bytes; toolfile_getc then returns -1 until toolfile_seek
    // clears it.
    short atend;
    short writing;
    short path;
    // The next byte to hand out when reading, or the next free place in buffer when writing.
    unsigned char* cursor;
    unsigned char* readend;
    unsigned char* writeend;
    unsigned char buffer[k_bufsize];
    // Stays set after a failed drain, since neither a later drain nor a seek clears it, so one
    // toolfile_error call at the end reports any earlier failure.
    short writeerr;
    short readerr;
    t_handle memdata;
    // What sysmem_lockhandle returned when the stream locked the handle; toolfile_free passes it
    // back for a handle the stream does not own.
    short lockstate;
    short frommemory;
    t_atom_long header;
    // Data read in by toolfile_burp belongs to the stream, unlike a caller's handle.
    short ownsdata;
};

// Error of the latest failed open or create, or the result of the latest bs_quit, which sets it to
// 0 on success.
short g_kiv_file_error = 0;

namespace {

t_class* s_toolfile_class = nullptr;

// Reader state: one binary read at a time, on the main thread.
t_toolfile* s_binbuf_toolfile = nullptr;
// The open argument of the current read; while it is 0, bf_getatom refuses to read.
long s_binbuf_binary = 0;
// Symbols in the order their names came up in the data, so that a record's number is an index
// here.
t_symbol** s_binbuf_insyms = nullptr;
long s_binbuf_symcount = 0;
// Set when a record ends inside its own bytes, so a cut file ends the list
// instead of yielding a number made of missing bytes.
bool s_binbuf_truncated = false;

// Writer state: one binary write at a time.
struct t_symentry {
    t_symbol* sym;
    long number;
    t_symentry* next;
};
t_toolfile* s_binbuf_outfile = nullptr;
t_symentry** s_binbuf_symtab = nullptr;
// The number the next new symbol gets; it has to run 0, 1, 2 without gaps, because the reader
// recognises a new name by its number.
long s_binbuf_symnext = 0;
// Side result of bs_index, overwritten by each call, so it must be read before the next one.
bool s_binbuf_symwasnew = false;
bool s_binbuf_iswriting = false;
// Full paths, so they take the path layer's length rather than a file name's.
char s_binbuf_filename[2048];
// The content of a binary write to a file, until it replaces the file.
t_handle s_binbuf_outmem = nullptr;
short s_binbuf_writingvol = 0;

t_toolfile* toolfile_alloc(void)
{
    toolfile_initclass();
    auto* t = (t_toolfile*)object_alloc(s_toolfile_class);
    if (!t)
        return nullptr;
    t->file = nullptr;
    t->atend = t->writing = t->path = 0;
    // With cursor equal to readend the buffer counts as empty, so the first toolfile_getc on a
    // file refills it.
    t->cursor = t->readend = t->buffer;
    t->writeend = t->buffer + k_bufsize;
    t->writeerr = t->readerr = 0;
    t->memdata = nullptr;
    t->lockstate = t->frommemory = t->ownsdata = 0;
    t->header = 0;
    return t;
}

// Writes the bytes between the buffer start and the cursor: 0 or -1.
short toolfile_drain(t_toolfile* t)
{
    // The cursor goes back to the start before the write is tried, so the buffer is empty
    // afterwards whether or not the write works.
    long n = (long)(t->cursor - t->buffer);
    t->cursor = t->buffer;
    if (n <= 0)
        return 0;
    if (t->frommemory) {
        if (!t->memdata || sysmem_ptrandhand(t->buffer, t->memdata, n))
            return t->writeerr = -1;
        return 0;
    }
    long count = n;
    // A short write counts as a failure even when no error is returned.
    if (!t->file || sysfile_write(t->file, &count, t->buffer) || count != n)
        return t->writeerr = -1;
    return 0;
}

// Reads a count of values of the given width, in the given byte order.
template <typename T>
long toolfile_readvalues(t_toolfile* t, T* buf, long count, bool bigendian)
{
    long done = 0;
    for (; done < count; done++) {
        uint32_t v = 0;
        for (size_t i = 0; i < sizeof(T); i++) {
            long c = toolfile_getc(t);
            if (c < 0)
                return done;
            if (bigendian)
                v = (v << 8) | (uint32_t)c;
            else
                v |= (uint32_t)c << (8 * i);
        }
        buf[done] = (T)v;
    }
    return done;
}

// Multiplies by 33 and adds each byte, then takes the bucket: "a" gives 5381 * 33 + 97 = 177670,
// which is bucket 518 of 1024.
unsigned symbol_hash(const char* s)
{
    unsigned h = 5381;
    while (*s)
        h = h * 33 + (unsigned char)*s++;
    return h % k_symbuckets;
}

void bs_putbytes(const void* data, long n)
{
    toolfile_fwrite(s_binbuf_outfile, data, n);
}

// The terminating zero is written too, as it is what ends the name for bf_getsym.
void bs_putname(t_symbol* s)
{
    bs_putbytes(s->name, (long)strlen(s->name) + 1);
}

// Mac Roman names of older binary patchers become the UTF-8 symbols used now;
// plain ASCII names are the same in both and skip the converter.
t_symbol* bf_fromroman(t_symbol* s)
{
    for (const char* p = s->name; *p; p++)
        if ((unsigned char)*p >= 0x80) {
            // The whole name is converted at the first byte outside ASCII; if the conversion
            // yields nothing, the symbol is kept as it is.
            t_symbol* r = charset_macromantoutf8_sym(s);
            return r ? r : s;
        }
    return s;
}

// Drops any table left by an earlier read. Numbers are local to one file, so each read must start
// from a count of 0.
bool bf_newsymtable(void)
{
    if (s_binbuf_insyms)
        sysmem_freeptr(s_binbuf_insyms);
    s_binbuf_insyms = (t_symbol**)sysmem_newptr(sizeof(t_symbol*) * k_symchunk);
    s_binbuf_symcount = 0;
    return s_binbuf_insyms != nullptr;
}

// Reads records into a new atom array until the data or a bad tag ends it;
// null when memory runs out.
t_atom* bf_readall(long* count, bool roman)
{
    long cap = 1024, n = 0;
    auto* atoms = (t_atom*)sysmem_newptr(sizeof(t_atom) * cap);
    if (!atoms)
        return nullptr;
    for (;;) {
        if (n == cap) {
            // The old array stays valid when growing fails, so it is freed here before null is
            // returned.
            auto* grown = (t_atom*)sysmem_resizeptr(atoms, sizeof(t_atom) * (cap + 2048));
            if (!grown) {
                sysmem_freeptr(atoms);
                return nullptr;
            }
            atoms = grown;
            cap += 2048;
        }
        // The atom that ends the loop is not counted. A clean end, a bad tag and a truncated
        // record all stop here, and the atoms before them are kept.
        if (bf_getatom(&atoms[n]) || atoms[n].type == A_NOTHING)
            break;
        if (roman && atoms[n].type == A_SYM)
            atoms[n].value.w_sym = bf_fromroman(atoms[n].value.w_sym);
        n++;
    }
    *count = n;
    return atoms;
}

}  // namespace

// ---- byte streams ----

extern "C" void toolfile_initclass(void)
{
    // Can be called any number of times: the class is made once, and a failed attempt leaves the
    // pointer null so that the next call tries again.
    if (s_toolfile_class)
        return;
    t_class* c = class_new("toolfile", nullptr, (method)toolfile_free, sizeof(t_toolfile), 0L, 0);
    if (!c)
        return;
    class_register(gensym("box"), c);
    s_toolfile_class = c;
}

// A stream made for writing is the file itself: its caller writes and seeks
// in it as it goes and flushes it to be read, so it is changed in place. The
// system's own writers of whole files build them in memory instead
// (bf_opentowrite) and put them in place whole.
extern "C" t_toolfile* toolfile_new(const char* name, short path, uint32_t type)
{
    // A type of 0 opens the file for reading; any other value creates it with that type and opens
    // the stream for writing. On failure the result is null, with the error in g_kiv_file_error if
    // the file could not be opened.
    if (!name)
        return nullptr;
    t_filehandle fh = nullptr;
    short err = type ? path_createsysfile(name, path, type, &fh) : path_opensysfile(name, path, &fh, READ_PERM);
    if (err) {
        g_kiv_file_error = err;
        return nullptr;
    }
    // Empties a file that was already there, so no old bytes remain behind a shorter new content.
    if (type)
        sysfile_seteof(fh, 0);
    t_toolfile* t = toolfile_alloc();
    if (!t) {
        sysfile_close(fh);
        return nullptr;
    }
    t->file = fh;
    t->path = path;
    t->writing = type ? 1 : 0;
    return t;
}

// Reads the first size bytes of the handle in place, without copying. The handle must outlive the
// stream and not be resized meanwhile, since cursor and readend point into it. It stays the
// caller's and is unlocked or relocked as before when the stream is freed.
extern "C" t_toolfile* toolfile_fromhandle(t_handle h, long size)
{
    if (!h || size < 0 || size > sysmem_handlesize(h))
        return nullptr;
    t_toolfile* t = toolfile_alloc();
    if (!t)
        return nullptr;
    t->memdata = h;
    t->frommemory = 1;
    t->lockstate = (short)sysmem_lockhandle(h, 1);
    t->cursor = (unsigned char*)*h;
    t->readend = t->cursor + size;
    return t;
}

// Empties the handle and appends to it as the buffer drains. The handle stays the caller's, and
// its contents are complete only after a flush or after the stream is freed.
extern "C" t_toolfile* toolfile_tohandle(t_handle h)
{
    if (!h || sysmem_resizehandle(h, 0))
        return nullptr;
    t_toolfile* t = toolfile_alloc();
    if (!t)
        return nullptr;
    t->memdata = h;
    t->frommemory = 1;
    t->writing = 1;
    return t;
}

// The class's free method, reached through object_free. A writer drains first, but an error at
// that point can no longer be asked for, which is why bf_closewrite flushes and checks before
// freeing. A written handle is left to its owner.
extern "C" void toolfile_free(t_toolfile* t)
{
    if (!t)
        return;
    if (t->writing) {
        toolfile_drain(t);
        if (t->file)
            sysfile_close(t->file);
    } else {
        if (t->memdata) {
            if (t->ownsdata)
                sysmem_freehandle(t->memdata);
            else
                sysmem_lockhandle(t->memdata, t->lockstate);
        }
        if (t->file)
            sysfile_close(t->file);
    }
    t->file = nullptr;
    t->memdata = nullptr;
}

// Moves the rest of a file being read into memory and closes the file; if the size or memory
// cannot be had, the stream goes on reading the file. Only the bytes from the current position on
// are taken, so positions then count from there: after a burp at 100, toolfile_tell starts again
// at 0.
extern "C" void toolfile_burp(t_toolfile* t)
{
    if (!t || t->writing || t->frommemory || !t->file)
        return;
    long pos = toolfile_tell(t), eof = 0;
    if (sysfile_geteof(t->file, &eof) || pos > eof)
        return;
    t_handle h = sysmem_newhandle(eof - pos);
    if (!h)
        return;
    long n = eof - pos;
    // The byte count decides whether the read worked; the error returned by the read itself is not
    // looked at.
    if (sysfile_setpos(t->file, SYSFILE_FROMSTART, pos) || (sysfile_read(t->file, &n, *h), n != eof - pos)) {
        sysmem_freehandle(h);
        return;
    }
    sysfile_close(t->file);
    t->file = nullptr;
    t->lockstate = (short)sysmem_lockhandle(h, 1);
    t->memdata = h;
    t->frommemory = 1;
    t->ownsdata = 1;
    t->cursor = (unsigned char*)*h;
    t->readend = t->cursor + (eof - pos);
    t->atend = t->readerr = 0;
}

// Returns the next byte as 0 to 255, or -1 at the end, on a null stream or on one made for
// writing. Nearly all reading here goes through this call, so the end of data needs handling in
// one place.
extern "C" long toolfile_getc(t_toolfile* t)
{
    if (!t || t->atend || t->writing)
        return -1;
    if (t->cursor >= t->readend) {
        if (t->frommemory || t->readerr || !t->file) {
            t->atend = 1;
            return -1;
        }
        long n = k_bufsize;
        // An error can come together with some bytes. Those are still handed out, and readerr
        // makes the next refill end the stream instead of reading the file again.
        if (sysfile_read(t->file, &n, t->buffer) && n < k_bufsize)
            t->readerr = n == 0 ? 0 : 1;
        if (n <= 0) {
            t->atend = 1;
            return -1;
        }
        t->cursor = t->buffer;
        t->readend = t->buffer + n;
    }
    return *t->cursor++;
}

extern "C" long toolfile_fread(t_toolfile* t, void* buf, long length)
{
    long n = 0;
    for (; n < length; n++) {
        long c = toolfile_getc(t);
        if (c < 0)
            break;
        ((unsigned char*)buf)[n] = (unsigned char)c;
    }
    return n;
}

extern "C" long toolfile_putc(t_toolfile* t, int byte)
{
    if (!t || !t->writing)
        return -1;
    // A full buffer is drained only when another byte arrives, so up to 512 bytes can be waiting
    // until a flush, a seek or the free.
    if (t->cursor >= t->writeend && toolfile_drain(t))
        return -1;
    *t->cursor++ = (unsigned char)byte;
    return 0;
}

extern "C" long toolfile_fwrite(t_toolfile* t, const void* buf, long length)
{
    long n = 0;
    for (; n < length; n++)
        if (toolfile_putc(t, ((const unsigned char*)buf)[n]))
            break;
    return n;
}

extern "C" void toolfile_flush(t_toolfile* t)
{
    if (t && t->writing)
        toolfile_drain(t);
}

extern "C" void toolfile_seek(t_toolfile* t, long position)
{
    if (!t || position < 0)
        return;
    // Bytes still in the buffer belong at the old position, so they go out before the file
    // position moves.
    if (t->writing)
        toolfile_drain(t);
    if (t->frommemory && !t->writing) {
        unsigned char* start = (unsigned char*)*t->memdata;
        long size = (long)(t->readend - start);
        // A position past the end of the memory is held at its end, so the next read reports the
        // end of data.
        t->cursor = start + (position < size ? position : size);
    } else if (t->file) {
        sysfile_setpos(t->file, SYSFILE_FROMSTART, position);
        // Throws away what was buffered from the old position and forces a refill from the new
        // one.
        if (!t->writing)
            t->cursor = t->readend = t->buffer;
    }
    t->atend = 0;
    t->readerr = 0;
}

// Corrects the underlying position for the bytes in the buffer. When a file's first 512 bytes were
// loaded and 500 are still unread, the file stands at 512 and the result is 12. When 20 bytes wait
// to be written after position 512, the result is 532.
extern "C" long toolfile_tell(t_toolfile* t)
{
    if (!t)
        return 0;
    if (t->frommemory)
        return t->writing ? sysmem_handlesize(t->memdata) + (long)(t->cursor - t->buffer)
                          : (long)(t->cursor - (unsigned char*)*t->memdata);
    long pos = 0;
    if (!t->file || sysfile_getpos(t->file, &pos))
        return 0;
    // The file sits past the bytes buffered for reading and before those
    // buffered for writing.
    return t->writing ? pos + (long)(t->cursor - t->buffer) : pos - (long)(t->readend - t->cursor);
}

extern "C" long toolfile_length(t_toolfile* t)
{
    if (!t)
        return 0;
    if (t->frommemory)
        return t->writing ? sysmem_handlesize(t->memdata) + (long)(t->cursor - t->buffer)
                          : (long)(t->readend - (unsigned char*)*t->memdata);
    long eof = 0;
    if (!t->file || sysfile_geteof(t->file, &eof))
        return 0;
    // Bytes waiting in the buffer may reach past the file's present end, or may lie inside it
    // after a seek back, so the larger of the two ends is the length.
    if (t->writing) {
        long end = toolfile_tell(t);
        return end > eof ? end : eof;
    }
    return eof;
}

extern "C" short toolfile_error(t_toolfile* t) { return t ? t->writeerr : -1; }

// Returns 0 for the two accepted header words, 2 and 3, and 1 for anything else, including the -1
// of a header cut short. The word is kept in the stream even when it is refused.
extern "C" long toolfile_check(t_toolfile* t, long header)
{
    if (t)
        t->header = header;
    return header == 2 || header == 3 ? 0 : 1;
}

// When reading, frees the handle even if it came from a caller through toolfile_fromhandle; when
// writing, only lets go of it. The stream itself remains and must still be freed.
extern "C" void toolfile_freedata(t_toolfile* t)
{
    if (!t || !t->memdata)
        return;
    if (!t->writing) {
        sysmem_lockhandle(t->memdata, 0);
        sysmem_freehandle(t->memdata);
    }
    t->memdata = nullptr;
    t->ownsdata = 0;
    t->cursor = t->readend = t->buffer;
    // With the memory gone, further reads must stop before they touch the cursor.
    t->atend = 1;
}

extern "C" long toolfile_shortfrombigendian(t_toolfile* t, int16_t* buf, long count)
{
    return toolfile_readvalues(t, buf, count, true);
}

extern "C" long toolfile_longfrombigendian(t_toolfile* t, int32_t* buf, long count)
{
    return toolfile_readvalues(t, buf, count, true);
}

extern "C" long toolfile_shortfromlittleendian(t_toolfile* t, int16_t* buf, long count)
{
    return toolfile_readvalues(t, buf, count, false);
}

extern "C" long toolfile_longfromlittleendian(t_toolfile* t, int32_t* buf, long count)
{
    return toolfile_readvalues(t, buf, count, false);
}

// ---- reading binary atom files ----

namespace {

// The 4-byte header as a little-endian word; -1 when the data is shorter.
long bf_readheader(t_toolfile* t, unsigned char* bytes)
{
    if (toolfile_fread(t, bytes, 4) != 4)
        return -1;
    return (long)((uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
                  (uint32_t)bytes[3] << 24);
}

}  // namespace

// Returns the stream set back to its first byte, for the caller to read and free. *current becomes
// 0 when the fourth byte is 1 and 1 otherwise, so the header 02 00 00 00 written here gives 1.
extern "C" t_toolfile* bf_chktype(const char* name, short path, short* current)
{
    t_toolfile* t = toolfile_new(name, path, 0);
    if (!t) {
        error("%s: error %d opening file", printable_text(name).c_str(), (int)g_kiv_file_error);
        return nullptr;
    }
    unsigned char bytes[4];
    if (bf_readheader(t, bytes) < 0) {
        object_free(t);
        error("%s: error %d reading file", printable_text(name).c_str(), (int)g_kiv_file_error);
        return nullptr;
    }
    if (current)
        *current = bytes[3] == 1 ? 0 : 1;
    toolfile_seek(t, 0);
    return t;
}

extern "C" short bf_newformat(const char* name, short path, short* current)
{
    t_filehandle fh = nullptr;
    if (short err = path_opensysfile(name, path, &fh, READ_PERM)) {
        error("%s: error %d opening file", printable_text(name).c_str(), (int)err);
        return 1;
    }
    // Zeros beforehand mean that a file too short to fill the fourth byte gives 1 in *current.
    unsigned char bytes[4] = {0, 0, 0, 0};
    long n = 4;
    sysfile_read(fh, &n, bytes);
    sysfile_close(fh);
    if (current)
        *current = bytes[3] == 1 ? 0 : 1;
    return 0;
}

// Expects the stream to stand at the header. On success the stream belongs to the reader state and
// bf_closeread frees it; on failure it is still the caller's, as bf_opentoread shows by freeing
// it.
extern "C" short bf_openfromtoolfile(t_toolfile* t, int open)
{
    unsigned char bytes[4];
    long header = bf_readheader(t, bytes);
    if (toolfile_check(t, header))
        return 1;
    if (!bf_newsymtable())
        return 1;
    s_binbuf_toolfile = t;
    s_binbuf_binary = open;
    s_binbuf_truncated = false;
    loader_hooks::loader_setnounlock(header == 3);
    return 0;
}

extern "C" short bf_opentoread(const char* name, short path, int open)
{
    t_toolfile* t = toolfile_new(name, path, 0);
    if (!t)
        return 1;
    if (bf_openfromtoolfile(t, open)) {
        object_free(t);
        return 1;
    }
    return 0;
}

extern "C" short bin_chktype(t_handle h, short* current)
{
    short flag = 1;
    if (h && *h && sysmem_handlesize(h) >= 4 && (*h)[3] == 1)
        flag = 0;
    if (current)
        *current = flag;
    return flag;
}

// Reads a little-endian integer from the current read. One byte is unsigned while two and four are
// signed, matching bf_putint32: C8 gives 200, and FB FF gives -5. At the end of the data it
// returns 0 and sets s_binbuf_truncated, since 0 is also a valid value.
extern "C" long bf_getlong(long bytes)
{
    if (bytes != 1 && bytes != 2 && bytes != 4) {
        error("bf_getlong: data size error %ld", bytes);
        return 0;
    }
    uint32_t v = 0;
    for (long i = 0; i < bytes; i++) {
        long c = toolfile_getc(s_binbuf_toolfile);
        if (c < 0) {
            s_binbuf_truncated = true;
            return 0;
        }
        v |= (uint32_t)c << (8 * i);
    }
    if (bytes == 1)
        return (long)v;
    if (bytes == 2)
        return (long)(int16_t)v;
    return (long)(int32_t)v;
}

extern "C" t_symbol* bf_getsym(void)
{
    char name[k_maxname + 1];
    long n = 0;
    for (;;) {
        long c = toolfile_getc(s_binbuf_toolfile);
        if (c <= 0)
            break;
        // Bytes beyond the limit are read and dropped, so the next record still begins in the
        // right place.
        if (n < k_maxname)
            name[n++] = (char)c;
    }
    name[n] = 0;
    return gensym(name);
}

// Decodes one record. The tag's high four bits are its kind, and the low four are either the value
// itself or the number of bytes that follow: 57 is the long 7, while 12 2C 01 is the long 300.
// Returns 0, or -1 with the type A_NOTHING once a read has begun and no whole atom can be had.
extern "C" short bf_getatom(t_atom* a)
{
    if (!s_binbuf_binary || !s_binbuf_toolfile) {
        bug("no text yet");
        return -1;
    }
    long tag = toolfile_getc(s_binbuf_toolfile);
    if (tag < 0) {
        atom_setsym(a, gensym(""));
        a->type = A_NOTHING;
        return -1;
    }
    long kind = tag >> 4, low = tag & 0xF;
    long number = -1;
    long type = A_NOTHING;
    switch (kind) {
    case 1: atom_setlong(a, bf_getlong(low)); break;
    case 2: {
        if (low != 4)
            error("unknown floating-point size");
        uint32_t bits = (uint32_t)bf_getlong(4);
        float f;
        memcpy(&f, &bits, 4);
        atom_setfloat(a, f);
        break;
    }
    case 3: number = bf_getlong(low); type = A_SYM; break;
    case 13: number = bf_getlong(low); type = A_DOLLSYM; break;
    case 5: atom_setlong(a, low); break;
    case 7: number = low; type = A_SYM; break;
    case 9: number = low; type = A_DOLLSYM; break;
    case 10: a->type = A_SEMI; a->value.w_long = 0; break;
    case 11: a->type = A_COMMA; a->value.w_long = 0; break;
    case 12: a->type = A_DOLLAR; a->value.w_long = low; break;
    default:
        error("bad file byte %ld", tag);
        a->type = A_NOTHING;
        return -1;
    }
    // Must come before the symbol lookup, because a number made from missing bytes would select a
    // wrong symbol.
    if (s_binbuf_truncated) {
        a->type = A_NOTHING;
        return -1;
    }
    if (type != A_NOTHING) {
        if (number > s_binbuf_symcount || number < 0)
            number = 0;
        // A number equal to the count announces a new symbol whose name follows at once; a smaller
        // one refers back. With an empty table, 70 66 6F 6F 00 reads "foo" as symbol 0, and a
        // later 70 alone gives "foo" again.
        if (number == s_binbuf_symcount) {
            // The array is full exactly when the count is a non-zero multiple of the chunk: entry
            // 1024 needs the first enlargement, to 2048.
            if (s_binbuf_symcount && s_binbuf_symcount % k_symchunk == 0) {
                auto* grown = (t_symbol**)sysmem_resizeptr(
                    s_binbuf_insyms, sizeof(t_symbol*) * (s_binbuf_symcount + k_symchunk));
                if (!grown) {
                    a->type = A_NOTHING;
                    return -1;
                }
                s_binbuf_insyms = grown;
            }
            s_binbuf_insyms[s_binbuf_symcount++] = bf_getsym();
        }
        a->type = (short)type;
        a->value.w_sym = s_binbuf_insyms[number];
    }
    return 0;
}

// Ends the read and frees the stream, including one handed to bf_openfromtoolfile. Can be called
// when nothing is open.
extern "C" void bf_closeread(void)
{
    if (s_binbuf_toolfile)
        object_free(s_binbuf_toolfile);
    s_binbuf_toolfile = nullptr;
    s_binbuf_binary = 0;
    if (s_binbuf_insyms)
        sysmem_freeptr(s_binbuf_insyms);
    s_binbuf_insyms = nullptr;
    s_binbuf_symcount = 0;
}

// Reads the whole file into atoms, closes it, then evaluates them with the given arguments.
// Returns what the evaluation gives, or null on failure or when there are no atoms.
extern "C" void* bf_fastload(const char* name, short path, long open, short argc, t_atom* argv)
{
    t_toolfile* t = toolfile_new(name, path, 0);
    if (!t) {
        error("%s: can't open, error %d", printable_text(name).c_str(), (int)g_kiv_file_error);
        return nullptr;
    }
    toolfile_burp(t);
    // Puts the header next whether the burp succeeded or the stream still reads from the file.
    toolfile_seek(t, 0);
    unsigned char bytes[4];
    long header = bf_readheader(t, bytes);
    if (toolfile_check(t, header) || !bf_newsymtable()) {
        toolfile_freedata(t);
        object_free(t);
        error("%s: can't open, bad header.", printable_text(name).c_str());
        return nullptr;
    }
    s_binbuf_toolfile = t;
    // A 0 here would make bf_getatom refuse every record.
    s_binbuf_binary = open ? open : 1;
    s_binbuf_truncated = false;
    if (!loader_hooks::loader_getnounlock())
        loader_hooks::loader_setnounlock(header == 3);
    long count = 0;
    t_atom* atoms = bf_readall(&count, true);
    // The data goes first; bf_closeread then frees the stream, which still closes the file if the
    // burp left it open.
    toolfile_freedata(t);
    bf_closeread();
    if (!atoms) {
        error("%s: can't read, out of memory", printable_text(name).c_str());
        return nullptr;
    }
    // The reader state is already released at this point, so an evaluation that itself reads a
    // binary file can use it.
    void* result = count ? aeval(count, atoms, argc, argv, nullptr) : nullptr;
    sysmem_freeptr(atoms);
    return result;
}

// The same for a binary text already in memory, except that names are taken as they are, without
// the Mac Roman conversion. The handle stays the caller's.
extern "C" void* bf_singlefast(t_handle h, long size, short argc, t_atom* argv)
{
    t_toolfile* t = toolfile_fromhandle(h, size);
    if (!t)
        return nullptr;
    unsigned char bytes[4];
    long header = bf_readheader(t, bytes);
    if (toolfile_check(t, header) || !bf_newsymtable()) {
        object_free(t);
        return nullptr;
    }
    s_binbuf_toolfile = t;
    s_binbuf_binary = 1;
    s_binbuf_truncated = false;
    long count = 0;
    t_atom* atoms = bf_readall(&count, false);
    bf_closeread();
    if (!atoms)
        return nullptr;
    // Set for the evaluation alone and put to 0 afterwards, whatever it was before.
    loader_hooks::loader_setnounlock(1);
    void* result = count ? aeval(count, atoms, argc, argv, nullptr) : nullptr;
    loader_hooks::loader_setnounlock(0);
    sysmem_freeptr(atoms);
    return result;
}

// ---- writing binary atom files ----

extern "C" short bs_start(void)
{
    // Entries left from an earlier write are freed first, as their numbers mean nothing in a new
    // file.
    if (s_binbuf_symtab) {
        for (long i = 0; i < k_symbuckets; i++)
            for (t_symentry* e = s_binbuf_symtab[i]; e;) {
                t_symentry* next = e->next;
                sysmem_freeptr(e);
                e = next;
            }
        sysmem_freeptr(s_binbuf_symtab);
    }
    s_binbuf_symtab = (t_symentry**)sysmem_newptrclear(sizeof(t_symentry*) * k_symbuckets);
    s_binbuf_symnext = 0;
    return s_binbuf_symtab ? 0 : -1;
}

// Finds the symbol's number or gives it the next one. The name picks the bucket, but entries are
// matched by pointer. A null symbol, a missing table or failed memory gives 0 with
// s_binbuf_symwasnew false, so no name is written.
extern "C" long bs_index(t_symbol* s)
{
    s_binbuf_symwasnew = false;
    if (!s || !s_binbuf_symtab)
        return 0;
    unsigned b = symbol_hash(s->name);
    for (t_symentry* e = s_binbuf_symtab[b]; e; e = e->next)
        if (e->sym == s)
            return e->number;
    auto* e = (t_symentry*)sysmem_newptr(sizeof(t_symentry));
    if (!e)
        return 0;
    e->sym = s;
    e->number = s_binbuf_symnext++;
    e->next = s_binbuf_symtab[b];
    s_binbuf_symtab[b] = e;
    s_binbuf_symwasnew = true;
    return e->number;
}

// Picks the shortest record for the value. With kinds 1 and 5, 7 becomes 57, 200 becomes 11 C8,
// 300 becomes 12 2C 01 and -5 becomes 12 FB FF. Negative values start at two bytes because the
// reader takes a single byte as unsigned.
extern "C" void bf_putint32(int bigkind, int smallkind, int32_t v)
{
    unsigned char rec[5];
    long n;
    if (v >= 0 && v <= 15) {
        rec[0] = (unsigned char)(smallkind << 4 | v);
        n = 1;
    } else if (v >= 16 && v <= 255) {
        rec[0] = (unsigned char)(bigkind << 4 | 1);
        rec[1] = (unsigned char)v;
        n = 2;
    } else if (v >= -32768 && v <= 32767) {
        rec[0] = (unsigned char)(bigkind << 4 | 2);
        rec[1] = (unsigned char)(v & 0xFF);
        rec[2] = (unsigned char)((v >> 8) & 0xFF);
        n = 3;
    } else {
        uint32_t u = (uint32_t)v;
        rec[0] = (unsigned char)(bigkind << 4 | 4);
        for (int i = 0; i < 4; i++)
            rec[1 + i] = (unsigned char)(u >> (8 * i));
        n = 5;
    }
    bs_putbytes(rec, n);
}

extern "C" void bf_putatom(const t_atom* a, long, long)
{
    if (!s_binbuf_outfile) {
        bug("no text yet");
        return;
    }
    switch (a->type) {
    case A_LONG: {
        t_atom_long v = a->value.w_long;
        if (v > INT32_MAX)
            warn("bf_putatom: atom contains value too big for binbuf!");
        // A record has room for the low 32 bits, so 4294967297 is written as 1 after the warning.
        bf_putint32(1, 5, (int32_t)(uint32_t)(t_atom_ulong)v);
        break;
    }
    case A_FLOAT: {
        float f = (float)a->value.w_float;
        uint32_t bits;
        memcpy(&bits, &f, 4);
        unsigned char rec[5] = {0x24, (unsigned char)bits, (unsigned char)(bits >> 8),
                                (unsigned char)(bits >> 16), (unsigned char)(bits >> 24)};
        bs_putbytes(rec, 5);
        break;
    }
    case A_SYM:
    case A_DOLLSYM: {
        long number = bs_index(a->value.w_sym);
        bool isnew = s_binbuf_symwasnew;
        if (a->type == A_SYM)
            bf_putint32(3, 7, (int32_t)number);
        else
            bf_putint32(13, 9, (int32_t)number);
        // The name must directly follow the record that first uses its number, as that is where
        // bf_getatom reads it.
        if (isnew)
            bs_putname(a->value.w_sym);
        break;
    }
    case A_SEMI: toolfile_putc(s_binbuf_outfile, 0xA0); break;
    case A_COMMA: toolfile_putc(s_binbuf_outfile, 0xB0); break;
    case A_DOLLAR: toolfile_putc(s_binbuf_outfile, 0xC0 | (int)(a->value.w_long & 0xF)); break;
    default: bug("bf_putatom"); break;
    }
}

extern "C" short bf_opentowrite(const char* name, short path, short binary)
{
    if (!name || !binary)
        return 1;
    char full[2048];
    // A default for the error report, in case a path call fails without setting errno.
    errno = ENOENT;
    char pathname[2048];
    // The folder must be there now: the file is made when the write closes.
    auto folder_missing = [](const char* file) {
        const char* slash = strrchr(file, '/');
        // "x" gives ".", "/x" gives "/" and "/a/x" gives "/a".
        std::string folder = !slash ? "." : slash == file ? "/" : std::string(file, (size_t)(slash - file));
        struct stat st;
        if (stat(folder.c_str(), &st) != 0)
            return true;
        errno = ENOTDIR;
        return !S_ISDIR(st.st_mode);
    };
    if (path_topotentialname(path, name, pathname, 0) || path_nameconform(pathname, full, 1, 5) ||
        folder_missing(full)) {
        g_kiv_file_error = file_platform_errcode(errno);
        error("%s: error %d creating file", printable_text(name).c_str(), (int)g_kiv_file_error);
        return 1;
    }
    // The content is gathered in memory and put in place of the file whole
    // when the write closes (bs_quit).
    t_handle h = sysmem_newhandle(0);
    t_toolfile* t = h ? toolfile_tohandle(h) : nullptr;
    if (!t) {
        if (h)
            sysmem_freehandle(h);
        g_kiv_file_error = -108;
        error("%s: error %d creating file", printable_text(name).c_str(), (int)g_kiv_file_error);
        return 1;
    }
    snprintf(s_binbuf_filename, sizeof s_binbuf_filename, "%s", full);
    s_binbuf_outmem = h;
    s_binbuf_writingvol = path;
    s_binbuf_iswriting = true;
    t->path = path;
    s_binbuf_outfile = t;
    const unsigned char header[4] = {2, 0, 0, 0};
    bs_putbytes(header, 4);
    bs_start();
    return 0;
}

// Writes into the caller's handle. s_binbuf_outmem is not set here, so closing this write neither
// replaces a file nor frees the handle.
extern "C" void bf_writetohandle(t_handle h)
{
    t_toolfile* t = toolfile_tohandle(h);
    if (!t)
        return;
    s_binbuf_outfile = t;
    s_binbuf_iswriting = true;
    s_binbuf_filename[0] = 0;
    const unsigned char header[4] = {2, 0, 0, 0};
    bs_putbytes(header, 4);
    bs_start();
}

extern "C" short bf_closewrite(void)
{
    short err = 0;
    if (s_binbuf_outfile) {
        // Flushing first brings out a failure of the last drain while the stream still exists to
        // report it.
        toolfile_flush(s_binbuf_outfile);
        err = toolfile_error(s_binbuf_outfile);
        object_free(s_binbuf_outfile);
    }
    s_binbuf_outfile = nullptr;
    return bs_quit(err);
}

// Ends a write: frees the symbol table, puts the content in place if err is 0, and clears the
// writer state. With a non-zero err the content is discarded and the file on disk is left alone.
// Returns err, or the error of the replacement.
extern "C" short bs_quit(short err)
{
    if (s_binbuf_symtab) {
        for (long i = 0; i < k_symbuckets; i++)
            for (t_symentry* e = s_binbuf_symtab[i]; e;) {
                t_symentry* next = e->next;
                sysmem_freeptr(e);
                e = next;
            }
        sysmem_freeptr(s_binbuf_symtab);
        s_binbuf_symtab = nullptr;
    }
    // The finished content replaces the file in one step, so a failed write
    // never leaves the old file half overwritten.
    if (s_binbuf_outmem) {
        if (!err && s_binbuf_filename[0])
            err = file_replacecontent(s_binbuf_filename, *s_binbuf_outmem,
                                      (size_t)sysmem_handlesize(s_binbuf_outmem), 0666);
        sysmem_freehandle(s_binbuf_outmem);
        s_binbuf_outmem = nullptr;
    }
    g_kiv_file_error = err;
    s_binbuf_iswriting = false;
    s_binbuf_writingvol = 0;
    s_binbuf_filename[0] = 0;
    return err;
}
