// circle_menu_test.cpp: the circle menu at a box's left edge, the inspector
// button that leads to it and the palette target: segments and where their
// pop-ups go, the caption, the menus built from the interface definition,
// and the overlays' sizes, clicks and pulse.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphics/desktop_windows.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "shell/menus_internal.h"
#include "view/circle_menu.h"
#include "view/inspector_button.h"
#include "view/view_clock.h"
#include "view/view_fixture.h"
#include "support/syslog_capture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// What the view was told by the circle menu, through the methods below.
struct Told {
    std::vector<std::string> tracks;
    std::vector<std::string> picks;
    void* data = nullptr;
    long keeps = 0;
    t_symbol** names = nullptr;
    t_jsurface** images = nullptr;
};
Told& told()
{
    static Told t;
    return t;
}

std::string text_of(t_object* o) { return o ? object_classname(o)->name : "null"; }

// The test's enumeration: a checked item, a separator and an item with an
// image, with data of its own.
void enumerate(t_object*, t_object* box, long* count, t_symbol*** names, t_jsurface*** images,
               void** data, long* keeps)
{
    *count = 3;
    *names = (t_symbol**)sysmem_newptr(3 * sizeof(t_symbol*));
    (*names)[0] = gensym("!Alpha");
    (*names)[1] = gensym("-");
    (*names)[2] = gensym("Beta");
    *images = (t_jsurface**)sysmem_newptrclear(3 * sizeof(t_jsurface*));
    t_jsurface* image = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 12, 12);
    if (t_jgraphics* g = jgraphics_create(image)) {
        jgraphics_set_source_rgba(g, 0.9, 0.3, 0.2, 1);
        jgraphics_ellipse(g, 1, 1, 10, 10);
        jgraphics_fill(g);
        jgraphics_destroy(g);
    }
    (*images)[2] = image;
    *data = sysmem_newptr(16);
    *keeps = told().keeps;
    told().data = *data;
    told().names = *names;
    told().images = *images;
    told().tracks.push_back("enumerate " + text_of(box));
}

void enumitemtrack(t_object*, t_symbol* selector, t_object* box, void* data, t_ptr_int index)
{
    std::string line = std::string(selector ? selector->name : "") + " " + text_of(box);
    if (data)
        line += (data == told().data ? " data " : " other ") + std::to_string(index);
    told().tracks.push_back(line);
}

void pick(t_object*, t_symbol* s, long ac, t_atom* av)
{
    std::string line = s->name;
    for (long i = 0; i < ac; i++) {
        if (atom_gettype(av + i) == A_LONG)
            line += " " + std::to_string(atom_getlong(av + i));
        else if (atom_gettype(av + i) == A_SYM)
            line += " " + std::string(atom_getsym(av + i)->name);
        else if (atom_getobj(av + i) == told().data)
            line += " data";
        else
            line += " " + text_of((t_object*)atom_getobj(av + i));
    }
    told().picks.push_back(line);
}

// The view answers the test's enumeration and its item tracking; no view
// message of the system enumerates yet.
void teach_the_view()
{
    static bool taught = false;
    t_class* c = class_findbyname(S("nobox"), S("patcherview"));
    ASSERT_NE(c, nullptr);
    if (!taught) {
        taught = true;
        class_addmethod(c, (method)enumerate, "circletest_enumerate", A_CANT, 0);
        class_addmethod(c, (method)enumitemtrack, "enumitemtrack", A_CANT, 0);
        class_addmethod(c, (method)pick, "circletest_pick", A_GIMME, 0);
    }
    told() = Told();
}

void load_interface()
{
    static bool loaded = false;
    if (loaded)
        return;
    short path = 0;
    std::string folder = std::string(KIV_FIXTURES_DIR) + "/menus";
    char name[] = "circle_interface.json";
    ASSERT_EQ(path_frompathname(folder.c_str(), &path, nullptr), 0);
    ASSERT_EQ(jmenu_interface_fromjsonfile(name, path), 0);
    loaded = true;
}

