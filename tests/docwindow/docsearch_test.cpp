// docsearch_test.cpp: the documentation search's results page: its excerpts
// (where they start and end, the marks they make plain, characters kept
// whole), texts that could change the query or the page, a page that
// parses whatever the documents hold, and the page written whole.

#include <gtest/gtest.h>

#include <dirent.h>
#include <expat.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "docwindow/docwindow_fixture.h"
#include "files/filedb_internal.h"
#include "files/pathlists_internal.h"
#include "files/fileformats_internal.h"
#include "files/prefs_home.h"
#include "toolkit/utf8_text.h"
#include "support/syslog_capture.h"
#include "tools/docsearch.h"
#include "tools/docwindow.h"

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// readdir gives names in no fixed order, so they are sorted for comparison. A folder that cannot
// be opened reads as an empty one.
std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                out.push_back(e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Whether the text is well-formed XML, and the parser's complaint if not.
std::string xml_error(const std::string& text)
{
    XML_Parser p = XML_ParserCreate("UTF-8");
    // The final 1 says the text is complete, so an element left open counts as an error too. The
    // message is copied before the parser is freed.
    const bool ok = XML_Parse(p, text.data(), (int)text.size(), 1) == XML_STATUS_OK;
    std::string why = ok ? "" : std::string(XML_ErrorString(XML_GetErrorCode(p))) + " at line " +
                                    std::to_string(XML_GetCurrentLineNumber(p));
    XML_ParserFree(p);
    return why;
}

// Each test gets its own tree with a docs folder, where the locator looks, and a results folder,
// where the pages go. err keeps the outcome of the last search, so a test checks it before it
// reads anything into the page text.
struct DocSearch : ::testing::Test {
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test goes on without a
        // database.
        if (!load_sqlite_bundle())
            GTEST_SKIP() << "this test binary cannot host the sqlite bundle";
        docs = tree.folder("docs");
        results = tree.folder("results");
    }
    // Writes the rows, searches them and gives the page ("" without one).
    std::string search(const std::vector<DocRow>& rows, const std::string& text, long count = 1)
    {
        const std::string file = tree.path("db" + std::to_string(++made) + ".sqlite");
        EXPECT_TRUE(write_docdb(file, rows));
        DocDb db(file);
        EXPECT_NE(db.db, nullptr);
        std::string page;
        // count is the number the page's file is to carry. The call gives back the path of that
        // file, and the text is then read from disk; on an error the path is not used and the text
        // is empty.
        err = docsearch_writepage(db.runner(), folder_locator(docs), text.c_str(), results, count,
                                  &page);
        return err ? "" : read_file(page);
    }
    // A document file the locator finds.
    void doc_file(const std::string& name) { tree.file("docs/" + name, "<vignette/>"); }

    PrefsHome prefs;
    TempTree tree;
    std::string docs, results;
    long err = 0;
    int made = 0;
};

}  // namespace

