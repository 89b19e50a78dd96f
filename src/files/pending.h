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

// ---- the open dialog (opening documents) ----
extern "C" {
// Picks the remembered folder of the key for the next dialog.
void dialog_setkey(t_fourcc key);
// The open dialog: 0 with the chosen file, or 1 when cancelled (always, until
// dialogs exist).
short open_dialog(char* name, short* path, t_fourcc* type, const t_fourcc* typelist, short numtypes);
// The save dialog and the prompt its next showing carries: 1, cancelled, as
// open_dialog answers until dialogs exist.
void saveas_promptset(const char* prompt);
short saveasdialog_extended(char* name, short* path, t_fourcc* type, const t_fourcc* typelist,
                            short numtypes);
}  // extern "C"

// ---- the save dialog (saving documents from their windows) ----
extern "C" {
// Offers a start folder to the next save dialog: none is shown yet.
void saveasdialog_pathset(short path, short force);
}  // extern "C"

// ---- start-up and shutdown steps (start-up sequence) ----
extern "C" {
// Remembered dialog folders: nothing is kept or written yet.
void fileutils_init(void);
void fileutils_saveprefs(void);
}  // extern "C"
// ---- remembered dialog folders (application object: setdialogpath) ----
extern "C" {
// Remembers the folder a dialog of that key opens in; the dialogs are not
// built, so it is only kept (fileutils_getdialogpath).
void fileutils_setdialogpath(t_symbol* key, t_symbol* path);
t_symbol* fileutils_getdialogpath(t_symbol* key);
}  // extern "C"
