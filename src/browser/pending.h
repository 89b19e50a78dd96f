// pending.h: what the built modules need of projects before they are built.
#pragma once

extern "C" {

void project_shutdown(void);

}  // extern "C"

// ---- the current project (locating files) ----
#include "kiv/base.h"
extern "C" {
// The project's own lookup: 0 when it found the file, non-zero otherwise.
short project_object_locatefile(t_object* project, char* name, short* outpath, t_fourcc* outtype,
                                const t_fourcc* typelist, short numtypes, long flags);
}  // extern "C"

// ---- the current project (search path of the event context) ----
extern "C" {
// The project of the current event; null while projects do not exist.
struct object* event_getproject(void);
}  // extern "C"
// ---- opening and unpacking projects (opening documents) ----
extern "C" {
// Opens a project file; nothing while projects do not exist.
void project_load(const char* filename, short path);
// Unpacks a zipped project; nothing while projects do not exist.
void project_unpack(const char* filename, short path);
}  // extern "C"
// ---- the object palette (the view's palette-size preference) ----
extern "C" {
// The object palette window; none is made while the palette is not built.
struct object* objectpalette_get(void);
}  // extern "C"
