// patchline_paint.cpp: a cord as a drawing: its cached path with curves and
// rounded corners, its bounds, the plain and typed ways of painting it, and
// the animator that swings cords between straight and curved.

#include <cmath>
#include <unordered_map>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/clocks.h"
#include "kiv/eventcontext.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_traverse.h"
#include "kiv/jpatchline.h"
#include "kiv/jwind.h"
#include "kiv/kernel.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/qelem.h"
#include "kiv/sched.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "patcher/literal_symbols.h"
#include "patcher/patcher_internal.h"
#include "patcher/patchline_internal.h"
#include "view/patcherview.h"

namespace {

// Builds each cord's path, keeps it cached on the cord together with its bounds, and paints it
// through a function registered for its message type or with the plain look. The cache is filled
// by update_path on demand; jpatchline_paint drops it first when the curvature, the curved setting
// or a running animation has made it stale. The curved setting and a single animator are shared by
// all cords. Changing the setting starts the animator's clock, whose ticks advance the progress
// and queue a redraw, and the cords painted then rebuild their paths at that progress. A type has
// to be registered before jpatchline_pickpaintmethod can find it.
typedef void (*t_paintfn)(t_jpatchline* l, t_object* view, long selected, long second);

struct t_paintentry {
    t_paintfn fn;
    double a, b;
};

// Created on the first call and never deleted, so registration works whatever the order of static
// initialisation, and the table outlives static destruction. Keys are compared as symbol pointers,
// not as text.
std::unordered_map<t_symbol*, t_paintentry>& paint_table()
{
    static auto* table = new std::unordered_map<t_symbol*, t_paintentry>();
    return *table;
}

// Nonzero means curved. Cords copy the value into pathcurved when they build a path, so a change
// here is enough to make their caches stale at the next paint.
long s_curved = 1;

// start is a systimer_gettime() value, with 0 meaning idle; duration is in the same unit, and
// progress runs from 0 to 1. The t_object has to stay first, since the struct comes from
// object_alloc.
struct t_jpatchlineanimator {
    t_object ob;
    void* clock;
    void* qelem;
    double start;
    double duration;
    double progress;
};

t_class* s_animator_class = nullptr;
t_jpatchlineanimator* s_animator = nullptr;

// Both tests count: a new animator has progress 0 but start 0, and the last tick sets progress to
// 1 and start to 0.
bool animating()
{
    return s_animator && s_animator->start > 0 && s_animator->progress < 1;
}

// One context for building every cord's path; it never paints.
t_jgraphics* scratch()
{
    static t_jgraphics* g = jgraphics_create(nullptr);
    return g;
}

t_jpatcher* patcher_of(t_jpatchline* l)
{
    return l && l->patcher && jpatcher_is_patcher(l->patcher) ? (t_jpatcher*)l->patcher
                                                              : nullptr;
}

// The fallback has to be the same on every call, because jpatchline_paint compares this result
// with the pathcurvature stored by update_path.
double pathparam(t_jpatchline* l)
{
    t_jpatcher* x = patcher_of(l);
    return x ? x->cordpathparam : 0.3;
}

// Draws a Bezier whose control points lie 100 * a below the start and above the end, so a cord
// leaves downwards and arrives from above. A horizontal or vertical segment stays a straight line.
void curve_segment(t_jgraphics* g, double x0, double y0, double x1, double y1, double a, double c)
{
    if (x1 == x0 || y1 == y0) {
        jgraphics_line_to(g, x1, y1);
        return;
    }
    double h = std::fabs(y1 - y0);
    // Short segments get a weaker bend: with a = 0.3 and a height of 40 the factor is 0.65, so a
    // becomes 0.195 and the control points sit about 19 pixels away.
    if (h < 100)
        a *= h * 0.01 + 0.25;
    long r = (long)x0, s = (long)x1;
    if (y0 > y1) {
        // A cord that runs upwards has its control points pulled towards each other, by 30 pixels
        // at most. From (10, 100) to (200, 20) with a = 0.315 the candidates are 30, 119.7 and 80,
        // so m is 30 and the control points move to x = 40 and x = 170.
        long m = (long)std::min({30.0, 2 * a * std::fabs(x1 - x0), y0 - y1});
        if (x0 < x1) {
            r = (long)x0 + m;
            s = (long)x1 - m;
        } else {
            r = (long)x0 - m;
            s = (long)x1 + m;
        }
    }
    // The casts drop any half pixel already in the coordinates before c adds it back, so raw
    // midpoints and already shifted points end on the same grid.
    jgraphics_curve_to(g, r + c, (long)(y0 + 100 * a) + c, s + c, (long)(y1 - 100 * a) + c,
                       (long)x1 + c, (long)y1 + c);
}

// Runs from the start point through the midpoints to the end point, then stores a copy of the path
// and its bounds. Without a scratch context or a known start point it returns early; as
// jpatchline_getpath calls it only when no path is cached, the path then stays null.
void update_path(t_jpatchline* l)
{
    t_jpatcher* x = patcher_of(l);
    double param = pathparam(l);
    double curvature;
    bool curved;
    if (animating()) {
        double t = s_animator->progress;
        double k = s_curved ? -2 : -3;
        // A damped swing that starts at d = 1: switching curves on begins at curvature 0,
        // switching them off begins at param. At t = 0.2 the cosine is -1, so with param 0.3
        // switching on overshoots to about 0.50 and switching off swings to about -0.16.
        double d = std::exp(k * t) * std::cos(5 * M_PI * t);
        curvature = s_curved ? param * (1 - d) : param * d;
        // Holds while swinging to straight as well; otherwise the cords would snap straight at
        // once and the swing would not show.
        curved = true;
    } else {
        curvature = param;
        curved = s_curved != 0;
    }
    l->pathcurvature = param;
    l->pathcurved = s_curved;
    double off = 0.5;
    // A line of odd width looks sharp when centred on half pixels, one of even width when centred
    // on whole pixels: an outline width of 3 gives 0.5, a width of 4 gives 0.
    if (x && x->cordoutline)
        off = ((long)x->cordoutlinewidth) % 2 ? 0.5 : 0;
    t_jgraphics* g = scratch();
    if (!g)
        return;
    // The scratch context is shared by all cords, so whatever the previous build left in it has to
    // be cleared first.
    jgraphics_new_path(g);
    double sx = 0, sy = 0;
    if (jpatchline_getstartpoint(l, &sx, &sy))
        return;
    double px = (long)sx + off, py = (long)sy + off;
    jgraphics_move_to(g, px, py);
    for (long i = 0; i < l->nummidpoints; i++) {
        double mx = (long)l->midpoints[2 * i] + off, my = (long)l->midpoints[2 * i + 1] + off;
        // With midpoints, only the first segment can bend, and only while the cord lacks a box at
        // one end and straightthresh is 0. The later segments are straight lines.
        if (i == 0 && curved && (!l->box1 || !l->box2) && l->straightthresh == 0)
            curve_segment(g, px, py, l->midpoints[0], l->midpoints[1], curvature, off);
        else
            jgraphics_line_to(g, mx, my);
        px = mx;
        py = my;
    }
    double ex = 0, ey = 0;
    // Without a second box, or when the end point cannot be known, the path simply stops at the
    // last midpoint.
    if (l->box2 && !jpatchline_getendpoint(l, &ex, &ey)) {
        // The last segment bends when there are no midpoints, or when there is a single one and
        // the cord has no first box.
        bool curve = curved && (l->nummidpoints == 0 ||
                                (l->nummidpoints == 1 && !l->box1 && l->straightthresh == 0));
        if (curve)
            curve_segment(g, px, py, ex, ey, curvature, off);
        else
            jgraphics_line_to(g, (long)ex + off, (long)ey + off);
    }
    // Corner rounding follows the curvature, so it swings along with the animation: 0.3 gives 15,
    // while straight cords keep a small fixed 3.
    jgraphics_path_roundcorners(g, curved ? curvature * 50 : 3);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    // Stored as x, y, width and height with 2 pixels of margin on each side: extents from 10 to 50
    // become x = 8 and width 44.
    l->bounds[0] = x1 - 2;
    l->bounds[1] = y1 - 2;
    l->bounds[2] = x2 - x1 + 4;
    l->bounds[3] = y2 - y1 + 4;
    // The cord owns its copy, which jpatchline_freepath destroys; the path inside the scratch
    // context lasts only until the next cord is built.
    jpatchline_freepath(l);
    l->path = jgraphics_copy_path(g);
    // The animated curvature is never what the cache is compared with.
    if (animating())
        l->pathcurvature = -1;
}

t_jrgba contrasting(const t_jrgba& c, double amount)
{
    juce::Colour k = juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue,
                                                 (float)c.alpha)
                         .contrasting((float)amount);
    return t_jrgba{k.getFloatRed(), k.getFloatGreen(), k.getFloatBlue(), k.getFloatAlpha()};
}

