// alerts.h: the save-changes question and the explained alert attached to a
// window, and the platform alert under them.
#pragma once

#include "kiv/jwind.h"
#include "kiv/kernel.h"

extern "C" {

// Every window close ends the request.
void wind_nocancel_clear(void);
// A modal alert, attached to the native window when one is given.
short cocoa_utils_advise(void* view, const char* message, const char* explanation,
                         const char* first, const char* second, const char* third);

}  // extern "C"
