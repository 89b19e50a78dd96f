// stream_socket.cpp: POSIX stream sockets for the remote objects. JUCE's
// socket class knows TCP only, binds where it is told and gives no peer
// credentials, so this layer is written on the system calls directly.

#include "platform/stream_socket.h"

#include "platform/own_folder.h"

#include <arpa/inet.h>
#include <pthread.h>
#include <signal.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

void set_why(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
}

// Waits for the events on fd until the deadline or the wake: 1 when they
// came, 0 on time-out or wake, -1 on failure.
int wait_for(int fd, short events, streamsocket_clock::time_point deadline, int wake)
{
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - streamsocket_clock::now());
        long ms = left.count() < 0 ? 0 : (long)left.count();
        if (ms > 60000)
            ms = 60000;
        pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        int n = ::poll(p, wake >= 0 ? 2 : 1, (int)ms);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (wake >= 0 && (p[1].revents & POLLIN))
            return 0;
        if (n > 0 && p[0].revents)
            return 1;
        if (streamsocket_clock::now() >= deadline)
            return 0;
    }
}

bool fill_local_address(const std::string& path, sockaddr_un* addr, socklen_t* length)
{
    if (path.empty() || path.size() > STREAMSOCKET_PATH_MAX)
        return false;
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, path.data(), path.size());
    *length = (socklen_t)(offsetof(sockaddr_un, sun_path) + path.size());
    return true;
}

// Connects the non-blocking socket within the time-out and reads the result
// with SO_ERROR; the socket is blocking again afterwards.
bool finish_connect(int fd, const sockaddr* addr, socklen_t length, long timeout_ms,
                    std::string* why)
{
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    auto deadline = streamsocket_clock::now() + std::chrono::milliseconds(timeout_ms);
    int result = ::connect(fd, addr, length);
    // A local listener whose backlog is full refuses at once and leaves the
    // socket unconnected, which then polls writable: it is asked again
    // until the time is up, never taken for connected.
    while (result != 0 && errno == EAGAIN && addr->sa_family == AF_UNIX) {
        if (streamsocket_clock::now() >= deadline) {
            set_why(why, "connect timed out: the listener's backlog is full");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        result = ::connect(fd, addr, length);
    }
    if (result != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN) {
            set_why(why, errno_text("connect"));
            return false;
        }
        if (wait_for(fd, POLLOUT, deadline, -1) != 1) {
            set_why(why, "connect timed out");
            return false;
        }
        int err = 0;
        socklen_t errlen = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errlen) != 0 || err) {
            errno = err ? err : errno;
            set_why(why, errno_text("connect"));
            return false;
        }
    }
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

// The record of the TCP socket at the other end of fd in the kernel's
// socket table, asked with both ends' addresses and ports: its uid, inode
// and state; false with the reason when there is none.
struct PeerRecord {
    uid_t uid = 0;
    unsigned inode = 0;
    unsigned state = 0;
};

bool tcp_peer_record(int fd, PeerRecord* record, std::string* why)
{
    sockaddr_in local{}, remote{};
    socklen_t llen = sizeof local, rlen = sizeof remote;
    if (::getsockname(fd, (sockaddr*)&local, &llen) != 0 ||
        ::getpeername(fd, (sockaddr*)&remote, &rlen) != 0 || local.sin_family != AF_INET ||
        remote.sin_family != AF_INET) {
        set_why(why, "no TCP addresses");
        return false;
    }
    int nl = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (nl < 0) {
        set_why(why, errno_text("socket table"));
        return false;
    }
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    ask.header.nlmsg_seq = 1;
    ask.request.sdiag_family = AF_INET;
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = ~0u;
    // The other end's socket: its source is our peer, its destination us.
    ask.request.id.idiag_sport = remote.sin_port;
    ask.request.id.idiag_dport = local.sin_port;
    ask.request.id.idiag_src[0] = remote.sin_addr.s_addr;
    ask.request.id.idiag_dst[0] = local.sin_addr.s_addr;
    ask.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    bool found = false;
    if (::sendto(nl, &ask, sizeof ask, 0, (sockaddr*)&kernel, sizeof kernel) !=
        (ssize_t)sizeof ask) {
        set_why(why, errno_text("socket table"));
    } else {
        alignas(nlmsghdr) char answer[8192];
        pollfd p = {nl, POLLIN, 0};
        ssize_t n = ::poll(&p, 1, 1000) == 1 ? ::recv(nl, answer, sizeof answer, 0) : -1;
        set_why(why, "no answer from the socket table");
        for (auto* h = (nlmsghdr*)answer; n > 0 && NLMSG_OK(h, n); h = NLMSG_NEXT(h, n)) {
            if (h->nlmsg_type == NLMSG_ERROR || h->nlmsg_type == NLMSG_DONE) {
                set_why(why, "no match in the socket table");
                break;
            }
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            auto* msg = (inet_diag_msg*)NLMSG_DATA(h);
            if (msg->id.idiag_sport != remote.sin_port || msg->id.idiag_dport != local.sin_port ||
                msg->id.idiag_src[0] != remote.sin_addr.s_addr ||
                msg->id.idiag_dst[0] != local.sin_addr.s_addr) {
                set_why(why, "no match in the socket table");
                continue;
            }
            record->uid = msg->idiag_uid;
            record->inode = msg->idiag_inode;
            record->state = msg->idiag_state;
            found = true;
            break;
        }
    }
    ::close(nl);
    return found;
}

