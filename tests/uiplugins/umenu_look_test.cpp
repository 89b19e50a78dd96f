// umenu_look_test.cpp: how a pop-up menu looks and answers the mouse in a
// shown window: its frame, the arrow, fitted texts, the pop-up with its
// separators and check marks, chosen by keys, and clicks and drags in the
// four modes, a box freed while its pop-up shows among them.

#include <cmath>

#include "kiv/jgraphics.h"
#include "patcher/box_internal.h"
#include "support/queue_drain.h"
#include "uiplugins/umenu_fixture.h"
#include "windows/window_fixture.h"

namespace {

bool near(juce::Colour a, juce::Colour b, int tolerance = 48)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// Runs `act` on the pop-up once it shows, from inside its loop.
struct OnMenu : MenuWatcher<OnMenu> {
    std::function<void(juce::Component*)> fn;
    bool ran = false;
    void act(juce::Component* menu)
    {
        ran = true;
        fn(menu);
    }
};

std::shared_ptr<OnMenu> on_menu(std::function<void(juce::Component*)> fn)
{
    auto w = std::make_shared<OnMenu>();
    w->fn = std::move(fn);
    w->post();
    return w;
}

void press(juce::Component* menu, int key)
{
    menu->keyPressed(juce::KeyPress(key));
}

// The texts of the pop-up's rows, a separator as "-".
Lines rows(juce::Component* menu)
{
    Lines out;
    for (juce::Component* c : menu->getChildren()) {
        auto* h = c->getAccessibilityHandler();
        if (!h)
            continue;
        std::string title = h->getTitle().toStdString();
        out.push_back(title.empty() ? "-" : title);
    }
    return out;
}

bool images_equal(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); y++)
        for (int x = area.getX(); x < area.getRight(); x++)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// Pixels of the area, or of the whole image, that are mostly red.
long reddish(const juce::Image& image, juce::Rectangle<int> area = {})
{
    if (area.isEmpty())
        area = image.getBounds();
    long n = 0;
    for (int y = area.getY(); y < area.getBottom(); y++)
        for (int x = area.getX(); x < area.getRight(); x++) {
            juce::Colour c = image.getPixelAt(x, y);
            if (c.getRed() > 160 && c.getGreen() < 110 && c.getBlue() < 110)
                n++;
        }
    return n;
}

// Pixels of the area within the tolerance of the colour.
long count_near(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    long n = 0;
    for (int y = area.getY(); y < area.getBottom(); y++)
        for (int x = area.getX(); x < area.getRight(); x++)
            if (near(image.getPixelAt(x, y), colour, 24))
                n++;
    return n;
}

struct UmenuLookTest : UmenuTest {
    // A click on the canvas point with the buttons and keys, down and up.
    void click(double x, double y, int buttons = juce::ModifierKeys::leftButtonModifier,
               juce::ModifierKeys keys = {})
    {
        mouse(at(x, y), keys, buttons);
        mouse(at(x, y), keys, 0);
    }
    // The pointer away from wherever a pop-up may open.
    void pointer_away() { juce::Desktop::setMousePosition({1, 1}); }
    // A menu box without prints, for its looks.
    t_object* look(const char* attrs, const char* id, double x, double y, double w, double h)
    {
        return uibox("umenu", id, x, y, w, h, attrs);
    }
    // The box's rectangle as the patcher has it now.
    static t_rect rect_of(t_object* box)
    {
        t_rect r{0, 0, 0, 0};
        jbox_get_patching_rect(box, &r);
        return r;
    }
};

}  // namespace