struct CircleMenu : ShownViewTest {
    void SetUp() override
    {
        viewtest_setup();
        load_interface();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    }
    void TearDown() override { viewclock_test_hold(0); }
    void open() { openView(true); }
    // A canvas point at zoom 1, through the canvas's world.
    juce::Point<float> at(double cx, double cy)
    {
        juce::Point<float> world((float)(cx + 32768), (float)(cy + 32768));
        return canvas()->getPeer()->getComponent().getLocalPoint(canvas()->getWorld(), world);
    }
    void move(juce::Point<float> pos) { mouse(pos, {}, 0); }
    void press(juce::Point<float> pos, int buttons) { mouse(pos, {}, buttons); }
    // The pointer into box "a" (at 100, 100) and onto its left edge strip.
    CircleMenuComponent* showRingOfA()
    {
        move(at(140, 115));
        move(at(102, 115));
        return canvas()->getCircleMenu();
    }
    // The point of a ring pixel, in the peer's coordinates.
    juce::Point<float> ring_point(CircleMenuComponent* m, int x, int y)
    {
        return canvas()->getPeer()->getComponent().getLocalPoint(m, juce::Point<int>(x, y)).toFloat();
    }
    void save(juce::Component& c, const char* name)
    {
        viewtest_save_picture(c.createComponentSnapshot(c.getLocalBounds(), true, 4.0f), name);
    }
};

TEST(CircleMenuGeometry, SegmentsCountClockwiseFromStraightUp)
{
    struct Point {
        double x, y;
        int segment;
    };
    const Point cases[] = {
        {22, 5, 0},  {30, 18, 1}, {25, 30, 2}, {10, 28, 3},
        {5, 18, 4},  {10, 8, 5},
    };
    for (const Point& c : cases)
        EXPECT_EQ(CircleMenuComponent::segmentAt(c.x, c.y, 36, 36), c.segment)
            << c.x << " " << c.y;
}

TEST(CircleMenuGeometry, APopUpPastTheLeftEdgeMovesInByFiveAndTakesThePointerWhenPutAway)
{
    juce::Rectangle<int> display(0, 0, 1280, 800);
    struct Case {
        juce::Rectangle<int> ring;
        int segment;
        int x, y;
        bool pointer;
    };
    const Case cases[] = {
        // Above the ring, where there is room.
        {{2, 300, 36, 36}, 4, 5, 200, false},
        // No room above: below the ring, and the pointer follows.
        {{2, 50, 36, 36}, 5, 5, 86, true},
        // Nothing crosses an edge: the corner the segment chose.
        {{600, 300, 36, 36}, 1, 636, 268, false},
    };
    for (const Case& c : cases) {
        juce::Point<double> e = CircleMenuComponent::getEdgePoint(c.segment, 0.5, 36, 36);
        juce::Point<int> anchor((int)(c.ring.getX() + e.x), (int)(c.ring.getY() + e.y));
        CircleMenuComponent::Placement pl =
            CircleMenuComponent::placePopup(c.segment, c.ring, anchor, 150, 100, display);
        EXPECT_EQ(pl.x, c.x) << c.segment;
        EXPECT_EQ(pl.y, c.y) << c.segment;
        EXPECT_EQ(pl.movePointer, c.pointer) << c.segment;
    }
}

TEST_F(CircleMenu, HoveringTheStripShowsTheRingAndASegmentOnlyItsCaption)
{
    p.box("a", 100, 100, 80, 30, juce::Colours::orange);
    open();
    CircleMenuComponent* m = showRingOfA();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getWidth(), 36);
    // Its right edge 4.5 units right of the box component's left edge (its
    // margin of 3 outside the rectangle), centred on it.
    double x = 0, y = 0, w = 0, h = 0;
    m->getBoundsCanvasRelative(&x, &y, &w, &h);
    EXPECT_DOUBLE_EQ(x + w, 101.5);
    EXPECT_DOUBLE_EQ(y + h / 2, 115);
    int cx = m->getWidth() / 2, cy = m->getHeight() / 2;
    move(ring_point(m, cx + 12, cy));
    EXPECT_TRUE(m->hover);
    EXPECT_EQ(m->highlighted, 1);
    EXPECT_TRUE(m->isCaptionVisible());
    EXPECT_EQ(m->captionTitle(), "One");
    EXPECT_EQ(m->depth, 0) << "hovering opens no pop-up";
    save(*m, "circle_menu_hover.png");
    {
        // The caption on the screen, under the ring.
        t_rect cr{0, 0, 0, 0};
        jdesktopui_getrect(m->getCaption(), &cr);
        EXPECT_EQ(cr.height, 18);
        EXPECT_EQ(cr.y, m->getScreenBounds().getBottom() + 3);
        settle(200);
        juce::Rectangle<int> area = m->getScreenBounds().getUnion(
            juce::Rectangle<int>((int)cr.x, (int)cr.y, (int)cr.width, (int)cr.height));
        juce::Image shot = screen_image().getClippedImage(area.expanded(6));
        juce::File f = juce::File(KIV_WINDOW_PICTURES).getChildFile("circle_menu_caption.png");
        f.deleteFile();
        juce::FileOutputStream out(f);
        juce::PNGImageFormat().writeImageToStream(shot, out);
    }
    // While the screen settled, the server's own pointer crossing events may
    // have ended the hover: hover the segment again.
    move(ring_point(m, cx + 12, cy));
    ASSERT_EQ(m->highlighted, 1);
    // Near the centre nothing changes.
    move(ring_point(m, cx + 1, cy + 2));
    EXPECT_EQ(m->highlighted, 1);
    // The segment of `emptymenu`: no caption, no pop-up.
    move(ring_point(m, cx + 5, cy + 12));
    EXPECT_EQ(m->highlighted, 2);
    EXPECT_FALSE(m->isCaptionVisible());
    EXPECT_EQ(m->makePopup(), nullptr);
}

