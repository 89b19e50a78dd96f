// pending.h: what the kernel needs of the application shell before it is
// built.
#pragma once

extern "C" {

// Writes a text to the system log as one entry.
void cocoa_utils_outputdebugstring(const char* text);

}  // extern "C"

// ---- alerts ----
extern "C" {
// Shows the text in an alert; until windows exist it goes to the system log.
void ouchstring(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // extern "C"
