// surfaces.cpp: the surfaces contexts draw into: an image of the toolkit, the
// Graphics drawing into it, the nominal size of a caller's Graphics, the
// device offset and the reference count.

#include <cmath>

#include "graphics/graphics_internal.h"
#include "graphics/image_cache.h"

// Wraps a JUCE image in a reference-counted surface with an optional Graphics and a device offset.
// The create functions all go through surface_new, surface_graphics makes the Graphics on first
// use, and jgraphics_surface_destroy tears everything down when the last reference goes.
t_jsurface* surface_new(const juce::Image& image)
{
    t_jsurface* s = new t_jsurface;
    s->image = image;
    return s;
}

juce::Graphics* surface_graphics(t_jsurface* s)
{
    if (!s)
        return nullptr;
    // A Graphics already present is reused, whoever made it; only one created here is marked as
    // owned and deleted with the surface.
    if (!s->graphics && s->image.isValid()) {
        s->graphics = new juce::Graphics(s->image);
        s->owns_graphics = true;
    }
    return s->graphics;
}

extern "C" KIV_API t_jsurface* jgraphics_image_surface_create(t_jgraphics_format format, int width,
                                                              int height)
{
    // A negative size is as empty as a zero one.
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    // Multiplied as long long, since 65536 by 65536 would overflow an int before the comparison.
    if ((long long)width * height > kImageMaxPixels * 4)
        return nullptr;
    return surface_new(juce::Image(jgraphics_format_to_juce_pixelformat(format), width, height, true));
}

// A juce::Image is a shared handle, so the surface and the caller's image refer to the same
// pixels.
KIV_API t_jsurface* jgraphics_image_surface_create_from_juce_image(juce::Image& image)
{
    return surface_new(image);
}

KIV_API juce::Image::PixelFormat jgraphics_format_to_juce_pixelformat(t_jgraphics_format format)
{
    switch (format) {
    case JGRAPHICS_FORMAT_ARGB32:
        return juce::Image::ARGB;
    case JGRAPHICS_FORMAT_RGB24:
        return juce::Image::RGB;
    default:
        return juce::Image::SingleChannel;
    }
}

extern "C" KIV_API t_jsurface* jgraphics_surface_reference(t_jsurface* s)
{
    if (s)
        s->refcount++;
    return s;
}

extern "C" KIV_API void jgraphics_surface_destroy(t_jsurface* s)
{
    if (!s || --s->refcount > 0)
        return;
    if (s->cachekey)
        image_cache_forget(s);
    image_budget_release(s);
    s->lock.reset();
    // An owned Graphics goes before the image it draws into; one that is not owned is left alone.
    if (s->owns_graphics)
        delete s->graphics;
    // Releasing the image calls the free function of caller-owned pixels.
    delete s;
}

extern "C" KIV_API int jgraphics_image_surface_get_width(t_jsurface* s)
{
    return s && s->image.isValid() ? s->image.getWidth() : 0;
}

extern "C" KIV_API int jgraphics_image_surface_get_height(t_jsurface* s)
{
    return s && s->image.isValid() ? s->image.getHeight() : 0;
}

extern "C" KIV_API void jgraphics_surface_set_device_offset(t_jsurface* s, double x, double y)
{
    if (!s)
        return;
    // setOrigin moves relative to the current origin, so only the difference is passed: going from
    // 10 to 25 moves by 15. The old offset must be read before it is overwritten below.
    if (s->graphics)
        s->graphics->setOrigin(round_int(x - s->offset_x),
                               round_int(y - s->offset_y));
    s->offset_x = x;
    s->offset_y = y;
}

extern "C" KIV_API void jgraphics_surface_get_device_offset(t_jsurface* s, double* x, double* y)
{
    // Without a surface, x and y are left untouched.
    if (!s)
        return;
    if (x)
        *x = s->offset_x;
    if (y)
        *y = s->offset_y;
}

// The pointer leads into the surface itself and is valid only while the surface lives.
KIV_API juce::Image* jgraphics_image_from_surface(t_jsurface* s)
{
    return s ? &s->image : nullptr;
}
