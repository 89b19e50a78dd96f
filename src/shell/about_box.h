// about_box.h: the about box, the start-up window's posts, the version
// text, and the template and preference-editor menus.
#pragma once

#include "kiv/base.h"

extern "C" {

// Shows the about box, building its patcher when there is none; the about
// object.
void* sysabout_show(long show);
// The version text: "Beta Version <build version>" (at most 256 bytes).
const char* sysabout_getversion(char* text);
// Start-up reports: this edition has no start-up window, so nothing shows.
void sysabout_post(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The about object (null before the first showing) and its patcher (null
// after it was freed).
t_object* sysabout_get(void);
t_object* sysabout_getpatcher(void);

// The template and preference-editor menus: filled from their folders; a
// chosen editor opens once.
void templates_enumerate(struct object* command, struct object* menu);
void prefeditors_enumerate(struct object* command, struct object* menu);
void prefeditors_fromcmd(t_atom_long id);
// The template folders, in place of the package layer's list (tests);
// `filled` as if the menu had been filled once, so they are not watched.
void templates_setfolders(long count, const short* folders, long filled);
// The preference-editor folder, found by name on first use unless set
// (tests).
void prefeditors_setfolder(short path);

}  // extern "C"
