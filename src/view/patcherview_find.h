// patcherview_find.h: find in a patcher, the view's side.
#pragma once

#include "view/patcherview.h"

extern "C" {

void patcherview_addfindmessages(t_class* c);
// Shows the bar for the view, or hands it to the locked view's `findmaster`.
void patcherview_find(t_patcherview* x);
// The view became active: a bar shown in its window searches it now.
void patcherview_findactivated(t_patcherview* x);
// The second result label was clicked at the screen point: goes to the
// subpatcher with matches, chosen from a menu when there are several.
void patcherview_findresults2clicked(t_patcherview* x, double sx, double sy);
// Drops the view's search results and bar state with the view.
void patcherview_findfree(t_patcherview* x);
void patcherview_setfindtext(t_patcherview* x, const char* text);
void patcherview_setfindresult1text(t_patcherview* x, const char* text);
void patcherview_setfindresult2text(t_patcherview* x, const char* text);
void patcherview_setfindenablement(t_patcherview* x, long on);

// What the bar shows, for the window frame and tests.
typedef struct _findbar_state {
    bool visible, selectall, enabled;
    t_object* master;
    const char* result1;
    const char* result2;
    long count;
} t_findbar_state;
void patcherview_findbar_state(t_object* view, t_findbar_state* out);
// Typing into the bar: its text changes and its master hears of it.
void patcherview_findbar_type(t_object* view, const char* text);

}  // extern "C"
