// jweb_links_test.cpp: what a page that sends links faster than anyone
// could does to the box and its program: a page that keeps making
// navigations is stopped, kiv: and kivmessage: links beyond the rate are
// dropped before they become symbols, and what is dropped is told in one
// console line.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "docs/jweb_fixture.h"
#include "docs/web_instance.h"
#include "kernel/symbols_internal.h"

namespace {

struct JwebLinks : JwebWindow {
    // The console lines that tell of dropped links.
    std::vector<std::string> drops() const
    {
        std::vector<std::string> out;
        for (const auto& l : posts.lines())
            if (l.text.rfind("jweb: ", 0) == 0 && l.text.find(" dropped (") != std::string::npos)
                out.push_back(l.text);
        return out;
    }
    bool wait_drops(size_t n)
    {
        return pump([&] { return drops().size() >= n; });
    }
};

}  // namespace

TEST_F(JwebLinks, APageThatClicksLinksInALoopIsStoppedAndTheViewGoesOn)
{
    open(fixture_url("links-loop.html?loop"));
    ASSERT_TRUE(wait_printed(
        "error The page started more than 100 navigations a second and was stopped."));
    // The view shows the next page it is given, in a process of its own.
    send(("read " + fixture_url("docs/fixture.html")).c_str());
    ASSERT_TRUE(wait_printed("title Fixture"));
    barrier("after");
    long errors = 0;
    for (const std::string& l : printed())
        errors += l.rfind("error ", 0) == 0;
    EXPECT_EQ(errors, 1) << ::testing::PrintToString(printed());
    EXPECT_GT(webinstance_pid(delegate()), 0);
}

TEST_F(JwebLinks, LinksBeyondTheRateAreDroppedUninternedAndToldInOneLine)
{
    constexpr int kLinks = 500;
    open(fixture_url("links-loop.html?burst=" + std::to_string(kLinks)));
    ASSERT_TRUE(wait_drops(1));
    long dropped = 0;
    ASSERT_EQ(std::sscanf(drops()[0].c_str(), "jweb: %ld links from the page were dropped",
                          &dropped),
              1)
        << drops()[0];
    EXPECT_EQ(drops()[0], "jweb: " + std::to_string(dropped) +
                              " links from the page were dropped (" + std::to_string(dropped) +
                              " beyond 100 a second)");
    barrier("after");
    int taken = 0;
    for (int i = 0; i < kLinks; ++i) {
        const std::string text = "flood" + std::to_string(i);
        bool shown = false;
        for (const std::string& l : printed())
            shown = shown || l == "kivmessage " + text;
        taken += shown;
        if (!shown) {
            EXPECT_EQ(lookupsym(text.c_str(), nullptr), nullptr) << text << " was interned";
        }
    }
    EXPECT_GE(taken, 100) << "the page may send 100 at once";
    EXPECT_EQ(taken + dropped, kLinks);
    EXPECT_EQ(drops().size(), 1u);
}

// Links the box drops for their text are told in that line too, not one
// line each.
TEST_F(JwebLinks, LinksTheBoxRefusesAreToldInTheSameLine)
{
    open(fixture_url("untrusted.html"));
    // The page's URL comes in a line of its own, after or before its title:
    // both are in before the lines are counted.
    ASSERT_TRUE(wait_printed("title Untrusted"));
    ASSERT_TRUE(wait_printed("url " + fixture_url("untrusted.html")));
    // Each link as the script that makes it.
    struct Case { std::string name, link, why; };
    const Case cases[] = {
        {"a line feed", "'kivmessage:a%0Ab'", "1 holding a line break"},
        {"a carriage return decoded twice", "'kivmessage:a%250Db'", "1 holding a line break"},
        {"past 1,023 bytes", "'kivmessage:' + 'a'.repeat(1100)", "1 too long"},
        {"past what a line to the box holds", "'kivmessage:' + 'a'.repeat(17000)", "1 too long"},
    };
    size_t told = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = printed().size();
        script("location.href = " + c.link);
        ASSERT_TRUE(wait_drops(++told));
        EXPECT_EQ(drops().back(), "jweb: 1 link from the page was dropped (" + c.why + ")");
        barrier(("after-" + std::to_string(&c - cases)).c_str());
        EXPECT_EQ(printed().size(), before + 1) << "only the barrier's message came";
    }
    for (const auto& l : posts.lines())
        EXPECT_EQ(l.text.find("link of"), std::string::npos) << l.text;
}