TEST_F(UmenuLookTest, ThePopUpShowsSeparatorsAndAKeyChoiceOutputsTheTrueIndex)
{
    t_object* m = menu("@items a , - , b , (c) , <(d)>", "menu", 40, 40, 120, 20);
    ASSERT_NE(m, nullptr);
    openView(false);
    pointer_away();
    PostCapture capture;
    Lines shown;
    auto watch = on_menu([&](juce::Component* menu) {
        shown = rows(menu);
        press(menu, juce::KeyPress::downKey);
        press(menu, juce::KeyPress::downKey);
        viewtest_save_picture(menu->createComponentSnapshot(menu->getLocalBounds(), true, 3.0f),
                              "umenu_popup.png");
        // The pop-up by its box, as the screen shows them.
        if (auto* peer = menu->getPeer())
            peer->performAnyPendingRepaintsNow();
        juce::Rectangle<int> box =
            canvas()->localAreaToGlobal(juce::Rectangle<int>(40, 40, 120, 20));
        viewtest_save_picture(screen_image().getClippedImage(
                                  box.getUnion(menu->getScreenBounds()).expanded(10)),
                              "umenu_popup_screen.png");
        press(menu, juce::KeyPress::returnKey);
    });
    click(60, 50);
    watch->done = true;
    ASSERT_TRUE(watch->ran);
    EXPECT_EQ(shown, (Lines{"a", "-", "b", "c", "(d)"}));
    EXPECT_EQ(outputs(capture), (Lines{"msg: b", "idx: 2"}));
    EXPECT_EQ(attr(m, "activeindex"), "2");
}

// A pop-up of a thousand items, far taller than the screen, walked with the
// arrow keys as the window's peer hands them over: after each step the
// highlighted item is in view, drawn highlighted where no scroll arrow
// covers it, and Return chooses it.
TEST_F(UmenuLookTest, TheArrowKeysKeepTheHighlightedItemInView)
{
    t_object* m = menu("@hltcolor 0.2 0.4 0.9 1. @bgcolor2 1. 1. 1. 1.", "menu", 40, 40, 120, 20);
    ASSERT_NE(m, nullptr);
    const int count = 1000;
    for (int i = 0; i < count; i++)
        send(m, "append item" + std::to_string(i));
    openView(false);
    pointer_away();
    PostCapture capture;
    const juce::Colour highlight = juce::Colour::fromFloatRGBA(0.2f, 0.4f, 0.9f, 1.f);
    // Each step presses its key until the item is highlighted; `past` is the
    // tenth item after the first one out of view at the start.
    constexpr int past = -1;
    struct Step {
        const char* what;
        int key;
        int item;
    };
    const Step steps[] = {
        {"down past the items shown", juce::KeyPress::downKey, past},
        {"up back to the first", juce::KeyPress::upKey, 0},
        {"up from the first wraps to the last", juce::KeyPress::upKey, count - 1},
        {"down from the last wraps to the first", juce::KeyPress::downKey, 0},
        {"up again to the last", juce::KeyPress::upKey, count - 1},
    };
    int hidden = -1;
    auto watch = on_menu([&](juce::Component* menu) {
        juce::Component::SafePointer<juce::Component> open(menu);
        // The first item below the rows shown at the start.
        for (int i = 0; i < count && hidden < 0; i++)
            if (juce::Component* row = menu_window_row(menu, "item" + std::to_string(i)))
                if (row->getBottom() > menu->getHeight())
                    hidden = i;
        // A failure puts the pop-up away, so the click that opened it returns.
        if (hidden <= 0) {
            ADD_FAILURE() << "the pop-up shows every item";
            juce::PopupMenu::dismissAllActiveMenus();
            return;
        }
        // Down from no highlight goes to the first item.
        int at = -1;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            const int item = step.item == past ? hidden + 10 : step.item;
            const bool down = step.key == juce::KeyPress::downKey;
            const int presses = at < 0 ? item + 1 : ((down ? item - at : at - item) + count) % count;
            for (int i = 0; i < presses && open; i++)
                peer()->handleKeyPress(juce::KeyPress(step.key));
            at = item;
            juce::Component* row = open ? menu_window_row(menu, "item" + std::to_string(item)) : nullptr;
            if (!row) {
                ADD_FAILURE() << "no item" << item << " in a shown pop-up";
                juce::PopupMenu::dismissAllActiveMenus();
                return;
            }
            EXPECT_GE(row->getY(), 0) << "item" << item;
            EXPECT_LE(row->getBottom(), menu->getHeight()) << "item" << item;
            // Drawn highlighted at the left of its row, where it has no text.
            const juce::Image shot = menu->createComponentSnapshot(menu->getLocalBounds());
            const juce::Point<int> spot(row->getX() + 4, row->getBounds().getCentreY());
            if (shot.getBounds().contains(spot)) {
                EXPECT_TRUE(near(shot.getPixelAt(spot.x, spot.y), highlight, 60))
                    << "item" << item << " shows " << shot.getPixelAt(spot.x, spot.y).toString();
            }
            if (&step == &steps[0])
                viewtest_save_picture(shot, "umenu_popup_thousand_down.png");
        }
        if (open) {
            if (auto* p = menu->getPeer())
                p->performAnyPendingRepaintsNow();
            viewtest_save_picture(screen_image().getClippedImage(menu->getScreenBounds()),
                                  "umenu_popup_thousand_screen.png");
            peer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
        }
    });
    click(60, 50);
    watch->done = true;
    ASSERT_TRUE(watch->ran);
    const std::string last = std::to_string(count - 1);
    EXPECT_EQ(outputs(capture), (Lines{"msg: item" + last, "idx: " + last}));
}

