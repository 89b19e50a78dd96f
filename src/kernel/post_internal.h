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

}  // extern "C"
