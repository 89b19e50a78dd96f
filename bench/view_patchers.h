// view_patchers.h: patchers the view benchmarks build through the C
// interface: object boxes at given rectangles, joined by cords.
#pragma once

#include <cstdlib>
#include <string>

#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_layers.h"
#include "shell/jwind.h"
#include "view/patcherview.h"

// The classes a view needs that the headless start-up leaves out; false
// without a display (the view benchmarks then report an error).
inline bool viewbench_setup()
{
    static bool ok = [] {
        if (!std::getenv("DISPLAY"))
            return false;
        // The view's toolkit start-up starts the toolkit, for good.
        jwind_initclass();
        boxlayer_initclass();
        patcherview_initclass();
        return true;
    }();
    return ok;
}

// A box's dictionary: its class, id "obj-<index>" and patching rectangle;
// add to it, then make the box with viewbench_makebox.
inline t_dictionary* viewbench_boxdict(const char* cls, int index, double x, double y, double w,
                                       double h)
{
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, gensym("kivclass"), gensym(cls));
    dictionary_appendsym(d, gensym("id"), gensym(("obj-" + std::to_string(index)).c_str()));
    t_atom rect[4];
    atom_setfloat(rect, x);
    atom_setfloat(rect + 1, y);
    atom_setfloat(rect + 2, w);
    atom_setfloat(rect + 3, h);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, rect);
    return d;
}

// Makes the box the dictionary describes in the patcher and frees the
// dictionary; the box or null.
inline t_object* viewbench_makebox(t_object* p, t_dictionary* d)
{
    t_atom a, rv;
    atom_setobj(&a, d);
    atom_setobj(&rv, nullptr);
    jpatcher_newobject(p, gensym("newobject"), 1, &a, &rv);
    object_free(d);
    return (t_object*)atom_getobj(&rv);
}

// An object box with that text and rectangle, id "obj-<index>".
inline void viewbench_addbox(t_object* p, int index, const std::string& text, double x, double y,
                             double w, double h)
{
    t_dictionary* d = viewbench_boxdict("newobj", index, x, y, w, h);
    dictionary_appendstring(d, gensym("text"), text.c_str());
    viewbench_makebox(p, d);
}

// A view of the patcher alone, so in a window of its own, shown.
inline t_object* viewbench_show(t_object* p)
{
    t_atom a;
    atom_setobj(&a, p);
    auto* v = (t_object*)object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a);
    object_method(v, gensym("vis"));
    return v;
}

// A cord from an outlet of box "obj-<from>" to an inlet of box "obj-<to>".
inline void viewbench_addcord(t_object* p, int from, int outlet, int to, int inlet)
{
    t_dictionary* d = dictionary_new();
    t_atom a[2];
    atom_setsym(a, gensym(("obj-" + std::to_string(from)).c_str()));
    atom_setlong(a + 1, outlet);
    dictionary_appendatoms(d, gensym("source"), 2, a);
    atom_setsym(a, gensym(("obj-" + std::to_string(to)).c_str()));
    atom_setlong(a + 1, inlet);
    dictionary_appendatoms(d, gensym("destination"), 2, a);
    t_atom args[2];
    atom_setobj(args, p);
    atom_setobj(args + 1, d);
    object_new_typed(gensym("nobox"), gensym("jpatchline"), 2, args);
    object_free(d);
}
