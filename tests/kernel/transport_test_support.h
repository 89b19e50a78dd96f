// transport_test_support.h: what the transport tests share. A headless loop
// that drives the global scheduler at simulated times in 1 ms steps, the
// global transport put back to a known state (stopped at tick 0, 120 bpm,
// 4/4, origin at bar 1 beat 1), and an owner class whose time values record
// every call of their task.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <vector>

#include "kernel/scheduler_internal.h"
#include "kernel/transport_internal.h"
#include "kiv/kernel.h"
#include "support/atom_builders.h"

// A call of an owner's task: the transport position and the scheduler time.
struct TaskCall {
    double ticks;
    double ms;
};

struct TimeOwner {
    t_object ob;
    void* obex;
    t_timeobject* interval;
    t_timeobject* quantize;
    std::vector<TaskCall>* calls;
    long reschedules;
};

inline void time_owner_task(TimeOwner* x, long)
{
    if (x->calls)
        x->calls->push_back({itm_getticks(time_getitm(x->interval)), itm_gettime()});
}

inline void time_owner_reschedule(TimeOwner* x, t_timeobject*) { x->reschedules++; }

inline void* time_owner_construct(void) { return nullptr; }

inline void time_owner_free(TimeOwner* x)
{
    if (x->interval)
        object_free(x->interval);
    if (x->quantize)
        object_free(x->quantize);
}

// One class per flag set, since the attributes a class gets follow the flags.
inline t_class* time_owner_class(long flags)
{
    static std::vector<std::pair<long, t_class*>> made;
    for (auto& m : made)
        if (m.first == flags)
            return m.second;
    char name[64];
    snprintf(name, sizeof name, "transport_test_owner_%lx", flags);
    t_class* c = class_new(name, (method)time_owner_construct, (method)time_owner_free,
                           sizeof(TimeOwner), 0L, 0);
    class_obexoffset_set(c, offsetof(TimeOwner, obex));
    class_addmethod(c, (method)time_owner_reschedule, "reschedule", A_CANT, 0);
    class_time_addattr(c, "interval", "Interval", flags);
    class_time_addattr(c, "quantize", "Quantize", TIME_FLAGS_TICKSONLY);
    class_register(gensym("nobox"), c);
    made.push_back({flags, c});
    return c;
}

// An owner with an "interval" time object of the flags (and a tempo-relative
// "quantize"), the task recording into calls.
inline TimeOwner* time_owner_new(long flags, std::vector<TaskCall>* calls)
{
    TimeOwner* x = (TimeOwner*)object_alloc(time_owner_class(flags));
    x->calls = calls;
    x->reschedules = 0;
    x->interval = time_new((t_object*)x, gensym("interval"), (method)time_owner_task, flags);
    x->quantize = time_new((t_object*)x, gensym("quantize"), nullptr, TIME_FLAGS_TICKSONLY);
    return x;
}

inline void time_set(t_timeobject* t, std::vector<t_atom> atoms)
{
    time_setvalue(t, nullptr, (long)atoms.size(), atoms.data());
}

class TransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        x = itm_getglobal();
        ASSERT_NE(x, nullptr);
        sched = (t_object*)g_global_scheduler;
        now = 0.0;
        scheduler_settime(nullptr, now);
        itm_pause(x);
        object_attr_setfloat(x, gensym("tempo"), 120.0);
        itm_settimesignature(x, 4, 4);
        itm_seek(x, itm_getticks(x), 0.0, 0);
        x->originpos = 0.0;
        x->originbar = x->originbeat = 1;
        x->originunits = 0.0;
        x->timesigchanged = 0;
        x->resetbarcount = 0;
    }
    // Runs the global scheduler up to the time, a step at a time.
    void advance(double ms, double step = 1.0)
    {
        double end = now + ms;
        while (now < end) {
            now += step;
            scheduler_run(sched, now);
        }
    }
    // Runs until the transport reaches the position (or a minute passes).
    void advance_to_ticks(double ticks)
    {
        for (int i = 0; i < 60000 && itm_getticks(x) < ticks; i++)
            advance(1.0);
    }
    t_itm* x = nullptr;
    t_object* sched = nullptr;
    double now = 0.0;
};

// A transport clock whose function records the position it reads.
struct Probe {
    t_itmclock* clock = nullptr;
    t_itm* itm = nullptr;
    std::vector<TaskCall> calls;
};

inline void probe_fire(Probe* p) { p->calls.push_back({itm_getticks(p->itm), itm_gettime()}); }

inline t_itmclock* probe_clock(Probe* p, t_itm* x, long permanent = 0)
{
    p->itm = x;
    p->clock = itmclock_new(p, nullptr, (method)probe_fire, nullptr, permanent);
    return p->clock;
}
