// transport.cpp: transports, the musical timelines that run against a
// scheduler. Each has a position in ticks that its clock source gives (the
// internal source works it out from the scheduler time, the tempo and the
// last re-basing), a list of one-shot transport clocks run by its tick clock
// and event lists of permanent clocks played by its event-list clock.

#include "kernel/transport_internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "kernel/critical_internal.h"
#include "kernel/scheduler_internal.h"
#include "object/containers_internal.h"
#include "object/object_internal.h"

namespace {

// Turns musical positions in ticks into delays on a scheduler and runs the clocks waiting at those
// positions. A transport asks its source for position, state and tempo, caches two rates, and
// arm_clock uses them to set tickclock for the regular list and permclock for the permanent one.
// itm_tick takes due clocks out of their list and calls them, while itm_permtick walks its list
// and leaves the clocks in place. A change of tempo, source or position re-bases the transport
// and, if it runs, arms both clocks again. ItmRegion guards a transport's state and TablesLock
// guards the name tables. itm_initclass has to run first, since it makes the tables, the classes
// and the default source.
struct TransportSymbols {
    t_symbol* nobox = gensym("nobox");
    t_symbol* internal = gensym("internal");
    t_symbol* empty = gensym("");
    t_symbol* deflt = gensym("default");
    t_symbol* bracketdefault = gensym("<default>");
    t_symbol* poundS = gensym("#S");
    t_symbol* poundP = gensym("#P");
    t_symbol* owner = gensym("owner");
    t_symbol* pluginterface = gensym("##pluginterface##");
    t_symbol* plugcontext = gensym("plugcontext");
    t_symbol* defaultclocksourcename = gensym("##defaultclocksourcename##");
    t_symbol* plugsync = gensym("##plugsync_host##");
    t_symbol* tempo = gensym("tempo");
    t_symbol* updatestate = gensym("updatestate");
    t_symbol* seek = gensym("seek");
    t_symbol* timesigchanged = gensym("timesigchanged");
    t_symbol* getsr = gensym("getsr");
    t_symbol* dsp = gensym("dsp");
};

// A function-local static: the symbols are made on the first call, which itm_initclass makes
// before anything else, and not during static initialisation, when the symbol table might not be
// ready.
const TransportSymbols& syms()
{
    static const TransportSymbols s;
    return s;
}

t_class* s_itm_class = nullptr;
t_class* s_clocksource_class = nullptr;
// Ticks in a quarter note. It is atomic because it is read and set outside any transport's region;
// itm_updaterates folds it into each transport's cached rates.
std::atomic<double> s_resolution{480.0};
// itm_dereference refuses to free this one, whatever its count. It stays null until itm_initclass
// has made it.
t_itm* s_global = nullptr;
// is_internal compares against this pointer and not against a name, so it has to exist before the
// first transport is made: itm_new also falls back on it.
t_itm_clocksource* s_defaultsource = nullptr;
t_symbol* s_defaultsourcename = nullptr;

// Name -> the first transport of that name, and name -> clock source. Both
// hold plain pointers; the lock covers finding, making and freeing.
t_hashtab* s_transports = nullptr;
t_hashtab* s_sources = nullptr;
// Recursive because itm_getnamed holds it while itm_new, and through that
// itm_clocksource_getnamed, take it again on the same thread.
std::recursive_mutex s_tables_lock;

// The tables' lock ranks inside the global timer region, which making a
// transport or a clock source takes to register it, and which a refused
// registration holds while it frees one: the region comes first.
struct TablesLock {
    TablesLock()
    {
        critical_enter(0);
        s_tables_lock.lock();
    }
    ~TablesLock()
    {
        s_tables_lock.unlock();
        critical_exit(0);
    }
    TablesLock(const TablesLock&) = delete;
    TablesLock& operator=(const TablesLock&) = delete;
};

// A transport with no source, or whose source gives no state function, counts as stopped.
t_atom_long source_state(t_itm* x)
{
    t_itm_clocksource* s = x->source;
    return s && s->getstate ? s->getstate(s, x) : 0;
}

// Reads the source alone. An outside source knows nothing of heldpos, so during a clock's call
// this can differ from itm_getticks, which looks at heldpos first.
double source_position(t_itm* x)
{
    double pos = 0.0;
    t_itm_clocksource* s = x->source;
    if (s && s->getposition)
        s->getposition(s, x, &pos);
    return pos;
}

// Either result pointer may be null. The 4/4 stands when the source has no function to answer
// with.
void source_timesignature(t_itm* x, t_atom_long* n, t_atom_long* d)
{
    t_atom_long num = 4, den = 4;
    t_itm_clocksource* s = x->source;
    if (s && s->gettimesignature)
        s->gettimesignature(s, x, &num, &den);
    if (n)
        *n = num;
    if (d)
        *d = den;
}

// ---- the internal source ----

void internal_getposition(t_itm_clocksource*, t_itm* x, double* ticks)
{
    // While a clock's function runs, heldpos makes the position read as that clock's own, however
    // late the firing came; 0.0 means nothing is held. Otherwise the position runs on from the
    // last re-basing: with starttime 1000, startpos 480 and 0.96 ticks per ms, a scheduler time of
    // 1500 gives 500 * 0.96 + 480 = 960. A stopped transport stays at startpos.
    if (x->heldpos != 0.0)
        *ticks = x->heldpos;
    else if (x->state)
        *ticks = (itm_now(x) - x->starttime) * x->ticksperms + x->startpos;
    else
        *ticks = x->startpos;
}

t_atom_long internal_getstate(t_itm_clocksource*, t_itm* x) { return x->state; }

void internal_gettempo(t_itm_clocksource*, t_itm* x, double* bpm) { *bpm = x->tempo; }

void internal_gettimesignature(t_itm_clocksource*, t_itm* x, t_atom_long* n, t_atom_long* d)
{
    *n = x->numerator;
    *d = x->denominator;
}

void internal_getsamplerate(t_itm_clocksource*, t_itm*, double* sr)
{
    *sr = 0.0;
    // With no audio object bound to the symbol the answer stays 0.0, which itm_getsr replaces with
    // 44100.
    t_object* dsp = syms().dsp->thing;
    if (!scheduler_isobject(dsp))
        return;
    // The audio engine answers with a double, which untyped dispatch cannot
    // carry: its method is called directly.
    if (method m = zgetfn(dsp, syms().getsr))
        *sr = ((double (*)(t_object*))m)(dsp);
}

// ---- a source of a name nobody has filled in yet ----

void named_getposition(t_itm_clocksource*, t_itm*, double* ticks) { *ticks = 0.0; }

// A transport on such a source counts as stopped: itm_tick and itm_permtick return at once, and a
// seek moves its clocks without arming anything.
t_atom_long named_getstate(t_itm_clocksource*, t_itm*) { return 0; }

// Positive and finite, so itm_gettempo passes it on and does not put its own 120 in its place.
void named_gettempo(t_itm_clocksource*, t_itm*, double* bpm) { *bpm = 127.0; }

void named_gettimesignature(t_itm_clocksource*, t_itm*, t_atom_long* n, t_atom_long* d)
{
    *n = 4;
    *d = 4;
}

void clocksource_initclass(void)
{
    s_clocksource_class = class_new("itm_clocksource", (method)nullptr, (method)nullptr,
                                    sizeof(t_itm_clocksource), 0L, 0);
    if (!s_clocksource_class)
        return;
    class_obexoffset_set(s_clocksource_class, offsetof(t_itm_clocksource, obex));
    class_register(syms().nobox, s_clocksource_class);
}

// itm_clocksource_getnamed calls this with the tables locked, so that looking a name up and making
// it are one step. The source goes into the table only after its registration has held, so the
// table does not come to name one that the registry freed.
t_itm_clocksource* clocksource_make(t_symbol* name, bool internal)
{
    if (!s_clocksource_class)
        return nullptr;
    t_itm_clocksource* s = (t_itm_clocksource*)object_alloc(s_clocksource_class);
    if (!s)
        return nullptr;
    s->name = name;
    s->reserved = nullptr;
    if (internal) {
        s->getposition = internal_getposition;
        s->getstate = internal_getstate;
        s->gettempo = internal_gettempo;
        s->gettimesignature = internal_gettimesignature;
        s->getsamplerate = internal_getsamplerate;
    } else {
        s->getposition = named_getposition;
        s->getstate = named_getstate;
        s->gettempo = named_gettempo;
        s->gettimesignature = named_gettimesignature;
        // With no function here itm_getsr answers 44100.
        s->getsamplerate = nullptr;
    }
    // Any other answer means the registry has freed it (its name was taken);
    // a same-class holder of the name gave us a reference we do not keep.
    if (void* got = object_register(syms().nobox, symbol_unique(), s); got != s) {
        if (got)
            object_release((t_object*)got);
        return nullptr;
    }
    hashtab_store(s_sources, name, (t_object*)s);
    return s;
}

// A null source is not internal, so code that goes on to use the source tests for null as well.
bool is_internal(t_itm_clocksource* s) { return s && s == s_defaultsource; }

// ---- rates and re-basing ----

void itm_updaterates(t_itm* x)
{
    double tempo = itm_gettempo(x);
    double r = s_resolution.load();
    // At 120 BPM and 480 ticks per quarter this is 480 * 120 / 60000 = 0.96 ticks per ms, and the
    // line below gives about 1.0417 ms per tick. itm_gettempo answers only positive finite values,
    // so the division holds.
    x->ticksperms = r * tempo / 60000.0;
    x->mspertick = 60000.0 / (tempo * r);
}

void itm_rebase(t_itm* x)
{
    // The position is read before starttime is overwritten, because the internal source works it
    // out from the old starttime and startpos. In the other order the time run since the last
    // re-basing would be lost.
    double pos = source_position(x);
    x->starttime = itm_now(x);
    x->startpos = pos;
}

// Arms a clock for the ms the transport reaches the position: at once when
// that has passed; never for a position no time reaches.
void arm_clock(t_itm* x, void* clock, double position)
{
    double delay = itm_getfuturems(x, position) - itm_now(x);
    if (std::isnan(delay) || delay == INFINITY)
        return;
    clock_fdelay(clock, delay < 0.0 ? 0.0 : delay);
}

// ---- lists of clocks ----

t_linklist* clock_list_new(void)
{
    // Every use of a clock list holds the transport's region, so the list
    // needs no lock of its own. The lists record the clocks; their owners
    // free them.
    t_linklist* l = linklist_new_readonly();
    if (l)
        linklist_flags(l, OBJ_FLAG_REF);
    return l;
}

// The regular list is kept in order of position, so its head is the earliest clock; the answer is
// null for an empty list, and callers test for it.
t_itmclock* list_head(t_linklist* l) { return (t_itmclock*)linklist_getindex(l, 0); }

// The clocks of a list leave it together with the transport: they must not
// go on naming it.
void list_forget(t_linklist* l, t_itm* x)
{
    if (!l)
        return;
    for (t_llelem* e = l->head; e; e = e->next) {
        t_itmclock* c = (t_itmclock*)e->thing;
        // Only a clock that still names this transport is cleared; one that names another by now
        // keeps its link.
        if (c && c->itm == x)
            c->itm = nullptr;
    }
}

void forget_eventlist(t_hashtab_entry* e, void* arg)
{
    list_forget((t_linklist*)e->value, (t_itm*)arg);
}

// A seek can move quantized and unquantized clocks past each other; the
// firing takes the head as the earliest, so the order by position comes
// back (equal positions keep their order).
void list_restore_order(t_linklist* l)
{
    long n = (long)linklist_getsize(l);
    if (n < 2)
        return;
    std::vector<t_itmclock*> clocks((size_t)n);
    // The array is cut to the number of entries really copied, so that the sort does not touch
    // unfilled slots.
    n = (long)linklist_makearray(l, (void**)clocks.data(), n);
    clocks.resize((size_t)n);
    // One pass finds whether the order still holds, which spares the list from being rebuilt when
    // a seek shifted the clocks alike.
    bool sorted = true;
    for (size_t i = 1; i < clocks.size() && sorted; i++)
        sorted = !(clocks[i]->position < clocks[i - 1]->position);
    if (sorted)
        return;
    std::stable_sort(clocks.begin(), clocks.end(), [](t_itmclock* a, t_itmclock* b) {
        return a->position < b->position;
    });
    // The list only records the clocks, so emptying it frees none of them; the vector puts them
    // back in the new order.
    linklist_clear(l);
    for (t_itmclock* c : clocks)
        linklist_append(l, c);
}

// Runs the default event list against the reference position; see
// itm_permtick. 1: stopped at *next; 0: ran to the end; -1: a seek.
int itm_runperm(t_itm* x, double reference, t_itmclock** next)
{
    // Cleared before the walk, so that a set flag afterwards can only mean a seek made during it.
    x->seeked = 0;
    *next = nullptr;
    long index = 0;
    for (;;) {
        t_itmclock* c = (t_itmclock*)linklist_getindex(x->permanent, index);
        if (!c)
            return 0;
        // A clock runs when it lies within one tick of the reference. With a reference of 960,
        // those at 959 to 961 run, one at 958.5 is passed over as gone by, and one at 961.5 ends
        // the walk and is handed back for arming.
        if (c->position > reference + 1.0) {
            *next = c;
            return 1;
        }
        if (c->position < reference - 1.0) {
            index++;
            continue;
        }
        // Held during the call, so that the function reads the exact position of its clock and not
        // that of a firing a little early or late.
        x->heldpos = c->position;
        if (c->fn)
            ((void (*)(void*))c->fn)(c->arg);
        // Remembered so that itm_updatepermtimesignature does not arm the event-list clock for an
        // event that has just been played.
        x->lastevent = c;
        x->heldpos = 0.0;
        // After a seek the reference no longer tells where the transport stands, so the walk ends
        // and itm_permtick looks for the next clock from the new position.
        if (x->seeked)
            return -1;
        // The call may have moved clocks; go on after this one wherever it is now.
        t_atom_long at = linklist_objptr2index(x->permanent, c);
        // If the clock left the list during its own call, the one after it has slid into the same
        // index, so the index stays. When clock 2 removes itself, the former clock 3 is found at
        // 2.
        index = at >= 0 ? (long)at + 1 : index;
    }
}

// ---- attributes ----

t_kiv_err itm_attr_gettempo(t_itm* x, void*, long* ac, t_atom** av)
{
    if (t_kiv_err err = atom_alloc_array(1, ac, av, nullptr))
        return err;
    atom_setfloat(*av, itm_gettempo(x));
    return 0;
}

t_kiv_err itm_attr_settempo(t_itm* x, void*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    double value = atom_getfloat(av);
    // Written as a negated test so that a value that is not a number is refused along with zero
    // and negative ones.
    if (!(value > 0.0) || !std::isfinite(value)) {
        error("cannot set master clock tempo negative or zero");
        return -1;
    }
    ItmRegion region(x);
    if (value == x->lastsettempo)
        return 0;
    // An outside source gives its own tempo, so x->tempo is left alone there; the rates below are
    // still taken afresh from what that source answers.
    if (is_internal(x->source))
        x->tempo = value;
    // The re-basing still runs at the old rate, since the position comes from ticksperms, which
    // only the next call changes. Going from 120 to 240 BPM 1000 ms after tick 0, startpos becomes
    // 960 and later time counts at 1.92 ticks per ms. With the two calls swapped the position
    // would jump to 1920.
    itm_rebase(x);
    itm_updaterates(x);
    // Clocks already armed carry delays worked out at the old tempo, so they are armed again. A
    // stopped transport needs none of this: resuming seeks, and the seek arms them.
    if (source_state(x))
        itm_repoke(x);
    x->lastsettempo = value;
    return 0;
}

t_kiv_err itm_attr_getsr(t_itm* x, void*, long* ac, t_atom** av)
{
    if (t_kiv_err err = atom_alloc_array(1, ac, av, nullptr))
        return err;
    atom_setfloat(*av, itm_getsr(x));
    return 0;
}

// "sr" and "externalsync" are the source's to say.
t_kiv_err itm_attr_refuse(t_itm*, void*, long, t_atom*) { return -1; }

t_kiv_err itm_attr_getclocksource(t_itm* x, void*, long* ac, t_atom** av)
{
    if (t_kiv_err err = atom_alloc_array(1, ac, av, nullptr))
        return err;
    atom_setsym(*av, x->sourcename ? x->sourcename : syms().empty);
    return 0;
}

void itm_clocksource_assign(t_itm* x, t_symbol* name)
{
    // No name, the empty symbol and "default" all choose the internal source; another name is
    // looked up, and a source is made for it if there is none.
    t_itm_clocksource* s = (!name || name == syms().empty || name == syms().deflt)
                               ? s_defaultsource
                               : itm_clocksource_getnamed(name, 1);
    if (!s || s == x->source)
        return;
    ItmRegion region(x);
    // Read while the old source is still in place, since the seek below needs the old position to
    // carry the waiting clocks over to the new source's timeline.
    double oldpos = itm_getticks(x);
    if (x->source && !is_internal(x->source))
        object_detach_byptr(x, x->source);
    // Attached so that the source's notifications reach itm_notify. The internal source is never
    // attached, which is why each detach makes the same test.
    if (!is_internal(s))
        object_attach_byptr(x, s);
    x->source = s;
    x->sourcename = s->name;
    double tempo = 120.0;
    if (s->gettempo)
        s->gettempo(s, x, &tempo);
    // Goes through itm_attr_settempo, which by now sees the new source: with the internal one the
    // value is also stored in x->tempo.
    object_attr_setfloat(x, syms().tempo, tempo);
    itm_seek(x, oldpos, source_position(x), 0);
    // itm_attr_settempo returns early when the tempo equals the last one set, so the rates are
    // worked out here whichever way it went.
    itm_updaterates(x);
}

t_kiv_err itm_attr_setclocksource(t_itm* x, void*, long ac, t_atom* av)
{
    itm_clocksource_assign(x, ac > 0 && av ? atom_getsym(av) : syms().empty);
    return 0;
}

t_kiv_err itm_attr_getexternalsync(t_itm* x, void*, long* ac, t_atom** av)
{
    if (t_kiv_err err = atom_alloc_array(1, ac, av, nullptr))
        return err;
    atom_setlong(*av, is_internal(x->source) ? 0 : 1);
    return 0;
}

// ---- notifications from an outside source ----

void itm_updatestate(t_itm* x, void* data)
{
    ItmRegion region(x);
    itm_rebase(x);
    if (data) {
        itm_updaterates(x);
        x->state = 1;
        double pos = itm_getticks(x);
        // A seek to the place where it stands. It puts overdue unquantized clocks at the current
        // position unless they were marked installedrunning, lines quantized ones up with their
        // grid, and arms both clocks if the source says it is running.
        itm_seek(x, pos, pos, 0);
    } else {
        x->state = 0;
        // The event-list clock may stay armed: itm_permtick returns without playing anything once
        // the source says it is stopped.
        clock_unset(x->tickclock);
    }
}

t_kiv_err itm_notify(t_itm* x, t_symbol*, t_symbol* msg, void*, void* data)
{
    t_object* current = scheduler_get();
    // A notification is taken only on the global scheduler or on the transport's own; on another
    // scheduler it is dropped and 0 is answered.
    if (current != (t_object*)g_global_scheduler && current != x->sched)
        return 0;
    const TransportSymbols& s = syms();
    if (msg == s.updatestate) {
        // Here null data has a meaning, namely stop, so unlike the messages below this one is
        // passed on without a test.
        itm_updatestate(x, data);
    } else if (msg == s.tempo && data) {
        object_attr_setfloat(x, s.tempo, *(double*)data);
    } else if (msg == s.seek && data) {
        double* d = (double*)data;
        itm_seek(x, d[0], d[1], 0);
    } else if (msg == s.timesigchanged && data) {
        // numerator, denominator, origin position, origin bar
        struct timesig {
            t_atom_long n, d;
            double originpos;
            t_atom_long originbar;
        };
        timesig* t = (timesig*)data;
        // The last two arguments are not in the order of the record: the function takes the origin
        // bar before the origin position.
        itm_settimesignature_base(x, t->n, t->d, t->originbar, t->originpos);
    }
    return 0;
}

// ---- making and freeing ----

void itm_free(t_itm* x)
{
    {
        // The transport leaves the name tables first, so that no other thread can find it by name
        // while the rest is taken apart.
        TablesLock lock;
        t_linklist* same = x->samename;
        // Null when itm_new gave up before listing the transport; the tables then hold nothing of
        // it.
        if (same) {
            linklist_chuckobject(same, x);
            t_itm* entry = nullptr;
            // The table names only the first transport of a name. With A, B and C alike, freeing A
            // puts B in the table, while freeing B leaves A's entry as it was.
            if (x->name && hashtab_lookup(s_transports, x->name, (t_object**)&entry) == 0 &&
                entry == x) {
                hashtab_chuckkey(s_transports, x->name);
                if (t_itm* next = (t_itm*)linklist_getindex(same, 0))
                    hashtab_store(s_transports, x->name, (t_object*)next);
            }
            // All transports of one name share this list, so only the last to leave gets rid of
            // it.
            if (linklist_getsize(same) == 0)
                linklist_chuck(same);
            x->samename = nullptr;
        }
    }
    if (x->source && !is_internal(x->source))
        object_detach_byptr(x, x->source);
    // A firing on the timer thread finishes before the lists go.
    ItmRegion region(x);
    if (x->tickclock)
        clock_free(x->tickclock);
    if (x->permclock)
        clock_free(x->permclock);
    x->tickclock = x->permclock = nullptr;
    if (x->eventlists) {
        // The clocks in the event lists outlive them and still point to this transport, so the
        // links are cut before the table goes. The regular and permanent lists get the same
        // treatment below.
        hashtab_funall(x->eventlists, forget_eventlist, x);
        object_free(x->eventlists);
    }
    if (x->sync)
        sysmem_freeptr(x->sync);
    list_forget(x->regular, x);
    list_forget(x->permanent, x);
    if (x->regular)
        linklist_chuck(x->regular);
    if (x->permanent)
        linklist_chuck(x->permanent);
    x->eventlists = nullptr;
    x->sync = nullptr;
    x->regular = x->permanent = nullptr;
}

void* itm_construct(t_symbol* name) { return itm_new(name, nullptr, nullptr); }

void itm_makeclass(void)
{
    t_class* c = class_new("itm", (method)itm_construct, (method)itm_free, sizeof(t_itm), 0L,
                           A_SYM, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(t_itm, obex));
    class_addmethod(c, (method)itm_notify, "notify", A_CANT, 0);
    class_addattr(c, attr_offset_new("sr", gensym("float64"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     (method)itm_attr_getsr, (method)itm_attr_refuse, 0));
    class_addattr(c, attr_offset_new("tempo", gensym("float64"), 0, (method)itm_attr_gettempo,
                                     (method)itm_attr_settempo, offsetof(t_itm, tempo)));
    class_addattr(c, attr_offset_new("clocksource", gensym("symbol"), 0,
                                     (method)itm_attr_getclocksource,
                                     (method)itm_attr_setclocksource, offsetof(t_itm, sourcename)));
    class_addattr(c, attr_offset_new("resetbarcount", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(t_itm, resetbarcount)));
    class_addattr(c, attr_offset_new("externalsync", gensym("char"),
                                     ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     (method)itm_attr_getexternalsync, (method)itm_attr_refuse, 0));
    class_register(syms().nobox, c);
    s_itm_class = c;
}

// The first transport of the name that runs on the scheduler.
t_itm* find_on(t_symbol* name, t_object* sched)
{
    // itm_getnamed calls this with the tables locked. Transports of one name may live on different
    // schedulers, so if the table's entry is on another one, the shared list of the name is
    // searched.
    t_itm* first = nullptr;
    if (hashtab_lookup(s_transports, name, (t_object**)&first) || !first)
        return nullptr;
    if (first->sched == sched)
        return first;
    for (t_llelem* e = first->samename ? first->samename->head : nullptr; e; e = e->next) {
        t_itm* x = (t_itm*)e->thing;
        if (x && x->sched == sched)
            return x;
    }
    return nullptr;
}

void dump_list(t_itm* x, t_linklist* l)
{
    (void)x;
    if (!l)
        return;
    for (t_llelem* e = l->head; e; e = e->next) {
        t_itmclock* c = (t_itmclock*)e->thing;
        if (!c)
            continue;
        t_object* owner = (t_object*)c->arg;
        // A clock that belongs to a time object has that object as its argument, so the useful
        // name to print is that of the time object's owner.
        if (c->timeobj && c->arg == (void*)c->timeobj)
            owner = c->timeobj->owner;
        if (!owner)
            post("<no owner> %.2f", c->position);
        else if (!scheduler_isobject(owner))
            post("BAD OWNER -- this is not good");
        else
            post("%s %.2f", object_classname(owner)->name, c->position);
    }
}

}  // namespace

// ---- the region ----

namespace {

t_critical timer_region_of(t_itm* x)
{
    // Most transports run on the global scheduler, whose region never moves.
    t_scheduler* g = g_global_scheduler;
    if (g && x && x->sched == (t_object*)g)
        return g->s_timer_critical;
    return scheduler_get_timer_critical(x ? x->sched : nullptr);
}

}  // namespace

// The region is worked out once and kept, so the destructor leaves the very one that was entered
// without reading the transport again. Methods nest these freely (itm_seek calls itm_repoke, which
// calls itm_pokeperm), so one thread must be able to enter the region repeatedly.
ItmRegion::ItmRegion(t_itm* x) : region(timer_region_of(x)) { critical_enter(region); }

ItmRegion::~ItmRegion() { critical_exit(region); }

// ---- start-up ----

extern "C" KIV_API void itm_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        syms();
        scheduler_init();
        s_transports = hashtab_new(0);
        s_sources = hashtab_new(0);
        if (!s_transports || !s_sources) {
            error("itm_initclass: couldn't make the transport tables");
            return;
        }
        hashtab_flags(s_transports, OBJ_FLAG_DATA);
        hashtab_flags(s_sources, OBJ_FLAG_DATA);
        itmclock_initclass();
        time_initclass();
        itm_makeclass();
        clocksource_initclass();
        s_resolution.store(480.0);
        s_defaultsourcename = syms().internal;
        // The order matters: the source needs its class and table from above, and the global
        // transport made next takes this source as its own.
        s_defaultsource = clocksource_make(syms().internal, true);
        s_global = itm_new(syms().internal, nullptr, nullptr);
        if (!s_global)
            return;
        s_global->refcount.store(2);
        // Puts the sync record on the symbol, so that code which knows only the name can reach it;
        // its update function, itm_syncproc, fills it in on demand.
        syms().plugsync->thing = (t_object*)s_global->sync;
    });
}

