// next_unique_name.h: makes symbol_unique answer, next, a name the test
// knows, so a test can have that name taken before a maker asks for one.
#pragma once

#include <vector>

#include "kiv/kernel.h"

// Releases 10,001 names (registering an object under each and freeing it),
// takes back the oldest ones (other tests' first, then the first of these),
// and releases one more, so the second of these is the next answer. Null
// when the pool did not give the first one back.
inline t_symbol* next_unique_name()
{
    const int released = 10001;
    auto release = [](t_symbol* name) {
        t_object* o = (t_object*)linklist_new();
        object_register(gensym("nobox"), name, o);
        object_free(o);
    };
    std::vector<t_symbol*> order;
    for (int i = 0; i < released; i++)
        order.push_back(symbol_unique());
    for (t_symbol* name : order)
        release(name);
    bool found = false;
    for (int i = 0; i < 2 * released && !found; i++)
        found = symbol_unique() == order[0];
    if (!found)
        return nullptr;
    release(symbol_unique());
    return order[1];
}
