// docwindow_window_test.cpp: the documentation window in real windows:
// requests that reuse it or not, the document sets of a docs folder (their
// order, private pages, the page's patch), what a page's kiv: links may
// ask, documents opened by their files, the online address, and searches
// shown as numbered results pages, pictured.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "docs/jweb.h"
#include "docs/web_instance.h"
#include "docs/web_component.h"
#include "docwindow/docwindow_fixture.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/paths.h"
#include "kiv/preferences.h"
#include "loader/loader_internal.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"
#include "tools/docwindow.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

const std::string& docs_folder()
{
    // A function-local static is built at the first call, so the reference handed out stays valid
    // for the whole run. The set builder, the search path and the expected addresses all start
    // from this one spelling.
    static const std::string f = std::string(KIV_FIXTURES_DIR) + "/docwindow/docs";
    return f;
}

// The relative path goes in without a leading slash, and nothing is percent-escaped here. The
// results-page tests differ: they pass the folder through docsearch_percent before comparing.
std::string docs_url(const std::string& rel) { return "file://" + docs_folder() + "/" + rel; }

// Stands for the application object where a test listens to what is sent
// to it: every message is noted.
struct t_listener {
    // The object header has to be the first field, because a t_listener is handled through a plain
    // t_object pointer.
    t_object ob;
};

// One list for the whole process. It outlives a Listening, whose constructor empties it, and a
// test that checks several messages in turn clears it between them.
std::vector<std::string>& heard()
{
    static std::vector<std::string> h;
    return h;
}

// Writes a message as its selector followed by its arguments. A symbol appears by name and any
// other atom as "#", so showdoc with the symbol a.xml is noted as "showdoc a.xml", while a message
// foo with the integer 1 becomes "foo #".
void listener_anything(t_listener*, t_symbol* s, long ac, t_atom* av)
{
    std::string line = s->name;
    for (long i = 0; i < ac; i++)
        line += std::string(" ") + (atom_gettype(av + i) == A_SYM ? atom_getsym(av + i)->name : "#");
    heard().push_back(line);
}

