/* atoms.h: building and reading atoms. */
#ifndef KIV_ATOMS_H
#define KIV_ATOMS_H

#include "kiv/base.h"

/* Builds, reads and tests atoms, the pairs of type code and 64-bit value that carry message
   arguments. Setters and the atom_arg calls answer an error code, while plain getters answer the
   value itself. atom_dynamic_start and atom_dynamic_end bracket the use of a list whose length
   varies. */
KIV_EXTERN_C_BEGIN

KIV_API t_kiv_err atom_setlong(t_atom* a, t_atom_long value);
KIV_API t_kiv_err atom_setfloat(t_atom* a, double value);
KIV_API t_kiv_err atom_setsym(t_atom* a, t_symbol* s);
KIV_API t_kiv_err atom_setobj(t_atom* a, void* o);

KIV_API long atom_gettype(const t_atom* a);
KIV_API void* atom_getobj(const t_atom* a);
KIV_API t_atom_long atom_getlong(const t_atom* a);
KIV_API t_atom_float atom_getfloat(const t_atom* a);
KIV_API t_symbol* atom_getsym(const t_atom* a);
KIV_API t_atom_long atom_getcharfix(const t_atom* a);

KIV_API t_kiv_err atom_arg_getlong(t_atom_long* out, long index, long count, const t_atom* atoms);
KIV_API t_kiv_err atom_arg_getdouble(double* out, long index, long count, const t_atom* atoms);
/* Narrows to float: an atom holds a double, so 0.1 comes back rounded. */
KIV_API t_kiv_err atom_arg_getfloat(float* out, long index, long count, const t_atom* atoms);
KIV_API t_kiv_err atom_arg_getsym(t_symbol** out, long index, long count, const t_atom* atoms);

KIV_API long atomisstring(const t_atom* a);
KIV_API long atomisdictionary(const t_atom* a);
KIV_API long atomisatomarray(const t_atom* a);

/* Short lists stay in the caller's fixed array; long ones come from the heap. */
KIV_API t_atom* atom_dynamic_start(const t_atom* fixed, long fixedcount, long n);
/* Pass the same fixed array that atom_dynamic_start was given, together with its answer. */
KIV_API void atom_dynamic_end(const t_atom* fixed, t_atom* array);

KIV_EXTERN_C_END

#endif
