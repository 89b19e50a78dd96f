// patchline_watch.cpp: a cord's watchpoint, kept across unplugging by its
// remembered id and flags, and the signal probes the views run on a cord.

#include <cstdio>

#include "kiv/kernel.h"
#include "kiv/inlets.h"
#include "kiv/jpatchline.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kernel/inlets_internal.h"
#include "patcher/box_internal.h"
#include "patcher/patchline_internal.h"
#include "patcher/patcher_syms.h"
#include "tools/wiretap.h"

namespace {

// Attaches a watchpoint object to a cord, and passes the views' probe requests to the object whose
// outlet feeds it. The id and flags are stored on the cord apart from the watchpoint, so they
// outlast jpatchline_freewiretap, while jpatchline_removewiretap clears them. Changes to the
// watchpoint, and the messages it catches, are reported to the patcher through linenotify. A probe
// is opened by jpatchline_startprobe, which sets the probing flag that jpatchline_endprobe needs
// before it does anything.
void linenotify(t_jpatchline* l, const char* msg)
{
    if (l->patcher)
        jpatcher_linenotify(l->patcher, &l->ob, gensym(msg));
}

// The first method named "<type><suffix>" on the owner of an outlet feeding
// the cord, in the order of the types it carries.
method probe_method(t_jpatchline* l, const char* suffix, t_outlet** carrier)
{
    for (long i = 0;; i++) {
        t_outlet* o = outlet_nthsource(static_cast<t_outlet*>(l->outlet), i);
        if (!o)
            return nullptr;
        if (!o->o_type || !o->o_owner)
            continue;
        char name[256];
        // suffix is the whole format and must hold exactly one %s: "%s_startprobe" with the type
        // signal gives "signal_startprobe".
        std::snprintf(name, sizeof name, suffix, o->o_type->name);
        if (method fn = zgetfn(o->o_owner, gensym(name))) {
            *carrier = o;
            return fn;
        }
    }
}

void watch_notify(t_jpatchline* l, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    (void)s;
    // Other senders are ignored. Once jpatchline_freewiretap has cleared l->wiretap, notices sent
    // while the watchpoint is being taken down no longer match either.
    if (sender != l->wiretap || msg != gensym("attr_modified") || !data)
        return;
    t_symbol* name = (t_symbol*)object_method(data, gensym("getname"));
    if (name == gensym("lastmessage"))
        linenotify(l, "watchpoint_gotmessage");
}

}  // namespace

extern "C" void jpatchline_addwiretap(t_jpatchline* l, long id, long flags)
{
    if (!l)
        return;
    // Kept before anything can fail, so a cord that is not fully connected still remembers the
    // watchpoint asked for.
    l->wiretapflags = flags;
    l->wiretapid = id;
    if (l->wiretap) {
        wiretap_set_flags(l->wiretap, flags);
        linenotify(l, "linechanged");
        return;
    }
    if (!l->outlet || !l->box1 || !l->box2)
        return;
    t_object* w = wiretap_new(l->outlet, jbox_getobject((t_jbox*)l->box1),
                              jbox_getobject((t_jbox*)l->box2), l->inlet, l->patcher, &l->ob, id,
                              flags);
    if (!w)
        return;
    l->wiretap = w;
    // Read back from the new object, so the cord holds the id the watchpoint really has, whatever
    // id was passed in.
    l->wiretapid = wiretap_get_id(w);
    // A watchpoint reports to the cord as to a client; the cord needs a
    // registered name for that.
    t_symbol* ns = nullptr;
    t_symbol* name = nullptr;
    if (object_findregisteredbyptr(&ns, &name, l))
        object_register(gensym("nobox"), symbol_unique(), l);
    // Makes the cord a client of the watchpoint, which is how watch_notify comes to hear of new
    // messages.
    object_attach_byptr(l, w);
    linenotify(l, "addwiretap");
}

extern "C" void jpatchline_freewiretap(t_jpatchline* l)
{
    if (!l || !l->wiretap)
        return;
    t_object* w = l->wiretap;
    // Cleared before the teardown, so nothing called from the steps below finds a half-removed
    // watchpoint on the cord.
    l->wiretap = nullptr;
    object_detach_byptr(l, w);
    wiretap_remove(w);
    object_free(w);
}

// Forgets the id and flags even when there is no watchpoint object, but tells the patcher only
// when one was really taken off.
extern "C" void jpatchline_removewiretap(t_jpatchline* l)
{
    if (!l)
        return;
    l->wiretapflags = 0;
    l->wiretapid = 0;
    if (l->wiretap) {
        jpatchline_freewiretap(l);
        linenotify(l, "removewiretap");
    }
}

// Keeps the object and its id and sets only the flags to 0, so jpatchline_addwiretap can later
// switch the same watchpoint on again.
extern "C" void jpatchline_disablewiretap(t_jpatchline* l)
{
    if (!l || !l->wiretap)
        return;
    wiretap_set_flags(l->wiretap, 0);
    l->wiretapflags = 0;
    linenotify(l, "linechanged");
}

extern "C" long jpatchline_startprobe(t_jpatchline* l, long* result)
{
    if (!l)
        return -1;
    // Set even when no probe method is found and -1 is returned, so a later jpatchline_endprobe
    // still runs and clears it.
    l->probing = 1;
    t_outlet* o = nullptr;
    long r = -1;
    if (method fn = probe_method(l, "%s_startprobe", &o)) {
        ((void (*)(t_object*))fn)(o->o_owner);
        r = 0;
    }
    if (result)
        *result = r;
    return r;
}

extern "C" void jpatchline_endprobe(t_jpatchline* l)
{
    if (!l || !l->probing)
        return;
    t_outlet* o = nullptr;
    if (method fn = probe_method(l, "%s_endprobe", &o))
        ((void (*)(t_object*))fn)(o->o_owner);
    l->probing = 0;
}

extern "C" void jpatchline_getprobevalue(t_jpatchline* l, void*, long* count, t_atom* atoms)
{
    if (!l || !count)
        return;
    t_outlet* o = nullptr;
    long status = -1;
    if (method fn = probe_method(l, "%s_probevalue", &o)) {
        // The position belongs to the outlet whose owner is called, not to the cord's own outlet.
        long position = outlet_ordinal(o);
        ((void (*)(t_object*, long, long, long*, long*, t_atom*))fn)(o->o_owner, -1, position,
                                                                     &status, count, atoms);
    }
    // status starts at -1, so a missing method and one that reports an error both leave the caller
    // with a count of 0.
    if (status)
        *count = 0;
}

extern "C" void jpatchline_addwatchmethods(t_class* c)
{
    class_addmethod(c, (method)jpatchline_addwiretap, "addwiretap", A_CANT, 0);
    class_addmethod(c, (method)jpatchline_removewiretap, "removewiretap", A_CANT, 0);
    class_addmethod(c, (method)jpatchline_disablewiretap, "disablewiretap", A_CANT, 0);
    class_addmethod(c, (method)jpatchline_startprobe, "startprobe", A_CANT, 0);
    class_addmethod(c, (method)jpatchline_endprobe, "endprobe", A_CANT, 0);
    class_addmethod(c, (method)jpatchline_getprobevalue, "getprobevalue", A_CANT, 0);
    // jpatchline_addwiretap relies on this entry: as a client of the watchpoint, the cord receives
    // its notices here.
    class_addmethod(c, (method)watch_notify, "notify", A_CANT, 0);
}
