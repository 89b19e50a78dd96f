// pending.cpp: stands in for the application shell until it is built.

#include "shell/pending.h"

#include "kiv/kernel.h"

// ---- the start-up window (scheduler poll) ----
extern "C" void sysabout_post(const char*, ...) {}

// ---- the font panel (main-thread tick) ----
extern "C" long cocoa_utils_fontpanel_isvisible(void) { return 0; }

// ---- the name-and-password dialog and the version text (application object) ----
#include <cstdio>

#include "kiv_build_settings.h"

extern "C" long jdialog_getnameandpassword(char*, char*) { return 0; }

extern "C" const char* sysabout_getversion(char* text)
{
    if (text)
        snprintf(text, 256, "Version %s", KIV_VERSION_TEXT);
    return text;
}

// ---- the text dialog and the dialog switch (application object: testdialog) ----
long g_kiv_testing_dialogsuppress = 0;
extern "C" long jdialog_showtext(const char*, const char*, long, char** text)
{
    if (text)
        *text = nullptr;
    return 0;
}

// ---- the about box, templates and preference editors (menu commands) ----
extern "C" void* sysabout_show(long) { return nullptr; }
extern "C" void templates_enumerate(struct object*, struct object*) {}
extern "C" void prefeditors_enumerate(struct object*, struct object*) {}
extern "C" void prefeditors_fromcmd(t_atom_long) {}
