// pvar_grab.cpp: talking to an object without a patch cord. `pvar` stands
// for a named box of its own patcher, forwarding its input to the box's
// object and tying the object's outlets to its own; `grab` sends a message
// to an object and lets the reply leave through its own outlets.

#include <cstdio>

#include "app/app_services.h"
#include "builtins/patcher_control.h"
#include "builtins/through_internal.h"
#include "kernel/inlets_internal.h"
#include "kernel/outlet_send_internal.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"

namespace {

// Sends messages to objects that have no cord to the sender, through two separate classes. `pvar`
// looks its name up in the patcher for each message, but ties its outlets ahead of time: at
// construction, at loadbang, on a rename or when the patcher calls its connect hook. The ties are
// recorded so that they can be undone, and the records are only cleared when the target is freed.
// `grab` keeps no tie: it resolves the receiver for each message and hands over its first result
// outlet for the reply.
constexpr size_t kAssistSize = 512;
constexpr long kAssistInlet = 1;

// ---- pvar ----

struct t_pvar {
    t_object ob;
    t_symbol* name;
    // For each own outlet, the target's outlet tied to it, or null. The pointers are borrowed and
    // must not be used once the target is freed.
    t_outlet** sources;
    // The object the outlets are tied to; messages do not use it, as pvar_send does its own
    // lookup.
    t_object* target;
    t_atom_long outletcount;
    t_outlet** outlets;
    // 1 when the named box was missing at construction, which makes pvar_loadbang try again.
    t_atom_long pending;
    t_object* patcher;
};

t_class* s_pvar_class = nullptr;

t_symbol* sym_nobox() { static t_symbol* s = gensym("nobox"); return s; }

bool has_name(t_pvar* x) { return x->name && x->name->name[0]; }

t_object* pvar_lookup(t_pvar* x)
{
    if (!has_name(x) || !x->patcher)
        return nullptr;
    t_object* box = jpatcher_getnamedbox(x->patcher, x->name);
    return box ? jbox_get_object(box) : nullptr;
}

// The format must hold exactly one %s, which receives the name.
void debug_post(const char* format, t_pvar* x)
{
    if (kiv_debugsetting())
        post(format, x->name ? x->name->name : "");
}

// The target is watched rather than tested: once freed, it is never read.
void pvar_forget(t_pvar* x)
{
    if (x->target)
        object_detach_byptr(x, x->target);
    x->target = nullptr;
    for (t_atom_long k = 0; k < x->outletcount; k++)
        x->sources[k] = nullptr;
}

// Removes the ties while the target is still alive, then forgets it. Entries without a recorded
// tie are skipped.
void pvar_untie(t_pvar* x)
{
    for (t_atom_long k = 0; k < x->outletcount; k++)
        if (x->sources[k])
            outlet_rm(x->sources[k], x->outlets[k]);
    pvar_forget(x);
}

void pvar_connect(t_pvar* x, t_object* obj)
{
    debug_post("pvar_connect %s", x);
    // Dropping the old ties first keeps a second call for the same object from tying its outlets
    // twice.
    if (x->target)
        pvar_untie(x);
    if (!obj)
        return;
    x->target = obj;
    // Attaching brings the object's notifications to pvar_notify, which needs them to clear the
    // pointers when the target is freed.
    object_attach_byptr_register(x, obj, sym_nobox());
    for (t_atom_long k = 0; k < x->outletcount; k++) {
        t_outlet* from = outlet_nth(obj, (long)k);
        // The target may have fewer outlets than the pvar: with 2 against 4, entries 2 and 3 stay
        // null.
        if (!from)
            break;
        // Recorded only when outlet_add answers 0, so that pvar_untie removes just what was added
        // here.
        if (outlet_add(from, x->outlets[k]) == 0)
            x->sources[k] = from;
    }
    x->pending = 0;
}

// The fresh lookup reaches whichever box bears the name now, tied or not; without one the message
// is dropped.
void pvar_send(t_pvar* x, t_symbol* s, long ac, t_atom* av)
{
    if (t_object* obj = pvar_lookup(x))
        typedmess(obj, s, (short)ac, av);
}

void pvar_bang(t_pvar* x) { pvar_send(x, gensym("bang"), 0, nullptr); }

void pvar_int(t_pvar* x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    pvar_send(x, gensym("int"), 1, &a);
}

void pvar_float(t_pvar* x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    pvar_send(x, gensym("float"), 1, &a);
}

void pvar_anything(t_pvar* x, t_symbol* s, long ac, t_atom* av) { pvar_send(x, s, ac, av); }

// Repeats the lookup that failed in pvar_new, for a box created after the pvar. If it fails again,
// pending stays set.
void pvar_loadbang(t_pvar* x)
{
    if (!x->pending)
        return;
    debug_post("pvar_loadbang %s", x);
    if (t_object* obj = pvar_lookup(x))
        pvar_connect(x, obj);
}

void pvar_setname(t_pvar* x, t_symbol* s)
{
    if (!s)
        s = gensym("");
    if (s == x->name)
        return;
    // The ties of the old name go first; if the new name has no box, the pvar is left untied.
    if (pvar_lookup(x) || x->target)
        pvar_untie(x);
    x->name = s;
    if (t_object* obj = pvar_lookup(x))
        pvar_connect(x, obj);
}

t_kiv_err pvar_notify(t_pvar* x, t_symbol*, t_symbol* msg, void* sender, void*)
{
    // The box went with its object: its outlets are gone, nothing to remove.
    if (msg == gensym("free") && sender == x->target) {
        x->target = nullptr;
        for (t_atom_long k = 0; k < x->outletcount; k++)
            x->sources[k] = nullptr;
    }
    return 0;
}

void pvar_assist(t_pvar* x, void*, long message, long index, char* dest)
{
    if (!dest)
        return;
    const char* name = x->name ? x->name->name : "";
    const char* state = x->target ? "Connected" : "Disconnected";
    if (message == kAssistInlet) {
        snprintf(dest, kAssistSize, "Messages for Object %s (%s)", name, state);
        return;
    }
    // An outlet counts as used only with a recorded tie. index starts at 0 while the text counts
    // from 1, so index 0 reads as output 1.
    bool used = index >= 0 && index < x->outletcount && x->sources[index];
    snprintf(dest, kAssistSize, "Object %s (%s) output %ld (%s)", name, state, index + 1,
             used ? "In Use" : "Not In Use");
}

void pvar_free(t_pvar* x)
{
    // sources is null when its allocation failed in pvar_new; there are no ties to remove then.
    if (x->sources)
        pvar_untie(x);
    sysmem_freeptr(x->sources);
    sysmem_freeptr(x->outlets);
    x->sources = nullptr;
    x->outlets = nullptr;
    // Undoes the addpvar of pvar_new, so that the patcher does not keep a pointer to a freed
    // object.
    if (x->patcher)
        object_method(x->patcher, gensym("deletepvar"), x);
}

void* pvar_new(t_symbol*, long ac, t_atom* av)
{
    t_symbol* name = gensym("");
    t_atom_long count = 1;
    // Takes a count, a name, or a name and a count: `foo 3` gives the name foo and three outlets,
    // `foo` gives one.
    if (ac > 0 && atom_gettype(av) == A_LONG) {
        count = atom_getlong(av);
    } else if (ac > 0 && atom_gettype(av) == A_SYM) {
        name = atom_getsym(av);
        if (ac > 1 && atom_gettype(av + 1) == A_LONG)
            count = atom_getlong(av + 1);
    }
    if (count < 0) {
        error("pvar: bad outlet count argument");
        count = 0;
    }
    auto* x = static_cast<t_pvar*>(object_alloc(s_pvar_class));
    if (!x)
        return nullptr;
    x->name = name;
    x->outletcount = count;
    // Count 0 still allocates one slot, so a null result can only mean failure.
    long bytes = (long)(sizeof(t_outlet*) * (size_t)(count ? count : 1));
    x->sources = reinterpret_cast<t_outlet**>(sysmem_newptrclear(bytes));
    x->outlets = reinterpret_cast<t_outlet**>(sysmem_newptrclear(bytes));
    if (!x->sources || !x->outlets) {
        object_free(x);
        return nullptr;
    }
    // Each new outlet goes in front of the earlier ones, so the last is made first and outlets[0]
    // ends up leftmost.
    for (t_atom_long k = count - 1; k >= 0; k--)
        x->outlets[k] = outlet_new(x, nullptr);
    // The patcher is taken from what the #P symbol is bound to at this moment; with none,
    // pvar_lookup finds nothing.
    x->patcher = static_cast<t_object*>(gensym("#P")->thing);
    if (x->patcher)
        object_method(x->patcher, gensym("addpvar"), x);
    if (has_name(x)) {
        if (t_object* obj = pvar_lookup(x))
            pvar_connect(x, obj);
        else
            x->pending = 1;
    }
    return x;
}

// ---- grab ----

struct t_grab {
    t_object ob;
    t_symbol* name;
    // Made only when no name is given. When present it decides the receiver, and the name is not
    // consulted.
    t_outlet* connect_outlet;
    t_atom_long result_count;
    t_object* scheduler;
    t_outlet* first_result;
};

t_class* s_grab_class = nullptr;

void grab_send(t_grab* x, t_symbol* s, long ac, t_atom* av)
{
    // The send functions take a short count, so a longer message is cut to 32767 atoms and does
    // not wrap to a negative count.
    short n = (short)(ac > 32767 ? 32767 : ac);
    if (x->connect_outlet) {
        outlet_substmess(x->connect_outlet, x->first_result, s, n, av);
        return;
    }
    auto* obj = x->name ? static_cast<t_object*>(x->name->thing) : nullptr;
    // A name bound to nothing, or to something without the object mark, drops the message quietly.
    if (!obj || obj->magic != KIV_OBJECT_MAGIC)
        return;
    if (object_classname(obj) != gensym("through")) {
        substmess(obj, nullptr, x->first_result, s, n, av);
        return;
    }
    // With a `through`, the message goes to what is connected to its outlets, not to the object
    // itself. The peer for grab's scheduler is preferred and the channel's own record is the
    // fallback.
    auto* channel = reinterpret_cast<t_through*>(obj);
    t_through* record = through_findpeer(channel, x->scheduler);
    if (!record)
        record = channel;
    if (record->ob.outlets)
        outlet_fanmess(record->ob.outlets, x->first_result, s, n, av);
}

void grab_bang(t_grab* x) { grab_send(x, gensym("bang"), 0, nullptr); }

void grab_int(t_grab* x, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    grab_send(x, gensym("int"), 1, &a);
}

void grab_float(t_grab* x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    grab_send(x, gensym("float"), 1, &a);
}

void grab_list(t_grab* x, t_symbol*, long ac, t_atom* av) { grab_send(x, gensym("list"), ac, av); }

void grab_anything(t_grab* x, t_symbol* s, long ac, t_atom* av) { grab_send(x, s, ac, av); }

void grab_set(t_grab* x, t_symbol* s) { x->name = s; }

void grab_assist(t_grab* x, void*, long message, long index, char* dest)
{
    if (!dest)
        return;
    // Results take the indexes 0 to result_count - 1, so with 2 results the connect outlet has
    // index 2.
    const char* text = message == kAssistInlet ? "Message to Send to Object"
                       : (x->connect_outlet && index == x->result_count)
                           ? "Connect to Object That Will Receive Message"
                           : "Result of Remote Message";
    snprintf(dest, kAssistSize, "%s", text);
}

void* grab_new(t_symbol*, long ac, t_atom* av)
{
    t_atom_long count = 1;
    t_symbol* name = nullptr;
    long i = 0;
    if (i < ac && atom_gettype(av + i) == A_LONG)
        count = atom_getlong(av + i++);
    if (i < ac && atom_gettype(av + i) == A_SYM)
        name = atom_getsym(av + i);
    // Without result outlets there would be nothing to carry the reply.
    if (count < 1)
        count = 1;
    auto* x = static_cast<t_grab*>(object_alloc(s_grab_class));
    if (!x)
        return nullptr;
    x->name = name;
    x->result_count = count;
    x->scheduler = scheduler_fromobject(x);
    // Made before the result outlets so that it ends up to their right.
    if (!name)
        x->connect_outlet = outlet_new(x, nullptr);
    // The loop ends with the leftmost outlet, which is the one first_result keeps.
    for (t_atom_long k = count - 1; k >= 0; k--)
        x->first_result = outlet_new(x, nullptr);
    return x;
}

}  // namespace

