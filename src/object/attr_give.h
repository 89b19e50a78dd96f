// attr_give.h: an attribute getter hands its values back in the caller's
// array, made when the caller gave none or one too small. One set of
// helpers for every getter that answers a fixed handful of atoms.
#pragma once

#include "kiv/atoms.h"
#include "kiv/message_text.h"
#include "kiv/symbols.h"

inline t_kiv_err attr_give_atoms(long* ac, t_atom** av, long n, const t_atom* values)
{
    char alloc = 0;
    if (t_kiv_err err = atom_alloc_array(n, ac, av, &alloc))
        return err;
    for (long i = 0; i < n; ++i)
        (*av)[i] = values[i];
    *ac = n;
    return 0;
}

inline t_kiv_err attr_give_long(long* ac, t_atom** av, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return attr_give_atoms(ac, av, 1, &a);
}

inline t_kiv_err attr_give_float(long* ac, t_atom** av, double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    return attr_give_atoms(ac, av, 1, &a);
}

// A null symbol answers the empty one: a getter never hands out null.
inline t_kiv_err attr_give_sym(long* ac, t_atom** av, t_symbol* v)
{
    t_atom a;
    atom_setsym(&a, v ? v : gensym(""));
    return attr_give_atoms(ac, av, 1, &a);
}

inline t_kiv_err attr_give_obj(long* ac, t_atom** av, t_object* o)
{
    t_atom a;
    atom_setobj(&a, o);
    return attr_give_atoms(ac, av, 1, &a);
}

// A rectangle (x, y, width, height) as four floats.
inline t_kiv_err attr_give_rect(long* ac, t_atom** av, const double* r)
{
    t_atom a[4];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(a + i, r[i]);
    return attr_give_atoms(ac, av, 4, a);
}
