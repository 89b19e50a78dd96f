// services_support.h: what the tests of the patcher's services share: a
// patcher with placed boxes and cords made from line entries, and a view
// that says it is visible and framed and records what it is told.
#pragma once

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/attributes.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/linklist.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"
#include "patcher/test_patcher.h"

struct ServicePatcher : TestPatcher {
    long lines() const { return (long)linklist_getsize((*this)->linelist); }
};

inline t_object* held(t_object* box) { return jbox_get_object(box); }

// A view of a patcher window: "visible" and "jframe" as the view search
// reads them; it logs "vis" and every patcher notification it hears.
struct t_testview {
    t_object ob;
    long visible;
    t_object* jframe;
    std::vector<std::string>* log;
};

inline void testview_vis(t_testview* v)
{
    if (v->log)
        v->log->push_back("vis");
}

inline void testview_patchernotify(t_testview* v, t_symbol* msg, t_object*)
{
    if (v->log && msg)
        v->log->push_back(msg->name);
}

inline t_class* testview_class()
{
    static t_class* c = [] {
        t_class* k = class_new("servicetestview", nullptr, nullptr, (long)sizeof(t_testview),
                               nullptr, 0, 0);
        class_addmethod(k, (method)testview_vis, "vis", 0);
        class_addmethod(k, (method)testview_patchernotify, "patchernotify", A_CANT, 0);
        class_addattr(k, attr_offset_new("visible", gensym("long"), 0, nullptr, nullptr,
                                         (long)offsetof(t_testview, visible)));
        class_addattr(k, attr_offset_new("jframe", gensym("object"), 0, nullptr, nullptr,
                                         (long)offsetof(t_testview, jframe)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A shown view of the patcher, linked into its view list; unlink and free it
// with view_free.
inline t_testview* view_new(t_object* patcher, std::vector<std::string>* log)
{
    auto* v = static_cast<t_testview*>(object_alloc(testview_class()));
    v->visible = 1;
    v->jframe = &v->ob;  // any object stands for the frame component
    v->log = log;
    jpatcher_linkview(patcher, &v->ob);
    return v;
}

inline void view_free(t_object* patcher, t_testview* v)
{
    jpatcher_unlinkview(patcher, &v->ob);
    object_free(v);
}
