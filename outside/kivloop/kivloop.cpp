// kivloop.cpp: the loopback MIDI driver. KIV_MIDI_LOOPBACK=N gives N pairs
// of ports loopA, loopB ...: what is sent to an output comes back on the
// input of the same name, cut into messages as a device would send them.
// Without the variable it declines, so users never see it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kiv/atoms.h"
#include "kiv/bundle.h"
#include "kiv/classes.h"
#include "kiv/midi.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/symbols.h"

namespace {

constexpr int kMaxPairs = 26;
constexpr long kPiece = 256;

// Cuts a byte stream into packets of one message each: running status,
// real-time bytes as packets of their own (even inside a system exclusive),
// system exclusive in pieces of at most 256 bytes, truncated messages and
// stray data bytes dropped.
struct Parser {
    unsigned char buf[kPiece];
    long len;
    int status;  // running status, 0 none
    int need;    // data bytes the message in buf needs
    bool insysex;
};

struct t_kivloop {
    t_mididriver d;
    int pairs;
    t_midiport* in[kMaxPairs];
    t_midiport* out[kMaxPairs];
    Parser parser[kMaxPairs];
    // Outputs are sent to from whatever thread sends the object a message.
    std::mutex* lock;
};

t_class* s_kivloop_class = nullptr;

int data_bytes(int status)
{
    switch (status & 0xF0) {
    case 0xC0: case 0xD0: return 1;
    case 0xF0:
        if (status == 0xF1 || status == 0xF3)
            return 1;
        return status == 0xF2 ? 2 : 0;
    default: return 2;
    }
}

void emit(t_midiport* port, const unsigned char* bytes, long n)
{
    if (port && n > 0)
        sysmidi_enqbigpacket(port, bytes, n, 1, 0.0);
}

void parser_feed(Parser* p, t_midiport* port, int b)
{
    b &= 0xFF;
    if (b >= 0xF8) {
        unsigned char rt = (unsigned char)b;
        emit(port, &rt, 1);
        return;
    }
    if (b == 0xF0) {
        p->insysex = true;
        p->status = 0;
        p->buf[0] = 0xF0;
        p->len = 1;
        return;
    }
    if (b == 0xF7) {
        if (p->insysex) {
            p->buf[p->len++] = 0xF7;
            emit(port, p->buf, p->len);
            p->insysex = false;
        }
        p->len = 0;
        return;
    }
    if (b & 0x80) {
        // A status byte ends an unended system exclusive: what came of it
        // goes on, and the system sees its end at this status.
        if (p->insysex)
            emit(port, p->buf, p->len);
        p->insysex = false;
        p->need = data_bytes(b);
        p->status = b < 0xF0 ? b : 0;  // system common cancels running status
        p->buf[0] = (unsigned char)b;
        p->len = 1;
        if (p->need == 0) {
            emit(port, p->buf, 1);
            p->len = 0;
        }
        return;
    }
    if (p->insysex) {
        p->buf[p->len++] = (unsigned char)b;
        if (p->len == kPiece) {
            emit(port, p->buf, p->len);
            p->len = 0;
        }
        return;
    }
    if (p->len == 0) {
        if (!p->status)
            return;  // a stray data byte
        p->buf[0] = (unsigned char)p->status;
        p->need = data_bytes(p->status);
        p->len = 1;
    }
    p->buf[p->len++] = (unsigned char)b;
    if (p->len == 1 + p->need) {
        emit(port, p->buf, p->len);
        p->len = 0;
    }
}

int pair_of_out(t_kivloop* x, t_midiport* port)
{
    for (int i = 0; i < x->pairs; i++)
        if (x->out[i] == port)
            return i;
    return -1;
}

void kivloop_send(t_object* driver, t_midiport* port, long count, long b1, long b2, long b3)
{
    auto* x = (t_kivloop*)driver;
    if (!port || count < 1 || count > 3)
        return;
    long bytes[3] = {b1, b2, b3};
    if (count == 1)
        post("kivloop: %s 1 %ld", port->name->name, b1 & 0xFF);
    else if (count == 2)
        post("kivloop: %s 2 %ld %ld", port->name->name, b1 & 0xFF, b2 & 0xFF);
    else
        post("kivloop: %s 3 %ld %ld %ld", port->name->name, b1 & 0xFF, b2 & 0xFF, b3 & 0xFF);
    int i = pair_of_out(x, port);
    if (i < 0 || !port->enabled || !x->in[i] || !x->in[i]->enabled)
        return;
    std::lock_guard<std::mutex> hold(*x->lock);
    for (long k = 0; k < count; k++)
        parser_feed(&x->parser[i], x->in[i], (int)bytes[k]);
}

void* kivloop_new(void)
{
    auto* x = (t_kivloop*)object_alloc(s_kivloop_class);
    if (!x)
        return nullptr;
    x->d.name = gensym("kivloop");
    x->d.sendfn = kivloop_send;
    x->lock = new std::mutex();
    return x;
}

void kivloop_free(t_kivloop* x) { delete x->lock; }

void kivloop_info(t_kivloop* x)
{
    const char* env = getenv("KIV_MIDI_LOOPBACK");
    int n = env ? atoi(env) : 0;
    if (n >= 1 && n <= kMaxPairs) {
        x->pairs = n;
        x->d.accepted = 1;
    }
}

void kivloop_setup(t_kivloop* x, t_object*)
{
    for (int i = 0; i < x->pairs; i++) {
        char name[16];
        snprintf(name, sizeof name, "loop%c", 'A' + i);
        long flags = MIDIPORT_ENABLED | MIDIPORT_SAVED;
        x->in[i] = sysmidi_createport(sysmidi_uniqueid(), i, gensym(name), &x->d.ob, 1, flags);
        x->out[i] = sysmidi_createport(sysmidi_uniqueid(), i, gensym(name), &x->d.ob, 0, flags);
    }
}

void kivloop_openports(t_kivloop*) {}
void kivloop_portenable(t_kivloop*, t_midiport*, long) {}
void kivloop_saveprefs(t_kivloop*, t_symbol*, void*) {}
void kivloop_stop(t_kivloop*) {}
void kivloop_setupdialog(t_kivloop*) {}

// "#SM driver inject <port> bytes...": feeds bytes to an input as if the
// device had sent them.
void kivloop_inject(t_kivloop* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || atom_gettype(av) != A_SYM)
        return;
    t_symbol* name = atom_getsym(av);
    std::lock_guard<std::mutex> hold(*x->lock);
    for (int i = 0; i < x->pairs; i++) {
        if (x->in[i] && x->in[i]->name == name) {
            for (long k = 1; k < ac; k++)
                if (atom_gettype(av + k) == A_LONG)
                    parser_feed(&x->parser[i], x->in[i], (int)atom_getlong(av + k));
            return;
        }
    }
}

