// patcher_sets_support.h: what the set, stacking and replacement tests
// share: a patcher whose boxes are placed and joined by line entries, atoms
// of boxes, the box order as ids, and a view of the test's own that answers
// "locked" and "presentation" and records the box notifications it hears.
#pragma once

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/jpatchline.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/test_patcher.h"

struct SetPatcher : TestPatcher {
    // A cord from a line entry, as the patcher reads it from a file.
    t_jpatchline* line(const char* src, long outlet, const char* dst, long inlet)
    {
        return reinterpret_cast<t_jpatchline*>(TestPatcher::line(src, outlet, dst, inlet));
    }

    // The ids of the boxes from the back to the front.
    std::vector<std::string> order() const
    {
        std::vector<std::string> ids;
        t_linklist* list = (*this)->boxlist;
        for (void* b = linklist_getindex(list, 0); b;) {
            ids.push_back(static_cast<t_jbox*>(b)->id->name);
            void* next = nullptr;
            linklist_next(list, b, &next);
            b = next;
        }
        return ids;
    }

    t_object* byid(const char* id) const { return jpatcher_getboxfromid(obj, gensym(id)); }
    t_jbox* jbox(const char* id) const { return reinterpret_cast<t_jbox*>(byid(id)); }
};

inline std::vector<t_atom> atoms_of(const std::vector<t_object*>& things)
{
    std::vector<t_atom> v(things.size());
    for (size_t i = 0; i < things.size(); i++)
        atom_setobj(&v[i], things[i]);
    return v;
}

inline std::vector<t_object*> objects_of(long count, const t_atom* atoms)
{
    std::vector<t_object*> v;
    for (long i = 0; i < count; i++)
        v.push_back(static_cast<t_object*>(atom_getobj(const_cast<t_atom*>(atoms + i))));
    return v;
}

inline std::vector<std::string> ids_of(long count, const t_atom* atoms)
{
    std::vector<std::string> v;
    for (t_object* o : objects_of(count, atoms))
        v.push_back(o ? reinterpret_cast<t_jbox*>(o)->id->name : "(none)");
    return v;
}

// A view of the test's own: the attributes a view's readers ask for, and the
// box notifications it hears as "message id".
struct t_setview {
    t_object ob;
    char locked;
    char presentation;
    std::vector<std::string>* heard;
};

inline void setview_boxnotify(t_setview* v, t_symbol* msg, t_object* box)
{
    if (v->heard)
        v->heard->push_back(std::string(msg->name) + " " + reinterpret_cast<t_jbox*>(box)->id->name);
}

inline t_object* setview_new(char locked, char presentation,
                             std::vector<std::string>* heard = nullptr)
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("g35setview", nullptr, nullptr, sizeof(t_setview), nullptr, 0);
        class_addattr(c, attr_offset_new("locked", gensym("char"), 0, nullptr, nullptr,
                                         (long)offsetof(t_setview, locked)));
        class_addattr(c, attr_offset_new("presentation", gensym("char"), 0, nullptr, nullptr,
                                         (long)offsetof(t_setview, presentation)));
        class_addmethod(c, (method)setview_boxnotify, "boxnotify", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    auto* v = static_cast<t_setview*>(object_alloc(c));
    v->locked = locked;
    v->presentation = presentation;
    v->heard = heard;
    return &v->ob;
}
