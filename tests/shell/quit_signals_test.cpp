// The quit signals inside one process: the first one is a request, taken
// once, after which the usual actions stand; a refused quit arms them again;
// what the launcher left ignored stays ignored. The runtime tests send real
// signals from outside.

#include <gtest/gtest.h>
#include <signal.h>

#include "kernel/msg_stack_internal.h"
#include "shell/quit_signals.h"
#include "shell/windows_quit.h"
#include "support/syslog_capture.h"

namespace {

const int kTouched[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE};

void (*handler_of(int sig))(int)
{
    struct sigaction sa;
    sigaction(sig, nullptr, &sa);
    return sa.sa_handler;
}

// Without the toolkit's loop nothing calls it: the tests take the requests.
void no_reader() {}

class QuitSignals : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (size_t i = 0; i < sizeof kTouched / sizeof kTouched[0]; i++)
            sigaction(kTouched[i], nullptr, &saved_[i]);
    }
    void TearDown() override
    {
        quitsignals_stop();
        quitsignals_take();
        for (size_t i = 0; i < sizeof kTouched / sizeof kTouched[0]; i++)
            sigaction(kTouched[i], &saved_[i], nullptr);
    }

    struct sigaction saved_[sizeof kTouched / sizeof kTouched[0]];
};

TEST_F(QuitSignals, TheFirstIsOneRequestAndLeavesTheUsualActions)
{
    signal(SIGHUP, SIG_IGN);
    quitsignals_note();
    quitsignals_install(no_reader);
    void (*ours)(int) = handler_of(SIGTERM);
    ASSERT_NE(ours, SIG_DFL);
    EXPECT_EQ(handler_of(SIGINT), ours);
    EXPECT_EQ(handler_of(SIGHUP), SIG_IGN);
    EXPECT_EQ(handler_of(SIGPIPE), SIG_IGN);

    raise(SIGINT);
    EXPECT_TRUE(quitsignals_take());
    EXPECT_FALSE(quitsignals_take());
    // A second signal would now end the process as it always does.
    EXPECT_EQ(handler_of(SIGTERM), SIG_DFL);
    EXPECT_EQ(handler_of(SIGINT), SIG_DFL);
    EXPECT_EQ(handler_of(SIGHUP), SIG_IGN);
}

TEST_F(QuitSignals, ARefusedQuitMakesTheNextSignalARequestAgain)
{
    quitsignals_note();
    quitsignals_install(no_reader);
    raise(SIGTERM);
    ASSERT_TRUE(quitsignals_take());
    ASSERT_EQ(handler_of(SIGTERM), SIG_DFL);

    // The message debugger holds its loop, so the quit is refused.
    g_msg_debug.intraceloop = 1;
    {
        SyslogCapture alert;
        wind_quit();
    }
    g_msg_debug.intraceloop = 0;
    ASSERT_NE(handler_of(SIGTERM), SIG_DFL);
    raise(SIGTERM);
    EXPECT_TRUE(quitsignals_take());
}

}  // namespace
