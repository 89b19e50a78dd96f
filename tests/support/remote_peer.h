// remote_peer.h: what the remote-object tests run beside the server: a peer
// process's server stood in by a thread that answers each request through a
// function of the test's, raw clients that send bytes and read what comes
// back until the server closes, the main-thread pump that serves the queue
// while they run, and an echo class whose method answers its argument.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "kiv/atomarray.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/kernel.h"
#include "kiv/memory.h"
#include "params/remote_internal.h"
#include "platform/stream_socket.h"

namespace remote_test {

using clock = std::chrono::steady_clock;

// Serves our server's queue on this, the main thread, until done() or the
// bound; true when done() came.
template <class Done>
bool pump_until(Done done, std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    auto end = clock::now() + bound;
    while (!done()) {
        if (clock::now() > end)
            return false;
        kivserver_serviceconnections(0);
        kivserver_waitpending(20);
    }
    kivserver_serviceconnections(0);
    return true;
}

// A port nothing listens on now, and its next one free too.
inline long free_port_pair()
{
    for (int tries = 0; tries < 50; tries++) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        long port = 0;
        if (::bind(fd, (sockaddr*)&a, sizeof a) == 0 && ::getsockname(fd, (sockaddr*)&a, &len) == 0)
            port = ntohs(a.sin_port);
        ::close(fd);
        if (port <= 0 || port >= 65535)
            continue;
        int next = ::socket(AF_INET, SOCK_STREAM, 0);
        a.sin_port = htons((uint16_t)(port + 1));
        bool ok = ::bind(next, (sockaddr*)&a, sizeof a) == 0;
        ::close(next);
        if (ok)
            return port;
    }
    return 0;
}

// A connected raw socket to the address ("kivremote://127.0.0.1:N" or a
// socket name in our folder); -1 when none. A busy listener's full backlog
// delays a connect (a TCP one by a second at least): the bound is generous.
inline int raw_connect(const std::string& address)
{
    const long bound_ms = 10000;
    std::string why;
    size_t colon = address.rfind(':');
    if (address.find("://") != std::string::npos && colon != std::string::npos)
        return streamsocket_connect_tcp("127.0.0.1", std::stol(address.substr(colon + 1)),
                                        bound_ms, &why);
    std::string folder;
    if (!streamsocket_socketfolder(&folder, &why))
        return -1;
    return streamsocket_connect_local(folder + "/" + address, bound_ms, &why);
}

// Everything the server sends until it closes (or the bound passes).
inline std::string read_to_close(int fd, std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    std::string got;
    char buffer[4096];
    auto end = clock::now() + bound;
    for (;;) {
        long n = streamsocket_readsome(fd, buffer, sizeof buffer, end, -1);
        if (n <= 0)
            break;
        got.append(buffer, (size_t)n);
    }
    return got;
}

// Sends the bytes, closes the sending side and reads the answer to the
// server's close.
inline std::string raw_exchange(const std::string& address, const std::string& bytes)
{
    int fd = raw_connect(address);
    if (fd < 0)
        return "<no connection>";
    streamsocket_write(fd, bytes.data(), (long)bytes.size(), clock::now() + std::chrono::seconds(5),
                       -1);
    ::shutdown(fd, SHUT_WR);
    std::string got = read_to_close(fd);
    ::close(fd);
    return got;
}

// A peer's server on a thread: each request goes to answer(), which sends
// the response on the connection it is given.
class Peer {
public:
    using Answer = std::function<void(t_object* conn, t_symbol* s, long ac, t_atom* av)>;

