// box_geometry.cpp: a box's two rectangles, size checks, fitting a text box
// to its text, where its inlets and outlets lie and what a point hits.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/prefs_internal.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/kernel.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/textfield_internal.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }
t_symbol* sym_patching() { static t_symbol* s = gensym("patching_rect"); return s; }
t_symbol* sym_presentation() { static t_symbol* s = gensym("presentation_rect"); return s; }

t_jpatcher* P(t_jbox* b) { return b ? (t_jpatcher*)b->patcher : nullptr; }

// Callers treat null, the answer for a name other than the two, as nothing to do. The pointer
// leads into the box itself, so it shows the new values once jbox_setrect has stored them.
t_rect* rect_of(t_jbox* b, t_symbol* name)
{
    // Comparing pointers is enough, since gensym gives one symbol per string.
    if (name == sym_patching())
        return &b->patching_rect;
    if (name == sym_presentation())
        return &b->presentation_rect;
    return nullptr;
}

// A null view, or one without the attribute, reads as 0, so callers passing no view get the
// answers of an unlocked patching view.
long view_flag(t_object* view, const char* name)
{
    if (!view || !object_attr_get(view, S(name)))
        return 0;
    return (long)object_attr_getlong(view, S(name));
}

struct layout {
    double width = 0, height = 0, minwidth = 0, minheight = 0;
    long lines = 0;
};

// The text field's layout of the box text at a size (mode 1: the needed size
// including the margins).
layout text_layout(t_jbox* b, double width, double height)
{
    // Width and height go in as the size to lay out in and come back as the size needed. Without a
    // text field the given size comes back, with 0 lines and zero minimums.
    layout l;
    l.width = width;
    l.height = height;
    if (b->textfield)
        textfield_getlayoutinfo((t_textfield*)b->textfield, 1, &l.width, &l.height, &l.lines,
                                &l.minwidth, &l.minheight);
    return l;
}

bool text_empty(t_jbox* b)
{
    const char* t = b->textfield ? textfield_getptr((t_textfield*)b->textfield) : nullptr;
    return !t || !*t;
}

void notify_textchanged(t_jbox* b) { jbox_notifyviews(b, S("textchanged")); }

long inlet_count(t_jbox* b) { return jbox_numinlets(b); }
long outlet_count(t_jbox* b) { return jbox_numoutlets(b); }

// Points on all four edges count as inside, unlike jbox_intersectspt, which leaves out the right
// and bottom ones.
bool pt_in_rounded_rect(double x, double y, double rx, double ry, double rw, double rh,
                        double corner)
{
    if (x < rx || y < ry || x > rx + rw || y > ry + rh)
        return false;
    // The radius is held to half the shorter side so that the corner squares cannot overlap: a
    // corner of 5 on a 20 by 4 rectangle becomes 2.
    double r = std::min(corner, std::min(rw, rh) / 2);
    if (r <= 0)
        return true;
    // Outside the rounded corners only when in a corner square and beyond its arc.
    double cx = x < rx + r ? rx + r : (x > rx + rw - r ? rx + rw - r : x);
    // Outside the corner squares at least one of dx and dy is 0 and the other at most r, so the
    // test passes. With corner 5 on a 20 by 20 rectangle, the point (1, 1) is measured from (5,
    // 5): 16 + 16 exceeds 25, so it is outside, while (2, 2) gives 18 and is inside.
    double cy = y < ry + r ? ry + r : (y > ry + rh - r ? ry + rh - r : y);
    double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

}  // namespace

// ---- rectangles ----

extern "C" void jbox_getrect(t_jbox* b, t_symbol* name, t_rect* r)
{
    if (!b || !r)
        return;
    if (t_rect* src = rect_of(b, name))
        *r = *src;
}

