// pending.cpp: stands in for the built-in objects until they are built. There
// is no error object yet, so nobody is subscribed to errors.

#include "builtins/pending.h"

extern "C" void error_dispatch(t_object* obj, const char* text) {}
