// setclock.cpp: named user clocks. A setclock has a time of its own, moved by
// numbers or by a rule, and a time-ordered list of kernel clocks that fire
// when that time passes theirs. Boxes sharing a name share one clock: the
// first is the master, the others pass their messages on to it.

#include "kiv/setclock.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "builtins/setclock_internal.h"
#include "kernel/old_classes_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"
#include "kiv/kernel.h"

namespace {

constexpr long kAssistInlet = 1;
constexpr size_t kAssistSize = 512;

enum { kModeNone, kModePass, kModeAdd, kModeExt, kModeInterp, kModeMul, kModeSmpte };

// ob stays first, since the code casts between t_object* and t_setclock*. A shadow, meaning a box
// with master set, keeps mode kModeNone and an empty queue; its messages act on the master.
struct t_setclock {
    t_object ob;
    // Made in setclock_setup, so it is null in a shadow. In the periodic modes it runs
    // setclock_tick once per interval.
    void* updateclock;
    // Pending clocks, earliest c_time first, linked through c_next. They belong to whoever made
    // them.
    t_clock* queue;
    t_symbol* name;
    long mode;
    double clocktime;
    double lastupdate;
    // Divides the interval in mul mode: an interval of 5 and a factor of 2 move the clock 2.5 per
    // tick.
    double factor;
    double interval;
    double increment;
    // The running time of interp mode, in units of 1/1024.
    double accum;
    double target;
    double base;
    // The setclock whose time drives updateclock, or null for the scheduler.
    t_setclock* timebase;
    t_setclock* nextclock;
    t_setclock* master;
    t_symbol* modename;
    void* out;
    // The external time of ext and smpte: nothing sets it yet.
    double exttime;
};

t_messlist* s_setclock_class = nullptr;
t_setclock* s_setclocks = nullptr;   // every setclock object, newest first

double scheduler_now()
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

// The live setclock a caller names, or null (the scheduler). A shadow acts
// through its master.
t_setclock* setclock_resolve(t_object* x)
{
    if (!x || !scheduler_isobject(x) || !s_setclock_class ||
        object_class(x) != (t_class*)s_setclock_class[0].sel)
        return nullptr;
    auto* s = (t_setclock*)x;
    return s->master ? s->master : s;
}

t_clock* valid_clock(void* c)
{
    if (!scheduler_isobject(c) || object_class(c) != clock_class())
        return nullptr;
    return (t_clock*)c;
}

// The modes that move by themselves: each tick arms the next one. In pass and add, time moves only
// when a message changes it.
bool periodic(long mode)
{
    return mode == kModeExt || mode == kModeInterp || mode == kModeMul || mode == kModeSmpte;
}

long mode_from(t_symbol* s)
{
    // No mode name means pass. An unknown one gives kModeNone, in which the clock ignores numbers,
    // set and bang.
    if (!s || !s->name[0])
        return kModePass;
    static const struct {
        const char* name;
        long mode;
    } kModes[] = {{"pass", kModePass}, {"add", kModeAdd},   {"ext", kModeExt},
                  {"interp", kModeInterp}, {"mul", kModeMul}, {"smpte", kModeSmpte}};
    for (const auto& m : kModes)
        if (!strcmp(s->name, m.name))
            return m.mode;
    error("setclock: no mode %s", s->name);
    return kModeNone;
}

// Runs every pending clock due at or before t, each seeing its own time.
void setclock_dequeue(t_setclock* x, double t)
{
    double before = x->clocktime;
    // As many as one scheduler pass runs: a clock that sets itself again for
    // a time already due waits for the next update instead of looping here.
    t_atom_long limit = sched_getpollthrottle();
    for (t_atom_long n = 0; n < limit && x->queue && x->queue->c_time <= t; n++) {
        // The clock is unlinked before it runs, so its function can set it again like any idle
        // clock.
        t_clock* c = x->queue;
        x->queue = c->c_next;
        c->c_next = nullptr;
        c->c_list = nullptr;
        // A delay set from inside the function counts from the clock's own due time, so repeats do
        // not drift. With t at 250, a clock due at 100 that sets itself 100 ahead runs at 100 and
        // 200, then stays queued for 300.
        x->clocktime = c->c_time;
        clock_execute(c);
    }
    x->clocktime = before;
}

void setclock_arm(t_setclock* x, double delay)
{
    if (x->updateclock)
        setclock_fdelay(x->timebase ? &x->timebase->ob : nullptr, x->updateclock, delay);
}

// Moves the time by the rule of the mode, then fires what has come due. In pass and add the caller
// has already changed clocktime, so only the firing is left to do.
void setclock_tick(t_setclock* x)
{
    switch (x->mode) {
    case kModeMul:
        x->clocktime += x->increment;
        x->lastupdate = scheduler_now();
        break;
    case kModeInterp: {
        x->accum += x->increment;
        // Time waits one short of the boundary until the next number arrives: a base of 1000 and a
        // target of 500 hold it at 1499.
        double limit = x->base + x->target - 1;
        x->clocktime = std::fmin(x->accum / 1024.0, limit);
        break;
    }
    case kModeExt:
    case kModeSmpte: {
        // Beyond 500 in either direction, pending clocks keep their distance: a jump from 1000 to
        // 3000 moves a clock due at 1100 to 3100. All shift by the same amount, so the queue stays
        // sorted. After a smaller step, a clock that has been passed simply comes due.
        double jump = x->exttime - x->clocktime;
        // A jump moves what is pending with it.
        if (std::fabs(jump) > 500)
            for (t_clock* c = x->queue; c; c = c->c_next)
                c->c_time = c->c_keytime = c->c_time + jump;
        x->clocktime = x->exttime;
        break;
    }
    default:
        break;
    }
    setclock_dequeue(x, x->clocktime);
    if (periodic(x->mode))
        setclock_arm(x, x->interval);
}

// Makes x the owner of its name. This runs for the first box of a name, and again for the shadow
// that takes over when the master is freed.
void setclock_setup(t_setclock* x)
{
    x->master = nullptr;
    if (!x->updateclock)
        x->updateclock = clock_new(x, (method)setclock_tick);
    x->name->thing = &x->ob;
    x->mode = mode_from(x->modename);
    double now = scheduler_now();
    switch (x->mode) {
    case kModeExt:
    case kModeSmpte:
        x->clocktime = x->lastupdate = 0;
        break;
    case kModeMul:
        x->clocktime = x->lastupdate = now;
        x->increment = x->interval / x->factor;
        x->accum = 0;
        break;
    case kModeInterp:
        x->lastupdate = now;
        break;
    default:
        break;
    }
    // The first tick is scheduled with no delay, not called from here; after that each tick arms
    // the next.
    if (periodic(x->mode))
        setclock_arm(x, 0);
}

t_setclock* target_of(t_setclock* x) { return x->master ? x->master : x; }

void setclock_float(t_setclock* x, double f)
{
    x = target_of(x);
    switch (x->mode) {
    case kModeMul:
        // The factor is a divisor, so 0 is ignored and the clock keeps its old speed.
        if (f != 0) {
            x->factor = f;
            x->increment = x->interval / f;
            x->accum = 0;
            setclock_arm(x, 0);
        }
        break;
    case kModeInterp: {
        // Finishes the span that ends here: clocks due up to one before the boundary run before
        // the new span begins.
        double boundary = x->base + x->target;
        x->clocktime = boundary - 1;
        setclock_dequeue(x, boundary - 1);
        x->clocktime = boundary;
        x->target = f;
        double now = scheduler_now();
        double d = now - x->lastupdate;
        // Two numbers at the same moment would otherwise divide by zero below.
        if (d <= 0)
            d = 1;
        // The new span is paced by how long the last one took. If 500 arrives 250 after the
        // previous number and the interval is 5, the increment is 500 * 5 * 1024 / 250 = 10240, or
        // 10 per tick, which covers the span in 50 ticks.
        x->increment = x->target * x->interval * 1024.0 / d;
        x->accum = 1024.0 * x->clocktime;
        x->lastupdate = now;
        x->base = x->clocktime;
        setclock_arm(x, 0);
        break;
    }
    case kModePass:
        x->clocktime = f;
        setclock_tick(x);
        break;
    case kModeAdd:
        x->clocktime += f;
        setclock_tick(x);
        break;
    default:
        break;
    }
}

void setclock_int(t_setclock* x, t_atom_long n) { setclock_float(x, (double)n); }

void setclock_ft1(t_setclock* x, double f)
{
    x = target_of(x);
    // An interval of 0 becomes 0.001, so that a periodic tick does not arm itself again with no
    // delay.
    x->interval = f < 0.001 ? 0.001 : f > 50000 ? 50000 : f;
    if (x->mode == kModeMul) {
        x->increment = x->interval / x->factor;
        x->accum = 0;
    }
}

void setclock_set(t_setclock* x, double f)
{
    x = target_of(x);
    if (x->mode == kModeNone)
        return;
    // In add mode too, the number given here is the new time itself, while a plain number is added
    // to it.
    if (x->mode == kModePass || x->mode == kModeAdd)
        x->clocktime = f;
    else
        x->clocktime += f;
    setclock_tick(x);
}

void setclock_bang(t_setclock* x)
{
    t_setclock* m = target_of(x);
    if (m->mode == kModeNone)
        return;
    // The time is the master's, but it leaves through the outlet of the box that got the bang.
    outlet_float(x->out, m->clocktime);
}

void setclock_clock(t_setclock* x, t_symbol* s)
{
    // This does not pass to the master. A shadow has mode kModeNone and stops here, so only the
    // owner of the name can change its time source.
    if (x->mode == kModeNone)
        return;
    t_setclock* base = nullptr;
    if (s && s->name[0]) {
        base = setclock_resolve(s->thing);
        // A clock driven by its own time would never move.
        if (!base || base == x) {
            object_error(&x->ob, "%s not a setclock", s->name);
            return;
        }
    }
    x->timebase = base;
    if (periodic(x->mode)) {
        // The update clock may be waiting in the old base's queue, so it is taken off and armed
        // again under the new one. An empty name goes back to the scheduler.
        setclock_unset(nullptr, x->updateclock);
        setclock_arm(x, 0);
    }
}

void setclock_reset(t_setclock* x, double f)
{
    x = target_of(x);
    if (x->mode != kModeInterp)
        return;
    x->base = x->clocktime = x->lastupdate = f;
    // accum has to follow, because the next tick computes the time from it: a reset to 200 stores
    // 204800.
    x->accum = 1024.0 * f;
}

void setclock_dblclick(t_setclock* x)
{
    t_setclock* m = target_of(x);
    post("setclock %s at %.4f:", m->name ? m->name->name : "", m->clocktime);
    long i = 0;
    for (t_clock* c = m->queue; c; c = c->c_next, i++) {
        // c_arg need not be an object, so its class name is asked for only after the check.
        t_symbol* owner = c->c_arg && scheduler_isobject(c->c_arg) ? object_classname(c->c_arg) : nullptr;
        post(" %ld time %.4f fun %lx owner %s", i, c->c_time, (unsigned long)(uintptr_t)c->c_fn,
             owner ? owner->name : "");
    }
}

void setclock_assist(t_setclock*, void*, long message, long index, char* dest)
{
    if (!dest)
        return;
    const char* text = message == kAssistInlet
                           ? (index == 0 ? " Time Values or Adjustments" : " Time Update Interval")
                           : " Current Time of Clock (bang Message)";
    snprintf(dest, kAssistSize, "%s", text);
}

// No setclock or clock that outlives x may go on pointing to it, so its queue, update clock, name,
// shadows, dependents and list link are dealt with in turn.
void setclock_free(t_setclock* x)
{
    // What is pending is dropped, never run.
    while (t_clock* c = x->queue) {
        x->queue = c->c_next;
        c->c_next = nullptr;
        c->c_list = nullptr;
    }
    if (x->updateclock) {
        clock_unset(x->updateclock);
        freeobject((t_object*)x->updateclock);
        x->updateclock = nullptr;
    }
    // False for a box whose name was already held by some other object; that binding must be left
    // alone.
    bool was_master = !x->master && x->name && x->name->thing == &x->ob;
    t_setclock* heir = nullptr;
    if (was_master) {
        for (t_setclock* s = s_setclocks; s; s = s->nextclock) {
            if (s == x || s->master != x)
                continue;
            // The list runs newest first, so the newest shadow takes over. It starts with its own
            // mode and factor, and the remaining shadows are pointed at it.
            if (!heir) {
                heir = s;
                setclock_setup(s);
            } else {
                s->master = heir;
            }
        }
        if (!heir)
            x->name->thing = nullptr;
    }
    // Clocks driven by this one's time go back to the scheduler.
    for (t_setclock* s = s_setclocks; s; s = s->nextclock) {
        if (s != x && s->timebase == x) {
            // The update clock of s was dropped with x's queue above, so a periodic clock would
            // stand still unless armed again.
            s->timebase = nullptr;
            if (periodic(s->mode))
                setclock_arm(s, 0);
        }
    }
    for (t_setclock** link = &s_setclocks; *link; link = &(*link)->nextclock) {
        if (*link == x) {
            *link = x->nextclock;
            break;
        }
    }
}

// The A_CANT entries are for calls from code and cannot be typed as messages by a user.
void c_setclock(void*)
{
    c_new(gensym("setclock"), (method)setclock_free, (long)sizeof(t_setclock), 0, 0);
    c_addmess((method)setclock_int, gensym("int"), A_LONG, 0);
    c_addmess((method)setclock_float, gensym("float"), A_FLOAT, 0);
    c_addmess((method)setclock_ft1, gensym("ft1"), A_FLOAT, 0);
    c_addmess((method)setclock_set, gensym("set"), A_FLOAT, 0);
    c_addmess((method)setclock_bang, gensym("bang"), A_NOTHING);
    c_addmess((method)setclock_clock, gensym("clock"), A_DEFSYM, 0);
    c_addmess((method)setclock_reset, gensym("reset"), A_DEFFLOAT, 0);
    c_addmess((method)setclock_dblclick, gensym("dblclick"), A_CANT, 0);
    c_addmess((method)setclock_fdelay, gensym("fdelay"), A_CANT, 0);
    c_addmess((method)setclock_delay, gensym("delay"), A_CANT, 0);
    c_addmess((method)setclock_unset, gensym("unset"), A_CANT, 0);
    c_addmess((method)setclock_assist, gensym("assist"), A_CANT, 0);
    c_addmess((method)stdinletinfo, gensym("inletinfo"), A_CANT, 0);
}

t_setclock* setclock_alloc()
{
    static std::once_flag built;
    t_setclock* x = nullptr;
    // The first object is made inside call_once, so other threads wait until the class is built.
    // Later calls find x still null and make their object below.
    std::call_once(built, [&x] { x = (t_setclock*)box_obj_new(&s_setclock_class, (method)c_setclock); });
    if (!x)
        x = (t_setclock*)box_obj_new(&s_setclock_class, (method)c_setclock);
    return x;
}

}  // namespace

