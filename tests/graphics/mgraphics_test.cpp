// mgraphics_test.cpp: the message painter: drawing by messages into its own
// surface, relative coordinates, automatic fills, answers, patterns, saved
// paths, SVG drawings and images named by reference, and messages with bad
// arguments.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/graphics_internal.h"
#include "graphics/mgraphics.h"
#include "kiv/attr_access.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

namespace {

using Atoms = std::vector<t_atom>;
using Lines = std::vector<std::string>;

// A painter object made by name, as a message-only client makes it.
struct Painter {
    // Owned by this wrapper. The destructor allows for a failed creation, but the other methods
    // pass the pointer on unchecked.
    t_object* x;
    // The arguments choose the kind of painter: two numbers size its own surface, an object makes
    // it a painter with an owner and no surface, and an empty list gives 64 x 64. The class is set
    // up before the lookup by name, and since this runs for each painter, the setup has to bear
    // repeated calls.
    explicit Painter(Atoms args)
    {
        mgraphics_initclass();
        x = (t_object*)object_new_typed(gensym("nobox"), gensym("mgraphics"), (long)args.size(),
                                        args.data());
    }
    ~Painter()
    {
        if (x)
            object_free(x);
    }
    // A copy would free the same object a second time.
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Drops the answer. A message that answers with an object must go through ask or numbers, or
    // nobody could free that object.
    void send(const char* s, Atoms args = {})
    {
        object_method_typed(x, gensym(s), (long)args.size(), args.data(), nullptr);
    }
    t_atom ask(const char* s, Atoms args = {})
    {
        t_atom rv;
        // A value no test expects, so a message that leaves the answer unwritten shows up as -999.
        // It is also a plain number, which numbers() turns into an empty list.
        atom_setlong(&rv, -999);
        object_method_typed(x, gensym(s), (long)args.size(), args.data(), &rv);
        return rv;
    }
    // A list answer as doubles; the answer's array is the caller's to free.
    std::vector<double> numbers(const char* s, Atoms args = {})
    {
        t_atom rv = ask(s, std::move(args));
        std::vector<double> out;
        // A message that answers with a single number or nothing gives an empty vector, so a
        // comparison with the expected list fails instead of a number being read as a pointer.
        if (atom_gettype(&rv) != A_OBJ)
            return out;
        auto* aa = (t_atomarray*)atom_getobj(&rv);
        long ac = 0;
        t_atom* av = nullptr;
        atomarray_getatoms(aa, &ac, &av);
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
        // The atoms are copied out above before their array goes.
        object_free(aa);
        return out;
    }
    void set(const char* attr, long v) { object_attr_setlong(x, gensym(attr), v); }
    // Null for a painter made with an owner, so at() and keep() are meant for painters that have
    // their own surface.
    t_jsurface* surface() { return (t_jsurface*)object_method(x, gensym("get_surface_private")); }
    t_jrgba at(int px, int py)
    {
        // Starts outside the 0 to 1 range of a channel, so a read that writes nothing cannot pass
        // for a black pixel in is_rgb.
        t_jrgba c = {-1, -1, -1, -1};
        jgraphics_image_surface_get_pixel(surface(), px, py, &c);
        return c;
    }
    // Leaves a picture of the surface in the folder the build names. No check depends on it.
    void keep(const std::string& name)
    {
        juce::File folder(KIV_GRAPHICS_PICTURES);
        folder.createDirectory();
        jgraphics_write_image_to_png(*jgraphics_image_from_surface(surface()),
                                     folder.getChildFile(name + ".png").getFullPathName().toRawUTF8());
    }
};

// Rounds to the nearest step, so 0.5 gives 127.5 and then 128; plain truncation would put channels
// stored as bytes one too low.
int byte(double channel) { return (int)std::lround(channel * 255.); }

// The slack applies to each channel by itself: 255 with a slack of 3 accepts 252 and up. Alpha
// must be nearly full, so an untouched transparent pixel does not count as black.
bool is_rgb(const t_jrgba& c, int r, int g, int b, int slack = 0)
{
    return std::abs(byte(c.red) - r) <= slack && std::abs(byte(c.green) - g) <= slack &&
           std::abs(byte(c.blue) - b) <= slack && c.alpha > 0.99;
}

// A class that answers get_image_surface, standing where the image objects
// of the sketch layer will.
struct t_imageholder {
    // Must stay first, because the object functions treat a pointer to the holder as a pointer to
    // its t_object.
    t_object ob;
    // Borrowed: freeing the holder leaves the surface alone, and the test that made the surface
    // destroys it.
    t_jsurface* surface;
};
t_class* s_holder_class = nullptr;

t_jsurface* holder_get_image_surface(t_imageholder* x) { return x->surface; }

t_imageholder* image_holder(t_jsurface* s)
{
    // The class is registered once per process and kept for later holders; a second registration
    // under the same name is avoided.
    if (!s_holder_class) {
        s_holder_class = class_new("mgraphics_test_image", nullptr, nullptr,
                                   (long)sizeof(t_imageholder), nullptr, 0, 0);
        class_addmethod(s_holder_class, (method)holder_get_image_surface, "get_image_surface",
                        A_CANT, 0);
        class_register(gensym("nobox"), s_holder_class);
    }
    auto* x = (t_imageholder*)object_alloc(s_holder_class);
    // The class has no constructor, so the field is filled in here, right after the allocation.
    x->surface = s;
    return x;
}

// An 8 x 8 image: left half green, right half blue.
t_jsurface* two_tone()
{
    // Column 3 is the last green one and column 4 the first blue one, which the pixel checks rely
    // on. The caller destroys the surface.
    t_jsurface* s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 8, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            jgraphics_image_surface_set_pixel(s, x, y, x < 4 ? t_jrgba{0, 1, 0, 1} : t_jrgba{0, 0, 1, 1});
    return s;
}

// A pattern wrapper made by name, holding no pattern.
t_object* empty_pattern()
{
    // Needed here too, since some tests make this wrapper before their first Painter.
    mgraphics_initclass();
    auto* x = (t_object*)object_new_typed(gensym("nobox"), gensym("mgraphics_pattern"), 0, nullptr);
    // An ASSERT cannot stand in a function that returns a value, so a failure is recorded and the
    // null is still returned.
    EXPECT_NE(x, nullptr);
    return x;
}

}  // namespace

