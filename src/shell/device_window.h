// device_window.h: the holder of a device's patcher view inside the host
// application's window ("navowind"), and its native child-window glue.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

extern "C" void navowind_initclass(void);

// Carries the component into a borderless native window made a child of the
// host's window, at the component's position in the host's coordinates.
void AddAsChildWindow(juce::Component* c, void* hostwindow);
// Gives the keyboard focus to the native window the component's window is
// a child of.
void MakeParentKeyWindow(juce::Component* c);