// Stores a rectangle after jbox_checksize has adjusted it, then tells the views. The setters and
// fitting functions below go through here, so limits and notifications apply to them too.
extern "C" void jbox_setrect(t_jbox* b, t_symbol* name, double x, double y, double width,
                             double height)
{
    if (!b)
        return;
    t_rect* dst = rect_of(b, name);
    if (!dst)
        return;
    t_rect r = {x, y, width, height};
    jbox_checksize(b, name, &r);
    // Compared after the size check, so a request limited back to the present size ends here: with
    // a minimum width of 20, asking a box 20 wide for 10 changes and announces nothing.
    if (r.x == dst->x && r.y == dst->y && r.width == dst->width && r.height == dst->height)
        return;
    // Must come before the new rectangle is stored, because the waiting cords have to be sorted by
    // the places as they were.
    jbox_sort_flush();
    jbox_geometry_moved();
    *dst = r;
    bool patching = name == sym_patching();
    // jbox_ioplacement works from the patching rectangle only, so a change in presentation does
    // not touch the inlets and outlets.
    if (patching)
        jbox_io(b);
    jbox_notifyviews(b, name);
    if (patching && b->patcher) {
        // An inlet or outlet box inside a box's patcher stands for an inlet or outlet of that
        // outer box, so moving it here has to move its counterpart there.
        t_jbox* outer = (t_jbox*)P(b)->box;
        t_symbol* cls = object_classname(b);
        if (outer && (cls == S("inlet") || cls == S("outlet"))) {
            void* io = nullptr;
            if (cls == S("inlet")) {
                // Zero means success in both lookups; io is used only then.
                if (!jinlet_get_inlet(b, &io))
                    jbox_moveinlet(outer, io);
            } else if (!joutlet_get_outlet(b, &io)) {
                jbox_moveoutlet(outer, io);
            }
            jbox_redraw(b);
            jbox_redrawpeers(b);
        }
    }
}

extern "C" void jbox_setrect_fromatoms(t_jbox* b, t_symbol* name, long argc, t_atom* argv)
{
    if (!b)
        return;
    t_rect* cur = rect_of(b, name);
    if (!cur)
        return;
    // Starting from the current values lets a short list change only its first members: 50 60 on a
    // box at 10 20 100 22 gives 50 60 100 22. Atoms past the fourth are ignored.
    double v[4] = {cur->x, cur->y, cur->width, cur->height};
    for (long i = 0; i < argc && i < 4 && argv; i++)
        v[i] = atom_getfloat(argv + i);
    jbox_setrect(b, name, v[0], v[1], v[2], v[3]);
}

extern "C" t_kiv_err jbox_attrsetpatching_rect(t_jbox* b, t_object* attr, long argc, t_atom* argv)
{
    if (!b || !attr)
        return -1;
    jbox_setrect_fromatoms(b, sym_patching(), argc, argv);
    return 0;
}

extern "C" t_kiv_err jbox_attrsetpresentation_rect(t_jbox* b, t_object* attr, long argc,
                                                   t_atom* argv)
{
    if (!b || !attr)
        return -1;
    jbox_setrect_fromatoms(b, sym_presentation(), argc, argv);
    return 0;
}

// Adjusts the rectangle in place, in a fixed order: the class's own check, the minimum and maximum
// size, then the fit to the text. Nothing is checked while the first-paint state bit is set.
extern "C" void jbox_checksize(t_jbox* b, t_symbol* name, t_rect* r)
{
    if (!b || !r || (b->boxstate & JBOX_STATE_FIRSTPAINT))
        return;
    // A box outside presentation keeps its empty rectangle; a minimum size would otherwise give it
    // an extent.
    if (name == sym_presentation() && !b->presentation && r->width == 0 && r->height == 0)
        return;
    // A zero answer from the class ends the checks, leaving the rectangle as its method left it.
    if (method oksize = zgetfn((t_object*)b, S("oksize")))
        if (!((long (*)(t_jbox*, t_rect*, t_symbol*))oksize)(b, r, name))
            return;
    // The limits of patching_size serve both rectangles. The maximum comes last and so wins a
    // conflict: with minimum 50 and maximum 40, a width of 10 becomes 50, then 40.
    for (const char* key : {"min", "max"}) {
        long ac = 0;
        t_atom* av = nullptr;
        if (!object_attr_attr_getvalueof((t_object*)b, S("patching_size"), S(key), &ac, &av) &&
            ac >= 2 && av) {
            double w = atom_getfloat(av), h = atom_getfloat(av + 1);
            if (key[1] == 'i') {
                r->width = std::max(r->width, w);
                r->height = std::max(r->height, h);
            } else {
                r->width = std::min(r->width, w);
                r->height = std::min(r->height, h);
            }
        }
        // Freed on each pass, also when the query failed or gave fewer than two atoms.
        if (av)
            sysmem_freeptr(av);
    }
    // For these boxes the height follows from the text, so the height asked for is replaced. This
    // runs after the limits, so the text's needs can exceed the maximum.
    if (b->textfield && !b->growboth) {
        layout l = text_layout(b, r->width, r->height);
        if (l.minwidth > r->width) {
            r->width = l.minwidth;
            // The first layout was made for a narrower box; its height would not match the widened
            // one.
            l = text_layout(b, r->width, r->height);
        }
        r->height = std::max(l.height, l.minheight);
    }
}

