// qd.cpp: the compatibility painter. The old operations become paths,
// fills and strokes on the bound context; between an open and a close of a
// polygon or region, pen movements add to the context's path instead of
// drawing.

#include "kiv/qd.h"

#include "graphics/qd_internal.h"

#include <cmath>

#include "kiv/classes.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

// Turns pen, rectangle, oval, arc and polygon calls into paths, fills and strokes on a graphics
// context. One object carries the state between calls: pen position and size, colours, the bound
// context and whether an outline is being recorded. A foreground colour goes to the context as
// soon as it is set, and the paint calls then use the context's current source. While recording,
// pen movements extend the context's path, and closing returns a copy of it. Oval, arc and polygon
// drawing starts a new path and would wipe the recording, so it belongs outside an open and close
// pair.
struct _qd {
    t_object ob;
    double penx;
    double peny;
    // Borrowed: nothing here frees it. It may be null; the state calls still work then, and the
    // drawing calls return early.
    t_jgraphics* g;
    t_jrgba fore;
    t_jrgba back;
    // Line widths and the half-pen insets are taken from this value.
    double penw;
    double penh;
    short recording;  // 0 none, 1 polygon, 2 region
    t_jrgba op;
};

namespace {

constexpr double kPi = 3.14159265358979323846;
t_class* s_qd_class = nullptr;

// A channel of 65535 means full intensity, 1.0. channel_to_16 brings the result back to the same
// number.
double channel_to_double(unsigned short c) { return c * (1. / 65535.); }
unsigned short channel_to_16(double d)
{
    // Adding 0.5 rounds to the nearest step, and the clamp comes before the cast because
    // converting an out-of-range double to unsigned short is undefined. 0.5 gives 32768, and 1.2
    // gives 65535.
    const double v = d * 65535. + 0.5;
    return (unsigned short)(v < 0. ? 0. : v > 65535. ? 65535. : v);
}

// Keeps the colour and makes it the context's source at once. Without a context only the stored
// value changes.
void set_fore(t_qd* x, const t_jrgba& c)
{
    x->fore = c;
    if (x->g)
        jgraphics_set_source_rgba(x->g, c.red, c.green, c.blue, c.alpha);
}

t_jrgba from_rgb(const RGBColor* c)
{
    // An RGBColor has no alpha, so the result is opaque.
    return t_jrgba{channel_to_double(c->red), channel_to_double(c->green),
                   channel_to_double(c->blue), 1.};
}

// The rectangle as doubles, inset by half the pen so strokes stay inside.
t_rect inset_half_pen(const t_qd* x, const Rect* r)
{
    // For a rectangle from 10 to 20 and a pen of 2, the outline runs from 11 to 19; the stroke
    // reaches 1 to each side and so covers exactly 10 to 20.
    const double p = x->penw;
    return t_rect{r->left + p / 2., r->top + p / 2., (double)(r->right - r->left) - p,
                  (double)(r->bottom - r->top) - p};
}

t_rect whole(const Rect* r)
{
    return t_rect{(double)r->left, (double)r->top, (double)(r->right - r->left),
                  (double)(r->bottom - r->top)};
}

void arc_path(t_qd* x, const Rect* r, double startangle, double arcangle, double inset)
{
    const double w = r->right - r->left, h = r->bottom - r->top;
    // Incoming angles are degrees from the top, the context's are radians from the right, so 3π/2
    // is added: 0 becomes 3π/2, the top, and 90 becomes 2π, the right.
    const double a1 = startangle * kPi / 180. + 3. * kPi / 2.;
    // The path has to be empty first, or the arc would be joined to an older point by a line.
    jgraphics_new_path(x->g);
    jgraphics_ovalarc(x->g, r->left + w / 2., r->top + h / 2., w / 2. - inset, h / 2. - inset, a1,
                      a1 + arcangle * kPi / 180.);
}

void pie_path(t_qd* x, const Rect* r, double startangle, double arcangle)
{
    arc_path(x, r, startangle, arcangle, 0.);
    // The arc leaves the current point at its end. A line to the centre, and the close back to the
    // arc's start, complete the slice.
    jgraphics_line_to(x->g, r->left + (r->right - r->left) / 2., r->top + (r->bottom - r->top) / 2.);
    jgraphics_close_path(x->g);
}

t_jpath* close_recording(t_qd* x, short mode)
{
    // The mode has to match, so qd_ClosePoly cannot end a region, nor qd_CloseRgn a polygon. A
    // mismatch returns null and the recording goes on.
    if (!x || x->recording != mode || !x->g)
        return nullptr;
    jgraphics_close_path(x->g);
    x->recording = 0;
    // The copy is the caller's to free. The context keeps its own path until a later call starts a
    // new one.
    return jgraphics_copy_path(x->g);
}

void open_recording(t_qd* x, short mode)
{
    // An open during a running recording is ignored, so the outline begun first is not lost.
    if (!x || x->recording || !x->g)
        return;
    x->recording = mode;
    // The pen position is not carried into the new path, so an outline is started with a qd_MoveTo
    // after the open.
    jgraphics_new_path(x->g);
}

// Makes a recorded outline the context's path again, replacing what was there. The caller's object
// is only read.
void draw_path(t_qd* x, t_jpath* path)
{
    jgraphics_new_path(x->g);
    jgraphics_append_path(x->g, path);
}

}  // namespace

