// param_delivery.cpp: values between the owner and the host. Outward, the
// owner's valueof setter turns its value into an automation value; inward,
// ticks advance automation and modulation ramps, apply the modulation mode,
// hold deliveries to the speed limit, move them to the main thread when
// asked, and write the real value into the owner. Ticks come from scheduler
// and host threads: the ramp state changes under the companion's lock, and
// every field a tick reads is atomic. Nothing that is not a finite number
// reaches an owner.

#include <cmath>

#include "kernel/scheduler_internal.h"
#include "params/params_internal.h"

namespace {

const ParamSyms& S() { return param_syms(); }

bool is_number(const t_atom* a) { return a && (a->type == A_LONG || a->type == A_FLOAT); }

// Rests on the numbering of the types: those up to Enum have a linear value and a range, and those
// above it are handed on as atoms.
bool valueish(int32_t type) { return type <= PARAM_TYPE_ENUM; }

double clipped(double v, double lo, double hi)
{
    if (v > hi)
        v = hi;
    // Written as a negation so that NaN, which fails every comparison, ends at the low end.
    if (!(v > lo))
        v = lo;
    return v;
}

// One ramp step; true when the ramp ran. An immediate change (no time
// left) adds its whole difference. A tick no later than the last step adds
// nothing to a ramp under way, and the ramp's time only moves forward:
// ticks from the scheduler and the host may come out of order, and would
// otherwise add a per-millisecond rate as a whole step or count time twice.
bool advance(std::atomic<double>& value, std::atomic<double>& rate, std::atomic<double>& time,
             std::atomic<double>& remaining, double now)
{
    // A rate of 0 means that no ramp is running. Otherwise the remaining time tells how to read
    // it: with time left it is the change per millisecond, without it the whole difference still
    // to add.
    double r = rate.load();
    if (r == 0)
        return false;
    double dt = now - time.load();
    double left = remaining.load();
    if (!(left > 0)) {
        value = value.load() + r;
        remaining = 0.0;
        rate = 0.0;
        if (dt > 0)
            time = now;
        return true;
    }
    if (!(dt > 0))
        return true;
    // The step never runs past the end of the ramp. At 0.5 per millisecond with 10 ms left, a tick
    // 14 ms later adds 5 and not 7.
    double step = dt < left ? dt : left;
    value = value.load() + r * step;
    left -= step;
    remaining = left;
    time = now;
    // Clearing the rate ends the ramp, while this last step still reports true so that its value
    // gets delivered.
    if (left <= 0)
        rate = 0.0;
    return true;
}

// The owner's real value as a double; false when it gives none.
bool owner_value(t_object* owner, t_param_object* x, double* v)
{
    long ac = 0;
    t_atom* av = nullptr;
    bool got = !object_getvalueof_ext(owner, &ac, &av, x) && ac > 0 && av && is_number(av);
    if (got)
        *v = atom_getfloat(av);
    // The array is freed whether or not a number was found; v is written only on success.
    if (av)
        sysmem_freeptr(av);
    return got;
}

// Reads through the valueof attribute and not from the owner directly, and gives 0 when there is
// no value.
double read_back(t_object* owner)
{
    long ac = 0;
    t_atom* av = nullptr;
    double v = 0;
    if (!object_attr_getvalueof(owner, S().valueof, &ac, &av) && ac > 0 && av)
        v = atom_getfloat(av);
    if (av)
        sysmem_freeptr(av);
    return v;
}

// The stored value is linear already, so no curve is undone here.
double distance_of_lval(t_param_object* x)
{
    double lo = param_object_low(x), hi = param_object_high(x);
    return hi > lo ? (x->parameter_lval.load() - lo) / (hi - lo) : 0.0;
}

// Holds the notification flags for the length of a call and clears them on every way out. They are
// set to 0 and not to their former state, so with two nested holders the inner one ends both.
// setvalueof therefore has nothing left to do once value_set returns.
struct Quiet {
    t_param_object* x;
    Quiet(t_param_object* x, long notify, bool quiet) : x(x)
    {
        x->notify_change = (char)(notify != 0);
        if (quiet)
            x->no_notify = 1;
    }
    ~Quiet()
    {
        x->notify_change = 0;
        x->no_notify = 0;
    }
};

}  // namespace

