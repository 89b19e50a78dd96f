// remote_connection.cpp: the connections remote messages travel on. A
// "tcpconnection" is a client end, a server end or a listener over TCP on
// the loopback address or a local socket; a "memconnection" reads bytes it
// was given and keeps what is written, for tests and the fuzz target. Reads
// are buffered, bounded by the line limit and a deadline, and end when the
// listener's wake descriptor is signalled, so a stop never waits on a peer.
// A listener holds the connections that have sent nothing yet itself and
// gives one a handler only once its request has begun to come.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <thread>
#include <vector>

#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "params/remote_internal.h"
#include "platform/stream_socket.h"

namespace {

struct Handler {
    std::thread thread;
    std::atomic<bool> finished{false};
};

// The bounded log of the connections a listener and its handlers drop (see
// t_kivremote_drop): each kind's first line, then its counts.
class DropLog {
public:
    void note(t_kivremote_drop kind, const std::string& line, streamsocket_clock::time_point now)
    {
        std::lock_guard<std::mutex> hold(lock_);
        Kind& k = kinds_[kind];
        tick_locked(kind, now);
        if (now >= k.next) {
            cpost("remote: %s", line.c_str());
            k.next = now + interval();
        } else {
            k.unlogged++;
        }
    }
    // The counts of intervals that have ended; their next ones count on.
    void tick(streamsocket_clock::time_point now)
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (int kind = 0; kind < KIVREMOTE_DROP_KINDS; kind++)
            tick_locked((t_kivremote_drop)kind, now);
    }
    // When tick has a count to log.
    streamsocket_clock::time_point due()
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto when = streamsocket_clock::time_point::max();
        for (const Kind& k : kinds_)
            if (k.unlogged > 0)
                when = std::min(when, k.next);
        return when;
    }
    void flush()
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (int kind = 0; kind < KIVREMOTE_DROP_KINDS; kind++)
            flush_locked((t_kivremote_drop)kind);
    }

private:
    struct Kind {
        streamsocket_clock::time_point next = streamsocket_clock::time_point::min();
        long unlogged = 0;
    };
    static std::chrono::milliseconds interval()
    {
        return std::chrono::milliseconds(std::max(0L, kivremote_limits().log_interval_ms.load()));
    }
    void tick_locked(t_kivremote_drop kind, streamsocket_clock::time_point now)
    {
        Kind& k = kinds_[kind];
        if (k.unlogged > 0 && now >= k.next) {
            flush_locked(kind);
            k.next = now + interval();
        }
    }
    void flush_locked(t_kivremote_drop kind)
    {
        static const char* const more[KIVREMOTE_DROP_KINDS] = {
            "connections closed unread", "unowned connections closed unread",
            "silent connections closed", "empty connections closed",
            "connections with too long a line closed"};
        Kind& k = kinds_[kind];
        if (k.unlogged > 0)
            cpost("remote: %ld more %s since the last line", k.unlogged, more[kind]);
        k.unlogged = 0;
    }
    std::mutex lock_;
    Kind kinds_[KIVREMOTE_DROP_KINDS];
};

struct ConnState {
    int fd = -1;
    int wake = -1;  // the listener's, not ours
    bool memory = false;
    int wfd = -1;  // a named pipe's write end

    std::string input;    // a memconnection's bytes
    std::string written;  // what was written to a memconnection
    std::vector<char> buffer;
    size_t head = 0, tail = 0;
    streamsocket_clock::time_point deadline = streamsocket_clock::time_point::max();
    const char* fault = "";

    // A listener's own.
    int listen_fd = -1;
    int own_wake = -1;
    std::string socket_path;
    t_object* server = nullptr;
    std::thread listen_thread;
    std::mutex lock;
    std::condition_variable changed;
    std::list<Handler> handlers;
    long active = 0;
    bool stopping = false;
    int slot_wake = -1;  // signalled when a handler ends
    std::unique_ptr<DropLog> listener_drops;

    // The bounded log of the listener that accepted a server end; null for
    // other connections.
    DropLog* drops = nullptr;
};

struct t_remoteconn {
    t_object ob;
    ConnState* st;
};

