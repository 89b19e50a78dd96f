// percent_escapes.cpp: hex digits and percent escapes.

#include "files/percent_escapes.h"

#include <cstring>

// Both functions compare ASCII ranges directly, so the locale never changes their results.
int percent_hexvalue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percent_escape(const std::string& text, const char* plain)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so a byte above 127 such as 0xE9 indexes hex at 14 and 9, giving "%E9", never a
    // negative index.
    for (unsigned char c : text) {
        // strchr also finds the terminating zero, so without the test of c a zero byte would be
        // kept instead of becoming "%00".
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || (c && std::strchr(plain, c));
        if (kept) {
            out += (char)c;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
