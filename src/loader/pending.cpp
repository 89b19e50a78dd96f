// pending.cpp: stands in for the parts of the loader that land later.

#include "loader/pending.h"


// ---- loader: the state of an outermost patcher load ----
#include <atomic>

namespace {
std::atomic<long> s_loader_hide{0};
}  // namespace

extern "C" void loader_sethide(long hide) { s_loader_hide = hide; }


