// utf8_text.cpp: text handed to the drawing layer as UTF-8, made into toolkit
// strings. The toolkit sizes a string made from a bare pointer by the
// characters it decodes and then copies the bytes as they are; bytes that
// are not well-formed UTF-8 (old files, pasted bytes, overlong forms) decode
// to fewer bytes than they take, and the copy runs past the string's end.

#include <climits>
#include <cstring>
#include <string>

#include "graphics/graphics_internal.h"

namespace {

// The length of the well-formed character at p, or 0 when none begins there.
size_t char_length(const unsigned char* p)
{
    auto cont = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return cont(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // No overlong forms below U+0800, no surrogates.
        const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return p[1] >= lo && p[1] <= hi && cont(p[2]) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // No overlong forms below U+10000, nothing past U+10FFFF.
        const unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= lo && p[1] <= hi && cont(p[2]) && cont(p[3]) ? 4 : 0;
    }
    return 0;
}

}  // namespace

juce::String graphics_string(const char* utf8)
{
    if (!utf8 || !*utf8)
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    const size_t n = std::strlen(utf8);
    size_t at = 0;
    while (at < n) {
        const size_t k = char_length(p + at);
        if (!k)
            break;
        at += k;
    }
    std::string clean;
    if (at < n) {
        // Each byte that begins no character stands for one replacement character.
        clean.reserve(n + 16);
        clean.assign(utf8, at);
        while (at < n) {
            const size_t k = char_length(p + at);
            if (k) {
                clean.append(utf8 + at, k);
                at += k;
            }
            else {
                clean.append("\xEF\xBF\xBD");
                at++;
            }
        }
        utf8 = clean.c_str();
    }
    const size_t length = clean.empty() ? n : clean.size();
    // With a length the toolkit counts and copies characters alike.
    return juce::String::fromUTF8(utf8, (int)(length < (size_t)INT_MAX ? length : INT_MAX));
}
