// object_insert_test.cpp: a double click on empty canvas puts an empty
// object box there and starts editing it, the object explorer opens in the
// "box" name space, and the explorer target is let go when it is freed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "browser/explorer.h"
#include "patcher/box_internal.h"
#include "view/object_insert.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// The view the Explorer is aimed at, and the canvas point.
t_object* explorer_aim(double* x = nullptr, double* y = nullptr)
{
    ExplorerParts parts = explorer_test_parts(explorer_get());
    if (x)
        *x = parts.targetx;
    if (y)
        *y = parts.targety;
    return parts.targetview;
}

void close_explorer()
{
    if (t_object* window = explorer_test_parts(explorer_get()).windowpatcher)
        object_free(window);
}

struct ObjectInsert : ShownViewTest {
    void SetUp() override
    {
        viewtest_setup();
        g_explorer_createobjectbox = 0;
    }
    void TearDown() override
    {
        close_explorer();
        g_explorer_createobjectbox = 0;
    }
    void open() { openView(true); }
    // Two presses at the canvas point, as quick as a person's double click.
    void double_click(double cx, double cy)
    {
        juce::ComponentPeer* peer = canvas()->getPeer();
        juce::Point<float> world((float)(cx + 32768), (float)(cy + 32768));
        juce::Point<float> pos =
            peer->getComponent().getLocalPoint(canvas()->getWorld(), world);
        const int left = juce::ModifierKeys::leftButtonModifier;
        for (int buttons : {0, left, 0, left, 0}) {
            time += 40;
            juce::ModifierKeys keys = juce::ModifierKeys().withFlags(buttons);
            juce::ModifierKeys::currentModifiers = keys;
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, pos, keys,
                                   juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation, time);
        }
    }
    std::vector<t_object*> boxes()
    {
        std::vector<t_object*> v;
        for (t_object* b = jpatcher_get_firstobject(p.obj); b; b = jbox_get_nextobject(b))
            v.push_back(b);
        return v;
    }
};

TEST_F(ObjectInsert, ADoubleClickInsertsAnEmptyObjectBoxAtItsPointBeingEdited)
{
    g_explorer_createobjectbox = 1;
    open();
    double_click(100.123, 50);
    std::vector<t_object*> made = boxes();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(object_classname(made[0]), S("newobj"));
    t_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(made[0], &r);
    // The position went through "%.2f": 100.12 and 50.00.
    EXPECT_FLOAT_EQ((float)r.x, 100.12f);
    EXPECT_DOUBLE_EQ(r.y, 50.0);
    EXPECT_EQ(object_attr_getobj(view, S("editbox")), made[0]);
    t_object* tf = jbox_get_textfield(made[0]);
    ASSERT_NE(tf, nullptr);
    char* text = nullptr;
    object_method(tf, S("gettextptr"), &text, nullptr);
    EXPECT_STREQ(text ? text : "", "");
    // The box is the explorer's target, and the explorer was asked to open there.
    EXPECT_EQ(rec(view)->explorertarget, made[0]);
    double x = 0, y = 0;
    EXPECT_EQ(explorer_aim(&x, &y), view);
    EXPECT_NE(explorer_test_parts(explorer_get()).windowpatcher, nullptr);
    EXPECT_NEAR(x, 100.123, 0.01);
    EXPECT_DOUBLE_EQ(y, 50.0);
}