TEST_F(UmenuLookTest, ABoxFreedWhileItsPopUpShowsOutputsNothing)
{
    t_object* m = menu("@items a , b", "menu", 40, 40, 120, 20);
    ASSERT_NE(m, nullptr);
    openView(false);
    pointer_away();
    PostCapture capture;
    auto watch = on_menu([&](juce::Component* menu) {
        juce::Component::SafePointer<juce::Component> open(menu);
        object_free(m);
        if (!open)
            return;
        press(open, juce::KeyPress::downKey);
        if (open)
            press(open, juce::KeyPress::returnKey);
    });
    click(60, 50);
    watch->done = true;
    ASSERT_TRUE(watch->ran);
    EXPECT_TRUE(outputs(capture).empty());
    EXPECT_EQ(p.byid("menu"), nullptr);
}

TEST_F(UmenuLookTest, AToggleClickFlipsAndARightClickOpensTheMenu)
{
    t_object* m = menu("@menumode 3 @items a , b @togcolor 0. 0. 1. 1.", "menu", 40, 40, 120, 20);
    ASSERT_NE(m, nullptr);
    openView(false);
    pointer_away();
    PostCapture capture;
    click(60, 50);
    EXPECT_EQ(outputs(capture), (Lines{"dump: toggle 1", "msg: a", "idx: 0"}));
    // On, the box fills with the toggle colour.
    // Redraws wait in the low-priority queue.
    drain_queue();
    juce::Image on = render(view);
    viewtest_save_picture(on, "umenu_toggle_on.png");
    EXPECT_TRUE(near(on.getPixelAt(100, 44), juce::Colours::blue))
        << on.getPixelAt(100, 44).toString();
    capture.clear();
    auto watch = on_menu([&](juce::Component* menu) {
        press(menu, juce::KeyPress::downKey);
        press(menu, juce::KeyPress::downKey);
        press(menu, juce::KeyPress::returnKey);
    });
    click(60, 50, juce::ModifierKeys::rightButtonModifier);
    watch->done = true;
    ASSERT_TRUE(watch->ran);
    EXPECT_EQ(outputs(capture), (Lines{"msg: b", "idx: 1"}));
    EXPECT_EQ(attr(m, "activeindex"), "1");
    long ac = 0;
    t_atom* av = nullptr;
    object_method(m, gensym("getvalueof"), &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(av + 1), 1);
    sysmem_freeptr(av);
}

// The Super key gives the control bit (with the context-click bit), which
// the window's peer cannot carry: the click reaches the object's mousedown
// as the view hands it on.
TEST_F(UmenuLookTest, ASuperClickOpensTheToggleMenuWithoutFlipping)
{
    t_object* m = menu("@menumode 3 @items a , b", "menu", 40, 40, 120, 20);
    ASSERT_NE(m, nullptr);
    openView(false);
    pointer_away();
    PostCapture capture;
    auto watch = on_menu([&](juce::Component* menu) { press(menu, juce::KeyPress::escapeKey); });
    typedef long (*mouse_fn)(void*, t_object*, t_pt, long);
    auto mousedown = (mouse_fn)object_method_direct_getmethod(m, gensym("mousedown"));
    ASSERT_NE(mousedown, nullptr);
    mousedown(m, view, t_pt{20, 10}, 4 | 16 | 128);
    watch->done = true;
    EXPECT_TRUE(watch->ran);
    EXPECT_TRUE(outputs(capture).empty());
    long ac = 0;
    t_atom* av = nullptr;
    object_method(m, gensym("getvalueof"), &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(av + 1), 0);
    sysmem_freeptr(av);
}

