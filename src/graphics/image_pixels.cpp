// image_pixels.cpp: surfaces over pixel memory a caller owns, pixel access
// and locking, clearing and scrolling, and drawing surfaces into contexts.

#include <climits>
#include <cstring>

#include "graphics/graphics_internal.h"

namespace {

// A toolkit image over memory the caller owns; when the image goes, the
// caller's free function is called with its argument.
class ExternalDataImage : public juce::ImagePixelData {
public:
    // Keeps the pointer without copying the pixels, so drawing into the image writes straight into
    // the caller's memory. The sizes are taken on trust here;
    // jgraphics_image_surface_create_for_data checks them beforehand.
    ExternalDataImage(juce::Image::PixelFormat format, int w, int h, unsigned char* pixels,
                      int linestride, t_jgraphics_surface_freefn freefn, void* freearg)
        : juce::ImagePixelData(format, w, h),
          data(pixels),
          lineStride(linestride),
          pixelStride(format == juce::Image::RGB ? 3 : (format == juce::Image::ARGB ? 4 : 1)),
          freeFn(freefn),
          freeArg(freearg)
    {
    }

    // Runs when the last reference to the pixel data goes. Copies of a juce::Image share that
    // data, so this can be later than the release of the surface it was made for.
    ~ExternalDataImage() override
    {
        if (freeFn)
            freeFn(freeArg);
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        // Tells listeners that cached copies of the pixels are out of date, as the context is
        // about to be drawn into. The image built from this object holds a reference, which keeps
        // the pixels alive as long as the renderer does.
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(
            juce::Image(juce::ImagePixelData::Ptr(this)));
    }

    // The copy owns its memory and has no tie to the free function, so it may outlive the caller's
    // buffer.
    juce::ImagePixelData::Ptr clone() override
    {
        juce::Image copy(pixelFormat, width, height, false);
        juce::Image::BitmapData out(copy, juce::Image::BitmapData::writeOnly);
        // Copied row by row because the two line strides may differ; only the pixels of a row are
        // taken, not the padding after them.
        for (int y = 0; y < height; y++)
            std::memcpy(out.getLinePointer(y), data + (size_t)y * (size_t)lineStride,
                        (size_t)width * (size_t)pixelStride);
        return juce::ImagePixelData::Ptr(copy.getPixelData());
    }

    std::unique_ptr<juce::ImageType> createType() const override
    {
        return std::make_unique<juce::SoftwareImageType>();
    }