extern "C" KIV_API t_itm* itm_getglobal(void) { return s_global; }

extern "C" double itm_now(t_itm* x)
{
    double t = 0.0;
    scheduler_gettime(x ? x->sched : nullptr, &t);
    return t;
}

extern "C" KIV_API t_itm* itm_new(t_symbol* name, t_object* sched, t_symbol* sourcename)
{
    if (!s_itm_class)
        return nullptr;
    t_itm* x = (t_itm*)object_alloc(s_itm_class);
    if (!x)
        return nullptr;
    const TransportSymbols& s = syms();
    x->name = name ? name : s.internal;
    x->regular = clock_list_new();
    x->permanent = clock_list_new();
    x->samename = nullptr;
    // A scheduler that is null or not valid is replaced by the global one, so the later code need
    // not test for it.
    x->sched = scheduler_valid(sched) ? sched : (t_object*)g_global_scheduler;
    object_obex_storeflags(x, s.poundS, x->sched, 2);
    x->starttime = x->startpos = x->heldpos = 0.0;
    x->tickclock = clock_new(x, (method)itm_tick);
    x->permclock = clock_new(x, (method)itm_permtick);
    x->state = 0;
    // The most regular clocks that one firing of the tick clock runs before it lets the scheduler
    // go on.
    x->throttle = 300;
    x->lastevent = nullptr;
    x->trace = 0;
    x->tempo = x->lastsettempo = 120.0;
    x->numerator = x->denominator = 4;
    x->eventlists = hashtab_new(0);
    x->currentlist = nullptr;
    x->eventlistseek = x->seeked = 0;
    // A new transport has no holders. itm_reference counts them, and itm_dereference frees the
    // transport once the count comes down to zero or below.
    x->refcount.store(0);
    x->sync = (t_itm_syncrecord*)sysmem_newptrclear(sizeof(t_itm_syncrecord));
    if (x->sync) {
        x->sync->quartersperbeat = 1.0f;
        x->sync->update = itm_syncproc;
        x->sync->transport = x;
    }
    // Below zero means that no event was armed: itm_permtick uses this value only when it is zero
    // or more.
    x->permarmed = -1.0;
    x->originpos = 0.0;
    x->originbar = x->originbeat = 1;
    x->originunits = 0.0;
    x->resetbarcount = 0;
    x->timesigchanged = 0;
    x->firing = 0;
    bool named = sourcename && sourcename != s.empty && sourcename != s.deflt;
    x->source = named ? itm_clocksource_getnamed(sourcename, 1) : s_defaultsource;
    if (!x->source)
        x->source = s_defaultsource;
    x->sourcename = x->source ? x->source->name : s_defaultsourcename;
    itm_updaterates(x);
    // Tested together, after the fields are filled in, because itm_free copes with each of these
    // being null and gives back those that were made.
    if (!x->regular || !x->permanent || !x->eventlists || !x->sync || !x->tickclock ||
        !x->permclock) {
        object_free(x);
        return nullptr;
    }
    // Any other answer means the registry has freed it (its name was taken);
    // a same-class holder of the name gave us a reference we do not keep.
    if (void* got = object_register(s.nobox, symbol_unique(), x); got != x) {
        if (got)
            object_release((t_object*)got);
        return nullptr;
    }
    {
        TablesLock lock;
        t_itm* first = nullptr;
        // The first of a name becomes the table's entry and owns the start of the shared list;
        // later ones only join that list.
        if (hashtab_lookup(s_transports, x->name, (t_object**)&first) || !first) {
            hashtab_store(s_transports, x->name, (t_object*)x);
            first = x;
        }
        if (!first->samename)
            first->samename = linklist_new();
        if (first->samename) {
            // The list must not own its transports: each one takes itself out in itm_free.
            linklist_flags(first->samename, OBJ_FLAG_REF);
            linklist_append(first->samename, x);
        }
        x->samename = first->samename;
    }
    if (x->source && !is_internal(x->source))
        object_attach_byptr(x, x->source);
    itm_notevalues();
    return x;
}

