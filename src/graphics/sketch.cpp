// sketch.cpp: the sketch object: an offscreen GL picture drawn by messages.
// Its record, attributes and rebuilding, the default set-ups, coordinate
// conversions, pixel access and copies, and GL error reports; the drawing
// vocabulary is in the sketch_shapes, sketch_glcommands and sketch_strokes
// files.

// glWindowPos is GL 1.4, declared only with the extension prototypes.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glu.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "graphics/sketch_internal.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/message_text.h"
#include "kiv/object_attributes.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "platform/offscreen_gl.h"

// Keeps one picture in two places, a memory image and the GL context that draws into it, and
// tracks which copy is newer. gl_ahead means GL has drawing that may not have reached memory;
// mem_ahead means the CPU wrote pixels that GL has not been given. GL drawing goes through
// sketch_enforce, which uploads pending CPU writes first; code that touches pixels directly calls
// sketch_finish_gl before and sketch_cpu_wrote after. Changes to size, depth buffer, quality or
// supersampling go through sketch_rebuild, which discards everything the sketch owns and starts
// again from a cleared picture. sketch_init must run before the first sketch is made, because it
// fills the shared symbols and creates the class.
t_sketch_words sketch_words;
t_class* sketch_class = nullptr;

namespace {

const long kSketchMinSide = 8, kSketchMaxSide = 2048;

// Brings a side into 8 to 2048: 0 becomes 8 and 5000 becomes 2048. The lower limit also keeps
// height from being zero where sketch_setup divides by it.
long clamp_side(long v) { return std::clamp(v, kSketchMinSide, kSketchMaxSide); }

// Used both by rebuilding and by the final free, so each pointer and flag is reset after release
// and a second call finds nothing left to do.
void sketch_free_owned(t_sketch* x)
{
    if (x->stroke) {
        object_free(x->stroke);
        x->stroke = nullptr;
    }
    // A texture name belongs to its GL context, so it is deleted while that context still exists
    // and is current. With no context there is nothing to delete and the fields are just cleared.
    if (x->texmade) {
        t_sketch_context* saved = sketch_getcontext_sys();
        if (x->context) {
            sketch_setcontext_sys(x->context);
            glDeleteTextures(1, &x->texname);
            sketch_gl_report_error("glDeleteTextures");
            if (saved != x->context)
                sketch_setcontext_sys(saved);
        }
        x->texmade = 0;
        x->texname = 0;
        x->texwidth = x->texheight = 0;
    }
    if (x->texbuf) {
        sysmem_freeptr(x->texbuf);
        x->texbuf = nullptr;
    }
    if (x->textg) {
        jgraphics_destroy(x->textg);
        x->textg = nullptr;
    }
    if (x->texts) {
        jgraphics_surface_destroy(x->texts);
        x->texts = nullptr;
    }
    // The context was created on x->image, so it goes before the image it draws into.
    if (x->context) {
        sketch_destroy_context(x->context);
        x->context = nullptr;
    }
    if (x->image) {
        sketch_native_image_free(x->image);
        x->image = nullptr;
    }
    // An open begin and the ahead flags described the context and image just released; kept, they
    // would make the next context skip or repeat an upload.
    x->beginopen = 0;
    x->gl_ahead = x->mem_ahead = 0;
}

// Puts the context into a known state for a mode: 1 is perspective, 2 is orthographic with depth
// and lighting, and anything else is flat 2D. It also clears the picture, and it leaves this
// sketch's context current instead of restoring the previous one.
void sketch_setup(t_sketch* x, long mode)
{
    if (!x->context)
        return;
    sketch_setcontext_sys(x->context);
    const double aspect = (double)x->width / (double)x->height;
    // A supersampled buffer has two pixels per sketch pixel in each direction, so points and lines
    // start at size 2 to look one pixel wide.
    const float unit = sketch_supersampled(x) ? 2.f : 1.f;
    const bool three = mode == 1 || mode == 2;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    sketch_gl_report_error("sketch poly_mode");
    glPointSize(unit);
    glLineWidth(unit);
    sketch_gl_report_error("pointsize/linewidth");
    if (three)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    sketch_gl_report_error("depthtest");
    glDisable(GL_FOG);
    sketch_gl_report_error("fog");
    // The parameters apply to whichever texture is bound at this moment. Texturing is switched off
    // again below, so plain shapes are not textured.
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glDisable(GL_TEXTURE_2D);
    sketch_gl_report_error("texture");
    glColor4fv(x->color);
    glShadeModel(GL_SMOOTH);
    if (three) {
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
        // With lighting on, glColor alone does not set the surface colour, so the current colour
        // is also given to the material.
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, x->color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, x->color);
    } else {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_NORMALIZE);
    }
    sketch_gl_report_error("lighting/shading");
    // The vertical range is -1 to 1 and the horizontal one follows the aspect: a 64 by 32 sketch
    // has aspect 2 and shows x from -2 to 2. The perspective view nearly agrees at z = 0, since
    // from distance 2 a 53 degree angle covers 2 * tan(26.5), about 1, on either side of the
    // centre.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (mode == 1)
        gluPerspective(53., aspect, 0.1, 100.);
    else
        glOrtho(-aspect, aspect, -1., 1., -1., 100.);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The eye sits at z = 2 looking at the origin. With the orthographic near and far of -1 and
    // 100, world z from 3 down to -98 is visible.
    gluLookAt(0., 0., 2., 0., 0., 0., 0., 1., 0.);
    sketch_gl_report_error("camera/view/lookat");
    glClearColor(1.f, 1.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Whatever the memory held, GL's cleared buffer is the picture now.
    x->mem_ahead = 0;
    // The clear has only been issued to GL, so memory must not be read until sketch_finish_gl has
    // run.
    x->gl_ahead = 1;
}

