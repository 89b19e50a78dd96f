// fill_stroke.cpp: turning the current path into pixels: fills, strokes
// (dashed or not), paints of the whole clip, the stroke attributes of the
// state, the fast axis-aligned calls and the hatching of placeholder boxes.

#include <climits>
#include <cmath>

#include "graphics/graphics_internal.h"

// A dashed outline that would take more pieces than this is drawn solid: a
// stroke must end, whatever lengths and path it is given.
constexpr double kMaxDashPieces = 200000.;

// The toolkit's dasher loops for ever on lengths that never move it along
// the path: negative and non-finite lengths count as 0, an odd count is
// repeated to make pairs, and a pattern too fine for the path's length, or
// one that would cut more pieces than the budget left, gives no dashes.
bool dash_pattern(const float* lengths, int count, double scale, double pathlength,
                  std::vector<float>* out, double* budget)
{
    // On a false return out may hold a partly built pattern, so callers must go by the result and
    // not by its contents.
    out->clear();
    for (int i = 0; i < count; i++) {
        // A bad length becomes 0 instead of being dropped, because the entries alternate between
        // dash and gap and a missing one would swap the roles of those after it.
        double d = (double)lengths[i] * scale;
        out->push_back(std::isfinite(d) && d > 0. ? (float)d : 0.f);
    }
    // {4, 2, 1} becomes {4, 2, 1, 4, 2, 1}, so the second round has dash and gap exchanged. The
    // copy is needed because inserting a vector's own range into itself is not allowed.
    if (out->size() % 2) {
        const std::vector<float> once = *out;
        out->insert(out->end(), once.begin(), once.end());
    }
    double period = 0., smallest = HUGE_VAL;
    for (float d : *out) {
        period += d;
        if (d > 0.f)
            smallest = juce::jmin(smallest, (double)d);
    }
    // Written as a negation so that an empty or all-zero pattern, whose period is 0, stops here
    // before the division by period.
    if (!(period > 0.) || !std::isfinite(pathlength))
        return false;
    // Each length must still move a single-precision position at the path's end.
    if (smallest < juce::jmax(1., pathlength) * 1e-6)
        return false;
    // An estimate of the entries used along the path: length 1000 with {4, 2, 1, 4, 2, 1} has
    // period 14 and gives 1000 / 14 * 6, about 429 pieces.
    const double pieces = pathlength / period * (double)out->size();
    const double allowed = budget ? juce::jmin(*budget, kMaxDashPieces) : kMaxDashPieces;
    if (!(pieces <= allowed))
        return false;
    // A budget can be shared by several calls: only an accepted pattern is charged to it. A null
    // budget leaves just the fixed limit.
    if (budget)
        *budget -= pieces;
    return true;
}

namespace {

// Rule 0 is non-zero winding, any other value even-odd. The path belongs to the context and the
// rule to the saved state, so the rule is applied at drawing time, when both are settled.
void set_winding(t_jgraphics* g) { g->path.setUsingNonZeroWinding(g->state->fillrule == 0); }

void stroke_path(t_jgraphics* g, double alpha)
{
    t_jgraphics_state* st = g->state;
    juce::Graphics* gr = context_graphics(g);
    if (!gr)
        return;
    const auto join = juce_jointstyle_from_linejoin(st->linejoin);
    const auto cap = juce_endcapstyle_from_linecap(st->linecap);
    if (st->dashcount >= 1 && st->dashes) {
        // The dashed outline is built before the device transform, which fillPath() then applies,
        // so widths and dashes take the user scale alone. With line width 2, user scale 3 and
        // device scale 2 the outline is 6 wide and lands 12 wide; using the full scale here would
        // count the device scale twice.
        const double s = jgraphics_scale_factor_from_transform(st->user);
        std::vector<float> dashes;
        if (dash_pattern(st->dashes, st->dashcount, s, g->path.getLength(), &dashes, nullptr)) {
            juce::PathStrokeType type((float)(st->linewidth * s), join, cap);
            juce::Path outline;
            type.createDashedStroke(outline, g->path, dashes.data(), (int)dashes.size());
            if (st->source)
                context_apply_source(g, alpha);
            gr->fillPath(outline, st->device);
            return;
        }
    }
    // Here strokePath() transforms the path first and strokes it afterwards, so the thickness has
    // to include the device scale already: 2 * 3 * 2 = 12 in the same example, equal to the dashed
    // case. A refused dash pattern also ends up here and is drawn solid.
    const double thickness =
        st->linewidth * jgraphics_scale_factor_from_transform(context_user_to_screen(g));
    set_winding(g);
    if (st->source)
        context_apply_source(g, alpha);
    gr->strokePath(g->path, juce::PathStrokeType((float)thickness, join, cap), st->device);
}

}  // namespace

