// compression_test.cpp: compressed patcher text (the six-bit letters, the
// frame, reading it back out of other text, refusing damaged text) and
// binary data text in dictionaries.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/atomarray.h"
#include "kiv/compression.h"
#include "kiv/dictionary.h"
#include "kiv/string_object.h"
#include "object/compression_internal.h"
#include "support/atom_builders.h"

namespace {

// Checks the text form of compressed data from both ends: exact output for small inputs, round
// trips for large ones, and refusal of damaged input. The helpers wrap the compression calls so
// that tests compare plain strings, and decompress preloads its output handle to show whether a
// failure touched it. Headless text is a byte count, a dot and letters; framed text puts the same
// body between the two markers in lines of at most 60 letters. The binary data tests use the same
// letters, but keep the count, type and text as three atoms in a dictionary.
const char kBegin[] = "----------begin_kiv5_patcher----------";
const char kEnd[] = "-----------end_kiv5_patcher-----------";

// A handle that frees itself; text() is its zero-terminated contents.
struct Handle {
    t_handle h = sysmem_newhandle(0);
    ~Handle() { sysmem_freehandle(h); }
    long size() const { return sysmem_handlesize(h); }
    // The handle's size includes the terminating zero, so the text is one shorter. A handle of
    // size zero has no terminator to drop and reads as an empty string.
    std::string text() const { return size() ? std::string(*h, (size_t)size() - 1) : ""; }
    void set(const std::string& s)
    {
        sysmem_resizehandle(h, (long)s.size() + 1);
        memcpy(*h, s.c_str(), s.size() + 1);
    }
};

// A failed compression is recorded as a test failure but does not stop the test, so callers still
// get whatever text the handle holds.
std::string framed(const std::string& json)
{
    Handle out;
    EXPECT_EQ(compression_compressjson(json.data(), (int)json.size(), out.h), 0);
    return out.text();
}

std::string headless(const std::string& json)
{
    Handle out;
    EXPECT_EQ(compression_compressjson_headless(json.data(), (int)json.size(), out.h), 0);
    return out.text();
}

// 0 and the decompressed text, or the error and "<kept>" when the handle was
// left as it was.
std::pair<long, std::string> decompress(const std::string& text, bool head = false)
{
    Handle out;
    out.set("<kept>");
    long err = head ? compression_decompressjson_headless(text.c_str(), (long)text.size(), out.h)
                    : compression_decompressjson(text.c_str(), (long)text.size(), out.h);
    return {err, out.text()};
}

// Output depends only on the box count, so equal counts give identical text. Numbers vary from box
// to box: box 2 gets the id obj-2, the text "metro 114" and a rectangle starting at 26.0, 58.0.
// Raising the count therefore changes the compressed length, which the line-cutting test needs.
std::string patcher_json(int boxes)
{
    std::string json = "{\n\t\"patcher\" : {\n\t\t\"fileversion\" : 1,\n\t\t\"boxes\" : [ ";
    for (int i = 0; i < boxes; i++) {
        if (i)
            json += ", ";
        json += "{\n\t\t\t\t\"box\" : {\n\t\t\t\t\t\"id\" : \"obj-" + std::to_string(i) +
                "\",\n\t\t\t\t\t\"kivclass\" : \"newobj\",\n\t\t\t\t\t\"text\" : \"metro " +
                std::to_string(100 + i * 7) + "\",\n\t\t\t\t\t\"patching_rect\" : [ " +
                std::to_string(i * 13 % 400) + ".0, " + std::to_string(i * 29 % 300) +
                ".0, 58.0, 22.0 ]\n\t\t\t\t}\n\t\t\t}";
    }
    return json + " ]\n\t}\n}\n";
}

// The stored text of binary data: the string object in the array's third atom.
std::string binary_text(t_dictionary* d, const char* key)
{
    t_object* aa = nullptr;
    if (dictionary_getatomarray(d, gensym(key), &aa) || !aa)
        return "<none>";
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms((t_atomarray*)aa, &ac, &av);
    // Returns a marker string rather than failing, so a wrong shape appears in the caller's
    // comparison. The type check has to come before the object pointer is read from the atom.
    if (ac != 3 || av[2].type != A_OBJ)
        return "<malformed>";
    return string_getptr((t_string*)av[2].value.w_obj);
}

}  // namespace

TEST(Compression, HeadlessTextOfAnEmptyObjectIsCountDotLetters)
{
    // zlib at level 9 makes 78 DA AB AE 05 00 01 75 00 F9 of "{}": ten bytes,
    // fourteen letters, least significant bits first.
    EXPECT_EQ(headless("{}"), "10.3o8ptV..ATG.4C");
    // Only the first dot ends the count; the later ones are letters with the value zero. Ten bytes
    // are 80 bits, which need (80 + 5) / 6 = 14 letters.
    EXPECT_EQ(decompress("10.3o8ptV..ATG.4C", true), std::make_pair(0L, std::string("{}")));
}

