// drawing_test.cpp: contexts and surfaces, paths, fills and strokes, sources
// and patterns, matrices: drawn into image surfaces and checked at chosen
// pixels.

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/canvas.h"
#include "graphics/graphics_internal.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The two tests leave a gap: a pixel with alpha between 0.01 and 0.99, such as an antialiased
// edge, is neither opaque nor clear. A failed opaque() therefore does not mean the pixel is empty,
// and sample points must keep away from partly covered edges.
bool opaque(const Canvas& c, int x, int y) { return c.alpha(x, y) > 0.99; }
bool clear(const Canvas& c, int x, int y) { return c.alpha(x, y) < 0.01; }

// A filled pie from the centre of a 100 by 100 canvas.
void pie(Canvas& c, bool negative, double a1, double a2)
{
    // The move to the centre comes before the arc because an arc is joined to the current point by
    // a line. That line makes one straight side of the pie and closing the path makes the other;
    // without the move the shape would be a segment cut off by a chord.
    jgraphics_set_source_rgb(c.g, 0.1, 0.3, 0.8);
    jgraphics_move_to(c.g, 50, 50);
    if (negative)
        jgraphics_arc_negative(c.g, 50, 50, 40, a1, a2);
    else
        jgraphics_arc(c.g, 50, 50, 40, a1, a2);
    jgraphics_close_path(c.g);
    jgraphics_fill(c.g);
}

// Which quarters (lower right, lower left, upper left, upper right) a pie fills.
std::vector<bool> quarters(const Canvas& c)
{
    // Each sample lies 20 pixels from the centre on both axes, about 28 from it in a straight line
    // and so well inside the radius of 40. It also sits on a diagonal, far from the pie's straight
    // sides, which run along the axes for multiples of half pi. As y grows downwards, (70, 70) is
    // the lower right.
    return {opaque(c, 70, 70), opaque(c, 30, 70), opaque(c, 30, 30), opaque(c, 70, 30)};
}

}  // namespace

TEST(Drawing, AFilledRectangleCoversItsPixelsAndNoOthers)
{
    Canvas c(40, 40);
    jgraphics_set_source_rgba(c.g, 1., 0., 0., 1.);
    jgraphics_rectangle(c.g, 10, 10, 20, 20);
    jgraphics_fill(c.g);
    const t_jrgba inside = c.at(15, 15);
    EXPECT_EQ(inside.red, 1.);
    EXPECT_EQ(inside.green, 0.);
    EXPECT_EQ(inside.alpha, 1.);
    // A rectangle from 10 with size 20 ends at 30, which is exclusive: pixels 10 to 29 are inked,
    // while 9 and 30 stay empty. The integer edges matter, since a fractional one would leave
    // shaded pixels that are neither opaque nor clear.
    EXPECT_TRUE(opaque(c, 10, 10));
    EXPECT_TRUE(opaque(c, 29, 29));
    EXPECT_TRUE(clear(c, 9, 15));
    EXPECT_TRUE(clear(c, 30, 15));
    EXPECT_TRUE(clear(c, 15, 30));
    c.keep("filled_rectangle");
}

// One pie and the quarters it must fill. The order of the flags has to match the order in which
// quarters() returns its samples, because the two vectors are compared whole.
struct ArcCase {
    const char* name;
    bool negative;
    double a1, a2;
    std::vector<bool> filled;  // lower right, lower left, upper left, upper right
};

TEST(Drawing, ArcsRunClockwiseAndTheNegativeOnesBack)
{
    // Angle 0 points right and half pi points down, so going forward from 0 to half pi fills the
    // lower right quarter alone. The same two angles taken backwards fill the other three.
    const ArcCase cases[] = {
        {"arc_0_to_half_pi", false, 0., kPi / 2, {true, false, false, false}},
        // The end below the start is raised a turn: the long way round.
        {"arc_long_way_round", false, kPi / 2, 0., {false, true, true, true}},
        {"arc_negative_0_to_half_pi", true, 0., kPi / 2, {false, true, true, true}},
        {"arc_negative_half_pi_to_0", true, kPi / 2, 0., {true, false, false, false}},
    };
    for (const auto& k : cases) {
        Canvas c(100, 100);
        pie(c, k.negative, k.a1, k.a2);
        EXPECT_EQ(quarters(c), k.filled) << k.name;
        c.keep(k.name);
    }
}

TEST(Drawing, AnArcOfMoreThanATurnDrawsOneTurn)
{
    Canvas c(100, 100);
    // Three pi at radius 40 would be about 377 long if taken literally; the expected length is one
    // turn, about 251.3. The tolerance of 1 allows for the circle being measured as an
    // approximated curve. No source is set, as the path is measured and not drawn.
    jgraphics_arc(c.g, 50, 50, 40, 0., 3. * kPi);
    t_jpath* p = jgraphics_copy_path(c.g);
    EXPECT_NEAR(jgraphics_path_getlength(p), 2. * kPi * 40., 1.);
    jgraphics_path_destroy(p);
    // Start and end equal: one point, joined to the current one by a line.
    jgraphics_new_path(c.g);
    // The arc's single point is at angle 0, so at (50 + 40, 50) = (90, 50). The line from (0, 50)
    // to it is 90 long and the arc itself adds nothing.
    jgraphics_move_to(c.g, 0, 50);
    jgraphics_arc(c.g, 50, 50, 40, 0., 0.);
    p = jgraphics_copy_path(c.g);
    EXPECT_NEAR(jgraphics_path_getlength(p), 90., 0.01);
    jgraphics_path_destroy(p);
}

