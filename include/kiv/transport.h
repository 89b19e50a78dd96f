/* transport.h: musical time. Transports (a position in ticks running at a
   tempo under a time signature, driven by a clock source), the units time
   values are written in, transport clocks, and time-valued attributes that
   schedule a task by milliseconds or by ticks. */
#ifndef KIV_TRANSPORT_H
#define KIV_TRANSPORT_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

struct kivclass;
struct _linklist;

typedef struct _itm t_itm;
typedef struct _itmclock t_itmclock;
typedef struct _timeobject t_timeobject;

/* Where a transport's position, state, tempo, time signature and sample rate
   come from. Outside synchronisers fill the functions of the record that
   itm_clocksource_getnamed hands them; the layout is part of the interface. */
typedef struct _itm_clocksource {
    t_object ob;
    void (*getposition)(struct _itm_clocksource* source, t_itm* x, double* ticks);
    t_atom_long (*getstate)(struct _itm_clocksource* source, t_itm* x);
    t_symbol* name;
    void* reserved;
    void (*gettempo)(struct _itm_clocksource* source, t_itm* x, double* bpm);
    void (*gettimesignature)(struct _itm_clocksource* source, t_itm* x, t_atom_long* numerator,
                             t_atom_long* denominator);
    void (*getsamplerate)(struct _itm_clocksource* source, t_itm* x, double* sr);
    void* obex; /* the registry's header; not for outside use */
} t_itm_clocksource;

/* The 16-word record a plug-in host reads; the global transport's is the
   thing of "##plugsync_host##". The host calls `update` with the record,
   which fills the rest from the transport. */
typedef struct _itm_syncrecord {
    t_atom_ulong header;
    t_atom_long zero1;
    t_atom_long zero2;
    double quarternotes;       /* position / resolution */
    t_atom_long numerator;
    t_atom_long denominator;
    float quartersperbeat;     /* 4 / denominator */
    char pad[4];
    t_atom_long beat;          /* counted from 1, against the signature's origin */
    t_atom_long bar;
    double beatfraction;       /* units within the beat / resolution */
    double samplesperbeat;     /* at 44,100 Hz */
    t_atom_long state;
    t_atom_ulong flags;
    void (*update)(struct _itm_syncrecord* record);
    t_itm* transport;
    double tempo;
} t_itm_syncrecord;

/* Bars, beats and units of a value given in bars-beats-units, kept so the
   value can be worked out again when the time signature changes. */
typedef struct _itm_bbu {
    t_atom_long bars;
    t_atom_long beats;
    t_atom_long units;
} t_itm_bbu;

/* Flags of a time object (time_new, class_time_addattr); the parse flags of
   itm_parse are the low ones. */
enum {
    TIME_FLAGS_LOCATION = 0x1,      /* bars.beats.units are positions counted from 1 */
    TIME_FLAGS_TICKSONLY = 0x2,     /* ticks by default; parsing wants ticks */
    TIME_FLAGS_FIXEDONLY = 0x4,     /* parsing wants milliseconds */
    TIME_FLAGS_LOOKAHEAD = 0x8,
    TIME_FLAGS_USECLOCK = 0x10,     /* the object has a clock and a transport clock */
    TIME_FLAGS_TICKFN = 0x20,       /* the clocks call time_tick, which calls the task */
    TIME_FLAGS_FIXED = 0x40,        /* state: the value is in a fixed unit */
    TIME_FLAGS_PERMANENT = 0x80,    /* an event-list clock; a new value reschedules it */
    TIME_FLAGS_TRANSPORT = 0x100,
    TIME_FLAGS_EVENTLIST = 0x200,
    TIME_FLAGS_CHECKSCHEDULE = 0x400, /* ask the owner "canschedule" first */
    TIME_FLAGS_LISTENTICKS = 0x800,   /* time_listen: no attaching for fixed units */
    TIME_FLAGS_NOUNITS = 0x1000,      /* itm_format: no unit symbol */
    TIME_FLAGS_BBUSOURCE = 0x2000,    /* state: the value was given in bars.beats.units */
    TIME_FLAGS_POSITIVE = 0x4000      /* negative values become 0 */
};