TEST(Compression, FramedTextIsExact)
{
    EXPECT_EQ(framed("{}"), std::string("<pre><code>\r") + kBegin + "\r10.3o8ptV..ATG.4C\r" + kEnd +
                                "\r</code></pre>\r");
}

TEST(Compression, FramedLinesAreSixtyLettersEndedByOneReturn)
{
    // Search for texts whose letters fill whole lines and ones that do not,
    // so the cut is checked at an exact multiple of 60 too.
    bool exact = false, partial = false;
    for (int boxes = 1; boxes < 400 && !(exact && partial); boxes++) {
        std::string json = patcher_json(boxes);
        std::string body = headless(json);
        // The length includes the count and its dot, since they share the first line with the
        // letters.
        bool whole = body.size() % 60 == 0;
        // Skips a kind already checked, so the framed text is compared once for an exact multiple
        // and once for a remainder.
        if ((whole && exact) || (!whole && partial))
            continue;
        (whole ? exact : partial) = true;

        std::string text = framed(json);
        EXPECT_EQ(text.find('\n'), std::string::npos);
        // Two returns in a row would mean that a body ending exactly on a line boundary was
        // followed by an empty line.
        EXPECT_EQ(text.find("\r\r"), std::string::npos) << "an empty line, " << body.size();
        std::string expected = std::string("<pre><code>\r") + kBegin + "\r";
        // A body of 120 characters gives two lines and one of 130 gives three, the last holding
        // 10.
        for (size_t at = 0; at < body.size(); at += 60)
            expected += body.substr(at, 60) + "\r";
        expected += std::string(kEnd) + "\r</code></pre>\r";
        EXPECT_EQ(text, expected) << body.size();
    }
    EXPECT_TRUE(exact);
    EXPECT_TRUE(partial);
}

TEST(Compression, PatcherTextRoundTripsByteForByte)
{
    std::string json = patcher_json(800);  // inflates well past one 32 KB step
    ASSERT_GT(json.size(), 100000u);
    Handle out;
    std::string text = framed(json);
    ASSERT_EQ(compression_decompressjson(text.c_str(), (long)text.size(), out.h), 0);
    EXPECT_EQ(out.size(), (long)json.size() + 1);
    EXPECT_EQ((*out.h)[json.size()], 0);
    EXPECT_EQ(out.text(), json);
    EXPECT_EQ(decompress(headless(json), true).second, json);
}

TEST(Compression, MarkersInsideOtherTextReadTheSame)
{
    const std::string json = patcher_json(20);
    const std::string text = framed(json);
    std::string quoted = "On Monday, someone wrote:\n";
    // Prefixes each line the way a mail reply does and swaps the return for a newline. The framed
    // text ends in a return, so find succeeds on every pass and the loop stops exactly at the end.
    for (size_t from = 0; from < text.size();) {
        size_t cr = text.find('\r', from);
        quoted += "> " + text.substr(from, cr - from) + "\n";
        from = cr + 1;
    }
    quoted += "> \nThanks!\n";
    std::string html = "<html><body><p>Paste this:</p>" + text + "<p>Bye</p></body></html>";
    // Has no tags and leaves the body on one long line, so reading can depend neither on the
    // surrounding markup nor on the 60-letter cut.
    std::string bare = std::string("see ") + kBegin + "\n" + headless(json) + "\n" + kEnd + " ok";
    for (const std::string& t : {quoted, html, bare}) {
        EXPECT_EQ(compression_istextcompressedjson(t.c_str(), (long)t.size()), 1);
        EXPECT_EQ(decompress(t), std::make_pair(0L, json)) << t;
    }
}

TEST(Compression, TextWithoutTheBeginMarkerIsNotCompressedText)
{
    // The last text has an end marker and sound letters, yet still does not count without a begin
    // marker.
    const std::string texts[] = {"", "{}", headless("{}"),
                                 std::string(kEnd) + "\r" + headless("{}")};
    for (const std::string& t : texts) {
        EXPECT_EQ(compression_istextcompressedjson(t.c_str(), (long)t.size()), 0) << t;
        EXPECT_EQ(decompress(t), std::make_pair(-1L, std::string("<kept>"))) << t;
    }
    EXPECT_EQ(compression_istextcompressedjson(nullptr, 10), 0);
}

