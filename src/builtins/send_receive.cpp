// send_receive.cpp: the `send` and `receive` boxes, the two ends of a named
// channel. A send is one call through the channel; a receive's outlet hangs
// on the channel's peer for the receive's scheduler.

#include <cstdio>
#include <cstring>

#include "builtins/through_internal.h"
#include "params/preset.h"

namespace {

constexpr long kAssistInlet = 1;
// Limit for the assist text, terminator included. The caller's buffer must be at least this large,
// since snprintf is told nothing else about its size.
constexpr size_t kAssistSize = 512;

// The scheduler and handler are looked up once, when the box is made, and then passed along with
// each message.
struct t_send {
    t_object ob;
    t_through* channel;
    t_object* scheduler;
    t_object* handler;
};

// ob has to stay first, because receive_doset casts the t_object* it is given to t_receive*.
// channel is null while the box has no name, and the code below tests for that before using it.
struct t_receive {
    t_object ob;
    t_through* channel;
    t_object* scheduler;
    char unnamed;
    void* outlet;
};

t_class* s_send_class = nullptr;
t_class* s_receive_class = nullptr;
t_class* s_receive_alias = nullptr;  // the record registered as "r"

// ---- send ----

t_object* send_findhandler(t_send* x)
{
    // Goes from the box to its patcher and from there to the device stored on the patcher. If
    // either lookup fails the handler is null, and the send is still made.
    t_object* patcher = nullptr;
    if (object_obex_lookup(x, gensym("#P"), &patcher) != 0 || !patcher)
        return nullptr;
    t_object* device = nullptr;
    if (object_obex_lookup(patcher, gensym("##plugdevice##"), &device) != 0)
        return nullptr;
    return device;
}

void* send_new(t_symbol* name)
{
    auto* x = (t_send*)object_alloc(s_send_class);
    if (!x)
        return nullptr;
    x->channel = nullptr;
    x->handler = send_findhandler(x);
    x->scheduler = scheduler_fromobject(x);
    // A send is never handed out without a channel: if none can be had, the box is freed and
    // creation fails. The message methods therefore use x->channel without testing it.
    x->channel = through_new(name);
    if (!x->channel) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void send_free(t_send* x)
{
    through_detach(x->channel);
    x->channel = nullptr;
}

void send_bang(t_send* x) { through_scheduler_bang(x->channel, x->scheduler, x->handler, 0); }

void send_int(t_send* x, t_atom_long n)
{
    through_scheduler_int(x->channel, x->scheduler, x->handler, 0, n);
}

void send_float(t_send* x, double f)
{
    through_scheduler_float(x->channel, x->scheduler, x->handler, 0, f);
}

void send_list(t_send* x, t_symbol* s, long ac, t_atom* av)
{
    through_scheduler_list(x->channel, x->scheduler, x->handler, 0, s, ac, av);
}

void send_anything(t_send* x, t_symbol* s, long ac, t_atom* av)
{
    through_scheduler_anything(x->channel, x->scheduler, x->handler, 0, s, ac, av);
}

// Copies one collected message into the saved preset, marked as coming from
// this send. Messages of any length are copied whole; the binbuf itself caps
// what one message can hold.
void send_preset_copy(t_send* x, void* saved, t_atom* av, long n)
{
    if (n <= 0)
        return;
    // The first two atoms are overwritten below, so there must be at least two. A one-atom message
    // becomes just the object and "send"; a message of five atoms keeps its last three.
    if (n < 2)
        n = 2;
    atom_setobj(av, x);
    atom_setsym(av + 1, gensym("send"));
    // The count is passed as a short. Without the cap, a count of 40000 would turn negative.
    binbuf_insert(saved, nullptr, (short)(n > 32767 ? 32767 : n), av);
}

// Collects the receivers' state by binding "_preset" to an empty binbuf, sending "preset" through
// the channel and reading back what was stored there.
void send_preset(t_send* x)
{
    PresetBindingHold hold;
    t_symbol* bound = gensym("_preset");
    void* fresh = binbuf_new();
    if (!fresh)
        return;
    t_object* saved = bound->thing;
    bound->thing = (t_object*)fresh;
    // Flags 1: only receivers on this thread's scheduler can report now.
    through_scheduler_sendit(x->channel, x->scheduler, x->handler, 1, gensym("preset"), 0,
                             nullptr);
    // The old binding has to return before the copying and before fresh is freed, or the symbol
    // would be left pointing at a dead binbuf.
    bound->thing = saved;
    // If nothing was bound before, there is nowhere to copy to, and the collected messages go away
    // with the temporary binbuf.
    if (saved) {
        long capacity = 256;
        auto* buffer = (t_atom*)sysmem_newptr((unsigned long)capacity * sizeof(t_atom));
        long n = 0;
        long typeoffset = 0, valueoffset = 0;
        t_atom a;
        while (buffer && binbuf_getatom(fresh, &typeoffset, &valueoffset, &a) == 0) {
            // A semicolon ends one message. Each message is copied on its own, and the buffer is
            // filled again from the start.
            if (a.type == A_SEMI) {
                send_preset_copy(x, saved, buffer, n);
                n = 0;
                continue;
            }
            // Room for the two leading atoms of a one-atom message too.
            if (n + 2 > capacity) {
                // The first growth, from 256 to 512 atoms, comes when n is 255.
                auto* grown = (t_atom*)sysmem_resizeptr(buffer, (unsigned long)(capacity * 2) *
                                                                    sizeof(t_atom));
                if (!grown)
                    break;
                buffer = grown;
                capacity *= 2;
            }
            buffer[n++] = a;
        }
        if (buffer) {
            // The last message may lack a closing semicolon. If nothing is left over, n is 0 and
            // the call does nothing.
            send_preset_copy(x, saved, buffer, n);
            sysmem_freeptr(buffer);
        }
    }
    object_free(fresh);
}

void send_dblclick(t_send*) {}

long send_checkin(t_send*, t_symbol*) { return 0; }

void send_assist(t_send* x, void*, long, long, char* dst)
{
    if (dst)
        snprintf(dst, kAssistSize, "Message to Send to receive %s", x->channel->name->name);
}

// ---- receive ----

void* receive_new(t_symbol* name)
{
    // A null name and an empty one both make an unnamed box, which "set" can connect later.
    bool named = name && name->name[0];
    // The box counts inlets from the class's flag as the object is made.
    s_receive_class->c_noinlet = named ? 1 : 0;
    // The flag belongs to the class, not the box, so it is written for each new box: a 1 left by a
    // named box would otherwise carry over to the next unnamed one.
    if (s_receive_alias)
        s_receive_alias->c_noinlet = named ? 1 : 0;
    auto* x = (t_receive*)object_alloc(s_receive_class);
    if (!x)
        return nullptr;
    // Cleared before anything can fail, because object_free below leads to receive_leave, which
    // must find null here.
    x->channel = nullptr;
    x->unnamed = named ? 0 : 1;
    x->outlet = outlet_new(x, nullptr);
    x->scheduler = scheduler_fromobject(x);
    if (named) {
        x->channel = through_new(name);
        if (!x->channel) {
            object_free(x);
            return nullptr;
        }
        // receive_leave passes the same scheduler and outlet to take this entry off again, so
        // neither may change in between.
        through_add(x->channel, x->scheduler, x->outlet);
    }
    return x;
}

void receive_leave(t_receive* x)
{
    if (!x->channel)
        return;
    // The outlet comes off while this box still holds the channel; only then is the channel given
    // up. Clearing the field makes a second call do nothing.
    through_rm(x->channel, x->scheduler, x->outlet);
    through_detach(x->channel);
    x->channel = nullptr;
}

void receive_free(t_receive* x) { receive_leave(x); }

void receive_doset(t_object* o, t_symbol* name, short, t_atom*)
{
    auto* x = (t_receive*)o;
    t_symbol* current = x->channel ? x->channel->name : gensym("");
    if (!name)
        name = gensym("");
    // gensym gives one symbol per string, so comparing pointers compares names. An empty name on
    // an unnamed box also ends here.
    if (name == current)
        return;
    if (!name->name[0]) {
        receive_leave(x);
        return;
    }
    // The new channel is obtained before the old one is left, so on failure the box goes on
    // receiving from its old source.
    t_through* channel = through_new(name);
    if (!channel)
        return;
    receive_leave(x);
    x->channel = channel;
    through_add(channel, x->scheduler, x->outlet);
}

// The change goes through defer, so the switch may happen after this call has returned.
void receive_set(t_receive* x, t_symbol* name)
{
    defer((t_object*)x, receive_doset, name, 0, nullptr);
}

void receive_dblclick(t_receive*) {}

void receive_assist(t_receive* x, void*, long message, long, char* dst)
{
    if (!dst)
        return;
    const char* name = x->channel ? x->channel->name->name : nullptr;
    if (message == kAssistInlet)
        snprintf(dst, kAssistSize, "set Changes Receive Source (currently %s)",
                 name ? name : "not assigned");
    else
        snprintf(dst, kAssistSize, "Message Received from send %s", name ? name : "");
}

}  // namespace

extern "C" void send_initclass(void)
{
    if (s_send_class)
        return;
    t_class* c = class_new("send", (method)send_new, (method)send_free, sizeof(t_send), nullptr,
                           A_DEFSYM, 0);
    if (!c)
        return;
    class_addmethod(c, (method)send_bang, "bang", 0);
    class_addmethod(c, (method)send_int, "int", A_LONG, 0);
    class_addmethod(c, (method)send_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)send_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)send_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)send_preset, "preset", 0);
    class_addmethod(c, (method)send_dblclick, "dblclick", A_CANT, 0);
    class_addmethod(c, (method)send_checkin, "checkin", A_CANT, 0);
    class_addmethod(c, (method)send_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("s"));
    // Set last: a failed class_new leaves it null, and a later call tries again.
    s_send_class = c;
}

extern "C" void receive_initclass(void)
{
    if (s_receive_class)
        return;
    t_class* c = class_new("receive", (method)receive_new, (method)receive_free,
                           sizeof(t_receive), nullptr, A_DEFSYM, 0);
    if (!c)
        return;
    class_addmethod(c, (method)receive_set, "set", A_DEFSYM, 0);
    class_addmethod(c, (method)receive_dblclick, "dblclick", A_CANT, 0);
    class_addmethod(c, (method)receive_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("r"));
    s_receive_class = c;
    t_class* alias = class_findbyname(gensym("box"), gensym("r"));
    // Kept only when "r" has a record of its own, which receive_new must then flag as well.
    s_receive_alias = alias != c ? alias : nullptr;
}