// The states of a client still waiting for its answer: connected, or done
// sending (a client may shut its sending side once the request is out).
bool is_live(unsigned state)
{
    return state == TCP_ESTABLISHED || state == TCP_FIN_WAIT1 || state == TCP_FIN_WAIT2;
}

std::string uid_text(uid_t uid) { return "peer uid " + std::to_string((long)uid) + " is not ours"; }

// The uid at the other end of a local socket: SO_PEERCRED, taken at the
// connect, so it holds after the peer has gone.
bool local_peer_uid(int fd, uid_t* uid, std::string* why)
{
    ucred cred{};
    socklen_t clen = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &clen) != 0) {
        set_why(why, errno_text("SO_PEERCRED"));
        return false;
    }
    *uid = cred.uid;
    return true;
}

// The uid at the other end of fd, or false with the reason. On TCP a record
// in time-wait fails; for a client's end (client), so does one without an
// owning socket or not in a live state: a socket its client has closed,
// time-wait or FIN_WAIT2, has no owner, and its uid reads 0 whoever had it.
// A server's end has no owner until it is accepted; its uid is its
// listener's meanwhile.
bool peer_uid(int fd, bool client, uid_t* uid, std::string* why)
{
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    if (::getsockname(fd, (sockaddr*)&addr, &length) != 0) {
        set_why(why, errno_text("getsockname"));
        return false;
    }
    if (addr.ss_family == AF_UNIX)
        return local_peer_uid(fd, uid, why);
    if (addr.ss_family != AF_INET) {
        set_why(why, "unknown socket family");
        return false;
    }
    PeerRecord record;
    if (!tcp_peer_record(fd, &record, why))
        return false;
    if (record.state == TCP_TIME_WAIT && !client) {
        set_why(why, "the peer socket is in time-wait");
        return false;
    }
    if (client && record.inode == 0) {
        set_why(why, "the peer's socket has no owner");
        return false;
    }
    if (client && !is_live(record.state)) {
        set_why(why, "the peer's socket is in state " + std::to_string(record.state));
        return false;
    }
    *uid = record.uid;
    return true;
}

// A write to a pipe without SIGPIPE: the signal is blocked on this thread
// for the write and a pending one taken away, so a reader that went only
// fails the write.
ssize_t pipe_write(int fd, const char* bytes, long length)
{
    int flags = ::fcntl(fd, F_GETFL);
    if (!(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    sigset_t pipe_only, old;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
    ssize_t n = ::write(fd, bytes, (size_t)length);
    int saved = errno;
    if (n < 0 && saved == EPIPE) {
        timespec none = {0, 0};
        while (sigtimedwait(&pipe_only, nullptr, &none) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = saved;
    return n;
}

}  // namespace

bool streamsocket_pipe_make(const std::string& path, std::string* why)
{
    if (path.size() > 4095) {
        set_why(why, "pipe path too long");
        return false;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        // An old pipe of ours goes; anything else keeps the name.
        if (!S_ISFIFO(st.st_mode) || st.st_uid != ::geteuid()) {
            set_why(why, path + " in use");
            return false;
        }
        ::unlink(path.c_str());
    }
    if (::mkfifo(path.c_str(), 0600) != 0) {
        set_why(why, errno_text("mkfifo"));
        return false;
    }
    return true;
}

bool streamsocket_wait_readable(int fd, int wake)
{
    return fd >= 0 &&
           wait_for(fd, POLLIN, streamsocket_clock::now() + std::chrono::hours(24), wake) == 1;
}

int streamsocket_pipe_open(const std::string& path, bool reading, std::string* why)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != ::geteuid()) {
        set_why(why, path + " is no pipe of ours");
        return -1;
    }
    int fd =
        ::open(path.c_str(), (reading ? O_RDONLY : O_WRONLY) | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        set_why(why, errno_text("open pipe"));
    return fd;
}

bool streamsocket_socketfolder(std::string* folder, std::string* why)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime || runtime[0] != '/') {
        set_why(why, "no XDG_RUNTIME_DIR");
        return false;
    }
    std::string parent = runtime;
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    std::string fault = own_folder_fault(parent, 0700);
    if (!fault.empty()) {
        set_why(why, fault);
        return false;
    }
    std::string mine = parent + "/kiv";
    // The mask may narrow the mode; the check below refuses the folder then,
    // and the mask is left alone, as other threads make files meanwhile.
    if (::mkdir(mine.c_str(), 0700) != 0 && errno != EEXIST) {
        set_why(why, errno_text(mine.c_str()));
        return false;
    }
    fault = own_folder_fault(mine, 0700);
    if (!fault.empty()) {
        set_why(why, fault);
        return false;
    }
    if (folder)
        *folder = mine;
    return true;
}

