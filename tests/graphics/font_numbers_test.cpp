// font_numbers_test.cpp: converting old-encoded text to UTF-8, on its own and
// in handles whose text was first read as MacRoman.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/font_numbers.h"
#include "kiv/memory.h"
#include "object/charset_internal.h"
#include "support/post_capture.h"

namespace {

// Checks that text in old encodings, chosen by number, comes out as UTF-8 in a new buffer that the
// caller releases with sysmem_freeptr. The convert tests compare both status and bytes, since a
// conversion can return this nonzero status and still deliver text, with EF BF BD in place of what
// it could not map. The reconvert tests start from text wrongly decoded as MacRoman and expect
// what its original bytes stood for.
const long kFallbacks = -8783;

struct ConvertCase {
    const char* what;
    std::string text;
    long encoding;
    long status;
    std::string utf8;
};

TEST(FontinfoConvert, OldEncodingsBecomeUtf8)
{
    const ConvertCase cases[] = {
        {"MacRoman", "\x8E", 0, 0, "\xC3\xA9"},
        {"MacRoman keeps ASCII", "caf\x8E", 0, 0, "caf\xC3\xA9"},
        {"Windows Latin-1", "\x80", 0x0500, 0, "\xE2\x82\xAC"},
        {"ISO Latin-1", "\xE9", 0x0201, 0, "\xC3\xA9"},
        {"Japanese byte pair", "\x82\xA0", 1, 0, "\xE3\x81\x82"},
        {"unmappable byte", "a\x81z", 0x0500, kFallbacks, "a\xEF\xBF\xBDz"},
        {"truncated byte pair", "a\x82", 1, kFallbacks, "a\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at null for each case, so a pointer left by the case before cannot pass the check
        // below.
        char* out = nullptr;
        EXPECT_EQ(fontinfo_convert(nullptr, c.text.data(), (long)c.text.size(), c.encoding, &out),
                  c.status);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(out), c.utf8);
        sysmem_freeptr(out);
    }
}

TEST(FontinfoConvert, EncodingWithoutConverterPostsAndLeavesOutputUnset)
{
    PostCapture posts;
    char* out = nullptr;
    // MacArabic has no converter here.
    long status = fontinfo_convert(nullptr, "abc", 3, 4, &out);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, kFallbacks);
    EXPECT_EQ(out, nullptr);
    // Asserted, because the next line reads the first entry, which an empty list does not have.
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, "error " + std::to_string(status) + " converting text");
}

TEST(FontinfoConvert, Bounds)
{
    char* out = nullptr;
    ASSERT_EQ(fontinfo_convert(nullptr, "", 0, 0, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "");
    sysmem_freeptr(out);

    // Half-width katakana: one byte in, three out.
    std::string kana(64, '\xB1');
    out = nullptr;
    ASSERT_EQ(fontinfo_convert(nullptr, kana.data(), (long)kana.size(), 1, &out), 0);
    std::string expect;
    for (int i = 0; i < 64; ++i)
        expect += "\xEF\xBD\xB1";
    EXPECT_EQ(std::string(out), expect);
    sysmem_freeptr(out);

    // Every byte unmappable: the replacements grow it three times too.
    std::string bad(64, '\x81');
    out = nullptr;
    ASSERT_EQ(fontinfo_convert(nullptr, bad.data(), (long)bad.size(), 0x0500, &out), kFallbacks);
    EXPECT_EQ(strlen(out), 192u);
    sysmem_freeptr(out);

    // The given length counts, zero bytes inside included.
    out = nullptr;
    ASSERT_EQ(fontinfo_convert(nullptr, "a\0\x8E", 3, 0, &out), 0);
    // Five bytes cover a, the inner zero, the two bytes of é and the terminator; a string
    // comparison would stop after the a.
    EXPECT_EQ(memcmp(out, "a\0\xC3\xA9", 5), 0);
    sysmem_freeptr(out);
}

TEST(FontinfoReconvert, HandleReadAsMacRomanGetsItsRealText)
{
    // Shift JIS bytes of "あい" that were taken for MacRoman.
    const char sjis[] = "\x82\xA0\x82\xA2";
    long len = 0;
    char* misread = charset_macromantoutf8(sjis, 4, &len);
    ASSERT_NE(misread, nullptr);
    // The four bytes have become four characters of two or three UTF-8 bytes each, so the size
    // comes from len, plus one byte for the terminator.
    t_handle h = sysmem_newhandle(len + 1);
    memcpy(*h, misread, (size_t)len);
    (*h)[len] = 0;
    sysmem_freeptr(misread);

    EXPECT_EQ(fontinfo_reconverthandle(nullptr, h, 1), 0);
    EXPECT_STREQ(*h, "\xE3\x81\x82\xE3\x81\x84");
    // Two characters of three bytes and the terminator make 2 * 3 + 1 = 7: the handle is fitted to
    // the new text.
    EXPECT_EQ(sysmem_handlesize(h), 7);
    sysmem_freehandle(h);
}

TEST(FontinfoReconvert, TextMacRomanLacksFailsAndKeepsTheHandle)
{
    const char text[] = "\xE3\x81\x82";  // already Japanese
    t_handle h = sysmem_newhandle(sizeof text);
    memcpy(*h, text, sizeof text);
    // MacRoman has no byte for this character, so no original bytes can be recovered; the handle
    // stays as it was and is still the caller's to free.
    EXPECT_EQ(fontinfo_reconverthandle(nullptr, h, 1), -1);
    EXPECT_STREQ(*h, text);
    sysmem_freehandle(h);

    char* out = nullptr;
    EXPECT_EQ(fontinfo_reconvert(nullptr, "", 0, 1, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "");
    sysmem_freeptr(out);
}

}  // namespace