// Sends the stored rectangles through jbox_setrect again, so that limits or text changed since
// then take effect. A rectangle that still fits causes no notification.
extern "C" KIV_API void jbox_validaterects(t_jbox* b)
{
    if (!b || (b->boxstate & JBOX_STATE_FIRSTPAINT))
        return;
    t_rect r = b->patching_rect;
    jbox_setrect(b, sym_patching(), r.x, r.y, r.width, r.height);
    if (b->presentation) {
        t_rect pr = b->presentation_rect;
        jbox_setrect(b, sym_presentation(), pr.x, pr.y, pr.width, pr.height);
    }
}

extern "C" void jbox_setpresentation(t_jbox* b, long on)
{
    if (!b)
        return;
    char v = on ? 1 : 0;
    if (v == b->presentation) {
        b->presentation = v;
        return;
    }
    // Set before jbox_setrect, since jbox_checksize exempts an empty presentation rectangle only
    // while this flag is off.
    b->presentation = v;
    if (!v) {
        // Clearing the rectangle means a later return to presentation starts again from the
        // patching rectangle.
        b->presentation_rect = t_rect{0, 0, 0, 0};
    } else {
        t_rect r = b->patching_rect;
        jbox_setrect(b, sym_presentation(), r.x, r.y, r.width, r.height);
    }
    jbox_notifyviews(b, S("presentation"));
}

extern "C" long jbox_hiddenforview(t_jbox* b, t_object* view)
{
    if (!b)
        return 0;
    // Hidden boxes disappear only in a locked view; an unlocked one still shows them for editing.
    if (b->hidden && view_flag(view, "locked"))
        return 1;
    return view_flag(view, "presentation") && !b->presentation ? 1 : 0;
}

extern "C" long jbox_intersectspt(t_jbox* b, t_symbol* name, t_pt pt)
{
    t_rect* r = b ? rect_of(b, name) : nullptr;
    if (!r)
        return 0;
    // The right and bottom edges are left out: a box at x 10 with width 20 holds 10 but not 30, so
    // a neighbour starting at 30 does not share the point.
    return pt.x >= r->x && pt.y >= r->y && pt.x < r->x + r->width && pt.y < r->y + r->height;
}

extern "C" long jbox_intersectsrect(t_jbox* b, t_symbol* name, t_rect o)
{
    t_rect* r = b ? rect_of(b, name) : nullptr;
    if (!r)
        return 0;
    // Strict comparisons mean rectangles that merely touch do not intersect: 0 to 10 and 10 to 20
    // fail on 10 < 10.
    return r->x < o.x + o.width && o.x < r->x + r->width && r->y < o.y + o.height &&
           o.y < r->y + r->height;
}

// The first atom decides: an object is taken as the view, a symbol is handed back unchecked, and
// anything else means patching. The view is written only in the object case, so callers set it to
// null beforehand.
extern "C" t_symbol* jbox_whichviewrect(t_jbox* b, long argc, t_atom* argv, t_object** view)
{
    (void)b;
    if (argc > 0 && argv && atom_gettype(argv) == A_OBJ) {
        t_object* v = (t_object*)atom_getobj(argv);
        if (view)
            *view = v;
        return view_flag(v, "presentation") ? sym_presentation() : sym_patching();
    }
    if (argc > 0 && argv && atom_gettype(argv) == A_SYM)
        return atom_getsym(argv);
    return sym_patching();
}

