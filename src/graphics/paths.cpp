// paths.cpp: the current path of a context, built from user-space geometry
// and kept in device space, the paths copied out of it, and the hit tests
// and extents of both.

#include <cmath>

#include "graphics/graphics_internal.h"

namespace {

// Builds outlines and answers questions about them. The context's path is held in device space:
// single points pass through context_to_device as they are added, and whole shapes are made in
// user space and mapped by the state's user transform. Reading back, as for the current point or
// the extents, goes through the state's inverse, so that inverse has to match the user transform.
// Paths copied out of a context are separate heap objects that live until jgraphics_path_destroy,
// and their queries use the copy's own coordinates without a transform.
constexpr double kTwoPi = 2. * juce::MathConstants<double>::pi;
constexpr double kHalfPi = 0.5 * juce::MathConstants<double>::pi;

bool is_identity(const juce::AffineTransform& t) { return t.isIdentity(); }

// Raises or lowers `to` by whole turns until it lies on the given side of
// `from`, as a loop of 2π steps would; far-apart angles take one step.
double wind(double from, double to, bool upwards)
{
    if (upwards) {
        // The loop below adds one turn per pass, so a gap of thousands of turns would take
        // thousands of passes. Beyond 64 turns this jump covers the whole turns first.
        if (from > to + kTwoPi * 64.)
            to += kTwoPi * std::floor((from - to) / kTwoPi);
        // Angles already in order are left alone, even when they lie several turns apart; the
        // callers trim that. From π to 0, one pass gives 2π.
        while (from > to)
            to += kTwoPi;
    }
    else {
        if (from < to - kTwoPi * 64.)
            to -= kTwoPi * std::floor((to - from) / kTwoPi);
        while (from < to)
            to -= kTwoPi;
    }
    return to;
}

// The arc in user space: with a user transform the path goes back to user
// space around it, so the arc's curve is the transformed ellipse's.
void add_arc(t_jgraphics* g, double xc, double yc, double rx, double ry, double from, double to)
{
    juce::Path& path = g->path;
    const juce::AffineTransform& user = g->state->user;
    const bool mapped = !is_identity(user);
    if (mapped)
        path.applyTransform(g->state->inverse);
    // A path with a current point, even one that only moved there, joins the
    // arc with a line.
    const bool fresh = !juce::Path::Iterator(path).next();
    // JUCE measures arc angles clockwise from the top, the callers from the positive x axis, so a
    // quarter turn is added: angle 0 becomes π/2, the rightmost point. The last argument matters
    // for an empty path, where JUCE would otherwise draw a line from 0, 0 to the arc.
    path.addArc((float)(xc - rx), (float)(yc - ry), (float)(2. * rx), (float)(2. * ry),
                (float)(from + kHalfPi), (float)(to + kHalfPi), fresh);
    // Returns the whole path to device space: the earlier segments end up where they were and the
    // new arc is mapped once.
    if (mapped)
        path.applyTransform(user);
}

// Draws with rising angles. The end is wound up until it is not below the start, then the sweep is
// cut to one turn: 0 to -π/2 ends at 3π/2, while 0 to 5π stops at 2π.
void arc_positive(t_jgraphics* g, double xc, double yc, double rx, double ry, double a1, double a2)
{
    // An infinite or NaN angle has no usable sweep, so the path stays as it was.
    if (!std::isfinite(a1) || !std::isfinite(a2))
        return;
    a2 = wind(a1, a2, true);
    double end = a2 - a1 > kTwoPi ? a1 + kTwoPi : a2;
    add_arc(g, xc, yc, rx, ry, a1, end);
}

// A rectangle in the order a stroke walks it: across the top, down the
// right, back along the bottom.
void add_rectangle(juce::Path& path, const juce::AffineTransform& t, double x, double y, double w,
                   double h)
{
    float px[4] = {(float)x, (float)(x + w), (float)(x + w), (float)x};
    float py[4] = {(float)y, (float)y, (float)(y + h), (float)(y + h)};
    // The corners are mapped one by one, so a rotation or skew gives the right four-sided figure
    // without converting what the path already holds.
    for (int i = 0; i < 4; i++)
        t.transformPoint(px[i], py[i]);
    path.startNewSubPath(px[0], py[0]);
    path.lineTo(px[1], py[1]);
    path.lineTo(px[2], py[2]);
    path.lineTo(px[3], py[3]);
    path.closeSubPath();
}

// The speech bubble: a body with rounded corners and a triangle on one side
// (0 top, 1 left, 2 bottom, 3 right), its base at the proportion along that
// side, walked clockwise from the top-left corner.
juce::Path bubble(float x, float y, float w, float h, float cs, float tipx, float tipy, int side,
                  float prop, float arrowwidth)
{
    juce::Path p;
    // The corner size is held to half the shorter side so that opposite corners cannot overlap: a
    // body of 100 by 30 with cs 40 gets 15.
    cs = juce::jlimit(0.f, juce::jmin(w, h) * 0.5f, cs);
    const float cs2 = 2.f * cs;
    prop = juce::jlimit(0.f, 1.f, prop);
    auto arrow = [&](float along, bool horizontal, float start, float sign, float edge) {
        // `along` is the side's length between its corners.
        const float half = juce::jlimit(0.f, along, arrowwidth) * 0.5f;
        // Centres the base on the proportion, then keeps it between the corners. With a side of
        // 80, an arrow of 20 and a proportion of 0.5, base is 40 - 10 = 30; with a proportion of 0
        // it would be -10 and becomes 0.
        const float base = juce::jlimit(0.f, along - 2.f * half, along * prop - half);
        // The sign follows the walk. The bottom and left sides run towards smaller coordinates, so
        // there the proportion counts from the right and from the bottom.
        const float a = start + sign * base, b = start + sign * (base + 2.f * half);
        if (horizontal) {
            p.lineTo(a, edge);
            p.lineTo(tipx, tipy);
            p.lineTo(b, edge);
        }
        else {
            p.lineTo(edge, a);
            p.lineTo(tipx, tipy);
            p.lineTo(edge, b);
        }
    };
    const float pi = juce::MathConstants<float>::pi;
    p.startNewSubPath(x + cs, y);
    if (side == 0)
        arrow(w - cs2, true, x + cs, 1.f, y);
    // After an arrow this line finishes the edge; without one it draws the whole edge. The other
    // three sides work the same way.
    p.lineTo(x + w - cs, y);
    // With a corner size of 0 the edge lines already meet, so the arc is left out.
    if (cs > 0.f)
        p.addArc(x + w - cs2, y, cs2, cs2, 0.f, pi * 0.5f);
    if (side == 3)
        arrow(h - cs2, false, y + cs, 1.f, x + w);
    p.lineTo(x + w, y + h - cs);
    if (cs > 0.f)
        p.addArc(x + w - cs2, y + h - cs2, cs2, cs2, pi * 0.5f, pi);
    if (side == 2)
        arrow(w - cs2, true, x + w - cs, -1.f, y + h);
    p.lineTo(x + cs, y + h);
    if (cs > 0.f)
        p.addArc(x, y + h - cs2, cs2, cs2, pi, pi * 1.5f);
    if (side == 1)
        arrow(h - cs2, false, y + h - cs, -1.f, x);
    p.lineTo(x, y + cs);
    if (cs > 0.f)
        p.addArc(x, y, cs2, cs2, pi * 1.5f, pi * 2.f);
    p.closeSubPath();
    return p;
}

}  // namespace

