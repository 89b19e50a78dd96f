// cycle.cpp: the "cycle~" stand-in. Its bundle brings the audio engine's
// object: an engine bound to "dsp" whose messages change the engine's state
// record in the audio framework, and a driver object answering latency.
// The "cycle~" box itself makes no sound.

#include "kiv/kernel.h"
#include "kiv_audio_state.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns messages to the engine object into writes on one state record, which lives in the audio
// framework and is reached through s_state. Module entry fetches that record first, then registers
// the classes, binds an engine to the symbol dsp and adds a driver object if the record has none.
// Setters store their value and leave the command as text in lastcommand; status, xgetoption and
// the driver's latency only read. No audio is computed: start and stop merely flip dspstate.
struct Cycle {
    t_object ob;
    void* out;
};

struct Engine {
    t_object ob;
};

struct Driver {
    t_object ob;
};

t_class* s_cycle_class = nullptr;
t_class* s_engine_class = nullptr;
t_class* s_driver_class = nullptr;
t_kivaudio_state* s_state = nullptr;

// Every command leaves its text in the record, for whoever watches.
void note(const char* format, long a, long b, const char* name)
{
    if (!s_state)
        return;
    if (name)
        std::snprintf(s_state->lastcommand, sizeof s_state->lastcommand, format, name, a, b);
    else
        std::snprintf(s_state->lastcommand, sizeof s_state->lastcommand, format, a, b);
}

// These three follow the driver object: once the record has one, iovs, sigvs and sr act on the
// driver_ fields and the defaults stay as they were. Fetch the pointer afresh for each use, since
// the choice changes when driver is set.
long* current_iovs() { return s_state->driver ? &s_state->driver_iovs : &s_state->default_iovs; }
long* current_sigvs() { return s_state->driver ? &s_state->driver_sigvs : &s_state->default_sigvs; }
double* current_sr() { return s_state->driver ? &s_state->driver_sr : &s_state->default_sr; }

void engine_iovs(Engine*, long n) { *current_iovs() = n; note("iovs %ld", n, 0, nullptr); }
void engine_sr(Engine*, long n) { *current_sr() = (double)n; note("sr %ld", n, 0, nullptr); }
void engine_sigvs(Engine*, long n) { *current_sigvs() = n; note("sigvs %ld", n, 0, nullptr); }
void engine_takeover(Engine*, long n) { s_state->takeover = n; note("takeover %ld", n, 0, nullptr); }
// Takes a percentage and stores a fraction: 75 becomes 0.75. The noted text keeps the percentage,
// and the value is not clamped.
void engine_cpulimit(Engine*, long n) { s_state->cpulimit = n / 100.0; note("cpulimit %ld", n, 0, nullptr); }
void engine_optimize(Engine*, long n) { s_state->optimize = n; note("optimize %ld", n, 0, nullptr); }
void engine_timecode(Engine*, long n) { s_state->timecode = n; note("timecode %ld", n, 0, nullptr); }

// Channels and indexes arrive counted from 1 and are stored from 0: inremap 3 5 puts 4 in
// inmap[2], and index 0 stores -1. A channel outside 1 to 32 changes no map entry but is still
// noted.
void engine_inremap(Engine*, long ch, long index)
{
    if (ch >= 1 && ch <= KIVAUDIO_CHANNELS)
        s_state->inmap[ch - 1] = (short)(index - 1);
    note("inremap %ld %ld", ch, index, nullptr);
}

void engine_outremap(Engine*, long ch, long index)
{
    if (ch >= 1 && ch <= KIVAUDIO_CHANNELS)
        s_state->outmap[ch - 1] = (short)(index - 1);
    note("outremap %ld %ld", ch, index, nullptr);
}

void engine_override(Engine*, t_symbol*, long ac, t_atom* av)
{
    // Null text and zero size make atom_gettext allocate the buffer, so it is freed here once
    // copied.
    char* text = nullptr;
    long size = 0;
    if (atom_gettext(ac, av, &size, &text, 0) == 0 && text) {
        std::snprintf(s_state->lastcommand, sizeof s_state->lastcommand, "override %s", text);
        sysmem_freeptr(text);
    }
}

void engine_setdriver(Engine*, t_symbol* driver, t_symbol* sub)
{
    // Names are cut to 63 characters to fit the record. Only the names change; the driver object
    // stays the same, so current_sr and its siblings keep choosing the same fields.
    std::snprintf(s_state->curdriver, sizeof s_state->curdriver, "%s", driver ? driver->name : "");
    std::snprintf(s_state->cursubdriver, sizeof s_state->cursubdriver, "%s", sub ? sub->name : "");
    std::snprintf(s_state->lastcommand, sizeof s_state->lastcommand, "setdriver \"%s\" \"%s\"",
                  s_state->curdriver, s_state->cursubdriver);
}

