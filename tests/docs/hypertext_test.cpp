// hypertext_test.cpp: the hypertext component's spacing between runs, its
// link areas and its automatic height, on a component that is not shown.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "docs/hypertext.h"

namespace {

// Puts a display name in place when DISPLAY is unset or empty and keeps one that is set. The
// change holds for the whole process, and nothing here puts the old value back.
struct NoStrayDisplay {
    NoStrayDisplay()
    {
        const char* d = std::getenv("DISPLAY");
        // Unset and empty are treated alike. The 1 given to setenv() lets it overwrite; with 0, a
        // variable that is set but empty would stay empty.
        if (!d || !*d)
            setenv("DISPLAY", ":kiv-no-display", 1);
    }
};

class Hypertext : public ::testing::Test {
protected:
    // Joins the layout's tokens, blanks included, so the string shows the spacing the component
    // settled on.
    std::string shown(const HypertextComponent& h)
    {
        juce::String s;
        const auto& t = h.getTextLayout();
        for (int i = 0; i < t.getNumTokens(); ++i)
            s += t.getTokenText(i);
        return s.toStdString();
    }
    // The point is in the layout's coordinates, which leave out the border; a caller that asks the
    // component has to add it.
    juce::Point<float> centre_of(const HypertextComponent& h, int token)
    {
        return h.getTextLayout().getTokenBounds(token).getCentre();
    }

    // Members are constructed in this order: the environment has to be settled before gui_ starts
    // JUCE, and the font is made after gui_ and destroyed before it.
    NoStrayDisplay display_;
    juce::ScopedJuceInitialiser_GUI gui_;
    juce::Font font_{12.0f};
};

// One append: a link when href is given.
struct TextRun { const char* text; const char* href; };

}  // namespace

TEST_F(Hypertext, JoinsRunsWithOneBlankAndAttachesPunctuation)
{
    struct Spacing { const char* name; std::vector<TextRun> runs; const char* shown; };
    const Spacing cases[] = {
        {"two words get one blank", {{"Hello", nullptr}, {"world", nullptr}}, "Hello world"},
        {"a comma attaches", {{"Hello", nullptr}, {",", nullptr}}, "Hello,"},
        {"every attaching mark", {{"a", nullptr}, {":;\"'.,)!?/><&=", nullptr}},
         "a:;\"'.,)!?/><&="},
        {"an opening bracket does not attach", {{"a", nullptr}, {"(b", nullptr}}, "a (b"},
        {"blanks after a blank go", {{"a ", nullptr}, {"   b", nullptr}}, "a b"},
        {"a run's own blank is kept", {{"a", nullptr}, {" b", nullptr}}, "a b"},
        {"a tab needs no blank", {{"a", nullptr}, {"\tb", nullptr}}, "a\tb"},
        {"the first run loses its blanks", {{"   x", nullptr}}, "x"},
        {"a link gets a blank after a word", {{"go", nullptr}, {"here", "h"}}, "go here"},
        {"an empty link still gets its blank", {{"go", nullptr}, {"", "h"}}, "go "},
        {"a link loses its trailing blanks", {{"here  ", "h"}, {"x", nullptr}}, "here x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HypertextComponent h(false);
        h.setSize(400, 50);
        // The first run after a clear is spaced as the very first one.
        h.appendText("before", font_, juce::Colours::black);
        // If clear() kept the spacing state, "   x" would count as following "before" and would
        // not lose all its blanks.
        h.clear();
        for (const TextRun& r : c.runs) {
            // A null href marks plain text. The empty link has no text but does have a target, so
            // it still goes through appendLink().
            if (r.href)
                h.appendLink(r.text, r.href, "", font_, juce::Colours::blue);
            else
                h.appendText(r.text, font_, juce::Colours::black);
        }
        EXPECT_EQ(shown(h), c.shown);
    }
}

TEST_F(Hypertext, TheBlankBeforeALinkIsPartOfIt)
{
    struct Area { const char* name; const char* link; int blank; int last; };
    // Tokens count from 0: "go" is 0, the blank 1 and "here" 2. Both ends are included, so the
    // empty link runs from 1 to 1.
    const Area cases[] = {
        {"a link with text", "here", 1, 2},
        {"an empty link is only its blank", "", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HypertextComponent h(false);
        h.setSize(400, 50);
        h.setBorder(4, 3);
        h.appendText("go", font_, juce::Colours::black);
        h.appendLink(c.link, "target", "", font_, juce::Colours::blue);
        ASSERT_EQ(h.getNumLinks(), 1);
        EXPECT_EQ(h.getLink(0)->firstToken, c.blank);
        EXPECT_EQ(h.getLink(0)->lastToken, c.last);
        // getLinkAt() takes a point in the component, so the border of 4 and 3 is added to the
        // token's place in the layout.
        const auto at = centre_of(h, c.blank) + juce::Point<float>(4, 3);
        ASSERT_NE(h.getLinkAt(at), nullptr);
        EXPECT_EQ(h.getLinkAt(at)->href, "target");
        EXPECT_EQ(h.getLinkAt(centre_of(h, 0) + juce::Point<float>(4, 3)), nullptr);
    }
}

TEST_F(Hypertext, AutoHeightFollowsTheWrappedText)
{
    HypertextComponent h(true);
    // A height of 1 holds no line of text, so the heights checked below must come from the
    // component.
    h.setSize(200, 1);
    h.setBorder(2, 5);
    h.appendText("one line", font_, juce::Colours::black);
    const int oneLine = h.getHeight();
    // The vertical border counts twice: 12 for the line and 2 * 5 make 22.
    EXPECT_EQ(oneLine, (int)std::ceil(font_.getHeight()) + 10);
    h.appendText("and then a good many more words that cannot fit within two hundred pixels",
                 font_, juce::Colours::black);
    EXPECT_EQ(h.getWidth(), 200);
    EXPECT_EQ(h.getHeight(), (int)std::ceil(h.getTextLayout().getHeight()) + 10);
    // At least three lines, 36 high, so the text really has been wrapped.
    EXPECT_GE(h.getTextLayout().getHeight(), 3 * font_.getHeight());
    // The limit of 196 is the width of 200 less the border of 2 on both sides.
    for (int i = 0; i < h.getTextLayout().getNumTokens(); ++i)
        EXPECT_LE(h.getTextLayout().getTokenBounds(i).getRight(), 196.0f) << i;
}