TEST(Mgraphics, ARelativeRectangleFromCornerToCornerCoversTheWholeSurface)
{
    Painter p({L(100), L(50)});
    p.set("relative_coords", 1);
    // Relative coordinates put 0, 0 in the centre with y pointing up, and half the height is one
    // unit, here 25 pixels. The corner (-2, 1) becomes ((-2 + 2) * 25, (1 - 1) * 25) = (0, 0), and
    // the size 4 by 2 becomes 100 by 50.
    p.send("rectangle", {F(-2), F(1), F(4), F(2)});
    p.send("set_source_rgb", {F(1), F(0), F(0)});
    p.send("fill");
    int red = 0;
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 100; x++)
            red += is_rgb(p.at(x, y), 255, 0, 0);
    // Counting the pixels catches a single missed row or column at an edge, which a few samples
    // would not.
    EXPECT_EQ(red, 100 * 50);
    p.keep("mgraphics-red");
}

TEST(Mgraphics, RelativeCoordinatesConvertPointsMovesAndTranslations)
{
    struct Case {
        const char* message;
        Atoms args;
        std::vector<double> point;  // the current point afterwards, absolute
    };
    const Case cases[] = {
        {"move_to", {F(0), F(0)}, {50, 25}},
        {"move_to", {F(-2), F(1)}, {0, 0}},
        {"rel_line_to", {F(1), F(1)}, {75, 0}},  // from (50, 25): by (25, -25)
    };
    for (const Case& c : cases) {
        Painter p({L(100), L(50)});
        p.set("relative_coords", 1);
        // A relative line needs a current point to start from; this one puts it at the centre,
        // (50, 25).
        if (!std::strcmp(c.message, "rel_line_to"))
            p.send("move_to", {F(0), F(0)});
        p.send(c.message, c.args);
        // Answers are converted as well, so the mode is switched off before the point is read back
        // in pixels.
        p.set("relative_coords", 0);
        EXPECT_EQ(p.numbers("get_current_point"), c.point) << c.message;
    }
    Painter p({L(100), L(50)});
    p.set("relative_coords", 1);
    p.send("translate", {F(1), F(1)});
    p.set("relative_coords", 0);
    // A translation is scaled by the same 25 pixels, but its y keeps its sign: (1, 1) gives (25,
    // 25), where a relative line by (1, 1) goes up by 25.
    EXPECT_EQ(p.numbers("get_matrix"), (std::vector<double>{1, 0, 0, 1, 25, 25}));
    p.set("relative_coords", 1);
    EXPECT_EQ(p.numbers("get_matrix"), (std::vector<double>{1, 0, 0, 1, 1, 1}));
}

