// alsa_seq_fake.cpp: the sequencer calls of the MIDI driver over a table of
// ports and an event queue; a pipe makes the queue pollable.

#include "midi/alsa_seq_fake.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

// Keeps an in-memory sequencer in one shared State: a port table, a list of subscriptions, the
// events sent and a queue of input. The tests' control calls fill it and read it back, while the
// driver's calls step through the ports, subscribe, send and take input. Input goes through push,
// which queues the event and writes a byte to a pipe, so a thread polling the descriptor wakes;
// snd_seq_event_input then takes one event and one byte. One mutex guards the state, and push and
// find expect their caller to hold it already.
struct _snd_seq {
    int client;
};

struct _snd_seq_client_info {
    int client;
};

struct _snd_seq_port_info {
    int client;
    int port;
    unsigned caps;
    char name[64];
};

namespace {

struct Port {
    int client;
    int port;
    unsigned caps;
    std::string name;
};

// A queued event with its own copy of any system-exclusive bytes.
struct Queued {
    snd_seq_event_t ev;
    // Filled for variable-length events with data and empty otherwise; snd_seq_event_input tells
    // the two apart by this.
    std::vector<unsigned char> ext;
};

struct State {
    std::mutex lock;
    std::vector<Port> ports;
    std::vector<std::pair<int, int>> connections;
    std::vector<snd_seq_event_t> sent;
    std::deque<Queued> queue;
    Queued current;  // what the last input handed out; valid until the next
    // With both at -1 nothing loops back, since the address bytes of an event are unsigned and
    // can't equal -1.
    int through_client = -1, through_port = -1;
    int next_client = 128;
    int pipe_fds[2] = {-1, -1};
    // The one handle that may be open, or null.
    _snd_seq* open = nullptr;
};

State& st()
{
    // Never deleted, so a reader thread still running while the process exits finds the mutex
    // alive.
    static State* s = new State;
    return *s;
}

// Under the lock: one byte in the pipe per queued event.
void push(const snd_seq_event_t& ev)
{
    State& s = st();
    Queued q;
    q.ev = ev;
    // The event itself holds just a pointer and a length. Copying the bytes here means the
    // caller's buffer need not outlive the call.
    if (snd_seq_ev_is_variable(&ev) && ev.data.ext.len > 0) {
        auto* p = (const unsigned char*)ev.data.ext.ptr;
        q.ext.assign(p, p + ev.data.ext.len);
    }
    s.queue.push_back(std::move(q));
    // There is no pipe before snd_seq_open or after snd_seq_close.
    if (s.pipe_fds[1] >= 0) {
        char b = 1;
        (void)!write(s.pipe_fds[1], &b, 1);
    }
}

// The pointer is good until the port table next changes, because the ports sit in a vector. Null
// means no such port.
const Port* find(int client, int port)
{
    for (const Port& p : st().ports)
        if (p.client == client && p.port == port)
            return &p;
    return nullptr;
}

void fill(snd_seq_port_info_t* info, const Port& p)
{
    info->client = p.client;
    info->port = p.port;
    info->caps = p.caps;
    // A name over 63 characters is cut, which leaves room for the ending zero.
    snprintf(info->name, sizeof info->name, "%s", p.name.c_str());
}

}  // namespace

// ---- the control interface of the tests ----

extern "C" void fakeseq_reset(void)
{
    State& s = st();
    std::lock_guard<std::mutex> hold(s.lock);
    s.ports.clear();
    s.connections.clear();
    s.sent.clear();
    s.queue.clear();
    s.through_client = s.through_port = -1;
    s.next_client = 128;
}

extern "C" void fakeseq_addport(int client, int port, unsigned caps, const char* name)
{
    std::lock_guard<std::mutex> hold(st().lock);
    // Duplicates are not looked for, and the driver isn't told: a port added after it has listed
    // them needs fakeseq_announce as well.
    st().ports.push_back({client, port, caps, name});
}

extern "C" void fakeseq_removeport(int client, int port)
{
    std::lock_guard<std::mutex> hold(st().lock);
    auto& v = st().ports;
    // The iterator advances only when nothing was erased, as erase already returns the element
    // after the removed one.
    for (auto it = v.begin(); it != v.end();)
        it = (it->client == client && it->port == port) ? v.erase(it) : it + 1;
}