TEST_F(CircleMenu, TheMenuOfASegmentListsItsCommandsAndLogsItemsWithout)
{
    p.box("a", 100, 100, 80, 30, juce::Colours::orange);
    open();
    BoxComponent* bc = canvas()->boxComponentFromBox(p.byid("a"));
    canvas()->showCircleMenuFor(bc);
    CircleMenuComponent* m = canvas()->getCircleMenu();
    ASSERT_NE(m, nullptr);
    SyslogCapture log;
    m->highlighted = 0;
    t_jpopupmenu* popup = m->makePopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(log.text().find("item without a command index 2\n"), std::string::npos)
        << log.text();
    EXPECT_GT(m->popupWidth, 0);
    jpopupmenu_destroy(popup);
    // An id of no item of the menu is only logged.
    m->popupAction(0x7777);
    EXPECT_NE(log.text().find("no menu item found 30583 0\n"), std::string::npos) << log.text();
}

// Notes the items of the pop-up once it shows and puts it away with Escape:
// the pop-up runs modally inside the click.
struct PopupReader : MenuWatcher<PopupReader> {
    std::vector<std::string> items;
    void act(juce::Component* menu)
    {
        // The header and the items, a disabled item included.
        for (juce::Component* c : menu->getChildren())
            if (auto* h = c->getAccessibilityHandler())
                items.push_back(h->getTitle().toStdString());
        menu->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    }
};

// A click on a segment opens its pop-up under the header, with the items the
// view's enabler allows (this view knows nothing of the test's commands);
// put away, the ring stays and tracks again.
TEST_F(CircleMenu, AClickOnASegmentOpensItsPopUpModallyAndEscapePutsItAway)
{
    p.box("a", 100, 100, 80, 30, juce::Colours::orange);
    open();
    CircleMenuComponent* m = showRingOfA();
    ASSERT_NE(m, nullptr);
    const int cx = m->getWidth() / 2, cy = m->getHeight() / 2;
    move(ring_point(m, cx + 12, cy));
    ASSERT_EQ(m->highlighted, 1);
    auto reader = std::make_shared<PopupReader>();
    reader->post();
    press(ring_point(m, cx + 12, cy), juce::ModifierKeys::leftButtonModifier);
    press(ring_point(m, cx + 12, cy), 0);
    reader->done = true;
    EXPECT_EQ(reader->items, std::vector<std::string>({"One", "Second Thing"}));
    ASSERT_EQ(canvas()->getCircleMenu(), m);
    EXPECT_EQ(m->depth, 0);
    EXPECT_FALSE(m->isCaptionVisible());
}

struct Row {
    bool header, separator, ticked, enabled, image;
    int id;
    std::string text;
};

std::vector<Row> rows_of(t_jpopupmenu* m)
{
    std::vector<Row> rows;
    auto* menu = (juce::PopupMenu*)jpopupmenu_getjucemenu(m);
    for (juce::PopupMenu::MenuItemIterator it(*menu); it.next();) {
        const auto& item = it.getItem();
        rows.push_back({item.isSectionHeader, item.isSeparator, item.isTicked, item.isEnabled,
                        item.image != nullptr, item.itemID, item.text.toStdString()});
    }
    return rows;
}

