// strings.cpp: the kernel's shared text helpers: bounded copying and
// formatting that always terminate, quoting of names with white space, ASCII
// case, Pascal strings and the debugger message line.

#include "kernel/strings_internal.h"

#include <locale.h>

#include <cstdio>
#include <cstring>

#include "kiv/memory.h"
#include "platform/syslog.h"

namespace {

constexpr long kQuoteBufferSize = 2048;
// Room for the two quotes and the terminator.
constexpr long kQuoteLongest = kQuoteBufferSize - 3;
constexpr long kPascalLongest = 255;

bool char_iswhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool has_white(const char* text, size_t limit)
{
    for (size_t i = 0; i < limit && text[i]; i++)
        if (char_iswhite(text[i]))
            return true;
    return false;
}

// Number text must not depend on the user's locale ("1,5" would break
// patchers and JSON), so formatting switches this thread to C for the call.
locale_t c_locale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

extern "C" KIV_API char* strncpy_zero(char* dst, const char* src, long size)
{
    if (!dst || !src || size <= 0)
        return nullptr;
    size_t n = strnlen(src, static_cast<size_t>(size - 1));
    std::memmove(dst, src, n);
    dst[n] = 0;
    return dst;
}

extern "C" KIV_API char* strncat_zero(char* dst, const char* src, long size)
{
    if (!dst || !src || size <= 0)
        return nullptr;
    // Bounded, so a destination unterminated within size is never overrun.
    size_t used = strnlen(dst, static_cast<size_t>(size));
    if (used >= static_cast<size_t>(size - 1))
        return nullptr;
    size_t n = strnlen(src, static_cast<size_t>(size - 1) - used);
    std::memmove(dst + used, src, n);
    dst[used + n] = 0;
    return dst;
}

extern "C" int vsnprintf_zero(char* buffer, size_t size, const char* format, va_list args)
{
    if (!buffer || size == 0)
        return 0;
    if (!format) {
        buffer[0] = 0;
        return -1;
    }
    locale_t loc = c_locale();
    locale_t previous = loc ? uselocale(loc) : static_cast<locale_t>(nullptr);
    int n = std::vsnprintf(buffer, size, format, args);
    if (loc)
        uselocale(previous);
    // The contents are undefined after a format error; leave a clean empty text.
    if (n < 0)
        buffer[0] = 0;
    return n;
}

extern "C" KIV_API int snprintf_zero(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsnprintf_zero(buffer, size, format, args);
    va_end(args);
    return n;
}

extern "C" char* newstr(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char* block = sysmem_newptr(n);
    if (block)
        std::memcpy(block, text, n);
    return block;
}

extern "C" void freestring(char* block)
{
    if (block)
        sysmem_freeptr(block);
}

extern "C" KIV_API const char* quotestring(const char* text)
{
    if (!text || !has_white(text, kQuoteLongest))
        return text;
    // One buffer per thread: the result lives until this thread's next call,
    // whatever other threads quote meanwhile.
    thread_local char buffer[kQuoteBufferSize];
    size_t n = strnlen(text, kQuoteLongest);
    buffer[0] = '"';
    std::memcpy(buffer + 1, text, n);
    buffer[n + 1] = '"';
    buffer[n + 2] = 0;
    return buffer;
}

extern "C" void quotestring_copy(const char* src, char* dst, long escaped)
{
    if (!dst)
        return;
    if (!src)
        src = "";
    bool white = has_white(src, static_cast<size_t>(-1));
    size_t n = std::strlen(src);
    char* p = dst;
    if (white && escaped) {
        std::memcpy(p, "\"\\\"", 3);
        p += 3;
        std::memmove(p, src, n);
        p += n;
        std::memcpy(p, "\\\"\"", 3);
        p += 3;
    } else if (white || escaped) {
        *p++ = '"';
        std::memmove(p, src, n);
        p += n;
        *p++ = '"';
    } else {
        std::memmove(p, src, n);
        p += n;
    }
    *p = 0;
}

extern "C" int char_tolower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

extern "C" int char_toupper(int c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

extern "C" int char_islower(int c) { return c >= 'a' && c <= 'z'; }

extern "C" int char_isupper(int c) { return c >= 'A' && c <= 'Z'; }

extern "C" void lower_string(char* text)
{
    for (char* p = text; p && *p; p++)
        *p = static_cast<char>(char_tolower(*p));
}

extern "C" void upper_string(char* text)
{
    for (char* p = text; p && *p; p++)
        *p = static_cast<char>(char_toupper(*p));
}

extern "C" void lowstrcpy(char* dst, const char* src)
{
    if (!dst)
        return;
    if (src)
        for (; *src; src++)
            *dst++ = static_cast<char>(char_tolower(*src));
    *dst = 0;
}

extern "C" int stringcasecmp(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; p++, q++) {
        if (!*p)
            return *q ? -1 : 0;
        if (!*q)
            return 1;
        int x = char_tolower(*p);
        int y = char_tolower(*q);
        // Bytes compare unsigned. The top bit of the 8-bit difference gives
        // the same answer for ASCII, but for bytes past 127 it makes the
        // order intransitive, which sorting cannot survive.
        if (x != y)
            return x < y ? -1 : 1;
    }
}

extern "C" void debracket(char* text)
{
    if (!text)
        return;
    size_t n = std::strlen(text);
    while (text[0] == '[') {
        std::memmove(text, text + 1, n);  // the terminator moves too
        n--;
        if (n > 0)
            text[--n] = 0;
    }
}

extern "C" void truncate_zeros(char* number_text)
{
    if (!number_text || !number_text[0])
        return;
    size_t n = std::strlen(number_text);
    while (n > 1 && number_text[n - 1] == '0')
        number_text[--n] = 0;
}

extern "C" const char* OSTypeString(uint32_t code)
{
    thread_local char buffer[5];
    buffer[0] = static_cast<char>(code >> 24);
    buffer[1] = static_cast<char>(code >> 16);
    buffer[2] = static_cast<char>(code >> 8);
    buffer[3] = static_cast<char>(code);
    buffer[4] = 0;
    return buffer;
}

extern "C" KIV_API long ptoccpy(char* dst, const unsigned char* pstring)
{
    if (!dst)
        return 0;
    if (!pstring) {
        dst[0] = 0;
        return 0;
    }
    long n = pstring[0];
    std::memmove(dst, pstring + 1, static_cast<size_t>(n));
    dst[n] = 0;
    return n;
}

extern "C" KIV_API void pstrcpy(const unsigned char* src, unsigned char* dst)
{
    if (!src || !dst)
        return;
    std::memmove(dst, src, static_cast<size_t>(src[0]) + 1);
}

extern "C" KIV_API void ctopcpy(unsigned char* dst, const char* text)
{
    if (!dst)
        return;
    size_t n = text ? strnlen(text, kPascalLongest) : 0;
    std::memmove(dst + 1, text ? text : "", n);
    dst[0] = static_cast<unsigned char>(n);
}

extern "C" KIV_API void debug_printf(const char* format, ...)
{
    char text[kPascalLongest + 1];
    va_list args;
    va_start(args, format);
    int n = vsnprintf_zero(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return;
    // The log keeps one line per message.
    size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        text[--length] = 0;
    for (char* p = text; *p; p++)
        if (*p == '\n' || *p == '\r')
            *p = ' ';
    syslog_write(text);
}
