// strings_test.cpp: bounded copying and formatting, quoting, ASCII case,
// Pascal strings and the debugger message line.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>


#include "kernel/strings_internal.h"
#include "support/syslog_capture.h"

namespace {

// Feeds the string helpers small inputs at the edges of their rules and compares the bytes they
// leave behind with literals. Most tests walk a table of rows, give every row its own stack
// buffer, and stream the inputs into the failure message so that a bad row can be recognised. The
// bounded copy and the bounded append share one row type, in which a null expectation means that
// the call is refused and the seeded destination must survive. Where a helper may hand back its
// argument instead of a copy, the pointers themselves are compared, since the text alone could not
// tell the two apart.
struct CopyCase {
    const char* dst;  // what the destination holds before
    const char* src;
    long size;
    const char* expected;  // null: the call returns null and leaves the destination
};

TEST(Strings, StrncpyZeroCopiesAtMostSizeLessOneAndTerminates)
{
    // The size counts the terminator: "abcdef" into 4 bytes keeps "abc", and a size of 1 leaves
    // room for the terminator alone, so the result is "". Sizes of 0 and below cannot hold even
    // that and are refused.
    const CopyCase cases[] = {
        {"xxxx", "abc", 1, ""},
        {"xxxx", "abc", 10, "abc"},
        {"xxxx", "abc", 4, "abc"},
        {"xxxx", "abcdef", 4, "abc"},
        {"xxxx", "", 4, ""},
        {"xxxx", "abc", 0, nullptr},
        {"xxxx", "abc", -1, nullptr},
    };
    for (const auto& c : cases) {
        char buffer[16];
        std::strcpy(buffer, c.dst);
        char* result = strncpy_zero(buffer, c.src, c.size);
        if (c.expected) {
            EXPECT_EQ(result, buffer) << c.src << " " << c.size;
            EXPECT_STREQ(buffer, c.expected) << c.src << " " << c.size;
        } else {
            EXPECT_EQ(result, nullptr) << c.src << " " << c.size;
            EXPECT_STREQ(buffer, c.dst) << c.src << " " << c.size;
        }
    }
    char buffer[4] = "xx";
    // A null on either side is refused even with a usable size, and the later check shows that a
    // null source does not empty the destination.
    EXPECT_EQ(strncpy_zero(buffer, nullptr, 4), nullptr);
    EXPECT_EQ(strncpy_zero(nullptr, "abc", 4), nullptr);
    EXPECT_STREQ(buffer, "xx");
}

TEST(Strings, StrncatZeroFitsTheResultAndItsTerminatorInSize)
{
    // The size covers the whole result, not just the appended part. With 8 characters in 10 bytes
    // only one more fits beside the terminator, giving "12345678a"; with 9 nothing fits, and the
    // call returns null instead of an unchanged string.
    const CopyCase cases[] = {
        {"123456789", "abc", 10, nullptr},
        {"1234567890", "abc", 10, nullptr},
        {"12345678", "abc", 10, "12345678a"},
        {"ab", "cdef", 5, "abcd"},
        {"ab", "cd", 10, "abcd"},
        {"", "abc", 3, "ab"},
        {"ab", "cd", 0, nullptr},
    };
    for (const auto& c : cases) {
        char buffer[16];
        std::strcpy(buffer, c.dst);
        char* result = strncat_zero(buffer, c.src, c.size);
        if (c.expected) {
            EXPECT_EQ(result, buffer) << c.dst << " + " << c.src << " " << c.size;
            EXPECT_STREQ(buffer, c.expected) << c.dst << " + " << c.src << " " << c.size;
        } else {
            EXPECT_EQ(result, nullptr) << c.dst << " + " << c.src << " " << c.size;
            EXPECT_STREQ(buffer, c.dst) << c.dst << " + " << c.src << " " << c.size;
        }
    }
}

TEST(Strings, StrncatZeroNeverReadsPastSizeOfAnUnterminatedDestination)
{
    char buffer[8];
    // No byte of the buffer is zero, so a plain length scan would run off its end. The scan has to
    // stop after the 4 bytes it was told about and report that there is no room.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(strncat_zero(buffer, "abc", 4), nullptr);
}

TEST(Strings, SnprintfZeroTruncatesAndReturnsTheWholeLength)
{
    char buffer[8];
    // The return value is the length the full text would have had, 20, although only 7 characters
    // and the terminator are stored. A result not below the size therefore signals truncation.
    EXPECT_EQ(snprintf_zero(buffer, sizeof buffer, "%s", "abcdefghijklmnopqrst"), 20);
    EXPECT_STREQ(buffer, "abcdefg");

    EXPECT_EQ(snprintf_zero(buffer, sizeof buffer, "%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(buffer, "12-ab");

    std::strcpy(buffer, "keep");
    // Size 0 returns 0 and writes nothing, unlike the standard snprintf, which would return 3
    // here. Size 1, tested below, does return 3 and stores just the terminator.
    EXPECT_EQ(snprintf_zero(buffer, 0, "%s", "abc"), 0);
    EXPECT_STREQ(buffer, "keep");

    EXPECT_EQ(snprintf_zero(buffer, 1, "%s", "abc"), 3);
    EXPECT_STREQ(buffer, "");
}

TEST(Strings, NewstrCopiesIntoANewBlock)
{
    const char* text = "a copy";
    char* copy = newstr(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    // The block belongs to the caller once newstr returns it, and freestring is its counterpart
    // for releasing it.
    freestring(copy);
    EXPECT_EQ(newstr(nullptr), nullptr);
}

TEST(Strings, QuotestringQuotesOnlyTextWithWhiteSpace)
{
    const char* plain = "abc";
    // Text without white space comes back as the caller's own pointer, so such a result lives only
    // as long as the argument does.
    EXPECT_EQ(quotestring(plain), plain);
    EXPECT_STREQ(quotestring("a b"), "\"a b\"");
    for (char white : {' ', '\t', '\n', '\v', '\f', '\r'}) {
        std::string text = std::string("a") + white + "b";
        EXPECT_EQ(quotestring(text.c_str()), "\"" + text + "\"") << int(white);
    }
}

TEST(Strings, QuotestringLooksAtAndKeepsTheFirst2045Characters)
{
    std::string late(3000, 'x');
    // Index 2045 is the 2046th character, one past the part that is examined, so the space goes
    // unnoticed and all 3000 characters come back by pointer.
    late[2045] = ' ';
    EXPECT_EQ(quotestring(late.c_str()), late.c_str());

    std::string early(3000, 'x');
    // Index 2044 is the last character examined. The result is cut to 2045 characters, which makes
    // 2047 with the two quotes.
    early[2044] = ' ';
    std::string quoted = quotestring(early.c_str());
    EXPECT_EQ(quoted, "\"" + early.substr(0, 2045) + "\"");
}

TEST(Strings, QuotestringResultsOfTwoThreadsDoNotClobberEachOther)
{
    // The raw pointer is held while another thread quotes something else; with one buffer for the
    // whole process it would now read "c d e". The other thread copies its result into a
    // std::string before it ends, so the comparison does not depend on that thread's storage.
    const char* mine = quotestring("a b");
    std::string theirs;
    std::thread other([&] { theirs = quotestring("c d e"); });
    other.join();
    EXPECT_STREQ(mine, "\"a b\"");
    EXPECT_EQ(theirs, "\"c d e\"");
}

TEST(Strings, QuotestringCopyQuotesOrEscapes)
{
    struct Case {
        const char* src;
        long escaped;
        const char* expected;
    };
    // With escaping on, quotes are added even around "abc", and text with white space gets an
    // escaped pair inside the outer pair. Empty text stays empty when escaping is off.
    const Case cases[] = {
        {"abc", 0, "abc"},
        {"a b", 0, "\"a b\""},
        {"abc", 1, "\"abc\""},
        {"a b", 1, "\"\\\"a b\\\"\""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        quotestring_copy(c.src, buffer, c.escaped);
        EXPECT_STREQ(buffer, c.expected) << c.src << " " << c.escaped;
        // A caller may size its buffer as the source length plus 7. The worst row is "a b" with
        // escaping: 3 characters, two plain quotes, two escaped quotes of two characters each and
        // the terminator make 10, exactly 3 + 7.
        EXPECT_LE(std::strlen(buffer) + 1, std::strlen(c.src) + 7);
    }
}

TEST(Strings, CaseChangesOnlyAsciiLetters)
{
    // The neighbours of each letter range, and a Latin-1 capital.
    char text[] = "@AZ[`az{\xC4";
    lower_string(text);
    EXPECT_STREQ(text, "@az[`az{\xC4");
    // This runs on the text already lowered above, so all four letters end up as capitals while
    // the neighbours and the Latin-1 byte stay put.
    upper_string(text);
    EXPECT_STREQ(text, "@AZ[`AZ{\xC4");

    char copy[16];
    lowstrcpy(copy, "MiXeD \xC4");
    EXPECT_STREQ(copy, "mixed \xC4");

    EXPECT_EQ(char_islower('a') + char_islower('z') + char_islower('A') + char_islower('{'), 2);
    EXPECT_EQ(char_isupper('A') + char_isupper('Z') + char_isupper('a') + char_isupper('@'), 2);
    EXPECT_EQ(char_tolower(0xC4), 0xC4);
    // -60 is the byte 0xC4 seen as a signed char (196 - 256). Negative values must pass through
    // unchanged, as callers may hand over plain chars.
    EXPECT_EQ(char_toupper(-60), -60);
}

TEST(Strings, StringcasecmpOrdersLowerCasedBytes)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // The results are exactly -1, 0 and 1, not merely a sign. A plain byte comparison would put
    // "Zebra" before "apple", because capitals have the lower codes.
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"", "", 0},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"", "a", -1},
        {"apple", "Banana", -1},
        {"Zebra", "apple", 1},
        // Lower-cased before comparing: 'A' is 'a', which comes after '['.
        {"A", "[", 1},
        {"\x7F", "\x80", -1},
        // Bytes past 127 compare unsigned, so the order stays transitive:
        // 0x01 < 0x64 < 0xC8 and 0x01 < 0xC8.
        {"\x01", "\x64", -1},
        {"\x64", "\xC8", -1},
        {"\x01", "\xC8", -1},
        {"\xC8", "\x01", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringcasecmp(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(Strings, DebracketStripsEachLeadingBracketAndTheLastCharacter)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // In "[[]" both leading brackets go first, and the last character of the remaining "]" goes
    // next, leaving nothing. Without a leading bracket, as in "a[b]", the text is left whole.
    const Case cases[] = {
        {"[abc]", "abc"}, {"[[x]]", "x"}, {"abc", "abc"}, {"[", ""},
        {"[]", ""},       {"[[]", ""},    {"a[b]", "a[b]"},
    };
    for (const auto& c : cases) {
        char buffer[16];
        std::strcpy(buffer, c.text);
        debracket(buffer);
        EXPECT_STREQ(buffer, c.expected) << c.text;
    }
}

TEST(Strings, TruncateZerosKeepsTheFirstCharacter)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // Zeros are dropped from the end as plain text: "100" becomes "1", and "2.000" stops at the
    // point and keeps it. The first character is never removed, so "000" still leaves "0".
    const Case cases[] = {
        {"100", "1"}, {"0", "0"}, {"000", "0"}, {"1.500", "1.5"}, {"2.000", "2."}, {"", ""},
    };
    for (const auto& c : cases) {
        char buffer[16];
        std::strcpy(buffer, c.text);
        truncate_zeros(buffer);
        EXPECT_STREQ(buffer, c.expected) << c.text;
    }
}

TEST(Strings, OSTypeStringWritesTheMostSignificantByteFirst)
{
    // The order follows the value, not memory: 0x69 is 'i' and comes first. Copying the bytes as
    // stored on a little-endian machine would give "XaLi".
    EXPECT_STREQ(OSTypeString(0x694C6158), "iLaX");
    EXPECT_STREQ(OSTypeString(0x54455854), "TEXT");
}

TEST(Strings, PascalStringsCarryTheirLengthAndStopAt255)
{
    std::string longtext(300, 'p');
    unsigned char pstring[257];
    ctopcpy(pstring, longtext.c_str());
    // A single byte holds the length, so 300 characters are cut to 255; storing 300 unclipped
    // would wrap round to 44.
    EXPECT_EQ(pstring[0], 255);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pstring + 1), 255), longtext.substr(0, 255));