TEST(Drawing, RoundedRectanglesRunFromEllipseToRectangle)
{
    // Ovals at least as large as the rectangle give the inscribed ellipse.
    Canvas rounded(100, 80), ellipse(100, 80);
    jgraphics_set_source_rgb(rounded.g, 0., 0., 0.);
    jgraphics_rectangle_rounded(rounded.g, 10, 10, 80, 60, 200, 300);
    jgraphics_fill(rounded.g);
    jgraphics_set_source_rgb(ellipse.g, 0., 0., 0.);
    jgraphics_ellipse(ellipse.g, 10, 10, 80, 60);
    jgraphics_fill(ellipse.g);
    // The rectangle spans 10 to 90 by 10 to 70, so the inscribed ellipse has its centre at (50,
    // 40) and half axes of 40 and 30. The two clear samples are just inside the rectangle's
    // corners but outside the ellipse; the opaque ones are the centre and points just inside the
    // top and left extremes.
    EXPECT_TRUE(clear(rounded, 12, 12));
    EXPECT_TRUE(clear(rounded, 87, 67));
    EXPECT_TRUE(opaque(rounded, 50, 40));
    EXPECT_TRUE(opaque(rounded, 50, 11));
    EXPECT_TRUE(opaque(rounded, 11, 40));
    // The corner arcs are flattened where the ellipse is curved: edges differ
    // by a little antialiasing, nowhere by a pixel's worth.
    EXPECT_LE(image_difference(rounded.image(), ellipse.image()), 96);
    rounded.keep("rounded_rectangle_oversized_ovals");

    // Ovals of 0 give exactly the plain rectangle.
    Canvas square(100, 80), plain(100, 80);
    jgraphics_set_source_rgb(square.g, 0., 0., 0.);
    // The half-pixel offset puts the edges in the middle of pixels, so the comparison with a
    // tolerance of 0 covers the antialiased border as well as the solid inside.
    jgraphics_rectangle_rounded(square.g, 10.5, 10.5, 80, 60, 0, 0);
    jgraphics_fill(square.g);
    jgraphics_set_source_rgb(plain.g, 0., 0., 0.);
    jgraphics_rectangle(plain.g, 10.5, 10.5, 80, 60);
    jgraphics_fill(plain.g);
    EXPECT_EQ(image_difference(square.image(), plain.image()), 0);
    // Two blank images would also show no difference. Pixel 11 is the first one wholly inside the
    // edge at 10.5, and finding it inked proves that something was drawn.
    EXPECT_TRUE(opaque(square, 11, 11));
}

TEST(Drawing, DashesAlternateAlongTheStroke)
{
    Canvas c(100, 20);
    jgraphics_set_source_rgb(c.g, 0., 0., 0.);
    double dashes[] = {10., 10.};
    // With 10 on, 10 off and no offset, ink covers 0 to 10, 20 to 30, 40 to 50 and so on, and the
    // gaps lie between. The samples below stay at least two pixels away from the multiples of 10,
    // where a dash's end could be shaded.
    jgraphics_set_dash(c.g, dashes, 2, 0.);
    jgraphics_set_line_width(c.g, 4.);
    jgraphics_move_to(c.g, 0, 10);
    jgraphics_line_to(c.g, 100, 10);
    jgraphics_stroke(c.g);
    for (int x : {2, 7, 22, 27, 45, 65})
        EXPECT_TRUE(opaque(c, x, 10)) << x;
    for (int x : {13, 17, 33, 37, 55, 75})
        EXPECT_TRUE(clear(c, x, 10)) << x;
    // Column 5 is inside the first dash, so a clear pixel here is due to the line's width and not
    // to a gap.
    EXPECT_TRUE(clear(c, 5, 14));  // 4 wide: rows 8 to 11
    c.keep("dashes");
}

TEST(Drawing, DashLengthsThatNeverMoveAlongTheStrokeDrawItSolid)
{
    // Zero, negative and vanishing lengths would keep the dasher looping.
    const std::vector<double> patterns[] = {{0., 0.}, {-3., 0.}, {1e-9}, {NAN}};
    for (const auto& lengths : patterns) {
        Canvas c(100, 20);
        jgraphics_set_source_rgb(c.g, 0., 0., 0.);
        // The setter takes a pointer to non-const double, hence the cast; the count passed with it
        // is the length of the pattern, which is 1 for the last two.
        jgraphics_set_dash(c.g, const_cast<double*>(lengths.data()), (int)lengths.size(), 0.);
        jgraphics_set_line_width(c.g, 4.);
        jgraphics_move_to(c.g, 0, 10);
        jgraphics_line_to(c.g, 100, 10);
        jgraphics_stroke(c.g);
        EXPECT_TRUE(opaque(c, 50, 10)) << lengths[0];
    }
}

TEST(Drawing, StrokeClearsThePathAndPreserveKeepsItForAFill)
{
    Canvas c(40, 40);
    jgraphics_set_source_rgb(c.g, 0., 0., 0.);
    jgraphics_rectangle(c.g, 10, 10, 20, 20);
    // The fill that follows has a path to work on because this call leaves the rectangle in place.
    // The middle of the square at (20, 20) shows that it did.
    jgraphics_stroke_preserve(c.g);
    jgraphics_fill(c.g);
    EXPECT_TRUE(opaque(c, 20, 20));
    EXPECT_TRUE(opaque(c, 10, 20));
    jgraphics_rectangle(c.g, 0, 0, 5, 5);
    jgraphics_stroke(c.g);
    // The plain stroke has used up the small rectangle, so the copy is an empty path, whose length
    // is 0. An empty path still yields a copy that has to be destroyed.
    t_jpath* p = jgraphics_copy_path(c.g);
    EXPECT_EQ(jgraphics_path_getlength(p), 0.);
    jgraphics_path_destroy(p);
}

