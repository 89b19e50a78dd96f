// view_overlay_messages_test.cpp: the view's messages for what lies over its
// canvas: the disabling screen, the drag-and-drop flag and tinges, with
// objects that tinge themselves.

#include <gtest/gtest.h>

#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/jbox.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "view/patcher_component.h"
#include "view/view_clock.h"
#include "view/view_fixture.h"

namespace {

// Checks what patcherview_disableui, patcherview_dragactive and patcherview_tinge do to a view's
// canvas, reading the results from the canvas itself. The fixture holds the view clock before it
// makes the view, so a test moves a fade along by stepping the clock instead of waiting. Boxes
// reach the tinge call as object atoms. The last test registers a class that answers the tinge
// message itself and expects the canvas to stay clear.
t_symbol* S(const char* s) { return gensym(s); }

struct Overlays : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        viewclock_test_hold(1);
        p.box("a", 20, 20, 100, 60, juce::Colours::red);
        p.box("b", 200, 40, 80, 80, juce::Colours::green);
        v = p.view();
        x = rec(v);
    }
    void TearDown() override
    {
        // The view goes while the clock is still held and while its patcher exists: p is a member,
        // so it is destroyed after TearDown.
        object_free(v);
        viewclock_test_hold(0);
    }
    t_atom box_atom(const char* id)
    {
        t_atom a;
        atom_setobj(&a, p.byid(id));
        return a;
    }
    ViewPatcher p;
    t_object* v = nullptr;
    t_patcherview* x = nullptr;
};

TEST_F(Overlays, DisablingAndDragFlagsReachTheCanvas)
{
    EXPECT_EQ(patcherview_disableui(x, 1), 0);
    EXPECT_TRUE(x->canvas->isPatcherDisabled());
    patcherview_disableui(x, 0);
    EXPECT_FALSE(x->canvas->isPatcherDisabled());
    patcherview_dragactive(x, 1);
    EXPECT_TRUE(x->canvas->getDragAndDropActive());
    patcherview_dragactive(x, 0);
    EXPECT_FALSE(x->canvas->getDragAndDropActive());
}

TEST_F(Overlays, ATingeSpansTheListedBoxesAndOnlyAKeptOneIsAnswered)
{
    t_atom boxes[2] = {box_atom("a"), box_atom("b")};
    EXPECT_EQ(patcherview_tinge(x, 2, boxes, nullptr, 0, 0, 0), nullptr);
    TingeComponent* passing = x->canvas->transientTinge;
    ASSERT_NE(passing, nullptr);
    double tx = 0, ty = 0, tw = 0, th = 0;
    passing->getBoundsCanvasRelative(&tx, &ty, &tw, &th);
    // Box a spans x 20 to 120 and y 20 to 80, box b x 200 to 280 and y 40 to 120, so their union
    // ends at 280 and 120. The inequalities let the tinge reach past it.
    EXPECT_LE(tx, 20);
    EXPECT_LE(ty, 20);
    EXPECT_GE(tx + tw, 280);
    EXPECT_GE(ty + th, 120);

    auto* kept = (TingeComponent*)patcherview_tinge(x, 1, boxes, nullptr, 0, 0, 1);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, x->canvas->transientTinge);
    // A passing tinge fades and goes by itself; a kept one only when told.
    viewclock_test_step(5000);
    EXPECT_EQ(x->canvas->transientTinge, nullptr);
    patcherview_fadetinge(x, kept);
    EXPECT_TRUE(kept->fading);
    viewclock_test_step(5000);

    // Bad input: nothing listed, or nothing to find.
    EXPECT_EQ(patcherview_tinge(x, 0, boxes, nullptr, 0, 0, 1), nullptr);
    t_atom nobody;
    atom_setsym(&nobody, S("nobody"));
    EXPECT_EQ(patcherview_tinge(x, 1, &nobody, nullptr, 0, 0, 1), nullptr);
    EXPECT_EQ(patcherview_tinge(nullptr, 1, boxes, nullptr, 0, 0, 1), nullptr);
}

// An object that shows the tinge itself.
struct t_selftinge {
    t_object ob;
};
long g_tingeactions = 0;
// A result other than null says that the object took the tinge on. The counter shows that it was
// asked.
void selftinge_action(t_selftinge*, t_atom*, void** result)
{
    ++g_tingeactions;
    *result = (void*)1;
}
void* selftinge_new(t_symbol* s, long, t_atom*)
{
    return object_alloc(class_findbyname(S("box"), s));
}

TEST_F(Overlays, ObjectsThatTingeThemselvesGetNoCanvasTinge)
{
    // The class stays registered for the whole process, so a repeated run of the test must not
    // register it again.
    static bool made = false;
    if (!made) {
        made = true;
        t_class* c = class_new("viewtestselftinge", (method)selftinge_new, nullptr,
                               (long)sizeof(t_selftinge), nullptr, A_GIMME, 0);
        class_addmethod(c, (method)selftinge_action, "tingeaction", A_CANT, 0);
        class_register(S("box"), c);
    }
    t_object* box = make_box_text(p.obj, "self", "viewtestselftinge", 300, 20);
    ASSERT_NE(box, nullptr);
    t_atom a;
    atom_setobj(&a, box);
    g_tingeactions = 0;
    // The last argument asks for a kept tinge, yet the answer is null: no canvas component was
    // made that could be handed back.
    EXPECT_EQ(patcherview_tinge(x, 1, &a, nullptr, 0, 0, 1), nullptr);
    EXPECT_EQ(g_tingeactions, 1);
    EXPECT_EQ(x->canvas->transientTinge, nullptr);
}

}  // namespace
