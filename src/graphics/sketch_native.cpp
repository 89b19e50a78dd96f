// sketch_native.cpp: the sketch's pixel buffer and its operations, and the
// offscreen GL contexts drawing into such buffers.

#include "graphics/sketch_native.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "graphics/graphics_internal.h"
#include "kiv/memory.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "platform/offscreen_gl.h"

namespace {

// The context last created or set here, not owned. sketch_destroy_context clears it when it
// matches, so that sketch_getcontext_sys does not return a freed one.
t_sketch_context* s_current = nullptr;
bool s_initialised = false;

// A value that is not a number counts as 0.
inline float limit01(float v) { return !(v > 0.f) ? 0.f : (v > 1.f ? 1.f : v); }
// Truncates rather than rounds: 0.5 becomes 127.
inline unsigned char byte_of(float v) { return (unsigned char)(limit01(v) * 255.f); }

// Does no range check, so callers keep x and y inside the image. The four bytes at the result are
// blue, green, red and alpha.
inline unsigned char* pixel_at(t_sketch_native_image* im, long x, long y)
{
    return im->data + (size_t)y * (size_t)im->rowstride + (size_t)x * 4;
}

// The mean of a 2 x 2 block, per byte.
inline void block_mean(t_sketch_native_image* im, long x, long y, unsigned char out[4])
{
    const unsigned char* a = pixel_at(im, 2 * x, 2 * y);
    const unsigned char* b = a + im->rowstride;
    for (int c = 0; c < 4; c++)
        out[c] = (unsigned char)((a[c] + a[c + 4] + b[c] + b[c + 4]) >> 2);
}

// L is the opacity, up to 255 for a sketch source and up to 256 for others. A plain copy from a
// sketch stores L as the alpha; a blend leaves the destination's alpha as it is.
inline void write_mixed(unsigned char* d, const unsigned char s[4], long flags, int L)
{
    if (!(flags & SKETCH_COPY_BLEND)) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = (flags & SKETCH_COPY_SRC_SKETCH) ? (unsigned char)L : s[3];
        return;
    }
    // q is the source's weight out of 256. A full 255 is raised to 256 so that the destination
    // drops out entirely. With source alpha 128 and L = 128, q is 64, and 200 over 100 gives (64 *
    // 200 + 192 * 100) >> 8 = 125.
    int q = (flags & SKETCH_COPY_SRC_SKETCH) ? L : ((s[3] * L) >> 8);
    if (q == 255)
        q = 256;
    for (int c = 0; c < 3; c++)
        d[c] = (unsigned char)((q * s[c] + (256 - q) * d[c]) >> 8);
}

}  // namespace

// Converting a double outside the range of long is undefined in C++, so the value is first held
// within limits a 64-bit long can represent; a value that is not a number gives 0.
long sketch_trunc(double v)
{
    if (!(v == v))
        return 0;
    return (long)std::clamp(v, -4.6e18, 4.6e18);
}

// Returns null only when the record itself can't be allocated. When a side is zero, the size is
// too large or pixel memory runs out, the record comes back with null data, so callers test both
// and release it with sketch_native_image_free. New pixels are not cleared.
t_sketch_native_image* sketch_native_image_new(long width, long height)
{
    auto* im = (t_sketch_native_image*)sysmem_newptrclear(sizeof(t_sketch_native_image));
    if (!im)
        return nullptr;
    // Sizes in 64 bits: a 16,384-pixel square is already 1 GB.
    const long long w = std::max(0L, width), h = std::max(0L, height);
    // Rows are padded to a multiple of 16 bytes: width 5 needs 20 and gets 32. Loops therefore
    // step from row to row by rowstride, not by width * 4.
    const long long stride = (4 * w + 15) & ~15LL;
    im->width = (int)std::min(w, (long long)INT_MAX);
    im->height = (int)std::min(h, (long long)INT_MAX);
    im->planes = 4;
    im->bitsperplane = 8;
    if (w > 0 && h > 0 && stride <= INT_MAX && stride * h <= (1LL << 40)) {
        im->rowstride = (int)stride;
        im->data = (unsigned char*)sysmem_newptr((unsigned long)(stride * h));
    }
    if (!im->data) {
        im->rowstride = (int)std::min(stride, (long long)INT_MAX);
        return im;
    }
    // The JUCE image is given the pixel pointer itself, so sketch_native_image_free deletes it
    // before the pixels.
    im->platform = new juce::Image(
        image_for_data(juce::Image::ARGB, im->width, im->height, im->data, im->rowstride));
    return im;
}