    ctopcpy(pstring, "hello");
    EXPECT_EQ(pstring[0], 5);
    char text[300];
    EXPECT_EQ(ptoccpy(text, pstring), 5);
    EXPECT_STREQ(text, "hello");

    // Source first; exactly the length byte and the characters are copied.
    unsigned char copy[8];
    // The filler makes a write past the end visible: the length byte and five characters occupy
    // indexes 0 to 5, so index 6 must still hold '#'.
    std::memset(copy, '#', sizeof copy);
    pstrcpy(pstring, copy);
    EXPECT_EQ(copy[0], 5);
    EXPECT_EQ(std::memcmp(copy + 1, "hello", 5), 0);
    EXPECT_EQ(copy[6], '#');

    ctopcpy(pstring, "");
    EXPECT_EQ(pstring[0], 0);
    // The text still holds "hello" from above, so an empty Pascal string has to write a terminator
    // even though it copies no characters.
    EXPECT_EQ(ptoccpy(text, pstring), 0);
    EXPECT_STREQ(text, "");
}

TEST(Strings, DebugPrintfWritesOneLineOfAtMost255Characters)
{
    SyslogCapture log;
    debug_printf("no space for %s", "symtab");
    std::string longtext(300, 'd');
    debug_printf("%s", longtext.c_str());
    debug_printf("two\nlines\n");
    // Every call yields one line. The 300 characters are cut to 255 before the newline is added,
    // an inner newline turns into a space, and a trailing one does not produce a second line.
    EXPECT_EQ(log.text(),
              "no space for symtab\n" + longtext.substr(0, 255) + "\n" + "two lines\n");
}

}  // namespace