// Damaged text is an error, and the handle keeps what it held.
TEST(Compression, DamagedTextIsRefusedAndTheHandleKept)
{
    const std::string body = headless(patcher_json(5));
    const size_t dot = body.find('.');
    std::string flipped = body;
    // Swaps in a letter that is certain to differ, since an 'A' becomes 'B' and anything else
    // becomes 'A'. Length and count stay right, so only the content is wrong.
    flipped[body.size() / 2] = flipped[body.size() / 2] == 'A' ? 'B' : 'A';
    // One more byte needs at least one more letter, so raising the count by one is enough to leave
    // the text short.
    std::string big_count = std::to_string(std::stoul(body.substr(0, dot)) + 1) + body.substr(dot);
    // A shorter count with exactly its letters: sound letters, a stream without its end.
    const size_t cut = std::stoul(body.substr(0, dot)) - 4;
    // Dropping four bytes removes the checksum that ends a zlib stream. The letter count is
    // rounded up to match: 6 bytes would take (48 + 5) / 6 = 8 letters.
    std::string stream_cut = std::to_string(cut) + "." + body.substr(dot + 1, (8 * cut + 5) / 6);
    struct Case { const char* what; std::string text; };
    const Case cases[] = {
        {"empty", ""},
        {"no count", body.substr(dot + 1)},
        {"no dot", body.substr(0, dot)},
        {"letters in the count", "1x" + body.substr(dot)},
        {"zero count", "0." + body.substr(dot + 1)},
        {"too few letters", body.substr(0, body.size() - 3)},
        {"count beyond the letters", big_count},
        {"stream cut short", stream_cut},
        {"corrupted letter", flipped},
        {"not zlib", "3.gI1X"},
    };
    // Runs each case headless and then between markers, so both entry points must refuse it and
    // leave the handle alone. The last case decodes cleanly to the bytes "abc", which are not a
    // zlib stream, so its refusal has to come from inflating.
    for (const Case& c : cases) {
        EXPECT_EQ(decompress(c.text, true), std::make_pair(-1L, std::string("<kept>"))) << c.what;
        std::string wrapped = std::string(kBegin) + "\r" + c.text + "\r" + kEnd + "\r";
        EXPECT_EQ(decompress(wrapped), std::make_pair(-1L, std::string("<kept>"))) << c.what;
    }
}

TEST(Compression, FramedTextCutOffBeforeItsEndIsRefused)
{
    const std::string text = framed(patcher_json(40));
    const size_t end = text.find(kEnd);
    // The last cut keeps every letter and loses only the end marker and what follows, so a
    // complete body is still refused when the frame is not closed.
    for (size_t keep : {end / 2, end - 5, end}) {
        std::string cut = text.substr(0, keep);
        EXPECT_EQ(decompress(cut).first, -1) << keep;
    }
}

TEST(Compression, InflatingPastTheCeilingIsRefused)
{
    std::vector<char> zeros(200000, 0);
    // On input to compress2 size is the room available, and on return it is the length used. Later
    // calls must pass size, because the vector stays at the larger bound.
    uLongf size = compressBound((uLong)zeros.size());
    std::vector<Bytef> stream(size);
    ASSERT_EQ(compress2(stream.data(), &size, (const Bytef*)zeros.data(), (uLong)zeros.size(), 9),
              Z_OK);
    Handle out;
    out.set("<kept>");
    EXPECT_EQ(compression_inflate_bounded((const char*)stream.data(), (long)size, out.h, 100000),
              -1);
    EXPECT_EQ(out.text(), "<kept>");
    // The ceiling is inclusive and does not count the terminator: 200000 bytes pass a limit of
    // 200000, and the handle then measures 200001.
    EXPECT_EQ(compression_inflate_bounded((const char*)stream.data(), (long)size, out.h, 200000),
              0);
    EXPECT_EQ(out.size(), 200001);
}

TEST(Compression, BadArgumentsAreRefused)
{
    Handle out;
    EXPECT_EQ(compression_compressjson_headless("{}", 2, nullptr), -1);
    EXPECT_EQ(compression_compressjson(nullptr, 2, out.h), -1);
    EXPECT_EQ(compression_compressjson("{}", -1, out.h), -1);
    EXPECT_EQ(compression_decompressjson(nullptr, 10, out.h), -1);
    EXPECT_EQ(compression_decompressjson_headless("10.", 3, nullptr), -1);
}

// Gives each test its own empty dictionary and frees it afterwards, so keys from one test cannot
// be seen in another.
class BinaryData : public ::testing::Test {
protected:
    void SetUp() override { d = dictionary_new(); }
    void TearDown() override { object_free(d); }
    t_dictionary* d = nullptr;
};

