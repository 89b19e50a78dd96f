// kivobject_services_test.cpp: the application object's file, service and
// diagnostic messages, the version word, start-up files, patcher walks,
// tracing and object debugging.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "app/app_services.h"
#include "app/kiv_files.h"
#include "app/kiv_internal.h"
#include "app/standalone.h"
#include "kernel/msg_stack_internal.h"
#include "kiv/kernel.h"
#include "kiv/menus.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "platform/input_state.h"
#include "shell/menus_internal.h"
#include "support/patch_fixture.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"

namespace {

using Lines = std::vector<std::string>;

t_object* app()
{
    m_obj_init();
    return gensym("kiv")->thing;
}

bool has_line(const Lines& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// mkdtemp replaces the X's in place, so the template must be a writable array. An empty result
// means failure, and callers check for it before they build paths from it.
std::string tempdir()
{
    char made[] = "/tmp/kivservicesXXXXXX";
    return mkdtemp(made) ? made : "";
}

// A file that cannot be opened reads as an empty string; the web page test relies on this while it
// waits for its record.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class KivServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv = app();
        ASSERT_NE(kiv, nullptr);
        gensym("kivtest_reply")->thing = p.probe("out");
    }
    // The symbol outlives the fixture, so it is unbound before p and its probe go away.
    void TearDown() override { gensym("kivtest_reply")->thing = nullptr; }

    void send(const char* text) { p.send(kiv, text); }

    Patch p;
    t_object* kiv = nullptr;
};

// ---- the version word and the system queries ----

TEST(VersionWord, ComesFromTheBundleVersionText)
{
    struct Case {
        const char* text;
        short standalone;
        unsigned short word;
    };
    // The last two numbers take four bits each, with the major number above them: 6.1.8 is 0x618,
    // or 1560, and a standalone adds 0x4000, giving 17944. Major and minor stop at 15, so 20.30.1
    // is 0xFF1, but a last number of 12 gives 0. Absent parts count as 0, letters after a number
    // are ignored, and no text at all gives 0x460, or 1120.
    const Case cases[] = {
        {"6.1.8", 0, 1560},       {"6.1.8", 1, 17944},  {nullptr, 0, 1120},
        {"6.1.12", 0, 0x610},     {"6.0.4", 0, 0x604},  {"6.0.4", 1, 0x4604},
        {"20.30.1", 0, 0xFF1},    {"7", 0, 0x700},      {"6.1.8b3", 0, 0x618},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kiv_versionword_fromtext(c.text, c.standalone), c.word)
            << (c.text ? c.text : "(none)");
}

TEST(VersionWord, IsReadFromTheBundleHoldingTheExecutable)
{
    std::string dir = tempdir();
    ASSERT_FALSE(dir.empty());
    std::string contents = dir + "/Kiv.app/Contents";
    ASSERT_EQ(system(("mkdir -p " + contents + "/Linux").c_str()), 0);
    std::ofstream(contents + "/Info.plist")
        << "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n"
           "<key>CFBundleVersion</key><string>6.1.8</string>\n</dict></plist>\n";
    // No runtime file exists at this path: the version comes from the Info.plist in the folder
    // above Linux, found from the path alone.
    EXPECT_EQ(kiv_versionword_fromexe((contents + "/Linux/runtime").c_str(), 0), 1560);
    // Opening the file again truncates it, so the version key is gone and the word falls back to
    // 1120, as it does for a path in no bundle.
    std::ofstream(contents + "/Info.plist")
        << "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict></dict></plist>\n";
    EXPECT_EQ(kiv_versionword_fromexe((contents + "/Linux/runtime").c_str(), 0), 1120);
    EXPECT_EQ(kiv_versionword_fromexe("/usr/bin/runtime", 0), 1120);
    // The application this tree builds is 6.1.8.
    const std::string runtime = std::string(KIV_TEST_APP_DIR) + "/Kiv.app/Contents/Linux/runtime";
    EXPECT_EQ(kiv_versionword_fromexe(runtime.c_str(), 0), 1560);
    EXPECT_EQ(kiv_versionword_fromexe(runtime.c_str(), 1), 17944);
    system(("rm -rf " + dir).c_str());
}

TEST_F(KivServices, SystemQueriesReachAReceiver)
{
    // The word is put back before the check, so a failing comparison cannot leave the wrong
    // version for later tests.
    const unsigned short saved = kiv_getversionword();
    kiv_setversionword(0x618);
    send("getsystem kivtest_reply");
    send("getarch kivtest_reply");
    send("getversion kivtest_reply");
    kiv_setversionword(saved);
    EXPECT_EQ(p.take(), (Lines{"out: macintosh", "out: x64", "out: int 1560"}));
}