// ---- creation and state ----

extern "C" void qd_initclass(void)
{
    // A repeated call ends here. s_qd_class is set only once class_new has succeeded, so after a
    // failure the next qd_new tries again.
    if (s_qd_class)
        return;
    t_class* c = class_new("qd", nullptr, nullptr, (long)sizeof(t_qd), nullptr, 0, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    s_qd_class = c;
}

extern "C" KIV_API void qd_initialize(t_qd* x, t_jgraphics* g)
{
    if (!x)
        return;
    x->penx = x->peny = 0.;
    x->g = g;
    // Only the field is set: the context keeps the source it has until the first colour call.
    x->fore = t_jrgba{0., 0., 0., 1.};
    x->back = t_jrgba{0., 0., 0., 1.};
    x->penw = x->penh = 1.;
    x->recording = 0;
    // The alpha of op is not reset here. qd_new clears it before this call, and a later
    // qd_initialize leaves it as it is.
    x->op.red = x->op.green = x->op.blue = 0.;
}

extern "C" KIV_API t_qd* qd_new(t_jgraphics* g)
{
    if (!s_qd_class)
        qd_initclass();
    auto* x = (t_qd*)object_alloc(s_qd_class);
    if (!x)
        return nullptr;
    x->op.alpha = 0.;
    qd_initialize(x, g);
    return x;
}

extern "C" KIV_API void qd_copystate(t_qd* dst, t_qd* src)
{
    if (!dst || !src || dst == src)
        return;
    // dst stays bound to its own context; only pen, colours and recording mode are taken from src.
    t_jgraphics* g = dst->g;
    dst->penx = src->penx;
    dst->peny = src->peny;
    dst->fore = src->fore;
    dst->back = src->back;
    dst->penw = src->penw;
    dst->penh = src->penh;
    dst->recording = src->recording;
    dst->op = src->op;
    dst->g = g;
}

// ---- pen ----

extern "C" KIV_API void qd_PenNormal(t_qd* x)
{
    if (x)
        x->penw = x->penh = 1.;
}

extern "C" KIV_API void qd_PenSize(t_qd* x, double width, double height)
{
    if (!x)
        return;
    x->penw = width;
    x->penh = height;
}

extern "C" void qd_GetPenSize(t_qd* x, double* width, double* height)
{
    if (!x)
        return;
    // Either pointer may be null when the caller wants just one of the values.
    if (width)
        *width = x->penw;
    if (height)
        *height = x->penh;
}

extern "C" KIV_API void qd_GetPenLoc(t_qd* x, double* px, double* py)
{
    if (!x)
        return;
    if (px)
        *px = x->penx;
    if (py)
        *py = x->peny;
}

// ---- colours ----

extern "C" KIV_API void qd_SetForeJColor(t_qd* x, const t_jrgba* c)
{
    if (x && c)
        set_fore(x, *c);
}

extern "C" KIV_API void qd_RGBForeColor(t_qd* x, const RGBColor* c)
{
    if (x && c)
        set_fore(x, from_rgb(c));
}

extern "C" KIV_API void qd_White(t_qd* x)
{
    if (x)
        set_fore(x, t_jrgba{1., 1., 1., 1.});
}

extern "C" KIV_API void qd_Black(t_qd* x)
{
    if (x)
        set_fore(x, t_jrgba{0., 0., 0., 1.});
}

extern "C" KIV_API void qd_BoxcolorIndexForeColor(t_qd* x, long index)
{
    if (!x)
        return;
    // Starts as opaque black, so the colour is defined before the lookup writes to it.
    t_jrgba c = {0., 0., 0., 1.};
    set_jrgba_from_boxcolor_index(index, &c);
    set_fore(x, c);
}

extern "C" KIV_API void qd_SetBackJColor(t_qd* x, const t_jrgba* c)
{
    if (x && c)
        x->back = *c;
}

extern "C" KIV_API void qd_RGBBackColor(t_qd* x, const RGBColor* c)
{
    if (x && c)
        x->back = from_rgb(c);
}

extern "C" void qd_SetOpJColor(t_qd* x, const t_jrgba* c)
{
    if (x && c)
        x->op = *c;
}

extern "C" void qd_OpColor(t_qd* x, const RGBColor* c)
{
    if (x && c)
        x->op = from_rgb(c);
}

extern "C" KIV_API void qd_GetForeJColor(t_qd* x, t_jrgba* c)
{
    if (x && c)
        *c = x->fore;
}

extern "C" KIV_API void qd_GetBackJColor(t_qd* x, t_jrgba* c)
{
    if (x && c)
        *c = x->back;
}

extern "C" void qd_GetOpJColor(t_qd* x, t_jrgba* c)
{
    if (x && c)
        *c = x->op;
}

// The alpha is dropped, as RGBColor has only three channels. With a null pointer on either side
// nothing is written.
extern "C" KIV_API void qd_JRGBAToRGBColor(const t_jrgba* in, RGBColor* out)
{
    if (!in || !out)
        return;
    out->red = channel_to_16(in->red);
    out->green = channel_to_16(in->green);
    out->blue = channel_to_16(in->blue);
}

extern "C" KIV_API void qd_RGBColorToJRGBA(const RGBColor* in, t_jrgba* out)
{
    if (in && out)
        *out = from_rgb(in);
}

extern "C" KIV_API void qd_GetForeColor(t_qd* x, RGBColor* c)
{
    if (x)
        qd_JRGBAToRGBColor(&x->fore, c);
}

extern "C" KIV_API void qd_GetBackColor(t_qd* x, RGBColor* c)
{
    if (x)
        qd_JRGBAToRGBColor(&x->back, c);
}

extern "C" void qd_GetPortOpColor(t_qd* x, RGBColor* c)
{
    if (x)
        qd_JRGBAToRGBColor(&x->op, c);
}

// ---- rectangles and points ----

extern "C" KIV_API void qd_SetRect(Rect* r, short left, short top, short right, short bottom)
{
    if (!r)
        return;
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
}

extern "C" KIV_API void qd_InsetRect(Rect* r, short dh, short dv)
{
    if (!r)
        return;
    // Each side moves inwards, so the width shrinks by twice dh: 10 to 20 with dh 2 becomes 12 to
    // 18. Negative values enlarge the rectangle.
    r->left = (short)(r->left + dh);
    r->top = (short)(r->top + dv);
    r->right = (short)(r->right - dh);
    r->bottom = (short)(r->bottom - dv);
}

extern "C" KIV_API void qd_OffsetRect(Rect* r, short dh, short dv)
{
    if (!r)
        return;
    r->left = (short)(r->left + dh);
    r->right = (short)(r->right + dh);
    r->top = (short)(r->top + dv);
    r->bottom = (short)(r->bottom + dv);
}

extern "C" short qd_EqualRect(const Rect* a, const Rect* b)
{
    if (!a || !b)
        return 0;
    return a->top == b->top && a->left == b->left && a->bottom == b->bottom &&
           a->right == b->right;
}

extern "C" short qd_PtInRect(uint32_t point, const Rect* r)
{
    if (!r)
        return 0;
    // The point is packed with the vertical value in the low half and the horizontal one in the
    // high half. The cast to short restores the sign: 0x0005fffe gives h = 5 and v = -2.
    const short v = (short)(uint16_t)(point & 0xffff);
    const short h = (short)(uint16_t)(point >> 16);
    // All four edges count as inside, so a rectangle from 0 to 10 takes eleven whole positions
    // across, and one without any width still holds the points on its line.
    return r->left <= h && h <= r->right && r->top <= v && v <= r->bottom;
}

extern "C" void qd_SetTRect(t_rect* r, double left, double top, double right, double bottom)
{
    // The arguments are edges while t_rect keeps sizes: left 10 and right 30 give a width of 20.
    if (r)
        *r = t_rect{left, top, right - left, bottom - top};
}

extern "C" KIV_API void qd_InsetTRect(t_rect* r, double dx, double dy)
{
    if (!r)
        return;
    r->x += dx;
    r->y += dy;
    r->width -= 2. * dx;
    r->height -= 2. * dy;
}

extern "C" KIV_API void qd_OffsetTRect(t_rect* r, double dx, double dy)
{
    if (!r)
        return;
    r->x += dx;
    r->y += dy;
}

extern "C" KIV_API short qd_EqualTRect(const t_rect* a, const t_rect* b)
{
    if (!a || !b)
        return 0;
    // The comparison is exact, so rectangles that differ by a mere rounding error are not equal.
    return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}

extern "C" KIV_API short qd_TPtInTRect(const t_rect* r, double px, double py)
{
    if (!r)
        return 0;
    return r->x <= px && px <= r->x + r->width && r->y <= py && py <= r->y + r->height;
}

extern "C" KIV_API void qd_TRectToRect(const t_rect* in, Rect* out)
{
    if (!in || !out)
        return;
    // Each edge is cut towards zero by itself, the far ones after adding the size. With x 10.7 and
    // width 5.5, left is 10 and right is 16, from 16.2, so the result is 6 wide.
    out->left = (short)(long)in->x;
    out->top = (short)(long)in->y;
    out->right = (short)(long)(in->x + in->width);
    out->bottom = (short)(long)(in->y + in->height);
}

extern "C" KIV_API void qd_RectToTRect(const Rect* in, t_rect* out)
{
    if (in && out)
        *out = whole(in);
}

extern "C" KIV_API void qd_TRectToRectZero(const t_rect* in, Rect* out)
{
    if (!in || !out)
        return;
    out->left = out->top = 0;
    // Here the size itself is cut, so a width of 5.5 gives 5 whatever the position was.
    out->right = (short)(long)in->width;
    out->bottom = (short)(long)in->height;
}

extern "C" void qd_TRectToTRectZero(const t_rect* in, t_rect* out)
{
    if (in && out)
        *out = t_rect{0., 0., in->width, in->height};
}

extern "C" void qd_PointToTPt(Point p, t_pt* out)
{
    if (out)
        *out = t_pt{(double)p.h, (double)p.v};
}

extern "C" void qd_TPtToPoint(const t_pt* in, Point* out)
{
    if (!in || !out)
        return;
    // The cast cuts the fraction, so for coordinates from zero up the added 0.5 rounds to the
    // nearest: 2.4 gives 2 and 2.5 gives 3.
    out->h = (short)(long)(in->x + 0.5);
    out->v = (short)(long)(in->y + 0.5);
}

// ---- shapes ----

extern "C" KIV_API void qd_FrameRect(t_qd* x, const Rect* r)
{
    if (!x || !x->g || !r)
        return;
    const t_rect t = whole(r);
    // The full rectangle is passed on with the pen width, without the half-pen inset that the oval
    // and round-cornered frames use.
    jgraphics_rectangle_draw_fast(x->g, t.x, t.y, t.width, t.height, x->penw);
}

extern "C" KIV_API void qd_PaintTRect(t_qd* x, const t_rect* r)
{
    // No colour is set here; the fill takes the context's current source, which set_fore or an
    // erase last made the foreground unless other code has changed it.
    if (x && x->g && r)
        jgraphics_rectangle_fill_fast(x->g, r->x, r->y, r->width, r->height);
}

extern "C" KIV_API void qd_PaintRect(t_qd* x, const Rect* r)
{
    // r has to be checked here because whole reads it; qd_PaintTRect checks the painter and its
    // context.
    if (!r)
        return;
    const t_rect t = whole(r);
    qd_PaintTRect(x, &t);
}

extern "C" void qd_EraseTRect(t_qd* x, const t_rect* r)
{
    if (!x || !x->g || !r)
        return;
    jgraphics_set_source_jrgba(x->g, &x->back);
    jgraphics_rectangle_fill_fast(x->g, r->x, r->y, r->width, r->height);
    // The foreground goes back in as the source because the paint calls rely on it. A source that
    // was set directly on the context before the erase is not brought back.
    jgraphics_set_source_jrgba(x->g, &x->fore);
}

extern "C" KIV_API void qd_EraseRect(t_qd* x, const Rect* r)
{
    if (!r)
        return;
    const t_rect t = whole(r);
    qd_EraseTRect(x, &t);
}

extern "C" KIV_API void qd_FrameOval(t_qd* x, const Rect* r)
{
    if (!x || !x->g || !r)
        return;
    const t_rect t = inset_half_pen(x, r);
    jgraphics_new_path(x->g);
    jgraphics_ellipse(x->g, t.x, t.y, t.width, t.height);
    jgraphics_set_line_width(x->g, x->penw);
    jgraphics_stroke(x->g);
}

extern "C" void qd_PaintTOval(t_qd* x, const t_rect* r)
{
    if (!x || !x->g || !r)
        return;
    jgraphics_new_path(x->g);
    jgraphics_ellipse(x->g, r->x, r->y, r->width, r->height);
    jgraphics_fill(x->g);
}

extern "C" KIV_API void qd_PaintOval(t_qd* x, const Rect* r)
{
    if (!r)
        return;
    const t_rect t = whole(r);
    qd_PaintTOval(x, &t);
}

extern "C" KIV_API void qd_FrameRoundRect(t_qd* x, const Rect* r, short ovalwidth, short ovalheight)
{
    if (!x || !x->g || !r)
        return;
    const t_rect t = inset_half_pen(x, r);
    jgraphics_new_path(x->g);
    jgraphics_rectangle_rounded(x->g, t.x, t.y, t.width, t.height, ovalwidth, ovalheight);
    jgraphics_set_line_width(x->g, x->penw);
    jgraphics_stroke(x->g);
}

extern "C" KIV_API void qd_PaintRoundRect(t_qd* x, const Rect* r, short ovalwidth, short ovalheight)
{
    if (!x || !x->g || !r)
        return;
    const t_rect t = inset_half_pen(x, r);
    jgraphics_new_path(x->g);
    jgraphics_rectangle_rounded(x->g, t.x, t.y, t.width, t.height, ovalwidth, ovalheight);
    // Filling with the preserving call keeps the path, which the stroke after it still needs.
    jgraphics_fill_preserve(x->g);
    jgraphics_stroke(x->g);
}

extern "C" void qd_PaintRoundTRect(t_qd* x, const t_rect* r, double ovalwidth,
                                           double ovalheight)
{
    if (!x || !x->g || !r)
        return;
    jgraphics_new_path(x->g);
    jgraphics_rectangle_rounded(x->g, r->x, r->y, r->width, r->height, ovalwidth, ovalheight);
    jgraphics_fill(x->g);
}

extern "C" KIV_API void qd_FrameArc(t_qd* x, const Rect* r, double startangle, double arcangle)
{
    if (!x || !x->g || !r)
        return;
    // Both radii shrink by half the pen, since the stroke spreads that far to each side of the
    // arc.
    arc_path(x, r, startangle, arcangle, x->penw / 2.);
    jgraphics_set_line_width(x->g, x->penw);
    jgraphics_stroke(x->g);
}

extern "C" KIV_API void qd_PaintArc(t_qd* x, const Rect* r, double startangle, double arcangle)
{
    if (!x || !x->g || !r)
        return;
    // The slice is filled at full size: pie_path uses an inset of 0, as there is no stroke to keep
    // inside the rectangle.
    pie_path(x, r, startangle, arcangle);
    jgraphics_fill(x->g);
}

extern "C" void qd_FramePie(t_qd* x, const Rect* r, double startangle, double arcangle)
{
    if (!x || !x->g || !r)
        return;
    pie_path(x, r, startangle, arcangle);
    jgraphics_stroke(x->g);
}

// ---- lines ----

extern "C" KIV_API void qd_LineSegment(t_qd* x, double x1, double y1, double x2, double y2)
{
    if (!x || !x->g)
        return;
    // While recording, the exact points go into the path without the half-pen shift, and nothing
    // is drawn.
    if (x->recording) {
        jgraphics_move_to(x->g, x1, y1);
        jgraphics_line_to(x->g, x2, y2);
        return;
    }
    const double p = x->penw;
    jgraphics_new_path(x->g);
    // The pen hangs to the right of and below its coordinates: with a pen of 2, a horizontal line
    // at y = 10 is centred on 11 and covers 10 to 12.
    jgraphics_move_to(x->g, x1 + p / 2., y1 + p / 2.);
    jgraphics_line_to(x->g, x2 + p / 2., y2 + p / 2.);
    jgraphics_set_line_width(x->g, p);
    // Horizontal and vertical lines take cap 2, slanting ones cap 1. A line whose ends coincide
    // has equal x values and so counts as vertical.
    jgraphics_set_line_cap(x->g, (x1 == x2 || y1 == y2) ? 2 : 1);
    jgraphics_stroke(x->g);
}

extern "C" KIV_API void qd_MoveTo(t_qd* x, double px, double py)
{
    if (!x)
        return;
    // The position is kept with or without a context, so relative moves and qd_GetPenLoc go on
    // working.
    x->penx = px;
    x->peny = py;
    // Outside a recording a move changes only the stored position and leaves the context's path
    // alone.
    if (x->recording && x->g)
        jgraphics_move_to(x->g, px, py);
}

extern "C" KIV_API void qd_Move(t_qd* x, double dx, double dy)
{
    if (x)
        qd_MoveTo(x, x->penx + dx, x->peny + dy);
}

extern "C" KIV_API void qd_LineTo(t_qd* x, double px, double py)
{
    if (!x)
        return;
    if (x->recording) {
        if (x->g)
            jgraphics_line_to(x->g, px, py);
    } else {
        // The segment starts at the stored pen position, so the pen may be moved only after this
        // call.
        qd_LineSegment(x, x->penx, x->peny, px, py);
    }
    x->penx = px;
    x->peny = py;
}

extern "C" KIV_API void qd_Line(t_qd* x, double dx, double dy)
{
    if (x)
        qd_LineTo(x, x->penx + dx, x->peny + dy);
}

// ---- polygons and regions ----

extern "C" KIV_API void qd_OpenPoly(t_qd* x) { open_recording(x, 1); }
// Null unless a polygon is open; otherwise the caller owns the path and gives it back with
// qd_KillPoly.
extern "C" KIV_API t_jpath* qd_ClosePoly(t_qd* x) { return close_recording(x, 1); }
extern "C" KIV_API void qd_OpenRgn(t_qd* x) { open_recording(x, 2); }
// As for polygons, but the path is given back with qd_DisposeRgn.
extern "C" KIV_API t_jpath* qd_CloseRgn(t_qd* x) { return close_recording(x, 2); }

extern "C" KIV_API void qd_FramePoly(t_qd* x, t_jpath* path)
{
    if (!x || !x->g || !path)
        return;
    // The path stays the caller's, so one outline can be framed and painted as often as needed
    // before it is freed.
    draw_path(x, path);
    jgraphics_set_line_width(x->g, x->penw);
    jgraphics_stroke(x->g);
}

extern "C" KIV_API void qd_FrameRgn(t_qd* x, t_jpath* path)
{
    if (!x || !x->g || !path)
        return;
    draw_path(x, path);
    jgraphics_stroke(x->g);
}

extern "C" KIV_API void qd_PaintPoly(t_qd* x, t_jpath* path)
{
    if (!x || !x->g || !path)
        return;
    draw_path(x, path);
    jgraphics_fill(x->g);
}

extern "C" KIV_API void qd_PaintRgn(t_qd* x, t_jpath* path) { qd_PaintPoly(x, path); }

extern "C" KIV_API void qd_KillPoly(t_qd*, t_jpath* path)
{
    // The path must not be used after this. The painter argument is ignored, so it may be null.
    if (path)
        jgraphics_path_destroy(path);
}

extern "C" KIV_API void qd_DisposeRgn(t_qd*, t_jpath* path)
{
    if (path)
        jgraphics_path_destroy(path);
}

// ---- pixels ----

extern "C" KIV_API void qd_GetCPixel(t_jsurface* s, double px, double py, RGBColor* out)
{
    if (!s || !out)
        return;
    t_jrgba c = {0., 0., 0., 0.};
    // Coordinates no int holds lie outside every surface.
    if (!(std::fabs(px) < 2e9 && std::fabs(py) < 2e9))
        return;
    // The range test above is written as a negation so that NaN, which fails every comparison, is
    // turned away too; casting such values to int would be undefined. In that case out keeps its
    // old value. The casts cut the fraction, so 3.9 reads column 3.
    jgraphics_image_surface_get_pixel(s, (int)px, (int)py, &c);
    qd_JRGBAToRGBColor(&c, out);
}

extern "C" KIV_API void qd_SetCPixel(t_jsurface* s, int px, int py, const RGBColor* c)
{
    // The colour passes through from_rgb, so the value handed over for the pixel is opaque.
    if (s && c)
        jgraphics_image_surface_set_pixel(s, px, py, from_rgb(c));
}
