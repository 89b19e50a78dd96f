// desktop_windows.h: the toolkit component behind a desktop drawing window,
// for code (and tests) that place or inspect it as a component.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/jdesktopui.h"

juce::Component* jdesktopui_component(t_jdesktopui* x);
