// paint_view.h: a stand-in patcher view that paints into an image surface:
// it answers "getjgraphics" with its context, keeps a zoom factor, a lock and
// presentation state and a device scale, and keeps box layers per box and name.
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/memory.h"
#include "kiv/eventcontext.h"
#include "kiv/paths.h"
#include "patcher/patchline_internal.h"
#include "kiv/symbols.h"

struct t_paintview {
    t_object ob;
    t_jgraphics* g;
    t_jsurface* surface;
    t_object* patcher;
    t_object* nextview;
    double zoomfactor;
    double scale;
    char locked;
    char presentation;
    std::map<std::pair<t_object*, t_symbol*>, t_object*>* layers;
    long tinged;  // boxes in the last "tinge"; -1 before any
    long faded;
};

inline void* paintview_tinge(t_paintview* v, long count, t_atom*, long)
{
    v->tinged = count;
    return v;
}

inline void paintview_fadetinge(t_paintview* v, void*) { v->faded++; }

// The boxes a test selects in the view: boxes that "selectedboxes" answers.
inline std::vector<t_atom>& paintview_selection(t_paintview* v)
{
    static std::map<t_paintview*, std::vector<t_atom>> all;
    return all[v];
}

inline t_kiv_err paintview_getselected(t_paintview* v, t_object*, long* ac, t_atom** av)
{
    std::vector<t_atom>& sel = paintview_selection(v);
    *ac = (long)sel.size();
    *av = sel.empty() ? nullptr
                      : reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * sel.size()));
    for (size_t i = 0; i < sel.size() && *av; i++)
        (*av)[i] = sel[i];
    return 0;
}

// A drop selects the boxes it made: they become the selection. Without a
// setter the attribute's default one would write over the object's header.
inline t_kiv_err paintview_setselected(t_paintview* v, t_object*, long ac, t_atom* av)
{
    std::vector<t_atom>& sel = paintview_selection(v);
    sel.assign(av, av + (av && ac > 0 ? ac : 0));
    return 0;
}

inline t_jgraphics* paintview_getjgraphics(t_paintview* v) { return v->g; }

inline void paintview_getscale(t_paintview* v, double* scale)
{
    if (scale)
        *scale = v->scale;
}

inline t_object* paintview_getboxlayer(t_paintview* v, t_object* box, t_symbol* name)
{
    auto key = std::make_pair(box, name);
    auto it = v->layers->find(key);
    if (it != v->layers->end())
        return it->second;
    auto* layer = static_cast<t_object*>(object_new(gensym("nobox"), gensym("boxlayer"), name));
    (*v->layers)[key] = layer;
    return layer;
}

inline void paintview_invalidatelayer(t_paintview* v, t_object* box, t_symbol* name)
{
    for (auto& kv : *v->layers)
        if (kv.first.first == box && (!name || kv.first.second == name))
            object_method(kv.second, gensym("invalidate"));
}

inline void paintview_invalidatealllayers(t_paintview* v, t_object* box)
{
    paintview_invalidatelayer(v, box, nullptr);
}

inline void paintview_removelayer(t_paintview* v, t_object* box, t_symbol* name)
{
    auto it = v->layers->find(std::make_pair(box, name));
    if (it == v->layers->end())
        return;
    object_free(it->second);
    v->layers->erase(it);
}

inline void paintview_free(t_paintview* v)
{
    for (auto& kv : *v->layers)
        object_free(kv.second);
    delete v->layers;
    if (v->g)
        jgraphics_destroy(v->g);
    if (v->surface)
        jgraphics_surface_destroy(v->surface);
    paintview_selection(v).clear();
}

inline t_class* paintview_class()
{
    static t_class* c = nullptr;
    if (c)
        return c;
    c = class_new("test_paintview", nullptr, (method)paintview_free, sizeof(t_paintview), nullptr,
                  0);
    class_addmethod(c, (method)paintview_getjgraphics, "getjgraphics", A_CANT, 0);
    class_addmethod(c, (method)paintview_getscale, "getdevicescalefactor", A_CANT, 0);
    class_addmethod(c, (method)paintview_getboxlayer, "getboxlayer", A_CANT, 0);
    class_addmethod(c, (method)paintview_invalidatelayer, "invalidateboxlayer", A_CANT, 0);
    class_addmethod(c, (method)paintview_invalidatealllayers, "invalidateallboxlayers", A_CANT,
                    0);
    class_addmethod(c, (method)paintview_removelayer, "removeboxlayer", A_CANT, 0);
    class_addmethod(c, (method)paintview_tinge, "tinge", A_CANT, 0);
    class_addmethod(c, (method)paintview_fadetinge, "fadetinge", A_CANT, 0);
    class_addattr(c, attr_offset_new("selectedboxes", gensym("atom"), 0,
                                     (method)paintview_getselected,
                                     (method)paintview_setselected, 0));
    class_addattr(c, attr_offset_new("zoomfactor", gensym("float64"), 0, nullptr, nullptr,
                                     (long)offsetof(t_paintview, zoomfactor)));
    class_addattr(c, attr_offset_new("patcher", gensym("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_paintview, patcher)));
    class_addattr(c, attr_offset_new("nextview", gensym("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_paintview, nextview)));
    class_addattr(c, attr_offset_new("locked", gensym("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_paintview, locked)));
    class_addattr(c, attr_offset_new("presentation", gensym("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_paintview, presentation)));
    class_register(gensym("nobox"), c);
    return c;
}

// A view of the patcher painting into a white image of the size given,
// zoomed by zoom (the context scales; the surface is the size given).
inline t_paintview* paintview_new(t_object* patcher, int width, int height, double zoom = 1)
{
    auto* v = static_cast<t_paintview*>(object_alloc(paintview_class()));
    v->patcher = patcher;
    v->nextview = nullptr;
    v->tinged = -1;
    v->faded = 0;
    v->zoomfactor = zoom;
    v->scale = 1;
    v->locked = 0;
    v->presentation = 0;
    v->layers = new std::map<std::pair<t_object*, t_symbol*>, t_object*>();
    v->surface = width > 0 ? jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, width, height)
                           : nullptr;
    v->g = v->surface ? jgraphics_create_zoomed(v->surface, zoom) : nullptr;
    if (v->g) {
        jgraphics_set_source_rgba(v->g, 1, 1, 1, 1);
        jgraphics_rectangle(v->g, 0, 0, width / zoom, height / zoom);
        jgraphics_fill(v->g);
    }
    return v;
}

// Pictures of a run go to the test home, which the build keeps; 0 or -1.
inline t_kiv_err paintview_writepng(t_paintview* v, const char* name)
{
    const char* home = getenv("HOME");
    short id = 0;
    char rest[PATH_NAME_SIZE];
    if (!home || path_frompathname(home, &id, rest) || rest[0])
        return -1;
    return jgraphics_image_surface_writepng(v->surface, name, id, 72);
}

// Switches curved cords at once, as at start-up, without the animation.
inline void paintview_setcurved(long value)
{
    eventcontext_begin(class_startup, 0, nullptr, nullptr);
    jpatchline_setcurved(value);
    eventcontext_end();
}
