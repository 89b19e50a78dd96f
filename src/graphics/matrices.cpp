// matrices.cpp: the affine matrix of the drawing interface, worked through
// the toolkit's single-precision transform, and the calls that change a
// context's user transform while keeping its inverse.

#include <cmath>

#include "graphics/graphics_internal.h"

// Fills the toolkit's transform row by row, so x' = xx*x + xy*y + x0 and y' = yx*x + yy*y + y0.
// The doubles narrow to float: 16777217 comes out as 16777216, and callers that write the result
// back store rounded values.
KIV_API juce::AffineTransform juce_matrix_from_matrix(const t_jmatrix* m)
{
    return juce::AffineTransform((float)m->xx, (float)m->xy, (float)m->x0, (float)m->yx,
                                 (float)m->yy, (float)m->y0);
}

KIV_API void matrix_from_juce_matrix(const juce::AffineTransform& t, t_jmatrix* m)
{
    m->xx = t.mat00;
    m->xy = t.mat01;
    m->x0 = t.mat02;
    m->yx = t.mat10;
    m->yy = t.mat11;
    m->y0 = t.mat12;
}

// The arguments run by columns, xx yx xy yy x0 y0, while juce_matrix_from_matrix goes by rows.
// Swapping yx and xy in a call would turn a rotation the other way.
extern "C" KIV_API void jgraphics_matrix_init(t_jmatrix* m, double xx, double yx, double xy,
                                              double yy, double x0, double y0)
{
    m->xx = xx;
    m->yx = yx;
    m->xy = xy;
    m->yy = yy;
    m->x0 = x0;
    m->y0 = y0;
}

extern "C" KIV_API void jgraphics_matrix_init_identity(t_jmatrix* m)
{
    jgraphics_matrix_init(m, 1., 0., 0., 1., 0., 0.);
}

extern "C" KIV_API void jgraphics_matrix_init_translate(t_jmatrix* m, double tx, double ty)
{
    jgraphics_matrix_init(m, 1., 0., 0., 1., tx, ty);
}

extern "C" KIV_API void jgraphics_matrix_init_scale(t_jmatrix* m, double sx, double sy)
{
    jgraphics_matrix_init(m, sx, 0., 0., sy, 0., 0.);
}

// A point (1, 0) goes to (cos, sin), so a quarter turn takes it to (0, 1).
extern "C" KIV_API void jgraphics_matrix_init_rotate(t_jmatrix* m, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    jgraphics_matrix_init(m, c, s, -s, c, 0., 0.);
}

// The step is added after what the matrix already does: with a scale of 2 in m and tx 10, x = 3
// gives 16, not 26.
extern "C" KIV_API void jgraphics_matrix_translate(t_jmatrix* m, double tx, double ty)
{
    matrix_from_juce_matrix(juce_matrix_from_matrix(m).translated((float)tx, (float)ty), m);
}

extern "C" KIV_API void jgraphics_matrix_scale(t_jmatrix* m, double sx, double sy)
{
    matrix_from_juce_matrix(juce_matrix_from_matrix(m).scaled((float)sx, (float)sy), m);
}

extern "C" KIV_API void jgraphics_matrix_rotate(t_jmatrix* m, double angle)
{
    matrix_from_juce_matrix(juce_matrix_from_matrix(m).rotated((float)angle), m);
}

// a acts first, then b.
extern "C" KIV_API void jgraphics_matrix_multiply(t_jmatrix* result, const t_jmatrix* a,
                                                  const t_jmatrix* b)
{
    // Both are read before the result is written, which may be either.
    const juce::AffineTransform t = juce_matrix_from_matrix(a).followedBy(juce_matrix_from_matrix(b));
    matrix_from_juce_matrix(t, result);
}

extern "C" KIV_API void jgraphics_matrix_invert(t_jmatrix* m)
{
    if (m->xx * m->yy - m->xy * m->yx == 0.)
        return;
    const juce::AffineTransform t = juce_matrix_from_matrix(m);
    // Small values can pass the double test above and still underflow here: 1e-30 on both diagonal
    // places gives 1e-60, which is 0 in float. A singular matrix is left as it was.
    if (t.getDeterminant() == 0.f)
        return;
    matrix_from_juce_matrix(t.inverted(), m);
}

extern "C" KIV_API void jgraphics_matrix_transform_point(const t_jmatrix* m, double* x, double* y)
{
    float fx = (float)*x, fy = (float)*y;
    juce_matrix_from_matrix(m).transformPoint(fx, fy);
    *x = fx;
    *y = fy;
}

// ---- the user transform ----

extern "C" KIV_API void jgraphics_translate(t_jgraphics* g, double tx, double ty)
{
    t_jgraphics_state* st = g->state;
    // The new step goes in front of the user transform, so under a scale of 2 a translation of 10
    // moves drawing by 20. The inverse takes the opposite step at its end; both must change
    // together.
    st->user = juce::AffineTransform::translation((float)tx, (float)ty).followedBy(st->user);
    st->inverse = st->inverse.followedBy(juce::AffineTransform::translation((float)-tx, (float)-ty));
}

extern "C" KIV_API void jgraphics_scale(t_jgraphics* g, double sx, double sy)
{
    t_jgraphics_state* st = g->state;
    st->user = juce::AffineTransform::scale((float)sx, (float)sy).followedBy(st->user);
    st->inverse = st->inverse.followedBy(
        juce::AffineTransform::scale((float)(1. / sx), (float)(1. / sy)));
}

extern "C" KIV_API void jgraphics_rotate(t_jgraphics* g, double angle)
{
    t_jgraphics_state* st = g->state;
    st->user = juce::AffineTransform::rotation((float)angle).followedBy(st->user);
    st->inverse = st->inverse.followedBy(juce::AffineTransform::rotation((float)-angle));
}

extern "C" KIV_API void jgraphics_transform(t_jgraphics* g, const t_jmatrix* m)
{
    t_jgraphics_state* st = g->state;
    st->user = juce_matrix_from_matrix(m).followedBy(st->user);
    // A general matrix has no ready opposite step, so the inverse is worked out again from the
    // combined transform.
    st->inverse = st->user.inverted();
}

extern "C" KIV_API void jgraphics_set_matrix(t_jgraphics* g, const t_jmatrix* m)
{
    t_jgraphics_state* st = g->state;
    // Replaces the user transform instead of adding to it.
    st->user = juce_matrix_from_matrix(m);
    st->inverse = st->user.inverted();
}

extern "C" KIV_API void jgraphics_get_matrix(t_jgraphics* g, t_jmatrix* m)
{
    matrix_from_juce_matrix(g->state->user, m);
}

extern "C" KIV_API void jgraphics_identity_matrix(t_jgraphics* g)
{
    g->state->user = juce::AffineTransform();
    g->state->inverse = juce::AffineTransform();
}
