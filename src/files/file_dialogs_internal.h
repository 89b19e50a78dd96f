// file_dialogs_internal.h: the remembered dialog folders for the start-up
// sequence and the application object.
#pragma once

#include "kiv/base.h"
#include "kiv/filedialogs.h"

extern "C" {
// The key's folder (whatever its not-saved flag) and 0; -1 when the key has
// none.
short fileutils_getdialogpath(t_fourcc key, short* path);
// Creates the key's entry when missing and sets its folder and flag.
void fileutils_savedialogpath(t_fourcc key, short path, char notsaved);
// The application's setdialogpath: the key is the symbol's first four
// characters padded with blanks; a path name that names no folder is
// reported and ignored.
void fileutils_setdialogpath(t_symbol* key, t_symbol* pathname);
// Start-up: publishes dialog_setkey by name and reads "kivdialogpaths.txt"
// as data. Shutdown: writes the entries not marked unsaved back to it.
void fileutils_init(void);
void fileutils_saveprefs(void);
// The folder the next folder dialog (`getfolder`) starts in, once, in place
// of the one remembered for 'fold': a folder setting's dialog starts at the
// setting's value.
void getfolder_startin(short path);
// The automatic-extension flag `saveas_autoextension` sets, for a caller
// that turns it off around a dialog of its own and back as it was.
char saveas_getautoextension(void);
}  // extern "C"