extern "C" KIV_API t_itm* itm_getnamed(t_symbol* name, t_object* sched, t_symbol* sourcename,
                                       long create)
{
    const TransportSymbols& s = syms();
    if (!sched)
        sched = (t_object*)g_global_scheduler;
    if (!name || name == s.empty || name == s.bracketdefault)
        name = s.internal;
    // Held over the search and the making, so that two threads asking for the same name on the
    // same scheduler do not each make a transport.
    TablesLock lock;
    if (!s_transports)
        return nullptr;
    t_itm* x = find_on(name, sched);
    if (!x && create)
        x = itm_new(name, sched, sourcename);
    return x;
}

extern "C" KIV_API t_itm* itm_getfromarg(t_object* o, t_symbol* name)
{
    const TransportSymbols& s = syms();
    t_object* sched = (t_object*)g_global_scheduler;
    t_object* served = scheduler_fromobject(o);
    if (served && served != sched) {
        // Only a plug-in's own context runs its transports on its scheduler.
        t_object* owner = object_attr_getobj(served, s.owner);
        t_object* plug = nullptr;
        if (scheduler_isobject(owner) &&
            object_obex_lookup(owner, s.pluginterface, &plug) == 0 && scheduler_isobject(plug) &&
            object_attr_getlong(plug, s.plugcontext) == 1)
            sched = served;
    }
    t_symbol* sourcename = nullptr;
    t_object* patcher = nullptr;
    if (scheduler_isobject(o) && object_obex_lookup(o, s.poundP, &patcher) == 0 &&
        scheduler_isobject(patcher)) {
        t_symbol* found = nullptr;
        if (object_obex_lookupsym(patcher, s.defaultclocksourcename, &found) == 0 && found &&
            found != s.empty)
            sourcename = found;
    }
    t_itm* x = itm_getnamed(name, sched, sourcename, 1);
    // A patcher with its own default source must not share the transport called "internal". If the
    // patcher names a source "ext" and the object gives no name, the first lookup yields
    // "internal", and this one then returns the transport named "ext" running on the source "ext".
    if (sourcename && x && x->name == s.internal)
        return itm_getnamed(sourcename, sched, sourcename, 1);
    return x;
}

