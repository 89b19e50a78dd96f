// pending.h: what the kernel needs of the application shell before it is
// built.
#pragma once

// ---- the system log, alerts, time, keys and the pointer: built ----
#include "platform/input_state.h"
#include "shell/alerts.h"
#include "shell/input_queries.h"
#include "kiv/systime.h"

// ---- the start-up window (scheduler poll) ----
extern "C" {
// Posts to the start-up window; empty in this edition.
void sysabout_post(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // extern "C"

// ---- the calendar (fast path cache dump, database wrapper): built ----
#include "shell/systime_internal.h"
// ---- menus, commands and the menu bar: built ----
#include "shell/menus_internal.h"
// ---- the font panel (main-thread tick) ----
extern "C" {
// The system font panel: never visible yet.
long cocoa_utils_fontpanel_isvisible(void);
}  // extern "C"
// ---- the name-and-password dialog and the version text (application object) ----
extern "C" {
// Asks for a name and a password: no dialogs yet, so always cancelled (0).
long jdialog_getnameandpassword(char* name, char* password);
// Writes the version text ("Version" and the build's version, at most 256
// bytes) into text and returns it.
const char* sysabout_getversion(char* text);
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
// ---- the text dialog and the dialog switch (application object: testdialog) ----
extern "C" {
// While non-zero, the file and text dialogs return at once as cancelled.
extern long g_kiv_testing_dialogsuppress;
// Shows a text dialog with a prompt and a default text; 1 with the text in
// *text (a sysmem block), 0 when cancelled: always, until dialogs exist.
long jdialog_showtext(const char* prompt, const char* deftext, long flags, char** text);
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
