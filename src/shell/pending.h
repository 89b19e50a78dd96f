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
// ---- start-up steps and the first tick's menu bar (start-up sequence, main-thread tick) ----
extern "C" {
// The legacy menu hook and the interface definition file: nothing yet.
void sysmenu_init(void);
void interface_init(void);
// Installs the menu-bar model: there is none yet, so it only counts its
// calls (jmenu_startup_count), which shows the tick installs it once.
void jmenu_startup(void);
long jmenu_startup_count(void);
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
// ---- window activation, the welcome screen and explained alerts (application class, quitting) ----
extern "C" {
// Cancels the pending welcome screen; none is shown yet, so it only counts
// (kiv_cancelwelcome_count).
void kiv_cancelwelcome(void);
long kiv_cancelwelcome_count(void);
// An alert with an explanation and up to three buttons; until windows exist
// the message and the explanation go to the system log and the first button
// answers (1). 0 without a message.
short advise_explain(const char* message, const char* explanation, const char* first,
                     const char* second, const char* third);
}  // extern "C"
// ---- enumerated menu items (recent files and projects) ----
extern "C" {
// Removes a command's enumerated items from the menu (from every menu when
// menu is null): no menus exist yet, so there is nothing to remove.
void jmenu_clearenums(struct object* menu, struct object* command);
// Appends an enumerated item of the command to the menu and answers its new
// item ID. No menus exist yet: it only counts the items it was given
// (jmenu_addenum_count) and answers a fresh ID each time.
long long jmenu_addenum(struct object* menu, struct object* command, const char* text);
long jmenu_addenum_count(void);
}  // extern "C"

// ---- the menu model's window target and menu-bar reports (window objects) ----
extern "C" {
// Forgets the window object as the target of menu commands: no menu model
// yet, so nothing holds it.
void jmenu_cleartargetwind(struct object* wind);
// Reports a chosen window-menu item's position to the menu bar: none yet.
void interface_menubar_process(long item);
}  // extern "C"
// ---- commands and menus (editing controller, clipboard) ----
extern "C" {
// The command or the menu registered under the name: the menu and command
// model is not built yet, so none.
struct object* jcommand_lookup(struct symbol* name);
struct object* jmenu_lookup(struct symbol* name);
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
// ---- folder menus: the walk, the filter and the item table (Extras, prototypes) ----
struct _hashtab;
extern "C" {
// Fills the command's items from a folder. flags: 1 subfolders too, 2 strip
// the suffix, 4 append "...", 8 keep the items already there. selector:
// typelist_make flags, 0 for every entry. The filter (type, name, path)
// skips an entry by answering non-zero. With a table, each item's file is
// stored under its identifier. No menus exist yet: the items are counted
// by jmenu_addenum.
void jmenu_enumerate_path(struct object* menu, struct object* cmd, short path, long flags,
                          method filter, long selector, struct _hashtab* table);
long jmenu_enumerate_getfile(struct _hashtab* table, long long id, t_fourcc* type, char* name,
                             short* path, long* data);
long jmenu_enumerate_getfilebyname(struct _hashtab* table, t_symbol* name, t_fourcc* type,
                                   char* filename, short* path, long* data);
// The text of the item last added with that identifier, for tests of the
// walk while no menus exist; null when none.
const char* jmenu_enumerate_itemtext(long long id);
}  // extern "C"
// ---- check marks of menu commands (application object: tracing) ----
extern "C" {
// Sets the check mark of the command named; there is no menu model yet, so
// it is only remembered (jmenu_command_getstate).
void jmenu_command_setstate(struct symbol* command, long state);
long jmenu_command_getstate(struct symbol* command);
}  // extern "C"
// ---- the text dialog and the dialog switch (application object: testdialog) ----
extern "C" {
// While non-zero, the file and text dialogs return at once as cancelled.
extern long g_kiv_testing_dialogsuppress;
// Shows a text dialog with a prompt and a default text; 1 with the text in
// *text (a sysmem block), 0 when cancelled: always, until dialogs exist.
long jdialog_showtext(const char* prompt, const char* deftext, long flags, char** text);
}  // extern "C"
// ---- the pointer, the menu bar, redrawing and the edit menu (application object) ----
extern "C" {
// Moves the pointer to x (high 16 bits) and y (low 16 bits); no desktop
// pointer yet, so the last position is kept (movecursor_last).
void movecursor(long packed);
long movecursor_last(void);
// Shows (1) or hides (0) the menu bar and the dock; only kept
// (cocoa_utils_menubarshown).
void cocoa_utils_showmenubar(long show);
long cocoa_utils_menubarshown(void);
// Redraws every window; there are none to redraw yet, so it only counts
// (kiv_refreshall_count).
void kiv_refreshall(void);
long kiv_refreshall_count(void);
// Posts the toolkit's menu state; there is no native menu yet.
void cocoa_utils_editmenustatus(void);
}  // extern "C"