extern "C" void fakeseq_announce(bool started, int client, int port)
{
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    ev.type = started ? SND_SEQ_EVENT_PORT_START : SND_SEQ_EVENT_PORT_EXIT;
    ev.source.client = SND_SEQ_CLIENT_SYSTEM;
    ev.source.port = SND_SEQ_PORT_SYSTEM_ANNOUNCE;
    // The port concerned travels in the data, apart from the source. Both fields are single bytes,
    // so the numbers must lie within 0 to 255.
    ev.data.addr.client = (unsigned char)client;
    ev.data.addr.port = (unsigned char)port;
    std::lock_guard<std::mutex> hold(st().lock);
    push(ev);
}

extern "C" void fakeseq_receive(const snd_seq_event_t* ev)
{
    std::lock_guard<std::mutex> hold(st().lock);
    push(*ev);
}

extern "C" void fakeseq_setthrough(int client, int port)
{
    std::lock_guard<std::mutex> hold(st().lock);
    st().through_client = client;
    st().through_port = port;
}

extern "C" int fakeseq_isopen(void)
{
    std::lock_guard<std::mutex> hold(st().lock);
    return st().open != nullptr;
}

extern "C" int fakeseq_pending(void)
{
    std::lock_guard<std::mutex> hold(st().lock);
    return (int)st().queue.size();
}

std::vector<std::pair<int, int>> fakeseq_connections()
{
    std::lock_guard<std::mutex> hold(st().lock);
    return st().connections;
}

std::vector<snd_seq_event_t> fakeseq_sent()
{
    std::lock_guard<std::mutex> hold(st().lock);
    return st().sent;
}

// ---- the sequencer calls ----

extern "C" int snd_seq_open(snd_seq_t** handle, const char*, int, int)
{
    State& s = st();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.open)
        return -EBUSY;
    // With a non-blocking pipe, push can't stall on a full one while it holds the lock that the
    // reader needs to empty it.
    if (pipe2(s.pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return -errno;
    // The first handle after a reset is client 128, the next one 129.
    s.open = new _snd_seq{s.next_client++};
    *handle = s.open;
    return 0;
}

extern "C" int snd_seq_close(snd_seq_t* handle)
{
    State& s = st();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!handle || handle != s.open)
        return -EBADFD;
    delete s.open;
    s.open = nullptr;
    close(s.pipe_fds[0]);
    close(s.pipe_fds[1]);
    // Tells push that the pipe is gone; the old numbers might by then belong to other files of the
    // process.
    s.pipe_fds[0] = s.pipe_fds[1] = -1;
    return 0;
}

extern "C" int snd_seq_nonblock(snd_seq_t*, int) { return 0; }
extern "C" int snd_seq_set_client_name(snd_seq_t*, const char*) { return 0; }
extern "C" int snd_seq_client_id(snd_seq_t* handle) { return handle ? handle->client : -1; }

extern "C" int snd_seq_create_simple_port(snd_seq_t*, const char*, unsigned int, unsigned int)
{
    // The driver's own port is number 0 and is not entered in the port table.
    return 0;
}

extern "C" int snd_seq_connect_from(snd_seq_t*, int, int src_client, int src_port)
{
    std::lock_guard<std::mutex> hold(st().lock);
    // The source isn't checked against the table, so the system's announce port can be subscribed
    // to although it is not listed there. Input is not filtered by this list.
    st().connections.push_back({src_client, src_port});
    return 0;
}

extern "C" size_t snd_seq_client_info_sizeof(void) { return sizeof(_snd_seq_client_info); }
extern "C" void snd_seq_client_info_set_client(snd_seq_client_info_t* info, int client)
{
    info->client = client;
}
extern "C" int snd_seq_client_info_get_client(const snd_seq_client_info_t* info)
{
    return info->client;
}

// Clients in rising order: the system's own (0) and every client with ports.
extern "C" int snd_seq_query_next_client(snd_seq_t* handle, snd_seq_client_info_t* info)
{
    std::lock_guard<std::mutex> hold(st().lock);
    int best = -1;
    auto consider = [&](int c) {
        // Picks the smallest client above the one in info, so a client with several ports comes up
        // once. Starting at -1 with ports on 14, 20 and 21 and a handle of 128, the calls give 0,
        // 14, 20, 21, 128 and then -ENOENT.
        if (c > info->client && (best < 0 || c < best))
            best = c;
    };
    consider(SND_SEQ_CLIENT_SYSTEM);
    consider(handle->client);
    for (const Port& p : st().ports)
        consider(p.client);
    if (best < 0)
        return -ENOENT;
    info->client = best;
    return 0;
}

