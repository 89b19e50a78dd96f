// native_view_box.h: the native view box ("jglbox") a box object makes to
// show a native window inside its box component.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/base.h"

extern "C" void jglbox_initclass(void);

// The component of the latest view, null without one (for tests).
juce::Component* jglbox_component(t_object* glbox);