TEST(Contexts, OneMadeOnNullHoldsTheOnlyTwoReferencesToItsSurface)
{
    t_jgraphics* g = jgraphics_create(nullptr);
    t_jsurface* s = jgraphics_get_target(g);
    EXPECT_EQ(s->refcount, 2);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 1);
    EXPECT_EQ(jgraphics_image_surface_get_height(s), 1);
    // This extra reference keeps the surface alive so that its count can be read after the context
    // is gone. The count goes from 2 to 3, falls to 1 when the context gives back its two, and the
    // last destroy ends it.
    jgraphics_surface_reference(s);
    jgraphics_destroy(g);
    EXPECT_EQ(s->refcount, 1);  // the context gave back both of its own
    jgraphics_surface_destroy(s);
}

TEST(Contexts, DestroyWithMoreThanOneReferenceOnlyCountsDown)
{
    Canvas c(4, 4);
    // The count goes up to 2 and the destroy brings it back to 1, so the context must still be
    // able to paint afterwards.
    jgraphics_reference(c.g);
    jgraphics_destroy(c.g);
    EXPECT_EQ(c.g->refcount, 1);
    jgraphics_set_source_rgb(c.g, 1., 1., 1.);
    jgraphics_paint(c.g);
    EXPECT_TRUE(opaque(c, 1, 1));
}

TEST(Contexts, RestoreWithoutSaveChangesNothingAndSaveKeepsTheState)
{
    Canvas c(10, 10);
    jgraphics_set_line_width(c.g, 3.);
    // Nothing has been saved yet, so this restore has no state to return to and must leave the
    // width of 3 alone.
    jgraphics_restore(c.g);
    EXPECT_EQ(jgraphics_get_line_width(c.g), 3.);
    // Both the line width and the matrix belong to the saved state. Had the translation by 5
    // survived the restore, the user point 1 would map to 6 below and not to 1.
    jgraphics_save(c.g);
    jgraphics_set_line_width(c.g, 7.);
    jgraphics_translate(c.g, 5, 5);
    jgraphics_restore(c.g);
    EXPECT_EQ(jgraphics_get_line_width(c.g), 3.);
    double x = 1, y = 1;
    jgraphics_user_to_device(c.g, &x, &y);
    EXPECT_EQ(x, 1.);
}

TEST(Contexts, ASizeOfZeroMakesASurfaceOnePixelAcross)
{
    t_jsurface* s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_RGB24, 0, 5);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 1);
    EXPECT_EQ(jgraphics_image_surface_get_height(s), 5);
    jgraphics_surface_destroy(s);
}

TEST(Contexts, AGroupOnAnImageSurfaceCoversTheImage)
{
    Canvas c(20, 30);
    // While the group is open, the group target is a surface of its own with the size of the
    // image. After the pop the context reports its original surface again.
    jgraphics_push_group(c.g);
    t_jsurface* group = jgraphics_get_group_target(c.g);
    EXPECT_NE(group, c.surface);
    EXPECT_EQ(jgraphics_image_surface_get_width(group), 20);
    EXPECT_EQ(jgraphics_image_surface_get_height(group), 30);
    jgraphics_pop_group_to_source(c.g);
    EXPECT_EQ(jgraphics_get_group_target(c.g), c.surface);
    // The group surface is held by the source pattern alone.
    t_jpattern* source = c.g->state->source;
    // An assertion that ends the test, since the next line reads the surface through this pattern.
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(jgraphics_pattern_get_surface(source)->refcount, 1);
}

TEST(Contexts, AGroupWithoutNominalSizeOrImageIsOnePixel)
{
    juce::Image image(juce::Image::ARGB, 10, 10, true);
    juce::Graphics gr(image);
    // The nominal size is given as 0 by 0. The group takes its size from that and not from the 10
    // by 10 image behind the graphics, and each side is raised to 1.
    t_jgraphics* g = jgraphics_create_internal(gr, juce::AffineTransform(), 0, 0);
    jgraphics_push_group(g);
    EXPECT_EQ(jgraphics_image_surface_get_width(jgraphics_get_group_target(g)), 1);
    EXPECT_EQ(jgraphics_image_surface_get_height(jgraphics_get_group_target(g)), 1);
    jgraphics_destroy(g);
}

// The zoom also selects the kind of context: above 0 the test draws through an image surface,
// while 0 means a context made on a juce::Graphics and moved by the shift.
struct GroupCase {
    const char* name;
    double zoom;          // an image surface's context made zoomed, else 0
    float shift;          // a component's context translated by this much
};

// A square drawn in a group and painted back lands where it would have been
// drawn without the group, whatever the device transform.
TEST(Contexts, AGroupComesBackOnThePixelsItWasDrawnFor)
{
    const GroupCase cases[] = {
        {"image_surface", 1., 0.f},
        {"zoomed_image_surface", 2., 0.f},
        {"translated_component", 0., 5.f},
    };
    for (const auto& k : cases) {
        juce::Image image(juce::Image::ARGB, 80, 80, true);
        juce::Graphics gr(image);
        // This stays null in the component case, yet it is passed to jgraphics_surface_destroy at
        // the end of each round, so the test relies on that call accepting null.
        t_jsurface* s = nullptr;
        t_jgraphics* g;
        if (k.zoom > 0.) {
            s = jgraphics_image_surface_create_from_juce_image(image);
            g = jgraphics_create_zoomed(s, k.zoom);
        }
        else {
            g = jgraphics_create_internal(gr, juce::AffineTransform::translation(k.shift, k.shift),
                                          70, 70);
        }
        // The translation is set before the group is pushed, so the square's corner at 6 lies at
        // 10 in the coordinates outside. If painting the group back applied the translation a
        // second time, the square would land 4 units too far along.
        jgraphics_translate(g, 4, 4);
        jgraphics_push_group(g);
        jgraphics_set_source_rgb(g, 0., 0., 1.);
        jgraphics_rectangle(g, 6, 6, 10, 10);
        jgraphics_fill(g);
        jgraphics_pop_group_to_source(g);
        jgraphics_paint(g);
        // The square's user rectangle 10..20, through the device transform.
        const double scale = k.zoom > 0. ? k.zoom : 1.;
        // Zoom 2 gives 20 to 40, shift 5 gives 15 to 25, and the plain case 10 to 20. The probes
        // sit one pixel inside the near and far corners and about as far outside, so a misplaced
        // group shows up as a missing or an extra pixel.
        const int from = (int)(10. * scale + k.shift), to = (int)(20. * scale + k.shift);
        EXPECT_EQ(image.getPixelAt(from + 1, from + 1).getAlpha(), 255) << k.name;
        EXPECT_EQ(image.getPixelAt(to - 1, to - 1).getAlpha(), 255) << k.name;
        EXPECT_EQ(image.getPixelAt(from - 1, from - 1).getAlpha(), 0) << k.name;
        EXPECT_EQ(image.getPixelAt(to + 1, to + 1).getAlpha(), 0) << k.name;
        jgraphics_destroy(g);
        jgraphics_surface_destroy(s);
    }
}