// Frees first, then makes the image, the context on it and the default state, in that order since
// each needs the one before. The drawing, stroke, texture and text surface are all lost. If no
// context can be made the sketch lives on without one, and the calls that need it test for null.
void sketch_rebuild(t_sketch* x)
{
    sketch_free_owned(x);
    // Doubling each side gives four stored pixels for each sketch pixel: 100 by 50 allocates 200
    // by 100. x->width and x->height keep the undoubled size.
    const long scale = sketch_supersampled(x) ? 2 : 1;
    x->image = sketch_native_image_new(x->width * scale, x->height * scale);
    if (!x->image || !x->image->data)
        error("sketch: could not create offscreen");
    x->context = sketch_create_context(x->image, (x->depthbuffer ? 1 : 0) | (x->quality > 0 ? 2 : 0));
    if (!x->context) {
        error("sketch: could not create context");
        return;
    }
    sketch_setup(x, x->defaultmode);
}

// ---- attributes ----

t_kiv_err sketch_setsize(t_sketch* x, void*, long ac, t_atom* av)
{
    // An empty list leaves the size and the picture untouched.
    if (ac < 1 || !av)
        return 0;
    // Creation's limits hold here too: the setter is the same buffer's size.
    x->width = clamp_side((long)atom_getlong(av));
    // One number makes a square: 100 gives 100 by 100. Creation differs, where a missing second
    // number means 32.
    x->height = clamp_side((long)atom_getlong(ac > 1 ? av + 1 : av));
    sketch_rebuild(x);
    return 0;
}

// Answers whether supersampling is in effect, not the stored wish: fsaa 1 with nofsaa set reads
// back as 0.
t_kiv_err sketch_getfsaa(t_sketch* x, void*, long* ac, t_atom** av)
{
    if (t_kiv_err err = atom_alloc_array(1, ac, av, nullptr))
        return err;
    atom_setlong(*av, sketch_supersampled(x) ? 1 : 0);
    return 0;
}

t_kiv_err sketch_setfsaa(t_sketch* x, void*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    // The wish is stored even while nofsaa overrides it. The buffer size does not change in that
    // case, so the picture is spared a rebuild; clearing nofsaa later rebuilds with the stored
    // value.
    x->fsaa = atom_getlong(av) ? 1 : 0;
    if (!x->nofsaa)
        sketch_rebuild(x);
    return 0;
}

// Shared by the on/off attributes that are fixed when the context is created. Any nonzero number
// is stored as 1, and the sketch is rebuilt even if the value did not change.
t_kiv_err sketch_setflag(t_sketch* x, long* field, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    *field = atom_getlong(av) ? 1 : 0;
    sketch_rebuild(x);
    return 0;
}

