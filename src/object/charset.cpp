// charset.cpp: the character-set converter class over iconv, the cached
// MacRoman converters for old patchers and font names, UTF-8 checking,
// counting and stepping, and UTF-16 text normalized to composed form (ICU).

#include <cstdint>
#include <cstring>
#include <mutex>

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include "kiv/kernel.h"
#include "object/charset_internal.h"

namespace {

// One table for every name a caller may give: the encoding symbol, the
// converter name the system reports, and the name glibc's iconv knows it by
// (glibc has no "MACROMAN" and no "MS-ANSI" of its own).
struct CharsetAlias {
    const char* symbol;
    const char* name;
    const char* iconv_name;
};

const CharsetAlias s_aliases[] = {
    {"utf-8", "UTF-8", "UTF-8"},
    {"utf-16", "UTF-16BE", "UTF-16BE"},
    {"utf-16be", "UTF-16BE", "UTF-16BE"},
    {"utf-16le", "UTF-16LE", "UTF-16LE"},
    {"iso-8859-1", "ISO-8859-1", "ISO-8859-1"},
    {"us-ascii", "US-ASCII", "US-ASCII"},
    {"macroman", "MACROMAN", "MACINTOSH"},
    {"ms-ansi", "MS-ANSI", "CP1252"},
    {"shift_jis", "SHIFT_JIS", "SHIFT_JIS"},
};

const char* charset_iconv_name(const char* name)
{
    for (const auto& a : s_aliases)
        if (strcmp(a.name, name) == 0)
            return a.iconv_name;
    return name;
}

t_class* s_converter_class = nullptr;
std::once_flag s_init_once;

// The shared MacRoman converters; the lock keeps their conversion state to
// one caller at a time even when a reader runs off the main thread.
std::mutex s_cache_lock;
t_charset_converter* s_to_macroman = nullptr;
t_charset_converter* s_from_macroman = nullptr;

// Bytes a lead byte stands for, continuation bytes included; 0 for a byte
// that cannot start a character.
long utf8_sequence_length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool is_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Steps over one character, never past the NUL: a truncated sequence ends
// where its continuation bytes end, so a cut text is never read beyond.
long utf8_step(const char* p)
{
    long len = utf8_sequence_length((unsigned char)*p);
    long step = 1;
    while (step < len && is_continuation((unsigned char)p[step]))
        step++;
    return step;
}

void* charset_converter_new_method(t_symbol* src, t_symbol* dst)
{
    return charset_converter_new(src, dst);
}

void* charset_converter_convert_method(t_charset_converter* x, const char* in, long inbytes,
                                       char** out, long* outbytes)
{
    return (void*)(intptr_t)charset_converter_convert(x, in, inbytes, out, outbytes);
}

char* charset_cached_convert(t_charset_converter** slot, const char* from, const char* to,
                             const char* text, long length, long* outlen)
{
    if (outlen)
        *outlen = 0;
    if (!text)
        return nullptr;
    if (length < 0)
        length = (long)strlen(text) + 1;
    std::lock_guard<std::mutex> hold(s_cache_lock);
    // A converter that could not be made is tried again on the next call.
    if (!*slot)
        *slot = charset_converter_new(gensym(from), gensym(to));
    if (!*slot)
        return nullptr;
    char* out = nullptr;
    long size = 0;
    if (charset_converter_convert(*slot, text, length, &out, &size) != 0)
        return nullptr;
    if (outlen)
        *outlen = size;
    return out;
}

// UTF-8 to UTF-16 units, strictly: ill-formed text fails, as the platform
// string would.
bool utf8_to_units(const char* s, UChar** units, int32_t* count)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strFromUTF8(nullptr, 0, &needed, s, -1, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return false;
    UChar* buffer = (UChar*)sysmem_newptr((unsigned long)(needed + 1) * sizeof(UChar));
    if (!buffer)
        return false;
    status = U_ZERO_ERROR;
    u_strFromUTF8(buffer, needed + 1, nullptr, s, -1, &status);
    if (U_FAILURE(status)) {
        sysmem_freeptr(buffer);
        return false;
    }
    buffer[needed] = 0;
    *units = buffer;
    *count = needed;
    return true;
}

// Composed form of the units in a new buffer, or null when it cannot be done.
UChar* units_normalized(const UChar* units, int32_t count, int32_t* outcount)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status))
        return nullptr;
    int32_t needed = unorm2_normalize(nfc, units, count, nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return nullptr;
    UChar* buffer = (UChar*)sysmem_newptr((unsigned long)(needed + 1) * sizeof(UChar));
    if (!buffer)
        return nullptr;
    status = U_ZERO_ERROR;
    unorm2_normalize(nfc, units, count, buffer, needed + 1, &status);
    if (U_FAILURE(status)) {
        sysmem_freeptr(buffer);
        return nullptr;
    }
    buffer[needed] = 0;
    *outcount = needed;
    return buffer;
}

