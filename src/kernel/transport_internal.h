// transport_internal.h: the records of transports, transport clocks, time
// objects and their owners' interfaces, and what the three transport
// modules (transports, time units, time values) use of each other.
#pragma once

#include <atomic>
#include <cmath>

#include "kiv/kernel.h"
#include "kiv/transport.h"

struct _itm {
    t_object ob;
    void* obex;
    t_symbol* name;
    t_linklist* regular;        // one-shot clocks, ascending position
    t_linklist* permanent;      // the default event list, ascending position
    t_linklist* samename;       // every transport of this name, shared by them
    t_object* sched;
    double starttime;           // ms, at the last re-basing
    double startpos;            // ticks, at that time
    double heldpos;             // the position of the clock being run; 0 when none
    void* tickclock;
    void* permclock;
    t_atom_long state;          // 1 running, 0 stopped (internal source)
    t_atom_long throttle;       // the most clocks one firing of the tick clock runs
    t_itmclock* lastevent;
    char trace;
    double tempo;
    double ticksperms;
    double mspertick;
    t_atom_long numerator;
    t_atom_long denominator;
    t_hashtab* eventlists;      // name -> list of permanent clocks
    t_linklist* currentlist;
    char eventlistseek;
    char seeked;                // a seek while running stops the firing in progress
    t_itm_syncrecord* sync;
    std::atomic<t_atom_long> refcount;
    double permarmed;           // the position the event-list clock was armed for
    t_itm_clocksource* source;
    t_symbol* sourcename;
    double originpos;           // where the current time signature took effect
    t_atom_long originbar;
    t_atom_long originbeat;
    char resetbarcount;
    double lastsettempo;
    char timesigchanged;
    double originunits;
    char firing;                // the tick clock's firing is running its clocks
};

struct _itmclock {
    t_object ob;
    double position;
    method fn;
    method fn2;
    void* arg;
    t_atom_long permanent;
    t_atom_long quantum;        // a seek re-aligns the clock to this grid; 0 for none
    t_symbol* eventlist;        // null for the default event list
    t_itm* itm;                 // where it is installed; null while unset
    t_timeobject* timeobj;
    t_atom_long installedrunning;
};

struct _timeobject {
    t_object ob;
    void* obex;
    double ticks;
    double ms;
    double samples;
    double neglookahead;
    t_symbol* unit;
    t_symbol* name;
    t_atom_long flags;
    t_object* owner;
    void* clock;
    t_itmclock* tclock;
    method task;
    t_symbol* eventlist;
    t_symbol* msattr;
    double nexttime;
    t_timeobject* quantize;
    char defer;
    char listening;
    char pending;
    t_atom_long bars;
    t_atom_long beats;
    t_atom_long units;
    t_symbol* setclock;
    struct _itm_interface* iface;   // the owner's, which lasts as long as its header
};

typedef struct _itm_interface {
    t_object ob;
    t_hashtab* table;           // attribute name -> time object (not owned)
    t_itm* itm;                 // referenced while held
} t_itm_interface;

extern "C" {

// ---- transports ----
// The two clock functions.
void itm_tick(t_itm* x);
void itm_permtick(t_itm* x);
// The tempo of the source, 120 when it gives 0 or less.
double itm_gettempo(t_itm* x);
// The sample rate of the source, 44,100 when it gives 0 or less.
double itm_getsr(t_itm* x);
// The ms on the transport's scheduler at which it reaches the position.
double itm_getfuturems(t_itm* x, double position);
void itm_pokeperm(t_itm* x, t_itmclock* c);
void itm_repoke(t_itm* x);
// The first clock of the list at or after the position.
t_itmclock* itm_checkperm(t_linklist* list, double position);
// The list a clock is recorded in on the transport, made when asked.
t_linklist* itm_getlist(t_itm* x, t_itmclock* c);
t_linklist* itm_getlistforeventlist(t_itm* x, t_symbol* name);
t_linklist* itm_createlistforeventlist(t_itm* x, t_symbol* name);
// Insertion by position: before the first clock whose position is greater.
long itm_compare(t_itmclock* a, t_itmclock* b);
void itm_settimesignature_base(t_itm* x, t_atom_long numerator, t_atom_long denominator,
                               t_atom_long originbar, double originpos);
void itm_settimesigorigin(t_itm* x, double oldpos, double newpos);
void itm_updatepermtimesignature(t_itm* x);
void itm_syncproc(t_itm_syncrecord* record);
// The note-value table; made on first use of a transport.
t_quickmap* itm_notevalues(void);
// The transport's scheduler time.
double itm_now(t_itm* x);
// For callers that hold the transport's region: the position (the held one
// while a clock runs), the source's state, and arming the tick clock.
double itm_position_held(t_itm* x);
t_atom_long itm_state_held(t_itm* x);
void itm_arm_tick(t_itm* x, double position);

// ---- time units ----
double itm_tickstosamps(t_itm* x, double ticks);
void itm_tickstobarbeatunits_relative(t_itm* x, t_atom_long* bars, t_atom_long* beats,
                                      double* units, double ticks);
void itm_barbeatunitstoticks_relative(t_itm* x, t_atom_long bars, t_atom_long beats,
                                      double units, double* ticks);
long itm_validunit(t_symbol* unit);
void itm_notevalues_init(void);

// ---- transport clocks and time values ----
void itmclock_initclass(void);
void time_initclass(void);
// The caller holds the transport's region.
void itmclock_install(t_itmclock* c, t_itm* x, t_symbol* eventlist);
void time_updatetimesignature(t_timeobject* t);

}  // extern "C"

// The transport's scheduler's timer region, held by every change made from
// outside a firing: with overdrive on, the global scheduler runs on the timer
// thread while the main thread sets tempo, seeks or installs clocks. The
// region is recursive, so firings (which run inside it) may take it again.
struct ItmRegion {
    explicit ItmRegion(t_itm* x);
    ~ItmRegion();
    ItmRegion(const ItmRegion&) = delete;
    ItmRegion& operator=(const ItmRegion&) = delete;
    t_critical region;
};

// Doubles that reach an integer (bars, samples, table keys, quanta) are
// clamped first: a huge or non-finite value would make the conversion
// undefined. 2^53 keeps every whole number exact.
inline double itm_clampdouble(double v)
{
    const double limit = 9007199254740992.0;
    if (std::isnan(v))
        return 0.0;
    if (v > limit)
        return limit;
    if (v < -limit)
        return -limit;
    return v;
}

inline t_atom_long itm_tolong(double v) { return (t_atom_long)itm_clampdouble(v); }
