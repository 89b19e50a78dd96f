// sketch_image.cpp: the sketch_image object, one picture in a sketch's pixel
// format: read from image files, taken from a sketch, a message painter or a
// video matrix, edited by pixel or channel, rescaled, keyed by colour, and
// handed to sketches as a texture or a source of pixel copies.

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "graphics/sketch_internal.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/attributes.h"
#include "kiv/bitwrap.h"
#include "kiv/classes.h"
#include "kiv/fileops.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/special_folders.h"
#include "kiv/symbols.h"
#include "object/object_internal.h"
#include "platform/offscreen_gl.h"

namespace {

// Sides past this are refused by every image reader, and a side this long
// is already a 1 GB buffer.
const long kImageMaxSide = 16384;

// Width and height are the size the next image_rebuild uses. They must stay adjacent longs in this
// order, because the size attribute reads them as an array of two that starts at width.
struct t_sketch_image {
    t_object ob;
    void* obex;
    long sizecount;  // always 2, for the size attribute
    long width, height;
    // Null when no buffer could be made. The methods either test for that or hand it to
    // sketch_native_image calls that accept null, so a new method has to do one or the other.
    t_sketch_native_image* image;  // owned
    t_jsurface* surface;           // owned, made on request
};

// The part of the video family's matrix info record read here.
struct t_matrix_info {
    long size;
    t_symbol* type;
    long flags;
    long dimcount;
    long dim[32];
    long dimstride[32];
    long planecount;
};

t_class* s_class = nullptr;
struct Words {
    t_symbol *mgraphics, *mgraphics_pattern, *get_surface_private, *blendpixels, *blendchannel,
        *red, *lock, *getinfo, *setinfo, *getdata, *char_;
} w;

long clamp_side(long v) { return std::clamp(v, 1L, kImageMaxSide); }

// Replaces the buffer with an opaque black one of the current width and height, so callers set
// those two first. The old pixels are lost in every case; if the allocation fails, image is left
// null while width and height keep the requested size.
void image_rebuild(t_sketch_image* x)
{
    // The surface holds a copy of the old pixels, so it goes with them; image_get_image_surface
    // makes a new one when next asked.
    if (x->surface) {
        jgraphics_surface_destroy(x->surface);
        x->surface = nullptr;
    }
    sketch_native_image_free(x->image);
    x->image = sketch_native_image_new(x->width, x->height);
    if (!x->image || !x->image->data) {
        sketch_native_image_free(x->image);
        x->image = nullptr;
        error("sketch_image: could not create image");
        return;
    }
    sketch_native_image_clearchar(x->image, 0, 0, 0, 255);
}

// Loads a picture and takes over its size, returning 0. The old buffer is freed only once the new
// one is complete, so on -1 the object keeps the image and size it had.
long image_read(t_sketch_image* x, t_symbol* name)
{
    if (!name)
        return -1;
    char filename[PATH_NAME_SIZE];
    snprintf(filename, sizeof(filename), "%s", name->name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(filename, &path, &type, nullptr, 0)) {
        error("sketch_image: can't find file %s", name->name);
        return -1;
    }
    bool temporary = false;
    if (path > 0) {
        short temppath = 0;
        char tempname[PATH_NAME_SIZE];
        if (path_copytotempfile(path, filename, &temppath, tempname)) {
            error("jgraphics_image_surface_create_from_file: unable to write temp file");
            return -1;
        }
        path = temppath;
        snprintf(filename, sizeof(filename), "%s", tempname);
        temporary = true;
    }
    char full[PATH_NAME_SIZE], native[PATH_NAME_SIZE];
    t_sketch_native_image* im = nullptr;
    // Both path calls return nonzero on failure. In that case im stays null and control still
    // reaches the deletion of the temporary copy, which filename and path now name.
    if (!path_topathname(path, filename, full) && !path_nameconform(full, native, 3, 3)) {
        juce::Image* picture = cocoa_utils_cgimage_from_file(native);
        im = sketch_native_image_newfromcgimage(picture);
        cocoa_utils_cgimage_release(picture);
    }
    if (temporary)
        path_deletefile(filename, path);
    if (!im || !im->data) {
        sketch_native_image_free(im);
        return -1;
    }
    sketch_native_image_free(x->image);
    x->image = im;
    x->width = im->width;
    x->height = im->height;
    return 0;
}

// Fills a new object from another one, chosen by class: a sketch or sketch_image is copied, a
// message painter's surface is converted, and any other class gives a black image of the current
// size and -1. A copied source's size replaces width and height.
long image_take(t_sketch_image* x, t_object* o)
{
    t_symbol* name = object_classname(o);
    if (name == sketch_words.sketch_image || name == sketch_words.sketch) {
        bool super = false, is_sketch = false;
        t_sketch_native_image* src = sketch_source_image(o, &super, &is_sketch);
        if (!src || !src->data) {
            image_rebuild(x);
            return -1;
        }
        // A supersampled source is averaged down to half its size. A one-pixel side would halve to
        // 0 and is raised to 1; the row bound in the loop then stops before rows the source lacks.
        x->width = std::max(1, super ? src->width / 2 : src->width);
        x->height = std::max(1, super ? src->height / 2 : src->height);
        image_rebuild(x);
        if (!x->image)
            return -1;
        t_sketch_native_image* d = x->image;
        for (int y = 0; y < d->height && y < (super ? src->height / 2 : src->height); y++) {
            unsigned char* out = d->data + (size_t)y * (size_t)d->rowstride;
            if (!is_sketch) {
                std::memcpy(out, src->data + (size_t)y * (size_t)src->rowstride,
                            (size_t)std::min(d->width, src->width) * 4);
                continue;
            }
            for (int px = 0; px < d->width; px++, out += 4) {
                if (super) {
                    // Each output pixel is the mean of two neighbours in row 2y and the two below
                    // them: values 10, 20, 30 and 41 add to 101 and give 25.
                    const unsigned char* a =
                        src->data + (size_t)(2 * y) * (size_t)src->rowstride + (size_t)px * 8;
                    const unsigned char* b = a + src->rowstride;
                    for (int c = 0; c < 3; c++)
                        out[c] = (unsigned char)((a[c] + a[c + 4] + b[c] + b[c + 4]) >> 2);
                } else {
                    std::memcpy(out, src->data + (size_t)y * (size_t)src->rowstride + (size_t)px * 4,
                                3);
                }
                out[3] = 255;
            }
        }
        return 0;
    }
    if (name == w.mgraphics || name == w.mgraphics_pattern) {
        auto* s = (t_jsurface*)object_method(o, w.get_surface_private);
        if (!s)
            return 0;
        const int sw = jgraphics_image_surface_get_width(s), sh = jgraphics_image_surface_get_height(s);
        int stride = 0, pixelstride = 0;
        unsigned char* p = sw > 0 && sh > 0
                               ? jgraphics_image_surface_lockpixels_readonly(s, 0, 0, sw, sh, &stride,
                                                                             &pixelstride)
                               : nullptr;
        // The loop below steps four bytes per pixel, so other layouts are not read; a lock that
        // did succeed must still be released.
        if (!p || pixelstride != 4) {
            if (p)
                jgraphics_image_surface_unlockpixels_readonly(s, p);
            return 0;
        }
        x->width = sw;
        x->height = sh;
        image_rebuild(x);
        if (x->image) {
            for (int y = 0; y < sh; y++) {
                const unsigned char* in = p + (size_t)y * (size_t)stride;
                unsigned char* out = x->image->data + (size_t)y * (size_t)x->image->rowstride;
                for (int px = 0; px < sw; px++, in += 4, out += 4) {
                    // Surface colours are premultiplied by alpha and the buffer's are not, so they
                    // are divided back with a fixed-point reciprocal: alpha 128 gives h = 512, and
                    // a stored 64 becomes 512 * 64 >> 8 = 128. Alpha 0 would divide by zero and
                    // 255 needs no change, so both are copied as they are.
                    const unsigned a = in[3];
                    if (a >= 1 && a <= 254) {
                        const unsigned h = 65536 / a;
                        for (int c = 0; c < 3; c++)
                            out[c] = (unsigned char)std::min(255u, (h * in[c]) >> 8);
                    } else {
                        std::memcpy(out, in, 3);
                    }
                    out[3] = (unsigned char)a;
                }
            }
        }
        jgraphics_image_surface_unlockpixels_readonly(s, p);
        return 0;
    }
    image_rebuild(x);
    return -1;
}

// Arguments are an optional file name or source object, then an optional width and height. A
// picture brings its own size, so with a file the numbers matter only when it can't be read: a
// missing file followed by 100 50 gives a black 100 x 50 image.
void* image_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (t_sketch_image*)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->sizecount = 2;
    x->width = x->height = 32;
    x->image = nullptr;
    x->surface = nullptr;
    if (ac <= 0 || !av) {
        image_rebuild(x);
        return x;
    }
    t_symbol* file = nullptr;
    t_object* source = nullptr;
    if (atom_gettype(av) == A_SYM) {
        file = atom_getsym(av);
        ac--;
        av++;
    } else if (atom_gettype(av) == A_OBJ) {
        source = (t_object*)atom_getobj(av);
        ac--;
        av++;
    }
    if (ac > 0) {
        x->width = clamp_side((long)atom_getlong(av));
        x->height = clamp_side(ac > 1 ? (long)atom_getlong(av + 1) : x->width);
    }
    if (source)
        image_take(x, source);
    else if (file) {
        if (image_read(x, file))
            image_rebuild(x);
    } else
        image_rebuild(x);
    return x;
}

