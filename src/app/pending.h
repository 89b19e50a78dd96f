// pending.h: the application's settings and resources that the kernel reads,
// until the application object is built.
#pragma once

#include <atomic>

extern "C" {

// Copies string number n of a resource's string list into out (256 bytes).
long sysres_getstring(short resource_id, long number, char* out);
// The application's debug setting.
long kiv_debugsetting(void);
// The start-up setting that shows the console at start-up.
long kiv_showconsoleatstartup(void);
// Non-zero when the object is an object box of the old kind.
long isnewex(void* x);

}  // extern "C"

// ---- the application object and its settings: built ----
#include "app/kiv_internal.h"

// ---- creation table ----
extern "C" {
// The old-format patcher of old patcher text; null while there is none.
void* vpatcher_new(long x, long y, long width, long height);
}  // extern "C"

// ---- quitting and the overdrive lock (message-stack debugger) ----
// Set when the application has begun to quit.
extern std::atomic<char> g_kiv_quitting;

// ---- the application's version word (compatibility entry points) ----
extern "C" {
// The 16-bit version word set at start-up.
unsigned short kiv_getversionword(void);
}  // extern "C"

// ---- the overdrive flag and "disableschedstop" (scheduler poll) ----
// Overdrive: the scheduler polls on the timer thread. The takeover record
// holds its address, so it stays a byte-sized flag.
extern std::atomic<char> g_kiv_overdrive;
// The preference that keeps Command-period from stopping the scheduler.
extern std::atomic<char> g_kiv_disableschedstop;

// ---- object debugging and Object Defaults (dictionary) ----
extern "C" {
// Records the values under the name when object debugging is on; 0.
long kivdebug_setformat(struct symbol* name, const char* fmt, ...);
}  // extern "C"

// ---- the file layer's settings: aliases, standalone mode, preferences resource file ----
// The preferences resource-file number, whose address the file layer publishes.
extern short g_kiv_prefresfile;
extern "C" {
// True when the application runs from its own collective: never, until collectives exist.
short single_check(void);
void kiv_setstandalone(short flag);
short kiv_getstandalone(void);
}  // extern "C"

// ---- the "cantclosetoplevelpatchers" option (collectives) ----
extern "C" {
// The option set by the `;kiv` option message: off until the application
// object reads options.
long kiv_getcantclosetoplevelpatchers(void);
}  // extern "C"

// ---- the "noloadbangdisable" option (loadbang objects) ----
extern "C" {
// The option set by the `;kiv` option message: off until the application
// object reads options.
long kiv_getnoloadbangdisable(void);
}  // extern "C"
// ---- start-up and shutdown steps (start-up sequence) ----
struct symbol;
extern "C" {
// The version word stays as the compatibility entry points give it.
void get_kivversion(void);
// Start-up folders are not loaded yet.
void startup_load(const char* foldername);
void startup_load_from_packages(const char* foldername);
// The update checker never checks anything.
void kivupdatechecker_init(void);
// Standalone collectives: none open yet.
void single_open(void);
long single_checkappforfiles(void);
}  // extern "C"
// ---- preferences, Object Defaults, prototypes, translation and Extras: built ----
#include "app/prefs_internal.h"
