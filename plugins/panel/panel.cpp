// panel.cpp: the decorative background box: a rectangle, circle, triangle or
// arrow with a border, rounded corners, a bevel shadow and a flat colour or a
// two-colour gradient at any angle. It sends nothing; by default clicks go
// through it, and with "drag_window" on it moves its window when dragged.

#include "kiv/kernel.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/qd.h"
#include "kiv/translation.h"

#include <cmath>
#include <cstdio>

#include "commonsyms.h"
#include "jpatcher_syms.h"
#include "uiclass.h"

namespace {

// The object's own record. `j_box` has to stay first, because the code casts between this pointer
// and t_object*.
typedef struct _jpanel {
    t_jbox j_box;
    t_jrgba bgcolor;
    t_jrgba bordercolor;
    t_jrgba grad1;
    t_jrgba grad2;
    t_atom_long border;
    t_atom_long rounded;
    // The sign picks the bevel's direction, since `jpanel_paint_bevel` swaps the light and dark
    // halves for a negative value. The magnitude is its width.
    t_atom_long shadow;
    t_atom_long shape;
    t_atom_long horizontal_direction;
    t_atom_long vertical_direction;
    t_atom_long arrow_orientation;
    t_atom_long mode;
    double angle;
    // Both gradient ends are fractions of the box from 0 to 1, worked out from `angle` by its
    // setter. `jpanel_paint` scales them by the current size, so a resize needs no new
    // calculation.
    t_pt gradstart;
    t_pt gradend;
    // Set once in `jpanel_new`. When it is 1, dragging never moves the window, whatever
    // `drag_window` says.
    char inhostdevice;
    char drag_window;
    // Stays 0 while `jpanel_new` applies the attributes, which makes `jpanel_notify` ignore those
    // changes.
    char ready;
    // Where the window should be now: read on mousedown, then moved by each drag step.
    t_rect windowrect;
    t_pt downpoint;
} t_jpanel;

// The numbers are attribute values and also positions in the `shapes` and `modes` name lists of
// `jpanel_addattributes`, so the two orders must agree.
enum { SHAPE_RECTANGLE, SHAPE_CIRCLE, SHAPE_TRIANGLE, SHAPE_ARROW };
enum { MODE_COLOR, MODE_GRADIENT };

const long kPanelBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NOFRAME | JBOX_DRAWINLAST | JBOX_NOEFFECT_8 |
                            JBOX_GROWBOTH;
const double kPi = 3.14159265358979323846;

// Set once the class is registered. `jpanel_new` allocates from it.
t_class* s_jpanel_class = nullptr;

// Filled once by `jpanel_initclass`. Symbols are unique per name, so the code can compare these by
// pointer instead of by text.
struct PanelSymbols {
    t_symbol* poundx;
    t_symbol* horizontal_direction;
    t_symbol* vertical_direction;
    t_symbol* shadow;
    t_symbol* rounded;
    t_symbol* arrow_orientation;
    t_symbol* drag_window;
    t_symbol* angle;
    t_symbol* grad1;
    t_symbol* grad2;
    t_symbol* bgcolor;
    t_symbol* plugdevice;
    t_symbol* getpaintclip;
};
PanelSymbols s_syms;

// Messages may set these on the scheduler thread while a view paints them.
t_atom_long load_long(const t_atom_long* p) { return __atomic_load_n(p, __ATOMIC_RELAXED); }
// Relaxed order makes each value whole by itself but puts no order between different fields.
void store_long(t_atom_long* p, t_atom_long v) { __atomic_store_n(p, v, __ATOMIC_RELAXED); }
double load_double(const double* p)
{
    // The form with a result pointer is used because the `_n` builtins take integers and pointers,
    // not doubles.
    double v;
    __atomic_load(p, &v, __ATOMIC_RELAXED);
    return v;
}
void store_double(double* p, double v) { __atomic_store(p, &v, __ATOMIC_RELAXED); }

// ---- disabled states ----

void jpanel_setdisabled(t_jpanel* x)
{
    // Must run after each change of shape or mode, as it decides from these two which attributes
    // have an effect. The tests mirror the branches of `jpanel_paint`.
    t_atom_long shape = load_long(&x->shape);
    bool gradient = load_long(&x->mode) != MODE_COLOR;
    t_object* o = (t_object*)x;
    // The bevel is drawn only by the flat rectangle's path, so a circle or a gradient rectangle
    // disables it.
    object_attr_setdisabled(o, s_syms.shadow, !(shape == SHAPE_RECTANGLE && !gradient));
    object_attr_setdisabled(o, s_syms.angle, !gradient);
    object_attr_setdisabled(o, s_syms.grad1, !gradient);
    object_attr_setdisabled(o, s_syms.grad2, !gradient);
    object_attr_setdisabled(o, s_syms.bgcolor, gradient);
    object_attr_setdisabled(o, s_syms.rounded, shape != SHAPE_RECTANGLE);
    object_attr_setdisabled(o, s_syms.drag_window, x->inhostdevice);
    object_attr_setdisabled(o, s_syms.vertical_direction, shape != SHAPE_TRIANGLE);
    object_attr_setdisabled(o, s_syms.horizontal_direction, shape != SHAPE_TRIANGLE);
    object_attr_setdisabled(o, s_syms.arrow_orientation, shape != SHAPE_ARROW);
}

// ---- attribute setters ----

t_kiv_err jpanel_attr_setangle(t_jpanel* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    // fmod keeps the sign and drops whole turns: 450 becomes 90, and -90 stays -90.
    double angle = std::fmod(atom_getfloat(av), 360.);
    // The factor is minus pi over 180. The vertical axis of the drawing grows downward, so the
    // minus sign makes a positive angle turn counterclockwise on screen.
    double r = angle * -0.017453292519943295;
    store_double(&x->angle, angle);
    // The ends lie opposite each other on a circle that fills the unit square. Angle 0 runs from
    // (0, 0.5) to (1, 0.5), left to right, and 90 runs from (0.5, 1) to (0.5, 0), bottom to top.
    store_double(&x->gradend.x, (std::cos(r) + 1.) * 0.5);
    store_double(&x->gradend.y, (std::sin(r) + 1.) * 0.5);
    store_double(&x->gradstart.x, (std::cos(r - kPi) + 1.) * 0.5);
    store_double(&x->gradstart.y, (std::sin(r - kPi) + 1.) * 0.5);
    return 0;
}

t_kiv_err jpanel_attr_setmode(t_jpanel* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    // Any nonzero integer value selects the gradient.
    store_long(&x->mode, atom_getlong(av) != 0 ? MODE_GRADIENT : MODE_COLOR);
    jpanel_setdisabled(x);
    return 0;
}

t_kiv_err jpanel_attr_setshape(t_jpanel* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    t_atom_long shape;
    // A float is cut toward zero, so 2.9 selects the triangle. Other atom types leave the shape as
    // it is.
    if (atom_gettype(av) == A_LONG)
        shape = atom_getlong(av);
    else if (atom_gettype(av) == A_FLOAT)
        shape = (t_atom_long)atom_getfloat(av);
    else
        return 0;
    // Out-of-range numbers are ignored rather than clipped, so the previous shape stays.
    if (shape < SHAPE_RECTANGLE || shape > SHAPE_ARROW)
        return 0;
    // The old value is kept so that setting the same shape again asks for no redraw.
    t_atom_long old = load_long(&x->shape);
    store_long(&x->shape, shape);
    jpanel_setdisabled(x);
    if (old != shape)
        jbox_redraw(&x->j_box);
    return 0;
}

// ---- messages ----

void jpanel_size(t_jpanel* x, t_atom_long w, t_atom_long h)
{
    // Each side is limited to 1 through 16384, so 0 becomes 1 and 20000 becomes 16384.
    auto clip = [](t_atom_long v) { return (double)(v < 1 ? 1 : v > 16384 ? 16384 : v); };
    t_rect r;
    // A nonzero result means the rectangle could not be read, and the size is then left alone.
    // Reading it first also keeps the box's position, since only width and height are replaced.
    if (jbox_get_patching_rect((t_object*)x, &r))
        return;
    r.width = clip(w);
    r.height = clip(h);
    jbox_set_patching_rect((t_object*)x, &r);
}

void jpanel_getdrawparams(t_jpanel*, t_object*, t_jboxdrawparams* params)
{
    if (!params)
        return;
    // Zero sizes and a fully transparent colour ask for no standard frame, because `jpanel_paint`
    // draws the border and corners itself.
    params->cornersize = 0;
    params->borderwidth = 0;
    params->bordercolor = t_jrgba{0, 0, 0, 0};
}

void jpanel_assist(t_jpanel*, void*, long kind, long index, char* text)
{
    if (!text)
        return;
    // Kind 1 is an inlet and 2 an outlet. For another combination the caller's text is left
    // untouched.
    const char* what = nullptr;
    if (kind == 1 && index == 0)
        what = "Graphics commands";
    else if (kind == 1 && index == 1)
        what = "Inlet 1";
    else if (kind == 2 && index == 0)
        what = "Outlet 1";
    // The caller's buffer must hold 512 bytes. The text goes through "%s", so a percent sign in a
    // translation is not read as a format.
    if (what)
        std::snprintf(text, 512, "%s", str_tr(what));
}

// Unbinds "#X" from whatever object holds it, unlike `jpanel_free`, which does so only for its own
// panel.
void jpanel_done(t_jpanel*) { __atomic_store_n(&s_syms.poundx->thing, nullptr, __ATOMIC_RELEASE); }

// The old colour message: box colour n + 1 of the sixteen.
void jpanel_color(t_jpanel* x, t_atom_long n)
{
    // Zero and negative numbers keep this grey. Above that, 3 picks box colour 4, and 15 or more
    // picks 16.
    t_jrgba c{0.6667, 0.6667, 0.6667, 1.};
    if (n > 0)
        set_jrgba_from_boxcolor_index(n >= 15 ? 16 : (long)n + 1, &c);
    // Going through the attribute, rather than writing the field, treats the message like any
    // other change of `bgcolor`.
    object_attr_setjrgba((t_object*)x, s_syms.bgcolor, &c);
}

// Records the starting point for `jpanel_mousedrag`, even when dragging is off, since that method
// does its own check.
void jpanel_mousedown(t_jpanel* x, t_object* view, t_pt pt, long)
{
    object_attr_get_rect(view, common_symbols->s_windowrect, &x->windowrect);
    x->downpoint = pt;
}

void jpanel_mousedrag(t_jpanel* x, t_object* view, t_pt pt, long)
{
    if (x->inhostdevice || !x->drag_window)
        return;
    // The offset is added to the rectangle already moved, not to the one from mousedown. This
    // relies on the point being measured relative to the moving window: pressed at 10 and dragged
    // to 15, the window goes from 100 to 105, and the pointer then reads 10 again, so the next
    // step starts from zero.
    x->windowrect.x += pt.x - x->downpoint.x;
    x->windowrect.y += pt.y - x->downpoint.y;
    object_attr_set_rect(view, common_symbols->s_windowrect, &x->windowrect);
}

void* jpanel_notify(t_jpanel* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    // For this message `data` is the attribute that changed. Waiting for `ready` keeps the
    // attributes applied during creation from overriding the `ignoreclick` value given with them.
    if (msg == common_symbols->s_attr_modified && data && x->ready) {
        auto* name = (t_symbol*)object_method((t_object*)data, common_symbols->s_getname);
        // A panel that drags its window takes the clicks; a plain one lets them through.
        if (name == s_syms.drag_window)
            object_attr_setchar((t_object*)x, common_symbols->s_ignoreclick,
                                x->drag_window ? 0 : 1);
    }
    // Passed on in each case, including the changes handled above, so that the shared box handling
    // sees them too.
    return uiclass_notify(&x->j_box, s, msg, sender, data, s_syms.bgcolor);
}

long jpanel_stdargs(t_dictionary* d, t_symbol*, long argc, t_atom* argv)
{
    // Four arguments are taken as the box's rectangle. With fewer nothing is stored, and further
    // ones are ignored.
    if (!d || argc < 4 || !argv)
        return 0;
    dictionary_appendatoms(d, ps_patching_rect, 4, argv);
    return 0;
}

// ---- painting ----

t_jrgba shifted(const t_jrgba& c, double d)
{
    // Each channel is held within 0 to 1, so 0.95 raised by 0.125 gives 1. Alpha is carried over
    // unchanged.
    auto clip = [](double v) { return v < 0. ? 0. : v > 1. ? 1. : v; };
    return t_jrgba{clip(c.red + d), clip(c.green + d), clip(c.blue + d), c.alpha};
}

// The part of the box (w by h) that the view's paint reaches, in whole units
// with two to spare on each side for the pattern's smoothing: the whole box
// when the view does not say.
struct Span {
    double x, y, width, height;
};

Span jpanel_shown(t_object* view, double w, double h)
{
    // Starts as the whole box, so the view's method receives a valid rectangle.
    t_rect clip{0, 0, w, h};
    // Set again on failure, because the method may have written to the rectangle before it
    // returned 0.
    if (!view || !zgetfn(view, s_syms.getpaintclip) ||
        !object_method(view, s_syms.getpaintclip, &clip))
        clip = t_rect{0, 0, w, h};
    // Rounds outward, adds the margin and stays within the box. In a box 100 wide, a clip at 10.4
    // with width 20.2 gives x0 = 8 and x1 = 31 + 2 = 33, a span of 25.
    const double x0 = std::fmax(0., std::floor(clip.x) - 2);
    const double y0 = std::fmax(0., std::floor(clip.y) - 2);
    const double x1 = std::fmin(std::floor(w), std::ceil(clip.x + clip.width) + 2);
    const double y1 = std::fmin(std::floor(h), std::ceil(clip.y + clip.height) + 2);
    // A clip wholly outside the box would give a negative size. It becomes 0, and the bevel is
    // then skipped.
    return Span{x0, y0, std::fmax(0., x1 - x0), std::fmax(0., y1 - y0)};
}

// The bevel: an image, light in its upper left half and dark in its lower
// right, as the source of the frame's stroke. The image covers only what
// the paint reaches: a panel may be 16,384 units a side, and an image of
// its whole size took a gigabyte at every paint.
void jpanel_paint_bevel(t_jpanel* x, t_object* view, t_jgraphics* g, t_qd* q, const Rect& box,
                        double w, double h, short B, short R, short S)
{
    // A positive shadow makes the upper left lighter and the lower right darker, which looks
    // raised. A negative one swaps them and looks sunken.
    double d = S > 0 ? -0.125 : 0.125;
    t_jrgba upper = shifted(x->bgcolor, -d);
    t_jrgba lower = shifted(x->bgcolor, d);
    const Span shown = jpanel_shown(view, w, h);
    // Nothing of the box is being painted, so there is no image to create.
    if (shown.width < 1 || shown.height < 1)
        return;
    t_jsurface* image = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (int)shown.width,
                                                       (int)shown.height);
    if (!image)
        return;
    t_jgraphics* ig = jgraphics_create(image);
    // Both contexts must exist to draw. If either is missing, what was made so far is released and
    // the panel goes without its bevel.
    t_qd* iq = ig ? qd_new(ig) : nullptr;
    if (!iq) {
        if (ig)
            jgraphics_destroy(ig);
        jgraphics_surface_destroy(image);
        return;
    }
    // The image's corner stands at the shown part's corner of the box.
    jgraphics_translate(ig, -shown.x, -shown.y);
    qd_SetForeJColor(iq, &upper);
    // The light colour fills the whole box first, and the dark polygon then covers the lower
    // right.
    qd_PaintRect(iq, &box);
    // Half the shorter side, where the diagonals from two corners meet the middle line. For 200 by
    // 100, m is 50, and the dark area's inner edge runs from (0, 100) through (50, 50) and (150,
    // 50) to (200, 0), so the corners are split at 45 degrees.
    double m = (w < h ? w : h) * 0.5;
    jgraphics_set_source_jrgba(ig, &lower);
    jgraphics_move_to(ig, w, 0);
    jgraphics_line_to(ig, w, h);
    jgraphics_line_to(ig, 0, h);
    jgraphics_line_to(ig, m, h - m);
    jgraphics_line_to(ig, w - m, m);
    jgraphics_close_path(ig);
    jgraphics_fill(ig);
    t_jpattern* pattern = jgraphics_pattern_create_for_surface(image);
    if (pattern) {
        // The image starts at the shown part's corner, so the pattern needs the same offset for
        // the image to line up with the box on the target.
        jgraphics_pattern_translate(pattern, -shown.x, -shown.y);
        jgraphics_set_source(g, pattern);
        short absS = S < 0 ? (short)-S : S;
        // With a border, the bevel starts under it and is wider by half of it. For B = 4 and S = 6
        // the pen is 8 and the frame is inset by 2. With a pen that draws inside its frame, the
        // bevel covers 2 to 10 units in, the border later covers 0 to 4, and 6 units of bevel stay
        // visible.
        if (B != 0) {
            qd_PenSize(q, absS + B * 0.5, absS + B * 0.5);
            Rect r = box;
            qd_InsetRect(&r, (short)(B * 0.5), (short)(B * 0.5));
            qd_FrameRoundRect(q, &r, (short)(R - B * 0.5), (short)(R - B * 0.5));
        } else {
            qd_PenSize(q, absS, absS);
            qd_FrameRoundRect(q, &box, R, R);
        }
        // Takes the pattern off the target before it is destroyed.
        jgraphics_set_source(g, nullptr);
        jgraphics_pattern_destroy(pattern);
    }
    // Released in reverse order of creation, since each object draws on the next one.
    object_free(iq);
    jgraphics_destroy(ig);
    jgraphics_surface_destroy(image);
}

