// clue_test.cpp: the clue window: texts written and looked up in the clue
// table, what the window shows once opened, clue files that are not what
// they should be, and a status bar that follows a clue window made anew.

#include <gtest/gtest.h>

#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/attr_access.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "support/clue_text.h"
#include "tools/clue.h"
#include "view/view_fixture.h"
#include "view/window_bars.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

std::string attr(const char* name)
{
    t_symbol* s = object_attr_getsym(jclue_getinstance(), S(name));
    return s ? s->name : "";
}

t_object* clue_patcher() { return jclue_getpatcher(); }

juce::Colour background()
{
    t_jrgba c{};
    jpatcher_get_bgcolor(clue_patcher(), &c);
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, 1.f);
}

const juce::Colour kSystem = juce::Colour(250, 255, 206);
const juce::Colour kAnnotation = juce::Colour(255, 227, 167);

struct ClueTest : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        jclue_initclass();
        ASSERT_EQ(clue_fixture("kivclues.json"), 0);
        jclue_writetext(0, "", "");
    }
    // The clue window a case opened goes with it, as quitting takes it.
    void TearDown() override { jclue_shutdown(); }
};

}  // namespace

TEST_F(ClueTest, AnElementOfTheTableShowsItsHeadAndText)
{
    jclue_writemessage("kivwindow", "ordercell");
    EXPECT_EQ(attr("headline"), "Order");
    EXPECT_EQ(attr("text"), "The row's place in posting order.");
    EXPECT_STREQ(jclue_lasttext(), "Order: The row's place in posting order.");
}

TEST_F(ClueTest, LookingUpWhatTheTableLacksChangesNothing)
{
    struct Case {
        const char* what;
        const char* cls;
        const char* id;
    };
    const Case cases[] = {
        {"unknown class", "nosuchclass", "ordercell"},
        {"unknown id", "kivwindow", "nosuchid"},
        {"an element without id was skipped", "kivwindow", ""},
        {"a class superseded by a later one", "superseded", "old"},
    };
    for (const Case& c : cases) {
        jclue_writetext(0, "kept", "text");
        jclue_writemessage(c.cls, c.id);
        EXPECT_EQ(clue_text(), "kept: text") << c.what;
    }
    jclue_writemessage("superseded", "new");
    EXPECT_EQ(clue_text(), "newer: a later element of the same id");
    jclue_writemessage("kivwindow", "headless");
    EXPECT_EQ(attr("headline"), "");
    EXPECT_EQ(attr("text"), "an element without a head");
}

TEST_F(ClueTest, ClueFilesOfTheWrongShapeAddNothing)
{
    struct Case {
        const char* file;
        long answer;
    };
    const Case cases[] = {{"array.json", -1}, {"numbers.json", 0}, {"noids.json", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(clue_fixture(c.file), c.answer) << c.file;
        jclue_writetext(0, "kept", "text");
        jclue_writemessage("noids", "");
        jclue_writemessage("noids", "h");
        EXPECT_EQ(clue_text(), "kept: text") << c.file;
    }
}

TEST_F(ClueTest, TextWrittenBeforeTheWindowShowsWhenItOpensOnItsBackground)
{
    jclue_shutdown();
    jclue_writetext(1, "Author", "a hint of the patch's own");
    jclue_show();
    EXPECT_EQ(attr("headline"), "Author");
    EXPECT_EQ(attr("text"), "a hint of the patch's own");
    EXPECT_EQ(background(), kAnnotation);
    t_object* view = jpatcher_get_firstview(clue_patcher());
    ASSERT_NE(view, nullptr);
    settle();
    viewtest_save_picture(screen_image(), "clue-window-screen.png");
    EXPECT_EQ(object_attr_getchar(view, S("locked")), 1);
    // Clearing keeps the flag, and so the background.
    jclue_clear();
    EXPECT_EQ(clue_text(), "");
    EXPECT_EQ(background(), kAnnotation);
    jclue_writetext(0, "System", "the system's text");
    EXPECT_EQ(background(), kSystem);
}

TEST_F(ClueTest, AStatusBarFollowsAClueWindowMadeAgain)
{
    juce::DocumentWindow window("status", juce::Colours::white, 0);
    auto* bar = new StatusBarComponent;
    window.setContentOwned(bar, false);
    window.setBounds(50, 50, 300, 40);
    window.setVisible(true);
    window.toFront(true);
    ASSERT_TRUE(pump_until([&] { return window.isActiveWindow(); }));
    jclue_writetext(0, "first", "window");
    EXPECT_EQ(bar->getText(), "first: window");
    // Closed by hand: its patcher goes, and the clue object with it.
    jclue_show();
    object_free(clue_patcher());
    jclue_getinstance();
    // The tests have no application to hand the front back to.
    window.toFront(true);
    ASSERT_TRUE(pump_until([&] { return window.isActiveWindow(); }));
    jclue_writetext(0, "second", "window");
    EXPECT_EQ(bar->getText(), "second: window");
}
