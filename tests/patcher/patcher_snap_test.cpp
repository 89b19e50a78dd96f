// patcher_snap_test.cpp: snapping to the grid and to other boxes, straight
// cord snapping, and the nearest inlet or outlet for a cord.

#include <vector>

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/jbox.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_snap.h"
#include "patcher/test_patcher.h"

namespace {

// Sets the size as well as the position, so the edges and centres worked out in these tests do not
// depend on the size a class gives its box.
void place(t_object* box, double x, double y, double w, double h)
{
    t_rect r = {x, y, w, h};
    jbox_set_patching_rect(box, &r);
}

std::vector<t_atom> atoms_of(std::initializer_list<t_object*> boxes)
{
    std::vector<t_atom> v;
    for (t_object* b : boxes) {
        t_atom a;
        atom_setobj(&a, b);
        v.push_back(a);
    }
    return v;
}

// With a step of 15, 22 is 1.47 steps and goes to 15, while 22.5 is exactly 1.5 steps and goes to
// 30. On the negative side -7.5 is half a step and goes to -15, not to 0.
TEST(PatcherSnap, GridMovesToTheNearestStepHalvesAwayFromZero)
{
    TestPatcher p;
    p->gridsize[0] = p->gridsize[1] = 15;
    struct {
        double x, y, ex, ey;
    } cases[] = {{22, 7.4, 15, 0}, {22.5, -7.5, 30, -15}, {0, 0, 0, 0}, {-22, 40, -15, 45}};
    for (auto& c : cases) {
        double x = c.x, y = c.y;
        jpatcher_snappointtogrid(p.obj, &x, &y);
        EXPECT_DOUBLE_EQ(x, c.ex) << c.x;
        EXPECT_DOUBLE_EQ(y, c.ey) << c.y;
    }
    // A step of 0 turns snapping off for that axis alone: x stays at 22 while y still goes to 15.
    // A null pointer leaves its axis out.
    p->gridsize[0] = 0;
    double x = 22, y = 22;
    jpatcher_snappointtogrid(p.obj, &x, nullptr);
    EXPECT_DOUBLE_EQ(x, 22);
    jpatcher_snappointtogrid(p.obj, nullptr, &y);
    EXPECT_DOUBLE_EQ(y, 15);
}

// Each axis is checked for itself: 20 is taken, while 0.5 is refused and the old y step stays.
TEST(PatcherSnap, DefaultGridStepsAboveOneOnly)
{
    // The default belongs to no single patcher, so it is saved here and put back at the end for
    // the tests that follow.
    double x0 = 0, y0 = 0;
    jpatcher_getdefaultgridsize(&x0, &y0);
    jpatcher_setdefaultgridsize(20, 0.5);
    double x = 0, y = 0;
    jpatcher_getdefaultgridsize(&x, &y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, y0);
    jpatcher_setdefaultgridsize(x0, y0);
}

// The box covers x 100 to 150 and y 100 to 120. A point at x 33 is well to the side and still
// snaps to the bottom edge, so just the distance in y counts there. The coordinate that does not
// snap is left alone.
TEST(PatcherSnap, PointSnapsToTheEdgeOfANearBox)
{
    TestPatcher p;
    t_object* a = p.box("obj-1", "+ 1", 0, 0);
    place(a, 100, 100, 50, 20);
    double x = 33, y = 117;  // bottom edge 120 is 3 away
    EXPECT_EQ(jpatcher_snappointtoobject(p.obj, nullptr, &x, &y, 0, nullptr, 5, 0, nullptr, 4), a);
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, 120);
    // The first call has written 120 to y, so the point is set again. With 7 as the last argument
    // the same point finds no box, and y stays at 117.
    x = 33;
    y = 117;
    EXPECT_EQ(jpatcher_snappointtoobject(p.obj, nullptr, &x, &y, 0, nullptr, 5, 0, nullptr, 7),
              nullptr);
    EXPECT_EQ(y, 117);
    // An excluded box is no candidate.
    std::vector<t_atom> ex = atoms_of({a});
    EXPECT_EQ(jpatcher_snappointtoobject(p.obj, nullptr, &x, &y, 0, nullptr, 5, 1, ex.data(), 4),
              nullptr);
    // The centres.
    x = 127;
    // The centre is at 100 + 50 / 2 = 125, and 127 is 2 away, within the limit of 5.
    y = 0;
    EXPECT_EQ(jpatcher_snappointtoobject(p.obj, nullptr, &x, &y, 0, nullptr, 5, 0, nullptr, 6), a);
    EXPECT_EQ(x, 125);
}

