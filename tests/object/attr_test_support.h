// attr_test_support.h: what the attribute tests share: an owner record with
// one field per value type, and the get and set messages as plain calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kiv/kernel.h"

// Stands for the object that owns offset attributes: the getters and setters
// only touch the bytes at the attribute's offset.
struct Owner {
    t_object ob;
    char c;
    t_atom_long l;
    int32_t i32;
    float f32;
    double f64;
    t_symbol* s;
    void* o;
    t_atom a;
    short path;
    double values[4];
    t_atom_long valuecount;
    t_atom atoms[4];
    double many[30];
    t_atom_long manycount;
};

#define OWNER_OFFSET(field) ((long)offsetof(Owner, field))

inline t_kiv_err attr_send_set(t_object* attr, void* owner, long ac, t_atom* av)
{
    return (t_kiv_err)(intptr_t)object_method(attr, gensym("set"), owner, (void*)(intptr_t)ac,
                                               av);
}

// The value as the attribute's "get" hands it out, in atoms it allocated.
inline std::vector<t_atom> attr_send_get(t_object* attr, void* owner)
{
    long ac = 0;
    t_atom* av = nullptr;
    object_method(attr, gensym("get"), owner, &ac, &av);
    std::vector<t_atom> out(av, av + (av ? ac : 0));
    if (av)
        sysmem_freeptr(av);
    return out;
}

inline long attr_send_long(t_object* attr, const char* msg, void* arg = nullptr)
{
    return (long)(intptr_t)object_method(attr, gensym(msg), arg);
}

inline t_atom long_atom(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

inline t_atom float_atom(double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}

inline t_atom sym_atom(const char* s)
{
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

inline std::vector<double> floats_of(const std::vector<t_atom>& atoms)
{
    std::vector<double> out;
    for (const t_atom& a : atoms)
        out.push_back(atom_getfloat(&a));
    return out;
}