// ---- patchers by name ----

TEST_F(KivServices, OpenfileRefusesANameInUseAndClosefileOnlyPatchers)
{
    t_object* other = p.probe("other");
    // A live object that is not a patcher now holds the name: openfile must not bind over it, and
    // closefile must not free it. closefile gives the same message for it as for a name bound to
    // nothing.
    gensym("kivtest_used")->thing = other;
    send("openfile kivtest_used some.kivpat");
    send("closefile kivtest_nosuch");
    send("closefile kivtest_used");
    Lines console = p.console();
    EXPECT_TRUE(has_line(console, "openfile: kivtest_used: symbol in use"));
    EXPECT_TRUE(has_line(console, "closefile: no patcher associated with kivtest_nosuch"));
    EXPECT_TRUE(has_line(console, "closefile: no patcher associated with kivtest_used"));
    // Not a patcher: still bound and alive.
    EXPECT_EQ(gensym("kivtest_used")->thing, other);
    EXPECT_EQ(other->magic, KIV_OBJECT_MAGIC);
    gensym("kivtest_used")->thing = nullptr;
}

// ---- the pointer ----

TEST_F(KivServices, HidecursorHidesThePointerAndShowcursorShowsOnlyWhatItHid)
{
    struct Case {
        const char* name;
        bool otherhider;  // a box being typed in hides it too
        std::vector<const char*> messages;
        long hidden;
    };
    // The object counts for one hider at most, so two hides and one show end at 0. A show without
    // a hide of its own leaves another hider's count at 1.
    const Case cases[] = {
        {"hide", false, {"hidecursor"}, 1},
        {"hide and show", false, {"hidecursor", "showcursor"}, 0},
        {"show alone", false, {"showcursor"}, 0},
        {"hide twice, show once", false, {"hidecursor", "hidecursor", "showcursor"}, 0},
        {"show alone beside another hider", true, {"showcursor"}, 1},
        {"hide and show beside another hider", true, {"hidecursor", "showcursor"}, 1},
    };
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display";
    for (const Case& c : cases) {
        ASSERT_EQ(cocoa_utils_cursorhidden(), 0) << c.name;
        if (c.otherhider)
            cocoa_utils_hidecursor();
        for (const char* m : c.messages)
            send(m);
        EXPECT_EQ(cocoa_utils_cursorhidden(), c.hidden) << c.name;
        // Ends the hide that the first case leaves in place; in the other cases it is a surplus
        // show, which does nothing.
        send("showcursor");
        if (c.otherhider)
            cocoa_utils_showcursor();
    }
    EXPECT_EQ(cocoa_utils_cursorhidden(), 0);
}

// ---- device container files ----

TEST(Makekivd, WritesTheHeaderAndThePatcher)
{
    std::string dir = tempdir();
    ASSERT_FALSE(dir.empty());
    const std::string patcher(1000, 'x');
    struct Case {
        const char* kind;  // null: none given
        const char* code;
    };
    const Case cases[] = {{"m", "mmmm"}, {nullptr, "aaaa"}, {"instrument", "iiii"},
                          {"audio", "aaaa"}};
    for (const Case& c : cases) {
        std::string file = dir + "/dev.json";
        std::ofstream(file, std::ios::binary) << patcher;
        t_atom av[2];
        long ac = 0;
        // With no kind given, the file name is the first atom and the code comes out as aaaa, the
        // same as for audio.
        if (c.kind)
            atom_setsym(av + ac++, gensym(c.kind));
        atom_setsym(av + ac++, gensym(file.c_str()));
        ASSERT_EQ(kiv_makekivd_file(ac, av), 0) << (c.kind ? c.kind : "none");
        // The result goes beside the source under the extension .kivd, so each case overwrites the
        // one before.
        std::string out = slurp(dir + "/dev.kivd");
        ASSERT_EQ(out.size(), 1020u);
        // The header takes 20 bytes: a tag, a length of 4 and the four-letter code it covers, then
        // the tag ptch and the patcher's length, with the patcher's text after them. 1000 bytes of
        // text make a file of 1020.
        EXPECT_EQ(out.substr(0, 4), "ampf");
        EXPECT_EQ(out.substr(4, 4), std::string("\x04\0\0\0", 4));
        EXPECT_EQ(out.substr(8, 4), c.code);
        EXPECT_EQ(out.substr(12, 4), "ptch");
        // Lengths are stored low byte first: 1000 is 0x3E8, so e8 03 00 00. The explicit count of
        // 4 keeps the zero bytes, at which a plain literal would end.
        EXPECT_EQ(out.substr(16, 4), std::string("\xe8\x03\0\0", 4));
        EXPECT_EQ(out.substr(20), patcher);
    }
    system(("rm -rf " + dir).c_str());
}

