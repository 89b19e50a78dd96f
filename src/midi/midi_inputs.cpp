// midi_inputs.cpp: the boxes that receive MIDI: raw bytes (`midiin`, `rtin`,
// `sysexin`) and decoded channel messages (`notein` ... `bendin`). They
// never read the ring: the distribution sends them `input` through the
// reserved channels, and each filters by port and channel.

#include <cstring>

#include "kernel/scheduler_internal.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/eventcontext.h"
#include "kiv/inlets.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/outlets.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "midi/midi_objects.h"

namespace {

// ---- raw input ----

struct t_midiin {
    t_object ob;
    void* out;
    char enabled;
    // Null only for a plug-in input whose host has not given a port yet, or when a lookup found
    // none; nothing is received while it is null.
    t_midiport* port;
    short portnum;
    // Abbreviation of the port last named or chosen, 0 for none. input_portdeleted uses it to find
    // a replacement port.
    char abbrev;
    short bynumber;
    // When set, the host decides the port: port messages, the dialog and the menu then leave this
    // object alone.
    t_object* plug;
    // This and sched come from midi_subscribe and are kept so that raw_free can leave the same
    // channel.
    t_through* chan;
    t_object* sched;
};

// One row per raw class. The row number is also the index into s_raw_classes and the which
// argument of raw_new and raw_class.
struct RawKind {
    const char* name;
    int channel;
    const char* outassist;
    bool useplug;
};

// The order is fixed by the literal 0, 1 and 2 in the constructors and the initclass functions
// below.
const RawKind kRaw[] = {
    {"midiin", kMidiChanMidiin, " Raw MIDI Messages", true},
    {"rtin", kMidiChanRtin, " Incoming MIDI Clock Messages", false},
    {"sysexin", kMidiChanSysexin, " System-Exclusive Messages", false},
};

// Filled by raw_class, so an entry is null until its class is registered.
t_class* s_raw_classes[3] = {nullptr, nullptr, nullptr};

// The object does not store its row, so its class pointer is compared with the registered ones.
const RawKind& raw_kind(t_midiin* x)
{
    for (int i = 0; i < 3; i++)
        if (object_class(x) == s_raw_classes[i])
            return kRaw[i];
    return kRaw[0];
}

// Shared constructor. The port comes from the host plug-in if there is one, else from a port named
// in the arguments, else from the number argument.
void* raw_new(int which, t_symbol*, long ac, t_atom* av)
{
    const RawKind& k = kRaw[which];
    t_midiargs args;
    if (!midi_getargs(k.name, true, ac, av, &args))
        return nullptr;
    auto* x = (t_midiin*)object_alloc(s_raw_classes[which]);
    if (!x)
        return nullptr;
    sysmidi_openports();
    x->plug = k.useplug ? midi_findplug() : nullptr;
    if (x->plug) {
        x->port = midi_plugport(x->plug, true);
    } else if (args.found) {
        x->port = sysmidi_idtoport(args.portid, 1);
    } else {
        // Ports lie 16 channels apart, so a number argument of 2 looks up the input port at offset
        // 32.
        x->port = sysmidi_offsettoport(16 * args.n1, 1);
        x->bynumber = 1;
    }
    x->enabled = 1;
    x->portnum = (short)args.n1;
    x->abbrev = (char)args.abbrev;
    x->out = intout(x);
    // Joining the channel comes last, because input can arrive from then on and needs the port,
    // the flag and the outlet in place.
    x->chan = midi_subscribe(k.channel, &x->ob, &x->sched);
    return x;
}

void* midiin_new(t_symbol* s, long ac, t_atom* av)
{
    // Made inside the timer region, so no packet reaches a half-made object.
    t_critical region = g_global_scheduler ? g_global_scheduler->s_timer_critical : nullptr;
    critical_enter(region);
    // raw_new reports a bad argument or a failed allocation by returning null, so control always
    // comes back here and the region is left again.
    void* x = raw_new(0, s, ac, av);
    critical_exit(region);
    return x;
}

void* rtin_new(t_symbol* s, long ac, t_atom* av) { return raw_new(1, s, ac, av); }
void* sysexin_new(t_symbol* s, long ac, t_atom* av) { return raw_new(2, s, ac, av); }

void raw_free(t_midiin* x) { midi_unsubscribe(x->chan, x->sched, &x->ob); }

// Expects the port in the first atom and a byte block in the second; the third is required but not
// read here.
void raw_input(t_midiin* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 3 || !x->enabled)
        return;
    // The message is A_GIMME and could carry any atoms, so the port must prove to be a live one
    // and the block a real one before either is used.
    t_midiport* from = midi_liveport(av);
    const unsigned char* bytes = nullptr;
    long count = 0;
    if (!from || !midiin_blockbytes(av + 1, &bytes, &count))
        return;
    // The host may have had no port at creation, or its port may have been deleted since, so it is
    // asked again on each message until it gives one.
    if (x->plug && !x->port)
        x->port = midi_plugport(x->plug, true);
    // from is not null here, so an object without a port matches nothing.
    if (from != x->port || count <= 0)
        return;
    // All early returns lie above this call, which keeps begin and end paired.
    eventcontext_begin(class_midi, variant_none, nullptr, &x->ob);
    // Bytes leave one by one: a three-byte message makes three outputs, in the order received.
    for (long i = 0; i < count; i++)
        outlet_int(x->out, bytes[i]);
    eventcontext_end();
}

