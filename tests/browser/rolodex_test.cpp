// rolodex_test.cpp: the alphabet tab strip in a locked patcher in a real
// window: which tab a point selects, what its clients hear, "int", and the
// highlight it draws.

#include <gtest/gtest.h>

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "browser/rolodex.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/typed_calls.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Records the box's "selectedtab" at each change it hears of.
struct t_tablog {
    t_object ob;
    std::vector<long>* heard;
};

t_kiv_err tablog_notify(t_tablog* x, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    if (msg == gensym("attr_modified") && data &&
        (t_symbol*)object_method(data, gensym("getname")) == gensym("selectedtab"))
        x->heard->push_back((long)object_attr_getlong(sender, gensym("selectedtab")));
    return 0;
}

t_object* tablog(std::vector<long>* heard)
{
    static t_class* c = [] {
        t_class* k = class_new("rolodex_test_log", nullptr, nullptr, sizeof(t_tablog), nullptr, 0);
        class_addmethod(k, (method)tablog_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto* x = static_cast<t_tablog*>(object_alloc(c));
    x->heard = heard;
    return &x->ob;
}

struct RolodexStrip : ShownViewTest {
    void SetUp() override
    {
        viewtest_setup();
        rolodex_initclass();
    }
    void TearDown() override
    {
        if (log)
            object_free(log);
    }
    void open(double width, double height)
    {
        box = viewtest_makebox(p.obj, viewtest_boxdict("rolodex", "r", 0, 0, width, height));
        ASSERT_NE(box, nullptr);
        log = tablog(&heard);
        object_attach_byptr_register(log, box, gensym("box"));
        openView(false);
        ASSERT_TRUE(pump_until([&] { return strip() && strip()->isShowing(); }));
    }
    RolodexComponent* strip() { return rolodex_getcomponent(box); }
    juce::MouseEvent at(float y)
    {
        auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.f, y},
                                juce::ModifierKeys::leftButtonModifier, 0, 0, 0, 0, 0, strip(),
                                strip(), now, {5.f, y}, now, 1, false);
    }
    long selected() { return (long)object_attr_getlong(box, gensym("selectedtab")); }

    t_object* box = nullptr;
    t_object* log = nullptr;
    std::vector<long> heard;
};

TEST_F(RolodexStrip, AClickSelectsTheTabUnderThePointer)
{
    open(24, 280);
    EXPECT_FLOAT_EQ(strip()->getTabHeight(), 10.f);
    struct Case {
        float y;
        long tab;
    };
    const Case cases[] = {
        {15, 1},   // "A"
        {275, 27}, // "-"
        {0, 0},    // "*", the top pixel
        {9.99f, 0},
        {10, 1},   // a band's first pixel is its own
        {279.9f, 27},
        {280, 28}, // below the strip: no tab
    };
    for (const Case& c : cases) {
        strip()->mouseDown(at(c.y));
        strip()->mouseUp(at(c.y));
        EXPECT_EQ(selected(), c.tab) << c.y;
        EXPECT_EQ(strip()->getSelectedTab(), c.tab) << c.y;
    }
}

TEST_F(RolodexStrip, DraggingReportsEachNewTabOnce)
{
    open(24, 280);
    strip()->mouseDown(at(12));
    for (float y : {13.f, 17.f, 19.9f, 20.f, 25.f, 31.f, 35.f})
        strip()->mouseDrag(at(y));
    strip()->mouseUp(at(35));
    EXPECT_EQ(heard, (std::vector<long>{1, 2, 3}));
}

TEST_F(RolodexStrip, IntSelectsATabAsAClickWould)
{
    open(24, 280);
    object_method_long(box, gensym("int"), 5, nullptr);
    EXPECT_EQ(selected(), 5);
    EXPECT_EQ(strip()->getSelectedTab(), 5);
    object_method_long(box, gensym("int"), 5, nullptr);
    EXPECT_EQ(heard, (std::vector<long>{5}));
    // Setting the attribute stores the number only: the strip keeps its tab.
    object_attr_setlong(box, gensym("selectedtab"), 9);
    EXPECT_EQ(strip()->getSelectedTab(), 5);
}

TEST_F(RolodexStrip, AStripWithNoHeightSelectsNothing)
{
    open(24, 280);
    strip()->setSize(24, 0);
    EXPECT_FLOAT_EQ(strip()->getTabHeight(), 0.f);
    strip()->mouseDown(at(15));
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(selected(), 0);
}

// The highlight of the selected tab and nothing above or below it: drawn
// larger than the tests' strip so a person can read it.
TEST_F(RolodexStrip, DraggingAboveTheStripReportsANegativeTabAndHighlightsNone)
{
    open(24, 280);
    strip()->mouseDown(at(15));
    strip()->mouseDrag(at(-3));
    strip()->mouseDrag(at(-12));
    strip()->mouseUp(at(-12));
    EXPECT_EQ(heard, (std::vector<long>{1, -1, -2}));
    juce::Image shot = strip()->createComponentSnapshot(strip()->getLocalBounds());
    // The bar would fill the band's right part: no band has one.
    for (int i = 0; i < 28; i++)
        EXPECT_EQ(shot.getPixelAt(18, i * 10 + 5).getAlpha(), 0) << i;
}

TEST_F(RolodexStrip, TabFiveSelectedShowsItsHighlightInThatBandOnly)
{
    open(40, 560);
    object_method_long(box, gensym("int"), 5, nullptr);
    juce::Image shot = strip()->createComponentSnapshot(strip()->getLocalBounds());
    // Kept three times as large, over a panel grey, for a person to look at.
    juce::Image picture(juce::Image::ARGB, shot.getWidth() * 3, shot.getHeight() * 3, true);
    {
        juce::Graphics g(picture);
        g.fillAll(juce::Colour(110, 110, 110));
        g.drawImageTransformed(shot, juce::AffineTransform::scale(3.f));
    }
    viewtest_save_picture(picture, "rolodex-tab5.png");
    // Right of the letters, where only the bar paints: tab height 20, the
    // bar 16 high (the font's 12 and 4) in the middle of its band.
    for (int y = 0; y < 560; y++) {
        bool inbar = y >= 5 * 20 + 2 && y < 5 * 20 + 18;
        bool edge = y == 5 * 20 + 2 || y == 5 * 20 + 17;
        if (edge)
            continue;  // the bar's rounded edge rows are partly covered
        juce::Colour c = shot.getPixelAt(30, y);
        if (inbar) {
            EXPECT_EQ(c.getAlpha(), 255) << y;
            EXPECT_NEAR(c.getRed(), c.getBlue(), 1) << y;  // a grey
        } else {
            EXPECT_EQ(c.getAlpha(), 0) << y;
        }
    }
    // The gradient runs light to dark across the bar.
    EXPECT_GT(shot.getPixelAt(2, 110).getRed(), shot.getPixelAt(30, 110).getRed());
}

}  // namespace