t_kiv_err sketch_setdepthbuffer(t_sketch* x, void*, long ac, t_atom* av)
{
    return sketch_setflag(x, &x->depthbuffer, ac, av);
}

t_kiv_err sketch_setquality(t_sketch* x, void*, long ac, t_atom* av)
{
    return sketch_setflag(x, &x->quality, ac, av);
}

t_kiv_err sketch_setdefaultmode(t_sketch* x, void*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    // Stored unchecked; sketch_setup treats any number other than 1 or 2 as 2D.
    x->defaultmode = (long)atom_getlong(av);
    sketch_rebuild(x);
    return 0;
}

// ---- messages ----

void sketch_default2d(t_sketch* x, t_symbol*, long, t_atom*)
{
    // Remembering the mode makes a later rebuild come back in the same set-up. The same holds for
    // the two 3D messages below, and all three erase the picture through sketch_setup.
    x->defaultmode = 0;
    sketch_enforce(x);
    sketch_setup(x, 0);
}

void sketch_default3d(t_sketch* x, t_symbol*, long, t_atom*)
{
    x->defaultmode = 1;
    sketch_enforce(x);
    sketch_setup(x, 1);
}

void sketch_ortho3d(t_sketch* x, t_symbol*, long, t_atom*)
{
    x->defaultmode = 2;
    sketch_enforce(x);
    sketch_setup(x, 2);
}

// Leaves this sketch's context current after returning, unlike the borrow and restore pairs used
// elsewhere.
void sketch_setcontext(t_sketch* x, t_symbol*, long, t_atom*) { sketch_setcontext_sys(x->context); }

void sketch_restorecontext(t_sketch*, t_symbol*, long, t_atom*) {}

t_kiv_err sketch_worldtoscreen(t_sketch* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    const double in[3] = {sketch_argfloat(ac, av, 0, 0.f), sketch_argfloat(ac, av, 1, 0.f),
                          sketch_argfloat(ac, av, 2, 0.f)};
    double out[3];
    // The conversion zeroes out before it can fail, so the answer is three zeros along with the
    // error, not leftover values.
    const long err = sketch_world_to_screen(x, in, out);
    graphics_answer_floats(rv, 3, out);
    return err;
}

t_kiv_err sketch_screentoworld(t_sketch* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    const double origin[3] = {0., 0., 0.};
    double screen[3];
    // Missing coordinates default to where the world origin appears on screen. Given only x and y,
    // the depth is therefore the origin's, and the answer lies at that depth.
    sketch_world_to_screen(x, origin, screen);
    for (long i = 0; i < 3; i++)
        if (i < ac && av)
            screen[i] = atom_getfloat(av + i);
    double out[3];
    const long err = sketch_screen_to_world(x, screen, out);
    graphics_answer_floats(rv, 3, out);
    return err;
}