extern "C" double param_object_now(t_param_object* x)
{
    double t = 0;
    object_getftime((t_object*)x, &t);
    return t;
}

// ---- the value attribute ----

extern "C" t_kiv_err object_valueof_get(t_object* owner, t_object* attr, long* ac, t_atom** av)
{
    if (!ac || !av || !attr)
        return 0;
    t_param_object* x = param_object_of(owner);
    // An owner without a companion, or with a type above Enum, answers with its own atoms
    // unchanged.
    if (!x || !valueish(x->parameter_type.load()))
        return object_getvalueof_ext(owner, ac, av, x);
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return -1;
    double v = 0;
    // While no_notify is set the owner has not been given the new number, so the held one answers
    // in its place.
    if (x->no_notify.load())
        v = x->held_value.load();
    else if (!owner_value(owner, x, &v))
        v = 0;
    int32_t type = x->parameter_type.load();
    // Whole-number types round down: 2.7 reads as 2 and -0.5 as -1.
    if (type == PARAM_TYPE_INT || type == PARAM_TYPE_ENUM)
        v = std::floor(v);
    atom_setfloat(*av, v);
    *ac = 1;
    return 0;
}

extern "C" t_kiv_err object_valueof_set(t_object* owner, t_object*, long ac, t_atom* av)
{
    t_param_object* x = param_object_of(owner);
    if (!x || ac < 1 || !av)
        return 0;
    // The state breaks the loop between attribute and owner. A plain set arrives in state 0 and
    // goes through the automation value in state 1. The tick that follows writes the attribute
    // again in state 2, and only then is the owner written, in state 3. A set that the owner makes
    // while it is being written returns here at once.
    long state = param_get_setting_state(x);
    if (state == 3)
        return 0;
    int32_t type = x->parameter_type.load();
    if (valueish(type)) {
        if (!is_number(av))
            return 0;
        double v = atom_getfloat(av);
        if (!std::isfinite(v))
            return 0;
        if (state == 2) {
            // Kept even when the owner is about to be written, so that a quiet set can be read
            // back from here.
            x->held_value = v;
            if (!x->no_notify.load()) {
                t_atom one;
                atom_setfloat(&one, v);
                param_begin_setting_state(x, 3);
                object_setvalueof_ext(owner, 1, &one, x);
                param_end_setting_state();
            }
        } else if (state != 0) {
            return 0;
        } else {
            param_begin_setting_state(x, 1);
            // The owner speaks in real values while the automation value is linear, so the curve
            // is undone before it is handed on.
            param_object_set_automation_value(x, param_object_real2linear(x, v));
            param_end_setting_state();
        }
        param_object_parameter_setblobval(x, ac, av);
        return 0;
    }
    if (!x->registered.load())
        return 0;
    if (type == PARAM_TYPE_FILE) {
        if (av->type != A_SYM)
            return 0;
        // A File value is a single symbol; further atoms are dropped.
        ac = 1;
    }
    param_object_parameter_setblobval(x, ac, av);
    t_kiv_err result = 0;
    if (!x->no_notify.load())
        result = object_setvalueof_ext(owner, ac, av, x);
    // These types have no linear value and skip setlval with its attribute touches, so the change
    // is announced here.
    if (x->value_attribute)
        object_notify(x, S().attr_modified, x->value_attribute);
    return result;
}

// ---- the box's lock ----