t_class* s_tcp_class = nullptr;
t_class* s_mem_class = nullptr;
t_class* s_pipe_class = nullptr;

struct Symbols {
    t_symbol* write = gensym("write");
    t_symbol* read = gensym("read");
    t_symbol* readline = gensym("readline");
    t_symbol* handleconnection = gensym("handleconnection");
};
const Symbols& S()
{
    static Symbols s;
    return s;
}

// Moves buffered bytes forward; false at the end, on time-out or wake.
bool fill(ConnState* st)
{
    if (st->head == st->tail)
        st->head = st->tail = 0;
    if (st->buffer.size() < 65536)
        st->buffer.resize(65536);
    if (st->tail == st->buffer.size()) {
        std::memmove(st->buffer.data(), st->buffer.data() + st->head, st->tail - st->head);
        st->tail -= st->head;
        st->head = 0;
    }
    long room = (long)(st->buffer.size() - st->tail);
    long n;
    if (st->memory) {
        n = std::min<long>(room, (long)st->input.size());
        std::memcpy(st->buffer.data() + st->tail, st->input.data(), (size_t)n);
        st->input.erase(0, (size_t)n);
    } else {
        if (streamsocket_clock::now() >= st->deadline) {
            st->fault = "timed out";
            return false;
        }
        n = streamsocket_readsome(st->fd, st->buffer.data() + st->tail, room, st->deadline,
                                  st->wake);
    }
    if (n <= 0) {
        st->fault = n == 0 ? "closed by the peer" : "timed out or failed";
        return false;
    }
    st->tail += (size_t)n;
    return true;
}

void* conn_new_empty(t_class* c)
{
    auto* x = (t_remoteconn*)object_alloc(c);
    if (x)
        x->st = new ConnState;
    return x;
}

void conn_stoplistening_impl(ConnState* st)
{
    if (!st->listen_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(st->lock);
        st->stopping = true;
    }
    st->changed.notify_all();
    streamsocket_wake_signal(st->own_wake);
    st->listen_thread.join();
    // Every handler ends at the wake: joined before its server goes.
    for (Handler& h : st->handlers)
        if (h.thread.joinable())
            h.thread.join();
    st->handlers.clear();
    st->active = 0;
    // The last counts, with the handlers' among them.
    if (st->listener_drops)
        st->listener_drops->flush();
    streamsocket_wake_free(st->slot_wake);
    st->slot_wake = -1;
    streamsocket_close(st->listen_fd);
    st->listen_fd = -1;
    if (!st->socket_path.empty())
        ::unlink(st->socket_path.c_str());
    st->socket_path.clear();
    streamsocket_wake_free(st->own_wake);
    st->own_wake = -1;
}

void conn_free(t_remoteconn* x)
{
    if (!x->st)
        return;
    conn_stoplistening_impl(x->st);
    streamsocket_close(x->st->fd);
    streamsocket_close(x->st->wfd);
    delete x->st;
    x->st = nullptr;
}

long conn_write(t_remoteconn* x, const char* bytes, long length)
{
    ConnState* st = x->st;
    if (!bytes || length <= 0)
        return 0;
    if (st->memory) {
        st->written.append(bytes, (size_t)length);
        return length;
    }
    if (st->fd < 0)
        return 0;
    if (st->wfd >= 0)
        return streamsocket_write(st->wfd, bytes, length, st->deadline, st->wake);
    return streamsocket_write(st->fd, bytes, length, st->deadline, st->wake);
}

long conn_read(t_remoteconn* x, char* buffer, long length)
{
    ConnState* st = x->st;
    if (!buffer || length < 0 || (!st->memory && st->fd < 0))
        return -1;
    long done = 0;
    while (done < length) {
        if (st->head == st->tail && !fill(st))
            return -1;
        long n = std::min<long>(length - done, (long)(st->tail - st->head));
        std::memcpy(buffer + done, st->buffer.data() + st->head, (size_t)n);
        st->head += (size_t)n;
        done += n;
    }
    return done;
}