void jpanel_paint_qdrect(t_jpanel* x, t_object* view, t_jgraphics* g, bool locked,
                         const t_rect& rect)
{
    t_qd* q = qd_new(g);
    if (!q)
        return;
    Rect box;
    qd_TRectToRectZero(&rect, &box);
    short B = (short)x->border, R = (short)x->rounded, S = (short)x->shadow;
    qd_SetForeJColor(q, &x->bgcolor);
    // The fill is drawn in from the edge by half of border plus shadow, so its rim lies under what
    // is drawn over it. With B = 4, S = 6 and R = 8, t is 10, the inset is 5 and the corner size
    // drops to 3.
    if (S != 0 || B != 0) {
        short t = (short)(B + S);
        Rect r = box;
        qd_InsetRect(&r, (short)(t * 0.5), (short)(t * 0.5));
        qd_PaintRoundRect(q, &r, (short)(R - t * 0.5), (short)(R - t * 0.5));
    } else {
        qd_PaintRoundRect(q, &box, R, R);
    }
    // The bevel goes before the border, which has to cover its outer part. It also changes the
    // target's source, so the border sets its own colour afterwards.
    if (S != 0)
        jpanel_paint_bevel(x, view, g, q, box, rect.width, rect.height, B, R, S);
    if (B != 0) {
        qd_SetForeJColor(q, &x->bordercolor);
        qd_PenSize(q, B, B);
        qd_FrameRoundRect(q, &box, R, R);
    }
    // The editing outline marks the box's edge where the shape may not show
    // it: without a border, or with round corners. It goes over the shape,
    // which would cover it, and it strokes a path: the drawing layer's fast
    // frame takes the plain colour, and the outline is the checker pattern.
    if (!locked && (R != 0 || B == 0)) {
        jgraphics_set_source_shared(g, 0);
        jgraphics_set_line_width(g, 1);
        // Half-unit offsets centre a line of width 1 on whole units. In a box 100 wide the path
        // runs from 0.5 to 99.5 and the line covers 0 to 100.
        jgraphics_rectangle(g, box.left + 0.5, box.top + 0.5, box.right - box.left - 1.,
                            box.bottom - box.top - 1.);
        jgraphics_stroke(g);
    }
    object_free(q);
}