// ---- web pages ----

TEST_F(KivServices, LaunchbrowserHandsOnlyWebAndFileUrlsToTheOpener)
{
    std::string dir = tempdir();
    ASSERT_FALSE(dir.empty());
    const std::string record = dir + "/record";
    {
        // This script takes the place of the system's opener, as its folder comes first in PATH.
        // It records its argument count and first argument. The inner block closes the stream
        // before the script runs; Linux refuses to execute a file still open for writing.
        std::ofstream script(dir + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << record << "'\n";
    }
    chmod((dir + "/xdg-open").c_str(), 0700);
    const char* oldpath = getenv("PATH");
    std::string saved = oldpath ? oldpath : "";
    setenv("PATH", (dir + ":" + saved).c_str(), 1);

    // The quotes keep the space inside one atom, and the 1 in the record shows that the address
    // also reached the opener as one argument.
    send("launchbrowser \"https://example.org/a b?c=1\"");
    send("launchbrowser javascript:alert(1)");
    send("launch_browser ftp://example.org");
    send("launchbrowser -x");
    drain_queue();
    // The opener runs as a process of its own, so the record is polled for up to 30 seconds, 3000
    // times 10 ms.
    for (int i = 0; i < 3000 && slurp(record).empty(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Leaves time for a second record line, should one of the refused addresses have been launched
    // as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    setenv("PATH", saved.c_str(), 1);

    EXPECT_EQ(slurp(record), "1|https://example.org/a b?c=1\n");
    Lines console = p.console();
    // The three refusals are the javascript address, the ftp address and the word that looks like
    // an option.
    EXPECT_EQ(std::count_if(console.begin(), console.end(),
                            [](const std::string& l) {
                                return l.find("Kiv could not launch URL. err = ") !=
                                       std::string::npos;
                            }),
              3);
    system(("rm -rf " + dir).c_str());
}

TEST(Htmlref, TakesOnlyABareName)
{
    char full[4096];
    // Nonzero means refused: a bare name has no slash of either kind and is neither empty nor
    // "..".
    for (const char* name : {"../x", "a/b", "a\\b", "", ".."})
        EXPECT_NE(kiv_htmlref_locate(name, full, sizeof full), 0) << name;
}

// ---- dialogs, tracing, object debugging ----

TEST_F(KivServices, SuppressedDialogsAnswerCancelled)
{
    // Suppression has to be on before testdialog is sent, so that the dialog is answered with 0
    // and no text instead of waiting for a user.
    send("testing_dialogsuppress 1");
    send("testdialog prompt text");
    send("testing_dialogsuppress 0");
    EXPECT_TRUE(has_line(p.console(), "result is 0"));
    EXPECT_FALSE(has_line(p.console(), "and text is"));
}

long checkmark(const char* command)
{
    // Starting at -1 keeps a command whose state was not filled in from passing for an unchecked
    // one.
    long state = -1;
    jmenu_command_getstate(gensym(command), &state);
    return state;
}

TEST(Trace, OnTwiceOffOnceRestoresTheUsersOverdrive)
{
    app();
    // The menu command whose check mark follows tracing.
    if (!jcommand_lookup(gensym("traceenable")))
        jcommand_new(gensym("traceenable"), gensym("Enable"), nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, 1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                     nullptr);
    // Both user settings are tried, since a trace_enable that always left overdrive off, or always
    // on, would pass with one of them.
    for (long user : {0L, 1L}) {
        kiv_setoverdrive(nullptr, user);
        trace_enable(1);
        // Turning tracing on while it is on must not save the overdrive setting again, or the
        // single off below would restore tracing's value in place of the user's.
        trace_enable(1);
        EXPECT_TRUE(g_kiv_trace);
        EXPECT_TRUE(msg_debug_tracing());
        EXPECT_EQ(g_kiv_lockpreempt, 1);
        EXPECT_EQ(checkmark("traceenable"), 1);
        trace_enable(0);
        EXPECT_FALSE(g_kiv_trace);
        EXPECT_FALSE(msg_debug_tracing());
        EXPECT_EQ(g_kiv_lockpreempt, 0);
        EXPECT_EQ(g_kiv_overdrive.load() != 0, user != 0);
        EXPECT_EQ(checkmark("traceenable"), 0);
    }
    kiv_setoverdrive(nullptr, 0);
}

TEST(Kivdebug, RecordsOnlyWhileEnabled)
{
    // Before any instance: nothing is recorded and nothing is made.
    if (!kivdebug_getinstance()) {
        // With no instance the call returns 0, not an error, and creates none, so callers need not
        // check first.
        EXPECT_EQ(kivdebug_setformat(gensym("kivtest_item"), "l", 3L), 0);
        EXPECT_EQ(kivdebug_isenabled(), 0);
        EXPECT_EQ(kivdebug_getinstance(), nullptr);
    }
    // The process has one instance, bound to the symbol kivdebug; an existing one is used again.
    t_kivdebug* x = kivdebug_getinstance() ? kivdebug_getinstance() : kivdebug_new();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(gensym("kivdebug")->thing, (t_object*)x);
    x->enabledebug = 0;
    t_atom a[2];
    atom_setlong(a, 1);
    // Here -1 means that an instance exists but is switched off.
    EXPECT_EQ(kivdebug_setatoms(gensym("kivtest_item"), 1, a), -1);
    x->enabledebug = 1;
    EXPECT_EQ(kivdebug_setatoms(gensym("kivtest_item"), 1, a), 0);
    atom_setlong(a, 7);
    atom_setsym(a + 1, gensym("seven"));
    // Storing under a name already used replaces the whole value, and both count and types may
    // change: one integer becomes an integer and a symbol.
    EXPECT_EQ(kivdebug_setatoms(gensym("kivtest_item"), 2, a), 0);
    long ac = 0;
    t_atom* av = nullptr;
    // Each recorded item can be read as an attribute of the same name. Since av starts out null,
    // the atoms come back in new memory that the caller frees.
    ASSERT_EQ(object_attr_getvalueof(x, gensym("kivtest_item"), &ac, &av), 0);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(av), 7);
    EXPECT_EQ(atom_getsym(av + 1), gensym("seven"));
    sysmem_freeptr(av);
    x->enabledebug = 0;
}

// ---- patcher walks and the old creator entry ----

// A stand-in patcher class: it records its creation atoms and walks itself
// and its children as a patcher's unique traversal does.
struct FakePatcher {
    // The object header has to come first, because the code casts between FakePatcher and t_object
    // pointers.
    t_object ob;
    FakePatcher* children[2];
    long nchildren;
    t_atom made[6];
    long nmade;
};
t_class* s_fakepatcher = nullptr;

void* fakepatcher_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (FakePatcher*)object_alloc(s_fakepatcher);
    x->nchildren = 0;
    // made holds six atoms, so any beyond that are dropped.
    x->nmade = std::min(ac, 6L);
    for (long i = 0; i < x->nmade; i++)
        x->made[i] = av[i];
    return x;
}

// Walks depth first, each patcher before its children. The visited table is keyed by the patcher's
// address as text and is passed on through the recursion, so a patcher reached by two routes is
// reported once. When fn returns nonzero, *stop is set and all the levels above end their loops.
long fakepatcher_traverseunique(FakePatcher* x, long (*fn)(t_object*, void*), void* arg,
                                t_hashtab* visited, long* stop)
{
    t_object* seen = nullptr;
    char key[32];
    snprintf(key, sizeof key, "%p", (void*)x);
    if (!hashtab_lookup(visited, gensym(key), &seen))
        return 0;
    // Marked before fn and the children run, so even a patcher that contained itself would end the
    // recursion.
    hashtab_store(visited, gensym(key), &x->ob);
    if (fn(&x->ob, arg)) {
        *stop = 1;
        return 1;
    }
    for (long i = 0; i < x->nchildren && !*stop; i++)
        fakepatcher_traverseunique(x->children[i], fn, arg, visited, stop);
    return *stop;
}

// Stand-in windows: each holds a patcher; the class enumerates them.
struct FakeWindow {
    t_object ob;
    t_object* patcher;
};
t_class* s_fakewindow = nullptr;
std::vector<FakeWindow*> s_windows;

// Index 0 is the window's only patcher; null for any other index ends the caller's enumeration.
t_object* fakewindow_subpatcher(FakeWindow* x, long index, void*)
{
    return index == 0 ? x->patcher : nullptr;
}

// Passes fn's first nonzero result back, which is how a stop inside one window keeps the later
// windows from being visited.
long fakewindow_iterate(void*, long (*fn)(t_object*, void*), void* arg)
{
    for (FakeWindow* w : s_windows)
        if (long r = fn(&w->ob, arg))
            return r;
    return 0;
}

void register_fakes()
{
    // The names are set on each call, because tests take them away again at their end; the classes
    // are registered only once in the process.
    patcher_walk_setclasses("kivtest_jpatcher", "kivtest_jwind");
    if (!s_fakepatcher) {
        s_fakepatcher = class_new("kivtest_jpatcher", (method)fakepatcher_new, nullptr,
                                  (long)sizeof(FakePatcher), nullptr, A_GIMME, 0);
        // The arguments are raw pointers, which no message typed in a patcher could supply, hence
        // A_CANT.
        class_addmethod(s_fakepatcher, (method)fakepatcher_traverseunique, "traverseunique",
                        A_CANT, 0);
        class_register(gensym("nobox"), s_fakepatcher);
        s_fakewindow = class_new("kivtest_jwind", nullptr, nullptr, (long)sizeof(FakeWindow), nullptr, 0);
        class_addmethod(s_fakewindow, (method)fakewindow_subpatcher, "subpatcher", A_CANT, 0);
        class_addmethod(s_fakewindow, (method)fakewindow_iterate, "iterate", A_CANT, 0);
        // Publishes the field as an attribute, so code that does not know the struct can ask a
        // window for its patcher by name.
        class_addattr(s_fakewindow, attr_offset_new("patcher", gensym("object"), 0, nullptr,
                                                    nullptr, (long)offsetof(FakeWindow, patcher)));
        class_register(gensym("nobox"), s_fakewindow);
    }
}

TEST(PatcherWalk, VpatcherMakesAPatcherFromTheRectangle)
{
    register_fakes();
    // The rectangle goes in as left, top, right and bottom, but the patcher is created with width
    // and height: 110 - 10 is 100 and 220 - 20 is 200.
    auto* x = (FakePatcher*)vpatcher_new(10, 20, 110, 220);
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->nmade, 6);
    const double want[4] = {10., 20., 100., 200.};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(atom_gettype(x->made + i), A_FLOAT);
        EXPECT_EQ(atom_getfloat(x->made + i), want[i]);
    }
    EXPECT_EQ(atom_gettype(x->made + 4), A_LONG);
    EXPECT_EQ(atom_getlong(x->made + 4), 1);
    EXPECT_EQ(atom_getlong(x->made + 5), 0);
    object_free(x);

    // A patcher the caller prepared is handed over once.
    t_object prepared{};
    // The caller leaves its own patcher under #PO. vpatcher_new returns that very object and
    // clears the symbol, so a later call cannot hand it out again. Here it lives on the stack and
    // must not be freed.
    gensym("#PO")->thing = &prepared;
    EXPECT_EQ(vpatcher_new(0, 0, 1, 1), &prepared);
    EXPECT_EQ(gensym("#PO")->thing, nullptr);

    EXPECT_EQ(ispatcher(nullptr), 0);
    EXPECT_EQ(isbpatcher(nullptr), 0);
    EXPECT_EQ(isnewex(nullptr), 0);
    patcher_walk_setclasses(nullptr, nullptr);
}