extern "C" KIV_API void itm_reference(t_itm* x)
{
    if (x)
        x->refcount.fetch_add(1);
}

extern "C" KIV_API t_atom_long itm_dereference(t_itm* x)
{
    if (!x)
        return 0;
    // fetch_sub answers the old count, hence the further subtraction. From 2 the transport stays
    // and 1 is returned; from 1 it is freed, and the caller must not use the pointer again.
    t_atom_long left = x->refcount.fetch_sub(1) - 1;
    if (left <= 0 && x != s_global) {
        object_free(x);
        return 0;
    }
    return left;
}

extern "C" KIV_API t_symbol* itm_getname(t_itm* x) { return x ? x->name : nullptr; }

extern "C" KIV_API double itm_getticks(t_itm* x)
{
    if (!x)
        return 0.0;
    ItmRegion region(x);
    // The held position is tested here too, because an outside source does not know that a clock's
    // call is under way.
    return x->heldpos != 0.0 ? x->heldpos : source_position(x);
}

extern "C" KIV_API double itm_gettime(void)
{
    double t = 0.0;
    clock_getftime(&t);
    return t;
}

extern "C" KIV_API t_atom_long itm_getstate(t_itm* x)
{
    if (!x)
        return 0;
    ItmRegion region(x);
    return source_state(x);
}