TEST(Mgraphics, ALinearPatternPaintsARampFromItsFirstStopToItsLast)
{
    Painter p({L(100), L(20)});
    t_atom rv = p.ask("pattern_create_linear", {F(0), F(0), F(100), F(0)});
    ASSERT_EQ(atom_gettype(&rv), A_OBJ);
    // The answered pattern belongs to the caller and is freed at the end of the test.
    auto* pattern = (t_object*)atom_getobj(&rv);
    EXPECT_EQ(object_classname(pattern), gensym("mgraphics_pattern"));
    // The first number is the place of the stop along the line from x = 0 to x = 100; red, green,
    // blue and alpha follow.
    Atoms first = {F(0), F(1), F(0), F(0), F(1)}, last = {F(1), F(0), F(0), F(1), F(1)};
    object_method_typed(pattern, gensym("add_color_stop_rgba"), 5, first.data(), nullptr);
    object_method_typed(pattern, gensym("add_color_stop_rgba"), 5, last.data(), nullptr);
    t_atom type;
    object_method_typed(pattern, gensym("get_type"), 0, nullptr, &type);
    EXPECT_EQ(atom_getsym(&type), gensym("linear"));
    p.send("set_source", {O(pattern)});
    p.send("paint");
    // The end columns may lie a little inside the ramp, hence the slack: at 99/100 of the way blue
    // is about 252 and red about 3.
    EXPECT_TRUE(is_rgb(p.at(0, 10), 255, 0, 0, 3));
    EXPECT_TRUE(is_rgb(p.at(99, 10), 0, 0, 255, 6));
    // Both colours are present in the middle, which a hard step from red to blue would not give.
    EXPECT_GT(p.at(50, 10).red, 0.3);
    EXPECT_GT(p.at(50, 10).blue, 0.3);
    p.keep("mgraphics-gradient");
    object_free(pattern);
}

TEST(Mgraphics, TooFewNumbersPostTheMessageAndDrawNothing)
{
    Painter p({L(20), L(20)});
    PostCapture posts;
    p.send("set_source_rgb", {F(0), F(0), F(1)});
    p.send("arc", {F(10), F(10), F(5)});
    // The refused arc must leave the path empty, so this fill paints nothing, and it must not add
    // a second post either.
    p.send("fill");
    EXPECT_EQ(posts.texts(), Lines{"mgraphics: not enough arguments for arc"});
    EXPECT_LT(p.at(10, 10).alpha, 0.01);
}

TEST(Mgraphics, AutofillFillsShapesAtOnceButNeverPathSteps)
{
    Painter p({L(30), L(30)});
    p.set("autofill", 1);
    p.send("set_source_rgb", {F(0), F(1), F(0)});
    // No fill is sent: the green pixel below comes from the rectangle message alone.
    p.send("rectangle", {F(0), F(0), F(10), F(10)});
    EXPECT_TRUE(is_rgb(p.at(5, 5), 0, 255, 0));
    p.send("move_to", {F(15), F(15)});
    p.send("line_to", {F(29), F(15)});
    // The three points enclose (25, 18), so a fill set off by either line_to would colour it.
    p.send("line_to", {F(29), F(29)});
    EXPECT_LT(p.at(25, 18).alpha, 0.01);
}

