// web_scheme_test.cpp: what a web view box makes of its pages' kiv: and
// kivmessage: links without a page: the decoding of the text, its pieces
// and atoms, the messages they give, and the documentation search.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "browser/relative_path.h"
#include "docs/jweb.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "patcher/test_patcher.h"
#include "support/post_capture.h"

namespace {

// The prefix keeps the types apart: the number 12 gives "i:12" and a symbol of the same text
// "s:12".
std::string atom_text(const t_atom& a)
{
    char buf[64];
    switch (atom_gettype(&a)) {
    case A_LONG: return "i:" + std::to_string(atom_getlong(&a));
    case A_FLOAT: std::snprintf(buf, sizeof buf, "f:%g", atom_getfloat(&a)); return buf;
    case A_SYM: return std::string("s:") + atom_getsym(&a)->name;
    default: return "?";
    }
}

// The atoms a link's decoded text gives.
std::vector<std::string> atoms_of(const char* text)
{
    // Splitting comes before the pieces are decoded, so an escaped slash stays inside its piece:
    // "a%2Fb/c" gives "a/b" and "c". Number or symbol is settled last, on the decoded piece.
    std::vector<std::string> out;
    for (const std::string& piece : webscheme_split(text)) {
        t_atom a;
        make_atom(&a, webscheme_unescape_piece(piece).c_str());
        out.push_back(atom_text(a));
    }
    return out;
}

// A jweb box in a patcher of its own, its outlet to a print box.
struct WebBox : ::testing::Test {
    WebBox()
    {
        jweb_initclass();
        box = newobject_sprintf(p.obj, "@kivclass jweb @id web @patching_rect 0 0 320 240");
        p.box("out", "print out");
        p.line("web", 0, "out", 0);
    }
    t_jweb* web() { return reinterpret_cast<t_jweb*>(box); }
    std::vector<std::string> printed(const PostCapture& posts)
    {
        std::vector<std::string> out;
        for (const auto& l : posts.lines())
            if (l.classname == "print")
                out.push_back(l.text);
        return out;
    }
    TestPatcher p;
    t_object* box = nullptr;
};

}  // namespace

