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
}  // extern "C"
// ---- the start-up window, the about box, templates and preference editors: built ----
#include "shell/about_box.h"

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
// ---- the font and colour panels: built ----
#include "shell/panels.h"
// ---- the system's scroll-bar preference (look and feel) ----
extern "C" {
// 1 when the system prefers classic scroll bars: always, until the
// platform layer asks the desktop.
long cocoa_utils_getscrollbarpreference(void);
}  // extern "C"
// ---- the name-and-password dialog (application object) ----
extern "C" {
// Asks for a name and a password: no dialogs yet, so always cancelled (0).
long jdialog_getnameandpassword(char* name, char* password);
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
// ---- the text dialog and the dialog switch (application object: testdialog) ----
extern "C" {
// While non-zero, the file and text dialogs return at once as cancelled.
extern long g_kiv_testing_dialogsuppress;
// Shows a text dialog with a prompt and a default text; 1 with the text in
// *text (a sysmem block), 0 when cancelled: always, until dialogs exist.
long jdialog_showtext(const char* prompt, const char* deftext, long flags, char** text);
}  // extern "C"
// ---- the pointer (application object) ----
extern "C" {
// Moves the pointer to x (high 16 bits) and y (low 16 bits); no desktop
// pointer yet, so the last position is kept (movecursor_last).
void movecursor(long packed);
long movecursor_last(void);
}  // extern "C"
