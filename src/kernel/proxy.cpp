// proxy.cpp: proxy inlets. A proxy stands between an inlet and its owner and
// records its number while a message passes, so the owner can tell which
// inlet the message came in by.

#include "kernel/proxy_internal.h"

#include <mutex>
#include <unordered_set>

#include "kernel/inlets_internal.h"
#include "kiv/inlets.h"

namespace {

t_class* s_proxy_class = nullptr;
std::once_flag s_proxy_once;

// The proxy the message now handled on this thread came through, and its
// number. Per thread, so that one owner used from the scheduler thread and
// the main thread at once reports the right number on each.
thread_local t_proxy* t_active_proxy = nullptr;
thread_local long t_active_id = 0;

struct proxy_syms {
    t_symbol* bang;
    t_symbol* int_;
    t_symbol* float_;
    t_symbol* list;
    t_symbol* nobox;
};

const proxy_syms& syms()
{
    static const proxy_syms s = {gensym("bang"), gensym("int"),   gensym("float"),
                                 gensym("list"), gensym("nobox")};
    return s;
}

// Marks the proxy active for one call and puts everything back afterwards,
// so nested proxy calls each see their own number.
class proxy_scope {
public:
    explicit proxy_scope(t_proxy* x)
        : loc_(x->stuffloc), saved_loc_(loc_ ? *loc_ : 0), saved_proxy_(t_active_proxy),
          saved_id_(t_active_id)
    {
        if (x->stuffloc)
            *x->stuffloc = x->id;
        t_active_proxy = x;
        t_active_id = x->id;
    }
    ~proxy_scope()
    {
        t_active_proxy = saved_proxy_;
        t_active_id = saved_id_;
        if (loc_)
            *loc_ = saved_loc_;
    }
    proxy_scope(const proxy_scope&) = delete;
    proxy_scope& operator=(const proxy_scope&) = delete;

private:
    long* loc_; // kept apart from the proxy, which the owner's method may free
    long saved_loc_;
    t_proxy* saved_proxy_;
    long saved_id_;
};

void not_understood(t_proxy* x, t_symbol* s)
{
    error("%s doesn't understand \"%s\"", object_classname(x->owner)->name, s->name);
}

void proxy_bang(t_proxy* x)
{
    proxy_scope scope(x);
    if (x->bangfn)
        x->bangfn(x->owner);
    else
        not_understood(x, syms().bang);
}

void proxy_int(t_proxy* x, t_atom_long v)
{
    proxy_scope scope(x);
    if (x->intfn)
        ((void (*)(t_object*, t_atom_long))x->intfn)(x->owner, v);
    else
        not_understood(x, syms().int_);
}

void proxy_float(t_proxy* x, double v)
{
    proxy_scope scope(x);
    if (x->floatfn)
        ((void (*)(t_object*, double))x->floatfn)(x->owner, v);
    else
        not_understood(x, syms().float_);
}

void proxy_list(t_proxy* x, t_symbol* s, short ac, t_atom* av)
{
    proxy_scope scope(x);
    if (x->listfn)
        x->listfn(x->owner, s, (long)ac, av);
    else
        typedmess(x->owner, s, ac, av);
}

void proxy_anything(t_proxy* x, t_symbol* s, short ac, t_atom* av)
{
    proxy_scope scope(x);
    if (x->anythingmap)
        object_method(x->owner, x->anythingmap, s, (void*)(intptr_t)ac, av);
    else
        typedmess(x->owner, s, ac, av);
}

void proxy_anythingmap(t_proxy* x, t_symbol* s) { x->anythingmap = s; }

// The proxies that live, so that an inlet going away can tell whether its
// destination is one that still names it without reading a destination that
// may be gone already.
std::mutex s_live_lock;
std::unordered_set<const void*>& live_proxies()
{
    static auto* const live = new std::unordered_set<const void*>();
    return *live;
}

// A proxy freed while its owner lives must not stay its inlet's
// destination: the inlet goes on delivering, now to the owner, as an inlet
// given up by proxy_setinletptr does.
void proxy_free(t_proxy* x)
{
    {
        std::lock_guard<std::mutex> lock(s_live_lock);
        live_proxies().erase(x);
    }
    if (t_inlet* in = x->inlet) {
        x->inlet = nullptr;
        if (in->i_dest == (t_object*)x)
            inlet_to(in, x->owner);
    }
}

void proxy_makeclass(void)
{
    t_class* c = class_new("proxy", (method)proxy_new, (method)proxy_free, (long)sizeof(t_proxy),
                           nullptr, A_CANT, 0);
    class_addmethod(c, (method)proxy_bang, "bang", 0);
    class_addmethod(c, (method)proxy_int, "int", A_LONG, 0);
    class_addmethod(c, (method)proxy_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)proxy_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)proxy_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)proxy_anythingmap, "anythingmap", A_CANT, 0);
    class_register(syms().nobox, c);
    s_proxy_class = c;
}

