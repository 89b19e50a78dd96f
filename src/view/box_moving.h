// box_moving.h: moving and sizing boxes on a canvas, the rule that keeps a
// rectangle's proportions while one of its handles is dragged, and the
// arrow-key nudge.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/jbox.h"

class PatcherComponent;

// Handles of a rectangle, clockwise from the top left; 8 is the scaling
// tool's body, 9 no handle.
enum { kSizingNone = 9, kSizingBody = 8 };

// Which edges a handle moves.
inline bool sizingmode_left(long m) { return m == 0 || m == 6 || m == 7; }
inline bool sizingmode_right(long m) { return m == 2 || m == 3 || m == 4; }
inline bool sizingmode_top(long m) { return m == 0 || m == 1 || m == 2; }
inline bool sizingmode_bottom(long m) { return m == 4 || m == 5 || m == 6; }

// Keeps the width-to-height ratio of `start` while the handle `mode` is
// dragged: adjusts the four edges in place. Modes above 7 change nothing.
void constrainAspectRatio(long mode, double* left, double* top, double* right, double* bottom,
                          const t_rect& start);

// An arrow key with boxes selected moves them one step, as one undo step;
// whether the key was used.
bool boxmoving_nudge(PatcherComponent* canvas, const juce::KeyPress& key);

// A drag on a box body or on a sizing handle: begins the move or the size
// when none runs, then places the boxes at the distance from the start.
void boxmoving_dragmove(PatcherComponent* canvas, double dx, double dy);
void boxmoving_dragsize(PatcherComponent* canvas, long mode, double dx, double dy);