void append(t_jgraphics* g, t_jpatchline* l) { jgraphics_append_path(g, (t_jpath*)l->path); }

// Strokes the path twice, solid and then dashed, in the cord's colour and a contrasting one. With
// dashed_light the contrasting colour makes the dashes, otherwise it is the solid base.
void typed_paint(t_jpatchline* l, t_object* view, t_symbol* type, bool dashed_light)
{
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!g || !l->path)
        return;
    t_jpatcher* x = patcher_of(l);
    double outline = x ? x->cordoutlinewidth : 3;
    // Leaves room for the outline: a width of 3 paints a cord of 2, while widths of 1 or less are
    // kept so the cord does not vanish.
    double width = outline > 1 ? outline - 1 : outline;
    t_jrgba color;
    // A colour set on the cord wins over the patcher's default for the type; types other than the
    // two named here get the fixed light blue.
    if (l->owncolor)
        color = l->color;
    else if (type == KIV_SYM("signal"))
        color = x ? x->default_sigplcolor : t_jrgba{0.35, 0.35, 0.35, 1};
    else if (type == KIV_SYM("brx_matrix"))
        color = x ? x->default_matrixplcolor : t_jrgba{0.35, 0.35, 0.35, 1};
    else
        color = t_jrgba{142 / 255., 198 / 255., 243 / 255., 1};
    t_jrgba other = contrasting(color, 0.75);
    jgraphics_set_line_width(g, width);
    // Solid first, then the dashes over it.
    t_jrgba first = dashed_light ? color : other, second = dashed_light ? other : color;
    double signal_dash[2] = {2, 4}, matrix_dash[2] = {4, 2};
    jgraphics_new_path(g);
    append(g, l);
    jgraphics_set_source_jrgba(g, &first);
    jgraphics_set_dash(g, nullptr, 0, 0);
    jgraphics_stroke(g);
    jgraphics_new_path(g);
    append(g, l);
    jgraphics_set_source_jrgba(g, &second);
    jgraphics_set_dash(g, dashed_light ? signal_dash : matrix_dash, 2, 0);
    jgraphics_stroke(g);
    // Back to a solid line, or the outline below and whatever is painted next in this context
    // would be dashed too.
    jgraphics_set_dash(g, nullptr, 0, 0);
    if (x && x->cordoutline) {
        // Turns the stroke into a closed shape so that its border can be drawn as a thin line. The
        // shape belongs to this function and is destroyed after use.
        t_jpath* stroked = jgraphics_path_createstroked((t_jpath*)l->path, width,
                                                        JGRAPHICS_LINE_JOIN_MITER,
                                                        JGRAPHICS_LINE_CAP_BUTT);
        if (stroked) {
            jgraphics_new_path(g);
            jgraphics_append_path(g, stroked);
            jgraphics_set_source_jrgba(g, &other);
            jgraphics_set_line_width(g, x->cordstrokewidth);
            jgraphics_stroke(g);
            jgraphics_path_destroy(stroked);
        }
    }
}

