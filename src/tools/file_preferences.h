// file_preferences.h: the File Preferences window: the numbered slots of a
// search path as a table, edited in place, for the application's search
// path or for an owner's slots.
#pragma once

#include "kiv/kernel.h"

extern "C" {

// Registers the window's controller and table box classes.
void filepreferences_initclass(void);
// Shows the application's window, making its controller on first use.
void filepreferences_show(void);
// Builds the controller's window on first use, shows it and refreshes its rows.
void filepreferences_doshow(t_object* controller);
// Refreshes the application's window's rows when it is built.
void filepreferences_update(void);
// A controller for an owner's slots (null for the application's).
t_object* filepreferences_new(t_object* owner);
// Frees the application's controller.
void filepreferences_shutdown(void);
// The application's controller, or null before it is made.
t_object* filepreferences_getinstance(void);
// The table box of a controller's window, or null while it has none.
t_object* filepreferences_getviewer(t_object* controller);

}  // extern "C"
