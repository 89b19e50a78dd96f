// wiretap.h: watchpoints on patch cords, as the cords, the debugger and the
// Watchpoints window use them.
#pragma once

#include "kiv/base.h"

extern "C" {

// Registers "wiretap" and "history" and frees every number.
void wiretap_initclass(void);
// A watchpoint on the connection from the outlet to the inlet, numbered as
// asked when that number is free (1 ... 1,000), else the lowest free one
// (0 when none is).
t_object* wiretap_new(void* outlet, t_object* src, t_object* dst, void* inlet, t_object* patcher,
                      t_object* line, long id, long flags);
// Takes its monitor off the connection; the cord calls it before freeing.
void wiretap_remove(t_object* wiretap);
// The number of watchpoints.
long wiretap_count(void);
// Tells every watchpoint's cord to redraw.
void wiretap_redraw(void);
// The messages seen since it was made or last reset, and the reset.
long wiretap_getcount(t_object* wiretap);
void wiretap_resetcount(t_object* wiretap);
// Keeps the history of atoms, or not; empties it.
void wiretap_sethistory(t_object* wiretap, long keep);
void wiretap_clearhistory(t_object* wiretap);
// The atoms before the newest, newest first, at most three, as text of at
// most 256 bytes; empty with one atom or none.
void wiretap_recenthistory(t_object* wiretap, char* text, long size);
// The whole history, oldest first, in a new text editor window.
void wiretap_openhistory(t_object* wiretap);
// The atoms the history holds.
long wiretap_historysize(t_object* wiretap);
// The watchpoint at that place of the list, by number; null past its end.
t_object* wiretap_getindex(long index);

// ---- the Watchpoints window ----
// Registers "tapdisplay", "tapviewer" and "tapcontroller" and publishes
// tapcontroller_show on the symbol "tapcontroller_show".
void tapwindow_initclass(void);
// Defines the window's rectangle preference once the application object
// exists; class set-up calls it.
void tapwindow_definepreferences(void);
// Opens the Watchpoints window, making it when there is none.
void tapcontroller_show(void);
// Gives the newest table a row for a new watchpoint.
void tapwindow_addwatchpoint(t_object* wiretap);
// The window's table box and patcher, or null without a window.
t_object* tapcontroller_getviewer(void);
t_object* tapcontroller_getpatcher(void);

}  // extern "C"
