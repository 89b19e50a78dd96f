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
// Whether a class makes a box of its own name (a user-interface class, or
// the object box itself); any other class goes in as an object box's text.
bool patcherview_isboxclass(t_symbol* name);
// The insertion and prototype messages of the view class.
void patcherview_addinsertmessages(t_class* c);

// ---- the object palette's requests (palette_requests.cpp) ----
// "newobjects" and "prototype_binbuf" of the view class.
void patcherview_addpalettemessages(t_class* c);
// Shows the object palette over the view, building it on first need; an
// unlocked view only, as the palette's objects go into it.
void patcherview_initpalettepatcher(t_object* view);
// Frees the palette's view when it floats over the view that goes.
void patcherview_forgetpalette(t_object* view);

}  // extern "C"

// The double click on empty canvas: its point in canvas units, snapped to
// the grid when the view snaps, goes to the object explorer.
void objectinsert_showpalette(PatcherComponent* canvas, const juce::MouseEvent& e);