extern "C" t_critical param_object_lock_enter(t_param_object* x)
{
    // Takes the scheduler's region first and the companion's lock second, and the exit releases
    // them in reverse. Code that needs both has to keep this order, or two threads could each wait
    // for the other. The region returned, null when there is none, has to go to the matching exit.
    t_object* of = x->owner ? x->owner : (t_object*)x;
    t_critical region = scheduler_get_clock_critical(scheduler_fromobject(of));
    if (region)
        critical_enter(region);
    critical_enter(x->lock);
    return region;
}

extern "C" void param_object_lock_exit(t_param_object* x, t_critical region)
{
    critical_exit(x->lock);
    if (region)
        critical_exit(region);
}

// ---- the linear value ----

extern "C" t_kiv_err param_object_parameter_lval_setter(t_param_object* x, double v)
{
    if (!x || !valueish(x->parameter_type.load()) || !x->owner || !param_value_attribute(x->owner))
        return 0;
    long state = param_get_setting_state(x);
    // In states 2 and 3 a delivery is already under way, and a second one from inside it is
    // dropped.
    if (state == 2 || state == 3 || !std::isfinite(v))
        return 0;
    double stored = param_object_parameter_do_lval_set(x, v);
    // Converts the stored value and not the input, so the owner receives the clipped and stepped
    // result.
    double real = param_object_linear2real(x, stored);
    if (!std::isfinite(real))
        return 0;
    t_atom a;
    atom_setfloat(&a, real);
    t_critical region = param_object_lock_enter(x);
    // State 2 tells object_valueof_set that this write is a delivery on its way to the owner and
    // not a new change by the owner. The write runs with both locks held.
    param_begin_setting_state(x, 2);
    object_attr_setvalueof(x->owner, S().valueof, 1, &a);
    param_end_setting_state();
    param_object_lock_exit(x, region);
    return 0;
}

extern "C" void param_object_parameter_setlval(t_param_object* x, double v)
{
    if (!x || !x->owner || !x->registered.load())
        return;
    param_object_parameter_lval_setter(x, v);
    // Touched after the write, so that whoever responds reads the new value.
    object_attr_touch(x, gensym("parameter_lval"));
    object_attr_touch(x, gensym("parameter_mval"));
}

extern "C" t_kiv_err param_object_set_automation_value(t_param_object* x, double v)
{
    if (!x || !x->owner || !std::isfinite(v))
        return 0;
    auto* hub = (t_param_hub*)object_parameter_get_hub(x->owner);
    if (!hub)
        return 0;
    // While the hub restores, a change is dropped, unless the companion accepts it or its
    // parameter_invisible is 2.
    if (param_hub_is_restoring(hub) && !x->accept_while_restoring.load() &&
        x->parameter_invisible.load() != 2)
        return 0;
    v = param_object_clip_and_step(x, v);
    double now = param_object_now(x);
    t_atom_long index = x->parameter_index.load();
    method hubset = index >= 0 ? zgetfn((t_object*)hub, gensym("setautomationvalue")) : nullptr;
    if (!hubset) {
        // Without an index or a hub method the value is set here at once. Any ramp under way is
        // cancelled in the same locked section, so a tick cannot add a step of the old ramp to the
        // new value.
        critical_enter(x->lock);
        x->parameter_automation_value = v;
        x->automation_rate = 0.0;
        x->automation_remaining = 0.0;
        // Released before the tick, which takes the scheduler's region first: holding this lock
        // across the call would reverse the order.
        critical_exit(x->lock);
        param_object_tick(x, 1, now);
    } else {
        ((t_kiv_err(*)(t_object*, t_atom_long, double, double, double, double))hubset)(
            (t_object*)hub, index, v, now, 0.0, 0.0);
        // A tick in the same millisecond as the last delivery leaves the
        // change for the hub's next tick, which only a host runs: the user's
        // change still waiting goes out now.
        param_object_tick(x, x->automation_rate.load() != 0 ? 1 : 0, now);
    }
    param_hub_create_param_automation(hub, x);
    return 0;
}

// ---- ticks ----

