// project_organize.h: keeping a project's files in its folder: organising
// them into the category subfolders, consolidating every item into the
// folder, deconsolidating back to the global search path, and snapshots of
// a consolidated copy. Main thread only.
#pragma once

#include "browser/project.h"

extern "C" {

// Adds the `consolidate`, `deconsolidate` and `snapshot` commands.
void project_organize_classinit(t_class* c);

// Gathers every item's file into the project folder (collect 1) or takes
// items from the global search path again (collect 0); snapshot asks for an
// archive of a consolidated copy instead. 0; a device snapshot answers its
// failure status.
long project_consolidate(t_project* x, long collect, long snapshot);

// Moves the project's files (all files, or only its items' files) into the
// subfolders of their categories: 1 when anything was moved.
long project_organize(t_project* x, long allfiles);
// Organises when `autoorganize` is set, else frees the folder watchers.
long project_organize_setup(t_project* x, long allfiles);

// The name a snapshot of the project taken at that time suggests, into out
// (PATH_NAME_SIZE bytes): "Song_20261229_195300.kivzip".
void project_snapshot_name(t_project* x, const t_datetime* when, char* out);

// The snapshot's second half, once a file is chosen: a consolidated clone of
// the project in the temporary folder, archived as that file (".kivzip"
// appended when it lacks it) and deleted once archived. 0; a device project
// answers -1 with an error.
long project_snapshot_write(t_project* x, const char* name, short folder);

}  // extern "C"