t_kiv_err sketch_depthatpixel(t_sketch* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    // Converting an out-of-range double to GLint is undefined, so the range is cut first. Doubled,
    // 1e9 is 2e9, which still fits below 2147483647.
    double px = std::clamp((double)sketch_argfloat(ac, av, 0, 0.f), -1e9, 1e9);
    double py = std::clamp((double)sketch_argfloat(ac, av, 1, 0.f), -1e9, 1e9);
    GLfloat depth = 0.f;
    if (x->context) {
        t_sketch_context* saved = sketch_borrow(x);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        if (sketch_supersampled(x)) {
            px *= 2.;
            py *= 2.;
        }
        const double row = viewport[3] - py;
        glReadPixels((GLint)px, (GLint)row, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        sketch_restore(saved);
    }
    // Without a context the answer is 0.
    if (rv)
        atom_setfloat(rv, depth);
    return 0;
}

t_kiv_err sketch_getpixel(t_sketch* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    const long px = sketch_argcoord(ac, av, 0, 0), py = sketch_argcoord(ac, av, 1, 0);
    // The answer for a pixel outside the image, or a sketch without one, is opaque black.
    double out[4] = {0., 0., 0., 1.};
    // Memory must hold GL's latest drawing before pixels are read from it.
    sketch_finish_gl(x);
    float r, g, b, a;
    if (sketch_supersampled(x)) {
        double sum[4] = {0., 0., 0., 0.};
        bool inside = true;
        for (long k = 0; k < 4 && inside; k++) {
            // Averages the 2 by 2 block behind one sketch pixel: (3, 5) reads (6, 10), (7, 10),
            // (6, 11) and (7, 11). A nonzero return means the pixel could not be read, which ends
            // the loop and drops the sum.
            if (sketch_native_image_getpixelfloat(x->image, 2 * px + (k & 1), 2 * py + (k >> 1), &r,
                                                  &g, &b, &a))
                inside = false;
            sum[0] += r;
            sum[1] += g;
            sum[2] += b;
            sum[3] += a;
        }
        if (inside)
            for (int c = 0; c < 4; c++)
                out[c] = sum[c] * 0.25;
    } else if (!sketch_native_image_getpixelfloat(x->image, px, py, &r, &g, &b, &a)) {
        out[0] = r;
        out[1] = g;
        out[2] = b;
        out[3] = a;
    }
    return graphics_answer_floats(rv, 4, out);
}

void sketch_setpixel(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    const long px = sketch_argcoord(ac, av, 0, 0), py = sketch_argcoord(ac, av, 1, 0);
    // Missing colours are 0 but missing alpha is 1, so a pixel given by position alone becomes
    // opaque black.
    const float r = sketch_argfloat(ac, av, 2, 0.f), g = sketch_argfloat(ac, av, 3, 0.f),
                b = sketch_argfloat(ac, av, 4, 0.f), a = sketch_argfloat(ac, av, 5, 1.f);
    if (!x->image || !x->image->data)
        return;
    // GL's drawing must reach memory before the write. The later upload replaces the whole GL
    // picture, so drawing not yet in memory would be lost.
    sketch_finish_gl(x);
    if (sketch_supersampled(x)) {
        // Fills all four stored pixels, so sketch_getpixel's average gives the same colour back.
        for (long k = 0; k < 4; k++)
            sketch_native_image_setpixelfloat(x->image, 2 * px + (k & 1), 2 * py + (k >> 1), r, g, b,
                                              a);
    } else {
        sketch_native_image_setpixelfloat(x->image, px, py, r, g, b, a);
    }
    sketch_cpu_wrote(x);
}

void sketch_copypixels(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    // The first argument must be the source object; six numbers follow it, with missing ones taken
    // as 0 and the last two being the width and height.
    if (ac < 1 || !av || atom_gettype(av) != A_OBJ)
        return;
    bool src_super = false, src_sketch = false;
    t_sketch_native_image* src = sketch_source_image((t_object*)atom_getobj(av), &src_super,
                                                     &src_sketch);
    if (!src || !x->image)
        return;
    long v[6];
    for (long i = 0; i < 6; i++)
        v[i] = sketch_argcoord(ac, av, i + 1, 0);
    GLboolean blend = GL_FALSE;
    GLfloat color[4] = {0.f, 0.f, 0.f, 1.f};
    // Blending and the current alpha are read from the destination's context, so that context is
    // current until the copy is done. Without one the copy runs unblended with alpha 1.
    t_sketch_context* saved = sketch_borrow(x);
    if (x->context) {
        blend = glIsEnabled(GL_BLEND);
        glGetFloatv(GL_CURRENT_COLOR, color);
    }
    const bool dst_super = sketch_supersampled(x);
    long flags = 0;
    // Coordinates arrive in sketch pixels and are matched to the stored sizes. A source that is
    // not a sketch is never doubled, so only the destination can need scaling.
    if (!src_sketch) {
        if (dst_super)
            flags |= SKETCH_COPY_DST_DOUBLED;
        if (blend)
            flags |= SKETCH_COPY_BLEND;
    } else {
        if (src_super && !dst_super)
            flags |= SKETCH_COPY_SRC_HALVED;
        else if (!src_super && dst_super)
            flags |= SKETCH_COPY_DST_DOUBLED;
        else if (src_super && dst_super)
            for (long& value : v)
                value *= 2;
        if (blend)
            flags |= SKETCH_COPY_BLEND | SKETCH_COPY_SRC_SKETCH;
    }
    sketch_finish_gl(x);
    // copy: destination (dx, dy), source (sx, sy), size (width, height)
    sketch_native_image_copypixels(x->image, src, flags, v[0], v[1], v[4], color[3], v[5], v[2],
                                   v[3], v[4], v[5]);
    sketch_cpu_wrote(x);
    sketch_restore(saved);
}

// Closes any open begin before finishing, so the returned image is complete. sketch_getnative and
// its companions leave an open begin alone and then return memory without the shapes still being
// drawn.
juce::Image* sketch_getoffscreen(t_sketch* x)
{
    if (x->context) {
        t_sketch_context* saved = sketch_borrow(x);
        sketch_end_drawing(x, true);
        sketch_restore(saved);
    }
    return x->image ? x->image->platform : nullptr;
}

// The sketch keeps ownership. Any rebuild frees this image, so callers must fetch the pointer,
// data and row size again after a change of size or other rebuilding attribute.
t_sketch_native_image* sketch_getnative(t_sketch* x)
{
    sketch_finish_gl(x);
    return x->image;
}

unsigned char* sketch_getnativedata(t_sketch* x)
{
    sketch_finish_gl(x);
    return x->image ? x->image->data : nullptr;
}

long sketch_getnativerowbytes(t_sketch* x)
{
    sketch_finish_gl(x);
    return x->image ? x->image->rowstride : 0;
}

// Overrides fsaa without altering it. Setting the same value again keeps the picture; a real
// change rebuilds.
void sketch_nofsaa(t_sketch* x, long v)
{
    const long was = x->nofsaa;
    x->nofsaa = v ? 1 : 0;
    if (x->nofsaa != was)
        sketch_rebuild(x);
}

void* sketch_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (t_sketch*)object_alloc(sketch_class);
    if (!x)
        return nullptr;
    x->sizecount = 2;
    // Each side defaults to 32 on its own, so a single 100 makes a 100 by 32 sketch.
    x->width = clamp_side(ac > 0 && av ? (long)atom_getlong(av) : 32);
    x->height = clamp_side(ac > 1 && av ? (long)atom_getlong(av + 1) : 32);
    x->depthbuffer = 1;
    x->quality = 0;
    x->fsaa = 1;
    x->nofsaa = 0;
    x->defaultmode = 0;
    x->color[0] = x->color[1] = x->color[2] = 0.f;
    x->color[3] = 1.f;
    for (int i = 0; i < 3; i++)
        x->pen[i] = x->orient[i] = 0.f;
    for (long& s : x->slices)
        s = 40;
    x->prim = GL_QUAD_STRIP;
    x->colormaterial = 1;
    x->autonormals = 1;
    x->beginopen = 0;
    x->fontname = sketch_words.geneva;
    x->fontsize = 9.f;
    x->halign = sketch_words.left;
    x->valign = sketch_words.bottom;
    // sketch_rebuild starts by releasing what the sketch owns, so these flags and pointers must be
    // cleared before it is called.
    x->texmade = 0;
    x->texname = 0;
    x->texwidth = x->texheight = 0;
    x->texbuf = nullptr;
    x->stroke = nullptr;
    x->textg = nullptr;
    x->texts = nullptr;
    x->image = nullptr;
    x->context = nullptr;
    x->gl_ahead = x->mem_ahead = 0;
    sketch_rebuild(x);
    // The object is returned even when its image or context could not be made; the failure is only
    // posted as an error.
    return x;
}

