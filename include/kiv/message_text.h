/* message_text.h: reading message text into atoms and writing atoms as text. */
#ifndef KIV_MESSAGE_TEXT_H
#define KIV_MESSAGE_TEXT_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Reads the next atom of the text (*text, len bytes, from *pos, which moves
   past what was read) into out; buffer holds 32,768 bytes for the token.
   1 when an atom was stored, 0 when the text holds no further atom. */
KIV_API short readatom(char* buffer, char** text, long* pos, long len, t_atom* out);

/* The atom's text in a per-thread buffer valid until the next call. */
KIV_API const char* atom_string(const t_atom* a);
/* Appends the atom's text and one blank to dest. */
KIV_API void appendatom(const t_atom* a, char* dest);
/* The atoms' text in dest (which must hold it all), without the last blank;
   returns the length as built, counting that blank. */
KIV_API long atoms_totext(char* dest, short count, const t_atom* atoms);

/* The caller's array when *capacity and *array are given (-1 when it holds
   fewer than count), else count new atoms (-4 when memory runs out); the
   flag, when given, says whether the array was allocated. */
KIV_API t_kiv_err atom_alloc_array(long count, long* capacity, t_atom** array, char* allocated);
KIV_API t_kiv_err atom_alloc(long* capacity, t_atom** array, char* allocated);

KIV_EXTERN_C_END

#endif