extern "C" KIV_API void itm_gettimesignature(t_itm* x, t_atom_long* numerator,
                                             t_atom_long* denominator)
{
    if (!x) {
        if (numerator)
            *numerator = 4;
        if (denominator)
            *denominator = 4;
        return;
    }
    ItmRegion region(x);
    source_timesignature(x, numerator, denominator);
}

extern "C" double itm_gettempo(t_itm* x)
{
    double tempo = 0.0;
    if (!x)
        return 120.0;
    ItmRegion region(x);
    t_itm_clocksource* s = x->source;
    if (s && s->gettempo)
        s->gettempo(s, x, &tempo);
    // itm_updaterates and itm_syncproc divide by this value, so a zero, negative or non-finite
    // answer from a source becomes 120.
    return tempo > 0.0 && std::isfinite(tempo) ? tempo : 120.0;
}

extern "C" double itm_getsr(t_itm* x)
{
    double sr = 0.0;
    if (!x)
        return 44100.0;
    ItmRegion region(x);
    t_itm_clocksource* s = x->source;
    if (s && s->getsamplerate)
        s->getsamplerate(s, x, &sr);
    return sr > 0.0 && std::isfinite(sr) ? sr : 44100.0;
}

extern "C" KIV_API void itm_setresolution(double ticks_per_quarter)
{
    // Every rate divides by it.
    if (ticks_per_quarter > 0.0 && std::isfinite(ticks_per_quarter))
        s_resolution.store(ticks_per_quarter);
}

