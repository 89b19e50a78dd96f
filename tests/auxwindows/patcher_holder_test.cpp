// patcher_holder_test.cpp: palettes on a display of their own, driven by
// xdotool: questions to the handler, closing, dragging, the tracked box and
// its badge.

#include <gtest/gtest.h>

#include <thread>

#include "auxwindows/aux_fixture.h"
#include "shell/holder_windows.h"

using namespace aux;

namespace {

struct Palette : ::testing::Test {
    std::vector<std::string> log;
    StubView view{200, 150, 300, 200};
    t_stubtarget* target = stubtarget_new();
    t_stubhandler* handler = stubhandler_new(&log);
    t_object* a = view.addBox(30, 40, 80, 30, juce::Colours::orange);
    t_object* b = view.addBox(150, 100, 100, 40, juce::Colours::cornflowerblue);
    t_object* holder = nullptr;

    ~Palette() override
    {
        if (holder)
            object_free(holder);
        object_free(handler);
        object_free(target);
    }

    void make()
    {
        jpatcherholder_initclass();
        t_atom av[3];
        atom_setobj(av, view.obj());
        atom_setobj(av + 1, &target->ob);
        atom_setobj(av + 2, &handler->ob);
        holder = (t_object*)object_new_typed(S("nobox"), S("jpatcherholder"), 3, av);
        ASSERT_NE(holder, nullptr);
    }
    juce::ResizableWindow* window()
    {
        juce::Component* c = nullptr;
        object_method(holder, S("getdefaultfocuscomponent"), &c);
        return dynamic_cast<juce::ResizableWindow*>(c);
    }
    void open()
    {
        object_method(holder, S("vis"));
        // Shown on the server where the toolkit has it, so a click there reaches it.
        ASSERT_TRUE(pump_until([&] { return takes_clicks(window()); }));
    }
    juce::Point<int> centreOf(size_t box) { return view.boxComponent(box)->getScreenBounds().getCentre(); }
    juce::Component* screen() { return view.v->component->getChildren().getLast(); }
    void moveTo(juce::Point<int> screenpos)
    {
        juce::Component* s = screen();
        s->mouseMove(mouse_at(s, s->getLocalPoint(nullptr, screenpos)));
    }
    PatcherClickScreenState state()
    {
        PatcherClickScreenState st{};
        jpatcherholder_clickscreen_state(holder, &st);
        return st;
    }
};

std::string xdo(const std::string& args) { return "xdotool " + args; }

}  // namespace

TEST_F(Palette, AHolderNeedsAViewATargetAndAHandler)
{
    jpatcherholder_initclass();
    t_atom av[3];
    atom_setobj(av, view.obj());
    atom_setobj(av + 1, &target->ob);
    EXPECT_EQ(object_new_typed(S("nobox"), S("jpatcherholder"), 2, av), nullptr);
    atom_setobj(av + 2, nullptr);
    EXPECT_EQ(object_new_typed(S("nobox"), S("jpatcherholder"), 3, av), nullptr);
}

TEST_F(Palette, KeepingTheAspectRatioFollowsEverySetrect)
{
    handler->options = 5;
    make();
    juce::ResizableWindow* w = window();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->getConstrainer(), nullptr);
    EXPECT_DOUBLE_EQ(w->getConstrainer()->getFixedAspectRatio(), 1.5);
    t_rect r = {100, 100, 300, 100};
    object_method(holder, S("setrect"), &r);
    EXPECT_DOUBLE_EQ(w->getConstrainer()->getFixedAspectRatio(), 3.);
    t_rect back = {};
    object_method(holder, S("getrect"), &back);
    EXPECT_EQ(back.x, 100);
    EXPECT_EQ(back.width, 300);
    EXPECT_EQ(back.height, 100);
}

TEST_F(Palette, AClickTheHandlerAnswersWithOneClosesItAndShowsTheTargetOnce)
{
    handler->clickanswer = 1;
    make();
    open();
    const juce::Point<int> p = centreOf(0);
    ASSERT_EQ(run_command(xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) +
                              " click 1")),
              0);
    EXPECT_TRUE(pump_until([&] { return !window()->isVisible(); }));
    settle(200);
    EXPECT_EQ(target->showtargets, 1);
    EXPECT_TRUE(heard(log, "clickaction"));
    EXPECT_TRUE(heard(log, "invisaction"));
    EXPECT_EQ(view.v->visible, 0);
}

