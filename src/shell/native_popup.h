// native_popup.h: a toolkit pop-up menu shown as the platform's own: texts
// cut at "<end>", no key equivalents, and the choice answered as its
// position within its own menu and its command identifier.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A new menu (owned by the caller) made from the toolkit menu: separators,
// section headers (disabled), submenus and items with their identifiers,
// enabled states and ticks.
juce::PopupMenu* cocoa_utils_convert_juce_to_nsmenu(const juce::PopupMenu& menu);
// Shows the menu at the pointer, modally; the chosen item's 0-based position
// within its own menu and its identifier, both 0 when nothing was chosen.
void cocoa_utils_popup(juce::PopupMenu* menu, void* view, long, long, long* position,
                       long* command, long);
