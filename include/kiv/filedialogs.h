/* filedialogs.h: the open and save dialogs every part of the system shows
   and their one-shot presets. Main thread only. */
#ifndef KIV_FILEDIALOGS_H
#define KIV_FILEDIALOGS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* ---- presets for the next dialog ---- */
/* Kept until changed; 1 at start. */
KIV_API void saveas_autoextension(char flag);
/* The key whose remembered folder the next open dialog starts in, and under
   which the next open or save dialog remembers its folder. */
KIV_API void dialog_setkey(t_fourcc key);

/* ---- the dialogs: 0 with a choice, non-zero when cancelled ----
   name holds at least 512 bytes: the suggested name in, the chosen out. */
KIV_API short saveasdialog_extended(char* name, short* path, t_fourcc* type,
                                    const t_fourcc* typelist, short numtypes);
/* All types when numtypes is 0. */
KIV_API short open_dialog(char* name, short* path, t_fourcc* type, const t_fourcc* typelist,
                          short numtypes);

KIV_EXTERN_C_END

#endif
