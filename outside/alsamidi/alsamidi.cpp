// alsamidi.cpp: the MIDI driver over the ALSA sequencer. It is the client
// "Kiv" with one port of its own, and offers the system a port for every
// subscribable port of the other clients. Received events are turned back
// into bytes on a thread of its own; bytes sent are encoded one by one, as
// `midiout` sends them, into events sent directly. Ports that other clients
// open or close later are followed through the system's announcements, on
// the main thread.

#include <alsa/asoundlib.h>
#include <poll.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kiv/bundle.h"
#include "kiv/classes.h"
#include "kiv/midi.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/symbols.h"

namespace {

constexpr long kPiece = 256;
constexpr size_t kEncodeBuffer = 1024;

struct InPort {
    int client;
    int port;
    t_midiport* mp;
};

struct OutPort {
    int client;
    int port;
    t_midiport* mp;
    snd_midi_event_t* encoder;
};

// A port another client opened or closed, as the system announced it.
struct PortChange {
    bool started;
    int client;
    int port;
};

struct t_alsamidi {
    t_mididriver d;
    snd_seq_t* seq;
    int myport;
    // Made in setup; ports announced later join and leave them on the main
    // thread. The lock below guards them as well as the sequencer handle.
    std::vector<InPort>* ins;
    std::vector<OutPort>* outs;
    // One sequencer handle serves both directions; calls on it are serialised.
    std::mutex* lock;
    std::thread* reader;
    std::atomic<bool>* stopping;
    snd_midi_event_t* decoder;
    // Announcements the reader saw, for the main thread (under the lock).
    std::vector<PortChange>* changes;
    void* change_q;
};

t_class* s_alsamidi_class = nullptr;

// ALSA prints its own errors to stderr; the driver reports what matters.
void quiet(const char*, int, const char*, int, const char*, ...) {}

void enqueue(t_midiport* mp, const unsigned char* bytes, long n)
{
    if (mp && mp->enabled && n > 0)
        sysmidi_enqbigpacket(mp, bytes, n, 1, 0.0);
}

t_midiport* find_in(t_alsamidi* x, int client, int port)
{
    for (const InPort& p : *x->ins)
        if (p.client == client && p.port == port)
            return p.mp;
    return nullptr;
}

void deliver(t_alsamidi* x, snd_seq_event_t* ev)
{
    if (ev->source.client == SND_SEQ_CLIENT_SYSTEM &&
        (ev->type == SND_SEQ_EVENT_PORT_START || ev->type == SND_SEQ_EVENT_PORT_EXIT)) {
        // The port lists belong to the main thread: the change waits for it.
        x->changes->push_back({ev->type == SND_SEQ_EVENT_PORT_START, ev->data.addr.client,
                               ev->data.addr.port});
        if (x->change_q)
            qelem_set(x->change_q);
        return;
    }
    t_midiport* mp = find_in(x, ev->source.client, ev->source.port);
    if (!mp)
        return;
    if (ev->type == SND_SEQ_EVENT_SYSEX) {
        auto* bytes = (const unsigned char*)ev->data.ext.ptr;
        long len = (long)ev->data.ext.len;
        for (long at = 0; at < len; at += kPiece)
            enqueue(mp, bytes + at, len - at < kPiece ? len - at : kPiece);
        return;
    }
    unsigned char buf[16];
    long n = snd_midi_event_decode(x->decoder, buf, sizeof buf, ev);
    if (n > 0)
        enqueue(mp, buf, n);
}

void reader_run(t_alsamidi* x)
{
    std::vector<pollfd> fds;
    {
        std::lock_guard<std::mutex> hold(*x->lock);
        int count = snd_seq_poll_descriptors_count(x->seq, POLLIN);
        fds.resize(count > 0 ? (size_t)count : 0);
        if (count > 0)
            snd_seq_poll_descriptors(x->seq, fds.data(), (unsigned)count, POLLIN);
    }
    while (!x->stopping->load()) {
        if (poll(fds.data(), fds.size(), 100) <= 0)
            continue;
        std::lock_guard<std::mutex> hold(*x->lock);
        snd_seq_event_t* ev = nullptr;
        while (snd_seq_event_input(x->seq, &ev) >= 0 && ev)
            deliver(x, ev);
    }
}

void alsamidi_send(t_object* driver, t_midiport* port, long count, long b1, long b2, long b3)
{
    auto* x = (t_alsamidi*)driver;
    if (!x->seq || !port || !port->enabled || count < 1 || count > 3)
        return;
    std::lock_guard<std::mutex> hold(*x->lock);
    OutPort* out = nullptr;
    for (OutPort& o : *x->outs)
        if (o.mp == port)
            out = &o;
    if (!out)
        return;
    long bytes[3] = {b1, b2, b3};
    for (long i = 0; i < count; i++) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        if (snd_midi_event_encode_byte(out->encoder, (int)(bytes[i] & 0xFF), &ev) != 1)
            continue;
        snd_seq_ev_set_source(&ev, x->myport);
        snd_seq_ev_set_dest(&ev, out->client, out->port);
        snd_seq_ev_set_direct(&ev);
        snd_seq_event_output_direct(x->seq, &ev);
    }
}