TEST(DocSearchExcerpt, StartsAtANearCapitalEndsAtABlankAndMarksTheMatch)
{
    const std::string fifty(50, 'x');
    struct Case {
        const char* what;
        std::string content, text, excerpt;
    };
    // In the case out of reach the A stands 52 characters before "key" (itself, fifty x and a
    // blank), so the excerpt starts at the match; in the next case the B stands 49 before it and
    // is taken. In the long text the limit falls inside the run of a's, so the excerpt goes on
    // past "bcd" to the blank there and then gets its dots. The strong tags are the only mark-up
    // that comes out unescaped.
    const Case cases[] = {
        {"a capital at the start", "The quick brown fox", "quick",
         "The <strong>quick</strong> brown fox"},
        {"the nearest capital before the match", "One thing. Then the key here", "key",
         "Then the <strong>key</strong> here"},
        {"no capital within reach starts at the match", "A" + fifty + " key rest", "key",
         "<strong>key</strong> rest"},
        {"a capital 49 characters back is in reach", "B" + std::string(48, 'b') + "key", "key",
         "B" + std::string(48, 'b') + "<strong>key</strong>"},
        {"no match starts at the beginning, unmarked", "hello world", "zzz", "hello world"},
        {"the match is case-sensitive", "Key and key", "key", "Key and <strong>key</strong>"},
        {"150 characters on, the text ends at the next blank",
         "Go " + std::string(150, 'a') + "bcd more", "Go",
         "<strong>Go</strong> " + std::string(150, 'a') + "bcd ..."},
        {"typographic marks become plain",
         "Use \xE2\x80\x9Cquotes\xE2\x80\x9D \xE2\x80\x94 it\xE2\x80\x99s\xC2\xA0"
         "fine\tok\nthen \xE2\x80\x98this\xE2\x80\x99",
         "it", "Use &quot;quotes&quot; - <strong>it</strong>&#39;s fine ok then &#39;this&#39;"},
        {"mark-up is escaped before the match is marked", "A <script>alert(1)</script> & co",
         "alert", "A &lt;script&gt;<strong>alert</strong>(1)&lt;/script&gt; &amp; co"},
        {"a match of mark-up characters is marked escaped", "Say <b> here", "<b>",
         "Say <strong>&lt;b&gt;</strong> here"},
        {"bytes that are no UTF-8 become replacement characters", "Bad \xFF\xC3 byte", "byte",
         "Bad \xEF\xBF\xBD\xEF\xBF\xBD <strong>byte</strong>"},
        {"control characters become blanks", "Ring\x07 bell", "bell", "Ring  <strong>bell</strong>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(docsearch_excerpt(c.content.c_str(), c.text), c.excerpt) << c.what;
}

TEST(DocSearchExcerpt, CyrillicTextKeepsEveryCharacterAndIsCutBetweenCharacters)
{
    // Two-byte characters: a cut counted in bytes would fall inside one.
    std::string word = "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // привет
    std::string content = "\xD0\x9C\xD0\xB8\xD1\x80 ";                      // Мир
    for (int i = 0; i < 40; i++)
        content += word + " ";
    const std::string excerpt = docsearch_excerpt(content.c_str(), word);
    EXPECT_TRUE(utf8_wellformed(excerpt.data(), excerpt.size()));
    // A Cyrillic capital is no Latin one: the excerpt starts at the match.
    const std::string head = "<strong>" + word + "</strong> ";
    ASSERT_EQ(excerpt.compare(0, head.size(), head), 0) << excerpt;
    const std::string suffix = word + " ...";
    ASSERT_GE(excerpt.size(), suffix.size());
    EXPECT_EQ(excerpt.compare(excerpt.size() - suffix.size(), suffix.size(), suffix), 0)
        << excerpt;
    // The 150th character after the match lies in the 22nd word, which is
    // kept whole: every character of 22 words.
    size_t words = 0;
    for (size_t at = excerpt.find(word); at != std::string::npos; at = excerpt.find(word, at + 1))
        words++;
    // A word with its blank is 7 characters, so 21 of them cover 147, and the 150th, counted from
    // the start of the match, is the third character of the 22nd word.
    EXPECT_EQ(words, 22u);
    // The head already holds the first word and its blank. With 21 more at 13 bytes each and the
    // three dots that makes 30 + 273 + 3 = 306 bytes.
    EXPECT_EQ(excerpt.size(), head.size() + 21 * (word.size() + 1) + 3);
    // No match: the excerpt starts with the text.
    const std::string lower = "\xD0\xBC\xD0\xB8\xD1\x80";  // мир
    // The text holds this word with a capital, so the lower-case one does not match: case counts
    // for Cyrillic letters too. The 7 bytes are three letters and a blank.
    EXPECT_EQ(docsearch_excerpt(content.c_str(), lower).compare(0, 7, "\xD0\x9C\xD0\xB8\xD1\x80 "), 0);

}

TEST(DocSearchExcerpt, AMatchAtTheEndKeepsItsClosingTagAndSuffix)
{
    // A long search text near the end of a long excerpt: a page built in a
    // fixed buffer would lose the closing tag.
    const std::string text(145, 'q');
    // The Z stands 5 characters before the match and so is in reach, and the excerpt starts with
    // it. The text ends at "tail" with no blank after it, and the dots are still expected.
    const std::string content = "Zeta " + text + " tail";
    EXPECT_EQ(docsearch_excerpt(content.c_str(), text),
              "Zeta <strong>" + text + "</strong> tail ...");
    std::string cyrillic;
    for (int i = 0; i < 146; i++)
        cyrillic += "\xD0\xB6";  // ж
    const std::string long_content = "Zeta " + cyrillic;
    EXPECT_EQ(docsearch_excerpt(long_content.c_str(), cyrillic),
              "Zeta <strong>" + cyrillic + "</strong> ...");
}

TEST(DocSearchText, SearchTextsAreBoundOnACharacterBoundary)
{
    struct Case {
        const char* what;
        std::string text;
        size_t bound;
    };
    const Case cases[] = {
        {"a short text stays", "metro", 5},
        {"10,000 letters", std::string(10000, 'a'), kDocSearchTextMax},
        // 511 two-byte characters fill 1,022 bytes; the next would end past.
        {"10,000 two-byte characters", [] {
             std::string s;
             for (int i = 0; i < 5000; i++)
                 s += "\xD0\xB6";
             return s;
         }(),
         1022},
    };
    for (const auto& c : cases) {
        const std::string bound = docsearch_boundtext(c.text.c_str());
        EXPECT_EQ(bound.size(), c.bound) << c.what;
        EXPECT_TRUE(utf8_wellformed(bound.data(), bound.size())) << c.what;
        EXPECT_EQ(c.text.compare(0, bound.size(), bound), 0) << c.what;
    }
}

TEST_F(DocSearch, SignsOfTheQueryLanguageMatchLiterally)
{
    // The first four rows form two pairs that wildcards would confuse: in SQL's LIKE, "100%" would
    // also match "1000" and "a_b" would match "axb". The absent names check that each sign stands
    // for itself.
    const std::vector<DocRow> rows = {
        {"percent", "vignette", "p.kivvig.xml", "Sure to 100% of the time"},
        {"hundred", "vignette", "h.kivvig.xml", "Sure to 1000 of the time"},
        {"under", "vignette", "u.kivvig.xml", "The a_b name"},
        {"axb", "vignette", "x.kivvig.xml", "The axb name"},
        {"hash", "vignette", "s.kivvig.xml", "The #% mark"},
        {"quote", "vignette", "q.kivvig.xml", "It's here"},
    };
    // Each row needs its file: a name the locator cannot find is left off the page, and its
    // absence would then prove nothing about the query.
    for (const DocRow& r : rows)
        doc_file(r.filename);
    struct Case {
        const char* text;
        const char* count;
        std::vector<std::string> found, absent;
    };
    // "%" alone finds the two rows that hold the sign, not all six. The text with a quote and a
    // statement in it is searched for as it stands and finds nothing.
    const Case cases[] = {
        {"100%", "1 total", {"percent"}, {"hundred"}},
        {"a_b", "1 total", {"under"}, {"axb"}},
        {"#%", "1 total", {"hash"}, {"percent"}},
        {"It's", "1 total", {"quote"}, {}},
        {"'; DROP TABLE docs; --", "0 total", {}, {"percent"}},
        {"%", "2 total", {"percent", "hash"}, {"hundred"}},
    };
    for (const auto& c : cases) {
        const std::string page = search(rows, c.text);
        ASSERT_EQ(err, 0) << c.text;
        EXPECT_NE(page.find(std::string("\t\t ") + c.count + " search results"),
                  std::string::npos)
            << c.text;
        // With the bracket before it and the closing tag after it, the name has to be a link's
        // whole text; the same word in a path or an excerpt does not count.
        for (const std::string& name : c.found)
            EXPECT_NE(page.find(">" + name + "</a>"), std::string::npos) << c.text << name;
        for (const std::string& name : c.absent)
            EXPECT_EQ(page.find(">" + name + "</a>"), std::string::npos) << c.text << name;
    }
}

TEST_F(DocSearch, NoMatchesGiveAZeroCountAndNoHeadings)
{
    const std::string page = search({{"a", "vignette", "a.kivvig.xml", "Nothing here"}}, "zebra");
    ASSERT_EQ(err, 0);
    EXPECT_NE(page.find("\n\t\t 0 total search results\n"), std::string::npos);
    EXPECT_EQ(page.find("header2"), std::string::npos);
    EXPECT_EQ(xml_error(page), "");
}

TEST_F(DocSearch, ThePageListsEachCategoryInOrderWithItsCount)
{
    // Five of the seven rows count. The last field set to 0 takes "gone" out, and "patcher" has a
    // role the page does not list. "unfound" has no file but still counts, so Vignettes say 2
    // while one link stands under them.
    const std::vector<DocRow> rows = {
        {"help", "helpfile", "metro.kivhelp", "metro ticks"},
        {"ref", "reffile", "metro.kivref.xml", "metro ticks"},
        {"tut", "tutorial", "t.kivtut.xml", "metro ticks"},
        {"vig", "vignette", "v.kivvig.xml", "metro ticks"},
        {"gone", "vignette", "gone.kivvig.xml", "metro ticks", 0},
        {"unfound", "vignette", "elsewhere.kivvig.xml", "metro ticks"},
        {"patcher", "patcher", "p.kivpat", "metro ticks"},
    };
    // metro.kivhelp gets no file: help patchers are linked by name through kiv:openfilefront, and
    // their line appears without one.
    for (const char* f : {"metro.kivref.xml", "t.kivtut.xml", "v.kivvig.xml"})
        doc_file(f);
    const std::string page = search(rows, "metro");
    ASSERT_EQ(err, 0);
    // The count is the records'; a file not found leaves its line out.
    EXPECT_NE(page.find("\t\t 5 total search results\n"), std::string::npos) << page;
    const size_t v = page.find("\t<div class='header2'>Vignettes (2 results)</div>\n");
    const size_t t = page.find("\t<div class='header2'>Tutorials (1 results)</div>\n");
    const size_t r = page.find("\t<div class='header2'>Reference Pages (1 results)</div>\n");
    const size_t h = page.find("\t<div class='header2'>Help Patchers (1 results)</div>\n");
    // npos is the largest value of its type, so once the last heading is known to be found, the
    // three comparisons below also prove that the others were.
    ASSERT_NE(h, std::string::npos) << page;
    EXPECT_LT(v, t);
    EXPECT_LT(t, r);
    EXPECT_LT(r, h);
    EXPECT_EQ(page.find(">unfound</a>"), std::string::npos);
    EXPECT_EQ(page.find(">gone</a>"), std::string::npos);
    EXPECT_NE(page.find("\t\t<li><a href=\"file://" + docsearch_percent(docs) +
                        "/v.kivvig.xml\">vig</a>\n\t\t<p><strong>metro</strong> ticks</p></li>\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("\t\t<li><a href=\"kiv:openfilefront/metro.kivhelp/metro.kivhelp\">help"
                        "</a></li>\n"),
              std::string::npos);
    EXPECT_EQ(page.compare(page.size() - 27, 27, "</div></div></body></html>\n"), 0);
}

TEST_F(DocSearch, WhatTheDocumentsHoldComesOutEscapedAndThePageParses)
{
    // A name is escaped in two ways, with percent signs in the link's address and with entities in
    // its text. A double quote, for instance, becomes %22 in the one and a quot entity in the
    // other.
    const std::vector<DocRow> rows = {
        {"<script>alert('name')</script>", "vignette", "odd&name'.kivvig.xml",
         "Look <script>alert(1)</script> here"},
        {"a\"b<c", "helpfile", "a\"b<c.kivhelp", "Look at this"},
        {"\xD0\x9C\xD0\xB8\xD1\x80", "tutorial", "mir.kivtut.xml",
         "\xD0\x9C\xD0\xB8\xD1\x80 Look \xD0\xB6\xD0\xB6"},
    };
    doc_file("odd&name'.kivvig.xml");
    doc_file("mir.kivtut.xml");
    const std::string page = search(rows, "Look");
    ASSERT_EQ(err, 0);
    EXPECT_EQ(xml_error(page), "") << page;
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(&#39;name&#39;)&lt;/script&gt;</a>"),
              std::string::npos);
    EXPECT_NE(page.find("<p><strong>Look</strong> &lt;script&gt;alert(1)&lt;/script&gt; here</p>"),
              std::string::npos);
    EXPECT_NE(page.find("/odd%26name%27.kivvig.xml\">"), std::string::npos) << page;
    EXPECT_NE(page.find("<a href=\"kiv:openfilefront/a%22b%3Cc.kivhelp/a%22b%3Cc.kivhelp\">"
                        "a&quot;b&lt;c</a>"),
              std::string::npos)
        << page;
    // The excerpt starts at "Look" although a Cyrillic capital stands just 4 characters before it,
    // well within reach of a Latin one.
    EXPECT_NE(page.find(">\xD0\x9C\xD0\xB8\xD1\x80</a>\n\t\t<p><strong>Look</strong> "
                        "\xD0\xB6\xD0\xB6</p>"),
              std::string::npos);
}

TEST_F(DocSearch, AFailedQueryWritesNoPage)
{
    const std::string file = tree.path("db.sqlite");
    ASSERT_TRUE(write_docdb(file, {{"a", "vignette", "a.kivvig.xml", "metro"}}));
    DocDb db(file);
    int asked = 0;
    DocSearchRunner inner = db.runner();
    // Passes the first two queries on to the real database and fails the third, so the error comes
    // when earlier answers are already in hand.
    DocSearchRunner failing = [&](t_object** r, const char* sql, const char* p, const char* role) {
        return ++asked == 3 ? -1 : inner(r, sql, p, role);
    };
    std::string page;
    EXPECT_NE(docsearch_writepage(failing, folder_locator(docs), "metro", results, 7, &page), 0);
    EXPECT_EQ(page, "");
    // The count stays at 3, so no query follows the failed one. The folder checked next must be
    // empty, with no part of a page left in it.
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(names_in(results).empty());
}

TEST_F(DocSearch, EachPageIsNumberedAndWrittenWholeUnderItsName)
{
    const std::vector<DocRow> rows = {{"a", "vignette", "a.kivvig.xml", "metro"}};
    search(rows, "metro", 1);
    search(rows, "metro", 2);
    // No temporary file is left beside the pages.
    EXPECT_EQ(names_in(results),
              (std::vector<std::string>{"searchresults1.html", "searchresults2.html"}));
    // A page that cannot take its name leaves nothing behind and says why.
    ASSERT_EQ(mkdir((results + "/searchresults3.html").c_str(), 0700), 0);
    SyslogCapture log;
    // The folder made above holds the third page's name, and a file cannot take the place of a
    // folder, whatever rights the test runs with.
    search(rows, "metro", 3);
    EXPECT_NE(err, 0);
    EXPECT_NE(log.text().find("docwindow: " + results + "/searchresults3.html - error"),
              std::string::npos)
        << log.text();
    // The three names are the two pages and the folder, so no temporary file of the third page
    // remains.
    EXPECT_EQ(names_in(results).size(), 3u);
}

// The window's own search, over the file database of a search folder.
TEST_F(DocSearch, TheWindowSearchesTheFileDatabaseOfTheSearchPath)
{
    // The formats, the kind and the role are registered, and the file is written, before
    // pathcache_new starts the database, so all of them are in place when it is filled.
    fileformat_add(gensym(".xml"), gensym("TEXT"), 0, gensym("XML"), gensym("xmlfile"));
    fileformat_add(gensym(".kivref.xml"), gensym("TEXT"), 1, gensym("reference"),
                   gensym("reffile"));
    filekind_add(gensym("reffile"), gensym(".kivref.xml"), gensym("TEXT"), gensym("reference"));
    pathcache_role_define(gensym("reffile"), 1);
    const std::string search_folder = tree.folder("search");
    tree.file("search/metro.kivref.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wbtobject name=\"metro\">\n"
              "  <digest>Output a bang at regular intervals</digest>\n"
              "  <description>Metro keeps <i>steady</i> time.</description>\n</wbtobject>\n");
    // The global search path is swapped for a list that holds this folder alone, so files from
    // elsewhere do not answer the search. The old list is put back at the end.
    t_pathlink* saved = g_pathlist_search;
    g_pathlist_search = nullptr;
    path_build(&g_pathlist_search, posix_folder_id(search_folder), 1);
    g_kiv_enabledatabase = true;
    pathcache_new();
    // The database has to be filled before the search; one made earlier could miss the file.
    pathcache_test_wait();

    t_docwindow window{};
    // Sets the page counter back, so the next page is searchresults1.html whatever ran before in
    // this process.
    docsearch_test_reset();
    docwindow_generate_result_page(&window, "steady");
    const std::string url = window.url ? window.url->name : "";
    const std::string page = docsearch_resultsfolder() + "/searchresults1.html";
    EXPECT_EQ(url, "file://" + docsearch_percent(page));
    const std::string text = read_file(page);
    EXPECT_NE(text.find("\t<div class='header2'>Reference Pages (1 results)</div>\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("/metro.kivref.xml\">metro.kivref.xml</a>"), std::string::npos) << text;
    EXPECT_NE(text.find("<strong>steady</strong>"), std::string::npos) << text;
    EXPECT_EQ(xml_error(text), "");

    // The checks above are EXPECTs, so a failed one still reaches this clean-up. The database is
    // closed before the list it worked from is freed and the old one put back.
    pathcache_test_close();
    path_freelist(g_pathlist_search);
    g_pathlist_search = saved;
    g_kiv_enabledatabase = false;
    // Without the file database nothing is searched.
    t_docwindow none{};
    // The window keeps its null URL and the count stays at 1: a search that is not made takes no
    // page number.
    docwindow_generate_result_page(&none, "steady");
    EXPECT_EQ(none.url, nullptr);
    EXPECT_EQ(docsearch_count(), 1);
}
