/* filedialogs.h: the open, save and folder dialogs every part of the system
   shows, their one-shot presets, and the folders remembered per dialog key
   from one run to the next. Main thread only. */
#ifndef KIV_FILEDIALOGS_H
#define KIV_FILEDIALOGS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* ---- presets for the next dialog ---- */
/* The start folder of the next save dialog: taken when force is non-zero or
   the application's setdlgtofilepath switch is on. */
KIV_API void saveasdialog_pathset(short path, short force);
/* Kept until changed; 1 at start. */
KIV_API void saveas_autoextension(char flag);
/* The type the next save dialog offers first. */
KIV_API void saveas_setselectedtype(t_fourcc type);
/* The key whose remembered folder the next open dialog starts in, and under
   which the next open or save dialog remembers its folder. A suppressed
   dialog leaves it for the next. */
KIV_API void dialog_setkey(t_fourcc key);
/* Texts kept for every later dialog; each answers its own copy. */
KIV_API const char* saveas_promptset(const char* text);
KIV_API const char* saveas_messageset(const char* text);
KIV_API const char* open_promptset(const char* text);
KIV_API const char* open_messageset(const char* text);

/* ---- the dialogs: 0 with a choice, non-zero when cancelled (1 at once
   while dialogs are suppressed, consuming no preset) ----
   name holds at least 512 bytes: the suggested name in, the chosen out. */
KIV_API short saveasdialog_extended(char* name, short* path, t_fourcc* type,
                                    const t_fourcc* typelist, short numtypes);
/* Patcher files: with binary, 'kivb' and 'TEXT' ('kivb' first when *binary
   is non-zero), and afterwards *binary is 2 for 'kivb', else 0. */
KIV_API short saveas_dialog(char* name, short* path, short* binary);
/* All types when numtypes is 0. */
KIV_API short open_dialog(char* name, short* path, t_fourcc* type, const t_fourcc* typelist,
                          short numtypes);
/* A folder, starting in the one remembered for 'fold'. */
KIV_API short getfolder(short* path);

/* ---- text and credentials ---- */
/* The text dialog: 1 with a new copy of the text in *text (freed with
   sysmem_freeptr), 0 when cancelled or suppressed. flags: pass 0. */
KIV_API long jdialog_showtext(const char* prompt, const char* deftext, long flags, char** text);
/* Asks for a name and a password. Either buffer may be null; given, it holds
   the initial text and must hold 256 bytes: when confirmed it receives at
   most 255 bytes of the typed text, cut on a UTF-8 character boundary, and
   a terminator, so at most 256 bytes are written. 1 when confirmed, 0 when
   cancelled or while dialogs are suppressed. Nothing of it is kept. */
KIV_API long jdialog_getnameandpassword(char* name, char* password);

KIV_EXTERN_C_END

#endif