void image_free(t_sketch_image* x)
{
    if (x->surface)
        jgraphics_surface_destroy(x->surface);
    x->surface = nullptr;
    sketch_native_image_free(x->image);
    x->image = nullptr;
}

// Setter of the size attribute. Setting a size, even the same one, goes through image_rebuild and
// so blanks the picture. One value gives a square, an empty list changes nothing, and 0 20 becomes
// 1 x 20.
t_kiv_err image_setsize(t_sketch_image* x, void*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    x->width = clamp_side((long)atom_getlong(av));
    x->height = clamp_side((long)atom_getlong(ac > 1 ? av + 1 : av));
    image_rebuild(x);
    return 0;
}

#define ARGS t_sketch_image *x, t_symbol *, long ac, t_atom *av

long image_read_message(ARGS) { return image_read(x, sketch_argsym(ac, av, 0)); }

void image_setpixel(ARGS)
{
    sketch_native_image_setpixelfloat(x->image, sketch_argcoord(ac, av, 0, 0),
                                      sketch_argcoord(ac, av, 1, 0), sketch_argfloat(ac, av, 2, 0.f),
                                      sketch_argfloat(ac, av, 3, 0.f), sketch_argfloat(ac, av, 4, 0.f),
                                      sketch_argfloat(ac, av, 5, 1.f));
}