// ---- drawing parameters and inlet and outlet placement ----

extern "C" long jbox_getdrawparams(t_jbox* b, t_object* view, t_jboxdrawparams* params)
{
    if (!b || !params)
        return -1;
    t_jpatcher* p = P(b);
    params->inletheight = (float)p->boxdrawdefaults[0];
    params->inletoffset = (float)p->boxdrawdefaults[1];
    params->outletheight = (float)p->boxdrawdefaults[2];
    params->outletoffset = (float)p->boxdrawdefaults[3];
    params->cornersize = (float)p->boxdrawdefaults[4];
    params->borderwidth = b->drawframe ? (float)p->boxdrawdefaults[5] : 0.f;
    params->bordercolor = p->boxbordercolor;
    params->fillcolor = p->boxfillcolor;
    // Called last so that the class can override the patcher's defaults set above; its result
    // becomes this function's result.
    if (method m = zgetfn((t_object*)b, S("getdrawparams")))
        return (long)(t_ptr_int)((void* (*)(t_jbox*, t_object*, t_jboxdrawparams*))m)(b, view,
                                                                                      params);
    return 0;
}

// Gives the rectangle of inlet or outlet n relative to the box's top left corner, 0 on success and
// -1 when there is none. Several are spread evenly across the width; a single one sits at the
// left.
extern "C" long jbox_ioplacement(t_jbox* b, t_object* view, long n, t_rect* r, double* corner,
                                 long outlet)
{
    if (!r || !b || !b->patcher)
        return -1;
    long c = outlet ? outlet_count(b) : inlet_count(b);
    if (n >= c)
        return -1;
    t_jboxdrawparams dp;
    memset(&dp, 0, sizeof dp);
    jbox_getdrawparams(b, view, &dp);
    t_jpatcher* p = P(b);
    double T = p->inlettargetwidth, R = p->inletscaleratio, I = p->inletinset;
    double W = b->patching_rect.width;
    // Distance from a side of the box to the centre of the nearest inlet or outlet.
    double o = T / 2 + I;
    double y, h;
    if (outlet) {
        h = dp.outletheight;
        y = b->patching_rect.height - dp.outletheight - dp.outletoffset;
    } else {
        h = dp.inletheight;
        y = dp.inletoffset;
    }
    if (corner)
        *corner = p->iodrawparam;
    double w;
    if (c >= 2) {
        // Each gets the share R of its part of the width, up to T. With T 10, I 2, R 0.5 and W
        // 114, o is 7; eleven of them are 50 / 10.5, about 4.8 wide, with centres 10 apart.
        w = R * (W - 2 * o) / (c - R);
        if (w > T)
            w = T;
        if (w < 4) {
            w = 4;
            // When pieces 4 wide would overlap, the outer centres move towards the sides. For 28
            // of them in a width of 114, 112 exceeds 104, so o becomes 3 and the centres lie
            // exactly 4 apart. The corner size limits how far this goes.
            if (4 * c > W - 2 * o + 4)
                o = std::max((W - 4 * (c - 1)) / 2, 0.3 * dp.cornersize);
        }
    } else {
        w = T;
        // A single one must end 3 short of the right side. It first shrinks around its centre,
        // down to a width of 6: with o 7, T 10 and W 14 it becomes 8 wide.
        if (o + T / 2 > W - 3) {
            if (W - 3 - o >= 3) {
                w = 2 * (W - 3 - o);
            } else {
                double x, ww;
                // In a still narrower box the centre is given up. At W 12 it is 6 wide from x 3;
                // at W 5 it takes 80 percent of the width, from 0.5 to 4.5.
                if (W - 9 > 1) {
                    x = W - 9;
                    ww = 6;
                } else {
                    x = 0.1 * W;
                    ww = 0.8 * W > 6 ? 6 : 0.8 * W;
                }
                *r = t_rect{x, y, ww, h};
                return 0;
            }
        }
    }
    double centre = o;
    if (n > 0 && c > 1)
        centre += n * (W - 2 * o) / (c - 1);
    double x = centre - w / 2;
    if (x < 0)
        x = 0;
    *r = t_rect{x, y, w, h};
    return 0;
}