void sketch_native_image_free(t_sketch_native_image* im)
{
    if (!im)
        return;
    delete im->platform;
    if (im->data)
        sysmem_freeptr(im->data);
    sysmem_freeptr(im);
}

int sketch_native_image_getwidth(t_sketch_native_image* im) { return im ? im->width : -1; }
int sketch_native_image_getheight(t_sketch_native_image* im) { return im ? im->height : -1; }
int sketch_native_image_getrowstride(t_sketch_native_image* im) { return im ? im->rowstride : 0; }
unsigned char* sketch_native_image_getdata(t_sketch_native_image* im)
{
    return im ? im->data : nullptr;
}

// The outputs are written only on success, so on -1 the caller's values stand. Results are the
// bytes divided by 255, with alpha not multiplied in.
long sketch_native_image_getpixelfloat(t_sketch_native_image* im, long x, long y, float* r,
                                       float* g, float* b, float* a)
{
    if (!im || !im->data || x < 0 || y < 0 || x >= im->width || y >= im->height)
        return -1;
    const unsigned char* p = pixel_at(im, x, y);
    *b = p[0] / 255.f;
    *g = p[1] / 255.f;
    *r = p[2] / 255.f;
    *a = p[3] / 255.f;
    return 0;
}

long sketch_native_image_setpixelfloat(t_sketch_native_image* im, long x, long y, float r, float g,
                                       float b, float a)
{
    if (!im || !im->data || x < 0 || y < 0 || x >= im->width || y >= im->height)
        return -1;
    unsigned char* p = pixel_at(im, x, y);
    p[0] = byte_of(b);
    p[1] = byte_of(g);
    p[2] = byte_of(r);
    p[3] = byte_of(a);
    return 0;
}

void sketch_native_image_clearchar(t_sketch_native_image* im, unsigned char r, unsigned char g,
                                   unsigned char b, unsigned char a)
{
    if (!im || !im->data)
        return;
    for (int y = 0; y < im->height; y++) {
        unsigned char* p = pixel_at(im, 0, y);
        for (int x = 0; x < im->width; x++, p += 4) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = a;
        }
    }
}

void sketch_native_image_clearfloat(t_sketch_native_image* im, float r, float g, float b, float a)
{
    sketch_native_image_clearchar(im, byte_of(r), byte_of(g), byte_of(b), byte_of(a));
}

long sketch_native_image_clearchannelchar(t_sketch_native_image* im, long channel,
                                          unsigned char value)
{
    if (channel < 0 || channel > 3)
        return -1;
    if (!im || !im->data)
        return 0;
    for (int y = 0; y < im->height; y++) {
        unsigned char* p = pixel_at(im, 0, y) + channel;
        for (int x = 0; x < im->width; x++, p += 4)
            *p = value;
    }
    return 0;
}

long sketch_native_image_clearchannelfloat(t_sketch_native_image* im, long channel, float value)
{
    return sketch_native_image_clearchannelchar(im, channel, byte_of(value));
}

