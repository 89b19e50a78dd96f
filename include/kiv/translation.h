/* translation.h: user-visible texts through the active translation. */
#ifndef KIV_TRANSLATION_H
#define KIV_TRANSLATION_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* The translated symbol, or the symbol itself. */
KIV_API t_symbol* symbol_tr(t_symbol* s);
KIV_API t_symbol* gensym_tr(const char* text);
/* The translation while one is active; otherwise the very text given. */
KIV_API const char* str_tr(const char* text);
/* Formats with the translated format. The translation is used only when its
   conversions match the format's and the result is no longer than the
   English one, so a buffer that holds the English result holds it. */
KIV_API int sprintf_tr(char* buffer, const char* format, ...) KIV_FORMAT(2, 3);
/* The text, or the text in double quotes when it holds a blank (one static
   buffer; texts of up to 509 characters, longer ones cut). */
KIV_API const char* mayquote(const char* text);
KIV_API short translation_getinterfacepath(const char* name, short* path);
KIV_API long localize_lookupstring(t_symbol* classname, t_symbol* key, const char** text);

KIV_EXTERN_C_END

#endif