// The port an input listens to, named by a message (both kinds of input
// object keep a port, its abbreviation and whether a host plug-in holds it).
template <class Input>
void input_port(Input* x, t_symbol* s)
{
    if (x->plug)
        return;
    short abbrev = 0, found = 0;
    t_atom_long id = sysmidi_parseport(s, 1, &abbrev, &found);
    // The anything handlers send every unmatched selector here, so a word that names no port must
    // leave the current one untouched.
    if (!found)
        return;
    x->port = sysmidi_idtoport(id, 1);
    x->abbrev = (char)abbrev;
}

// The port an input listened to went away: its abbreviation's port, or the
// first, takes over; a host plug-in's input is left without one.
template <class Input>
void input_portdeleted(Input* x, t_midiport* port)
{
    // Objects listening elsewhere keep their port. So does an input with a null port, since it was
    // tied to none.
    if (port != x->port)
        return;
    if (x->plug) {
        // The null makes raw_input and stdin_deliver ask the host again at the next message.
        x->port = nullptr;
        return;
    }
    // The stored abbreviation is not changed by the takeover, so it still names the user's choice
    // if the replacement goes away too.
    t_midiport* p = x->abbrev ? sysmidi_abbrevtoport(x->abbrev, 1) : nullptr;
    x->port = p ? p : sysmidi_indextoport(0, 1);
}

void raw_enable(t_midiin* x, t_atom_long on) { x->enabled = on ? 1 : 0; }

void raw_port(t_midiin* x, t_symbol* s) { input_port(x, s); }

void raw_anything(t_midiin* x, t_symbol* s, long, t_atom*) { raw_port(x, s); }

void raw_dblclick(t_midiin* x)
{
    if (x->plug)
        return;
    t_midiport* p = x->port;
    // A confirmed dialog without a port changes nothing here, because a raw input has no "all
    // ports" setting.
    if (sysmidi_inputdialog(object_classname(x), 1, &p) && p) {
        x->port = p;
        x->abbrev = (char)p->abbrev;
    }
}

void raw_portdeleted(t_midiin* x, t_midiport* port) { input_portdeleted(x, port); }

void raw_enumerate(t_midiin* x, long* count, t_symbol*** items)
{
    // For a plug-in input count and items are not written at all.
    if (!x->plug)
        midi_enumerate(1, x->port, true, count, items);
}