void jpanel_stroke_border(t_jpanel* x, t_jgraphics* g, double B)
{
    // Fills with the source the caller has set, colour or gradient, so this must precede the
    // change to the border colour. The preserving form keeps the path for the stroke.
    jgraphics_fill_preserve(g);
    jgraphics_set_source_jrgba(g, &x->bordercolor);
    jgraphics_set_line_width(g, B);
    jgraphics_stroke(g);
}

void jpanel_triangle(t_jpanel* x, t_jgraphics* g, double w, double h, double b)
{
    // With h = 100 and b = 2, value 2 gives y2 = 2, value 1 gives 50, and other values give 98.
    t_atom_long vertical = x->vertical_direction;
    // The second corner sits at the top, middle or bottom of the far side.
    double y2 = vertical == 2 ? b : vertical == 1 ? h * 0.5 : h - b;
    // Value 1 points the triangle left. Other values point it right.
    if (x->horizontal_direction == 1) {
        jgraphics_move_to(g, w - b, b);
        jgraphics_line_to(g, b, y2);
        jgraphics_line_to(g, w - b, h - b);
    } else {
        jgraphics_move_to(g, b, b);
        jgraphics_line_to(g, w - b, y2);
        jgraphics_line_to(g, b, h - b);
    }
    jgraphics_close_path(g);
}

