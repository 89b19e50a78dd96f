// pending.cpp: stands in for the loader until it is built: nothing loads.

#include "loader/pending.h"

extern "C" short external_load(const char*, short, t_symbol*) { return -1; }

// ---- creation table ----
extern "C" void* newload(t_symbol*, long, t_atom*) { return nullptr; }

// ---- loader: the no-unlock flag of patchers loaded from protected files ----
#include <atomic>
namespace {
std::atomic<short> s_loader_nounlock{0};
}
extern "C" void loader_setnounlock(short flag) { s_loader_nounlock = flag; }
extern "C" short loader_getnounlock(void) { return s_loader_nounlock; }

// ---- loader: the state of an outermost patcher load ----
#include <atomic>

namespace {
std::atomic<long> s_loader_hide{0};
std::atomic<long> s_loader_underway{0};
}  // namespace

extern "C" void loader_sethide(long hide) { s_loader_hide = hide; }

extern "C" long loader_loadunderway(void) { return s_loader_underway; }

extern "C" void loader_setloadunderway(long underway) { s_loader_underway = underway; }

// ---- collectives: loading a collective's contents and copying its assets ----
extern "C" void xpcoll_load(t_xpcoll*, short, t_atom*) {}

extern "C" void xpcoll_copyassets(t_xpcoll*) {}