void paint_signal(t_jpatchline* l, t_object* view, long, long)
{
    typed_paint(l, view, KIV_SYM("signal"), true);
}

void paint_brx_matrix(t_jpatchline* l, t_object* view, long, long)
{
    typed_paint(l, view, KIV_SYM("brx_matrix"), false);
}

void paint_brx_gl_texture(t_jpatchline* l, t_object* view, long, long)
{
    typed_paint(l, view, KIV_SYM("brx_gl_texture"), false);
}

// Uses l->path unchecked, so the caller must have built it; jpatchline_paint does so just before.
void plain_paint(t_jpatchline* l, t_jgraphics* g)
{
    t_jpatcher* x = patcher_of(l);
    t_jrgba color = l->color;
    if (x && x->cordoutline) {
        double w = x->cordoutlinewidth > 1 ? x->cordoutlinewidth - 1 : x->cordoutlinewidth;
        t_jpath* stroked = jgraphics_path_createstroked((t_jpath*)l->path, w,
                                                        JGRAPHICS_LINE_JOIN_MITER,
                                                        JGRAPHICS_LINE_CAP_BUTT);
        if (!stroked)
            return;
        jgraphics_new_path(g);
        jgraphics_append_path(g, stroked);
        jgraphics_set_source_jrgba(g, &color);
        // The fill keeps the shape as the current path, which the stroke of the edge below uses
        // again.
        jgraphics_fill_preserve(g);
        t_jrgba edge = contrasting(color, x->cordcontrast);
        jgraphics_set_source_jrgba(g, &edge);
        jgraphics_set_line_width(g, x->cordstrokewidth);
        jgraphics_stroke(g);
        jgraphics_path_destroy(stroked);
    } else {
        jgraphics_new_path(g);
        append(g, l);
        jgraphics_set_source_jrgba(g, &color);
        jgraphics_set_line_width(g, 1);
        jgraphics_stroke(g);
    }
}