void jpanel_arrow(t_jpanel* x, t_jgraphics* g, double w, double h, double b)
{
    // One row per orientation, in the order of the `arrows` names: right, left, down, up. The head
    // takes the last third of the length, and the shaft the middle third of the breadth. At w = 90
    // a right-pointing arrow has its head from 60 to the edge. Only points on the box's outer
    // edges are inset by b.
    const double pts[4][7][2] = {
        {{b, h / 3}, {2 * w / 3, h / 3}, {2 * w / 3, b}, {w - b, h / 2}, {2 * w / 3, h - b},
         {2 * w / 3, 2 * h / 3}, {b, 2 * h / 3}},
        {{w - b, h / 3}, {w - b, 2 * h / 3}, {w / 3, 2 * h / 3}, {w / 3, h - b}, {b, h / 2},
         {w / 3, b}, {w / 3, h / 3}},
        {{w / 3, b}, {2 * w / 3, b}, {2 * w / 3, 2 * h / 3}, {w - b, 2 * h / 3}, {w / 2, h - b},
         {b, 2 * h / 3}, {w / 3, 2 * h / 3}},
        {{w / 3, h - b}, {w / 3, h / 3}, {b, h / 3}, {w / 2, b}, {w - b, h / 3},
         {2 * w / 3, h / 3}, {2 * w / 3, h - b}},
    };
    t_atom_long o = x->arrow_orientation;
    // Keeps the lookup within the four rows. Other values add no path.
    if (o < 0 || o > 3)
        return;
    jgraphics_move_to(g, pts[o][0][0], pts[o][0][1]);
    for (int i = 1; i < 7; i++)
        jgraphics_line_to(g, pts[o][i][0], pts[o][i][1]);
    jgraphics_close_path(g);
}