TEST(Contexts, AGroupOnAComponentsGraphicsComesBackAsTheSource)
{
    juce::Image image(juce::Image::ARGB, 60, 40, true);
    juce::Graphics gr(image);
    t_jgraphics* g = jgraphics_create_internal(gr, juce::AffineTransform(), 60, 40);
    jgraphics_push_group(g);
    EXPECT_EQ(jgraphics_image_surface_get_width(jgraphics_get_group_target(g)), 60);
    jgraphics_set_source_rgb(g, 0., 1., 0.);
    jgraphics_rectangle(g, 10, 10, 20, 10);
    jgraphics_fill(g);
    EXPECT_EQ(image.getPixelAt(15, 15).getAlpha(), 0);  // still in the group
    jgraphics_pop_group_to_source(g);
    // Half of 255 is 127.5, so the stored alpha may round either way, hence the tolerance of 1.
    // The green read back is still 255 because juce::Image::getPixelAt returns the colour with the
    // alpha divided out again.
    jgraphics_paint_with_alpha(g, 0.5);
    EXPECT_NEAR(image.getPixelAt(15, 15).getAlpha(), 128, 1);
    EXPECT_EQ(image.getPixelAt(15, 15).getGreen(), 255);
    EXPECT_EQ(image.getPixelAt(40, 30).getAlpha(), 0);
    jgraphics_destroy(g);
}

TEST(Contexts, TheDeviceTransformMapsUserSpaceToTheComponent)
{
    juce::Image image(juce::Image::ARGB, 40, 40, true);
    juce::Graphics gr(image);
    t_jgraphics* g = jgraphics_create_internal(gr, juce::AffineTransform::translation(3, 3), 30, 30);
    // The user scale applies first and the device translation after it: 5 becomes 5 * 2 + 3 = 13,
    // and the way back is (13 - 3) / 2 = 5. The 5 by 5 rectangle therefore covers pixels 3 to 12,
    // and both 2 and 13 stay empty.
    jgraphics_scale(g, 2, 2);
    double x = 5, y = 5;
    jgraphics_user_to_screen(g, &x, &y);
    EXPECT_EQ(x, 13.);
    jgraphics_screen_to_user(g, &x, &y);
    EXPECT_EQ(x, 5.);
    jgraphics_set_source_rgb(g, 0., 0., 0.);
    jgraphics_rectangle(g, 0, 0, 5, 5);
    jgraphics_fill(g);
    EXPECT_EQ(image.getPixelAt(3, 3).getAlpha(), 255);
    EXPECT_EQ(image.getPixelAt(12, 12).getAlpha(), 255);
    EXPECT_EQ(image.getPixelAt(13, 13).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(2, 2).getAlpha(), 0);
    jgraphics_destroy(g);
}

TEST(Contexts, SavesLeftOpenAreUndoneOnTheCallersGraphics)
{
    juce::Image image(juce::Image::ARGB, 20, 20, true);
    juce::Graphics gr(image);
    t_jgraphics* g = jgraphics_create_internal(gr, juce::AffineTransform(), 20, 20);
    jgraphics_save(g);
    // The clip is narrowed on the caller's own graphics, behind the context's back but after its
    // save. Destroying the context must unwind that save on the graphics too, which brings the
    // full 20 by 20 clip back.
    gr.reduceClipRegion(0, 0, 5, 5);
    jgraphics_destroy(g);
    EXPECT_EQ(gr.getClipBounds(), juce::Rectangle<int>(0, 0, 20, 20));
}

TEST(Paths, ACopiedPathAppendedUnderScaleTwoDoubles)
{
    Canvas c(50, 50);
    jgraphics_rectangle(c.g, 0, 0, 10, 10);
    t_jpath* copy = jgraphics_copy_path(c.g);
    EXPECT_EQ(jgraphics_path_getlength(copy), 40.);
    // The current path is dropped first; otherwise the appended copy would be added to the
    // original rectangle and its length of 40 would count as well.
    jgraphics_new_path(c.g);
    jgraphics_scale(c.g, 2, 2);
    jgraphics_append_path(c.g, copy);
    // The scale of 2 is still set when this second copy is taken, and the copy measures 80 and not
    // 40. Copied paths are thus measured after the transform, and appending one applies the
    // current matrix to it again. The fill agrees: the square reaches 20, so pixel 15 is inked and
    // 21 is not.
    t_jpath* doubled = jgraphics_copy_path(c.g);
    EXPECT_EQ(jgraphics_path_getlength(doubled), 80.);
    jgraphics_set_source_rgb(c.g, 0., 0., 0.);
    jgraphics_fill(c.g);
    EXPECT_TRUE(opaque(c, 15, 15));
    EXPECT_TRUE(clear(c, 21, 21));
    jgraphics_path_destroy(copy);
    jgraphics_path_destroy(doubled);
}