long collect(t_object* patcher, void* arg)
{
    auto* seen = (std::vector<t_object*>*)arg;
    seen->push_back(patcher);
    return 0;
}

// Records the patcher before returning nonzero, so the list shows how far the walk got.
long stop_at_first(t_object* patcher, void* arg)
{
    ((std::vector<t_object*>*)arg)->push_back(patcher);
    return 1;
}

TEST(PatcherWalk, VisitsEachPatcherOnceAndStopsWhenAsked)
{
    register_fakes();
    auto* top = (FakePatcher*)object_new_typed(gensym("nobox"), gensym("kivtest_jpatcher"), 0, nullptr);
    auto* sub = (FakePatcher*)object_new_typed(gensym("nobox"), gensym("kivtest_jpatcher"), 0, nullptr);
    auto* other = (FakePatcher*)object_new_typed(gensym("nobox"), gensym("kivtest_jpatcher"), 0, nullptr);
    top->children[top->nchildren++] = sub;
    auto window = [](FakePatcher* pat) {
        auto* w = (FakeWindow*)object_alloc(s_fakewindow);
        w->patcher = &pat->ob;
        s_windows.push_back(w);
    };
    // The top patcher is open in two windows.
    window(top);
    window(top);
    window(other);

    std::vector<t_object*> seen;
    patcher_eachdo(collect, &seen);
    // The top patcher appears once despite its two windows, its child comes directly after it, and
    // the last window's patcher follows.
    EXPECT_EQ(seen, (std::vector<t_object*>{&top->ob, &sub->ob, &other->ob}));

    seen.clear();
    patcher_eachdo(stop_at_first, &seen);
    // What was visited is remembered for one walk only: the top patcher is found again here, and
    // the stop keeps its child out.
    EXPECT_EQ(seen, (std::vector<t_object*>{&top->ob}));

    Patch patch;
    long index = 0;
    // An object that holds no patcher answers null and leaves the index as it was.
    EXPECT_EQ(object_subpatcher(patch.probe("plain"), &index, nullptr), nullptr);
    EXPECT_EQ(index, 0);

    // The windows point at the patchers, so they go first. Clearing the list keeps a later walk
    // from following freed windows.
    for (FakeWindow* w : s_windows)
        object_free(w);
    s_windows.clear();
    object_free(top);
    object_free(sub);
    object_free(other);
    patcher_walk_setclasses(nullptr, nullptr);
}

}  // namespace

