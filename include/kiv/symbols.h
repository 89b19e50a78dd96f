/* symbols.h: interning names. Two names are equal exactly when their symbol
   pointers are. */
#ifndef KIV_SYMBOLS_H
#define KIV_SYMBOLS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

KIV_API t_symbol* gensym(const char* text);
KIV_API void utils_setcontext(void* obj, long context);
KIV_API long utils_usecontext(short on);

KIV_EXTERN_C_END

#endif