TEST(Mgraphics, ASourceThatIsNoPatternChangesNothing)
{
    Painter p({L(10), L(10)});
    p.send("set_source_rgb", {F(1), F(0), F(0)});
    p.send("rectangle", {F(0), F(0), F(4), F(4)});
    // The copy is a separate object owned by the test. It is used below as a wrong kind of source,
    // and later as a path for another painter.
    t_atom rv = p.ask("copy_path");
    ASSERT_EQ(atom_gettype(&rv), A_OBJ);
    auto* path = (t_object*)atom_getobj(&rv);
    EXPECT_EQ(object_classname(path), gensym("mgraphics_path"));
    t_object* hollow = empty_pattern();
    PostCapture posts;
    // Four sources that hold no pattern: an object of another class, an empty wrapper, a number
    // and the bare name of the class. None may post, and the red set earlier must stay.
    p.send("set_source", {O(path)});
    p.send("set_source", {O(hollow)});
    p.send("set_source", {L(3)});
    p.send("set_source", {S("mgraphics_pattern")});
    p.send("paint");
    // This pixel lies outside the 4 x 4 rectangle, so its red comes from the paint with the kept
    // source.
    EXPECT_TRUE(is_rgb(p.at(8, 8), 255, 0, 0));
    EXPECT_TRUE(posts.texts().empty());
    // A saved path appended again fills where it was.
    Painter q({L(10), L(10)});
    q.send("append_path", {O(path)});
    q.send("append_path", {O(hollow)});
    q.send("set_source_rgb", {F(0), F(0), F(1)});
    q.send("fill");
    EXPECT_TRUE(is_rgb(q.at(2, 2), 0, 0, 255));
    EXPECT_LT(q.at(7, 7).alpha, 0.01);
    object_free(path);
    object_free(hollow);
}

TEST(Mgraphics, AnSvgNotOnTheSearchPathIsMadeEmpty)
{
    mgraphics_initclass();
    PostCapture posts;
    t_atom name = S("no_such_drawing_anywhere.svg");
    // Creation succeeds even though the file is missing; the failure shows in the post, in loaded
    // being 0 and in the empty size.
    auto* svg = (t_object*)object_new_typed(gensym("nobox"), gensym("mgraphics_svg"), 1, &name);
    ASSERT_TRUE(svg);
    EXPECT_EQ(posts.texts(), Lines{"could not locate svg file: no_such_drawing_anywhere.svg"});
    EXPECT_EQ(object_attr_getlong(svg, gensym("loaded")), 0);
    // Starting from -1 shows that the two zeros are really written.
    double size[2] = {-1, -1};
    EXPECT_EQ(object_attr_getdouble_array(svg, gensym("size"), 2, size), 2);
    EXPECT_EQ(size[0], 0.);
    EXPECT_EQ(size[1], 0.);
    object_free(svg);
}

TEST(Mgraphics, SvgMarkupRendersFromATemporaryDrawing)
{
    Painter p({L(20), L(20)});
    const char* markup = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">"
                         "<rect x=\"0\" y=\"0\" width=\"10\" height=\"20\" fill=\"#ff0000\"/></svg>";
    p.send("svg_render", {S(markup)});
    EXPECT_TRUE(is_rgb(p.at(4, 10), 255, 0, 0));
    EXPECT_LT(p.at(15, 10).alpha, 0.01);
    // Kept as an object, it tells its size.
    t_atom text = S(markup);
    // The class that takes a file name also takes the markup itself in the same single argument;
    // loaded being 1 tells that it was read as a drawing.
    auto* svg = (t_object*)object_new_typed(gensym("nobox"), gensym("mgraphics_svg"), 1, &text);
    EXPECT_EQ(object_attr_getlong(svg, gensym("loaded")), 1);
    // The size is the drawing core's: the extent of what the drawing holds.
    double size[2] = {0, 0}, core[2] = {-1, -1};
    object_attr_getdouble_array(svg, gensym("size"), 2, size);
    t_jsvg* direct = jsvg_create_from_xmlstring(markup);
    jsvg_get_size(direct, core, core + 1);
    jsvg_destroy(direct);
    EXPECT_EQ(size[0], core[0]);
    EXPECT_EQ(size[1], core[1]);
    EXPECT_GT(size[0], 0.);
    Painter q({L(20), L(20)});
    q.send("svg_render", {O(svg)});
    EXPECT_TRUE(is_rgb(q.at(4, 10), 255, 0, 0));
    object_free(svg);
}

