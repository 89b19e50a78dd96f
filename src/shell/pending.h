// pending.h: what the kernel needs of the application shell before it is
// built.
#pragma once

// ---- the system log, alerts, time, keys and the pointer: built ----
#include "platform/input_state.h"
#include "shell/alerts.h"
#include "shell/input_queries.h"
#include "kiv/systime.h"

// ---- the start-up window, the about box, templates and preference editors: built ----
#include "shell/about_box.h"

// ---- the calendar (fast path cache dump, database wrapper): built ----
#include "shell/systime_internal.h"
// ---- menus, commands and the menu bar: built ----
#include "shell/menus_internal.h"
// ---- the font and colour panels: built ----
#include "shell/panels.h"
// ---- the system's scroll-bar preference (look and feel) ----
extern "C" {
// 1 when the system prefers classic scroll bars: always, until the
// platform layer asks the desktop.
long cocoa_utils_getscrollbarpreference(void);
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
// ---- the name-and-password dialog (application object) ----
extern "C" {
// Asks for a name and a password: no dialogs yet, so always cancelled (0).
long jdialog_getnameandpassword(char* name, char* password);
}  // extern "C"
// ---- the text dialog and the dialog switch (application object: testdialog) ----
extern "C" {
// While non-zero, the file and text dialogs return at once as cancelled.
extern long g_kiv_testing_dialogsuppress;
// Shows a text dialog with a prompt and a default text; 1 with the text in
// *text (a sysmem block), 0 when cancelled: always, until dialogs exist.
long jdialog_showtext(const char* prompt, const char* deftext, long flags, char** text);
}  // extern "C"