extern "C" void pvar_connectsym(t_object* o, t_symbol* name)
{
    auto* x = reinterpret_cast<t_pvar*>(o);
    if (!x || name != x->name || !has_name(x))
        return;
    if (t_object* obj = pvar_lookup(x))
        pvar_connect(x, obj);
}

extern "C" void pvar_disconnectsym(t_object* o, t_symbol* name)
{
    auto* x = reinterpret_cast<t_pvar*>(o);
    if (!x || name != x->name)
        return;
    debug_post("disconnect %s", x);
    // Works on the target's outlets, so the target must still be alive here.
    pvar_untie(x);
}

extern "C" void pvar_clearconnectsym(t_object* o, t_symbol* name)
{
    auto* x = reinterpret_cast<t_pvar*>(o);
    if (!x || name != x->name)
        return;
    debug_post("clearconnect %s", x);
    // Unlike pvar_disconnectsym, this drops the records without calling outlet_rm on the target's
    // outlets.
    pvar_forget(x);
}

extern "C" void pvar_settabsize(t_object* o, t_atom_long count)
{
    auto* x = reinterpret_cast<t_pvar*>(o);
    if (!x)
        return;
    if (count < 0) {
        error("pvar: bad outlet count argument");
        count = 0;
    }
    x->outletcount = count;
}

