// pending.h: what the kernel needs of the application shell before it is
// built.
#pragma once

extern "C" {

// Writes a text to the system log as one entry.
void cocoa_utils_outputdebugstring(const char* text);

}  // extern "C"

// ---- alerts ----
extern "C" {
// Shows the text in an alert; until windows exist it goes to the system log.
void ouchstring(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // extern "C"

// ---- application class: the millisecond counter (message-stack debugger) ----
extern "C" {
// The system millisecond counter (32-bit, wraps).
unsigned long systime_ms(void);
}  // extern "C"

// ---- Command-period and the start-up window (scheduler poll) ----
extern "C" {
// Non-zero when the Command and period keys are held; no keyboard yet.
short CmdPeriodDown(void);
// Posts to the start-up window; empty in this edition.
void sysabout_post(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // extern "C"

// ---- the calendar (fast path cache dump, database wrapper): built ----
#include "shell/systime_internal.h"
// ---- the tick count (random seeding) (builtins: random) ----
extern "C" {
// The system tick count in sixtieths of a second, strictly increasing
// between calls; counted from the monotonic clock until the shell has one.
long UniqueTickCount(void);
}  // extern "C"
// ---- menus, commands and the menu bar: built ----
#include "shell/menus_internal.h"
// ---- the font panel (main-thread tick) ----
extern "C" {
// The system font panel: never visible yet.
long cocoa_utils_fontpanel_isvisible(void);
}  // extern "C"
// ---- the name-and-password dialog and the version text (application object) ----
extern "C" {
// Writes the version text ("Version" and the build's version, at most 256
// bytes) into text and returns it.
const char* sysabout_getversion(char* text);
}  // extern "C"
// ---- window activation, the welcome screen and explained alerts (application class, quitting) ----
extern "C" {
// An alert with an explanation and up to three buttons; until windows exist
// the message and the explanation go to the system log and the first button
// answers (1). 0 without a message.
short advise_explain(const char* message, const char* explanation, const char* first,
                     const char* second, const char* third);
}  // extern "C"
// ---- the preferred language and language names (translation) ----
extern "C" {
// The user's first preferred language from the locale variables (LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG; "en" for C and POSIX) and its English name;
// both new blocks the caller frees with sysmem_freeptr.
void cocoa_utils_getpreferredlanguage(char** code, char** name);
// The name of a language code, a new block; null when the code is unknown.
void cocoa_utils_getnameforlanguagecode(const char* code, char** name);
}  // extern "C"
// ---- the dialogs and the dialog switch: built ----
#include "shell/jdialog.h"
// ---- the pointer (application object) ----
extern "C" {
// Moves the pointer to x (high 16 bits) and y (low 16 bits); no desktop
// pointer yet, so the last position is kept (movecursor_last).
void movecursor(long packed);
long movecursor_last(void);
}  // extern "C"
// ---- the about box, templates and preference editors (menu commands) ----
extern "C" {
// The about box: not built yet, so nothing shows (null).
void* sysabout_show(long show);
// The template and preference-editor menus: no such folders in this
// edition yet, so they stay empty; choosing does nothing.
void templates_enumerate(struct object* command, struct object* menu);
void prefeditors_enumerate(struct object* command, struct object* menu);
void prefeditors_fromcmd(t_atom_long id);
}  // extern "C"
