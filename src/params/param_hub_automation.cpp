// param_hub_automation.cpp: the host's automation and modulation by index:
// immediate changes and ramps started on a companion and continued by the
// hub's ticks, gesture markers, the host's automation state bits and
// assignment texts. The host calls these from its own thread; they run
// under the hub's lock, and the values are written under the companion's.

#include <cmath>

#include "kiv/atomarray.h"
#include "params/params_internal.h"

namespace {

// start() fills this record on its stack and hands its address to object_notify, so a client has
// to copy what it wants to keep before it returns. The value is narrowed to float; the times stay
// double.
struct ClientRecord {
    double time;
    int64_t index;
    float value;
    double ramp;
    double extra;
};

bool finite(double a, double b, double c, double d)
{
    // NaN would slip past the callers' test for a negative ramp, because NaN < 0 is false. This
    // check stops it before a rate is computed from it.
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Starts a change or a ramp of one of the companion's two inputs.
void start(t_param_hub* hub, t_param_object* x, t_atom_long index, double v, double time,
           double ramp, double extra, bool modulation)
{
    double now = param_object_now(x);
    critical_enter(x->lock);
    std::atomic<double>& current =
        modulation ? x->parameter_modulation_value : x->parameter_automation_value;
    // The rate is the change per unit of ramp time: from 0.2 to 0.8 over a ramp of 3 it is 0.2.
    // With a ramp of 0 it stays the whole difference, 0.6, and nothing is divided by zero.
    double rate = v - current.load();
    if (rate != 0 && ramp != 0)
        rate /= ramp;
    (modulation ? x->modulation_remaining : x->automation_remaining) = ramp;
    (modulation ? x->modulation_rate : x->automation_rate) = rate;
    (modulation ? x->modulation_time : x->automation_time) = time;
    critical_exit(x->lock);
    // A change without a ramp, timed now or later, is ticked here at once, after the companion's
    // lock is released. The rest is left to the schedule call at the end.
    if (ramp == 0 && time >= now)
        param_object_tick(x, 0, time);
    if (x->automation_clients) {
        ClientRecord r = {time, (int64_t)index, (float)v, ramp, extra};
        object_notify(x, modulation ? gensym("param_modulate") : gensym("param_automate"), &r);
    }
    param_hub_schedule_param_change(hub, x);
}

t_kiv_err param_hub_setautomationvalue(t_param_hub* hub, t_atom_long index, double value,
                                       double time, double ramp, double extra)
{
    if (!finite(value, time, ramp, extra) || ramp < 0)
        return 0;
    ParamHubLock lock(hub);
    t_param_object* x = param_hub_lookup(hub, index);
    if (!x)
        return 0;
    double v = param_object_clip_and_step(x, value);
    // While a restore collects, the clipped value goes into the table under the long name and the
    // companion stays untouched; param_hub_endrestore applies it later.
    if (hub->restore_table) {
        t_atom a;
        atom_setfloat(&a, v);
        if (t_atomarray* arr = atomarray_new(1, &a))
            hashtab_store(hub->restore_table, x->parameter_longname, (t_object*)arr);
        return 0;
    }
    start(hub, x, index, v, time, ramp, extra, false);
    return 0;
}

t_kiv_err param_hub_setmodulationvalue(t_param_hub* hub, t_atom_long index, double value,
                                       double time, double ramp, double extra)
{
    if (!finite(value, time, ramp, extra) || ramp < 0)
        return 0;
    ParamHubLock lock(hub);
    t_param_object* x = param_hub_lookup(hub, index);
    // Modulation that arrives while a restore collects is dropped, not stored. Unlike automation,
    // the value is passed on without param_object_clip_and_step.
    if (!x || hub->restore_table)
        return 0;
    start(hub, x, index, value, time, ramp, extra, true);
    return 0;
}

t_kiv_err marker(t_param_hub* hub, float value)
{
    ParamHubLock lock(hub);
    if (!hub->host_interface || !param_host_is_navo9())
        return 0;
    param_hub_write_param_automation(hub, 999999, value);
    return 0;
}

t_kiv_err param_hub_begingesture(t_param_hub* hub) { return marker(hub, 1); }

t_kiv_err param_hub_endgesture(t_param_hub* hub) { return marker(hub, 0); }

t_kiv_err param_hub_paramautomationstate(t_param_hub* hub, t_atom_long index, int32_t bits,
                                         long on)
{
    ParamHubLock lock(hub);
    if (t_param_object* x = param_hub_lookup(hub, index)) {
        // The load and the store are two steps, which the hub's lock keeps together against other
        // calls of this method. State 5 with bits 2 switched on gives 7; with bits 4 switched off
        // it gives 1.
        int32_t state = x->parameter_automation_state.load();
        x->parameter_automation_state = on ? state | bits : state & ~bits;
    }
    return 0;
}

t_kiv_err param_hub_assignment_changed(t_param_hub* hub, t_atom_long index, int32_t kind,
                                       const char* text)
{
    ParamHubLock lock(hub);
    t_param_object* x = param_hub_lookup(hub, index);
    if (!x)
        return 0;
    // A null text is stored as the empty symbol, which clears the assignment.
    t_symbol* s = text ? gensym(text) : gensym("");
    switch (kind) {
    case 1:
        object_attr_setsym(x, gensym("parameter_assignment_text_midi"), s);
        break;
    case 2:
        object_attr_setsym(x, gensym("parameter_assignment_text_key"), s);
        break;
    case 3:
        object_attr_setsym(x, gensym("parameter_assignment_text_macro"), s);
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace

extern "C" void param_hub_automation_addmethods(t_class* c)
{
    const struct {
        method fn;
        const char* name;
    } methods[] = {
        {(method)param_hub_setautomationvalue, "setautomationvalue"},
        {(method)param_hub_setmodulationvalue, "setmodulationvalue"},
        {(method)param_hub_begingesture, "begingesture"},
        {(method)param_hub_endgesture, "endgesture"},
        {(method)param_hub_paramautomationstate, "paramautomationstate"},
        {(method)param_hub_assignment_changed, "assignment_changed"},
    };
    // A_CANT methods get their arguments unchecked, so a caller must match the C signature.
    // param_hub_restoreparamsfromdictionary fetches setautomationvalue by name and casts it: a
    // change to its parameters has to be made there too.
    for (const auto& m : methods)
        class_addmethod(c, m.fn, m.name, A_CANT, 0);
}