extern "C" void pvar_initclass(void)
{
    t_class* c = class_new("pvar", (method)pvar_new, (method)pvar_free, (long)sizeof(t_pvar),
                           nullptr, A_GIMME, 0);
    class_addmethod(c, (method)pvar_int, "int", A_LONG, 0);
    class_addmethod(c, (method)pvar_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)pvar_bang, "bang", 0);
    // One handler serves these three messages because it forwards the selector it receives.
    class_addmethod(c, (method)pvar_anything, "list", A_GIMME, 0);
    class_addmethod(c, (method)pvar_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)pvar_anything, "preset", A_GIMME, 0);
    class_addmethod(c, (method)pvar_loadbang, "loadbang", 0);
    class_addmethod(c, (method)pvar_setname, "setname", A_DEFSYM, 0);
    class_addmethod(c, (method)pvar_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)pvar_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)pvar_connectsym, "connectsym", A_CANT, 0);
    class_addmethod(c, (method)pvar_disconnectsym, "disconnectsym", A_CANT, 0);
    class_addmethod(c, (method)pvar_clearconnectsym, "clearconnectsym", A_CANT, 0);
    class_register(gensym("box"), c);
    s_pvar_class = c;
}

extern "C" void grab_initclass(void)
{
    t_class* c = class_new("grab", (method)grab_new, nullptr, (long)sizeof(t_grab), nullptr,
                           A_GIMME, 0);
    class_addmethod(c, (method)grab_bang, "bang", 0);
    class_addmethod(c, (method)grab_int, "int", A_LONG, 0);
    class_addmethod(c, (method)grab_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)grab_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)grab_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)grab_set, "set", A_DEFSYM, 0);
    class_addmethod(c, (method)grab_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    s_grab_class = c;
}
