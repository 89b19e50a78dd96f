// patterns.cpp: the sources every fill, stroke, paint and text draw takes its
// colour from: solid colours, image surfaces and gradients, the shared
// checkerboard, and the calls that make a pattern a context's source.

#include "graphics/graphics_internal.h"

namespace {

// Supplies drawing colours as reference-counted pattern objects. A context's state holds one
// reference to its source; setting a different one releases the old source first and stores the
// user transform of that moment beside the new one. getFillType turns a pattern into a JUCE fill,
// into which the draw's extra alpha is multiplied. A pattern's matrix runs from user space to
// pattern space, so the image and gradient versions invert it before they add the transform to the
// device. The checkerboard kept here is made on first use and shared between contexts.
t_jsurface* s_shared_surface;
t_jpattern* s_shared_patterns[1];

}  // namespace

// ---- the pattern classes ----

// The kept fill is made again when the alpha changes, so repeated draws at
// an alpha below 1 never fade it further.
const juce::FillType& t_jpattern_solid::getFillType(const juce::AffineTransform&, double alpha)
{
    // this->alpha is the pattern's own alpha and the parameter is the draw's. They multiply, so
    // 0.5 and 0.5 give 0.25. The returned reference points at the kept fill and holds only until
    // that is made again.
    if (!fill || fill_alpha != alpha) {
        fill = std::make_unique<juce::FillType>(juce_color_from_doubles(red, green, blue, this->alpha));
        if (alpha < 1.)
            fill->setOpacity(fill->getOpacity() * (float)alpha);
        fill_alpha = alpha;
    }
    return *fill;
}

// Takes a reference to the surface that the destructor gives back, so the surface lasts at least
// as long as the pattern.
t_jpattern_image::t_jpattern_image(t_jsurface* s) : surface(jgraphics_surface_reference(s))
{
    if (s)
        image = s->image;
}

t_jpattern_image::~t_jpattern_image() { jgraphics_surface_destroy(surface); }

// As for solid colours, a change of alpha or of transform makes the fill
// anew instead of compounding the kept one.
const juce::FillType& t_jpattern_image::getFillType(const juce::AffineTransform& toDevice,
                                                    double alpha)
{
    // The order matters: the inverted matrix takes image pixels to user space, toDevice takes them
    // on to the device, and the offset comes last, in device units.
    const juce::AffineTransform t = matrix.inverted().followedBy(
        toDevice.followedBy(juce::AffineTransform::translation((float)offset_x, (float)offset_y)));
    if (!fill || fill_alpha != alpha || !(fill_transform == t)) {
        fill = std::make_unique<juce::FillType>(image, t);
        if (alpha < 1.)
            fill->setOpacity(fill->getOpacity() * (float)alpha);
        fill_alpha = alpha;
        fill_transform = t;
    }
    return *fill;
}

const juce::FillType& t_jpattern_gradient::getFillType(const juce::AffineTransform& toDevice,
                                                       double alpha)
{
    // Without stops there is nothing to draw; the toolkit would read a stop
    // that is not there.
    if (gradient.getNumColours() == 0) {
        fill = std::make_unique<juce::FillType>(juce::Colours::transparentBlack);
        return *fill;
    }
    // Made anew on each call, so changed end points, stops or matrix take effect without any
    // comparison.
    fill = std::make_unique<juce::FillType>(gradient);
    fill->transform = matrix.inverted().followedBy(toDevice);
    if (alpha < 1.)
        fill->setOpacity(fill->getOpacity() * (float)alpha);
    return *fill;
}

void t_jpattern_gradient::addStop(double offset, double r, double g, double b, double a)
{
    // An offset outside 0 to 1 moves to the nearer end, so 1.5 lands on 1.
    gradient.addColour(juce::jlimit(0., 1., offset), juce_color_from_doubles(r, g, b, a));
    clearFillType();
}

// ---- sources of a context ----