// The width at which the larger of the two rows fits at full size, with gaps of half a piece: T
// 10, I 2 and three inlets need 4 + 30 + 10 = 44.
extern "C" double jbox_iowidth(t_jbox* b)
{
    if (!b || !b->patcher)
        return 0;
    t_jpatcher* p = P(b);
    long m = std::max(inlet_count(b), outlet_count(b));
    double T = p->inlettargetwidth, I = p->inletinset;
    return 2 * I + m * T + (m - 1) * T / 2;
}

extern "C" void jbox_updateinletoutletxpos(t_jbox* b)
{
    // The offsets follow the placement: jbox_getioxpos works them out from the
    // box's current rectangle, so there is nothing to store.
    (void)b;
}

// Tries inlets and outlets first, then the body. Both results are preset, so each early return
// leaves a valid answer.
extern "C" void jbox_hittest(t_jbox* b, t_object* view, t_pt pt, long* part, long* index)
{
    if (part)
        *part = JBOX_HIT_NONE;
    if (index)
        *index = 0;
    if (!b)
        return;
    bool locked = view && (view_flag(view, "locked") || view_flag(view, "unlockedinteraction"));
    bool presentation = view && view_flag(view, "presentation");
    t_rect box = presentation ? b->presentation_rect : b->patching_rect;
    double x = pt.x - box.x, y = pt.y - box.y;
    t_jboxdrawparams dp;
    memset(&dp, 0, sizeof dp);
    jbox_getdrawparams(b, view, &dp);
    // Inlets and outlets can be hit only while editing in a patching view.
    if (!locked && !presentation) {
        // The upper band is tested first; in a box so low that the bands overlap, a point in both
        // is tried against the inlets only.
        if (y <= dp.inletheight + dp.inletoffset) {
            long c = inlet_count(b);
            for (long n = 0; n < c; n++) {
                t_rect r;
                double corner = 0;
                if (jbox_ioplacement(b, view, n, &r, &corner, 0))
                    continue;
                if (pt_in_rounded_rect(x, y, r.x, r.y, r.width, r.height, corner)) {
                    if (part)
                        *part = JBOX_HIT_INLET;
                    if (index)
                        *index = n;
                    return;
                }
            }
        } else if (y >= box.height - dp.outletheight - dp.outletoffset) {
            long c = outlet_count(b);
            for (long n = 0; n < c; n++) {
                t_rect r;
                double corner = 0;
                if (jbox_ioplacement(b, view, n, &r, &corner, 1))
                    continue;
                // The area is 2 units taller than the placed outlet, and it is tested before the
                // box's bounds, so a point just below the box can still hit.
                if (pt_in_rounded_rect(x, y, r.x, r.y, r.width, r.height + 2, corner)) {
                    if (part)
                        *part = JBOX_HIT_OUTLET;
                    if (index)
                        *index = n;
                    return;
                }
            }
        }
    }
    if (x < 0 || y < 0 || x > box.width || y > box.height)
        return;
    long hit;
    // The class's own test counts only in a locked view; when editing, the whole rounded shape can
    // be grabbed.
    method m = locked ? zgetfn((t_object*)b, S("hittest")) : nullptr;
    if (m)
        hit = ((long (*)(t_jbox*, t_object*, double, double))m)(b, view, x, y) ? 1 : 0;
    else
        hit = pt_in_rounded_rect(x, y, 0, 0, box.width, box.height, dp.cornersize) ? 1 : 0;
    if (part)
        *part = hit ? JBOX_HIT_BODY : JBOX_HIT_NONE;
}

// ---- fitting text boxes ----

