/* syntax.h: the function names the code editors colour, filled by plug-ins. */
#ifndef KIV_SYNTAX_H
#define KIV_SYNTAX_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Adds a name to the core (flag 0) or object/user (any other flag) list of a
   syntax: ".js", ".expr" or ".lua"; other syntaxes are ignored, and a name
   already listed is not added again. Open editors are not repainted. */
KIV_API void syntax_addtoken(t_symbol* syntax, const char* name, long flag);

KIV_EXTERN_C_END

#endif
