// object_insert.h: putting a new object box into a patcher through its view:
// the double click on empty canvas, the object explorer's target and the
// view's messages that insert a box or start editing one.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/kernel.h"
#include "view/patcherview.h"

class PatcherComponent;

extern "C" {

// Inserts an object box at the canvas point ((0, 0): the middle of the
// visible area) and opens the object explorer beside the view.
long patcherview_explorer(t_patcherview* x, double px, double py);
// Inserts an object box whose text is the first atom's symbol (empty without
// atoms) with its top-left at the point and starts editing it; the new box,
// or null when none was made.
t_object* patcherview_inserttextobj_autocomplete(t_patcherview* x, long ac, t_atom* av, t_pt pt,
                                                 long autocomplete);
// Creates one box from a box dictionary as an undoable edit of the
// patcher's controller, which starts editing its text.
void patcherview_doinsert(t_patcherview* x, t_dictionary* box);
// Starts editing the box's text with that initial text.
void patcherview_insertboxtext(t_patcherview* x, t_object* box, t_symbol* text);
// The explorer target's setter: the view listens to the new target, so a
// freed target is dropped when it says so and never touched afterwards.
t_kiv_err patcherview_attrsetexplorertarget(t_patcherview* x, t_object* attr, long ac,
                                            t_atom* av);
// The insertion and prototype messages of the view class.
void patcherview_addinsertmessages(t_class* c);

}  // extern "C"

// The double click on empty canvas: its point in canvas units, snapped to
// the grid when the view snaps, goes to the object explorer.
void objectinsert_showpalette(PatcherComponent* canvas, const juce::MouseEvent& e);