TEST_F(ObjectInsert, WhereTheExplorerOpensDependsOnTheNameSpaceAndItsOption)
{
    struct Case {
        const char* ns;
        long createbox;
        size_t boxes;
        long explorer;
    };
    const Case cases[] = {
        {"box", 0, 0, 1},  // the explorer alone
        {"dsp", 0, 1, 0},  // a box, no explorer
        {"dsp", 1, 1, 0},
    };
    for (const Case& c : cases) {
        ViewPatcher q;
        object_attr_setsym(q.obj, S("classnamespace"), S(c.ns));
        g_explorer_createobjectbox = c.createbox;
        t_atom a;
        atom_setobj(&a, q.obj);
        patcherview_test_startunlocked(1);
        auto* v = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &a);
        patcherview_test_startunlocked(0);
        ASSERT_NE(v, nullptr);
        patcherview_explorer(rec(v), 30, 40);
        long n = 0;
        for (t_object* b = jpatcher_get_firstobject(q.obj); b; b = jbox_get_nextobject(b))
            n++;
        EXPECT_EQ((size_t)n, c.boxes) << c.ns << " " << c.createbox;
        EXPECT_EQ(explorer_aim() == v, c.explorer != 0) << c.ns << " " << c.createbox;
        // With the option on, the box made is the explorer's target.
        EXPECT_EQ(rec(v)->explorertarget != nullptr, c.createbox && c.boxes) << c.ns;
        object_free(v);
    }
}

TEST_F(ObjectInsert, AtTheOriginTheBoxGoesToTheMiddleOfTheVisibleArea)
{
    object_attr_setsym(p.obj, S("classnamespace"), S("dsp"));
    t_object* v = p.view();
    t_rect visible{0, 0, 0, 0};
    object_method(v, S("getvisiblecanvasrect"), &visible);
    patcherview_explorer(rec(v), 0, 0);
    std::vector<t_object*> made = boxes();
    ASSERT_EQ(made.size(), 1u);
    t_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(made[0], &r);
    EXPECT_NEAR(r.x, visible.x + visible.width / 2, 0.01);
    EXPECT_NEAR(r.y, visible.y + visible.height / 2, 0.01);
}

TEST_F(ObjectInsert, AFreedExplorerTargetIsLetGoAndNeverTouched)
{
    t_object* v = p.view();
    t_object* a = p.box("a", 10, 10, 40, 20, juce::Colours::red);
    t_object* b = p.box("b", 80, 10, 40, 20, juce::Colours::blue);
    object_attr_setobj(v, S("explorertarget"), a);
    EXPECT_EQ(object_attr_getobj(v, S("explorertarget")), a);
    object_attr_setobj(v, S("explorertarget"), b);
    EXPECT_EQ(object_attr_getobj(v, S("explorertarget")), b);
    object_free(b);
    EXPECT_EQ(object_attr_getobj(v, S("explorertarget")), nullptr);
    // Setting another target now must not reach the freed one.
    object_attr_setobj(v, S("explorertarget"), a);
    EXPECT_EQ(object_attr_getobj(v, S("explorertarget")), a);
    object_attr_setobj(v, S("explorertarget"), nullptr);
    EXPECT_EQ(rec(v)->explorertarget, nullptr);
}

TEST_F(ObjectInsert, InsertBoxTextEditsTheBoxWithThatText)
{
    t_object* v = p.view();
    t_object* box = make_box_text(p.obj, "t", "", 20, 20);
    ASSERT_NE(box, nullptr);
    object_method(v, S("insertboxtext"), box, S("metro"));
    EXPECT_EQ(object_attr_getobj(v, S("editbox")), box);
    char* text = nullptr;
    object_method(jbox_get_textfield(box), S("gettextptr"), &text, nullptr);
    EXPECT_STREQ(text ? text : "", "metro");
}

}  // namespace

namespace {

TEST_F(ObjectInsert, ABoxOfAClassOutsideThePatchersNameSpaceIsAPlaceholderThatPaints)
{
    object_attr_setsym(p.obj, S("classnamespace"), S("dsp"));
    t_object* b = p.box("a", 20, 20, 80, 30, juce::Colours::red);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_classname(b), S("juibogus"));
    open();
    // Painting it reads only what a placeholder holds.
    juce::Image shot = render(view);
    EXPECT_TRUE(shot.isValid());
}

}  // namespace