// A command flagged as a header heads its section; an enumerating command
// lists what the view answers its enumeration selector with: a leading "!"
// checks an item, "-" separates, the index rides in the id above bit 16 and
// comes back with the chosen item, its text and the view's data.
TEST_F(CircleMenu, AnEnumeratingCommandListsTheViewsItemsUnderAHeaderOfItsOwn)
{
    p.box("a", 100, 100, 80, 30, juce::Colours::orange);
    open();
    teach_the_view();
    canvas()->showCircleMenuFor(canvas()->boxComponentFromBox(p.byid("a")));
    CircleMenuComponent* m = canvas()->getCircleMenu();
    ASSERT_NE(m, nullptr);
    m->highlighted = 3;
    t_jpopupmenu* popup = m->makePopup();
    ASSERT_NE(popup, nullptr);
    std::vector<Row> rows = rows_of(popup);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_TRUE(rows[0].header && rows[0].text == "Three");
    EXPECT_TRUE(rows[1].header && rows[1].text == "Heading");
    const int enumerated = 1 << 30;
    const Row& alpha = rows[2];
    EXPECT_EQ(alpha.text, "Alpha");
    EXPECT_TRUE(alpha.ticked);
    EXPECT_FALSE(alpha.image);
    EXPECT_TRUE(rows[3].separator);
    const Row& beta = rows[4];
    EXPECT_EQ(beta.text, "Beta");
    EXPECT_FALSE(beta.ticked);
    EXPECT_TRUE(beta.image);
    for (const Row* r : {&alpha, &beta}) {
        EXPECT_TRUE(r->enabled) << r->text;
        EXPECT_TRUE(r->id & enumerated) << r->text;
    }
    EXPECT_EQ((alpha.id >> 16) & ~(1 << 14), 0);
    EXPECT_EQ((beta.id >> 16) & ~(1 << 14), 2);
    EXPECT_EQ(alpha.id & 0xffff, beta.id & 0xffff);
    EXPECT_TRUE(rows[5].separator);
    EXPECT_EQ(rows[6].text, "Second Thing");
    EXPECT_FALSE(rows[6].id & enumerated);
    EXPECT_EQ(told().tracks, std::vector<std::string>({"enumerate viewtestbox"}));

    m->popupAction(beta.id);
    EXPECT_EQ(told().picks, std::vector<std::string>({"circletest_pick 2 Beta viewtestbox data"}));
    jpopupmenu_destroy(popup);

    // An enumeration the view does not answer adds nothing, and a header
    // alone makes no pop-up.
    m->highlighted = 4;
    EXPECT_EQ(m->makePopup(), nullptr);
}

// Walks the open pop-up with the keys: down to each enumerated item, painting
// it highlighted, then Return on the second; a pop-up that Return did not put
// away goes with Escape.
struct EnumeratedReader : MenuWatcher<EnumeratedReader> {
    std::vector<std::string> items;
    juce::Rectangle<int> ring;
    void act(juce::Component* menu)
    {
        // Nothing here lets the event loop run, so the pop-up goes only when
        // a key put it away.
        juce::Component::SafePointer<juce::Component> open(menu);
        for (juce::Component* c : menu->getChildren())
            if (auto* h = c->getAccessibilityHandler())
                items.push_back(h->getTitle().toStdString());
        for (int i = 0; i < 2 && open; i++) {
            open->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
            if (!open)
                return;
            juce::Image shot = open->createComponentSnapshot(open->getLocalBounds(), true, 2.0f);
            if (i == 1)
                viewtest_save_picture(shot, "circle_menu_enumerated.png");
        }
        if (!open)
            return;
        // The pop-up beside its ring, as the screen shows them: the paint
        // reaches the server before the read of its pixels.
        if (auto* peer = open->getPeer())
            peer->performAnyPendingRepaintsNow();
        juce::Rectangle<int> area = ring.getUnion(open->getScreenBounds()).expanded(6);
        viewtest_save_picture(screen_image().getClippedImage(area),
                              "circle_menu_enumerated_screen.png");
        open->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        if (open && open->isShowing())
            open->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    }
};

