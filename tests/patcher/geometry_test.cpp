// geometry_test.cpp: where a box's inlets and outlets lie for the widths that
// matter, and what a point over them hits.

#include <gtest/gtest.h>

#include <vector>

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "support/post_capture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

class Geometry : public ::testing::Test {
protected:
    void SetUp() override
    {
        t_dictionary* d = dictionary_new();
        t_atom a;
        atom_setobj(&a, d);
        patcher_ = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
        object_free(d);
        ASSERT_NE(patcher_, nullptr);
    }
    void TearDown() override { object_free(patcher_); }

    // An object box over "+" (two inlets, one outlet) or "i" (two inlets) of
    // the given width; its size limits do not apply before the first paint.
    t_jbox* box(const char* text, double width, double height = 22)
    {
        t_dictionary* d = dictionary_new();
        dictionary_appendsym(d, S("kivclass"), S("newobj"));
        dictionary_appendstring(d, S("text"), text);
        t_atom r[4];
        atom_setfloat(r, 0);
        atom_setfloat(r + 1, 0);
        atom_setfloat(r + 2, width);
        atom_setfloat(r + 3, height);
        dictionary_appendatoms(d, S("patching_rect"), 4, r);
        dictionary_appendobject_flags(d, S("#P"), patcher_, OBJ_FLAG_REF);
        t_atom a;
        atom_setobj(&a, d);
        auto* b = (t_jbox*)object_new_typed(S("box"), S("newobj"), 1, &a);
        object_free(d);
        return b;
    }

    PostCapture capture_;
    t_object* patcher_ = nullptr;
};

struct Placement {
    const char* text;  // the box's object
    double width;
    long n;
    double x, w;
};

TEST_F(Geometry, InletsLieWhereTheirCountAndTheBoxWidthPutThem)
{
    const Placement cases[] = {
        // One inlet: centred at 9.5 with the target width.
        {"print", 100, 0, 5, 9},
        // Two: both at the target width, the second at the right margin.
        {"+", 100, 0, 5, 9},
        {"+", 100, 1, 86, 9},
        // Narrow boxes with one inlet.
        {"print", 12, 0, 3, 6},
        {"print", 10, 0, 1, 6},
    };
    for (const Placement& c : cases) {
        t_jbox* b = box(c.text, c.width);
        ASSERT_NE(b, nullptr) << c.text;
        t_rect r = {-1, -1, -1, -1};
        ASSERT_EQ(jbox_ioplacement(b, nullptr, c.n, &r, nullptr, 0), 0) << c.text << c.width;
        EXPECT_DOUBLE_EQ(r.x, c.x) << c.text << " " << c.width << " inlet " << c.n;
        EXPECT_DOUBLE_EQ(r.width, c.w) << c.text << " " << c.width << " inlet " << c.n;
        object_free(b);
    }
}

TEST_F(Geometry, AnIndexAtTheCountGivesNoPlaceAndLeavesTheRectangle)
{
    t_jbox* b = box("+", 100);
    t_rect r = {-1, -2, -3, -4};
    EXPECT_EQ(jbox_ioplacement(b, nullptr, jbox_numinlets(b), &r, nullptr, 0), -1);
    EXPECT_EQ(jbox_ioplacement(b, nullptr, jbox_numoutlets(b), &r, nullptr, 1), -1);
    EXPECT_EQ(r.x, -1);
    EXPECT_EQ(r.height, -4);
    object_free(b);
}

TEST_F(Geometry, AnOutletIsHitBelowItsDrawingAndAnInletNotAboveIt)
{
    t_jbox* b = box("+", 100, 22);
    t_rect in, out;
    ASSERT_EQ(jbox_ioplacement(b, nullptr, 0, &in, nullptr, 0), 0);
    ASSERT_EQ(jbox_ioplacement(b, nullptr, 0, &out, nullptr, 1), 0);
    double cx = in.x + in.width / 2;
    long part = -1, index = -1;
    jbox_hittest(b, nullptr, t_pt{cx, in.y}, &part, &index);
    EXPECT_EQ(part, JBOX_HIT_INLET);
    EXPECT_EQ(index, 0);
    jbox_hittest(b, nullptr, t_pt{cx, in.y - 1}, &part, &index);
    EXPECT_EQ(part, JBOX_HIT_NONE);
    // Up to two units below the drawn outlet still hits it, even past the
    // box's lower edge.
    double oy = out.y + out.height + 1.5;
    jbox_hittest(b, nullptr, t_pt{out.x + out.width / 2, oy}, &part, &index);
    EXPECT_EQ(part, JBOX_HIT_OUTLET);
    jbox_hittest(b, nullptr, t_pt{out.x + out.width / 2, out.y + out.height + 2.5}, &part, &index);
    EXPECT_EQ(part, JBOX_HIT_NONE);
    object_free(b);
}

TEST_F(Geometry, ALockedViewHitsTheBodyOverAnInlet)
{
    // A patcher answers "locked" and "presentation" as a view does.
    t_dictionary* d = dictionary_new();
    t_atom a;
    atom_setobj(&a, d);
    auto* view = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
    object_free(d);
    ASSERT_NE(view, nullptr);
    object_attr_setchar(view, S("locked"), 1);
    t_jbox* b = box("+", 100, 22);
    t_rect in;
    ASSERT_EQ(jbox_ioplacement(b, nullptr, 0, &in, nullptr, 0), 0);
    long part = -1, index = -1;
    jbox_hittest(b, view, t_pt{in.x + in.width / 2, in.y + 0.5}, &part, &index);
    EXPECT_EQ(part, JBOX_HIT_BODY);
    object_free(b);
    object_free(view);
}

}  // namespace
