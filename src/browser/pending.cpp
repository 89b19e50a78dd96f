// pending.cpp: stands in for projects until they are built.

#include "browser/pending.h"

extern "C" void project_shutdown(void) {}

// ---- the current project (locating files) ----
extern "C" short project_object_locatefile(t_object*, char*, short*, t_fourcc*, const t_fourcc*, short,
                                           long)
{
    return 1;
}

// ---- the current project (search path of the event context) ----
extern "C" struct object* event_getproject(void) { return nullptr; }

// ---- opening and unpacking projects (opening documents) ----
extern "C" void project_load(const char*, short) {}

extern "C" void project_unpack(const char*, short) {}

// ---- the object palette (the view's palette-size preference) ----
extern "C" struct object* objectpalette_get(void) { return nullptr; }
