/* atom_format.h: plain values to atoms and back, atoms from format letters,
   text, binbufs and object values, and atoms as text.

   Functions that produce atoms take a pointer to a count and a pointer to an
   atom pointer: with a count above 0 and a non-null pointer the caller
   supplies the array and the count is its capacity (the count is set to the
   number written); otherwise the atoms are allocated and the caller frees
   them with sysmem_freeptr. */
#ifndef KIV_ATOM_FORMAT_H
#define KIV_ATOM_FORMAT_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Value arrays and atoms: min(ac, count) items. The set functions return -1
   when the values did not fit the atoms, the get functions -1 when the atoms
   did not fit the values; otherwise 0. */
KIV_API t_kiv_err atom_setlong_array(long ac, t_atom* av, long count, t_atom_long* vals);
KIV_API t_kiv_err atom_setchar_array(long ac, t_atom* av, long count, unsigned char* vals);
KIV_API t_kiv_err atom_setfloat_array(long ac, t_atom* av, long count, float* vals);
KIV_API t_kiv_err atom_setdouble_array(long ac, t_atom* av, long count, double* vals);
KIV_API t_kiv_err atom_setsym_array(long ac, t_atom* av, long count, t_symbol** vals);
KIV_API t_kiv_err atom_setobj_array(long ac, t_atom* av, long count, t_object** vals);
KIV_API t_kiv_err atom_setatom_array(long ac, t_atom* av, long count, t_atom* vals);
KIV_API t_kiv_err atom_getlong_array(long ac, t_atom* av, long count, t_atom_long* vals);
KIV_API t_kiv_err atom_getchar_array(long ac, t_atom* av, long count, unsigned char* vals);
KIV_API t_kiv_err atom_getfloat_array(long ac, t_atom* av, long count, float* vals);
KIV_API t_kiv_err atom_getdouble_array(long ac, t_atom* av, long count, double* vals);
KIV_API t_kiv_err atom_getsym_array(long ac, t_atom* av, long count, t_symbol** vals);
KIV_API t_kiv_err atom_getobj_array(long ac, t_atom* av, long count, t_object** vals);
KIV_API t_kiv_err atom_getatom_array(long ac, t_atom* av, long count, t_atom* vals);

/* Atoms from plain values, one format letter per value; 0, or -4 when the
   atoms could not be allocated. */
KIV_API t_kiv_err atom_setformat(long* ac, t_atom** av, const char* fmt, ...);
/* Atoms read from message text; 0 (the count tells what was read). */
KIV_API t_kiv_err atom_setparse(long* ac, t_atom** av, const char* parsestr);
/* The binbuf's atoms in order; -1 when they could not be allocated. */
KIV_API t_kiv_err atom_setbinbuf(long* ac, t_atom** av, void* buf);
/* The object's value, or the value of one of its attributes. */
KIV_API t_kiv_err atom_setobjval(long* ac, t_atom** av, t_object* obj);
KIV_API t_kiv_err atom_setattrval(long* ac, t_atom** av, t_symbol* attrname, t_object* obj);

/* Atoms read into variables, one format letter per pointer; 0. */
KIV_API t_kiv_err atom_getformat(long ac, t_atom* av, const char* fmt, ...);

/* The atoms as text, into the caller's buffer when *text and *textsize are
   given, else a new one of *textsize bytes. Flags: 0x2 symbols raw, 0x4
   symbols quoted, 0x8 ", " between items, 0x10 floats keep trailing zeros,
   0x40 floats with two decimals. 0, or -1 for null atoms or a negative
   count. */
KIV_API t_kiv_err atom_gettext(long ac, t_atom* av, long* textsize, char** text, long flags);

KIV_EXTERN_C_END

#endif
