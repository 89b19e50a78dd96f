// kiv_application_state.h: what the application class keeps for the rest of
// the system, without the toolkit's headers.
#pragma once

extern "C" {

// True on systems too old to hand over the command line (never on Linux).
extern bool g_kivapp_nocmdline;
// The command-line arguments joined by single blanks (UTF-8, from
// sysmem_newptr, kept for the life of the process); null when empty. The
// remote-object server looks for "/sms " in it.
extern char* g_kivapp_commandline;

// Sends `run` to the object bound to "kivapplication" (a nested event loop)
// and `quit` with 0 (ending the innermost one); nothing when none is bound.
void kivapplication_sendrun(void);
void kivapplication_sendquit(void);

}  // extern "C"