// Each byte becomes offset + scale * byte, held to 0 to 255. The scale is counted in 256ths: scale
// 0.5 and offset 0.1 make mul 128 and off 25, so 200 becomes 25 + 100 = 125.
long sketch_native_image_adjustchannel(t_sketch_native_image* im, long channel, float scale,
                                       float offset)
{
    if (!im || !im->data || channel < 0 || channel > 3)
        return -1;
    const long off = std::clamp(sketch_trunc((double)offset * 255.), -1024L, 1024L);
    const long mul = std::clamp(sketch_trunc((double)scale * 256.), -(1L << 40), 1L << 40);
    for (int y = 0; y < im->height; y++) {
        unsigned char* p = pixel_at(im, 0, y) + channel;
        for (int x = 0; x < im->width; x++, p += 4) {
            const long v = off + ((mul * (long)*p) >> 8);
            *p = (unsigned char)std::clamp(v, 0L, 255L);
        }
    }
    return 0;
}

long sketch_native_image_copychannel(t_sketch_native_image* dst, t_sketch_native_image* src,
                                     long flags, long dstchannel, long srcchannel, float opacity)
{
    if (!dst || !src || dstchannel < 0 || dstchannel > 3 || srcchannel < 0 || srcchannel > 3 ||
        !dst->data || !src->data)
        return -1;
    const int w = std::min(dst->width, src->width), h = std::min(dst->height, src->height);
    const int invert = (flags & SKETCH_CHANNEL_INVERT) ? 255 : 0;
    // The opacity may lie outside 0 to 1, which pushes past either value; the result is then held
    // to a byte. At 0.5, m is 128, and 200 over 100 gives (25600 + 12800) >> 8 = 150.
    const long m = std::clamp(sketch_trunc((double)opacity * 256.), -(1L << 40), 1L << 40);
    for (int y = 0; y < h; y++) {
        unsigned char* d = pixel_at(dst, 0, y) + dstchannel;
        const unsigned char* s = pixel_at(src, 0, y) + srcchannel;
        for (int x = 0; x < w; x++, d += 4, s += 4) {
            // The exclusive or with 255 equals 255 - v, so 10 becomes 245.
            const long v = *s ^ invert;
            if (flags & SKETCH_CHANNEL_BLEND)
                *d = (unsigned char)std::clamp((m * v + (256 - m) * (long)*d) >> 8, 0L, 255L);
            else
                *d = (unsigned char)v;
        }
    }
    return 0;
}

// Copies or blends a rectangle without rescaling. Coordinates count logical pixels, so a halved
// source or doubled destination has half its buffer's sides. An area that falls outside either
// image is clipped, and having nothing left to copy still returns 0.
long sketch_native_image_copypixels(t_sketch_native_image* dst, t_sketch_native_image* src,
                                    long flags, long dx, long dy, long dw, float opacity, long dh,
                                    long sx, long sy, long sw, long sh)
{
    if (!dst || !src || !dst->data || !src->data)
        return -1;
    // Held where the sums below cannot overflow; every image is far smaller.
    for (long* v : {&dx, &dy, &dw, &dh, &sx, &sy, &sw, &sh})
        *v = std::clamp(*v, -(1L << 30), 1L << 30);
    const long halved = flags & SKETCH_COPY_SRC_HALVED ? 1 : 0;
    const long doubled = flags & SKETCH_COPY_DST_DOUBLED ? 1 : 0;
    const long srcw = src->width >> halved, srch = src->height >> halved;
    const long dstw = dst->width >> doubled, dsth = dst->height >> doubled;
    sx = std::max(0L, sx);
    sy = std::max(0L, sy);
    // A size of 0 or less means the whole source. dw and dh are used only by the quick test below;
    // the copied area comes from sw and sh.
    if (sw <= 0)
        sw = srcw;
    if (sh <= 0)
        sh = srch;
    if (dw <= 0)
        dw = srcw;
    if (dh <= 0)
        dh = srch;
    if (dx > dstw || dy > dsth || sx > srcw || sy > srch || dx + dw <= 0 || dy + dh <= 0 ||
        sx + sw <= 0 || sy + sh <= 0)
        return 0;
    long w = sw, h = sh;
    // A start left of the destination moves the source start by the same amount: dx = -10 with
    // width 50 leaves 40 columns, read from sx + 10.
    if (dx < 0) {
        w += dx;
        sx -= dx;
        dx = 0;
    }
    if (dy < 0) {
        h += dy;
        sy -= dy;
        dy = 0;
    }
    w = std::min({w, dstw - dx, srcw - sx});
    h = std::min({h, dsth - dy, srch - sy});
    if (w <= 0 || h <= 0)
        return 0;
    const float o = limit01(opacity);
    // For a sketch, L may be stored as an alpha byte, so it tops out at 255. Otherwise it
    // multiplies the pixel's alpha before a shift by 8, where 256 leaves the alpha unchanged.
    const int L = (int)(o * ((flags & SKETCH_COPY_SRC_SKETCH) ? 255.f : 256.f));
    for (long y = 0; y < h; y++) {
        for (long x = 0; x < w; x++) {
            unsigned char s[4];
            if (halved)
                block_mean(src, sx + x, sy + y, s);
            else
                std::memcpy(s, pixel_at(src, sx + x, sy + y), 4);
            if (doubled) {
                const long tx = 2 * (dx + x), ty = 2 * (dy + y);
                write_mixed(pixel_at(dst, tx, ty), s, flags, L);
                write_mixed(pixel_at(dst, tx + 1, ty), s, flags, L);
                write_mixed(pixel_at(dst, tx, ty + 1), s, flags, L);
                write_mixed(pixel_at(dst, tx + 1, ty + 1), s, flags, L);
            } else {
                write_mixed(pixel_at(dst, dx + x, dy + y), s, flags, L);
            }
        }
    }
    return 0;
}

