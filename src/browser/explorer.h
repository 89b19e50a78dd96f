// explorer.h: the Object Explorer, a locked patcher of labels, tag
// buttons, a search field and a content box that lists the category
// database's classes (and one query kind's files), and puts the chosen one
// into the patcher view it was opened for.
#pragma once

#include "kiv/base.h"
#include "kiv/geometry.h"

extern "C" {

void explorer_initclass(void);

// Whether opening the Explorer from a patcher also puts an object box at
// the point, which becomes the Explorer's target box there.
extern long g_explorer_createobjectbox;

}  // extern "C"

struct t_explorer;

// The one Explorer, made on first need.
t_object* explorer_get(void);

// Where the floating window goes for a target point (px, py) on a screen of
// that area: its left and top, and its height (shortened when it fits
// neither below nor above the point).
void explorer_placenear(double px, double py, double w, double h, t_rect screen, double* x,
                        double* y, double* height);

// Test hooks: the Explorer's boxes and state, read as the code reads them.
struct ExplorerParts {
    t_object* windowpatcher;
    t_object* explorerview;
    t_object* contentbox;
    t_object* searchbox;
    t_object* categorybutton;
    t_object* countlabel;
    t_object* detailspane;
    t_object* tagbuttons[6];
    t_object* dividers[3];
    char tagstates[6];
    t_symbol* filtertext;
    t_object* targetview;
    double targetx, targety;
    long viewindex;
    long iconwidth;
};
ExplorerParts explorer_test_parts(t_object* explorer);
// Runs the tag filter for one candidate.
long explorer_test_filter(t_object* explorer, t_symbol* name, t_symbol* digest, long flags,
                          t_symbol* kind);
// Forgets the window rectangle, options, tags, view and kinds kept
// between windows (no window may be open).
void explorer_test_reset(void);
