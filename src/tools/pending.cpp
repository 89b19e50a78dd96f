// pending.cpp: stands in for the tool windows not built yet.

#include "tools/pending.h"

#include <algorithm>
#include <atomic>

#include "kiv/classes.h"
#include "kiv/dispatch.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

// ---- File Preferences (start-up sequence) ----
extern "C" void filepreferences_initclass(void) {}

// ---- the File Preferences window's row list (search-path rows) ----
// No window yet, so there is no list to refresh; the calls are counted so
// that callers can be held to when they ask.
namespace {
std::atomic<long> s_filepreferences_updates{0};
}  // namespace

extern "C" void filepreferences_update(void) { s_filepreferences_updates++; }

extern "C" long filepreferences_updatecount(void) { return s_filepreferences_updates.load(); }