long sketch_native_image_flip(t_sketch_native_image* im, long horizontal, long vertical)
{
    if (!im || !im->data)
        return -1;
    if (horizontal && im->height > 0 && im->width > 1) {
        for (int y = 0; y < im->height; y++) {
            auto* row = (uint32_t*)pixel_at(im, 0, y);
            std::reverse(row, row + im->width);
        }
    }
    // Rows are exchanged from the outside in; with 5 rows, 0 and 4 then 1 and 3 trade places and
    // row 2 stays.
    if (vertical && im->height > 1 && im->width > 0) {
        for (int y = 0; y < im->height / 2; y++)
            std::swap_ranges(pixel_at(im, 0, y), pixel_at(im, 0, y) + (size_t)im->width * 4,
                             pixel_at(im, 0, im->height - 1 - y));
    }
    return 0;
}

// Pixel x, y goes to y, x. dst must be a different buffer, since pixels already overwritten would
// be read again; a dst as wide as src is high, and as high as src is wide, takes the whole
// picture.
long sketch_native_image_swapxy(t_sketch_native_image* dst, t_sketch_native_image* src)
{
    if (!dst || !src || !dst->data || !src->data)
        return -1;
    const int cols = std::min(src->width, dst->height), rows = std::min(src->height, dst->width);
    for (int x = 0; x < cols; x++)
        for (int y = 0; y < rows; y++)
            std::memcpy(pixel_at(dst, y, x), pixel_at(src, x, y), 4);
    return 0;
}

t_sketch_native_image* sketch_native_image_newfromcgimage(const juce::Image* image)
{
    if (!image || !image->isValid())
        return nullptr;
    const juce::Image argb = image->convertedToFormat(juce::Image::ARGB);
    const juce::Image::BitmapData in(argb, juce::Image::BitmapData::readOnly);
    if (!in.data)
        return nullptr;
    t_sketch_native_image* im = sketch_native_image_new(argb.getWidth(), argb.getHeight());
    if (!im || !im->data)
        return im;
    for (int y = 0; y < im->height; y++) {
        const unsigned char* s = in.getLinePointer(y);
        unsigned char* d = pixel_at(im, 0, y);
        for (int x = 0; x < im->width; x++, s += in.pixelStride, d += 4) {
            // The toolkit's pixels are premultiplied; the buffer's are not.
            const unsigned a = s[3];
            // Divides alpha out again, with a / 2 added to round to nearest: 64 at alpha 128 gives
            // (16320 + 64) / 128 = 128. The result is capped at 255, and alpha 0, which has no
            // colour to recover, gives black.
            for (int c = 0; c < 3; c++)
                d[c] = a == 0 ? 0 : (unsigned char)std::min(255u, (s[c] * 255u + a / 2) / a);
            d[3] = (unsigned char)a;
        }
    }
    return im;
}

