// kept_classes.h: classes a test makes for itself and never registers live
// for the whole run, as the system's own classes do. Held here they stay
// reachable, so the leak check at exit does not count them as lost.
#pragma once

#include <mutex>
#include <vector>

#include "kiv/classes.h"

inline t_class* test_keepclass(t_class* c)
{
    // Never destroyed: the check runs after static destructors.
    static auto& kept = *new std::vector<t_class*>;
    static std::mutex lock;
    if (c) {
        std::lock_guard<std::mutex> hold(lock);
        kept.push_back(c);
    }
    return c;
}
