/* creation.h: the object name table, which tells the file that defines an
   object name. */
#ifndef KIV_CREATION_H
#define KIV_CREATION_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Copies into out (512 bytes) the file that defines the object name and
   returns 1; a name no file was registered for is copied as it is, with 0.
   A name longer than 511 bytes is cut, after a console error. */
KIV_API long nametab_filename(char* out, t_symbol* name);

KIV_EXTERN_C_END

#endif
