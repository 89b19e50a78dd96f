// midi_outputs.cpp: the boxes that send MIDI: one channel message each
// (`noteout` ... `bendout`) and raw bytes (`midiout`). They call the port's
// driver directly, on the thread that sends them the message.

#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/inlets.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "midi/midi_objects.h"

namespace {

struct t_stdout {
    t_object ob;
    // Complete status byte, kind plus channel, rebuilt by stdout_chan.
    short status;
    // The value held between messages: velocity, key or controller number, kept within 0 to 127.
    short data;
    t_midiport* port;
    // Set when the user named or chose a port. While it is 0 and there is no plug-in, the port
    // follows the channel.
    short explicitport;
    // System-wide channel from 1, not reduced to 16, because it also selects the port.
    short channel;
    char enabled;
    // Status byte for channel 1 of this message type.
    unsigned char kind;
    // Length of the message in bytes, status included.
    char count;
    // Whether the stored data byte goes before the incoming value.
    char datafirst;
    char abbrev;
    t_object* plug;
    int which;
};

// Indexes kOut and s_out_classes, so the order must match both.
enum { kNoteout, kPolyout, kCtlout, kPgmout, kTouchout, kBendout };

// count is bytes sent and inlets is inlets shown; they differ for bendout, which sends three bytes
// but has two inlets.
struct OutKind {
    const char* name;
    unsigned char kind;
    bool datafirst;
    int count;
    int inlets;
    const char* assist[3];
};

// bendout has no inlet for its stored byte, which stays 0 and goes out first as the low seven
// bits: 64 sends 0xE0, 0, 64, the centre position on channel 1.
const OutKind kOut[] = {
    {"noteout", 0x90, false, 3, 3, {" Pitch", " Velocity (0 for Note-off)", " MIDI Channel"}},
    {"polyout", 0xA0, true, 3, 3, {" Key Pressure", " Key Number", " MIDI Channel"}},
    {"ctlout", 0xB0, true, 3, 3, {" Controller Value", " Controller Number", " MIDI Channel"}},
    {"pgmout", 0xC0, false, 2, 2, {" Program Change", " MIDI Channel", nullptr}},
    {"touchout", 0xD0, false, 2, 2, {" After Touch", " MIDI Channel", nullptr}},
    {"bendout", 0xE0, true, 3, 2, {" Pitch Bend Amount", " MIDI Channel", nullptr}},
};

t_class* s_out_classes[6] = {};

t_atom_long clamp7(t_atom_long v) { return v < 0 ? 0 : v > 127 ? 127 : v; }

// The output port whose offset holds the channel: channels 17-32 select
// the port at offset 16.
t_midiport* port_for_channel(short channel) { return sysmidi_offsettoport((channel - 1) & ~15, 0); }

// Keeps status, channel and, when it follows the channel, port in step; they should be changed
// only together.
void stdout_chan(t_stdout* x, t_atom_long v)
{
    t_atom_long outchans = sysmidi_outchans();
    t_atom_long c = v <= 1 ? 1 : (v < outchans ? v : outchans);
    // Needed when there are no output channels: with outchans 0, a request for 5 gives 0 above and
    // 1 here.
    if (c < 1)
        c = 1;
    x->channel = (short)c;
    // For noteout, channel 18 gives 0x90 + 17 % 16 = 0x91, the second channel of its port.
    x->status = (short)(x->kind + (c - 1) % 16);
    // With a fixed port a higher channel only wraps: 18 plays channel 2 of the same port.
    if (!x->explicitport && !x->plug)
        x->port = port_for_channel(x->channel);
}

// Only stores; the message is sent when the left inlet gets a number.
void stdout_data(t_stdout* x, t_atom_long v) { x->data = (short)clamp7(v); }

// A negative data means that the class takes no such argument, and the stored byte remains 0.
void* stdout_make(int which, const t_midiargs& args, t_atom_long channel, t_atom_long data)
{
    const OutKind& k = kOut[which];
    auto* x = (t_stdout*)object_alloc(s_out_classes[which]);
    if (!x)
        return nullptr;
    x->which = which;
    sysmidi_openports();
    x->plug = midi_findplug();
    if (x->plug) {
        x->port = midi_plugport(x->plug, false);
    } else {
        x->explicitport = args.found;
        // Without a name the port is left null here and chosen by stdout_chan below.
        x->port = args.found ? sysmidi_idtoport(args.portid, 0) : nullptr;
    }
    x->enabled = 1;
    x->kind = k.kind;
    x->count = (char)k.count;
    x->datafirst = k.datafirst ? 1 : 0;
    x->data = 0;
    // Inlets are created from right to left, so the higher number comes first.
    if (k.inlets == 3)
        intin(x, 2);
    intin(x, 1);
    if (data >= 0)
        stdout_data(x, data);
    // Has to follow the kind, plug and explicitport assignments, since it reads them to build the
    // status and to decide whether to pick a port.
    stdout_chan(x, channel);
    x->abbrev = (char)args.abbrev;
    return x;
}

void* stdout_new(int which, long ac, t_atom* av)
{
    t_midiargs a;
    if (!midi_getargs(kOut[which].name, false, ac, av, &a))
        return nullptr;
    switch (which) {
    // For polyout and ctlout the first number is the stored key or controller and the second the
    // channel. ctlout without numbers uses controller 1.
    case kPolyout: return stdout_make(which, a, a.n2, a.n1);
    case kCtlout: return stdout_make(which, a, a.n2, a.count ? a.n1 : 1);
    default: return stdout_make(which, a, a.n1, -1);
    }
}

void* noteout_new(t_symbol*, long ac, t_atom* av) { return stdout_new(kNoteout, ac, av); }
void* polyout_new(t_symbol*, long ac, t_atom* av) { return stdout_new(kPolyout, ac, av); }
void* ctlout_new(t_symbol*, long ac, t_atom* av) { return stdout_new(kCtlout, ac, av); }
void* pgmout_new(t_symbol*, long ac, t_atom* av) { return stdout_new(kPgmout, ac, av); }
void* touchout_new(t_symbol*, long ac, t_atom* av) { return stdout_new(kTouchout, ac, av); }
void* bendout_new(t_symbol*, long ac, t_atom* av) { return stdout_new(kBendout, ac, av); }

// The left inlet triggers the send, combining the new value with the stored byte and status.
void stdout_int(t_stdout* x, t_atom_long v)
{
    if (!x->enabled)
        return;
    // A host port that was missing at creation or deleted later is asked for again on each send.
    if (x->plug && !x->port)
        x->port = midi_plugport(x->plug, false);
    // Programs count from 1 for the user. Subtracting before the clamp keeps 128 valid as 127,
    // while 0 becomes -1 and then 0.
    if (x->which == kPgmout)
        v -= 1;
    v = clamp7(v);
    // The port for this channel may not have existed when the channel was set, so it is looked up
    // again.
    if (!x->port && !x->plug)
        x->port = port_for_channel(x->channel);
    // With no port the message is dropped without a word.
    if (!x->port)
        return;
    // With key 5 stored, polyout given 90 sends 0xA0, 5, 90; with velocity 100 stored, noteout
    // given 60 sends 0x90, 60, 100. Two-byte kinds take the second form, where count leaves out
    // the stored byte.
    if (x->datafirst)
        sysmidi_sendbytes(x->port, x->count, x->status, x->data, v);
    else
        sysmidi_sendbytes(x->port, x->count, x->status, v, x->data);
}

// The cast drops the fraction: 60.9 plays 60.
void stdout_float(t_stdout* x, double f) { stdout_int(x, (t_atom_long)f); }

// The second inlet is the stored byte on classes with three inlets and the channel on those with
// two.
void stdout_in1(t_stdout* x, t_atom_long v)
{
    if (kOut[x->which].inlets == 3 && x->which != kBendout)
        stdout_data(x, v);
    else
        stdout_chan(x, v);
}

void stdout_in2(t_stdout* x, t_atom_long v) { stdout_chan(x, v); }

void stdout_enable(t_stdout* x, t_atom_long on) { x->enabled = on ? 1 : 0; }

// A null port gives up the fixed choice, and the port is again picked from the channel.
void stdout_setport(t_stdout* x, t_midiport* p)
{
    x->port = p;
    x->explicitport = p ? 1 : 0;
    x->abbrev = p ? (char)p->abbrev : 0;
    if (!p)
        x->port = port_for_channel(x->channel);
}

void stdout_port(t_stdout* x, t_symbol* s)
{
    if (x->plug)
        return;
    short abbrev = 0, found = 0;
    t_atom_long id = sysmidi_parseport(s, 0, &abbrev, &found);
    // Any unmatched word arrives here through "anything"; one that names no port changes nothing.
    if (!found)
        return;
    x->port = sysmidi_idtoport(id, 0);
    // From here on channel changes no longer move the object to another port.
    x->explicitport = 1;
    x->abbrev = (char)abbrev;
}

void stdout_anything(t_stdout* x, t_symbol* s, long, t_atom*) { stdout_port(x, s); }

void stdout_dblclick(t_stdout* x)
{
    if (x->plug)
        return;
    // A port that merely follows the channel is passed as null, so the dialog is not told that it
    // was chosen.
    t_midiport* p = x->explicitport ? x->port : nullptr;
    if (sysmidi_outputdialog(object_classname(x), 0, &p))
        stdout_setport(x, p);
}

void stdout_portdeleted(t_stdout* x, t_midiport* port)
{
    if (port != x->port)
        return;
    if (x->plug) {
        // stdout_int asks the host for a new port at the next number.
        x->port = nullptr;
        return;
    }
    // explicitport is not touched, so an object that follows its channel picks its port afresh at
    // the next channel change.
    t_midiport* p = x->abbrev ? sysmidi_abbrevtoport(x->abbrev, 0) : nullptr;
    x->port = p ? p : sysmidi_indextoport(0, 0);
}

void stdout_enumerate(t_stdout* x, long* count, t_symbol*** items)
{
    midi_enumerate(0, x->explicitport ? x->port : nullptr, false, count, items);
}

void stdout_itemchosen(t_stdout* x, long item)
{
    if (x->plug)
        return;
    // Item 1 returns to choosing by channel; the ports start at item 3, which is index 0.
    if (item == 1)
        stdout_setport(x, nullptr);
    else if (t_midiport* p = sysmidi_indextoport(item - 3, 0))
        stdout_setport(x, p);
}

void stdout_assist(t_stdout* x, void*, long message, long index, char* dest)
{
    // These boxes make no outlets, so only inlets have a text; otherwise dest is left as it was.
    if (message != kMidiAssistInlet || index < 0 || index >= kOut[x->which].inlets)
        return;
    midi_assist(dest, kOut[x->which].assist[index]);
}

// ---- midiout ----

struct t_midiout {
    t_object ob;
    // There is no channel to choose a port by, so a null port here means that nothing is sent.
    t_midiport* port;
    char enabled;
    short abbrev;
    t_object* plug;
};

t_class* s_midiout_class = nullptr;

void* midiout_new(t_symbol*, long ac, t_atom* av)
{
    t_midiargs a;
    if (!midi_getargs("midiout", false, ac, av, &a))
        return nullptr;
    auto* x = (t_midiout*)object_alloc(s_midiout_class);
    if (!x)
        return nullptr;
    sysmidi_openports();
    x->plug = midi_findplug();
    // Looks at the first atom itself: a leading symbol selects the port by name, anything else the
    // port at offset 0.
    bool named = ac > 0 && atom_gettype(av) == A_SYM;
    if (x->plug)
        x->port = midi_plugport(x->plug, false);
    else if (named)
        x->port = sysmidi_idtoport(a.portid, 0);
    else
        x->port = sysmidi_offsettoport(0, 0);
    x->enabled = 1;
    x->abbrev = a.abbrev;
    return x;
}

// The one gate for sending. Null covers both a disabled object and a missing port, and the callers
// then send nothing.
t_midiport* midiout_target(t_midiout* x)
{
    if (!x->enabled)
        return nullptr;
    if (x->plug && !x->port)
        x->port = midi_plugport(x->plug, false);
    return x->port;
}

// Each number is one byte of the stream: a note-on takes three, such as 144, 60, 100. No status or
// range is applied here.
void midiout_int(t_midiout* x, t_atom_long v)
{
    if (t_midiport* p = midiout_target(x))
        sysmidi_sendbytes(p, 1, v, 0, 0);
}

void midiout_float(t_midiout* x, double f) { midiout_int(x, (t_atom_long)f); }

void midiout_list(t_midiout* x, t_symbol*, long ac, t_atom* av)
{
    // Floats and symbols in the list are skipped, and the integers go out in order as separate
    // one-byte sends.
    for (long i = 0; i < ac; i++)
        if (atom_gettype(av + i) == A_LONG)
            midiout_int(x, atom_getlong(av + i));
}

void midiout_enable(t_midiout* x, t_atom_long on) { x->enabled = on ? 1 : 0; }

void midiout_port(t_midiout* x, t_symbol* s)
{
    if (x->plug)
        return;
    short abbrev = 0, found = 0;
    t_atom_long id = sysmidi_parseport(s, 0, &abbrev, &found);
    if (!found)
        return;
    x->port = sysmidi_idtoport(id, 0);
    x->abbrev = abbrev;
}

void midiout_anything(t_midiout* x, t_symbol* s, long, t_atom*) { midiout_port(x, s); }

void midiout_dblclick(t_midiout* x)
{
    if (x->plug)
        return;
    t_midiport* p = x->port;
    // Unlike the channel-message boxes, a null choice is refused, since there is no "by channel"
    // setting to fall back on.
    if (sysmidi_outputdialog(object_classname(x), 1, &p) && p) {
        x->port = p;
        x->abbrev = p->abbrev;
    }
}

void midiout_info(t_midiout*)
{
    if (sysmidi_hasdriver())
        sysmidi_listinfo();
}

void midiout_portdeleted(t_midiout* x, t_midiport* port)
{
    if (port != x->port)
        return;
    // The port with the remembered abbreviation takes over, or else the first output port. The
    // abbreviation itself is kept.
    t_midiport* p = x->abbrev ? sysmidi_abbrevtoport(x->abbrev, 0) : nullptr;
    x->port = p ? p : sysmidi_indextoport(0, 0);
}

void midiout_enumerate(t_midiout* x, long* count, t_symbol*** items)
{
    // With a host plug-in no menu is filled in, and count and items stay as the caller set them.
    if (!x->plug)
        midi_enumerate(1, x->port, false, count, items);
}

void midiout_itemchosen(t_midiout* x, long item)
{
    if (x->plug)
        return;
    // No extra entries come before the ports in this menu, so item 1 is index 0.
    if (t_midiport* p = sysmidi_indextoport(item - 1, 0)) {
        x->port = p;
        x->abbrev = p->abbrev;
    }
}

void midiout_assist(t_midiout*, void*, long message, long, char* dest)
{
    if (message == kMidiAssistInlet)
        midi_assist(dest, " Raw MIDI Messages");
}

// No free function is given, as these objects hold no channel subscription to leave. The class
// must be stored before stdout_make can allocate from it.
void out_class(int which, method mnew)
{
    t_class* c = class_new(kOut[which].name, mnew, nullptr, (long)sizeof(t_stdout), nullptr, A_GIMME, 0);
    class_addmethod(c, (method)stdout_int, "int", A_LONG, 0);
    class_addmethod(c, (method)stdout_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)stdout_in1, "in1", A_LONG, 0);
    // Only classes with three inlets have the right one, where the channel arrives.
    if (kOut[which].inlets == 3)
        class_addmethod(c, (method)stdout_in2, "in2", A_LONG, 0);
    class_addmethod(c, (method)stdout_enable, "enable", A_LONG, 0);
    class_addmethod(c, (method)stdout_port, "port", A_SYM, 0);
    // Lets a bare port name work as a message without the word "port".
    class_addmethod(c, (method)stdout_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)stdout_dblclick, "dblclick", A_CANT, 0);
    class_addmethod(c, (method)stdout_portdeleted, "outportdeleted", A_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    class_addmethod(c, (method)stdout_enumerate, "objectspecific_enumerate", A_CANT, 0);
    class_addmethod(c, (method)stdout_itemchosen, "objectspecific_itemchosen", A_CANT, 0);
    class_addmethod(c, (method)stdout_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    s_out_classes[which] = c;
}

}  // namespace