extern "C" KIV_API double itm_getresolution(void) { return s_resolution.load(); }

extern "C" KIV_API void itm_sync(t_itm* x)
{
    if (!x)
        return;
    ItmRegion region(x);
    itm_rebase(x);
}

extern "C" KIV_API void itm_pause(t_itm* x)
{
    if (!x || !is_internal(x->source))
        return;
    ItmRegion region(x);
    // Before the state changes: once stopped, the internal source answers startpos, so the
    // position reached has to be stored there first.
    itm_rebase(x);
    x->state = 0;
    clock_unset(x->tickclock);
}

extern "C" KIV_API void itm_resume(t_itm* x)
{
    if (!x || !is_internal(x->source))
        return;
    ItmRegion region(x);
    // While it is still stopped the position is startpos, so this only moves starttime to now.
    // Done after the state change, it would count the whole pause as time played.
    itm_rebase(x);
    x->state = 1;
    double pos = itm_getticks(x);
    itm_seek(x, pos, pos, 0);
}

extern "C" KIV_API void itm_seek(t_itm* x, double oldticks, double newticks, long chase)
{
    (void)chase;
    if (!x)
        return;
    ItmRegion region(x);
    x->starttime = itm_now(x);
    x->startpos = newticks;
    // A seek made from inside a clock's function moves the held position too, so the rest of that
    // function reads the new place.
    if (x->heldpos != 0.0)
        x->heldpos = newticks;
    // Set when the time signature changed since the last seek: the origin of the bar count is laid
    // anew at the seek, and after a jump back the permanent clocks' times are worked out again as
    // well.
    if (x->timesigchanged) {
        itm_settimesigorigin(x, oldticks, newticks);
        if (oldticks > newticks)
            itm_updatepermtimesignature(x);
        x->timesigchanged = 0;
    }
    for (t_llelem* e = x->regular->head; e; e = e->next) {
        t_itmclock* c = (t_itmclock*)e->thing;
        if (!c)
            continue;
        // An unquantized clock keeps its distance: seeking from 960 to 1920 moves one at 1200 to
        // 2160. One that was already overdue goes to the new position itself, unless it was marked
        // installedrunning.
        if (c->quantum <= 0) {
            if (c->position < oldticks && !c->installedrunning)
                c->position = newticks;
            else
                c->position = newticks + (c->position - oldticks);
        } else if (c->position < newticks - 3.0 || c->position > newticks) {
            // A quantized clock goes to the first grid point at or after the new position. With a
            // quantum of 480 and a seek to 1000, trunc gives 960, which lies behind, so it becomes
            // 1440; a seek to 960 gives 960. Clocks from 3 ticks before the new position up to it
            // are left where they are.
            double q = (double)c->quantum;
            double grid = q * std::trunc(newticks / q);
            if (newticks > grid)
                grid += q;
            c->position = grid;
        }
    }
    list_restore_order(x->regular);
    if (source_state(x)) {
        itm_repoke(x);
        // Tells itm_runregular and itm_runperm, if this seek came from a clock they called, to
        // stop: their idea of the position is out of date and the clocks have been armed afresh.
        x->seeked = 1;
    }
}

extern "C" KIV_API void itm_poke(t_itm* x, double position)
{
    if (!x)
        return;
    ItmRegion region(x);
    arm_clock(x, x->tickclock, position);
}

extern "C" double itm_getfuturems(t_itm* x, double position)
{
    // With startpos 480, starttime 1000 and 1.0417 ms per tick, tick 960 falls at about 480 *
    // 1.0417 + 1000 = 1500 ms. An outside source keeps its own timeline, so the line below counts
    // from the position it gives now.
    if (is_internal(x->source))
        return (position - x->startpos) * x->mspertick + x->starttime;
    return itm_now(x) + (position - source_position(x)) * x->mspertick;
}

extern "C" void itm_pokeperm(t_itm* x, t_itmclock* c)
{
    ItmRegion region(x);
    // Kept so that itm_permtick can tell which event a slightly late firing was meant for.
    x->permarmed = c->position;
    arm_clock(x, x->permclock, c->position);
}

extern "C" void itm_repoke(t_itm* x)
{
    ItmRegion region(x);
    if (t_itmclock* head = list_head(x->regular))
        arm_clock(x, x->tickclock, head->position);
    // Past events are not caught up: the first permanent clock at or after the current position is
    // the one armed, if there is one.
    if (t_itmclock* c = itm_checkperm(x->permanent, source_position(x)))
        itm_pokeperm(x, c);
}

extern "C" t_itmclock* itm_checkperm(t_linklist* list, double position)
{
    // Relies on the list's order by position, since it stops at the first match. A clock exactly
    // at the position counts, and a null list gives null.
    for (t_llelem* e = list ? list->head : nullptr; e; e = e->next) {
        t_itmclock* c = (t_itmclock*)e->thing;
        if (c && c->position >= position)
            return c;
    }
    return nullptr;
}

