// project_zip.h: a project's folder and item watchers, its open actions,
// unpacking zipped projects and reading a project again. Main thread only.
#pragma once

#include "browser/project.h"

extern "C" {

// ---- zipped projects ----
// Unpacks the zipped project into a new folder of the default projects
// folder and, while the application's "openkivzip" is on, opens it: the
// project, or null.
t_object* project_unpack(const char* filename, short path);

// ---- watchers ----
// The folder watchers exist only while `autoorganize` is on.
void project_filewatchers_start(t_project* x);
void project_filewatchers_stop(t_project* x);
void project_filewatchers_free(t_project* x);
// Watches the item's file in the folder; folder 0 locates it first.
void project_watch_dataspec_forfile(t_project* x, t_dataspec* spec, short folder);

// ---- open actions ----
// Runs "openactions.txt" of the project folder once the user allowed its
// exact text for this project.
void project_openactions_read(t_project* x);
// The file in the preferences folder that records the texts allowed.
extern const char* const k_project_openactions_record;

// The "filechanged", "showopenactions" and "reloadproject" of the class.
void project_zip_classinit(t_class* c);

}  // extern "C"
