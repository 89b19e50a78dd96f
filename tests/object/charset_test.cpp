// charset_test.cpp: conversions between character sets, UTF-8 checking and
// stepping, encoding guesses and composed UTF-16 text.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/charset.h"
#include "object/charset_internal.h"
#include "support/post_capture.h"

namespace {

class Charset : public ::testing::Test {
protected:
    void SetUp() override { charset_init(); }
};

std::string bytes(const char* s, long n)
{
    return std::string(s, (size_t)n);
}

struct Conversion {
    const char* from;
    const char* to;
    std::string in;
    std::string out;  // with the NUL the conversion appends
};

TEST_F(Charset, ConvertsBetweenNamedSets)
{
    const Conversion cases[] = {
        {"utf-8", "utf-16le", "abc", std::string("a\0b\0c\0\0", 7)},
        {"utf-8", "utf-16", "ab", std::string("\0a\0b\0", 5)},
        {"utf-16be", "utf-8", std::string("\0a\0b", 4), std::string("ab\0", 3)},
        {"macroman", "utf-8", "\xd2q\xd3 \xd4s\xd5",
         std::string("\xe2\x80\x9cq\xe2\x80\x9d \xe2\x80\x98s\xe2\x80\x99\0", 16)},
        {"utf-8", "macroman", "\xe2\x80\x9cq\xe2\x80\x9d", std::string("\xd2q\xd3\0", 4)},
        {"iso-8859-1", "utf-8", "caf\xe9", std::string("caf\xc3\xa9\0", 6)},
        {"ms-ansi", "utf-8", "\x80", std::string("\xe2\x82\xac\0", 4)},
        {"shift_jis", "utf-8", "\x82\xa0", std::string("\xe3\x81\x82\0", 4)},
        {"us-ascii", "utf-8", "plain", std::string("plain\0", 6)},
        // Text that already ends with a NUL gets no second one.
        {"utf-8", "macroman", std::string("x\0", 2), std::string("x\0", 2)},
    };
    for (const auto& c : cases) {
        char* out = nullptr;
        long n = 0;
        ASSERT_EQ(charset_convert(gensym(c.from), c.in.data(), (long)c.in.size(), gensym(c.to),
                                  &out, &n),
                  0)
            << c.from << " to " << c.to;
        EXPECT_EQ(bytes(out, n), c.out) << c.from << " to " << c.to;
        sysmem_freeptr(out);
    }
}

TEST_F(Charset, RefusesUnknownSetsAndBadArguments)
{
    char* out = nullptr;
    long n = 0;
    PostCapture posts;
    EXPECT_EQ(charset_convert(gensym("klingon"), "a", 1, gensym("utf-8"), &out, &n), -1);
    EXPECT_EQ(charset_convert(gensym("utf-8"), "a", 1, gensym("utf-8"), &out, nullptr), -1);
    EXPECT_EQ(charset_convert(nullptr, "a", 1, gensym("utf-8"), &out, &n), -1);
    EXPECT_EQ(posts.texts(), std::vector<std::string>{
        "charset: could not create new converter (bad or no character set supplied)"});
    EXPECT_EQ(out, nullptr);
}

TEST_F(Charset, ReportsTextTheTargetCannotHold)
{
    char* out = nullptr;
    long n = 0;
    PostCapture posts;
    EXPECT_EQ(charset_convert(gensym("utf-8"), "\xe4\xb8\xad", 3, gensym("us-ascii"), &out, &n),
              -1);
    EXPECT_EQ(posts.texts(),
              std::vector<std::string>{"charset: error -1 converting character encodings"});
}

TEST_F(Charset, ConverterRefusesEmptyInput)
{
    t_charset_converter* x = charset_converter_new(gensym("utf-8"), gensym("macroman"));
    ASSERT_NE(x, nullptr);
    char* out = nullptr;
    long n = 0;
    EXPECT_EQ(charset_converter_convert(x, "a", 0, &out, &n), -1);
    object_free(x);
}

TEST_F(Charset, AliasTableGivesConverterNames)
{
    EXPECT_STREQ(charset_encoding_sym2enc(gensym("macroman")), "MACROMAN");
    EXPECT_STREQ(charset_encoding_sym2enc(gensym("utf-16")), "UTF-16BE");
    EXPECT_STREQ(charset_encoding_sym2enc(gensym("ms-ansi")), "MS-ANSI");
    EXPECT_EQ(charset_encoding_sym2enc(gensym("MACINTOSH")), nullptr);
}

struct Validity {
    std::string text;
    long length;
    long valid;
    long plain;
};

TEST(CharsetValidity, FollowsTheLeadByteTable)
{
    const Validity cases[] = {
        {std::string("\xe2\x82\xac\0", 4), 4, 1, 0},
        {std::string("\xe2\x82\xac\0", 4), 3, 1, 0},
        {std::string("\xe2\x82\0", 3), 2, 0, 0},
        {std::string("A\0B", 3), 3, 0, 1},
        {std::string("A\0B", 3), -1, 1, 1},
        {std::string("abc\0", 4), -1, 1, 1},
        {std::string("\x80z\0", 3), -1, 0, 0},
        {std::string("\xc0\x80\0", 3), -1, 0, 0},
        {std::string("\xe2\x41\x41\0", 4), -1, 0, 0},
    };
    for (const auto& c : cases) {
        long plain = -7;
        EXPECT_EQ(charset_isvalidutf8(c.text.data(), c.length, &plain), c.valid)
            << testing::PrintToString(c.text) << " " << c.length;
        EXPECT_EQ(plain, c.plain) << testing::PrintToString(c.text) << " " << c.length;
    }
    long untouched = -7;
    EXPECT_EQ(charset_isvalidutf8(nullptr, -1, &untouched), 0);
    EXPECT_EQ(untouched, -7);
}

TEST(CharsetCounting, CountsCharactersNotBytes)
{
    long bytes = 0;
    EXPECT_EQ(charset_utf8_count("\xe0\xa4\x95\xe0\xa4\x96", &bytes), 2);  // two Devanagari
    EXPECT_EQ(bytes, 6);
    EXPECT_EQ(charset_utf8_count("a\x80" "b", &bytes), 3);
    EXPECT_EQ(bytes, 3);
    EXPECT_EQ(charset_utf8_count(nullptr, &bytes), 0);
    EXPECT_EQ(bytes, 0);
    // A sequence cut short by the NUL ends there.
    EXPECT_EQ(charset_utf8_count("\xe2\x82", &bytes), 1);
    EXPECT_EQ(bytes, 2);
}

TEST(CharsetCounting, StepsForwardAndBack)
{
    char text[] = "e\xc3\xa9x";
    long moved = 0;
    EXPECT_EQ(charset_utf8_offset(text, 2, &moved), text + 3);
    EXPECT_EQ(moved, 3);
    EXPECT_EQ(charset_utf8_offset(text, 10, &moved), text + 4);
    EXPECT_EQ(moved, 4);
    char acute[] = "\xc3\xa9";
    EXPECT_EQ(charset_utf8_offset(acute + 2, -1, &moved), acute);
    EXPECT_EQ(moved, -2);
    EXPECT_EQ(charset_utf8_offset(nullptr, 1, &moved), nullptr);
}

TEST(CharsetGuess, NamesTheEncodingOfAText)
{
    struct Guess {
        std::string text;
        const char* encoding;
    };
    const Guess cases[] = {
        {"plain text", "utf-8"},
        {std::string("A\0B\0C\0D\0", 8), "utf-16le"},
        {std::string("\0A\0B\0C\0D", 8), "utf-16be"},
        {std::string("\xfe\xff\x80\x81", 4), "utf-16be"},
        {std::string("\xff\xfe\x80\x81", 4), "utf-16le"},
        {"\xd2quoted\xd3", "macroman"},
        {"\x80", "macroman"},
    };
    for (const auto& c : cases) {
        long plain = 0;
        EXPECT_EQ(charset_whichencoding(c.text.data(), (long)c.text.size(), &plain),
                  gensym(c.encoding))
            << testing::PrintToString(c.text);
    }
}

TEST_F(Charset, MacRomanHelpersKeepTheTerminator)
{
    long n = 0;
    char* text = charset_macromantoutf8("\xd2q\xd3", -1, &n);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(bytes(text, n), std::string("\xe2\x80\x9cq\xe2\x80\x9d\0", 8));
    sysmem_freeptr(text);

    t_symbol* plain = gensym("plain");
    EXPECT_EQ(charset_utf8tomacroman_sym(plain), plain);
    EXPECT_EQ(charset_macromantoutf8_sym(plain), plain);
    EXPECT_EQ(charset_macromantoutf8_sym(gensym("\xd5")), gensym("\xe2\x80\x99"));
    EXPECT_EQ(charset_utf8tomacroman_sym(gensym("\xe2\x80\x99")), gensym("\xd5"));
    t_symbol* invalid = gensym("\xd5x");
    EXPECT_EQ(charset_utf8tomacroman_sym(invalid), invalid);
}

// A file saved by an old editor in MacRoman, curly quotes and all, reads into
// the names the user typed.
TEST_F(Charset, MacRomanFileReadsIntoTheExpectedSymbols)
{
    std::ifstream file(KIV_FIXTURES_DIR "/macroman_curly_quotes.txt", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(raw.empty());
    long plain = 1;
    t_symbol* encoding = charset_whichencoding(raw.data(), (long)raw.size(), &plain);
    ASSERT_EQ(encoding, gensym("macroman"));
    char* text = nullptr;
    long n = 0;
    ASSERT_EQ(charset_convert(encoding, raw.data(), (long)raw.size(), gensym("utf-8"), &text, &n),
              0);
    std::vector<t_symbol*> words;
    std::string word;
    for (long i = 0; i < n; i++) {
        char ch = text[i];
        if (ch == ' ' || ch == '\n' || ch == 0) {
            if (!word.empty())
                words.push_back(gensym(word.c_str()));
            word.clear();
        } else {
            word += ch;
        }
    }
    sysmem_freeptr(text);
    const std::vector<t_symbol*> expected = {
        gensym("\xe2\x80\x9cHello\xe2\x80\x9d"),  // “Hello”
        gensym("it\xe2\x80\x99s"),                // it’s
        gensym("\xe2\x80\x98quoted\xe2\x80\x99"), // ‘quoted’
    };
    EXPECT_EQ(words, expected);
}

TEST(CharsetUnicode, ComposesDecomposedText)
{
    const unsigned short decomposed[] = {'e', 0x0301, 0};
    long size = 0;
    char* text = charset_unicodetoutf8(decomposed, 0, &size);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "\xc3\xa9");
    EXPECT_EQ(size, 3 + 1);  // the buffer's size, three bytes per unit plus one
    sysmem_freeptr(text);

    char* conformed = nullptr;
    EXPECT_EQ(kivstring_conform("e\xcc\x81", 3, &conformed, &size), 1);
    EXPECT_STREQ(conformed, "\xc3\xa9");
    sysmem_freeptr(conformed);
    EXPECT_EQ(kivstring_conform("plain", 5, &conformed, &size), 0);
}

TEST(CharsetUnicode, MakesUtf16FromUtf8)
{
    long n = 0;
    unsigned short* units = charset_utf8tounicode("a\xc3\xa9\xf0\x9f\x8e\xb5", &n);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(n, 4);
    const std::vector<unsigned short> expected = {'a', 0xE9, 0xD83C, 0xDFB5, 0};
    EXPECT_EQ(std::vector<unsigned short>(units, units + 5), expected);
    sysmem_freeptr(units);
}

TEST(CharsetUnicode, StarsBytesThatAreNotUtf8)
{
    PostCapture posts;
    long n = 0;
    unsigned short* units = UTF8ToUnicode("a\xd5" "b", &n);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(std::vector<unsigned short>(units, units + n + 1),
              (std::vector<unsigned short>{'a', '*', 'b', 0}));
    sysmem_freeptr(units);
    EXPECT_EQ(posts.texts(),
              std::vector<std::string>(2, "Attempting to convert non UTF-8 characters"));

    posts.clear();
    units = UTF8ToUnicode(nullptr, &n);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(units[0], 0);
    sysmem_freeptr(units);
    EXPECT_EQ(posts.texts(),
              std::vector<std::string>{"Attempting to convert non UTF-8 characters"});
}

TEST(CharsetUnicode, RefusesBrokenUtf16)
{
    const unsigned short lone[] = {0xD800, 'a', 0};
    long size = 5;
    EXPECT_EQ(charset_unicodetoutf8(lone, 0, &size), nullptr);
    EXPECT_EQ(size, 0);
}

}  // namespace