// UTF-8 of the units in a buffer of three bytes per unit plus one (the most
// a unit can need); null when the units are not well-formed UTF-16.
char* units_to_utf8(const UChar* units, int32_t count, long* outsize)
{
    long size = (long)count * 3 + 1;
    char* out = (char*)sysmem_newptrclear((unsigned long)size);
    if (!out)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(out, (int32_t)size, nullptr, units, count, &status);
    if (U_FAILURE(status)) {
        sysmem_freeptr(out);
        return nullptr;
    }
    if (outsize)
        *outsize = size;
    return out;
}

}  // namespace

extern "C" void charset_init(void)
{
    std::call_once(s_init_once, [] {
        t_class* c = class_new("charset_converter", (method)charset_converter_new_method,
                               (method)charset_converter_free,
                               (long)sizeof(t_charset_converter), nullptr, A_CANT, 0);
        if (!c)
            return;
        class_addmethod(c, (method)charset_converter_convert_method, "convert", A_CANT, 0);
        class_register(gensym("nobox"), c);
        s_converter_class = c;
    });
}

extern "C" const char* charset_encoding_sym2enc(t_symbol* encoding)
{
    if (!encoding)
        return nullptr;
    for (const auto& a : s_aliases)
        if (strcmp(a.symbol, encoding->name) == 0)
            return a.name;
    return nullptr;
}

extern "C" t_charset_converter* charset_converter_new(t_symbol* src, t_symbol* dst)
{
    charset_init();
    if (!s_converter_class)
        return nullptr;
    auto* x = (t_charset_converter*)object_alloc(s_converter_class);
    if (!x)
        return nullptr;
    x->c_handle = 0;
    x->c_src = nullptr;
    x->c_dst = nullptr;
    const char* from = charset_encoding_sym2enc(src);
    const char* to = charset_encoding_sym2enc(dst);
    if (!from || !to) {
        error("charset: could not create new converter (bad or no character set supplied)");
        object_free(x);
        return nullptr;
    }
    iconv_t cd = iconv_open(charset_iconv_name(to), charset_iconv_name(from));
    if (cd == (iconv_t)-1 || cd == 0) {
        error("charset: could not create new converter (error initializing converter)");
        object_free(x);
        return nullptr;
    }
    x->c_handle = cd;
    x->c_src = from;
    x->c_dst = to;
    return x;
}

extern "C" t_kiv_err charset_converter_convert(t_charset_converter* x, const char* in,
                                               long inbytes, char** out, long* outbytes)
{
    if (!x || !in || !out || !outbytes || inbytes <= 0 || !x->c_handle || !x->c_src ||
        !x->c_dst)
        return -1;
    // Four bytes per input byte hold any of the listed sets in any other.
    unsigned long worksize = (unsigned long)inbytes * 4;
    char* work = (char*)sysmem_newptr(worksize);
    if (!work) {
        error("charset: memory error allocating temporary character buffer");
        return -4;
    }
    // A conversion that failed earlier must not leave its shift state behind.
    iconv(x->c_handle, nullptr, nullptr, nullptr, nullptr);
    char* src = (char*)in;
    size_t srcleft = (size_t)inbytes;
    char* dst = work;
    size_t dstleft = worksize;
    size_t result = iconv(x->c_handle, &src, &srcleft, &dst, &dstleft);
    if (result == 0)
        result = iconv(x->c_handle, nullptr, nullptr, &dst, &dstleft);
    if (result != 0) {
        error("charset: error %d converting character encodings", (int)result);
        sysmem_freeptr(work);
        return -1;
    }
    long converted = (long)(worksize - dstleft);
    char* buffer = (char*)sysmem_newptr((unsigned long)(converted > 0 ? converted : 1));
    if (!buffer) {
        error("charset: memory error allocating output character buffer");
        sysmem_freeptr(work);
        return -4;
    }
    memcpy(buffer, work, (size_t)converted);
    sysmem_freeptr(work);
    *out = buffer;
    *outbytes = converted;
    return 0;
}