extern "C" void jbox_bfixwidth(t_jbox* b, t_symbol* s, long argc, t_atom* argv)
{
    (void)s;
    if (!b || !b->textfield)
        return;
    t_object* view = nullptr;
    t_symbol* name = jbox_whichviewrect(b, argc, argv, &view);
    t_rect* r = rect_of(b, name);
    if (!r)
        return;
    if (name == sym_presentation() && !b->presentation && (r->width <= 0 || r->height <= 0))
        return;
    if (text_empty(b))
        return;
    // The widest line allowed: 600 without a view, else the room up to 5 short of the visible
    // right edge. A box at x 300 in a canvas showing 0 to 800 gets 495.
    double maxwidth = 600;
    if (view) {
        t_rect vis = {0, 0, 0, 0};
        object_method(view, S("getvisiblecanvasrect"), &vis);
        maxwidth = vis.x + vis.width - r->x - 5;
    }
    layout l = text_layout(b, maxwidth, r->height);
    double height = std::max(l.height, l.minheight);
    double width = l.width + 2;
    // Short text must still leave room for the inlets and outlets at full width.
    width = std::max(width, jbox_iowidth(b));
    double ratio = preferences_getfloat("fixwidthratio");
    width *= ratio > 0 ? ratio : 1.0;
    jbox_setrect(b, name, r->x, r->y, width, height);
    notify_textchanged(b);
}

// Takes only the width and height from the class's prototype; the position stays.
extern "C" void jbox_set_to_defaultsize(t_jbox* b, t_symbol* s, long argc, t_atom* argv)
{
    (void)s;
    if (!b)
        return;
    t_dictionary* proto = dictionary_prototypefromclass(object_class(b));
    if (!proto)
        return;
    t_symbol* name = jbox_whichviewrect(b, argc, argv, nullptr);
    long ac = 0;
    t_atom* av = nullptr;
    bool found = !dictionary_getatoms(proto, name, &ac, &av) && ac >= 4;
    // A missing or zero-sized presentation rectangle in the prototype falls back to the patching
    // one, and after that to the plain rect entry.
    if (name == sym_presentation() &&
        (!found || atom_getfloat(av + 2) == 0 || atom_getfloat(av + 3) == 0))
        found = !dictionary_getatoms(proto, sym_patching(), &ac, &av) && ac >= 4;
    if (!found)
        found = !dictionary_getatoms(proto, S("rect"), &ac, &av) && ac >= 4;
    if (!found)
        return;
    t_atom size[2];
    atom_setfloat(size, atom_getfloat(av + 2));
    atom_setfloat(size + 1, atom_getfloat(av + 3));
    object_attr_setvalueof(b, name == sym_patching() ? S("patching_size") : S("presentation_size"),
                           2, size);
}

// The most steps of 2 a re-lining takes, from the widest box down.
constexpr size_t kReline = 1000000;