TEST(PatcherSnap, StraightCordSnapSkipsCordsWithMidpointsOrRunningUp)
{
    TestPatcher p;
    t_object* a = p.box("obj-1", "+ 1", 0, 0);
    t_object* b = p.box("obj-2", "+ 1", 0, 0);
    t_object* c = p.box("obj-3", "+ 1", 0, 0);
    place(a, 100, 100, 60, 22);
    place(b, 104, 200, 60, 22);
    place(c, 300, 0, 60, 22);
    t_object* down = p.line("obj-1", 0, "obj-2", 0);
    t_object* up = p.line("obj-1", 0, "obj-3", 1);
    ASSERT_TRUE(down && up);
    // The start values match no expected result, so a call that failed to write its outputs would
    // be noticed.
    long index = 99, isinlet = 9;
    double ox = 0, oy = 0, px = 0, py = 0;
    // Box b is 4 to the right of a, within the limit of 10. It holds the inlet end, at its top
    // edge y 200, and the other end is the outlet of a at y 121, one above its bottom edge at 122.
    jpatcher_snapobjecttoconnection(p.obj, b, 0, nullptr, 0, &index, 10, &ox, &oy, &isinlet, &px,
                                    &py);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(isinlet, 1);
    EXPECT_DOUBLE_EQ(py, 121);
    EXPECT_DOUBLE_EQ(oy, 200);
    // The upward cord never snaps: the only cord at c runs up.
    jpatcher_snapobjecttoconnection(p.obj, c, 0, nullptr, 0, &index, 1000, &ox, &oy, &isinlet,
                                    &px, &py);
    EXPECT_EQ(index, -1);
    // A midpoint takes the cord out.
    t_atom m[2];
    atom_setfloat(m, 130);
    atom_setfloat(m + 1, 160);
    // The same call as the first one is repeated after this, so the midpoint is the one thing that
    // can change the answer from 0 to -1.
    object_attr_setvalueof(down, gensym("midpoints"), 2, m);
    jpatcher_snapobjecttoconnection(p.obj, b, 0, nullptr, 0, &index, 10, &ox, &oy, &isinlet, &px,
                                    &py);
    EXPECT_EQ(index, -1);
}

// The nearest inlet is sought among those that can take a cord from the given outlet. At 55, 100
// the point is by the right end of dst, so its second inlet wins.
TEST(PatcherSnap, NearestInletHonoursWhatCanConnect)
{
    TestPatcher p;
    t_object* src = p.box("obj-1", "+ 1", 0, 0);
    t_object* dst = p.box("obj-2", "+ 1", 0, 0);
    place(src, 0, 0, 60, 22);
    place(dst, 0, 100, 60, 22);
    std::vector<t_atom> all = atoms_of({src, dst});
    t_object* box = nullptr;
    long index = 7;
    EXPECT_EQ(jpatcher_nearestconnectableinlet(p.obj, nullptr, src, 0, 2, 55, 100, all.data(),
                                               &box, &index),
              0);
    EXPECT_EQ(box, dst);
    EXPECT_EQ(index, 1);
    // Outlet 5 does not exist: nothing can take it.
    EXPECT_EQ(jpatcher_nearestconnectableinlet(p.obj, nullptr, src, 5, 2, 55, 100, all.data(),
                                               &box, &index),
              0);
    // Finding nothing is still a success: the call returns 0 and reports a null box and index -1,
    // so callers have to look at the box.
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(index, -1);
    // The point 5, 25 lies just below the left end of src, whose bottom edge is at 22, so its
    // outlet is nearer than that of dst.
    EXPECT_EQ(jpatcher_nearestoutlet(p.obj, nullptr, 2, 5, 25, all.data(), &box, &index), 0);
    EXPECT_EQ(box, src);
    EXPECT_EQ(index, 0);
    // A null array with a count of 2 is an error and gives -1.
    EXPECT_EQ(jpatcher_nearestinlet(p.obj, nullptr, 2, 0, 0, nullptr, &box, &index), -1);
}

}  // namespace
