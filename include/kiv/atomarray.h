/* atomarray.h: a counted atom array as an object, the form a dictionary gives
   every multi-atom value and every JSON array. */
#ifndef KIV_ATOMARRAY_H
#define KIV_ATOMARRAY_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

typedef struct _atomarray t_atomarray;

/* Bit of the flags word: the array frees the objects of its object atoms. */
enum { ATOMARRAY_FLAG_FREECHILDREN = 0x1 };

KIV_API t_atomarray* atomarray_new(long ac, t_atom* av);
KIV_API t_atomarray* atomarray_duplicate(t_atomarray* x);
KIV_API t_atom_long atomarray_getsize(t_atomarray* x);
KIV_API t_kiv_err atomarray_getatoms(t_atomarray* x, long* ac, t_atom** av);
KIV_API t_kiv_err atomarray_copyatoms(t_atomarray* x, long* ac, t_atom** av);
KIV_API t_kiv_err atomarray_getindex(t_atomarray* x, long index, t_atom* av);
KIV_API t_kiv_err atomarray_setatoms(t_atomarray* x, long ac, t_atom* av);
KIV_API t_kiv_err atomarray_appendatom(t_atomarray* x, t_atom* a);
KIV_API t_kiv_err atomarray_appendatoms(t_atomarray* x, long ac, t_atom* av);
KIV_API t_kiv_err atomarray_chuckindex(t_atomarray* x, long index);
KIV_API void atomarray_clear(t_atomarray* x);
KIV_API void atomarray_funall(t_atomarray* x, method fun, void* arg);
KIV_API void atomarray_flags(t_atomarray* x, long flags);
KIV_API long atomarray_getflags(t_atomarray* x);

/* Binary data kept in a dictionary as (byte count, type, encoded text). */
KIV_API t_kiv_err atomarray_decodebinarydata(t_atomarray* x, char** bytes, long* count,
                                             t_symbol** type);

KIV_EXTERN_C_END

#endif
