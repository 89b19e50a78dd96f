// metro.cpp: sends bang at a regular interval while active. The interval,
// its quantization and an autostart time are time values of the kernel's
// transport. Made as "qmetro" it defers its output to the low-priority
// queue; made as "clocker" it sends the milliseconds since it started.

#include "kiv/kernel.h"
#include "kiv/translation.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Schedules a repeating task on a kernel time object and sends a bang, or an elapsed time, when it
// fires. Start and stop messages all go through the `active` attribute, whose setter ends in
// metro_setactive, so there is one path that changes the running state. A tick sends its output,
// or hands it to the queue element, and then books the next tick if `active` is still set. The
// time objects must exist before arguments and attributes are applied, because the setters use
// them at once.
typedef struct _metro {
    t_object ob;
    void* obex;
    void* outlet;
    void* proxy;
    long inletnum;
    // Time of the last start or `reset`, as metro_schedtime reads it; a clocker's output is
    // counted from here.
    double starttime;
    t_timeobject* autostarttime;
    t_timeobject* quantize;
    t_timeobject* interval;
    char active;
    char autostart;
    char clocker;
    // Set by metro_start so that a bang can restart a clocker that is already running;
    // metro_setactive clears it again.
    char restart;
    t_symbol* classname;
    t_symbol* setclockname;
    void* qelem;
    t_object* sched;
} t_metro;

t_class* s_metro_class = nullptr;

// Interned once at registration, so names can be compared by pointer. metro_new and the attribute
// calls rely on them, so they must be filled before an object is made.
struct MetroSymbols {
    t_symbol* box;
    t_symbol* empty;
    t_symbol* active;
    t_symbol* autostart;
    t_symbol* defer;
    t_symbol* qmetro;
    t_symbol* clocker;
    t_symbol* interval;
    t_symbol* quantize;
    t_symbol* autostarttime;
};
MetroSymbols s_syms;

// Scheduler time as the object's own scheduler counts it.
double metro_schedtime(t_metro* x)
{
    // scheduler_set hands back the scheduler that was current. It has to be restored, or the
    // caller would carry on under this object's scheduler.
    t_object* previous = scheduler_set(x->sched);
    double now = 0.0;
    clock_getftime(&now);
    scheduler_set(previous);
    return now;
}

// Called straight from metro_tick or later as the function of the queue element, which is why it
// takes nothing but the object.
void metro_out(t_metro* x)
{
    if (!x->clocker) {
        outlet_bang(x->outlet);
        return;
    }
    t_object* previous = scheduler_set(x->sched);
    t_object* setclock = x->setclockname ? x->setclockname->thing : nullptr;
    double now = 0.0;
    setclock_getftime(setclock, &now);
    scheduler_set(previous);
    // A clocker started at 1000 whose tick comes at 1250 sends 250.
    outlet_float(x->outlet, now - x->starttime);
}

void metro_tick(t_metro* x, long deferred)
{
    if (deferred)
        qelem_set(x->qelem);
    else
        metro_out(x);
    // Tested after the output, not before: a receiver may send `stop` back in while metro_out
    // runs, and then no further tick is booked.
    if (x->active)
        time_schedule(x->interval, x->quantize);
}

void metro_setactive(t_metro* x, bool v)
{
    // A running clocker that is told to run again keeps its start time, so its count goes on.
    // Without the clocker flag the same request falls through and starts the interval afresh.
    if (x->clocker && (char)v == x->active && !x->restart)
        return;
    x->restart = 0;
    x->active = v ? 1 : 0;
    if (!v) {
        time_stop(x->interval);
        return;
    }
    // Taken before the interval starts, so that a clocker counts from the start and not from its
    // first tick.
    x->starttime = metro_schedtime(x);
    time_now(x->interval, x->quantize);
}

t_kiv_err metro_attr_setactive(t_metro* x, t_object*, long ac, t_atom* av)
{
    // An empty value leaves the state as it is instead of counting as 0.
    if (ac > 0 && av)
        metro_setactive(x, atom_getfloat(av) != 0.0);
    return 0;
}

t_kiv_err metro_attr_setautostart(t_metro* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    // Stored before scheduling, since metro_canschedule and metro_reschedule answer from this
    // flag.
    x->autostart = atom_getfloat(av) != 0.0 ? 1 : 0;
    if (x->autostart)
        time_schedule(x->autostarttime, nullptr);
    else
        time_stop(x->autostarttime);
    return 0;
}

void metro_start(t_metro* x)
{
    // Must be set before the attribute call, which runs metro_setactive. A bang thus sets a
    // running clocker back to zero, while the number 1 at the left inlet lets it go on.
    if (x->clocker)
        x->restart = 1;
    object_attr_setlong(x, s_syms.active, 1);
}

// The autostart time's task: the transport reached it.
void metro_bang(t_metro* x) { metro_start(x); }