TEST(Mgraphics, ImagesNamedByReferenceDrawTheirSourceRectangles)
{
    t_jsurface* image = two_tone();
    t_imageholder* holder = image_holder(image);
    {
        // Object and four numbers: the source rectangle, drawn where it is.
        Painter p({L(8), L(8)});
        // The source starts at x = 4 and is 4 wide, so the blue half lands on columns 4 to 7 and
        // the left columns stay clear.
        p.send("image_surface_draw", {O(holder), F(4), F(0), F(4), F(8)});
        EXPECT_TRUE(is_rgb(p.at(6, 4), 0, 0, 255));
        EXPECT_LT(p.at(1, 4).alpha, 0.01);
    }
    {
        // A registered name after the matrix word, with source and
        // destination: the green half stretched over the whole surface.
        object_register(gensym("brelix"), gensym("mgraphics_test_two_tone"), holder);
        Painter p({L(8), L(8)});
        // Four columns are stretched over eight, so column 7 comes from around source column 3.5,
        // which is still green.
        p.send("image_surface_draw", {S("brx_matrix"), S("mgraphics_test_two_tone"), F(0), F(0),
                                      F(4), F(8), F(0), F(0), F(8), F(8)});
        EXPECT_TRUE(is_rgb(p.at(1, 4), 0, 255, 0));
        EXPECT_TRUE(is_rgb(p.at(7, 4), 0, 255, 0));
        // The name is withdrawn while the holder still exists, since it is freed at the end of the
        // test.
        object_unregister(holder);
    }
    {
        Painter p({L(8), L(8)});
        // Without rectangles the whole image is drawn at its own size from the top left corner.
        p.send("image_surface_draw_fast", {O(holder)});
        EXPECT_TRUE(is_rgb(p.at(1, 1), 0, 255, 0));
        EXPECT_TRUE(is_rgb(p.at(6, 6), 0, 0, 255));
        // A name that is neither registered nor an image file draws nothing.
        Painter q({L(8), L(8)});
        q.send("image_surface_draw", {S("not_an_image_here")});
        // The matrix word with no name after it must be ignored as well.
        q.send("image_surface_draw", {S("brx_matrix")});
        q.send("set_source_surface", {O(holder), F(2), F(0)});
        q.send("paint");
        EXPECT_TRUE(is_rgb(q.at(5, 1), 0, 255, 0));  // source column 3
        EXPECT_TRUE(is_rgb(q.at(6, 1), 0, 0, 255));  // source column 4
    }
    // The holder goes before the surface it points to.
    object_free(holder);
    jgraphics_surface_destroy(image);
}

TEST(Mgraphics, BadArgumentsDrawNothingOrClearLinesAndNeverCrash)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* message;
        Atoms args;
        Lines posts;
    };
    // Bad input is met in three ways: a word where a number belongs is named in a post, too few
    // numbers name the message, and the remaining cases pass silently. The last column holds the
    // exact posts, so an extra one fails too.
    const Case cases[] = {
        {"rectangle", {S("wide"), F(0), F(10), F(10)}, {"wide: bad number"}},
        {"rectangle", {F(0), F(0)}, {"mgraphics: not enough arguments for rectangle"}},
        {"curve_to", {}, {"mgraphics: not enough arguments for curve_to"}},
        {"move_to", {F(inf), F(nan)}, {}},
        {"line_to", {F(1e308), F(-1e-310)}, {}},
        {"set_line_cap", {L(7)}, {}},
        {"show_text", {L(7)}, {}},
        {"transform", {F(1), F(0), F(0), F(1), F(0)}, {"mgraphics: not enough arguments for transform"}},
        {"set_source_surface", {O(nullptr)}, {}},
        {"image_surface_draw", {}, {}},
        {"svg_render", {}, {}},
        {"select_font_face", {L(3)}, {}},
        {"append_path", {S("x")}, {}},
    };
    for (const Case& c : cases) {
        // A new painter per case keeps a path or setting left by one message out of the next.
        Painter p({L(12), L(12)});
        PostCapture posts;
        p.send(c.message, c.args);
        // Runs on whatever path the bad message left behind; it must neither crash nor post.
        p.send("fill");
        EXPECT_EQ(posts.texts(), c.posts) << c.message;
    }
    // Extreme and non-finite numbers count as 0.
    Painter p({L(12), L(12)});
    p.send("move_to", {F(inf), F(nan)});
    EXPECT_EQ(p.numbers("get_current_point"), (std::vector<double>{0, 0}));
    // Both numbers are finite, yet 1e308 is far too large and -1e-310 is closer to zero than a
    // normal double can be; they count as 0 like infinity and NaN.
    p.send("move_to", {F(1e308), F(-1e-310)});
    EXPECT_EQ(p.numbers("get_current_point"), (std::vector<double>{0, 0}));
    PostCapture posts;
    t_atom rv;
    // Here the failure is also the return value of the call itself, not just a post.
    EXPECT_EQ(object_method_typed(p.x, gensym("in_fill"), 0, nullptr, &rv), -1);
    EXPECT_EQ(posts.texts(), Lines{"mgraphics: in_fill needs x and y args"});
}