// Lines end at a line feed; carriage returns are dropped. A line longer
// than the limit fails without reading further.
long conn_readline(t_remoteconn* x, char** line, long* length)
{
    ConnState* st = x->st;
    if (!line || (!st->memory && st->fd < 0))
        return -1;
    *line = nullptr;
    if (length)
        *length = 0;
    long max = kivremote_limits().line_max.load();
    std::string text;
    long result = -1;
    for (;;) {
        if (st->head == st->tail && !fill(st))
            break;
        const char* from = st->buffer.data() + st->head;
        const char* end = st->buffer.data() + st->tail;
        const char* lf = (const char*)std::memchr(from, '\n', (size_t)(end - from));
        const char* stop = lf ? lf : end;
        for (const char* p = from; p < stop; p++)
            if (*p != '\r')
                text.push_back(*p);
        st->head = (size_t)((lf ? lf + 1 : end) - st->buffer.data());
        if ((long)text.size() > max) {
            st->fault = kivremote_line_too_long;
            break;
        }
        if (lf) {
            result = 0;
            break;
        }
    }
    char* out = (char*)sysmem_newptr((unsigned long)text.size() + 1);
    if (!out)
        return -1;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = 0;
    *line = out;
    if (length)
        *length = (long)text.size();
    return result;
}

long conn_isconnected(t_remoteconn* x) { return x->st->memory || x->st->fd >= 0; }

long conn_disconnect(t_remoteconn* x)
{
    if (x->st->fd < 0)
        return -1;
    streamsocket_close(x->st->fd);
    streamsocket_close(x->st->wfd);
    x->st->fd = x->st->wfd = -1;
    return 0;
}

// Discards what the client still sends until it closes, within the close
// wait's time and bytes.
long conn_waitforclientdisconnect(t_remoteconn* x)
{
    ConnState* st = x->st;
    if (st->memory || st->fd < 0)
        return 0;
    const t_kivremote_limits& limits = kivremote_limits();
    st->deadline =
        streamsocket_clock::now() + std::chrono::milliseconds(limits.close_wait_ms.load());
    long left = limits.close_wait_bytes.load() - (long)(st->tail - st->head);
    st->head = st->tail = 0;
    char scrap[4096];
    while (left > 0) {
        long n = streamsocket_readsome(st->fd, scrap, std::min<long>(left, sizeof scrap),
                                       st->deadline, st->wake);
        if (n <= 0)
            break;
        left -= n;
    }
    return 0;
}

long conn_setdeadline(t_remoteconn* x, long ms)
{
    x->st->deadline = ms < 0 ? streamsocket_clock::time_point::max()
                             : streamsocket_clock::now() + std::chrono::milliseconds(ms);
    return 0;
}

const char* conn_fault(t_remoteconn* x) { return x->st->fault; }

// Parses "kivremote://host:port" or a local socket name, connects and checks
// that the other end runs as our user.
long conn_connect(t_remoteconn* x, t_symbol* address)
{
    ConnState* st = x->st;
    if (!address || !address->name[0])
        return -1;
    streamsocket_close(st->fd);
    st->fd = -1;
    std::string text = address->name;
    size_t scheme = text.find("://");
    if (scheme != std::string::npos)
        text.erase(0, scheme + 3);
    if (text.size() > 2047)
        text.resize(2047);
    long timeout = kivremote_limits().connect_ms.load();
    std::string why;
    size_t colon = text.find(':');
    int fd = -1;
    if (colon != std::string::npos) {
        char* end = nullptr;
        long port = std::strtol(text.c_str() + colon + 1, &end, 10);
        fd = streamsocket_connect_tcp(text.substr(0, colon), port, timeout, &why);
    } else {
        std::string folder;
        if (text.find('/') != std::string::npos)
            why = "a socket name holds no /";
        else if (streamsocket_socketfolder(&folder, &why))
            fd = streamsocket_connect_local(folder + "/" + text, timeout, &why);
    }
    kivremote_trace("tcpconnection_connect: %s\n", fd >= 0 ? "succeeded" : "failed!");
    if (fd < 0) {
        cpost("remote: no connection to the peer: %s", why.c_str());
        return -1;
    }
    if (!streamsocket_peer_is_ours(fd, &why)) {
        cpost("remote: peer refused before sending: %s", why.c_str());
        streamsocket_close(fd);
        return -1;
    }
    st->fd = fd;
    return 0;
}