void raw_itemchosen(t_midiin* x, long item)
{
    if (x->plug)
        return;
    // This menu lists ports from its first item, so item 1 is port index 0.
    if (t_midiport* p = sysmidi_indextoport(item - 1, 1)) {
        x->port = p;
        x->abbrev = (char)p->abbrev;
    }
}

void raw_assist(t_midiin* x, void*, long message, long, char* dest)
{
    midi_assist(dest, message == kMidiAssistInlet ? " port Message Sets MIDI Input Port/Device" : raw_kind(x).outassist);
}

// ---- channel-message input ----

struct t_stdin {
    t_object ob;
    // Null means any port: filter is then compared with the system-wide channel number.
    t_midiport* port;
    // Channel to let through, counted from 1 across all ports. It has no effect when chanout
    // exists.
    t_atom_long filter;
    void* valueout;
    // Made only when the object reports two numbers, as notein does, or polyin and ctlin without a
    // fixed number.
    void* numberout;
    // Made only when no usable channel was given. Its presence is what switches channel filtering
    // off.
    void* chanout;
    char enabled;
    char abbrev;
    // For two-value messages: 1 sends the first value to numberout and the second to valueout, 0
    // the reverse.
    char numberfirst;
    // Key or controller number to accept, -1 for any.
    t_atom_long match;
    t_object* plug;
    t_through* chan;
    t_object* sched;
    int kind;  // index into kStd
};

// The values index kStd and s_std_classes, so all three must keep the same order.
enum { kNotein, kPolyin, kCtlin, kPgmin, kTouchin, kBendin };

struct StdKind {
    const char* name;
    int channel;
    const char* valueassist;
};

const StdKind kStd[] = {
    {"notein", kMidiChanNotein, " Pitch"},         {"polyin", kMidiChanPolyin, " Key Pressure"},
    {"ctlin", kMidiChanCtlin, " Controller Value"}, {"pgmin", kMidiChanPgmin, " Program Change"},
    {"touchin", kMidiChanTouchin, " After Touch"},  {"bendin", kMidiChanBendin, " Pitch Bend Amount"},
};

t_class* s_std_classes[6] = {};

// Builds all six classes. The outlets are decided here once; later changes of port, filter source
// or match do not add or remove any.
void* stdin_make(int kind, const t_midiargs& args, t_atom_long channel, bool middle, t_atom_long match,
                 bool numberfirst)
{
    auto* x = (t_stdin*)object_alloc(s_std_classes[kind]);
    if (!x)
        return nullptr;
    x->kind = kind;
    sysmidi_openports();
    x->plug = midi_findplug();
    t_atom_long inchans = sysmidi_inchans();
    if (x->plug) {
        x->port = midi_plugport(x->plug, true);
        // A plug-in port has 16 channels of its own, so anything outside 1 to 16 becomes 0, which
        // asks for the channel outlet.
        x->filter = channel >= 1 && channel <= 16 ? channel : 0;
    } else if (args.found) {
        x->port = sysmidi_idtoport(args.portid, 1);
        // Moves the channel into the port's own range: on a port at offset 16, channel 3 gives 19,
        // and channel 18 gives 17 % 16 + 1 + 16 = 18.
        x->filter = (x->port && channel >= 1 && channel <= inchans) ? x->port->offset + ((channel - 1) % 16) + 1 : 0;
    } else {
        x->port = nullptr;
        // Without a port the number stays system-wide, so 17 means the first channel of the port
        // at offset 16.
        x->filter = channel;
    }
    x->enabled = 1;
    x->match = match;
    x->abbrev = (char)args.abbrev;
    // Outlets are created from right to left: channel first, value last, which makes the value
    // outlet the leftmost.
    if (x->filter <= 0 || x->filter > inchans)
        x->chanout = intout(x);
    if (middle)
        x->numberout = intout(x);
    x->valueout = intout(x);
    x->numberfirst = numberfirst ? 1 : 0;
    // Subscribing is left to the end so that a message finds the outlets and the filter ready.
    x->chan = midi_subscribe(kStd[kind].channel, &x->ob, &x->sched);
    return x;
}