TEST(Mgraphics, AnObjectWithAnOwnerDrawsOnlyIntoTheContextItIsHanded)
{
    // The wrapper serves merely as an object to pass: an object in place of a size is what makes a
    // painter without a surface.
    t_object* owner = empty_pattern();
    Painter p({O(owner)});
    PostCapture posts;
    p.send("fill");
    EXPECT_EQ(posts.texts(), Lines{"mgraphics: no jgraphics context"});
    // Without a context the questions still get an answer: the word butt, and -1 for the width.
    t_atom cap = p.ask("get_line_cap");
    EXPECT_EQ(atom_getsym(&cap), gensym("butt"));
    t_atom width = p.ask("get_line_width");
    EXPECT_EQ(atom_getfloat(&width), -1.);
    EXPECT_EQ(p.surface(), nullptr);

    Canvas c(10, 10);
    object_attr_setobj(p.x, gensym("jgraphics"), (t_object*)c.g);
    // Relative coordinates are worked out from this size: one unit is 5 pixels, so the rectangle
    // below starts at (0, 0) and is 5 wide and 10 high.
    t_atom_long size[2] = {10, 10};
    object_attr_setlong_array(p.x, gensym("size"), 2, size);
    p.set("relative_coords", 1);
    p.send("set_source_rgb", {F(0), F(0), F(1)});
    p.send("rectangle", {F(-1), F(1), F(1), F(2)});  // the left half
    p.send("fill");
    EXPECT_EQ(c.at(2, 5).blue, 1.);
    EXPECT_LT(c.alpha(7, 5), 0.01);
    // The canvas was declared after the painter and so is destroyed first; without this the
    // painter would be left pointing to a context that is gone.
    object_attr_setobj(p.x, gensym("jgraphics"), nullptr);
    object_free(owner);
}

TEST(Mgraphics, AContextHandedForAWhileIsNeverTheObjectsToDestroy)
{
    Canvas c(6, 6);
    // Covers a painter with a surface of its own and one made with a null owner. Both are
    // destroyed inside the loop while still holding the borrowed context.
    for (Atoms args : {Atoms{L(4), L(4)}, Atoms{O(nullptr)}}) {
        Painter p(args);
        object_attr_setobj(p.x, gensym("jgraphics"), (t_object*)c.g);
        p.send("set_source_rgb", {F(1), F(0), F(0)});
        p.send("paint");
    }
    // Both painters are gone; the canvas and its context are not.
    jgraphics_set_source_rgb(c.g, 0, 1, 0);
    // Drawing through the same context after both painters are freed shows that neither destroyed
    // it.
    jgraphics_paint(c.g);
    EXPECT_EQ(c.at(3, 3).green, 1.);
}

TEST(Mgraphics, SizesBelowOneGiveAOnePixelSurface)
{
    // Zero and negative sizes are each raised to 1, so a surface exists in any case.
    Painter p({L(0), L(-3)});
    EXPECT_EQ(jgraphics_image_surface_get_width(p.surface()), 1);
    EXPECT_EQ(jgraphics_image_surface_get_height(p.surface()), 1);
    // With no arguments the size falls back to 64 x 64, and the size attribute agrees with the
    // surface.
    Painter q({});
    EXPECT_EQ(jgraphics_image_surface_get_width(q.surface()), 64);
    t_atom_long size[2] = {0, 0};
    EXPECT_EQ(object_attr_getlong_array(q.x, gensym("size"), 2, size), 2);
    EXPECT_EQ(size[0], 64);
    EXPECT_EQ(size[1], 64);
}

