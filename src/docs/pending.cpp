// pending.cpp: stands in for the reference pages until they are built; the
// class-registration hook does nothing in this system anyway.

#include "docs/pending.h"

extern "C" void object_refpage_get_class_info_fromclassname(t_symbol*) {}

extern "C" void object_refpage_free(void) {}
