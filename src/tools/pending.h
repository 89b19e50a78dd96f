// pending.h: what the system needs of the tool windows not built yet.
#pragma once

#include "kiv/base.h"

#include "tools/clue.h"
#include "tools/console.h"
#include "tools/jed.h"
#include "tools/wiretap.h"

// ---- File Preferences (start-up sequence) ----
extern "C" {
// The File Preferences window classes: none yet.
void filepreferences_initclass(void);
}  // extern "C"
// ---- the File Preferences window's row list (search-path rows) ----
extern "C" {
// Refreshes the window's list of search-path rows when it is open; there is
// no window yet, so it only counts the call.
void filepreferences_update(void);
// How often filepreferences_update has been called in this process.
long filepreferences_updatecount(void);
}  // extern "C"
