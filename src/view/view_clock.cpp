// view_clock.cpp: the view clock, its timers and the one toolkit timer that
// drives them in real time.
#include "view/view_clock.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// The library exports its own `clock_gettime` (the scheduler's time), so the
// system's monotonic clock is read through the standard library.
double system_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool s_held = false;
double s_heldtime = 0;

}  // namespace

// The running timers and the toolkit timer that wakes for the earliest one.
// Callbacks may start, stop or delete any timer, so every firing looks the
// list up afresh.
struct ViewClockRegistry : juce::Timer {
    std::vector<ViewTimer*> running;
    bool firing = false;

    static double& due(ViewTimer* t) { return t->due_; }

    static ViewClockRegistry& get()
    {
        static ViewClockRegistry* r = new ViewClockRegistry;  // lives to exit
        return *r;
    }

    void add(ViewTimer* t)
    {
        if (std::find(running.begin(), running.end(), t) == running.end())
            running.push_back(t);
        rearm();
    }

    void remove(ViewTimer* t)
    {
        auto it = std::find(running.begin(), running.end(), t);
        if (it != running.end())
            running.erase(it);
        if (running.empty())
            stopTimer();
    }

    ViewTimer* earliest_due_by(double limit)
    {
        ViewTimer* best = nullptr;
        for (ViewTimer* t : running)
            if (t->due_ <= limit && (!best || t->due_ < best->due_))
                best = t;
        return best;
    }

    // Fires one timer: its next period is counted from its due time, or from
    // now when the main thread fell behind by more than a period.
    static void fire(ViewTimer* t, double now)
    {
        double next = t->due_ + t->interval_;
        t->due_ = next > now ? next : now + t->interval_;
        t->timerCallback();
    }

    void fire_due()
    {
        if (firing)
            return;
        firing = true;
        double now = viewclock_now();
        // A callback that restarts itself at an interval shorter than the
        // time it takes could keep this loop going: fire each timer once.
        std::vector<ViewTimer*> done;
        while (ViewTimer* t = earliest_due_by(now)) {
            if (std::find(done.begin(), done.end(), t) != done.end())
                break;
            done.push_back(t);
            fire(t, now);
        }
        firing = false;
    }

    // The toolkit timer sleeps until the earliest due time; a held clock
    // needs no toolkit timer at all.
    void rearm()
    {
        if (s_held || running.empty()) {
            stopTimer();
            return;
        }
        double first = running.front()->due_;
        for (ViewTimer* t : running)
            first = std::min(first, t->due_);
        int wait = (int)std::max(1.0, std::min(first - system_ms(), 1.0e6));
        startTimer(wait);
    }

    void timerCallback() override
    {
        fire_due();
        rearm();
    }
};

ViewTimer::~ViewTimer()
{
    stopTimer();
}

void ViewTimer::startTimer(int intervalMs)
{
    interval_ = std::max(1, intervalMs);
    due_ = viewclock_now() + interval_;
    running_ = true;
    ViewClockRegistry::get().add(this);
}

void ViewTimer::stopTimer()
{
    if (!running_)
        return;
    running_ = false;
    ViewClockRegistry::get().remove(this);
}

extern "C" double viewclock_now(void)
{
    return s_held ? s_heldtime : system_ms();
}

extern "C" void viewclock_test_hold(long on)
{
    if ((on != 0) == s_held)
        return;
    if (on) {
        s_heldtime = system_ms();
        s_held = true;
    } else {
        // Due times were counted on the held clock: move them onto the
        // system clock by the same distance from now.
        double shift = system_ms() - s_heldtime;
        s_held = false;
        for (ViewTimer* t : ViewClockRegistry::get().running)
            ViewClockRegistry::due(t) += shift;
    }
    ViewClockRegistry::get().rearm();
}

extern "C" void viewclock_test_step(double ms)
{
    if (!s_held || !(ms >= 0))
        return;
    ViewClockRegistry& r = ViewClockRegistry::get();
    double target = s_heldtime + ms;
    while (ViewTimer* t = r.earliest_due_by(target)) {
        s_heldtime = std::max(s_heldtime, ViewClockRegistry::due(t));
        ViewClockRegistry::fire(t, s_heldtime);
    }
    s_heldtime = target;
}

extern "C" long viewclock_test_activetimers(void)
{
    return (long)ViewClockRegistry::get().running.size();
}