namespace {

// ---- bad input ----

// Every message of these groups, sent bare and then with one atom of a type
// its first argument does not take: each posts its error or does nothing.
TEST_F(KivServices, BadInputToEveryMessageIsHarmless)
{
    // Messages whose owners are elsewhere, and those that end the process
    // or take seconds on purpose.
    const std::vector<std::string> skipped = {
        "quit", "quitnow", "membench", "copysupportinfotoclipboard", "boxcolor",
        "getboxcolor", "fontmap", "genericfontmap", "savefontmap", "genericsavefontmap",
        "fontinfo", "fontinfomake", "fontinfomakecode"};
    std::vector<const char*> names;
    // The names come from the message tables themselves, so a message added to a table is covered
    // without a change here.
    for (auto messages : {kiv_settings_messages, kiv_files_messages, kiv_diag_messages}) {
        long count = 0;
        const t_kiv_message* m = messages(&count);
        for (long i = 0; i < count; i++)
            if (std::find(skipped.begin(), skipped.end(), m[i].name) == skipped.end()
                && std::strncmp(m[i].name, "db.", 3) != 0)
                names.push_back(m[i].name);
    }
    // Guards against an empty pass: with few or no names collected, the loop below would prove
    // nothing.
    ASSERT_GT(names.size(), 100u);
    t_class* c = kiv_getclass();
    ASSERT_NE(c, nullptr);
    long sent = 0;
    for (const char* name : names) {
        t_messlist* m = class_mess(c, gensym(name));
        ASSERT_NE(m, nullptr) << name;
        if (m->argtypes[0] == A_CANT)
            continue;  // private: only code calls them
        typedmess(kiv, gensym(name), 0, nullptr);
        t_atom wrong;
        // Number arguments get a symbol and everything else gets 1.5, including messages that take
        // no argument, for which the atom is a surplus one.
        const short first = m->argtypes[0];
        if (first == A_LONG || first == A_FLOAT || first == A_DEFLONG || first == A_DEFFLOAT)
            atom_setsym(&wrong, gensym("wrong"));
        else
            atom_setfloat(&wrong, 1.5);
        typedmess(kiv, gensym(name), 1, &wrong);
        sent++;
    }
    // Runs whatever the messages left in the queue, so that trouble in deferred work shows in this
    // test too.
    drain_queue();
    EXPECT_GT(sent, 100);
    // Still answering.
    p.take();
    // The output was emptied just before, so the one line counted is the answer to this request.
    send("geteventinterval kivtest_reply");
    EXPECT_EQ(p.take().size(), 1u);
}

}  // namespace