struct OvalCase {
    const char* name;
    double sx, sy, tx, ty, angle;
};

// Filled in two canvases under the same transform, an oval and an ellipse of
// one rectangle differ only in the shading of edge pixels.
TEST(Paths, AnOvalAndAnEllipseOfOneRectangleCoincideUnderAnyUserTransform)
{
    // The moves keep the shapes on the canvas. Turned by 30 degrees, the rectangle's corner (0,
    // 60) swings to x = -30, and the shift of 50 brings it to 20. In the stretched case the
    // rectangle covers 10 to 106 by 20 to 44, so its right tip runs off the edge in both canvases
    // alike.
    const OvalCase cases[] = {
        {"identity", 1., 1., 0., 0., 0.},
        {"half", 0.5, 0.5, 0., 0., 0.},
        {"stretched_and_moved", 1.2, 0.4, 10., 20., 0.},
        {"rotated", 1., 1., 50., 0., kPi / 6},
    };
    for (const auto& k : cases) {
        Canvas oval(100, 100), ellipse(100, 100);
        for (Canvas* c : {&oval, &ellipse}) {
            // The calls compose so that the last one acts on the shape first: it is scaled, then
            // turned, then moved. With the scale set before the translation, the offsets of 10 and
            // 20 would be stretched as well.
            jgraphics_translate(c->g, k.tx, k.ty);
            jgraphics_rotate(c->g, k.angle);
            jgraphics_scale(c->g, k.sx, k.sy);
            if (c == &oval)
                jgraphics_oval(c->g, 0, 0, 80, 60);
            else
                jgraphics_ellipse(c->g, 0, 0, 80, 60);
            jgraphics_set_source_rgb(c->g, 0., 0., 0.);
            jgraphics_fill(c->g);
        }
        // One counter finds pixels whose coverage differs by more than half; the other guards
        // against two blank canvases agreeing with each other. The smallest shape, at half scale,
        // has half axes of 20 and 15 and covers about 940 pixels, far above the limit of 100.
        int apart = 0, covered = 0;
        for (int y = 0; y < 100; y++)
            for (int x = 0; x < 100; x++) {
                apart += std::fabs(oval.alpha(x, y) - ellipse.alpha(x, y)) > 0.5;
                covered += ellipse.alpha(x, y) > 0.5;
            }
        EXPECT_EQ(apart, 0) << k.name;
        EXPECT_GT(covered, 100) << k.name;
    }
}

// The graphics test box's picture: at scale 0.5 the red oval lies under the
// green ellipse, so no red shows beside it.
TEST(Paths, AStrokedOvalLiesUnderTheEllipseOfItsRectangle)
{
    Canvas c(200, 160);
    c.paper();
    // On the canvas the 380 by 300 rectangle at 10 becomes 5 to 195 by 5 to 155, and the line
    // width of 2, set after the scale, becomes one pixel. With lines that thin, a small mismatch
    // between the two outlines would leave red visible.
    jgraphics_scale(c.g, 0.5, 0.5);
    jgraphics_set_line_width(c.g, 2);
    jgraphics_oval(c.g, 10, 10, 380, 300);
    jgraphics_set_source_rgb(c.g, 1, 0, 0);
    jgraphics_stroke(c.g);
    jgraphics_ellipse(c.g, 10, 10, 380, 300);
    jgraphics_set_source_rgb(c.g, 0, 1, 0);
    jgraphics_stroke(c.g);
    c.keep("oval_under_ellipse");
    int red = 0;
    for (int y = 0; y < 160; y++)
        for (int x = 0; x < 200; x++) {
            const t_jrgba p = c.at(x, y);
            if (p.red > 0.9 && p.green < 0.5)
                red++;
        }
    EXPECT_EQ(red, 0);
    // The ellipse's left edge at half scale.
    EXPECT_GT(c.at(5, 80).green, 0.5);
    EXPECT_LT(c.at(5, 80).red, 0.5);
}

TEST(Paths, ExtentsAndHitTestsMapThroughTheUserTransform)
{
    Canvas c(100, 100);
    double x1, y1, x2, y2;
    // With no path the extents come back inverted, the minimum far above the maximum, so a caller
    // can tell an empty path by x1 > x2. The limits are single precision values, which is why the
    // expected numbers are cast from float.
    jgraphics_fill_extents(c.g, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, (double)1e9f);
    EXPECT_EQ(x2, (double)-1e9f);
    jgraphics_translate(c.g, 10, 0);
    jgraphics_rectangle(c.g, 0, 0, 20, 30);
    jgraphics_fill_extents(c.g, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 0.);
    EXPECT_EQ(x2, 20.);
    EXPECT_EQ(y2, 30.);
    // The rectangle covers 0 to 20 in user space but 10 to 30 on the canvas. The point 25 tells
    // the two apart: mapped, it is 35 and misses; taken as a canvas position, it would hit.
    EXPECT_EQ(jgraphics_in_fill(c.g, 15, 5), 1);
    EXPECT_EQ(jgraphics_in_fill(c.g, 25, 5), 0);
    EXPECT_EQ(jgraphics_path_intersects_line(c.g, -5, 10, 5, 10), 1);
    double px, py;
    // Closing the rectangle returns the current point to its starting corner, given here in user
    // space as 0 and not 10. The relative line then starts from that corner.
    jgraphics_get_current_point(c.g, &px, &py);
    EXPECT_EQ(px, 0.);
    jgraphics_rel_line_to(c.g, 5, 5);
    jgraphics_get_current_point(c.g, &px, &py);
    EXPECT_EQ(px, 5.);
    EXPECT_EQ(py, 5.);
}