// For 0x01 the low six bits are 1, giving 'A', and the two bits left are zero, giving '.'. For
// 0xFF 0x00 the first letter takes six ones, '+', the next takes the remaining two ones, 'C', and
// the last is zero again.
TEST_F(BinaryData, LettersAreSixBitsLeastSignificantFirst)
{
    struct Case { std::vector<unsigned char> bytes; const char* letters; };
    const Case cases[] = {
        {{0x01}, "A."},
        {{0xFF, 0x00}, "+C."},
        {{'a', 'b', 'c'}, "gI1X"},
    };
    for (const Case& c : cases) {
        // Each case stores under the same key, so the check below relies on the new value
        // replacing the previous one.
        ASSERT_EQ(binarydata_appendtodictionary((const char*)c.bytes.data(), (long)c.bytes.size(),
                                                gensym("data"), gensym("raw"), d),
                  0);
        EXPECT_EQ(binary_text(d, "data"), c.letters);
    }
}

TEST_F(BinaryData, RoundTripThroughTheDictionary)
{
    // Multiplying by the odd number 37 runs through all 256 byte values, zero included, so the
    // data cannot survive being handled as zero-terminated text.
    std::vector<char> bytes(1000);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (char)(i * 37 + 11);
    ASSERT_EQ(binarydata_appendtodictionary(bytes.data(), (long)bytes.size(), gensym("preview"),
                                            gensym("png"), d),
              0);
    t_object* aa = nullptr;
    ASSERT_EQ(dictionary_getatomarray(d, gensym("preview"), &aa), 0);
    char* got = nullptr;
    long count = 0;
    t_symbol* type = nullptr;
    ASSERT_EQ(atomarray_decodebinarydata((t_atomarray*)aa, &got, &count, &type), 0);
    EXPECT_EQ(count, 1000);
    EXPECT_EQ(type, gensym("png"));
    // Both strings are built with explicit lengths, since a plain C string would stop at the first
    // zero byte.
    EXPECT_EQ(std::string(got, (size_t)count), std::string(bytes.data(), bytes.size()));
    // The decoded block belongs to the caller, who has to release it.
    sysmem_freeptr(got);
}

TEST_F(BinaryData, ThreeBytesTakeFourLetters)
{
    // Three bytes are 24 bits, exactly four letters, so an extra padding letter would show here.
    ASSERT_EQ(binarydata_appendtodictionary("xyz", 3, gensym("k"), gensym("raw"), d), 0);
    EXPECT_EQ(binary_text(d, "k").size(), 4u);
}

// Decoding refuses what is not sound binary data and hands out nothing.
TEST(BinaryDataDecode, MalformedArraysGiveNoBlock)
{
    // "gI1X" spells "abc". The second string has a '-', which is not one of the letters, and the
    // third carries only 18 bits where three bytes need 24. All three are shared by the arrays
    // below and freed at the end, so freeing an array must leave them alive.
    t_object* good = (t_object*)string_new("gI1X");
    t_object* bad = (t_object*)string_new("gI-X");
    t_object* shorter = (t_object*)string_new("gI1");
    struct Case { const char* what; std::vector<t_atom> atoms; };
    const Case cases[] = {
        {"two atoms", {L(3), S("raw")}},
        {"zero count", {L(0), S("raw"), O(good)}},
        {"negative count", {L(-3), S("raw"), O(good)}},
        {"no object", {L(3), S("raw"), S("gI1X")}},
        {"null object", {L(3), S("raw"), O(nullptr)}},
        {"character outside the alphabet", {L(3), S("raw"), O(bad)}},
        {"too few letters", {L(3), S("raw"), O(shorter)}},
        {"count far past the letters", {L(1L << 40), S("raw"), O(good)}},
    };
    for (const Case& c : cases) {
        t_atomarray* x = atomarray_new((long)c.atoms.size(), (t_atom*)c.atoms.data());
        // The outputs start with stale values, so the checks after the call prove that a refusal
        // clears all three.
        char* bytes = (char*)1;
        long count = 7;
        t_symbol* type = gensym("stale");
        EXPECT_EQ(atomarray_decodebinarydata(x, &bytes, &count, &type), -1) << c.what;
        EXPECT_EQ(bytes, nullptr) << c.what;
        EXPECT_EQ(count, 0) << c.what;
        EXPECT_EQ(type, nullptr) << c.what;
        object_free(x);
    }

    t_atom atoms[] = {L(3), O(good), O(good)};  // the type may be a string object too
    t_atomarray* x = atomarray_new(3, atoms);
    char* bytes = nullptr;
    long count = 0;
    t_symbol* type = nullptr;
    EXPECT_EQ(atomarray_decodebinarydata(x, &bytes, &count, &type), 0);
    EXPECT_EQ(std::string(bytes, 3), "abc");
    // The string object's text becomes the type symbol, just as a symbol atom would supply it.
    EXPECT_EQ(type, gensym("gI1X"));
    sysmem_freeptr(bytes);
    EXPECT_EQ(atomarray_decodebinarydata(x, nullptr, &count, &type), -1);
    EXPECT_EQ(atomarray_decodebinarydata(nullptr, &bytes, &count, &type), -1);
    object_free(x);
    object_free(good);
    object_free(bad);
    object_free(shorter);
}
