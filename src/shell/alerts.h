// alerts.h: the system's modal alerts and the platform alert under them.
#pragma once

#include "kiv/alerts.h"
#include "kiv/jwind.h"
#include "kiv/kernel.h"

extern "C" {

// Every window close ends the request.
void wind_nocancel_clear(void);
// A modal alert of up to three buttons (the first when none is given): the
// first answers 1, the second 3, the third 2; Escape answers Cancel's. The
// window, when given, only places it. Answered from the test queue while it
// holds answers (alerts_testing.h). Off the message thread it shows nothing
// and answers as Escape would.
short cocoa_utils_advise(void* view, const char* message, const char* explanation,
                         const char* first, const char* second, const char* third);

// Posts the error "PATH: read failed".
void readerror(const char* path);
// "Out of memory", "Not enough memory to open PATH", "... to write PATH".
void memouch(void);
void memloadouch(const char* path);
void memwriteouch(const char* path);
// The stack-overflow alert.
void stackouch(void);

}  // extern "C"
