// time_values.cpp: transport clocks, which a transport runs when its
// position reaches theirs, and time values: one time object per
// time-valued attribute of an owner, holding the value in any unit and
// scheduling the owner's task by ms on a clock (fixed units) or by ticks on
// a transport clock (tempo-relative units). An owner's time objects and its
// transport live in its interface, under "time" in its extended header.

#include "kernel/transport_internal.h"

#include <cstring>

#include "kernel/app_hooks.h"
#include "kernel/builtin_hooks.h"
#include "kernel/scheduler_internal.h"
#include "kiv/setclock.h"
#include "kiv/translation.h"
#include "object/object_internal.h"

namespace {

// Interned names, each looked up once. gensym returns the same pointer for the same text, so the
// rest of the code compares symbols by pointer.
struct TimeSymbols {
    t_symbol* nobox = gensym("nobox");
    t_symbol* time = gensym("time");
    t_symbol* poundS = gensym("#S");
    t_symbol* empty = gensym("");
    t_symbol* list = gensym("list");
    t_symbol* ticks = gensym("ticks");
    t_symbol* ms = gensym("ms");
    t_symbol* samples = gensym("samples");
    t_symbol* canschedule = gensym("canschedule");
    t_symbol* reschedule = gensym("reschedule");
    t_symbol* attr_modified = gensym("attr_modified");
    t_symbol* tempo = gensym("tempo");
    t_symbol* timesigchanged = gensym("timesigchanged");
    t_symbol* free_ = gensym("free");
    t_symbol* quantize = gensym("quantize");
    t_symbol* transport = gensym("transport");
    t_symbol* timeobj = gensym("timeobj");
    t_symbol* setclock = gensym("setclock");
    t_symbol* masterclock = gensym("__masterclock__");
    t_symbol* bracketdefault = gensym("<default>");
};

// Built on the first call. C++ makes that initialisation thread-safe, so later callers on other
// threads read a finished table.
const TimeSymbols& syms()
{
    static const TimeSymbols s;
    return s;
}

// Null until the class has been registered. The constructors test these and return null, so
// nothing can be made before start-up has run.
t_class* s_itmclock_class = nullptr;
t_class* s_time_class = nullptr;
t_class* s_interface_class = nullptr;

// The task is called through this type when it runs by way of call_task; the second argument is
// the time object's defer setting, 0 or 1.
typedef void (*t_timetask)(void* owner, long defer);

// ---- transport clocks ----

void itmclock_free(t_itmclock* c) { itmclock_unset(c); }

// ---- interfaces ----

t_itm_interface* itm_interface_new(t_object* owner, t_symbol* name)
{
    if (!s_interface_class)
        return nullptr;
    t_itm_interface* x = (t_itm_interface*)object_alloc(s_interface_class);
    if (!x)
        return nullptr;
    x->table = hashtab_new(0);
    if (x->table)
        hashtab_flags(x->table, OBJ_FLAG_DATA);
    x->itm = itm_getfromarg(owner, name ? name : syms().empty);
    // The reference is taken before the table is checked, so that object_free on the failure path
    // below, which runs itm_interface_free, gives back a reference that was really taken.
    itm_reference(x->itm);
    if (!x->table) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void itm_interface_free(t_itm_interface* x)
{
    // Also runs on a half-built interface from itm_interface_new, so either field may be null
    // here.
    if (x->table)
        object_free(x->table);
    x->table = nullptr;
    if (x->itm)
        itm_dereference(x->itm);
    x->itm = nullptr;
}

// Finds the interface in the owner's extended header. The class is checked as well as the key,
// because something else could be stored under the same name; the result is null for anything that
// is not an interface.
t_itm_interface* interface_of(t_object* owner)
{
    t_object* found = nullptr;
    if (!scheduler_isobject(owner) || object_obex_lookup(owner, syms().time, &found) ||
        !scheduler_isobject(found) || object_class(found) != s_interface_class)
        return nullptr;
    return (t_itm_interface*)found;
}

t_itm_interface* interface_make(t_object* owner, t_symbol* name)
{
    t_itm_interface* x = itm_interface_new(owner, name);
    // A nonzero result means the owner did not take the interface. It is then freed here, since
    // nobody else holds it.
    if (x && object_obex_store(owner, syms().time, (t_object*)x)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// Resolves the name to the object bound to it, and to null unless that object is a setclock. It is
// looked up at each use, so a setclock created or freed later is noticed.
t_object* setclock_of(t_symbol* name)
{
    t_object* o = name ? name->thing : nullptr;
    if (!scheduler_isobject(o) || object_classname(o) != syms().setclock)
        return nullptr;
    return o;
}

// Null and the empty symbol both mean no event list; callers get null for either.
t_symbol* eventlist_of(t_timeobject* t)
{
    return t->eventlist && t->eventlist != syms().empty ? t->eventlist : nullptr;
}

bool is_fixed(t_timeobject* t) { return (t->flags & TIME_FLAGS_FIXED) != 0; }

// A time object's fields are read by firings on its transport's scheduler
// (the timer thread with overdrive on) and written by attribute setting on
// the main thread; both sides hold the transport's timer region.
struct TimeRegion : ItmRegion {
    // The region has to nest: time_schedule holds it while itmclock_delay enters it again on the
    // same transport.
    explicit TimeRegion(t_timeobject* t) : ItmRegion(t ? time_getitm(t) : nullptr) {}
};

void call_task(t_timeobject* t)
{
    if (t->task)
        ((t_timetask)t->task)(t->owner, t->defer);
}

// Pushes the current ms value to the attribute named in time_listen. It goes through the
// attribute's setter, so the owner's own accessor runs; without a listener name it does nothing.
void update_msattr(t_timeobject* t)
{
    if (t->msattr)
        object_attr_setfloat(t->owner, t->msattr, time_getms(t));
}

// The quantized interval: I ticks from the position, moved onto Q's grid.
double quantized(double interval, double position, double q)
{
    // No grid: the interval stands, and the division below is avoided.
    if (q == 0.0)
        return interval;
    double target = position + interval;
    double r = target / q;
    double k = std::trunc(r);
    double fraction = r - k;
    if (fraction > 0.49 || (fraction > 0.0 && q > interval))
        k += 1.0;
    // The shift from the target to the chosen line. Interval 480 at position 100 on a 480 grid:
    // target 580, k = 1, shift -100, result 380, which fires at 480.
    double a = k * q - target;
    // With a positive interval and grid the sum stays above or at zero, because rounding down
    // removes at most 0.49 of a grid step no longer than the interval. The other branch is for
    // negative values.
    return interval + a < 0.0 ? interval - a : interval + a;
}

// The grid in whole ticks, cut off rather than rounded; 0 stands for no quantization.
t_atom_long quantum_of(t_timeobject* q)
{
    return q ? itm_tolong(std::trunc(q->ticks)) : 0;
}

// Parses into the time object; false leaves it as it was. A parse that
// names no unit (a unit after text that is not a time) changes nothing
// either: the value has no unit to be read in.
bool itm_object_setparse(t_timeobject* t, long ac, t_atom* av)
{
    t_itm* x = time_getitm(t);
    // Parsed into locals first, so that a failure at either test below leaves the old value whole.
    double ticks = 0.0, ms = 0.0;
    t_symbol* unit = nullptr;
    t_itm_bbu bbu = {0, 0, 0};
    char given = 0;
    if (itm_parse(x, ac, av, t->flags, &ticks, &ms, &unit, &bbu, &given) || !unit)
        return false;
    // Refused when neither reading is zero or above; one of the two is enough to pass. NaN fails
    // both comparisons.
    if ((t->flags & TIME_FLAGS_POSITIVE) && !(ticks >= 0.0 || ms >= 0.0))
        return false;
    // Value, unit and flags change under one hold of the region, so a firing that holds it too
    // cannot meet new ticks with an old unit.
    ItmRegion region(x);
    t->ticks = ticks;
    t->ms = ms;
    t->unit = unit;
    if (itm_isunitfixed(unit)) {
        t->flags |= TIME_FLAGS_FIXED;
        // The sample count is kept as the source for this unit; time_getms converts it back on
        // each read, so the ms follow the sampling rate.
        if (unit == syms().samples)
            t->samples = itm_mstosamps(x, ms);
    } else {
        t->flags &= ~(t_atom_long)TIME_FLAGS_FIXED;
    }
    // Written as bars, beats and units: the three numbers are kept, because
    // time_updatetimesignature needs them to work out the ticks again under another time
    // signature.
    if (given) {
        t->flags |= TIME_FLAGS_BBUSOURCE;
        t->bars = bbu.bars;
        t->beats = bbu.beats;
        t->units = bbu.units;
    } else {
        t->flags &= ~(t_atom_long)TIME_FLAGS_BBUSOURCE;
    }
    return true;
}

void time_mayschedule(t_timeobject* t, t_timeobject* q)
{
    // The owner can veto: a zero answer to canschedule leaves the schedule as it is. The time
    // object's name tells it which value is meant.
    if (t->flags & TIME_FLAGS_CHECKSCHEDULE) {
        if (!object_method(t->owner, syms().canschedule, t->name))
            return;
    }
    time_schedule(t, q);
}

// The owner must still exist here, as its interface is looked up through it. The time object
// leaves the table and the transport first, then its clocks go.
void time_free(t_timeobject* t)
{
    if (t_itm_interface* iface = interface_of(t->owner)) {
        t_object* held = nullptr;
        // Removes the entry only if it is this object. A later time object stored under the same
        // name keeps its place.
        if (iface->table && hashtab_lookup(iface->table, t->name, &held) == 0 &&
            held == (t_object*)t)
            hashtab_chuckkey(iface->table, t->name);
        if (t->listening && iface->itm)
            object_detach_byptr(t, iface->itm);
    }
    t->listening = 0;
    if (t->clock)
        clock_free(t->clock);
    // Freeing the transport clock runs itmclock_free, which takes it off the transport's list, so
    // no firing can reach the freed time object through it.
    if (t->tclock)
        object_free(t->tclock);
    t->clock = nullptr;
    t->tclock = nullptr;
}

t_kiv_err time_notify(t_timeobject* t, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    const TimeSymbols& s = syms();
    // A tempo change leaves the ticks alone but alters their length in ms, so the listening ms
    // attribute has to be written again.
    if (msg == s.attr_modified) {
        t_attr* attr = (t_attr*)data;
        if (scheduler_isobject(attr) && attr->name == s.tempo)
            update_msattr(t);
    } else if (msg == s.timesigchanged) {
        time_updatetimesignature(t);
    } else if (msg == s.free_) {
        // The transport is going; it detaches its clients itself.
        t_itm_interface* iface = interface_of(t->owner);
        // Clearing the flag keeps time_free from detaching from a transport that no longer exists.
        // A free message from some other sender is ignored as long as the interface is there.
        if (!iface || (void*)iface->itm == sender)
            t->listening = 0;
    }
    return 0;
}

// ---- the companion attributes ----

t_timeobject* companion_of(t_object* owner, t_object* attr)
{
    // A companion such as lookahead or defer carries the name of its time attribute in its own
    // timeobj attribute, put there by add_timeobj. That name leads to the time object whose field
    // it reads or writes.
    t_symbol* name = object_attr_getsym(attr, syms().timeobj);
    return name ? time_getnamed(owner, name) : nullptr;
}

t_kiv_err time_attr_getvalue(t_object* owner, t_object* attr, long* ac, t_atom** av)
{
    t_timeobject* t = time_getnamed(owner, ((t_attr*)attr)->name);
    // No time object yet is not an error: the attribute reads as an empty list.
    if (!t) {
        if (ac)
            *ac = 0;
        return 0;
    }
    TimeRegion region(t);
    itm_format(time_getitm(t), t->flags, t->unit, ac, av, t->ms, t->ticks);
    return 0;
}

t_kiv_err time_attr_setvalue(t_object* owner, t_object* attr, long ac, t_atom* av)
{
    t_timeobject* t = time_getnamed(owner, ((t_attr*)attr)->name);
    if (!t)
        return -1;
    if (!itm_object_setparse(t, ac, av))
        return -1;
    // A permanent value sits on the transport at its old place, so it is scheduled again at once.
    // Other values take effect the next time the owner schedules them.
    if (t->flags & TIME_FLAGS_PERMANENT)
        time_mayschedule(t, nullptr);
    update_msattr(t);
    return 0;
}

t_kiv_err time_attr_getlookahead(t_object* owner, t_object* attr, long* ac, t_atom** av)
{
    if (t_kiv_err err = atom_alloc_array(1, ac, av, nullptr))
        return err;
    t_timeobject* t = companion_of(owner, attr);
    // The field holds the lookahead with its sign turned, so it is turned back here: a lookahead
    // of 10 is stored as -10.
    atom_setfloat(*av, t ? -t->neglookahead : 0.0);
    return 0;
}

t_kiv_err time_attr_setlookahead(t_object* owner, t_object* attr, long ac, t_atom* av)
{
    t_timeobject* t = companion_of(owner, attr);
    if (!t || ac < 1 || !av)
        return -1;
    TimeRegion region(t);
    double v = atom_getfloat(av);
    // Infinity and NaN are refused, and the previous lookahead stays.
    if (!std::isfinite(v))
        return -1;
    t->neglookahead = -v;
    return 0;
}

t_kiv_err time_attr_getdefer(t_object* owner, t_object* attr, long* ac, t_atom** av)
{
    if (t_kiv_err err = atom_alloc_array(1, ac, av, nullptr))
        return err;
    t_timeobject* t = companion_of(owner, attr);
    atom_setlong(*av, t ? t->defer : 0);
    return 0;
}

t_kiv_err time_attr_setdefer(t_object* owner, t_object* attr, long ac, t_atom* av)
{
    t_timeobject* t = companion_of(owner, attr);
    if (!t || ac < 1 || !av)
        return -1;
    TimeRegion region(t);
    double v = atom_getfloat(av);
    // Reduced to 0 or 1: 0.3 becomes 1, while NaN and infinity become 0.
    t->defer = std::isfinite(v) && v != 0.0 ? 1 : 0;
    return 0;
}

t_kiv_err time_attr_geteventlist(t_object* owner, t_object* attr, long* ac, t_atom** av)
{
    if (t_kiv_err err = atom_alloc_array(1, ac, av, nullptr))
        return err;
    t_timeobject* t = companion_of(owner, attr);
    atom_setsym(*av, t && t->eventlist ? t->eventlist : syms().empty);
    return 0;
}

t_kiv_err time_attr_seteventlist(t_object* owner, t_object* attr, long ac, t_atom* av)
{
    t_timeobject* t = companion_of(owner, attr);
    if (!t || ac < 1 || !av)
        return -1;
    TimeRegion region(t);
    // Used from the next scheduling on. A transport clock already installed stays on the list it
    // was put on.
    t->eventlist = atom_getsym(av);
    return 0;
}

t_kiv_err time_attr_gettransport(t_object* owner, t_object*, long* ac, t_atom** av)
{
    if (t_kiv_err err = atom_alloc_array(1, ac, av, nullptr))
        return err;
    t_itm_interface* iface = interface_of(owner);
    t_symbol* name = iface && iface->itm ? itm_getname(iface->itm) : syms().empty;
    // The internal name of the global transport is replaced by a readable one for display.
    if (name == syms().masterclock)
        name = syms().bracketdefault;
    atom_setsym(*av, name ? name : syms().empty);
    return 0;
}

// What move_timeobject needs for each entry. Both transports are referenced for the whole walk, so
// neither can go away under it.
struct TransportChange {
    t_object* owner;
    t_itm* from;
    t_itm* to;
};

void move_timeobject(t_timeobject* t, TransportChange* change)
{
    // A listening value follows its owner's transport, or it would hear of
    // a tempo it no longer runs at.
    if (t->listening) {
        object_detach_byptr(t, change->from);
        object_attach_byptr(t, change->to);
    }
    // A position on the old transport means nothing on the new one. The clock is taken off first,
    // so it cannot fire there even if the owner does not answer reschedule. The ms clock is left
    // running, since fixed units do not depend on the transport.
    if (t->tclock) {
        itmclock_unset(t->tclock);
        object_method(change->owner, syms().reschedule, t);
    }
}

t_kiv_err time_attr_settransport(t_object* owner, t_object*, long ac, t_atom* av)
{
    t_symbol* name = ac > 0 && av ? atom_getsym(av) : syms().empty;
    t_itm_interface* iface = interface_of(owner);
    // Naming a transport before any time object exists creates the interface with that transport;
    // there is nothing to move yet.
    if (!iface)
        return interface_make(owner, name) ? 0 : -1;
    t_itm* next = itm_getfromarg(owner, name);
    if (!next || next == iface->itm)
        return 0;
    // The new transport is referenced before the old one is let go.
    itm_reference(next);
    TransportChange change = {owner, iface->itm, next};
    // Switched before the walk, because time_getitm reads the transport through the interface: an
    // owner that answers reschedule must already get the new one.
    iface->itm = next;
    // The table may change under a reschedule: walk a snapshot of its names.
    long count = 0;
    t_symbol** names = nullptr;
    hashtab_getkeys(iface->table, &count, &names);
    for (long i = 0; i < count; i++) {
        t_object* t = nullptr;
        // Looked up again by name, so an object that went away during an earlier reschedule is
        // skipped.
        if (hashtab_lookup(iface->table, names[i], &t) == 0 && t)
            move_timeobject((t_timeobject*)t, &change);
    }
    if (names)
        sysmem_freeptr(names);
    // Released last: detaching and unsetting during the walk still work on the old transport.
    if (change.from)
        itm_dereference(change.from);
    return 0;
}

void add_label(t_class* c, const char* attrname, const char* label)
{
    t_atom a;
    // The translated label is handed over as one ready symbol, so a label with a space, such as
    // Event List, stays in one piece.
    atom_setsym(&a, app_hooks::gensym_tr(label));
    class_attr_addattr_atoms(c, attrname, "label", "symbol", 0, 1, &a);
}

void add_category(t_class* c, const char* attrname)
{
    t_atom a;
    atom_setsym(&a, app_hooks::gensym_tr("Timing"));
    class_attr_addattr_atoms(c, attrname, "category", "symbol", 0, 1, &a);
}

void add_timeobj(t_class* c, const char* attrname, const char* timeattr)
{
    t_atom a;
    atom_setsym(&a, gensym(timeattr));
    class_attr_addattr_atoms(c, attrname, "timeobj", "symbol", 0, 1, &a);
}

// Adds an attribute whose value lives in the time object, not in the owner. Both accessors are
// given, so the offset of 0 names no field of the owner.
void add_companion(t_class* c, const char* name, const char* type, method get, method set,
                   const char* label, const char* timeattr)
{
    class_addattr(c, attr_offset_new(name, gensym(type), 0, get, set, 0));
    add_label(c, name, label);
    add_timeobj(c, name, timeattr);
}

}  // namespace

// ---- classes ----

extern "C" void itmclock_initclass(void)
{
    if (s_itmclock_class)
        return;
    t_class* c = class_new("itmclock", (method)itmclock_new, (method)itmclock_free,
                           sizeof(t_itmclock), 0L, A_CANT, 0);
    if (!c)
        return;
    class_register(syms().nobox, c);
    s_itmclock_class = c;
}

extern "C" void time_initclass(void)
{
    // Interns the names now, at start-up, rather than on whichever thread first needs one.
    syms();
    // Each class is tested on its own, so a repeated call registers just the one that is still
    // missing.
    if (!s_time_class) {
        t_class* c = class_new("time", (method)time_new, (method)time_free,
                               sizeof(t_timeobject), 0L, A_CANT, 0);
        if (c) {
            // Tells the object system where the extended header lies; time_new stores the
            // scheduler in it.
            class_obexoffset_set(c, offsetof(t_timeobject, obex));
            class_addmethod(c, (method)time_notify, "notify", A_CANT, 0);
            class_register(syms().nobox, c);
            s_time_class = c;
        }
    }
    if (!s_interface_class) {
        t_class* c = class_new("itm_interface", (method)itm_interface_new,
                               (method)itm_interface_free, sizeof(t_itm_interface), 0L,
                               A_CANT, 0);
        if (c) {
            class_register(syms().nobox, c);
            s_interface_class = c;
        }
    }
}

// ---- transport clocks ----

extern "C" KIV_API t_itmclock* itmclock_new(void* arg, t_timeobject* timeobj, method fn,
                                            method fn2, t_atom_long permanent)
{
    // Makes a clock that is on no list. A null itm marks that state throughout: itmclock_unset
    // does nothing then, and itmclock_install skips the removal.
    if (!s_itmclock_class)
        return nullptr;
    t_itmclock* c = (t_itmclock*)object_alloc(s_itmclock_class);
    if (!c)
        return nullptr;
    c->position = 0.0;
    c->fn = fn;
    c->fn2 = fn2;
    c->arg = arg;
    c->permanent = permanent;
    c->quantum = 0;
    c->eventlist = nullptr;
    c->itm = nullptr;
    c->timeobj = timeobj;
    c->installedrunning = 0;
    return c;
}

// Puts the clock on the list for its kind, sorted, and has the transport wait for what comes
// first. The caller holds x's region and has already set c->position.
extern "C" void itmclock_install(t_itmclock* c, t_itm* x, t_symbol* eventlist)
{
    if (eventlist == syms().empty)
        eventlist = nullptr;
    if (c->permanent) {
        if (c->itm)
            itmclock_unset(c);
        // Changed after the unset above, since itm_getlist has just the transport and the clock to
        // find the old list by.
        c->eventlist = eventlist;
        t_linklist* l = eventlist ? itm_createlistforeventlist(x, eventlist) : x->permanent;
        // With no list to go on, the clock stays unset, as c->itm is null at this point.
        if (!l)
            return;
        linklist_insert_sorted(l, c, (t_cmpfn)itm_compare);
        c->itm = x;
        // The insertion may have changed which permanent clock is due next, so the list is checked
        // again from the current position.
        if (t_itmclock* first = itm_checkperm(l, itm_position_held(x)))
            itm_pokeperm(x, first);
    } else {
        if (c->itm)
            itmclock_unset(c);
        linklist_insert_sorted(x->regular, c, (t_cmpfn)itm_compare);
        // Remembers whether the transport was running when the clock was installed.
        c->installedrunning = itm_state_held(x) > 0 ? 1 : 0;
        c->itm = x;
        // The tick is armed for the head of the list, which may be an earlier clock than this one.
        // While the transport is firing, no tick is armed from here.
        if (!x->firing)
            if (t_itmclock* head = (t_itmclock*)linklist_getindex(x->regular, 0))
                itm_arm_tick(x, head->position);
    }
}

// Takes an absolute position, where itmclock_delay counts from the current one. Setting a clock
// that is already set moves it.
extern "C" KIV_API void itmclock_set(t_itmclock* c, t_itm* x, t_symbol* eventlist,
                                     double position)
{
    if (!c || !x)
        return;
    ItmRegion region(x);
    c->position = position;
    itmclock_install(c, x, eventlist);
}

extern "C" KIV_API void itmclock_delay(t_itmclock* c, t_itm* x, t_symbol* eventlist,
                                       double delay, t_atom_long quantum)
{
    if (!c || !x)
        return;
    ItmRegion region(x);
    // The position is read inside the region, so the transport cannot move between this sum and
    // the insertion.
    c->position = itm_position_held(x) + delay;
    c->quantum = quantum;
    itmclock_install(c, x, eventlist);
}

extern "C" KIV_API void itmclock_unset(t_itmclock* c)
{
    if (!c)
        return;
    t_itm* x = c->itm;
    if (!x)
        return;
    ItmRegion region(x);
    // c->itm was read before the region was entered, and a firing may have unset or moved the
    // clock meanwhile, so it is compared again.
    if (c->itm != x)
        return;
    if (t_linklist* l = itm_getlist(x, c))
        linklist_chuckobject(l, c);
    c->itm = nullptr;
}

// ---- attributes ----

extern "C" KIV_API void class_time_addattr(t_class* c, const char* attrname, const char* label,
                                           long flags)
{
    if (!c || !attrname)
        return;
    t_object* attr = attr_offset_array_new(attrname, gensym("atom"), 10, 0,
                                           (method)time_attr_getvalue,
                                           (method)time_attr_setvalue, 0, 0);
    // If the class refuses the attribute, it still belongs to this function and is freed.
    if (!attr || class_addattr(c, attr)) {
        if (attr)
            object_free(attr);
        return;
    }
    class_attr_addattr_parse(c, attrname, "style", "symbol", 0, "time");
    if (label)
        add_label(c, attrname, label);
    // Ticks-only wins if both restrictions are given. The string is parsed into one atom per unit
    // name.
    const char* units = (flags & TIME_FLAGS_TICKSONLY)   ? "ticks bars.beats.units notevalues"
                        : (flags & TIME_FLAGS_FIXEDONLY) ? "ms hh:mm:ss hz samples"
                                                         : "ms hh:mm:ss ticks bars.beats.units notevalues hz samples";
    class_attr_addattr_parse(c, attrname, "units", "atom", 0, units);
    add_category(c, attrname);
    // Companion names are fixed, not derived from attrname, so two time attributes of one class
    // that ask for the same companion would meet in one name.
    if (flags & TIME_FLAGS_LOOKAHEAD) {
        add_companion(c, "lookahead", "float64", (method)time_attr_getlookahead,
                      (method)time_attr_setlookahead, "Lookahead", attrname);
        class_attr_addattr_parse(c, "lookahead", "invisible", "char", 0, "1");
    }
    if (flags & TIME_FLAGS_TICKFN) {
        add_companion(c, "defer", "float64", (method)time_attr_getdefer,
                      (method)time_attr_setdefer, "Defer", attrname);
        class_attr_addattr_parse(c, "defer", "style", "symbol", 0, "onoff");
        add_category(c, "defer");
    }
    if (flags & TIME_FLAGS_TRANSPORT) {
        add_companion(c, "transport", "symbol", (method)time_attr_gettransport,
                      (method)time_attr_settransport, "Transport", attrname);
        add_category(c, "transport");
    }
    if (flags & TIME_FLAGS_EVENTLIST) {
        add_companion(c, "eventlist", "symbol", (method)time_attr_geteventlist,
                      (method)time_attr_seteventlist, "Event List", attrname);
        add_category(c, "eventlist");
    }
}

// ---- time objects ----

extern "C" KIV_API t_timeobject* time_new(t_object* owner, t_symbol* attrname, method task,
                                          long flags)
{
    if (!s_time_class || !scheduler_isobject(owner) || !attrname)
        return nullptr;
    t_itm_interface* iface = interface_of(owner);
    // The first time object of an owner creates the interface; later ones share it, and with it
    // the transport.
    if (!iface)
        iface = interface_make(owner, syms().empty);
    if (!iface)
        return nullptr;
    t_timeobject* t = (t_timeobject*)object_alloc(s_time_class);
    if (!t)
        return nullptr;
    hashtab_store(iface->table, attrname, (t_object*)t);
    // Stored in the time object's own extended header, because time_schedule_limit and time_tick
    // ask for the scheduler of t, not of the owner.
    object_obex_storeflags(t, syms().poundS, scheduler_fromobject(owner), 2);
    t->owner = owner;
    t->unit = (flags & TIME_FLAGS_TICKSONLY) ? syms().ticks : syms().ms;
    t->ticks = t->ms = t->samples = 0.0;
    t->neglookahead = 0.0;
    t->task = task;
    t->flags = flags;
    t->name = attrname;
    t->defer = 0;
    t->eventlist = syms().empty;
    t->setclock = syms().empty;
    t->msattr = nullptr;
    t->listening = 0;
    t->pending = 0;
    t->nexttime = 0.0;
    t->quantize = nullptr;
    t->bars = t->beats = t->units = 0;
    t->clock = nullptr;
    t->tclock = nullptr;
    // Kept here so that time_getitm needs no lookup. The transport itself is not copied, so a
    // change made through the interface reaches every time object of the owner.
    t->iface = iface;
    if (flags & TIME_FLAGS_USECLOCK) {
        // With the tick function the clocks call time_tick, which runs the task and clears
        // pending; without it they call the task directly with the owner. time_schedule_limit
        // therefore needs TIME_FLAGS_TICKFN, or its pending mark would stay set.
        bool viatick = (flags & TIME_FLAGS_TICKFN) != 0;
        void* arg = viatick ? (void*)t : (void*)owner;
        method fn = viatick ? (method)time_tick : task;
        t->clock = clock_new(arg, fn);
        t->tclock = itmclock_new(arg, t, fn, nullptr, flags & TIME_FLAGS_PERMANENT);
    }
    return t;
}

extern "C" KIV_API t_timeobject* time_getnamed(t_object* owner, t_symbol* attrname)
{
    t_itm_interface* iface = interface_of(owner);
    t_object* t = nullptr;
    if (!iface || !attrname || hashtab_lookup(iface->table, attrname, &t))
        return nullptr;
    return (t_timeobject*)t;
}

extern "C" KIV_API t_itm* time_getitm(t_timeobject* t)
{
    t_itm_interface* iface = t ? t->iface : nullptr;
    return iface ? iface->itm : nullptr;
}

extern "C" KIV_API void time_setvalue(t_timeobject* t, t_symbol* s, long ac, t_atom* av)
{
    if (!t || !interface_of(t->owner))
        return;
    t_atom with[64];
    // A value such as 4n can arrive as the message selector itself. It is put in front of the
    // arguments: 4n with none behind it becomes a list of one atom.
    if (s && s != syms().list) {
        // A selector and at most 63 atoms behind it.
        long n = ac < 0 || !av ? 0 : ac > 63 ? 63 : ac;
        atom_setsym(with, s);
        for (long i = 0; i < n; i++)
            with[i + 1] = av[i];
        av = with;
        ac = n + 1;
    }
    if (!itm_object_setparse(t, ac, av))
        return;
    if (t->flags & TIME_FLAGS_PERMANENT)
        time_mayschedule(t, nullptr);
    update_msattr(t);
}

extern "C" KIV_API double time_getticks(t_timeobject* t) { return t ? t->ticks : 0.0; }

// For tempo-relative units the ms are computed from the ticks at the transport's present tempo, so
// the result can change without the value being set.
extern "C" KIV_API double time_getms(t_timeobject* t)
{
    if (!t)
        return 0.0;
    // Read from any thread: the samples are worked out again, not stored.
    if (is_fixed(t))
        return t->unit == syms().samples ? itm_sampstoms(time_getitm(t), t->samples) : t->ms;
    return itm_tickstoms(time_getitm(t), t->ticks);
}

extern "C" KIV_API long time_isfixedunit(t_timeobject* t) { return t && is_fixed(t) ? 1 : 0; }

extern "C" KIV_API void time_schedule(t_timeobject* t, t_timeobject* quantize)
{
    // Both clocks exist only if time_new was given TIME_FLAGS_USECLOCK.
    if (!t || !t->clock || !t->tclock)
        return;
    TimeRegion region(t);
    if (is_fixed(t)) {
        // Refreshed first, so a value in samples is delayed by its length at the present rate. The
        // quantize argument plays no part for fixed units.
        t->ms = time_getms(t);
        builtin_hooks::setclock_fdelay(setclock_of(t->setclock), t->clock, t->ms);
        return;
    }
    t_itm* x = time_getitm(t);
    if (!x)
        return;
    // A permanent location is a place on the transport, so its ticks are used as they are;
    // anything else is an interval counted from now.
    if ((t->flags & TIME_FLAGS_PERMANENT) && (t->flags & TIME_FLAGS_LOCATION)) {
        itmclock_set(t->tclock, x, eventlist_of(t), t->ticks);
        return;
    }
    double interval = t->ticks;
    t_atom_long quantum = 0;
    if (quantize) {
        interval = time_calcquantize(t, x, quantize);
        quantum = quantum_of(quantize);
    }
    itmclock_delay(t->tclock, x, eventlist_of(t), interval, quantum);
}

extern "C" KIV_API void time_now(t_timeobject* t, t_timeobject* quantize)
{
    if (!t || !t->clock || !t->tclock)
        return;
    TimeRegion region(t);
    if (is_fixed(t)) {
        builtin_hooks::setclock_fdelay(setclock_of(t->setclock), t->clock, 0.0);
        return;
    }
    t_itm* x = time_getitm(t);
    if (!x)
        return;
    if ((t->flags & TIME_FLAGS_PERMANENT) && (t->flags & TIME_FLAGS_LOCATION)) {
        itmclock_set(t->tclock, x, eventlist_of(t), 0.0);
        return;
    }
    double delay = 0.0;
    // An interval of zero moves to the next grid line: position 100 with a grid of 480 gives 380.
    // Exactly on a line the delay is 0.
    if (quantize)
        delay = quantized(0.0, itm_getticks(x), quantize->ticks);
    itmclock_delay(t->tclock, x, eventlist_of(t), delay, quantum_of(quantize));
}

extern "C" KIV_API double time_calcquantize(t_timeobject* t, t_itm* x, t_timeobject* quantize)
{
    if (!t)
        return 0.0;
    if (!quantize || !x)
        return t->ticks;
    return quantized(t->ticks, itm_getticks(x), quantize->ticks);
}

// Runs the task at most once per interval. At 100 ms, a call at 1000 runs it at once and sets
// nexttime to 1100; a call at 1030 sets the clock for 70 ms; further calls are dropped while that
// firing is pending.
extern "C" KIV_API void time_schedule_limit(t_timeobject* t, t_timeobject* quantize)
{
    if (!t || !t->clock || !t->tclock || t->pending)
        return;
    TimeRegion region(t);
    if (is_fixed(t)) {
        double now = 0.0;
        scheduler_gettime(scheduler_fromobject(t), &now);
        if (now >= t->nexttime) {
            t->nexttime = now + time_getms(t);
            call_task(t);
            t->pending = 0;
        } else {
            builtin_hooks::setclock_fdelay(setclock_of(t->setclock), t->clock, t->nexttime - now);
            t->pending = 1;
        }
        return;
    }
    t_itm* x = time_getitm(t);
    if (!x)
        return;
    double interval = quantize ? time_calcquantize(t, x, quantize) : t->ticks;
    // Kept for time_tick, which computes the next interval after the delayed firing, so the
    // quantize object has to live until then.
    t->quantize = quantize;
    double pos = itm_getticks(x);
    // More than one interval ahead means the transport has jumped back. With nexttime 1920,
    // position 0 and interval 480 the wait would be four intervals; instead the task runs now and
    // nexttime becomes 480.
    if (t->nexttime > pos + interval)
        t->nexttime = pos;
    if (pos >= t->nexttime) {
        call_task(t);
        t->pending = 0;
        t->nexttime = pos + interval;
    } else {
        itmclock_delay(t->tclock, x, eventlist_of(t), t->nexttime - pos, quantum_of(quantize));
        t->pending = 1;
    }
}

extern "C" KIV_API void time_tick(t_timeobject* t)
{
    if (!t)
        return;
    TimeRegion region(t);
    call_task(t);
    // Read after the task has run: a time_schedule_limit called from inside the task still finds
    // pending set and returns, rather than setting the clock again.
    bool was = t->pending != 0;
    t->pending = 0;
    // The firing came from an ordinary schedule, so the limiter's time is left alone.
    if (!was)
        return;
    if (is_fixed(t)) {
        double now = 0.0;
        scheduler_gettime(scheduler_fromobject(t), &now);
        t->nexttime = now + time_getms(t);
    } else if (t_itm* x = time_getitm(t)) {
        double pos = itm_getticks(x);
        t->nexttime = pos + (t->quantize ? time_calcquantize(t, x, t->quantize) : t->ticks);
    }
}

extern "C" KIV_API void time_stop(t_timeobject* t)
{
    if (!t)
        return;
    TimeRegion region(t);
    // Both: a value that changed unit since it was scheduled still stops.
    if (t->clock)
        builtin_hooks::setclock_unset(setclock_of(t->setclock), t->clock);
    if (t->tclock)
        itmclock_unset(t->tclock);
}

extern "C" KIV_API void time_setclock(t_timeobject* t, t_symbol* setclock_name)
{
    if (!t)
        return;
    TimeRegion region(t);
    // Resolved before the name is replaced, because the remaining time has to be measured on the
    // clock the firing was set on.
    t_object* old = setclock_of(t->setclock);
    t->setclock = setclock_name ? setclock_name : syms().empty;
    t_clock* c = (t_clock*)t->clock;
    if (!c)
        return;
    // The list link and the due time are read together under the scheduler's clock lock, so they
    // belong to the same setting.
    t_critical clocks = scheduler_get_clock_critical(c->c_sched);
    critical_enter(clocks);
    bool set = c->c_list != nullptr;
    double logical = c->c_time;
    critical_exit(clocks);
    if (!set)
        return;
    // Due at 500 with the old clock at 420 leaves 80, and that delay is set again on the new
    // clock. Without a setclock the system clock is the measure.
    double remaining = logical - (old ? (double)builtin_hooks::setclock_gettime(old) : kiv_clock_gettime());
    builtin_hooks::setclock_unset(old, c);
    if (remaining >= 0.0)
        builtin_hooks::setclock_fdelay(setclock_of(t->setclock), c, remaining);
}

extern "C" KIV_API void time_getphase(t_timeobject* t, double* phase, double* slope,
                                      double* ticks)
{
    if (!t)
        return;
    // Fixed units have no phase against the transport. Slope and ticks are not written here, so
    // the caller has to give them a value beforehand.
    if (is_fixed(t)) {
        if (phase)
            *phase = 0.0;
        return;
    }
    t_itm* x = time_getitm(t);
    double pos = x ? itm_getticks(x) : 0.0;
    double interval = t->ticks;
    if (ticks)
        *ticks = pos;
    if (phase) {
        // The fraction of the interval already passed: position 1200 with interval 480 leaves 240,
        // a phase of 0.5. A zero interval gives 0 instead of a division.
        double p = interval != 0.0 ? std::fmod(pos, interval) / interval : 0.0;
        *phase = std::isfinite(p) ? p : 0.0;
    }
    if (slope) {
        // Phase gained per sample: an interval lasting 24000 samples gives 1/24000. It is 0 while
        // the transport stands still.
        double samples = interval != 0.0 ? itm_tickstosamps(x, interval) : 0.0;
        // Over no whole sample there is no slope.
        *slope = x && itm_getstate(x) && samples != 0.0 ? 1.0 / samples : 0.0;
    }
}

extern "C" KIV_API void time_listen(t_timeobject* t, t_symbol* msattr, long flags)
{
    t_itm* x = t ? time_getitm(t) : nullptr;
    if (!msattr || !x)
        return;
    t->msattr = msattr;
    if (!t->listening) {
        // With this flag a fixed value does not attach, as a tempo change cannot alter its ms; the
        // attribute name is still remembered.
        if ((flags & TIME_FLAGS_LISTENTICKS) && is_fixed(t))
            return;
        object_attach_byptr(t, x);
        t->listening = 1;
    }
    update_msattr(t);
}

extern "C" KIV_API void time_enable_attributes(t_timeobject* t)
{
    if (!t)
        return;
    // Quantizing and choosing a transport mean something for tempo-relative values, so both
    // attributes are greyed out for fixed ones.
    long disable = is_fixed(t) ? 1 : 0;
    object_attr_setdisabled(t->owner, syms().quantize, disable);
    object_attr_setdisabled(t->owner, syms().transport, disable);
}

extern "C" void time_updatetimesignature(t_timeobject* t)
{
    if (!t || !(t->flags & TIME_FLAGS_BBUSOURCE))
        return;
    TimeRegion region(t);
    t_itm* x = time_getitm(t);
    if (!x)
        return;
    char relative = (t->flags & TIME_FLAGS_LOCATION) ? 1 : 0;
    if (relative) {
        t_atom_long bar = 0, beat = 0;
        double units = 0.0;
        itm_tickstobarbeatunits(x, &bar, &beat, &units, 1, itm_getticks(x));
        // Compares bars, then beats, then units, each deciding only if those before it are equal.
        // A location of bar 3 with the transport in bar 4 has been passed, so it keeps its ticks.
        bool before = t->bars != bar     ? t->bars < bar
                      : t->beats != beat ? t->beats < beat
                                         : (double)t->units < units;
        if (before)
            return;
    }
    // The same bars, beats and units are turned into ticks under the new signature. The ms follow,
    // and a permanent value is scheduled again because its clock still sits at the old place.
    itm_barbeatunitstoticks(x, t->bars, t->beats, (double)t->units, &t->ticks, relative);
    t->ms = itm_tickstoms(x, t->ticks);
    if (is_fixed(t))
        update_msattr(t);
    else if (t->flags & TIME_FLAGS_PERMANENT)
        time_mayschedule(t, nullptr);
}