TEST(Paths, APointInARoundedRectangleMissesItsCorners)
{
    const t_rect r = {0, 0, 100, 50};
    EXPECT_EQ(jgraphics_ptinroundedrect(t_pt{50, 1}, r, 10, 10), 1);
    // The point is inside the rectangle but beyond the curve of the rounded corner. The right
    // edge, tested after it, is exclusive: 99 is in and 100 is out.
    EXPECT_EQ(jgraphics_ptinroundedrect(t_pt{1, 1}, r, 10, 10), 0);
    EXPECT_EQ(jgraphics_ptinroundedrect(t_pt{99, 25}, r, 10, 10), 1);
    EXPECT_EQ(jgraphics_ptinroundedrect(t_pt{100, 25}, r, 10, 10), 0);
}

TEST(Paths, StrokedCopiesAndPointsAlongThem)
{
    Canvas c(10, 10);
    jgraphics_move_to(c.g, 0, 0);
    jgraphics_line_to(c.g, 100, 0);
    t_jpath* line = jgraphics_copy_path(c.g);
    // A width of 10 reaches 5 to each side of the line, so y = 4 is inside the outline and y = 6
    // is not.
    t_jpath* stroked = jgraphics_path_createstroked(line, 10., 0, 0);
    EXPECT_EQ(jgraphics_path_contains(stroked, 50, 4), 1);
    EXPECT_EQ(jgraphics_path_contains(stroked, 50, 6), 0);
    double x, y;
    jgraphics_path_getpointalongpath(line, 30., &x, &y);
    EXPECT_NEAR(x, 30., 1e-4);
    double nx, ny;
    // The value returned is the distance along the path to the nearest point, 40 here, and not how
    // far the given point lies from the path, which is 10. The nearest point itself comes back
    // through the last two arguments.
    EXPECT_NEAR(jgraphics_path_getnearestpoint(line, 40, 10, &nx, &ny), 40., 0.01);
    EXPECT_EQ(ny, 0.);
    EXPECT_EQ(jgraphics_path_intersectsline(line, 10, -5, 10, 5), 1);
    jgraphics_path_destroy(line);
    jgraphics_path_destroy(stroked);
}

TEST(Drawing, FastCallsUseTheCurrentColourOnWholePixels)
{
    Canvas c(40, 40);
    jgraphics_set_source_rgb(c.g, 0., 0., 1.);
    // The corner at 2.4 is taken down to whole pixel 2, so the square covers 2 to 11 with full
    // ink. Without that, pixel 2 would be partly covered and fail the opaque test.
    jgraphics_rectangle_fill_fast(c.g, 2.4, 2.4, 10, 10);
    EXPECT_TRUE(opaque(c, 2, 2));
    EXPECT_TRUE(opaque(c, 11, 11));
    EXPECT_TRUE(clear(c, 12, 12));
    jgraphics_rectangle_draw_fast(c.g, 20, 20, 10, 10, 1);
    EXPECT_TRUE(opaque(c, 20, 25));
    EXPECT_TRUE(clear(c, 25, 25));
}

TEST(Drawing, HatchingStaysInsideTheClip)
{
    juce::Image image(juce::Image::ARGB, 60, 30, true);
    juce::Graphics gr(image);
    gr.reduceClipRegion(0, 0, 60, 30);
    t_jgraphics* g = jgraphics_create_internal(gr, juce::AffineTransform(), 60, 30);
    jgraphics_set_source_rgb(g, 0., 0., 0.);
    jgraphics_diagonal_line_fill(g, 5, 0, 0, 60, 30);
    // Counting one row tells hatching from the two ways it could go wrong: no ink would give 0 and
    // a solid fill 60.
    int inked = 0;
    for (int x = 0; x < 60; x++)
        inked += image.getPixelAt(x, 15).getAlpha() > 128;
    EXPECT_GT(inked, 10);
    EXPECT_LT(inked, 50);
    // Without a size or a spacing there is nothing to hatch.
    jgraphics_diagonal_line_fill(g, 0, 0, 0, 60, 30);
    jgraphics_diagonal_line_fill(g, 5, 0, 0, 60, 0);
    jgraphics_destroy(g);
}

TEST(Sources, TheColourTransformScalesSolidSourcesOnly)
{
    Canvas c(20, 10);
    // The factor is set before the colour and still applies to it. Red 1 becomes 0.5, which an
    // eight-bit channel holds as 128, so the expected value is 128 / 255 and not exactly 0.5. The
    // pattern set as source afterwards keeps its full red.
    jgraphics_scale_source_rgba(c.g, 0.5, 1, 1, 1);
    jgraphics_set_source_rgb(c.g, 1., 0., 0.);
    jgraphics_rectangle(c.g, 0, 0, 10, 10);
    jgraphics_fill(c.g);
    EXPECT_NEAR(c.at(5, 5).red, 128. / 255., 1e-9);
    t_jpattern* p = jgraphics_pattern_create_rgba(1., 0., 0., 1.);
    jgraphics_set_source(c.g, p);
    jgraphics_rectangle(c.g, 10, 0, 10, 10);
    jgraphics_fill(c.g);
    EXPECT_EQ(c.at(15, 5).red, 1.);
    jgraphics_pattern_destroy(p);
    double r = 1, g = 1, b = 1, a = 1;
    // The offset is added after the scaling, and the result is not limited to 1: green gives 1 * 1
    // + 0.25 = 1.25, while red stays at 0.5.
    jgraphics_translate_source_rgba(c.g, 0, 0.25, 0, 0);
    jgraphics_apply_color_transform(c.g, &r, &g, &b, &a);
    EXPECT_EQ(r, 0.5);
    EXPECT_EQ(g, 1.25);
}

