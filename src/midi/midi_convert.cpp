// midi_convert.cpp: MIDI converters without ports: `midiparse` (bytes to
// values), `midiformat` (values to bytes) and `stripnote` (note-ons only).

#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/inlets.h"
#include "kiv/objects.h"
#include "kiv/outlets.h"
#include "kiv/post.h"
#include "kiv/proxy.h"
#include "kiv/symbols.h"
#include "midi/midi_objects.h"

namespace {

// ---- midiparse ----

struct t_midiparse {
    // The object header stays first, because the object calls and this struct share one pointer.
    t_object ob;
    void* note;
    void* poly;
    void* control;
    void* program;
    void* pressure;
    void* bend;
    void* channel;
    // Running status, 0x80 to 0xF7, or -1 when no status byte has been seen since creation or the
    // last bang.
    t_atom_long status;
    // First data byte of a two-byte message, or -1 when none is waiting. Zero cannot mark "none",
    // as it is a valid data byte.
    t_atom_long pending;
};

t_class* s_midiparse_class = nullptr;

void* midiparse_new(void)
{
    auto* x = (t_midiparse*)object_alloc(s_midiparse_class);
    if (!x)
        return nullptr;
    // Outlets are made from right to left, so the channel ends up rightmost and the note list
    // leftmost. The texts in midiparse_assist count from the left.
    x->channel = intout(x);
    x->bend = intout(x);
    x->pressure = intout(x);
    x->program = intout(x);
    x->control = listout(x);
    x->poly = listout(x);
    x->note = listout(x);
    x->status = -1;
    x->pending = -1;
    return x;
}

// The channel goes out before the list, so a receiver already holds it when the list arrives.
void midiparse_pair(t_midiparse* x, void* out, t_atom_long a, t_atom_long b, t_atom_long chan)
{
    t_atom l[2];
    atom_setlong(l, a);
    atom_setlong(l + 1, b);
    outlet_int(x->channel, chan);
    outlet_list(out, nullptr, 2, l);
}

// Takes one byte per call and keeps the message state in status and pending. A status stays in
// force for later data: 0x90 60 100 62 100 gives the lists 60 100 and 62 100.
void midiparse_int(t_midiparse* x, t_atom_long n)
{
    if (n >= 128) {
        // Real-time bytes may sit anywhere, even between a status and its
        // data: they leave the running status as it was.
        if (n < 0xF8)
            x->status = n & 0xFF;
        // A new status drops a half-read message: in 0x90 60 0xB0 the 60 is never sent.
        if (n < 0xF8)
            x->pending = -1;
        return;
    }
    // Data bytes that come before any status have no meaning and are skipped.
    if (n < 0 || x->status < 0)
        return;
    t_atom_long b = n & 0x7F;
    // Channels are counted from 1: status 0x93 has low bits 3 and gives channel 4.
    t_atom_long chan = (x->status & 15) + 1;
    switch (x->status & 0xF0) {
    case 0x80: case 0x90: case 0xA0: case 0xB0: {
        if (x->pending < 0) {
            x->pending = b;
            return;
        }
        void* out = (x->status & 0xF0) == 0xA0 ? x->poly : (x->status & 0xF0) == 0xB0 ? x->control : x->note;
        // A note-off leaves through the note outlet with velocity 0, and its release velocity is
        // dropped: 0x80 60 64 gives the list 60 0.
        t_atom_long second = (x->status & 0xF0) == 0x80 ? 0 : b;
        t_atom_long first = x->pending;
        // Cleared before the output, so that a byte fed back from an outlet starts a new pair.
        x->pending = -1;
        midiparse_pair(x, out, first, second, chan);
        return;
    }
    case 0xC0:
        outlet_int(x->channel, chan);
        outlet_int(x->program, b);
        return;
    case 0xD0:
        outlet_int(x->channel, chan);
        outlet_int(x->pressure, b);
        return;
    // Two data bytes are awaited but only the second, the coarse half, is sent: 0xE0 0 64 gives
    // 64.
    case 0xE0:
        if (x->pending < 0) {
            x->pending = b;
            return;
        }
        x->pending = -1;
        outlet_int(x->channel, chan);
        outlet_int(x->bend, b);
        return;
    // After a status from 0xF0 to 0xF7, data bytes are swallowed here until another status or a
    // bang.
    default:
        return;
    }
}

// The fraction is cut off, so 60.9 counts as byte 60.
void midiparse_float(t_midiparse* x, double f) { midiparse_int(x, (t_atom_long)f); }

// Forgets the running status too, so data bytes are ignored until the next status byte.
void midiparse_bang(t_midiparse* x)
{
    x->status = -1;
    x->pending = -1;
}

void midiparse_assist(t_midiparse*, void*, long message, long index, char* dest)
{
    static const char* const outs[] = {"Note-on and Note-off (list: Pitch, Velocity)",
                                       "Poly Key Pressure (list: Key, Value)",
                                       "Control Change (list: Controller Number, Value)",
                                       "Program Change", "Aftertouch", "Pitch Bend", "MIDI Channel"};
    if (message == kMidiAssistInlet)
        midi_assist(dest, " MIDI Message Input");
    else if (index >= 0 && index < 7)
        midi_assist(dest, outs[index]);
}

// ---- midiformat ----

struct t_midiformat {
    t_object ob;
    void* out;
    // Slot i - 1 serves inlet i; inlet 0 is the object itself and needs no proxy.
    void* proxies[6];
    long inletnum;
    // Complete status bytes with the channel already in the low four bits. Only midiformat_setchan
    // writes them, all six together.
    short poly, note, control, program, pressure, bend;
};

t_class* s_midiformat_class = nullptr;

// Channels wrap into 1 to 16: 3 makes the note status 0x92, 17 acts as 1 and 0 acts as 16.
void midiformat_setchan(t_midiformat* x, t_atom_long c)
{
    short ch = (short)((c - 1) & 15);
    x->poly = (short)(0xA0 | ch);
    x->note = (short)(0x90 | ch);
    x->control = (short)(0xB0 | ch);
    x->program = (short)(0xC0 | ch);
    x->pressure = (short)(0xD0 | ch);
    x->bend = (short)(0xE0 | ch);
}

void* midiformat_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (t_midiformat*)object_alloc(s_midiformat_class);
    if (!x)
        return nullptr;
    // Counting down builds the inlets from right to left. All proxies share inletnum.
    for (long i = 6; i >= 1; i--)
        x->proxies[i - 1] = proxy_new(x, i, &x->inletnum);
    x->out = intout(x);
    // A missing argument, or one that is not an integer, selects channel 1.
    t_atom_long chan = ac > 0 && atom_gettype(av) == A_LONG ? atom_getlong(av) : 1;
    midiformat_setchan(x, chan);
    return x;
}