void jpanel_paint(t_jpanel* x, t_object* view)
{
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    bool locked = patcherview_get_locked(view) != 0;
    t_rect rect{0, 0, 0, 0};
    jbox_get_rect_for_view((t_object*)x, view, &rect);
    double w = rect.width, h = rect.height;
    // b is half the border. A stroke is centred on its path, so insetting the path by b puts the
    // border's outer edge on the box's edge: with B = 4 the path starts at 2 and the stroke at 0.
    double B = (double)x->border, b = B * 0.5, R = (double)x->rounded;
    // Shape and mode are read once here, so a change during the paint can't make later branches
    // disagree with earlier ones.
    t_atom_long shape = load_long(&x->shape);
    bool gradient = load_long(&x->mode) != MODE_COLOR;
    // The flat rectangle has its own path, which alone draws the shadow and the editing outline.
    if (shape == SHAPE_RECTANGLE && !gradient) {
        jpanel_paint_qdrect(x, view, g, locked, rect);
        return;
    }
    if (shape < SHAPE_RECTANGLE || shape > SHAPE_ARROW)
        return;
    t_jpattern* pattern = nullptr;
    if (gradient) {
        // Scales the stored fractions to the current size: at angle 0, a box of 200 by 100 runs
        // from (0, 50) to (200, 50).
        pattern = jgraphics_pattern_create_linear(
            load_double(&x->gradstart.x) * w, load_double(&x->gradstart.y) * h,
            load_double(&x->gradend.x) * w, load_double(&x->gradend.y) * h);
        // Without its gradient the panel draws nothing, border included.
        if (!pattern)
            return;
        jgraphics_pattern_add_color_stop_rgba(pattern, 0, x->grad1.red, x->grad1.green,
                                              x->grad1.blue, x->grad1.alpha);
        jgraphics_pattern_add_color_stop_rgba(pattern, 1, x->grad2.red, x->grad2.green,
                                              x->grad2.blue, x->grad2.alpha);
        jgraphics_set_source(g, pattern);
    } else {
        jgraphics_set_source_jrgba(g, &x->bgcolor);
    }
    switch (shape) {
    // Only a gradient rectangle gets this far, since the flat one returned above.
    case SHAPE_RECTANGLE:
        jgraphics_rectangle_rounded(g, b, b, w - B, h - B, R, R);
        break;
    case SHAPE_CIRCLE:
        jgraphics_ellipse(g, b, b, w - B, h - B);
        break;
    case SHAPE_TRIANGLE:
        jpanel_triangle(x, g, w, h, b);
        break;
    default:
        jpanel_arrow(x, g, w, h, b);
        break;
    }
    // These shapes have sharp corners, where a mitred join could reach past the box. A round join
    // extends just half the line width, which the inset by b allows for.
    if (shape == SHAPE_TRIANGLE || shape == SHAPE_ARROW)
        jgraphics_set_line_join(g, JGRAPHICS_LINE_JOIN_ROUND);
    jpanel_stroke_border(x, g, B);
    // Released after the last drawing call that uses it.
    if (pattern)
        jgraphics_pattern_destroy(pattern);
}

