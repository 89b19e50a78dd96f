// patchline_geometry_test.cpp: where cords run and how they are drawn: end
// points, midpoint editing and snapping, straight ends, "lineup", "route"
// around boxes, the hit test, the cached path and painting into an image.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatchline.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/paint_view.h"
#include "patcher/patchline_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/test_patcher.h"

namespace {

// Checks where cords run between boxes and what they look like when painted. The helpers work on a
// cord through its messages and attributes: send edits it, midpoints reads the result back, and
// hittest asks which segment a rectangle crosses. TwoBoxes sets up one cord between two boxes, so
// that expected points can be worked out from the box positions. The drawing tests paint into an
// image and read its pixels or measure the cord's path. Curving is one setting for all cords, so
// the tests that change it save the old value first and put it back at the end.
t_jpatchline* as_line(t_object* o) { return reinterpret_cast<t_jpatchline*>(o); }

void place(t_object* box, double x, double y, double w, double h)
{
    t_rect r = {x, y, w, h};
    jbox_set_patching_rect(box, &r);
}

// The points come out flattened: point k has its x at index 2k and its y at 2k + 1. The getter
// allocates the atoms when it is handed a null pointer, so they are freed here. A cord without
// midpoints gives an empty vector.
std::vector<double> midpoints(t_object* l)
{
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(l, gensym("midpoints"), &ac, &av);
    std::vector<double> v;
    for (long i = 0; i < ac; i++)
        v.push_back(atom_getfloat(av + i));
    if (av)
        sysmem_freeptr(av);
    return v;
}

// Every argument goes as a float, indexes too. A nonzero dispatch error is returned as it is;
// otherwise the method's own result is, and presetting that to 0 makes a method that leaves it
// alone count as success.
t_kiv_err send(t_object* l, const char* msg, std::vector<double> args)
{
    std::vector<t_atom> av(args.size());
    for (size_t i = 0; i < args.size(); i++)
        atom_setfloat(&av[i], args[i]);
    t_atom rv;
    atom_setlong(&rv, 0);
    t_kiv_err err = object_method_typed(l, gensym(msg), (long)av.size(), av.data(), &rv);
    return err ? err : (t_kiv_err)atom_getlong(&rv);
}

long hittest(t_object* l, double x, double y, double w, double h)
{
    t_atom av[4], rv;
    atom_setfloat(av, x);
    atom_setfloat(av + 1, y);
    atom_setfloat(av + 2, w);
    atom_setfloat(av + 3, h);
    // -99 is neither a segment number nor the -1 of a miss, so a call that never answered shows up
    // in the checks.
    atom_setlong(&rv, -99);
    object_method_typed(l, gensym("hittest"), 4, av, &rv);
    return (long)atom_getlong(&rv);
}

// Two boxes, the upper one's outlet 0 joined to the lower one's inlet 0.
struct TwoBoxes {
    // Both boxes are made and placed before the cord, which finds them by id. source changes only
    // the upper box; each box is 100 by 22.
    TwoBoxes(double ax, double ay, double bx, double by, const char* source = "+ 1")
    {
        a = p.box("obj-1", source, 0, 0);
        b = p.box("obj-2", "+ 1", 0, 0);
        place(a, ax, ay, 100, 22);
        place(b, bx, by, 100, 22);
        line = p.line("obj-1", 0, "obj-2", 0);
    }
    TestPatcher p;
    t_object* a = nullptr;
    t_object* b = nullptr;
    t_object* line = nullptr;
};

// The first pin's centre is 9.5 in from the box's left edge: 50 + 9.5 = 59.5 and 250 + 9.5 =
// 259.5. The start lies one unit above the bottom edge, 100 + 22 - 1 = 121, and the end lies on
// the top edge, 200.
TEST(CordGeometry, EndsSitAtTheOutletBottomAndTheInletTop)
{
    TwoBoxes t(50, 100, 250, 200);
    ASSERT_TRUE(t.line);
    double x = -1, y = -1;
    EXPECT_EQ(jpatchline_getstartpoint(as_line(t.line), &x, &y), 0);
    EXPECT_DOUBLE_EQ(x, 59.5);
    EXPECT_DOUBLE_EQ(y, 121);
    EXPECT_EQ(jpatchline_getendpoint(as_line(t.line), &x, &y), 0);
    EXPECT_DOUBLE_EQ(x, 259.5);
    EXPECT_DOUBLE_EQ(y, 200);
}

// Going down, the level run lies midway between the ends: (121 + 200) / 2 = 160.5. With the end
// higher, the cord drops 10 below its start (321 + 10 = 331), crosses to the middle x, (59.5 +
// 259.5) / 2 = 159.5, climbs to 10 above the end (100 - 10 = 90) and goes over to it.
TEST(CordGeometry, LineupRunsAtHalfHeightOrAroundWhenTheEndIsHigher)
{
    TwoBoxes down(50, 100, 250, 200);
    EXPECT_EQ(send(down.line, "lineup", {}), 0);
    EXPECT_EQ(midpoints(down.line), (std::vector<double>{59.5, 160.5, 259.5, 160.5}));
    EXPECT_TRUE(as_line(down.line)->straightstart);
    EXPECT_TRUE(as_line(down.line)->straightend);

    TwoBoxes up(50, 300, 250, 100);
    send(up.line, "lineup", {});
    EXPECT_EQ(midpoints(up.line),
              (std::vector<double>{59.5, 331, 159.5, 331, 159.5, 90, 259.5, 90}));
}

TEST(CordGeometry, MidpointsSnapToTheVerticalWithinTheThreshold)
{
    TwoBoxes t(50, 100, 250, 300);
    // The arguments are an index, x and y; an index of -1 appends.
    send(t.line, "insertsegment", {0, 100, 150});
    send(t.line, "insertsegment", {-1, 200, 200});
    // Within 6 of the vertical through the start: lands on it.
    EXPECT_EQ(send(t.line, "setmidpoint", {0, 64, 150}), 0);
    // 64 is 4.5 from the start's x of 59.5, so the point is pulled over.
    EXPECT_DOUBLE_EQ(midpoints(t.line)[0], 59.5);
    // Mostly horizontal and within 6 of the previous point's height.
    send(t.line, "setmidpoint", {1, 200, 154});
    // Point 1 is 140.5 to the side of point 0 but only 4 below it, so it takes the height 150.
    // Index 3 is its y.
    EXPECT_DOUBLE_EQ(midpoints(t.line)[3], 150);
    // Switched off: nothing snaps.
    as_line(t.line)->straightthresh = 0;
    // The same move that snapped above now keeps its 64.
    send(t.line, "setmidpoint", {0, 64, 150});
    EXPECT_DOUBLE_EQ(midpoints(t.line)[0], 64);
}

TEST(CordGeometry, MidpointEditingEdges)
{
    TwoBoxes t(50, 100, 250, 300);
    // Without midpoints: removing changes nothing, setting is refused.
    EXPECT_EQ(send(t.line, "removesegment", {0}), 0);
    EXPECT_TRUE(midpoints(t.line).empty());
    EXPECT_EQ(send(t.line, "setmidpoint", {0, 1, 1}), -1);
    // Growing past the first ten slots keeps every point.
    for (int i = 0; i < 25; i++)
        send(t.line, "insertsegment", {-1, 100.0 + 10 * i, 150.0 + 3 * i});
    std::vector<double> m = midpoints(t.line);
    ASSERT_EQ(m.size(), 50u);
    // Index 48 is the x of the last of 25 points, 100 + 10 * 24 = 340.
    EXPECT_DOUBLE_EQ(m[48], 340);
    send(t.line, "removesegment", {99});  // out of range: the last
    EXPECT_EQ(midpoints(t.line).size(), 48u);
    // A vertical segment moves only sideways unless the move is free.
    object_attr_setvalueof(t.line, gensym("midpoints"), 0, nullptr);
    // Setting the attribute with no atoms has emptied the list. Segment n ends at midpoint n, so
    // with these four points segment 2 is the vertical run at x = 150, from midpoint 1 to midpoint
    // 2.
    send(t.line, "insertsegment", {-1, 59.5, 150});
    send(t.line, "insertsegment", {-1, 150, 150});
    send(t.line, "insertsegment", {-1, 150, 250});
    send(t.line, "insertsegment", {-1, 259.5, 250});
    EXPECT_EQ(send(t.line, "movesegment", {2, 10, 10}), 0);
    m = midpoints(t.line);
    // Both ends of the segment go from x = 150 to 160; the heights 150 and 250 stay, although a
    // move of 10 in y was asked for as well.
    EXPECT_EQ((std::vector<double>{m[2], m[3], m[4], m[5]}),
              (std::vector<double>{160, 150, 160, 250}));
    // The fourth argument makes the move free: x goes from 160 to 170 and y from 150 to 160.
    send(t.line, "movesegment", {2, 10, 10, 1});
    m = midpoints(t.line);
    EXPECT_EQ((std::vector<double>{m[2], m[3]}), (std::vector<double>{170, 160}));
    // Segment 0 begins at the outlet, which is not a midpoint, and a move of it is refused.
    EXPECT_EQ(send(t.line, "movesegment", {0, 1, 1}), -1);
}

TEST(CordGeometry, MidpointsTakeThePasteOffset)
{
    TwoBoxes t(50, 100, 250, 300);
    t.p->pasteoffset[0] = 20;
    t.p->pasteoffset[1] = 30;
    t_atom av[4];
    double v[4] = {100, 150, 200, 250};
    for (int i = 0; i < 4; i++)
        atom_setfloat(av + i, v[i]);
    object_attr_setvalueof(t.line, gensym("midpoints"), 4, av);
    // Cleared before the points are read back. They still carry the offset, 100 + 20 and 150 + 30
    // for the first, so it was added when they were set.
    t.p->pasteoffset[0] = t.p->pasteoffset[1] = 0;
    EXPECT_EQ(midpoints(t.line), (std::vector<double>{120, 180, 220, 280}));
}

TEST(CordGeometry, RouteGoesRoundABoxInTheWay)
{
    TwoBoxes t(50, 100, 50, 300);
    t_object* wall = t.p.box("obj-3", "+ 1", 0, 0);
    // The wall spans x 0 to 200 and y 180 to 220, right across the straight way down at x = 59.5.
    // The rectangle tested at the end is the wall drawn in by 1, so a cord along its edge would
    // not count.
    place(wall, 0, 180, 200, 40);
    EXPECT_EQ(send(t.line, "route", {}), 0);
    std::vector<double> m = midpoints(t.line);
    ASSERT_GE(m.size(), 4u);
    // The first and last points share the x of the pins, so the cord leaves the outlet and reaches
    // the inlet vertically.
    EXPECT_DOUBLE_EQ(m[0], 59.5);
    EXPECT_DOUBLE_EQ(m[m.size() - 2], 59.5);
    // No segment crosses the wall.
    EXPECT_EQ(hittest(t.line, 1, 181, 198, 38), -1);
}

TEST(CordGeometry, RouteOfAStraightRunGivesTwoPointsOnTheStartRow)
{
    TwoBoxes t(50, 100, 50, 300);
    // Cells are 3 units high, so row 41 lies at y = 41 * 3 = 123. A run without corners still
    // gives a first and a last point, here the same place twice.
    EXPECT_EQ(send(t.line, "route", {}), 0);
    // The start cell is the row below the outlet: 121 / 3 + 1 = 41.
    EXPECT_EQ(midpoints(t.line), (std::vector<double>{59.5, 123, 59.5, 123}));
}

TEST(CordGeometry, RouteTakesANarrowGapWhenGoingRoundCostsMore)
{
    TwoBoxes t(200, 100, 200, 400);
    // A long wall with a gap of 12 under the outlet: margins overlap there,
    // but walking round the wall's ends is dearer.
    t_object* left = t.p.box("obj-3", "+ 1", 0, 0);
    t_object* right = t.p.box("obj-4", "+ 1", 0, 0);
    // The gap runs from x = 203 to 215, under the outlet at 209.5. Going round would mean passing
    // x = 0 on the left or 815 on the right.
    place(left, 0, 240, 203, 30);
    place(right, 215, 240, 600, 30);
    EXPECT_EQ(send(t.line, "route", {}), 0);
    // The cord must cross the gap and neither wall. A cord that entered a wall from outside would
    // have to cross the border of its rectangle, which is what the hit test looks for.
    EXPECT_NE(hittest(t.line, 203.5, 241, 11, 28), -1);
    EXPECT_EQ(hittest(t.line, 1, 241, 201, 28), -1);
    EXPECT_EQ(hittest(t.line, 216, 241, 598, 28), -1);
}

TEST(CordGeometry, RouteWithNoPathEndsInLineup)
{
    TwoBoxes t(50, 100, 250, 200);
    // A point that lineup has to replace; if it outlived the failed search, the list below would
    // differ.
    send(t.line, "insertsegment", {-1, 1, 2});
    // A search whose time is up before it starts finds nothing.
    EXPECT_NE(jpatchline_route_within(as_line(t.line), -1), 0);
    EXPECT_EQ(midpoints(t.line), (std::vector<double>{59.5, 160.5, 259.5, 160.5}));
}

TEST(CordGeometry, HitTestFindsTheCrossedSegmentButNotOneInside)
{
    TwoBoxes t(50, 100, 250, 200);
    // This gives three segments: down from (59.5, 121) to y = 160.5, across to x = 259.5, and down
    // to 200. The last rectangle, x 40 to 80 and y 118 to 168, holds the first of them whole,
    // while the second leaves it at x = 80.
    send(t.line, "lineup", {});
    EXPECT_EQ(hittest(t.line, 50, 130, 20, 10), 0);    // start to midpoint 0
    EXPECT_EQ(hittest(t.line, 150, 155, 10, 10), 1);   // the horizontal run
    EXPECT_EQ(hittest(t.line, 250, 180, 20, 10), 2);   // down to the inlet
    EXPECT_EQ(hittest(t.line, 400, 400, 10, 10), -1);
    // A rectangle holding all of the short first segment crosses none of it.
    EXPECT_EQ(hittest(t.line, 40, 118, 40, 50), 1);
    // Two of the four coordinates are too few. The error is the return value of the call itself,
    // so rv is not read.
    t_atom av[2], rv;
    EXPECT_EQ(object_method_typed(t.line, gensym("hittest"), 2, av, &rv), -1);
}

TEST(CordGeometry, PendingCordEndsAtItsLastMidpoint)
{
    TestPatcher p;
    t_object* a = p.box("obj-1", "+ 1", 0, 0);
    place(a, 50, 100, 100, 22);
    // A cord still being drawn is given a patcher, a source box and an outlet, but no destination.
    t_atom args[3];
    atom_setobj(args, p.obj);
    atom_setobj(args + 1, a);
    atom_setlong(args + 2, 0);
    auto* l = as_line(static_cast<t_object*>(
        object_new_typed(gensym("nobox"), gensym("jpatchline"), 3, args)));
    ASSERT_TRUE(l);
    double x = 0, y = 0;
    // With neither a destination nor a midpoint there is no end to report.
    EXPECT_NE(jpatchline_getendpoint(l, &x, &y), 0);
    EXPECT_EQ(jpatchline_getpath(l) != nullptr, true);  // start alone: a move only
    send(&l->ob, "insertsegment", {0, 80, 180});
    EXPECT_EQ(jpatchline_getendpoint(l, &x, &y), 0);
    EXPECT_DOUBLE_EQ(x, 80);
    EXPECT_DOUBLE_EQ(y, 180);
    // Made here and not through the patcher's line helper, so it is freed here, while p and the
    // box it starts from still exist.
    object_free(l);
}

// ---- drawing ----

long pixel_is(t_jsurface* s, int x, int y, double r, double g, double b, double tol = 0.08)
{
    t_jrgba c;
    jgraphics_image_surface_get_pixel(s, x, y, &c);
    return std::fabs(c.red - r) < tol && std::fabs(c.green - g) < tol &&
           std::fabs(c.blue - b) < tol;
}

void draw_box(t_jgraphics* g, t_object* box)
{
    t_rect r;
    jbox_get_patching_rect(box, &r);
    jgraphics_set_source_rgba(g, 0.95, 0.95, 0.95, 1);
    jgraphics_rectangle(g, r.x, r.y, r.width, r.height);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0.3, 0.3, 0.3, 1);
    jgraphics_set_line_width(g, 1);
    // Drawn in by half the line width, so that the frame stays within the filled rectangle.
    jgraphics_rectangle(g, r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1);
    jgraphics_stroke(g);
}

