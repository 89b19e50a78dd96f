// pending.h: what the kernel needs of the application shell before it is
// built.
#pragma once

extern "C" {

// Writes a text to the system log as one entry.
void cocoa_utils_outputdebugstring(const char* text);

}  // extern "C"