void* alsamidi_new(void)
{
    auto* x = (t_alsamidi*)object_alloc(s_alsamidi_class);
    if (!x)
        return nullptr;
    x->d.name = gensym("alsamidi");
    x->d.sendfn = alsamidi_send;
    x->myport = -1;
    x->ins = new std::vector<InPort>();
    x->outs = new std::vector<OutPort>();
    x->lock = new std::mutex();
    x->stopping = new std::atomic<bool>(false);
    x->changes = new std::vector<PortChange>();
    return x;
}

void alsamidi_stop(t_alsamidi* x)
{
    if (x->reader) {
        x->stopping->store(true);
        x->reader->join();
        delete x->reader;
        x->reader = nullptr;
    }
    if (x->change_q) {
        qelem_free(x->change_q);
        x->change_q = nullptr;
    }
    for (OutPort& o : *x->outs)
        if (o.encoder) {
            snd_midi_event_free(o.encoder);
            o.encoder = nullptr;
        }
    if (x->decoder) {
        snd_midi_event_free(x->decoder);
        x->decoder = nullptr;
    }
    if (x->seq) {
        snd_seq_close(x->seq);
        x->seq = nullptr;
    }
}

void alsamidi_free(t_alsamidi* x)
{
    alsamidi_stop(x);
    delete x->ins;
    delete x->outs;
    delete x->lock;
    delete x->stopping;
    delete x->changes;
}

// Always taken: without a sequencer it simply has no ports.
void alsamidi_info(t_alsamidi* x)
{
    snd_lib_error_set_handler(quiet);
    x->d.accepted = 1;
}

// Offers the system the port described, for each direction other clients
// may subscribe to. On the main thread; once the reader runs, with the lock.
void add_port(t_alsamidi* x, snd_seq_port_info_t* pinfo)
{
    unsigned caps = snd_seq_port_info_get_capability(pinfo);
    int client = snd_seq_port_info_get_client(pinfo);
    int port = snd_seq_port_info_get_port(pinfo);
    if (client == snd_seq_client_id(x->seq) || client == SND_SEQ_CLIENT_SYSTEM)
        return;
    for (const InPort& p : *x->ins)
        if (p.client == client && p.port == port)
            return;
    for (const OutPort& p : *x->outs)
        if (p.client == client && p.port == port)
            return;
    t_symbol* name = gensym(snd_seq_port_info_get_name(pinfo));
    t_atom_long key = ((t_atom_long)client << 8) | port;
    long flags = MIDIPORT_ENABLED | MIDIPORT_SAVED;
    if ((caps & SND_SEQ_PORT_CAP_READ) && (caps & SND_SEQ_PORT_CAP_SUBS_READ)) {
        t_midiport* mp = sysmidi_createport(sysmidi_uniqueid(), key, name, &x->d.ob, 1, flags);
        if (mp) {
            mp->data1 = key;
            x->ins->push_back({client, port, mp});
            if (x->reader)
                snd_seq_connect_from(x->seq, x->myport, client, port);
        }
    }
    if ((caps & SND_SEQ_PORT_CAP_WRITE) && (caps & SND_SEQ_PORT_CAP_SUBS_WRITE)) {
        t_midiport* mp = sysmidi_createport(sysmidi_uniqueid(), key, name, &x->d.ob, 0, flags);
        snd_midi_event_t* enc = nullptr;
        snd_midi_event_new(kEncodeBuffer, &enc);
        if (mp && enc) {
            mp->data1 = key;
            x->outs->push_back({client, port, mp, enc});
        } else if (enc) {
            snd_midi_event_free(enc);
        }
    }
}

