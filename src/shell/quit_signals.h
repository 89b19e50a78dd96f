// quit_signals.h: the system's quit request on Linux. SIGTERM, SIGINT and
// SIGHUP ask the application to quit the way the menu's Quit does; a second
// one while that quit runs ends the process at once. SIGPIPE is ignored.
#pragma once

extern "C" {

// First thing in the process, before the toolkit starts: notes which of the
// three signals the launcher left ignored (nohup, a background job of a
// shell), so they stay ignored, and ignores SIGPIPE.
void quitsignals_note(void);

// Catches the three signals from now on and has the toolkit's message loop
// call `onquit` on its own thread once per request. Called after the
// toolkit's message manager exists: it installs a SIGINT handler of its own
// when it is made, which this one replaces.
void quitsignals_install(void (*onquit)(void));

// The quit a signal asked for was refused (a question answered Cancel): the
// next signal asks again instead of ending the process.
void quitsignals_rearm(void);

// The message loop has ended: nothing reads the requests any more. The
// handlers stay, so a signal during the shutdown still counts as the first.
void quitsignals_stop(void);

// Takes the requests that arrived since the last call: true when there was
// one. The message loop's reader calls it; so can a test.
bool quitsignals_take(void);

}  // extern "C"