// Answers red, green, blue and alpha as four floats through rv. A point outside the image, or no
// image, answers opaque black.
t_kiv_err image_getpixel(t_sketch_image* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    float c[4] = {0.f, 0.f, 0.f, 1.f};
    if (sketch_native_image_getpixelfloat(x->image, sketch_argcoord(ac, av, 0, 0),
                                          sketch_argcoord(ac, av, 1, 0), c, c + 1, c + 2, c + 3)) {
        c[0] = c[1] = c[2] = 0.f;
        c[3] = 1.f;
    }
    const double out[4] = {c[0], c[1], c[2], c[3]};
    return graphics_answer_floats(rv, 4, out);
}

void image_clear(ARGS)
{
    sketch_native_image_clearfloat(x->image, sketch_argfloat(ac, av, 0, 0.f),
                                   sketch_argfloat(ac, av, 1, 0.f), sketch_argfloat(ac, av, 2, 0.f),
                                   sketch_argfloat(ac, av, 3, 1.f));
}

// A missing channel name counts as red; an unknown one gives -1, which callers either test or pass
// on to a native call that refuses it.
long channel_arg(long ac, t_atom* av, long i)
{
    t_symbol* s = sketch_argsym(ac, av, i);
    return sketch_native_image_channel_sym2int(s ? s : w.red);
}