extern "C" t_kiv_err param_object_tick(t_param_object* x, long force, double now)
{
    // tick_finish raises setting_count while it writes, so a tick caused by that write stops here
    // and does not deliver again.
    if (!x || !x->registered.load() || x->setting_count.load() != 0 || !std::isfinite(now))
        return 0;
    t_critical region = param_object_lock_enter(x);
    double elapsed = now - x->last_delivery.load();
    if (elapsed == 0 && !force) {
        param_object_lock_exit(x, region);
        return 0;
    }
    // The clock has gone back by a millisecond or more. Starting again from 0 keeps a time in the
    // future from holding back later ticks.
    if ((t_atom_long)elapsed < 0)
        x->last_delivery = 0.0;
    // Any earlier timer is cancelled, because this tick sets a new one with the current delay if
    // it still has to wait.
    if (x->speedlim_clock)
        clock_unset(x->speedlim_clock);
    bool ran = advance(x->parameter_automation_value, x->automation_rate, x->automation_time,
                       x->automation_remaining, now);
    // The call stands to the left of the || on purpose: with ran first, a moving automation ramp
    // would keep the modulation ramp from advancing.
    ran = advance(x->parameter_modulation_value, x->modulation_rate, x->modulation_time,
                  x->modulation_remaining, now) ||
          ran;
    if (ran)
        x->change_pending = 1;
    if (!ran && !force && !x->change_pending.load()) {
        param_object_lock_exit(x, region);
        return 0;
    }
    // A quiet set passes over the speed limit and the deferral, so that its caller can read the
    // held value back as soon as the call returns.
    if (x->no_notify.load()) {
        param_object_lock_exit(x, region);
        return param_object_tick_finish(x, now);
    }
    double limit = x->parameter_speedlim.load();
    if (elapsed < limit) {
        // Waits for the rest of the interval only: with a limit of 20 ms and 5 ms gone, the clock
        // is set to 15.
        if (x->speedlim_clock)
            clock_fdelay(x->speedlim_clock, limit - elapsed);
        param_object_lock_exit(x, region);
        return 0;
    }
    // Both locks are let go first; the delivery takes them again for the attribute write itself.
    param_object_lock_exit(x, region);
    if (systhread_ismainthread() || !x->parameter_defer.load())
        return param_object_tick_finish(x, now);
    int32_t none = 0;
    // Only the thread that changes 0 to 1 queues the element. Ticks that come before it runs
    // merely move the ramps on, and deferq then delivers the latest values.
    if (x->defer_pending.compare_exchange_strong(none, 1) && x->defer_element)
        qelem_set(x->defer_element);
    return 0;
}

extern "C" t_kiv_err param_object_tick_finish(t_param_object* x, double now)
{
    if (!x)
        return 0;
    x->last_delivery = now;
    double d = x->parameter_automation_value.load();
    double lo = x->parameter_lmin.load(), hi = x->parameter_lmax.load();
    double m = x->parameter_modulation_value.load();
    double result = d;
    switch (param_object_modmode(x)) {
    case 1:
        // Scales the value between the low end and itself: a modulation of 1 leaves it, -1 gives
        // the low end and 0 the middle. With a low end of 0 and a value of 80, 0 gives 40.
        result = d * (m * 0.5 + 0.5) + lo * (0.5 - m * 0.5);
        break;
    case 2: {
        // The swing is the way to the nearer end, so modulation from -1 to 1 stays in range. At 80
        // of 0 to 100 the way is 20, and 0.5 gives 90.
        double f = d <= (lo + hi) * 0.5 ? d - lo : hi - d;
        result = clipped(d + f * m, lo, hi);
        break;
    }
    case 3:
        // The swing is half the range wherever the value stands, so it can run over and be
        // clipped: 80 of 0 to 100 with 0.5 gives 105 and ends at 100.
        result = clipped(d + (hi - lo) * 0.5 * m, lo, hi);
        break;
    case 4:
        // The modulation is an amount in linear units: 80 with 5 gives 85.
        result = clipped(d + m, lo, hi);
        break;
    default:
        break;
    }
    // A counter and not a flag, so that when two deliveries overlap, the first to end does not
    // open the way for ticks during the other.
    x->setting_count.fetch_add(1);
    if (std::isfinite(result))
        param_object_parameter_setlval(x, result);
    x->setting_count.fetch_sub(1);
    x->change_pending = 0;
    return 0;
}

