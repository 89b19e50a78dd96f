// box_component_lookup.h: from a component back to the box it shows.
#pragma once

#include "kiv/kernel.h"

namespace juce {
class Component;
}

// The box object a component shows: a view's box component answers its box;
// a component made outside the view (a holder's stand-in content) names its
// box in its "kivbox" property. Null otherwise.
t_object* boxcomponent_getbox(juce::Component* c);
