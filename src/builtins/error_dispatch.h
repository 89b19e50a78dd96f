// error_dispatch.h: what the kernel needs of the error objects.
#pragma once

#include "kiv/base.h"

extern "C" {

// Sends an error text to every subscribed error object.
void error_dispatch(t_object* obj, const char* text);

}  // extern "C"