extern "C" void charset_converter_free(t_charset_converter* x)
{
    if (x && x->c_handle && x->c_handle != (iconv_t)-1)
        iconv_close(x->c_handle);
    if (x)
        x->c_handle = 0;
}

extern "C" KIV_API t_kiv_err charset_convert(t_symbol* src_encoding, const char* in,
                                             long inbytes, t_symbol* dest_encoding, char** out,
                                             long* outbytes)
{
    if (!src_encoding || !in || !dest_encoding || !out || !outbytes)
        return -1;
    // Readers may convert before start-up has reached the character-set step.
    charset_init();
    auto* x = (t_charset_converter*)object_new(gensym("nobox"), gensym("charset_converter"),
                                               src_encoding, dest_encoding);
    if (!x)
        return -1;
    char* text = nullptr;
    long size = 0;
    auto err = (t_kiv_err)(intptr_t)object_method(x, gensym("convert"), in, inbytes, &text,
                                                  &size);
    object_free(x);
    if (err)
        return err;
    // A UTF-16 result already ends with its terminator only when its last
    // unit is zero; a zero high byte of an ASCII unit is not one.
    const char* target = charset_encoding_sym2enc(dest_encoding);
    bool wide = target && strncmp(target, "UTF-16", 6) == 0;
    bool ended = size > 0 && text[size - 1] == 0 && (!wide || (size >= 2 && text[size - 2] == 0));
    if (!ended) {
        char* grown = (char*)sysmem_resizeptr(text, (unsigned long)size + 1);
        if (!grown) {
            sysmem_freeptr(text);
            return -4;
        }
        text = grown;
        text[size++] = 0;
    }
    *out = text;
    *outbytes = size;
    return 0;
}

extern "C" KIV_API long charset_isvalidutf8(const char* text, long length, long* isplainascii)
{
    if (!text)
        return 0;
    const bool bounded = length >= 0;
    const long limit = bounded ? length : 2147483647L;
    long plain = 1;
    long valid = 1;
    long i = 0;
    while (i < limit) {
        unsigned char c = (unsigned char)text[i];
        if (c == 0) {
            valid = (!bounded || i == limit - 1) ? 1 : 0;
            break;
        }
        if (c < 0x80) {
            i++;
            continue;
        }
        plain = 0;
        long len = utf8_sequence_length(c);
        if (len == 0 || i + len > limit) {
            valid = 0;
            break;
        }
        long k = 1;
        while (k < len && is_continuation((unsigned char)text[i + k]))
            k++;
        if (k < len) {
            valid = 0;
            break;
        }
        i += len;
    }
    if (isplainascii)
        *isplainascii = plain;
    return valid;
}

extern "C" t_symbol* charset_whichencoding(const char* text, long length, long* isplainascii)
{
    if (charset_isvalidutf8(text, length, isplainascii))
        return gensym("utf-8");
    if (!text || length < 2)
        return gensym("macroman");
    const auto* b = (const unsigned char*)text;
    if (b[0] == 0xFF && b[1] == 0xFE)
        return gensym("utf-16le");
    if (b[0] == 0xFE && b[1] == 0xFF)
        return gensym("utf-16be");
    long margin = length / 10;
    if (length > 40 && margin < 10)
        margin = 10;
    for (long i = 0; i + 1 < length && length - i > margin; i += 2) {
        if (b[i] && !b[i + 1])
            return gensym("utf-16le");
        if (!b[i] && b[i + 1])
            return gensym("utf-16be");
        if (!b[i] && !b[i + 1])
            break;
    }
    return gensym("macroman");
}

extern "C" char* charset_utf8tomacroman(const char* text, long length, long* outlen)
{
    return charset_cached_convert(&s_to_macroman, "utf-8", "macroman", text, length, outlen);
}

extern "C" char* charset_macromantoutf8(const char* text, long length, long* outlen)
{
    return charset_cached_convert(&s_from_macroman, "macroman", "utf-8", text, length, outlen);
}

// A text that cannot be converted keeps its symbol rather than losing the name.
extern "C" t_symbol* charset_utf8tomacroman_sym(t_symbol* s)
{
    long plain = 1;
    if (!s || !charset_isvalidutf8(s->name, -1, &plain) || plain)
        return s;
    char* text = charset_utf8tomacroman(s->name, -1, nullptr);
    if (!text)
        return s;
    t_symbol* result = gensym(text);
    sysmem_freeptr(text);
    return result;
}