void* notein_new(t_symbol*, long ac, t_atom* av)
{
    t_midiargs a;
    // The only number is the channel. Pitch arrives first and goes left, velocity goes to the
    // middle outlet.
    return midi_getargs("notein", true, ac, av, &a) ? stdin_make(kNotein, a, a.n1, true, -1, false) : nullptr;
}

// For polyin and ctlin the first number is the key or controller and the second the channel.
void* numbered_new(int kind, long ac, t_atom* av)
{
    t_midiargs a;
    if (!midi_getargs(kStd[kind].name, true, ac, av, &a))
        return nullptr;
    t_atom_long match = -1;
    // An absent number also reads as 0, so count tells the two apart: no argument gives -1 (any),
    // a typed 0 gives 0. 128 is another way to ask for 0.
    if (a.n1 == 128)
        match = 0;
    else if ((a.n1 >= 1 && a.n1 <= 127) || (a.n1 == 0 && a.count >= 1))
        match = a.n1;
    return stdin_make(kind, a, a.n2, match == -1, match, true);
}

void* polyin_new(t_symbol*, long ac, t_atom* av) { return numbered_new(kPolyin, ac, av); }
void* ctlin_new(t_symbol*, long ac, t_atom* av) { return numbered_new(kCtlin, ac, av); }

// For classes with one value: the only number is the channel, and there is no middle outlet.
void* single_new(int kind, long ac, t_atom* av)
{
    t_midiargs a;
    return midi_getargs(kStd[kind].name, true, ac, av, &a) ? stdin_make(kind, a, a.n1, false, -1, false) : nullptr;
}

void* pgmin_new(t_symbol*, long ac, t_atom* av) { return single_new(kPgmin, ac, av); }
void* touchin_new(t_symbol*, long ac, t_atom* av) { return single_new(kTouchin, ac, av); }
void* bendin_new(t_symbol*, long ac, t_atom* av) { return single_new(kBendin, ac, av); }

void stdin_free(t_stdin* x) { midi_unsubscribe(x->chan, x->sched, &x->ob); }

// The channel step: out the channel outlet, or through the filter. False
// when the message does not pass.
bool stdin_channel(t_stdin* x, t_atom_long channel)
{
    // The channel goes out before the number and the value, keeping the right-to-left order of
    // outlets.
    if (x->chanout) {
        outlet_int(x->chanout, channel);
        return true;
    }
    // stdin_deliver has already taken the port's offset off channel, so the filter is reduced as
    // well: 19 becomes 18 % 16 + 1 = 3.
    if (x->port)
        return channel == ((x->filter - 1) % 16) + 1;
    return channel == x->filter;
}

// Common end of the three input messages. from is only compared, never dereferenced; nvalues tells
// whether v2 carries anything.
void stdin_deliver(t_stdin* x, t_midiport* from, long nvalues, t_atom_long v1, t_atom_long v2, t_atom_long channel)
{
    if (!x->enabled)
        return;
    if (x->plug && !x->port)
        x->port = midi_plugport(x->plug, true);
    if (x->port) {
        if (from != x->port)
            return;
        // From system-wide to port numbering: channel 19 on a port at offset 16 becomes 3.
        channel -= x->port->offset;
    }
    if (nvalues == 2) {
        // Must come before the channel step, which may already send the channel out; a message
        // with another number has to stay silent.
        if (x->match != -1 && v1 != x->match)
            return;
        if (!stdin_channel(x, channel))
            return;
        if (x->match == -1) {
            // A ctlin made for one controller has no number outlet, yet "set -1" can open it to
            // all, hence the check.
            if (x->numberout)
                outlet_int(x->numberout, x->numberfirst ? v1 : v2);
            outlet_int(x->valueout, x->numberfirst ? v2 : v1);
        } else {
            // With a fixed number only the value is sent, even if a number outlet exists.
            outlet_int(x->valueout, v2);
        }
        return;
    }
    if (!stdin_channel(x, channel))
        return;
    // Program changes are shown from 1: a received 0 comes out as 1.
    outlet_int(x->valueout, x->kind == kPgmin ? v1 + 1 : v1);
}