TEST(WebScheme, TextsSplitAndBecomeAtomsAsPagesMeanThem)
{
    struct Case { const char* text; std::vector<std::string> atoms; };
    // A slash at the front stays with its piece, one at the end adds nothing, and two in a row
    // give an empty symbol between them. Whole numbers too large for 64 bits stop at the largest
    // or smallest value. A broken escape such as "%zz" stays as text, while a nul or an incomplete
    // character becomes the replacement character U+FFFD.
    const Case cases[] = {
        {"set/12/3.5/-4/abc", {"s:set", "i:12", "f:3.5", "i:-4", "s:abc"}},
        {"a%2Fb/c", {"s:a/b", "s:c"}},
        {"my+patch", {"s:my patch"}},
        {"a\\/b", {"s:a\\/b"}},
        {"/a", {"s:/a"}},
        {"a/", {"s:a"}},
        {"/", {}},
        {"", {}},
        {"a//b", {"s:a", "s:", "s:b"}},
        {"1.2.3/7-/--", {"s:1.2.3", "s:7-", "s:--"}},
        {"-7/.5/-/5", {"i:-7", "f:0.5", "s:-", "i:5"}},
        {"x/-./.", {"s:x", "s:-.", "s:."}},
        {"99999999999999999999", {"i:9223372036854775807"}},
        {"-99999999999999999999", {"i:-9223372036854775808"}},
        {"%e2%82%ac/%zz", {"s:\xe2\x82\xac", "s:%zz"}},
        {"%c3", {"s:\xef\xbf\xbd"}},
        {"a%00b", {"s:a\xef\xbf\xbd" "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(atoms_of(c.text), c.atoms) << c.text;
}

TEST(WebScheme, TheLinkTextIsDecodedButForItsSlashes)
{
    struct Case { const char* raw; bool ok; const char* text; };
    // This is the first of two decodings. An escaped slash is left as written so that the later
    // split does not take it for a separator, and "%2541" loses one level only, giving "%41". One
    // bad escape refuses the whole link here, where webscheme_unescape_piece keeps it as text.
    const Case cases[] = {
        {"set/12", true, "set/12"},
        {"a%20b", true, "a b"},
        {"a%2Fb", true, "a%2Fb"},
        {"a%2fb", true, "a%2fb"},
        {"%2541", true, "%41"},
        {"caf%C3%A9", true, "caf\xc3\xa9"},
        {"%", false, ""},
        {"%4", false, ""},
        {"%zz", false, ""},
        {"%C3", false, ""},
        {"%00", false, ""},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(webscheme_unescape_link(c.raw, &out), c.ok) << c.raw;
        if (c.ok) {
            EXPECT_EQ(out, c.text) << c.raw;
        }
    }
}

TEST(WebScheme, EscapingKeepsWhatAURLMayHoldAndEscapesTheRest)
{
    struct Case { const char* text; const char* escaped; };
    // Characters that give a URL its shape, such as the slash, question mark and ampersand, pass
    // through, but "#" is escaped and cannot start a fragment. A percent sign is escaped too, so
    // text already escaped would be escaped again.
    const Case cases[] = {
        {"../a/b.json", "../a/b.json"},
        {"a b", "a%20b"},
        {"q?x=1&y=2;z", "q?x=1&y=2;z"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"100%", "100%25"},
        {"#top", "%23top"},
        {"<\"{|}\\^`>", "%3C%22%7B%7C%7D%5C%5E%60%3E"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(webscheme_escape(c.text), c.escaped) << c.text;
}

TEST_F(WebBox, AKivmessageLinkLeavesTheOutletAsItsAtoms)
{
    struct Case { const char* raw; std::vector<std::string> printed; };
    // "a%252Fb/c" goes through both decodings: the link gives "a%2Fb/c", the split "a%2Fb" and
    // "c", and the first piece ends as "a/b". An empty link still sends the message, without
    // atoms; one that cannot be decoded sends nothing.
    const Case cases[] = {
        {"set/12/3.5/-4/abc", {"kivmessage set 12 3.5 -4 abc"}},
        {"", {"kivmessage "}},
        {"a%252Fb/c", {"kivmessage a/b c"}},
        {"%zz", {}},
    };
    for (const auto& c : cases) {
        PostCapture posts;
        jweb_schemereport(web(), 1, c.raw);
        EXPECT_EQ(printed(posts), c.printed) << c.raw;
    }
}

TEST_F(WebBox, ALinkTextTooLongIsDroppedWithAConsoleLine)
{
    PostCapture posts;
    // 1023 bytes is the longest text accepted; one more gives a console line and no message.
    const std::string longest(1023, 'a'), over(1024, 'a');
    jweb_schemereport(web(), 1, longest.c_str());
    ASSERT_EQ(printed(posts).size(), 1u);
    posts.clear();
    jweb_schemereport(web(), 1, over.c_str());
    EXPECT_TRUE(printed(posts).empty());
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, "kivmessage: link of 1024 bytes is longer than 1023: dropped");
}

// A line break would start a line of its own wherever the message is
// written, as if the page had written that line.
TEST_F(WebBox, ALinkTextHoldingALineBreakIsDroppedWithAConsoleLine)
{
    struct Case { int32_t kind; const char* raw; const char* error; };
    // The kind selects the prefix of the error: 1 for kivmessage, 0 for kiv. After the first
    // decoding "a%250Ab" is "a%0Ab" and holds no line break yet; the break appears when the piece
    // is decoded, so that result has to be checked too.
    const Case cases[] = {
        {1, "a%0Ab", "kivmessage: link holding a line break: dropped"},
        {1, "set/a%0Db", "kivmessage: link holding a line break: dropped"},
        {1, "a%250Ab", "kivmessage: link holding a line break: dropped"},
        {0, "showdoc/a%0Ab", "kiv: link holding a line break: dropped"},
        {0, "db.refwindowsearch/a%0Ab", "kiv: link holding a line break: dropped"},
    };
    for (const auto& c : cases) {
        PostCapture posts;
        jweb_schemereport(web(), c.kind, c.raw);
        EXPECT_TRUE(printed(posts).empty()) << c.raw;
        ASSERT_EQ(posts.lines().size(), 1u) << c.raw;
        EXPECT_EQ(posts.lines()[0].text, c.error) << c.raw;
    }
}

TEST_F(WebBox, TitlesAndErrorsAreCutOnACharacterBoundary)
{
    // 511 two-byte characters and a third byte: the cut may not split one.
    std::string title = "a";
    // Makes 1201 bytes in all. The first 1023 are "a" and 511 whole characters, so the title fills
    // the limit exactly.
    for (int i = 0; i < 600; ++i)
        title += "\xc3\xa9";
    PostCapture posts;
    jweb_titlecallback(web(), title.c_str());
    const std::string kept = web()->title->name;
    EXPECT_EQ(kept.size(), 1023u);
    EXPECT_EQ(kept, title.substr(0, 1023));
    // One more byte in front shifts the characters: after "xa", 510 of them end at byte 1022 and
    // the next would end at 1024, so the text stops at 1022.
    jweb_errorcallback(web(), ("x" + title).c_str());
    ASSERT_EQ(printed(posts).size(), 2u);
    EXPECT_EQ(printed(posts)[1].size(), std::string("error ").size() + 1022);
}

TEST_F(WebBox, ReadingAKivmessageURLActsAndKeepsThePage)
{
    object_attr_setsym(box, gensym("url"), gensym("http://127.0.0.1/page.html"));
    PostCapture posts;
    // Setting a kivmessage URL sends the message instead of loading a page, so the url attribute
    // still names the page set before.
    object_attr_setsym(box, gensym("url"), gensym("kivmessage:go/1"));
    EXPECT_EQ(printed(posts), std::vector<std::string>{"kivmessage go 1"});
    EXPECT_STREQ(object_attr_getsym(box, gensym("url"))->name, "http://127.0.0.1/page.html");
}

TEST_F(WebBox, ADocumentationSearchReloadsALocalPageWithItsResults)
{
    const std::string folder = std::string(KIV_FIXTURES_DIR) + "/web/docs";
    const std::string page = "file://" + folder + "/search.html";
    struct Case { std::string url; bool loads; };
    const Case cases[] = {
        {page, true},
        {page + "?search_results=../old.json&query=old", true},
        {"http://127.0.0.1:8000/search.html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Set directly on the box rather than through the attribute, so the search starts from
        // exactly this URL.
        web()->url = gensym(c.url.c_str());
        jweb_schemereport(web(), 0, "db.refwindowsearch/filter");
        const std::string now = web()->url->name;
        if (!c.loads) {
            EXPECT_EQ(now, c.url) << "a remote page is not loaded again";
            continue;
        }
        const std::string head = page + "?search_results=";
        ASSERT_EQ(now.compare(0, head.size(), head), 0) << now;
        const std::string tail = "&query=filter";
        // Guards the subtraction below and makes sure that a path stands between head and tail.
        ASSERT_GT(now.size(), head.size() + tail.size());
        EXPECT_EQ(now.substr(now.size() - tail.size()), tail);
        // The relative path leads from the page's folder to the results.
        const std::string relative =
            now.substr(head.size(), now.size() - head.size() - tail.size());
        EXPECT_EQ(relative.compare(0, 3, "../"), 0) << relative;
        // For the page with an old query the head matches either way; opening the file named is
        // what shows that "../old.json" gave way to new results.
        std::ifstream results(folder + "/" + relative);
        ASSERT_TRUE(results.good()) << relative;
        std::string first;
        std::getline(results, first);
        EXPECT_EQ(first, "{");
    }
}

TEST_F(WebBox, ASearchWithoutASlashDoesNothing)
{
    const std::string page = std::string("file://") + KIV_FIXTURES_DIR + "/web/docs/search.html";
    web()->url = gensym(page.c_str());
    // No search text follows the command, so the page keeps its URL.
    jweb_schemereport(web(), 0, "db.refwindowsearch");
    EXPECT_EQ(std::string(web()->url->name), page);
}