int streamsocket_listen_tcp(long port, std::string* why)
{
    if (port < 1 || port > 65535) {
        set_why(why, "port " + std::to_string(port) + " out of range");
        return -1;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        set_why(why, errno_text("socket"));
        return -1;
    }
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((uint16_t)port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, (sockaddr*)&addr, sizeof addr) != 0 || ::listen(fd, 128) != 0) {
        set_why(why, errno_text("bind"));
        ::close(fd);
        return -1;
    }
    return fd;
}

int streamsocket_listen_local(const std::string& path, std::string* why)
{
    sockaddr_un addr;
    socklen_t length = 0;
    if (!fill_local_address(path, &addr, &length)) {
        set_why(why, "socket path longer than 103 bytes");
        return -1;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        // An old socket goes only when it is ours and nobody answers on it.
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
            set_why(why, path + " in use");
            return -1;
        }
        std::string ignored;
        int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool refused =
            probe >= 0 && ::connect(probe, (sockaddr*)&addr, length) != 0 && errno == ECONNREFUSED;
        streamsocket_close(probe);
        if (!refused) {
            set_why(why, path + " in use");
            return -1;
        }
        ::unlink(path.c_str());
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        set_why(why, errno_text("socket"));
        return -1;
    }
    if (::bind(fd, (sockaddr*)&addr, length) != 0) {
        set_why(why, errno_text("bind"));
        ::close(fd);
        return -1;
    }
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 128) != 0) {
        set_why(why, errno_text("listen"));
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

int streamsocket_accept(int listener, int wake)
{
    if (listener < 0)
        return -1;
    if (wait_for(listener, POLLIN, streamsocket_clock::now() + std::chrono::hours(24), wake) != 1)
        return -1;
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    return fd;
}

int streamsocket_connect_tcp(const std::string& host, long port, long timeout_ms, std::string* why)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((uint16_t)port);
    std::string numeric = host == "localhost" ? "127.0.0.1" : host;
    if (port < 1 || port > 65535 || ::inet_pton(AF_INET, numeric.c_str(), &addr.sin_addr) != 1) {
        set_why(why, "bad TCP address");
        return -1;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        set_why(why, errno_text("socket"));
        return -1;
    }
    if (!finish_connect(fd, (sockaddr*)&addr, sizeof addr, timeout_ms, why)) {
        ::close(fd);
        return -1;
    }
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

int streamsocket_connect_local(const std::string& path, long timeout_ms, std::string* why)
{
    sockaddr_un addr;
    socklen_t length = 0;
    if (!fill_local_address(path, &addr, &length)) {
        set_why(why, "socket path longer than 103 bytes");
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        set_why(why, errno_text("socket"));
        return -1;
    }
    if (!finish_connect(fd, (sockaddr*)&addr, length, timeout_ms, why)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

streamsocket_peer streamsocket_client_check(int fd, uid_t user, std::string* why)
{
    uid_t uid = 0;
    if (!peer_uid(fd, true, &uid, why))
        return streamsocket_peer::no_user;
    if (uid != user) {
        set_why(why, uid_text(uid));
        return streamsocket_peer::other_user;
    }
    return streamsocket_peer::user;
}

bool streamsocket_peer_is_ours(int fd, std::string* why)
{
    uid_t uid = 0;
    if (!peer_uid(fd, false, &uid, why))
        return false;
    if (uid != ::geteuid()) {
        set_why(why, uid_text(uid));
        return false;
    }
    return true;
}

long streamsocket_write(int fd, const char* bytes, long length,
                        streamsocket_clock::time_point deadline, int wake)
{
    long done = 0;
    while (fd >= 0 && done < length) {
        ssize_t n = ::send(fd, bytes + done, (size_t)(length - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == ENOTSOCK)
            n = pipe_write(fd, bytes + done, length - done);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (wait_for(fd, POLLOUT, deadline, wake) == 1)
                continue;
        }
        break;
    }
    return done;
}

long streamsocket_readsome(int fd, char* buffer, long length,
                           streamsocket_clock::time_point deadline, int wake)
{
    if (fd < 0 || length <= 0)
        return -1;
    for (;;) {
        int ready = wait_for(fd, POLLIN, deadline, wake);
        if (ready != 1)
            return -1;
        ssize_t n = ::recv(fd, buffer, (size_t)length, MSG_DONTWAIT);
        if (n < 0 && errno == ENOTSOCK)
            n = ::read(fd, buffer, (size_t)length);
        if (n >= 0)
            return (long)n;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
    }
}

void streamsocket_close(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

int streamsocket_wake_new(void) { return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void streamsocket_wake_signal(int wake)
{
    if (wake < 0)
        return;
    uint64_t one = 1;
    ssize_t n = ::write(wake, &one, sizeof one);
    (void)n;
}

void streamsocket_wake_free(int wake) { streamsocket_close(wake); }
