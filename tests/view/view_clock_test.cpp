// view_clock_test.cpp: the view clock held and stepped by a test, its
// timers, and components moved and faded on it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "view/view_animator.h"
#include "view/view_clock.h"
#include "windows/window_fixture.h"

namespace {

// Runs timers and component animations on a clock that is stopped and moved by hand, so due times
// can be checked exactly. The fixture holds the clock before a test and releases it afterwards; in
// between, time passes through viewclock_test_step, which runs the callbacks that fall due on the
// way. A recording timer logs the clock at each call and may then act on itself or on another
// timer. The last test does without the fixture and waits for real time in the message loop.
struct Held : ::testing::Test {
    void SetUp() override { viewclock_test_hold(1); }
    void TearDown() override { viewclock_test_hold(0); }
};

// The log is borrowed and must outlive the timer. The optional action comes after the entry is
// written, so a call that stops or restarts its timer is still recorded.
struct Recorder : ViewTimer {
    std::vector<double>* log;
    std::function<void(Recorder&)> then;
    explicit Recorder(std::vector<double>* l) : log(l) {}
    void timerCallback() override
    {
        log->push_back(viewclock_now());
        if (then)
            then(*this);
    }
};

TEST_F(Held, TimeStandsUntilSteppedAndTimersFireAtTheirDueTimes)
{
    double t0 = viewclock_now();
    std::vector<double> a, b;
    Recorder ra(&a), rb(&b);
    ra.startTimer(33);
    rb.startTimer(50);
    EXPECT_EQ(viewclock_now(), t0);
    viewclock_test_step(100);
    EXPECT_EQ(viewclock_now(), t0 + 100);
    // The calls come at 33, 66 and 99; the next would be at 132. The other timer fires at 50 and
    // 100, so a call due exactly at the end of a step belongs to that step.
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], t0 + 33);
    EXPECT_EQ(a[2], t0 + 99);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1], t0 + 100);
    ra.stopTimer();
    viewclock_test_step(100);
    EXPECT_EQ(a.size(), 3u);
    // The timer still running adds 150 and 200, while the stopped one misses its call at 132.
    EXPECT_EQ(b.size(), 4u);
}

TEST_F(Held, CallbacksMayStopRestartOrFreeTimers)
{
    // Timers from elsewhere may be active, so the final count is compared with this one and not
    // with zero.
    long before = viewclock_test_activetimers();
    double t0 = viewclock_now();
    std::vector<double> once_log, slower_log, doomed_log, killer_log;
    auto once = std::make_unique<Recorder>(&once_log);
    once->then = [](Recorder& r) { r.stopTimer(); };
    once->startTimer(10);
    auto slower = std::make_unique<Recorder>(&slower_log);
    // Restarting from within the callback replaces the period of 5 and counts from that call: 5,
    // then 105, with 205 beyond the step.
    slower->then = [](Recorder& r) { r.startTimer(100); };
    slower->startTimer(5);
    auto doomed = std::make_unique<Recorder>(&doomed_log);
    doomed->startTimer(20);
    auto killer = std::make_unique<Recorder>(&killer_log);
    // This runs at 15, before the other timer is due at 20, so the step must drop a timer that is
    // freed while it is under way. Later calls reset a pointer that is already empty, which does
    // nothing.
    killer->then = [&doomed](Recorder&) { doomed.reset(); };
    killer->startTimer(15);
    viewclock_test_step(200);
    EXPECT_EQ(once_log, std::vector<double>{t0 + 10});
    EXPECT_EQ(slower_log, (std::vector<double>{t0 + 5, t0 + 105}));
    EXPECT_TRUE(doomed_log.empty());
    // Multiples of 15 up to 195 make 13 calls; 210 lies past the step.
    EXPECT_EQ(killer_log.size(), 13u);
    // The killer and the slower timer are still running here, so they must be freed before the
    // active timers are counted.
    killer.reset();
    once.reset();
    slower.reset();
    EXPECT_EQ(viewclock_test_activetimers(), before);
}