    bool listen_local(const std::string& name, Answer answer)
    {
        std::string folder, why;
        if (!streamsocket_socketfolder(&folder, &why))
            return false;
        path_ = folder + "/" + name;
        return begin(streamsocket_listen_local(path_, &why), std::move(answer));
    }
    bool listen_tcp(long port, Answer answer)
    {
        std::string why;
        return begin(streamsocket_listen_tcp(port, &why), std::move(answer));
    }
    ~Peer()
    {
        streamsocket_wake_signal(wake_);
        if (thread_.joinable())
            thread_.join();
        streamsocket_close(fd_);
        streamsocket_wake_free(wake_);
        if (!path_.empty())
            ::unlink(path_.c_str());
    }

private:
    bool begin(int fd, Answer answer)
    {
        if (fd < 0)
            return false;
        fd_ = fd;
        wake_ = streamsocket_wake_new();
        answer_ = std::move(answer);
        thread_ = std::thread([this] {
            for (;;) {
                int c = streamsocket_accept(fd_, wake_);
                if (c < 0)
                    return;
                t_object* conn = kivremote_tcpconnection_adopt(c);
                object_method(conn, gensym("setdeadline"), 5000L);
                t_symbol* s = nullptr;
                long ac = 0;
                t_atom* av = nullptr;
                if (kivremote_readmessage_direct(conn, &s, &ac, &av, nullptr, nullptr, nullptr,
                                                 nullptr) == 0)
                    answer_(conn, s, ac, av);
                if (av)
                    sysmem_freeptr(av);
                object_free(conn);
            }
        });
        return true;
    }

    int fd_ = -1;
    int wake_ = -1;
    std::string path_;
    Answer answer_;
    std::thread thread_;
};

// Answers s + "_response" with the atoms.
inline void respond(t_object* conn, t_symbol* s, std::initializer_list<t_atom> atoms)
{
    std::string name = std::string(s->name) + "_response";
    kivremote_sendmessage(conn, gensym(name.c_str()), (long)atoms.size(),
                          const_cast<t_atom*>(atoms.begin()), 0, 0, nullptr);
}

inline t_atom along(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

inline t_atom asym(const char* s)
{
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// "remoteecho": "echo" answers its first argument, "makearray" an array of
// its arguments, "makeplain" an object without a blob, "bodylength" the
// length of the request's body; "novalues" is an attribute without values.
struct t_remoteecho {
    t_object ob;
    long count;
    t_atom values[1];
};

inline t_class*& remoteecho_class()
{
    static t_class* c = nullptr;
    return c;
}

inline std::atomic<long>& remoteecho_count()
{
    static std::atomic<long> n{0};
    return n;
}

// The echo objects made by "makeplain" not yet freed.
inline long remoteecho_alive() { return remoteecho_count().load(); }

inline void* remoteecho_new()
{
    auto* x = (t_remoteecho*)object_alloc(remoteecho_class());
    if (x)
        x->count = 0;
    return x;
}

inline t_kiv_err remoteecho_echo(t_object*, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (ac > 0 && rv)
        *rv = av[0];
    return 0;
}

inline t_kiv_err remoteecho_makearray(t_object*, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    atom_setobj(rv, atomarray_new(ac, av));
    return 0;
}

inline void remoteecho_plainfree(t_object*) { remoteecho_count()--; }

inline t_kiv_err remoteecho_makeplain(t_object*, t_symbol*, long, t_atom*, t_atom* rv)
{
    static t_class* plain = [] {
        t_class* c = class_new("remoteplain", nullptr, (method)remoteecho_plainfree,
                               (long)sizeof(t_object), nullptr, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    remoteecho_count()++;
    atom_setobj(rv, object_alloc(plain));
    return 0;
}

inline t_kiv_err remoteecho_bodylength(t_object*, t_symbol*, long, t_atom*, t_atom* rv)
{
    long length = -1;
    char* body = nullptr;
    kivserver_getcontent(&length, &body);
    atom_setlong(rv, length);
    return 0;
}

inline void remoteecho_register()
{
    static bool done = [] {
        t_class* c = class_new("remoteecho", (method)remoteecho_new, nullptr,
                               (long)sizeof(t_remoteecho), nullptr, 0);
        remoteecho_class() = c;
        class_addmethod(c, (method)remoteecho_echo, "echo", A_GIMMEBACK, 0);
        class_addmethod(c, (method)remoteecho_makearray, "makearray", A_GIMMEBACK, 0);
        class_addmethod(c, (method)remoteecho_makeplain, "makeplain", A_GIMMEBACK, 0);
        class_addmethod(c, (method)remoteecho_bodylength, "bodylength", A_GIMMEBACK, 0);
        class_addattr(c, attr_offset_array_new("novalues", gensym("long"), 1, 0, nullptr, nullptr,
                                               (long)offsetof(t_remoteecho, count),
                                               (long)offsetof(t_remoteecho, values)));
        class_register(gensym("nobox"), c);
        return true;
    }();
    (void)done;
}

}  // namespace remote_test
