// timer_looks.h: the looks the tests' watchers put on a timer, counted, so a
// test process lets the last of them run before it ends: a look still
// waiting on its timer at exit is memory nobody frees.
#pragma once

#include <atomic>
#include <functional>

#include <juce_events/juce_events.h>

#include "toolkit/event_loop.h"

inline std::atomic<int>& timer_looks_pending()
{
    static std::atomic<int> n{0};
    return n;
}

// Set while the process ends: a look then runs nothing, so none sets another.
inline std::atomic<bool>& timer_looks_ending()
{
    static std::atomic<bool> ending{false};
    return ending;
}

// Runs `look` on the message thread `ms` milliseconds on. A timer's message
// rather than one posted straight back: the message queue runs every message
// posted while it runs before it returns, so a watch that posted its next
// look would keep it from ever returning, starving the display's events and
// the modal loop the watch waits for.
inline void timer_look(int ms, std::function<void()> look)
{
    timer_looks_pending()++;
    juce::Timer::callAfterDelay(ms, [look] {
        if (!timer_looks_ending())
            look();
        timer_looks_pending()--;
    });
}

// Lets the looks still waiting run out, for two seconds at the most.
inline void timer_looks_drain()
{
    timer_looks_ending() = true;
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    for (int i = 0; mm && i < 200 && timer_looks_pending() > 0; i++)
        toolkit_dispatch_until(10);
}
