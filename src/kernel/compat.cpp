// compat.cpp: the older interface's entry points, each a thin layer over the
// current inlets, outlets, creation, clocks and event numbers, kept so that
// bundles written against it load and run.

#include <atomic>
#include <cstdio>

#include "files/pathlists_internal.h"
#include "kernel/app_hooks.h"
#include "kernel/compat_internal.h"
#include "kernel/inlets_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/compat.h"
#include "kiv/inlets.h"
#include "kiv/kernel.h"
#include "kiv/outlets.h"

namespace {

// The main thread's events and those of every other thread are counted
// apart; other threads may count at once, so both are atomic.
std::atomic<t_atom_long> s_support_event_serialno{0};
std::atomic<t_atom_long> s_support_event_hipri_serialno{0};

// Returns the counter itself, not its value, so evnum_incr can add to it in place. The choice
// depends on the calling thread, and all threads but the main one share the second counter.
std::atomic<t_atom_long>& event_counter()
{
    return systhread_ismainthread() ? s_support_event_serialno : s_support_event_hipri_serialno;
}

// A null text stays a null symbol, so gensym is not called with null.
t_symbol* sym_or_null(const char* text) { return text ? gensym(text) : nullptr; }

// Builds the inlet name from the prefix and one digit, so n = 3 with "in" gives "in3". Numbers
// outside 1 to 9 post an error and make no inlet, which keeps the name to a single digit.
t_inlet* numbered_inlet(void* owner, short n, t_symbol* type, const char* prefix)
{
    if (n < 1 || n > 9) {
        post("- external object error:");
        post("inlet %ld out of range", (long)n);
        return nullptr;
    }
    // Room for a prefix of up to five letters, the digit and the ending zero, with a byte to
    // spare; both callers pass two letters.
    char name[8];
    snprintf(name, sizeof name, "%s%d", prefix, (int)n);
    return c_inlet_new((t_object*)owner, (t_object*)owner, type, gensym(name));
}

// The logical time of the scheduler that scheduler_get gives, not wall-clock time. It starts at
// 0.0, which is the answer if nothing gets written.
double current_time()
{
    double t = 0.0;
    clock_getftime(&t);
    return t;
}

}  // namespace

// ---- inlets and outlets ----

extern "C" KIV_API t_outlet* outlet_new(void* owner, const char* type)
{
    return c_outlet_new((t_object*)owner, sym_or_null(type));
}

extern "C" KIV_API t_outlet* bangout(void* owner)
{
    return c_outlet_new((t_object*)owner, ps_bang);
}

extern "C" KIV_API t_outlet* intout(void* owner)
{
    return c_outlet_new((t_object*)owner, ps_int);
}

extern "C" KIV_API t_outlet* floatout(void* owner)
{
    return c_outlet_new((t_object*)owner, ps_float);
}

extern "C" KIV_API t_outlet* listout(void* owner)
{
    return c_outlet_new((t_object*)owner, ps_list);
}

extern "C" KIV_API t_inlet* inlet_new(void* owner, const char* message)
{
    t_symbol* s = sym_or_null(message);
    // One symbol serves as both message and new name, where inlet4 lets the two differ.
    return c_inlet_new((t_object*)owner, (t_object*)owner, s, s);
}

extern "C" KIV_API t_inlet* inlet4(void* owner, void* dest, const char* message,
                                const char* newname)
{
    return c_inlet_new((t_object*)owner, (t_object*)dest, sym_or_null(message),
                       sym_or_null(newname));
}

extern "C" KIV_API t_inlet* intin(void* owner, short n)
{
    return numbered_inlet(owner, n, ps_int, "in");
}

extern "C" KIV_API t_inlet* floatin(void* owner, short n)
{
    return numbered_inlet(owner, n, ps_float, "ft");
}

// ---- sending and creating ----

