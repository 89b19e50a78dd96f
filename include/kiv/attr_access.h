/* attr_access.h: reading and writing attributes with plain values, and the
   attribute settings that reach a new object as @-arguments or through a
   creation dictionary. */
#ifndef KIV_ATTR_ACCESS_H
#define KIV_ATTR_ACCESS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

/* The attribute's first value; 0, 0.0 or null when it cannot be read. */
KIV_API t_atom_long object_attr_getlong(void* x, t_symbol* s);
KIV_API char object_attr_getchar(void* x, t_symbol* s);
KIV_API t_atom_float object_attr_getfloat(void* x, t_symbol* s);
KIV_API t_symbol* object_attr_getsym(void* x, t_symbol* s);
KIV_API t_object* object_attr_getobj(void* x, t_symbol* s);

/* Up to max values into vals; the answer is how many the attribute has, 0
   when it cannot be read. */
KIV_API long object_attr_getlong_array(void* x, t_symbol* s, long max, t_atom_long* vals);
KIV_API long object_attr_getchar_array(void* x, t_symbol* s, long max, unsigned char* vals);
KIV_API long object_attr_getfloat_array(void* x, t_symbol* s, long max, float* vals);
KIV_API long object_attr_getdouble_array(void* x, t_symbol* s, long max, double* vals);
KIV_API long object_attr_getsym_array(void* x, t_symbol* s, long max, t_symbol** vals);

/* -1 for a null object or name, else what the attribute's setter answers. */
KIV_API t_kiv_err object_attr_setlong(void* x, t_symbol* s, t_atom_long c);
KIV_API t_kiv_err object_attr_setchar(void* x, t_symbol* s, char c);
KIV_API t_kiv_err object_attr_setfloat(void* x, t_symbol* s, t_atom_float c);
KIV_API t_kiv_err object_attr_setsym(void* x, t_symbol* s, t_symbol* c);
KIV_API t_kiv_err object_attr_setobj(void* x, t_symbol* s, t_object* o);

/* At most 256 values are passed on. */
KIV_API t_kiv_err object_attr_setlong_array(void* x, t_symbol* s, long count, t_atom_long* vals);
KIV_API t_kiv_err object_attr_setchar_array(void* x, t_symbol* s, long count,
                                            const unsigned char* vals);
KIV_API t_kiv_err object_attr_setfloat_array(void* x, t_symbol* s, long count, float* vals);
KIV_API t_kiv_err object_attr_setdouble_array(void* x, t_symbol* s, long count, double* vals);
KIV_API t_kiv_err object_attr_setsym_array(void* x, t_symbol* s, long count, t_symbol** vals);

/* @-arguments */
KIV_API long attr_args_offset(int ac, t_atom* av);
KIV_API void attr_args_process(void* x, short ac, t_atom* av);
KIV_API void attr_args_dictionary(struct _dictionary* d, short ac, t_atom* av);

/* creation dictionaries */
KIV_API t_kiv_err attr_dictionary_process(void* x, struct _dictionary* d);
KIV_API t_kiv_err attr_dictionary_check(void* x, struct _dictionary* d);

KIV_EXTERN_C_END

#endif