t_object* listener_new()
{
    // The static's initialiser runs once, so the class is registered a single time however many
    // listeners are made.
    static t_class* c = [] {
        t_class* k = class_new("docwindow_listener", nullptr, nullptr, (long)sizeof(t_listener),
                               nullptr, 0);
        // Under "anything" with A_GIMME the method gets the selector and the raw atoms, so
        // messages the class has no method for are still heard.
        class_addmethod(k, (method)listener_anything, "anything", A_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return (t_object*)object_alloc(c);
}

// Puts the listener in the application object's place for its lifetime.
struct Listening {
    // While this object lives, messages sent through the symbol's thing reach the listener and not
    // the application. They are noted but not carried out: a heard showdoc opens no document.
    Listening() : saved(S("kiv")->thing), listener(listener_new())
    {
        heard().clear();
        S("kiv")->thing = listener;
    }
    ~Listening()
    {
        // The application goes back into the symbol before the listener is freed, so the symbol
        // doesn't point at a dead object in between.
        S("kiv")->thing = saved;
        object_free(listener);
    }
    t_object* saved;
    t_object* listener;
};

// The result need not be a new window. With newwindow 0 it can be the one already open, which
// TearDown finds through docwindow_current; with 1 the caller has to pass it to keep or free it.
t_docwindow* request(const std::string& name, long newwindow = 0, const char* style = "")
{
    // The constructor reads its arguments by position: address, style, then the new-window flag.
    t_atom a[3];
    atom_setsym(a, S(name.c_str()));
    atom_setsym(a + 1, S(style));
    atom_setlong(a + 2, newwindow);
    return (t_docwindow*)object_new_typed(S("nobox"), S("docwindow"), 3, a);
}

// The address the window itself records, or an empty string for a null window or one without an
// address.
std::string url_of(t_docwindow* x) { return x && x->url ? x->url->name : ""; }

// The address the web view holds, read from its url attribute. Comparing it with url_of shows
// whether the window passed its page on to the view.
std::string web_url(t_docwindow* x)
{
    t_symbol* u = x && x->web ? object_attr_getsym(x->web, S("url")) : nullptr;
    return u ? u->name : "";
}

// Prepares the process once and gives each test its own windows. Classes, document sets, search
// path and preferences outlive a test, so a test that changes a preference has to put it back.
struct DocWindow : ::testing::Test {
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but GoogleTest still calls TearDown,
        // which then finds the list of windows empty.
        if (!load_sqlite_bundle())
            GTEST_SKIP() << "this test binary cannot host the window's bundles";
        setup_once();
        // Restarts the count of results pages; the test of numbered pages relies on a count of 0
        // and a first page numbered 1.
        docsearch_test_reset();
    }
    void TearDown() override
    {
        // The runner holds a bare database pointer, and the test's DocDb has closed that database
        // by now, so the runner is dropped before any window is freed.
        docsearch_test_setrunner({});
        for (t_docwindow* w : windows)
            if (w)
                object_free(w);
        windows.clear();
        // The reusable window is not in the list unless a test kept it, so it is looked up here.
        // Windows asked for as new are not returned by docwindow_current and are freed by the loop
        // above.
        if (t_docwindow* w = docwindow_current())
            object_free(w);
    }
    static void setup_once()
    {
        static bool done = false;
        if (done)
            return;
        done = true;
        viewtest_setup();
        m_obj_init();
        // Without dynamic documentation the window has its search field.
        object_attr_setchar(S("kiv")->thing, S("usedynamicdocs"), 0);
        webinstance_setprogram(KIV_WEBVIEW_PROGRAM);
        // Only the documentation folder is given here. The results folder, which a test below
        // expects as the second entry, is not set by this fixture.
        webinstance_settrustedfolders({docs_folder()});
        const char* home = std::getenv("HOME");
        const std::string runtime = std::string(home ? home : "/tmp") + "/runtime";
        // The result is ignored because the folder may be left from an earlier run. Mode 0700
        // matters: a runtime directory has to be accessible to its owner alone.
        mkdir(runtime.c_str(), 0700);
        // Environment variables are inherited when a process starts, so these are set before a web
        // view can start the engine's processes. The last argument replaces a value that is
        // already there.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        jweb_initclass();
        docwindow_initclass();
        docwindow_test_buildsets(docs_folder().c_str());
        path_addnamed(PATHLIST_SEARCH, docs_folder().c_str(), 1, 0);
    }
    // Hands the window to TearDown, so the test must not free it as well. A null pointer may be
    // kept: TearDown skips it, which lets a test wrap the request first and assert on the result
    // afterwards.
    t_docwindow* keep(t_docwindow* w)
    {
        windows.push_back(w);
        return w;
    }
    // Waits until the window's web view has shown its page: as long as the
    // web view tests wait, since the web engine starts its processes slowly
    // on a busy machine.
    ::testing::AssertionResult shown(t_docwindow* x, const std::string& title)
    {
        // Holds the title read at the latest poll, so a failure can report what the page was
        // called when the wait ended.
        std::string last;
        // Only the title is compared, so the wait ends at once if the view already has it. To wait
        // for a second page of the same title, a test must first wait for a page with another one.
        const bool ok = pump_until(
            [&] {
                drain_queue();
                auto* web = (t_jweb*)x->web;
                last = web && web->title ? web->title->name : "";
                return last == title;
            },
            120000);
        if (ok)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the page's title is \"" << last << "\"";
    }
    // A window whose web view has its page component: a page read now loads
    // at once (the page the box is made with waits for the box's clock).
    t_docwindow* ready_window()
    {
        // Gives null both when no window is made and when the component doesn't appear in time, so
        // callers need a single assertion.
        t_docwindow* x = request(docs_url("vignettes/core/intro.kivvig.xml"));
        if (!x || !pump_until([&] { return x->view && jweb_getcomponent(x->web, x->view); }))
            return nullptr;
        return x;
    }
    long enabled(t_docwindow* x, const char* command)
    {
        // The window writes its answer through the pointer. Starting from 0 means a command it
        // leaves unanswered counts as disabled.
        long answer = 0;
        object_method(x, S("updatecommand"), S(command), &answer);
        return answer;
    }
    std::vector<t_docwindow*> windows;
};

}  // namespace

