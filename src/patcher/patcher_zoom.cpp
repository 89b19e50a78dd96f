// patcher_zoom.cpp: the patcher's view-wide settings: the geometry and font
// scales of its boxes, the zoom factor and presentation mode kept while it
// has no view, the inspector's questions about the patcher, and the tint of
// boxes selected in another view.

#include <vector>

#include "app/prefs_internal.h"
#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_zoom.h"

namespace {

// Null and any object that isn't a patcher both give nullptr, and the entry points below that take
// a plain object return early on it.
t_jpatcher* as_patcher(t_object* p)
{
    return p && jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

// Factors below 1 count as 1 and above 10 as 10, so 0.5 becomes 1 and 12 becomes 10.
double limit(double f) { return f < 1 ? 1 : f > 10 ? 10 : f; }

// Copies the pointers out before anything is called on them, so a caller's loop keeps its own
// fixed order even if a call changes viewlist. A missing list gives an empty vector and null
// entries are dropped, so an index here counts the views actually present.
std::vector<t_object*> views_of(t_jpatcher* x)
{
    std::vector<t_object*> v;
    for (long i = 0, n = x->viewlist ? (long)linklist_getsize(x->viewlist) : 0; i < n; i++)
        if (auto* view = static_cast<t_object*>(linklist_getindex(x->viewlist, i)))
            v.push_back(view);
    return v;
}

// Takes the same kind of copy as views_of, here for the boxes, because scaling a box calls setters
// while the loop is running.
std::vector<t_jbox*> boxes_of(t_jpatcher* x)
{
    std::vector<t_jbox*> v;
    for (long i = 0, n = x->boxlist ? (long)linklist_getsize(x->boxlist) : 0; i < n; i++)
        if (auto* b = static_cast<t_jbox*>(linklist_getindex(x->boxlist, i)))
            v.push_back(b);
    return v;
}

// The windows ask with four separate doubles, never one rectangle: each is
// written on its own.
void inspector_rect(t_jpatcher*, double* x, double* y, double* width, double* height)
{
    if (x)
        *x = 100;
    if (y)
        *y = 100;
    if (width)
        *width = 560;
    if (height)
        *height = 500;
}

void inspector_color(t_jpatcher*, t_jrgba* c)
{
    if (c)
        *c = t_jrgba{243 / 255., 237 / 255., 235 / 255., 1};
}

void inspector_fontattr(t_jpatcher*, t_symbol** name, t_symbol** size, t_symbol** face)
{
    if (name)
        *name = gensym("default_fontname");
    if (size)
        *size = gensym("default_fontsize");
    if (face)
        *face = gensym("default_fontface");
}

void inspector_toolbarid(t_jpatcher*, t_symbol** id)
{
    if (id)
        *id = gensym("patcherinspector");
}

void inspector_customize(t_jpatcher*, t_object* inspector)
{
    if (inspector)
        object_attr_setlong(inspector, gensym("name_width"), 260);
}

void inspector_title(t_jpatcher* x, t_symbol** title)
{
    if (!title)
        return;
    // A patcher without a name gets an empty string in its place. The translated format has to
    // keep its single %s, since the name is the one argument passed for it. A patcher named
    // "synth" gives "synth inspector" when the text is left untranslated.
    t_symbol* name = jpatcher_get_name(&x->ob);
    char text[512];
    snprintf_zero(text, sizeof text, tr_format("%s inspector"), name ? name->name : "");
    *title = gensym(text);
}

}  // namespace

// Position and size are multiplied together, so the gaps between boxes grow along with the boxes.
// The patching and presentation rectangles are handled separately, and one whose getter returns an
// error is left as it was.
extern "C" void jpatcher_scalebox(t_jbox* b, double ratio)
{
    if (!b)
        return;
    t_rect r;
    if (!jbox_get_patching_rect(&b->b_ob, &r)) {
        r = t_rect{r.x * ratio, r.y * ratio, r.width * ratio, r.height * ratio};
        jbox_set_patching_rect(&b->b_ob, &r);
    }
    if (!jbox_get_presentation_rect(&b->b_ob, &r)) {
        r = t_rect{r.x * ratio, r.y * ratio, r.width * ratio, r.height * ratio};
        jbox_set_presentation_rect(&b->b_ob, &r);
    }
}

// The boxes hold sizes that are already scaled, so they are changed by the step from the current
// factor to the new one, not by the factor itself. Going from 2 to 3 gives a ratio of 1.5, and a
// box at 40, 20 of 100 by 20 lands at 60, 30 with 150 by 30.
extern "C" void jpatcher_scale(t_object* p, double factor)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    factor = limit(factor);
    // A stored scale of 0 or less can't be divided by, so the boxes are then taken to be at 1.
    double ratio = x->scale > 0 ? factor / x->scale : factor;
    if (ratio != 1)
        for (t_jbox* b : boxes_of(x))
            jpatcher_scalebox(b, ratio);
    // Stored after the loop because the ratio needs the old value, and stored as limited, so the
    // next ratio starts from what the boxes really got.
    x->scale = factor;
}

// Reads the field but writes through the fontsize attribute, so the change takes the same way as
// any other setting of that attribute.
extern "C" void jpatcher_scaleboxfont(t_jbox* b, double ratio)
{
    if (b)
        object_attr_setfloat(&b->b_ob, gensym("fontsize"), b->fontsize * ratio);
}

// Works like jpatcher_scale but keeps its own factor in fontscale, so geometry and fonts scale
// independently. With fontscale at 2, a request for 0.5 is held to 1, the ratio is 0.5 and a 12
// point box goes to 6.
extern "C" void jpatcher_scalefonts(t_object* p, double factor)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    factor = limit(factor);
    double ratio = x->fontscale > 0 ? factor / x->fontscale : factor;
    if (ratio != 1)
        for (t_jbox* b : boxes_of(x))
            jpatcher_scaleboxfont(b, ratio);
    x->fontscale = factor;
}

