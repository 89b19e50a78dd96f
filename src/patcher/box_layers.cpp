// box_layers.cpp: offscreen layers a box draws once and copies on later
// paints until it says they are out of date. The views keep the layers, one
// per box and name, because zoom and device scale differ between views.

#include <cmath>
#include <initializer_list>

#include "kiv/classes.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/kernel.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_image_budget.h"
#include "patcher/box_layers.h"
#include "view/patcherview.h"

namespace {

t_class* s_boxlayer_class = nullptr;

// The bytes of an ARGB surface of that many pixels.
size_t surface_bytes(int width, int height) { return (size_t)width * (size_t)height * 4; }

// The surface goes, and its bytes leave the budget.
void drop_surface(t_boxlayer* x)
{
    if (!x->surface)
        return;
    jgraphics_surface_destroy(x->surface);
    x->surface = nullptr;
    boximage_release(x->bytes);
    x->bytes = 0;
}

t_boxlayer* layer_new(t_symbol* name)
{
    auto* x = static_cast<t_boxlayer*>(object_alloc(s_boxlayer_class));
    if (!x)
        return nullptr;
    x->name = name;
    x->width = x->height = 0;
    x->zoom = x->surfacezoom = 1;
    x->surface = nullptr;
    x->bytes = 0;
    x->context = nullptr;
    x->invalid = 1;
    return x;
}

void layer_free(t_boxlayer* x)
{
    if (x->context)
        jgraphics_destroy(x->context);
    x->context = nullptr;
    drop_surface(x);
}

double scale_of(t_object* view)
{
    double scale = 1;
    if (view && zgetfn(view, gensym("getdevicescalefactor")))
        object_method(view, gensym("getdevicescalefactor"), &scale);
    return scale > 0 ? scale : 1;
}

// Whether the view would never show a surface of that many pixels whole: a
// box's stored rect may ask for tens of thousands a side, and the view says
// how large an image it can show at once. A view that says nothing sets no
// bound.
bool past_view(t_object* view, int width, int height)
{
    if (!view || !zgetfn(view, gensym("getlargestlayer")))
        return false;
    long most[2] = {0, 0};
    object_method(view, gensym("getlargestlayer"), &most[0], &most[1]);
    return width > most[0] || height > most[1];
}

// A message to one view, or to every view of the box's patcher.
void *to_views(t_jbox* box, t_object* view, t_symbol* msg, t_symbol* name)
{
    if (view)
        return object_method(view, msg, box, name);
    void* answer = nullptr;
    t_object* p = box ? jbox_get_patcher(&box->b_ob) : nullptr;
    for (t_object* v = p ? jpatcher_get_firstview(p) : nullptr; v; v = patcherview_get_nextview(v))
        answer = object_method(v, msg, box, name);
    return answer;
}

}  // namespace

extern "C" void boxlayer_invalidate(t_boxlayer* x)
{
    if (x)
        x->invalid = 1;
}

