// view_clock.h: the one clock every view timer and animation runs on.
//
// Views schedule scroll animation, tinges, tooltips, auto-scroll, bubble
// fades and the rest through `ViewTimer`s and `ViewAnimator`, never through
// juce::Timer or juce::ComponentAnimator directly: those read the real
// millisecond counter, and tests must be able to stop time and step it.
// Everything here runs on the main thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

extern "C" {

// Milliseconds on the view clock: the monotonic system clock, or the test's
// time while a test holds the clock.
double viewclock_now(void);

// Test only: on, the clock stands at its present value and moves only by
// `viewclock_test_step`; off, it follows the system clock again. No message,
// attribute, preference, file or export reaches these.
void viewclock_test_hold(long on);
// Advances the held clock by `ms`, firing every timer that falls due on the
// way, in time order, each with the clock set to its due time.
void viewclock_test_step(double ms);
// Timers running now: lets tests see that nothing is left ticking.
long viewclock_test_activetimers(void);

}  // extern "C"

// A timer on the view clock, used like juce::Timer. Repeats every interval
// until stopped; missed periods while the main thread was busy are skipped,
// not fired in a burst.
class ViewTimer {
public:
    ViewTimer() = default;
    ViewTimer(const ViewTimer&) = delete;
    ViewTimer& operator=(const ViewTimer&) = delete;
    virtual ~ViewTimer();

    virtual void timerCallback() = 0;

    // (Re)starts: the first call comes `intervalMs` from now (at least 1 ms).
    void startTimer(int intervalMs);
    void stopTimer();
    bool isTimerRunning() const { return running_; }
    int getTimerInterval() const { return running_ ? interval_ : 0; }

private:
    friend struct ViewClockRegistry;
    bool running_ = false;
    int interval_ = 0;
    double due_ = 0;
};

// A timer that calls a function: for owners that are not timers themselves.
class ViewCallbackTimer : public ViewTimer {
public:
    explicit ViewCallbackTimer(std::function<void()> fn) : fn_(std::move(fn)) {}
    void timerCallback() override
    {
        if (fn_)
            fn_();
    }

private:
    std::function<void()> fn_;
};
