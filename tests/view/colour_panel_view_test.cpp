// colour_panel_view_test.cpp: the colour panel working on the selection of a
// patcher window, and the colour window, a patcher whose colorselector box
// reports to the panel.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "app/kiv_internal.h"
#include "graphics/colour_panel.h"
#include "graphics/colour_selector.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/juce_interop.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "shell/panels.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

// Runs the colour panel against a patcher holding two boxes and a cord, then against the panel's
// own colour window. A pick is sent to the panel as a message or made in the window's picker. With
// no client enabled it goes to what the front view has selected; with one it goes to that client's
// callback. The panel is reached through global functions, so the fixture closes it after each
// test. Results are read back as object attributes, and undo steps from the patcher's controller.
extern "C" ColourSelectorWithSwatches* colorselector_getselector(t_object* box);

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// A box with the base's colour and a second colour it may name as its own.
struct t_colourbox {
    // Has to stay the first member, because the object's pointer also serves as the pointer to its
    // box.
    t_jbox b;
    t_symbol* colorattrname;
    double fill[4];
};

void* colourbox_new(t_symbol* s, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    // The start values are handed to the allocation so that they are in place before
    // attr_dictionary_process below; set any later, they would overwrite what the dictionary gave,
    // such as a fill of 0 0 1 1.
    auto* x = (t_colourbox*)viewtest_boxalloc(s, JBOX_DRAWFIRSTIN, argc, argv, [](void* p) {
        auto* y = (t_colourbox*)p;
        y->colorattrname = S("");
        for (double& v : y->fill)
            v = 0;
    });
    if (!x)
        return nullptr;
    outlet_new(x, nullptr);
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void colourbox_free(t_colourbox* x) { jbox_free(&x->b); }

void colourbox_setup()
{
    // SetUp comes here for each test, but the class needs registering only once in the process.
    if (class_findbyname(S("box"), S("looktestcolourbox")))
        return;
    t_class* c = class_new("looktestcolourbox", (method)colourbox_new, (method)colourbox_free,
                           (long)sizeof(t_colourbox), nullptr, A_GIMME, 0);
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_COLOR);
    // With no getter or setter given, both attributes read and write the struct's fields directly
    // at their offsets.
    class_addattr(c, attr_offset_new("colorattrname", S("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_colourbox, colorattrname)));
    class_addattr(c, attr_offset_array_new("fill", S("float64"), 4, 0, nullptr, nullptr, 0,
                                           offsetof(t_colourbox, fill)));
    class_register(S("box"), c);
}

std::vector<double> colour_of(t_object* o, const char* attr)
{
    // No colour has components of -1, so if the read leaves c untouched the comparison fails
    // instead of passing by chance.
    t_jrgba c{-1, -1, -1, -1};
    object_attr_getcolor(o, S(attr), &c);
    return {c.red, c.green, c.blue, c.alpha};
}

void select(t_object* view, const char* attr, std::vector<t_object*> objects)
{
    // An empty list sets the attribute with a count of 0, which is how the case table further down
    // clears the selected lines.
    std::vector<t_atom> a(objects.size());
    for (size_t i = 0; i < objects.size(); i++)
        atom_setobj(&a[i], objects[i]);
    object_attr_setvalueof(view, S(attr), (long)a.size(), a.data());
}

// Box a is red, box b is green but names its blue fill as its colour, and a cord joins them. SetUp
// makes no view: a test calls show() when the panel needs a front window whose selection it can
// use.
struct ColourPanelView : ::testing::Test {
    void SetUp() override
    {
        // The application object keeps the front window.
        m_obj_init();
        viewtest_setup();
        colourbox_setup();
        colorpanel_initclass();
        // Selections are made in unlocked views only.
        patcherview_test_startunlocked(1);
        a = newobject_sprintf(p.obj, "@kivclass looktestcolourbox @id a "
                                     "@patching_rect 20 20 60 40 @color 1 0 0 1");
        b = newobject_sprintf(p.obj, "@kivclass looktestcolourbox @id b "
                                     "@patching_rect 200 20 60 40 @color 0 1 0 1 "
                                     "@colorattrname fill @fill 0 0 1 1");
        cord = p.cord("a", "b");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(cord, nullptr);
    }
    void TearDown() override
    {
        patcherview_test_startunlocked(0);
        // The view goes before the panel is closed and before the patcher p, a member that is
        // destroyed only after TearDown.
        if (view)
            object_free(view);
        cocoa_utils_colorpanel_close();
        settle();
    }
    // The patcher in a window of its own, in front.
    void show()
    {
        t_atom arg;
        atom_setobj(&arg, p.obj);
        view = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &arg);
        ASSERT_NE(view, nullptr);
        object_method(view, S("vis"));
        auto* holder = (t_jwind*)rec(view)->holder;
        ASSERT_NE(holder, nullptr);
        t_object* kiv = S("kiv")->thing;
        // Coming to the front is up to the window system and takes time, so the request is
        // repeated until the application object reports this window. A pick made earlier could
        // miss this view's selection.
        ASSERT_TRUE(pump_until([&] {
            holder->window->toFront(true);
            settle(50);
            return object_attr_getobj(kiv, S("activenonfloatingwindow")) == (t_object*)holder;
        }));
    }
    ViewPatcher p;
    t_object* a = nullptr;
    t_object* b = nullptr;
    t_object* cord = nullptr;
    t_object* view = nullptr;
};

TEST_F(ColourPanelView, APickWithoutAClientColoursTheSelectionInOneUndoableEdit)
{
    show();
    select(view, "selectedboxes", {a, b});
    select(view, "selectedlines", {cord});
    const t_jrgba start{0.5, 0.5, 0.5, 1};
    colorpanel_enable(nullptr, &start);
    t_object* controller = jpatcher_get_controller(p.obj);
    ASSERT_NE(controller, nullptr);
    // The baseline: after the pick and one undo the value must be the same again, which shows that
    // the pick added a single step for all three objects.
    const long undos = jpatchercontroller_canundo(controller);
    const std::vector<double> cordbefore = colour_of(cord, "color");

    double picked[4] = {0.25, 0.5, 0.75, 1};
    // The message carries a bare pointer to four doubles: red, green, blue, alpha.
    object_method(colorpanel_get(), S("colorchanged"), picked);
    const std::vector<double> want{0.25, 0.5, 0.75, 1};
    EXPECT_EQ(colour_of(a, "color"), want);
    // The box that names its colour attribute gets that one.
    EXPECT_EQ(colour_of(b, "fill"), want);
    EXPECT_EQ(colour_of(b, "color"), (std::vector<double>{0, 1, 0, 1}));
    EXPECT_EQ(colour_of(cord, "color"), want);
    for (t_object* o : {a, b, cord})
        EXPECT_EQ(object_attr_getchar(o, S("editactive")), 0);
    EXPECT_STREQ(jpatchercontroller_topundoname(controller), "colorchange");

    ASSERT_EQ(jpatchercontroller_undo(controller), 0);
    EXPECT_EQ(colour_of(a, "color"), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(colour_of(b, "fill"), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(colour_of(cord, "color"), cordbefore);
    EXPECT_EQ(jpatchercontroller_canundo(controller), undos);
}

TEST_F(ColourPanelView, NothingSelectedDropsThePick)
{
    show();
    const t_jrgba start{0.5, 0.5, 0.5, 1};
    colorpanel_enable(nullptr, &start);
    t_object* controller = jpatcher_get_controller(p.obj);
    const long undos = jpatchercontroller_canundo(controller);
    double picked[4] = {0.25, 0.5, 0.75, 1};
    object_method(colorpanel_get(), S("colorchanged"), picked);
    EXPECT_EQ(colour_of(a, "color"), (std::vector<double>{1, 0, 0, 1}));
    // The dropped pick may not leave an empty undo step behind either.
    EXPECT_EQ(jpatchercontroller_canundo(controller), undos);
}

TEST_F(ColourPanelView, TheOpenPanelShowsANewSelectionsColourWithoutSendingItBack)
{
    show();
    const t_jrgba start{0.5, 0.5, 0.5, 1};
    colorpanel_enable(nullptr, &start);
    ColourSelectorWithSwatches* sel = cocoa_utils_colorpanel_selector();
    ASSERT_NE(sel, nullptr);
    t_object* controller = jpatcher_get_controller(p.obj);
    const long undos = jpatchercontroller_canundo(controller);

    struct Case {
        std::vector<t_object*> boxes, lines;
        juce::Colour shown;
    };
    // A cord selected with a box gives the cord's colour; a box that names
    // its colour attribute gives that one.
    t_jrgba cordcolour{0.2, 0.3, 0.4, 1};
    // The components are shown as bytes: 0.2 * 255 = 51, 0.3 * 255 = 76.5, which rounds to 77, and
    // 0.4 * 255 = 102.
    object_attr_setcolor(cord, S("color"), &cordcolour);
    const Case cases[] = {
        {{a}, {}, juce::Colours::red},
        {{b}, {}, juce::Colour(0, 0, 255)},
        {{a}, {cord}, juce::Colour(51, 77, 102)},
    };
    for (const Case& c : cases) {
        // The boxes are set last, so in the third case the cord's colour has to win although a box
        // was the latest thing selected.
        select(view, "selectedlines", c.lines);
        select(view, "selectedboxes", c.boxes);
        EXPECT_EQ(sel->getCurrentColour(), c.shown) << c.shown.toDisplayString(true);
    }
    // Let the picker's announcements through: none may come back.
    settle(200);
    EXPECT_EQ(colour_of(a, "color"), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(colour_of(b, "fill"), (std::vector<double>{0, 0, 1, 1}));
    // The baseline was taken before the cord's colour was set above, so that change must not count
    // as a step either.
    EXPECT_EQ(jpatchercontroller_canundo(controller), undos);

    // A panel working for a client does not follow the selection.
    t_colorproxy* proxy = colorproxy_new(nullptr, nullptr);
    const t_jrgba mine{0, 0, 0, 1};
    colorproxy_enable(proxy, &mine);
    // Box a is red and the cord is still selected, so following the selection would replace the
    // client's black.
    select(view, "selectedboxes", {a});
    EXPECT_EQ(sel->getCurrentColour(), juce::Colours::black);
    object_free(proxy);
}

void record_colour(void* userdata, long phase, const t_jrgba* colour)
{
    // Phases above 2 and calls without a colour are left out, so each entry is a colour that was
    // really reported.
    if (phase <= 2 && colour)
        static_cast<std::vector<t_jrgba>*>(userdata)->push_back(*colour);
}

TEST_F(ColourPanelView, TheColourWindowIsAFloatingPatcherWhoseSelectorReportsToThePanel)
{
    t_colorpanel* panel = colorpanel_get();
    t_object* w = colorpanel_makepatcher(panel);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(colorpanel_getpatcher(), w);
    EXPECT_EQ(object_attr_getsym(w, S("title")), S("Colors"));
    EXPECT_EQ(object_attr_getlong(w, S("locked")), 1);
    EXPECT_EQ(object_attr_getlong(w, S("enablehscroll")), 0);
    EXPECT_EQ(object_attr_getlong(w, S("enablevscroll")), 0);
    t_rect r{};
    jpatcher_get_defrect(w, &r);
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}),
              (std::vector<double>{100, 100, 300, 400}));
    t_object* stored = nullptr;
    object_obex_lookup(w, S("colorpanel"), &stored);
    EXPECT_EQ(stored, (t_object*)panel);
    t_object* box = colorpanel_getselectorbox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(object_classname(box), S("colorselector"));
    // The picker's box covers the whole window: both are 300 by 400, and scrolling is off.
    t_rect br{};
    jbox_get_patching_rect(box, &br);
    EXPECT_EQ((std::vector<double>{br.x, br.y, br.width, br.height}),
              (std::vector<double>{0, 0, 300, 400}));

    // Shown, its view gives the box a picker; a colour picked there reaches
    // the panel's client.
    std::vector<t_jrgba> got;
    t_colorproxy* proxy = colorproxy_new(record_colour, &got);
    const t_jrgba start{0, 0, 0, 1};
    colorproxy_enable(proxy, &start);
    typedmess(w, S("vis"), 0, nullptr);
    ColourSelectorWithSwatches* sel = colorselector_getselector(box);
    ASSERT_NE(sel, nullptr);
    ASSERT_TRUE(pump_until([&] { return sel->isShowing(); }));
    sel->setCurrentColour(juce::Colour(255, 0, 0), false);
    // The report may need the message loop to run and may come more than once, so the test pumps
    // until something arrives and then compares the last entry.
    ASSERT_TRUE(pump_until([&] { return !got.empty(); }));
    EXPECT_EQ(got.back().red, 1);
    EXPECT_EQ(got.back().green, 0);
    EXPECT_EQ(got.back().blue, 0);

    // The patcher is freed directly, and the panel must then answer null for both the patcher and
    // the box instead of keeping old pointers.
    object_free(w);
    // The panel outlives its window.
    ASSERT_EQ(colorpanel_get(), panel);
    EXPECT_EQ(object_classname(panel), S("colorpanel"));
    EXPECT_EQ(colorpanel_getpatcher(), nullptr);
    EXPECT_EQ(colorpanel_getselectorbox(), nullptr);
    // The proxy was given a pointer to got, so it is freed while got still exists.
    object_free(proxy);
}

}  // namespace
