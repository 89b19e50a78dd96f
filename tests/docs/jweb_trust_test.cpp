// jweb_trust_test.cpp: what a page may do by where it comes from: kiv:
// links and the documentation search only from the documentation folder,
// nothing from the network on those pages, no navigation to other schemes,
// no new windows, and a context menu without new windows or downloads.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "docs/jweb_fixture.h"

namespace {

struct JwebTrust : JwebWindow {
    // Reads a page and waits until it has loaded.
    void load(const std::string& url)
    {
        send(("read " + url).c_str());
        ASSERT_TRUE(wait_printed("url " + url)) << url;
    }
    LocalServer server;
};

bool requested(const LocalServer& s, const std::string& path)
{
    for (const std::string& r : s.requests())
        if (r == path)
            return true;
    return false;
}

// A link in a folder of the test's own to a documentation page.
std::string outside_link()
{
    static std::string link;
    if (link.empty()) {
        const std::string folder = private_folder("links");
        if (folder.empty())
            return {};
        link = folder + "/trusted.html";
        const std::string target = std::string(KIV_FIXTURES_DIR) + "/web/docs/trusted.html";
        if (symlink(target.c_str(), link.c_str()) != 0)
            link.clear();
    }
    return link;
}

}  // namespace

TEST_F(JwebTrust, KivLinksActOnlyFromTheDocumentationFolder)
{
    open("");
    struct Case { std::string name, url; std::vector<std::string> docs; };
    const Case cases[] = {
        {"a documentation page", fixture_url("docs/trusted.html"), {"intro"}},
        {"a local page elsewhere", fixture_url("untrusted.html"), {}},
        {"a served page", server.url("docs/trusted.html"), {}},
        // The page's place and its real place must both lie in the folder.
        {"a link in the folder to a page elsewhere", fixture_url("docs/elsewhere.html"), {}},
        {"a link elsewhere to a page in the folder", "file://" + outside_link(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        docs().clear();
        load(c.url);
        // A click is decided before the barrier's navigation starts.
        script("document.getElementById('doc').click()");
        barrier(("after-" + std::to_string(&c - cases)).c_str());
        EXPECT_EQ(docs(), c.docs);
    }
}

// A frame of a page elsewhere, put in straight or through a name in the
// folder, would follow kiv: links with the documentation page's rights:
// neither loads, while the page's own link still acts.
TEST_F(JwebTrust, FramesOfOtherPagesInADocumentationPageFollowNoKivLink)
{
    open("");
    load(fixture_url("docs/framed.html"));
    // The page's load ends after its frames have loaded or been refused.
    ASSERT_TRUE(wait_printed("kivmessage framed"));
    barrier("framed");
    for (const std::string& l : lines())
        EXPECT_NE(l.rfind("scheme 0", 0), 0u) << l;
    EXPECT_EQ(docs(), std::vector<std::string>{});
    script("document.getElementById('doc').click()");
    barrier("clicked");
    EXPECT_EQ(docs(), std::vector<std::string>{"framed"});
}

TEST_F(JwebTrust, AServerCannotSendATrustedPagesLinkOnToKiv)
{
    open(fixture_url("docs/trusted.html"));
    ASSERT_TRUE(wait_printed("url " + fixture_url("docs/trusted.html")));
    script("location.href = '" + server.url("redirect-to-kiv") + "'");
    ASSERT_TRUE(pump([&] { return requested(server, "/redirect-to-kiv"); }));
    // The redirect is decided before anything the page does after it.
    script("setTimeout(function () { location.href = 'kivmessage:later'; }, 200)");
    ASSERT_TRUE(wait_printed("kivmessage later"));
    EXPECT_EQ(docs(), std::vector<std::string>{});
}

TEST_F(JwebTrust, DocumentationPagesLoadNothingFromTheNetwork)
{
    open("");
    struct Case { std::string page; bool loads; };
    const Case cases[] = {
        {fixture_url("docs/trusted.html"), false},
        {fixture_url("untrusted.html"), true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        load(c.page);
        const std::string probe = "/probe" + std::to_string(++n) + ".png";
        script("var s = document.createElement('script'); s.src = '" +
               server.url(probe.substr(1)) + "'; document.body.appendChild(s);"
               "var i = new Image(); i.src = '" + server.url(probe.substr(1)) + "?image';");
        if (c.loads) {
            EXPECT_TRUE(pump([&] { return requested(server, probe); }));
        } else {
            // The page then asks for a page of its own folder, which it may:
            // when that has come, the server would have heard of the probe.
            script("var f = document.createElement('iframe'); f.src = 'page2.html';"
                   "f.onload = function () { location.href = 'kivmessage:framed'; };"
                   "document.body.appendChild(f);");
            ASSERT_TRUE(wait_printed("kivmessage framed"));
            EXPECT_FALSE(requested(server, probe));
        }
    }
}

TEST_F(JwebTrust, OtherSchemesGoNowhereAndNewWindowsOpenInPlace)
{
    open(fixture_url("docs/links.html"));
    ASSERT_TRUE(wait_printed("url " + fixture_url("docs/links.html")));
    for (const char* link : {"smb", "mailto", "data"}) {
        SCOPED_TRACE(link);
        const size_t before = printed().size();
        script(std::string("document.getElementById('") + link + "').click()");
        barrier(link);
        EXPECT_EQ(printed().size(), before + 1) << "only the barrier's message came";
        EXPECT_STREQ(web()->url->name, fixture_url("docs/links.html").c_str());
    }
    // The box's own loads are navigations too, which WebKit would make.
    const char* const reads[] = {"data:text/html,%3Ctitle%3EData%3C/title%3E",
                                 "smb://server.invalid/x"};
    for (const char* url : reads) {
        SCOPED_TRACE(url);
        const size_t before = printed().size();
        send((std::string("read ") + url).c_str());
        barrier(url[0] == 'd' ? "read-data" : "read-smb");
        EXPECT_EQ(printed().size(), before + 1) << ::testing::PrintToString(printed());
    }
    script("document.getElementById('blank').click()");
    EXPECT_TRUE(wait_printed("title Blank Target"));
    EXPECT_TRUE(wait_printed("url " + fixture_url("docs/page2.html")));
}

TEST_F(JwebTrust, ALinksContextMenuCopiesItButOpensNoWindowAndDownloadsNothing)
{
    open(fixture_url("docs/links.html"));
    ASSERT_TRUE(wait_printed("url " + fixture_url("docs/links.html")));
    ASSERT_TRUE(pump([&] { return component()->isShowing(); }));
    const juce::Point<int> link = on_screen(60, 30);
    // The link is on the screen once its colour is.
    const juce::Colour before(0x30, 0x60, 0xff);
    ASSERT_TRUE(pump([&] { return screen_pixel(link.x + 40, link.y + 12) == before; }));
    run_command("xdotool mousemove " + std::to_string(link.x) + " " + std::to_string(link.y) +
                " click 3");
    std::vector<std::string> items;
    const bool menu = pump([&] {
        for (const std::string& l : lines())
            if (l.rfind("menu ", 0) == 0) {
                items.clear();
                std::string rest = l.substr(5);
                for (size_t at = 0; at <= rest.size();) {
                    const size_t space = rest.find(' ', at);
                    items.push_back(rest.substr(at, space - at));
                    at = space == std::string::npos ? rest.size() + 1 : space + 1;
                }
                return true;
            }
        return false;
    });
    ASSERT_TRUE(menu);
    // The menu shows over the link once it is drawn.
    EXPECT_TRUE(pump([&] { return screen_pixel(link.x + 40, link.y + 12) != before; }));
    viewtest_save_picture(screen_image(), "jweb_link_menu.png");
    run_command("xdotool key Escape");
    EXPECT_TRUE(pump([&] { return screen_pixel(link.x + 40, link.y + 12) == before; }));
    auto has = [&](const char* item) {
        return std::find(items.begin(), items.end(), item) != items.end();
    };
    EXPECT_TRUE(has("copy-link")) << ::testing::PrintToString(items);
    EXPECT_TRUE(has("open-link")) << ::testing::PrintToString(items);
    EXPECT_FALSE(has("open-link-in-new-window")) << ::testing::PrintToString(items);
    EXPECT_FALSE(has("download-link")) << ::testing::PrintToString(items);
}

TEST_F(JwebTrust, ADocumentationSearchLoadsTheResultsOnlyForTheDocumentation)
{
    open("");
    const std::string page = fixture_url("docs/search.html");
    load(page + "?search_results=../old.json&query=old");
    script("document.getElementById('search').click()");
    const std::string head = "url " + page + "?search_results=";
    ASSERT_TRUE(pump([&] {
        const std::vector<std::string> lines = printed();
        return !lines.empty() && lines.back().rfind(head, 0) == 0 &&
               lines.back().find("&query=filter") != std::string::npos;
    })) << ::testing::PrintToString(printed());
    const std::string url = printed().back();
    EXPECT_EQ(url.substr(url.size() - 13), "&query=filter");
    EXPECT_EQ(url.find("old.json"), std::string::npos);
    // From a served page nothing runs.
    const std::string served = server.url("docs/search.html");
    load(served);
    script("document.getElementById('search').click()");
    barrier("searched");
    EXPECT_STREQ(web()->url->name, served.c_str());
}
