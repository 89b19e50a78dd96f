// project_items.h: what the project's items offer beyond project.h: the
// deferred opening of an item and the forwarding object of file usage.
// Main thread only.
#pragma once

#include "browser/project.h"

struct _dependencylist;

extern "C" {

// Opens the item named so after the current event, when the project and an
// item of that name are still there then. Reading a project file opens its
// top-level patchers this way, so nothing opens inside the reader.
void project_open_dataspec_deferred(t_project* x, t_dataspec* spec);

// Whether a name can be an item's: a plain file name, neither empty nor "."
// or "..", without "/". A refused name gets a warning from the project.
long project_itemname_is_valid(t_project* x, const char* name);

// The forwarding object of file usage: it hands the "#CX" declarations it
// receives to the dependency list. Made as object_new("nobox", "project_cx",
// project, list); it owns neither.
typedef struct _project_cx {
    t_object ob;
    t_project* project;
    struct _dependencylist* list;
} t_project_cx;

}  // extern "C"
