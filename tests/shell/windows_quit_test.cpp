// Quitting through the window layer: the application object's "quitting",
// the quit flag, the one `quit` to `kivapplication`, re-entry and the
// debugger's refusal.

#include <gtest/gtest.h>

#include <vector>

#include "app/kiv_internal.h"
#include "fake_kiv.h"
#include "kernel/msg_stack_internal.h"
#include "shell/windows_quit.h"
#include "support/syslog_capture.h"

namespace {

// Stands in for `kivapplication`: records each `quit` with what the
// application object's "quitting" was then, and asks to quit again from
// inside, as a second quit request during the save questions would.
struct fake_app {
    t_object ob;
};
std::vector<long> s_quits;
t_object* s_kiv = nullptr;

long fake_app_quit(fake_app*, short really)
{
    s_quits.push_back(really);
    s_quits.push_back(object_attr_getlong(s_kiv, gensym("quitting")));
    wind_quit();
    return 0;
}

class WindQuit : public ::testing::Test {
protected:
    void SetUp() override
    {
        static t_class* c = nullptr;
        if (!c) {
            c = class_new("shelltest_app", nullptr, nullptr, (long)sizeof(fake_app), nullptr, 0);
            class_addmethod(c, (method)fake_app_quit, "quit", A_CANT, 0);
            class_register(gensym("nobox"), c);
        }
        app_ = (t_object*)object_alloc(c);
        old_app_ = gensym("kivapplication")->thing;
        gensym("kivapplication")->thing = app_;
        s_kiv = kiv_.object();
        s_quits.clear();
        g_kiv_quitting = 0;
    }
    void TearDown() override
    {
        gensym("kivapplication")->thing = old_app_;
        object_free(app_);
        g_kiv_quitting = 0;
        g_msg_debug.intraceloop = 0;
    }

    FakeKiv kiv_{2};
    t_object* app_ = nullptr;
    t_object* old_app_ = nullptr;
};

TEST_F(WindQuit, WithoutWindowsSendsQuitOnceWithReally)
{
    wind_quit();
    // One quit with 1 while "quitting" was set; the request from inside it
    // was ignored.
    EXPECT_EQ(s_quits, (std::vector<long>{1, 1}));
    EXPECT_EQ(g_kiv_quitting, 1);

    // The guard is cleared afterwards: a later request goes through again.
    wind_quit();
    EXPECT_EQ(s_quits.size(), 4u);
}

TEST_F(WindQuit, IsRefusedWhileTheDebuggerHoldsItsLoop)
{
    g_msg_debug.intraceloop = 1;
    SyslogCapture log;
    wind_quit();
    EXPECT_EQ(log.text(),
              "Quitting is not possible now\nBefore you can quit, you need to finish debugging\n");
    EXPECT_TRUE(s_quits.empty());
    EXPECT_EQ(g_kiv_quitting, 0);
    EXPECT_EQ(kiv_.quitting(), 0);
}

}  // namespace