// Either route ends in deferq, which delivers without testing the speed limit again.
extern "C" void param_object_slclock(t_param_object* x)
{
    if (x->parameter_defer.load() && x->defer_element)
        qelem_set(x->defer_element);
    else
        param_object_deferq(x);
}

extern "C" void param_object_deferq(t_param_object* x)
{
    param_object_tick_finish(x, param_object_now(x));
    // Lowered only while above 0, because slclock queues the element without raising the count.
    int32_t pending = x->defer_pending.load();
    while (pending > 0 && !x->defer_pending.compare_exchange_weak(pending, pending - 1)) {
    }
}

// ---- the exported value functions ----

extern "C" KIV_API t_kiv_err object_parameter_value_set(t_object* owner, long mode,
                                                        double* distance, double* real,
                                                        long notify)
{
    t_param_object* x = param_object_of(owner);
    if (!x || !param_value_attribute(owner))
        return 0;
    // Modes 0 and 3 set from the distance, 1 and 4 from the real value, and 2 only reads. Modes 3
    // and 4 do so quietly, without writing the owner.
    if (mode < 0 || mode > 4)
        return 0;
    long state = param_get_setting_state(x);
    if (state == 0) {
        t_object* device = nullptr;
        object_parameter_getplugdevice(owner, &device);
        object_parameter_navo_gesture_begin(device);
    }
    Quiet quiet(x, notify, mode == 3 || mode == 4);
    int32_t type = x->parameter_type.load();
    if (valueish(type)) {
        double value = 0;
        if (mode == 0 || mode == 3) {
            if (!distance || !std::isfinite(*distance))
                return -1;
            value = param_object_distance2real(x, *distance);
            // The owner is being written at this moment, so the call only converts between the two
            // views. The -1 tells the caller that nothing was set.
            if (state == 3) {
                if (real)
                    *real = value;
                return -1;
            }
        } else if (mode == 1 || mode == 4) {
            if (!real || !std::isfinite(*real))
                return -1;
            if (state == 3) {
                if (distance)
                    *distance = param_object_real2distance(x, *real);
                return -1;
            }
            value = *real;
        }
        if (mode != 2)
            param_object_set_automation_value(x, param_object_real2linear(x, value));
        // Both views are read after the set and show what arrived: 40 on 0 to 100 in five steps
        // comes back as 50 and 0.5. If the delivery is still waiting for the speed limit or the
        // main thread, they show the former value.
        if (real)
            *real = read_back(owner);
        if (distance)
            *distance = distance_of_lval(x);
        return 0;
    }
    // Types without a linear value have no distance to set from.
    if (mode == 0 || mode == 3)
        return -1;
    if (mode == 1 || mode == 4) {
        if (state != 3 && real && std::isfinite(*real)) {
            t_atom a;
            atom_setfloat(&a, *real);
            object_attr_setvalueof(owner, S().valueof, 1, &a);
        }
    } else if (real) {
        *real = read_back(owner);
    }
    if (distance)
        *distance = 0;
    return 0;
}