extern "C" size_t snd_seq_port_info_sizeof(void) { return sizeof(_snd_seq_port_info); }
extern "C" void snd_seq_port_info_set_client(snd_seq_port_info_t* info, int client)
{
    info->client = client;
}
extern "C" void snd_seq_port_info_set_port(snd_seq_port_info_t* info, int port)
{
    info->port = port;
}
extern "C" int snd_seq_port_info_get_client(const snd_seq_port_info_t* info) { return info->client; }
extern "C" int snd_seq_port_info_get_port(const snd_seq_port_info_t* info) { return info->port; }
extern "C" unsigned int snd_seq_port_info_get_capability(const snd_seq_port_info_t* info)
{
    return info->caps;
}
extern "C" const char* snd_seq_port_info_get_name(const snd_seq_port_info_t* info)
{
    return info->name;
}

extern "C" int snd_seq_query_next_port(snd_seq_t*, snd_seq_port_info_t* info)
{
    std::lock_guard<std::mutex> hold(st().lock);
    // info is both cursor and result: the search takes the lowest port above info->port within
    // info->client, whatever order the ports were added in. On -ENOENT it is left as it was.
    const Port* best = nullptr;
    for (const Port& p : st().ports)
        if (p.client == info->client && p.port > info->port && (!best || p.port < best->port))
            best = &p;
    if (!best)
        return -ENOENT;
    fill(info, *best);
    return 0;
}

extern "C" int snd_seq_get_any_port_info(snd_seq_t*, int client, int port, snd_seq_port_info_t* info)
{
    std::lock_guard<std::mutex> hold(st().lock);
    const Port* p = find(client, port);
    if (!p)
        return -ENOENT;
    fill(info, *p);
    return 0;
}

extern "C" int snd_seq_poll_descriptors_count(snd_seq_t*, short events)
{
    return (events & POLLIN) ? 1 : 0;
}

extern "C" int snd_seq_poll_descriptors(snd_seq_t*, struct pollfd* pfds, unsigned int space, short events)
{
    if (space < 1 || !(events & POLLIN))
        return 0;
    std::lock_guard<std::mutex> hold(st().lock);
    // The read end stays readable while bytes for untaken events remain in it.
    pfds[0].fd = st().pipe_fds[0];
    pfds[0].events = POLLIN;
    pfds[0].revents = 0;
    return 1;
}

extern "C" int snd_seq_event_input(snd_seq_t*, snd_seq_event_t** ev)
{
    State& s = st();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.queue.empty()) {
        *ev = nullptr;
        return -EAGAIN;
    }
    // One byte leaves with each event; otherwise the descriptor would stay readable over an empty
    // queue and a polling reader would spin.
    char b;
    (void)!read(s.pipe_fds[0], &b, 1);
    // Overwrites the event of the previous call, so its pointer and bytes must not be used after
    // this.
    s.current = std::move(s.queue.front());
    s.queue.pop_front();
    // The event still points to the sender's buffer, which may be gone; from here it points to the
    // copy.
    if (!s.current.ext.empty())
        s.current.ev.data.ext.ptr = s.current.ext.data();
    *ev = &s.current.ev;
    // Counts the event just taken with those left: of 3 queued, one is popped and 2 + 1 gives 3.
    return (int)s.queue.size() + 1;
}

extern "C" int snd_seq_event_output_direct(snd_seq_t*, snd_seq_event_t* ev)
{
    State& s = st();
    std::lock_guard<std::mutex> hold(s.lock);
    // Recorded whatever its destination, before the loop is considered.
    s.sent.push_back(*ev);
    if (ev->dest.client == s.through_client && ev->dest.port == s.through_port) {
        // The caller's event stays unchanged; the copy gets the loop port as its source, as if
        // that port had played it.
        snd_seq_event_t back = *ev;
        back.source.client = (unsigned char)s.through_client;
        back.source.port = (unsigned char)s.through_port;
        push(back);
    }
    return 0;
}