// ---- life cycle ----

void* jpanel_new(t_symbol*, long argc, t_atom* argv)
{
    // The panel is built from a dictionary, so creation fails without one.
    t_dictionary* d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto* x = (t_jpanel*)object_alloc(s_jpanel_class);
    if (!x)
        return nullptr;
    // A nonzero result is a failure, and the new object must then be freed here because the caller
    // gets null.
    if (jbox_new(&x->j_box, kPanelBoxFlags, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    x->j_box.firstin = (t_object*)x;
    // Has to be settled before `attr_dictionary_process`, because the shape and mode setters call
    // `jpanel_setdisabled`, which reads it.
    x->inhostdevice = 0;
    t_object* patcher = nullptr;
    t_object* device = nullptr;
    // A result of 0 means the lookup succeeded. The flag is set when the patcher that holds the
    // panel has an entry under the `plugdevice` symbol, whatever that entry is.
    if (object_obex_lookup(x, common_symbols->s_pound_P, &patcher) == 0 && patcher &&
        object_obex_lookup(patcher, s_syms.plugdevice, &device) == 0)
        x->inhostdevice = 1;
    attr_dictionary_process(x, d);
    jbox_ready(&x->j_box);
    // From here on, a change of `drag_window` also switches `ignoreclick`.
    x->ready = 1;
    // Old-format lines sent to "#X" right after the panel's creation reach it.
    __atomic_store_n(&s_syms.poundx->thing, (t_object*)x, __ATOMIC_RELEASE);
    return x;
}

void jpanel_free(t_jpanel* x)
{
    // Only while "#X" still names this panel: another object may hold it now.
    t_object* self = (t_object*)x;
    // The test and the clearing are one atomic step, so a panel created in between keeps its
    // binding. On failure the call writes the current holder into its second argument, which is
    // why `self` is a local copy.
    __atomic_compare_exchange_n(&s_syms.poundx->thing, &self, nullptr, false, __ATOMIC_ACQ_REL,
                                __ATOMIC_ACQUIRE);
    jbox_free(&x->j_box);
}

// ---- registration ----

void add_attrattr(t_class* c, const char* attr, const char* name, const char* type,
                  const char* text)
{
    class_attr_addattr_parse(c, attr, name, type, 0, text);
}

void add_label(t_class* c, const char* attr, const char* label)
{
    // The label is translated when the class is set up, not when it is shown.
    class_attr_addattr_format(c, attr, "label", "symbol", 0, "s", gensym_tr(label));
}

void add_enum(t_class* c, const char* attr, const char* const* names, long count)
{
    // Room for four names, so a longer list needs a larger array.
    t_atom a[4];
    for (long i = 0; i < count; i++)
        atom_setsym(a + i, gensym_tr(names[i]));
    // With this style the attribute holds the position in the list, not the name, so reordering
    // names changes what stored numbers mean.
    add_attrattr(c, attr, "style", "symbol", "enumindex");
    class_attr_addattr_atoms(c, attr, "enumvals", "symbol", 0, count, a);
}

// Returns the attribute so that the caller can attach a range filter to it.
t_object* add_long(t_class* c, const char* name, long offset, method setter = nullptr)
{
    t_object* attr = attr_offset_new(name, gensym("long"), 0, nullptr, setter, offset);
    class_addattr(c, attr);
    return attr;
}

// Attributes added from here until `sticky_clear` receive this category, so each call needs its
// closing one.
void sticky_category(t_class* c, const char* category)
{
    t_object* value = attribute_new_format("category", gensym("symbol"), 0, "s",
                                           gensym_tr(category));
    // A nonzero result means the class did not take the value, so it is freed here. On success the
    // class keeps it.
    if (value && class_sticky(c, gensym("sticky_attr"), gensym("category"), value))
        object_free(value);
}

void sticky_clear(t_class* c) { class_sticky_clear(c, gensym("sticky_attr"), gensym("category")); }

void jpanel_addattributes(t_class* c)
{
    static const char* const shapes[] = {"Rectangle", "Circle", "Triangle", "Arrow"};
    static const char* const modes[] = {"Color", "Gradient"};
    static const char* const horizontal[] = {"Left to Right", "Right to Left"};
    static const char* const vertical[] = {"Top to Bottom", "Center", "Bottom to Top"};
    static const char* const arrows[] = {"Left to Right", "Right to Left", "Top to Bottom",
                                         "Bottom to Top"};

    sticky_category(c, "Appearance");
    // The setter does the range check for this one, so it has no clip filter.
    add_long(c, "shape", offsetof(t_jpanel, shape), (method)jpanel_attr_setshape);
    add_attrattr(c, "shape", "default", "long", "0");
    add_enum(c, "shape", shapes, 4);
    add_attrattr(c, "shape", "save", "long", "1");
    add_attrattr(c, "shape", "paint", "long", "1");
    add_label(c, "shape", "Shape");
    add_attrattr(c, "shape", "order", "long", "1");
    add_attrattr(c, "shape", "basic", "long", "1");

    // The last two arguments switch on the lower limit and leave the upper one off, so a negative
    // border becomes 0 and a large one is kept.
    attr_addfilter_clip(add_long(c, "border", offsetof(t_jpanel, border)), 0, 0, 1, 0);
    add_attrattr(c, "border", "default", "long", "0");
    add_label(c, "border", "Border Size");
    add_attrattr(c, "border", "order", "long", "2");
    add_attrattr(c, "border", "basic", "long", "1");
    add_attrattr(c, "border", "save", "long", "1");
    add_attrattr(c, "border", "paint", "long", "1");

    // No filter here, because negative values have a meaning: they turn the bevel inward.
    add_long(c, "shadow", offsetof(t_jpanel, shadow));
    add_attrattr(c, "shadow", "default", "long", "0");
    add_label(c, "shadow", "Shadow Size");
    add_attrattr(c, "shadow", "order", "long", "3");
    add_attrattr(c, "shadow", "save", "long", "1");
    add_attrattr(c, "shadow", "paint", "long", "1");

    attr_addfilter_clip(add_long(c, "rounded", offsetof(t_jpanel, rounded)), 0, 0, 1, 0);
    add_attrattr(c, "rounded", "default", "long", "8");
    add_label(c, "rounded", "Roundness of Box Corners");
    add_attrattr(c, "rounded", "order", "long", "4");
    add_attrattr(c, "rounded", "basic", "long", "1");
    add_attrattr(c, "rounded", "save", "long", "1");
    add_attrattr(c, "rounded", "paint", "long", "1");

    // The setter is needed because storing the angle alone would leave the gradient's ends where
    // they were.
    class_addattr(c, attr_offset_new("angle", gensym("float64"), 0, nullptr,
                                     (method)jpanel_attr_setangle, offsetof(t_jpanel, angle)));
    add_attrattr(c, "angle", "default", "float64", "0");
    add_attrattr(c, "angle", "save", "long", "1");
    add_attrattr(c, "angle", "paint", "long", "1");
    add_label(c, "angle", "Gradient Angle");
    add_attrattr(c, "angle", "order", "long", "5");

    // Both limits are on, so the value is clipped to 0 or 1 before the setter sees it.
    attr_addfilter_clip(add_long(c, "mode", offsetof(t_jpanel, mode), (method)jpanel_attr_setmode),
                        0, 1, 1, 1);
    add_attrattr(c, "mode", "defaultname", "long", "0");
    add_label(c, "mode", "Filling Mode");
    add_enum(c, "mode", modes, 2);
    add_attrattr(c, "mode", "save", "long", "1");
    add_attrattr(c, "mode", "paint", "long", "1");
    add_attrattr(c, "mode", "order", "long", "6");

    add_long(c, "horizontal_direction", offsetof(t_jpanel, horizontal_direction));
    add_attrattr(c, "horizontal_direction", "default", "long", "0");
    add_enum(c, "horizontal_direction", horizontal, 2);
    add_attrattr(c, "horizontal_direction", "save", "long", "1");
    add_attrattr(c, "horizontal_direction", "paint", "long", "1");
    add_label(c, "horizontal_direction", "Horizontal Direction");
    add_attrattr(c, "horizontal_direction", "order", "long", "7");

    // Position 0 puts the far corner at the bottom, 1 in the middle and 2 at the top, as
    // `jpanel_triangle` reads them.
    add_long(c, "vertical_direction", offsetof(t_jpanel, vertical_direction));
    add_attrattr(c, "vertical_direction", "default", "long", "0");
    add_enum(c, "vertical_direction", vertical, 3);
    add_attrattr(c, "vertical_direction", "save", "long", "1");
    add_attrattr(c, "vertical_direction", "paint", "long", "1");
    add_label(c, "vertical_direction", "Vertical Direction");
    add_attrattr(c, "vertical_direction", "order", "long", "8");

    // The names follow the row order of the point table in `jpanel_arrow`.
    add_long(c, "arrow_orientation", offsetof(t_jpanel, arrow_orientation));
    add_attrattr(c, "arrow_orientation", "default", "long", "0");
    add_enum(c, "arrow_orientation", arrows, 4);
    add_attrattr(c, "arrow_orientation", "save", "long", "1");
    add_attrattr(c, "arrow_orientation", "paint", "long", "1");
    add_label(c, "arrow_orientation", "Arrow Orientation");
    add_attrattr(c, "arrow_orientation", "order", "long", "9");
    sticky_clear(c);

    sticky_category(c, "Color");
    uiclass_attr_rgba(c, "bgcolor", offsetof(t_jpanel, bgcolor), "Interior Color",
                      "0.66667 0.66667 0.66667 1.");
    add_attrattr(c, "bgcolor", "basic", "long", "1");
    uiclass_attr_rgb_alias(c, "brgb", "bgcolor");
    uiclass_attr_rgba(c, "bordercolor", offsetof(t_jpanel, bordercolor), "Border Color",
                      "0. 0. 0. 1.");
    add_attrattr(c, "bordercolor", "basic", "long", "1");
    uiclass_attr_rgb_alias(c, "frgb", "bordercolor");
    uiclass_attr_rgba(c, "grad1", offsetof(t_jpanel, grad1), "Gradient 1 Color",
                      "0.75 0.79 0.93 1.");
    uiclass_attr_rgba(c, "grad2", offsetof(t_jpanel, grad2), "Gradient 2 Color",
                      "0.66 0.66 0.72 1.");
    sticky_clear(c);

    // Added after the category was cleared, so it belongs to neither group. The type must be char
    // to match the field at that offset.
    class_addattr(c, attr_offset_new("drag_window", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(t_jpanel, drag_window)));
    add_attrattr(c, "drag_window", "default", "char", "0");
    add_attrattr(c, "drag_window", "style", "symbol", "onoff");
    add_label(c, "drag_window", "Drag Window");
    add_attrattr(c, "drag_window", "save", "long", "1");
    add_attrattr(c, "drag_window", "paint", "long", "1");

    class_parameter_register_default_color(c, gensym("bgcolor"), gensym("control_bg"));
    class_parameter_register_default_color(c, gensym("bordercolor"), gensym("contrast_frame"));
    uiclass_hide_color(c);
    add_attrattr(c, "patching_rect", "default", "float64", "0. 0. 128. 128.");
    add_attrattr(c, "patching_size", "min", "float64", "4. 4.");
    // Matches `drag_window` being off by default: clicks pass through until `jpanel_notify` sees
    // that attribute switched on.
    add_attrattr(c, "ignoreclick", "default", "char", "1");
}

int jpanel_initclass()
{
    t_class* c = class_new("panel", (method)jpanel_new, (method)jpanel_free,
                           (long)sizeof(t_jpanel), nullptr, A_GIMME, 0);
    // `jpanel_new` depends on being handed a dictionary, so this flag must be set before the class
    // is registered.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_COLOR);
    class_addmethod(c, (method)jpanel_size, "size", A_LONG, A_LONG, 0);
    class_addmethod(c, (method)jpanel_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)jpanel_getdrawparams, "getdrawparams", A_CANT, 0);
    class_addmethod(c, (method)jpanel_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)inspector_open, "info", A_CANT, 0);
    class_addmethod(c, (method)jpanel_done, "done", 0);
    uiclass_mark_method(c, "done", "undocumented");
    class_addmethod(c, (method)jpanel_color, "color", A_LONG, 0);
    uiclass_mark_method(c, "color", "undocumented");
    class_addmethod(c, (method)jpanel_mousedown, "mousedown", A_CANT, 0);
    class_addmethod(c, (method)jpanel_mousedrag, "mousedrag", A_CANT, 0);
    class_addmethod(c, (method)jpanel_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)jpanel_stdargs, "stdargs", A_CANT, 0);
    // Attributes are added before registration, so the class is complete by the time a panel can
    // be created.
    jpanel_addattributes(c);
    t_kiv_err err = class_register(gensym("box"), c);
    // On failure the class pointer and the symbols stay unset, and the error goes back through the
    // bundle's entry.
    if (err)
        return (int)err;
    s_jpanel_class = c;
    // The setters, `jpanel_notify` and the "#X" binding use these without checking for null, so
    // they must be filled before the first panel is created.
    s_syms.poundx = gensym("#X");
    s_syms.horizontal_direction = gensym("horizontal_direction");
    s_syms.vertical_direction = gensym("vertical_direction");
    s_syms.shadow = gensym("shadow");
    s_syms.rounded = gensym("rounded");
    s_syms.arrow_orientation = gensym("arrow_orientation");
    s_syms.drag_window = gensym("drag_window");
    s_syms.angle = gensym("angle");
    s_syms.grad1 = gensym("grad1");
    s_syms.grad2 = gensym("grad2");
    s_syms.bgcolor = gensym("bgcolor");
    s_syms.plugdevice = gensym("##plugdevice##");
    s_syms.getpaintclip = gensym("getpaintclip");
    return 0;
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    // Both symbol tables come before the class, whose methods read them.
    common_symbols_init();
    jpatcher_syms_init();
    return jpanel_initclass();
}