TEST_F(CircleMenu, TheViewHearsWhichEnumeratedItemIsHighlightedAndWhichIsChosen)
{
    p.box("a", 100, 100, 80, 30, juce::Colours::orange);
    open();
    teach_the_view();
    CircleMenuComponent* m = showRingOfA();
    ASSERT_NE(m, nullptr);
    const int cx = m->getWidth() / 2, cy = m->getHeight() / 2;
    move(ring_point(m, cx - 8, cy + 10));
    ASSERT_EQ(m->highlighted, 3);
    EXPECT_EQ(m->captionTitle(), "Three");
    auto reader = std::make_shared<EnumeratedReader>();
    reader->ring = m->getScreenBounds();
    reader->post();
    press(ring_point(m, cx - 8, cy + 10), juce::ModifierKeys::leftButtonModifier);
    press(ring_point(m, cx - 8, cy + 10), 0);
    reader->done = true;
    EXPECT_EQ(reader->items, std::vector<std::string>({"Three", "Heading", "Alpha", "", "Beta",
                                                       "", "Second Thing"}));
    // Each highlighted item with its index, and once the pop-up closed the
    // selector and box alone.
    EXPECT_EQ(told().tracks,
              std::vector<std::string>({"enumerate viewtestbox",
                                        "circletest_enumerate viewtestbox data 0",
                                        "circletest_enumerate viewtestbox data 2",
                                        "circletest_enumerate viewtestbox"}));
    EXPECT_EQ(told().picks, std::vector<std::string>({"circletest_pick 2 Beta viewtestbox data"}));
    EXPECT_EQ(m->depth, 0);
}

// The lists a view keeps are left to it.
TEST_F(CircleMenu, AViewThatKeepsItsListsKeepsThem)
{
    p.box("a", 100, 100, 80, 30, juce::Colours::orange);
    open();
    teach_the_view();
    told().keeps = 1;
    canvas()->showCircleMenuFor(canvas()->boxComponentFromBox(p.byid("a")));
    CircleMenuComponent* m = canvas()->getCircleMenu();
    ASSERT_NE(m, nullptr);
    m->highlighted = 3;
    t_jpopupmenu* popup = m->makePopup();
    ASSERT_NE(popup, nullptr);
    jpopupmenu_destroy(popup);
    ASSERT_NE(told().names, nullptr);
    ASSERT_NE(told().images, nullptr);
    EXPECT_EQ(told().names[2], gensym("Beta"));
    ASSERT_NE(told().images[2], nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(told().images[2]), 12);
    jgraphics_surface_destroy(told().images[2]);
    sysmem_freeptr(told().images);
    sysmem_freeptr(told().names);
}

// Beside the caption the ring has a second desktop window that shows
// nothing; both go with the ring.
TEST_F(CircleMenu, TheSecondDesktopWindowPaintsNothingAndGoesWithTheRing)
{
    p.box("a", 100, 100, 80, 30, juce::Colours::orange);
    open();
    CircleMenuComponent* m = showRingOfA();
    ASSERT_NE(m, nullptr);
    move(ring_point(m, m->getWidth() / 2 + 12, m->getHeight() / 2));
    ASSERT_TRUE(m->isCaptionVisible());
    ASSERT_NE(m->getSecondWindow(), nullptr);
    juce::Component::SafePointer<juce::Component> caption(jdesktopui_component(m->getCaption()));
    juce::Component::SafePointer<juce::Component> second(
        jdesktopui_component(m->getSecondWindow()));
    ASSERT_NE(second.getComponent(), nullptr);
    EXPECT_NE(second.getComponent(), caption.getComponent());
    EXPECT_TRUE(second->isOnDesktop());
    EXPECT_FALSE(second->isVisible());
    juce::Image image(juce::Image::ARGB, second->getWidth(), second->getHeight(), true);
    {
        juce::Graphics g(image);
        second->paintEntireComponent(g, false);
    }
    for (int y = 0; y < image.getHeight(); y++)
        for (int x = 0; x < image.getWidth(); x++)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << " " << y;
    canvas()->freeInspectorButtonIfSafe();
    EXPECT_EQ(canvas()->getCircleMenu(), nullptr);
    EXPECT_EQ(caption.getComponent(), nullptr);
    EXPECT_EQ(second.getComponent(), nullptr);
}

