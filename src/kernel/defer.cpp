// defer.cpp: deferred calls, a function with a receiver, a selector and a
// copy of its atoms, carried to the main thread by a queue element.

#include "kernel/qelem_internal.h"

#include <cstring>
#include <mutex>

#include "kiv/eventcontext.h"

// Each call that cannot run at once is packed into a record holding its own copy of the atoms, and
// a queue element made for that record later runs defer_exec. The record owns both the atoms and
// the element: defer_exec makes the call and then frees the record, and defer_free releases the
// other two. A record therefore serves one call, and its fields must be complete before its
// element is set.
t_symbol* ps_idlepriority = nullptr;

namespace {

t_class* s_class = nullptr;
// The class is tried for once per process; if class_new returns null, later calls find s_class
// null and get no record.
std::once_flag s_once;

void defer_makeclass(void)
{
    ps_idlepriority = gensym("idlepriority");
    // Compiled in and never registered: nothing makes one by name.
    s_class = class_new("", nullptr, (method)defer_free, (long)sizeof(t_defer), nullptr, 0, 0);
}

bool is_object(const void* x)
{
    return x && ((const t_object*)x)->magic == KIV_OBJECT_MAGIC;
}

t_defer* defer_record(t_object* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av)
{
    defer_init();
    if (!s_class)
        return nullptr;
    t_defer* d = (t_defer*)object_alloc(s_class);
    if (!d)
        return nullptr;
    if (ac > 0 && av) {
        d->d_atoms = (t_atom*)sysmem_newptr((unsigned long)ac * sizeof(t_atom));
        if (!d->d_atoms) {
            freeobject((t_object*)d);
            return nullptr;
        }
        // Only the atoms themselves are copied, so the caller may reuse its array at once, but
        // what symbol or object atoms point to is shared.
        std::memcpy(d->d_atoms, av, (size_t)ac * sizeof(t_atom));
        d->d_count = ac;
    }
    d->d_receiver = x;
    d->d_sel = s;
    d->d_fn = fn;
    return d;
}

void defer_sysexec(void* arg, void*) { defer_exec((t_defer*)arg); }

void* defer_queue(t_object* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av, bool front)
{
    t_defer* d = defer_record(x, fn, s, ac, av);
    if (!d)
        return nullptr;
    t_qelem* q = (t_qelem*)qelem_new(d, (t_qelemfn)defer_exec);
    if (!q) {
        freeobject((t_object*)d);
        return nullptr;
    }
    d->d_element = q;
    // defer_record has already run defer_init, so ps_idlepriority is set here and a null selector
    // cannot match it. Idle-priority calls get no owner on their element.
    if (s == ps_idlepriority) {
        if (front)
            d->d_flags = DEFER_FLAG_IDLEFRONT;
    } else {
        d->d_flags = 0;
        qelem_setowner(q, x);
    }
    if (front)
        qelem_front(q);
    else
        qelem_set(q);
    return d;
}

}  // namespace

extern "C" {

void defer_init(void) { std::call_once(s_once, defer_makeclass); }

void defer_exec(t_defer* x)
{
    // A null receiver is allowed and passed on, while a non-null one without the object magic
    // drops the call; the record is freed either way.
    if (x->d_fn && (!x->d_receiver || is_object(x->d_receiver))) {
        // The queue service names the record as the context's object; lower
        // code asking why it runs should see the receiver instead.
        t_eventcontext* ec = eventcontext_get();
        if (ec && ec->object == (t_object*)x)
            ec->object = x->d_receiver;
        x->d_fn(x->d_receiver, x->d_sel, x->d_count, x->d_atoms);
    }
    freeobject((t_object*)x);
}

void defer_free(t_defer* x)
{
    if (x->d_atoms) {
        sysmem_freeptr(x->d_atoms);
        x->d_atoms = nullptr;
    }
    void* element = x->d_element;
    x->d_element = nullptr;
    if (!element)
        return;
    // The flag tells which kind of element the record holds, since each kind has its own release
    // call.
    if (x->d_flags & DEFER_FLAG_SYSQUEUE)
        object_free(element);
    else
        qelem_free(element);
}

KIV_API void* defer(t_object* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av)
{
    if (systhread_ismainthread()) {
        if (fn)
            fn(x, s, ac, av);
        // Null is also the result of a call already made, so callers cannot read it as failure.
        return nullptr;
    }
    return defer_low(x, fn, s, ac, av);
}

KIV_API void* defer_medium(t_object* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av)
{
    return defer(x, fn, s, ac, av);
}

KIV_API void* defer_low(t_object* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av)
{
    // Queues even on the main thread, unlike defer, so fn does not run inside this call's own
    // stack.
    return defer_queue(x, fn, s, ac, av, false);
}

KIV_API void* defer_front(t_object* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av)
{
    return defer_queue(x, fn, s, ac, av, true);
}

KIV_API void* defer_sys_low(t_object* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av)
{
    t_defer* d = defer_record(x, fn, s, ac, av);
    if (!d)
        return nullptr;
    sysqelem_initclass();
    t_sysqelem* e = (t_sysqelem*)object_new(gensym("nobox"), gensym("sysqelem"), d,
                                            (void*)defer_sysexec, nullptr, nullptr);
    if (!e) {
        freeobject((t_object*)d);
        return nullptr;
    }
    d->d_element = e;
    d->d_flags = DEFER_FLAG_SYSQUEUE;
    sysqelem_set(e);
    return d;
}

}  // extern "C"
