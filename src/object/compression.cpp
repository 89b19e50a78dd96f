// compression.cpp: bytes carried through text. Compressed patcher text is a
// zlib stream written as its byte count, "." and six-bit letters, framed in
// marker lines; binary data text is the six-bit letters alone, kept in a
// dictionary. Other copies of the system read these texts, so the alphabet,
// the bit order and the frame are fixed.

#include "object/compression_internal.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "kiv/atomarray.h"
#include "kiv/dictionary.h"
#include "kiv/string_object.h"

namespace {

const char kAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
const char kBeginMarker[] = "----------begin_kiv5_patcher----------";
const char kEndMarker[] = "-----------end_kiv5_patcher-----------";
const char kFrameOpen[] = "<pre><code>";
const char kFrameClose[] = "</code></pre>";
const long kMarkerLength = 38;
const long kLineLength = 60;
const unsigned char kNotInAlphabet = 255;

static_assert(sizeof kAlphabet - 1 == 64, "one character per six-bit value");
static_assert(sizeof kBeginMarker - 1 == kMarkerLength && sizeof kEndMarker - 1 == kMarkerLength,
              "both markers are 38 characters");

// Decompression grows its output in these steps.
const size_t kGrowStep = 32768;
const size_t kMinFree = 1024;

// Far beyond any patcher; a text that inflates past it is a zip bomb, not data.
const size_t kMaxDecompressed = size_t(1) << 30;

// Built once, on first use; a function-local static is initialised once
// even when several threads get here together.
const unsigned char* decode_table()
{
    static const struct Table {
        unsigned char values[256];
        Table()
        {
            memset(values, kNotInAlphabet, sizeof values);
            for (unsigned char i = 0; i < 64; i++)
                values[(unsigned char)kAlphabet[i]] = i;
        }
    } table;
    return table.values;
}

size_t encoded_length(size_t bytes) { return (8 * bytes + 5) / 6; }

// Least significant bits first: character k holds bits 6k to 6k+5.
void encode_sixbit(const unsigned char* bytes, size_t count, char* out)
{
    size_t chars = encoded_length(count);
    for (size_t k = 0; k < chars; k++) {
        size_t bit = 6 * k;
        size_t byte = bit / 8;
        unsigned shift = (unsigned)(bit % 8);
        unsigned value = bytes[byte] >> shift;
        if (shift > 2 && byte + 1 < count)
            value |= (unsigned)bytes[byte + 1] << (8 - shift);
        out[k] = kAlphabet[value & 63];
    }
}

// Writes the characters' values into the zero-filled block, dropping bits
// past its end; false at the first character outside the alphabet.
bool decode_sixbit(const char* text, size_t chars, unsigned char* out, size_t count)
{
    const unsigned char* table = decode_table();
    memset(out, 0, count);
    for (size_t k = 0; k < chars; k++) {
        unsigned value = table[(unsigned char)text[k]];
        if (value == kNotInAlphabet)
            return false;
        size_t bit = 6 * k;
        size_t byte = bit / 8;
        unsigned shift = (unsigned)(bit % 8);
        if (byte < count)
            out[byte] |= (unsigned char)(value << shift);
        if (shift > 2 && byte + 1 < count)
            out[byte + 1] |= (unsigned char)(value >> (8 - shift));
    }
    return true;
}

bool in_alphabet(char c) { return decode_table()[(unsigned char)c] != kNotInAlphabet; }

// The count-prefixed text of the bytes: decimal count, ".", six-bit letters.
std::string counted_text(const unsigned char* bytes, size_t count)
{
    std::string out = std::to_string(count) + ".";
    size_t prefix = out.size();
    out.resize(prefix + encoded_length(count));
    encode_sixbit(bytes, count, &out[prefix]);
    return out;
}

// The zlib stream of the text at level 9, or false when memory ran out.
bool deflate_text(const char* text, size_t length, std::string& out)
{
    uLongf size = compressBound((uLong)length);
    out.resize(size);
    int err = compress2((Bytef*)&out[0], &size, (const Bytef*)(text ? text : ""), (uLong)length,
                        9);
    if (err != Z_OK)
        return false;
    out.resize(size);
    return true;
}

// The count-prefixed text of the compressed bytes, or false.
bool compressed_text(const char* text, int length, std::string& out)
{
    if (length < 0 || (length > 0 && !text))
        return false;
    std::string stream;
    if (!deflate_text(text, (size_t)length, stream))
        return false;
    out = counted_text((const unsigned char*)stream.data(), stream.size());
    return true;
}

bool set_handle_text(t_handle h, const char* text, size_t length)
{
    if (sysmem_resizehandle(h, (long)length + 1) != 0 || !*h)
        return false;
    memcpy(*h, text, length);
    (*h)[length] = 0;
    return true;
}

bool marker_at(const char* text, long pos, long length, const char* marker)
{
    if (pos + kMarkerLength > length)
        return false;
    // strncmp stops at a zero byte, which may come before the given length.
    return strncmp(text + pos, marker, (size_t)kMarkerLength) == 0;
}

// Position of the begin marker, or -1. Scans to a zero byte, as the text may
// be shorter than the length its caller gives.
long find_begin_marker(const char* text, long length)
{
    for (long i = 0; i < length - kMarkerLength && text[i]; i++)
        if (text[i] == '-' && marker_at(text, i, length, kBeginMarker))
            return i;
    return -1;
}

// The alphabet's characters from start, dropping line breaks, blanks, quoting
// and markup; stops at a zero byte, at last (the final position looked at)
// or at the end marker.
std::string collect_letters(const char* text, long start, long last, long length)
{
    std::string out;
    for (long i = start; i <= last && text[i]; i++) {
        char c = text[i];
        if (c == '-' && marker_at(text, i, length, kEndMarker))
            break;
        if (in_alphabet(c))
            out += c;
    }
    return out;
}

// Reads "count.letters"; false when the count is missing or malformed or the
// letters are too few for it.
bool decode_counted(const std::string& text, std::string& bytes)
{
    size_t dot = text.find('.');
    if (dot == 0 || dot == std::string::npos || dot > 10)
        return false;
    size_t count = 0;
    for (size_t i = 0; i < dot; i++) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        count = count * 10 + (size_t)(text[i] - '0');
    }
    size_t chars = text.size() - dot - 1;
    if (!count || chars < encoded_length(count))
        return false;
    bytes.resize(count);
    return decode_sixbit(text.data() + dot + 1, encoded_length(count), (unsigned char*)&bytes[0],
                         count);
}