extern "C" void* setclock_new(t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || !av || av[0].type != A_SYM || !av[0].value.w_sym) {
        error("setclock: bad arguments");
        return nullptr;
    }
    t_setclock* x = setclock_alloc();
    if (!x)
        return nullptr;
    x->name = av[0].value.w_sym;
    x->modename = ac > 1 && av[1].type == A_SYM ? av[1].value.w_sym : gensym("");
    double factor = 1;
    if (ac > 2 && (av[2].type == A_LONG || av[2].type == A_FLOAT))
        factor = av[2].type == A_LONG ? (double)av[2].value.w_long : av[2].value.w_float;
    // The interval is divided by this, so 0 becomes 1, as does a value that is not finite.
    x->factor = factor == 0 || !std::isfinite(factor) ? 1 : factor;
    x->interval = 5;
    x->updateclock = nullptr;
    x->queue = nullptr;
    x->mode = kModeNone;
    x->clocktime = x->lastupdate = x->increment = x->accum = x->target = x->base = 0;
    x->timebase = x->master = nullptr;
    x->exttime = 0;
    floatin(x, 1);
    x->out = floatout(x);
    x->nextclock = s_setclocks;
    s_setclocks = x;
    // A free name makes this box the master, and a name held by a setclock makes it a shadow. If
    // something else holds the name, the box is still returned, but without a mode it does not
    // run.
    t_object* holder = x->name->thing;
    if (!holder) {
        setclock_setup(x);
    } else if (t_setclock* m = setclock_resolve(holder)) {
        x->master = m;
    } else {
        error("%s in use", x->name->name);
    }
    return x;
}

