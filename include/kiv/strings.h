/* strings.h: bounded copying that always terminates, Pascal strings and the
   kernel's random numbers. */
#ifndef KIV_STRINGS_H
#define KIV_STRINGS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

KIV_API char* strncpy_zero(char* dst, const char* src, long size);
KIV_API char* strncat_zero(char* dst, const char* src, long size);
KIV_API int snprintf_zero(char* buffer, size_t size, const char* format, ...) KIV_FORMAT(3, 4);

/* The result is the text itself or a shared buffer valid until the next call. */
KIV_API const char* quotestring(const char* text);

KIV_API long ptoccpy(char* dst, const unsigned char* pstring);
/* Source first. */
KIV_API void pstrcpy(const unsigned char* src, unsigned char* dst);
KIV_API void ctopcpy(unsigned char* dst, const char* text);
KIV_API void debug_printf(const char* format, ...) KIV_FORMAT(1, 2);

KIV_API long rerand(void);

KIV_EXTERN_C_END

#endif
