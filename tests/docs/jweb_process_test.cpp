// jweb_process_test.cpp: a jweb box outlives its program: one that ends or
// sends what it should not is stopped with one error, and a new view starts
// a program of its own.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "docs/jweb_fixture.h"
#include "docs/web_instance.h"
#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "support/proc_read.h"

namespace {

// Adds to the window fixture the counting of errors and a second view, and undoes what these tests
// change outside it. The program's path and the environment variables belong to the whole test
// process, so later tests would inherit them. The destructor puts them back even when an ASSERT
// has ended the test body early.
struct JwebProcess : JwebWindow {
    ~JwebProcess() override
    {
        webinstance_setprogram(KIV_WEBVIEW_PROGRAM);
        unsetenv("KIV_FAKE_WEBVIEW");
        unsetenv("KIV_FAKE_PIDFILE");
    }
    long errors() const
    {
        long n = 0;
        // Matches at position 0 only, so a line with "error " further in is not counted. The lines
        // are read afresh on each call, which lets pump() poll the count.
        for (const std::string& l : printed())
            n += l.rfind("error ", 0) == 0;
        return n;
    }
    // A second view of the patcher, shown; freed with the fixture.
    t_object* second_view()
    {
        t_atom a;
        atom_setobj(&a, p.obj);
        t_object* v = (t_object*)object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a);
        if (v)
            object_method(v, gensym("vis"));
        return v;
    }
    // Keeps the later case's view open while its checks run; null until that view is made.
    t_object* second_view_kept = nullptr;
};

}  // namespace

TEST_F(JwebProcess, AProgramThatEndsGivesOneErrorAndANewViewStartsAnother)
{
    open(fixture_url("docs/fixture.html"));
    ASSERT_TRUE(wait_printed("title Fixture"));
    const long first = webinstance_pid(delegate());
    // kill() with a pid of 0 would signal the test's own process group, so the pid must be
    // positive first.
    ASSERT_GT(first, 0);
    // SIGKILL cannot be caught: the program sends no last word, and the box can learn of it only
    // by its ending.
    kill((pid_t)first, SIGKILL);
    ASSERT_TRUE(pump([&] { return errors() == 1; }));
    EXPECT_EQ(printed().back(), "error the web view's process ended");
    EXPECT_EQ(webinstance_pid(delegate()), 0);

    t_object* other = second_view();
    ASSERT_NE(other, nullptr);
    MyWebComponent* next = nullptr;
    ASSERT_TRUE(pump([&] { return (next = jweb_getcomponent(box, other)) != nullptr; }));
    const long second = webinstance_pid(next->getDelegate());
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    // The first view printed the same title, so only lines from here on can speak for the new one.
    const size_t before = printed().size();
    ASSERT_TRUE(pump([&] {
        for (size_t i = before; i < printed().size(); ++i)
            if (printed()[i] == "title Fixture")
                return true;
        return false;
    })) << "the new view shows the box's page";
    EXPECT_EQ(errors(), 1);
    object_free(other);
}

TEST_F(JwebProcess, AProgramSendingWhatItShouldNotIsStoppedWithOneError)
{
    struct Case { const char* kind; const char* error; };
    const Case cases[] = {
        {"malformed", "error the web view sent a line it should not and was stopped"},
        {"oversized",
         "error the web view sent a line longer than 16384 bytes and was stopped"},
    };
    const std::string folder = private_folder("fake");
    ASSERT_FALSE(folder.empty());
    const std::string pidfile = folder + "/pid";
    setenv("KIV_FAKE_PIDFILE", pidfile.c_str(), 1);
    webinstance_setprogram((std::string(KIV_FIXTURES_DIR) + "/web/fake-webview.sh").c_str());
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A pid left from the case before would belong to a program that has already ended, and
        // the check that this one was stopped would pass without looking at it.
        std::remove(pidfile.c_str());
        setenv("KIV_FAKE_WEBVIEW", c.kind, 1);
        const size_t before = printed().size();
        if (first)
            open("");
        else
            second_view_kept = second_view();
        first = false;
        ASSERT_TRUE(pump([&] { return printed().size() >= before + 2; }));
        EXPECT_EQ(printed()[before], "title Fixture") << "what came before still counts";
        EXPECT_EQ(printed()[before + 1], c.error);
        long pid = 0;
        // The file may be missing or still empty: the read then fails and pump() tries again.
        ASSERT_TRUE(pump([&] { return (std::ifstream(pidfile) >> pid) && pid > 0; }));
        EXPECT_TRUE(pump([&] { return !proc_running(pid); })) << "the program was stopped";
        settle(100);
        EXPECT_EQ(printed().size(), before + 2) << "nothing after the error";
    }
    if (second_view_kept)
        object_free(second_view_kept);
}

TEST_F(JwebProcess, AProgramThatReadsNothingIsStoppedOnceItsCommandsPileUp)
{
    const std::string folder = private_folder("fake");
    const std::string pidfile = folder + "/pid";
    setenv("KIV_FAKE_PIDFILE", pidfile.c_str(), 1);
    setenv("KIV_FAKE_WEBVIEW", "deaf", 1);
    webinstance_setprogram((std::string(KIV_FIXTURES_DIR) + "/web/fake-webview.sh").c_str());
    open("", false, 300, 200,
         [](t_dictionary* d) { dictionary_appendlong(d, gensym("enablefind"), 1); });
    ASSERT_TRUE(wait_printed("title Fixture"));
    // At 8,000 bytes a step, the 2,000 steps below can send about 16 million bytes; the loop ends
    // sooner, once the error is printed.
    const std::string text(8000, 'x');
    object_method(view, gensym("setfindtext"), (void*)text.c_str());
    object_method(box, gensym("findtextchanged"));
    // Each step sends the text again; none is read.
    const char* const error = "error the web view stopped reading what it was sent and was stopped";
    // back() needs a line to look at, which the title waited for above provides.
    for (int i = 0; i < 2000 && printed().back() != error; ++i) {
        object_method(box, gensym("findnextclicked"));
        // Gives the message loop a turn at steps 49, 99 and so on, so that what waits on it can
        // happen while the commands pile up.
        if (i % 50 == 49)
            pump([] { return true; }, 10);
    }
    ASSERT_TRUE(wait_printed(error));
    EXPECT_EQ(webinstance_pid(delegate()), 0);
    long pid = 0;
    ASSERT_TRUE(pump([&] { return (std::ifstream(pidfile) >> pid) && pid > 0; }));
    EXPECT_TRUE(pump([&] { return !proc_running(pid); }));
    const size_t after = printed().size();
    // A command sent after the stop must not bring a second error.
    object_method(box, gensym("findnextclicked"));
    settle(100);
    EXPECT_EQ(printed().size(), after) << "one error";
}