extern "C" KIV_API void* outlet_atoms(void* outlet, short ac, t_atom* av)
{
    // The first atom is read below to choose the kind of message, so there must be at least one.
    if (ac <= 0 || !av)
        return nullptr;
    const short first = av[0].type;
    // A lone atom goes out as its own kind of message: an int, a float, or a symbol as a selector
    // without arguments. Any other type sends nothing and returns null.
    if (ac == 1) {
        if (first == A_LONG)
            return outlet_int(outlet, av[0].value.w_long);
        if (first == A_FLOAT)
            return outlet_float(outlet, av[0].value.w_float);
        if (first == A_SYM)
            return outlet_anything(outlet, av[0].value.w_sym, 0, nullptr);
        return nullptr;
    }
    // A leading number makes the whole array a list, so 60 0.5 goes out as a list of two atoms.
    if (first == A_LONG || first == A_FLOAT)
        return outlet_list(outlet, ps_list, ac, av);
    // A leading symbol becomes the selector and is left out of the arguments: "set 5" sends set
    // with the one atom 5.
    if (first == A_SYM)
        return outlet_anything(outlet, av[0].value.w_sym, (short)(ac - 1), av + 1);
    return nullptr;
}

extern "C" KIV_API void* newinstance(t_symbol* classname, short ac, t_atom* av)
{
    static t_symbol* const di = gensym("#DI");
    // Cleared before the checks below, so whatever an earlier creation left bound there is gone
    // even when this call returns null.
    di->thing = nullptr;
    t_object* creator = gensym("#N")->thing;
    if (!creator || !classname)
        return nullptr;
    // Constructors are methods of the creator bound to "#N", so making an object is sending it the
    // class name as a message, with the arguments as atoms.
    return typedmess(creator, classname, ac, av);
}

// ---- event numbers ----

extern "C" void evnum_incr(void)
{
    // Relaxed order is enough for a plain count: no increment is lost between threads, but the
    // number orders no other memory.
    event_counter().fetch_add(1, std::memory_order_relaxed);
    // Each new event also clears what is bound to ps_. The store is atomic because several threads
    // may begin events at once.
    __atomic_store_n(&ps_->thing, (t_object*)nullptr, __ATOMIC_RELAXED);
}

// Compare only numbers read on the same side: 5 on the main thread and 5 on another thread are
// unrelated events.
extern "C" KIV_API t_atom_long evnum_get(void)
{
    return event_counter().load(std::memory_order_relaxed);
}

// ---- times and versions ----

extern "C" KIV_API long gettime(void) { return (long)current_time(); }

// Same value as gettime: the fraction of a millisecond is dropped, so 1234.9 gives 1234.
extern "C" KIV_API long getschedtime(void) { return (long)current_time(); }

// Nothing supplies an external time.
extern "C" KIV_API long getexttime(void) { return 0; }

extern "C" KIV_API long clock_getextfmt(void) { return 0; }

extern "C" KIV_API long lockout_set(long) { return 0; }

extern "C" KIV_API void clock_xset(void* clock, long time) { clock_set(clock, time); }

extern "C" KIV_API void clock_xunset(void* clock) { clock_unset(clock); }

// A negative delay counts as 0, because clock_delay raises it: -20 sets the clock for the current
// time.
extern "C" KIV_API void clock_xdelay(void* clock, long delay) { clock_delay(clock, delay); }

extern "C" KIV_API long kivversion(void) { return (long)app_hooks::kiv_getversionword(); }

extern "C" KIV_API short defvolume(void) { return path_getdefault(); }

extern "C" short tempfile(void) { return path_tempresfile(); }

// ---- messages and stubs ----

extern "C" KIV_API void exterror(const char* format, ...)
{
    char text[2048];
    va_list ap;
    // Keeps the text valid when format is null; the second line posted is then empty. Longer
    // messages are cut to 2047 characters.
    text[0] = '\0';
    if (format) {
        va_start(ap, format);
        vsnprintf(text, sizeof text, format, ap);
        va_end(ap);
    }
    post("- external object error:");
    // The finished text is passed as an argument, not as a format, so a percent sign in it is
    // printed as it stands.
    post("%s", text);
}

extern "C" KIV_API void c_notyet(void)
{
    post("- external object error:");
    post("function not yet implemented");
}

extern "C" KIV_API void SIOUXclrscr(void) {}

extern "C" KIV_API void notify_free(void*) {}

extern "C" KIV_API void inspector_open(void*, void*, void*) {}

// Copies nothing and returns -1 whatever the arguments.
extern "C" KIV_API short rescopy(long, short) { return -1; }