// Inflates the whole zlib stream into h (zero-terminated); h keeps its old
// contents unless the stream is complete and sound.
long inflate_into(const std::string& stream, t_handle h, size_t ceiling)
{
    t_handle out = sysmem_newhandle(0);
    if (!out)
        return -1;
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK) {
        sysmem_freehandle(out);
        return -1;
    }
    z.next_in = (Bytef*)stream.data();
    z.avail_in = (uInt)stream.size();
    size_t used = 0;
    size_t size = 0;
    int err = Z_OK;
    while (err == Z_OK) {
        if (size - used < kMinFree) {
            size += kGrowStep;
            if (sysmem_resizehandle(out, (long)size) != 0 || !*out) {
                err = Z_MEM_ERROR;
                break;
            }
        }
        z.next_out = (Bytef*)*out + used;
        z.avail_out = (uInt)(size - used);
        err = inflate(&z, Z_NO_FLUSH);
        used = size - z.avail_out;
        if (used > ceiling)
            err = Z_MEM_ERROR;
        // Z_BUF_ERROR with no room left only means the output was full.
        if (err == Z_BUF_ERROR && z.avail_out == 0)
            err = Z_OK;
    }
    inflateEnd(&z);
    long result = -1;
    if (err == Z_STREAM_END && set_handle_text(h, *out, used))
        result = 0;
    sysmem_freehandle(out);
    return result;
}

long decompress_letters(const std::string& letters, t_handle h)
{
    std::string stream;
    if (!decode_counted(letters, stream))
        return -1;
    return inflate_into(stream, h, kMaxDecompressed);
}

}  // namespace

extern "C" long compression_compressjson(const char* text, int length, t_handle h)
{
    if (!h)
        return -1;
    std::string body;
    if (!compressed_text(text, length, body))
        return -1;
    // One pass into a handle sized in advance for the frame, the markers and
    // the lines with one return each.
    const size_t open = sizeof kFrameOpen - 1;
    const size_t close = sizeof kFrameClose - 1;
    const size_t lines = (body.size() + kLineLength - 1) / kLineLength;
    const size_t total = open + 1 + (size_t)kMarkerLength + 1 + body.size() + lines +
                         (size_t)kMarkerLength + 1 + close + 1;
    if (sysmem_resizehandle(h, (long)total + 1) != 0 || !*h)
        return -1;
    char* out = *h;
    auto put = [&out](const char* from, size_t n) {
        memcpy(out, from, n);
        out += n;
        *out++ = '\r';
    };
    put(kFrameOpen, open);
    put(kBeginMarker, (size_t)kMarkerLength);
    for (size_t at = 0; at < body.size(); at += (size_t)kLineLength)
        put(body.data() + at, std::min((size_t)kLineLength, body.size() - at));
    put(kEndMarker, (size_t)kMarkerLength);
    put(kFrameClose, close);
    *out = 0;
    return 0;
}

