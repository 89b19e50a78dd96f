// container_test_support.h: a tiny object class for the container tests whose
// free method counts frees, so ownership rules show as numbers. Registered
// nowhere: the containers only need objects, not names.
#pragma once

#include <atomic>

#include "kiv/kernel.h"

struct Counted {
    t_object ob;
    long id;
};

inline std::atomic<long>& counted_frees()
{
    static std::atomic<long> n{0};
    return n;
}

inline std::atomic<long>& counted_pings()
{
    static std::atomic<long> n{0};
    return n;
}

inline void* counted_ctor(void) { return nullptr; }

inline void counted_free(Counted*) { counted_frees()++; }

// Adds its word argument to the ping count, so a test sees the words arrive.
inline void* counted_ping(Counted* x, void* amount)
{
    counted_pings() += (long)(intptr_t)amount;
    return x;
}

inline t_class* counted_class()
{
    static t_class* c = [] {
        t_class* k = class_new("container_test_counted", (method)counted_ctor,
                               (method)counted_free, sizeof(Counted), 0L, 0);
        class_addmethod(k, (method)counted_ping, "ping", A_CANT, 0);
        return k;
    }();
    return c;
}

inline Counted* counted_new(long id = 0)
{
    Counted* x = static_cast<Counted*>(object_alloc(counted_class()));
    if (x)
        x->id = id;
    return x;
}

inline long counted_id(void* x) { return static_cast<Counted*>(x)->id; }