// The proxies belong to this object and are released with it.
void midiformat_free(t_midiformat* x)
{
    for (void* p : x->proxies)
        if (p)
            object_free(p);
}

// Atoms that are neither integer nor float count as 0.
t_atom_long as_int(const t_atom* a)
{
    if (atom_gettype(a) == A_LONG)
        return atom_getlong(a);
    if (atom_gettype(a) == A_FLOAT)
        return (t_atom_long)atom_getfloat(a);
    return 0;
}

// A list with fewer than two items sends nothing, so no status goes out without its data; items
// past the second are ignored. On channel 1, the list 60 100 in the left inlet sends 144, 60, 100.
void midiformat_pairout(t_midiformat* x, short status, long ac, t_atom* av)
{
    if (ac < 2)
        return;
    outlet_int(x->out, status);
    outlet_int(x->out, as_int(av));
    outlet_int(x->out, as_int(av + 1));
}

// Handles the inlets that need a single value. The status byte goes out ahead of its data.
void midiformat_value(t_midiformat* x, long inlet, t_atom_long v)
{
    switch (inlet) {
    case 3:
        outlet_int(x->out, x->program);
        outlet_int(x->out, v);
        break;
    case 4:
        outlet_int(x->out, x->pressure);
        outlet_int(x->out, v);
        break;
    case 5:
        outlet_int(x->out, x->bend);
        outlet_int(x->out, v > 65 ? 2 * v - 128 : 0);
        outlet_int(x->out, v);
        break;
    // Only changes the status bytes for later messages; nothing is sent.
    case 6: midiformat_setchan(x, v); break;
    default: break;
    }
}

// Inlets 0 to 2 need a pair, while the others use just the first item. An empty list does nothing.
void midiformat_list(t_midiformat* x, t_symbol*, long ac, t_atom* av)
{
    long inlet = proxy_getinlet(&x->ob);
    if (inlet <= 2) {
        short status = inlet == 0 ? x->note : inlet == 1 ? x->poly : x->control;
        midiformat_pairout(x, status, ac, av);
    } else if (ac > 0) {
        midiformat_value(x, inlet, as_int(av));
    }
}

void midiformat_int(t_midiformat* x, t_atom_long v)
{
    long inlet = proxy_getinlet(&x->ob);
    // A lone number in inlets 0 to 2 is ignored, because those messages need two values.
    if (inlet >= 3)
        midiformat_value(x, inlet, v);
}

void midiformat_float(t_midiformat* x, double f) { midiformat_int(x, (t_atom_long)f); }

