// collective_format.cpp: the byte layout of a collective file. A 16-byte
// header chunk points at the "dlst" directory written after the entry data;
// the directory holds one "dire" chunk of tagged sub-chunks per entry. All
// integers are big-endian; collectives made elsewhere must read here and
// ours there, so the layout is exact.

#include <climits>
#include <cstdio>
#include <cstring>

#include "kernel/old_classes_internal.h"
#include "loader/collective_internal.h"
#include "loader/xpcoll_internal.h"
#include "object/charset_internal.h"
#include "kiv/kernel.h"

namespace {

// The parameter type takes only a four-character literal plus its NUL, so a tag of another length
// does not compile. Being constexpr, the result can stand as a case label in store_subchunk.
constexpr t_fourcc tag(const char (&s)[5])
{
    return KIV_FOURCC(s[0], s[1], s[2], s[3]);
}

t_messlist* s_xpcentry_class = nullptr;

void xpcentry_setup(void*)
{
    c_new(gensym("xpcentry"), (method)xpcentry_free, (long)sizeof(t_xpcentry), 0, 1);
}

// Stores the most significant byte first by shifting, so the result does not depend on the byte
// order of the host: 16 becomes 00 00 00 10.
void put32(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

uint32_t get32(const unsigned char* p)
{
    // Each byte is widened to uint32_t before the shift; left as a promoted int, a first byte of
    // 0x80 or more would be shifted into the sign bit.
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}

// A short write is an error too: a full disk often shows as one.
short write_bytes(t_xpcoll* x, const void* data, long count)
{
    if (!x || !x->c_fh)
        return -1;
    long n = count;
    t_kiv_err err = sysfile_write(x->c_fh, &n, data);
    if (err)
        return (short)err;
    // The write call puts the count it managed into n, so 5 of 8 bytes without an error code still
    // ends as -34 here.
    return n == count ? 0 : -34;
}

short get_pos(t_xpcoll* x, long* pos)
{
    if (!x || !x->c_fh)
        return -1;
    return sysfile_getpos(x->c_fh, pos) ? -1 : 0;
}

// c_size counts the 8-byte header too, so a size of 16 means 8 bytes of payload. A size below 8,
// as in a zeroed chunk, gives 0 and never a negative length.
long payload_length(const t_xpcchunk* c) { return c->c_size >= 8 ? (long)c->c_size - 8 : 0; }

// Reads the next sub-chunk: 0, 1 at the parent's end, -1 when the sub-chunk
// is damaged (shorter than its header, or running past its parent).
short next_subchunk(t_xpcchunk* parent, t_xpcchunk* out)
{
    // The cursor is an offset into the parent's payload, not into the file, and the parent
    // remembers it between calls. That is what lets a plain loop walk all the children.
    long len = payload_length(parent);
    long at = (long)parent->c_cursor;
    if (at >= len)
        return 1;
    if (len - at < 8)
        return -1;
    const unsigned char* p = parent->c_data + at;
    uint32_t size = get32(p + 4);
    // A size below 8 must fail: a size of 0 would leave the cursor where it is and the caller's
    // loop would never end. The room is worked out by subtraction: with a payload of 40 and the
    // cursor at 12, 20 bytes remain after the header, so a size of 16 (8 of payload) fits and one
    // of 32 does not.
    if (size < 8 || (long)size - 8 > len - at - 8)
        return -1;
    out->c_parent = parent;
    out->c_tag = get32(p);
    out->c_size = size;
    // Points into the parent's buffer without a copy, so the child must not outlive the parent's
    // payload. The c_parent set above is the mark that this data is not the child's to free.
    out->c_data = parent->c_data + at + 8;
    out->c_filepos = 0;
    out->c_cursor = 0;
    // Moves past the whole child at once, so it does not matter how much of the child the caller
    // goes on to read.
    parent->c_cursor = (uint32_t)(at + (long)size);
    return 0;
}

// A top-level chunk at the file position: 0, 1 at the end of the file, -1
// when it cannot be read whole.
short next_filechunk(t_xpcoll* x, t_xpcchunk* out)
{
    long pos = 0, eof = 0;
    if (!x || !x->c_fh || sysfile_getpos(x->c_fh, &pos) || sysfile_geteof(x->c_fh, &eof))
        return -1;
    if (pos >= eof)
        return 1;
    unsigned char head[8];
    long n = 8;
    if (eof - pos < 8 || sysfile_read(x->c_fh, &n, head) || n != 8)
        return -1;
    uint32_t size = get32(head + 4);
    long payload = (long)size - 8;
    // For a size below 8 the payload computed above is negative; this test comes before the value
    // is used as a length. A payload reaching beyond the end of the file is refused before memory
    // is asked for.
    if (size < 8 || payload > eof - pos - 8)
        return -1;
    // One spare byte, so an empty payload still has a buffer of its own.
    auto* data = (unsigned char*)sysmem_newptr((unsigned long)payload + 1);
    if (!data)
        return -1;
    n = payload;
    if (payload && (sysfile_read(x->c_fh, &n, data) || n != payload)) {
        sysmem_freeptr(data);
        return -1;
    }
    // A chunk may be filled again and again: the buffer of an earlier top-level read is released
    // here, while data borrowed from a parent is left alone. So out must be zeroed before its
    // first use. This waits until the new payload is read, so a failure leaves out as it was.
    if (out->c_data && !out->c_parent)
        sysmem_freeptr(out->c_data);
    out->c_parent = nullptr;
    out->c_data = data;
    out->c_tag = get32(head);
    out->c_size = size;
    // The position of the payload, after the header. The file mark itself now stands behind the
    // chunk, where the next call goes on.
    out->c_filepos = pos + 8;
    out->c_cursor = 0;
    return 0;
}

void trace(const char* text)
{
    // The text goes through "%s" so that a percent sign in it is not taken as a format.
    if (xpcoll_getdebug())
        cpost("%s", text);
}

const char* coll_name(t_xpcoll* x) { return x->c_name ? x->c_name->name : ""; }

// Stores one sub-chunk of a "dire" chunk in the entry: 0, or -1 when it is
// damaged. Unknown tags are passed over.
short store_subchunk(t_xpcentry* e, t_xpcchunk* sub)
{
    const bool tracing = xpcoll_getdebug() != 0;
    char text[XPC_TEXT_MAX + 1];
    uint32_t v = 0;
    // The work is split over three switches: texts are stored and done with here, the second reads
    // the one 32-bit value the numeric tags share, and the third stores it. A new numeric tag must
    // be added to both the second and the third; in the third alone it would be passed over as
    // unknown.
    switch (sub->c_tag) {
    case tag("auth"):
        if (xpcoll_getchunkstring(sub, text))
            return -1;
        e->e_author = gensym(text);
        if (tracing)
            cpost("  author info: %s\n", text);
        return 0;
    case tag("fnam"):
        if (xpcoll_getchunkstring(sub, text))
            return -1;
        // The name is kept twice: e_name as written in the file, e_lookupname with its letters
        // lowered.
        e->e_name = gensym(text);
        e->e_lookupname = xpcentry_lookupname(text);
        if (tracing)
            cpost("  filename: %s\n", text);
        return 0;
    case tag("rnam"):
        if (xpcoll_getchunkstring(sub, text))
            return -1;
        e->e_resname = gensym(text);
        if (tracing)
            cpost("  resource name: %s\n", text);
        return 0;
    default:
        break;
    }
    switch (sub->c_tag) {
    case tag("cksm"): case tag("comp"): case tag("crea"): case tag("cvrs"): case tag("flag"):
    case tag("mdat"): case tag("of32"): case tag("rsid"): case tag("rsrc"): case tag("sz32"):
    case tag("type"): case tag("vers"):
        // Fails when fewer than 4 bytes of payload are there; bytes after the first four are
        // ignored.
        if (xpcoll_getchunk32bit(sub, &v))
            return -1;
        break;
    default:
        return 0;
    }
    switch (sub->c_tag) {
    case tag("cksm"):
        // Going through int32_t keeps the sign when the field is wider than 32 bits: 0xFFFFFFFE is
        // stored as -2, not 4294967294. The version, resource id and compression fields do the
        // same.
        e->e_checksum = (int32_t)v;
        if (tracing)
            cpost("  checksum: %ld\n", e->e_checksum);
        break;
    case tag("comp"):
        e->e_compression = (int32_t)v;
        if (tracing)
            cpost("  compression data: %lx\n", (unsigned long)v);
        break;
    case tag("crea"):
        e->e_creator = v;
        if (tracing)
            cpost("  creator type: %s\n", xpcoll_debugtypestring(v));
        break;
    case tag("cvrs"):
        e->e_creatorversion = (int32_t)v;
        if (tracing)
            cpost("  creator version: %d\n", (int)(int32_t)v);
        break;
    case tag("flag"):
        // Widened without a sign, unlike the signed fields: a set top bit stays a flag bit and
        // does not spread upwards. xpcoll_writedirentry writes the low 32 bits back.
        e->e_flags = (long)v;
        if (tracing && v)
            cpost("  item flags: %lx\n", (unsigned long)v);
        break;
    case tag("mdat"):
        e->e_moddate = v;
        if (tracing) {
            if (v) {
                t_datetime d;
                systime_secondstodate((unsigned long)v, &d);
                cpost("  file mod date: %d/%d/%d, %d:%d:%d\n", (int)d.month, (int)d.day,
                      (int)d.year, (int)d.hour, (int)d.minute, (int)d.second);
            } else {
                cpost("  file mod date is zero\n");
            }
        }
        break;
    case tag("of32"):
        e->e_offset = v;
        if (tracing)
            cpost("  offset: %ld\n", (long)v);
        break;
    case tag("rsid"):
        e->e_resid = (int32_t)v;
        if (tracing)
            cpost("  resource id: %d\n", (int)(int32_t)v);
        break;
    case tag("rsrc"):
        e->e_restype = v;
        if (tracing)
            cpost("  resource type: %s\n", xpcoll_debugtypestring(v));
        break;
    case tag("sz32"):
        e->e_size = v;
        if (tracing)
            cpost("  size: %ld\n", (long)v);
        break;
    case tag("type"):
        // The old name of the external type reads as the current one.
        e->e_type = v == tag("xcfm") ? tag("iLaF") : v;
        if (tracing)
            cpost("  filetype: %s\n", xpcoll_debugtypestring(v));
        break;
    case tag("vers"):
        e->e_version = (int32_t)v;
        if (tracing && v)
            cpost("  version: %ld\n", (long)(int32_t)v);
        break;
    default:
        break;
    }
    return 0;
}

// Reads every "dire" chunk of the directory into a new entry: 0, or -1 at
// the first damaged chunk (the entries read so far stay in the list).
short read_directory(t_xpcoll* x, t_xpcchunk* dlst)
{
    const bool tracing = xpcoll_getdebug() != 0;
    t_xpcchunk dire = {};
    short r;
    while ((r = next_subchunk(dlst, &dire)) == 0) {
        if (tracing)
            cpost("--- chunk type %s:\n", xpcoll_debugtypestring(dire.c_tag));
        // next_subchunk has already moved the cursor past this chunk, so skipping it needs nothing
        // more.
        if (dire.c_tag != XPC_TAG_ENTRY)
            continue;
        t_xpcentry* e = xpcentry_new(x);
        if (!e)
            return -1;
        // Appended before it is filled, so the list holds the entry even when one of its
        // sub-chunks turns out damaged; the fields not yet read keep the values from xpcentry_new.
        linklist_append(x->c_entries, e);
        t_xpcchunk sub = {};
        short s;
        while ((s = next_subchunk(&dire, &sub)) == 0)
            if (store_subchunk(e, &sub))
                return -1;
        if (s < 0)
            return -1;
        // Comes after all the sub-chunks, because the name and type may stand in any order among
        // them. An entry that breaks off early is therefore listed but not indexed.
        xpcoll_indexentry(x, e);
        trace("-------\n");
    }
    // The loop ends with 1 at the proper end of the directory, which counts as success here; only
    // a negative result is damage.
    return r < 0 ? -1 : 0;
}

}  // namespace

// ---- entries ----

extern "C" t_xpcentry* xpcentry_new(t_xpcoll* x)
{
    // Makes the entry but does not put it in the collection's list; read_directory does that
    // itself.
    auto* e = (t_xpcentry*)obj_new(&s_xpcentry_class, (method)xpcentry_setup);
    if (!e)
        return nullptr;
    // Cleared field by field: the kernel zeroes objects, but the merge action
    // starts at 2.
    e->e_coll = x;
    e->e_lookupname = nullptr;
    e->e_offset = 0;
    e->e_type = 0;
    e->e_size = 0;
    e->e_restype = 0;
    e->e_resname = nullptr;
    e->e_flags = 0;
    e->e_resid = 0;
    e->e_version = 0;
    e->e_author = nullptr;
    e->e_creator = 0;
    e->e_creatorversion = 0;
    e->e_compression = 0;
    e->e_checksum = 0;
    e->e_name = nullptr;
    e->e_moddate = 0;
    e->e_diskpath = 0;
    e->e_diskmoddate = 0;
    e->e_disksize = 0;
    e->e_mergeaction = 2;
    return e;
}

extern "C" t_symbol* xpcentry_lookupname(const char* name)
{
    // Lowers only A to Z, so the bytes of UTF-8 characters pass through unchanged and the result
    // does not depend on the locale: "Foo.TXT" gives "foo.txt". Text beyond XPC_TEXT_MAX bytes is
    // cut off. Names to be compared must both come through here.
    if (!name)
        return nullptr;
    char lower[XPC_TEXT_MAX + 1];
    size_t i = 0;
    for (; name[i] && i < XPC_TEXT_MAX; i++) {
        char c = name[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    }
    lower[i] = 0;
    return gensym(lower);
}

// ---- writing ----

extern "C" short xpcoll_writechunkheader(t_xpcoll* x, t_fourcc t, uint32_t size)
{
    // The size given must already include these 8 bytes, as payload_length takes them off again.
    unsigned char b[8];
    put32(b, t);
    put32(b + 4, size);
    return write_bytes(x, b, 8);
}

extern "C" short xpcoll_writeu32bitchunk(t_xpcoll* x, t_fourcc t, const uint32_t* value)
{
    unsigned char b[12];
    put32(b, t);
    put32(b + 4, 12);
    // A null value is written as 0, so the chunk is 12 bytes long either way.
    put32(b + 8, value ? *value : 0);
    return write_bytes(x, b, 12);
}

extern "C" short xpcoll_write32bitchunk(t_xpcoll* x, t_fourcc t, const int32_t* value)
{
    uint32_t v = value ? (uint32_t)*value : 0;
    return xpcoll_writeu32bitchunk(x, t, &v);
}

extern "C" short xpcoll_writechunkstring(t_xpcoll* x, t_fourcc t, const char* text)
{
    if (!text)
        text = "";
    // The NUL is part of the stored text and the padding fills up to a multiple of 4. "abc" gives
    // n = 4, pad = 0 and size 12; "abcd" gives n = 5, pad = 3 and size 16. The outer % 4 turns a
    // pad of 4 into 0. xpcoll_getchunkstring rounds its cursor the same way.
    uint32_t n = (uint32_t)strlen(text) + 1;
    uint32_t pad = (4 - n % 4) % 4;
    static const unsigned char zeros[4] = {0, 0, 0, 0};
    if (short err = xpcoll_writechunkheader(x, t, 8 + n + pad))
        return err;
    if (short err = write_bytes(x, text, (long)n))
        return err;
    return pad ? write_bytes(x, zeros, (long)pad) : 0;
}

// Writes a bare value with no chunk header, high half first; xpcoll_writeheader puts the header
// before it.
extern "C" short xpcoll_write64bit(t_xpcoll* x, const uint64_t* value)
{
    uint64_t v = value ? *value : 0;
    unsigned char b[8];
    put32(b, (uint32_t)(v >> 32));
    put32(b + 4, (uint32_t)v);
    return write_bytes(x, b, 8);
}

extern "C" short xpcoll_writeheader(t_xpcoll* x, uint64_t diroffset)
{
    // The size is fixed: 8 bytes of header and 8 of offset. So xpcoll_writedirectory can write
    // this chunk over the front of the file without moving what follows.
    if (short err = xpcoll_writechunkheader(x, XPC_TAG_HEADER, 16))
        return err;
    return xpcoll_write64bit(x, &diroffset);
}

extern "C" short xpcoll_writechunk(t_xpcoll* x, t_fourcc t, t_xpcchunkfn fn, void* arg)
{
    // The size is unknown until fn has written the payload, so a header with size 0 goes out first
    // and is overwritten afterwards. With start at 100 and 40 bytes from fn, end is 148 and the
    // size becomes 48. Chunks nest, as fn may call this again, but it must leave the file mark
    // behind its last byte.
    long start = 0, end = 0;
    if (short err = get_pos(x, &start))
        return err;
    if (short err = xpcoll_writechunkheader(x, t, 0))
        return err;
    // Without fn the chunk is only its 8-byte header. When fn fails, the size of 0 stays in the
    // file, and the readers refuse a size below 8.
    if (fn)
        if (short err = fn(x, arg))
            return err;
    if (short err = get_pos(x, &end))
        return err;
    // The size field has 32 bits; a longer chunk is refused rather than written with a cut-off
    // size.
    if (end - start > (long)UINT32_MAX)
        return -1;
    if (sysfile_setpos(x->c_fh, SYSFILE_FROMSTART, start))
        return -1;
    if (short err = xpcoll_writechunkheader(x, t, (uint32_t)(end - start)))
        return err;
    // Back to the end, so that whatever is written next follows this chunk instead of overwriting
    // its payload.
    return sysfile_setpos(x->c_fh, SYSFILE_FROMSTART, end) ? -1 : 0;
}

extern "C" short xpcoll_writedirentry(t_xpcoll* x, t_xpcentry* e)
{
    if (!e)
        return -1;
    // The first error sticks in err and keeps the later fields from being written. Author,
    // creator, creator version and compression are left out when null or zero; a reader then finds
    // the same null or zero that xpcentry_new set.
    short err = xpcoll_writeu32bitchunk(x, tag("type"), &e->e_type);
    if (!err && e->e_name)
        err = xpcoll_writechunkstring(x, tag("fnam"), e->e_name->name);
    if (!err)
        err = xpcoll_writeu32bitchunk(x, tag("sz32"), &e->e_size);
    if (!err)
        err = xpcoll_writeu32bitchunk(x, tag("of32"), &e->e_offset);
    int32_t v = (int32_t)e->e_version;
    if (!err)
        err = xpcoll_write32bitchunk(x, tag("vers"), &v);
    // Resource type, id and name are written for resource entries alone; for other types they are
    // dropped even when set.
    if (!err && e->e_type == XPC_TYPE_RESOURCE) {
        err = xpcoll_writeu32bitchunk(x, tag("rsrc"), &e->e_restype);
        v = (int32_t)e->e_resid;
        if (!err)
            err = xpcoll_write32bitchunk(x, tag("rsid"), &v);
        if (!err && e->e_resname)
            err = xpcoll_writechunkstring(x, tag("rnam"), e->e_resname->name);
    }
    if (!err && e->e_author)
        err = xpcoll_writechunkstring(x, tag("auth"), e->e_author->name);
    if (!err && e->e_creator)
        err = xpcoll_writeu32bitchunk(x, tag("crea"), &e->e_creator);
    if (!err && e->e_creatorversion) {
        v = (int32_t)e->e_creatorversion;
        err = xpcoll_write32bitchunk(x, tag("cvrs"), &v);
    }
    if (!err && e->e_compression) {
        v = (int32_t)e->e_compression;
        err = xpcoll_write32bitchunk(x, tag("comp"), &v);
    }
    uint32_t flags = (uint32_t)e->e_flags;
    if (!err)
        err = xpcoll_writeu32bitchunk(x, tag("flag"), &flags);
    if (!err)
        err = xpcoll_writeu32bitchunk(x, tag("mdat"), &e->e_moddate);
    return err;
}

extern "C" short xpcoll_writeentry(t_xpcentry* e, t_xpcoll* x)
{
    // The lambda captures nothing, so it converts to a plain function pointer; the entry travels
    // through arg instead.
    return xpcoll_writechunk(
        x, XPC_TAG_ENTRY, [](t_xpcoll* c, void* arg) { return xpcoll_writedirentry(c, (t_xpcentry*)arg); },
        e);
}

extern "C" short xpcoll_writedirchunk(t_xpcoll* x)
{
    // A missing list is not an error: the directory chunk around this call is then simply empty.
    if (!x || !x->c_entries)
        return 0;
    for (t_xpcentry* e : xpcoll_entries(x))
        if (short err = xpcoll_writeentry(e, x))
            return err;
    return 0;
}

extern "C" short xpcoll_writedirectory(t_xpcoll* x)
{
    // The directory starts at the current mark, so the entry data must be complete by now. The
    // mark must be at 16 or beyond, with the first 16 bytes kept free, because the header is
    // written over them. get_pos also turns away a null x or file, which the lines below rely on.
    long at = 0;
    if (short err = get_pos(x, &at))
        return err;
    if (sysfile_setpos(x->c_fh, SYSFILE_FROMSTART, 0))
        return -1;
    if (short err = xpcoll_writeheader(x, (uint64_t)at))
        return err;
    // Writing the header left the mark at 16; without this step the directory would overwrite the
    // entry data.
    if (sysfile_setpos(x->c_fh, SYSFILE_FROMSTART, at))
        return -1;
    return xpcoll_writechunk(
        x, XPC_TAG_DIRECTORY, [](t_xpcoll* c, void*) { return xpcoll_writedirchunk(c); }, nullptr);
}

// ---- reading ----

extern "C" t_xpcchunk* xpcoll_newchunk(t_xpcchunk* parent)
{
    // Must come cleared: next_filechunk looks at c_data to decide whether an old buffer has to be
    // freed.
    auto* c = (t_xpcchunk*)sysmem_newptrclear(sizeof(t_xpcchunk));
    if (c)
        c->c_parent = parent;
    return c;
}

extern "C" void xpcoll_freechunk(t_xpcchunk* c)
{
    if (!c)
        return;
    // Only a chunk without a parent owns its payload. A child's c_data points into the middle of
    // the parent's buffer, and freeing it would corrupt the heap. Free the children's use of that
    // buffer before the parent goes.
    if (!c->c_parent && c->c_data)
        sysmem_freeptr(c->c_data);
    sysmem_freeptr(c);
}

extern "C" t_fourcc xpcoll_chunktype(const t_xpcchunk* c) { return c ? c->c_tag : 0; }

extern "C" short xpcoll_getchunk(t_xpcoll* x, t_xpcchunk* parent, t_xpcchunk* out)
{
    if (!out)
        return -1;
    short r = parent ? next_subchunk(parent, out) : next_filechunk(x, out);
    // The end (1) and damage (-1) both come out as -1, so a caller of this function cannot tell
    // them apart. read_directory calls next_subchunk directly because it needs the difference.
    return r ? -1 : 0;
}

extern "C" short xpcoll_getchunk32bit(t_xpcchunk* c, uint32_t* out)
{
    // The cursor is widened before the addition so that it cannot wrap in 32 bits. With a payload
    // of 8, reads at 0 and 4 succeed and a third fails as 12 > 8, leaving both the cursor and out
    // untouched.
    if (!c || !c->c_data || (long)c->c_cursor + 4 > payload_length(c))
        return -1;
    *out = get32(c->c_data + c->c_cursor);
    c->c_cursor += 4;
    return 0;
}

extern "C" short xpcoll_getchunk64bit(t_xpcchunk* c, uint64_t* out)
{
    // Needs all 8 bytes at once: a payload that holds only the high half fails without moving the
    // cursor.
    if (!c || !c->c_data || (long)c->c_cursor + 8 > payload_length(c))
        return -1;
    *out = ((uint64_t)get32(c->c_data + c->c_cursor) << 32) | get32(c->c_data + c->c_cursor + 4);
    c->c_cursor += 8;
    return 0;
}

extern "C" short xpcoll_get32bit(t_xpcoll* x, t_xpcchunk* parent, uint32_t* out)
{
    // With a parent the value comes from its payload and moves its cursor; without one, 4 bytes
    // are read at the file mark.
    if (parent)
        return xpcoll_getchunk32bit(parent, out);
    unsigned char b[4];
    long n = 4;
    if (!x || !x->c_fh || sysfile_read(x->c_fh, &n, b) || n != 4)
        return -1;
    *out = get32(b);
    return 0;
}

extern "C" short xpcoll_getchunkstring(t_xpcchunk* c, char* dest)
{
    // dest must have room for XPC_TEXT_MAX + 1 bytes. It is emptied first, so after a failure it
    // holds an empty text.
    dest[0] = 0;
    if (!c || !c->c_data)
        return -1;
    long len = payload_length(c);
    long at = (long)c->c_cursor;
    if (at >= len)
        return -1;
    const unsigned char* start = c->c_data + at;
    // The search stops at the end of the payload, so a text without its NUL cannot run on into the
    // next chunk.
    const void* nul = memchr(start, 0, (size_t)(len - at));
    // A text without its NUL inside the chunk, or longer than any reader's
    // buffer, marks a damaged file.
    if (!nul)
        return -1;
    long n = (const unsigned char*)nul - start;
    if (n > XPC_TEXT_MAX)
        return -1;
    // Steps over the text, its NUL and the padding up to a multiple of 4: from 0, a text of 4
    // bytes moves the cursor to (0 + 4 + 1 + 3) & ~3 = 8. Where the last text has no padding this
    // would pass the end, so the next line holds it at len.
    long next = (at + n + 1 + 3) & ~3L;
    c->c_cursor = (uint32_t)(next < len ? next : len);
    char* composed = nullptr;
    long composed_size = 0;
    // Names from other systems may be decomposed; bytes that are not UTF-8
    // stay as they are.
    if (kivstring_conform((const char*)start, n, &composed, &composed_size) && composed) {
        size_t m = strlen(composed);
        // The limit checked above was for the stored bytes; the composed text has a length of its
        // own and must be held to the buffer again.
        if (m > XPC_TEXT_MAX)
            m = XPC_TEXT_MAX;
        memcpy(dest, composed, m);
        dest[m] = 0;
        sysmem_freeptr(composed);
    } else {
        memcpy(dest, start, (size_t)n);
        dest[n] = 0;
    }
    return 0;
}

extern "C" short xpcoll_seek(t_xpcoll* x, long offset)
{
    if (!x || !x->c_fh)
        return -1;
    // Relative to the current mark, whereas xpcoll_seekto counts from the start of the file.
    return sysfile_setpos(x->c_fh, SYSFILE_FROMMARK, offset) ? -1 : 0;
}

extern "C" short xpcoll_seekto(t_xpcoll* x, long offset)
{
    if (!x || !x->c_fh)
        return -1;
    return sysfile_setpos(x->c_fh, SYSFILE_FROMSTART, offset) ? -1 : 0;
}

extern "C" short xpcoll_readheader(t_xpcoll* x, uint64_t* diroffset)
{
    if (xpcoll_seekto(x, 0))
        return -1;
    // Zeroed because next_filechunk would otherwise take a stray c_data for an old buffer and free
    // it.
    t_xpcchunk head = {};
    if (next_filechunk(x, &head))
        return -1;
    // A header too short for its offset is a damaged file.
    short err = xpcoll_getchunk64bit(&head, diroffset);
    // Only the payload is freed: head is on the stack, so xpcoll_freechunk, which also frees the
    // chunk itself, must not be used on it. This runs whether or not the offset could be read.
    sysmem_freeptr(head.c_data);
    return err;
}

extern "C" short xpcoll_loaddirectory(t_xpcoll* x)
{
    if (!x)
        return -1;
    // A collective with a resource file takes its own route and succeeds without needing c_entries
    // or reading a header.
    if (x->c_resfile) {
        xpcoll_resdirectory(x);
        return 0;
    }
    if (!x->c_entries)
        return -1;
    const bool tracing = xpcoll_getdebug() != 0;
    uint64_t diroffset = 0;
    if (short err = xpcoll_readheader(x, &diroffset)) {
        if (tracing)
            cpost("xpcoll %lx (%s) error %d getting header\n", (unsigned long)(uintptr_t)x,
                  coll_name(x), (int)err);
        return err;
    }
    if (tracing)
        cpost("xpcoll %lx (%s) reading directory: starts at offset %ld\n",
              (unsigned long)(uintptr_t)x, coll_name(x), (long)diroffset);
    if (short err = xpcoll_seekto(x, 0)) {
        if (tracing)
            cpost("xpcoll %lx (%s) error %d seeking to zero\n", (unsigned long)(uintptr_t)x,
                  coll_name(x), (int)err);
        return -1;
    }
    long eof = 0;
    // The order of the tests matters: the unsigned offset is held against LONG_MAX first, so the
    // casts after it cannot turn negative. It must also lie before the end: in a file of 500 bytes
    // an offset of 500 is refused, as no chunk can start there.
    short err = (diroffset > (uint64_t)LONG_MAX || sysfile_geteof(x->c_fh, &eof) ||
                 (long)diroffset >= eof)
                    ? -1
                    : xpcoll_seekto(x, (long)diroffset);
    if (err) {
        if (tracing)
            cpost("xpcoll %lx (%s) error %d seeking to %ld\n", (unsigned long)(uintptr_t)x,
                  coll_name(x), (int)err, (long)diroffset);
        return -1;
    }
    t_xpcchunk dlst = {};
    // The end of the file (1) is a failure here just like damage, since a directory is required.
    if (next_filechunk(x, &dlst)) {
        if (tracing)
            cpost("xpcoll %lx (%s) error %d getting directory chunk\n",
                  (unsigned long)(uintptr_t)x, coll_name(x), -1);
        return -1;
    }
    if (dlst.c_tag != XPC_TAG_DIRECTORY) {
        if (tracing)
            cpost("the first chunk is %s, not dlst, bailing\n", xpcoll_debugtypestring(dlst.c_tag));
        sysmem_freeptr(dlst.c_data);
        return -1;
    }
    // Entries are added to those already in c_entries; nothing is cleared first, so a second load
    // would list them again.
    err = read_directory(x, &dlst);
    // The sub-chunks pointed into this buffer, so it can go only after the walk. The entries keep
    // numbers and symbols made from a separate text buffer, not pointers into it.
    sysmem_freeptr(dlst.c_data);
    if (err)
        return err;
    if (tracing)
        cpost("---- end of directory for %lx (%s)\n", (unsigned long)(uintptr_t)x, coll_name(x));
    return 0;
}

// No resource forks here: an old collective that came this far has nothing
// that can be listed.
extern "C" short xpcoll_restypedirectory(t_xpcoll*, t_fourcc) { return 0; }

extern "C" short xpcoll_resdirectory(t_xpcoll* x)
{
    static const t_fourcc types[] = {tag("kivb"), tag("TEXT"), tag("PICT"), tag("kIvL"),
                                     tag("JPEG"), tag("GIFf"), tag("MooV"), tag("MPEG"),
                                     tag("MPG "), tag("BMP "), tag("TIFF")};
    // The results are not looked at: xpcoll_restypedirectory returns 0 and adds no entries, so
    // this leaves the list as it was.
    for (t_fourcc t : types)
        xpcoll_restypedirectory(x, t);
    return 0;
}

extern "C" const char* xpcoll_debugtypestring(t_fourcc type)
{
    // Shared, like the trace it serves; the trace runs on the main thread.
    static char text[8];
    // Each call overwrites the one buffer, so a result must be printed or copied before the next
    // call, and two calls in one cpost would show the same text twice.
    if (!type)
        return "<zero>";
    for (int i = 0; i < 4; i++) {
        // Takes the bytes from the top down, with shifts of 24, 16, 8 and 0. Bytes outside
        // printable ASCII show as a question mark: 0x41420043 gives "AB?C".
        char c = (char)(type >> (24 - 8 * i));
        text[i] = (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    text[4] = 0;
    return text;
}