void image_clearchannel(ARGS)
{
    const long ch = channel_arg(ac, av, 0);
    if (ch >= 0)
        sketch_native_image_clearchannelfloat(x->image, ch, sketch_argfloat(ac, av, 1, 1.f));
}

void image_adjustchannel(ARGS)
{
    const long ch = channel_arg(ac, av, 0);
    if (ch >= 0)
        sketch_native_image_adjustchannel(x->image, ch, sketch_argfloat(ac, av, 1, 1.f),
                                          sketch_argfloat(ac, av, 2, 0.f));
}

// Sets each pixel's alpha from its distance to a key colour, leaving the colours alone. The
// arguments are the key's red, green and blue, a tolerance, the width of a fade, and the alpha
// inside the tolerance and beyond the fade.
void image_alphachroma(ARGS)
{
    t_sketch_native_image* im = x->image;
    if (!im || !im->data)
        return;
    auto lim = [](float v) { return !(v > 0.f) ? 0.f : std::min(v, 1.f); };
    const long kr = (long)(lim(sketch_argfloat(ac, av, 0, 0.f)) * 255.f);
    const long kg = (long)(lim(sketch_argfloat(ac, av, 1, 0.f)) * 255.f);
    const long kb = (long)(lim(sketch_argfloat(ac, av, 2, 0.f)) * 255.f);
    // Distances never pass 765, so larger tolerances act alike.
    const long A = std::clamp(sketch_trunc((double)sketch_argfloat(ac, av, 3, 0.f) * 256.), 0L, 4096L);
    const long B = std::clamp(sketch_trunc((double)sketch_argfloat(ac, av, 4, 0.f) * 256.), 0L, 4096L);
    const long nearv = (long)(lim(sketch_argfloat(ac, av, 5, 0.f)) * 255.f);
    const long farv = (long)(lim(sketch_argfloat(ac, av, 6, 1.f)) * 255.f);
    for (int y = 0; y < im->height; y++) {
        unsigned char* p = im->data + (size_t)y * (size_t)im->rowstride;
        for (int px = 0; px < im->width; px++, p += 4) {
            const long d = std::labs(p[2] - kr) + std::labs(p[1] - kg) + std::labs(p[0] - kb);
            long a;
            // Between A and A + B alpha runs linearly from nearv to farv. With A = 64, B = 128,
            // nearv = 0 and farv = 255, distance 96 gives 32 * 256 / 128 = 64, then 64 * 255 / 256
            // = 63. With B = 0 the first two cases cover every distance, so the division is not
            // reached.
            if (d <= A)
                a = nearv;
            else if (d >= A + B)
                a = farv;
            else
                a = nearv + ((d - A) * 256 / B) * (farv - nearv) / 256;
            p[3] = (unsigned char)std::clamp(a, 0L, 255L);
        }
    }
}

// Serves both copypixels and blendpixels, told apart by the message name. Blendpixels takes an
// opacity right after the source object, which moves the remaining arguments along by one.
void image_copy(t_sketch_image* x, t_symbol* s, long ac, t_atom* av)
{
    if (ac < 1 || !av || atom_gettype(av) != A_OBJ || !x->image)
        return;
    const bool blend = s == w.blendpixels;
    bool super = false, is_sketch = false;
    t_sketch_native_image* src = sketch_source_image((t_object*)atom_getobj(av), &super, &is_sketch);
    if (!src)
        return;
    const float opacity = blend ? sketch_argfloat(ac, av, 1, 1.f) : 1.f;
    const long first = blend ? 2 : 1;
    // In order: destination x and y, source x and y, width and height. Missing values are 0, and
    // the native call reads a size of 0 as the whole source, so copypixels with a source and 10 20
    // places all of it at 10, 20.
    long v[6];
    for (long i = 0; i < 6; i++)
        v[i] = sketch_argcoord(ac, av, first + i, 0);
    long flags = 0;
    if (is_sketch) {
        flags |= SKETCH_COPY_SRC_SKETCH;
        if (super)
            flags |= SKETCH_COPY_SRC_HALVED;
    }
    if (blend)
        flags |= SKETCH_COPY_BLEND;
    sketch_native_image_copypixels(x->image, src, flags, v[0], v[1], v[4], opacity, v[5], v[2], v[3],
                                   v[4], v[5]);
}