TEST(CordDrawing, PathIsOneCurveWhenCurvedAndALineOtherwise)
{
    TwoBoxes t(50, 100, 250, 300);
    t_jpatchline* l = as_line(t.line);
    long was = jpatchline_getcurved();
    paintview_setcurved(1);
    ASSERT_TRUE(jpatchline_getpath(l));
    t_rect bounds;
    jpatchline_getbounds(l, &bounds);
    // The curve bows beyond neither end sideways but spans both.
    EXPECT_NEAR(bounds.x, 59 - 2, 1.5);
    // The bounds reach about 2 past the start at (59.5, 121).
    EXPECT_NEAR(bounds.y, 121 - 2, 1.5);
    double len_curved = jgraphics_path_getlength((t_jpath*)l->path);
    paintview_setcurved(0);
    // The cord keeps its built path, so the curved one is dropped here to make the next call build
    // a straight one.
    jpatchline_freepath(l);
    ASSERT_TRUE(jpatchline_getpath(l));
    double len_straight = jgraphics_path_getlength((t_jpath*)l->path);
    // 250 - 50 = 200 across and 300 - 121 = 179 down, about 268.4 in all.
    EXPECT_NEAR(len_straight, std::hypot(200, 179), 1);
    EXPECT_GT(len_curved, len_straight);
    paintview_setcurved(was);
}