// Ports of loopback pairs may be taken away, to show what their users do.
void kivloop_deleteport(t_kivloop* x, t_midiport* port, long isinput, short* result)
{
    for (int i = 0; i < x->pairs; i++) {
        t_midiport** slot = isinput ? &x->in[i] : &x->out[i];
        if (*slot == port) {
            *slot = nullptr;
            *result = 1;
            return;
        }
    }
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    t_class* c = class_new("kivloop", (method)kivloop_new, (method)kivloop_free, (long)sizeof(t_kivloop), nullptr, 0);
    if (!c)
        return -1;
    class_addmethod(c, (method)kivloop_info, "mididriverinfo", 0);
    class_addmethod(c, (method)kivloop_setup, "setup", A_CANT, 0);
    class_addmethod(c, (method)kivloop_openports, "openports", 0);
    class_addmethod(c, (method)kivloop_portenable, "portenable", A_CANT, 0);
    class_addmethod(c, (method)kivloop_saveprefs, "saveprefs", A_CANT, 0);
    class_addmethod(c, (method)kivloop_stop, "stop", 0);
    class_addmethod(c, (method)kivloop_setupdialog, "setupdialog", 0);
    class_addmethod(c, (method)kivloop_inject, "inject", A_GIMME, 0);
    class_addmethod(c, (method)kivloop_deleteport, "deleteinport", A_CANT, 0);
    class_addmethod(c, (method)kivloop_deleteport, "deleteoutport", A_CANT, 0);
    class_register(gensym("box"), c);
    s_kivloop_class = c;
    return 0;
}
