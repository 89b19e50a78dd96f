// The `kivapplication` object: the run levels of its nested loops and the
// tick timer that follows the application object's "eventinterval".

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "fake_kiv.h"
#include "shell/kiv_application.h"
#include "shell/kiv_application_state.h"
#include "toolkit/event_loop.h"

namespace {

class KivApplicationObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivapplication_initclass();
        kiv_ = std::make_unique<FakeKiv>(5);
        kivapplication_init(nullptr);
        x_ = kivapplication_get();
        ASSERT_NE(x_, nullptr);
    }
    void TearDown() override
    {
        object_free(x_);
        kiv_.reset();
    }

    // Runs the action from the message loop, as an event would.
    static void post(std::function<void()> action)
    {
        juce::MessageManager::callAsync(std::move(action));
    }

    juce::ScopedJuceInitialiser_GUI gui_;
    std::unique_ptr<FakeKiv> kiv_;
    t_kivapplication* x_ = nullptr;
};

TEST_F(KivApplicationObject, IsBoundAndStartsAtRunLevelZero)
{
    EXPECT_EQ(gensym("kivapplication")->thing, (t_object*)x_);
    EXPECT_EQ(x_->runlevel, 0);
}

TEST_F(KivApplicationObject, QuitWithoutLoopAndWithoutReallyDoesNothing)
{
    kivapplication_quit(x_, 0);
    EXPECT_EQ(x_->runlevel, 0);
    EXPECT_FALSE(juce::MessageManager::getInstance()->hasStopMessageBeenSent());
}

TEST_F(KivApplicationObject, ReallyQuittingInsideARunOnlyEndsThatLoop)
{
    post([this] { kivapplication_quit(x_, 1); });
    kivapplication_run(x_);
    EXPECT_EQ(x_->runlevel, 0);
    EXPECT_FALSE(juce::MessageManager::getInstance()->hasStopMessageBeenSent());
}

TEST_F(KivApplicationObject, QuitEndsTheInnermostOfNestedRuns)
{
    std::vector<std::string> log;
    post([&] {
        log.push_back("outer " + std::to_string(x_->runlevel));
        post([&] {
            log.push_back("inner " + std::to_string(x_->runlevel));
            kivapplication_quit(x_, 0);
        });
        kivapplication_run(x_);
        log.push_back("inner ended " + std::to_string(x_->runlevel));
        kivapplication_quit(x_, 1);
    });
    kivapplication_run(x_);
    log.push_back("outer ended " + std::to_string(x_->runlevel));
    EXPECT_EQ(log, (std::vector<std::string>{"outer 1", "inner 2", "inner ended 1",
                                             "outer ended 0"}));
    EXPECT_FALSE(juce::MessageManager::getInstance()->hasStopMessageBeenSent());
}

TEST_F(KivApplicationObject, TheMessageDebuggerSendsRunAndQuit)
{
    post([] { kivapplication_sendquit(); });
    kivapplication_sendrun();
    EXPECT_EQ(x_->runlevel, 0);
}

TEST_F(KivApplicationObject, TimerFollowsEventInterval)
{
    ASSERT_NE(x_->timer, nullptr);
    EXPECT_EQ(x_->timer->getTimerInterval(), 5);
    EXPECT_TRUE(x_->timer->isTimerRunning());
    KivApplicationTimer* timer = x_->timer;

    object_attr_setlong(kiv_->object(), gensym("eventinterval"), 10);
    EXPECT_EQ(x_->timer, timer);  // re-armed, not remade
    EXPECT_EQ(x_->timer->getTimerInterval(), 10);

    // Other attributes leave the timer alone.
    object_attr_setchar(kiv_->object(), gensym("quitting"), 1);
    EXPECT_EQ(x_->timer->getTimerInterval(), 10);
}

namespace {

std::atomic<int> g_deferred_runs{0};
std::atomic<bool> g_deferred_on_main{false};

void note_deferred(t_object*, t_symbol*, short, t_atom*)
{
    g_deferred_on_main.store(juce::MessageManager::getInstance()->isThisTheMessageThread());
    g_deferred_runs.fetch_add(1);
}

// Runs the message loop until the condition holds, for five seconds at most.
bool dispatch_until(const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && !done(); i++)
        toolkit_dispatch_until(10);
    return done();
}

}  // namespace

// With nothing to do the timer stops firing; work queued on another thread
// sets it going at once, the work runs on the message thread, and the timer
// stops again after.
TEST_F(KivApplicationObject, TheTimerSleepsUntilWorkArrives)
{
    ASSERT_TRUE(dispatch_until([&] { return x_->timer->isSleeping(); }));
    g_deferred_runs.store(0);
    std::thread([] { defer_low(nullptr, note_deferred, nullptr, 0, nullptr); }).join();
    EXPECT_FALSE(x_->timer->isSleeping());
    EXPECT_EQ(x_->timer->getTimerInterval(), 5);
    ASSERT_TRUE(dispatch_until([] { return g_deferred_runs.load() == 1; }));
    EXPECT_TRUE(g_deferred_on_main.load());
    EXPECT_TRUE(dispatch_until([&] { return x_->timer->isSleeping(); }));
}

TEST_F(KivApplicationObject, IntervalWithoutASettingIsTheDefault)
{
    object_attr_setlong(kiv_->object(), gensym("eventinterval"), 0);
    EXPECT_EQ(x_->timer->getTimerInterval(), 2);

    // Without an application object at all the default applies too.
    t_object* kiv = gensym("kiv")->thing;
    gensym("kiv")->thing = nullptr;
    kivapplication_setupeventtimer(x_);
    gensym("kiv")->thing = kiv;
    EXPECT_EQ(x_->timer->getTimerInterval(), 2);
}

TEST_F(KivApplicationObject, FreeingAnInstanceLeavesNothingBound)
{
    object_free(x_);
    EXPECT_EQ(gensym("kivapplication")->thing, nullptr);
    EXPECT_EQ(kivapplication_get(), nullptr);
    // Announcements of the application object reach no freed client.
    object_attr_setlong(kiv_->object(), gensym("eventinterval"), 7);
    kivapplication_sendrun();  // nothing bound: returns at once
    kivapplication_init(nullptr);
    x_ = kivapplication_get();
    EXPECT_EQ(x_->timer->getTimerInterval(), 7);
}

}  // namespace