namespace {

// The old source goes, and the Graphics keeps no copy of its fill.
void release_source(t_jgraphics* g)
{
    t_jgraphics_state* st = g->state;
    if (!st->source)
        return;
    if (juce::Graphics* gr = context_graphics(g))
        gr->setFillType(juce::FillType());
    jgraphics_pattern_destroy(st->source);
    st->source = nullptr;
}

}  // namespace

extern "C" KIV_API void jgraphics_set_source(t_jgraphics* g, t_jpattern* pattern)
{
    t_jgraphics_state* st = g->state;
    // This also keeps the pattern alive: releasing the source first could drop the last reference
    // to the very object about to be set.
    if (pattern == st->source)
        return;
    release_source(g);
    if (pattern) {
        st->source = jgraphics_pattern_reference(pattern);
        st->pattern = st->user;
    }
}

extern "C" KIV_API void jgraphics_set_source_rgba(t_jgraphics* g, double r, double gr, double b,
                                                  double a)
{
    release_source(g);
    jgraphics_apply_color_transform(g, &r, &gr, &b, &a);
    t_jgraphics_state* st = g->state;
    // The state takes over the new pattern without an extra reference, and release_source gives it
    // up later. The values have been through the context's colour transform, both here and in
    // color.
    st->source = new t_jpattern_solid(r, gr, b, a);
    st->pattern = st->user;
    st->color = juce_color_from_doubles(r, gr, b, a);
}

extern "C" KIV_API void jgraphics_set_source_rgb(t_jgraphics* g, double r, double gr, double b)
{
    jgraphics_set_source_rgba(g, r, gr, b, 1.);
}

extern "C" KIV_API void jgraphics_set_source_jrgba(t_jgraphics* g, const t_jrgba* rgba)
{
    if (g && rgba)
        jgraphics_set_source_rgba(g, rgba->red, rgba->green, rgba->blue, rgba->alpha);
}

extern "C" KIV_API void jgraphics_set_source_surface(t_jgraphics* g, t_jsurface* surface, double x,
                                                     double y)
{
    t_jpattern* p = jgraphics_pattern_create_for_surface(surface);
    // The matrix leads from user space to the image, hence the minus signs: with x 10 and y 20,
    // the user point 10, 20 maps to image point 0, 0, so the image's corner appears there.
    if (x != 0. || y != 0.)
        jgraphics_pattern_translate(p, -x, -y);
    jgraphics_set_source(g, p);
    // jgraphics_set_source took its own reference, so this gives up the creator's and leaves the
    // state holding the pattern.
    jgraphics_pattern_destroy(p);
}

void jgraphics_initpatterns(void)
{
    if (s_shared_surface)
        return;
    s_shared_surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_RGB24, 8, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            // Neighbours alternate: pixel 0, 0 is black, 1, 0 and 0, 1 are white, and 1, 1 is
            // black again.
            const double c = (x + y) % 2 ? 1. : 0.;
            jgraphics_image_surface_set_pixel(s_shared_surface, x, y, t_jrgba{c, c, c, 1.});
        }
    s_shared_patterns[0] = jgraphics_pattern_create_for_surface(s_shared_surface);
}

extern "C" KIV_API void jgraphics_set_source_shared(t_jgraphics* g, int index)
{
    jgraphics_initpatterns();
    // Only the checkerboard exists; other indices leave the source alone.
    if (index == 0)
        jgraphics_set_source(g, s_shared_patterns[0]);
}

// ---- pattern objects ----

extern "C" KIV_API t_jpattern* jgraphics_pattern_create_rgba(double r, double g, double b, double a)
{
    return new t_jpattern_solid(r, g, b, a);
}

extern "C" KIV_API t_jpattern* jgraphics_pattern_create_for_surface(t_jsurface* surface)
{
    return new t_jpattern_image(surface);
}

extern "C" KIV_API t_jpattern* jgraphics_pattern_create_linear(double x1, double y1, double x2,
                                                               double y2)
{
    auto* p = new t_jpattern_gradient;
    p->gradient.point1 = {(float)x1, (float)y1};
    p->gradient.point2 = {(float)x2, (float)y2};
    p->gradient.isRadial = false;
    return p;
}