// Copies the given path into a new object that the caller owns and frees with
// jgraphics_path_destroy.
t_jpath* path_new(const juce::Path& p)
{
    auto* path = new _jpath;
    path->path = p;
    return path;
}

extern "C" KIV_API void jgraphics_new_path(t_jgraphics* g) { g->path.clear(); }

extern "C" KIV_API void jgraphics_move_to(t_jgraphics* g, double x, double y)
{
    g->path.startNewSubPath(context_to_device(g, x, y));
}

extern "C" KIV_API void jgraphics_line_to(t_jgraphics* g, double x, double y)
{
    g->path.lineTo(context_to_device(g, x, y));
}

extern "C" KIV_API void jgraphics_curve_to(t_jgraphics* g, double x1, double y1, double x2,
                                           double y2, double x3, double y3)
{
    g->path.cubicTo(context_to_device(g, x1, y1), context_to_device(g, x2, y2),
                    context_to_device(g, x3, y3));
}

// The relative calls read the current point back in user space, add the offset and go on through
// the absolute call, so the offset scales and turns with the user transform.
extern "C" KIV_API void jgraphics_rel_move_to(t_jgraphics* g, double dx, double dy)
{
    double x, y;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_move_to(g, x + dx, y + dy);
}

extern "C" KIV_API void jgraphics_rel_line_to(t_jgraphics* g, double dx, double dy)
{
    double x, y;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_line_to(g, x + dx, y + dy);
}

