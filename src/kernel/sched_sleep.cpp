// sched_sleep.cpp: what lets the main thread's tick sleep while nothing is
// due: the time its next work falls due, the wake that work arriving on any
// thread sends it, and the scheduler times read while no poll keeps them.
//
// Whoever sleeps raises its flag first and then looks at its work again;
// whoever brings work makes it visible (under its lock) first and then looks
// at the flag. So either the sleeper sees the work or the bringer sees the
// flag and wakes it.

#include "kernel/sched_internal.h"

#include <cmath>
#include <mutex>

#include "kernel/app_hooks.h"
#include "kernel/memory_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/scheduler_internal.h"
#include "kiv/critical.h"

namespace {

std::atomic<void (*)(void)> s_mainwake{nullptr};
std::atomic<bool> s_main_asleep{false};
// No poll has set the global scheduler's time since its poller went to sleep,
// nor a tick the main-thread scheduler's: their times are read from the
// timer time meanwhile, as the polls and ticks that did not run would have
// set them.
std::atomic<bool> s_global_unpolled{false};
std::atomic<bool> s_mainsched_unticked{false};
// A MIDI packet arrived, or the last poll met its throttle: the poller keeps
// polling.
std::atomic<bool> s_poll_more{false};

// The ticks that did not run while the tick slept are counted as their
// periods pass, so the tick's serial number moves on as it always did:
// objects that do a thing once per tick still do it once per period. Written
// under the writers' lock by the thread that puts the tick to sleep or wakes
// it, read anywhere without it (a version odd while it is written).
std::mutex s_skip_writers;
std::atomic<unsigned long> s_skip_version{0};
std::atomic<long> s_skipped{0};
std::atomic<double> s_slept_from{-1.0};  // host ms; below 0 while awake
std::atomic<double> s_slept_period{1.0};

void skip_begin(double period)
{
    std::lock_guard<std::mutex> lock(s_skip_writers);
    s_skip_version.fetch_add(1);
    s_slept_period.store(period > 0 ? period : 1.0);
    s_slept_from.store(systimer_gettime());
    s_skip_version.fetch_add(1);
}

long skipped_since(double from, double period)
{
    return from < 0 ? 0 : (long)std::floor((systimer_gettime() - from) / period);
}

void skip_end()
{
    std::lock_guard<std::mutex> lock(s_skip_writers);
    s_skip_version.fetch_add(1);
    const double from = s_slept_from.load();
    s_skipped.store(s_skipped.load() + skipped_since(from, s_slept_period.load()));
    s_slept_from.store(-1.0);
    s_skip_version.fetch_add(1);
}

// Takes the tick out of its sleep: the one caller whose exchange finds it
// asleep counts the ticks it skipped.
bool main_take_awake()
{
    if (!s_main_asleep.exchange(false))
        return false;
    skip_end();
    return true;
}

bool overdrive_on() { return app_hooks::g_kiv_overdrive().load() != 0; }

// The head of a scheduler's timed list: its time as the given field, or
// nothing; whether it has every-time clocks.
struct ListHead {
    bool any = false;
    bool everytime = false;
    double key = 0.0;
    double time = 0.0;
};

ListHead list_head(t_scheduler* s)
{
    ListHead h;
    if (!s)
        return h;
    critical_enter(s->s_clock_critical);
    if (t_clock* c = s->s_clocks) {
        h.any = true;
        h.key = c->c_keytime;
        h.time = c->c_time;
    }
    h.everytime = s->s_everytime != nullptr;
    critical_exit(s->s_clock_critical);
    return h;
}

}  // namespace

extern "C" void sched_setmainwake(void (*wake)(void)) { s_mainwake.store(wake); }

extern "C" void sched_wakemain(void)
{
    if (s_main_asleep.load() && main_take_awake()) {
        if (void (*wake)(void) = s_mainwake.load())
            wake();
    }
}

extern "C" long sched_main_ticksskipped(void)
{
    for (;;) {
        const unsigned long version = s_skip_version.load();
        const long skipped = s_skipped.load();
        const double from = s_slept_from.load();
        const double period = s_slept_period.load();
        if (!(version & 1) && version == s_skip_version.load())
            return skipped + skipped_since(from, period);
    }
}

extern "C" void sched_clockset(t_scheduler* s)
{
    if (!s)
        return;
    if (s == g_global_scheduler && overdrive_on())
        systimer_clockset();
    else if (s == g_global_scheduler || s == scheduler_mainthread())
        sched_wakemain();
}

extern "C" void sched_midiarrived(void)
{
    s_poll_more.store(true);
    if (overdrive_on())
        systimer_clockset();
    else
        sched_wakemain();
}

extern "C" void sched_pollbegins(void)
{
    s_poll_more.store(false);
    s_global_unpolled.store(false);
}

extern "C" void sched_globaltimeset(void) { s_global_unpolled.store(false); }

extern "C" void sched_pollfull(void) { s_poll_more.store(true); }

extern "C" long sched_polling_continues(void) { return s_poll_more.load() ? 1 : 0; }

extern "C" void sched_pollersleeps(void) { s_global_unpolled.store(true); }

extern "C" void sched_mainticked(void) { s_mainsched_unticked.store(false); }

extern "C" double sched_globaltime(t_scheduler* g)
{
    if (s_global_unpolled.load())
        return systimer_gettimertime();
    return g->s_time.load();
}

extern "C" long sched_mainsched_unticked(void) { return s_mainsched_unticked.load() ? 1 : 0; }

extern "C" double sched_main_nextdue(double period)
{
    const double now = systimer_gettime();
    if (qelem_queue_count() > 0 || g_msg_debug.intraceloop.load())
        return now;
    double due = utils_nextdue(now);
    if (!overdrive_on()) {
        if (s_poll_more.load())
            return now;
        ListHead g = list_head(g_global_scheduler);
        if (g.everytime)
            return now;
        if (g.any)
            due = std::fmin(due, systimer_hostfortime(g.key));
    }
    // The main-thread scheduler runs at the global time its tick finds, which
    // the poll of the tick before set: one period after the poll that
    // reaches a clock's time.
    ListHead m = list_head(scheduler_mainthread());
    if (m.any)
        due = std::fmin(due, systimer_hostfortime(m.time) + period);
    return std::fmin(due, sysqelem_nextdue());
}

extern "C" long sched_main_sleep(double until, double period)
{
    if (!overdrive_on())
        s_global_unpolled.store(true);
    s_mainsched_unticked.store(true);
    skip_begin(period);
    s_main_asleep.store(true);
    if (sched_main_nextdue(period) >= until)
        return 1;
    // Work came meanwhile: unless its bringer woke the timer already, the
    // caller keeps its period.
    main_take_awake();
    return 0;
}

extern "C" void sched_main_woke(void)
{
    if (s_main_asleep.load())
        main_take_awake();
}

extern "C" long sched_main_asleep(void) { return s_main_asleep.load() ? 1 : 0; }
