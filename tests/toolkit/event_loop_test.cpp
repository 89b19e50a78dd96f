// event_loop_test.cpp: the message loop the application runs, with a
// callback that runs the toolkit's own loop inside it (as a modal dialog
// does) while other descriptors wait their turn in the same pass.

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "toolkit/event_loop.h"

namespace {

struct Source {
    int fd = -1;
    int calls = 0;
};

void ready(const Source& s)
{
    const uint64_t one = 1;
    ASSERT_EQ(write(s.fd, &one, sizeof one), (ssize_t)sizeof one);
}

void drain(Source& s)
{
    uint64_t n = 0;
    while (read(s.fd, &n, sizeof n) > 0) {
    }
    s.calls++;
}

}  // namespace

// The first of four ready descriptors runs the toolkit's loop, which finds
// twelve more ready and serves the other three as well: the toolkit's own
// pass over the four read on from the list the inner loop had cleared and
// grown (freed memory). Each callback runs once, with something to read.
TEST(EventLoop, ACallbackThatRunsTheToolkitsLoopLeavesThePassItCameFromWhole)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    std::vector<Source> outer(4), inner(12);
    for (auto* group : {&outer, &inner})
        for (Source& s : *group) {
            s.fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
            ASSERT_GE(s.fd, 0);
        }
    for (size_t i = 0; i < outer.size(); i++)
        juce::LinuxEventLoop::registerFdCallback(outer[i].fd, [&outer, &inner, i](int) {
            drain(outer[i]);
            if (i == 0 && outer[0].calls == 1) {
                for (const Source& s : inner)
                    ready(s);
                juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
            }
        });
    for (Source& s : inner)
        juce::LinuxEventLoop::registerFdCallback(s.fd, [&s](int) { drain(s); });
    for (const Source& s : outer)
        ready(s);

    EXPECT_TRUE(toolkit_dispatch_until(200));

    for (auto* group : {&outer, &inner})
        for (Source& s : *group) {
            EXPECT_EQ(s.calls, 1) << s.fd;
            juce::LinuxEventLoop::unregisterFdCallback(s.fd);
            close(s.fd);
        }
}