// Atoms are the port, one or two values, then the channel; the count alone tells the two forms
// apart.
void stdin_input(t_stdin* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 3 || ac > 4)
        return;
    t_midiport* from = midi_liveport(av);
    if (!from)
        return;
    // All atoms are checked before the event context opens, so no return can leave it open.
    for (long i = 1; i < ac; i++)
        if (atom_gettype(av + i) != A_LONG)
            return;
    eventcontext_begin(class_midi, variant_none, nullptr, &x->ob);
    if (ac == 4)
        stdin_deliver(x, from, 2, atom_getlong(av + 1), atom_getlong(av + 2), atom_getlong(av + 3));
    else
        stdin_deliver(x, from, 1, atom_getlong(av + 1), 0, atom_getlong(av + 2));
    eventcontext_end();
}

void stdin_input1(t_stdin* x, t_midiport* from, long value, long channel)
{
    stdin_deliver(x, from, 1, value, 0, channel);
}

void stdin_input2(t_stdin* x, t_midiport* from, long v1, long v2, long channel)
{
    stdin_deliver(x, from, 2, v1, v2, channel);
}

void stdin_enable(t_stdin* x, t_atom_long on) { x->enabled = on ? 1 : 0; }

// Null selects all ports and clears the abbreviation. The filter keeps its value.
void stdin_setport(t_stdin* x, t_midiport* p)
{
    x->port = p;
    x->abbrev = p ? (char)p->abbrev : 0;
}

void stdin_port(t_stdin* x, t_symbol* s) { input_port(x, s); }

void stdin_anything(t_stdin* x, t_symbol* s, long, t_atom*) { stdin_port(x, s); }

void stdin_dblclick(t_stdin* x)
{
    if (x->plug)
        return;
    t_midiport* p = x->port;
    // Unlike the raw inputs, a null port is accepted: it is the choice of all devices.
    if (sysmidi_inputdialog(object_classname(x), 0, &p))
        stdin_setport(x, p);
}

void stdin_portdeleted(t_stdin* x, t_midiport* port) { input_portdeleted(x, port); }

void stdin_enumerate(t_stdin* x, long* count, t_symbol*** items) { midi_enumerate(0, x->port, true, count, items); }

void stdin_itemchosen(t_stdin* x, long item)
{
    if (x->plug)
        return;
    // Two entries precede the ports in this menu, so item 1 clears the port and item 3 is port
    // index 0.
    if (item == 1)
        stdin_setport(x, nullptr);
    else if (t_midiport* p = sysmidi_indextoport(item - 3, 1))
        stdin_setport(x, p);
}

// Takes effect at the next message; -1 accepts any controller. The outlets stay as they were
// created.
void ctlin_set(t_stdin* x, t_atom_long n) { x->match = n; }

void stdin_assist(t_stdin* x, void*, long message, long index, char* dest)
{
    if (message == kMidiAssistInlet) {
        midi_assist(dest, " port Message Sets MIDI Input Port/Device");
        return;
    }
    if (index == 0) {
        midi_assist(dest, kStd[x->kind].valueassist);
        return;
    }
    if (x->kind == kNotein) {
        midi_assist(dest, index == 1 ? " Velocity" : " MIDI Channel");
        return;
    }
    if (x->kind == kPolyin || x->kind == kCtlin) {
        // match can change through "set" while the outlets cannot, so numberout is tested too:
        // only without it is outlet 1 the channel.
        bool single = x->match != -1 && !x->numberout;
        if (single && x->chanout)
            midi_assist(dest, " MIDI Channel");
        else if (index == 1)
            midi_assist(dest, x->kind == kPolyin ? " Key Number" : " Controller Number");
        else
            midi_assist(dest, " MIDI Channel");
        return;
    }
    midi_assist(dest, " MIDI Channel");
}

