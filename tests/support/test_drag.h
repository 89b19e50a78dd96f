// test_drag.h: a drag of one item, as a file browser's item starts it: a
// source object that answers its name and has a drag role, in a drag whose
// drop actions the tests read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "view/jdrag_internal.h"

struct t_testdragsrc {
    t_object ob;
    t_symbol* name;
    t_symbol* dragrole;
};

inline void testdragsrc_getname(t_testdragsrc* x, t_symbol** name)
{
    if (name)
        *name = x->name;
}

inline t_object* testdragsrc_new(const char* name, const char* role)
{
    static t_class* c = [] {
        t_class* k = class_new("test_dragsrc", nullptr, nullptr, sizeof(t_testdragsrc), nullptr, 0);
        class_addmethod(k, (method)testdragsrc_getname, "getname", A_CANT, 0);
        class_addattr(k, attr_offset_new("dragrole", gensym("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(t_testdragsrc, dragrole)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto* x = static_cast<t_testdragsrc*>(object_alloc(c));
    x->name = gensym(name);
    x->dragrole = gensym(role);
    return &x->ob;
}

// A drag of one item with its source, freed with the test.
struct Drag {
    Drag(const std::string& name, const char* role)
    {
        jdrag_initclass();
        source = testdragsrc_new(name.c_str(), role);
        drag = jdrag_new();
        jdrag_addsource(drag, source, nullptr);
    }
    ~Drag()
    {
        object_free(drag);
        object_free(source);
    }
    Drag(const Drag&) = delete;
    Drag& operator=(const Drag&) = delete;
    t_object* obj() const { return &drag->ob; }
    // The selectors of the drop actions, in order.
    std::vector<std::string> actions() const
    {
        std::vector<std::string> v;
        for (long i = 0, n = (long)linklist_getsize(drag->actions); i < n; i++)
            v.push_back(static_cast<t_dropaction*>(linklist_getindex(drag->actions, i))
                            ->selector->name);
        return v;
    }
    t_object* source = nullptr;
    t_jdrag* drag = nullptr;
};
