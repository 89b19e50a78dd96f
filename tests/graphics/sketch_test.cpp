// sketch_test.cpp: the offscreen GL sketch without a display: creation and
// sizes, pixels with and without supersampling, CPU and GL writes kept
// together, pixel copies, shapes, text, GL state read back on the sketch's
// context, strokes, sketch_image, and bad input. Pictures for a person to
// look at go to the build folder.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/graphics_internal.h"
#include "graphics/sketch_internal.h"
#include "graphics/spline.h"
#include "kiv/atomarray.h"
#include "kiv/attr_access.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

namespace {

using Atoms = std::vector<t_atom>;

// Owns one object created by its class name and drives it through messages, so the tests take the
// route by which arguments arrive as atoms. Tests that need more than messages show cast x to the
// object's struct.
struct Obj {
    t_object* x;
    // The arguments are taken by value because the typed calls want a pointer to atoms that isn't
    // const; send and ask do the same.
    Obj(const char* cls, Atoms args)
    {
        unsetenv("DISPLAY");  // no display is ever needed
        x = (t_object*)object_new_typed(gensym("nobox"), gensym(cls), (long)args.size(),
                                        args.data());
    }
    ~Obj()
    {
        if (x)
            object_free(x);
    }
    // x is freed by the destructor, so a copy would free it twice.
    Obj(const Obj&) = delete;
    Obj& operator=(const Obj&) = delete;