extern "C" KIV_API long compression_compressjson_headless(const char* text, int length, t_handle h)
{
    if (!h)
        return -1;
    std::string body;
    if (!compressed_text(text, length, body))
        return -1;
    return set_handle_text(h, body.data(), body.size()) ? 0 : -1;
}

extern "C" long compression_istextcompressedjson(const char* text, long length)
{
    if (!text)
        return 0;
    return find_begin_marker(text, length) >= 0 ? 1 : 0;
}

extern "C" long compression_decompressjson(const char* text, long length, t_handle h)
{
    if (!text || !h)
        return -1;
    long begin = find_begin_marker(text, length);
    if (begin < 0)
        return -1;
    std::string letters =
        collect_letters(text, begin + kMarkerLength, length - kMarkerLength, length);
    return decompress_letters(letters, h);
}

extern "C" KIV_API long compression_decompressjson_headless(const char* text, long length,
                                                            t_handle h)
{
    if (!text || !h || length < 0)
        return -1;
    return decompress_letters(collect_letters(text, 0, length - 1, length), h);
}

extern "C" long compression_inflate_bounded(const char* stream, long size, t_handle h,
                                            long ceiling)
{
    if (!stream || size < 0 || !h || ceiling < 0)
        return -1;
    return inflate_into(std::string(stream, (size_t)size), h, (size_t)ceiling);
}

extern "C" KIV_API t_kiv_err binarydata_appendtodictionary(const char* bytes, long count,
                                                           t_symbol* key, t_symbol* type,
                                                           struct _dictionary* d)
{
    if (!d || !key || count < 0 || (count > 0 && !bytes))
        return -1;
    size_t chars = encoded_length((size_t)count);
    char* text = sysmem_newptr((unsigned long)chars + 1);
    if (!text)
        return -1;
    encode_sixbit((const unsigned char*)bytes, (size_t)count, text);
    text[chars] = 0;
    t_object* string = (t_object*)object_new(gensym("nobox"), gensym("string"), nullptr);
    if (!string) {
        sysmem_freeptr(text);
        return -1;
    }
    object_method(string, gensym("setptr"), text);
    t_atom av[3];
    atom_setlong(av, count);
    atom_setsym(av + 1, type ? type : gensym(""));
    atom_setobj(av + 2, string);
    t_atomarray* aa = atomarray_new(3, av);
    if (!aa) {
        object_free(string);
        return -1;
    }
    // The array owns the string, so it goes with the dictionary's entry.
    atomarray_flags(aa, ATOMARRAY_FLAG_FREECHILDREN);
    if (dictionary_appendatomarray(d, key, (t_object*)aa) != 0) {
        object_free(aa);
        return -1;
    }
    return 0;
}

extern "C" KIV_API t_kiv_err atomarray_decodebinarydata(t_atomarray* x, char** bytes, long* count,
                                                        t_symbol** type)
{
    if (bytes)
        *bytes = nullptr;
    if (count)
        *count = 0;
    if (type)
        *type = nullptr;
    if (!x || !bytes || !count || !type)
        return -1;
    long ac = 0;
    t_atom* av = nullptr;
    object_method(x, gensym("getatoms"), &ac, &av);
    if (ac < 3 || !av)
        return -1;
    t_atom_long size = atom_getlong(av);
    if (size <= 0 || av[2].type != A_OBJ || !av[2].value.w_obj)
        return -1;
    const char* text = (const char*)object_method(av[2].value.w_obj, gensym("getptr"));
    // Too few letters would leave bytes silently zero: refuse, which also
    // keeps a damaged count from asking for a huge block.
    if (!text || strlen(text) < encoded_length((size_t)size))
        return -1;
    char* block = sysmem_newptrclear((unsigned long)size);
    if (!block)
        return -1;
    if (!decode_sixbit(text, strlen(text), (unsigned char*)block, (size_t)size)) {
        sysmem_freeptr(block);
        return -1;
    }
    *bytes = block;
    *count = (long)size;
    *type = atom_getsym(av + 1);
    return 0;
}
