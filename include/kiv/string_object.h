/* string_object.h: a growable, zero-terminated byte string as an object, the
   form the JSON reader gives every JSON string. */
#ifndef KIV_STRING_OBJECT_H
#define KIV_STRING_OBJECT_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

typedef struct _string t_string;

KIV_API t_string* string_new(const char* text);
KIV_API const char* string_getptr(t_string* x);
KIV_API void string_append(t_string* x, const char* text);
KIV_API void string_reserve(t_string* x, long size);
KIV_API void string_chop(t_string* x, long count);

KIV_EXTERN_C_END

#endif
