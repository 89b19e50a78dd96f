// box_drag.h: drags onto boxes and the context menu of a locked box.
#pragma once

#include <vector>

#include "kiv/kernel.h"
#include "kiv/jbox.h"

// One item of a box's context menu; "---" is a separator.
struct t_box_menuitem {
    t_symbol* text;
    bool enabled;
};

// A context menu holds at most this many items.
constexpr long kBoxMenuMax = 256;

extern "C" {

// Offers the box's drop actions for the drag: 1 when it takes the drag.
long jbox_acceptsdrag(t_jbox* b, t_object* drag, t_object* view);
t_symbol* jbox_wonderwheel_barname(t_jbox* b);
// The context menu's items, parameter items first (their count in
// paramcount), then the box's own; the count.
long jbox_contextmenuitems(t_jbox* b, std::vector<t_box_menuitem>* items, long* paramcount);
// Carries out item choice (from 1; 0: nothing was chosen).
void jbox_contextmenuchoice(t_jbox* b, long choice, long paramcount);
// Builds and shows the menu of a locked box; the number of items.
long jbox_boxcontextmenu(t_jbox* b, t_object* view);
t_kiv_err jbox_droprole_get(t_jbox* b, t_object* attr, long* ac, t_atom** av);
// A cord from src's outlet to dst's inlet as one undoable edit; 0 or -1.
t_kiv_err jpatchercontroller_connectobjects(t_object* c, t_object* src, long outlet,
                                            t_object* dst, long inlet);
void jbox_adddragmethods(t_class* c);

}  // extern "C"
