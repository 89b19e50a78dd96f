// jdialog.h: the modal file, folder, text and name-and-password dialogs, and
// the switch that suppresses all of them for automated runs.
#pragma once

#include <cstddef>

#include "kiv/base.h"
#include "kiv/filedialogs.h"

extern "C" {

// While non-zero, the dialogs return at once as cancelled, showing nothing.
extern long g_kiv_testing_dialogsuppress;

// File dialogs: 0 with a choice, -1 when cancelled or suppressed. name holds
// at least 512 bytes. numtypes -1 (or 0) shows all types; the open dialog's
// message is not shown.
short jdialog_getfile(char* name, short* path, t_fourcc* type, const t_fourcc* typelist,
                      short numtypes, short startpath, const char* message, const char* prompt);
// With autoextension the save dialog adds the type's suffix to a name that
// has none.
short jdialog_savefile(char* name, short* path, t_fourcc* type, const t_fourcc* typelist,
                       short numtypes, short startpath, const char* prompt,
                       short autoextension);
short jdialog_choosefolder(short* path, short startpath);

// jdialog_showtext and jdialog_getnameandpassword are in kiv/filedialogs.h.

// jdialog_getnameandpassword with sized buffers (each size counts the
// terminator); our own callers use this one. note, when given, is shown
// under the title.
long jdialog_getnameandpassword_sized(char* name, size_t namesize, char* password,
                                      size_t passwordsize, const char* note);

}  // extern "C"