    void send(const char* s, Atoms args = {})
    {
        object_method_typed(x, gensym(s), (long)args.size(), args.data(), nullptr);
    }
    // Sends a message and turns its answer into numbers. A float gives one element and an object
    // is read as an atom array. Anything else gives an empty vector, including the long -999 that
    // stays in place when the message sets no answer, so callers check the size before they index.
    std::vector<double> ask(const char* s, Atoms args = {})
    {
        t_atom rv;
        atom_setlong(&rv, -999);
        object_method_typed(x, gensym(s), (long)args.size(), args.data(), &rv);
        std::vector<double> out;
        if (atom_gettype(&rv) == A_FLOAT) {
            out.push_back(atom_getfloat(&rv));
            return out;
        }
        if (atom_gettype(&rv) != A_OBJ)
            return out;
        auto* aa = (t_atomarray*)atom_getobj(&rv);
        long ac = 0;
        t_atom* av = nullptr;
        atomarray_getatoms(aa, &ac, &av);
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
        // The answer belongs to the caller. It is freed only after the loop, since av points at
        // the array's own atoms.
        object_free(aa);
        return out;
    }
    // The pointer is borrowed from the object, not owned. Ask again after a change of size instead
    // of holding on to an earlier one.
    t_sketch_native_image* native() { return (t_sketch_native_image*)object_method(x, gensym("getnative")); }
};

// Adds what the sketch tests need beyond messages: the struct behind x, pixel reads, the GL
// context and saved pictures.
struct Sketch : Obj {
    explicit Sketch(Atoms args = {}) : Obj("sketch", std::move(args)) {}
    t_sketch* s() { return (t_sketch*)x; }
    std::vector<double> pixel(long px, long py) { return ask("getpixel", {L(px), L(py)}); }
    // GL state is read on the sketch's own context.
    void current() { sketch_enforce(s()); }
    // Writes the current picture as a PNG into the build's picture folder. The getoffscreen
    // message is sent first and its width checked against the native image. The file is then made
    // from a premultiplied form, as the native pixels hold straight alpha.
    void keep(const std::string& name)
    {
        auto* image = (juce::Image*)object_method(x, gensym("getoffscreen"));
        ASSERT_NE(image, nullptr);
        t_sketch_native_image* im = s()->image;
        ASSERT_EQ(image->getWidth(), im->width);
        juce::File folder(KIV_GRAPHICS_PICTURES);
        folder.createDirectory();
        jgraphics_write_image_to_png(sketch_native_image_premultiplied(im),
                                     folder.getChildFile(name + ".png").getFullPathName().toRawUTF8());
    }
};

// The size is asserted first because ask answers an empty vector when a message gives nothing, and
// indexing that would read out of bounds. The assertion leaves only this helper; the calling test
// goes on. The default slack of 0.01 is about two and a half steps of 255.
void expect_rgba(const std::vector<double>& got, double r, double g, double b, double a,
                 double slack = 0.01)
{
    ASSERT_EQ(got.size(), 4u);
    EXPECT_NEAR(got[0], r, slack);
    EXPECT_NEAR(got[1], g, slack);
    EXPECT_NEAR(got[2], b, slack);
    EXPECT_NEAR(got[3], a, slack);
}

// Checks the native buffer itself, so under supersampling every sample counts, not only the
// averaged pixels. Rows are stepped by rowstride because they can carry padding. Alpha is not
// compared.
bool all_white(Sketch& k)
{
    t_sketch_native_image* im = k.native();
    for (int y = 0; y < im->height; y++)
        for (int x = 0; x < im->width; x++) {
            const unsigned char* p = im->data + (size_t)y * im->rowstride + (size_t)x * 4;
            if (p[0] != 255 || p[1] != 255 || p[2] != 255)
                return false;
        }
    return true;
}

TEST(Sketch, DrawsWithoutADisplay)
{
    Sketch k({L(32), L(32)});
    ASSERT_NE(k.s()->context, nullptr);
    k.send("glcolor", {F(1), F(0), F(0)});
    k.send("circle", {F(0.5)});
    expect_rgba(k.pixel(16, 16), 1, 0, 0, 1);
    expect_rgba(k.pixel(1, 1), 1, 1, 1, 1);
    // The world's origin falls on the middle of a 32 by 32 sketch, at (16, 16), with a depth
    // strictly between the near and far limits.
    const auto screen = k.ask("worldtoscreen", {F(0), F(0), F(0)});
    ASSERT_EQ(screen.size(), 3u);
    EXPECT_DOUBLE_EQ(screen[0], 16.);
    EXPECT_DOUBLE_EQ(screen[1], 16.);
    EXPECT_GT(screen[2], 0.);
    EXPECT_LT(screen[2], 1.);
    // A missing z means the origin's depth: back at z = 0 in the world.
    const auto world = k.ask("screentoworld", {F(10), F(10)});
    ASSERT_EQ(world.size(), 3u);
    EXPECT_NEAR(world[2], 0., 1e-5);
    k.keep("sketch_circle");
}

TEST(Sketch, SizesAreHeldToTheirLimits)
{
    // The sides are held between 8 and 2048, and the native buffer is twice that each way while
    // supersampling is on: 4 becomes 8 and gives 16, 5000 becomes 2048 and gives 4096.
    Sketch k({L(4), L(5000)});
    EXPECT_EQ(k.native()->width, 16);
    EXPECT_EQ(k.native()->height, 4096);
    // Turning supersampling off brings the buffer down to the sketch's own size, and the fsaa
    // attribute must follow.
    object_method(k.x, gensym("nofsaa"), (void*)1);
    EXPECT_EQ(k.native()->width, 8);
    EXPECT_EQ(k.native()->height, 2048);
    EXPECT_EQ(object_attr_getlong(k.x, gensym("fsaa")), 0);
    // The attribute applies the same limits as creation: 0 becomes 8 and 100000 becomes 2048.
    t_atom_long size[2] = {0, 100000};
    object_attr_setlong_array(k.x, gensym("size"), 2, size);
    EXPECT_EQ(k.s()->width, 8);
    EXPECT_EQ(k.s()->height, 2048);
    // A new buffer after drawing is cleared white.
    size[0] = size[1] = 16;
    k.send("glcolor", {F(0), F(0), F(0)});
    k.send("circle", {F(1)});
    // The black circle drawn just before makes this check count: any old pixels carried into the
    // new buffer would not be white.
    object_attr_setlong_array(k.x, gensym("size"), 2, size);
    EXPECT_TRUE(all_white(k));
}

TEST(Sketch, SupersampledPixelsReadBackAsWritten)
{
    Sketch k({L(16), L(16)});
    EXPECT_EQ(object_attr_getlong(k.x, gensym("fsaa")), 1);
    // One pixel here stands for a block of samples, so the write must fill the whole block for the
    // averaged read to match. 0.2 and 0.6 are the whole byte values 51 and 153, so hardly any
    // slack is needed.
    k.send("setpixel", {L(3), L(4), F(0.2), F(0.6), F(1.0), F(1)});
    const auto got = k.pixel(3, 4);
    expect_rgba(got, 51 / 255., 153 / 255., 1, 1, 1e-6);
    // Column 99 lies outside the sketch; the answer is then exactly opaque black instead of
    // nothing.
    expect_rgba(k.pixel(99, 0), 0, 0, 0, 1, 0);
}

TEST(Sketch, CpuAndGlWritesSurviveEachOther)
{
    // Runs without and with supersampling, since the two differ in buffer size and in how a pixel
    // is read.
    for (long fsaa : {0L, 1L}) {
        Sketch k({L(32), L(32)});
        object_attr_setlong(k.x, gensym("fsaa"), fsaa);
        k.send("glcolor", {F(0), F(0), F(1)});
        k.send("circle", {F(0.3)});
        k.send("setpixel", {L(0), L(0), F(1), F(0), F(0), F(1)});
        // GL draws elsewhere after the CPU write, then the CPU reads again.
        k.send("glcolor", {F(0), F(1), F(0)});
        k.send("linesegment", {F(-1), F(-0.9), F(0), F(1), F(-0.9), F(0)});
        // A second CPU write after GL has drawn: it must start from GL's latest picture, or the
        // line and the circle would be lost when the buffer goes back.
        k.send("setpixel", {L(31), L(0), F(1), F(0), F(1), F(1)});
        k.send("glcolor", {F(1), F(1), F(0)});
        k.send("point", {F(0.6), F(0.6), F(0)});
        // Reads a pixel from every writer in turn. One of them would be missing if either side had
        // worked from a stale picture.
        expect_rgba(k.pixel(0, 0), 1, 0, 0, 1);
        expect_rgba(k.pixel(31, 0), 1, 0, 1, 1);
        expect_rgba(k.pixel(16, 16), 0, 0, 1, 1);
        // The message ends at the last pixel column; its row is 0.9 down.
        const auto line = k.pixel(16, 30);
        // A height of -0.9 is (1 + 0.9) / 2 * 32 = 30.4 rows down, so the green line crosses row
        // 30.
        EXPECT_GT(line[1], 0.9) << fsaa;
        EXPECT_LT(line[0], 0.1) << fsaa;
    }
}

TEST(Sketch, SketchesDrawingInTurnKeepTheirOwnPixels)
{
    Sketch a({L(16), L(16)});
    Sketch b({L(16), L(16)});
    a.send("glcolor", {F(0), F(0), F(1)});
    a.send("circle", {F(0.5)});
    a.send("setpixel", {L(0), L(0), F(1), F(0), F(0), F(1)});
    // b's context is made current over a's unsent CPU write.
    b.send("glcolor", {F(0), F(1), F(0)});
    b.send("circle", {F(0.5)});
    expect_rgba(a.pixel(0, 0), 1, 0, 0, 1);
    // Draws with GL again after the read, so a's red corner has to survive another round while two
    // contexts exist.
    a.send("point", {F(0.9), F(0.9), F(0)});
    expect_rgba(a.pixel(0, 0), 1, 0, 0, 1);
    expect_rgba(a.pixel(8, 8), 0, 0, 1, 1);
    expect_rgba(b.pixel(8, 8), 0, 1, 0, 1);
    // b's corner is still white, so a's CPU write went into a and not into whichever context was
    // current.
    expect_rgba(b.pixel(0, 0), 1, 1, 1, 1);
    // Copied from a while b is current: a's drawing reaches b.
    b.send("copypixels", {O(a.x), L(0), L(0), L(0), L(0), L(4), L(4)});
    expect_rgba(b.pixel(0, 0), 1, 0, 0, 1);
    b.send("glcolor", {F(0), F(0), F(0)});
    // GL draws after the copy, which shows that the copied pixels had reached b's GL buffer and
    // not just its CPU one.
    b.send("point", {F(-0.9), F(-0.9), F(0)});
    expect_rgba(b.pixel(0, 0), 1, 0, 0, 1);
}

TEST(Sketch, ASketchWithoutAContextDrawsNowhere)
{
    Sketch a({L(16), L(16)});
    Sketch lost({L(16), L(16)});
    // As when its context could not be made.
    sketch_destroy_context(lost.s()->context);
    // The field is cleared along with the context, so nothing goes on using a destroyed one.
    lost.s()->context = nullptr;
    a.send("glcolor", {F(0), F(0), F(1)});
    a.send("point", {F(0.9), F(0.9), F(0)});
    // a's context is the one last made current. If lost drew without checking for its own, the
    // black circle of radius 1 would land in a and cover the centre read below.
    lost.send("glcolor", {F(0), F(0), F(0)});
    lost.send("circle", {F(1)});
    expect_rgba(a.pixel(8, 8), 1, 1, 1, 1);
}

TEST(Sketch, CopiesFromASupersampledSketchAverageBlocks)
{
    Sketch big({L(8), L(8)});
    Sketch plain({L(8), L(8)});
    // Only the target loses supersampling: big keeps a 16 by 16 buffer for its 8 by 8 pixels, so
    // the copy has to reduce it.
    object_method(plain.x, gensym("nofsaa"), (void*)1);
    t_sketch_native_image* im = big.native();
    const unsigned char block[4][4] = {{0, 40, 200, 255}, {100, 40, 0, 255}, {0, 40, 100, 255},
                                       {200, 40, 0, 255}};
    // Writes the four samples to rows 2 and 3, columns 2 and 3, using k >> 1 for the row and k & 1
    // for the column. Together they are the block behind pixel (1, 1).
    for (int k = 0; k < 4; k++)
        std::memcpy(im->data + (size_t)(2 + (k >> 1)) * im->rowstride + (size_t)(2 + (k & 1)) * 4,
                    block[k], 4);
    // The bytes were changed behind the sketch's back, so it has to be told that the CPU copy is
    // the newer one.
    sketch_cpu_wrote(big.s());
    plain.send("copypixels", {O(big.x)});
    t_sketch_native_image* out = plain.native();
    const unsigned char* p = out->data + (size_t)1 * out->rowstride + 4;
    // Each channel is averaged by itself: (0 + 100 + 0 + 200) / 4 = 75, four times 40 stays 40,
    // and (200 + 0 + 100 + 0) / 4 = 75.
    EXPECT_EQ(p[0], 75);
    EXPECT_EQ(p[1], 40);
    EXPECT_EQ(p[2], 75);
}

TEST(SketchNative, RowsAndPixelsHaveTheirLayout)
{
    struct Case {
        long width;
        int stride;
    };
    // A pixel takes 4 bytes and a row is padded up to a multiple of 16: 5 pixels need 20 bytes and
    // get 32, 4 need 16 exactly, and 1 needs 4 and gets 16.
    for (const Case c : {Case{5, 32}, Case{4, 16}, Case{1, 16}}) {
        t_sketch_native_image* im = sketch_native_image_new(c.width, 2);
        EXPECT_EQ(im->rowstride, c.stride) << c.width;
        sketch_native_image_free(im);
    }
    t_sketch_native_image* im = sketch_native_image_new(2, 2);
    // Arguments come as red, green, blue, alpha, but the bytes lie as blue, green, red, alpha.
    // Values are clamped and then truncated: 0.25 * 255 = 63.75 gives 63, 127.5 gives 127, and an
    // alpha of 2 gives 255.
    sketch_native_image_setpixelfloat(im, 1, 1, 1.f, 0.5f, 0.25f, 2.f);
    const unsigned char* p = im->data + im->rowstride + 4;
    EXPECT_EQ(p[0], 63);
    EXPECT_EQ(p[1], 127);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[3], 255);
    // With a width of 2 the last column is 1, so column 2 is refused with -1.
    EXPECT_EQ(sketch_native_image_setpixelfloat(im, 2, 0, 0, 0, 0, 0), -1);
    sketch_native_image_free(im);
}

