/* post.h: posting lines to the console and the system log. Every function
   formats at most 2,047 characters. */
#ifndef KIV_POST_H
#define KIV_POST_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

enum { POST_KIND_NORMAL = 0, POST_KIND_ERROR = 1, POST_KIND_WARNING = 2, POST_KIND_BUG = 3 };

KIV_API void post(const char* format, ...) KIV_FORMAT(1, 2);
KIV_API void object_post(t_object* obj, const char* format, ...) KIV_FORMAT(2, 3);
/* Not glibc's error(3): libkiv exports this under its own symbol version, so
   code bound to glibc's keeps getting glibc's. */
KIV_API void error(const char* format, ...) KIV_FORMAT(1, 2);
KIV_API void object_error(t_object* obj, const char* format, ...) KIV_FORMAT(2, 3);
KIV_API void object_warn(t_object* obj, const char* format, ...) KIV_FORMAT(2, 3);
KIV_API void object_bug(t_object* obj, const char* format, ...) KIV_FORMAT(2, 3);
KIV_API void object_error_obtrusive(t_object* obj, const char* format, ...) KIV_FORMAT(2, 3);
KIV_API void cpost(const char* format, ...) KIV_FORMAT(1, 2);
/* One line for the console from any thread: kind 0 post, 1 error, 2 warning,
   3 internal-error report; the flags say how it joins the rows (7: a row). */
KIV_API void object_poststring(t_object* obj, long kind, long flags, const char* text);
/* Sets both to 0: the console has no single position. */
KIV_API void post_getpos(short* x, short* y);
/* A view of the patcher holding the object (opened when `open`), or null. */
KIV_API void* object_reveal(t_object* obj, long open);
/* Reveals the first object's patcher and tints the objects' boxes; data, when
   given, holds one atom per object for its box. */
KIV_API void object_show(long count, t_object** objects, t_atom* data);
/* Reveals the first object's patcher and sends its view "inspector" with the
   objects' boxes. */
KIV_API void object_inspect(long count, t_object** objects);

KIV_API void poststring(const char* text);
KIV_API void postatom(const t_atom* a);
KIV_API void xsetpost(void);
KIV_API void post_displayrecent(void);

KIV_API long errorcount_get(void);
KIV_API void errorcount_set(long count);

KIV_API void post_shownew(void);
KIV_API void post_show(void);
KIV_API void post_mayshow(void);
KIV_API void post_init(void);
KIV_API void cpost_init(void);

KIV_API void stdinletinfo(t_object* obj, void* box, long index, char* out);
KIV_API void stdassist(void* obj, void* box, long message, long index, char* dest);
KIV_API void assist_text(void* obj, void* box, long message, long index, char* dest);
KIV_API void assist_sprintf(void* obj, void* box, long message, long index, char* dest);
KIV_API void assist_string(short resource_id, long message, long index, short first_inlet,
                           short first_outlet, char* dest, ...);

KIV_EXTERN_C_END

#endif
