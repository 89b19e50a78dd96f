// pending.cpp: stands in for the patcher model until it is built. No object is
// in a patcher yet.

#include "patcher/pending.h"

#include "kiv/post.h"

extern "C" t_object* jbox_get_patcher(t_object* box) { return nullptr; }

extern "C" t_object* jbox_get_object(t_object* box) { return nullptr; }

extern "C" void jpatcher_error_obtrusive(t_object* patcher, t_object* obj, const char* text)
{
    object_error(obj, "%s", text);
}

// ---- creation table ----
extern "C" void* comlet_new(t_symbol*, long, t_atom*) { return nullptr; }

// ---- watchpoints on patch cords (message-stack debugger) ----
extern "C" long wiretap_get_id(t_object*) { return 0; }

// ---- patcher: top patcher, outlets-disabled flag, in-patcher errors with an owner (sending through outlets) ----
#include <mutex>
#include <unordered_map>

namespace {
// No patcher record yet to hold the byte: kept beside it, keyed by patcher.
std::mutex s_outletsdisabled_mutex;
std::unordered_map<t_object*, char>& outletsdisabled_table()
{
    static std::unordered_map<t_object*, char> table;
    return table;
}
}  // namespace

extern "C" t_object* jpatcher_get_toppatcher(t_object* patcher) { return patcher; }

extern "C" char jpatcher_get_outletsdisabled(t_object* patcher)
{
    std::lock_guard<std::mutex> lock(s_outletsdisabled_mutex);
    auto it = outletsdisabled_table().find(patcher);
    return it == outletsdisabled_table().end() ? 0 : it->second;
}

extern "C" void jpatcher_set_outletsdisabled(t_object* patcher, char flag)
{
    std::lock_guard<std::mutex> lock(s_outletsdisabled_mutex);
    if (flag)
        outletsdisabled_table()[patcher] = flag;
    else
        outletsdisabled_table().erase(patcher);
}

extern "C" void jpatcher_error_obtrusive_owner(t_object*, t_object* obj, const char* text,
                                               t_object*, long, const char*, const char*,
                                               t_symbol*)
{
    object_error(obj, "%s", text);
}

// ---- the patcher's file formats (start-up) ----
// The application object that would pass the "fileformat" message on is not
// built yet, so the format goes to the registry directly.
#include "kiv/fileformats.h"
#include "kiv/symbols.h"

extern "C" void jpatcher_registerfileformats(void)
{
    fileformat_add(gensym(".json"), gensym("JSON"), 0, nullptr, gensym(""));
}
