// jdialog.h: the modal file, folder, text and name-and-password dialogs, and
// the switch that suppresses all of them for automated runs.
#pragma once

#include <cstddef>

#include "kiv/base.h"

extern "C" {

// While non-zero, the dialogs return at once as cancelled, showing nothing.
extern long g_kiv_testing_dialogsuppress;

// File dialogs: 0 with a choice, -1 when cancelled or suppressed. name holds
// at least 512 bytes. numtypes -1 (or 0) shows all types; the open dialog's
// message is not shown.
short jdialog_getfile(char* name, short* path, t_fourcc* type, const t_fourcc* typelist,
                      short numtypes, short startpath, const char* message, const char* prompt);
short jdialog_savefile(char* name, short* path, t_fourcc* type, const t_fourcc* typelist,
                       short numtypes, short startpath, const char* prompt);
short jdialog_choosefolder(short* path, short startpath);

// The text dialog: 1 with a new copy of the text in *text (freed with
// sysmem_freeptr), 0 when cancelled or suppressed.
KIV_API long jdialog_showtext(const char* prompt, const char* deftext, long flags, char** text);

// Asks for a name and a password. Either buffer may be null; given, it holds
// the initial text and must hold 256 bytes: when confirmed it receives at
// most 255 bytes of the typed text, cut on a UTF-8 character boundary, and
// its terminator. 1 when confirmed, 0 when cancelled or suppressed.
KIV_API long jdialog_getnameandpassword(char* name, char* password);
// The same with sized buffers (each size counts the terminator); our own
// callers use this one. note, when given, is shown under the title.
long jdialog_getnameandpassword_sized(char* name, size_t namesize, char* password,
                                      size_t passwordsize, const char* note);

}  // extern "C"
