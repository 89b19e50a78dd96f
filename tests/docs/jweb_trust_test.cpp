// jweb_trust_test.cpp: what a page may do by where it comes from: kiv:
// links and the documentation search only from the documentation folder,
// nothing from the network on those pages, no navigation to other schemes,
// no new windows, and a context menu without new windows or downloads.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "docs/jweb_fixture.h"
#include "docs/web_instance.h"
#include "kiv/locate.h"
#include "kiv/paths.h"

namespace {

struct JwebTrust : JwebWindow {
    // Reads a page and waits until it has loaded.
    void load(const std::string& url)
    {
        send(("read " + url).c_str());
        ASSERT_TRUE(wait_printed("url " + url)) << url;
    }
    size_t requested_count(const std::string& path) const
    {
        size_t n = 0;
        for (const std::string& r : server.requests())
            n += r == path;
        return n;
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

// A trusted folder whose name holds what a URL escapes and what it may hold
// as it is ("+" and "@"), written beside a
// folder whose name begins with it and one elsewhere, each with a page whose
// link shows the documentation named after the folder; the trusted folder
// also holds a page framing a page from a server.
struct Spellings {
    static constexpr const char* kName = "trusted \xc3\xa9+@%";
    std::string base, trusted;
    Spellings()
    {
        base = private_folder("spellings");
        if (base.empty())
            return;
        trusted = base + "/" + kName;
        const struct { std::string folder, file, name; } pages[] = {
            {trusted, "page.html", "trusted"},
            {trusted, "page[1].html", "bracketed"},
            {trusted + "-evil", "page.html", "sibling"},
            {base + "/other", "page.html", "other"}};
        for (const auto& p : pages) {
            mkdir(p.folder.c_str(), 0700);
            std::ofstream(p.folder + "/" + p.file)
                << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" << p.name
                << "</title></head><body><a id=\"doc\" href=\"kiv:showdoc/" << p.name
                << "\">Documentation</a></body></html>";
        }
        std::ofstream(trusted + "/frames.html")
            << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>frames</title></head>"
               "<body><script>var f = document.createElement('iframe');"
               "f.src = 'http://127.0.0.1:' + location.search.substr(1) + '/served-frame.html';"
               "document.body.appendChild(f);"
               // The page's load ends after its frames have loaded or been refused.
               "window.onload = function () { location.href = 'kivmessage:parent-done'; };"
               "</script></body></html>";
    }
    // The application's own URL for the file.
    static std::string url(const std::string& file)
    {
        char out[PATH_NAME_SIZE] = "";
        return path_tourl(file.c_str(), out) ? std::string() : out;
    }
};

// The trusted folder as the application may name it: a doubled slash and a
// closing one are the same folder.
struct JwebSpellings : JwebTrust {
    JwebSpellings()
    {
        webinstance_settrustedfolders({std::string(KIV_FIXTURES_DIR) + "/web/docs",
                                       s.base + "//" + Spellings::kName + "/"});
    }
    ~JwebSpellings() override
    {
        webinstance_settrustedfolders({std::string(KIV_FIXTURES_DIR) + "/web/docs"});
    }
    // Reads the page and waits until it has shown, titled so.
    void show(const std::string& url, const std::string& title)
    {
        const size_t before = printed().size();
        send(("read " + url).c_str());
        ASSERT_TRUE(wait_next(before, "title " + title)) << url;
    }
    // Whether the page's image from the server was asked for: it has failed
    // or loaded once the page says so, and the server notes a request first.
    bool reaches_server()
    {
        const std::string probe = "probe" + std::to_string(++probes) + ".png";
        script("var i = new Image(); i.onload = i.onerror = function () {"
               " location.href = 'kivmessage:probed-" + std::to_string(probes) + "'; };"
               " i.src = '" + server.url(probe) + "';");
        EXPECT_TRUE(wait_printed("kivmessage probed-" + std::to_string(probes)));
        return requested(server, "/" + probe);
    }
    Spellings s;
    int probes = 0;
};

}  // namespace

// A page is trusted only under the one spelling of its URL that the trusted
// pages' filter compares, so that no spelling lends a page the folder's
// rights without its filter.
TEST_F(JwebSpellings, TrustAndTheFilterGoByOneSpellingOfThePagesURL)
{
    ASSERT_FALSE(s.base.empty());
    const std::string folder = "trusted%20%C3%A9+@%25";
    const std::string canonical = Spellings::url(s.trusted + "/page.html");
    ASSERT_NE(canonical.find(folder + "/page.html"), std::string::npos) << canonical;
    const std::string base = canonical.substr(0, canonical.find(folder));
    open("");
    struct Case { std::string name, url, title; bool trusted; };
    const Case cases[] = {
        {"as the application writes it", base + folder + "/page.html", "trusted", true},
        {"through localhost", "file://localhost" + base.substr(7) + folder + "/page.html",
         "trusted", true},
        // WebKit takes these segments out before the page has a URL.
        {"with a ./ segment", base + folder + "/./page.html", "trusted", true},
        {"with ../ into the folder", base + "other/../" + folder + "/page.html", "trusted", true},
        {"with ../ out of the folder", base + folder + "/../other/page.html", "other", false},
        {"with an escaped ../ out of it", base + folder + "/%2e%2e/other/page.html", "other",
         false},
        {"with lower-case escapes", base + "trusted%20%c3%a9+@%25/page.html", "trusted", false},
        {"with an escaped letter", base + "%74rusted%20%C3%A9+@%25/page.html", "trusted", false},
        {"with an escaped plus", base + "trusted%20%C3%A9%2B@%25/page.html", "trusted", false},
        {"with an escaped letter in the page", base + folder + "/p%61ge.html", "trusted", false},
        {"with a doubled slash inside", base + folder + "//page.html", "trusted", false},
        {"as the application writes it again", base + folder + "/page.html", "trusted", true},
        // Read while a trusted page shows: spelt otherwise, it is still a page
        // of the folder, and shown.
        {"with a character the application escapes", base + folder + "/page[1].html",
         "bracketed", false},
        {"with a doubled slash before it", base + "/" + folder + "/page.html", "trusted", false},
        {"in a folder its name begins", base + folder + "-evil/page.html", "sibling", false},
        {"elsewhere", base + "other/page.html", "other", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.url);
        show(c.url, c.title);
        docs().clear();
        script("document.getElementById('doc').click()");
        barrier(("after-" + std::to_string(&c - cases)).c_str());
        const bool trusted = !docs().empty();
        EXPECT_EQ(trusted, c.trusted);
        if (trusted) {
            EXPECT_EQ(docs(), std::vector<std::string>{"trusted"});
            EXPECT_FALSE(reaches_server()) << "a trusted page loads nothing from the network";
        }
    }
}

// A local page elsewhere sends the view to an escaped spelling of a trusted
// page that frames a page from a server, whose kiv: link would open any
// patcher by its path with the documentation's rights.
TEST_F(JwebSpellings, AFrameFromAServerGetsNoKivLinkThroughAnEscapedSpelling)
{
    ASSERT_FALSE(s.base.empty());
    const std::string canonical = Spellings::url(s.trusted + "/frames.html");
    const std::string escaped = canonical.substr(0, canonical.rfind("trusted%20")) +
                                "%74rusted%20%C3%A9+@%25/frames.html";
    const std::string port = "?" + std::to_string(server.port());
    open("");
    show(fixture_url("untrusted.html"), "Untrusted");
    struct Case { std::string name, url; bool framed; };
    const Case cases[] = {
        // Trusted: the filter keeps the server's page out.
        {"as the application writes it", canonical + port, false},
        // Not trusted: the page's frames may come from anywhere, and follow no kiv: link.
        {"escaped", escaped + port, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines().clear();
        const size_t before = requested_count("/served-frame.html");
        script("location.href = '" + c.url + "'");
        ASSERT_TRUE(wait_printed("kivmessage parent-done"));
        EXPECT_EQ(requested_count("/served-frame.html") > before, c.framed);
        if (c.framed) {
            ASSERT_TRUE(wait_printed("kivmessage frame-done"));
        }
        for (const std::string& l : lines())
            EXPECT_NE(l.rfind("scheme 0", 0), 0u) << l;
        posts.clear();
        show(fixture_url("untrusted.html"), "Untrusted");
    }
}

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