extern "C" KIV_API double itm_nextunit(t_itm* x, double unit)
{
    if (!x || !(unit > 0.0) || !std::isfinite(unit))
        return 0.0;
    double pos = itm_getticks(x);
    if (!std::isfinite(pos))
        return 0.0;
    // At 1000 ticks with a unit of 480 the remainder is 40, so 440 ticks are left. Before tick 0
    // the remainder is negative: at -100 it is -100, and the next boundary, 0, is 100 ticks away.
    double r = std::fmod(pos, unit);
    if (r == 0.0)
        return 0.0;
    return r > 0.0 ? unit - r : -r;
}

extern "C" KIV_API double itm_nextbeat(t_itm* x)
{
    if (!x)
        return 0.0;
    t_atom_long d = 4;
    itm_gettimesignature(x, nullptr, &d);
    if (d <= 0)
        return 0.0;
    // The length of a beat in ticks: with 480 per quarter, a denominator of 8 gives 480 * 4 / 8 =
    // 240.
    return itm_nextunit(x, s_resolution.load() * 4.0 / (double)d);
}

namespace {

void itm_runregular(t_itm* x)
{
    x->seeked = 0;
    // Read once for the whole firing, so that time spent in the clocks' functions does not make
    // further clocks due in the same run.
    double now = source_position(x);
    for (t_atom_long n = 0; n < x->throttle; n++) {
        t_itmclock* c = list_head(x->regular);
        if (!c)
            return;
        // Clocks up to 3 ticks ahead count as due, which absorbs a firing that comes a little
        // early: with now at 957 a clock at 960 runs, while one at 961 is armed for later.
        if (c->position > now + 3.0) {
            arm_clock(x, x->tickclock, c->position);
            return;
        }
        // Taken out and cut loose before the call, so that its function may install the same clock
        // again without finding it still listed.
        linklist_chuckindex(x->regular, 0);
        c->itm = nullptr;
        x->heldpos = c->position;
        if (c->fn)
            ((void (*)(void*))c->fn)(c->arg);
        x->heldpos = 0.0;
        // The seek has already armed the head at its new position, and now no longer holds.
        if (x->seeked)
            return;
    }
    // The throttle bounds one firing, not the clocks due: the rest run at the
    // next firing, which nothing else would arm.
    if (list_head(x->regular))
        clock_fdelay(x->tickclock, 0.0);
}

}  // namespace

extern "C" void itm_tick(t_itm* x)
{
    ItmRegion region(x);
    if (!source_state(x))
        return;
    // Clocks installed meanwhile need not arm the tick clock: the firing
    // arms it for the head when it ends (a seek arms it itself).
    char outer = x->firing;
    x->firing = 1;
    itm_runregular(x);
    // Put back to what it was and not cleared, so that a nested firing leaves the outer one still
    // marked.
    x->firing = outer;
}

// Takes no region and does not test for null, unlike itm_getticks: the caller holds the
// transport's region already. The same goes for the two functions below.
extern "C" double itm_position_held(t_itm* x)
{
    return x->heldpos != 0.0 ? x->heldpos : source_position(x);
}

extern "C" t_atom_long itm_state_held(t_itm* x) { return source_state(x); }

extern "C" void itm_arm_tick(t_itm* x, double position) { arm_clock(x, x->tickclock, position); }

extern "C" void itm_permtick(t_itm* x)
{
    ItmRegion region(x);
    if (!source_state(x))
        return;
    x->lastevent = nullptr;
    double c = source_position(x);
    double a = x->permarmed;
    // A firing up to 5 ticks late is taken as being at the armed position. Armed for 960 and fired
    // at 963.2, the reference is 960 and the clock runs; with 963.2 itself the clock would lie
    // more than a tick behind and be passed over. Outside that range the current position is used.
    double r = (a >= 0.0 && c >= a && c <= a + 5.0) ? a : c;
    t_itmclock* next = nullptr;
    int result = itm_runperm(x, r, &next);
    // A clock's function may have stopped the transport, and then nothing more is armed.
    if (!source_state(x))
        return;
    if (result > 0 && next) {
        itm_pokeperm(x, next);
    } else if (result < 0) {
        if (t_itmclock* after = itm_checkperm(x->permanent, source_position(x)))
            itm_pokeperm(x, after);
    }
}

extern "C" long itm_compare(t_itmclock* a, t_itmclock* b)
{
    // Strictly before: for equal positions the answer is 0 whichever way round the two are given.
    return a->position < b->position ? 1 : 0;
}

extern "C" t_linklist* itm_getlistforeventlist(t_itm* x, t_symbol* name)
{
    t_object* l = nullptr;
    if (!x->eventlists || hashtab_lookup(x->eventlists, name, &l))
        return nullptr;
    return (t_linklist*)l;
}

extern "C" t_linklist* itm_createlistforeventlist(t_itm* x, t_symbol* name)
{
    if (t_linklist* l = itm_getlistforeventlist(x, name))
        return l;
    t_linklist* l = clock_list_new();
    // A non-zero answer means that the table did not take the list, which would then have no
    // holder, so it is dropped.
    if (l && hashtab_store(x->eventlists, name, (t_object*)l)) {
        linklist_chuck(l);
        return nullptr;
    }
    return l;
}

extern "C" t_linklist* itm_getlist(t_itm* x, t_itmclock* c)
{
    if (!c->permanent)
        return x->regular;
    // A named event list that does not exist gives null and not the default list, so callers have
    // to allow for that.
    if (c->eventlist && c->eventlist != syms().empty)
        return itm_getlistforeventlist(x, c->eventlist);
    return x->permanent;
}

extern "C" KIV_API void itm_settimesignature(t_itm* x, t_atom_long numerator,
                                             t_atom_long denominator)
{
    // The pair -1 and -1.0 stands for no origin given; the bar count then carries on from the
    // current position.
    itm_settimesignature_base(x, numerator, denominator, -1, -1.0);
}

extern "C" void itm_settimesignature_base(t_itm* x, t_atom_long numerator,
                                          t_atom_long denominator, t_atom_long originbar,
                                          double originpos)
{
    if (!x)
        return;
    // A bar of no beats, or of beats of negative length, has no position.
    if (numerator <= 0 || denominator < 0) {
        object_error((t_object*)x, "time signature %lld/%lld refused", numerator, denominator);
        return;
    }
    // Zero is accepted and stored as 1, which keeps later divisions by the denominator valid.
    if (denominator == 0)
        denominator = 1;
    {
        ItmRegion region(x);
        if (originbar == -1 && originpos == -1.0) {
            // Done before the new signature is stored, so that the bars played up to here are
            // still counted in the old one. The old position of 0.0 picks the forward case.
            itm_settimesigorigin(x, 0.0, itm_getticks(x));
        } else {
            x->originpos = originpos;
            x->originbar = originbar;
            x->originbeat = 1;
            x->originunits = 0.0;
        }
        bool changed = numerator != x->numerator || denominator != x->denominator;
        x->numerator = numerator;
        x->denominator = denominator;
        // The origin above has been moved even so; only the notification and the updating of the
        // permanent clocks are skipped.
        if (!changed)
            return;
        x->timesigchanged = 1;
    }
    // Sent after the inner block has ended, so this function no longer holds the region while
    // listeners react.
    object_notify(x, syms().timesigchanged, nullptr);
    itm_updatepermtimesignature(x);
}