/* ---- transports ---- */
KIV_API void itm_initclass(void);
KIV_API t_itm* itm_getglobal(void);
KIV_API t_itm* itm_new(t_symbol* name, struct object* sched, t_symbol* sourcename);
KIV_API t_itm* itm_getnamed(t_symbol* name, struct object* sched, t_symbol* sourcename,
                            long create);
KIV_API t_itm* itm_getfromarg(struct object* o, t_symbol* name);
KIV_API void itm_reference(t_itm* x);
/* The count after counting down; 0 means the transport is gone. */
KIV_API t_atom_long itm_dereference(t_itm* x);
KIV_API t_symbol* itm_getname(t_itm* x);
KIV_API double itm_getticks(t_itm* x);
KIV_API double itm_gettime(void);
KIV_API t_atom_long itm_getstate(t_itm* x);
KIV_API void itm_gettimesignature(t_itm* x, t_atom_long* numerator, t_atom_long* denominator);
KIV_API void itm_settimesignature(t_itm* x, t_atom_long numerator, t_atom_long denominator);
KIV_API void itm_setresolution(double ticks_per_quarter);
KIV_API double itm_getresolution(void);
KIV_API void itm_pause(t_itm* x);
KIV_API void itm_resume(t_itm* x);
/* The last argument is not used. */
KIV_API void itm_seek(t_itm* x, double oldticks, double newticks, long chase);
KIV_API void itm_sync(t_itm* x);
KIV_API void itm_poke(t_itm* x, double position);
KIV_API double itm_nextunit(t_itm* x, double unit);
KIV_API double itm_nextbeat(t_itm* x);
KIV_API t_itm_clocksource* itm_clocksource_getnamed(t_symbol* name, long create);
/* The arrays are the caller's to free with sysmem_freeptr. */
KIV_API void itm_getclocksources(long* count, t_symbol*** names);
KIV_API void itm_geteventlistnames(t_itm* x, long* count, t_symbol*** names);
KIV_API struct _linklist* itm_switcheventlist(t_itm* x, t_symbol* name);
KIV_API void itm_deleteeventlist(t_itm* x, t_symbol* name);
KIV_API void itm_eventlistseek(t_itm* x);
KIV_API void itm_dump(t_itm* x);

/* ---- time units ---- */
KIV_API double itm_tickstoms(t_itm* x, double ticks);
KIV_API double itm_mstoticks(t_itm* x, double ms);
KIV_API double itm_mstosamps(t_itm* x, double ms);
KIV_API double itm_sampstoms(t_itm* x, double samples);
KIV_API long itm_isunitfixed(t_symbol* unit);
KIV_API void itm_tickstobarbeatunits_timesig(t_atom_long numerator, t_atom_long denominator,
                                             t_atom_long* bars, t_atom_long* beats,
                                             double* units, char from_one, double ticks);
KIV_API void itm_barbeatunitstoticks_timesig(t_atom_long numerator, t_atom_long denominator,
                                             t_atom_long bars, t_atom_long beats, double units,
                                             double* ticks, char from_one);
KIV_API void itm_tickstobarbeatunits(t_itm* x, t_atom_long* bars, t_atom_long* beats,
                                     double* units, char relative, double ticks);
KIV_API void itm_barbeatunitstoticks(t_itm* x, t_atom_long bars, t_atom_long beats,
                                     double units, double* ticks, char relative);
/* 0, or -1 for no atoms or a symbol that is not a time. */
KIV_API long itm_parse(t_itm* x, long ac, t_atom* av, t_atom_long flags, double* ticks,
                       double* ms, t_symbol** unit, t_itm_bbu* bbu, char* bbu_given);
KIV_API void itm_format(t_itm* x, t_atom_long flags, t_symbol* unit, long* ac, t_atom** av,
                        double ms, double ticks);

