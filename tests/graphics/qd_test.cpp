// qd_test.cpp: the compatibility painter: pen strokes and their caps, shapes
// inset by the pen, recorded polygons and regions, colour and rectangle
// conversions.

#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/canvas.h"
#include "graphics/qd_internal.h"
#include "kiv/objects.h"

namespace {

// The two limits leave a gap on purpose: a half-covered edge pixel, with alpha near 0.5, is
// neither opaque nor clear and fails both checks.
bool opaque(const Canvas& c, int x, int y) { return c.alpha(x, y) > 0.99; }
bool clear(const Canvas& c, int x, int y) { return c.alpha(x, y) < 0.01; }

// Packs v into the low 16 bits and h into the high 16. The casts through uint16_t stop sign
// extension: v = 5, h = -1 gives 0xFFFF0005, while a negative v cast straight to 32 bits would
// overwrite h.
uint32_t point_word(short v, short h) { return (uint32_t)(uint16_t)v | ((uint32_t)(uint16_t)h << 16); }

// The painter draws into the canvas's context, so c is declared before q and the destructor frees
// q while c still exists. Copies are forbidden because both would free the same q.
struct Painter {
    Canvas c;
    t_qd* q;
    Painter(int w, int h) : c(w, h), q(qd_new(c.g)) {}
    ~Painter() { object_free(q); }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;
};

}  // namespace

TEST(Qd, AStraightLineHasSquareCapsADiagonalOneRoundCaps)
{
    Painter p(20, 20);
    qd_PenSize(p.q, 2, 2);
    qd_MoveTo(p.q, 0, 0);
    qd_LineTo(p.q, 10, 0);
    EXPECT_EQ(jgraphics_get_line_cap(p.c.g), 2);
    EXPECT_EQ(jgraphics_get_line_width(p.c.g), 2.);
    // From (1, 1) to (11, 1), two wide, with a square cap past each end.
    EXPECT_TRUE(opaque(p.c, 0, 0));
    EXPECT_TRUE(opaque(p.c, 11, 1));
    // A square cap adds half the width, so the stroke ends at 11 + 1 = 12: column 11 is the last
    // one covered. Across, it spans 0 to 2, which leaves row 2 clear.
    EXPECT_TRUE(clear(p.c, 12, 1));
    EXPECT_TRUE(clear(p.c, 5, 2));
    double x = -1, y = -1;
    // The pen stays in the caller's coordinates, without the half-pen shift given to the drawn
    // line.
    qd_GetPenLoc(p.q, &x, &y);
    EXPECT_EQ(x, 10.);
    EXPECT_EQ(y, 0.);
    qd_MoveTo(p.q, 0, 4);
    qd_LineTo(p.q, 10, 14);
    EXPECT_EQ(jgraphics_get_line_cap(p.c.g), 1);
    // qd_Line takes a distance, not a target: from (10, 14) it goes to (10, 18).
    qd_Line(p.q, 0, 4);  // straight down: square again
    EXPECT_EQ(jgraphics_get_line_cap(p.c.g), 2);
}

TEST(Qd, AFramedRectangleIsAnOutlineOfThePenWidth)
{
    Painter p(14, 14);
    Rect r;
    qd_SetRect(&r, 0, 0, 10, 10);
    // The outline lies inside the rectangle: with edges at 0 and 10, columns 0 and 9 are painted.
    qd_FrameRect(p.q, &r);
    EXPECT_TRUE(opaque(p.c, 0, 5));
    EXPECT_TRUE(opaque(p.c, 9, 5));
    EXPECT_TRUE(opaque(p.c, 5, 0));
    EXPECT_TRUE(opaque(p.c, 5, 9));
    EXPECT_TRUE(clear(p.c, 5, 5));
    EXPECT_TRUE(clear(p.c, 11, 5));
}

TEST(Qd, ARegionIsClosedOnlyByItsOwnClose)
{
    Painter p(20, 20);
    qd_OpenRgn(p.q);
    qd_MoveTo(p.q, 2, 2);
    qd_LineTo(p.q, 18, 2);
    qd_LineTo(p.q, 18, 18);
    // Closing a polygon while a region is open answers null and leaves the recording running, so
    // the next line still joins the region.
    EXPECT_EQ(qd_ClosePoly(p.q), nullptr);
    qd_LineTo(p.q, 2, 18);
    t_jpath* region = qd_CloseRgn(p.q);
    ASSERT_NE(region, nullptr);
    // The first close ended the recording, so there is nothing left to hand over.
    EXPECT_EQ(qd_CloseRgn(p.q), nullptr);
    // Recording drew nothing; painting the region fills it.
    EXPECT_TRUE(clear(p.c, 10, 10));
    qd_PaintRgn(p.q, region);
    EXPECT_TRUE(opaque(p.c, 10, 10));
    EXPECT_TRUE(clear(p.c, 1, 10));
    qd_DisposeRgn(p.q, region);
}

TEST(Qd, AnArcStartsAtTheTopAndRunsClockwise)
{
    Painter p(40, 40);
    Rect r;
    qd_SetRect(&r, 0, 0, 40, 40);
    qd_PenSize(p.q, 3, 3);
    // Angles are in degrees, so 0 to 90 is the top right quarter. The samples lie a pixel or two
    // inside the box, within the band of the three-wide pen.
    qd_FrameArc(p.q, &r, 0, 90);
    EXPECT_TRUE(opaque(p.c, 21, 1));   // just right of the top
    EXPECT_TRUE(opaque(p.c, 38, 18));  // just above the right side
    EXPECT_TRUE(clear(p.c, 18, 1));    // just left of the top
    EXPECT_TRUE(clear(p.c, 38, 22));   // just below the right side
    EXPECT_TRUE(clear(p.c, 1, 20));    // left side
    EXPECT_TRUE(clear(p.c, 20, 38));   // bottom
}

