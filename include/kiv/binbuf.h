/* binbuf.h: the growable list of atoms that holds message text. */
#ifndef KIV_BINBUF_H
#define KIV_BINBUF_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

KIV_API void* binbuf_new(void);
/* Contents set to / extended by the atoms read as typed text: 0, or -1 when
   storage cannot grow. */
KIV_API short binbuf_set(void* b, t_symbol* s, short argc, t_atom* argv);
KIV_API short binbuf_append(void* b, t_symbol* s, short argc, t_atom* argv);
/* Appends one message (the atoms, then a semicolon). */
KIV_API long binbuf_insert(void* b, t_symbol* s, short argc, t_atom* argv);
KIV_API void binbuf_inshandle(void* b, t_handle h, long count);
KIV_API void binbuf_delete(void* b, long fromtype, long totype, long fromvalue, long tovalue);
/* Copies the atom at the cursor and advances it: 0, or 1 at the end. */
KIV_API short binbuf_getatom(void* b, long* typeoffset, long* valueoffset, t_atom* out);
KIV_API short binbuf_totext(void* b, t_handle dst, long* size);
KIV_API short binbuf_text(void* b, t_handle src, long length);
KIV_API short binbuf_addtext(void* b, t_handle src, long length);
KIV_API short readtohandle(const char* name, short path, char*** h, long* size);
KIV_API short binbuf_read(void* b, const char* name, short path, short binary);
KIV_API short binbuf_write(void* b, const char* name, short path, short binary);
KIV_API void* binbuf_eval(void* b, short argc, t_atom* argv, void* receiver);
KIV_API void* binbuf_make(void* b, short argc, t_atom* argv, void* receiver);
KIV_API short binbuf_gethandle(void* b, t_handle* h, long* count, t_symbol* s);

KIV_EXTERN_C_END

#endif