TEST_F(UmenuLookTest, ScrollingDragsStepBackByHalfTheMovementAndOutputOnRelease)
{
    struct Case {
        int dy;
        juce::ModifierKeys keys;
        Lines out;
    } cases[] = {
        {2, {}, {"msg: b", "idx: 1"}},
        {-2, {}, {"msg: d", "idx: 3"}},
        {2, juce::ModifierKeys::shiftModifier, {"msg: c", "idx: 2"}},
        {20, juce::ModifierKeys::shiftModifier, {"msg: a", "idx: 0"}},
        {40, {}, {"msg: c", "idx: 2"}},
    };
    t_object* m = menu("@menumode 1 @items a , b , c , d", "menu", 40, 40, 120, 20);
    ASSERT_NE(m, nullptr);
    openView(false);
    for (const Case& c : cases) {
        send(m, "set 2");
        PostCapture capture;
        const int left = juce::ModifierKeys::leftButtonModifier;
        mouse(at(60, 50), c.keys, left);
        mouse(at(60, 50 + c.dy), c.keys, left);
        mouse(at(60, 50 + c.dy), c.keys, 0);
        EXPECT_EQ(outputs(capture), c.out) << c.dy;
    }
}

TEST_F(UmenuLookTest, ALabelClickOutputsOnlyWithLabelclick)
{
    t_object* m = menu("@menumode 2 @items a , b", "menu", 40, 40, 120, 20);
    ASSERT_NE(m, nullptr);
    openView(false);
    PostCapture capture;
    click(60, 50);
    EXPECT_TRUE(outputs(capture).empty());
    object_attr_setlong(m, gensym("labelclick"), 1);
    click(60, 50);
    EXPECT_EQ(outputs(capture), (Lines{"msg: a", "idx: 0"}));
    // An empty menu answers no click, in any mode.
    send(m, "clear");
    click(60, 50);
    EXPECT_EQ(outputs(capture).size(), 2u);
}

// The arrow's triangles sit in a square of the box's height at its right,
// left of a 2-pixel margin.
TEST_F(UmenuLookTest, TheArrowTakesTheTextColourWhenLinkedAndNeedsTwiceTheHeight)
{
    const char* own = "@items x @arrowlink 0 @arrowcolor 0. 0. 1. 1. @arrowbgcolor 0. 1. 0. 1.";
    t_object* linked = look("@items x @textcolor 1. 0. 0. 1.", "linked", 40, 40, 120, 20);
    t_object* separate = look(own, "own", 40, 80, 120, 20);
    t_object* narrow = look(own, "narrow", 40, 120, 30, 20);
    t_object* label = look("@menumode 2 @items x @arrowlink 0 @arrowbgcolor 0. 1. 0. 1.", "label",
                           200, 40, 120, 20);
    ASSERT_TRUE(linked && separate && narrow && label);
    openView(false);
    juce::Image image = render(view);
    viewtest_save_picture(image, "umenu_arrows.png");
    // The arrow area of a box: from w - h - 2 to w - 2, the box's height.
    auto arrow = [](t_object* box) {
        t_rect r = rect_of(box);
        return juce::Rectangle<int>((int)(r.x + r.width - r.height - 2), (int)r.y + 2,
                                    (int)r.height, (int)r.height - 4);
    };
    const juce::Colour green(0, 255, 0);
    EXPECT_GT(reddish(image, arrow(linked)), 6);
    EXPECT_GT(count_near(image, arrow(separate), juce::Colours::blue), 6);
    EXPECT_GT(count_near(image, arrow(separate), green), 20);
    // Narrower than twice its height, or a label: no arrow at all.
    t_rect n = rect_of(narrow);
    ASSERT_LE(n.width, 2 * n.height);
    EXPECT_EQ(count_near(image, arrow(narrow), juce::Colours::blue), 0);
    EXPECT_EQ(count_near(image, arrow(narrow), green), 0);
    EXPECT_EQ(count_near(image, arrow(label), green), 0);
}