// Copies or blends one channel from another sketch_image; a sketch is refused. After the source
// come an opacity for blendchannel only, the source channel, the destination channel and an invert
// flag. The native call answers -1 for an unknown channel name or a source without pixels.
long image_copychannel(t_sketch_image* x, t_symbol* s, long ac, t_atom* av)
{
    if (ac < 1 || !av || atom_gettype(av) != A_OBJ)
        return -1;
    auto* o = (t_object*)atom_getobj(av);
    if (!o || object_classname(o) != sketch_words.sketch_image)
        return -1;
    auto* other = (t_sketch_native_image*)object_method(o, sketch_words.getnative);
    const bool blend = s == w.blendchannel;
    const long first = blend ? 2 : 1;
    const float opacity = blend ? sketch_argfloat(ac, av, 1, 1.f) : 1.f;
    const long srcch = channel_arg(ac, av, first), dstch = channel_arg(ac, av, first + 1);
    long flags = blend ? SKETCH_CHANNEL_BLEND : 0;
    if (sketch_arglong(ac, av, first + 2, 0))
        flags |= SKETCH_CHANNEL_INVERT;
    return sketch_native_image_copychannel(x->image, other, flags, dstch, srcch, opacity);
}

void image_flip(ARGS)
{
    sketch_native_image_flip(x->image, sketch_arglong(ac, av, 0, 1), sketch_arglong(ac, av, 1, 1));
}

void image_swapxy(ARGS)
{
    (void)ac;
    (void)av;
    if (!x->image)
        return;
    // Rows become columns, so the new buffer has the sides exchanged. The old one is read during
    // the transposition and freed after it; if the allocation fails the image stays as it was.
    t_sketch_native_image* t = sketch_native_image_new(x->height, x->width);
    if (!t || !t->data) {
        sketch_native_image_free(t);
        return;
    }
    sketch_native_image_swapxy(t, x->image);
    sketch_native_image_free(x->image);
    x->image = t;
    std::swap(x->width, x->height);
}

// A view for the scaler that borrows im's pixels: im must have data and must outlive the result.
t_bitwrap bitwrap_of(t_sketch_native_image* im)
{
    t_bitwrap b = {};
    b.data = im->data;
    b.width = im->width;
    b.height = im->height;
    b.rowbytes = im->rowstride;
    b.planecount = 4;
    b.bitdepth = 8;
    return b;
}

// Resamples the image into a new buffer with sides from 4 to 16384. One number gives a square, so
// 2 alone becomes 4 x 4. Size and pixels change only after the new buffer exists.
void image_scale(ARGS)
{
    if (ac < 1 || !av)
        return;
    const long nw = std::max(4L, clamp_side(sketch_arglong(ac, av, 0, 4)));
    const long nh = std::max(4L, clamp_side(sketch_arglong(ac, av, 1, nw)));
    t_sketch_native_image* t = sketch_native_image_new(nw, nh);
    if (!t || !t->data) {
        sketch_native_image_free(t);
        return;
    }
    x->width = nw;
    x->height = nh;
    if (x->image && x->image->data) {
        t_bitwrap src = bitwrap_of(x->image), dst = bitwrap_of(t);
        if (bitwrap_interp(&src, &dst, bitwrap_filter_default(&src, &dst), 0.))
            sketch_native_image_clearchar(t, 0, 0, 0, 255);
    } else {
        sketch_native_image_clearchar(t, 0, 0, 0, 255);
    }
    sketch_native_image_free(x->image);
    x->image = t;
}