// A handler thread for the connection, which has begun to send; false when
// none could be started (the connection is closed).
bool start_handler(ConnState* st, int fd)
{
    auto* conn = (t_remoteconn*)conn_new_empty(s_tcp_class);
    if (!conn) {
        streamsocket_close(fd);
        return false;
    }
    conn->st->fd = fd;
    conn->st->wake = st->own_wake;
    conn->st->drops = st->drops;
    std::lock_guard<std::mutex> hold(st->lock);
    st->handlers.emplace_back();
    Handler* h = &st->handlers.back();
    st->active++;
    t_object* server = st->server;
    try {
        h->thread = std::thread([st, h, conn, server] {
            object_method(server, S().handleconnection, conn);
            {
                std::lock_guard<std::mutex> done(st->lock);
                st->active--;
                h->finished.store(true);
            }
            st->changed.notify_all();
            streamsocket_wake_signal(st->slot_wake);
        });
    } catch (...) {
        kivremote_trace("tcpconnection_listenthread: systhread_create returned error\n");
        st->handlers.pop_back();
        st->active--;
        object_free(conn);
        return false;
    }
    return true;
}

int poll_ms(streamsocket_clock::time_point until, streamsocket_clock::time_point now)
{
    if (until == streamsocket_clock::time_point::max())
        return -1;
    if (until <= now)
        return 0;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
    return (int)std::min<long long>(ms, INT_MAX);
}

