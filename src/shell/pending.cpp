// pending.cpp: stands in for the application shell until it is built.

#include "shell/pending.h"

#include "kiv/kernel.h"

// ---- the system's scroll-bar preference (look and feel) ----
// Linux desktops differ and JUCE asks none of them: classic bars.
extern "C" long cocoa_utils_getscrollbarpreference(void) { return 1; }

// ---- the name-and-password dialog (application object) ----
extern "C" long jdialog_getnameandpassword(char*, char*) { return 0; }

// ---- the text dialog and the dialog switch (application object: testdialog) ----
long g_kiv_testing_dialogsuppress = 0;
extern "C" long jdialog_showtext(const char*, const char*, long, char** text)
{
    if (text)
        *text = nullptr;
    return 0;
}