void sketch_free(t_sketch* x) { sketch_free_owned(x); }

// Draws the image into GL's colour buffer, rows flipped (the image's row 0
// is the top), with nothing between the pixels and the buffer.
void sketch_upload(t_sketch* x)
{
    t_sketch_native_image* im = x->image;
    if (!im || !im->data)
        return;
    // Saves the state changed below, including the raster position and pixel zoom, so an upload in
    // the middle of a drawing sequence leaves the user's settings as they were.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT | GL_CURRENT_BIT |
                 GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_SCISSOR_BIT | GL_FOG_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    const GLenum off[] = {GL_BLEND,          GL_DEPTH_TEST, GL_ALPHA_TEST,  GL_STENCIL_TEST,
                          GL_SCISSOR_TEST,   GL_FOG,        GL_TEXTURE_1D,  GL_TEXTURE_2D,
                          GL_COLOR_LOGIC_OP, GL_DITHER,     GL_LIGHTING,    GL_INDEX_LOGIC_OP};
    for (GLenum e : off)
        glDisable(e);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Row length is counted in pixels of 4 bytes, so any padding at the end of a row is skipped
    // correctly.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, im->rowstride / 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // A zoom of -1 draws rows downward, so starting at the top edge puts image row 0 at the top.
    // glWindowPos ignores the matrices and is not clipped, whereas glRasterPos at that edge could
    // be rejected and nothing drawn.
    glPixelZoom(1.f, -1.f);
    glWindowPos2i(0, im->height);
    glDrawPixels(im->width, im->height, GL_BGRA, GL_UNSIGNED_BYTE, im->data);
    glPopClientAttrib();
    glPopAttrib();
}

}  // namespace

