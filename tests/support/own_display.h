// own_display.h: a display of the process's own for tests that show real
// windows: an Xvfb whose number the server picks itself (-displayfd, so
// tests started side by side never take the same one) with openbox on it.
// Both go with the process, however it ends.
#pragma once

#include <sys/types.h>

// Starts the server and the manager, sets DISPLAY, waits until the manager
// frames windows and parks the pointer in the far corner; false when either
// cannot be had.
bool own_display_start();
// Ends the manager and the server.
void own_display_stop();
// The window manager's process, or 0.
pid_t own_display_manager();