extern "C" KIV_API t_kiv_err object_parameter_value_get(t_object* owner, long which, long scale,
                                                        double* value)
{
    t_param_object* x = param_object_of(owner);
    // Leaves the caller's value untouched and still returns 0, so the caller should initialise it.
    if (!x || !param_value_attribute(owner) || !value || which == 2)
        return 0;
    // The automation value is the one before modulation; the other is the value last delivered,
    // modulation included.
    double v = which == 1 ? x->parameter_automation_value.load() : x->parameter_lval.load();
    // Scale 0 gives the distance, 2 the real value and any other the linear one. Linear 50 over 0
    // to 100 with exponent 2 reads as 0.5, 25 and 50.
    if (scale == 0) {
        double lo = param_object_low(x), hi = param_object_high(x);
        v = hi > lo ? (v - lo) / (hi - lo) : 0.0;
    } else if (scale == 2) {
        v = param_object_linear2real(x, v);
    }
    *value = v;
    return 0;
}

namespace {

t_kiv_err setvalueof(t_object* owner, long ac, t_atom* av, long notify, bool quiet)
{
    t_param_object* x = param_object_of(owner);
    if (!x)
        return 0;
    Quiet hold(x, notify, quiet);
    if (ac > 0 && av && valueish(x->parameter_type.load())) {
        if (!is_number(av))
            return 0;
        double real = atom_getfloat(av);
        double distance = 0;
        // Goes in as a real value. The distance is passed along only because value_set fills it
        // in, and it is dropped here.
        return object_parameter_value_set(owner, quiet ? 4 : 1, &distance, &real, notify);
    }
    if (ac > 0 && av)
        return object_attr_setvalueof(owner, S().valueof, ac, av);
    return 0;
}

t_kiv_err value_changed(t_object* owner, long notify, bool quiet)
{
    t_param_object* x = param_object_of(owner);
    t_object* va = param_value_attribute(owner);
    if (!x || !va)
        return 0;
    // For a File the change is only announced; its value is neither read nor set again.
    if (x->parameter_type.load() == PARAM_TYPE_FILE) {
        x->notify_change = (char)(notify != 0);
        object_notify(x, S().attr_modified, va);
        x->notify_change = 0;
        return 0;
    }
    long ac = 0;
    t_atom* av = nullptr;
    // The owner has changed its value by itself. It is read here and set again, so that it takes
    // the same way through automation and delivery as any other set.
    if (object_attr_getvalueof(owner, S().valueof, &ac, &av) || ac <= 0 || !av) {
        if (av)
            sysmem_freeptr(av);
        return 0;
    }
    if (x->registered.load()) {
        t_object* device = nullptr;
        object_parameter_getplugdevice(owner, &device);
        // No gesture is opened while the device is at the end of restoring a preset.
        if (!object_parameter_is_in_endrestorepreset(device))
            object_parameter_navo_gesture_begin(device);
    }
    setvalueof(owner, ac, av, notify, quiet);
    // The atoms belong to this function and are needed until the set has returned.
    sysmem_freeptr(av);
    return 0;
}

}  // namespace

extern "C" KIV_API t_kiv_err object_parameter_value_setvalueof(t_object* owner, long ac,
                                                               t_atom* av, long notify)
{
    return setvalueof(owner, ac, av, notify, false);
}

// The owner is not written on this route: no_notify makes object_valueof_set keep a number in
// held_value only.
extern "C" KIV_API t_kiv_err object_parameter_value_setvalueof_nonotify(t_object* owner, long ac,
                                                                        t_atom* av, long notify)
{
    return setvalueof(owner, ac, av, notify, true);
}

extern "C" KIV_API t_kiv_err object_parameter_value_changed(t_object* owner, long notify)
{
    return value_changed(owner, notify, false);
}

extern "C" KIV_API t_kiv_err object_parameter_value_changed_nonotify(t_object* owner,
                                                                     long notify)
{
    return value_changed(owner, notify, true);
}

extern "C" KIV_API t_kiv_err object_parameter_value_getvalueof(t_object* owner, long* ac,
                                                               t_atom** av)
{
    if (!owner || !ac || !av)
        return 0;
    // The atoms go to the caller, who has to free them as value_changed does.
    return object_attr_getvalueof(owner, S().valueof, ac, av);
}