TEST(Sources, RepeatedDrawsAtAnAlphaNeverFade)
{
    t_jpattern* solid = jgraphics_pattern_create_rgba(0., 0., 0., 1.);
    t_jsurface* red = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    {
        t_jgraphics* g = jgraphics_create(red);
        jgraphics_set_source_rgb(g, 1., 0., 0.);
        jgraphics_paint(g);
        jgraphics_destroy(g);
    }
    t_jpattern* image = jgraphics_pattern_create_for_surface(red);
    // The same pattern object is used in all three rounds, each on a fresh canvas. If painting
    // wrote the alpha into the pattern, the rounds would give 0.5, 0.25 and 0.125.
    for (t_jpattern* p : {solid, image}) {
        for (int round = 0; round < 3; round++) {
            Canvas c(4, 4);
            jgraphics_set_source(c.g, p);
            jgraphics_paint_with_alpha(c.g, 0.5);
            EXPECT_NEAR(c.alpha(1, 1), 0.5, 0.01) << jgraphics_pattern_get_type(p) << " " << round;
        }
    }
    jgraphics_pattern_destroy(solid);
    jgraphics_pattern_destroy(image);
    jgraphics_surface_destroy(red);
}

TEST(Sources, ASurfaceSourceLandsWithItsCornerOnThePoint)
{
    t_jsurface* dot = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 5, 5);
    {
        t_jgraphics* g = jgraphics_create(dot);
        jgraphics_set_source_rgb(g, 0., 0., 0.);
        jgraphics_paint(g);
        jgraphics_destroy(g);
    }
    Canvas c(40, 40);
    jgraphics_set_source_surface(c.g, dot, 10, 20);
    // The fill covers the whole canvas, so where the 5 by 5 dot appears depends on the source's
    // offset alone: columns 10 to 14 and rows 20 to 24.
    jgraphics_rectangle(c.g, 0, 0, 40, 40);
    jgraphics_fill(c.g);
    jgraphics_surface_destroy(dot);
    EXPECT_TRUE(opaque(c, 10, 20));
    EXPECT_TRUE(opaque(c, 14, 24));
    // The image repeats beside itself.
    EXPECT_TRUE(opaque(c, 15, 20));
}

TEST(Sources, SettingTheSameSourceKeepsItsPatternTransform)
{
    Canvas c(10, 10);
    t_jpattern* p = jgraphics_pattern_create_rgba(0, 0, 0, 1);
    jgraphics_set_source(c.g, p);
    jgraphics_translate(c.g, 3, 4);
    // The matrix has moved between the two calls, but the pattern is already the source. Its
    // transform must remain the identity and not pick up the shift of (3, 4).
    jgraphics_set_source(c.g, p);
    EXPECT_TRUE(c.g->state->pattern.isIdentity());
    jgraphics_pattern_destroy(p);
}