// Changes the width until the text takes the given number of lines. A count of 0 is a milder
// request: it never searches, and only tries to bring two lines down to one.
extern "C" void jbox_reline(t_jbox* b, t_symbol* name, long lines)
{
    if (!b || !b->textfield)
        return;
    t_rect* rp = rect_of(b, name);
    if (!rp)
        return;
    t_rect r = *rp;
    long want = lines == 0 ? 1 : lines;
    layout l = text_layout(b, r.width, r.height);
    double height = std::max(l.height, l.minheight);
    // Already right, or no lines to arrange: the box is only widened if the layout needs more than
    // it has.
    if (l.lines == want || l.lines == 0) {
        if (r.width < l.width)
            jbox_setrect(b, name, r.x, r.y, l.width, height);
        return;
    }
    if (lines != 0) {
        double start = std::max(l.minwidth, r.width);
        double step = l.lines > want ? 2 : -2;
        // The widths the steps of 2 reach before the search gives up; the
        // first whose layout has the count asked is kept. Wrapped text takes
        // no more lines at a greater width, so that one is found by halving
        // the steps: a dozen layouts where a long comment took hundreds, each
        // of its whole text. A width that is no number, or too great for a
        // step to move it (a damaged file's), ends the steps, which would
        // otherwise never end.
        std::vector<double> widths;
        for (double width = start + step; std::isfinite(width) && !(l.minwidth > width) &&
                                          width <= 1200 && width + step != width &&
                                          widths.size() < kReline;
             width += step)
            widths.push_back(width);
        // Along the list this turns from false to true once, in either direction, which is what
        // the halving relies on.
        auto reached = [&](long n) { return step > 0 ? n <= want : n >= want; };
        size_t lo = 0, hi = widths.size();
        long hi_lines = 0;  // the count at widths[hi] once hi has moved
        // Most often even the last step falls short (a long comment at one
        // line): that is learnt from one layout.
        if (hi > 0) {
            long n = text_layout(b, widths[hi - 1], r.height).lines;
            if (reached(n)) {
                hi_lines = n;
                hi--;
            } else {
                lo = hi;
            }
        }
        while (lo < hi) {
            size_t mid = lo + (hi - lo) / 2;
            long n = text_layout(b, widths[mid], r.height).lines;
            if (reached(n)) {
                hi = mid;
                hi_lines = n;
            } else {
                lo = mid + 1;
            }
        }
        // The count can jump past the one wanted, say from 4 lines to 2 when 3 were asked. Then
        // the starting width is used and only the height is fitted.
        bool found = lo < widths.size() && hi_lines == want;
        double chosen = found ? widths[hi] : start;
        layout fin = text_layout(b, chosen, r.height);
        jbox_setrect(b, name, r.x, r.y, chosen, std::max(fin.height, fin.minheight));
        notify_textchanged(b);
        return;
    }
    // Two lines may be a near miss, so a fifth more width is tried, 100 becoming 120, and taken
    // only if the count changes.
    if (l.lines == 2) {
        layout wide = text_layout(b, r.width * 1.2, r.height);
        if (wide.lines != 2)
            jbox_setrect(b, name, r.x, r.y, wide.width, height);
    }
}

// Gives the line count and the share of the box's width the text fills, the values
// jbox_fontfixwidth needs to restore the look under another font. A zero width gives ratio 0,
// which leaves the width alone there.
extern "C" void jbox_measuretext(t_jbox* b, t_symbol* name, long* lines, double* ratio)
{
    if (!b || !b->textfield)
        return;
    t_rect* r = rect_of(b, name);
    if (!r)
        return;
    layout l = text_layout(b, r->width, r->height);
    if (lines)
        *lines = l.lines;
    if (ratio)
        *ratio = r->width != 0 ? l.width / r->width : 0;
}

extern "C" void jbox_fontfixwidth(t_jbox* b, t_symbol* name, long lines, double ratio)
{
    if (!b || !b->textfield)
        return;
    jbox_reline(b, name, lines);
    t_rect* r = rect_of(b, name);
    if (!r || ratio == 0)
        return;
    layout l = text_layout(b, r->width, r->height);
    // Restores the share of the width the text filled: at ratio 0.9, text now 108 wide gets a box
    // of 120.
    jbox_setrect(b, name, r->x, r->y, std::ceil(l.width / ratio), r->height);
}

extern "C" void jbox_setrect_scalefontsize(t_jbox* b, t_symbol* name, t_rect* nr)
{
    if (!b || !nr)
        return;
    if (!b->textfield || b->growboth) {
        jbox_setrect(b, name, nr->x, nr->y, nr->width, nr->height);
        return;
    }
    t_rect* r = rect_of(b, name);
    if (!r)
        return;
    // Measured before the font changes, since the new size may wrap the text differently and this
    // count is to be restored at the end.
    layout l = text_layout(b, r->width, r->height);
    // The font grows with the height: size 12 in a box going from 20 to 30 high becomes 18. A zero
    // height gives no scale, so the size stays.
    if (r->height > 0)
        object_attr_setfloat(b, S("fontsize"), b->fontsize * nr->height / r->height);
    jbox_setrect(b, name, nr->x, nr->y, nr->width, nr->height);
    jbox_reline(b, name, l.lines);
}