    void initialiseBitmapData(juce::Image::BitmapData& bitmap, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override
    {
        // For an ARGB image with a line stride of 400, the pixel at x 2, y 3 starts at 2 * 4 + 3 *
        // 400 = 1208. With 10 rows the size left from there is 4000 - 1208 = 2792 bytes.
        const size_t offset = (size_t)x * (size_t)pixelStride + (size_t)y * (size_t)lineStride;
        bitmap.data = data + offset;
        bitmap.size = (size_t)height * (size_t)lineStride - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;
        // Sent for any mode that can write, so that cached copies are renewed; reading leaves them
        // valid.
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

private:
    unsigned char* data;
    // Both in bytes. The line stride may be larger than width times pixel stride when rows are
    // padded.
    const int lineStride, pixelStride;
    // May be null, in which case the memory stays the caller's business.
    t_jgraphics_surface_freefn freeFn;
    void* freeArg;
};

// Has to agree with the pixel stride the ExternalDataImage constructor picks, because the row
// length check relies on it before the image exists.
int pixel_stride(t_jgraphics_format format)
{
    return format == JGRAPHICS_FORMAT_RGB24 ? 3 : (format == JGRAPHICS_FORMAT_ARGB32 ? 4 : 1);
}

bool has_image(t_jsurface* s) { return s && s->image.isValid(); }

// The area lies within the image.
bool inside(t_jsurface* s, int x, int y, int w, int h)
{
    // The sums are made in long long, so a large x plus a width cannot wrap round to a negative
    // number and pass. Empty areas are accepted, even at the right or bottom edge. The image must
    // already be known to be valid.
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && (long long)x + w <= s->image.getWidth() &&
           (long long)y + h <= s->image.getHeight();
}

// The pointer returned is the pixel at x, y, not the start of the image, and rows are linestride
// bytes apart. A refused area gives null and leaves both strides unwritten. The surface keeps one
// lock object, so a second lock replaces the first, and one unlock ends whichever is current.
unsigned char* lock(t_jsurface* s, int x, int y, int w, int h, int* linestride, int* pixelstride,
                    juce::Image::BitmapData::ReadWriteMode mode)
{
    if (!has_image(s) || !inside(s, x, y, w, h))
        return nullptr;
    s->lock = std::make_unique<juce::Image::BitmapData>(s->image, x, y, w, h, mode);
    if (linestride)
        *linestride = s->lock->lineStride;
    if (pixelstride)
        *pixelstride = s->lock->pixelStride;
    return s->lock->data;
}

}  // namespace

// Without a free function the memory is only borrowed: the caller must keep it alive as long as
// any image shares these pixels. Nothing is checked here.
juce::Image image_for_data(juce::Image::PixelFormat format, int width, int height,
                           unsigned char* data, int linestride)
{
    return juce::Image(new ExternalDataImage(format, width, height, data, linestride, nullptr,
                                             nullptr));
}

// On success the surface's image takes over the memory and calls freefn with freearg when the
// pixels go. On a null return freefn has not been called, so the caller still owns the memory.
extern "C" KIV_API t_jsurface* jgraphics_image_surface_create_for_data(
    unsigned char* data, t_jgraphics_format format, int width, int height, int linestride,
    t_jgraphics_surface_freefn freefn, void* freearg)
{
    // Memory too small for the rows it is said to hold is refused.
    if (!data || width < 1 || height < 1 ||
        (long long)linestride < (long long)width * pixel_stride(format))
        return nullptr;
    juce::Image image(new ExternalDataImage(jgraphics_format_to_juce_pixelformat(format), width,
                                            height, data, linestride, freefn, freearg));
    return surface_new(image);
}

// Multiplies the colours by alpha in the caller's own buffer, so the data must not be passed
// through here twice. Formats other than ARGB32 go on unchanged.
extern "C" KIV_API t_jsurface* jgraphics_image_surface_create_for_data_premult(
    unsigned char* data, t_jgraphics_format format, int width, int height, int linestride,
    t_jgraphics_surface_freefn freefn, void* freearg)
{
    // These are the conditions the creation below checks, so a buffer that will be refused is not
    // altered first.
    if (data && format == JGRAPHICS_FORMAT_ARGB32 && width > 0 && height > 0 &&
        (long long)linestride >= (long long)width * 4) {
        for (int y = 0; y < height; y++) {
            unsigned char* p = data + (size_t)y * (size_t)linestride;
            for (int x = 0; x < width; x++, p += 4) {
                const unsigned a = p[3];
                // Opaque pixels have to be skipped, not just for speed: the formula would turn 255
                // into (255 * 255 + 127) >> 8 = 254 and darken them.
                if (a == 255)
                    continue;
                // The three bytes before alpha are scaled in place. A value of 200 at alpha 128
                // becomes (25600 + 127) >> 8 = 100.
                for (int c = 0; c < 3; c++)
                    p[c] = a == 0 ? 0 : (unsigned char)((p[c] * a + 127) >> 8);
            }
        }
    }
    return jgraphics_image_surface_create_for_data(data, format, width, height, linestride, freefn,
                                                   freearg);
}

extern "C" KIV_API unsigned char* jgraphics_image_surface_lockpixels(t_jsurface* s, int x, int y,
                                                                     int width, int height,
                                                                     int* linestride,
                                                                     int* pixelstride)
{
    return lock(s, x, y, width, height, linestride, pixelstride,
                juce::Image::BitmapData::readWrite);
}

extern "C" KIV_API unsigned char* jgraphics_image_surface_lockpixels_readonly(
    t_jsurface* s, int x, int y, int width, int height, int* linestride, int* pixelstride)
{
    return lock(s, x, y, width, height, linestride, pixelstride, juce::Image::BitmapData::readOnly);
}

// The pixel pointer is ignored, as the surface knows its own lock. Unlocking a surface without a
// lock does nothing.
extern "C" KIV_API void jgraphics_image_surface_unlockpixels(t_jsurface* s, unsigned char*)
{
    if (s)
        s->lock.reset();
}

extern "C" KIV_API void jgraphics_image_surface_unlockpixels_readonly(t_jsurface* s,
                                                                      unsigned char*)
{
    if (s)
        s->lock.reset();
}

// Without an image the colour is left as the caller had it. A position outside the image gives the
// toolkit's default, transparent black.
extern "C" KIV_API void jgraphics_image_surface_get_pixel(t_jsurface* s, int x, int y,
                                                          t_jrgba* color)
{
    if (!has_image(s) || !color)
        return;
    *color = jrgba_from_juce_color(s->image.getPixelAt(x, y));
}

// Positions outside the image are ignored by the toolkit.
extern "C" KIV_API void jgraphics_image_surface_set_pixel(t_jsurface* s, int x, int y,
                                                          t_jrgba color)
{
    if (has_image(s))
        s->image.setPixelAt(x, y, juce_color_from_jrgba(&color));
}

extern "C" KIV_API void jgraphics_image_surface_clear(t_jsurface* s, int x, int y, int width,
                                                      int height)
{
    // Fills with the toolkit's default, transparent black, and only the part of the area that lies
    // within the image.
    if (has_image(s))
        s->image.clear(juce::Rectangle<int>(x, y, width, height).getIntersection(s->image.getBounds()));
}

// Moves the pixels of the area by dx, dy. The uncovered part keeps its old pixels; it is only
// reported through invalid, for the caller to redraw.
extern "C" KIV_API void jgraphics_image_surface_scroll(t_jsurface* s, int x, int y, int width,
                                                       int height, int dx, int dy,
                                                       t_jpath** invalid)
{
    if (invalid)
        *invalid = nullptr;
    if (!has_image(s))
        return;
    const juce::Rectangle<int> area(x, y, width, height);
    // The toolkit clips the move to the image itself.
    s->image.moveImageSection(x + dx, y + dy, x, y, width, height);
    if (invalid) {
        // What remains of the area after taking away its moved copy. An area of 100 x 50 at 0, 0
        // moved by 10, 0 leaves the strip 0, 0, 10, 50. When nothing was moved, the path is empty.
        juce::RectangleList<int> left(area);
        left.subtract(area.translated(dx, dy));
        *invalid = path_new(left.toPath());
    }
}

// The context's transform is applied here by hand, to two opposite corners only. Moves and scaling
// are followed, but under a rotation the picture stays upright in the box between those corners.
extern "C" KIV_API void jgraphics_image_surface_draw(t_jgraphics* g, t_jsurface* s, t_rect src,
                                                     t_rect dest)
{
    juce::Graphics* gr = context_graphics(g);
    if (!gr || !has_image(s))
        return;
    const juce::AffineTransform t = context_user_to_screen(g);
    float ax = (float)dest.x, ay = (float)dest.y;
    float bx = (float)(dest.x + dest.width), by = (float)(dest.y + dest.height);
    t.transformPoints(ax, ay, bx, by);
    const int dx = round_int(ax), dy = round_int(ay);
    // Width and height are the difference of the rounded corners, not a rounded width, so pictures
    // placed side by side meet without a gap: corners that land on 10 and 21 give 11. The long
    // long subtraction and the clamp keep far apart corners from overflowing an int.
    auto span = [](int from, int to) {
        return (int)juce::jlimit((long long)INT_MIN, (long long)INT_MAX, (long long)to - from);
    };
    // Images are drawn with the opacity of the current colour, so the alpha of the state's colour
    // fades the picture.
    gr->setColour(g->state->color);
    gr->drawImage(s->image, dx, dy, span(dx, round_int(bx)), span(dy, round_int(by)), round_int(src.x),
                  round_int(src.y), round_int(src.width), round_int(src.height), false);
}

extern "C" KIV_API void jgraphics_image_surface_draw_fast(t_jgraphics* g, t_jsurface* s)
{
    juce::Graphics* gr = context_graphics(g);
    if (!gr || !has_image(s))
        return;
    // Only the user origin is transformed, so the picture is drawn there at its own pixel size and
    // any scaling in the transform is ignored.
    float x = 0.f, y = 0.f;
    context_user_to_screen(g).transformPoint(x, y);
    gr->setColour(g->state->color);
    gr->drawImageAt(s->image, round_int(x), round_int(y));
}