/* ---- transport clocks ---- */
KIV_API t_itmclock* itmclock_new(void* arg, t_timeobject* timeobj, method fn, method fn2,
                                 t_atom_long permanent);
KIV_API void itmclock_set(t_itmclock* c, t_itm* x, t_symbol* eventlist, double position);
KIV_API void itmclock_delay(t_itmclock* c, t_itm* x, t_symbol* eventlist, double delay,
                            t_atom_long quantum);
KIV_API void itmclock_unset(t_itmclock* c);

/* ---- time-valued attributes ---- */
KIV_API void class_time_addattr(struct kivclass* c, const char* attrname, const char* label,
                                long flags);
/* The task is called (owner, defer flag) through time_tick with
   TIME_FLAGS_TICKFN, otherwise by the clocks with the owner alone. */
KIV_API t_timeobject* time_new(struct object* owner, t_symbol* attrname, method task, long flags);
KIV_API t_timeobject* time_getnamed(struct object* owner, t_symbol* attrname);
KIV_API t_itm* time_getitm(t_timeobject* t);
KIV_API void time_setvalue(t_timeobject* t, t_symbol* s, long ac, t_atom* av);
KIV_API double time_getticks(t_timeobject* t);
KIV_API double time_getms(t_timeobject* t);
KIV_API long time_isfixedunit(t_timeobject* t);
KIV_API void time_schedule(t_timeobject* t, t_timeobject* quantize);
KIV_API void time_schedule_limit(t_timeobject* t, t_timeobject* quantize);
KIV_API void time_now(t_timeobject* t, t_timeobject* quantize);
KIV_API void time_stop(t_timeobject* t);
KIV_API void time_tick(t_timeobject* t);
KIV_API double time_calcquantize(t_timeobject* t, t_itm* x, t_timeobject* quantize);
KIV_API void time_setclock(t_timeobject* t, t_symbol* setclock_name);
KIV_API void time_getphase(t_timeobject* t, double* phase, double* slope, double* ticks);
KIV_API void time_listen(t_timeobject* t, t_symbol* msattr, long flags);
KIV_API void time_enable_attributes(t_timeobject* t);

KIV_EXTERN_C_END

KIV_STATIC_ASSERT(offsetof(t_itm_clocksource, getposition) == 32, "source functions after the header");
KIV_STATIC_ASSERT(offsetof(t_itm_clocksource, name) == 48, "source name third");
KIV_STATIC_ASSERT(offsetof(t_itm_clocksource, gettempo) == 64, "tempo after the reserved word");
KIV_STATIC_ASSERT(offsetof(t_itm_clocksource, getsamplerate) == 80, "sample rate last");
KIV_STATIC_ASSERT(sizeof(t_itm_syncrecord) == 16 * 8, "sync record is 16 words");
KIV_STATIC_ASSERT(offsetof(t_itm_syncrecord, quarternotes) == 3 * 8, "position in word 3");
KIV_STATIC_ASSERT(offsetof(t_itm_syncrecord, quartersperbeat) == 6 * 8, "beat length in word 6");
KIV_STATIC_ASSERT(offsetof(t_itm_syncrecord, beat) == 7 * 8, "beat in word 7");
KIV_STATIC_ASSERT(offsetof(t_itm_syncrecord, bar) == 8 * 8, "bar in word 8");
KIV_STATIC_ASSERT(offsetof(t_itm_syncrecord, samplesperbeat) == 10 * 8, "samples per beat in word 10");
KIV_STATIC_ASSERT(offsetof(t_itm_syncrecord, flags) == 12 * 8, "flags in word 12");
KIV_STATIC_ASSERT(offsetof(t_itm_syncrecord, update) == 13 * 8, "update function in word 13");
KIV_STATIC_ASSERT(offsetof(t_itm_syncrecord, transport) == 14 * 8, "transport in word 14");
KIV_STATIC_ASSERT(offsetof(t_itm_syncrecord, tempo) == 15 * 8, "tempo in word 15");
KIV_STATIC_ASSERT(sizeof(t_itm_bbu) == 24, "three 64-bit fields");

#endif
