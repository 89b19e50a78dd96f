// pending.h: what the built modules need of the parts of the files layer that
// land later; it also gathers the built files headers for older callers.
#pragma once

#include <cstdint>

#include "kiv/base.h"
#include "kiv/paths.h"

extern "C" {

// ---- the file database's file (object-name completion) ----
// The rooted native path of the file database, empty before the store has
// chosen it.
const char* pathcache_nativefilepath(void);

}  // extern "C"

// ---- path lists and special folders: built ----
#include "files/pathlists_internal.h"

// ---- file handles, file operations and file information: built; callers
// of the old stand-ins reach them through this file ----
#include "kiv/sysfile.h"
#include "kiv/fileops.h"
#include "kiv/fileinfo.h"
// ---- locating files: built ----
#include "kiv/locate.h"
#include "files/locate_internal.h"

// ---- remote path sync and packages: built ----
#include "files/packages_internal.h"
#include "files/remote_pathsync_internal.h"

// ---- file formats and type lists: built ----
#include "kiv/fileformats.h"


// ---- the file database: built ----
#include "files/filedb_internal.h"

// ---- recent files and user history: built ----
#include "kiv/recent.h"
#include "files/recent_internal.h"
#include "files/userhistory_internal.h"

// ---- file dialogs and remembered folders: built ----
#include "files/file_dialogs_internal.h"