KIV_API juce::PathStrokeType::JointStyle juce_jointstyle_from_linejoin(int join)
{
    switch (join) {
    case JGRAPHICS_LINE_JOIN_MITER:
        return juce::PathStrokeType::mitered;
    case JGRAPHICS_LINE_JOIN_ROUND:
        return juce::PathStrokeType::curved;
    // Values other than miter and round, unknown ones included, give a bevel.
    default:
        return juce::PathStrokeType::beveled;
    }
}

KIV_API juce::PathStrokeType::EndCapStyle juce_endcapstyle_from_linecap(int cap)
{
    switch (cap) {
    case JGRAPHICS_LINE_CAP_BUTT:
        return juce::PathStrokeType::butt;
    case JGRAPHICS_LINE_CAP_ROUND:
        return juce::PathStrokeType::rounded;
    // Values other than butt and round, unknown ones included, give a square cap.
    default:
        return juce::PathStrokeType::square;
    }
}

// Measures how long a unit diagonal, (0, 0) to (0.7071, 0.7071), becomes. Translation cancels out
// in the subtraction and rotation does not change the length. Uneven scales are blended: 3 across
// and 4 down give sqrt(4.5 + 8), about 3.54. The identity is answered directly, so it is exactly 1
// without rounding error.
KIV_API double jgraphics_scale_factor_from_transform(const juce::AffineTransform& t)
{
    if (t.isIdentity())
        return 1.;
    const float h = 0.70710677f;
    float x0 = 0.f, y0 = 0.f, x1 = h, y1 = h;
    t.transformPoint(x0, y0);
    t.transformPoint(x1, y1);
    return std::hypot((double)(x1 - x0), (double)(y1 - y0));
}

extern "C" KIV_API void jgraphics_fill_preserve_with_alpha(t_jgraphics* g, double alpha)
{
    juce::Graphics* gr = context_graphics(g);
    if (!gr)
        return;
    set_winding(g);
    if (g->state->source)
        context_apply_source(g, alpha);
    gr->fillPath(g->path, g->state->device);
}

extern "C" KIV_API void jgraphics_fill_preserve(t_jgraphics* g)
{
    jgraphics_fill_preserve_with_alpha(g, 1.);
}

extern "C" KIV_API void jgraphics_fill_with_alpha(t_jgraphics* g, double alpha)
{
    jgraphics_fill_preserve_with_alpha(g, alpha);
    // The path is cleared even when there was no Graphics to draw on, so the next shape starts
    // empty either way.
    g->path.clear();
}

extern "C" KIV_API void jgraphics_fill(t_jgraphics* g) { jgraphics_fill_with_alpha(g, 1.); }

extern "C" KIV_API void jgraphics_stroke_preserve_with_alpha(t_jgraphics* g, double alpha)
{
    stroke_path(g, alpha);
}

extern "C" KIV_API void jgraphics_stroke_preserve(t_jgraphics* g) { stroke_path(g, 1.); }

extern "C" KIV_API void jgraphics_stroke_with_alpha(t_jgraphics* g, double alpha)
{
    stroke_path(g, alpha);
    g->path.clear();
}

extern "C" KIV_API void jgraphics_stroke(t_jgraphics* g) { jgraphics_stroke_with_alpha(g, 1.); }

extern "C" KIV_API void jgraphics_paint_with_alpha(t_jgraphics* g, double alpha)
{
    juce::Graphics* gr = context_graphics(g);
    if (!gr)
        return;
    if (g->state->source)
        context_apply_source(g, alpha);
    // Covers the whole clip region and neither uses nor clears the current path.
    gr->fillAll();
}

extern "C" KIV_API void jgraphics_paint(t_jgraphics* g) { jgraphics_paint_with_alpha(g, 1.); }

extern "C" KIV_API void jgraphics_set_fill_rule(t_jgraphics* g, int rule) { g->state->fillrule = rule; }
extern "C" KIV_API int jgraphics_get_fill_rule(t_jgraphics* g) { return g->state->fillrule; }
extern "C" KIV_API void jgraphics_set_line_cap(t_jgraphics* g, int cap) { g->state->linecap = cap; }
extern "C" KIV_API int jgraphics_get_line_cap(t_jgraphics* g) { return g->state->linecap; }
extern "C" KIV_API void jgraphics_set_line_join(t_jgraphics* g, int join) { g->state->linejoin = join; }
extern "C" KIV_API int jgraphics_get_line_join(t_jgraphics* g) { return g->state->linejoin; }

// The width is kept in user units and scaled when the stroke is drawn, so the transform in force
// at the stroke decides, not the one at this call.
extern "C" KIV_API void jgraphics_set_line_width(t_jgraphics* g, double width)
{
    g->state->linewidth = width;
}

extern "C" KIV_API double jgraphics_get_line_width(t_jgraphics* g) { return g->state->linewidth; }

