// web_history_test.cpp: a web view box's history without a page: visits
// as its pages report them, back and forward along its stack, its list out
// of the outlet, and its file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "docs/jweb.h"
#include "kiv/atoms.h"
#include "kiv/linklist.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/test_patcher.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"

namespace {

// The path follows XDG_DATA_HOME, so the environment has to name it before a test runs. Unset, it
// counts as empty and the path starts at the root.
std::string history_folder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return std::string(data ? data : "") + "/Kiv/Vostrel";
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct WebHistory : ::testing::Test {
    // GoogleTest builds the fixture anew for each test, so no visit carries over from another one.
    // The class is set up before the box is made from it.
    WebHistory()
    {
        jweb_initclass();
        box = newobject_sprintf(p.obj, "@kivclass jweb @id web @patching_rect 0 0 320 240");
        p.box("out", "print out");
        p.line("web", 0, "out", 0);
    }
    t_jweb* web() { return reinterpret_cast<t_jweb*>(box); }
    // A page reports its URL once it has loaded.
    void visit(const char* url) { jweb_historycallback(web(), url); }
    // What the box does for "back" and "forward" in each view: the page it
    // reads from the stack loads and reports itself.
    void move(bool back)
    {
        // The action stands while the stack is read and the page is loaded, and is cleared before
        // the page reports itself. A null URL means there is nowhere to go: nothing is loaded or
        // reported, but the action is cleared all the same.
        web()->viewaction = back ? JWEB_ACTION_BACK : JWEB_ACTION_FORWARD;
        t_symbol* url = back ? jweb_history_back(web()) : jweb_history_forward(web());
        if (url)
            jweb_doread(web(), url, 0, nullptr);
        web()->viewaction = JWEB_ACTION_NONE;
        if (url)
            visit(url->name);
    }
    // Newest page first: visits to A, B and C give C, B, A. A stack that is null reads as empty.
    std::vector<std::string> stack()
    {
        std::vector<std::string> out;
        t_linklist* s = web()->historystack;
        for (long i = 0; s && i < (long)linklist_getsize(s); ++i)
            out.push_back(((t_symbol*)linklist_getindex(s, i))->name);
        return out;
    }
    std::vector<std::string> list()
    {
        std::vector<std::string> out;
        t_linklist* h = web()->history;
        for (long i = 0; h && i < (long)linklist_getsize(h); ++i) {
            auto* e = (t_jweb_history*)linklist_getindex(h, i);
            out.push_back(std::string(e->url->name) + " " + std::to_string(e->views));
        }
        return out;
    }
    long can(bool back)
    {
        // Starts at a value neither answer uses, so a call that leaves the flag unwritten cannot
        // pass for 0 or 1.
        long flag = -1;
        if (back)
            jweb_history_canback(web(), &flag);
        else
            jweb_history_canforward(web(), &flag);
        return flag;
    }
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

const char* const A = "http://a.test/";
const char* const B = "http://b.test/";
const char* const C = "http://c.test/";
const char* const D = "http://d.test/";

}  // namespace

TEST_F(WebHistory, VisitsAndMovesKeepTheListAndTheStack)
{
    struct Step { char kind; const char* url; };  // v visit, b back, f forward
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> stack;
        // Index into the stack counted from the newest page: 0 is the newest, and going back
        // raises it.
        long position;
        long canback, canforward;
        // Left empty where a case does not check the list.
        std::vector<std::string> list;
        const char* url;
    };
    // In the first case the stack after three visits is C, B, A at position 0. Two moves back
    // reach position 2 without changing the stack, and each page shown again gains a view and goes
    // to the front of the list: A 2, B 2, C 1. In the second case D, visited from position 2,
    // drops C and B, which lie ahead of A, and leaves D, A at position 0.
    const Case cases[] = {
        {"back twice shows the first", {{'v', A}, {'v', B}, {'v', C}, {'b'}, {'b'}},
         {C, B, A}, 2, 0, 1, {std::string(A) + " 2", std::string(B) + " 2", std::string(C) + " 1"},
         A},
        {"a visit from there drops what was ahead",
         {{'v', A}, {'v', B}, {'v', C}, {'b'}, {'b'}, {'v', D}},
         {D, A}, 0, 1, 0, {}, D},
        {"forward goes back to where it was", {{'v', A}, {'v', B}, {'b'}, {'f'}},
         {B, A}, 0, 1, 0, {}, B},
        {"back at the oldest stays", {{'v', A}, {'b'}, {'b'}}, {A}, 0, 0, 0, {}, A},
        {"a reload changes nothing", {{'v', A}, {'v', B}, {'v', B}},
         {B, A}, 0, 1, 0, {std::string(B) + " 1", std::string(A) + " 1"}, B},
        {"a page visited again moves up", {{'v', A}, {'v', B}, {'v', A}},
         {A, B, A}, 0, 1, 0, {std::string(A) + " 2", std::string(B) + " 1"}, A},
        {"a host alone gets its root slash", {{'v', "http://host.test"}},
         {"http://host.test/"}, 0, 0, 0, {"http://host.test/ 1"}, "http://host.test"},
        {"a path keeps its end", {{'v', "http://host.test/a/b"}},
         {"http://host.test/a/b"}, 0, 0, 0, {"http://host.test/a/b 1"}, "http://host.test/a/b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one box, so the position and recordnext are put back along with the
        // history; a case that ended at position 2 would otherwise shift the start of the next.
        jweb_history_free(web());
        web()->stackposition = 0;
        web()->recordnext = 1;
        for (const Step& s : c.steps) {
            if (s.kind == 'v')
                visit(s.url);
            else
                move(s.kind == 'b');
        }
        EXPECT_EQ(stack(), c.stack);
        EXPECT_EQ(web()->stackposition, c.position);
        EXPECT_EQ(can(true), c.canback);
        EXPECT_EQ(can(false), c.canforward);
        if (!c.list.empty()) {
            EXPECT_EQ(list(), c.list);
        }
        EXPECT_STREQ(web()->url->name, c.url);
    }
}

TEST_F(WebHistory, GethistorySendsEveryEntryThenDoneAndNothingBeforeAVisit)
{
    PostCapture posts;
    object_method(box, gensym("gethistory"));
    EXPECT_TRUE(printed(posts).empty());
    jweb_titlecallback(web(), "Page A");
    visit(A);
    jweb_titlecallback(web(), "Page B");
    visit(B);
    // Titles leave through the outlet as well, so their lines are cleared before the list is asked
    // for.
    posts.clear();
    object_method(box, gensym("gethistory"));
    const std::vector<std::string> out = printed(posts);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].rfind(std::string("history ") + B + " Page B 1 ", 0), 0u) << out[0];
    EXPECT_EQ(out[1].rfind(std::string("history ") + A + " Page A 1 ", 0), 0u) << out[1];
    EXPECT_EQ(out[2], "history done");
}