extern "C" void itm_settimesigorigin(t_itm* x, double oldpos, double newpos)
{
    // Only the internal source has its bars counted here. The negated test also turns away a
    // position that is not a number.
    if (!is_internal(x->source) || !(newpos >= 0.0))
        return;
    t_atom_long n = 4, d = 4;
    source_timesignature(x, &n, &d);
    t_atom_long bar = 0, beat = 0;
    double units = 0.0;
    double r = s_resolution.load();
    // Going back, the present origin may lie ahead, so the bars are counted from the start in the
    // current signature. The counts have one added because the origin numbers bars and beats from
    // 1.
    if (oldpos > newpos) {
        itm_tickstobarbeatunits_timesig(n, d, &bar, &beat, &units, 0, newpos);
        bar += 1;
        if (x->resetbarcount) {
            beat = 1;
            units = 0.0;
        } else {
            beat += 1;
        }
    } else {
        itm_tickstobarbeatunits_relative(x, &bar, &beat, &units, newpos);
        // With resetbarcount the origin must fall on the first beat, so a position well into a bar
        // moves on to the next one. At 480 ticks per quarter, bar 5 beat 1 with 300 units becomes
        // bar 6, while with 100 units it stays bar 5.
        if (x->resetbarcount && (beat > 1 || units > r / 2.0)) {
            bar += 1;
            beat = 1;
        }
        units = 0.0;
    }
    x->originpos = newpos;
    x->originbar = bar;
    x->originbeat = beat;
    x->originunits = units;
}

extern "C" void itm_updatepermtimesignature(t_itm* x)
{
    ItmRegion region(x);
    long n = (long)linklist_getsize(x->permanent);
    if (n > 0) {
        // Works from a copy, so the walk does not depend on the list keeping its order while the
        // time objects update their clocks.
        std::vector<t_itmclock*> clocks((size_t)n);
        n = (long)linklist_makearray(x->permanent, (void**)clocks.data(), n);
        for (long i = 0; i < n; i++)
            if (clocks[(size_t)i]->timeobj)
                time_updatetimesignature(clocks[(size_t)i]->timeobj);
    }
    t_itmclock* first = itm_checkperm(x->permanent, source_position(x));
    if (first && first != x->lastevent)
        itm_pokeperm(x, first);
}

extern "C" void itm_syncproc(t_itm_syncrecord* record)
{
    if (!record || !record->transport)
        return;
    t_itm* x = record->transport;
    ItmRegion region(x);
    double r = s_resolution.load();
    double pos = itm_getticks(x);
    t_atom_long n = 4, d = 4;
    source_timesignature(x, &n, &d);
    t_atom_long bar = 0, beat = 0;
    double units = 0.0;
    itm_tickstobarbeatunits_relative(x, &bar, &beat, &units, pos);
    double tempo = itm_gettempo(x);
    record->zero1 = 0;
    record->zero2 = 0;
    record->quarternotes = pos / r;
    record->numerator = n;
    record->denominator = d;
    // Follows from the denominator: 8 gives 0.5 quarter notes per beat, 4 gives 1. A zero
    // denominator from a source falls back to 1.
    record->quartersperbeat = d ? (float)(4.0 / (double)d) : 1.0f;
    record->beat = beat;
    record->bar = bar;
    record->beatfraction = units / r;
    record->samplesperbeat = 2646000.0 / tempo;
    record->state = source_state(x);
    record->flags = 0;
    record->flags |= 0x1e;
    record->update = itm_syncproc;
    record->transport = x;
    record->tempo = tempo;
}

// ---- clock sources ----

extern "C" KIV_API t_itm_clocksource* itm_clocksource_getnamed(t_symbol* name, long create)
{
    if (!name || !s_sources)
        return nullptr;
    TablesLock lock;
    t_object* found = nullptr;
    if (hashtab_lookup(s_sources, name, &found) == 0 && found)
        return (t_itm_clocksource*)found;
    // Still under the lock taken above, so a name cannot get two sources. With create at zero an
    // unknown name gives null.
    return create ? clocksource_make(name, false) : nullptr;
}

extern "C" KIV_API void itm_getclocksources(long* count, t_symbol*** names)
{
    if (!count || !names)
        return;
    *count = 0;
    *names = nullptr;
    if (!s_sources)
        return;
    TablesLock lock;
    hashtab_getkeys(s_sources, count, names);
}

// ---- event lists ----

extern "C" KIV_API void itm_geteventlistnames(t_itm* x, long* count, t_symbol*** names)
{
    if (!count || !names)
        return;
    *count = 0;
    *names = nullptr;
    if (x && x->eventlists)
        hashtab_getkeys(x->eventlists, count, names);
}

extern "C" KIV_API t_linklist* itm_switcheventlist(t_itm* x, t_symbol* name)
{
    if (!x)
        return nullptr;
    ItmRegion region(x);
    x->currentlist = name ? itm_getlistforeventlist(x, name) : x->permanent;
    // An unknown name leaves currentlist null and the flag as it was; a null name goes back to the
    // permanent list.
    if (x->currentlist)
        x->eventlistseek = 1;
    return x->currentlist;
}

extern "C" KIV_API void itm_deleteeventlist(t_itm* x, t_symbol* name)
{
    if (!x || !name)
        return;
    ItmRegion region(x);
    t_linklist* l = itm_getlistforeventlist(x, name);
    if (!l)
        return;
    // The current list must not go on pointing to the one about to be dropped, so the permanent
    // list takes its place.
    if (x->currentlist == l)
        x->currentlist = x->permanent;
    // The clocks lose their link to the transport while the list can still be walked; the key then
    // leaves the table before the list itself goes, so no lookup can return a dropped list.
    list_forget(l, x);
    hashtab_chuckkey(x->eventlists, name);
    linklist_chuck(l);
    x->eventlistseek = 1;
}

extern "C" KIV_API void itm_eventlistseek(t_itm* x)
{
    if (x)
        x->eventlistseek = 1;
}

extern "C" KIV_API void itm_dump(t_itm* x)
{
    if (!x)
        return;
    ItmRegion region(x);
    const char* name = x->name ? x->name->name : "";
    post("%s regular list:", name);
    dump_list(x, x->regular);
    post("%s permanent list:", name);
    dump_list(x, x->permanent);
    post("%s current eventlist:", name);
    if (x->currentlist)
        dump_list(x, x->currentlist);
}