// All three pairs of offsets count from the point where the curve starts, not from one another.
extern "C" KIV_API void jgraphics_rel_curve_to(t_jgraphics* g, double dx1, double dy1, double dx2,
                                               double dy2, double dx3, double dy3)
{
    double x, y;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_curve_to(g, x + dx1, y + dy1, x + dx2, y + dy2, x + dx3, y + dy3);
}

extern "C" KIV_API void jgraphics_close_path(t_jgraphics* g) { g->path.closeSubPath(); }

extern "C" KIV_API void jgraphics_get_current_point(t_jgraphics* g, double* x, double* y)
{
    // JUCE gives 0, 0 for an empty path, so without a current point the result is the device
    // origin mapped back to user space.
    juce::Point<float> p = g->path.getCurrentPosition();
    g->state->inverse.transformPoint(p.x, p.y);
    *x = p.x;
    *y = p.y;
}

extern "C" KIV_API void jgraphics_arc(t_jgraphics* g, double xc, double yc, double radius,
                                      double angle1, double angle2)
{
    arc_positive(g, xc, yc, radius, radius, angle1, angle2);
}

extern "C" KIV_API void jgraphics_ovalarc(t_jgraphics* g, double xc, double yc, double radiusx,
                                          double radiusy, double angle1, double angle2)
{
    arc_positive(g, xc, yc, radiusx, radiusy, angle1, angle2);
}

extern "C" KIV_API void jgraphics_arc_negative(t_jgraphics* g, double xc, double yc, double radius,
                                               double angle1, double angle2)
{
    if (!std::isfinite(angle1) || !std::isfinite(angle2))
        return;
    // The mirror of arc_positive: the end is wound down until it is not above the start, so 0 to
    // π/2 ends at -3π/2. add_arc then gets a falling pair of angles and the arc runs the other way
    // round.
    angle2 = wind(angle1, angle2, false);
    double end = angle1 - angle2 > kTwoPi ? angle1 - kTwoPi : angle2;
    add_arc(g, xc, yc, radius, radius, angle1, end);
}

extern "C" KIV_API void jgraphics_rectangle(t_jgraphics* g, double x, double y, double width,
                                            double height)
{
    add_rectangle(g->path, g->state->user, x, y, width, height);
}

extern "C" KIV_API void jgraphics_ellipse(t_jgraphics* g, double x, double y, double width,
                                          double height)
{
    juce::Path e;
    e.addEllipse((float)x, (float)y, (float)width, (float)height);
    g->path.addPath(e, g->state->user);
}

// Built apart and mapped like every other shape, so an oval and an ellipse of
// one rectangle coincide under any user transform.
extern "C" KIV_API void jgraphics_oval(t_jgraphics* g, double x, double y, double width,
                                       double height)
{
    juce::Path o;
    o.startNewSubPath((float)(x + width / 2.), (float)y);
    o.addArc((float)x, (float)y, (float)width, (float)height, 0.f, (float)kTwoPi, true);
    o.closeSubPath();
    g->path.addPath(o, g->state->user);
}

