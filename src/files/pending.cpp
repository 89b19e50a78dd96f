// pending.cpp: stands in for the parts of the files layer that land later.

#include "files/pending.h"

#include <cstring>



// ---- the file database's file (object-name completion) ----
#include "files/filedb_state.h"

extern "C" const char* pathcache_nativefilepath(void) { return g_pc.nativepath.c_str(); }
