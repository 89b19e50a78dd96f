// event_loop.cpp: a pass of the message loop that keeps no list of ready
// callbacks between them (see event_loop.h).

#include "toolkit/event_loop.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace {

std::atomic<void (*)(void)> s_before_wait{nullptr};

// Waits at most ms for a descriptor, then calls each one that is ready.
void pass(int ms)
{
    if (ms > 0) {
        if (void (*fn)(void) = s_before_wait.load())
            fn();
    }
    const std::vector<int> fds = juce::LinuxEventLoopInternal::getRegisteredFds();
    std::vector<pollfd> polled;
    polled.reserve(fds.size());
    for (int fd : fds)
        polled.push_back({fd, POLLIN, 0});
    if (poll(polled.data(), (nfds_t)polled.size(), ms) <= 0)
        return;
    // An earlier callback may have run a loop that served a later
    // descriptor already, so each is looked at again just before its call: a
    // callback that reads is called only with something to read. One that
    // was unregistered meanwhile finds no callback and calls none.
    for (pollfd p : polled) {
        if (p.revents == 0)
            continue;
        p.revents = 0;
        if (poll(&p, 1, 0) > 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(p.fd);
    }
}

}  // namespace

bool toolkit_dispatch_until(int ms)
{
    using clock = std::chrono::steady_clock;
    juce::MessageManager* mm = juce::MessageManager::getInstance();
    const auto end = clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    auto left = [&] {
        const auto n =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
        return (int)std::clamp<long long>(n, 0, 2000);
    };
    for (;;) {
        // The toolkit posts no message after its quit message, so nothing of
        // ours can mark that message's arrival: its own loop, which knows,
        // runs what is left up to it.
        if (mm->hasStopMessageBeenSent())
            return mm->runDispatchLoopUntil(ms < 0 ? -1 : left());
        pass(ms < 0 ? 2000 : left());
        if (ms >= 0 && clock::now() >= end)
            return true;
    }
}

void toolkit_set_before_wait(void (*fn)(void)) { s_before_wait.store(fn); }
