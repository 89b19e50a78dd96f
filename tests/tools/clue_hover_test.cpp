// clue_hover_test.cpp: the clue window over a patcher's boxes, the pointer
// moved through the X server as a user moves it: a box's annotation shows
// while the pointer is over the box, in a locked view and an unlocked one,
// and goes when it leaves.

#include <gtest/gtest.h>

#include <string>

#include "kiv/attr_access.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/symbols.h"
#include "support/clue_text.h"
#include "tools/clue.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

struct ClueHover : ShownViewTest, ::testing::WithParamInterface<bool> {
    void SetUp() override
    {
        viewtest_setup();
        jclue_initclass();
        jclue_writetext(0, "", "");
    }
    void TearDown() override { jclue_shutdown(); }

    // Moves the X pointer to that canvas point and waits until the clue
    // window shows what is asked.
    bool hover(double cx, double cy, const std::string& expected)
    {
        juce::Point<int> screen = peer()->getComponent().localPointToGlobal(at(cx, cy).toInt());
        if (run_command("xdotool mousemove " + std::to_string(screen.x) + " " +
                        std::to_string(screen.y)) != 0)
            return false;
        return pump_until([&] { return clue_text() == expected; });
    }
};

}  // namespace

TEST_P(ClueHover, ABoxsAnnotationShowsWhileThePointerIsOverIt)
{
    const bool unlocked = GetParam();
    t_object* annotated = p.box("a", 20, 20, 100, 60, juce::Colours::red);
    jbox_set_annotation(annotated, "sets the level");
    object_attr_setsym(annotated, gensym("varname"), gensym("level"));
    p.box("b", 200, 20, 100, 60, juce::Colours::blue);
    ASSERT_NO_FATAL_FAILURE(openView(unlocked));
    // The clue window away from the patcher's, so it takes no pointer.
    jclue_show();
    t_object* clueview = jpatcher_get_firstview(jclue_getpatcher());
    ASSERT_NE(clueview, nullptr);
    t_rect aside{800, 100, 240, 200};
    patcherview_set_rect(clueview, &aside);

    const std::string note = "viewtestbox (level): sets the level";
    EXPECT_TRUE(hover(150, 200, "")) << "empty canvas: " << clue_text();
    EXPECT_TRUE(hover(70, 50, note)) << "over the annotated box: " << clue_text();
    if (!unlocked) {
        settle();
        viewtest_save_picture(screen_image(), "clue-over-annotated-box.png");
    }
    EXPECT_TRUE(hover(250, 50, "")) << "over a box without one: " << clue_text();
    EXPECT_TRUE(hover(70, 50, note)) << "back over the annotated box: " << clue_text();
    EXPECT_TRUE(hover(150, 200, "")) << "off the box: " << clue_text();
}

INSTANTIATE_TEST_SUITE_P(LockedAndUnlocked, ClueHover, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? "Unlocked" : "Locked";
                         });
