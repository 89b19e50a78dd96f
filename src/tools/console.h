// console.h: the console window and the finding of objects in their
// patchers, as the rest of the system calls them.
#pragma once

#include "kiv/base.h"
#include "kiv/post.h"

extern "C" {

// The console, made on first use (lines posted before then enter it now).
t_object* jkivwindow_getinstance(void);
// Shows the console window and brings it to the front.
void jkivwindow_show(void);
// A further view of a console patcher, for a drawer; the holder goes to the
// view.
t_object* jkivwindow_makeview(t_symbol* holder);
// At quit: keeps the column layout and frees the console.
void jkivwindow_shutdown(void);
// The console's table client (kivviewer), or null before the console.
t_object* jkivwindow_getviewer(void);
// Defines the console's rectangle and font preferences once the
// application object exists; class set-up calls it.
void jkivwindow_definepreferences(void);

// Tints the objects' boxes in an open view of the first one's patcher;
// nothing without one.
void object_show_ifvisible(long count, t_object** objects, t_atom* data);
// Sends the view "tinge" for at most 256 of the objects.
void object_tinge(t_object* view, long count, t_object** objects, t_atom* data);

// Called as any object is freed: lines and rows that name it forget it.
void console_forgetobject(t_object* obj);

}  // extern "C"
