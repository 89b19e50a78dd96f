// pending.cpp: stands in for projects until they are built.

#include "browser/pending.h"

// ---- unpacking projects (opening documents) ----
extern "C" void project_unpack(const char*, short) {}

// ---- the project's folder watchers and open actions ----
extern "C" void project_filewatchers_start(t_project*) {}

extern "C" void project_filewatchers_stop(t_project*) {}

extern "C" void project_filewatchers_free(t_project*) {}

extern "C" void project_watch_dataspec_forfile(t_project*, t_dataspec*, short) {}

extern "C" void project_openactions_read(t_project*) {}