TEST(CordDrawing, PaintedCordsSelectedOrNot)
{
    long was = jpatchline_getcurved();
    TestPatcher p;
    t_object* a = p.box("obj-1", "+ 1", 0, 0);
    t_object* b = p.box("obj-2", "+ 1", 0, 0);
    t_object* c = p.box("obj-3", "+ 1", 0, 0);
    t_object* d = p.box("obj-4", "+ 1", 0, 0);
    place(a, 40, 30, 100, 22);
    place(b, 260, 230, 100, 22);
    place(c, 40, 330, 100, 22);
    place(d, 300, 60, 80, 22);
    t_object* routed = p.line("obj-1", 0, "obj-3", 0);
    t_object* curved = p.line("obj-1", 0, "obj-2", 1);
    t_object* up = p.line("obj-3", 0, "obj-4", 0);
    t_object* wall = p.box("obj-5", "+ 1", 0, 0);
    // Has to be in place before the route is asked for: it spans y 180 to 210, across the straight
    // way from obj-1 down to obj-3.
    place(wall, 10, 180, 180, 30);
    ASSERT_TRUE(routed && curved && up);
    send(routed, "route", {});
    paintview_setcurved(1);
    t_paintview* v = paintview_new(p.obj, 420, 380);
    for (t_object* box : {a, b, c, d, wall})
        draw_box(v->g, box);
    jpatchline_paint(as_line(routed), &v->ob, 1, 0);
    jpatchline_paint(as_line(curved), &v->ob, 0, 0);
    jpatchline_paint(as_line(up), &v->ob, 1, 0);
    EXPECT_EQ(paintview_writepng(v, "cords_selected.png"), 0);

    // The selection band: 5 wide in (0, 0.2, 0.8, 0.35) over white, beside
    // the cord's own stroke, along the routed cord's first run.
    double sx = 0, sy = 0;
    jpatchline_getstartpoint(as_line(routed), &sx, &sy);
    std::vector<double> m = midpoints(routed);
    // A row midway between the outlet and the first midpoint, whose y is m[1].
    int yy = (int)(sy + m[1]) / 2;
    // Blending over white leaves 1 - 0.35 * (1 - c) in each channel: 0.65, 0.72 and 0.93.
    t_jrgba band = {1 - 0.35 * 1, 1 - 0.35 * 0.8, 1 - 0.35 * 0.2, 1};
    // The cord runs at x = 49.5, so a band 5 wide covers 47 to 52: pixel 51 lies in it and pixel
    // 53 lies past it.
    EXPECT_TRUE(pixel_is(v->surface, (int)sx + 2, yy, band.red, band.green, band.blue))
        << "selection band beside the cord";
    EXPECT_TRUE(pixel_is(v->surface, (int)sx + 4, yy, 1, 1, 1)) << "nothing past the band";
    object_free(v);

    // The same cord while being edited: no band.
    object_attr_setlong(routed, gensym("editactive"), 1);
    // A fresh view, since the image of the first one already held the band.
    v = paintview_new(p.obj, 420, 380);
    jpatchline_paint(as_line(routed), &v->ob, 1, 0);
    EXPECT_TRUE(pixel_is(v->surface, (int)sx + 2, yy, 1, 1, 1));
    object_free(v);
    paintview_setcurved(was);
}