TEST(Qd, ColoursAndRectanglesConvertAsTheOldCallsDid)
{
    RGBColor c;
    t_jrgba half = {0.5, 1., 0., 1.};
    // 0.5 * 65535 is 32767.5 and 32768 is expected, so plain truncation would fail here.
    qd_JRGBAToRGBColor(&half, &c);
    EXPECT_EQ(c.red, 32768);
    EXPECT_EQ(c.green, 65535);
    EXPECT_EQ(c.blue, 0);
    t_jrgba back;
    qd_RGBColorToJRGBA(&c, &back);
    EXPECT_EQ(back.green, 1.);
    EXPECT_EQ(back.alpha, 1.);

    Rect r;
    // The far edges are added up before truncation: 1.9 + 2.9 = 4.8 gives 4, where truncating
    // first would give 1 + 2 = 3. Likewise 0.5 + 3.2 = 3.7 gives 3.
    t_rect t = {1.9, 0.5, 2.9, 3.2};
    qd_TRectToRect(&t, &r);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 3);

    qd_SetRect(&r, 0, 0, 10, 10);
    struct Case {
        short v, h;
        short inside;
    };
    // Each entry has v before h. The right and bottom edges count as inside, so (10, 10) is in and
    // h = 11 or v = 11 would not be.
    const Case points[] = {{5, 5, 1}, {10, 10, 1}, {0, 10, 1}, {11, 5, 0}, {5, -1, 0}};
    for (const Case& pc : points)
        EXPECT_EQ(qd_PtInRect(point_word(pc.v, pc.h), &r), pc.inside) << pc.v << " " << pc.h;
    qd_InsetRect(&r, 2, 3);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.right, 8);
    EXPECT_EQ(r.bottom, 7);
    // Points round where rectangles truncate: 2.5 becomes 3 and 3.4 becomes 3.
    t_pt pt = {2.5, 3.4};
    Point p;
    qd_TPtToPoint(&pt, &p);
    EXPECT_EQ(p.h, 3);
    EXPECT_EQ(p.v, 3);
}

TEST(Qd, ForegroundIsTheSourceAndEraseUsesTheBackground)
{
    Painter p(10, 10);
    RGBColor red = {65535, 0, 0}, white = {65535, 65535, 65535};
    qd_RGBForeColor(p.q, &red);
    qd_RGBBackColor(p.q, &white);
    Rect r;
    qd_SetRect(&r, 0, 0, 10, 10);
    qd_PaintRect(p.q, &r);
    EXPECT_EQ(p.c.at(5, 5).red, 1.);
    EXPECT_EQ(p.c.at(5, 5).green, 0.);
    qd_SetRect(&r, 0, 0, 5, 10);
    qd_EraseRect(p.q, &r);
    EXPECT_EQ(p.c.at(2, 5).green, 1.);
    // The foreground is the source again after an erase.
    qd_SetRect(&r, 0, 0, 2, 2);
    // This corner was just erased to white, so green falls back to 0 only if the paint uses the
    // red foreground.
    qd_PaintRect(p.q, &r);
    EXPECT_EQ(p.c.at(1, 1).green, 0.);
    RGBColor fore;
    qd_GetForeColor(p.q, &fore);
    EXPECT_EQ(fore.red, 65535);
    // Pixels by old colour.
    qd_SetCPixel(jgraphics_get_target(p.c.g), 9, 9, &white);
    RGBColor got = {0, 0, 0};
    // The position is truncated: 9.7 rounded would be column 10, outside the ten-wide canvas.
    qd_GetCPixel(jgraphics_get_target(p.c.g), 9.7, 9.2, &got);
    EXPECT_EQ(got.blue, 65535);
}

TEST(Qd, StrokesAndShapesMakeAPicture)
{
    Painter p(160, 80);
    p.c.paper();
    qd_Black(p.q);
    for (int i = 1; i <= 4; i++) {
        qd_PenSize(p.q, i, i);
        qd_MoveTo(p.q, 8, 8 + 14 * i);
        qd_LineTo(p.q, 60, 8 + 14 * i);
        qd_MoveTo(p.q, 64 + 8 * i, 10);
        qd_LineTo(p.q, 80 + 8 * i, 70);
    }
    RGBColor blue = {0, 0, 52000};
    qd_RGBForeColor(p.q, &blue);
    qd_PenSize(p.q, 2, 2);
    Rect r;
    qd_SetRect(&r, 110, 8, 150, 36);
    qd_FrameRoundRect(p.q, &r, 10, 10);
    qd_SetRect(&r, 110, 42, 150, 74);
    qd_FrameOval(p.q, &r);
    qd_BoxcolorIndexForeColor(p.q, 5);
    qd_PaintArc(p.q, &r, 0, 90);
    p.c.keep("mgraphics-qd-strokes");
    // The first stroke, one pixel thick, runs along 8 + 14 = 22 from 8 to 60, so this pixel lies
    // on it.
    EXPECT_TRUE(p.c.at(30, 22).red < 0.1);
}
