// sndfile.cpp: sound-file headers read into one record (WAVE with its
// extensible form, AIFF and AIFC, AU) and written for a given data length,
// with the 80-bit extended floats AIFF keeps its sample rate in.
//
// Headers are outside input: every stored size is an unsigned 32-bit value
// checked against the bytes the file holds before anything is read or
// allocated by it, so a lying header costs at most the file's own size.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "files/sndfile_internal.h"
#include "kiv/fileformats.h"
#include "kiv/fileops.h"
#include "kiv/memory.h"
#include "kiv/post.h"

static_assert(offsetof(t_sndfileinfo, datasize) == 8, "datasize second");
static_assert(offsetof(t_sndfileinfo, filetype) == 24, "filetype after the sizes");
static_assert(offsetof(t_sndfileinfo, filename) == 36, "filename after reserved");
static_assert(offsetof(t_sndfileinfo, bigendian) == 164, "bigendian after the name");
static_assert(offsetof(t_sndfileinfo, frames) == 176, "frames after channels");
static_assert(offsetof(t_sndfileinfo, dataoffset) == 208, "dataoffset last");
static_assert(sizeof(t_sndfileinfo) == 216, "record size");

extern "C" {
const t_sf_guid s_subtype_pcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const t_sf_guid s_subtype_float = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const t_sf_guid s_subtype_alaw = {0x00000006, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const t_sf_guid s_subtype_mulaw = {0x00000007, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

namespace {

constexpr t_fourcc kNONE = KIV_FOURCC('N', 'O', 'N', 'E');
constexpr t_fourcc kUNSN = KIV_FOURCC('U', 'N', 'S', 'N');
constexpr t_fourcc kULAW = KIV_FOURCC('U', 'L', 'A', 'W');
constexpr t_fourcc kALAW = KIV_FOURCC('A', 'L', 'A', 'W');
constexpr t_fourcc kFL32 = KIV_FOURCC('F', 'L', '3', '2');
constexpr t_fourcc kFL64 = KIV_FOURCC('F', 'L', '6', '4');
constexpr t_fourcc kUnknown = KIV_FOURCC('?', '?', '?', '?');
constexpr t_fourcc kWAVE = KIV_FOURCC('W', 'A', 'V', 'E');
constexpr t_fourcc kAIFF = KIV_FOURCC('A', 'I', 'F', 'F');
constexpr t_fourcc kAIFC = KIV_FOURCC('A', 'I', 'F', 'C');

constexpr long kWaveFormatMax = 52;    // chunk ID, size and 44 bytes of format data
constexpr long kCommRead = 32;
constexpr long kMarkMinimum = 272;
constexpr long kInstMinimum = 28;
// AU encoding 27 is A-law in the published table.
constexpr uint32_t kAuAlaw = 27;

uint16_t get_le16(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t get_le32(const unsigned char* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
uint64_t get_le64(const unsigned char* p) { return get_le32(p) | ((uint64_t)get_le32(p + 4) << 32); }
uint16_t get_be16(const unsigned char* p) { return (uint16_t)((p[0] << 8) | p[1]); }
uint32_t get_be32(const unsigned char* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}
void put_le16(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}
void put_le32(unsigned char* p, uint32_t v)
{
    put_le16(p, v);
    put_le16(p + 2, v >> 16);
}
void put_be16(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)(v >> 8);
    p[1] = (unsigned char)v;
}
void put_be32(unsigned char* p, uint32_t v)
{
    put_be16(p, v >> 16);
    put_be16(p + 2, v);
}

constexpr long kWindow = 4096;

// One walk over a header: where it stands, where the file ends, and whether
// the one console error of a damaged header has gone out. Headers are small
// and mostly in the first few kilobytes, so they are read through a window
// of that size: one system read for the usual header instead of one a field.
struct sf_reader {
    t_filehandle fh;
    int64_t pos;
    int64_t end;
    const char* name;
    bool posted;
    int64_t fhpos;      // where the handle stands
    int64_t winstart;
    long winlen;
    unsigned char win[kWindow];
};

// What a parser hands back; the reader copies it into the record.
struct sf_parsed {
    uint64_t dataoffset = 0;
    uint64_t datasize = 0;
    int64_t channels = 0;
    int64_t samplesize = 0;
    int32_t samplerate = 0;
    t_fourcc comptype = kNONE;
    int32_t bigendian = 1;
};

bool reader_start(sf_reader& r, t_filehandle fh, const char* name)
{
    long pos = 0, end = 0;
    r.fh = fh;
    r.name = name ? name : "sound file";
    r.posted = false;
    if (sysfile_getpos(fh, &pos) || sysfile_geteof(fh, &end))
        return false;
    r.pos = pos;
    r.end = end;
    r.fhpos = pos;
    r.winstart = pos;
    r.winlen = 0;
    return true;
}

int64_t reader_left(const sf_reader& r) { return r.end > r.pos ? r.end - r.pos : 0; }

// Brings the handle to the walk's position, when it is not there already.
bool reader_seek(sf_reader& r)
{
    if (r.fhpos == r.pos)
        return true;
    if (sysfile_setpos(r.fh, SYSFILE_FROMSTART, (long)r.pos))
        return false;
    r.fhpos = r.pos;
    return true;
}

// Reads exactly n bytes: false when the file holds fewer.
bool reader_read(sf_reader& r, void* buf, int64_t n)
{
    if (n <= 0)
        return true;
    if (n > reader_left(r))
        return false;
    bool inside = r.pos >= r.winstart && r.pos + n <= r.winstart + r.winlen;
    if (!inside && n <= kWindow) {
        long count = reader_left(r) < kWindow ? (long)reader_left(r) : kWindow;
        r.winstart = r.pos;
        r.winlen = 0;
        if (!reader_seek(r))
            return false;
        sysfile_read(r.fh, &count, r.win);
        r.fhpos += count;
        r.winlen = count;
        inside = n <= count;
    }
    if (inside) {
        memcpy(buf, r.win + (r.pos - r.winstart), (size_t)n);
        r.pos += n;
        return true;
    }
    // Larger than the window: a chunk copy, read straight into place.
    long count = (long)n;
    if (!reader_seek(r))
        return false;
    t_kiv_err err = sysfile_read(r.fh, &count, buf);
    r.pos += count;
    r.fhpos = r.pos;
    return !err && count == n;
}

// Moves forward; false when that lands at or past the end (the walk ends).
bool reader_skip(sf_reader& r, int64_t n)
{
    if (n >= reader_left(r)) {
        r.pos = r.end;
        return false;
    }
    r.pos += n;
    return true;
}

short reader_fail(sf_reader& r, const char* what, t_fourcc tag)
{
    if (!r.posted) {
        char code[5] = {(char)(tag >> 24), (char)(tag >> 16), (char)(tag >> 8), (char)tag, 0};
        if (tag)
            error("%s: the '%s' chunk %s", r.name, code, what);
        else
            error("%s: %s", r.name, what);
        r.posted = true;
    }
    return -1;
}

constexpr const char* kRunsPast = "runs past the end of the file";

// A sample rate outside 1 ... 2^31 - 1 (or not a number) is no rate, and
// converting it to an integer would be undefined.
bool rate_ok(double rate) { return rate >= 1.0 && rate < 2147483648.0; }

// The chunk size read after its ID; false (and the error) when a chunk that
// must be read whole runs past the end of the file.
bool read_size(sf_reader& r, bool bigendian, uint32_t* size)
{
    unsigned char b[4];
    if (!reader_read(r, b, 4))
        return false;
    *size = bigendian ? get_be32(b) : get_le32(b);
    return true;
}

// Skips a chunk's data and its pad byte; false when the walk ends there.
bool skip_chunk(sf_reader& r, uint32_t size) { return reader_skip(r, (int64_t)size + (size & 1)); }

// Reads a chunk whole into a zeroed block of at least minimum bytes, ID and
// size first (big-endian, as AIFF stores them), so that fields past its stored length read as 0. Null (with the
// error) when it runs past the end, or when memory ran out.
unsigned char* read_chunk_copy(sf_reader& r, t_fourcc tag, uint32_t size, long minimum, short* err)
{
    if ((int64_t)size > reader_left(r)) {
        *err = reader_fail(r, kRunsPast, tag);
        return nullptr;
    }
    int64_t length = (int64_t)size + 8;
    int64_t alloc = length > minimum ? length : minimum;
    auto* copy = (unsigned char*)sysmem_newptr((long)alloc);
    if (!copy) {
        *err = reader_fail(r, "could not be copied: out of memory", tag);
        return nullptr;
    }
    memset(copy, 0, (size_t)alloc);
    put_be32(copy, tag);
    put_be32(copy + 4, size);
    if (!reader_read(r, copy + 8, size)) {
        sysmem_freeptr(copy);
        *err = reader_fail(r, kRunsPast, tag);
        return nullptr;
    }
    *err = 0;
    return copy;
}

void sample_rules(long tag, int64_t samplesize, t_fourcc* comp)
{
    switch (tag) {
    case 1: *comp = samplesize == 1 ? kUNSN : kNONE; break;
    case 3: *comp = samplesize == 8 ? kFL64 : kFL32; break;
    case 6: *comp = kALAW; break;
    case 7: *comp = kULAW; break;
    default: *comp = kUnknown; break;
    }
}

long subformat_tag(const t_sf_guid* g)
{
    if (sf_guid_equal(g, &s_subtype_pcm))
        return 1;
    if (sf_guid_equal(g, &s_subtype_float))
        return 3;
    if (sf_guid_equal(g, &s_subtype_alaw))
        return 6;
    if (sf_guid_equal(g, &s_subtype_mulaw))
        return 7;
    return 0;
}

short wave_fmt(sf_reader& r, sf_parsed& out)
{
    constexpr t_fourcc tag = KIV_FOURCC('f', 'm', 't', ' ');
    uint32_t n;
    if (!read_size(r, false, &n))
        return reader_fail(r, kRunsPast, tag);
    if ((int64_t)n + 8 > kWaveFormatMax)
        return -1;
    if ((int64_t)n > reader_left(r))
        return reader_fail(r, kRunsPast, tag);
    unsigned char c[kWaveFormatMax] = {};
    if (!reader_read(r, c + 8, n))
        return reader_fail(r, kRunsPast, tag);
    long formattag = get_le16(c + 8);
    out.channels = get_le16(c + 10);
    uint32_t rate = get_le32(c + 12);
    out.samplesize = get_le16(c + 22) / 8;
    if (!rate_ok(rate))
        return reader_fail(r, "gives a sample rate out of range", tag);
    out.samplerate = (int32_t)rate;
    if (formattag == 0xFFFE) {
        t_sf_guid g;
        g.data1 = get_le32(c + 32);
        g.data2 = get_le16(c + 36);
        g.data3 = get_le16(c + 38);
        memcpy(g.data4, c + 40, 8);
        long sub = subformat_tag(&g);
        if (!sub) {
            // A GUID some writers store big-endian.
            sf_guid_swapbyteorder(&g);
            sub = subformat_tag(&g);
        }
        sample_rules(sub, out.samplesize, &out.comptype);
    } else {
        sample_rules(formattag, out.samplesize, &out.comptype);
        if (out.comptype == kUnknown)
            error("wave_parse: unknown WAVE_FORMAT_EXTENSIBLE SubFormat");
    }
    if (n & 1)
        reader_skip(r, 1);
    return 0;
}

// One chunk of a WAVE walk: 0 to go on, 1 when the walk ends, -1 on error.
short wave_readchunk(sf_reader& r, sf_parsed& out)
{
    if (reader_left(r) < 4)
        return 1;
    unsigned char id[4];
    if (!reader_read(r, id, 4))
        return 1;
    t_fourcc tag = get_be32(id);
    if (tag == KIV_FOURCC('R', 'I', 'F', 'F')) {
        unsigned char b[8] = {};
        reader_read(r, b, 8);
        return get_be32(b + 4) == kWAVE ? 0 : -1;
    }
    if (tag == KIV_FOURCC('f', 'm', 't', ' '))
        return wave_fmt(r, out);
    uint32_t n;
    if (tag == KIV_FOURCC('d', 'a', 't', 'a')) {
        if (!read_size(r, false, &n))
            return reader_fail(r, "begins past the end of the file", tag);
        out.dataoffset = (uint64_t)r.pos;
        int64_t left = reader_left(r);
        // A size beyond the end gives the bytes that are there.
        out.datasize = (int64_t)n > left ? (uint64_t)left : n;
        return skip_chunk(r, n) ? 0 : 1;
    }
    if (!read_size(r, false, &n))
        return 1;
    return skip_chunk(r, n) ? 0 : 1;
}

// The compression types of an AIFC 'COMM' chunk: false for an unknown one.
bool aiff_comptype(t_fourcc stored, sf_parsed& out)
{
    switch (stored) {
    // Plain PCM keeps the chunk's own bit depth (24-bit AIFC reads 3 bytes).
    case KIV_FOURCC('N', 'O', 'N', 'E'): out.comptype = kNONE; return true;
    case KIV_FOURCC('s', 'o', 'w', 't'):
        out.comptype = kNONE;
        out.bigendian = 0;
        return true;
    case KIV_FOURCC('u', 'l', 'a', 'w'):
    case KIV_FOURCC('U', 'L', 'A', 'W'): out.comptype = kULAW; out.samplesize = 1; return true;
    case KIV_FOURCC('a', 'l', 'a', 'w'):
    case KIV_FOURCC('A', 'L', 'A', 'W'): out.comptype = kALAW; out.samplesize = 1; return true;
    case KIV_FOURCC('f', 'l', '3', '2'):
    case KIV_FOURCC('F', 'L', '3', '2'): out.comptype = kFL32; out.samplesize = 4; return true;
    case KIV_FOURCC('f', 'l', '6', '4'):
    case KIV_FOURCC('F', 'L', '6', '4'): out.comptype = kFL64; out.samplesize = 8; return true;
    case KIV_FOURCC('i', 'n', '2', '4'):
    case KIV_FOURCC('I', 'N', '2', '4'): out.comptype = kNONE; out.samplesize = 3; return true;
    case KIV_FOURCC('i', 'n', '3', '2'):
    case KIV_FOURCC('I', 'N', '3', '2'): out.comptype = kNONE; out.samplesize = 4; return true;
    default: return false;
    }
}

short aiff_comm(sf_reader& r, sf_parsed& out)
{
    constexpr t_fourcc tag = KIV_FOURCC('C', 'O', 'M', 'M');
    uint32_t n;
    if (!read_size(r, true, &n) || (int64_t)n > reader_left(r))
        return reader_fail(r, kRunsPast, tag);
    unsigned char c[kCommRead] = {};
    int64_t take = (int64_t)n + 8 < kCommRead ? (int64_t)n : kCommRead - 8;
    if (!reader_read(r, c + 8, take))
        return reader_fail(r, kRunsPast, tag);
    bool more = reader_skip(r, (int64_t)n - take + (n & 1));
    out.channels = (int16_t)get_be16(c + 8);
    out.samplesize = (int16_t)get_be16(c + 14) >> 3;
    double rate = aiff_extended80ToDouble(c + 16);
    if (!rate_ok(rate))
        return reader_fail(r, "gives a sample rate out of range", tag);
    out.samplerate = (int32_t)rate;
    out.comptype = kNONE;
    if (n > 18 && !aiff_comptype(get_be32(c + 26), out))
        return -1;
    return more ? 0 : 1;
}

short aiff_ssnd(sf_reader& r, sf_parsed& out)
{
    constexpr t_fourcc tag = KIV_FOURCC('S', 'S', 'N', 'D');
    uint32_t n;
    // The data begins after the offset and block-size fields.
    if (!read_size(r, true, &n) || n < 8 || reader_left(r) < 8)
        return reader_fail(r, "begins past the end of the file", tag);
    reader_skip(r, 8);
    out.dataoffset = (uint64_t)r.pos;
    int64_t left = reader_left(r);
    int64_t size = (int64_t)n - 8;
    out.datasize = (uint64_t)(size > left ? left : size);
    return reader_skip(r, size + (n & 1)) ? 0 : 1;
}

// Turns a 16-bit (32-bit) big-endian field of a chunk copy into host order.
void host16(unsigned char* p)
{
    uint16_t v = get_be16(p);
    memcpy(p, &v, 2);
}
void host32(unsigned char* p)
{
    uint32_t v = get_be32(p);
    memcpy(p, &v, 4);
}

void mark_tohost(unsigned char* copy, int64_t length)
{
    host32(copy + 4);
    if (length < 10)
        return;
    uint16_t count = get_be16(copy + 8);
    host16(copy + 8);
    int64_t p = 10;
    for (uint16_t i = 0; i < count && p + 6 <= length; i++) {
        host16(copy + p);
        host32(copy + p + 2);
        if (p + 6 >= length)
            break;
        unsigned char namelen = copy[p + 6];
        // Every name, with its count byte, takes an even number of bytes.
        p += namelen + 7 + ((namelen & 1) ? 0 : 1);
    }
}

void inst_tohost(unsigned char* copy)
{
    host32(copy + 4);
    host16(copy + 14);
    host16(copy + 16);
    host16(copy + 18);
    host16(copy + 20);
}

short aiff_copychunk(sf_reader& r, t_fourcc tag, void** dest)
{
    uint32_t n;
    if (!read_size(r, true, &n) || (int64_t)n > reader_left(r))
        return reader_fail(r, kRunsPast, tag);
    if (!dest)
        return skip_chunk(r, n) ? 0 : 1;
    bool mark = tag == KIV_FOURCC('M', 'A', 'R', 'K');
    short err = 0;
    unsigned char* copy = read_chunk_copy(r, tag, n, mark ? kMarkMinimum : kInstMinimum, &err);
    if (!copy)
        return err;
    if (mark)
        mark_tohost(copy, (int64_t)n + 8);
    else
        inst_tohost(copy);
    // The last chunk of its kind wins; an earlier copy is not the caller's.
    sysmem_freeptr(*dest);
    *dest = copy;
    if (n & 1)
        return reader_skip(r, 1) ? 0 : 1;
    return reader_left(r) > 0 ? 0 : 1;
}

// A 'COMT' chunk of n bytes, read from just after its size: a count of
// comments, each a time stamp, a marker ID, a text size and that many bytes
// of text, padded to an even size. Walked for its shape only; false when the
// count or a text size asks for more than the chunk holds, which a reader
// that builds every comment it counts would spend seconds on.
bool comt_holds(sf_reader& r, uint32_t n)
{
    const int64_t end = r.pos + (int64_t)n;
    unsigned char b[8];
    if (n < 2 || !reader_read(r, b, 2))
        return false;
    for (uint16_t i = 0, count = get_be16(b); i < count; i++) {
        if (end - r.pos < 8 || !reader_read(r, b, 8))
            return false;
        const int64_t text = get_be16(b + 6);
        if (text > end - r.pos)
            return false;
        // The last text's pad byte may be left out.
        r.pos += std::min(text + (text & 1), end - r.pos);
    }
    return true;
}

constexpr const char* kCommentsUnheld = "gives more comments than it holds";

// Whether a 'MARK' chunk of n bytes holds the markers it counts: each an id,
// a position and a name of a length byte and its text, padded to even.
bool mark_holds(sf_reader& r, uint32_t n)
{
    const int64_t end = r.pos + (int64_t)n;
    unsigned char b[8];
    if (n < 2 || !reader_read(r, b, 2))
        return false;
    for (uint16_t i = 0, count = get_be16(b); i < count; i++) {
        if (end - r.pos < 7 || !reader_read(r, b, 7))
            return false;
        const int64_t name = b[6];
        if (name > end - r.pos)
            return false;
        // The last name's pad byte may be left out.
        r.pos += std::min(name + ((name + 1) & 1), end - r.pos);
    }
    return true;
}

constexpr const char* kMarkersUnheld = "gives more markers than it holds";

// A 'cate' chunk of n bytes, read from just after its size: four bytes,
// then tag records of 50 bytes, 118 for one of the fixed genres. The
// toolkit's reader looks at the first three bytes of each record to tell a
// tag, and past a record whose first byte is 0 it looks for the next tag 50,
// 118 or 168 bytes on; this walks the records as it does. False when the
// chunk cannot hold its four bytes, a record starts so near the chunk's end
// that that reader would look past it, or a tag's text runs on past its
// record: that reader takes each tag's text to its first 0, so records
// without one would give texts that grow with the square of the chunk.
bool cate_holds(sf_reader& r, uint32_t n)
{
    if (n < 4)
        return false;
    const int64_t base = r.pos + 4, m = (int64_t)n - 4;
    auto read_at = [&](int64_t k, unsigned char* buf, int64_t len) {
        r.pos = base + k;
        return reader_read(r, buf, len);
    };
    auto is_tag = [&](int64_t k) {
        unsigned char t[3];
        return read_at(k, t, 3) && t[0] >= 'A' && t[0] <= 'Z' && t[1] >= 'a' && t[1] <= 'z' &&
               t[2] >= 'a' && t[2] <= 'z';
    };
    // The tag's text runs to its first 0 or the chunk's end.
    auto is_genre = [&](int64_t k) {
        static const char* const genres[] = {"Rock/Blues",   "Electronic/Dance",  "Jazz",
                                             "Urban",        "World/Ethnic",      "Cinematic/New Age",
                                             "Orchestral",   "Country/Folk",      "Experimental",
                                             "Other Genre"};
        unsigned char t[18];
        const int64_t len = std::min<int64_t>(sizeof t, m - k);
        if (!read_at(k, t, len))
            return false;
        const unsigned char* zero = (const unsigned char*)memchr(t, 0, (size_t)len);
        if (!zero && len == (int64_t)sizeof t)
            return false;
        const size_t text = zero ? (size_t)(zero - t) : (size_t)len;
        for (const char* g : genres)
            if (strlen(g) == text && memcmp(g, t, text) == 0)
                return true;
        return false;
    };
    for (int64_t p = 0; p < m;) {
        if (m - p < 3) {
            // It looks at a byte only while those before it could start a
            // tag: an upper-case letter, then lower-case ones.
            unsigned char t[2] = {};
            read_at(p, t, m - p);
            if (t[0] >= 'A' && t[0] <= 'Z' && (m - p == 1 || (t[1] >= 'a' && t[1] <= 'z')))
                return false;
            return true;
        }
        const bool tag = is_tag(p), genre = tag && is_genre(p);
        // A genre's text ends within its first 18 bytes; another tag's must
        // end within its record, or at the chunk's end inside it.
        if (tag && !genre && p + 50 < m) {
            unsigned char record[50];
            if (!read_at(p, record, sizeof record) || !memchr(record, 0, sizeof record))
                return false;
        }
        p += genre ? 118 : 50;
        unsigned char first = 1;
        if (p < m && read_at(p, &first, 1) && first == 0) {
            if (p + 52 < m && is_tag(p + 50))
                p += 50;
            else if (p + 120 < m && is_tag(p + 118))
                p += 118;
            else if (p + 170 < m && is_tag(p + 168))
                p += 168;
        }
    }
    return true;
}

constexpr const char* kTagCutShort = "holds a tag cut short";

short aiff_comt(sf_reader& r)
{
    constexpr t_fourcc tag = KIV_FOURCC('C', 'O', 'M', 'T');
    uint32_t n;
    if (!read_size(r, true, &n) || (int64_t)n > reader_left(r))
        return reader_fail(r, kRunsPast, tag);
    const int64_t start = r.pos;
    if (!comt_holds(r, n))
        return reader_fail(r, kCommentsUnheld, tag);
    r.pos = start;
    return skip_chunk(r, n) ? 0 : 1;
}

short aiff_readchunk(sf_reader& r, sf_parsed& out, void** instrument, void** markers)
{
    if (reader_left(r) < 4)
        return 1;
    unsigned char id[4];
    if (!reader_read(r, id, 4))
        return 1;
    t_fourcc tag = get_be32(id);
    switch (tag) {
    case KIV_FOURCC('F', 'O', 'R', 'M'): {
        unsigned char b[8] = {};
        reader_read(r, b, 8);
        t_fourcc form = get_be32(b + 4);
        return form == kAIFF || form == kAIFC ? 0 : -1;
    }
    case KIV_FOURCC('C', 'O', 'M', 'M'): return aiff_comm(r, out);
    case KIV_FOURCC('S', 'S', 'N', 'D'): return aiff_ssnd(r, out);
    case KIV_FOURCC('M', 'A', 'R', 'K'): return aiff_copychunk(r, tag, markers);
    case KIV_FOURCC('I', 'N', 'S', 'T'): return aiff_copychunk(r, tag, instrument);
    case KIV_FOURCC('C', 'O', 'M', 'T'): return aiff_comt(r);
    default: {
        uint32_t n;
        if (!read_size(r, true, &n))
            return 1;
        return skip_chunk(r, n) ? 0 : 1;
    }
    }
}

void record_copy(t_sndfileinfo* info, const sf_parsed& p)
{
    info->dataoffset = p.dataoffset;
    info->datasize = (int64_t)p.datasize;
    info->samplesize = p.samplesize;
    info->channels = (int32_t)p.channels;
    info->samplerate = p.samplerate;
    info->comptype = p.comptype;
}

// A header without channels or sample size, or with a count no record can
// hold, is refused whole.
bool counts_ok(const sf_parsed& p) { return p.channels > 0 && p.channels <= INT32_MAX && p.samplesize > 0; }

short au_parse(sf_reader& r, sf_parsed& out)
{
    unsigned char h[24];
    if (!reader_read(r, h, 24))
        return reader_fail(r, "the AU header runs past the end of the file", 0);
    if (get_be32(h) != KIV_FOURCC('.', 's', 'n', 'd'))
        return -1;
    uint64_t offset = get_be32(h + 4), size = get_be32(h + 8);
    uint32_t encoding = get_be32(h + 12), rate = get_be32(h + 16), channels = get_be32(h + 20);
    if (offset > (uint64_t)r.end)
        return reader_fail(r, "the AU sample data begins past the end of the file", 0);
    uint64_t present = (uint64_t)r.end - offset;
    out.dataoffset = offset;
    out.datasize = size == 0xFFFFFFFFu || size > present ? present : size;
    switch (encoding) {
    case 1: out.comptype = kULAW; out.samplesize = 1; break;
    case 2: out.samplesize = 1; break;
    case 3: out.samplesize = 2; break;
    case 4: out.samplesize = 3; break;
    case 5: out.samplesize = 4; break;
    case 6: out.comptype = kFL32; out.samplesize = 4; break;
    case 7: out.comptype = kFL64; out.samplesize = 8; break;
    case kAuAlaw: out.comptype = kALAW; out.samplesize = 1; break;
    default: break;
    }
    out.channels = channels;
    if (!rate_ok(rate))
        return reader_fail(r, "the AU sample rate is out of range", 0);
    out.samplerate = (int32_t)rate;
    return 0;
}

// Writes the whole header in one piece: 0 or the write's error.
short write_piece(t_filehandle fh, const unsigned char* bytes, long size)
{
    long count = size;
    t_kiv_err err = sysfile_write(fh, &count, bytes);
    if (err)
        return (short)err;
    return count == size ? 0 : -1;
}

// The counts every writer needs; 0 channels or sample size have no frames.
bool writer_counts_ok(long channels, long samplesize) { return (int32_t)channels > 0 && (int32_t)samplesize > 0; }

}  // namespace

extern "C" long sf_guid_equal(const t_sf_guid* a, const t_sf_guid* b)
{
    return a->data1 == b->data1 && a->data2 == b->data2 && a->data3 == b->data3 &&
           !memcmp(a->data4, b->data4, 8);
}

extern "C" void sf_guid_swapbyteorder(t_sf_guid* g)
{
    g->data1 = __builtin_bswap32(g->data1);
    g->data2 = __builtin_bswap16(g->data2);
    g->data3 = __builtin_bswap16(g->data3);
}

extern "C" void sf_guid_assign(t_sf_guid* dst, const t_sf_guid* src) { *dst = *src; }

// The host is little-endian, as the Microsoft layout is.
extern "C" void sf_guid_fixbyteorder(t_sf_guid*) {}

extern "C" uint32_t myDoubleToUlong(double value)
{
    if (!(value >= 0.0))
        return 0;
    if (value >= 4294967296.0)
        return 0xFFFFFFFFu;
    return (uint32_t)value;
}

extern "C" void double_to_ieee_80(unsigned char* out, double value)
{
    memset(out, 0, 10);
    if (value == 0.0)
        return;
    unsigned sign = std::signbit(value) ? 0x8000 : 0;
    double x = std::fabs(value);
    uint32_t e, hi, lo;
    if (std::isnan(x)) {
        e = 0x7FFF;
        hi = 0xC0000000u;
        lo = 0;
    } else if (std::isinf(x)) {
        e = 0x7FFF;
        hi = 0x80000000u;
        lo = 0;
    } else {
        // frexp gives the binary exponent exactly, where a logarithm can round
        // across a power of two.
        int k;
        double m = std::frexp(x, &k);
        e = (uint32_t)(k - 1 + 16383);
        double h = std::ldexp(m, 32);
        hi = myDoubleToUlong(h);
        lo = myDoubleToUlong((h - hi) * 4294967296.0);
    }
    uint32_t top = sign | e;
    put_be16(out, top);
    put_be32(out + 2, hi);
    put_be32(out + 6, lo);
}

extern "C" double ieee_80_to_double(const unsigned char* bytes)
{
    int e = ((bytes[0] & 0x7F) << 8) | bytes[1];
    uint32_t hi = get_be32(bytes + 2), lo = get_be32(bytes + 6);
    bool negative = (bytes[0] & 0x80) != 0;
    if (!e && !hi && !lo && !negative)
        return 0.0;
    double v = std::ldexp((double)hi, e - 16383 - 31) + std::ldexp((double)lo, e - 16383 - 63);
    return negative ? -v : v;
}

extern "C" double aiff_extended80ToDouble(const unsigned char* bytes)
{
    int e = ((bytes[0] & 0x7F) << 8) | bytes[1];
    uint32_t hi = get_be32(bytes + 2), lo = get_be32(bytes + 6);
    bool negative = (bytes[0] & 0x80) != 0;
    double v;
    if (!e && !hi && !lo)
        v = 0.0;
    else if (e == 0x7FFF)
        v = ((hi & 0x7FFFFFFFu) || lo) ? NAN : 1.0;
    else
        v = std::ldexp((double)hi, e - 16414) + std::ldexp((double)lo, e - 16446);
    return negative ? -v : v;
}

extern "C" short wave_getinfo(t_filehandle fh, t_sndfileinfo* info, const char* name)
{
    sf_reader r;
    sf_parsed p;
    p.bigendian = 0;
    short result = reader_start(r, fh, name) ? 0 : -1;
    while (!result) {
        short step = wave_readchunk(r, p);
        if (step < 0)
            result = -1;
        if (step)
            break;
    }
    record_copy(info, p);
    info->bigendian = 0;
    return result;
}

extern "C" short aiff_getinfo(t_filehandle fh, t_sndfileinfo* info, const char* name)
{
    sf_reader r;
    sf_parsed p;
    info->instrument = nullptr;
    info->markers = nullptr;
    short result = reader_start(r, fh, name) ? 0 : -1;
    while (!result) {
        short step = aiff_readchunk(r, p, &info->instrument, &info->markers);
        if (step < 0)
            result = -1;
        if (step)
            break;
    }
    record_copy(info, p);
    info->bigendian = p.bigendian;
    return result;
}

extern "C" short aiff_checkmetadata(t_filehandle fh, const char* name)
{
    sf_reader r;
    unsigned char head[12];
    if (!reader_start(r, fh, name) || !reader_read(r, head, 12) ||
        get_be32(head) != KIV_FOURCC('F', 'O', 'R', 'M') ||
        (get_be32(head + 8) != kAIFF && get_be32(head + 8) != kAIFC))
        return 0;
    // Chunk by chunk as the toolkit's reader goes: each begins at the even
    // place at or after the end of the one before.
    while (reader_left(r) >= 8) {
        unsigned char id[4];
        uint32_t n;
        if (!reader_read(r, id, 4) || !read_size(r, true, &n))
            break;
        const int64_t start = r.pos;
        const uint32_t kind = get_be32(id);
        const bool whole = kind == KIV_FOURCC('C', 'O', 'M', 'T') ||
                           kind == KIV_FOURCC('M', 'A', 'R', 'K') ||
                           kind == KIV_FOURCC('I', 'N', 'S', 'T') ||
                           kind == KIV_FOURCC('c', 'a', 't', 'e');
        if (whole && (int64_t)n > reader_left(r))
            return reader_fail(r, kRunsPast, kind);
        if (kind == KIV_FOURCC('C', 'O', 'M', 'T') && !comt_holds(r, n))
            return reader_fail(r, kCommentsUnheld, kind);
        if (kind == KIV_FOURCC('M', 'A', 'R', 'K') && !mark_holds(r, n))
            return reader_fail(r, kMarkersUnheld, kind);
        if (kind == KIV_FOURCC('c', 'a', 't', 'e') && !cate_holds(r, n))
            return reader_fail(r, kTagCutShort, kind);
        const int64_t next = start + (int64_t)n;
        if (next >= r.end)
            break;
        r.pos = next + (next & 1);
    }
    return 0;
}

extern "C" short wave_checkmetadata(t_filehandle fh, const char* name)
{
    sf_reader r;
    unsigned char head[12];
    if (!reader_start(r, fh, name) || !reader_read(r, head, 12))
        return 0;
    const uint32_t first = get_be32(head);
    const bool rf64 = first == KIV_FOURCC('R', 'F', '6', '4');
    if ((first != KIV_FOURCC('R', 'I', 'F', 'F') && !rf64) || get_be32(head + 8) != kWAVE)
        return 0;
    // The toolkit's reader walks to the end its header gives, not to the
    // file's; an RF64 file gives it, and its data's size, in a 'ds64' chunk.
    int64_t end = rf64 ? 0 : 8 + (int64_t)get_le32(head + 4);
    uint64_t rf64data = 0;
    if (rf64) {
        unsigned char ds[36];
        if (!reader_read(r, ds, 36) || get_be32(ds) != KIV_FOURCC('d', 's', '6', '4') ||
            get_le32(ds + 4) < 28)
            return 0;
        end = 8 + (int64_t)std::min<uint64_t>(get_le64(ds + 8), INT64_MAX / 2);
        rf64data = get_le64(ds + 16);
        r.pos = 20 + (int64_t)get_le32(ds + 4) + (get_le32(ds + 4) & 1);
    }
    while (r.pos < end && reader_left(r) >= 8) {
        unsigned char id[4];
        uint32_t n;
        if (!reader_read(r, id, 4) || !read_size(r, false, &n))
            break;
        const int64_t start = r.pos;
        const uint32_t kind = get_be32(id);
        // These the toolkit's reader allocates at the size they claim
        // before reading them; the rest it reads only as far as the file goes.
        const bool whole = kind == KIV_FOURCC('b', 'e', 'x', 't') ||
                           kind == KIV_FOURCC('s', 'm', 'p', 'l') ||
                           kind == KIV_FOURCC('i', 'n', 's', 't') ||
                           kind == KIV_FOURCC('I', 'N', 'S', 'T') ||
                           kind == KIV_FOURCC('c', 'u', 'e', ' ');
        if (whole && (int64_t)n > reader_left(r))
            return reader_fail(r, kRunsPast, kind);
        int64_t size = n;
        if (rf64 && kind == KIV_FOURCC('d', 'a', 't', 'a') && rf64data > 0)
            size = (int64_t)std::min<uint64_t>(rf64data, INT64_MAX / 2);
        const int64_t next = start + size + (size & 1);
        if (next >= r.end)
            break;
        r.pos = next;
    }
    return 0;
}

extern "C" short au_getinfo(t_filehandle fh, t_sndfileinfo* info, const char* name)
{
    sf_reader r;
    sf_parsed p;
    short result = reader_start(r, fh, name) ? au_parse(r, p) : -1;
    record_copy(info, p);
    info->bigendian = 1;
    return result;
}

extern "C" short soundfile_info(const char* name, short path, t_fourcc filetype, t_sndfileinfo* info)
{
    if (!name || !info)
        return -1;
    if (!filetype)
        if (short err = getfiletype(name, path, &filetype))
            return err;
    t_filehandle fh = nullptr;
    if (short err = path_opensysfile(name, path, &fh, READ_PERM))
        return err;
    info->filetype = filetype;
    short result;
    switch (filetype) {
    case KIV_FOURCC('W', 'A', 'V', 'E'):
    case KIV_FOURCC('.', 'W', 'A', 'V'): result = wave_getinfo(fh, info, name); break;
    case KIV_FOURCC('A', 'I', 'F', 'F'):
    case KIV_FOURCC('A', 'I', 'F', 'C'): result = aiff_getinfo(fh, info, name); break;
    case KIV_FOURCC('N', 'x', 'T', 'S'):
    case KIV_FOURCC('U', 'L', 'A', 'W'): result = au_getinfo(fh, info, name); break;
    default: result = -1; break;
    }
    if (!result) {
        sf_parsed p;
        p.channels = info->channels;
        p.samplesize = info->samplesize;
        if (!counts_ok(p)) {
            error("%s: the header gives no channels or no sample size", name);
            result = -1;
        } else {
            info->framesize = (uint64_t)info->channels * (uint64_t)info->samplesize;
            info->frames = (uint64_t)info->datasize / info->framesize;
            strncpy(info->filename, name, sizeof(info->filename) - 1);
            info->filename[sizeof(info->filename) - 1] = 0;
        }
    }
    sysfile_close(fh);
    return result;
}

extern "C" KIV_API long sndfile_info(const char* name, short path, t_fourcc filetype, t_sndfileinfo* info)
{
    return soundfile_info(name, path, filetype, info);
}

extern "C" t_fourcc sf_aiff_samp2comptype(t_fourcc comptype)
{
    switch (comptype) {
    case kALAW: return KIV_FOURCC('a', 'l', 'a', 'w');
    case kFL32: return KIV_FOURCC('f', 'l', '3', '2');
    case kFL64: return KIV_FOURCC('f', 'l', '6', '4');
    case kULAW: return KIV_FOURCC('u', 'l', 'a', 'w');
    default: return comptype;
    }
}

extern "C" long sf_au_encoding(t_fourcc comptype, long samplesize)
{
    switch (comptype) {
    case kFL32: return 6;
    case kFL64: return 7;
    case kULAW: return 1;
    case kALAW: return (long)kAuAlaw;
    default: break;
    }
    switch (samplesize) {
    case 1: return 2;
    case 3: return 4;
    case 4: return 5;
    default: return 3;
    }
}

extern "C" short sf_aiff_writeheader(t_filehandle fh, long datasize, long channels, long samplesize,
                                     long samplerate, t_fourcc comptype)
{
    // AIFF holds signed samples only.
    if (comptype == kUNSN || !writer_counts_ok(channels, samplesize))
        return -1;
    int32_t divisor = (int32_t)(int16_t)channels * (int32_t)(int16_t)samplesize;
    if (divisor == 0)
        return -1;
    uint32_t size = (uint32_t)datasize;
    uint32_t frames = (uint32_t)(int64_t)((int64_t)(int32_t)datasize / divisor);
    unsigned char rate[10];
    double_to_ieee_80(rate, (double)(int32_t)samplerate);
    unsigned char h[72] = {};
    if (comptype == kNONE) {
        put_be32(h, KIV_FOURCC('F', 'O', 'R', 'M'));
        put_be32(h + 4, size + 46);
        put_be32(h + 8, kAIFF);
        put_be32(h + 12, KIV_FOURCC('C', 'O', 'M', 'M'));
        put_be32(h + 16, 18);
        put_be16(h + 20, (uint32_t)channels);
        put_be32(h + 22, frames);
        put_be16(h + 26, (uint32_t)(8 * samplesize));
        memcpy(h + 28, rate, 10);
        put_be32(h + 38, KIV_FOURCC('S', 'S', 'N', 'D'));
        put_be32(h + 42, size + 8);
        return write_piece(fh, h, 54);
    }
    put_be32(h, KIV_FOURCC('F', 'O', 'R', 'M'));
    put_be32(h + 4, size + 64);
    put_be32(h + 8, kAIFC);
    put_be32(h + 12, KIV_FOURCC('F', 'V', 'E', 'R'));
    put_be32(h + 16, 4);
    put_be32(h + 20, 0xA2805140u);
    put_be32(h + 24, KIV_FOURCC('C', 'O', 'M', 'M'));
    put_be32(h + 28, 24);
    put_be16(h + 32, (uint32_t)channels);
    put_be32(h + 34, frames);
    put_be16(h + 38, 16);
    memcpy(h + 40, rate, 10);
    put_be32(h + 50, sf_aiff_samp2comptype(comptype));
    put_be32(h + 56, KIV_FOURCC('S', 'S', 'N', 'D'));
    put_be32(h + 60, size + 8);
    return write_piece(fh, h, 72);
}

extern "C" short sf_wave_writeheader(t_filehandle fh, long datasize, long channels, long samplesize,
                                     long samplerate, t_fourcc comptype)
{
    if (!writer_counts_ok(channels, samplesize))
        return -1;
    uint32_t size = (uint32_t)datasize, ch = (uint32_t)channels, ss = (uint32_t)samplesize;
    uint32_t tag = comptype == kALAW ? 6 : comptype == kFL32 || comptype == kFL64 ? 3 : comptype == kULAW ? 7 : 1;
    bool extensible = ch > 2;
    unsigned char h[68] = {};
    put_be32(h, KIV_FOURCC('R', 'I', 'F', 'F'));
    put_le32(h + 4, size + (extensible ? 60 : 40));
    put_be32(h + 8, kWAVE);
    put_be32(h + 12, KIV_FOURCC('f', 'm', 't', ' '));
    put_le32(h + 16, extensible ? 40 : 20);
    put_le16(h + 20, extensible ? 0xFFFE : tag);
    put_le16(h + 22, ch);
    put_le32(h + 24, (uint32_t)samplerate);
    put_le32(h + 28, (uint32_t)samplerate * ch * ss);
    put_le16(h + 32, ch * ss);
    put_le16(h + 34, 8 * ss);
    if (!extensible) {
        put_be32(h + 40, KIV_FOURCC('d', 'a', 't', 'a'));
        put_le32(h + 44, size);
        return write_piece(fh, h, 48);
    }
    put_le16(h + 36, 22);
    put_le16(h + 38, 8 * ss);
    // One bit a channel; past 32 channels no mask fits, and none is claimed.
    uint64_t mask = ch < 64 ? (1ull << ch) - 1 : ~0ull;
    put_le32(h + 40, mask > 0xFFFFFFFFull ? 0 : (uint32_t)mask);
    t_sf_guid g = s_subtype_pcm;
    g.data1 = tag;
    put_le32(h + 44, g.data1);
    put_le16(h + 48, g.data2);
    put_le16(h + 50, g.data3);
    memcpy(h + 52, g.data4, 8);
    put_be32(h + 60, KIV_FOURCC('d', 'a', 't', 'a'));
    put_le32(h + 64, size);
    return write_piece(fh, h, 68);
}

extern "C" short sf_au_writeheader(t_filehandle fh, long datasize, long channels, long samplesize, long samplerate,
                                   t_fourcc comptype)
{
    // AU has no unsigned encoding.
    if (comptype == kUNSN || !writer_counts_ok(channels, samplesize))
        return -1;
    unsigned char h[24];
    put_be32(h, KIV_FOURCC('.', 's', 'n', 'd'));
    put_be32(h + 4, 24);
    put_be32(h + 8, (uint32_t)datasize);
    put_be32(h + 12, (uint32_t)sf_au_encoding(comptype, samplesize));
    put_be32(h + 16, (uint32_t)samplerate);
    put_be32(h + 20, (uint32_t)channels);
    return write_piece(fh, h, 24);
}

extern "C" KIV_API long sndfile_writeheader(t_filehandle fh, t_fourcc filetype, long datasize, long channels,
                                            long samplesize, long samplerate, t_fourcc comptype)
{
    switch (filetype) {
    case KIV_FOURCC('A', 'I', 'F', 'F'):
        return sf_aiff_writeheader(fh, datasize, channels, samplesize, samplerate, comptype);
    case KIV_FOURCC('W', 'A', 'V', 'E'):
        return sf_wave_writeheader(fh, datasize, channels, samplesize, samplerate, comptype);
    case KIV_FOURCC('U', 'L', 'A', 'W'):
        return sf_au_writeheader(fh, datasize, channels, samplesize, samplerate, comptype);
    default: return -1;
    }
}