TEST(Mgraphics, LineCapsAndJoinsAreAnsweredByWord)
{
    Painter p({L(4), L(4)});
    struct Case {
        const char* set;
        const char* word;
        const char* get;
        const char* answer;
    };
    // The order of the rows matters because one painter runs them all: pointy follows square and
    // gives butt, so an unknown word goes back to the default instead of keeping the last cap.
    const Case cases[] = {
        {"set_line_cap", "round", "get_line_cap", "round"},
        {"set_line_cap", "square", "get_line_cap", "square"},
        {"set_line_cap", "pointy", "get_line_cap", "butt"},
        {"set_line_join", "bevel", "get_line_join", "bevel"},
        {"set_line_join", "round", "get_line_join", "round"},
        {"set_line_join", "", "get_line_join", "miter"},
    };
    for (const Case& c : cases) {
        p.send(c.set, {S(c.word)});
        t_atom rv = p.ask(c.get);
        EXPECT_EQ(atom_getsym(&rv), gensym(c.answer)) << c.word;
    }
    p.send("set_line_width", {F(3)});
    t_atom rv = p.ask("get_line_width");
    EXPECT_EQ(atom_getfloat(&rv), 3.);
}

TEST(Mgraphics, FontFacesTakeTheirStyleWordsInEitherPlace)
{
    struct Case {
        Atoms args;
        bool bold, italic;
    };
    // A style word counts in either position, so plain followed by bold is still bold, and numbers
    // in those places are ignored.
    const Case cases[] = {
        {{S("Arial"), S("italic"), S("bold")}, true, true},
        {{S("Arial"), S("plain"), S("bold")}, true, false},
        {{S("Arial"), S("bold")}, true, false},
        {{S("Arial"), S("italic")}, false, true},
        {{S("Arial"), L(4), L(5)}, false, false},
    };
    t_object* owner = empty_pattern();
    for (const Case& c : cases) {
        Canvas canvas(4, 4);
        Painter p({O(owner)});
        ASSERT_EQ(p.surface(), nullptr);
        // Lending the canvas's context lets the test read the chosen font from its state. The
        // canvas is declared before the painter and outlives it, so no detaching is needed.
        object_attr_setobj(p.x, gensym("jgraphics"), (t_object*)canvas.g);
        p.send("select_font_face", c.args);
        EXPECT_EQ(canvas.g->state->font.font.isBold(), c.bold);
        EXPECT_EQ(canvas.g->state->font.font.isItalic(), c.italic);
    }
    object_free(owner);
}

TEST(Mgraphics, MeasuresAndFontListsAreAnswered)
{
    Painter p({L(40), L(40)});
    p.send("set_font_size", {F(20)});
    const std::vector<double> extents = p.numbers("font_extents");
    ASSERT_EQ(extents.size(), 3u);
    EXPECT_GT(extents[0], 0.);
    EXPECT_GT(extents[2], extents[0]);
    const std::vector<double> wide = p.numbers("text_measure", {S("mmmm")});
    const std::vector<double> narrow = p.numbers("text_measure", {S("i")});
    ASSERT_EQ(wide.size(), 2u);
    ASSERT_EQ(narrow.size(), 2u);
    EXPECT_GT(wide[0], narrow[0]);
    // With no text the answer is the single number -1 instead of a list of two.
    t_atom none = p.ask("text_measure");
    EXPECT_EQ(atom_getfloat(&none), -1.);
    t_atom fonts = p.ask("getfontlist");
    ASSERT_EQ(atom_gettype(&fonts), A_OBJ);
    auto* list = (t_atomarray*)atom_getobj(&fonts);
    EXPECT_GT(atomarray_getsize(list), 0);
    EXPECT_LE(atomarray_getsize(list), 512);
    object_free(list);
    // Relative answers: the filled rectangle's extents and a point inside.
    p.set("relative_coords", 1);
    // On 40 x 40 one unit is 20 pixels, so this covers 10 to 30 both ways. The extents come back
    // as two corners with y pointing up: (-0.5, 0.5) and (0.5, -0.5).
    p.send("rectangle", {F(-0.5), F(0.5), F(1), F(1)});
    EXPECT_EQ(p.numbers("fill_extents"), (std::vector<double>{-0.5, 0.5, 0.5, -0.5}));
    t_atom in = p.ask("in_fill", {F(0), F(0)});
    EXPECT_EQ(atom_getlong(&in), 1);
    in = p.ask("in_fill", {F(0.9), F(0)});
    // x = 0.9 is pixel 20 + 0.9 * 20 = 38, beyond the right edge at 30.
    EXPECT_EQ(atom_getlong(&in), 0);
    // The arguments are taken as pixels even in relative mode and the answer alone is converted:
    // (20, 20) is the centre, hence (0, 0).
    EXPECT_EQ(p.numbers("user_to_device", {F(20), F(20)}), (std::vector<double>{0, 0}));
}