TEST(SketchNative, CopiesClipAndBlendExactly)
{
    t_sketch_native_image* src = sketch_native_image_new(6, 1);
    t_sketch_native_image* dst = sketch_native_image_new(6, 1);
    // The first byte rises by 10 from pixel to pixel, so a copied pixel tells which source column
    // it came from.
    for (int x = 0; x < 6; x++) {
        unsigned char* p = src->data + x * 4;
        p[0] = (unsigned char)(10 * x);
        p[1] = 20;
        p[2] = 30;
        p[3] = 255;
    }
    sketch_native_image_clearchar(dst, 1, 2, 3, 255);
    // Opacity 1 of an opaque image source is exact.
    sketch_native_image_copypixels(dst, src, SKETCH_COPY_BLEND, 0, 0, 0, 1.f, 0, 0, 0, 0, 0);
    for (int x = 0; x < 6; x++)
        EXPECT_EQ(std::memcmp(dst->data + x * 4, src->data + x * 4, 3), 0) << x;
    // A destination x of -3 starts 3 pixels further right in the source.
    sketch_native_image_clearchar(dst, 1, 2, 3, 255);
    // Target column 0 takes source column 3, whose first byte is 30. Target column 3 would need
    // source column 6, past the end, so it keeps the cleared blue of 3.
    sketch_native_image_copypixels(dst, src, 0, -3, 0, 0, 1.f, 0, 0, 0, 0, 0);
    EXPECT_EQ(dst->data[0], 30);
    EXPECT_EQ(dst->data[3 * 4], 3);
    sketch_native_image_free(src);
    sketch_native_image_free(dst);
}

TEST(Sketch, EmptySlicesAndOneSliceCubesDrawNothing)
{
    Sketch k({L(16), L(16)});
    k.send("glcolor", {F(0), F(0), F(0)});
    // Without arguments the counts become 0, the case where a division by the slice count would go
    // wrong.
    k.send("shapeslice");
    EXPECT_EQ(k.s()->slices[0], 0);
    EXPECT_EQ(k.s()->slices[3], 0);
    for (const char* shape : {"sphere", "cylinder", "torus", "plane", "cube", "roundedplane"})
        k.send(shape);
    EXPECT_TRUE(all_white(k));
    k.send("shapeslice", {L(1)});
    k.send("cube");
    EXPECT_TRUE(all_white(k));
    // A single count fills all four slots.
    k.send("shapeslice", {L(10)});
    for (long i = 0; i < 4; i++)
        EXPECT_EQ(k.s()->slices[i], 10);
    // The counterpart to the checks above: with enough slices the same message does draw, so the
    // white picture came from the counts.
    k.send("cube", {F(0.5)});
    EXPECT_FALSE(all_white(k));
}