// "Hello World" in a box too narrow for it, cut from the middle: the box
// shows what a box showing the fitted text whole shows, its end included,
// for the text fits the width it is laid out in (6 pixels less than the
// box's). Each width leaves no room for the next longer candidate.
TEST_F(UmenuLookTest, TextCutFromTheMiddleKeepsItsEnds)
{
    struct Case {
        const char* shown;
        const char* longer;
    } cases[] = {{"Hell..orld", "Hello World"}, {"Hel..orld", "Hell..orld"}};
    t_object* probe = look("@items x", "probe", 300, 250, 60, 20);
    ASSERT_NE(probe, nullptr);
    t_jfont* font = jbox_createfont(probe);
    ASSERT_NE(font, nullptr);
    const std::string common = " @arrow 0 @rounded 0";
    std::vector<double> widths;
    double y = 40;
    for (const Case& c : cases) {
        double shown = 0, longer = 0, h = 0;
        jfont_text_measure(font, c.shown, &shown, &h);
        jfont_text_measure(font, c.longer, &longer, &h);
        double width = std::ceil(shown + 0.5);
        ASSERT_LE(width, longer) << c.shown;
        widths.push_back(width + 6);
        const std::string id = c.shown;
        ASSERT_TRUE(look(("@truncate 2 @items \"Hello World\"" + common).c_str(),
                         ("fitted " + id).c_str(), 40, y, width + 6, 20));
        ASSERT_TRUE(look(("@truncate 0 @items " + id + common).c_str(), ("whole " + id).c_str(),
                         140, y, width + 6, 20));
        ASSERT_TRUE(look(("@truncate 0 @items " + id + common).c_str(), ("roomy " + id).c_str(),
                         240, y, width + 46, 20));
        y += 40;
    }
    jfont_destroy(font);
    // Cut from the right, the text differs.
    ASSERT_TRUE(look(("@truncate 1 @items \"Hello World\"" + common).c_str(), "right", 40, y,
                     widths[0], 20));
    openView(false);
    juce::Image image = render(view);
    viewtest_save_picture(image, "umenu_fitted_text.png");
    y = 40;
    for (size_t i = 0; i < std::size(cases); i++, y += 40) {
        auto area = [&](double x, double top) {
            return image.getClippedImage(
                juce::Rectangle<int>((int)x, (int)top, (int)widths[i], 20));
        };
        juce::Rectangle<int> inside(2, 2, (int)widths[i] - 4, 14);
        EXPECT_TRUE(images_equal(area(40, y), area(140, y), inside)) << cases[i].shown;
        EXPECT_TRUE(images_equal(area(40, y), area(240, y), inside)) << cases[i].shown;
        if (i == 0) {
            EXPECT_FALSE(images_equal(area(40, y), area(40, 40 + 40 * std::size(cases)), inside));
        }
    }
}

// A paint draws at most 511 bytes of the item's text, cut before a
// character it cannot hold whole: cut from the middle, the text ends as one
// without that character ends.
TEST_F(UmenuLookTest, APaintCutsLongTextsOnACodePoint)
{
    const std::string a(509, 'a');
    const std::string common = " @truncate 2 @arrow 0";
    t_atom item;
    t_object* cut = look(common.c_str(), "cut", 40, 40, 120, 20);
    t_object* whole = look(common.c_str(), "whole", 40, 80, 120, 20);
    ASSERT_TRUE(cut && whole);
    atom_setsym(&item, gensym((a + "\xE2\x82\xAC").c_str()));
    typedmess(cut, gensym("append"), 1, &item);
    atom_setsym(&item, gensym(a.c_str()));
    typedmess(whole, gensym("append"), 1, &item);
    openView(false);
    juce::Image image = render(view);
    juce::Rectangle<int> inside(2, 2, 116, 14);
    EXPECT_TRUE(images_equal(image.getClippedImage({40, 40, 120, 20}),
                             image.getClippedImage({40, 80, 120, 20}), inside));
}