TEST_F(CircleMenu, AtZoomTwoTheInspectorButtonIsHalfAsManyUnitsAndAsManyPoints)
{
    p.box("a", 100, 100, 80, 30, juce::Colours::orange);
    // Set after the box is made: its class lives in the "box" name space.
    object_attr_setsym(p.obj, S("classnamespace"), S("dsp"));
    open();
    object_attr_setfloat(view, S("zoomfactor"), 2.0);
    settle();
    BoxComponent* bc = canvas()->boxComponentFromBox(p.byid("a"));
    canvas()->showInspectorButtonFor(bc);
    InspectorButtonComponent* b = canvas()->getInspectorButton();
    ASSERT_NE(b, nullptr);
    double x = 0, y = 0, w = 0, h = 0;
    b->getBoundsCanvasRelative(&x, &y, &w, &h);
    EXPECT_DOUBLE_EQ(w, 7.5);
    EXPECT_DOUBLE_EQ(h, 7.5);
    EXPECT_DOUBLE_EQ(x, 97 + 4.5 - 7.5);
    EXPECT_EQ(b->getWidth(), 15);
    save(*b, "inspector_button.png");
    // The clicks at zoom 1, where the box is inside the window.
    object_attr_setfloat(view, S("zoomfactor"), 1.0);
    settle();
    // The relayout may have sent the toolkit's own moves to the canvas, which
    // take the button away from a pointer that is no longer over it.
    canvas()->showInspectorButtonFor(bc);
    b = canvas()->getInspectorButton();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getWidth(), 15);
    juce::Point<float> centre =
        canvas()->getPeer()->getComponent().getLocalPoint(b, juce::Point<int>(7, 7)).toFloat();
    juce::Point<float> away =
        canvas()->getPeer()->getComponent().getLocalPoint(b, juce::Point<int>(60, 7)).toFloat();
    // Pressed, then released outside: nothing, and no longer pressed.
    press(centre, 0);
    press(centre, juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE(b->pressed);
    press(away, juce::ModifierKeys::leftButtonModifier);
    EXPECT_FALSE(b->pressed);
    press(away, 0);
    EXPECT_FALSE(b->pressed);
    EXPECT_EQ(canvas()->getCircleMenu(), nullptr);
    // A full click in a patcher outside the "box" name space shows no menu.
    time += 1000;
    press(centre, 0);
    press(centre, juce::ModifierKeys::leftButtonModifier);
    press(centre, 0);
    EXPECT_EQ(canvas()->getCircleMenu(), nullptr);
    EXPECT_NE(canvas()->getInspectorButton(), nullptr);
}

TEST_F(CircleMenu, TheInspectorButtonOpensTheCircleMenuInABoxPatcher)
{
    p.box("a", 100, 100, 80, 30, juce::Colours::orange);
    open();
    BoxComponent* bc = canvas()->boxComponentFromBox(p.byid("a"));
    canvas()->showInspectorButtonFor(bc);
    InspectorButtonComponent* b = canvas()->getInspectorButton();
    ASSERT_NE(b, nullptr);
    juce::Point<float> centre =
        canvas()->getPeer()->getComponent().getLocalPoint(b, juce::Point<int>(7, 7)).toFloat();
    press(centre, 0);
    press(centre, juce::ModifierKeys::leftButtonModifier);
    press(centre, 0);
    EXPECT_NE(canvas()->getCircleMenu(), nullptr);
    EXPECT_EQ(canvas()->getInspectorButton(), nullptr);
}

TEST_F(CircleMenu, TwoShowTargetsLeaveOneTargetThatPulses)
{
    p.box("a", 100, 100, 80, 30, juce::Colours::orange);
    open();
    viewclock_test_hold(1);
    object_method(view, S("showtarget"), (void*)1, (void*)40, (void*)60);
    object_method(view, S("showtarget"), (void*)1, (void*)50, (void*)70);
    int targets = 0;
    juce::Component* layer = canvas()->editingOverlayLayer();
    for (int i = 0; i < layer->getNumChildComponents(); i++)
        if (dynamic_cast<PaletteTargetComponent*>(layer->getChildComponent(i)))
            targets++;
    EXPECT_EQ(targets, 1);
    PaletteTargetComponent* t = canvas()->getPaletteTarget();
    ASSERT_NE(t, nullptr);
    double x = 0, y = 0, w = 0, h = 0;
    t->getBoundsCanvasRelative(&x, &y, &w, &h);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 70);
    const double pulse[] = {0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.3};
    for (double expected : pulse) {
        viewclock_test_step(200);
        EXPECT_NEAR(t->alpha, expected, 1e-9);
    }
    save(*t, "palette_target.png");
    object_method(view, S("showtarget"), (void*)0, (void*)0, (void*)0);
    EXPECT_EQ(canvas()->getPaletteTarget(), nullptr);
}

}  // namespace
