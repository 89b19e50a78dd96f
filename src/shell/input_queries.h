// input_queries.h: the key, button and cursor calls of the shell beyond the
// plug-in interface.
#pragma once

#include "kiv/input_state.h"

extern "C" {

// Caps Lock is on.
short AlphaLockDown(void);
// Ctrl and period are held while a window of ours is active; the scheduler
// polls it to stop itself.
short CmdPeriodDown(void);
short IsLeftMouseButtonDown(void);

// Each posts "NAME: not supported" as an internal error and does nothing
// else.
void arrowcursor(void);
void waitcursor(void);
void editcursor(void);
void handcursor(void);
void crosscursor(void);
void pencilcursor(void);
void blankcursor(void);
void fourgrowcursor(void);
void twogrowcursor(void);
void diaggrowcursor(void);
void nocursor(void);

}  // extern "C"
