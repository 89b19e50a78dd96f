// utf8_text.cpp: UTF-8 text made into toolkit strings, each byte that begins
// no well-formed character replaced. The toolkit sizes a string made from a
// bare pointer by the characters it decodes and then copies the bytes as they
// are; bytes that are not well-formed UTF-8 (old files, pasted bytes,
// overlong forms) decode to fewer bytes than they take, and the copy runs
// past the string's end.

#include "toolkit/utf8_text.h"

#include <cstring>
#include <string>

namespace {

// The length of the well-formed character at p, of the n bytes left, or 0
// when none begins there.
size_t char_length(const unsigned char* p, size_t n)
{
    auto cont = [&](size_t i) { return i < n && (p[i] & 0xC0) == 0x80; };
    auto within = [&](size_t i, unsigned char lo, unsigned char hi) {
        return i < n && p[i] >= lo && p[i] <= hi;
    };
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // No overlong forms below U+0800, no surrogates.
        const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return within(1, lo, hi) && cont(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // No overlong forms below U+10000, nothing past U+10FFFF.
        const unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return within(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

// Well-formed bytes only: with both ends given the toolkit copies the bytes
// and counts nothing.
juce::String well_formed(const char* text, size_t n)
{
    return juce::String(juce::CharPointer_UTF8(text), juce::CharPointer_UTF8(text + n));
}

}  // namespace

juce::String utf8_string(const char* utf8, size_t length)
{
    if (!utf8)
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    const size_t n = strnlen(utf8, length);
    size_t at = 0;
    while (at < n) {
        const size_t k = char_length(p + at, n - at);
        if (!k)
            break;
        at += k;
    }
    if (at == n)
        return n ? well_formed(utf8, n) : juce::String();
    // Each byte that begins no character stands for one replacement character.
    std::string clean;
    clean.reserve(n + 16);
    clean.assign(utf8, at);
    while (at < n) {
        const size_t k = char_length(p + at, n - at);
        if (k) {
            clean.append(utf8 + at, k);
            at += k;
        }
        else {
            clean.append("\xEF\xBF\xBD");
            at++;
        }
    }
    return well_formed(clean.data(), clean.size());
}

juce::String utf8_string(const char* utf8)
{
    return utf8 ? utf8_string(utf8, std::strlen(utf8)) : juce::String();
}

bool utf8_wellformed(const char* text, size_t length)
{
    if (!text)
        return length == 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t at = 0; at < length;) {
        const size_t k = char_length(p + at, length - at);
        if (!k)
            return false;
        at += k;
    }
    return true;
}