// Everything but the inlet, which each constructor attaches its own way.
t_proxy* proxy_make(void* owner, long id, long* stuffloc)
{
    proxy_initclass();
    t_object* o = (t_object*)owner;
    if (!o || o->magic != KIV_OBJECT_MAGIC)
        return nullptr;
    t_proxy* x = (t_proxy*)object_alloc(s_proxy_class);
    if (!x)
        return nullptr;
    x->stuffloc = stuffloc;
    x->owner = o;
    x->id = id;
    x->intfn = zgetfn(o, syms().int_);
    x->bangfn = zgetfn(o, syms().bang);
    x->floatfn = zgetfn(o, syms().float_);
    x->listfn = zgetfn(o, syms().list);
    x->anythingmap = nullptr;
    if (stuffloc)
        *stuffloc = 0;
    x->inlet = nullptr;
    std::lock_guard<std::mutex> lock(s_live_lock);
    live_proxies().insert(x);
    return x;
}

}  // namespace

extern "C" void proxy_initclass(void) { std::call_once(s_proxy_once, proxy_makeclass); }

extern "C" void proxy_inlet_gone(t_object* dest, t_inlet* inlet)
{
    std::lock_guard<std::mutex> lock(s_live_lock);
    if (!live_proxies().count(dest))
        return;
    t_proxy* x = (t_proxy*)dest;
    if (x->inlet == inlet)
        x->inlet = nullptr;
}

extern "C" KIV_API void* proxy_new(void* owner, long id, long* stuffloc)
{
    t_proxy* x = proxy_make(owner, id, stuffloc);
    if (x)
        x->inlet = (t_inlet*)inlet4(owner, x, nullptr, nullptr);
    return x;
}

extern "C" KIV_API void* proxy_append(void* owner, long id, long* stuffloc)
{
    t_proxy* x = proxy_make(owner, id, stuffloc);
    if (x)
        x->inlet = (t_inlet*)inlet_append((t_object*)owner, (t_object*)x, nullptr, nullptr);
    return x;
}

extern "C" KIV_API void* proxy_new_forinlet(void* owner, long id, long* stuffloc, t_inlet* inlet)
{
    t_proxy* x = proxy_make(owner, id, stuffloc);
    if (x && inlet) {
        inlet_to(inlet, (t_object*)x);
        x->inlet = inlet;
    }
    return x;
}

extern "C" KIV_API void proxy_setinletptr(void* proxy, t_inlet* inlet)
{
    t_proxy* x = (t_proxy*)proxy;
    if (!x)
        return;
    if (x->inlet)
        inlet_to(x->inlet, x->owner);
    x->inlet = inlet;
    if (inlet)
        inlet_to(inlet, (t_object*)x);
}

extern "C" KIV_API t_inlet* proxy_getinletptr(void* proxy)
{
    return proxy ? ((t_proxy*)proxy)->inlet : nullptr;
}

extern "C" KIV_API void proxy_delete(void* proxy)
{
    t_proxy* x = (t_proxy*)proxy;
    if (!x)
        return;
    if (x->inlet)
        inlet_delete(x->inlet);
    freeobject((t_object*)x);
}

extern "C" KIV_API long proxy_getinlet(t_object* owner)
{
    t_proxy* active = t_active_proxy;
    if (!active || !owner || owner->magic != KIV_OBJECT_MAGIC || object_class(owner)->c_noheader)
        return 0;
    // A list headed by anything but an inlet (an obex container) has no
    // inlets to look through.
    for (t_inlet* i = owner->inlets; inlet_isinlet(i); i = i->i_next)
        if (i->i_dest == (t_object*)active)
            return t_active_id;
    return 0;
}