// Marks the ports of a closed one for the system to take away, and drops
// them from the lists; the marks are acted on once the lock is given back.
void remove_port(t_alsamidi* x, int client, int port, bool* ins_gone, bool* outs_gone)
{
    for (auto it = x->ins->begin(); it != x->ins->end();) {
        if (it->client == client && it->port == port) {
            it->mp->deletemark = 1;
            *ins_gone = true;
            it = x->ins->erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = x->outs->begin(); it != x->outs->end();) {
        if (it->client == client && it->port == port) {
            it->mp->deletemark = 1;
            *outs_gone = true;
            if (it->encoder)
                snd_midi_event_free(it->encoder);
            it = x->outs->erase(it);
        } else {
            ++it;
        }
    }
}

// On the main thread: the ports announced since the last call join or leave.
void apply_changes(t_alsamidi* x)
{
    bool ins_gone = false, outs_gone = false;
    {
        std::lock_guard<std::mutex> hold(*x->lock);
        std::vector<PortChange> changes;
        changes.swap(*x->changes);
        if (!x->seq)
            return;
        snd_seq_port_info_t* pinfo;
        snd_seq_port_info_alloca(&pinfo);
        for (const PortChange& c : changes) {
            if (!c.started)
                remove_port(x, c.client, c.port, &ins_gone, &outs_gone);
            else if (snd_seq_get_any_port_info(x->seq, c.client, c.port, pinfo) >= 0)
                add_port(x, pinfo);
        }
    }
    if (ins_gone)
        sysmidi_deletemarked(1);
    if (outs_gone)
        sysmidi_deletemarked(0);
}

void alsamidi_setup(t_alsamidi* x, t_object*)
{
    // ALSA's error printing is off (mididriverinfo), so a missing device only
    // fails the open.
    if (snd_seq_open(&x->seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
        x->seq = nullptr;
        post("alsamidi: no ALSA sequencer, so no MIDI ports");
        return;
    }
    snd_seq_nonblock(x->seq, 1);
    snd_seq_set_client_name(x->seq, "Kiv");
    x->myport = snd_seq_create_simple_port(x->seq, "Kiv",
                                           SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ |
                                               SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    snd_midi_event_new(16, &x->decoder);
    if (x->decoder)
        snd_midi_event_no_status(x->decoder, 1);
    int me = snd_seq_client_id(x->seq);
    snd_seq_client_info_t* cinfo;
    snd_seq_port_info_t* pinfo;
    snd_seq_client_info_alloca(&cinfo);
    snd_seq_port_info_alloca(&pinfo);
    snd_seq_client_info_set_client(cinfo, -1);
    while (snd_seq_query_next_client(x->seq, cinfo) >= 0) {
        int client = snd_seq_client_info_get_client(cinfo);
        if (client == me || client == SND_SEQ_CLIENT_SYSTEM)
            continue;
        snd_seq_port_info_set_client(pinfo, client);
        snd_seq_port_info_set_port(pinfo, -1);
        while (snd_seq_query_next_port(x->seq, pinfo) >= 0)
            add_port(x, pinfo);
    }
    // Ports other clients open or close later are announced here.
    snd_seq_connect_from(x->seq, x->myport, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    x->change_q = qelem_new(x, (t_qelemfn)apply_changes);
}

void alsamidi_openports(t_alsamidi* x)
{
    if (!x->seq || x->reader)
        return;
    for (const InPort& p : *x->ins)
        snd_seq_connect_from(x->seq, x->myport, p.client, p.port);
    x->reader = new std::thread(reader_run, x);
}

void alsamidi_portenable(t_alsamidi*, t_midiport*, long) {}
void alsamidi_saveprefs(t_alsamidi*, t_symbol*, void*) {}
void alsamidi_setupdialog(t_alsamidi*) {}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    t_class* c = class_new("alsamidi", (method)alsamidi_new, (method)alsamidi_free, (long)sizeof(t_alsamidi),
                           nullptr, 0);
    if (!c)
        return -1;
    class_addmethod(c, (method)alsamidi_info, "mididriverinfo", 0);
    class_addmethod(c, (method)alsamidi_setup, "setup", A_CANT, 0);
    class_addmethod(c, (method)alsamidi_openports, "openports", 0);
    class_addmethod(c, (method)alsamidi_portenable, "portenable", A_CANT, 0);
    class_addmethod(c, (method)alsamidi_saveprefs, "saveprefs", A_CANT, 0);
    class_addmethod(c, (method)alsamidi_stop, "stop", 0);
    class_addmethod(c, (method)alsamidi_setupdialog, "setupdialog", 0);
    class_register(gensym("box"), c);
    s_alsamidi_class = c;
    return 0;
}