// Must run before any object of the class is made: raw_new allocates from the stored class and
// subscribes to the channel made here.
t_class* raw_class(int which, method mnew)
{
    t_class* c = class_new(kRaw[which].name, mnew, (method)raw_free, (long)sizeof(t_midiin), nullptr, A_GIMME, 0);
    class_addmethod(c, (method)raw_enable, "enable", A_LONG, 0);
    class_addmethod(c, (method)raw_port, "port", A_SYM, 0);
    class_addmethod(c, (method)raw_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)raw_dblclick, "dblclick", A_CANT, 0);
    class_addmethod(c, (method)raw_portdeleted, "inportdeleted", A_CANT, 0);
    class_addmethod(c, (method)raw_input, "input", A_GIMME, 0);
    class_addmethod(c, (method)raw_enumerate, "objectspecific_enumerate", A_CANT, 0);
    class_addmethod(c, (method)raw_itemchosen, "objectspecific_itemchosen", A_CANT, 0);
    class_addmethod(c, (method)raw_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    s_raw_classes[which] = c;
    midichannel_make(kRaw[which].channel);
    return c;
}

t_class* std_class(int kind, method mnew)
{
    t_class* c = class_new(kStd[kind].name, mnew, (method)stdin_free, (long)sizeof(t_stdin), nullptr, A_GIMME, 0);
    class_addmethod(c, (method)stdin_enable, "enable", A_LONG, 0);
    class_addmethod(c, (method)stdin_port, "port", A_SYM, 0);
    class_addmethod(c, (method)stdin_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)stdin_dblclick, "dblclick", A_CANT, 0);
    class_addmethod(c, (method)stdin_portdeleted, "inportdeleted", A_CANT, 0);
    class_addmethod(c, (method)stdin_input, "input", A_GIMME, 0);
    class_addmethod(c, (method)stdin_input1, "input1", A_CANT, 0);
    // input2 is only for kinds with two values; a pitch bend arrives as one value through input1.
    if (kind == kNotein || kind == kPolyin || kind == kCtlin)
        class_addmethod(c, (method)stdin_input2, "input2", A_CANT, 0);
    if (kind == kCtlin)
        class_addmethod(c, (method)ctlin_set, "set", A_LONG, 0);
    class_addmethod(c, (method)stdin_enumerate, "objectspecific_enumerate", A_CANT, 0);
    class_addmethod(c, (method)stdin_itemchosen, "objectspecific_itemchosen", A_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    class_addmethod(c, (method)stdin_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    s_std_classes[kind] = c;
    midichannel_make(kStd[kind].channel);
    return c;
}

}  // namespace

// The numbers are rows of kRaw and must pair with the right constructor.
extern "C" void midiin_initclass(void) { raw_class(0, (method)midiin_new); }
extern "C" void rtin_initclass(void) { raw_class(1, (method)rtin_new); }
extern "C" void sysexin_initclass(void) { raw_class(2, (method)sysexin_new); }
extern "C" void notein_initclass(void) { std_class(kNotein, (method)notein_new); }
extern "C" void polyin_initclass(void) { std_class(kPolyin, (method)polyin_new); }
extern "C" void ctlin_initclass(void) { std_class(kCtlin, (method)ctlin_new); }
extern "C" void pgmin_initclass(void) { std_class(kPgmin, (method)pgmin_new); }
extern "C" void touchin_initclass(void) { std_class(kTouchin, (method)touchin_new); }
extern "C" void bendin_initclass(void) { std_class(kBendin, (method)bendin_new); }
