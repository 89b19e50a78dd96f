// jweb_page_test.cpp: a jweb box showing its pages in a locked patcher:
// what it reports of them, what its page messages send, what the page's
// script object answers and where the page's process runs.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "docs/jweb_fixture.h"
#include "docs/web_instance.h"
#include "kiv/attr_access.h"
#include "kiv/clocks.h"
#include "kiv/dictionary.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "support/proc_read.h"

namespace {

// A text as a single-quoted script string.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'')
            out += '\\';
        out += c;
    }
    return out + "'";
}

std::string namespace_of(long pid, const char* kind)
{
    char link[256] = "";
    const std::string path = "/proc/" + (pid ? std::to_string(pid) : std::string("self")) +
                             "/ns/" + kind;
    const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, (size_t)n) : std::string();
}

struct Namespaces {
    long pid;
    std::string mnt, pids;
};

}  // namespace

TEST_F(JwebWindow, APageReportsItsTitleThenItsURL)
{
    open(fixture_url("docs/fixture.html"));
    ASSERT_TRUE(wait_count(2)) << ::testing::PrintToString(printed());
    EXPECT_EQ(printed()[0], "title Fixture");
    EXPECT_EQ(printed()[1], "url " + fixture_url("docs/fixture.html"));
    // A page without a title is titled by its URL.
    const std::string untitled = fixture_url("docs/untitled.html");
    send(("read " + untitled).c_str());
    ASSERT_TRUE(wait_count(4)) << ::testing::PrintToString(printed());
    EXPECT_EQ(printed()[2], "title " + untitled);
    EXPECT_EQ(printed()[3], "url " + untitled);
    EXPECT_EQ(printed().size(), 4u) << "each page is titled once";
}

TEST_F(JwebWindow, ResourcesAreReportedOnlyWhenAskedFor)
{
    open(fixture_url("docs/fixture.html"), false, 300, 200,
         [](t_dictionary* d) { dictionary_appendlong(d, gensym("res_report"), 1); });
    // The page itself is a resource: asked for, then done.
    EXPECT_TRUE(wait_printed("resource 1 0 0"));
    EXPECT_TRUE(wait_printed("resource 1 1 0"));
    object_attr_setlong(box, gensym("res_report"), 0);
    const size_t before = printed().size();
    send(("read " + fixture_url("docs/start.html")).c_str());
    ASSERT_TRUE(wait_printed("url " + fixture_url("docs/start.html")));
    for (size_t i = before; i < printed().size(); ++i)
        EXPECT_NE(printed()[i].rfind("resource", 0), 0u) << printed()[i];
}

TEST_F(JwebWindow, ASavedURLLoadsHalfASecondAfterTheViewShows)
{
    t_object* sched = scheduler_new();
    scheduler_settime(sched, 1000.0);
    t_dictionary* d = viewtest_boxdict("jweb", "web", 20, 20, 300, 200);
    dictionary_appendsym(d, gensym("url"), gensym(fixture_url("docs/fixture.html").c_str()));
    // The box keeps the URL until it has a view; its clock runs here.
    box = viewtest_makebox(p.obj, d);
    ASSERT_NE(box, nullptr);
    object_obex_store(box, gensym("#S"), sched);
    make_box_text(p.obj, "p", "print", 20, 280);
    p.cord("web", "p");
    openView(false);
    ASSERT_TRUE(pump([&] { return component() != nullptr; }));
    EXPECT_STREQ(web()->url->name, fixture_url("docs/fixture.html").c_str());
    scheduler_run(sched, 1499.0);
    EXPECT_EQ(web()->pendingurl, nullptr) << "taken for the read";
    settle(200);
    EXPECT_TRUE(printed().empty()) << "nothing read before 500 ms";
    scheduler_run(sched, 1500.0);
    EXPECT_TRUE(wait_printed("title Fixture"));
    object_obex_store(box, gensym("#S"), nullptr);
    object_free(sched);
}

TEST_F(JwebWindow, KivmessageLinksLeaveTheOutletAndThePageStays)
{
    open(fixture_url("docs/fixture.html"));
    ASSERT_TRUE(wait_printed("url " + fixture_url("docs/fixture.html")));
    struct Case { const char* text; const char* printed; };
    const Case cases[] = {
        {"set/12/3.5/-4/abc", "kivmessage set 12 3.5 -4 abc"},
        {"a%2Fb/c", "kivmessage a/b c"},
        {"my+patch", "kivmessage my patch"},
        {"a\\/b", "kivmessage a\\/b"},
        {"/a", "kivmessage /a"},
        {"a/", "kivmessage a"},
        {"/", "kivmessage "},
        {"", "kivmessage "},
        {"1.2.3/7-/--", "kivmessage 1.2.3 7- --"},
        {"-7/.5/-/5", "kivmessage -7 0.5 - 5"},
        {"caf%C3%A9/%E2%82%AC", "kivmessage caf\xc3\xa9 \xe2\x82\xac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t before = printed().size();
        script("location.href = " + quoted(std::string("kivmessage:") + c.text));
        ASSERT_TRUE(wait_count(before + 1));
        EXPECT_EQ(printed().back(), c.printed);
    }
    barrier("done");
    long urls = 0;
    for (const std::string& line : printed())
        urls += line.rfind("url ", 0) == 0;
    EXPECT_EQ(urls, 1) << "no link loaded a page";
    EXPECT_STREQ(web()->url->name, fixture_url("docs/fixture.html").c_str());
}

TEST_F(JwebWindow, ThePagesScriptObjectAnswersAString)
{
    open(fixture_url("docs/fixture.html"));
    ASSERT_TRUE(wait_printed("title Fixture"));
    // Titles lose their white space at the ends: the answer goes in as its
    // JSON text.
    script("document.title = JSON.stringify(KivScript.exec('ignored'))");
    EXPECT_TRUE(pump([&] { return std::string(web()->title->name) == "\"A String\\n\""; }))
        << web()->title->name;
    // Nothing else of ours is in reach of the page.
    script("document.title = typeof window.webkit + ' ' + Object.isFrozen(KivScript)");
    EXPECT_TRUE(pump([&] { return std::string(web()->title->name) == "undefined true"; }))
        << web()->title->name;
}

TEST_F(JwebWindow, ThePageRunsInNamespacesOfItsOwn)
{
    open(fixture_url("docs/fixture.html"));
    ASSERT_TRUE(wait_printed("title Fixture"));
    const long program = webinstance_pid(delegate());
    ASSERT_GT(program, 0);
    // A page process may end between the listing and the reads: one whose
    // namespaces can no longer be read is passed over, not counted.
    std::vector<Namespaces> pages;
    ASSERT_TRUE(pump([&] {
        pages.clear();
        for (long page : proc_descendants(program, "WebKitWebProces")) {
            Namespaces ns{page, namespace_of(page, "mnt"), namespace_of(page, "pid")};
            if (!ns.mnt.empty() && !ns.pids.empty())
                pages.push_back(ns);
        }
        return !pages.empty();
    }));
    for (const Namespaces& page : pages) {
        EXPECT_NE(page.mnt, namespace_of(0, "mnt")) << page.pid;
        EXPECT_NE(page.pids, namespace_of(0, "pid")) << page.pid;
    }
}