TEST_F(DocWindow, TwoRequestsShowBothPagesInOneWindow)
{
    t_docwindow* first = request(docs_url("refpages/kiv-ref/metro.kivref.xml"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(docwindow_current(), first);
    ASSERT_NE(first->web, nullptr);
    ASSERT_NE(first->search, nullptr);
    EXPECT_EQ(web_url(first), docs_url("refpages/kiv-ref/metro.kivref.xml"));
    t_docwindow* second = request(docs_url("vignettes/core/intro.kivvig.xml"));
    // The second request returns the same object, so the first pointer is still valid and now
    // reports the second page.
    EXPECT_EQ(second, first);
    EXPECT_EQ(url_of(first), docs_url("vignettes/core/intro.kivvig.xml"));
    EXPECT_EQ(web_url(first), docs_url("vignettes/core/intro.kivvig.xml"));
}

TEST_F(DocWindow, AWindowAskedForNewIsNotReused)
{
    t_docwindow* own = keep(request(docs_url("vignettes/core/intro.kivvig.xml"), 1));
    ASSERT_NE(own, nullptr);
    // A window asked for as new doesn't become the current one. The plain request that follows
    // therefore finds nothing to reuse and makes another window, which does become current.
    EXPECT_EQ(docwindow_current(), nullptr);
    t_docwindow* next = request(docs_url("refpages/kiv-ref/metro.kivref.xml"));
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, own);
    EXPECT_EQ(url_of(own), docs_url("vignettes/core/intro.kivvig.xml"));
    EXPECT_EQ(docwindow_current(), next);
}

TEST_F(DocWindow, NumberedTitlesSortByTheirNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        bool before;
    };
    // As plain text "Lesson 10" sorts before "Lesson 2", since '1' is less than '2'. The first two
    // rows and the "Part two" row expect the opposite, by 2 < 10 and 9 < 10. The other rows agree
    // with text order, as with different words before the number, equal numbers, or no number at
    // all.
    const Case cases[] = {
        {"Lesson 2: Counting", "Lesson 10: Sending", true},
        {"Lesson 10: Sending", "Lesson 2: Counting", false},
        {"Lesson 1: B", "Lesson 1: A", false},
        {"Other 10: x", "Lesson 2: y", false},
        {"Appendix", "Lesson 10: Sending", true},
        {"Zed", "Lesson 10: Sending", false},
        {"Part two 10: x", "Part two 9: y", false},
        {"Lesson x: y", "Lesson 2: z", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(docwindow_titlebefore(S(c.a), S(c.b)), c.before) << c.a << " / " << c.b;

    // The address of one page finds the set of its whole folder, the page itself included.
    const DocSet* set = docwindow_setofurl(docs_url("tutorials/kiv-tut/lesson1.kivtut.xml").c_str());
    ASSERT_NE(set, nullptr);
    std::vector<std::string> titles;
    for (const DocEntry& e : set->entries)
        titles.push_back(e.title ? e.title->name : "");
    EXPECT_EQ(titles, (std::vector<std::string>{"Appendix", "Lesson 1: Starting",
                                                "Lesson 2: Counting",
                                                "Lesson 10: Sending Messages"}));
    EXPECT_TRUE(set->hasopenfiles);
    // The extension runs from the first dot of the file name, so both parts of lesson1.kivtut.xml
    // are kept, not just the last.
    EXPECT_EQ(set->extension, ".kivtut.xml");
}

TEST_F(DocWindow, APrivatePageStaysOutOfItsSet)
{
    const DocSet* set = docwindow_setofurl(docs_url("refpages/kiv-ref/metro.kivref.xml").c_str());
    ASSERT_NE(set, nullptr);
    std::vector<std::string> names, titles;
    for (const DocEntry& e : set->entries) {
        names.push_back(e.name);
        titles.push_back(e.title ? e.title->name : "");
    }
    // "private" 0 keeps a page in; the title's entities are decoded.
    EXPECT_EQ(names, (std::vector<std::string>{"metro", "plain"}));
    EXPECT_EQ(titles, (std::vector<std::string>{"metro", "plain & simple"}));
    EXPECT_TRUE(set->reference);
    // An address without a set gives a null pointer rather than an empty set, for a missing local
    // page as for one on the web, so callers have to check it.
    EXPECT_EQ(docwindow_setofurl(docs_url("vignettes/intro/none.kivvig.xml").c_str()), nullptr);
    EXPECT_EQ(docwindow_setofurl("https://example.org/a/b/page.html"), nullptr);
}

TEST_F(DocWindow, ThePagesPatchIsItsHelpPatcherOrTheOneItsChapterNames)
{
    struct Case {
        std::string url;
        const char* patch;
    };
    // A reference page's patch follows from its name: metro.kivref.xml gives metro.kivhelp, with
    // or without a fragment, and for a web address of the same shape too. Tutorials differ page by
    // page: lesson 2 has count.kivpat and lesson 3 has none.
    const Case cases[] = {
        {docs_url("refpages/kiv-ref/metro.kivref.xml"), "metro.kivhelp"},
        {docs_url("refpages/kiv-ref/metro.kivref.xml#digest"), "metro.kivhelp"},
        {docs_url("tutorials/kiv-tut/lesson2.kivtut.xml"), "count.kivpat"},
        {docs_url("tutorials/kiv-tut/lesson3.kivtut.xml"), ""},
        {docs_url("vignettes/core/intro.kivvig.xml"), ""},
        {"https://example.org/refpages/kiv-ref/metro.kivref.xml", "metro.kivhelp"},
        {"https://example.org/page.html", ""},
    };
    t_docwindow* x = request(docs_url("vignettes/core/intro.kivvig.xml"));
    ASSERT_NE(x, nullptr);
    for (const auto& c : cases) {
        docwindow_showurl(x, c.url.c_str());
        EXPECT_EQ(docwindow_pagepatch(x), c.patch) << c.url;
        // The command has to be enabled exactly when there is a patch; an empty string starts with
        // the terminating zero and so counts as 0.
        EXPECT_EQ(enabled(x, "browser_patch"), *c.patch ? 1 : 0) << c.url;
    }
}

TEST_F(DocWindow, APageLinkReachesOnlyTheDocumentMessages)
{
    t_docwindow* x = request(docs_url("vignettes/core/intro.kivvig.xml"));
    ASSERT_NE(x, nullptr);
    Listening listening;
    struct Case {
        const char* link;
        const char* heard;
    };
    // The first part of a link is the message and the parts after each slash are its arguments. A
    // null entry marks a link that must send nothing, even though it names something the
    // application could be asked to do.
    const Case cases[] = {
        {"showdoc/intro.kivvig.xml", "showdoc intro.kivvig.xml"},
        {"openfilefront/a.kivhelp/a.kivhelp", "openfilefront a.kivhelp a.kivhelp"},
        {"docintro", "docintro"},
        {"quit", nullptr},
        {"preferences", nullptr},
        {"launchbrowser/http:%2F%2Fexample.org", nullptr},
        {"setusedynamicdocs/1", nullptr},
    };
    for (const auto& c : cases) {
        heard().clear();
        // The link is reported straight to the web view object, so no page has to load and the
        // result can be checked right after the call.
        jweb_schemereport((t_jweb*)x->web, 0, c.link);
        const std::vector<std::string> want =
            c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{};
        EXPECT_EQ(heard(), want) << c.link;
    }
}

TEST_F(DocWindow, TheResultsFolderIsTrustedBesideTheDocumentation)
{
    const std::string results = docsearch_resultsfolder();
    ASSERT_FALSE(results.empty());
    const std::vector<std::string> trusted = webinstance_trustedfolders();
    // The comparison covers order and length: the documentation first, the results folder second,
    // and nothing else.
    EXPECT_EQ(trusted, (std::vector<std::string>{docs_folder(), results}));
}

TEST_F(DocWindow, OnlyDocumentationFilesOpenByTheirFullPaths)
{
    struct Case {
        std::string name;
        bool opens;
    };
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char outside[] = "/tmp/kivdocXXXXXX";
    ASSERT_NE(mkdtemp(outside), nullptr);
    const std::string stray = std::string(outside) + "/stray.kivref.xml";
    FILE* f = fopen(stray.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("<wbtobject name=\"stray\"/>", f);
    fclose(f);
    // What counts is where a path ends up, not how it begins. The third row climbs four folders
    // from kiv-ref to the fixtures folder and comes back down into the documentation, so it opens.
    // The fifth begins with the documentation folder but climbs two and ends in the fixtures' web
    // folder, so it is refused. The stray file has a proper extension but lies outside.
    const Case cases[] = {
        {docs_folder() + "/refpages/kiv-ref/metro.kivref.xml", true},
        {"root:" + docs_folder() + "/refpages/kiv-ref/metro.kivref.xml", true},
        {docs_folder() + "/refpages/kiv-ref/../../../../docwindow/docs/vignettes/core/"
                         "intro.kivvig.xml",
         true},
        {stray, false},
        {docs_folder() + "/../../web/untrusted.html", false},
        {"/etc/passwd", false},
        {"file://" + stray, false},
    };
    for (const auto& c : cases) {
        // Closes the window an earlier row opened; otherwise a refused row would find that one and
        // look as if it had opened.
        if (t_docwindow* w = docwindow_current())
            object_free(w);
        PostCapture posts;
        t_atom a;
        atom_setsym(&a, S(c.name.c_str()));
        object_method_typed(S("kiv")->thing, S("showdoc"), 1, &a, nullptr);
        EXPECT_EQ(docwindow_current() != nullptr, c.opens) << c.name;
        if (!c.opens) {
            // A refusal must not be silent: at least one line has to be posted.
            EXPECT_FALSE(posts.lines().empty()) << c.name;
        }
    }
    // The file goes first because rmdir removes only an empty folder.
    unlink(stray.c_str());
    rmdir(outside);
}

TEST_F(DocWindow, AReferencePageOpenedFromItsFileShowsInTheWindow)
{
    t_docwindow* window = ready_window();
    ASSERT_NE(window, nullptr);
    const std::string file = docs_folder() + "/refpages/kiv-ref/metro.kivref.xml";
    short path = 0;
    char name[PATH_NAME_SIZE];
    // Splits the full path into a folder number and a bare file name, the form the loader takes; 0
    // means success.
    ASSERT_EQ(path_frompathname(file.c_str(), &path, name), 0);
    lowload_type(name, path, KIV_FOURCC('T', 'E', 'X', 'T'), 0, nullptr, 0);
    t_docwindow* x = docwindow_current();
    ASSERT_EQ(x, window);
    EXPECT_EQ(url_of(x), "file://" + file);
    // A page without a title is titled by its address once shown.
    ASSERT_TRUE(shown(x, "file://" + file));
}

TEST_F(DocWindow, TheOnlineAddressIsASettingEmptyAtFirst)
{
    t_docwindow* x = request(docs_url("vignettes/core/intro.kivvig.xml"));
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(docwindow_onlinebase(), "");
    const std::string dynamic = "file:///opt/kiv/docs/dynamic/c74/page.html";
    struct Case {
        const char* base;
        std::string url;
        std::vector<std::string> heard;
    };
    // Only a page under docs/dynamic has an online counterpart, and only with a base set. In the
    // second row the base's closing slash doesn't double, and dynamic/c74/page.html is carried
    // over behind docs/kiv6. A vignette, or a page already on the web, sends nothing.
    const Case cases[] = {
        {"", dynamic, {}},
        {"https://docs.example.org/", dynamic,
         {"launchbrowser https://docs.example.org/docs/kiv6/dynamic/c74/page.html"}},
        {"https://docs.example.org", docs_url("vignettes/core/intro.kivvig.xml"), {}},
        {"https://docs.example.org", "https://example.org/docs/dynamic/x.html", {}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(preferences_setsym("docwindow_onlinebase", S(c.base)), 0) << c.base;
        // The page is shown before the listener takes over, so what is heard comes from the
        // command alone.
        docwindow_showurl(x, c.url.c_str());
        Listening listening;
        object_handlecommand(&x->ob, S("browser_web"), 0, nullptr, nullptr);
        EXPECT_EQ(heard(), c.heard) << c.base << " " << c.url;
    }
    // Only a web address can be the base.
    EXPECT_NE(preferences_setsym("docwindow_onlinebase", S("file:///etc")), 0);
    // A refused value leaves the setting as it was, here the base of the last row, without a
    // closing slash.
    EXPECT_EQ(docwindow_onlinebase(), "https://docs.example.org");
    // Preferences last beyond the test, and the assertion at its start needs an empty base.
    preferences_setsym("docwindow_onlinebase", S(""));
}

TEST_F(DocWindow, EachSearchShowsANewNumberedResultsPage)
{
    // Declared before the database object so that it is destroyed after it: the database is closed
    // while its folder object still exists.
    TempTree tree;
    const std::string file = tree.path("docs.sqlite");
    ASSERT_TRUE(write_docdb(file, {
                                      {"metro", "reffile", "metro.kivref.xml",
                                       "Metro outputs a bang at regular intervals."},
                                      {"Introduction", "vignette", "intro.kivvig.xml",
                                       "Welcome: this vignette shows a metro ticking."},
                                      {"metro", "helpfile", "metro.kivhelp", "metro help"},
                                  }));
    DocDb db(file);
    docsearch_test_setrunner(db.runner());
    t_docwindow* x = request(docs_url("vignettes/core/intro.kivvig.xml"));
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->search, nullptr);
    const std::string results = docsearch_resultsfolder();
    const std::string css = results + "/../../../_kiv_common.css";
    // Removes a copy left by an earlier search, so that finding the file later proves this search
    // wrote it.
    unlink(css.c_str());

    // An empty search text makes no page and uses up no number: the count stays 0 and the next
    // search gets page 1.
    object_notify(x->search, S("searchtext"), S(""));
    EXPECT_EQ(docsearch_count(), 0);
    object_notify(x->search, S("searchtext"), S("metro"));
    EXPECT_EQ(url_of(x), "file://" + docsearch_percent(results) + "/searchresults1.html");
    EXPECT_EQ(web_url(x), url_of(x));
    EXPECT_EQ(access(css.c_str(), R_OK), 0);
    // The style files lie at different heights above the results folder: this one a single level
    // up, the platform file two, and the common style sheet three.
    EXPECT_EQ(access((results + "/../_kiv_vig.xsl").c_str(), R_OK), 0);
    EXPECT_EQ(access((results + "/../../_kiv_platform.xsl").c_str(), R_OK), 0);

    // The style files are copied for the first page only.
    unlink(css.c_str());
    // No row contains a run of 10000 m's, so this is a very long search without a match. It still
    // gets a page of its own, number 2.
    const std::string bound(10000, 'm');
    object_notify(x->search, S("searchtext"), S(bound.c_str()));
    EXPECT_EQ(url_of(x), "file://" + docsearch_percent(results) + "/searchresults2.html");
    // The style sheet deleted just before is still missing, which shows that the second page did
    // not copy it again.
    EXPECT_NE(access(css.c_str(), R_OK), 0);
    EXPECT_EQ(docsearch_count(), 2);
}

TEST_F(DocWindow, TheWindowShowsAResultsPage)
{
    TempTree tree;
    const std::string file = tree.path("docs.sqlite");
    // The texts hold curly quotes, a long dash and angle brackets, characters that depend on
    // correct encoding and escaping in the page.
    ASSERT_TRUE(write_docdb(
        file, {
                  {"metro", "reffile", "metro.kivref.xml",
                   "Metro outputs a bang at regular intervals, \xE2\x80\x9Cticking\xE2\x80\x9D "
                   "until it is stopped."},
                  {"Introduction", "vignette", "intro.kivvig.xml",
                   "Welcome to Kiv. A metro drives the patcher \xE2\x80\x94 every beat a bang."},
                  {"Lesson 2: Counting", "tutorial", "lesson2.kivtut.xml",
                   "Counting the bangs of a metro with a counter <and> a number box."},
                  {"metro", "helpfile", "metro.kivhelp", "metro help"},
              }));
    DocDb db(file);
    docsearch_test_setrunner(db.runner());
    t_docwindow* x = ready_window();
    ASSERT_NE(x, nullptr);
    object_notify(x->search, S("searchtext"), S("metro"));
    ASSERT_TRUE(shown(x, "Search Results"));
    // The title can arrive before the page is fully drawn, so there is a pause before the picture.
    // The picture is only saved; the test doesn't compare it.
    settle(300);
    viewtest_save_picture(screen_image(), "docwindow-results-screen.png");
}

TEST_F(DocWindow, EachStyleOpensAtItsOwnPlaceWithTheSearchFieldAboveThePage)
{
    struct Case {
        const char* style;
        t_rect rect;
    };
    // The styles differ only in their left edge: 600 for tutorial, 500 for reference, 100 for the
    // rest. An unknown style opens like the empty one.
    const Case cases[] = {
        {"", {100, 100, 800, 600}},          {"document", {100, 100, 800, 600}},
        {"toc", {100, 100, 800, 600}},       {"tutorial", {600, 100, 800, 600}},
        {"reference", {500, 100, 800, 600}}, {"search", {100, 100, 800, 600}},
        {"elsewhere", {100, 100, 800, 600}},
    };
    for (const auto& c : cases) {
        // Asked for as new, since a reused window would keep its place instead of opening at the
        // one for its style. It is freed at the end of the round and so is not kept.
        t_docwindow* x = request(docs_url("vignettes/core/intro.kivvig.xml"), 1, c.style);
        ASSERT_NE(x, nullptr) << c.style;
        EXPECT_EQ((std::vector<double>(x->rect, x->rect + 4)),
                  (std::vector<double>{c.rect.x, c.rect.y, c.rect.width, c.rect.height}))
            << c.style;
        t_rect web{}, search{};
        object_attr_get_rect(x->web, S("patching_rect"), &web);
        object_attr_get_rect(x->search, S("patching_rect"), &search);
        // The search field takes the top 24 units over the full width and the web view the rest: a
        // window 600 high leaves it 576.
        EXPECT_EQ((std::vector<double>{web.x, web.y, web.width, web.height}),
                  (std::vector<double>{0, 24, c.rect.width, c.rect.height - 24}))
            << c.style;
        EXPECT_EQ((std::vector<double>{search.x, search.y, search.width, search.height}),
                  (std::vector<double>{0, 0, c.rect.width, 24}))
            << c.style;
        object_free(x);
    }
    // A stored rectangle is where that style's next window opens.
    t_atom a[4];
    // The order is x, y, width, height. The four values differ from the tutorial style's 600, 100,
    // 800, 600, so a match can only come from the stored setting.
    const double stored[4] = {40, 50, 640, 480};
    for (int i = 0; i < 4; i++)
        atom_setfloat(a + i, stored[i]);
    ASSERT_EQ(preferences_setatoms("docwindow_tutrect", 4, a), 0);
    t_docwindow* x = keep(request(docs_url("vignettes/core/intro.kivvig.xml"), 1, "tutorial"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ((std::vector<double>(x->rect, x->rect + 4)),
              (std::vector<double>(stored, stored + 4)));
    const double reference[4] = {600, 100, 800, 600};
    for (int i = 0; i < 4; i++)
        atom_setfloat(a + i, reference[i]);
    preferences_setatoms("docwindow_tutrect", 4, a);
}

TEST_F(DocWindow, TheWebViewAndTheSearchFieldFollowTheWindowsSize)
{
    t_docwindow* x = ready_window();
    ASSERT_NE(x, nullptr);
    t_rect r{};
    // The present rectangle is read first so that only width and height change and the position
    // stays.
    ASSERT_EQ(object_attr_get_rect(x->view, S("rect"), &r), 0);
    r.width = 640;
    r.height = 420;
    object_attr_set_rect(x->view, S("rect"), &r);
    // The window takes over its view's new size with a delay, so the boxes may be read only after
    // its own rectangle has followed.
    ASSERT_TRUE(pump_until([&] { return x->rect[2] == 640 && x->rect[3] == 420; }));
    t_rect web{}, search{};
    object_attr_get_rect(x->web, S("patching_rect"), &web);
    object_attr_get_rect(x->search, S("patching_rect"), &search);
    EXPECT_EQ((std::vector<double>{web.x, web.y, web.width, web.height}),
              (std::vector<double>{0, 24, 640, 396}));
    EXPECT_EQ((std::vector<double>{search.x, search.y, search.width, search.height}),
              (std::vector<double>{0, 0, 640, 24}));
    // Closing keeps the window's place for its style's next window.
    object_free(x->patcher);
    EXPECT_EQ(docwindow_current(), nullptr);
    t_docwindow* next = request(docs_url("vignettes/core/intro.kivvig.xml"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->rect[2], 640);
    EXPECT_EQ(next->rect[3], 420);
    // Closed before the setting is written back: closing stores the window's place, and the other
    // order would leave 640 by 420 behind for later tests.
    object_free(next);
    t_atom a[4];
    const double first[4] = {100, 100, 800, 600};
    for (int i = 0; i < 4; i++)
        atom_setfloat(a + i, first[i]);
    preferences_setatoms("docwindow_docrect", 4, a);
}

namespace {

// Reads the related-documents menu and chooses its third entry.
struct RelatedChooser : MenuWatcher<RelatedChooser> {
    std::vector<std::string> items;
    void act(juce::Component* menu)
    {
        // Becomes null if the menu is deleted. A key press can close it, which is why the pointer
        // is tested before each one.
        juce::Component::SafePointer<juce::Component> open(menu);
        for (juce::Component* c : menu->getChildren())
            if (auto* h = c->getAccessibilityHandler())
                items.push_back(h->getTitle().toStdString());
        // The first press highlights the first entry, so three presses reach the third, and return
        // then chooses it.
        for (int i = 0; i < 3 && open; i++)
            open->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
        if (open)
            open->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    }
};

}  // namespace

TEST_F(DocWindow, TheRelatedMenuListsThePagesSetAndOpensTheChosenOne)
{
    t_docwindow* x = request(docs_url("tutorials/kiv-tut/lesson1.kivtut.xml"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(enabled(x, "browser_related"), 1);
    ASSERT_TRUE(pump_until([] { return viewtest_has_focus(); })) << "the window never had the focus";
    Listening listening;
    auto chooser = std::make_shared<RelatedChooser>();
    // Posted before the command because the entries are checked as soon as the command returns:
    // the menu has to be read and answered while that call is still running.
    chooser->post();
    object_handlecommand(&x->ob, S("browser_related"), 0, nullptr, nullptr);
    chooser->done = true;
    EXPECT_EQ(chooser->items, (std::vector<std::string>{"Appendix", "Lesson 1: Starting",
                                                       "Lesson 2: Counting",
                                                       "Lesson 10: Sending Messages"}));
    // The third entry, "Lesson 2: Counting", is asked for by its bare file name. The listener
    // takes the message, so the window doesn't change page.
    EXPECT_EQ(heard(), std::vector<std::string>{"showdoc lesson2.kivtut.xml"});
}

TEST_F(DocWindow, AResultsPagesLinksReachTheApplicationAndAnOtherLocalPagesDoNot)
{
    TempTree tree;
    const std::string file = tree.path("docs.sqlite");
    ASSERT_TRUE(write_docdb(file, {{"metro", "helpfile", "metro.kivhelp", "metro help"}}));
    DocDb db(file);
    docsearch_test_setrunner(db.runner());
    t_docwindow* x = ready_window();
    ASSERT_NE(x, nullptr);
    object_notify(x->search, S("searchtext"), S("metro"));
    // Kept so that the same results page can be shown again later without a new search.
    const std::string results = url_of(x);
    ASSERT_TRUE(shown(x, "Search Results"));
    MyWebComponent* c = jweb_getcomponent(x->web, x->view);
    ASSERT_NE(c, nullptr);
    Listening listening;
    // Clicks the first link on the page whose address begins with the kiv: scheme. The script
    // works on whichever page is loaded, so the tests wait for the title before running it.
    const char* click = "document.querySelector(\"a[href^='kiv:']\").click()";
    webinstance_script(c->getDelegate(), click);
    const std::vector<std::string> opened = {"openfilefront metro.kivhelp metro.kivhelp"};
    // The click is handled in the web engine and its message comes back later, so the list is
    // polled instead of read at once.
    EXPECT_TRUE(pump_until([&] { return heard() == opened; })) << heard().size();

    // A local page elsewhere: its link is dropped. The results page's link
    // clicked after it shows that it was.
    const std::string elsewhere = "file://" + std::string(KIV_FIXTURES_DIR) + "/web/untrusted.html";
    docwindow_showurl(x, elsewhere.c_str());
    // Makes sure the click lands on this page. It also replaces the title "Search Results", so the
    // later wait for that title can't be met by the old page.
    ASSERT_TRUE(shown(x, "Untrusted"));
    webinstance_script(c->getDelegate(), click);
    docwindow_showurl(x, results.c_str());
    ASSERT_TRUE(shown(x, "Search Results"));
    webinstance_script(c->getDelegate(), click);
    const std::vector<std::string> twice = {opened[0], opened[0]};
    EXPECT_TRUE(pump_until([&] { return heard().size() >= 2; }));
    // The list was not cleared, so it holds the first click and the last. A message from the page
    // in between would have come before the last one and made the lists differ.
    EXPECT_EQ(heard(), twice);
}
