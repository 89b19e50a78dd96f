// context.cpp: drawing contexts: the current state and its stack, groups
// drawn into surfaces of their own, the mapping between user, device and
// screen space, and the colour transform of solid sources.

#include <cmath>

#include "graphics/graphics_internal.h"

namespace {

t_jgraphics_state* state_new(t_jsurface* target)
{
    auto* st = new t_jgraphics_state;
    st->target = jgraphics_surface_reference(target);
    surface_graphics(target);
    st->font.font = font_state_default();
    st->source = new t_jpattern_solid(0., 0., 0., 1.);
    return st;
}

t_jgraphics_state* state_copy(const t_jgraphics_state* from)
{
    auto* st = new t_jgraphics_state(*from);
    jgraphics_surface_reference(st->target);
    if (st->source)
        jgraphics_pattern_reference(st->source);
    if (from->dashcount > 0 && from->dashes) {
        st->dashes = new float[(size_t)from->dashcount];
        std::copy(from->dashes, from->dashes + from->dashcount, st->dashes);
    }
    else {
        st->dashes = nullptr;
    }
    return st;
}

void state_destroy(t_jgraphics_state* st)
{
    if (!st)
        return;
    delete[] st->dashes;
    if (st->source)
        jgraphics_pattern_destroy(st->source);
    jgraphics_surface_destroy(st->target);
    delete st;
}

t_jgraphics* context_new(t_jsurface* target)
{
    auto* g = new _jgraphics;
    g->target = jgraphics_surface_reference(target);
    g->state = state_new(target);
    return g;
}

juce::Point<double> map(const juce::AffineTransform& t, double x, double y)
{
    float fx = (float)x, fy = (float)y;
    t.transformPoint(fx, fy);
    return {(double)fx, (double)fy};
}

}  // namespace

juce::Graphics* context_graphics(t_jgraphics* g)
{
    return surface_graphics(g->state->target);
}

juce::AffineTransform context_user_to_screen(t_jgraphics* g)
{
    return g->state->user.followedBy(g->state->device);
}

juce::Point<float> context_to_device(t_jgraphics* g, double x, double y)
{
    float fx = (float)x, fy = (float)y;
    g->state->user.transformPoint(fx, fy);
    return {fx, fy};
}

bool context_user_clip(t_jgraphics* g, t_rect* r)
{
    juce::Graphics* gr = g && r ? context_graphics(g) : nullptr;
    const juce::AffineTransform t = gr ? context_user_to_screen(g) : juce::AffineTransform();
    if (!gr || t.isSingularity())
        return false;
    const auto clip = gr->getClipBounds().toFloat().transformedBy(t.inverted());
    *r = t_rect{clip.getX(), clip.getY(), clip.getWidth(), clip.getHeight()};
    return true;
}

void context_apply_source(t_jgraphics* g, double alpha)
{
    t_jgraphics_state* st = g->state;
    juce::Graphics* gr = context_graphics(g);
    if (!st->source || !gr)
        return;
    gr->setFillType(st->source->getFillType(st->pattern.followedBy(st->device), alpha));
}

extern "C" KIV_API t_jgraphics* jgraphics_create(t_jsurface* target)
{
    if (target)
        return context_new(target);
    // The context holds the only references to a surface of its own.
    t_jsurface* own = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1, 1);
    t_jgraphics* g = context_new(own);
    jgraphics_surface_destroy(own);
    return g;
}

extern "C" KIV_API t_jgraphics* jgraphics_create_zoomed(t_jsurface* target, double zoom)
{
    t_jgraphics* g = jgraphics_create(target);
    g->state->device = juce::AffineTransform::scale((float)zoom);
    return g;
}

KIV_API t_jgraphics* jgraphics_create_internal(juce::Graphics& gr,
                                               const juce::AffineTransform& device,
                                               double width, double height)
{
    t_jsurface* s = surface_new(juce::Image());
    s->graphics = &gr;
    s->owns_graphics = false;
    s->width = width;
    s->height = height;
    auto* g = new _jgraphics;
    g->target = s;  // the surface's first reference
    g->state = state_new(s);
    g->state->device = device;
    return g;
}

extern "C" KIV_API t_jgraphics* jgraphics_reference(t_jgraphics* g)
{
    if (g)
        g->refcount++;
    return g;
}

extern "C" KIV_API void jgraphics_destroy(t_jgraphics* g)
{
    if (!g || --g->refcount > 0)
        return;
    state_destroy(g->state);
    // Saves left open would leave a caller's Graphics with its clip and
    // origin changed for good: each is undone as a restore would.
    while (!g->stack.empty()) {
        t_jgraphics_state* st = g->stack.back();
        g->stack.pop_back();
        if (st->target && st->target->graphics)
            st->target->graphics->restoreState();
        state_destroy(st);
    }
    jgraphics_surface_destroy(g->target);
    delete g;
}

extern "C" KIV_API t_jsurface* jgraphics_get_target(t_jgraphics* g) { return g->target; }