void metro_bangmess(t_metro* x)
{
    // A bang at the right inlet is ignored; it carries no interval.
    if (proxy_getinlet((t_object*)x) != 0)
        return;
    metro_start(x);
}

void metro_setinterval_number(t_metro* x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    time_setvalue(x->interval, nullptr, 1, &a);
}

// At the left inlet a number is a switch: 0 stops, and 1, 500 or -3 start alike. At the right
// inlet 500 becomes the interval and the running state is left alone.
void metro_int(t_metro* x, t_atom_long n)
{
    if (proxy_getinlet((t_object*)x) != 0)
        metro_setinterval_number(x, (double)n);
    else
        object_attr_setlong(x, s_syms.active, n != 0);
}

void metro_float(t_metro* x, double f)
{
    if (proxy_getinlet((t_object*)x) != 0)
        metro_setinterval_number(x, f);
    else
        object_attr_setlong(x, s_syms.active, f != 0.0);
}

// Lists count at the right inlet only, where they are an interval of one or more atoms; at the
// left inlet they are dropped.
void metro_list(t_metro* x, t_symbol*, long ac, t_atom* av)
{
    if (proxy_getinlet((t_object*)x) != 0)
        time_setvalue(x->interval, nullptr, ac, av);
}

// The message name is passed on with the atoms because it is part of the time value, unlike in
// metro_list, which passes none.
void metro_anything(t_metro* x, t_symbol* s, long ac, t_atom* av)
{
    if (proxy_getinlet((t_object*)x) != 0)
        time_setvalue(x->interval, s, ac, av);
}

void metro_stop(t_metro* x) { object_attr_setlong(x, s_syms.active, 0); }

// Moves the start time alone. The booked ticks stay where they are, so a clocker counts from zero
// again without a shift in its rhythm.
void metro_reset(t_metro* x) { x->starttime = metro_schedtime(x); }

void metro_clock(t_metro* x, t_symbol* s)
{
    x->setclockname = s ? s : s_syms.empty;
    time_setclock(x->interval, x->setclockname);
}

// The transport asks by the time value's name whether it may schedule it.
long metro_canschedule(t_metro* x, void* which)
{
    // The argument may be the name or the time object itself, so both are compared. For other time
    // values the answer is 0.
    if (which == (void*)s_syms.autostarttime || which == (void*)x->autostarttime)
        return x->autostart;
    return 0;
}

void metro_reschedule(t_metro* x, t_timeobject* t)
{
    // The autostart time is booked again without quantization. A change to another time value, the
    // quantization included, books the interval again, but only while the object is running.
    if (t == x->autostarttime) {
        if (x->autostart)
            time_schedule(x->autostarttime, nullptr);
    } else if (x->active) {
        time_schedule(x->interval, x->quantize);
    }
}

void metro_helpname(t_metro* x, char* name)
{
    if (name)
        std::snprintf(name, 256, "%s", x->classname ? x->classname->name : "metro");
}

void metro_assist(t_metro*, void*, long kind, long index, char* text)
{
    if (!text)
        return;
    if (kind == 1)
        std::snprintf(text, 512, "%s",
                      str_tr(index == 0 ? "Start/Stop Metronome" : "Set Metronome Time Interval"));
    else if (kind == 2)
        std::snprintf(text, 512, "%s", str_tr("Output Ticks of Metronome"));
}

// Marks the inlets other than the left one, whose input sets the interval without starting or
// stopping anything.
void metro_inletinfo(t_metro*, void*, long index, char* t)
{
    if (t && index != 0)
        *t = 1;
}

void metro_setfloat(t_timeobject* t, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    time_setvalue(t, nullptr, 1, &a);
}

void* metro_new(t_symbol* s, long ac, t_atom* av)
{
    // One constructor serves three names, so the class is looked up by the name typed and falls
    // back to the registered one.
    t_class* c = s ? class_findbyname(s_syms.box, s) : nullptr;
    t_metro* x = (t_metro*)object_alloc(c ? c : s_metro_class);
    if (!x)
        return nullptr;
    if (ac < 0 || !av)
        ac = 0;
    x->inletnum = 0;
    x->proxy = proxy_new(x, 1, &x->inletnum);
    x->qelem = qelem_new(x, (t_qelemfn)metro_out);
    // Decided before the outlet is made, because the outlet's type depends on it.
    x->clocker = s == s_syms.clocker ? 1 : 0;
    x->restart = 0;
    x->outlet = outlet_new(x, x->clocker ? "float" : "bang");
    x->interval = time_new((t_object*)x, s_syms.interval, (method)metro_tick, 16432);
    x->quantize = time_new((t_object*)x, s_syms.quantize, nullptr, 2);
    x->autostarttime = time_new((t_object*)x, s_syms.autostarttime, (method)metro_bang, 1171);
    metro_setfloat(x->interval, 5.0);
    metro_setfloat(x->quantize, 0.0);
    metro_setfloat(x->autostarttime, 0.0);
    if (s == s_syms.qmetro)
        object_attr_setlong(x, s_syms.defer, 1);
    x->classname = s ? s : gensym("metro");
    x->autostart = 0;
    x->active = 0;
    x->starttime = 0.0;
    x->setclockname = s_syms.empty;
    x->sched = scheduler_fromobject(x);
    // Counts the arguments in front of the first attribute: in `metro 250 @active 1` it is 1, so
    // 250 replaces the default interval of 5.
    long plain = ac > 0 ? attr_args_offset((int)ac, av) : 0;
    if (plain > 0)
        time_setvalue(x->interval, nullptr, plain, av);
    // Comes last, so that typed attributes win over the defaults above and an `active` set here
    // finds its time objects ready. The count is capped because it is passed as a short.
    attr_args_process(x, (short)(ac > 32767 ? 32767 : ac), av);
    return x;
}

