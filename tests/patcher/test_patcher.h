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

    // A cord from a line entry, as the patcher reads it from a file; extra
    // adds to the entry.
    t_object* line(const char* src, long outlet, const char* dst, long inlet,
                   void (*extra)(t_dictionary*) = nullptr)
    {
        t_dictionary* d = dictionary_new();
        t_atom a[2];
        atom_setsym(a, gensym(src));
        atom_setlong(a + 1, outlet);
        dictionary_appendatoms(d, gensym("source"), 2, a);
        atom_setsym(a, gensym(dst));
        atom_setlong(a + 1, inlet);
        dictionary_appendatoms(d, gensym("destination"), 2, a);
        if (extra)
            extra(d);
        t_atom args[2];
        atom_setobj(args, obj);
        atom_setobj(args + 1, d);
        auto* l = static_cast<t_object*>(
            object_new_typed(gensym("nobox"), gensym("jpatchline"), 2, args));
        object_free(d);
        return l;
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

// ---- a view that records what the editing controller asks of it ----
#include <string>
#include <vector>

#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/geometry.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/memory.h"

// Answers the transaction notifications, "selectedboxes" and
// "selectedlines", "getvisiblecanvasrect", "scrollviewtoshow" and
// "begineditbox", and keeps what it heard as text lines ("notify
// begintransaction", "scroll 10 20 60 22", "edit obj-1"). The visible
// canvas is (0, 0, 1000, 1000) unless a test sets it.
struct t_recview {
    t_object ob;
    char locked;
    char presentation;
    t_rect visible;
    std::vector<std::string>* heard;
    std::vector<t_atom>* selected;
};

inline void recview_notify(t_recview* v, t_symbol*, t_symbol* msg, void*, void*)
{
    v->heard->push_back(std::string("notify ") + msg->name);
}

inline void recview_getvisible(t_recview* v, t_rect* r)
{
    if (r)
        *r = v->visible;
}

inline void recview_scroll(t_recview* v, t_rect* r, long)
{
    char text[96];
    snprintf(text, sizeof text, "scroll %g %g %g %g", r->x, r->y, r->width, r->height);
    v->heard->push_back(text);
}

inline void recview_editbox(t_recview* v, t_object* thing)
{
    t_symbol* id = nullptr;
    if (thing && object_classname(thing) == gensym("dictionary"))
        dictionary_getsym(reinterpret_cast<t_dictionary*>(thing), gensym("id"), &id);
    else if (thing)
        id = reinterpret_cast<t_jbox*>(thing)->id;
    v->heard->push_back(std::string("edit ") + (id ? id->name : "?"));
}

inline t_kiv_err recview_getselected(t_recview* v, t_object*, long* ac, t_atom** av)
{
    long n = (long)v->selected->size();
    if (!*av || *ac < n)
        *av = n ? reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * (unsigned long)n))
                : nullptr;
    *ac = n;
    for (long i = 0; i < n; i++)
        (*av)[i] = (*v->selected)[(size_t)i];
    return 0;
}

inline t_kiv_err recview_setselected(t_recview* v, t_object*, long ac, t_atom* av)
{
    v->selected->assign(av, av + ac);
    return 0;
}

inline t_kiv_err recview_setlines(t_recview* v, t_object*, long ac, t_atom*)
{
    v->heard->push_back("selectedlines " + std::to_string(ac));
    return 0;
}

inline void recview_free(t_recview* v)
{
    delete v->heard;
    delete v->selected;
}

inline t_class* recview_class()
{
    static t_class* c = nullptr;
    if (c)
        return c;
    c = class_new("test_recview", nullptr, (method)recview_free, sizeof(t_recview), nullptr, 0);
    class_addattr(c, attr_offset_new("locked", gensym("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_recview, locked)));
    class_addattr(c, attr_offset_new("presentation", gensym("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_recview, presentation)));
    class_addattr(c, attr_offset_new("selectedboxes", gensym("atom"), 0,
                                     (method)recview_getselected, (method)recview_setselected, 0));
    class_addattr(c, attr_offset_new("selectedlines", gensym("atom"), 0, nullptr,
                                     (method)recview_setlines, 0));
    class_addmethod(c, (method)recview_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)recview_getvisible, "getvisiblecanvasrect", A_CANT, 0);
    class_addmethod(c, (method)recview_scroll, "scrollviewtoshow", A_CANT, 0);
    class_addmethod(c, (method)recview_editbox, "begineditbox", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

// A recording view linked to the patcher and set as its controller's view;
// unlinked and freed with the object.
struct RecordingView {
    explicit RecordingView(t_object* patcher, char locked = 0) : patcher(patcher)
    {
        v = static_cast<t_recview*>(object_alloc(recview_class()));
        v->locked = locked;
        v->presentation = 0;
        v->visible = {0, 0, 1000, 1000};
        v->heard = new std::vector<std::string>;
        v->selected = new std::vector<t_atom>;
        linklist_append(reinterpret_cast<t_jpatcher*>(patcher)->viewlist, &v->ob);
        jpatchercontroller_setpatcherview(reinterpret_cast<t_jpatcher*>(patcher)->controller,
                                          &v->ob);
    }
    ~RecordingView()
    {
        jpatchercontroller_setpatcherview(reinterpret_cast<t_jpatcher*>(patcher)->controller,
                                          nullptr);
        linklist_chuckobject(reinterpret_cast<t_jpatcher*>(patcher)->viewlist, &v->ob);
        object_free(&v->ob);
    }
    RecordingView(const RecordingView&) = delete;
    RecordingView& operator=(const RecordingView&) = delete;

    t_object* obj() const { return const_cast<t_object*>(&v->ob); }
    std::vector<std::string>& heard() const { return *v->heard; }
    // The ids of the selected boxes.
    std::vector<std::string> selection() const
    {
        std::vector<std::string> ids;
        for (t_atom& a : *v->selected) {
            auto* b = static_cast<t_jbox*>(atom_getobj(&a));
            ids.push_back(b && b->id ? b->id->name : "?");
        }
        return ids;
    }

    t_object* patcher;
    t_recview* v;
};
