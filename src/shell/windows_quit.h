// windows_quit.h: quitting through the window layer.
#pragma once

#include "kiv/kernel.h"

namespace juce {
class Component;
}

extern "C" {

// The quit sequence: every window is asked to close, then `kivapplication`
// is sent `quit` with 1.
void wind_quit(void);
// Marks the patcher held in the object's "patcher" attribute as clean.
void wind_clean(t_object* x);
// Marks every window's patcher clean, so quitting asks no questions.
void wind_allclean(void);

}  // extern "C"

// A close the user asked for of a window on the screen (its close button,
// the Close command), before the window acts on it: true when the handler
// the application set took it over, as it does for the last window the user
// can see. Without a handler (tests that bring the system up in-process)
// false, and the window closes as ever.
bool wind_userclose(juce::Component* window);
void wind_setuserclosehandler(bool (*handler)(juce::Component* window));
