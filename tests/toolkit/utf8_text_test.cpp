// utf8_text_test.cpp: UTF-8 text made into toolkit strings. Well-formed
// text comes through as it is; each byte that begins no well-formed
// character becomes U+FFFD, and the string never holds bytes that would make
// the toolkit's own copies run past their end.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "toolkit/utf8_text.h"

namespace {

// Runs utf8_string, both up to a zero byte and bounded by a length, over tables of input bytes and
// the UTF-8 expected back. Each result passes through bytes_of, which has the toolkit validate and
// re-read it before the comparison. The length form gets its input from unterminated, a heap block
// that ends with the text. R is U+FFFD as a string literal, so it joins its neighbours in the
// tables.
#define R "\xEF\xBF\xBD"

struct Utf8Case {
    const char* name;
    // No row may hold a zero byte: the call without a length would stop there, and a std::string
    // made from a plain literal already has.
    std::string bytes;
    std::string shown;
};

// The string as UTF-8 bytes; and the toolkit's unchecked copy of those bytes
// (which runs past its end on bytes that are not well-formed) must agree.
std::string bytes_of(const juce::String& s)
{
    EXPECT_EQ(juce::String(juce::CharPointer_UTF8(s.toRawUTF8())), s);
    // INT_MAX sets no real limit, so the check runs to the terminating zero.
    EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(s.toRawUTF8(), INT_MAX));
    return s.toStdString();
}

// A copy of the bytes without a zero byte after them, so that a read past
// the length is seen by the sanitizer build.
std::unique_ptr<char[]> unterminated(const std::string& bytes)
{
    std::unique_ptr<char[]> copy(new char[bytes.size() ? bytes.size() : 1]);
    bytes.copy(copy.get(), bytes.size());
    return copy;
}

TEST(Utf8Text, WellFormedTextComesThroughAsItIs)
{
    // The rows stand on both sides of each change in encoded length: U+007F and U+0080, U+07FF and
    // U+0800, U+FFFF and U+10000. The surrogate gap is bounded by U+D7FF and U+E000, and the range
    // ends at U+10FFFF.
    const Utf8Case cases[] = {
        {"empty", "", ""},
        {"ascii", "pack 0 0", "pack 0 0"},
        {"last_of_one_byte", "\x7F", "\x7F"},
        {"first_of_two_bytes", "\xC2\x80", "\xC2\x80"},
        {"last_of_two_bytes", "\xDF\xBF", "\xDF\xBF"},
        {"first_of_three_bytes", "\xE0\xA0\x80", "\xE0\xA0\x80"},
        {"below_the_surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"above_the_surrogates", "\xEE\x80\x80", "\xEE\x80\x80"},
        {"last_of_three_bytes", "\xEF\xBF\xBF", "\xEF\xBF\xBF"},
        {"first_of_four_bytes", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
        {"last_character", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"mixed", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
        {"replacement_character", R, R},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bytes_of(utf8_string(c.bytes.c_str())), c.shown);
        auto copy = unterminated(c.bytes);
        EXPECT_EQ(bytes_of(utf8_string(copy.get(), c.bytes.size())), c.shown);
    }
    // Null gives the empty string, even with a length that claims four bytes.
    EXPECT_EQ(utf8_string(nullptr), juce::String());
    EXPECT_EQ(utf8_string(nullptr, 4), juce::String());
    // Length counts characters: these three bytes are one.
    EXPECT_EQ(utf8_string("\xE2\x82\xAC").length(), 1);
}

TEST(Utf8Text, EachByteThatBeginsNoCharacterBecomesAReplacementCharacter)
{
    // Replacement goes byte by byte. In E2 82 z the lead finds no third byte and becomes one mark,
    // 82 is then a lone continuation and becomes another, and z is kept. Literals such as "a\x80"
    // "b" are split because a hex escape would otherwise swallow the b as a further digit.
    const Utf8Case cases[] = {
        {"lone_continuation", "a\x80" "b", "a" R "b"},
        {"last_continuation", "\xBF", R},
        {"continuations_in_a_row", "\x80\x81\x82", R R R},
        {"continuation_then_long_text", "Open \x80 the recent file", "Open " R " the recent file"},
        {"two_bytes_cut_at_the_end", "x\xC3", "x" R},
        {"three_bytes_cut_at_the_end", "x\xE2\x82", "x" R R},
        {"four_bytes_cut_at_the_end", "\xF0\x9F\x8E", R R R},
        {"cut_before_a_letter", "\xE2\x82z", R R "z"},
        {"leads_without_continuations", "\xE0\xE0\xE0\xE0", R R R R},
        {"overlong_nul", "\xC0\x80" "c", R R "c"},
        {"overlong_two_bytes", "\xC1\xBF", R R},
        {"overlong_three_bytes", "\xE0\x80\xAF", R R R},
        {"overlong_below_u0800", "\xE0\x9F\xBF", R R R},
        {"overlong_four_bytes", "\xF0\x80\x80\xAF", R R R R},
        {"overlong_below_u10000", "\xF0\x8F\xBF\xBF", R R R R},
        {"first_surrogate", "\xED\xA0\x80", R R R},
        {"last_surrogate", "\xED\xBF\xBF", R R R},
        {"past_u10ffff", "\xF4\x90\x80\x80", R R R R},
        {"lead_f5", "\xF5\x80\x80\x80", R R R R},
        {"lead_f8", "\xF8\x88\x80\x80\x80", R R R R R},
        {"lead_fc", "\xFC\x84\x80\x80\x80\x80", R R R R R R},
        {"bytes_fe_ff", "\xFE\xFF", R R},
        {"latin1_text", "caf\xE9 cr\xE8me", "caf" R " cr" R "me"},
        {"well_formed_between", "\x80\xC3\xA9\x80", R "\xC3\xA9" R},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bytes_of(utf8_string(c.bytes.c_str())), c.shown);
        auto copy = unterminated(c.bytes);
        EXPECT_EQ(bytes_of(utf8_string(copy.get(), c.bytes.size())), c.shown);
    }
}

struct LengthCase {
    const char* name;
    std::string bytes;
    size_t length;
    std::string shown;
};

TEST(Utf8Text, WithALengthTheTextEndsThereOrAtAZeroByte)
{
    // The zero-byte rows give std::string an explicit count, since from the literal alone it would
    // hold only the part before the zero.
    const LengthCase cases[] = {
        {"shorter", "abc", 2, "ab"},
        {"nothing", "abc", 0, ""},
        {"character_cut_by_the_length", "\xE2\x82\xAC", 2, R R},
        {"character_within_the_length", "\xE2\x82\xAC", 3, "\xE2\x82\xAC"},
        {"zero_byte_within", std::string("ab\0cd", 5), 5, "ab"},
        {"zero_byte_first", std::string("\0ab", 3), 3, ""},
        {"ill_formed_at_the_end", "a\x80", 2, "a" R},
        {"four_bytes_cut_by_the_length", "\xF0\x9F\x8E\xB5", 3, R R R},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto copy = unterminated(c.bytes);
        // Where the length is shorter than the bytes, the block goes on past it, so the expected
        // text has to show an overread: "ab", not "abc".
        EXPECT_EQ(bytes_of(utf8_string(copy.get(), c.length)), c.shown);
    }
}

#undef R

}  // namespace
