// midi_setup.h: the MIDI Setup window, as the MIDI system opens and redraws
// it.
#pragma once

#include "kiv/base.h"

extern "C" {

// Registers "devdisplay", "deviceviewer" and "midisetup".
void midisetup_initclass(void);
// Makes the window on first use and brings it to the front.
void midisetup_show(void);
// Redraws the table when the window exists (after the MIDI system gave the
// ports their letters and offsets).
void midisetup_invalidate(void);
// The window's patcher and its table box, or null without a window.
t_object* midisetup_getpatcher(void);
t_object* midisetup_getviewer(void);

}  // extern "C"
