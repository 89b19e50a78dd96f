// project_pending.cpp: stands in for the project's search path, file look-up,
// items and opening until they are built. Each block goes when its part lands.
// The search-path and item stand-ins do the least a project needs to read and
// write its file: entries and items are kept, nothing is located or indexed.

#include <cstring>
#include <strings.h>

#include "browser/project.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"

// ---- search path and locating ----

// ---- items and opening ----