void midiformat_inletinfo(t_midiformat*, void*, long index, char* t)
{
    // Marks the channel inlet alone with 1, as it stores a value without causing output.
    if (t)
        *t = index == 6 ? 1 : 0;
}

void midiformat_assist(t_midiformat*, void*, long message, long index, char* dest)
{
    static const char* const ins[] = {" Note-on or Note-off (list: Pitch, Velocity)",
                                      " Poly Key Pressure (list: Key, Value)",
                                      " Control Change (list: Controller Number, Value)",
                                      " Program Change", " After Touch", " Pitch Bend", " Set MIDI Channel"};
    if (message == kMidiAssistInlet) {
        if (index >= 0 && index < 7)
            midi_assist(dest, ins[index]);
    } else {
        midi_assist(dest, " MIDI Message Output");
    }
}

// ---- stripnote ----

struct t_stripnote {
    t_object ob;
    // Last velocity received. It starts at 0, so pitches are held back until a nonzero velocity
    // arrives.
    t_atom_long velocity;
    void* velout;
    void* keyout;
};

t_class* s_stripnote_class = nullptr;

// The pitch triggers the output, so its velocity must arrive first. Velocity goes out before
// pitch, which lets the pitch act as the trigger downstream as well.
void stripnote_int(t_stripnote* x, t_atom_long key)
{
    if (x->velocity == 0)
        return;
    outlet_int(x->velout, x->velocity);
    outlet_int(x->keyout, key);
}

void stripnote_float(t_stripnote* x, double f) { stripnote_int(x, (t_atom_long)f); }
void stripnote_in1(t_stripnote* x, t_atom_long v) { x->velocity = v; }
// Truncation applies here too: 0.5 is stored as 0 and blocks the following pitches.
void stripnote_ft1(t_stripnote* x, double f) { x->velocity = (t_atom_long)f; }

void stripnote_assist(t_stripnote*, void*, long message, long index, char* dest)
{
    if (message == kMidiAssistInlet)
        midi_assist(dest, index == 0 ? " Pitch (from notein Left Outlet)" : " Velocity (from notein Velocity Outlet)");
    else
        midi_assist(dest, index == 0 ? " Pitch" : " Velocity if Note-on Message");
}

}  // namespace

extern "C" void* stripnote_new(void)
{
    // Registers the class on demand, so this can be called before the start-up code has done so.
    if (!s_stripnote_class)
        stripnote_initclass();
    auto* x = (t_stripnote*)object_alloc(s_stripnote_class);
    if (!x)
        return nullptr;
    x->velocity = 0;
    // Adds the right inlet, whose numbers arrive as "in1" and "ft1".
    intin(x, 1);
    x->velout = intout(x);
    x->keyout = intout(x);
    return x;
}

extern "C" void stripnote_initclass(void)
{
    // A second call must not register the class again, since stripnote_new may already have done
    // it.
    if (s_stripnote_class)
        return;
    t_class* c = class_new("stripnote", (method)stripnote_new, nullptr, (long)sizeof(t_stripnote), nullptr, 0);
    class_addmethod(c, (method)stripnote_int, "int", A_LONG, 0);
    class_addmethod(c, (method)stripnote_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)stripnote_in1, "in1", A_LONG, 0);
    class_addmethod(c, (method)stripnote_ft1, "ft1", A_FLOAT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    class_addmethod(c, (method)stripnote_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    s_stripnote_class = c;
}

// Must run before the first midiparse is made, because midiparse_new allocates from
// s_midiparse_class without checking it.
extern "C" void midiparse_initclass(void)
{
    t_class* c = class_new("midiparse", (method)midiparse_new, nullptr, (long)sizeof(t_midiparse), nullptr, 0);
    class_addmethod(c, (method)midiparse_int, "int", A_LONG, 0);
    class_addmethod(c, (method)midiparse_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)midiparse_bang, "bang", 0);
    class_addmethod(c, (method)midiparse_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    s_midiparse_class = c;
}

extern "C" void midiformat_initclass(void)
{
    // A_GIMME matches the symbol, count and atoms parameters of midiformat_new; the two must
    // change together.
    t_class* c = class_new("midiformat", (method)midiformat_new, (method)midiformat_free,
                           (long)sizeof(t_midiformat), nullptr, A_GIMME, 0);
    class_addmethod(c, (method)midiformat_int, "int", A_LONG, 0);
    class_addmethod(c, (method)midiformat_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)midiformat_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)midiformat_inletinfo, "inletinfo", A_CANT, 0);
    class_addmethod(c, (method)midiformat_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    s_midiformat_class = c;
}
