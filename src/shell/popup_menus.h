// popup_menus.h: where the pop-up calls place their menus, for the calls and
// their tests.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/jpopupmenu.h"

// The screen area a menu opens against: above a box (shifted by offset), by
// a box, and left of a point.
juce::Rectangle<int> jpopupmenu_abovebox_area(t_object* box, t_object* view, int offset);
juce::Rectangle<int> jpopupmenu_nearbox_area(t_object* box, t_object* view);
juce::Rectangle<int> jpopupmenu_leftofpt_area(t_jpopupmenu* menu, t_pt point, long compact);
// Forgets the last highlighted text, so the next highlight is reported.
void kivlnf_reset_highlight();

class JPopupMenuLookAndFeel;
// The menu's own look, null before a styling call made it.
JPopupMenuLookAndFeel* jpopupmenu_look(t_jpopupmenu* menu);