TEST_F(WebHistory, AListAskedForOnAnotherThreadIsSentFromTheMainThread)
{
    visit(A);
    // Delivers whatever the visit queued before the capture starts, so the later count covers the
    // list alone.
    drain_queue();
    PostCapture posts;
    std::thread other([&] { object_method(box, gensym("gethistory")); });
    // Once the thread has been joined its call has returned, so an answer not yet printed can only
    // be waiting for the main thread.
    other.join();
    EXPECT_TRUE(printed(posts).empty()) << "nothing read the list off the main thread";
    drain_queue();
    ASSERT_EQ(printed(posts).size(), 2u);
    EXPECT_EQ(printed(posts)[1], "history done");
}

TEST_F(WebHistory, WrittenPrivatelyNewestFirstUnderItsFileName)
{
    // Four visits to three pages: A comes back to the front with 2 views, so the file should list
    // A, C, B.
    visit(A);
    visit(B);
    visit(C);
    visit(A);
    struct Case { const char* word; const char* file; };
    const Case cases[] = {
        {"_documentation", "jweb_documentation_history.xml"},
        {"_default", "jweb_history.xml"},
        {"mine.xml", "mine.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const std::string path = history_folder() + "/" + c.file;
        // A file left by an earlier run could satisfy the checks without anything being written.
        std::remove(path.c_str());
        t_atom a;
        atom_setsym(&a, gensym(c.word));
        object_method_typed(box, gensym("writehistory"), 1, &a, nullptr);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // The mask keeps the permission bits alone: read and write for the owner, nothing for
        // group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const std::string text = read_file(path);
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"", 0), 0u) << text;
        std::vector<std::string> urls;
        for (size_t at = text.find("url=\""); at != std::string::npos;
             at = text.find("url=\"", at + 1)) {
            const size_t from = at + 5;
            urls.push_back(text.substr(from, text.find('"', from) - from));
        }
        EXPECT_EQ(urls, (std::vector<std::string>{A, C, B}));
        EXPECT_NE(text.find("<jweb_history>"), std::string::npos) << text;
        EXPECT_NE(text.find("views=\"2\""), std::string::npos) << text;
    }
}

TEST_F(WebHistory, NamesThatLeaveTheHistoryFolderAreRefused)
{
    visit(A);
    for (const char* name : {"../x", "a/b", "a\\b", "..", ""}) {
        SCOPED_TRACE(name);
        PostCapture posts;
        t_atom a;
        atom_setsym(&a, gensym(name));
        object_method_typed(box, gensym("writehistory"), 1, &a, nullptr);
        ASSERT_EQ(posts.lines().size(), 1u);
        EXPECT_EQ(posts.lines()[0].text,
                  std::string("writehistory: ") + name +
                      " is not a file name of the history folder");
    }
    struct stat st;
    // Taken literally, "../x" would land beside the history folder.
    EXPECT_NE(stat((history_folder() + "/../x").c_str(), &st), 0);
}

TEST_F(WebHistory, AFileReadBackGivesItsEntriesAndAStrangerChangesNothing)
{
    visit(A);
    visit(B);
    t_atom a;
    atom_setsym(&a, gensym("_default"));
    object_method_typed(box, gensym("writehistory"), 1, &a, nullptr);
    // With the history emptied first, what the list shows afterwards can only come from the file.
    jweb_history_free(web());
    web()->stackposition = 0;
    jweb_history_read(web(), nullptr, 1, &a);
    // Read back oldest first, each with the visits the file gave.
    EXPECT_EQ(list(), (std::vector<std::string>{std::string(A) + " 1", std::string(B) + " 1"}));

    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read. Its XML is well-formed; the root element is what makes it a stranger.
    std::ofstream(history_folder() + "/stranger.xml") << "<?xml version=\"1.0\"?><other/>";
    const std::vector<std::string> before = list();
    struct Case { const char* file; const char* error; };
    const Case cases[] = {
        {"stranger.xml", "not a jweb_history file"},
        {"missing.xml", "could not find specified history file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        PostCapture posts;
        atom_setsym(&a, gensym(c.file));
        jweb_history_read(web(), nullptr, 1, &a);
        std::vector<std::string> errors;
        for (const auto& l : posts.lines())
            errors.push_back(l.text);
        EXPECT_EQ(errors, std::vector<std::string>{c.error});
        EXPECT_EQ(list(), before);
    }
}
