// pending.h: what the built modules need of projects before they are built.
#pragma once

// The project itself: its start-up and shutdown, the project of the current
// event and opening a project file.
#include "browser/project.h"

// ---- unpacking projects (opening documents) ----
extern "C" {
// Unpacks a zipped project; nothing while zipped projects do not exist.
void project_unpack(const char* filename, short path);
}  // extern "C"
// ---- the project's folder watchers and open actions ----
extern "C" {
// Nothing is watched or run while these do not exist.
void project_filewatchers_start(t_project* x);
void project_filewatchers_stop(t_project* x);
void project_filewatchers_free(t_project* x);
void project_watch_dataspec_forfile(t_project* x, t_dataspec* spec, short folder);
void project_openactions_read(t_project* x);
}  // extern "C"
