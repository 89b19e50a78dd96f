// pending.cpp: stands in for projects until they are built.

#include "browser/pending.h"

// ---- the project's folder organisation ----
extern "C" long project_organize_setup(t_project*, long) { return 0; }