extern "C" void boxlayer_initclass(void)
{
    if (s_boxlayer_class)
        return;
    t_class* c = class_new("boxlayer", (method)layer_new, (method)layer_free,
                           (long)sizeof(t_boxlayer), nullptr, A_CANT, 0);
    class_addmethod(c, (method)boxlayer_invalidate, "invalidate", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_boxlayer_class = c;
    for (const char* s : {"getboxlayer", "invalidateboxlayer", "invalidateallboxlayers",
                          "removeboxlayer", "getdevicescalefactor", "getlargestlayer"})
        gensym(s);
}

extern "C" t_boxlayer* jbox_get_layer(t_jbox* box, t_object* view, t_symbol* name)
{
    if (!box || !view || !name)
        return nullptr;
    return static_cast<t_boxlayer*>(object_method(view, gensym("getboxlayer"), box, name));
}

extern "C" KIV_API t_jgraphics* jbox_start_layer(t_object* b, t_object* view, t_symbol* name,
                                                 double width, double height)
{
    auto* box = reinterpret_cast<t_jbox*>(b);
    t_boxlayer* layer = jbox_get_layer(box, view, name);
    if (!layer)
        return nullptr;
    double scale = scale_of(view);
    if (width == 0 || height == 0) {
        t_rect r = {0, 0, 0, 0};
        jbox_get_rect_for_view(b, view, &r);
        if (width == 0)
            width = r.width;
        if (height == 0)
            height = r.height;
    }
    layer->zoom = patcherview_get_zoomfactor(view);
    if (layer->zoom <= 0)
        layer->zoom = 1;
    layer->surfacezoom = layer->zoom > 4 ? 4 : layer->zoom;
    int pw = (int)(width * layer->surfacezoom * scale);
    int ph = (int)(height * layer->surfacezoom * scale);
    if (!layer->invalid) {
        if (!layer->surface || jgraphics_image_surface_get_width(layer->surface) != pw ||
            jgraphics_image_surface_get_height(layer->surface) != ph)
            layer->invalid = 1;
        else
            return nullptr;
    }
    if (layer->context) {
        jgraphics_destroy(layer->context);
        layer->context = nullptr;
    }
    drop_surface(layer);
    // Past what the view shows, or past the budget all box images share,
    // the box draws without the layer.
    if (pw >= 1 && ph >= 1 && !past_view(view, pw, ph) &&
        boximage_reserve(surface_bytes(pw, ph))) {
        layer->surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, pw, ph);
        if (layer->surface)
            layer->bytes = surface_bytes(pw, ph);
        else
            boximage_release(surface_bytes(pw, ph));
    }
    if (!layer->surface)
        return nullptr;
    layer->width = width;
    layer->height = height;
    layer->invalid = 0;
    layer->context = jgraphics_create_zoomed(layer->surface, layer->surfacezoom * scale);
    return layer->context;
}

extern "C" KIV_API t_kiv_err jbox_end_layer(t_object* b, t_object* view, t_symbol* name)
{
    if (!b || !view || !name)
        return -1;
    t_boxlayer* layer = jbox_get_layer(reinterpret_cast<t_jbox*>(b), view, name);
    if (!layer || !layer->context)
        return -1;
    jgraphics_destroy(layer->context);
    layer->context = nullptr;
    return 0;
}

extern "C" KIV_API t_kiv_err jbox_paint_layer(t_object* b, t_object* view, t_symbol* name,
                                              double x, double y)
{
    if (!b || !view || !name)
        return -1;
    t_boxlayer* layer = jbox_get_layer(reinterpret_cast<t_jbox*>(b), view, name);
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!layer || !layer->surface || !g)
        return -1;
    double scale = scale_of(view);
    if (layer->zoom == layer->surfacezoom && scale == 1) {
        jgraphics_translate(g, x, y);
        jgraphics_image_surface_draw_fast(g, layer->surface);
        jgraphics_translate(g, -x, -y);
    } else {
        double k = scale * layer->surfacezoom;
        t_rect src = {0, 0, layer->width * k, layer->height * k};
        t_rect dst = {x, y, layer->width, layer->height};
        jgraphics_image_surface_draw(g, layer->surface, src, dst);
    }
    return 0;
}

extern "C" KIV_API t_kiv_err jbox_invalidate_layer(t_object* b, t_object* view, t_symbol* name)
{
    auto* box = reinterpret_cast<t_jbox*>(b);
    if (!box)
        return -1;
    if (name)
        to_views(box, view, gensym("invalidateboxlayer"), name);
    else
        to_views(box, view, gensym("invalidateallboxlayers"), nullptr);
    return 0;
}

extern "C" KIV_API t_kiv_err jbox_remove_layer(t_object* b, t_object* view, t_symbol* name)
{
    auto* box = reinterpret_cast<t_jbox*>(b);
    if (!box || !name)
        return -1;
    to_views(box, view, gensym("removeboxlayer"), name);
    return 0;
}