extern "C" KIV_API void jgraphics_rectangle_rounded(t_jgraphics* g, double x, double y,
                                                    double width, double height,
                                                    double ovalwidth, double ovalheight)
{
    // ovalwidth and ovalheight are the full width and height of a corner's ellipse, not its radii.
    // They are held between 0 and the rectangle's size, and the inner jmax keeps those limits in
    // order when the size is negative.
    const double ow = juce::jlimit(0., juce::jmax(0., width), ovalwidth);
    const double oh = juce::jlimit(0., juce::jmax(0., height), ovalheight);
    const bool corners = ow > 0. && oh > 0.;
    const float pi = juce::MathConstants<float>::pi;
    auto f = [](double v) { return (float)v; };
    juce::Path r;
    r.startNewSubPath(f(x), f(y + oh / 2.));
    if (corners)
        r.addArc(f(x), f(y), f(ow), f(oh), 1.5f * pi, 2.f * pi, false);
    // With a width of 100 and ow at 20, the top edge ends at x + 90, where the next arc begins.
    // When the ovals take up the whole width the arcs meet and the line is left out.
    if (width - ow > 0.)
        r.lineTo(f(x + width - ow / 2.), f(y));
    if (corners)
        r.addArc(f(x + width - ow), f(y), f(ow), f(oh), 0.f, 0.5f * pi, false);
    if (height - oh > 0.)
        r.lineTo(f(x + width), f(y + height - oh / 2.));
    if (corners)
        r.addArc(f(x + width - ow), f(y + height - oh), f(ow), f(oh), 0.5f * pi, pi, false);
    if (width - ow > 0.)
        r.lineTo(f(x + ow / 2.), f(y + height));
    if (corners)
        r.addArc(f(x), f(y + height - oh), f(ow), f(oh), pi, 1.5f * pi, false);
    r.closeSubPath();
    g->path.addPath(r, g->state->user);
}

extern "C" KIV_API void jgraphics_bubble(t_jgraphics* g, double bodyx, double bodyy,
                                         double bodywidth, double bodyheight, double cornersize,
                                         double arrowtipx, double arrowtipy, int whichside,
                                         double arrowedgeprop, double arrowwidth)
{
    juce::Path b = bubble((float)bodyx, (float)bodyy, (float)bodywidth, (float)bodyheight,
                          (float)cornersize, (float)arrowtipx, (float)arrowtipy, whichside,
                          (float)arrowedgeprop, (float)arrowwidth);
    g->path.addPath(b, g->state->user);
}

extern "C" KIV_API void jgraphics_append_path(t_jgraphics* g, t_jpath* path)
{
    if (path)
        g->path.addPath(path->path, g->state->user);
}

extern "C" KIV_API void jgraphics_path_roundcorners(t_jgraphics* g, double radius)
{
    // This rebuilds the entire current path, earlier shapes included. The radius counts in device
    // units because the path is in device space, so the user transform does not scale it.
    g->path = g->path.createPathWithRoundedCorners((float)radius);
}

// ---- copied paths ----

extern "C" KIV_API t_jpath* jgraphics_copy_path(t_jgraphics* g) { return path_new(g->path); }

extern "C" KIV_API void jgraphics_path_destroy(t_jpath* path) { delete path; }

KIV_API juce::Path* jgraphics_juce_path_from_path(t_jpath* path)
{
    // Points into the object itself, so the pointer ends with jgraphics_path_destroy, and a change
    // made through it changes the copied path.
    return path ? &path->path : nullptr;
}

extern "C" KIV_API t_jpath* jgraphics_path_createstroked(t_jpath* path, double thickness, int join,
                                                         int cap)
{
    if (!path)
        return nullptr;
    juce::PathStrokeType type((float)thickness, juce_jointstyle_from_linejoin(join),
                              juce_endcapstyle_from_linecap(cap));
    auto* out = new _jpath;
    // The result is the outline of the stroke, a path of its own. The source path is not changed,
    // and the caller has to destroy both.
    type.createStrokedPath(out->path, path->path);
    return out;
}

extern "C" KIV_API double jgraphics_path_getlength(t_jpath* path)
{
    return path ? path->path.getLength() : 0.;
}

