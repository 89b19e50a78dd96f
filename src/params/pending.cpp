// pending.cpp: stands in for the parts of the parameter system not built
// yet: the parameter context menus.

#include "params/pending.h"

// ---- parameter context menus and colours (box context menu) ----
extern "C" long object_parameter_getcontextmenuitems(t_object*, long, const char**, char*)
{
    return 0;
}
extern "C" void object_parameter_contextaction(t_object*, long) {}