TEST_F(Palette, ABackgroundClickDragsTheWindowAndNeverReachesTheHandler)
{
    make();
    open();
    const juce::Point<int> start = window()->getScreenPosition();
    const juce::Rectangle<int> content = view.v->component->getScreenBounds();
    const int x = content.getX() + 10, y = content.getBottom() - 10;
    ASSERT_EQ(run_command(xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) +
                              " mousedown 1 sleep 0.1 mousemove " + std::to_string(x + 20) + " " +
                              std::to_string(y + 15) + " sleep 0.1 mousemove " +
                              std::to_string(x + 40) + " " + std::to_string(y + 30) +
                              " sleep 0.1 mouseup 1")),
              0);
    EXPECT_TRUE(pump_until([&] { return window()->getScreenPosition() == start + juce::Point<int>(40, 30); }))
        << window()->getScreenPosition().toString();
    EXPECT_FALSE(heard(log, "clickaction"));
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(Palette, LosingTheKeyboardFocusClosesItWithInvisaction)
{
    make();
    open();
    ASSERT_TRUE(pump_until([&] { return server_focus_on(window()); }));
    settle(100);
    // The toolkit's notice that its window lost the focus, given directly: a
    // focus change through the window manager races the toolkit, which
    // ignores a focus event that the server's focus has moved past and hands
    // the focus of a window a modal palette blocks back to the palette.
    window()->getPeer()->handleFocusLoss();
    EXPECT_TRUE(pump_until([&] { return !window()->isVisible(); }));
    EXPECT_TRUE(heard(log, "invisaction"));
    EXPECT_EQ(target->showtargets, 1);
}

TEST_F(Palette, AMoveRightAfterAKeyKeepsTheKeysBox)
{
    make();
    open();
    handler->keybox = b;
    handler->caption = S("number");
    // The key's box holds against moves for 100 ms from the key. A busy
    // machine may let more pass between the key and the move: such a try
    // proves nothing and is made again, each to a point the last was not.
    bool intime = false;
    for (int attempt = 0; attempt < 50 && !intime; ++attempt) {
        const juce::uint32 start = juce::Time::getMillisecondCounter();
        window()->keyPressed(juce::KeyPress('n'));
        EXPECT_EQ(state().trackedbox, b);
        EXPECT_EQ(state().caption, S("number"));
        moveTo(centreOf(0) + juce::Point<int>(attempt % 2, 0));
        intime = juce::Time::getMillisecondCounter() - start < 100;
        if (intime) {
            EXPECT_EQ(state().trackedbox, b);
        }
    }
    EXPECT_TRUE(intime) << "no key and move within 100 ms in 50 tries";
    // Once the key is old, the mouse chooses again.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    moveTo(centreOf(0) + juce::Point<int>(2, 0));
    EXPECT_EQ(state().trackedbox, a);
    EXPECT_EQ(state().caption, S("slider"));
}

TEST_F(Palette, TrackingPassesTheMoveToTheBoxWithoutHighlight)
{
    make();
    open();
    handler->trackanswer = S("__track__");
    moveTo(centreOf(0));
    EXPECT_EQ(state().trackedbox, nullptr);
    EXPECT_EQ(state().caption, nullptr);
}

TEST_F(Palette, ASpecialCountGivesABadgeCentredOnTheBoxsTopEdge)
{
    make();
    open();
    moveTo(centreOf(1));
    EXPECT_EQ(state().trackedbox, b);
    EXPECT_EQ(state().protobutton, nullptr);  // a count of 0 gives none
    handler->specialcount = 12;
    moveTo(centreOf(0));
    ASSERT_EQ(state().trackedbox, a);
    juce::Component* badge = state().protobutton;
    ASSERT_NE(badge, nullptr);
    const juce::Rectangle<int> box = view.boxComponent(0)->getScreenBounds();
    const juce::Rectangle<int> r = badge->getScreenBounds();
    EXPECT_NEAR(r.getCentreX(), box.getCentreX(), 1);
    EXPECT_NEAR(r.getCentreY(), box.getY(), 1);
    // Wide enough for "12" with its margins, no wider than three digits.
    const juce::Font f("Arial", 14.f, juce::Font::bold);
    EXPECT_EQ(r.getWidth(), f.getStringWidth("12") + 14);
    settle(300);
    const juce::Image shot = screen_image();
    keep_picture(shot.getClippedImage(window()->getScreenBounds().expanded(10)), "palette");
    // The badge's green shows at its centre; the outline's white beside the box.
    const juce::Colour mid = shot.getPixelAt(r.getCentreX(), r.getCentreY() + 4);
    EXPECT_GT(mid.getGreen(), mid.getRed());
    const juce::Colour outline = shot.getPixelAt(box.getX() - 4, box.getCentreY());
    EXPECT_GT(outline.getBrightness(), 0.9f);
}