TEST(CordDrawing, ZoomedViewDrawsTheSameCordsLarger)
{
    long was = jpatchline_getcurved();
    paintview_setcurved(1);
    TestPatcher p;
    t_object* a = p.box("obj-1", "+ 1", 0, 0);
    t_object* b = p.box("obj-2", "+ 1", 0, 0);
    place(a, 20, 20, 100, 22);
    place(b, 120, 140, 100, 22);
    t_object* l = p.line("obj-1", 0, "obj-2", 0);
    t_paintview* v = paintview_new(p.obj, 480, 360, 2);
    draw_box(v->g, a);
    draw_box(v->g, b);
    jpatchline_paint(as_line(l), &v->ob, 1, 0);
    EXPECT_EQ(paintview_writepng(v, "cords_zoom2.png"), 0);
    // The cord leaves the outlet at twice its patcher position.
    double sx = 0, sy = 0;
    jpatchline_getstartpoint(as_line(l), &sx, &sy);
    // The start (29.5, 41) doubles to (59, 82). The pixel six rows down, at 88, is past the box's
    // doubled bottom edge at 84, so colour found there comes from the cord.
    EXPECT_FALSE(pixel_is(v->surface, (int)(2 * sx), (int)(2 * sy) + 6, 1, 1, 1));
    object_free(v);
    paintview_setcurved(was);
}