// The one test for doubled storage. The image size, drawing units and coordinate conversions all
// rely on it, so a change in its result must be followed by a rebuild.
bool sketch_supersampled(const t_sketch* x) { return x->fsaa && !x->nofsaa; }

// Called before GL drawing: makes the context current, brings in CPU writes and marks GL as ahead.
// Callers must still check x->context, since this returns normally without one.
void sketch_enforce(t_sketch* x)
{
    if (sketch_getcontext_sys() != x->context)
        sketch_setcontext_sys(x->context);
    if (!x->context) {
        // A sketch without a context must not draw into whichever sketch's
        // context the platform still has current.
        sketch_nsglClearCurrentContext();
        return;
    }
    // glDrawPixels is not allowed between glBegin and glEnd, so the upload waits with mem_ahead
    // still set until sketch_end_drawing closes the begin.
    if (x->mem_ahead && !x->beginopen) {
        sketch_upload(x);
        x->mem_ahead = 0;
    }
    // Set ahead of time, on the assumption that the caller is about to draw.
    x->gl_ahead = 1;
}

void sketch_end_drawing(t_sketch* x, bool finish)
{
    sketch_enforce(x);
    if (!x->context)
        return;
    if (x->beginopen) {
        glEnd();
        x->beginopen = 0;
        // CPU writes made while the begin was open go in before GL is read.
        if (x->mem_ahead) {
            sketch_upload(x);
            x->mem_ahead = 0;
        }
    }
    // Without finish, gl_ahead stays set and the wait is left to whoever next needs the pixels.
    if (finish) {
        glFinish();
        x->gl_ahead = 0;
    }
}

// Brings memory up to date and costs nothing when it already is. The caller's current context is
// put back afterwards.
void sketch_finish_gl(t_sketch* x)
{
    // Inside glBegin GL cannot finish; nothing drawn there is complete yet.
    if (!x->gl_ahead || !x->context || x->beginopen)
        return;
    t_sketch_context* saved = sketch_borrow(x);
    if (x->mem_ahead) {
        sketch_upload(x);
        x->mem_ahead = 0;
    }
    glFinish();
    x->gl_ahead = 0;
    sketch_restore(saved);
}

// Call only after sketch_finish_gl and the write itself, because the next upload sends the entire
// image over GL's picture.
void sketch_cpu_wrote(t_sketch* x) { x->mem_ahead = 1; }

// Returns the context that was current, which may be none; pass it to sketch_restore on every path
// out.
t_sketch_context* sketch_borrow(t_sketch* x)
{
    t_sketch_context* saved = sketch_getcontext_sys();
    if (saved != x->context)
        sketch_setcontext_sys(x->context);
    return saved;
}

void sketch_restore(t_sketch_context* saved)
{
    if (saved == sketch_getcontext_sys())
        return;
    // A saved none leaves the platform's context as it is.
    sketch_setcontext_sys(saved);
}

void sketch_gl_report_error(const char* label)
{
    // glGetError hands back a recorded error and clears it. An error left by earlier unchecked
    // calls is therefore reported under the label of the next check.
    const GLenum err = glGetError();
    if (err == GL_NO_ERROR)
        return;
    char prefix[256];
    if (label)
        snprintf(prefix, sizeof(prefix), "sketch - %s:", label);
    else
        snprintf(prefix, sizeof(prefix), "sketch: ");
    switch (err) {
    case GL_INVALID_ENUM:
        error("%s: GL Error: Invalid enumeration", prefix);
        break;
    case GL_INVALID_VALUE:
        error("%s: GL Error: Invalid value", prefix);
        break;
    case GL_INVALID_OPERATION:
        error("%s: GL Error: Invalid operation", prefix);
        break;
    case GL_STACK_OVERFLOW:
        error("%s: GL Error: Stack overflow", prefix);
        break;
    case GL_STACK_UNDERFLOW:
        error("%s: GL Error: Stack underflow", prefix);
        break;
    case GL_OUT_OF_MEMORY:
        error("%s: GL Error: Out of memory", prefix);
        break;
    default:
        error("%s: GL Error: %d, hex %x", prefix, (int)err, (unsigned)err);
        break;
    }
}

