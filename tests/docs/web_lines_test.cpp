// web_lines_test.cpp: the lines between a web view box and its program:
// fields escaped and read back, lines cut from a stream within their bound,
// and the reports the box accepts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "docs/web_instance.h"
#include "docs/webview_lines.h"

namespace {

// The line comes without its line feed. EXPECT is used because ASSERT cannot stand in a function
// that returns a value; a line that does not split is reported and the test goes on.
std::vector<std::string> fields_of(const std::string& line)
{
    std::vector<std::string> f;
    EXPECT_TRUE(webview_split(line.data(), line.size(), &f)) << line;
    return f;
}

}  // namespace

TEST(WebLines, FieldsComeBackAsTheyWent)
{
    struct Case { std::string field; const char* escaped; };
    // Blanks, backslashes and control bytes become a backslash and two lower-case hex digits,
    // while the bytes of UTF-8 characters stay as they are. The length 8 keeps the nul case from
    // ending at its nul byte.
    const Case cases[] = {
        {"plain", "plain"},
        {"two words", "two\\20words"},
        {"back\\slash", "back\\5cslash"},
        {"line\nfeed\r", "line\\0afeed\\0d"},
        {std::string("nul\0byte", 8), "nul\\00byte"},
        {"\x7f\x01", "\\7f\\01"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(webview_escape(c.field), c.escaped);
        std::string back;
        const std::string e = c.escaped;
        ASSERT_TRUE(webview_unescape(e.data(), e.size(), &back)) << c.escaped;
        EXPECT_EQ(back, c.field) << c.escaped;
    }
}

TEST(WebLines, BrokenEscapesAndBareSpecialBytesAreRefused)
{
    // Covers a lone backslash, a single hex digit, digits that are not hex, and a bare tab.
    for (const char* bad : {"\\", "a\\2", "\\zz", "\\2g", "tab\there", "x\\"}) {
        std::string out;
        EXPECT_FALSE(webview_unescape(bad, std::strlen(bad), &out)) << bad;
    }
}

TEST(WebLines, ALineSplitsIntoItsFieldsEmptyOnesIncluded)
{
    // An empty field leaves two blanks side by side, which the split reads back as a field of its
    // own; a blank at the end likewise gives a last empty field. An empty line as a whole is
    // refused.
    const std::string line = webview_line({"title", "A b", "", "c\\d"});
    EXPECT_EQ(line, "title A\\20b  c\\5cd\n");
    EXPECT_EQ(fields_of(line.substr(0, line.size() - 1)),
              (std::vector<std::string>{"title", "A b", "", "c\\d"}));
    EXPECT_EQ(fields_of("finish "), (std::vector<std::string>{"finish", ""}));
    std::vector<std::string> none;
    EXPECT_FALSE(webview_split("", 0, &none));
}

TEST(WebLines, TheReaderCutsLinesAsTheyArriveAndRefusesOneTooLong)
{
    t_webview_reader r;
    std::string line;
    webview_reader_feed(&r, "tit", 3);
    EXPECT_EQ(webview_reader_next(&r, &line), WebviewRead::none);
    // The held "tit" joins "le A" to make the first line. The 15 bytes end in "his", which has no
    // line feed yet and so is kept back.
    webview_reader_feed(&r, "le A\nfinish\nhis", 15);
    ASSERT_EQ(webview_reader_next(&r, &line), WebviewRead::line);
    EXPECT_EQ(line, "title A");
    ASSERT_EQ(webview_reader_next(&r, &line), WebviewRead::line);
    EXPECT_EQ(line, "finish");
    EXPECT_EQ(webview_reader_next(&r, &line), WebviewRead::none);

    // The bound holds for a line fed whole and for one fed in pieces.
    struct Case { const char* name; size_t chunk; };
    // kWebviewLineMax + 2 bytes hold the long line and its line feed, so the first feed carries
    // both. In pieces the reader is asked after each one, and the loop stops at the first refusal.
    for (const Case& c : {Case{"whole", kWebviewLineMax + 2}, Case{"in pieces", 1000}}) {
        SCOPED_TRACE(c.name);
        t_webview_reader big;
        const std::string text(kWebviewLineMax + 1, 'a');
        const std::string all = text + "\nfinish\n";
        WebviewRead last = WebviewRead::none;
        for (size_t at = 0; at < all.size() && last != WebviewRead::toolong; at += c.chunk) {
            webview_reader_feed(&big, all.data() + at, std::min(c.chunk, all.size() - at));
            last = webview_reader_next(&big, &line);
        }
        EXPECT_EQ(last, WebviewRead::toolong);
        webview_reader_feed(&big, "finish\n", 7);
        EXPECT_EQ(webview_reader_next(&big, &line), WebviewRead::toolong) << "for good";
    }
    // A line of exactly the bound still counts.
    t_webview_reader edge;
    // "title " takes 6 bytes, so the line is kWebviewLineMax bytes long; its line feed is not
    // counted.
    const std::string most = "title " + std::string(kWebviewLineMax - 6, 'b') + "\n";
    webview_reader_feed(&edge, most.data(), most.size());
    EXPECT_EQ(webview_reader_next(&edge, &line), WebviewRead::line);
}

TEST(WebLines, TheBoxAcceptsOnlyTheReportsTheProgramSends)
{
    struct Case { const char* line; bool ok; };
    // A title takes exactly one field, so two blanks in a row fail it by adding more. Counts run
    // from 0 to 2147483647, the largest signed 32-bit value. Escapes are undone before the text is
    // judged: "\c3\28" turns into two bytes that are no UTF-8 and is refused, as is an escaped
    // nul.
    const Case cases[] = {
        {"title Fixture", true},
        {"title", false},
        {"title a b", false},
        {"history file:///x", true},
        {"error Not\\20found", true},
        {"resource 3 1 0", true},
        {"resource 3 1", false},
        {"resource 3 1 -1", false},
        {"resource 2147483647 0 0", true},
        {"resource 2147483648 0 0", false},
        {"resource 99999999999 0 0", false},
        {"resource 3 x 0", false},
        {"scheme 0 showdoc/intro", true},
        {"scheme 1 ", true},
        {"scheme 2 a", false},
        {"scheme 01 a", false},
        {"schemedropped 1", true},
        {"finish", true},
        {"finish now", false},
        {"answer 7 1", true},
        {"answer 7 2", false},
        {"answer x 1", false},
        {"menu copy-link reload", true},
        {"menu", true},
        {"quit", false},
        {"title caf\xc3\xa9", true},
        {"title bad\xc3", false},
        {"title \\c3\\28", false},
        {"title nul\\00", false},
        {"title two  spaces", false},
    };
    for (const auto& c : cases) {
        t_webreport r;
        EXPECT_EQ(webreport_parse(c.line, &r), c.ok) << c.line;
    }
    // A resource report fills the counts in the order sent, a scheme report keeps its text whole
    // with the slash in it, and an answer of 1 reads as yes.
    t_webreport r;
    ASSERT_TRUE(webreport_parse("resource 3 1 2", &r));
    EXPECT_EQ(r.kind, WebReportKind::resource);
    EXPECT_EQ(r.counts[0], 3);
    EXPECT_EQ(r.counts[1], 1);
    EXPECT_EQ(r.counts[2], 2);
    ASSERT_TRUE(webreport_parse("scheme 1 set/12", &r));
    EXPECT_EQ(r.scheme, 1);
    EXPECT_EQ(r.text, "set/12");
    ASSERT_TRUE(webreport_parse("answer 12 1", &r));
    EXPECT_EQ(r.id, 12u);
    EXPECT_TRUE(r.yes);
}