void line_paint(t_jpatchline* l, t_object* view, long selected, long second)
{
    jpatchline_paint(l, view, selected, second);
}

// Reports only whether a path exists; the path itself stays on the cord.
t_kiv_err line_getpath(t_jpatchline* l) { return jpatchline_getpath(l) ? 0 : -1; }

// ---- animation ----

void animator_tick(t_jpatchlineanimator* a)
{
    // Progress comes from the time passed, not from a count of ticks, so a late tick skips ahead
    // instead of stretching the animation.
    double elapsed = systimer_gettime() - a->start;
    if (elapsed < a->duration) {
        a->progress = a->duration > 0 ? elapsed / a->duration : 1;
        clock_fdelay(a->clock, 33);
    } else {
        a->progress = 1;
        // Ends the animating() state before the last redraw is queued, so that redraw shows the
        // settled curvature.
        a->start = 0;
    }
    // Queued on the last tick too; without it the cords would stay at the last animated shape.
    qelem_set(a->qelem);
}

long redraw_patcher(t_object* p, void*)
{
    jpatcher_patchernotify(p, KIV_SYM("redraw"));
    return 0;
}

// Goes from each window to its view and patcher, then walks from the top patcher down, so patchers
// without a window of their own are asked to redraw as well.
void animator_repaint(t_jpatchlineanimator*)
{
    for (long i = 0, n = jwind_getcount(); i < n; i++) {
        t_object* w = jwind_getat(i);
        t_object* view = w ? (t_object*)object_method(w, KIV_SYM("getowner")) : nullptr;
        t_object* p = view ? patcherview_get_patcher(view) : nullptr;
        if (!p)
            continue;
        long result = 0;
        jpatcher_traverse(jpatcher_get_toppatcher(p), redraw_patcher, nullptr, &result);
    }
}

void animator_free(t_jpatchlineanimator* a)
{
    if (a->clock)
        object_free(a->clock);
    if (a->qelem)
        qelem_free(a->qelem);
}

// Made on first use and reused from then on. When the allocation fails, s_animator stays null and
// the next call tries again, without registering the class twice.
t_jpatchlineanimator* animator()
{
    if (s_animator)
        return s_animator;
    if (!s_animator_class) {
        t_class* c = class_new("jpatchlineanimator", nullptr, (method)animator_free,
                               sizeof(t_jpatchlineanimator), nullptr, 0);
        class_register(KIV_SYM("nobox"), c);
        s_animator_class = c;
    }
    auto* a = static_cast<t_jpatchlineanimator*>(object_alloc(s_animator_class));
    if (!a)
        return nullptr;
    a->clock = clock_new(a, (method)animator_tick);
    a->qelem = qelem_new(a, (t_qelemfn)animator_repaint);
    a->start = a->duration = a->progress = 0;
    s_animator = a;
    return a;
}

t_kiv_err pref_get_curved(t_object*, t_object*, long* ac, t_atom** av)
{
    if (!ac || !av)
        return -1;
    // Storage brought by the caller is reused; otherwise one atom is allocated and handed over
    // through av.
    if (*ac < 1 || !*av) {
        *av = (t_atom*)sysmem_newptr(sizeof(t_atom));
        if (!*av)
            return -1;
    }
    *ac = 1;
    atom_setlong(*av, s_curved);
    return 0;
}

t_kiv_err pref_set_curved(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    return jpatchline_setcurved((long)atom_getlong(av));
}

}  // namespace

// Registering a type again replaces its entry, but cords that have already picked keep the old
// function until jpatchline_pickpaintmethod runs for them again.
extern "C" KIV_API void jpatchline_addpaintmethod(t_symbol* type, method fn, double a, double b)
{
    if (!type)
        return;
    paint_table()[type] = t_paintentry{(t_paintfn)fn, a, b};
}