void metro_free(t_metro* x)
{
    // The clocks go first: a tick must not reach an object half freed.
    for (t_timeobject** t : {&x->interval, &x->quantize, &x->autostarttime}) {
        if (*t)
            object_free(*t);
        *t = nullptr;
    }
    if (x->proxy)
        freeobject((t_object*)x->proxy);
    // Freed after the interval, whose tick could still call qelem_set on it.
    if (x->qelem)
        qelem_free(x->qelem);
    x->proxy = nullptr;
    x->qelem = nullptr;
}

void add_basic(t_class* c, const char* attr)
{
    class_attr_addattr_parse(c, attr, "basic", "long", 0, "1");
}

// The offset must be that of a char field, since the attribute is declared as char. The clip
// filter holds its value to 0 or 1.
void add_onoff(t_class* c, const char* name, method setter, long offset, const char* label)
{
    t_object* attr = attr_offset_new(name, gensym("char"), 0, nullptr, setter, offset);
    attr_addfilter_clip(attr, 0, 1, 1, 1);
    class_addattr(c, attr);
    class_attr_addattr_parse(c, name, "style", "symbol", 0, "onoff");
    t_atom a;
    atom_setsym(&a, gensym_tr(label));
    class_attr_addattr_atoms(c, name, "label", "symbol", 0, 1, &a);
    add_basic(c, name);
    atom_setsym(&a, gensym_tr("Timing"));
    class_attr_addattr_atoms(c, name, "category", "symbol", 0, 1, &a);
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    t_class* c = class_new("metro", (method)metro_new, (method)metro_free, (long)sizeof(t_metro),
                           nullptr, A_GIMME, 0);
    class_obexoffset_set(c, offsetof(t_metro, obex));
    class_addmethod(c, (method)metro_bangmess, "bang", 0);
    class_addmethod(c, (method)metro_stop, "stop", 0);
    class_addmethod(c, (method)metro_reset, "reset", 0);
    class_addmethod(c, (method)metro_int, "int", A_LONG, 0);
    class_addmethod(c, (method)metro_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)metro_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)metro_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)metro_clock, "clock", A_DEFSYM, 0);
    class_addmethod(c, (method)metro_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)metro_inletinfo, "inletinfo", A_CANT, 0);
    class_addmethod(c, (method)metro_canschedule, "canschedule", A_CANT, 0);
    class_addmethod(c, (method)metro_reschedule, "reschedule", A_CANT, 0);
    class_addmethod(c, (method)metro_helpname, "helpname", A_CANT, 0);

    add_onoff(c, "active", (method)metro_attr_setactive, offsetof(t_metro, active), "Active");
    add_onoff(c, "autostart", (method)metro_attr_setautostart, offsetof(t_metro, autostart),
              "Autostart");
    class_time_addattr(c, "interval", "Interval", 312);
    add_basic(c, "interval");
    class_time_addattr(c, "quantize", "Quantization", 2);
    add_basic(c, "quantize");
    class_time_addattr(c, "autostarttime", "Autostart Time", 16515);

    t_kiv_err err = class_register(gensym("box"), c);
    if (err)
        return (int)err;
    // Set only after a successful registration; a failure returns before any symbol or alias
    // exists.
    s_metro_class = c;
    s_syms.box = gensym("box");
    s_syms.empty = gensym("");
    s_syms.active = gensym("active");
    s_syms.autostart = gensym("autostart");
    s_syms.defer = gensym("defer");
    s_syms.qmetro = gensym("qmetro");
    s_syms.clocker = gensym("clocker");
    s_syms.interval = gensym("interval");
    s_syms.quantize = gensym("quantize");
    s_syms.autostarttime = gensym("autostarttime");
    gensym("clock");
    gensym("ms");
    gensym("hz");
    gensym("samples");
    gensym("bang");
    // Both aliases lead to metro_new, which tells them apart by the name it is given.
    class_alias(c, s_syms.qmetro);
    class_alias(c, s_syms.clocker);
    return 0;
}
