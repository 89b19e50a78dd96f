// colors_test.cpp: colours to and from atoms, attributes and the toolkit,
// the setters of colour attributes, rectangle tests and placement, rounding,
// and the box accessors of fonts and colours.

#include <gtest/gtest.h>

#include <cstddef>

#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jgraphics.h"
#include "kiv/juce_interop.h"
#include "kiv/kernel.h"

namespace {

// An object with colour attributes: one set through the setter of colour
// attributes, one older integer attribute aliased to it, and a list of
// numbers of any length.
struct Painted {
    // Comes first so that a Painted* and its t_object* are the same address, which the casts from
    // object_alloc rely on.
    t_object ob;
    t_jrgba color;
    t_jrgba other;
    // Holds how many of the six numbers are in use; the "numbers" attribute is given its offset
    // and keeps it up to date.
    long count;
    double numbers[6];
    t_symbol* fontname;
    double fontsize;
};

// Builds and registers the class on the first call and returns the same one afterwards. The
// constructor lambda calls back into this function, which works because it runs when an object is
// made, after the static is set; a call during the set-up would re-enter the static's
// initialisation.
t_class* painted_class()
{
    static t_class* c = [] {
        t_class* k = class_new("gfx_test_painted", (method) + [](t_symbol*, long, t_atom*) -> void* {
            return object_alloc(painted_class());
        }, nullptr, sizeof(Painted), nullptr, A_GIMME, 0);
        class_addattr(k, attr_offset_array_new("color", gensym("float64"), 4, 0, nullptr,
                                               (method)jgraphics_attr_setrgba, 0,
                                               offsetof(Painted, color)));
        class_addattr(k, attr_offset_array_new("other", gensym("float64"), 4, 0, nullptr,
                                               (method)jgraphics_attr_setrgba, 0,
                                               offsetof(Painted, other)));
        // Both offsets are 0 because this attribute has no field of its own: what is set on "rgb"
        // lands in "color", through the alias named below.
        t_object* alias = attr_offset_array_new("rgb", gensym("long"), 3, 0, nullptr,
                                                (method)jgraphics_attr_setrgb_alias, 0, 0);
        class_addattr(k, alias);
        // The same setter without an alias, so here the offset counts: three integers are turned
        // into the t_jrgba at other.
        class_addattr(k, attr_offset_array_new("rgbplain", gensym("long"), 3, 0, nullptr,
                                               (method)jgraphics_attr_setrgb_alias, 0,
                                               offsetof(Painted, other)));
        // Has to follow the adding of "rgb", since it attaches the alias to an attribute the class
        // already has.
        class_attr_addattr_parse(k, "rgb", "alias", "symbol", 0, "color");
        class_addattr(k, attr_offset_array_new("numbers", gensym("float64"), 6, 0, nullptr, nullptr,
                                               offsetof(Painted, count), offsetof(Painted, numbers)));
        class_addattr(k, attr_offset_new("fontname", gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(Painted, fontname)));
        class_addattr(k, attr_offset_new("fontsize", gensym("float64"), 0, nullptr, nullptr,
                                         offsetof(Painted, fontsize)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Owns one Painted for the length of a test. A copy would free the same object twice, so tests
// hold it by name and pass ob() on.
struct Object {
    Painted* p = (Painted*)object_alloc(painted_class());
    ~Object() { object_free(&p->ob); }
    t_object* ob() const { return &p->ob; }
};

}  // namespace

TEST(Colors, AtomsInAndOut)
{
    t_jrgba c = {0.1, 0.2, 0.3, 0.4};
    t_atom a[4];
    atom_setlong(a, 1);
    atom_setlong(a + 1, 0);
    // Two atoms are too few for a colour, and the call fails without touching c.
    EXPECT_EQ(atoms_to_jrgba(2, a, &c), -1);
    EXPECT_EQ(c.red, 0.1);  // left as it was
    atom_setfloat(a + 2, 0.5);
    // Integer and float atoms may be mixed: the first two are still the longs 1 and 0. The absent
    // fourth makes alpha 1, replacing the 0.4 in c.
    EXPECT_EQ(atoms_to_jrgba(3, a, &c), 0);
    EXPECT_EQ(c.red, 1.);
    EXPECT_EQ(c.blue, 0.5);
    EXPECT_EQ(c.alpha, 1.);
    jrgba_to_atoms(&c, a);
    EXPECT_EQ(atom_gettype(a + 3), A_FLOAT);
    EXPECT_EQ(atom_getfloat(a + 2), 0.5);
    t_jrgba d;
    jrgba_set(&d, 2, -1, 0.5, 1);
    jgraphics_clip_rgba(&d);
    EXPECT_EQ(d.red, 1.);
    EXPECT_EQ(d.green, 0.);
    // The destination comes first: d becomes equal to c.
    jrgba_copy(&d, &c);
    // Returns 1 for equal colours, the reverse of strcmp; a null colour equals nothing.
    EXPECT_EQ(jrgba_compare(&c, &d), 1);
    d.alpha = 0.5;
    EXPECT_EQ(jrgba_compare(&c, &d), 0);
    EXPECT_EQ(jrgba_compare(&c, nullptr), 0);
}

TEST(Colors, ToolkitColoursRoundHalvesUpAndClamp)
{
    // 0.5 * 255 is 127.5, which rounds to 128, while -0.5 and 1.5 are held to 0 and 255.
    const juce::Colour c = juce_color_from_doubles(-0.5, 0.5, 1.5, 1);
    EXPECT_EQ(c.getRed(), 0);
    EXPECT_EQ(c.getGreen(), 128);
    EXPECT_EQ(c.getBlue(), 255);
    EXPECT_EQ(c.getAlpha(), 255);
    const t_jrgba back = jrgba_from_juce_color(c);
    // The way back starts from the 8-bit value, so 0.5 returns as 128 / 255, about 0.502.
    EXPECT_EQ(back.green, 128. / 255.);
    const t_jrgba half = {0, 0, 0, 0.5};
    EXPECT_EQ(juce_color_from_jrgba(&half).getAlpha(), 128);
}

TEST(Colors, ColourAttributesAreSetAndReadAsFourNumbers)
{
    Object x;
    t_atom a[3];
    atom_setfloat(a, 0.25);
    atom_setfloat(a + 1, 0.5);
    atom_setfloat(a + 2, 0.75);
    object_attr_setvalueof(x.ob(), gensym("color"), 3, a);
    EXPECT_EQ(x.p->color.blue, 0.75);
    EXPECT_EQ(x.p->color.alpha, 1.);  // missing alpha is 1
    t_jrgba c = {};
    EXPECT_EQ(object_attr_getcolor(x.ob(), gensym("color"), &c), 0);
    EXPECT_EQ(c.green, 0.5);
    // 0.25 * 255 is 63.75, rounded to 64.
    EXPECT_EQ(object_attr_juce_color(x.ob(), "color").getRed(), 64);

    const t_jrgba set = {1, 0, 0, 0.5};
    EXPECT_EQ(object_attr_setjrgba(x.ob(), gensym("other"), &set), 0);
    t_jrgba got = {};
    EXPECT_EQ(object_attr_getjrgba(x.ob(), gensym("other"), &got), 0);
    EXPECT_EQ(got.alpha, 0.5);

    // Exactly four numbers make a colour; three read as a colour of alpha 1.
    double three[3] = {0.1, 0.2, 0.3};
    object_attr_setdouble_array(x.ob(), gensym("numbers"), 3, three);
    EXPECT_EQ(object_attr_getcolor(x.ob(), gensym("numbers"), &c), -1);
    EXPECT_EQ(object_attr_getjrgba(x.ob(), gensym("numbers"), &got), 0);
    EXPECT_EQ(got.blue, 0.3);
    EXPECT_EQ(got.alpha, 1.);
    double five[5] = {0.1, 0.2, 0.3, 0.4, 0.5};
    object_attr_setdouble_array(x.ob(), gensym("numbers"), 5, five);
    EXPECT_EQ(object_attr_getcolor(x.ob(), gensym("numbers"), &c), -1);
    object_attr_setdouble_array(x.ob(), gensym("numbers"), 0, five);
    // An empty list is reported as 1 here, whereas object_attr_getcolor reports its failures as
    // -1; callers should test for nonzero.
    EXPECT_EQ(object_attr_getjrgba(x.ob(), gensym("numbers"), &got), 1);
    EXPECT_EQ(object_attr_getcolor(x.ob(), gensym("color"), nullptr), -1);
}

TEST(Colors, IntegerColoursGoToTheirAliasOrTheirOwnPlace)
{
    Object x;
    t_atom a[3];
    atom_setlong(a, 255);
    atom_setlong(a + 1, 128);
    atom_setlong(a + 2, 0);
    // Components from 0 to 255 are divided by 255 on their way into color, and alpha becomes 1.
    object_attr_setvalueof(x.ob(), gensym("rgb"), 3, a);
    EXPECT_EQ(x.p->color.red, 1.);
    EXPECT_EQ(x.p->color.green, 128. / 255.);
    EXPECT_EQ(x.p->color.blue, 0.);
    EXPECT_EQ(x.p->color.alpha, 1.);
    // 510 / 255 would be 2. The other two atoms keep their values from the first half of the test.
    atom_setlong(a, 510);
    object_attr_setvalueof(x.ob(), gensym("rgbplain"), 3, a);
    EXPECT_EQ(x.p->other.red, 1.);  // clamped
    EXPECT_EQ(x.p->other.green, 128. / 255.);
}

TEST(Rectangles, PointsAndIntersections)
{
    // Covers x from 10 to 40 and y from 20 to 60. The left and top edges belong to it, the right
    // and bottom edges do not.
    const t_rect r = {10, 20, 30, 40};
    EXPECT_EQ(jgraphics_ptinrect(t_pt{10, 20}, r), 1);
    EXPECT_EQ(jgraphics_ptinrect(t_pt{40, 30}, r), 0);
    EXPECT_EQ(jgraphics_ptinrect(t_pt{20, 60}, r), 0);
    // The first shares just the edge x = 40, the second covers one unit square at the far corner,
    // and the third lies inside r but has no width, so it meets nothing.
    const t_rect touching = {40, 20, 10, 10}, overlapping = {39, 59, 5, 5}, thin = {15, 25, 0, 5};
    EXPECT_EQ(jgraphics_rectintersectsrect(&r, &touching), 0);
    // The rectangle tests answer -1 for yes while the point test answers 1, so compare with 0 and
    // not with 1.
    EXPECT_EQ(jgraphics_rectintersectsrect(&r, &overlapping), -1);
    EXPECT_EQ(jgraphics_rectintersectsrect(&thin, &r), 0);
    // A rectangle contains itself; moved right by one it reaches x = 41 and is no longer
    // contained.
    const t_rect inner = {10, 20, 30, 40}, outside = {11, 20, 30, 40};
    EXPECT_EQ(jgraphics_rectcontainsrect(&r, &inner), -1);
    EXPECT_EQ(jgraphics_rectcontainsrect(&r, &outside), 0);
}

TEST(Rectangles, RoundingAndTheToolkitsRectangles)
{
    EXPECT_EQ(jgraphics_round(2.5), 3);
    // Halves go up, not away from zero: -2.5 + 0.5 has the floor -2, and -2.6 + 0.5 has the floor
    // -3. NaN gives 0.
    EXPECT_EQ(jgraphics_round(-2.5), -2);
    EXPECT_EQ(jgraphics_round(-2.6), -3);
    EXPECT_EQ(jgraphics_round(NAN), 0);
    juce::Rectangle<int> j;
    const t_rect r = {1.9, -1.9, 10.5, 3.99};
    // Fractions are cut off toward zero, not rounded: -1.9 becomes -1 and 3.99 becomes 3.
    juce_rectangle_from_rect(&j, &r);
    EXPECT_EQ(j, juce::Rectangle<int>(1, -1, 10, 3));
    t_rect back;
    rect_from_juce_rectangle(&j, &back);
    EXPECT_EQ(back.x, 1.);
    EXPECT_EQ(back.height, 3.);
}

TEST(Rectangles, OneRectangleIsPlacedNearAnotherInsideAThird)
{
    const t_rect bounds = {0, 0, 200, 200};
    struct Case {
        t_rect anchor;
        double x, y;
    };
    // The rows follow the order of preference. In the second, a 50-high rectangle below the anchor
    // would end at 190 + 50 = 240, past 200, so it goes above at 170 - 50 = 120. In the fourth,
    // the right side would end at 240 too, so it goes left at 150 - 50 = 100.
    const Case cases[] = {
        {{10, 10, 20, 20}, 10, 30},     // below
        {{10, 170, 20, 20}, 10, 120},   // above
        {{10, 40, 20, 130}, 30, 40},    // to the right (no room below or above)
        {{150, 40, 40, 130}, 100, 40},  // to the left
        {{0, 0, 200, 200}, 0, 0},       // nowhere: the corner
    };
    for (const auto& k : cases) {
        // Made anew for each case because the call moves it in place.
        t_rect moving = {0, 0, 50, 50};
        jgraphics_position_one_rect_near_another_rect_but_keep_inside_a_third_rect(&moving, &k.anchor,
                                                                                   &bounds);
        EXPECT_EQ(moving.x, k.x) << k.anchor.x << "," << k.anchor.y;
        EXPECT_EQ(moving.y, k.y) << k.anchor.x << "," << k.anchor.y;
    }
}

TEST(Rectangles, PositioningOnAPoint)
{
    // The point is well inside any display, so nothing is moved back onto one.
    const t_rect bounds = {0, 0, 400, 300};
    t_rect r = {0, 0, 40, 20};
    // Centred across the point and set 4 below it: x is 100 - 40 / 2 = 80, y is 100 + 4 = 104.
    rect_positionrect(&bounds, &r, 5, 4, 100, 100);
    EXPECT_EQ(r.x, 80.);
    EXPECT_EQ(r.y, 104.);
    rect_positionrect(&bounds, &r, 1 | 2, 0, -1, -1);  // the centre of bounds
    // The centre of bounds is (200, 150); taking off half of 40 by 20 gives (180, 140).
    EXPECT_EQ(r.x, 180.);
    EXPECT_EQ(r.y, 140.);
    // With these flags the point is not used: r ends at the right and bottom edges, 400 - 40 and
    // 300 - 20.
    rect_positionrect(&bounds, &r, 64 | 128, 0, 100, 100);
    EXPECT_EQ(r.x, 360.);
    EXPECT_EQ(r.y, 280.);
}

TEST(BoxAccessors, FontNameAndSize)
{
    Object x;
    // Written straight into the fields. Painted has no box part, so the accessors have to find the
    // values through the attributes of these names.
    x.p->fontname = gensym("Monaco");
    x.p->fontsize = 9.5;
    EXPECT_EQ(jbox_get_fontname(x.ob()), gensym("Monaco"));
    EXPECT_EQ(jbox_get_fontsize(x.ob()), 9.5);
    EXPECT_EQ(jbox_get_fontname(nullptr), nullptr);
}
