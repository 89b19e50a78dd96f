// windows_quit.h: quitting through the window layer.
#pragma once

#include "kiv/kernel.h"

extern "C" {

// The quit sequence: every window is asked to close, then `kivapplication`
// is sent `quit` with 1.
void wind_quit(void);
// Marks the patcher held in the object's "patcher" attribute as clean.
void wind_clean(t_object* x);
// Marks every window's patcher clean, so quitting asks no questions.
void wind_allclean(void);

}  // extern "C"