namespace {

// A folder on the search path holding one empty patcher file.
class KivOpenFiles : public KivServices {
protected:
    void SetUp() override
    {
        KivServices::SetUp();
        dir_ = tempdir();
        ASSERT_FALSE(dir_.empty());
        std::ofstream(dir_ + "/kivtest_front.kivpat")
            << "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 0.0, 0.0, 200.0, 100.0 ], "
               "\"boxes\" : [ ], \"lines\" : [ ] } }\n";
        // Remembered so that TearDown takes the folder off the search path only if it was added,
        // even when SetUp stopped early.
        searched_ = path_addnamed(PATHLIST_SEARCH, dir_.c_str(), 0, 0) == 0;
        ASSERT_TRUE(searched_);
    }
    void TearDown() override
    {
        // The folder leaves the search path before it is deleted, so the path list does not keep a
        // folder that is gone.
        if (searched_)
            path_removenamed(0, dir_.c_str());
        system(("rm -rf " + dir_).c_str());
        KivServices::TearDown();
    }
    std::string dir_;
    bool searched_ = false;
};

TEST_F(KivOpenFiles, OpenfilefrontRemembersThePatcherUntilItIsFreed)
{
    send("openfilefront kivtest_w kivtest_front.kivpat");
    // The name is free for openfile again; the table holds the patcher.
    EXPECT_EQ(gensym("kivtest_w")->thing, nullptr);
    t_object* front = kiv_openfront_lookup(gensym("kivtest_w"));
    ASSERT_NE(front, nullptr) << ::testing::PrintToString(p.console());
    // The patcher carries the name as an attribute too, besides its entry in the table.
    EXPECT_EQ(object_attr_getsym(front, gensym("openfrontname")), gensym("kivtest_w"));

    // With the file gone, a second call can only bring the first forward.
    ASSERT_EQ(unlink((dir_ + "/kivtest_front.kivpat").c_str()), 0);
    p.clear_console();
    // The file is deleted, so trying to open it would post an error; the empty console shows that
    // the remembered patcher was used.
    send("openfilefront kivtest_w kivtest_front.kivpat");
    EXPECT_EQ(p.console(), Lines{});
    EXPECT_EQ(kiv_openfront_lookup(gensym("kivtest_w")), front);

    // Freeing it drops the entry: the next call looks for the file again.
    object_free(front);
    EXPECT_EQ(kiv_openfront_lookup(gensym("kivtest_w")), nullptr);
    send("openfilefront kivtest_w kivtest_front.kivpat");
    EXPECT_TRUE(has_line(p.console(), "openfile: kivtest_front.kivpat: file not found"));
}

TEST_F(KivOpenFiles, OpenfileBindsThePatcherAndClosefileFreesIt)
{
    send("openfile kivtest_bound kivtest_front.kivpat");
    t_object* bound = gensym("kivtest_bound")->thing;
    ASSERT_NE(bound, nullptr) << ::testing::PrintToString(p.console());
    EXPECT_EQ(ispatcher(bound), 1);
    // Unlike openfilefront, openfile refuses a name that is bound, even when the same file is
    // asked for again.
    send("openfile kivtest_bound kivtest_front.kivpat");
    EXPECT_TRUE(has_line(p.console(), "openfile: kivtest_bound: symbol in use"));
    send("closefile kivtest_bound");
    EXPECT_EQ(gensym("kivtest_bound")->thing, nullptr);
}

}  // namespace