typedef void* (*brx_findregistered_fn)(t_symbol*);
// Variadic arguments are not converted to the callee's types, so calls through this type pass
// pointer-sized values; this is why the lock flag is cast to void*.
typedef void* (*brx_method_fn)(void*, t_symbol*, ...);

void* find_matrix(t_symbol* name)
{
    if (!name || !obex_brx_init())
        return nullptr;
    return ((brx_findregistered_fn)g_obex_brx.object_findregistered)(name);
}

// The copy loops move four one-byte planes per pixel and use the first two dimensions, so any
// other matrix is refused.
bool matrix_usable(const t_matrix_info& info, const void* data)
{
    return data && info.type == w.char_ && info.planecount == 4 && info.dimcount >= 2;
}

// Copies a named matrix into the image, which takes its size. A matrix that is unusable or has a
// side outside 1 to 16384 leaves the image as it was and gives -1.
long image_fromnamedmatrix(ARGS)
{
    void* m = find_matrix(sketch_argsym(ac, av, 0));
    if (!m)
        return -1;
    auto call = (brx_method_fn)g_obex_brx.object_method;
    // The lock call returns the earlier state, which is handed back at the end. Every path after
    // this point runs through that last call, so nothing in between may return early.
    void* was = call(m, w.lock, (void*)1);
    t_matrix_info info = {};
    unsigned char* data = nullptr;
    call(m, w.getinfo, &info);
    call(m, w.getdata, &data);
    long err = -1;
    if (matrix_usable(info, data) && info.dim[0] > 0 && info.dim[1] > 0 &&
        info.dim[0] <= kImageMaxSide && info.dim[1] <= kImageMaxSide) {
        x->width = info.dim[0];
        x->height = info.dim[1];
        image_rebuild(x);
        if (x->image) {
            for (long y = 0; y < x->height; y++) {
                const unsigned char* in = data + (size_t)y * (size_t)info.dimstride[1];
                unsigned char* out = x->image->data + (size_t)y * (size_t)x->image->rowstride;
                for (long px = 0; px < x->width; px++, in += 4, out += 4) {
                    // The matrix stores alpha, red, green, blue and the buffer blue, green, red,
                    // alpha, so the four bytes are reversed.
                    out[3] = in[0];
                    out[2] = in[1];
                    out[1] = in[2];
                    out[0] = in[3];
                }
            }
            err = 0;
        }
    }
    call(m, w.lock, was);
    return err;
}

// Asks the named matrix to take the image's size, then copies the pixels out. The plane count is
// passed back as the matrix reported it, and matrix_usable then requires it to be four.
long image_tonamedmatrix(ARGS)
{
    void* m = find_matrix(sketch_argsym(ac, av, 0));
    if (!m || !x->image)
        return -1;
    auto call = (brx_method_fn)g_obex_brx.object_method;
    t_matrix_info info = {};
    call(m, w.getinfo, &info);
    info.dimcount = 2;
    info.dim[0] = x->image->width;
    info.dim[1] = x->image->height;
    info.type = w.char_;
    call(m, w.setinfo, &info);
    void* was = call(m, w.lock, (void*)1);
    unsigned char* data = nullptr;
    // Read again because the matrix may not have taken the requested size, and the row stride used
    // below is its own.
    call(m, w.getinfo, &info);
    call(m, w.getdata, &data);
    long err = -1;
    if (matrix_usable(info, data) && info.dim[0] >= x->image->width &&
        info.dim[1] >= x->image->height) {
        for (long y = 0; y < x->image->height; y++) {
            unsigned char* out = data + (size_t)y * (size_t)info.dimstride[1];
            const unsigned char* in = x->image->data + (size_t)y * (size_t)x->image->rowstride;
            for (long px = 0; px < x->image->width; px++, in += 4, out += 4) {
                out[0] = in[3];
                out[1] = in[2];
                out[2] = in[1];
                out[3] = in[0];
            }
        }
        err = 0;
    }
    call(m, w.lock, was);
    return err;
}

#undef ARGS

// The object still owns the result, and read, scale, swapxy or a rebuild frees it, so callers use
// it at once and do not keep it.
t_sketch_native_image* image_getnative(t_sketch_image* x) { return x->image; }

