// printable.cpp: control characters written as escapes for lines a person
// reads in the console or the system log.

#include "platform/printable.h"

#include <cstdio>
#include <cstring>

std::string printable_text(const char* text, size_t length)
{
    std::string out;
    if (!text)
        return out;
    out.reserve(length);
    for (size_t i = 0; i < length; i++) {
        const unsigned char c = (unsigned char)text[i];
        if (c >= 0x20 && c != 0x7F) {
            out.push_back((char)c);
            continue;
        }
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
        }
    }
    return out;
}

std::string printable_text(const char* text) { return printable_text(text, text ? strlen(text) : 0); }