// ---- scheduling on a setclock ----

extern "C" KIV_API void setclock_fdelay(t_object* sc, void* clock, double delay)
{
    t_setclock* x = setclock_resolve(sc);
    // Without a setclock to act on, the delay goes to the scheduler itself.
    if (!x) {
        clock_fdelay(clock, delay);
        return;
    }
    t_clock* c = valid_clock(clock);
    if (!c)
        return;
    // A clock waits in one list at a time, so setting a pending clock moves it.
    if (c->c_list)
        clock_unset(c);
    // A time that is not a number would never come due and hold up the rest.
    if (!std::isfinite(delay))
        delay = 0;
    double time = x->clocktime + delay;
    // Equal times are passed over, so clocks due together run in the order they were set: with 10,
    // 20 and 30 queued, a new 20 goes just before the 30.
    t_clock** link = &x->queue;
    while (*link && (*link)->c_time <= time)
        link = &(*link)->c_next;
    c->c_time = c->c_keytime = time;
    c->c_next = *link;
    *link = c;
    // Marks the clock as pending, which the test above relies on the next time it is set.
    c->c_list = &x->queue;
}

extern "C" KIV_API void setclock_delay(t_object* x, void* clock, t_atom_long delay)
{
    setclock_fdelay(x, clock, (double)delay);
}

extern "C" KIV_API void setclock_unset(t_object*, void* clock) { clock_unset(clock); }

extern "C" KIV_API double setclock_fgettime(t_object* sc)
{
    t_setclock* x = setclock_resolve(sc);
    if (!x)
        return scheduler_now();
    // While setclock_dequeue runs a clock, clocktime holds that clock's due time, so its function
    // reads this and not the time being caught up to.
    switch (x->mode) {
    case kModePass:
    case kModeAdd:
    case kModeMul:
        return x->clocktime;
    case kModeExt:
    case kModeSmpte:
        return x->exttime;
    default:
        return scheduler_now();
    }
}

extern "C" KIV_API t_atom_long setclock_gettime(t_object* x)
{
    double t = setclock_fgettime(x);
    // A time beyond the integer range is not a time a clock can be set to.
    if (!std::isfinite(t) || std::fabs(t) > 9.0e15)
        return 0;
    // The cast cuts the fraction off toward zero: 12.9 gives 12.
    return (t_atom_long)t;
}

extern "C" KIV_API double setclock_getftime(t_object* x, double* time)
{
    double t = setclock_fgettime(x);
    if (time)
        *time = t;
    return t;
}