extern "C" t_symbol* charset_macromantoutf8_sym(t_symbol* s)
{
    if (!s)
        return s;
    long plain = 1;
    charset_isvalidutf8(s->name, -1, &plain);
    if (plain)
        return s;
    char* text = charset_macromantoutf8(s->name, -1, nullptr);
    if (!text)
        return s;
    t_symbol* result = gensym(text);
    sysmem_freeptr(text);
    return result;
}

extern "C" KIV_API long charset_utf8_count(const char* utf8, long* bytecount)
{
    long chars = 0;
    long bytes = 0;
    if (utf8) {
        while (utf8[bytes]) {
            bytes += utf8_step(utf8 + bytes);
            chars++;
        }
    }
    if (bytecount)
        *bytecount = bytes;
    return chars;
}

// Stepping back has no lower bound: callers step back from inside or from the
// end of a text they own.
extern "C" KIV_API char* charset_utf8_offset(char* utf8, long n, long* byteoffset)
{
    if (!utf8)
        return nullptr;
    char* p = utf8;
    for (; n > 0 && *p; n--)
        p += utf8_step(p);
    for (; n < 0; n++) {
        do
            p--;
        while (is_continuation((unsigned char)*p));
    }
    if (byteoffset)
        *byteoffset = p - utf8;
    return p;
}

extern "C" long kivstring_conform_cfstring(const unsigned short* units, long length, char** out,
                                           long* outsize)
{
    if (!units || !out || length < 0)
        return 0;
    int32_t count = 0;
    UChar* composed = units_normalized((const UChar*)units, (int32_t)length, &count);
    if (!composed)
        return 0;
    char* text = units_to_utf8(composed, count, outsize);
    sysmem_freeptr(composed);
    if (!text)
        return 0;
    *out = text;
    return 1;
}

extern "C" long kivstring_conform(const char* text, long length, char** out, long* outsize)
{
    if (!text || !out)
        return 0;
    bool wide = false;
    for (long i = 0; i < length && text[i]; i++)
        if ((unsigned char)text[i] >= 0x80) {
            wide = true;
            break;
        }
    if (!wide)
        return 0;
    UChar* units = nullptr;
    int32_t count = 0;
    if (!utf8_to_units(text, &units, &count))
        return 0;
    long made = kivstring_conform_cfstring((const unsigned short*)units, count, out, outsize);
    sysmem_freeptr(units);
    return made;
}

extern "C" unsigned short* UTF8ToUnicode(const char* s, long* outlen)
{
    UChar* units = nullptr;
    int32_t count = 0;
    if (!s || !utf8_to_units(s, &units, &count)) {
        // Bytes that are not UTF-8 become asterisks, so the name stays readable.
        long n = s ? (long)strlen(s) : 0;
        char* copy = (char*)sysmem_newptr((unsigned long)n + 1);
        if (copy) {
            if (s)
                error("Attempting to convert non UTF-8 characters");
            for (long i = 0; i < n; i++)
                copy[i] = (unsigned char)s[i] >= 0x80 ? '*' : s[i];
            copy[n] = 0;
        }
        bool made = copy && utf8_to_units(copy, &units, &count);
        error("Attempting to convert non UTF-8 characters");
        if (copy)
            sysmem_freeptr(copy);
        if (!made) {
            units = (UChar*)sysmem_newptrclear(sizeof(UChar));
            count = 0;
        }
    }
    if (outlen)
        *outlen = units ? count : 0;
    return (unsigned short*)units;
}

extern "C" char* UnicodeToUTF8(const unsigned short* s, long len, long* outsize)
{
    if (outsize)
        *outsize = 0;
    if (!s || len < 0)
        return nullptr;
    if (len == 0)
        while (s[len])
            len++;
    char* out = nullptr;
    if (kivstring_conform_cfstring(s, len, &out, outsize))
        return out;
    // Without normalization the text is still converted whole: cutting it
    // to one byte per unit would lose every non-ASCII character.
    return units_to_utf8((const UChar*)s, (int32_t)len, outsize);
}

extern "C" KIV_API unsigned short* charset_utf8tounicode(const char* s, long* outlen)
{
    return UTF8ToUnicode(s, outlen);
}

extern "C" KIV_API char* charset_unicodetoutf8(const unsigned short* s, long len, long* outlen)
{
    return UnicodeToUTF8(s, len, outlen);
}
