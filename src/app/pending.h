// pending.h: the application's settings and resources that the kernel reads,
// until the application object is built.
#pragma once

#include <atomic>

extern "C" {

// The start-up setting that shows the console at start-up.
long kiv_showconsoleatstartup(void);

}  // extern "C"

// ---- the application object and its settings: built ----
#include "app/kiv_internal.h"
// ---- standalone mode, start-up folders, the version word, patcher walks,
// string resources, tracing and object debugging: built ----
#include "app/app_services.h"
#include "app/standalone.h"

// ---- quitting and the overdrive lock (message-stack debugger) ----
// Set when the application has begun to quit.
extern std::atomic<char> g_kiv_quitting;

// ---- the overdrive flag and "disableschedstop" (scheduler poll) ----
// Overdrive: the scheduler polls on the timer thread. The takeover record
// holds its address, so it stays a byte-sized flag.
extern std::atomic<char> g_kiv_overdrive;
// The preference that keeps Command-period from stopping the scheduler.
extern std::atomic<char> g_kiv_disableschedstop;

// ---- the file layer's settings: aliases, standalone mode, preferences resource file ----
// The preferences resource-file number, whose address the file layer publishes.
extern short g_kiv_prefresfile;
extern "C" {
void kiv_setstandalone(short flag);
short kiv_getstandalone(void);
}  // extern "C"

// ---- the "cantclosetoplevelpatchers" and "noloadbangdisable" options: built ----
#include "shell/menu_options.h"
// ---- preferences, Object Defaults, prototypes, translation and Extras: built ----
#include "app/prefs_internal.h"