extern "C" void jpatcher_dosetviewzoomfactor(t_object* view, double zoom)
{
    if (view)
        patcherview_set_zoomfactor(view, zoom);
}

extern "C" void jpatcher_setzoomfactor(t_object* p, double zoom)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    // Kept with views too, so a view made after the last one went opens at
    // the factor last asked for rather than at one asked for before.
    x->zoomfactor = zoom;
    for (t_object* v : views_of(x))
        jpatcher_dosetviewzoomfactor(v, zoom);
}

// Only the first atom is read. An empty argument list returns -1 and leaves the zoom alone.
extern "C" t_kiv_err jpatcher_attrsetzoomfactor(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    if (!x || ac < 1 || !av)
        return -1;
    jpatcher_setzoomfactor(&x->ob, atom_getfloat(av));
    return 0;
}

// The mode belongs to the views once there are some: then each view is set and the patcher's own
// field is left alone. The field is written only while there is no view.
extern "C" void jpatcher_setpresentation(t_object* p, long on)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    std::vector<t_object*> views = views_of(x);
    if (views.empty()) {
        x->presentation = on ? 1 : 0;
        return;
    }
    for (t_object* v : views)
        patcherview_set_presentation(v, on ? 1 : 0);
}

// Mirrors the setter: the first view answers for the patcher, and the stored field counts only
// when there is none.
extern "C" long jpatcher_getpresentation(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return 0;
    std::vector<t_object*> views = views_of(x);
    return views.empty() ? x->presentation : patcherview_get_presentation(views[0]);
}

extern "C" t_kiv_err jpatcher_attrsetpresentation(t_jpatcher* x, t_object*, long ac, t_atom* av)
{
    if (!x || ac < 1 || !av)
        return -1;
    jpatcher_setpresentation(&x->ob, atom_getlong(av) != 0);
    return 0;
}

extern "C" t_kiv_err jpatcher_attrgetpresentation(t_jpatcher* x, t_object*, long* ac, t_atom** av)
{
    if (!x || !ac || !av)
        return -1;
    // A caller that brings no atom gets a newly allocated one through av, while a supplied atom is
    // written in place.
    if (*ac < 1 || !*av) {
        *av = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom)));
        if (!*av)
            return -1;
    }
    *ac = 1;
    atom_setlong(*av, jpatcher_getpresentation(&x->ob));
    return 0;
}

// Candidates are unlocked views whose presentation mode differs from that of view, which also
// leaves out view itself. The result is null when there is no candidate, nothing is selected or
// collect is 0, so null doesn't tell whether tints were sent.
extern "C" t_linklist* jpatcher_checktinge(t_object* p, t_object* view, long viewcount,
                                           long skip, long collect)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !view)
        return nullptr;
    std::vector<t_object*> views = views_of(x);
    char mode = patcherview_get_presentation(view);
    std::vector<t_object*> candidates;
    // Both viewcount and skip refer to positions in the list from views_of: with viewcount 3 and
    // skip 1, only positions 0 and 2 are considered.
    for (long i = 0; i < (long)views.size() && i < viewcount; i++) {
        t_object* v = views[(size_t)i];
        if (i == skip || patcherview_get_locked(v) || patcherview_get_presentation(v) == mode)
            continue;
        candidates.push_back(v);
    }
    if (candidates.empty())
        return nullptr;
    long n = 0;
    t_atom* selected = nullptr;
    // The attribute getter hands over an allocated atom array, so every path from here on has to
    // free it.
    object_attr_getvalueof(view, gensym("selectedboxes"), &n, &selected);
    if (n <= 0 || !selected) {
        if (selected)
            sysmem_freeptr(selected);
        return nullptr;
    }
    t_linklist* pairs = collect ? linklist_new() : nullptr;
    for (t_object* v : candidates) {
        void* answer = object_method(v, gensym("tinge"), (void*)(t_ptr_int)n, selected,
                                     (void*)(t_ptr_int)collect);
        // View and answer are appended one after the other, view first, because
        // jpatcher_fadetinges reads the list in steps of two.
        if (pairs) {
            linklist_append(pairs, v);
            linklist_append(pairs, answer);
        }
    }
    sysmem_freeptr(selected);
    return pairs;
}

extern "C" void jpatcher_fadetinges(t_linklist* pairs)
{
    if (!pairs)
        return;
    long n = (long)linklist_getsize(pairs);
    // The test on i + 1 makes sure a view is used only when its answer follows it in the list.
    for (long i = 0; i + 1 < n; i += 2) {
        auto* v = static_cast<t_object*>(linklist_getindex(pairs, i));
        void* value = linklist_getindex(pairs, i + 1);
        if (v)
            object_method(v, gensym("fadetinge"), value);
    }
    linklist_chuck(pairs);
}

// A_CANT methods get no argument checking, so each function's signature must match exactly what
// the code calling it by name passes.
extern "C" void jpatcher_addzoommethods(t_class* c)
{
    class_addmethod(c, (method)inspector_rect, "inspector_rect", A_CANT, 0);
    class_addmethod(c, (method)inspector_color, "inspector_color", A_CANT, 0);
    class_addmethod(c, (method)inspector_fontattr, "inspector_fontattr", A_CANT, 0);
    class_addmethod(c, (method)inspector_toolbarid, "inspector_toolbarid", A_CANT, 0);
    class_addmethod(c, (method)inspector_customize, "inspector_customize", A_CANT, 0);
    class_addmethod(c, (method)inspector_title, "inspector_title", A_CANT, 0);
}
