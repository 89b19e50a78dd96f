// atom_builders.h: short builders for the atom tables the tests write.
#pragma once

#include "kiv/kernel.h"

inline t_atom L(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

inline t_atom F(double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}

inline t_atom S(const char* text)
{
    t_atom a;
    atom_setsym(&a, gensym(text));
    return a;
}

inline t_atom O(void* object)
{
    t_atom a;
    atom_setobj(&a, object);
    return a;
}