TEST(CordDrawing, SignalCordsUseTheirOwnColourDashed)
{
    // The gate's outlet carries no type: the default paint method counts.
    TwoBoxes t(50, 20, 50, 120, "gate 1");
    t_jpatchline* l = as_line(t.line);
    ASSERT_TRUE(l);
    ASSERT_EQ(jpatchline_gettype(l), nullptr);
    t_atom col[4];
    double red[4] = {1, 0, 0, 1};
    for (int i = 0; i < 4; i++)
        atom_setfloat(col + i, red[i]);
    object_attr_setvalueof(t.line, gensym("color"), 4, col);
    ASSERT_TRUE(l->owncolor);
    // Set as an attribute because the cord has no type of its own, as checked above; without this
    // it would have no paint method to dash it.
    object_attr_setsym(t.line, gensym("defpaintmethod"), gensym("signal"));
    ASSERT_TRUE(l->paintmethod);
    long was = jpatchline_getcurved();
    // Both pins are at x = 59.5, so a straight cord stays in pixel column 59 and one column is
    // enough to read.
    paintview_setcurved(0);
    t_paintview* v = paintview_new(t.p.obj, 200, 160);
    jpatchline_paint(l, &v->ob, 0, 0);
    int x = 59;
    int reds = 0, others = 0;
    // Rows 50 to 99 lie between the outlet at 41 and the inlet at 120, clear of both ends. Red
    // gets the wider tolerance of 0.2, and a row that is neither red nor white counts as the other
    // colour.
    for (int y = 50; y < 100; y++) {
        if (pixel_is(v->surface, x, y, 1, 0, 0, 0.2))
            reds++;
        else if (!pixel_is(v->surface, x, y, 1, 1, 1))
            others++;
    }
    // Both counts have to rise for the cord to be dashed: a plain red cord would give many reds
    // and hardly any others.
    EXPECT_GT(reds, 5);
    EXPECT_GT(others, 5);
    object_free(v);
    paintview_setcurved(was);
}

}  // namespace
