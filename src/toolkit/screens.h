// screens.h: the screens as the windows now are. No window is larger than
// all of them together, and no image made only to be shown in a window need
// be either: the toolkit paints a window, and a buffered component, through
// an image of its whole size, which a size read from a file (tens of
// thousands of pixels a side) would make gigabytes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/geometry.h"

// All the screens together; 4096 a side while the toolkit knows of none.
juce::Rectangle<int> screens_total(void);
// Whether an image of that size (in the screens' units) is no larger than
// the screens on either side.
bool screens_hold(int width, int height);
// A rect for a window, in its place with each side cut to the screens'.
t_rect screens_cut(const t_rect& r);
// A window larger than the screens is cut to them in its place, each side
// to theirs: true when it was (its resized() has then run for the new size).
// Called first from the window's resized(), which every way of sizing it
// reaches before it is painted.
bool screens_fit(juce::Component& window);