TEST_F(UmenuLookTest, TheFrameFollowsTheModeAndTheToggleState)
{
    t_object* m = look("@items a @rounded 5 @framecolor 1. 0. 0. 1.", "menu", 40, 40, 120, 20);
    ASSERT_NE(m, nullptr);
    openView(false);
    struct Case {
        const char* set;
        float corner, border;
        bool togcolor;
    } cases[] = {
        {"menumode 0", 5, 2, false},
        {"menumode 2", 0, 0, false},
        {"menumode 3", 5, 2, false},
        {"toggle 1", 5, 2, true},
    };
    for (const Case& c : cases) {
        send(m, c.set);
        t_jboxdrawparams params;
        memset(&params, 0, sizeof params);
        jbox_getdrawparams((t_jbox*)m, view, &params);
        EXPECT_EQ(params.cornersize, c.corner) << c.set;
        EXPECT_EQ(params.borderwidth, c.border) << c.set;
        EXPECT_EQ(params.bordercolor.red, 1) << c.set;
        EXPECT_EQ(params.fillcolor.red, c.togcolor ? 0.55 : 1) << c.set;
    }
    // Unlocked, a label keeps its frame.
    object_attr_setlong(m, gensym("menumode"), 2);
    t_jboxdrawparams params;
    memset(&params, 0, sizeof params);
    jbox_getdrawparams((t_jbox*)m, nullptr, &params);
    EXPECT_EQ(params.borderwidth, 2);
}

// The custom check mark is the character drawn in the text colour, in the
// box's font (one that has the character); code points that are none draw
// the replacement character.
TEST_F(UmenuLookTest, SetcheckDrawsItsCharacterAsTheCheckMark)
{
    t_object* m = look("@fontname \"DejaVu Sans\" @items a , b @textcolor 1. 0. 0. 1. "
                       "@textcolor2 0. 0. 0. 1.",
                       "menu", 40, 40, 120, 20);
    ASSERT_NE(m, nullptr);
    send(m, "checkitem 0 1");
    openView(false);
    pointer_away();
    auto popup = [&](const char* setcheck) {
        send(m, setcheck);
        juce::Image shot;
        auto watch = on_menu([&](juce::Component* menu) {
            shot = menu->createComponentSnapshot(menu->getLocalBounds(), true, 3.0f);
            press(menu, juce::KeyPress::escapeKey);
        });
        click(60, 50);
        watch->done = true;
        return shot;
    };
    juce::Image plain = popup("setcheck");
    juce::Image mark = popup("setcheck 10003");
    viewtest_save_picture(mark, "umenu_setcheck_10003.png");
    ASSERT_TRUE(plain.isValid() && mark.isValid());
    EXPECT_EQ(reddish(plain), 0);
    EXPECT_GT(reddish(mark), 20);
    juce::Image replacement = popup("setcheck 65533");
    viewtest_save_picture(replacement, "umenu_setcheck_fffd.png");
    EXPECT_FALSE(images_equal(mark, replacement, mark.getBounds()));
    for (const char* none :
         {"setcheck -5", "setcheck 55296", "setcheck 57343", "setcheck 1114112"}) {
        juce::Image shot = popup(none);
        ASSERT_EQ(shot.getBounds(), replacement.getBounds()) << none;
        EXPECT_TRUE(images_equal(shot, replacement, shot.getBounds())) << none;
    }
    // Without an argument the menu's own mark is back.
    juce::Image back = popup("setcheck");
    EXPECT_TRUE(images_equal(back, plain, plain.getBounds()));
}

// Sizes are checked once the box has been painted.
TEST_F(UmenuLookTest, TheBoxHeightFollowsItsFont)
{
    t_object* m = look("@fontsize 12", "menu", 40, 40, 100, 20);
    ASSERT_NE(m, nullptr);
    openView(false);
    render(view);
    t_jfont* font = jbox_createfont(m);
    double w = 0, h = 0;
    jfont_text_measure(font, "M", &w, &h);
    jfont_destroy(font);
    t_rect r{40, 40, 4, 40};
    jbox_set_patching_rect(m, &r);
    jbox_get_patching_rect(m, &r);
    EXPECT_EQ(r.height, std::ceil(h - 0.0001) + 6);
    EXPECT_EQ(r.width, 10);
}
