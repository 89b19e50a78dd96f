// kept_classes.h: classes a test makes for itself and never registers live
// for the whole run, as the system's own classes do. Held here they stay
// reachable, so the leak check at exit does not count them as lost.
#pragma once

#include <mutex>
#include <vector>

#include "kiv/classes.h"
#include "kiv/symbols.h"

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

// A "nobox" class of the given instance size with one method and no
// constructor of its own, for tests that make their instances with
// object_alloc.
inline t_class* test_nobox_class(const char* name, long size, method m, const char* selector,
                                 short argtype)
{
    t_class* k = class_new(name, nullptr, nullptr, size, nullptr, 0);
    class_addmethod(k, m, selector, argtype, 0);
    class_register(gensym("nobox"), k);
    return k;
}