// One refused message: the case's name, the arguments sent and the exact line expected. The tests
// for slices and for stroke segments share it.
struct SliceCase {
    const char* name;
    Atoms args;
    const char* line;
};

// Counts past the limit would keep one shape drawing for minutes: they are
// refused whole, with the count named, and the slices stay as they were.
TEST(Sketch, SliceCountsPastTheLimitAreRefused)
{
    // The first, second and third counts are each tried as the bad one, and a negative count is
    // judged by its size without the sign. The float 1e30 is beyond 64 bits and is held to the
    // largest long, which is the number the line names.
    const SliceCase cases[] = {
        {"huge_first", {L(2000000000)},
         "shapeslice: 2000000000 is past the limit of 1000 slices; nothing changed"},
        {"huge_stacks", {L(10), L(1001)},
         "shapeslice: 1001 is past the limit of 1000 slices; nothing changed"},
        {"huge_negative", {L(10), L(10), L(-5000)},
         "shapeslice: -5000 is past the limit of 1000 slices; nothing changed"},
        {"huge_float", {F(1e30)},
         "shapeslice: 9223372036854775807 is past the limit of 1000 slices; nothing changed"},
    };
    for (const auto& c : cases) {
        Sketch k({L(16), L(16)});
        // Sets counts that differ from those in the cases. A message such as 10, 1001 starts with
        // a good value, so slot 0 would turn from 12 to 10 if counts were stored before all of
        // them were checked.
        k.send("shapeslice", {L(12), L(8)});
        PostCapture posts;
        k.send("shapeslice", c.args);
        EXPECT_EQ(posts.texts(), std::vector<std::string>{c.line}) << c.name;
        EXPECT_EQ(k.s()->slices[0], 12) << c.name;
        EXPECT_EQ(k.s()->slices[1], 8) << c.name;
        EXPECT_EQ(k.s()->slices[3], 12) << c.name;
    }
    Sketch k({L(16), L(16)});
    PostCapture posts;
    // The limit itself is allowed in both directions, and a negative count is kept with its sign.
    k.send("shapeslice", {L(1000), L(-1000)});
    EXPECT_TRUE(posts.texts().empty());
    EXPECT_EQ(k.s()->slices[0], 1000);
    EXPECT_EQ(k.s()->slices[1], -1000);
}

TEST(Sketch, TextMovesThePenByItsAlignment)
{
    Sketch k({L(64), L(32)});
    k.send("fontsize", {F(12)});
    k.send("moveto", {F(-1), F(0), F(0)});
    k.send("textalign", {S("right")});
    k.send("text", {S("Wide")});
    // Right-aligned text ends at the pen, so the pen stays where moveto put it; left-aligned text,
    // below, carries it forward.
    EXPECT_NEAR(k.s()->pen[0], -1.f, 1e-4);
    const auto info = k.ask("gettextinfo", {S("Wide")});
    ASSERT_EQ(info.size(), 2u);
    EXPECT_GT(info[0], 10.);
    k.send("textalign", {S("left")});
    k.send("text", {S("Wide")});
    // 64 pixels cover two world units across the aspect 2 of this sketch.
    EXPECT_GT(k.s()->pen[0], -1.f + 0.2f);
    EXPECT_FALSE(all_white(k));
}

TEST(SketchGl, StateIsReadBackOnTheSketchsContext)
{
    Sketch k({L(32), L(32)});
    // glbegin without a primitive draws lines: two vertices give one.
    k.send("glcolor", {F(0), F(0), F(0)});
    k.send("glbegin");
    // Through the middle of pixel row 16.
    k.send("glvertex", {F(-0.8), F(-0.03125), F(0)});
    k.send("glvertex", {F(0.8), F(-0.03125), F(0)});
    k.send("glend");
    // Black on white, so a value under one half shows that the line covers this pixel.
    EXPECT_LT(k.pixel(16, 16)[0], 0.5);

    k.send("glblendfunc", {L(1), L(0)});
    // glGet answers for whichever context is current, and a message may leave another state
    // behind, so the sketch's context is made current again before each group of reads.
    k.current();
    // No blend factor is -1, so a query that writes nothing can't pass by chance.
    GLint src = -1, dst = -1;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ZERO);
    // Without arguments the message goes back to ordinary alpha blending.
    k.send("glblendfunc");
    k.current();
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

    k.send("gllinewidth", {F(1)});
    k.current();
    GLfloat width = 0.f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    // Under supersampling a pixel is two samples wide, so a width of 1 is handed to GL as 2.
    EXPECT_FLOAT_EQ(width, 2.f);

    k.send("glhint", {S("perspective_correction"), S("nicest")});
    k.send("gllogicop", {S("and_inverse")});
    k.current();
    GLint hint = 0, logic = 0;
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &hint);
    glGetIntegerv(GL_LOGIC_OP_MODE, &logic);
    EXPECT_EQ(hint, GL_NICEST);
    EXPECT_EQ(logic, GL_AND_REVERSE);

    // Setting the colour also sets the material, back faces included, so lit shapes follow it. The
    // alpha left out here becomes 1.
    k.send("glcolor", {F(0.5), F(0.25), F(1)});
    k.current();
    GLfloat material[4] = {0, 0, 0, 0};
    glGetMaterialfv(GL_BACK, GL_AMBIENT, material);
    EXPECT_FLOAT_EQ(material[1], 0.25f);
    EXPECT_FLOAT_EQ(material[3], 1.f);
}