// Uses the context's present matrices, so the result depends on the transformations in force at
// the call. Returns 0 on success and -1, with out zeroed, when there is no context or the
// projection fails.
long sketch_world_to_screen(t_sketch* x, const double in[3], double out[3])
{
    out[0] = out[1] = out[2] = 0.;
    if (!x->context)
        return -1;
    t_sketch_context* saved = sketch_borrow(x);
    GLint viewport[4];
    GLdouble model[16], proj[16], wx, wy, wz;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    long err = -1;
    if (gluProject(in[0], in[1], in[2], model, proj, viewport, &wx, &wy, &wz) == GL_TRUE) {
        // The viewport counts doubled pixels, so results are halved back to sketch pixels. GL
        // measures y from the bottom and the sketch from the top, hence the subtraction from the
        // viewport height.
        if (sketch_supersampled(x)) {
            out[0] = (double)sketch_trunc(wx + 0.5) * 0.5;
            out[1] = (double)sketch_trunc(viewport[3] - wy + 0.5) * 0.5;
        } else {
            out[0] = wx;
            out[1] = viewport[3] - wy;
        }
        out[2] = wz;
        err = 0;
    }
    sketch_restore(saved);
    return err;
}

long sketch_screen_to_world(t_sketch* x, const double in[3], double out[3])
{
    out[0] = out[1] = out[2] = 0.;
    if (!x->context)
        return -1;
    t_sketch_context* saved = sketch_borrow(x);
    GLint viewport[4];
    GLdouble model[16], proj[16], ox, oy, oz;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    // Scaling comes before the flip: in a 32 high supersampled sketch the viewport is 64, so y =
    // 10 becomes 64 - 20 = 44. The depth in in[2] is not scaled.
    const double k = sketch_supersampled(x) ? 2. : 1.;
    long err = -1;
    // Fails when the combined matrix cannot be inverted, for example after scaling by zero; out
    // then stays zero.
    if (gluUnProject(k * in[0], viewport[3] - k * in[1], in[2], model, proj, viewport, &ox, &oy,
                     &oz) == GL_TRUE) {
        out[0] = ox;
        out[1] = oy;
        out[2] = oz;
        err = 0;
    }
    sketch_restore(saved);
    return err;
}

float sketch_argfloat(long ac, const t_atom* av, long i, float missing)
{
    return av && i < ac ? (float)atom_getfloat(av + i) : missing;
}

long sketch_arglong(long ac, const t_atom* av, long i, long missing)
{
    return av && i < ac ? (long)atom_getlong(av + i) : missing;
}

// Limits coordinates to 2^30 either way, which leaves room for the doubling done for supersampled
// sketches.
long sketch_argcoord(long ac, const t_atom* av, long i, long missing)
{
    return std::clamp(sketch_arglong(ac, av, i, missing), -(1L << 30), 1L << 30);
}

// Null stands for both a missing argument and one that is not a symbol.
t_symbol* sketch_argsym(long ac, const t_atom* av, long i)
{
    return av && i < ac && atom_gettype(av + i) == A_SYM ? atom_getsym(av + i) : nullptr;
}


t_sketch_native_image* sketch_source_image(t_object* o, bool* supersampled, bool* is_sketch)
{
    *supersampled = false;
    *is_sketch = false;
    if (!o)
        return nullptr;
    t_symbol* name = object_classname(o);
    // The class name is checked before the cast, since the object comes from a message and may be
    // of any class.
    if (name == sketch_words.sketch) {
        auto* s = (t_sketch*)o;
        // The caller reads the image directly, so the source's own GL drawing has to reach memory
        // first.
        sketch_finish_gl(s);
        *supersampled = sketch_supersampled(s);
        *is_sketch = true;
        return s->image;
    }
    // A sketch_image is asked for its image by message, and is reported as neither a sketch nor
    // supersampled. Other classes give null.
    if (name == sketch_words.sketch_image)
        return (t_sketch_native_image*)object_method(o, sketch_words.getnative);
    return nullptr;
}

