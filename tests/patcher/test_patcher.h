// test_patcher.h: a patcher made for one test and freed with it, and object
// boxes made in it the way a paste makes them.
#pragma once

#include "kiv/kernel.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"

// A box made from an entry, the way a paste makes it; a placed box gets a
// 60 by 22 patching_rect at (x, y).
inline t_object* make_box(t_object* p, const char* id, const char* text, double x = 0,
                          double y = 0, bool placed = false)
{
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, ps_kivclass, gensym("newobj"));
    dictionary_appendsym(d, ps_id, gensym(id));
    dictionary_appendstring(d, gensym("text"), text);
    if (placed) {
        t_atom r[4];
        atom_setfloat(r, x);
        atom_setfloat(r + 1, y);
        atom_setfloat(r + 2, 60);
        atom_setfloat(r + 3, 22);
        dictionary_appendatoms(d, ps_patching_rect, 4, r);
    }
    t_atom a, rv;
    atom_setobj(&a, d);
    atom_setobj(&rv, nullptr);
    jpatcher_newobject(p, ps_newobject, 1, &a, &rv);
    object_free(d);
    return static_cast<t_object*>(atom_getobj(&rv));
}

struct TestPatcher {
    explicit TestPatcher(t_dictionary* d = nullptr)
    {
        t_atom a;
        atom_setobj(&a, d);
        obj = static_cast<t_object*>(
            object_new_typed(gensym("nobox"), gensym("jpatcher"), d ? 1 : 0, &a));
    }
    ~TestPatcher()
    {
        if (obj)
            object_free(obj);
    }
    TestPatcher(const TestPatcher&) = delete;
    TestPatcher& operator=(const TestPatcher&) = delete;
    t_jpatcher* operator->() const { return reinterpret_cast<t_jpatcher*>(obj); }

    t_object* box(const char* id, const char* text) { return make_box(obj, id, text); }
    t_object* box(const char* id, const char* text, double x, double y)
    {
        return make_box(obj, id, text, x, y, true);
    }

    t_object* obj = nullptr;
};

// An object box of the patcher holding the text's object, made by the box
// class itself while "#P" names the patcher, as while a patcher file is read.
inline t_object* newobj_box(t_object* patcher, const char* text)
{
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, gensym("kivclass"), gensym("newobj"));
    dictionary_appendstring(d, gensym("text"), text);
    t_atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, 10. * (i + 1));
    dictionary_appendatoms(d, gensym("patching_rect"), 4, rect);
    dictionary_appendobject_flags(d, gensym("#P"), patcher, OBJ_FLAG_REF);
    t_atom a;
    atom_setobj(&a, d);
    t_object* outer = gensym("#P")->thing;
    gensym("#P")->thing = patcher;
    auto* b = static_cast<t_object*>(object_new_typed(gensym("box"), gensym("newobj"), 1, &a));
    gensym("#P")->thing = outer;
    object_free(d);
    return b;
}
