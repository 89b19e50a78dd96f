// app_services.h: the application layer's small services: patcher walks,
// string resources, the debugging and tracing switches, the shortcut table,
// the update checker and the object debugging recorder.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

#include "kiv/kernel.h"

extern "C" {

// ---- patcher walks ----
// True (1) when the object's class is "jpatcher", "bpatcher" or "newobj".
short ispatcher(void* x);
short isbpatcher(void* x);
short isnewex(void* x);
// Subpatcher number *index of x, adding 1 to *index; null when there is none.
t_object* object_subpatcher(t_object* x, long* index, void* arg);
typedef long (*t_patcher_eachdo_fn)(t_object* patcher, void* arg);
// Calls fn with every patcher of the running system, once each, until it
// answers non-zero.
void patcher_eachdo(t_patcher_eachdo_fn fn, void* arg);
// -1 when the object box understands the selector, else 0.
long newex_knows(t_object* x, t_symbol* selector);
// "#N vpatcher left top right bottom": the patcher prepared in "#PO", or a
// new "jpatcher" with the rectangle as floats, then 1 and 0.
void* vpatcher_new(long left, long top, long right, long bottom);
void helpstring(void);
// Tests walk and make their own classes in place of "jpatcher" and "jwind"
// (null: those again).
void patcher_walk_setclasses(const char* patcherclass, const char* windowclass);

// ---- string resources ----
// Copies string number `number` (from 1; 0 also gives the first) of the
// resource list into out (256 bytes); -1 and an empty text without one.
long sysres_getstring(short resource_id, long number, char* out);
// A list: a 16-bit count, then that many strings of one length byte each.
long sysres_copyindex(const unsigned char* list, long index, char* out);
void sysres_addstring(const unsigned char* list, t_symbol* name);

// ---- debugging and tracing ----
// The "debug" message's switch; the kernel posts more while it is set.
extern short g_kiv_debug;
long kiv_debugsetting(void);
// Read by posting threads and painting while the main thread switches them.
extern std::atomic<bool> g_kiv_trace;
extern std::atomic<bool> g_kiv_tracewait;
// Message tracing on (non-zero) or off; see the overdrive lock it takes.
void trace_enable(short state);
// The debugger's end of an auto-continue, once the message stack has
// emptied: tracing goes off as trace_enable(0) would have turned it off.
void trace_autocontinue_ended(void);

// ---- the shortcut table ----
// Adds an entry (the first atom and the others as text) with two atoms or
// more.
void kiv_shortcut_add(long ac, t_atom* av);
long kiv_shortcut_count(void);
// The text of entry i; null past the end.
t_symbol* kiv_shortcut_text(long i);

// ---- the update checker: never checks anything ----
void kivupdatechecker_init(void);
void kivupdatechecker_startcheck(void* x);
void* kivupdatechecker_new(void);

// ---- object debugging ----
typedef struct _kivdebug {
    t_object d_ob;
    char enabledebug;
} t_kivdebug;
void kivdebug_initclass(void);
t_kivdebug* kivdebug_new(void);
void kivdebug_makeinstance(void);
long kivdebug_isenabled(void);
long kivdebug_setatoms(t_symbol* name, long ac, t_atom* av);
long kivdebug_setparse(t_symbol* name, const char* text);
long kivdebug_setformat(t_symbol* name, const char* fmt, ...);
// The instance, null before the first is made.
t_kivdebug* kivdebug_getinstance(void);

}  // extern "C"
