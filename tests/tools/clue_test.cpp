// clue_test.cpp: the clue window: texts written and looked up in the clue
// table, what the window shows once opened, clue files that are not what
// they should be, a status bar that follows a clue window made anew, the
// window's colour preferences as drawn, and a window closed by hand opening
// again clean.

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/kiv_internal.h"
#include "app/startup.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "support/clue_text.h"
#include "tools/clue.h"
#include "view/patcher_component.h"
#include "view/view_fixture.h"
#include "view/window_bars.h"
#include "windows/window_fixture.h"

namespace {

// Drives the clue window through its own calls and reads back what it holds and draws. Texts go in
// by jclue_writetext or, from the loaded table, by jclue_writemessage; attr, clue_text and
// background read the state of the one clue object that the cases share. ClueTest therefore starts
// each case with the table loaded and the text empty, and shuts the clue down afterwards.
// AppClueTest adds the application object and puts the colour preferences back. The drawing cases
// sample pixels from an offscreen rendering of the window.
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
    // Alpha is set to 1 whatever the patcher holds, so comparisons with the opaque constants below
    // rest on red, green and blue alone.
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, 1.f);
}

// The backgrounds expected after jclue_writetext with a first argument of 0 and of 1. ClueTest
// sets no colour preference, so these must match the colours the clue window starts with.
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
    // The last row shows that a later element for a class replaces the earlier one whole: "old" is
    // gone, while "new" is found below.
    const Case cases[] = {
        {"unknown class", "nosuchclass", "ordercell"},
        {"unknown id", "kivwindow", "nosuchid"},
        {"an element without id was skipped", "kivwindow", ""},
        {"a class superseded by a later one", "superseded", "old"},
    };
    for (const Case& c : cases) {
        // Written again for each row, so a lookup that changed the text fails its own row and not
        // the ones after it.
        jclue_writetext(0, "kept", "text");
        jclue_writemessage(c.cls, c.id);
        EXPECT_EQ(clue_text(), "kept: text") << c.what;
    }
    jclue_writemessage("superseded", "new");
    EXPECT_EQ(clue_text(), "newer: a later element of the same id");
    jclue_writemessage("kivwindow", "headless");
    // The headline must come out empty, not keep "newer" from the lookup before.
    EXPECT_EQ(attr("headline"), "");
    EXPECT_EQ(attr("text"), "an element without a head");
}