void sketch_init(void)
{
    // A second call does nothing. sketch_class is set only once registration is done, so a failed
    // class_new leaves it null and a later call tries again.
    if (sketch_class)
        return;
    t_sketch_words& w = sketch_words;
    w.nobox = gensym("nobox");
    w.sketch = gensym("sketch");
    w.sketch_image = gensym("sketch_image");
    w.getnative = gensym("getnative");
    w.fsaa = gensym("fsaa");
    w.empty = gensym("");
    w.left = gensym("left");
    w.center = gensym("center");
    w.right = gensym("right");
    w.bottom = gensym("bottom");
    w.top = gensym("top");
    w.sans_serif = gensym("Sans Serif");
    w.geneva = gensym("Geneva");
    w.basic2d = gensym("basic2d");
    w.line = gensym("line");
    w.endstroke = gensym("endstroke");
    sketch_glcommands_syminit();
    sketch_sys_init();

    t_class* c = class_new("sketch", (method)sketch_new, (method)sketch_free,
                           (long)sizeof(t_sketch), nullptr, A_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(t_sketch, obex));
    const struct {
        const char* name;
        method fn;
    } whole[] = {
        {"default2d", (method)sketch_default2d},     {"default3d", (method)sketch_default3d},
        {"ortho3d", (method)sketch_ortho3d},         {"setcontext", (method)sketch_setcontext},
        {"restorecontext", (method)sketch_restorecontext},
        {"setpixel", (method)sketch_setpixel},       {"copypixels", (method)sketch_copypixels},
    };
    // These share the list signature with no answer; the A_GIMMEBACK ones below also take an atom
    // to write their result into.
    for (const auto& m : whole)
        class_addmethod(c, m.fn, m.name, A_GIMME, 0);
    class_addmethod(c, (method)sketch_worldtoscreen, "worldtoscreen", A_GIMMEBACK, 0);
    class_addmethod(c, (method)sketch_screentoworld, "screentoworld", A_GIMMEBACK, 0);
    class_addmethod(c, (method)sketch_depthatpixel, "depthatpixel", A_GIMMEBACK, 0);
    class_addmethod(c, (method)sketch_getpixel, "getpixel", A_GIMMEBACK, 0);
    // These take plain C arguments and return pointers or numbers directly, so they are for calls
    // from code rather than typed messages.
    class_addmethod(c, (method)sketch_getoffscreen, "getoffscreen", A_CANT, 0);
    class_addmethod(c, (method)sketch_getnative, "getnative", A_CANT, 0);
    class_addmethod(c, (method)sketch_getnativedata, "getnativedata", A_CANT, 0);
    class_addmethod(c, (method)sketch_getnativerowbytes, "getnativerowbytes", A_CANT, 0);
    class_addmethod(c, (method)sketch_nofsaa, "nofsaa", A_CANT, 0);
    sketch_shapes_addmethods(c);
    sketch_glcommands_addmethods(c);
    sketch_strokes_addmethods(c);

    t_symbol* lng = gensym("long");
    // The size is handled as an array of two longs starting at width, so height must stay directly
    // after width in t_sketch.
    class_addattr(c, attr_offset_array_new("size", lng, 2, 0, nullptr, (method)sketch_setsize,
                                           offsetof(t_sketch, sizecount), offsetof(t_sketch, width)));
    // Has its own getter because the value reported can differ from the stored field while nofsaa
    // is set.
    class_addattr(c, attr_offset_new("fsaa", lng, 0, (method)sketch_getfsaa, (method)sketch_setfsaa,
                                     offsetof(t_sketch, fsaa)));
    class_addattr(c, attr_offset_new("depthbuffer", lng, 0, nullptr, (method)sketch_setdepthbuffer,
                                     offsetof(t_sketch, depthbuffer)));
    class_addattr(c, attr_offset_new("quality", lng, 0, nullptr, (method)sketch_setquality,
                                     offsetof(t_sketch, quality)));
    class_addattr(c, attr_offset_new("defaultmode", lng, 0, nullptr,
                                     (method)sketch_setdefaultmode, offsetof(t_sketch, defaultmode)));
    class_register(w.nobox, c);
    sketch_class = c;
    sketch_image_init();
    sketch_strokes_init();
}
