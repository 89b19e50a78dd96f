/* atombuf.h: a counted array of atoms in one block, the text of an object box. */
#ifndef KIV_ATOMBUF_H
#define KIV_ATOMBUF_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* One memory block: the count, then that many atoms. A block made for no
   atoms still has room for one. Operations that change the count replace
   the block through the caller's pointer. */
typedef struct _atombuf {
    t_atom_long a_argc;
    t_atom a_argv[1];
} t_atombuf;

KIV_API t_atombuf* atombuf_new(long argc, t_atom* argv);
KIV_API void atombuf_free(t_atombuf* x);
KIV_API short atombuf_count(t_atombuf* x);
/* 0 with the atom at *index copied out and the index advanced, 1 past the end. */
KIV_API short atombuf_next(t_atombuf* x, long* index, t_atom* out);
KIV_API short atombuf_firstatom(t_atombuf* x, t_atom* out);
KIV_API void atombuf_subst(t_atombuf* x, t_atom* a, long index);
/* Bit 1: the first atom is "patcher" or "p"; bit 2: a separator before the last atom. */
KIV_API long atombuf_misc(t_atombuf* x);
/* Converts typed symbols among count atoms from index (both 0: all). */
KIV_API void atombuf_set(t_atombuf* x, long index, long count);
KIV_API void atombuf_append(t_atombuf** x, t_symbol* s, long argc, t_atom* argv);
KIV_API void atombuf_prepend(t_atombuf** x, t_symbol* s, long argc, t_atom* argv);
KIV_API void atombuf_replace(t_atombuf** x, t_symbol* s, long argc, t_atom* argv);
KIV_API void atombuf_text(t_atombuf** x, char** text, long size);
/* 0, or 1 when the handle cannot grow (then 1 byte, *size 0). No terminator. */
KIV_API short atombuf_totext(t_atombuf* x, char** text, long* size);
KIV_API void* atombuf_eval(t_atombuf* x, long ac, t_atom* av, t_object* receiver);
/* 1 when any "#" marker was replaced by its argument. */
KIV_API short atombuf_replacepoundargs(t_atombuf* x, long argc, t_atom* argv);
/* The first min(count, atoms) atoms in a form that survives storing and atombuf_set. */
KIV_API void atombuf_save(t_atombuf* x, t_atom* out, long count);

KIV_EXTERN_C_END

#endif
