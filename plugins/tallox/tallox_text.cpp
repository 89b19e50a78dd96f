// tallox_text.cpp: the number boxes' values as text and back: six formats
// for integers (decimal, hex, octal digits 1 to 8, binary and two kinds of
// note names) and decimal places for floats. Number text is C-locale
// whatever the user's locale is.

#include "tallox.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F",
                                    "F#", "G", "G#", "A", "A#", "B"};

// The C locale for reading numbers, made when the bundle loads.
locale_t s_c_locale = (locale_t)0;

locale_t c_locale() { return s_c_locale; }

// Zeros after the last non-zero decimal go; the point stays.
void trim_zeros(char* text)
{
    char* point = std::strchr(text, '.');
    if (!point)
        return;
    char* end = text + std::strlen(text);
    while (end > point + 1 && end[-1] == '0')
        *--end = 0;
}

}  // namespace

void tallox_text_init(void)
{
    if (!s_c_locale)
        s_c_locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
}

// The bits from the highest set bit down, as the characters 0 and 1.
void NumToCBinary(t_atom_long v, char* text, long size)
{
    if (!text || size < 2)
        return;
    auto bits = (unsigned long long)v;
    int top = 63;
    while (top > 0 && !((bits >> top) & 1))
        top--;
    long n = 0;
    for (int i = top; i >= 0 && n < size - 1; i--)
        text[n++] = (char)('0' + ((bits >> i) & 1));
    text[n] = 0;
}

// The note name of a MIDI note number, its octave counted from -2.
void NumToNote(t_atom_long n, char* text, long size)
{
    if (n < 0)
        n = 0;
    long octave = (long)(n / 12) - 2;
    if (octave >= 0)
        snprintf_zero(text, (size_t)size, "%s%c", kNoteNames[n % 12], (char)('0' + octave % 10));
    else
        snprintf_zero(text, (size_t)size, "%s-%c", kNoteNames[n % 12], (char)('0' - octave));
}

void cnote2str(t_atom_long v, char* text, long size, long offset)
{
    if (v < 0)
        strncpy_zero(text, "-", size);
    else if (v > 127)
        strncpy_zero(text, "+", size);
    else
        NumToNote(v + (offset ? 12 : 0), text, size);
}

void tallox_formatlong(t_atom_long v, t_atom_long format, char* text, long size)
{
    switch (format) {
    case kFormatHex: snprintf_zero(text, (size_t)size, "%llX", (unsigned long long)v); break;
    case kFormatOctal: {
        auto high = (short)((v >> 3) + 1);
        snprintf_zero(text, (size_t)size, "%d%d", (int)high, (int)((v & 7) + 1));
        break;
    }
    case kFormatBinary: NumToCBinary(v, text, size); break;
    case kFormatMidi: cnote2str(v, text, size, 0); break;
    case kFormatMidiC4: cnote2str(v, text, size, 1); break;
    default: snprintf_zero(text, (size_t)size, "%lld", (long long)v); break;
    }
}

void jflonum_floattostring(double v, long places, char* text, long size)
{
    if (!text || size <= 0)
        return;
    int n = 0;
    if (places < 0)
        n = snprintf_zero(text, (size_t)size, "%lf", v);
    else if (places == 0)
        n = snprintf_zero(text, (size_t)size, "%.0f.", v);
    else
        n = snprintf_zero(text, (size_t)size, "%.*f", (int)places, v);
    // Cut to the buffer, a very large value would read back as another one:
    // the shortest exact form fits.
    if (n >= size)
        snprintf_zero(text, (size_t)size, "%.17g", v);
}

void jflonum_displaytext(double v, long places, char* text, long size)
{
    if (places <= 0) {
        char full[kTalloxTextSize];
        jflonum_floattostring(v, -1, full, kTalloxTextSize);
        // The short form carries no places to trim.
        if (std::strchr(full, 'e') == nullptr)
            trim_zeros(full);
        strncpy_zero(text, full, size);
    } else {
        jflonum_floattostring(v, places, text, size);
    }
}

void tallox_tostring(t_tallox* x, char* text, long size)
{
    if (!x || !text || size <= 0)
        return;
    text[0] = 0;
    if (tallox_isfloat(x))
        jflonum_displaytext(tallox_getfloat(x), (long)x->numdecimalplaces, text, size);
    else
        tallox_formatlong(tallox_getlong(x), tallox_getformat(x), text, size);
}

double tallox_parsefloat(const char* text)
{
    if (!text)
        return 0.;
    char* end = nullptr;
    locale_t loc = c_locale();
    double v = loc ? strtod_l(text, &end, loc) : std::strtod(text, &end);
    return end == text ? 0. : v;
}

// Unsigned arithmetic throughout: a long run of digits wraps as the
// register would, never into undefined overflow.
t_atom_long tallox_parselong(const char* text, t_atom_long format)
{
    if (!text)
        return 0;
    bool negative = text[0] == '-';
    const char* s = negative ? text + 1 : text;
    unsigned long long v = 0;
    bool read_decimal = false;
    switch (format) {
    case kFormatDecimal: read_decimal = true; break;
    case kFormatHex: v = std::strtoull(s, nullptr, 16); break;
    case kFormatBinary:
        for (const char* c = s; *c; c++)
            if (*c == '0' || *c == '1')
                v = (v << 1) + (unsigned long long)(*c - '0');
        break;
    case kFormatOctal:
        for (const char* c = s; *c; c++)
            if (*c >= '1' && *c <= '8')
                v = (v << 3) + (unsigned long long)(*c - '1');
        break;
    case kFormatMidi:
    case kFormatMidiC4: {
        // Letters of the ASCII range only, whatever the locale.
        int letter = (unsigned char)s[0] | 0x20;
        if (letter < 'a' || letter > 'z') {
            read_decimal = true;
            break;
        }
        static const int kPitch[7] = {9, 11, 0, 2, 4, 5, 7};  // a to g
        long pitch = letter <= 'g' ? kPitch[letter - 'a'] : 0;
        long i = 1;
        if (s[i] == '#') {
            pitch++;
            i++;
        }
        bool below = s[i] == '-';
        if (below)
            i++;
        long digit = below ? '0' - s[i] : s[i] - '0';
        long lowest = format == kFormatMidi ? 2 : 1;
        long octave = digit + lowest;
        if (octave < 0 || octave > 10)
            octave = lowest;
        v = (unsigned long long)(octave * 12 + pitch);
        break;
    }
    default: return 0;
    }
    if (read_decimal) {
        long long d = std::strtoll(s, nullptr, 10);
        v = (unsigned long long)d;
    }
    if (negative)
        v = 0ULL - v;
    return (t_atom_long)v;
}

void tallox_assignstring(t_tallox* x, const char* text, bool force)
{
    if (!x)
        return;
    if (tallox_isfloat(x))
        jflonum_assign(x, force, true, tallox_parsefloat(text));
    else
        tallox_assign(x, tallox_parselong(text, tallox_getformat(x)), force, true);
}
