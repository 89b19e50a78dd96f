// post_internal.h: kernel-internal posting functions and the observer through
// which tests see every line handed to the console.
#pragma once

#include "kiv/post.h"

extern "C" {

void warn(const char* format, ...) KIV_FORMAT(1, 2);
void bug(const char* format, ...) KIV_FORMAT(1, 2);
void postlong(long value);
void postfloat(double value);
void postatoms(short count, const t_atom* atoms);

typedef void (*t_post_observer)(void* context, t_object* obj, long kind, const char* text);
// Every line posted to the console is also given to the observer, if one is set.
void post_setobserver(t_post_observer fn, void* context);
// object_error_obtrusive of a formatted text: the patcher it showed in, or
// null when it was posted as an error instead.
t_object* post_error_obtrusive(t_object* obj, const char* text);

}  // extern "C"

// For failures too deep to post (no memory for a symbol or a class): the
// text goes to the debugger's output, never through the console. Not part of
// the plug-in interface.
extern "C" void hate(const char* message);