extern "C" KIV_API void jgraphics_set_dash(t_jgraphics* g, double* lengths, int count,
                                           double offset)
{
    // The state owns a float copy of the lengths, so the caller's array need not outlive the call.
    // A null array or a count of 0 or less removes the dashes and brings back solid strokes.
    t_jgraphics_state* st = g->state;
    delete[] st->dashes;
    st->dashes = nullptr;
    if (count > 0 && lengths) {
        st->dashes = new float[(size_t)count];
        for (int i = 0; i < count; i++)
            st->dashes[i] = (float)lengths[i];
    }
    else {
        count = 0;
    }
    st->dashcount = count;
    st->dashoffset = offset;
}

// ---- the fast calls ----

extern "C" KIV_API void jgraphics_line_draw_fast(t_jgraphics* g, double x1, double y1, double x2,
                                                 double y2, double linewidth)
{
    juce::Graphics* gr = context_graphics(g);
    if (!gr)
        return;
    // drawLine() is given no transform, so the points are mapped all the way to the screen here.
    // The third point is offset by linewidth, and its horizontal distance from the first is the
    // thickness: width 1.5 at scale 2 gives 3. The fast calls use the state's color, not its
    // source, and leave the path alone.
    const juce::AffineTransform t = context_user_to_screen(g);
    float ax = (float)x1, ay = (float)y1, bx = (float)x2, by = (float)y2;
    float wx = (float)(x1 + linewidth), wy = (float)(y1 + linewidth);
    t.transformPoints(ax, ay, bx, by, wx, wy);
    gr->setColour(g->state->color);
    gr->drawLine(ax, ay, bx, by, wx - ax);
}

namespace {

// The corners T(x, y) and T(x + w, y + h), rounded to whole pixels.
juce::Rectangle<int> fast_rect(t_jgraphics* g, double x, double y, double w, double h)
{
    // Edges are rounded, not sizes, so boxes that share an edge meet without gap or overlap: x
    // 10.4 with width 20.4 runs from 10 to 31, a width of 21.
    const juce::AffineTransform t = context_user_to_screen(g);
    float ax = (float)x, ay = (float)y, bx = (float)(x + w), by = (float)(y + h);
    t.transformPoints(ax, ay, bx, by);
    const int l = round_int(ax), tp = round_int(ay);
    // The subtraction is done in long long because two far-apart int edges could overflow an int.
    // A far edge left of or above the near one gives 0, an empty rectangle.
    auto span = [](int from, int to) {
        return (int)juce::jlimit(0LL, (long long)INT_MAX, (long long)to - from);
    };
    return {l, tp, span(l, round_int(bx)), span(tp, round_int(by))};
}

}  // namespace

extern "C" KIV_API void jgraphics_rectangle_draw_fast(t_jgraphics* g, double x, double y,
                                                      double width, double height,
                                                      double linewidth)
{
    juce::Graphics* gr = context_graphics(g);
    if (!gr)
        return;
    // As in the fast line, the border's thickness is the horizontal distance between two mapped
    // points, here rounded to whole pixels.
    const juce::AffineTransform t = context_user_to_screen(g);
    float ax = (float)x, ay = (float)y, wx = (float)(x + linewidth), wy = (float)(y + linewidth);
    t.transformPoints(ax, ay, wx, wy);
    gr->setColour(g->state->color);
    gr->drawRect(fast_rect(g, x, y, width, height), round_int(wx - ax));
}

extern "C" KIV_API void jgraphics_rectangle_fill_fast(t_jgraphics* g, double x, double y,
                                                      double width, double height)
{
    juce::Graphics* gr = context_graphics(g);
    if (!gr)
        return;
    gr->setColour(g->state->color);
    gr->fillRect(fast_rect(g, x, y, width, height));
}

extern "C" KIV_API void jgraphics_diagonal_line_fill(t_jgraphics* g, double spacing, double x,
                                                     double y, double width, double height)
{
    (void)x;
    // Stripes need a size and a spacing; the count is bounded so a sliver of a
    // box cannot ask for millions of them.
    if (!(width > 0.) || !(height > 0.) || !(spacing > 0.))
        return;
    // From here to the restore one unit is the box's width. The path is not part of the saved
    // state and each stroke clears it, so a path the caller is still building does not survive the
    // stripes.
    jgraphics_save(g);
    jgraphics_scale(g, width, width);
    jgraphics_set_line_width(g, spacing / width);
    // With width 100, height 50 and spacing 5, r is 0.5, limit is 4 and step is 0.125, which makes
    // 32 stripes. Each falls at 45 degrees over the box's height. The step is 2.5 line widths,
    // leaving gaps of 1.5.
    const double r = height / width;
    const double limit = juce::jmax(2. * width / height, 2. * height / width);
    const double step = 2.5 * spacing / width;
    // An extreme aspect ratio makes limit huge or infinite; the stripes are then left out
    // altogether, while the restore below still balances the save.
    if (std::isfinite(limit) && limit / step < 100000.) {
        for (double u = 0.; u < limit; u += step) {
            jgraphics_move_to(g, u, y);
            jgraphics_line_to(g, u - r, y + r);
            jgraphics_stroke(g);
        }
    }
    jgraphics_restore(g);
}