namespace {

std::string box_text(t_object* box)
{
    t_object* tf = jbox_get_textfield(box);
    char* text = nullptr;
    if (tf)
        object_method(tf, gensym("gettextptr"), &text, nullptr);
    return text ? text : "";
}

struct InsertCase {
    const char* what;
    std::vector<t_atom_long> point;  // none: the middle of the visible area
    bool target;
    const char* cls;
    double x, y;
};

// The explorer's way in: its target box becomes the class where it stood;
// without one the box goes to the point given, else to the middle.
TEST_F(ObjectInsert, InsertInCenterFillsTheTargetElseUsesThePointOrTheMiddle)
{
    open();
    t_rect visible{0, 0, 0, 0};
    object_method(view, S("getvisiblecanvasrect"), &visible);
    const double mx = visible.x + visible.width / 2, my = visible.y + visible.height / 2;
    const InsertCase cases[] = {
        {"at a point", {70, 80}, false, "metro", 70, 80},
        {"in the middle", {}, false, "metro", mx, my},
        {"into the target", {70, 80}, true, "metro", 140, 30},
        // A user-interface class is a box of its own; an object class, even
        // one loaded into "box", an object box of its text.
        {"a user-interface class", {70, 80}, false, "viewtestbox", 70, 80},
        {"a loaded object class", {70, 80}, false, "print", 70, 80},
    };
    for (const InsertCase& c : cases) {
        for (t_object* b : boxes())
            object_free(b);
        t_object* target = nullptr;
        if (c.target) {
            target = patcherview_inserttextobj_autocomplete(rec(view), 0, nullptr, t_pt{140, 30},
                                                            0);
            ASSERT_NE(target, nullptr);
            object_attr_setobj(view, S("explorertarget"), target);
        }
        std::vector<t_atom> av(2 + c.point.size());
        atom_setsym(&av[0], S(c.cls));
        atom_setlong(&av[1], 1);
        for (size_t i = 0; i < c.point.size(); i++)
            atom_setlong(&av[2 + i], c.point[i]);
        object_method_typed(view, S("insertincenter"), (long)av.size(), av.data(), nullptr);
        std::vector<t_object*> made = boxes();
        ASSERT_EQ(made.size(), 1u) << c.what;
        const bool ui = std::string(c.cls) == "viewtestbox";
        EXPECT_EQ(object_classname(made[0]), S(ui ? "viewtestbox" : "newobj")) << c.what;
        if (!ui)
            EXPECT_EQ(box_text(made[0]), c.cls) << c.what;
        t_rect r{0, 0, 0, 0};
        jbox_get_patching_rect(made[0], &r);
        EXPECT_NEAR(r.x, c.x, 0.01) << c.what;
        EXPECT_NEAR(r.y, c.y, 0.01) << c.what;
        EXPECT_EQ(rec(view)->explorertarget, nullptr) << c.what;
    }
}

}  // namespace

#include "support/test_drag.h"

namespace {

// The explorer's double-click on a query result: the drag it describes is
// dropped in the middle of what the view shows; text that names no drag
// does nothing.
TEST_F(ObjectInsert, DragInCenterDropsTheDragInTheMiddleOfTheView)
{
    open();
    t_rect visible{0, 0, 0, 0};
    object_method(view, S("getvisiblecanvasrect"), &visible);
    for (const char* text : {"", "0x1", "not a drag"}) {
        t_atom a;
        atom_setsym(&a, S(text));
        object_method_typed(view, S("dragincenter"), 1, &a, nullptr);
        EXPECT_EQ(boxes().size(), 0u) << text;
    }
    Drag d("metro", "object");
    t_atom a;
    atom_setsym(&a, S(jdrag_tostring(d.drag)));
    object_method_typed(view, S("dragincenter"), 1, &a, nullptr);
    std::vector<t_object*> made = boxes();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(box_text(made[0]), "metro");
    t_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(made[0], &r);
    EXPECT_NEAR(r.x, visible.x + visible.width / 2, 1);
    EXPECT_NEAR(r.y, visible.y + visible.height / 2, 1);
}

}  // namespace