extern "C" void jpatchline_registerpaintmethods(void)
{
    jpatchline_addpaintmethod(KIV_SYM("signal"), (method)paint_signal, 3, 3);
    jpatchline_addpaintmethod(KIV_SYM("brx_matrix"), (method)paint_brx_matrix, 3, 3);
    jpatchline_addpaintmethod(KIV_SYM("brx_gl_texture"), (method)paint_brx_gl_texture, 3, 3);
    preferences_define("patchline_curved", "long", str_tr("Curved Patch Cords"), "onoff",
                       str_tr("Patching"), 0, (method)pref_get_curved, (method)pref_set_curved, 0);
}

extern "C" void jpatchline_pickpaintmethod(t_jpatchline* l)
{
    if (!l)
        return;
    // Cleared first, so a cord whose new type has no entry goes back to the plain look instead of
    // keeping the painter of its former type.
    l->paintmethod = nullptr;
    t_symbol* type = jpatchline_gettype(l);
    if (!type || type == KIV_SYM(""))
        type = l->defpaintmethod;
    if (!type)
        return;
    auto& table = paint_table();
    auto it = table.find(type);
    if (it != table.end())
        l->paintmethod = (void*)it->second.fn;
}

extern "C" void jpatchline_freepath(t_jpatchline* l)
{
    if (l && l->path) {
        jgraphics_path_destroy((t_jpath*)l->path);
        l->path = nullptr;
    }
}

// Tests only whether a path is there, not whether it is still right. Code that moves a cord's ends
// or midpoints must call jpatchline_freepath, or the old shape and bounds are returned.
extern "C" void* jpatchline_getpath(t_jpatchline* l)
{
    if (!l)
        return nullptr;
    if (!l->path)
        update_path(l);
    return l->path;
}

extern "C" void jpatchline_getbounds(t_jpatchline* l, t_rect* r)
{
    if (!r)
        return;
    // The rectangle is zeroed before the path is asked for, so a cord without a path reports an
    // empty one at 0, 0.
    r->x = r->y = r->width = r->height = 0;
    if (!jpatchline_getpath(l))
        return;
    r->x = l->bounds[0];
    r->y = l->bounds[1];
    r->width = l->bounds[2];
    r->height = l->bounds[3];
}

extern "C" void jpatchline_paint(t_jpatchline* l, t_object* view, long selected, long second)
{
    t_jgraphics* g = l ? patcherview_get_jgraphics(view) : nullptr;
    if (!g)
        return;
    // While animating, the path is dropped on every paint, since the curvature changes with the
    // progress.
    if (pathparam(l) != l->pathcurvature || s_curved != l->pathcurved || animating())
        jpatchline_freepath(l);
    if (!jpatchline_getpath(l))
        return;
    if (l->paintmethod) {
        ((t_paintfn)l->paintmethod)(l, view, selected, second);
    } else {
        plain_paint(l, g);
    }
    // The selection is a translucent band 5 wide, drawn over the finished cord and left out while
    // editactive is set.
    if (selected && !l->editactive) {
        jgraphics_new_path(g);
        append(g, l);
        jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_BUTT);
        jgraphics_set_line_width(g, 5);
        jgraphics_set_source_rgba(g, 0, 0.2, 0.8, 0.35);
        jgraphics_stroke(g);
    }
}

extern "C" long jpatchline_getcurved(void) { return s_curved; }

extern "C" t_kiv_err jpatchline_setcurved(long value)
{
    // Without a message loop there is no keyboard to ask.
    bool shift = juce::MessageManager::getInstanceWithoutCreating() &&
                 juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown();
    double duration = shift ? 2500 : (value ? 1000 : 500);
    t_jpatchlineanimator* a = animator();
    // Stored before the checks below: without an animator, or during class startup, the new value
    // still counts and only the swing is skipped.
    s_curved = value;
    t_eventcontext* ctx = eventcontext_get();
    if (!a || (ctx && ctx->kind == class_startup))
        return 0;
    // The three fields are set before the clock is started, because the tick reads them. A change
    // during a running animation starts the swing again from 0.
    a->start = systimer_gettime();
    a->progress = 0;
    a->duration = duration;
    clock_fdelay(a->clock, 0);
    return 0;
}

extern "C" void jpatchline_addpaintmethods(t_class* c)
{
    class_addmethod(c, (method)line_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)line_getpath, "getpath", A_CANT, 0);
}