namespace {

// ---- start-up folders ----

std::vector<std::string>& reports()
{
    // The observer is a plain function with no argument for a context, so the lines it hears go
    // into this shared list.
    static std::vector<std::string> lines;
    return lines;
}

void observe_report(const char* text) { reports().push_back(text); }

TEST(StartupFolders, LoadPatchersAndExternalsAndSkipOthersAndUntrustedFiles)
{
    std::string dir = tempdir();
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/a.kivpat") << "not a patcher";
    std::ofstream(dir + "/c.unknownkind") << "?";
    // A bundle that holds no code: it is tried and fails.
    ASSERT_EQ(mkdir((dir + "/b.kvo").c_str(), 0700), 0);
    std::ofstream(dir + "/d.kivpat") << "not a patcher";
    chmod((dir + "/d.kivpat").c_str(), 0666);
    chmod((dir + "/d.kivpat").c_str(), 0646);  // writable by anybody
    short folder = 0;
    char leaf[PATH_NAME_SIZE];
    // startup_load_folder takes a folder's number, not its path, so the path is converted first.
    ASSERT_EQ(path_frompathname(dir.c_str(), &folder, leaf), 0);
    ASSERT_NE(folder, 0);

    PostCapture capture;
    reports().clear();
    startup_setobserver(observe_report);
    startup_load_folder(folder);
    std::vector<std::string> got = reports();
    // Files come in whatever order the folder lists them, so the reports are sorted before the
    // comparison.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"Error loading external b.kvo", "Patcher: a.kivpat",
                                             "Unknown startup file: c.unknownkind"}));
    // The file others may write to is named in a console warning and is missing from the reports
    // above: it was never tried.
    EXPECT_TRUE(has_line(capture.texts(), "d.kivpat is writable by other users"));

    // A folder anybody may write to runs nothing.
    chmod(dir.c_str(), 0777);
    // Others may still write here. The sticky bit only limits deleting and renaming, so it earns
    // the folder no exception.
    chmod(dir.c_str(), 01757);
    reports().clear();
    startup_load_folder(folder);
    EXPECT_EQ(reports(), std::vector<std::string>{});
    startup_setobserver(nullptr);
    system(("rm -rf " + dir).c_str());
}

