// cord_editing.h: making cords by mouse on a canvas, re-targeting the ends of
// selected cords by their handles, dragging and removing bend points, and
// the cord deleter of locked cord editing. A cord being drawn is a real cord
// object connected at one end only (a pending cord) until it is completed
// or freed.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "kiv/kernel.h"

class PatcherComponent;
class BoxComponent;
class PatchlineComponent;
class PatchlineHandleComponent;
class PatchlineDeleterComponent;

// What a canvas keeps of the cords it is drawing.
struct CordEditState {
    // Normally one; several while the ends of several selected cords are
    // re-targeted together. Each records the number its old cord had at the
    // dragged end.
    std::vector<t_object*> pending;
    std::vector<long> recorded;
    // Fixed at an outlet, the free end looking for an inlet (else the
    // reverse).
    bool fromOutlet = false;
    // Re-targeting by a cord handle.
    juce::Component::SafePointer<PatchlineHandleComponent> handle;
    bool retarget = false;
    bool move = false;  // the old cords are replaced, not copied
    t_object* refBox = nullptr;
    long refIndex = -1;
    double spacing = 0;
    // The first step of a bend-point drag saves the cord's points for undo.
    bool firstMove = false;
    // The end handles' queue element and the handle the pointer holds.
    void* handleq = nullptr;
    bool tornDown = false;  // the canvas is going: no more updates
    juce::Component::SafePointer<PatchlineHandleComponent> activeHandle;
    // Locked cord editing: at most one deleter, over the cord it frees.
    juce::Component::SafePointer<PatchlineDeleterComponent> deleter;
};

// Starts a cord at outlet (or inlet) `index` of the box; the cord or null.
t_object* cordedit_startconnecting(PatcherComponent* c, t_object* box, long index, bool outlet);
// Completes the pending cords on the highlighted inlet or outlet, or
// abandons them; with Shift starts another cord from the same place and
// returns it.
t_object* cordedit_finish(PatcherComponent* c, const juce::MouseEvent& e);
void cordedit_abandon(PatcherComponent* c);
// The free ends follow a point in world pixels.
void cordedit_updateendpoint(PatcherComponent* c, juce::Point<int> world);
// Adds a bend point at the free end of the cord.
void cordedit_insertendpoint(PatcherComponent* c, t_object* cord, juce::Point<int> world);
// Option-click while drawing: the last bend point placed goes.
void cordedit_removelastpoint(PatcherComponent* c);
void cordedit_updatehighlight(PatcherComponent* c, double x, double y);
// A click on a cord (segment from its hit test).
void cordedit_clickonline(PatcherComponent* c, const juce::MouseEvent& e, PatchlineComponent* lc,
                          long segment);
void cordedit_dragsegment(PatcherComponent* c, const juce::MouseEvent& e);
// The first drag of a cord handle replaces (or, with Option, copies) the
// selected cords that end where the handle is.
void cordedit_dragconnection(PatcherComponent* c, const juce::MouseEvent& e);
// Locked cord editing: a deleter over the cord under the pointer.
void cordedit_lockedmousemove(PatcherComponent* c, const juce::MouseEvent& e);