// The gradient runs from the first centre to the distance of the second;
// the radii are kept and do not shape it.
extern "C" KIV_API t_jpattern* jgraphics_pattern_create_radial(double cx0, double cy0, double r0,
                                                               double cx1, double cy1, double r1)
{
    auto* p = new t_jpattern_gradient;
    p->gradient.point1 = {(float)cx0, (float)cy0};
    p->gradient.point2 = {(float)cx1, (float)cy1};
    p->gradient.isRadial = true;
    p->radius0 = r0;
    p->radius1 = r1;
    return p;
}

extern "C" KIV_API void jgraphics_pattern_add_color_stop_rgba(t_jpattern* p, double offset,
                                                              double r, double g, double b,
                                                              double a)
{
    // Other kinds of pattern, and a null one, fail the cast, and the stop is ignored.
    if (auto* gradient = dynamic_cast<t_jpattern_gradient*>(p))
        gradient->addStop(offset, r, g, b, a);
}

extern "C" KIV_API t_jpattern* jgraphics_pattern_reference(t_jpattern* p)
{
    if (p)
        p->refcount++;
    return p;
}

extern "C" KIV_API void jgraphics_pattern_destroy(t_jpattern* p)
{
    // Each create or reference call is to be matched by one destroy; the last of them deletes the
    // object.
    if (p && --p->refcount <= 0)
        delete p;
}

extern "C" KIV_API t_jgraphics_pattern_type jgraphics_pattern_get_type(t_jpattern* p)
{
    return p->getType();
}

extern "C" KIV_API void jgraphics_pattern_set_extend(t_jpattern* p, int extend) { p->extend = extend; }
extern "C" KIV_API int jgraphics_pattern_get_extend(t_jpattern* p) { return p->extend; }

extern "C" KIV_API t_jsurface* jgraphics_pattern_get_surface(t_jpattern* p)
{
    auto* image = dynamic_cast<t_jpattern_image*>(p);
    // No reference is added for the caller. The surface is held by the pattern, so whoever keeps
    // it longer needs a reference of their own.
    return image ? image->surface : nullptr;
}

// The kept fill need not be dropped when the matrix changes: an image pattern compares transforms,
// a gradient rebuilds on each call and a solid colour ignores the matrix.
extern "C" KIV_API void jgraphics_pattern_set_matrix(t_jpattern* p, const t_jmatrix* m)
{
    if (m)
        p->matrix = juce_matrix_from_matrix(m);
}

extern "C" KIV_API void jgraphics_pattern_get_matrix(t_jpattern* p, t_jmatrix* m)
{
    if (m)
        matrix_from_juce_matrix(p->matrix, m);
}

extern "C" KIV_API void jgraphics_pattern_identity_matrix(t_jpattern* p)
{
    if (p)
        p->matrix = juce::AffineTransform();
}

// Translate, scale, rotate and transform add their step after the matrix so far, so the order of
// the calls matters.
extern "C" KIV_API void jgraphics_pattern_translate(t_jpattern* p, double tx, double ty)
{
    if (p)
        p->matrix = p->matrix.translated((float)tx, (float)ty);
}

// Because the matrix leads towards the pattern, scaling it by 2 makes an image appear half as
// large.
extern "C" KIV_API void jgraphics_pattern_scale(t_jpattern* p, double sx, double sy)
{
    if (p)
        p->matrix = p->matrix.scaled((float)sx, (float)sy);
}

extern "C" KIV_API void jgraphics_pattern_rotate(t_jpattern* p, double angle)
{
    if (p)
        p->matrix = p->matrix.rotated((float)angle);
}

extern "C" KIV_API void jgraphics_pattern_transform(t_jpattern* p, const t_jmatrix* m)
{
    if (p && m)
        p->matrix = p->matrix.followedBy(juce_matrix_from_matrix(m));
}