extern "C" KIV_API void jgraphics_path_getpointalongpath(t_jpath* path, double distance, double* x,
                                                         double* y)
{
    // A new point is 0, 0, which is also the answer for a null path.
    juce::Point<float> p;
    if (path)
        p = path->path.getPointAlongPath((float)distance);
    *x = p.x;
    *y = p.y;
}

extern "C" KIV_API double jgraphics_path_getnearestpoint(t_jpath* path, double x, double y,
                                                         double* nearx, double* neary)
{
    if (!path)
        return 0.;
    juce::Point<float> near;
    // The returned value is how far along the path the nearest point lies, not how far that point
    // is from x, y.
    float along = path->path.getNearestPoint({(float)x, (float)y}, near);
    if (nearx)
        *nearx = near.x;
    if (neary)
        *neary = near.y;
    return along;
}

extern "C" KIV_API long jgraphics_path_contains(t_jpath* path, double x, double y)
{
    // The point is tested in the path's own coordinates, whereas jgraphics_in_fill maps its point
    // to device space first.
    return path && path->path.contains((float)x, (float)y, 1.f) ? 1 : 0;
}

extern "C" KIV_API long jgraphics_path_intersectsline(t_jpath* path, double x1, double y1,
                                                      double x2, double y2)
{
    return path && path->path.intersectsLine({(float)x1, (float)y1, (float)x2, (float)y2}, 1.f)
               ? 1 : 0;
}

// ---- hit tests and extents on the context ----

extern "C" KIV_API long jgraphics_in_fill(t_jgraphics* g, double x, double y)
{
    return g->path.contains(context_to_device(g, x, y), 1.f) ? 1 : 0;
}

extern "C" KIV_API long jgraphics_path_intersects_line(t_jgraphics* g, double x1, double y1,
                                                       double x2, double y2)
{
    juce::Line<float> line(context_to_device(g, x1, y1), context_to_device(g, x2, y2));
    return g->path.intersectsLine(line, 1.f) ? 1 : 0;
}

extern "C" KIV_API void jgraphics_fill_extents(t_jgraphics* g, double* x1, double* y1, double* x2,
                                               double* y2)
{
    float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
    // Flattening turns curves into short lines, so the box follows the curve itself and not its
    // control points, which can lie well outside it.
    for (juce::PathFlatteningIterator it(g->path, {}, 0.6f); it.next();) {
        minx = juce::jmin(minx, it.x1, it.x2);
        miny = juce::jmin(miny, it.y1, it.y2);
        maxx = juce::jmax(maxx, it.x1, it.x2);
        maxy = juce::jmax(maxy, it.y1, it.y2);
    }
    g->state->inverse.transformPoint(minx, miny);
    g->state->inverse.transformPoint(maxx, maxy);
    *x1 = minx;
    *y1 = miny;
    *x2 = maxx;
    *y2 = maxy;
}

extern "C" KIV_API long jgraphics_ptinroundedrect(t_pt pt, t_rect rect, double ovalwidth,
                                                  double ovalheight)
{
    const double left = rect.x, top = rect.y, w = rect.width, h = rect.height;
    // The left and top edges count as inside, the right and bottom edges do not, so two rectangles
    // side by side never both claim a point.
    if (pt.x < left || pt.x >= left + w || pt.y < top || pt.y >= top + h)
        return 0;
    // Points in the bands between the corners are accepted without building a path. In a rectangle
    // 100 wide with ovalwidth 10, x from 10 to just below 90 is settled here; what remains goes to
    // the path test.
    if (w >= 2. * ovalwidth && pt.x >= left + ovalwidth && pt.x < left + w - ovalwidth)
        return 1;
    if (h >= 2. * ovalheight && pt.y >= top + ovalheight && pt.y < top + h - ovalheight)
        return 1;
    juce::Path r;
    r.addRoundedRectangle((float)left, (float)top, (float)w, (float)h, (float)ovalwidth,
                          (float)ovalheight, true, true, true, true);
    return r.contains((float)pt.x, (float)pt.y, 1.f) ? 1 : 0;
}