TEST_F(ClueTest, ClueFilesOfTheWrongShapeAddNothing)
{
    struct Case {
        const char* file;
        long answer;
    };
    // Only the array is refused with -1. The other two files are accepted with 0 and still must
    // add nothing that can be looked up.
    const Case cases[] = {{"array.json", -1}, {"numbers.json", 0}, {"noids.json", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(clue_fixture(c.file), c.answer) << c.file;
        jclue_writetext(0, "kept", "text");
        // The empty id is tried too, in case an element without an id was filed under it.
        jclue_writemessage("noids", "");
        jclue_writemessage("noids", "h");
        EXPECT_EQ(clue_text(), "kept: text") << c.file;
    }
}

TEST_F(ClueTest, TextWrittenBeforeTheWindowShowsWhenItOpensOnItsBackground)
{
    // SetUp has already written to the clue, so it is shut down first; the text below is then
    // written before a window is opened.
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

// The clue window floats above the documents, as the window manager is told.
TEST_F(ClueTest, TheWindowFloats)
{
    jclue_show();
    t_object* view = jpatcher_get_firstview(clue_patcher());
    ASSERT_NE(view, nullptr);
    // The holder comes back through this pointer. It starts null, so a view that leaves the
    // message unanswered fails the assertion below.
    t_object* wind = nullptr;
    object_method(view, S("getholder"), &wind);
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(object_attr_getchar(wind, S("floating")), 1);
    settle();
    viewtest_save_picture(screen_image(), "clue-window-floating.png");
}

TEST_F(ClueTest, AStatusBarFollowsAClueWindowMadeAgain)
{
    juce::DocumentWindow window("status", juce::Colours::white, 0);
    // The window owns the bar from setContentOwned on, so this pointer is good for as long as the
    // window lives and must not be deleted here.
    auto* bar = new StatusBarComponent;
    window.setContentOwned(bar, false);
    window.setBounds(50, 50, 300, 40);
    window.setVisible(true);
    window.toFront(true);
    // Activation is reported by the window system later on, so events have to be pumped until it
    // arrives.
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

namespace {

std::vector<double> colour_pref(const char* key)
{
    long n = 0;
    t_atom* av = nullptr;
    std::vector<double> out;
    if (preferences_getatoms(key, &n, &av) == 0)
        for (long i = 0; i < n; i++)
            out.push_back(atom_getfloat(av + i));
    // The atoms belong to the caller, who frees them whether or not the read succeeded. A failed
    // read gives an empty vector.
    if (av)
        sysmem_freeptr(av);
    return out;
}

void set_colour_pref(const char* key, const std::vector<double>& values)
{
    std::vector<t_atom> av(values.size());
    for (size_t i = 0; i < values.size(); i++)
        atom_setfloat(&av[i], values[i]);
    // An empty vector goes through as a count of 0, which one row of the colour cases relies on.
    preferences_setatoms(key, (long)av.size(), av.data());
}

bool near(juce::Colour a, juce::Colour b)
{
    // Two steps of 255 leave room for rounding: 0.3 is 76.5, which may be drawn as 76 or 77. Alpha
    // is not compared.
    return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2 &&
           std::abs(a.getBlue() - b.getBlue()) <= 2;
}

// The clue window's canvas as its window draws it: the background comes
// from behind the canvas.
juce::Image window_picture(t_object* view)
{
    PatcherComponent* canvas = rec(view)->canvas;
    juce::Component* top = canvas->getTopLevelComponent();
    juce::Image whole(juce::Image::ARGB, top->getWidth(), top->getHeight(), true);
    {
        // The block ends the Graphics before the image is read, so that its drawing is finished by
        // then.
        juce::Graphics g(whole);
        top->paintEntireComponent(g, false);
    }
    // The canvas's bounds are translated into the top window's coordinates first. A clipped image
    // shares the pixels of the whole one, and createCopy detaches it.
    return whole.getClippedImage(top->getLocalArea(canvas, canvas->getLocalBounds()))
        .createCopy();
}

// Pixels of the headline's band that are plainly red.
int red_pixels(const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < 18 && y < image.getHeight(); y++)
        for (int x = 0; x < image.getWidth(); x++) {
            const juce::Colour c = image.getPixelAt(x, y);
            // Adds 1 for each match. Pure red (255, 0, 0) counts; an edge pixel blended half with
            // white, about (255, 128, 128), does not.
            n += c.getRed() > 160 && c.getGreen() < 90 && c.getBlue() < 90;
        }
    return n;
}

// The clue window with the application object, which holds its preferences.
struct AppClueTest : ClueTest {
    void SetUp() override
    {
        // The order matters: the application object must exist before the preferences are defined
        // on it, and they must be defined before their values can be kept.
        m_obj_init();
        ClueTest::SetUp();
        jclue_definepreferences();
        for (const char* key : kKeys)
            kept.push_back(colour_pref(key));
    }
    void TearDown() override
    {
        // Runs over what was kept, which stands in the order of kKeys, and before the base class
        // shuts the clue down.
        for (size_t i = 0; i < kept.size(); i++)
            set_colour_pref(kKeys[i], kept[i]);
        ClueTest::TearDown();
    }
    static constexpr const char* kKeys[] = {"cluewindow_bgcolor", "cluewindow_textcolor",
                                            "cluewindow_anncolor"};
    std::vector<std::vector<double>> kept;
};

}  // namespace

TEST_F(AppClueTest, EachColourKeepsWhatItTakesAndRefusesTooFewNumbers)
{
    struct Case {
        const char* key;
        std::vector<double> start;
        std::vector<double> set;
        std::vector<double> want;
    };
    // An empty want means the set is refused and start stays. Two numbers or none are refused;
    // three are taken and read back with an alpha of 1.
    const Case cases[] = {
        {"cluewindow_bgcolor", {250 / 255.0, 1.0, 206 / 255.0, 1.0}, {0.1, 0.2, 0.3, 0.5},
         {0.1, 0.2, 0.3, 0.5}},
        {"cluewindow_textcolor", {0, 0, 0, 1}, {0.4, 0.5, 0.6}, {0.4, 0.5, 0.6, 1}},
        {"cluewindow_anncolor", {1.0, 227 / 255.0, 167 / 255.0, 1.0}, {0.7, 0.8}, {}},
        {"cluewindow_bgcolor", {250 / 255.0, 1.0, 206 / 255.0, 1.0}, {}, {}},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        // Gives a refused set a known value to leave in place.
        set_colour_pref(c.key, c.start);
        set_colour_pref(c.key, c.set);
        const std::vector<double> want = c.want.empty() ? c.start : c.want;
        const std::vector<double> got = colour_pref(c.key);
        // Stops here on a wrong count, since the loop below indexes four values.
        ASSERT_EQ(got.size(), 4u) << i;
        for (size_t k = 0; k < 4; k++)
            EXPECT_NEAR(got[k], want[k], 1e-6) << i << " " << c.key << " value " << k;
    }
}

TEST_F(AppClueTest, TheWindowIsDrawnInTheColoursSet)
{
    jclue_writetext(0, "WWWWWWWW", "the system's text");
    jclue_show();
    t_object* view = jpatcher_get_firstview(clue_patcher());
    ASSERT_NE(view, nullptr);
    settle();
    // A place below the texts shows the window's background.
    auto background_pixel = [&] {
        // Renders afresh on each call, so a colour just set shows without waiting for the screen
        // to repaint.
        const juce::Image image = window_picture(view);
        return image.getPixelAt(image.getWidth() / 2, image.getHeight() - 10);
    };
    const juce::Colour blue = juce::Colour::fromFloatRGBA(0.2f, 0.4f, 0.8f, 1.f);
    const juce::Colour green = juce::Colour::fromFloatRGBA(0.3f, 0.8f, 0.3f, 1.f);
    set_colour_pref("cluewindow_bgcolor", {0.2, 0.4, 0.8, 1});
    EXPECT_TRUE(near(background_pixel(), blue)) << background_pixel().toDisplayString(false);
    // The annotation colour shows only behind the author's text.
    set_colour_pref("cluewindow_anncolor", {0.3, 0.8, 0.3, 1});
    EXPECT_TRUE(near(background_pixel(), blue)) << background_pixel().toDisplayString(false);
    // The same window now takes the annotation colour set earlier, because the first argument is
    // 1.
    jclue_writetext(1, "WWWWWWWW", "the author's text");
    EXPECT_TRUE(near(background_pixel(), green)) << background_pixel().toDisplayString(false);
    settle();
    viewtest_save_picture(screen_image(), "clue-colours-screen.png");
    set_colour_pref("cluewindow_anncolor", {0.8, 0.8, 0.3, 1});
    EXPECT_TRUE(near(background_pixel(), juce::Colour::fromFloatRGBA(0.8f, 0.8f, 0.3f, 1.f)))
        << background_pixel().toDisplayString(false);
    set_colour_pref("cluewindow_bgcolor", {0.9, 0.2, 0.2, 1});
    // With the author's text showing, a change of the system background must not be drawn.
    EXPECT_FALSE(near(background_pixel(), juce::Colour::fromFloatRGBA(0.9f, 0.2f, 0.2f, 1.f)));

    jclue_writetext(0, "WWWWWWWW", "the system's text");
    // The background set last, about (230, 51, 51), would itself count as red. White goes in
    // first, and the zero count below then proves that later red comes from the text.
    set_colour_pref("cluewindow_bgcolor", {1, 1, 1, 1});
    EXPECT_EQ(red_pixels(window_picture(view)), 0);
    set_colour_pref("cluewindow_textcolor", {1, 0, 0, 1});
    const juce::Image image = window_picture(view);
    viewtest_save_picture(image, "clue-colours.png");
    EXPECT_GT(red_pixels(image), 20);
}

namespace {

// The clue object's boxes: the headline and the text below it.
t_object* headline_box()
{
    for (t_object* b = jpatcher_get_firstobject(clue_patcher()); b; b = jbox_get_nextobject(b))
        if (object_attr_getlong(b, S("fontface")) == 1)
            return b;
    return nullptr;
}

double headline_width(t_object* view)
{
    t_rect r{};
    t_object* box = headline_box();
    if (box)
        jbox_get_rect_for_view(box, view, &r);
    // Stays 0 without a headline, so a wait for the width of a real view cannot succeed by
    // mistake.
    return r.width;
}

// The window follows its view once it listens to it: a wider view widens
// the headline.
void expect_follows(t_object* view, double wider)
{
    t_rect r{};
    ASSERT_EQ(patcherview_get_rect(view, &r), 0);
    r.width += wider;
    patcherview_set_rect(view, &r);
    // Read back, since the headline is compared with the width the view really took, not the one
    // asked for.
    ASSERT_EQ(patcherview_get_rect(view, &r), 0);
    EXPECT_TRUE(pump_until([&] {
        // No system timer runs in the tests, so the wait has to drive the ticks itself.
        kiv_tick();
        return headline_width(view) == r.width;
    })) << headline_width(view) << " not " << r.width;
}

}  // namespace

TEST_F(AppClueTest, AWindowClosedByHandOpensAgainCleanWhereItWas)
{
    jclue_writetext(1, "Author", "a hint of the patch's own");
    jclue_show();
    t_object* view = jpatcher_get_firstview(clue_patcher());
    ASSERT_NE(view, nullptr);
    // Widening by 30 also moves the window off the size it opened with, so the checks after
    // reopening show that its place was remembered.
    expect_follows(view, 30);
    t_rect r{};
    ASSERT_EQ(patcherview_get_rect(view, &r), 0);
    EXPECT_EQ(g_clue_startupwind.load(), 1);

    t_object* wind = nullptr;
    object_method(view, S("getholder"), &wind);
    ASSERT_NE(wind, nullptr);
    object_method(wind, S("close"));
    // The window goes; its patcher may stay for the next opening.
    ASSERT_TRUE(pump_until([] {
        t_object* p = clue_patcher();
        t_object* v = p ? jpatcher_get_firstview(p) : nullptr;
        // Either a view that is gone or one that is merely hidden counts as closed.
        return !v || !object_attr_getchar(v, S("visible"));
    }));
    EXPECT_EQ(g_clue_startupwind.load(), 0);
    long n = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(preferences_getatoms("cluewindow_rect", &n, &av), 0);
    ASSERT_EQ(n, 4);
    // The third of the four numbers is the width, here the widened one.
    EXPECT_EQ(atom_getfloat(av + 2), r.width);
    sysmem_freeptr(av);

    jclue_show();
    ASSERT_NE(clue_patcher(), nullptr);
    // Fetched anew, because closing may have taken the old view with it.
    t_object* again = jpatcher_get_firstview(clue_patcher());
    ASSERT_NE(again, nullptr);
    t_rect place{};
    ASSERT_EQ(patcherview_get_rect(again, &place), 0);
    EXPECT_EQ(place.x, r.x);
    EXPECT_EQ(place.y, r.y);
    EXPECT_EQ(place.width, r.width);
    EXPECT_EQ(place.height, r.height);
    EXPECT_EQ(attr("headline"), "Author");
    EXPECT_EQ(attr("text"), "a hint of the patch's own");
    EXPECT_EQ(background(), kAnnotation);
    EXPECT_EQ(g_clue_startupwind.load(), 1);
    // The reopened window must follow its view just as the first did.
    expect_follows(again, 20);
}
