/* jwind.h: the top-level window objects, counted and found by index, and
   the untitled names of new documents. */
#ifndef KIV_JWIND_H
#define KIV_JWIND_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* The window object of the active top-level window, or null. */
KIV_API t_object* jwind_getactive(void);
/* Every top-level window, window objects or not. */
KIV_API long jwind_getcount(void);
/* Null when the window at that index is not a document window. */
KIV_API t_object* jwind_getat(long index);
/* "Untitled1", then "Untitled2", ... for the life of the process. */
KIV_API t_symbol* jwind_nextuntitled(void);
/* The save-changes question over the window object's window: 1 "Save",
   2 "Don't Save", 3 "Cancel". */
KIV_API short wind_advise(t_object* w, const char* format, ...) KIV_FORMAT(2, 3);
/* Up to three buttons over the window: the first answers 1, the second 3,
   the third 2; 0 without a message. */
KIV_API short wind_advise_explain(t_object* w, const char* message, const char* explanation,
                                  const char* first, const char* second, const char* third);
/* Asks the next save-changes question without Cancel; its flag. */
KIV_API char* wind_nocancel(void);

KIV_EXTERN_C_END

#endif