TEST(Sources, GradientsTakeStopsAndOtherPatternsIgnoreThem)
{
    Canvas c(100, 10);
    t_jpattern* g = jgraphics_pattern_create_linear(0, 0, 100, 0);
    EXPECT_EQ(jgraphics_pattern_get_type(g), JGRAPHICS_PATTERN_TYPE_LINEAR);
    EXPECT_EQ(jgraphics_pattern_get_extend(g), 3);
    jgraphics_pattern_add_color_stop_rgba(g, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(g, 1, 0, 0, 1, 1);
    jgraphics_set_source(c.g, g);
    jgraphics_paint(c.g);
    // The gradient runs over the full width of 100, so the middle of pixel 2 is 2.5 percent along
    // and its red is about 0.975. The limit of 0.9 leaves room for rounding; pixel 97 mirrors this
    // in blue.
    EXPECT_GT(c.at(2, 5).red, 0.9);
    EXPECT_GT(c.at(97, 5).blue, 0.9);
    jgraphics_pattern_destroy(g);

    t_jpattern* solid = jgraphics_pattern_create_rgba(0, 1, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(solid, 0.5, 1, 0, 0, 1);
    Canvas s(4, 4);
    jgraphics_set_source(s.g, solid);
    jgraphics_paint(s.g);
    EXPECT_EQ(s.at(1, 1).green, 1.);
    EXPECT_EQ(s.at(1, 1).red, 0.);
    jgraphics_pattern_destroy(solid);

    // Without stops a gradient draws nothing.
    t_jpattern* empty = jgraphics_pattern_create_radial(5, 5, 1, 5, 5, 9);
    EXPECT_EQ(jgraphics_pattern_get_type(empty), JGRAPHICS_PATTERN_TYPE_RADIAL);
    Canvas e(10, 10);
    jgraphics_set_source(e.g, empty);
    jgraphics_paint(e.g);
    EXPECT_TRUE(clear(e, 5, 5));
    jgraphics_pattern_destroy(empty);
}

TEST(Sources, TheSharedSourceIsAOnePixelCheckerboard)
{
    Canvas c(8, 8, JGRAPHICS_FORMAT_RGB24);
    jgraphics_set_source_shared(c.g, 0);
    jgraphics_paint(c.g);
    // The colour follows the parity of x + y: even sums such as 0 and 4 + 4 are black, while odd
    // ones such as 1 and 3 + 4 are white.
    EXPECT_EQ(c.at(0, 0).red, 0.);
    EXPECT_EQ(c.at(1, 0).red, 1.);
    EXPECT_EQ(c.at(3, 4).red, 1.);
    EXPECT_EQ(c.at(4, 4).red, 0.);
}

TEST(Matrices, InvertMultiplyAndMapInSinglePrecision)
{
    t_jmatrix m;
    jgraphics_matrix_init(&m, 1, 2, 2, 4, 5, 6);  // determinant 0
    // A matrix that cannot be inverted is left as it was, so the entries still read 1 and 5. There
    // is no error to check, and a caller has to test the determinant itself.
    jgraphics_matrix_invert(&m);
    EXPECT_EQ(m.xx, 1.);
    EXPECT_EQ(m.x0, 5.);
    t_jmatrix a, b;
    jgraphics_matrix_init_scale(&a, 2, 3);
    jgraphics_matrix_init_translate(&b, 10, 20);
    // The result overwrites the first operand, which must work. The left matrix acts first: (1, 1)
    // is scaled to (2, 3) and then moved to (12, 23). The other order would give (22, 63).
    jgraphics_matrix_multiply(&a, &a, &b);
    double x = 1, y = 1;
    jgraphics_matrix_transform_point(&a, &x, &y);
    EXPECT_EQ(x, 12.);
    EXPECT_EQ(y, 23.);
    jgraphics_matrix_init_translate(&b, 1, 1);
    // Here the result overwrites the second operand. The offset is 10 from the first matrix plus
    // 1, so 11; the reverse order would give 1 * 2 + 10 = 12.
    jgraphics_matrix_multiply(&b, &a, &b);
    EXPECT_EQ(b.x0, 11.);
    jgraphics_matrix_init_rotate(&m, kPi / 2);
    EXPECT_EQ(m.yx, 1.);
    jgraphics_matrix_invert(&a);
    x = 12, y = 23;
    jgraphics_matrix_transform_point(&a, &x, &y);
    EXPECT_NEAR(x, 1., 1e-6);
    jgraphics_matrix_init(&m, 0.1, 0, 0, 1, 0, 0);
    // Scaling by 1 should change nothing, but the entry ends up as 0.1 rounded to float, which
    // differs from the double 0.1. Code that compares matrix entries exactly has to allow for
    // this.
    jgraphics_matrix_scale(&m, 1, 1);
    EXPECT_EQ(m.xx, (double)0.1f);
}

TEST(Matrices, ScalingByZeroLeavesNoWayBackToUserSpace)
{
    Canvas c(10, 10);
    // With x scaled by 0 each user x lands on the same device x, so the mapping back has no answer
    // and yields a value that is not finite. Setting the identity matrix makes the context usable
    // again.
    jgraphics_scale(c.g, 0, 1);
    double x = 3, y = 3;
    jgraphics_device_to_user(c.g, &x, &y);
    EXPECT_FALSE(std::isfinite(x));
    t_jmatrix m;
    jgraphics_get_matrix(c.g, &m);
    EXPECT_EQ(m.xx, 0.);
    jgraphics_identity_matrix(c.g);
    jgraphics_get_matrix(c.g, &m);
    EXPECT_EQ(m.xx, 1.);
}

// Strokes, joins, gradients, a bubble and a group, kept for a person to look at.
TEST(Drawing, AShowcaseOfStrokesAndSources)
{
    Canvas c(320, 200);
    c.paper();
    t_jgraphics* g = c.g;
    // Joins and caps of a thick zigzag.
    for (int i = 0; i < 3; i++) {
        // The loop index serves as both the join and the cap setting, so each of the three zigzags
        // shows one pair, set 50 pixels apart and in a lighter green each time.
        jgraphics_set_line_join(g, i);
        jgraphics_set_line_cap(g, i);
        jgraphics_set_line_width(g, 8.);
        jgraphics_set_source_rgb(g, 0.2, 0.2 + 0.3 * i, 0.7);
        jgraphics_move_to(g, 15 + 50 * i, 60);
        jgraphics_line_to(g, 30 + 50 * i, 20);
        jgraphics_line_to(g, 45 + 50 * i, 60);
        jgraphics_stroke(g);
    }
    // A linear and a radial gradient.
    t_jpattern* linear = jgraphics_pattern_create_linear(170, 0, 310, 0);
    jgraphics_pattern_add_color_stop_rgba(linear, 0, 1, 0.5, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(linear, 1, 0.2, 0, 0.8, 1);
    jgraphics_set_source(g, linear);
    jgraphics_rectangle_rounded(g, 170, 15, 140, 50, 20, 20);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(linear);
    t_jpattern* radial = jgraphics_pattern_create_radial(60, 140, 0, 100, 140, 40);
    jgraphics_pattern_add_color_stop_rgba(radial, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(radial, 1, 0.1, 0.4, 0.1, 1);
    jgraphics_set_source(g, radial);
    jgraphics_ellipse(g, 20, 100, 80, 80);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(radial);
    // A dashed, rotated square and a speech bubble.
    jgraphics_save(g);
    jgraphics_translate(g, 160, 140);
    jgraphics_rotate(g, kPi / 8);
    double dashes[] = {6., 3.};
    jgraphics_set_dash(g, dashes, 2, 0.);
    jgraphics_set_line_width(g, 2.);
    jgraphics_set_source_rgb(g, 0.8, 0.1, 0.1);
    jgraphics_rectangle(g, -30, -30, 60, 60);
    jgraphics_stroke(g);
    jgraphics_restore(g);
    jgraphics_set_source_rgba(g, 0.1, 0.1, 0.1, 0.8);
    jgraphics_bubble(g, 220, 100, 90, 45, 8, 230, 185, 2, 0.2, 14);
    jgraphics_fill(g);
    jgraphics_set_source_rgb(g, 1, 1, 1);
    jgraphics_select_font_face(g, "Arial", 0, 1);
    jgraphics_set_font_size(g, 13);
    jgraphics_move_to(g, 232, 127);
    jgraphics_show_text(g, "Hello, Kiv");
    c.keep("drawing_showcase");
    // The pixel is the middle of the rounded rectangle, which spans 170 to 310 by 15 to 65. It is
    // the one automatic check of the picture; the rest is judged by eye.
    EXPECT_TRUE(opaque(c, 240, 40));
}
