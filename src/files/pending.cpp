// pending.cpp: stands in for the parts of the files layer that land later
// (the file database, packages, preference rows, remote path sync and the
// open dialog): they keep nothing and find nothing.

#include "files/pending.h"

#include <cstring>



// ---- path lists, special folders and remote path sync (path table start-up) ----
#include <cstdlib>

#include "kiv/paths.h"


extern "C" void remotekivpathsync_initclass(void) {}



// ---- file database, remote path sync, packages and preference rows (path lists) ----
extern "C" short pathcache_addfolder(short) { return 0; }
extern "C" short pathcache_removefolder(short, short) { return 0; }
extern "C" void remotekivpathsync_notifypathadded(short, long) {}
extern "C" void remotekivpathsync_notifypathwillberemoved(short) {}
extern "C" void packages_path_build(void) {}
extern "C" void path_setprefstring(long, long, t_symbol*, long, t_symbol*, long) {}

// ---- the file database: types and roles that file kinds register ----
extern "C" long pathcache_gettypekey(const char*, const char*, const char*) { return 0; }

extern "C" long pathcache_role_define(t_symbol*, long) { return 0; }

// ---- the open dialog (opening documents) ----
extern "C" void dialog_setkey(t_fourcc) {}

extern "C" short open_dialog(char*, short*, t_fourcc*, const t_fourcc*, short) { return 1; }

// ---- typed-usage counts (object box retyping) ----
extern "C" void pathcache_object_typed(void*, t_symbol*) {}

// ---- start-up and shutdown steps (start-up sequence) ----
extern "C" void fileutils_init(void) {}
extern "C" void fileutils_saveprefs(void) {}
extern "C" void path_saveprefpaths(void) {}
extern "C" void pathcache_new(void) {}
