// schedule.cpp: scheduled calls, a deferred-call-like record made by a clock
// of the scheduler that serves its receiver, at a time of that scheduler.

#include "kernel/qelem_internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "kernel/scheduler_internal.h"
#include "object/object_internal.h"

namespace {

t_class* s_class = nullptr;
std::once_flag s_once;

void schedule_makeclass(void)
{
    s_class = class_new("", nullptr, (method)schedule_free, (long)sizeof(t_schedule), nullptr, 0,
                        0);
}

bool is_object(const void* x)
{
    return x && ((const t_object*)x)->magic == KIV_OBJECT_MAGIC;
}

// The clock is made on the scheduler the record names under #S, which is
// the receiver's: so the call runs on the receiver's scheduler thread.
t_schedule* schedule_make(t_object* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av,
                          bool defer_after)
{
    t_schedule* r = schedule_setup(x, fn, s, ac, av);
    if (!r)
        return nullptr;
    method clockfn = defer_after ? (method)schedule_execdefer : (method)schedule_exec;
    t_clock* c = (t_clock*)clock_new(r, clockfn);
    if (!c) {
        freeobject((t_object*)r);
        return nullptr;
    }
    r->s_clock = c;
    clock_setowner(c, x);
    return r;
}

void schedule_at(t_object* x, t_deferfn fn, double time, t_symbol* s, short ac, t_atom* av)
{
    t_schedule* r = schedule_make(x, fn, s, ac, av, false);
    if (!r)
        return;
    double now = 0.0;
    clock_getftime(&now);
    // A time already past runs at the scheduler's next run.
    clock_fdelay(r->s_clock, std::max(time - now, 0.0));
}

}  // namespace

extern "C" {

t_schedule* schedule_setup(t_object* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av)
{
    std::call_once(s_once, schedule_makeclass);
    if (!s_class)
        return nullptr;
    t_schedule* r = (t_schedule*)object_alloc(s_class);
    if (!r)
        return nullptr;
    object_obex_store(r, gensym("#S"), scheduler_fromobject(x));
    if (ac > 0 && av) {
        r->s_atoms = (t_atom*)sysmem_newptr((unsigned long)ac * sizeof(t_atom));
        if (!r->s_atoms) {
            freeobject((t_object*)r);
            return nullptr;
        }
        std::memcpy(r->s_atoms, av, (size_t)ac * sizeof(t_atom));
        r->s_count = ac;
    }
    r->s_sel = s;
    r->s_receiver = x;
    r->s_fn = fn;
    // The receiver's freeing then looks for the clock and takes the call away.
    if (is_object(x))
        object_obex_needsschedpurge_set(x, 1);
    return r;
}

void schedule_exec(t_schedule* x)
{
    if (x->s_fn && (!x->s_receiver || is_object(x->s_receiver)))
        x->s_fn(x->s_receiver, x->s_sel, x->s_count, x->s_atoms);
    freeobject((t_object*)x);
}

void schedule_execdefer(t_schedule* x)
{
    // defer copies the atoms, so the record can go right after.
    if (x->s_fn && (!x->s_receiver || is_object(x->s_receiver)))
        defer(x->s_receiver, x->s_fn, x->s_sel, x->s_count, x->s_atoms);
    freeobject((t_object*)x);
}

void schedule_free(t_schedule* x)
{
    if (x->s_atoms) {
        sysmem_freeptr(x->s_atoms);
        x->s_atoms = nullptr;
    }
    if (void* c = x->s_clock) {
        x->s_clock = nullptr;
        clock_free(c);
    }
}

void schedule_purgefree(t_schedule* x)
{
    if (!x)
        return;
    // The purge has unlinked the clock while it walks the list under the
    // clock region: it is released here without going through clock_unset.
    if (t_clock* c = (t_clock*)x->s_clock) {
        x->s_clock = nullptr;
        c->c_magic = 0;
        sysmem_freeptr(c);
    }
    freeobject((t_object*)x);
}

KIV_API void schedule(t_object* x, t_deferfn fn, t_atom_long time, t_symbol* s, short ac,
                      t_atom* av)
{
    schedule_at(x, fn, (double)time, s, ac, av);
}

KIV_API void schedulef(t_object* x, t_deferfn fn, double time, t_symbol* s, short ac,
                       t_atom* av)
{
    schedule_at(x, fn, time, s, ac, av);
}

KIV_API void schedule_delay(t_object* x, t_deferfn fn, t_atom_long delay, t_symbol* s,
                            short ac, t_atom* av)
{
    if (t_schedule* r = schedule_make(x, fn, s, ac, av, false))
        clock_delay(r->s_clock, delay);
}

KIV_API void schedule_fdelay(t_object* x, t_deferfn fn, double delay, t_symbol* s, short ac,
                             t_atom* av)
{
    if (t_schedule* r = schedule_make(x, fn, s, ac, av, false))
        clock_fdelay(r->s_clock, delay);
}

KIV_API void schedule_defer(t_object* x, t_deferfn fn, t_atom_long delay, t_symbol* s,
                            short ac, t_atom* av)
{
    if (t_schedule* r = schedule_make(x, fn, s, ac, av, true))
        clock_delay(r->s_clock, delay);
}

KIV_API void schedule_fdefer(t_object* x, t_deferfn fn, double delay, t_symbol* s, short ac,
                             t_atom* av)
{
    if (t_schedule* r = schedule_make(x, fn, s, ac, av, true))
        clock_fdelay(r->s_clock, delay);
}

}  // extern "C"
