// pending.cpp: stands in for the patcher model until it is built. No object is
// in a patcher yet.

#include "patcher/pending.h"

#include "kiv/post.h"

extern "C" void jpatcher_error_obtrusive(t_object* patcher, t_object* obj, const char* text)
{
    object_error(obj, "%s", text);
}

// ---- patcher: in-patcher errors with an owner (sending through outlets) ----
// Without a view nothing dismisses the error, so its owner waits for good;
// it is held here as a shown error would hold it.
#include <mutex>
#include <vector>

extern "C" void jpatcher_error_obtrusive_owner(t_object*, t_object* obj, const char* text,
                                               t_object* owner, long, const char*, const char*,
                                               t_symbol*)
{
    static auto& shown = *new std::vector<t_object*>;
    static std::mutex lock;
    if (owner) {
        std::lock_guard<std::mutex> hold(lock);
        shown.push_back(owner);
    }
    object_error(obj, "%s", text);
}