TEST_F(Held, AnimationMovesOnTheClockAndTellsItsListenersOnTicks)
{
    juce::Component parent, child;
    parent.setBounds(0, 0, 400, 400);
    parent.addAndMakeVisible(child);
    child.setBounds(0, 0, 10, 10);
    ViewAnimator anim;
    struct Listener : juce::ChangeListener {
        int calls = 0;
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++calls; }
    } listener;
    anim.addChangeListener(&listener);

    anim.animateComponent(&child, {100, 200, 10, 10}, 1.0f, 200, false, 1.0, 1.0);
    EXPECT_TRUE(anim.isAnimating(&child));
    EXPECT_EQ(anim.getComponentDestination(&child), juce::Rectangle<int>(100, 200, 10, 10));
    EXPECT_EQ(listener.calls, 0);  // not until the clock moves
    viewclock_test_step(ViewAnimator::kTickMs * 5);
    // The step spans five tick lengths, yet the listener hears of it once.
    EXPECT_EQ(listener.calls, 1);
    // Half the time with even speeds is half the way.
    EXPECT_NEAR(child.getX(), 50, 1);
    EXPECT_NEAR(child.getY(), 100, 1);
    // This is longer than the time left, so it also shows that the child stops at its destination
    // and does not run past it.
    viewclock_test_step(200);
    EXPECT_EQ(child.getBounds(), juce::Rectangle<int>(100, 200, 10, 10));
    EXPECT_FALSE(anim.isAnimating());
    EXPECT_EQ(listener.calls, 2);
    // The listener is declared after the animator and destroyed before it, so it is taken off the
    // list while it still exists.
    anim.removeChangeListener(&listener);
}

TEST_F(Held, FadeOutHidesAtOnceAndItsProxyGoes)
{
    juce::Component parent, child;
    parent.setBounds(0, 0, 100, 100);
    parent.setVisible(true);
    parent.addAndMakeVisible(child);
    child.setBounds(10, 10, 20, 20);
    ViewAnimator anim;
    // Not showing on a desktop: nothing to fade, just hidden.
    anim.fadeOut(&child, 250);
    EXPECT_FALSE(child.isVisible());
    EXPECT_FALSE(anim.isAnimating());

    // The fade above left the child hidden. It is shown again to call the animation directly with
    // a proxy, which is made even though the parent is on no desktop.
    child.setVisible(true);
    child.setAlpha(1.0f);
    anim.animateComponent(&child, child.getBounds(), 0.0f, 250, true, 1.0, 1.0);
    EXPECT_FALSE(child.isVisible());
    EXPECT_EQ(parent.getNumChildComponents(), 2);  // the snapshot stands in
    viewclock_test_step(300);
    EXPECT_FALSE(anim.isAnimating());
    // The 300 step outlasts the 250 fade: the proxy has left the parent, and the real child
    // remains in it, hidden.
    EXPECT_EQ(parent.getNumChildComponents(), 1);
    EXPECT_FALSE(child.isVisible());
}

TEST_F(Held, CancellingAndFreedComponentsEndTasks)
{
    juce::Component parent;
    parent.setBounds(0, 0, 400, 400);
    auto child = std::make_unique<juce::Component>();
    parent.addAndMakeVisible(*child);
    child->setBounds(0, 0, 10, 10);
    juce::Component other;
    parent.addAndMakeVisible(other);
    ViewAnimator anim;
    anim.animateComponent(child.get(), {300, 0, 10, 10}, 1.0f, 100, false, 1.0, 1.0);
    anim.animateComponent(&other, {0, 300, 10, 10}, 1.0f, 100, false, 0.0, 2.0);
    // With true, cancelling moves the component to its destination at once; the clock has not been
    // stepped yet.
    anim.cancelAnimation(&other, true);
    EXPECT_EQ(other.getBounds(), juce::Rectangle<int>(0, 300, 10, 10));
    // Freed in the middle of its animation: the next step must end the task without touching the
    // component.
    child.reset();
    viewclock_test_step(200);
    EXPECT_FALSE(anim.isAnimating());
    anim.animateComponent(&other, {5, 5, 10, 10}, 1.0f, 100, false, 1.0, 1.0);
    anim.cancelAllAnimations(false);
    EXPECT_FALSE(anim.isAnimating());
    // With false, the component stays where it is. No step ran since the new animation began, so
    // that is still the earlier destination and not 5, 5.
    EXPECT_EQ(other.getBounds(), juce::Rectangle<int>(0, 300, 10, 10));
}

}  // namespace

namespace {

// Not held, the clock follows the system and the toolkit's message loop
// wakes the timers.
TEST(ViewClock, RealTimeTimersFireFromTheMessageLoop)
{
    std::vector<double> log;
    Recorder r(&log);
    // Read before the timer starts, so the first due time cannot be earlier than this plus 5. Real
    // calls may come late, hence lower bounds and no exact times.
    double t0 = viewclock_now();
    r.startTimer(5);
    ASSERT_TRUE(pump_until([&] { return log.size() >= 2; }));
    r.stopTimer();
    EXPECT_GE(log[0], t0 + 5);
    EXPECT_GE(log[1], t0 + 10);  // periods count from due times, not from late calls
}

}  // namespace