// Accepts every connection at once and checks its user before a byte is
// read. A connection of ours waits here, holding no handler, until it sends
// (or ends); one that sends nothing within the request time is closed, and
// when too many wait the oldest goes. So silent peers never keep a request
// from a handler.
void listen_loop(t_remoteconn* x)
{
    ConnState* st = x->st;
    struct Waiting {
        int fd;
        streamsocket_clock::time_point until;
    };
    std::deque<Waiting> idle;  // nothing sent yet
    std::deque<int> ready;     // sending, waiting for a handler
    DropLog& drops = *st->drops;
    auto closed_unread = [&](t_kivremote_drop kind, const std::string& why,
                             streamsocket_clock::time_point at) {
        drops.note(kind, "connection closed unread: " + why, at);
    };
    // A connection that went before it was accepted must not block the
    // accept.
    int flags = ::fcntl(st->listen_fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(st->listen_fd, F_SETFL, flags | O_NONBLOCK);
    std::vector<pollfd> polled;
    for (;;) {
        long free_slots;
        {
            std::lock_guard<std::mutex> hold(st->lock);
            // Handlers that ended are joined here, so none is left behind.
            for (auto it = st->handlers.begin(); it != st->handlers.end();) {
                if (it->finished.load()) {
                    it->thread.join();
                    it = st->handlers.erase(it);
                } else {
                    ++it;
                }
            }
            if (st->stopping)
                break;
            free_slots = kivremote_limits().handlers_max.load() - st->active;
        }
        while (free_slots > 0 && !ready.empty()) {
            int fd = ready.front();
            ready.pop_front();
            if (start_handler(st, fd))
                free_slots--;
        }
        auto now = streamsocket_clock::now();
        while (!idle.empty() && idle.front().until <= now) {
            streamsocket_close(idle.front().fd);
            idle.pop_front();
            closed_unread(KIVREMOTE_DROP_SILENT, "timed out before a request came", now);
        }
        drops.tick(now);
        const long waiting_max = std::max(1L, kivremote_limits().waiting_max.load());
        const bool accepting = (long)(idle.size() + ready.size()) < waiting_max || !idle.empty();
        polled.clear();
        polled.push_back({st->own_wake, POLLIN, 0});
        polled.push_back({st->slot_wake, POLLIN, 0});
        polled.push_back({accepting ? st->listen_fd : -1, POLLIN, 0});
        for (const Waiting& w : idle)
            polled.push_back({w.fd, POLLIN, 0});
        auto until = std::min({idle.empty() ? streamsocket_clock::time_point::max()
                                            : idle.front().until,
                               drops.due()});
        int n = ::poll(polled.data(), (nfds_t)polled.size(), poll_ms(until, now));
        if (n < 0) {
            if (errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (polled[0].revents)
            continue;  // stopping: seen at the top
        if (polled[1].revents & POLLIN) {
            uint64_t count;
            ssize_t got = ::read(st->slot_wake, &count, sizeof count);
            (void)got;
        }
        // Those that began to send (or ended) go on to a handler, in order.
        std::deque<Waiting> still;
        for (size_t i = 0; i < idle.size(); i++) {
            if (polled[3 + i].revents)
                ready.push_back(idle[i].fd);
            else
                still.push_back(idle[i]);
        }
        idle.swap(still);
        if (!(polled[2].revents & POLLIN))
            continue;
        now = streamsocket_clock::now();
        for (int i = 0; i < 64; i++) {
            int fd = ::accept4(st->listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                break;
            kivremote_trace("tcpconnection_listenthread: returned %d from waitForNextConnection\n",
                            fd);
            // Only our own user is served: checked before a byte is read.
            std::string why;
            const streamsocket_peer peer = streamsocket_client_check(fd, ::geteuid(), &why);
            if (peer != streamsocket_peer::user) {
                streamsocket_close(fd);
                closed_unread(peer == streamsocket_peer::other_user ? KIVREMOTE_DROP_OTHERUSER
                                                                    : KIVREMOTE_DROP_NOUSER,
                              why, now);
                continue;
            }
            if ((long)(idle.size() + ready.size()) >= waiting_max) {
                if (idle.empty()) {
                    streamsocket_close(fd);
                    closed_unread(KIVREMOTE_DROP_SILENT, "too many connections waiting", now);
                    break;
                }
                streamsocket_close(idle.front().fd);
                idle.pop_front();
                closed_unread(KIVREMOTE_DROP_SILENT,
                              "too many connections waiting: the oldest silent one went", now);
            }
            idle.push_back(
                {fd, now + std::chrono::milliseconds(kivremote_limits().request_ms.load())});
        }
    }
    for (const Waiting& w : idle)
        streamsocket_close(w.fd);
    for (int fd : ready)
        streamsocket_close(fd);
}

// Atoms: the start parameter (a socket name, else a port) and the server.
long conn_startlistening(t_remoteconn* x, t_atom* param, t_object* server, std::string* why)
{
    ConnState* st = x->st;
    if (!param || !server)
        return -1;
    conn_stoplistening_impl(st);
    int fd = -1;
    std::string path;
    if (atom_gettype(param) == A_SYM && atom_getsym(param)->name[0]) {
        std::string folder;
        if (!streamsocket_socketfolder(&folder, why))
            return -1;
        path = folder + "/" + atom_getsym(param)->name;
        fd = streamsocket_listen_local(path, why);
    } else {
        fd = streamsocket_listen_tcp((long)atom_getlong(param), why);
    }
    if (fd < 0)
        return -1;
    st->own_wake = streamsocket_wake_new();
    st->slot_wake = streamsocket_wake_new();
    if (st->own_wake < 0 || st->slot_wake < 0) {
        streamsocket_close(fd);
        streamsocket_wake_free(st->own_wake);
        streamsocket_wake_free(st->slot_wake);
        st->own_wake = st->slot_wake = -1;
        if (why)
            *why = "no wake descriptor";
        return -1;
    }
    st->listen_fd = fd;
    st->socket_path = path;
    st->server = server;
    st->stopping = false;
    st->listener_drops = std::make_unique<DropLog>();
    st->drops = st->listener_drops.get();
    try {
        st->listen_thread = std::thread(listen_loop, x);
    } catch (...) {
        if (why)
            *why = "no listening thread";
        st->listen_thread = std::thread();
        streamsocket_close(fd);
        st->listen_fd = -1;
        streamsocket_wake_free(st->own_wake);
        streamsocket_wake_free(st->slot_wake);
        st->own_wake = st->slot_wake = -1;
        return -1;
    }
    return 0;
}

long conn_stoplistening(t_remoteconn* x)
{
    conn_stoplistening_impl(x->st);
    return 0;
}

long conn_threadcount(t_remoteconn* x)
{
    ConnState* st = x->st;
    if (!st->listen_thread.joinable())
        return 0;
    std::lock_guard<std::mutex> hold(st->lock);
    return 1 + st->active;
}

// ---- named pipes: a pair of FIFOs in the private folder, NAME_in from the
// client and NAME_out to it, made afresh for each exchange; only our user
// can reach the folder, as pipes give no peer credentials ----

bool pipe_base(t_symbol* name, std::string* base, std::string* why)
{
    if (!name || !name->name[0] || std::strchr(name->name, '/')) {
        if (why)
            *why = "a pipe name is one plain name";
        return false;
    }
    std::string folder;
    if (!streamsocket_socketfolder(&folder, why))
        return false;
    *base = folder + "/" + name->name;
    return true;
}

long pipe_connect(t_remoteconn* x, t_symbol* name)
{
    ConnState* st = x->st;
    conn_disconnect(x);
    std::string base, why;
    if (pipe_base(name, &base, &why)) {
        // The answer's end first, so the server can open it once it writes.
        st->fd = streamsocket_pipe_open(base + "_out", true, &why);
        if (st->fd >= 0)
            st->wfd = streamsocket_pipe_open(base + "_in", false, &why);
    }
    if (st->fd < 0 || st->wfd < 0) {
        cpost("remote: no pipe to the peer: %s", why.c_str());
        conn_disconnect(x);
        streamsocket_close(st->wfd);
        st->wfd = -1;
        return -1;
    }
    return 0;
}

// One exchange at a time: the pipes are made, a client's first bytes wait
// for, the exchange served on this thread, and the pipes made again.
void pipe_loop(t_remoteconn* x, std::string base)
{
    ConnState* st = x->st;
    std::string in = base + "_in", out = base + "_out";
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(st->lock);
            if (st->stopping)
                break;
        }
        std::string why;
        int fd = -1;
        if (streamsocket_pipe_make(in, &why) && streamsocket_pipe_make(out, &why))
            fd = streamsocket_pipe_open(in, true, &why);
        if (fd < 0) {
            cpost("remote: no pipe: %s", why.c_str());
            break;
        }
        if (!streamsocket_wait_readable(fd, st->own_wake)) {
            streamsocket_close(fd);
            break;
        }
        // The client holds the answer's end open before it writes, so it can
        // be opened now; the names then go, so the next client waits for
        // pipes of its own instead of writing into these.
        int wfd = streamsocket_pipe_open(out, false, &why);
        ::unlink(in.c_str());
        ::unlink(out.c_str());
        auto* conn = wfd >= 0 ? (t_remoteconn*)conn_new_empty(s_pipe_class) : nullptr;
        if (!conn) {
            streamsocket_close(fd);
            streamsocket_close(wfd);
            continue;
        }
        conn->st->fd = fd;
        conn->st->wfd = wfd;
        conn->st->wake = st->own_wake;
        {
            std::lock_guard<std::mutex> hold(st->lock);
            st->active++;
        }
        object_method(st->server, S().handleconnection, conn);
        {
            std::lock_guard<std::mutex> hold(st->lock);
            st->active--;
        }
        st->changed.notify_all();
    }
    ::unlink(in.c_str());
    ::unlink(out.c_str());
}

long pipe_startlistening(t_remoteconn* x, t_atom* param, t_object* server, std::string* why)
{
    ConnState* st = x->st;
    if (!param || !server || atom_gettype(param) != A_SYM)
        return -1;
    conn_stoplistening_impl(st);
    std::string base;
    if (!pipe_base(atom_getsym(param), &base, why))
        return -1;
    st->own_wake = streamsocket_wake_new();
    if (st->own_wake < 0)
        return -1;
    st->server = server;
    st->stopping = false;
    try {
        st->listen_thread = std::thread(pipe_loop, x, base);
    } catch (...) {
        streamsocket_wake_free(st->own_wake);
        st->own_wake = -1;
        return -1;
    }
    return 0;
}

void* pipe_new(void) { return conn_new_empty(s_pipe_class); }

void* tcp_new(void) { return conn_new_empty(s_tcp_class); }

void add_methods(t_class* c)
{
    class_addmethod(c, (method)conn_write, "write", A_CANT, 0);
    class_addmethod(c, (method)conn_read, "read", A_CANT, 0);
    class_addmethod(c, (method)conn_readline, "readline", A_CANT, 0);
    class_addmethod(c, (method)conn_isconnected, "isconnected", A_CANT, 0);
    class_addmethod(c, (method)conn_disconnect, "disconnect", A_CANT, 0);
    class_addmethod(c, (method)conn_waitforclientdisconnect, "waitforclientdisconnect", A_CANT, 0);
    class_addmethod(c, (method)conn_setdeadline, "setdeadline", A_CANT, 0);
    class_addmethod(c, (method)conn_fault, "fault", A_CANT, 0);
}

}  // namespace

void kivremote_initclasses(void)
{
    if (s_tcp_class)
        return;
    t_class* c = class_new("tcpconnection", (method)tcp_new, (method)conn_free,
                           (long)sizeof(t_remoteconn), nullptr, 0);
    add_methods(c);
    class_addmethod(c, (method)conn_connect, "connect", A_CANT, 0);
    class_addmethod(c, (method)conn_startlistening, "startlistening", A_CANT, 0);
    class_addmethod(c, (method)conn_stoplistening, "stoplistening", A_CANT, 0);
    class_addmethod(c, (method)conn_threadcount, "threadcount", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_tcp_class = c;
    t_class* p = class_new("namedpipeconnection", (method)pipe_new, (method)conn_free,
                           (long)sizeof(t_remoteconn), nullptr, 0);
    add_methods(p);
    class_addmethod(p, (method)pipe_connect, "connect", A_CANT, 0);
    class_addmethod(p, (method)pipe_startlistening, "startlistening", A_CANT, 0);
    class_addmethod(p, (method)conn_stoplistening, "stoplistening", A_CANT, 0);
    class_addmethod(p, (method)conn_threadcount, "threadcount", A_CANT, 0);
    class_register(gensym("nobox"), p);
    s_pipe_class = p;
    t_class* m = class_new("memconnection", nullptr, (method)conn_free, (long)sizeof(t_remoteconn),
                           nullptr, 0);
    add_methods(m);
    class_register(gensym("nobox"), m);
    s_mem_class = m;
}

t_object* kivremote_memconnection_new(const char* bytes, long length)
{
    kivremote_initclasses();
    auto* x = (t_remoteconn*)conn_new_empty(s_mem_class);
    if (!x)
        return nullptr;
    x->st->memory = true;
    if (bytes && length > 0)
        x->st->input.assign(bytes, (size_t)length);
    return &x->ob;
}

t_object* kivremote_tcpconnection_adopt(int fd)
{
    kivremote_initclasses();
    auto* x = (t_remoteconn*)conn_new_empty(s_tcp_class);
    if (!x) {
        streamsocket_close(fd);
        return nullptr;
    }
    x->st->fd = fd;
    return &x->ob;
}

const char* const kivremote_line_too_long = "line too long";

void kivremote_conn_dropped(t_object* conn, t_kivremote_drop kind, const std::string& line)
{
    t_class* c = conn ? object_class(conn) : nullptr;
    bool ours = c && (c == s_tcp_class || c == s_pipe_class || c == s_mem_class);
    if (DropLog* drops = ours ? ((t_remoteconn*)conn)->st->drops : nullptr)
        drops->note(kind, line, streamsocket_clock::now());
    else
        cpost("remote: %s", line.c_str());
}

const std::string& kivremote_memconnection_written(t_object* conn)
{
    return ((t_remoteconn*)conn)->st->written;
}

long kivremote_conn_write(t_object* conn, const char* bytes, long length)
{
    return (long)(t_atom_long)object_method(conn, S().write, bytes, length);
}

long kivremote_conn_read(t_object* conn, char* buffer, long length)
{
    return (long)(t_atom_long)object_method(conn, S().read, buffer, length);
}

long kivremote_conn_readline(t_object* conn, char** line, long* length)
{
    return (long)(t_atom_long)object_method(conn, S().readline, line, length);
}