// The result is the byte's position within a pixel, which the channel functions add to a row's
// start; any other name gives -1.
long sketch_native_image_channel_sym2int(t_symbol* name)
{
    static t_symbol* const red = gensym("red");
    static t_symbol* const green = gensym("green");
    static t_symbol* const blue = gensym("blue");
    static t_symbol* const alpha = gensym("alpha");
    if (name == red)
        return 2;
    if (name == green)
        return 1;
    if (name == blue)
        return 0;
    if (name == alpha)
        return 3;
    return -1;
}

// The reverse of the conversion in sketch_native_image_newfromcgimage, for handing the buffer to
// JUCE; gives an invalid image when there are no pixels.
juce::Image sketch_native_image_premultiplied(t_sketch_native_image* im)
{
    if (!im || !im->data)
        return {};
    juce::Image out(juce::Image::ARGB, im->width, im->height, false);
    juce::Image::BitmapData d(out, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < im->height; y++) {
        const unsigned char* s = pixel_at(im, 0, y);
        unsigned char* p = d.getLinePointer(y);
        for (int x = 0; x < im->width; x++, s += 4, p += d.pixelStride) {
            const unsigned a = s[3];
            for (int c = 0; c < 3; c++)
                p[c] = (unsigned char)((s[c] * a + 127) / 255);
            p[3] = (unsigned char)a;
        }
    }
    return out;
}

void sketch_sys_init(void) { s_initialised = true; }

// Makes a GL context over target's memory and leaves it current. The context keeps target and its
// data by pointer, so target must outlive it. On failure the result is null and the GL objects
// made so far are destroyed.
t_sketch_context* sketch_create_context(t_sketch_native_image* target, long)
{
    if (!target) {
        post("sketch_create_context: NULL target");
        return nullptr;
    }
    if (!target->data)
        return nullptr;
    _nsgl_pixelformat* format = sketch_nsglChoosePixelFormat(nullptr);
    _nsgl_context* gl = sketch_nsglCreateContext(format, nullptr);
    bool ok = false;
    if (gl) {
        sketch_nsglSetOffscreen(gl, target->width, target->height, target->rowstride, target->data);
        ok = sketch_nsglSetCurrentContext(gl) == 0;
        sketch_nsglUpdateContext(gl);
    } else {
        post("sketch_create_context: nsglCreateContext failed");
    }
    sketch_nsglDestroyPixelFormat(format);
    if (!ok) {
        if (gl)
            sketch_nsglDestroyContext(gl);
        return nullptr;
    }
    auto* c = (t_sketch_context*)sysmem_newptrclear(sizeof(t_sketch_context));
    if (!c) {
        sketch_nsglDestroyContext(gl);
        return nullptr;
    }
    c->context = gl;
    c->drawable = target;
    c->readable = target;
    s_current = c;
    return c;
}

void sketch_destroy_context(t_sketch_context* c)
{
    if (!c)
        return;
    if (s_current == c)
        s_current = nullptr;
    sketch_nsglDestroyContext(c->context);
    sysmem_freeptr(c);
}

// None is accepted and just clears the record; no GL call is made then.
void sketch_setcontext_sys(t_sketch_context* c)
{
    s_current = c;
    if (c && c->context)
        sketch_nsglSetCurrentContext(c->context);
}

t_sketch_context* sketch_getcontext_sys(void) { return s_current; }
