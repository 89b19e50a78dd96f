// pending.cpp: stands in for the loader until it is built: nothing loads.

#include "loader/pending.h"


// ---- loader: the state of an outermost patcher load ----
#include <atomic>

namespace {
std::atomic<long> s_loader_hide{0};
}  // namespace

extern "C" void loader_sethide(long hide) { s_loader_hide = hide; }