void engine_setoption(Engine*, long option, long value)
{
    // Options count from 1, so option 2 is options[1]. The bound is noptions, which must therefore
    // not exceed the array's KIVAUDIO_OPTIONS entries; engine_xgetoption relies on this too.
    if (option >= 1 && option <= s_state->noptions)
        s_state->options[option - 1].value = value;
    note("setoption %ld %ld", option, value, nullptr);
}

void engine_start(Engine*, long) { s_state->dspstate = 1; note("start", 0, 0, nullptr); }
void engine_stop(Engine*) { s_state->dspstate = 0; note("stop", 0, 0, nullptr); }

void engine_xgetoption(Engine*, long option, long* result)
{
    if (result)
        *result = option >= 1 && option <= s_state->noptions ? s_state->options[option - 1].value : 0;
}

void engine_status(Engine* x)
{
    object_post((t_object*)x, "audio %s, driver %s, %ld Hz, vector sizes %ld and %ld",
                s_state->dspstate ? "on" : "off", s_state->curdriver[0] ? s_state->curdriver : "None",
                (long)*current_sr(), *current_iovs(), *current_sigvs());
}

void driver_latency(Driver*, long* input, long* output)
{
    if (input)
        *input = s_state->latency[0];
    if (output)
        *output = s_state->latency[1];
}

void* cycle_new(t_symbol*, long, t_atom*)
{
    auto* x = (Cycle*)object_alloc(s_cycle_class);
    if (x)
        x->out = outlet_new(x, nullptr);
    return x;
}

void* engine_new(void) { return object_alloc(s_engine_class); }
void* driver_new(void) { return object_alloc(s_driver_class); }

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    // The address of a function in this bundle lets the path search start from the bundle's own
    // file when the gensym probe leads nowhere. The handle stays open because s_state points into
    // the loaded library.
    void* fw = kivaudio_framework_open((const void*)&cycle_new);
    auto getstate = fw ? (t_kivaudio_getstate_fn)dlsym(fw, "kivaudio_getstate") : nullptr;
    s_state = getstate ? getstate() : nullptr;

    t_class* c = class_new("cycle~", (method)cycle_new, nullptr, (long)sizeof(Cycle), nullptr, A_GIMME, 0);
    class_register(gensym("box"), c);
    s_cycle_class = c;
    // The engine and driver methods use s_state unchecked, so without the record their classes are
    // not registered and only the box remains.
    if (!s_state)
        return 0;

    t_class* e = class_new(KIVAUDIO_ENGINE_CLASS, (method)engine_new, nullptr, (long)sizeof(Engine), nullptr, 0);
    class_addmethod(e, (method)engine_iovs, "iovs", A_LONG, 0);
    class_addmethod(e, (method)engine_sr, "sr", A_LONG, 0);
    class_addmethod(e, (method)engine_sigvs, "sigvs", A_LONG, 0);
    class_addmethod(e, (method)engine_takeover, "takeover", A_LONG, 0);
    class_addmethod(e, (method)engine_cpulimit, "cpulimit", A_LONG, 0);
    class_addmethod(e, (method)engine_optimize, "optimize", A_LONG, 0);
    class_addmethod(e, (method)engine_timecode, "timecode", A_LONG, 0);
    class_addmethod(e, (method)engine_inremap, "inremap", A_LONG, A_LONG, 0);
    class_addmethod(e, (method)engine_outremap, "outremap", A_LONG, A_LONG, 0);
    class_addmethod(e, (method)engine_override, "override", A_GIMME, 0);
    class_addmethod(e, (method)engine_setdriver, "setdriver", A_SYM, A_SYM, 0);
    class_addmethod(e, (method)engine_setoption, "setoption", A_LONG, A_LONG, 0);
    class_addmethod(e, (method)engine_start, "start", A_LONG, 0);
    class_addmethod(e, (method)engine_stop, "stop", 0);
    class_addmethod(e, (method)engine_xgetoption, "xgetoption", A_CANT, 0);
    class_addmethod(e, (method)engine_status, "status", 0);
    class_register(gensym("nobox"), e);
    s_engine_class = e;

    t_class* d = class_new(KIVAUDIO_DRIVER_CLASS, (method)driver_new, nullptr, (long)sizeof(Driver), nullptr, 0);
    class_addmethod(d, (method)driver_latency, "latency", A_CANT, 0);
    class_register(gensym("nobox"), d);
    s_driver_class = d;

    // Must follow the s_engine_class assignment, as engine_new allocates from it. An object
    // already bound to dsp keeps its place.
    t_object* engine = (t_object*)object_new(gensym("nobox"), gensym(KIVAUDIO_ENGINE_CLASS));
    if (engine && !gensym("dsp")->thing)
        gensym("dsp")->thing = engine;
    if (!s_state->driver)
        s_state->driver = object_new(gensym("nobox"), gensym(KIVAUDIO_DRIVER_CLASS));
    return 0;
}
