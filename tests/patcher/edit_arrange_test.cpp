// edit_arrange_test.cpp: lining up, aligning and distributing boxes and
// straightening the cords between them, each undone in one step.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/jbox.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/jpatchline.h"
#include "patcher/controller_internal.h"
#include "patcher/patchline_internal.h"
#include "patcher/patcher_sets_support.h"

namespace {

// Boxes with exact rectangles are handed to the controller's arranging calls, and the resulting
// positions are read back and compared with values worked out by hand. The box atoms are passed in
// a chosen order, because some results depend on it and others must not. Undo is then used to
// check that one arrangement is one step, and that a call with nothing to do records none.
struct Arranged : SetPatcher {
    t_object* controller() const { return (*this)->controller; }
    // The box is made first and its rectangle set afterwards, so its size is the one given here
    // and not one that depends on the text.
    t_object* add(const char* id, double x, double y, double w, double h)
    {
        t_object* b = box(id, "+ 1", 0, 0);
        t_rect r = {x, y, w, h};
        jbox_set_patching_rect(b, &r);
        return b;
    }
    t_rect rect(t_object* b) const
    {
        t_rect r = {0, 0, 0, 0};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    // Keeps the order of the list, which matters where two boxes tie for a place. The vector must
    // outlive the call that is given its data.
    std::vector<t_atom> atoms(std::initializer_list<t_object*> boxes)
    {
        std::vector<t_atom> v;
        for (t_object* b : boxes)
            v.push_back(obj_atom(b));
        return v;
    }
};

// Names the rectangle that the arranging calls are to change.
t_symbol* patching() { return gensym("patching_rect"); }

TEST(Arrange, DistributeEvenlyAndUndoInOneStep)
{
    Arranged p;
    t_object* a = p.add("obj-1", 0, 10, 20, 20);
    t_object* b = p.add("obj-2", 30, 40, 20, 20);
    t_object* c = p.add("obj-3", 100, 70, 20, 20);
    // Passed out of order on purpose: boxes are spread by where they lie, not by their place in
    // the argument list.
    std::vector<t_atom> v = p.atoms({c, a, b});
    ASSERT_EQ(jpatchercontroller_distribute(p.controller(), patching(),
                                            gensym("distribute_horizontally"), 3, v.data()),
              0);
    EXPECT_EQ(p.rect(a).x, 0);
    // The outer boxes stay put. The span from 0 to 120 less three widths of 20 leaves 60, so the
    // two gaps are 30 each and the middle box goes to 0 + 20 + 30 = 50.
    EXPECT_EQ(p.rect(b).x, 50);
    EXPECT_EQ(p.rect(c).x, 100);
    EXPECT_EQ(p.rect(b).y, 40);
    ASSERT_EQ(jpatchercontroller_undo(p.controller()), 0);
    EXPECT_EQ(p.rect(b).x, 30);
    // With the history empty after one undo, the whole distribution was a single step.
    EXPECT_EQ(jpatchercontroller_canundo(p.controller()), 0);
}

TEST(Arrange, DistributeOverlappingBoxesEdgeToEdge)
{
    Arranged p;
    t_object* a = p.add("obj-1", 0, 0, 50, 20);
    t_object* b = p.add("obj-2", 10, 0, 50, 20);
    t_object* c = p.add("obj-3", 20, 0, 50, 20);
    std::vector<t_atom> v = p.atoms({a, b, c});
    jpatchercontroller_distribute(p.controller(), patching(), gensym("distribute_horizontally"), 3,
                                  v.data());
    // Three widths of 50 do not fit in the span of 70, and even gaps would be negative. The first
    // box stays at 0 and the others follow without a gap, at 50 and 100.
    EXPECT_EQ(p.rect(b).x, 50);
    EXPECT_EQ(p.rect(c).x, 100);
    // Two boxes are too few: nothing happens and nothing is recorded.
    jpatchercontroller_undo(p.controller());
    std::vector<t_atom> two = p.atoms({a, b});
    jpatchercontroller_distribute(p.controller(), patching(), gensym("distribute_vertically"), 2,
                                  two.data());
    // The undo above took the first distribution off the history, so a step found here could only
    // come from the call with two boxes.
    EXPECT_EQ(jpatchercontroller_canundo(p.controller()), 0);
}

TEST(Arrange, LineUpMakesARowOrAColumn)
{
    Arranged p;
    t_object* a = p.add("obj-1", 0, 30, 20, 20);
    t_object* b = p.add("obj-2", 0, 10, 20, 20);
    t_object* c = p.add("obj-3", 200, 50, 20, 20);
    // The left edges spread over 200 and the tops over just 40, which makes this a row. Boxes a
    // and b tie for leftmost, and a is given first, so its top of 30 is used and not the 10 of b.
    std::vector<t_atom> v = p.atoms({a, b, c});
    jpatchercontroller_alignboxes(p.controller(), patching(), 3, v.data());
    // A row at the top of the first leftmost box given.
    for (t_object* box : {a, b, c})
        EXPECT_EQ(p.rect(box).y, 30);
    jpatchercontroller_undo(p.controller());
    EXPECT_EQ(p.rect(b).y, 10);
    // Equal spreads: a column.
    Arranged q;
    t_object* d = q.add("obj-1", 0, 40, 20, 20);
    t_object* e = q.add("obj-2", 40, 0, 20, 20);
    std::vector<t_atom> w = q.atoms({d, e});
    jpatchercontroller_alignboxes(q.controller(), patching(), 2, w.data());
    // Both spreads are 40, and the tie goes to a column. It takes the left edge of the topmost
    // box, e, which is 40.
    EXPECT_EQ(q.rect(d).x, 40);
    EXPECT_EQ(q.rect(e).x, 40);
}

TEST(Arrange, AlignEdgesAndCentresOfTheGroup)
{
    // The targets come from the bounds of the group, 0 to 110 across and 0 to 60 down. Centring
    // uses 55, giving 55 - 10 = 45 and 55 - 30 = 25. The right edge gives 110 - 20 = 90 and 110 -
    // 60 = 50. The middle is 30, giving 30 - 5 = 25 and 30 - 15 = 15. The other axis keeps its
    // values.
    struct Case {
        const char* mode;
        double ax, bx, ay, by;  // boxes (0, 0, 20, 10) and (50, 30, 60, 30)
    } cases[] = {
        {"align_left", 0, 0, 0, 30},      {"align_center", 45, 25, 0, 30},
        {"align_right", 90, 50, 0, 30},   {"align_top", 0, 50, 0, 0},
        {"align_middle", 0, 50, 25, 15},  {"align_bottom", 0, 50, 50, 30},
    };
    for (const Case& k : cases) {
        // A new patcher for each mode, so no result starts from boxes that an earlier mode has
        // moved.
        Arranged p;
        t_object* a = p.add("obj-1", 0, 0, 20, 10);
        t_object* b = p.add("obj-2", 50, 30, 60, 30);
        std::vector<t_atom> v = p.atoms({a, b});
        jpatchercontroller_alignboxes_specific(p.controller(), patching(), gensym(k.mode), 2,
                                               v.data());
        EXPECT_EQ(p.rect(a).x, k.ax) << k.mode;
        EXPECT_EQ(p.rect(b).x, k.bx) << k.mode;
        EXPECT_EQ(p.rect(a).y, k.ay) << k.mode;
        EXPECT_EQ(p.rect(b).y, k.by) << k.mode;
        jpatchercontroller_undo(p.controller());
        EXPECT_EQ(p.rect(b).x, 50) << k.mode;
        EXPECT_EQ(p.rect(b).y, 30) << k.mode;
    }
}

TEST(Arrange, LineUpConnectionsMovesTheFreeEnd)
{
    Arranged p;
    t_object* a = p.add("obj-1", 0, 0, 100, 20);
    t_object* b = p.add("obj-2", 37, 100, 100, 20);
    t_object* c = p.add("obj-3", 300, 200, 100, 20);
    // The cord ends at the second inlet, so a straight cord needs the outlet over that inlet.
    // Lining up the left edges of the boxes would not be enough.
    ASSERT_TRUE(p.line("obj-1", 0, "obj-2", 1));
    std::vector<t_atom> v = p.atoms({a, b});
    ASSERT_EQ(jpatchercontroller_alignconnections(p.controller(), nullptr, 2, v.data()), 0);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    // The cord is looked up after the move and asked for its end points. Equal x values mean that
    // it runs straight down, without the test having to know where inlets sit on a box.
    auto* l = reinterpret_cast<t_jpatchline*>(jpatcher_getpatchline(p.obj, a, 0, b, 1));
    jpatchline_getstartpoint(l, &sx, &sy);
    jpatchline_getendpoint(l, &ex, &ey);
    EXPECT_DOUBLE_EQ(sx, ex) << "the source moved over the inlet";
    EXPECT_EQ(p.rect(b).x, 37);
    jpatchercontroller_undo(p.controller());
    EXPECT_EQ(p.rect(a).x, 0);
    // No qualifying cord: no transaction.
    std::vector<t_atom> w = p.atoms({a, c});
    jpatchercontroller_alignconnections(p.controller(), nullptr, 2, w.data());
    // Boxes a and c have no cord between them, and the earlier step has been undone, so the
    // history must still be empty.
    EXPECT_EQ(jpatchercontroller_canundo(p.controller()), 0);
}

}  // namespace