// Each index must go with its own constructor, which passes the same index on to stdout_make.
extern "C" void noteout_initclass(void) { out_class(kNoteout, (method)noteout_new); }
extern "C" void polyout_initclass(void) { out_class(kPolyout, (method)polyout_new); }
extern "C" void ctlout_initclass(void) { out_class(kCtlout, (method)ctlout_new); }
extern "C" void pgmout_initclass(void) { out_class(kPgmout, (method)pgmout_new); }
extern "C" void touchout_initclass(void) { out_class(kTouchout, (method)touchout_new); }
extern "C" void bendout_initclass(void) { out_class(kBendout, (method)bendout_new); }

extern "C" void midiout_initclass(void)
{
    t_class* c = class_new("midiout", (method)midiout_new, nullptr, (long)sizeof(t_midiout), nullptr, A_GIMME, 0);
    class_addmethod(c, (method)midiout_int, "int", A_LONG, 0);
    class_addmethod(c, (method)midiout_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)midiout_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)midiout_enable, "enable", A_LONG, 0);
    class_addmethod(c, (method)midiout_port, "port", A_SYM, 0);
    class_addmethod(c, (method)midiout_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)midiout_dblclick, "dblclick", A_CANT, 0);
    class_addmethod(c, (method)midiout_info, "info", 0);
    class_addmethod(c, (method)midiout_portdeleted, "outportdeleted", A_CANT, 0);
    class_addmethod(c, (method)midiout_enumerate, "objectspecific_enumerate", A_CANT, 0);
    class_addmethod(c, (method)midiout_itemchosen, "objectspecific_itemchosen", A_CANT, 0);
    class_addmethod(c, (method)midiout_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    // midiout_new allocates from this pointer, so registration has to come before the first
    // object.
    s_midiout_class = c;
}