extern "C" KIV_API t_jsurface* jgraphics_get_group_target(t_jgraphics* g)
{
    return g->state->target;
}

extern "C" KIV_API void jgraphics_save(t_jgraphics* g)
{
    g->stack.push_back(state_copy(g->state));
    if (juce::Graphics* gr = context_graphics(g))
        gr->saveState();
}

extern "C" KIV_API void jgraphics_restore(t_jgraphics* g)
{
    if (g->stack.empty())
        return;
    state_destroy(g->state);
    g->state = g->stack.back();
    g->stack.pop_back();
    if (juce::Graphics* gr = context_graphics(g))
        gr->restoreState();
}

extern "C" KIV_API void jgraphics_push_group(t_jgraphics* g)
{
    jgraphics_save(g);
    const juce::AffineTransform& m = g->state->device;
    const double w = g->target->width, h = g->target->height;
    auto side = [](double v) {
        if (!(v >= 1.))  // also for a size that is not a number
            return 1;
        return v > kImageMaxSide ? kImageMaxSide : round_int(v);
    };
    // The group covers the pixels of the target's Graphics: a nominal size
    // is in device units and goes through the device transform, an image is
    // measured in those pixels already.
    int gw, gh;
    if (w <= 0. && h <= 0. && g->target->image.isValid()) {
        gw = g->target->image.getWidth();
        gh = g->target->image.getHeight();
    }
    else {
        gw = side(m.mat00 * w + m.mat01 * h + m.mat02);
        gh = side(m.mat10 * w + m.mat11 * h + m.mat12);
    }
    t_jsurface* group = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, gw, gh);
    if (!group)
        return;
    juce::Graphics* gr = surface_graphics(group);
    if (juce::Graphics* old = context_graphics(g))
        gr->setFont(old->getCurrentFont());
    jgraphics_surface_destroy(g->state->target);
    g->state->target = group;  // the group's one reference
}

// The group's pixels are the target's: its pattern maps user space through
// both transforms, so that drawn back under the same transforms it lands on
// the pixels it was drawn for, not moved again by the device transform.
extern "C" KIV_API t_jpattern* jgraphics_pop_group(t_jgraphics* g)
{
    t_jpattern* p = jgraphics_pattern_create_for_surface(g->state->target);
    jgraphics_restore(g);
    t_jmatrix m;
    matrix_from_juce_matrix(context_user_to_screen(g), &m);
    jgraphics_pattern_set_matrix(p, &m);
    return p;
}

extern "C" KIV_API void jgraphics_pop_group_to_source(t_jgraphics* g)
{
    t_jpattern* p = jgraphics_pop_group(g);
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
}

extern "C" KIV_API t_jsurface* jgraphics_pop_group_surface(t_jgraphics* g)
{
    t_jsurface* s = jgraphics_surface_reference(g->state->target);
    jgraphics_restore(g);
    return s;
}

extern "C" KIV_API void jgraphics_user_to_device(t_jgraphics* g, double* x, double* y)
{
    auto p = map(g->state->user, *x, *y);
    *x = p.x;
    *y = p.y;
}

extern "C" KIV_API void jgraphics_device_to_user(t_jgraphics* g, double* x, double* y)
{
    auto p = map(g->state->inverse, *x, *y);
    *x = p.x;
    *y = p.y;
}

extern "C" KIV_API void jgraphics_user_to_screen(t_jgraphics* g, double* x, double* y)
{
    auto p = map(context_user_to_screen(g), *x, *y);
    *x = p.x;
    *y = p.y;
}

// The inverse of the user-to-screen mapping: a screen point back to user
// space, which is what the name promises (nothing in the system calls it).
extern "C" KIV_API void jgraphics_screen_to_user(t_jgraphics* g, double* x, double* y)
{
    auto p = map(context_user_to_screen(g).inverted(), *x, *y);
    *x = p.x;
    *y = p.y;
}

KIV_API juce::AffineTransform jgraphics_get_user_to_screen_transform(t_jgraphics* g)
{
    return context_user_to_screen(g);
}

extern "C" KIV_API void jgraphics_scale_source_rgba(t_jgraphics* g, double r, double gr, double b,
                                                    double a)
{
    const double f[4] = {r, gr, b, a};
    for (int i = 0; i < 4; i++)
        g->state->colortransform[i][0] *= f[i];
}

extern "C" KIV_API void jgraphics_translate_source_rgba(t_jgraphics* g, double r, double gr,
                                                        double b, double a)
{
    const double f[4] = {r, gr, b, a};
    for (int i = 0; i < 4; i++)
        g->state->colortransform[i][1] += f[i];
}

extern "C" KIV_API void jgraphics_apply_color_transform(t_jgraphics* g, double* r, double* gr,
                                                        double* b, double* a)
{
    double* c[4] = {r, gr, b, a};
    for (int i = 0; i < 4; i++)
        if (c[i])
            *c[i] = *c[i] * g->state->colortransform[i][0] + g->state->colortransform[i][1];
}
