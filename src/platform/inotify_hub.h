// inotify_hub.h: one inotify descriptor and one reader thread serving every
// folder watch of the binary that includes it. Header-only so that the
// "fseventwatcher" bundle, which may link nothing of ours but the plug-in
// interface, shares the one implementation with libkiv's own fallback.
//
// One thread for the process rather than one per watch: inotify descriptors
// are a scarce per-user resource (128 by default) and a patcher session
// easily holds hundreds of watchers; one thread asleep in poll() costs nothing.
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace inotify_hub {
// Internal linkage: each binary that includes this keeps its own hub, and
// nothing of it shows in the bundle's exported names.
namespace {

typedef void (*t_notice)(void* arg);

struct t_watch {
    int wd;
    char first;    // 0: every event in the folder; else names starting with it
    t_notice fn;
    void* arg;
};

namespace detail {

// Everything inside changes under `lock`; starting and stopping the thread
// under `life`, which is taken first and never by the thread.
struct t_hub {
    std::mutex life;
    std::mutex lock;
    int fd = -1;
    int wake = -1;
    std::thread thread;
    std::map<int, std::vector<t_watch*>> by_wd;
    size_t count = 0;
};

// Never destroyed: a thread still running at exit must not meet a
// destroyed std::thread (which would terminate the process).
inline t_hub& hub()
{
    static t_hub* h = new t_hub;
    return *h;
}

// Events about the folder itself (no name) reach every watch on it; named
// events reach the watches whose first byte matches, ignoring case, since
// names on disk match ignoring case.
inline bool concerns(const t_watch* w, const struct inotify_event* e)
{
    if (!w->first || !e->len || !e->name[0])
        return true;
    return std::tolower((unsigned char)w->first) == std::tolower((unsigned char)e->name[0]);
}

inline void dispatch(t_hub& h, const struct inotify_event* e)
{
    std::lock_guard<std::mutex> g(h.lock);
    // The kernel's queue overflowed and events were lost: any folder may
    // have changed, so every watch hears of it.
    if (e->mask & IN_Q_OVERFLOW) {
        for (auto& entry : h.by_wd)
            for (t_watch* w : entry.second)
                w->fn(w->arg);
        return;
    }
    auto it = h.by_wd.find(e->wd);
    if (it == h.by_wd.end())
        return;
    for (t_watch* w : it->second)
        if (concerns(w, e))
            w->fn(w->arg);
    // The kernel dropped the watch (folder deleted or unmounted): forget the
    // number so a later removal does not remove somebody else's reuse of it.
    if (e->mask & IN_IGNORED) {
        for (t_watch* w : it->second)
            w->wd = -1;
        h.by_wd.erase(it);
    }
}

inline void run(t_hub* h)
{
    alignas(struct inotify_event) char buf[16384];
    for (;;) {
        struct pollfd fds[2] = {{h->fd, POLLIN, 0}, {h->wake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        ssize_t n = read(h->fd, buf, sizeof buf);
        if (n <= 0)
            continue;
        for (char* p = buf; p < buf + n;) {
            const struct inotify_event* e = (const struct inotify_event*)p;
            dispatch(*h, e);
            p += sizeof(struct inotify_event) + e->len;
        }
    }
}

inline int start(t_hub& h)
{
    h.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (h.fd < 0)
        return errno;
    h.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (h.wake < 0) {
        int err = errno;
        close(h.fd);
        h.fd = -1;
        return err;
    }
    try {
        h.thread = std::thread(run, &h);
    } catch (...) {
        close(h.fd);
        close(h.wake);
        h.fd = h.wake = -1;
        return EAGAIN;
    }
    return 0;
}

inline void stop(t_hub& h)
{
    uint64_t one = 1;
    if (write(h.wake, &one, sizeof one) < 0) {
        // An eventfd write fails only on overflow, which still wakes poll().
    }
    h.thread.join();
    close(h.fd);
    close(h.wake);
    h.fd = h.wake = -1;
    h.by_wd.clear();
}

}  // namespace detail

// Changes inside the folder (created, deleted, written, renamed, attributes)
// and to the folder itself call fn(arg) on the hub's thread. fn must be quick
// and must not add or remove watches. Null with the errno value in *err.
inline t_watch* add(const char* folder, char first, t_notice fn, void* arg, int* err)
{
    detail::t_hub& h = detail::hub();
    std::lock_guard<std::mutex> life(h.life);
    if (!h.count)
        if (int e = detail::start(h)) {
            if (err)
                *err = e;
            return nullptr;
        }
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                          IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    t_watch* w = new (std::nothrow) t_watch{-1, first, fn, arg};
    int wd = w ? inotify_add_watch(h.fd, folder, mask) : -1;
    if (wd < 0) {
        int e = w ? errno : ENOMEM;
        delete w;
        if (!h.count)
            detail::stop(h);
        if (err)
            *err = e;
        return nullptr;
    }
    w->wd = wd;
    {
        // The kernel answers one number for one folder: watches of the same
        // folder share it, and it is removed with the last of them.
        std::lock_guard<std::mutex> g(h.lock);
        h.by_wd[wd].push_back(w);
    }
    h.count++;
    return w;
}

// When this returns, fn is not running for the watch and is never called again.
inline void remove(t_watch* w)
{
    if (!w)
        return;
    detail::t_hub& h = detail::hub();
    std::lock_guard<std::mutex> life(h.life);
    {
        std::lock_guard<std::mutex> g(h.lock);
        auto it = h.by_wd.find(w->wd);
        if (it != h.by_wd.end()) {
            auto& list = it->second;
            for (size_t i = 0; i < list.size(); i++)
                if (list[i] == w) {
                    list.erase(list.begin() + (long)i);
                    break;
                }
            if (list.empty()) {
                inotify_rm_watch(h.fd, w->wd);
                h.by_wd.erase(it);
            }
        }
    }
    delete w;
    if (--h.count == 0)
        detail::stop(h);
}

}  // namespace
}  // namespace inotify_hub