TEST(SketchGl, BindingAnImageMakesAPowerOfTwoTexture)
{
    Sketch k({L(16), L(16)});
    Obj image("sketch_image", {L(5), L(3)});
    k.send("glbindtexture", {O(image.x)});
    k.current();
    GLint tw = 0, th = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
    // Each side goes up to the next power of two: 5 to 8 and 3 to 4.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
    EXPECT_EQ(tw, 8);
    EXPECT_EQ(th, 4);
    GLdouble m[16];
    glGetDoublev(GL_TEXTURE_MATRIX, m);
    // The picture fills only part of the texture, so the texture matrix scales coordinates by 5 /
    // 8 = 0.625 and 3 / 4 = 0.75. Coordinates from 0 to 1 then cover the picture and not the
    // padding.
    EXPECT_DOUBLE_EQ(m[0], 0.625);
    EXPECT_DOUBLE_EQ(m[5], 0.75);
    EXPECT_DOUBLE_EQ(m[10], 1.);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(SketchGl, ThePerspectiveSetUpIsGluPerspectives)
{
    // Read back, this also shows GLU's own GL calls reach OSMesa's context.
    Sketch k({L(40), L(20)});
    k.send("default3d");
    k.current();
    GLdouble p[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    // A view angle of 53 degrees gives f = 1 / tan(26.5 degrees), about 2.006, and the 40 by 20
    // sketch has aspect 2, so the first entry is about 1.003. GL stores matrices by column: index
    // 11 is the bottom row of the third column, and 14 the third row of the last.
    const double f = 1. / std::tan(53. / 2. * M_PI / 180.), aspect = 2., n = 0.1, far = 100.;
    EXPECT_NEAR(p[0], f / aspect, 1e-6);
    EXPECT_NEAR(p[5], f, 1e-6);
    EXPECT_NEAR(p[10], (far + n) / (n - far), 1e-6);
    EXPECT_NEAR(p[11], -1., 1e-9);
    EXPECT_NEAR(p[14], 2. * far * n / (n - far), 1e-6);
    GLdouble mv[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    EXPECT_NEAR(mv[14], -2., 1e-9);  // the camera two units back
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

TEST(SketchGl, ErrorsArePostedWithTheirLabels)
{
    Sketch k({L(8), L(8)});
    PostCapture posts;
    // GL keeps an error until somebody asks for it. The bad hint is therefore reported by a later
    // check, under the label of the step that asked, here poly_mode.
    k.send("glhint", {S("unknown"), S("nicest")});
    k.send("default2d");
    // Asserted, not just expected, because the next line reads the first element.
    ASSERT_FALSE(posts.texts().empty());
    EXPECT_EQ(posts.texts()[0], "sketch - sketch poly_mode:: GL Error: Invalid enumeration");
}

// The lines GL is handed while the stroke draws, counted in feedback mode.
struct LineCount {
    long lines = 0, polygons = 0;
};

// Builds a two-point stroke and counts what it hands to GL. The points and parameters are sent in
// normal mode; only endstroke runs in feedback mode, where GL writes primitives into a buffer
// instead of drawing them. The sketch's pixels stay untouched, so one sketch can serve several
// counts.
LineCount stroke_lines(Sketch& k, const std::vector<Atoms>& params, bool closed)
{
    k.send("beginstroke", {S("basic2d")});
    for (const Atoms& p : params)
        k.send("strokeparam", p);
    if (closed)
        k.send("strokeparam", {S("closed")});
    k.send("strokeparam", {S("segments"), L(4)});
    k.send("strokepoint", {F(-0.5), F(0)});
    k.send("strokepoint", {F(0.5), F(0)});
    k.current();
    std::vector<GLfloat> buffer(1 << 16);
    // The buffer has to be given before feedback mode is entered; GL refuses the mode without one.
    glFeedbackBuffer((GLsizei)buffer.size(), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    k.send("endstroke");
    k.current();
    // Going back to normal drawing returns how many floats were written. If the buffer was too
    // small the number is negative, the loop doesn't run and both counts stay 0.
    const GLint n = glRenderMode(GL_RENDER);
    LineCount out;
    // The buffer is a run of records without a common length, so each token must be skipped by its
    // exact size or later values would be taken for tokens. With GL_2D a vertex is two floats.
    for (GLint i = 0; i < n;) {
        const int token = (int)buffer[(size_t)i++];
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            out.lines++;
            // A line holds two vertices, 4 floats. The reset token marks a line that restarts the
            // stipple and counts the same.
            i += 4;
        } else if (token == GL_POLYGON_TOKEN) {
            const int count = (int)buffer[(size_t)i++];
            out.polygons++;
            // A polygon gives its vertex count first: a triangle takes the token, the 3 and 6
            // floats, 8 in all.
            i += 2 * count;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ||
                   token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
            i += 2;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        }
    }
    return out;
}

TEST(SketchStroke, OrderIsHeldTo64)
{
    Sketch k({L(16), L(16)});
    k.send("beginstroke");
    k.send("strokeparam", {S("order"), L(100)});
    auto* stroke = (t_sketch_stroke*)k.s()->stroke;
    ASSERT_NE(stroke, nullptr);
    // The order asked for was 100, and 64 is the most a curve gets.
    EXPECT_EQ(stroke->curve->degrees[0], 64);
    EXPECT_EQ(stroke->curve->degrees[3], -1);  // colour stays constant
    k.send("strokeparam", {S("segments"), L(0)});
    // Zero segments would leave nothing to sample, so 1 is the least.
    EXPECT_EQ(stroke->segments, 1);
    k.send("strokepoint", {F(0), F(0)});
    // A colour given once a point exists makes the colour vary along the stroke, so its channel
    // changes from constant to the curve's order.
    k.send("strokeparam", {S("color"), F(1), F(0), F(0)});
    EXPECT_EQ(stroke->curve->degrees[3], 64);
}

// Every span is sampled segments + 1 times per channel: counts past the
// limit are refused with the count named, and the stroke keeps its segments.
TEST(SketchStroke, SegmentCountsPastTheLimitAreRefused)
{
    // The word slices sets the same count as segments, and its refusal speaks of segments too.
    const SliceCase cases[] = {
        {"just_past", {S("segments"), L(1001)},
         "strokeparam: 1001 is past the limit of 1000 segments; nothing changed"},
        {"slices_word", {S("slices"), L(2000000000)},
         "strokeparam: 2000000000 is past the limit of 1000 segments; nothing changed"},
        {"huge_float", {S("segments"), F(1e30)},
         "strokeparam: 9223372036854775807 is past the limit of 1000 segments; nothing changed"},
    };
    for (const auto& c : cases) {
        Sketch k({L(16), L(16)});
        k.send("beginstroke", {S("basic2d")});
        k.send("strokeparam", {S("segments"), L(4)});
        auto* stroke = (t_sketch_stroke*)k.s()->stroke;
        ASSERT_NE(stroke, nullptr) << c.name;
        PostCapture posts;
        k.send("strokeparam", c.args);
        EXPECT_EQ(posts.texts(), std::vector<std::string>{c.line}) << c.name;
        // The pointer was taken before the refused message, and the stroke behind it still has the
        // 4 set earlier.
        EXPECT_EQ(stroke->segments, 4) << c.name;
    }
    struct Kept {
        Atoms args;
        long segments;
    };
    // Cases that pass without a line: the limit itself, a large negative count raised to 1, and
    // the word without a number, which leaves the 4 alone.
    const Kept kept[] = {
        {{S("segments"), L(1000)}, 1000}, {{S("slices"), L(-2000000000)}, 1}, {{S("segments")}, 4}};
    for (const auto& c : kept) {
        Sketch k({L(16), L(16)});
        k.send("beginstroke");
        k.send("strokeparam", {S("segments"), L(4)});
        PostCapture posts;
        k.send("strokeparam", c.args);
        EXPECT_TRUE(posts.texts().empty()) << c.segments;
        EXPECT_EQ(((t_sketch_stroke*)k.s()->stroke)->segments, c.segments);
    }
}

TEST(SketchStroke, OpenRibbonsHaveCapsAndClosedOnesNone)
{
    Sketch k({L(32), L(32)});
    // Default parameters: a strip and one outline loop round it.
    const LineCount plain = stroke_lines(k, {}, false);
    // Only presence is checked here; exact counts are compared between the open and closed strokes
    // below.
    EXPECT_GT(plain.polygons, 0);
    EXPECT_GT(plain.lines, 0);
    // With an outline colour each span draws its own edges; an open stroke
    // adds a cap at each end.
    const Atoms outcolor = {S("outcolor"), F(1), F(0), F(0), F(1)};
    const LineCount open = stroke_lines(k, {outcolor}, false);
    const LineCount closed = stroke_lines(k, {outcolor}, true);
    EXPECT_GT(closed.lines, 0);
    // Both strokes have the same points and segments, so comparing them leaves just the caps: one
    // line at each of the two ends.
    EXPECT_EQ(open.lines, closed.lines + 2);
}

TEST(SketchStroke, ADefaultRibbonDrawsThin)
{
    Sketch k({L(32), L(32)});
    // Without supersampling a sample is a pixel, so the edges of the ribbon aren't averaged with
    // the paper.
    object_method(k.x, gensym("nofsaa"), (void*)1);
    k.send("beginstroke", {S("basic2d")});
    k.send("strokepoint", {F(-0.5), F(0)});
    k.send("strokepoint", {F(0.5), F(0)});
    k.send("endstroke");
    expect_rgba(k.pixel(16, 16), 0, 0, 0, 1, 0.01);
    // Four rows above the ribbon the paper is untouched, which bounds its thickness.
    expect_rgba(k.pixel(16, 12), 1, 1, 1, 1, 0.01);
}

TEST(SketchImage, SizesFlipsAndPicturesTaken)
{
    // Sizes below 1 are raised to 1, so even this image has a pixel.
    Obj tiny("sketch_image", {L(0), L(-5)});
    EXPECT_EQ(tiny.native()->width, 1);
    EXPECT_EQ(tiny.native()->height, 1);

    Obj im("sketch_image", {L(2), L(2)});
    im.send("setpixel", {L(0), L(0), F(1), F(0), F(0), F(1)});
    // Without arguments both directions are flipped, so the red pixel goes from (0, 0) to (1, 1).
    // The next flip, 1 and 0, is sideways only and takes it on to (0, 1).
    im.send("flip");
    expect_rgba(im.ask("getpixel", {L(1), L(1)}), 1, 0, 0, 1);
    // Pixels never written in a new image read as opaque black.
    expect_rgba(im.ask("getpixel", {L(0), L(0)}), 0, 0, 0, 1);
    im.send("flip", {L(1), L(0)});
    expect_rgba(im.ask("getpixel", {L(0), L(1)}), 1, 0, 0, 1);

    Sketch k({L(32), L(32)});
    k.send("glcolor", {F(0), F(0.5), F(0)});
    k.send("circle", {F(0.5)});
    Obj taken("sketch_image", {O(k.x)});
    // The image gets the sketch's size of 32, not the 64 of its supersampled buffer, so the
    // samples are averaged on the way.
    EXPECT_EQ(taken.native()->width, 32);
    EXPECT_EQ(taken.native()->height, 32);
    expect_rgba(taken.ask("getpixel", {L(16), L(16)}), 0, 0.5, 0, 1, 0.01);

    // Scaling has a least side of 4, so 2 and 3 both end as 4.
    im.send("scale", {L(2), L(3)});
    EXPECT_EQ(im.native()->width, 4);
    EXPECT_EQ(im.native()->height, 4);
}

TEST(SketchImage, KeysAlphaByColourDistance)
{
    Obj im("sketch_image", {L(3), L(1)});
    im.send("setpixel", {L(1), L(0), F(1), F(1), F(1), F(1)});
    // 12 steps away from black in each channel, which adds up to a distance of 36.
    im.send("setpixel", {L(2), L(0), F(12 / 255.), F(12 / 255.), F(12 / 255.), F(1)});
    im.send("alphachroma", {F(0), F(0), F(0), F(0.1), F(0.1)});
    t_sketch_native_image* n = im.native();
    // Pixel 0 is still black, the key colour itself, and becomes fully transparent; white is far
    // beyond the fade and stays opaque.
    EXPECT_EQ(n->data[3], 0);
    EXPECT_EQ(n->data[4 + 3], 255);
    // Distance 36 lies inside the fade: 11 of its 25 steps.
    EXPECT_EQ(n->data[8 + 3], (36 - 25) * 256 / 25 * 255 / 256);
}

// Writes the bytes to a file in the test's temporary folder and returns its full path. The parent
// folder is made first, and an older file of that name is replaced, so repeated runs start alike.
std::string temp_file(const char* name, const std::string& bytes)
{
    juce::File f = juce::File(::testing::TempDir()).getChildFile("kiv-sketch-test").getChildFile(name);
    f.getParentDirectory().createDirectory();
    f.replaceWithData(bytes.data(), bytes.size());
    return f.getFullPathName().toStdString();
}

TEST(SketchImage, ReadsFilesAndRefusesBadOnes)
{
    juce::Image picture(juce::Image::ARGB, 3, 2, true);
    // A half-transparent colour is needed here: at full alpha the straight and premultiplied forms
    // are equal and a missing conversion would go unseen.
    picture.setPixelAt(1, 1, juce::Colour(0x80ff0000));  // half-transparent red
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(picture, png);
    const std::string good =
        temp_file("good.png", std::string((const char*)png.getData(), png.getDataSize()));

    Obj im("sketch_image", {L(4), L(4)});
    im.send("read", {S(good.c_str())});
    EXPECT_EQ(im.native()->width, 3);
    EXPECT_EQ(im.native()->height, 2);
    // Straight alpha again, from the drawing layer's premultiplied pixels.
    juce::Image decoded = image_decode(png.getData(), png.getDataSize());
    const juce::Image::BitmapData bits(decoded, juce::Image::BitmapData::readOnly);
    const juce::PixelARGB premultiplied = *(const juce::PixelARGB*)bits.getPixelPointer(1, 1);
    ASSERT_GT(premultiplied.getAlpha(), 0);
    const unsigned char* p = im.native()->data + im.native()->rowstride + 4;
    EXPECT_EQ(p[3], premultiplied.getAlpha());
    // Dividing by alpha undoes the premultiplying: a red of 128 under an alpha of 128 becomes 128
    // * 255 / 128 = 255. Rounding on the way can cost one step.
    EXPECT_NEAR(p[2], premultiplied.getRed() * 255. / premultiplied.getAlpha(), 1.);
    EXPECT_EQ(p[1], 0);
    // Kept as a number, since p points into a buffer that a later read may replace.
    const unsigned char red = p[2];
    // The first half of a real PNG, so the signature is right and the reading fails further in.
    std::string damaged(png.getDataSize() / 2, '\0');
    std::memcpy(damaged.data(), png.getData(), damaged.size());
    std::string oversized((const char*)png.getData(), png.getDataSize());
    // Offset 16 follows the 8-byte signature, the 4-byte length and the 4-byte type, so it is the
    // highest byte of the width: 3 becomes 0x7f000003, over two thousand million.
    oversized[16] = 0x7f;  // IHDR width far past any limit
    PostCapture posts;
    for (const std::string& bad : {temp_file("damaged.png", damaged),
                                   temp_file("oversized.png", oversized),
                                   temp_file("text.png", "not an image at all")}) {
        // A failed read must leave the picture as it was, so the size and the red byte are
        // compared after each bad file.
        im.send("read", {S(bad.c_str())});
        EXPECT_EQ(im.native()->width, 3) << bad;
        EXPECT_EQ(im.native()->data[im.native()->rowstride + 4 + 2], red) << bad;
    }
    im.send("read", {S("/nowhere/at/all.png")});
    EXPECT_EQ(posts.texts().back(), "sketch_image: can't find file /nowhere/at/all.png");
}

TEST(SketchImage, WrongObjectsDoNothing)
{
    Sketch k({L(8), L(8)});
    Obj im("sketch_image", {L(8), L(8)});
    // A real object of another class: it passes as an object atom, so the messages have to look at
    // the class before they use it as a picture.
    t_atomarray* stranger = atomarray_new(0, nullptr);
    k.send("copypixels", {O(stranger)});
    k.send("copypixels", {L(3)});
    k.send("copypixels");
    k.send("glbindtexture", {O(stranger)});
    k.send("glbindtexture", {S("sketch_image")});
    // Neither an object of the wrong class nor a plain symbol may leave a texture behind.
    EXPECT_FALSE(k.s()->texmade);
    im.send("copychannel", {O(stranger)});
    im.send("copychannel", {O(k.x)});
    im.send("blendpixels", {O(stranger), F(0.5)});
    EXPECT_TRUE(all_white(k));
    expect_rgba(im.ask("getpixel", {L(0), L(0)}), 0, 0, 0, 1, 0);
    object_free(stranger);
}

TEST(SketchImage, ExtremeArgumentsLeaveThePictureWhole)
{
    Sketch k({L(8), L(8)});
    Obj im("sketch_image", {L(4), L(4)});
    // 2 to the power 62 still fits a signed 64-bit number, but adding it to itself doesn't. Sums
    // such as position plus width therefore overflow unless the values are clamped first.
    const t_atom_long huge = (t_atom_long)1 << 62;
    const double nan = std::nan("");
    k.send("setpixel", {L(huge), L(-huge), F(nan), F(1e300), F(-1e300), F(1)});
    k.send("getpixel", {L(huge), L(huge)});
    k.send("depthatpixel", {F(1e300), F(-1e300)});
    k.send("copypixels", {O(im.x), L(-huge), L(huge), L(huge), L(-huge), L(huge), L(huge)});
    // The start is just far enough from the extreme that position plus width comes to 10, so an
    // ordinary-looking end hides a huge range.
    k.send("copypixels", {O(im.x), L(-huge + 10), L(0), L(5), L(0), L(huge), L(huge)});
    k.send("glviewport", {L(huge), L(huge), L(huge), L(huge)});
    k.send("glscissor", {L(huge), L(-huge), L(huge), L(huge)});
    im.send("setpixel", {L(-huge), L(huge), F(1), F(1), F(1), F(1)});
    im.send("adjustchannel", {S("red"), F(1e300), F(nan)});
    im.send("clearchannel", {S("green"), F(nan)});
    im.send("alphachroma", {F(nan), F(1e300), F(0), F(1e300), F(nan), F(2), F(-1)});
    im.send("blendpixels", {O(k.x), F(1e300), L(-huge), L(huge), L(huge), L(-huge), L(huge), L(huge)});
    im.send("blendchannel", {O(im.x), F(-1e300), S("red"), S("alpha"), L(1)});
    im.send("scale", {L(huge), L(-huge)});
    // Scaling clamps both ways: to 16384 at most, and a negative side to 4.
    EXPECT_EQ(im.native()->width, 16384);
    EXPECT_EQ(im.native()->height, 4);
    // Back to a small size, which shows that the image still works after the extreme one.
    im.send("scale", {L(4), L(4)});
    // None of the messages above may have marked the sketch, so its far corner is still paper.
    expect_rgba(k.pixel(7, 7), 1, 1, 1, 1, 0.01);
}

TEST(Sketch, APictureOfShapesStrokesAndText)
{
    Sketch k({L(160), L(120)});
    k.send("glclearcolor", {F(0.95), F(0.95), F(0.9), F(1)});
    k.send("glclear");
    k.send("glcolor", {F(0.9), F(0.2), F(0.2)});
    k.send("moveto", {F(-0.8), F(0.3), F(0)});
    k.send("circle", {F(0.4)});
    // The fourth value is alpha, so the plane is blended over the paper.
    k.send("glcolor", {F(0.2), F(0.4), F(0.9), F(0.7)});
    k.send("moveto", {F(0.3), F(0.2), F(0)});
    k.send("roundedplane", {F(0.15), F(0.5), F(0.35)});
    k.send("glcolor", {F(0.1), F(0.6), F(0.2)});
    k.send("tri", {F(-1.2), F(-0.9), F(0), F(-0.4), F(-0.9), F(0), F(-0.8), F(-0.2), F(0)});
    k.send("glcolor", {F(0), F(0), F(0)});
    k.send("framequad", {F(0.9), F(-0.3), F(0), F(1.25), F(-0.3), F(0), F(1.25), F(-0.9), F(0),
                         F(0.9), F(-0.9), F(0)});
    k.send("beginstroke", {S("basic2d")});
    k.send("strokeparam", {S("scale"), F(0.08)});
    k.send("strokeparam", {S("color"), F(0.8), F(0.5), F(0.1)});
    k.send("strokepoint", {F(-1.2), F(0.8)});
    k.send("strokepoint", {F(-0.4), F(-0.1)});
    // A new scale between points applies from the next one on, so the ribbon narrows from 0.08 to
    // 0.02 along its way.
    k.send("strokeparam", {S("scale"), F(0.02)});
    k.send("strokepoint", {F(0.2), F(0.8)});
    k.send("strokepoint", {F(1.2), F(0.6)});
    k.send("endstroke");
    k.send("beginstroke");
    k.send("strokeparam", {S("color"), F(0.5), F(0), F(0.6)});
    // Nine points along a sine, from -0.2 to 1.0 across, give the default kind of stroke a curve
    // to follow.
    for (int i = 0; i <= 8; i++)
        k.send("strokepoint", {F(-0.2 + 0.15 * i), F(-0.5 + 0.25 * std::sin(i)), F(0)});
    k.send("endstroke");
    k.send("glcolor", {F(0.1), F(0.1), F(0.1)});
    k.send("font", {S("Arial")});
    k.send("fontsize", {F(14)});
    k.send("moveto", {F(-0.3), F(-0.75), F(0)});
    k.send("text", {S("Kiv sketch")});
    k.send("glcolor", {F(0.9), F(0.6), F(0)});
    k.send("point", {F(1.1), F(0.85), F(0)});
    k.keep("sketch_picture");
    // The circle and the text are there, the corner keeps the clear colour.
    const auto circle = k.pixel(24, 48);
    // The circle's centre is at column (-0.8 + 4 / 3) * 60 = 32 and row (1 - 0.3) * 60 = 42, with
    // a radius of 0.4 * 60 = 24 pixels. Pixel (24, 48) is 10 pixels from the centre, well inside.
    EXPECT_GT(circle[0], 0.8);
    EXPECT_LT(circle[1], 0.3);
    expect_rgba(k.pixel(1, 118), 0.95, 0.95, 0.9, 1, 0.01);
}

TEST(Sketch, APictureIn3D)
{
    // A checker texture made by pixels, bound onto a plane behind lit shapes.
    Obj checker("sketch_image", {L(8), L(8)});
    // Colours only the squares whose column and row add up to an odd number; the others keep the
    // opaque black of a new image.
    for (long y = 0; y < 8; y++)
        for (long x = 0; x < 8; x++)
            if ((x + y) % 2)
                checker.send("setpixel", {L(x), L(y), F(1), F(0.9), F(0.3), F(1)});
    Sketch k({L(160), L(120)});
    k.send("default3d");
    k.send("glclearcolor", {F(0.2), F(0.2), F(0.25), F(1)});
    k.send("glclear");
    // White leaves the texture's own colours untinted.
    k.send("glcolor", {F(1), F(1), F(1)});
    k.send("glbindtexture", {O(checker.x)});
    k.send("moveto", {F(0), F(0), F(-1.5)});
    k.send("plane", {F(2.5), F(1.5)});
    // The texture stays bound, so it is switched off here or the shapes that follow would wear the
    // checker too.
    k.send("gldisable", {S("texture")});
    k.send("glcolor", {F(0.9), F(0.3), F(0.2)});
    k.send("moveto", {F(-0.7), F(0), F(0)});
    k.send("sphere", {F(0.45)});
    k.send("glcolor", {F(0.3), F(0.8), F(0.4)});
    k.send("moveto", {F(0.7), F(0.1), F(0)});
    // The orientation holds until the next one is sent, so the cube below sets its own instead of
    // inheriting the torus's tilt.
    k.send("shapeorient", {F(60), F(20), F(0)});
    k.send("torus", {F(0.35), F(0.12)});
    k.send("glcolor", {F(0.3), F(0.5), F(0.9)});
    k.send("moveto", {F(0), F(-0.6), F(0.3)});
    k.send("shapeorient", {F(30), F(45), F(0)});
    k.send("cube", {F(0.2)});
    k.keep("sketch_3d");
    EXPECT_FALSE(all_white(k));
}

}  // namespace