void free_copy(void* p) { sysmem_freeptr(p); }

t_jsurface* image_get_image_surface(t_sketch_image* x)
{
    if (x->surface || !x->image || !x->image->data)
        return x->surface;
    t_sketch_native_image* im = x->image;
    const size_t bytes = (size_t)im->rowstride * (size_t)im->height;
    // The surface needs memory of its own, since its colours are multiplied by alpha while the
    // buffer's must stay as they are. A colour of 200 at alpha 128 is stored as 200 * 128 >> 8 =
    // 100.
    auto* copy = (unsigned char*)sysmem_newptr((unsigned long)bytes);
    if (!copy)
        return nullptr;
    for (int y = 0; y < im->height; y++) {
        const unsigned char* in = im->data + (size_t)y * (size_t)im->rowstride;
        unsigned char* out = copy + (size_t)y * (size_t)im->rowstride;
        for (int px = 0; px < im->width; px++, in += 4, out += 4) {
            for (int c = 0; c < 3; c++)
                out[c] = (unsigned char)((in[c] * in[3]) >> 8);
            out[3] = in[3];
        }
    }
    x->surface = jgraphics_image_surface_create_for_data(copy, JGRAPHICS_FORMAT_ARGB32, im->width,
                                                         im->height, im->rowstride, free_copy, copy);
    // No surface took over the copy, so free_copy will not run for it and the memory is released
    // here.
    if (!x->surface)
        sysmem_freeptr(copy);
    return x->surface;
}

}  // namespace

// Registers the class, at most once. It needs sketch_words.nobox to be set already. If class_new
// fails, s_class stays null and a later call tries again.
void sketch_image_init(void)
{
    if (s_class)
        return;
    w.mgraphics = gensym("mgraphics");
    w.mgraphics_pattern = gensym("mgraphics_pattern");
    w.get_surface_private = gensym("get_surface_private");
    w.blendpixels = gensym("blendpixels");
    w.blendchannel = gensym("blendchannel");
    w.red = gensym("red");
    w.lock = gensym("lock");
    w.getinfo = gensym("getinfo");
    w.setinfo = gensym("setinfo");
    w.getdata = gensym("getdata");
    w.char_ = gensym("char");
    gensym("green");
    gensym("blue");
    gensym("alpha");
    t_class* c = class_new("sketch_image", (method)image_new, (method)image_free,
                           (long)sizeof(t_sketch_image), nullptr, A_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(t_sketch_image, obex));
    const struct {
        const char* name;
        method fn;
    } whole[] = {
        {"read", (method)image_read_message},
        {"setpixel", (method)image_setpixel},
        {"clear", (method)image_clear},
        {"clearchannel", (method)image_clearchannel},
        {"adjustchannel", (method)image_adjustchannel},
        {"alphachroma", (method)image_alphachroma},
        {"copypixels", (method)image_copy},
        {"blendpixels", (method)image_copy},
        {"copychannel", (method)image_copychannel},
        {"blendchannel", (method)image_copychannel},
        {"flip", (method)image_flip},
        {"swapxy", (method)image_swapxy},
        {"scale", (method)image_scale},
        {"fromnamedmatrix", (method)image_fromnamedmatrix},
        {"tonamedmatrix", (method)image_tonamedmatrix},
    };
    for (const auto& m : whole)
        class_addmethod(c, m.fn, m.name, A_GIMME, 0);
    class_addmethod(c, (method)image_getpixel, "getpixel", A_GIMMEBACK, 0);
    class_addmethod(c, (method)image_getnative, "getnative", A_CANT, 0);
    class_addmethod(c, (method)image_get_image_surface, "get_image_surface", A_CANT, 0);
    class_addattr(c, attr_offset_array_new("size", gensym("long"), 2, 0, nullptr,
                                           (method)image_setsize, offsetof(t_sketch_image, sizecount),
                                           offsetof(t_sketch_image, width)));
    class_register(sketch_words.nobox, c);
    s_class = c;
}