// ---- externs ----

TEST_F(KivServices, ExternsNamesClassesFromCollectives)
{
    // A class stays registered for the life of the process, so a repeated run must not register it
    // twice.
    if (!class_findbyname(gensym("box"), gensym("kivtest_collected"))) {
        t_class* c = class_new("kivtest_collected", nullptr, nullptr, (long)sizeof(t_object),
                               nullptr, 0);
        class_register(gensym("box"), c);
        class_setpath(c, 7);
    }
    send("externs");
    Lines console = p.console();
    EXPECT_TRUE(has_line(console, "Installed external objects"));
    EXPECT_TRUE(has_line(console, " kivtest_collected (installed from a collective)"));
}

// ---- tracing while paused ----

TEST(Trace, OffWhilePausedAtAStepContinuesAndStaysOn)
{
    app();
    kiv_setoverdrive(nullptr, 0);
    trace_enable(1);
    // Set by hand, these two fields put the message debugger in the state of a pause at a step,
    // without a real pause.
    g_msg_debug.stepping = 1;
    g_msg_debug.intraceloop = 1;
    // While the trace loop is running, off can only let it continue: stepping ends and breakpoints
    // are ignored, but the trace switch stays on.
    trace_enable(0);
    EXPECT_TRUE(g_kiv_trace);
    EXPECT_EQ(g_msg_debug.stepping, 0);
    EXPECT_EQ(g_msg_debug.ignorebreakpoints, 1);
    // Clearing these stands for the loop having ended, so the next call really turns tracing off
    // and releases the preempt lock.
    g_msg_debug.intraceloop = 0;
    g_msg_debug.ignorebreakpoints = 0;
    trace_enable(0);
    EXPECT_FALSE(g_kiv_trace);
    EXPECT_EQ(g_kiv_lockpreempt, 0);
}

}  // namespace

namespace {

// Gives the queue element a function to hold; the test looks at the listing, not at what the
// element does.
void queued_nothing(void*) {}

// The switches are read off the main thread (posting, painting) while the
// main thread turns tracing on and off: plain flags there would be a race.
TEST(Trace, SwitchesAreAtomicForTheThreadsThatReadThem)
{
    EXPECT_TRUE((std::is_same_v<decltype(g_kiv_trace), std::atomic<bool>>));
    EXPECT_TRUE((std::is_same_v<decltype(g_kiv_tracewait), std::atomic<bool>>));
    app();
    kiv_setoverdrive(nullptr, 0);
    std::atomic<bool> done{false};
    // Reads the switch without pause while the main thread flips it 200 times. The value is thrown
    // away, because the overlapping access is what matters.
    std::thread reader([&] {
        while (!done.load())
            (void)static_cast<bool>(g_kiv_trace);
    });
    for (int i = 0; i < 200; i++) {
        trace_enable(1);
        trace_enable(0);
    }
    // Set before the join, or the reader would never leave its loop and join would wait for ever.
    done = true;
    reader.join();
    EXPECT_FALSE(g_kiv_trace);
    EXPECT_FALSE(g_kiv_tracewait);
    EXPECT_EQ(g_kiv_lockpreempt, 0);
}

TEST_F(KivServices, PrintqueueNamesEveryQueuedElement)
{
    // Empties the queue first, because the expected line gives the new element position 0.
    drain_queue();
    void* q = qelem_new(nullptr, queued_nothing);
    ASSERT_NE(q, nullptr);
    qelem_set(q);
    p.clear_console();
    send("printqueue");
    char line[64];
    // The listing shows the element's address in hexadecimal without a leading 0x, so %p would not
    // match it.
    snprintf(line, sizeof line, "0: %lx", (unsigned long)(uintptr_t)q);
    EXPECT_TRUE(has_line(p.console(), line)) << ::testing::PrintToString(p.console());
    qelem_free(q);
}

}  // namespace
