// The toolkit window of a window object: the cascade of new windows, its
// colour from the owner, snapshots at a scale and the maximised state.

#include "windows/window_fixture.h"

#include "shell/native_windows.h"
#include "shell/toolkit_events.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

KivTopLevelWindow* window_of(stub_owner* o) { return o->wind ? o->wind->window : nullptr; }

juce::Rectangle<int> work_area()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

}  // namespace

TEST(Cascade, NewWindowsStep25PixelsAndAMovedOneFreesItsPlace)
{
    const juce::Colour colours[3] = {juce::Colour(0xffd04040), juce::Colour(0xff40a040),
                                     juce::Colour(0xff4060d0)};
    std::vector<stub_owner*> owners;
    for (auto c : colours)
        owners.push_back(stub_owner_new(0, 0, 400, 300, c));
    auto area = work_area();
    for (int i = 0; i < 3; ++i) {
        auto* w = window_of(owners[(size_t)i]);
        ASSERT_NE(w, nullptr);
        // Before mapping there is no frame yet: the offsets alone.
        EXPECT_EQ(w->getPosition(), area.getPosition() + juce::Point<int>(25 + 25 * i, 25 + 25 * i))
            << i;
        EXPECT_EQ(w->getWidth(), 400);
        EXPECT_EQ(w->getHeight(), 300);
        EXPECT_EQ(w->cascadeSlot(), i);
    }

    // A title set on the owner reaches its window.
    const char* titles[3] = {"red", "green", "blue"};
    for (size_t i = 0; i < 3; ++i) {
        object_attr_setsym(owners[i], gensym("title"), gensym(titles[i]));
        EXPECT_EQ(window_of(owners[i])->getName(), titles[i]);
    }
    // Each is shown once the manager has framed the one before: openbox
    // places a window itself when it maps while another is being managed.
    for (auto* o : owners) {
        object_method(o->wind, gensym("vis"));
        ASSERT_TRUE(pump_until([&] {
            auto* peer = window_of(o)->getPeer();
            return peer && (bool)peer->getFrameSizeIfPresent();
        }));
    }
    // The window manager frames them; each shows its owner's colour.
    bool shown = pump_until([&] {
        for (size_t i = 0; i < 3; ++i) {
            auto* w = window_of(owners[i]);
            auto p = w->getScreenPosition() + juce::Point<int>(10, 10);
            if (screen_pixel(p.x, p.y) != colours[i])
                return false;
        }
        return true;
    });
    juce::Image shot = screen_image();
    juce::File pictures(KIV_WINDOW_PICTURES);
    pictures.createDirectory();
    juce::File file = pictures.getChildFile("windows-cascade.png");
    file.deleteFile();
    {
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        juce::PNGImageFormat().writeImageToStream(shot, out);
    }
    for (size_t i = 0; i < 3; ++i) {
        auto* w = window_of(owners[i]);
        auto p = w->getScreenPosition() + juce::Point<int>(10, 10);
        EXPECT_EQ(screen_pixel(p.x, p.y), colours[i]) << i << " at " << p.toString() << " bounds " << w->getBounds().toString();
    }
    EXPECT_TRUE(shown);
    // Framed windows keep 25 pixels between each other.
    auto p0 = window_of(owners[0])->getScreenPosition();
    auto p1 = window_of(owners[1])->getScreenPosition();
    auto p2 = window_of(owners[2])->getScreenPosition();
    EXPECT_EQ(p1 - p0, juce::Point<int>(25, 25));
    EXPECT_EQ(p2 - p1, juce::Point<int>(25, 25));

    for (auto* o : owners)
        stub_owner_free(o);
}

// The toolkit writes the size limits over the position hint at every
// configure event it handles; one handled after the map and before the
// manager reads the hint leaves the manager to place the window itself
// (openbox centres it). Here the manager is held while the hint is written
// over, so it reads what that race would leave, with the move asked after
// the map waiting beside it.
TEST(Cascade, AWindowWhoseHintIsWrittenOverStillOpensWhereItAsked)
{
    stub_owner* o = stub_owner_new(0, 0, 400, 300, juce::Colour(0xffd04040));
    auto* w = window_of(o);
    ASSERT_NE(w, nullptr);
    auto asked = w->getPosition();
    window_manager_hold(true);
    object_method(o->wind, gensym("vis"));
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        ::Display* d = juce::XWindowSystem::getInstance()->getDisplay();
        XSizeHints limits{};
        limits.flags = PMinSize | PMaxSize;
        limits.min_width = limits.min_height = 50;
        limits.max_width = limits.max_height = 32768;
        XSetWMNormalHints(d, (::Window)w->getPeer()->getNativeHandle(), &limits);
        XSync(d, False);
    }
    window_manager_hold(false);
    // Its content, not its frame, where it asked, once the manager framed it.
    auto there = [&] {
        return window_placed(w->getPeer()) && w->getScreenPosition() == asked &&
               position_on_server(w) == asked;
    };
    ASSERT_TRUE(pump_until(there))
        << w->getScreenPosition().toString() << " asked " << asked.toString();
    // And it stays there once the manager is done with it.
    settle(300);
    EXPECT_EQ(w->getScreenPosition(), asked);
    EXPECT_EQ(position_on_server(w), asked);
    stub_owner_free(o);
}

// The toolkit's first paint of a window asks the server again for the
// position the toolkit holds. The manager frames a window at the screen's
// origin before it moves the frame into place, and a configure event read
// in between leaves the toolkit holding the origin: a first paint then
// would put the window there. So the window paints as it is shown, before
// the manager can have framed it (here the manager is held meanwhile).
TEST(Cascade, AWindowPaintsAsItIsShownBeforeTheManagerFramesIt)
{
    struct Paints : kivtk::EventContextListener {
        int count = 0;
        void eventContextBegin(int type, void*) override { count += type == kivtk::paintContext; }
        void eventContextEnd() override {}
    } paints;
    stub_owner* o = stub_owner_new(0, 0, 400, 300, juce::Colour(0xff40a040));
    auto* w = window_of(o);
    ASSERT_NE(w, nullptr);
    auto asked = w->getPosition();
    // The manager carries out the moves of windows it does not manage yet
    // too: the window is where it asked before the manager is held.
    ASSERT_TRUE(pump_until([&] { return position_on_server(w) == asked; }));
    kivtk::addEventContextListener(&paints);
    window_manager_hold(true);
    object_method(o->wind, gensym("vis"));
    const int painted = paints.count;
    const auto held = position_on_server(w);
    window_manager_hold(false);
    kivtk::removeEventContextListener(&paints);
    EXPECT_GE(painted, 1);
    EXPECT_EQ(held, asked);
    EXPECT_TRUE(pump_until([&] {
        return window_placed(w->getPeer()) && position_on_server(w) == asked;
    })) << position_on_server(w).toString() << " asked " << asked.toString();
    stub_owner_free(o);
}

namespace {

// A window put at 200,150 by its owner, shown and hidden again.
struct PlacedWindow {
    stub_owner* owner = stub_owner_new(200, 150, 300, 200);
    KivTopLevelWindow* window = window_of(owner);
    const juce::Point<int> place{200, 150};

    ~PlacedWindow() { stub_owner_free(owner); }
    void show() { object_method(owner->wind, gensym("vis")); }
    // Shown there, framed, and the toolkit told where it stands.
    bool there() const
    {
        return kivtk::isShown(window->getPeer()) && window_placed(window->getPeer()) &&
               window->getScreenPosition() == place;
    }
    // Shown, and once the toolkit has heard that the manager framed it
    // there, so that a hide lets it go framed.
    bool show_framed()
    {
        show();
        return pump_until([&] { return there() && !kivtk::isPlacedByClientArea(window->getPeer()); });
    }
    // Hidden, and the manager done with it.
    bool hide()
    {
        object_method(owner->wind, gensym("invis"), (void*)0);
        return pump_until([&] { return !kivtk::isShown(window->getPeer()) &&
                                       window_manager_caught_up(); });
    }
};

}  // namespace

// Hidden, the manager lets a window go at its frame's corner; shown again,
// the window is framed there, so its content comes back where it was.
TEST(Cascade, AWindowHiddenAndShownAgainComesBackWhereItWas)
{
    PlacedWindow p;
    ASSERT_NE(p.window, nullptr);
    for (int showing = 0; showing < 3; ++showing) {
        p.show();
        EXPECT_TRUE(pump_until([&] { return p.there(); }))
            << showing << ": " << p.window->getScreenPosition().toString();
        ASSERT_TRUE(p.hide());
    }
}

// A window the user moved (the manager moving it, not the program) and then
// hid comes back where the user put it, not where the program first did.
TEST(Cascade, AWindowMovedByTheUserComesBackWhereTheUserPutIt)
{
    PlacedWindow p;
    ASSERT_NE(p.window, nullptr);
    ASSERT_TRUE(p.show_framed()) << p.window->getScreenPosition().toString();
    const auto id = (unsigned long)p.window->getPeer()->getNativeHandle();
    ASSERT_EQ(run_command("xdotool windowmove " + std::to_string(id) + " 420 260"), 0);
    // Where the manager put it, once the toolkit has heard.
    juce::Point<int> moved;
    ASSERT_TRUE(pump_until([&] {
        moved = p.window->getScreenPosition();
        return moved != p.place && moved == position_on_server(p.window);
    })) << moved.toString();
    ASSERT_TRUE(p.hide());
    p.show();
    EXPECT_TRUE(pump_until([&] {
        return kivtk::isShown(p.window->getPeer()) && window_placed(p.window->getPeer()) &&
               p.window->getScreenPosition() == moved;
    })) << p.window->getScreenPosition().toString();
}

// The toolkit writes a window's size limits into its hints at every
// configure event it reads, and a manager busy elsewhere reads the hints of
// a window shown again only later (held here meanwhile): it must still find
// the place the window stated, or it places the window itself.
TEST(Cascade, AWindowShownAgainKeepsItsPlaceThroughTheToolkitsLimitWrites)
{
    PlacedWindow p;
    ASSERT_NE(p.window, nullptr);
    // Framed before it is hidden, so that it is framed again where it was
    // let go.
    ASSERT_TRUE(p.show_framed()) << p.window->getScreenPosition().toString();
    ASSERT_TRUE(p.hide());
    window_manager_hold(true);
    p.show();
    {
        auto* xws = juce::XWindowSystem::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        xws->updateConstraints((::Window)p.window->getPeer()->getNativeHandle());
        XSync(xws->getDisplay(), False);
    }
    window_manager_hold(false);
    EXPECT_TRUE(pump_until([&] { return p.there(); })) << p.window->getScreenPosition().toString();
}

TEST(Cascade, AMovedWindowGivesUpItsPlace)
{
    stub_owner* a = stub_owner_new(0, 0, 300, 200);
    stub_owner* b = stub_owner_new(0, 0, 300, 200);
    EXPECT_EQ(window_of(b)->cascadeSlot(), 1);
    window_of(b)->setTopLeftPosition(600, 400);
    EXPECT_EQ(window_of(b)->cascadeSlot(), 127);
    stub_owner* c = stub_owner_new(0, 0, 300, 200);
    EXPECT_EQ(window_of(c)->cascadeSlot(), 1);
    EXPECT_EQ(window_of(c)->getPosition(), window_of(a)->getPosition() + juce::Point<int>(25, 25));
    // An owner that gives a position is put there and holds no place.
    stub_owner* d = stub_owner_new(200, 150, 300, 200);
    EXPECT_EQ(window_of(d)->getBounds(), juce::Rectangle<int>(200, 150, 300, 200));
    EXPECT_EQ(window_of(d)->cascadeSlot(), 127);
    for (auto* o : {a, b, c, d})
        stub_owner_free(o);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(toplevel_cascadecount(i), 0) << i;
}

TEST(WindowColour, TitledWindowsPaintOpaqueAndUntitledOnesKeepTransparency)
{
    stub_owner* o = stub_owner_new(0, 0, 200, 100, juce::Colour::fromFloatRGBA(0.2f, 0.4f, 0.8f, 0.5f));
    auto* w = window_of(o);
    auto opaque = kivtk::createComponentSnapshot(*w, {0, 0, 40, 40}, true, 1.f);
    EXPECT_EQ(opaque.getPixelAt(20, 20), juce::Colour::fromFloatRGBA(0.2f, 0.4f, 0.8f, 1.f));
    EXPECT_TRUE(w->isOpaque());

    int before = w->recreations;
    object_attr_setlong(o->wind, gensym("hastitlebar"), 0);
    object_attr_setlong(o->wind, gensym("hastitlebar"), 0);
    EXPECT_EQ(w->recreations, before + 1);  // the same state twice rebuilds once
    EXPECT_EQ(object_attr_getlong(o->wind, gensym("hastitlebar")), 0);
    auto clear = kivtk::createComponentSnapshot(*w, {0, 0, 40, 40}, true, 1.f);
    EXPECT_NEAR(clear.getPixelAt(20, 20).getFloatAlpha(), 0.5f, 0.01f);
    EXPECT_TRUE(pump_until([&] { return !w->isOpaque(); }));
    stub_owner_free(o);
}

TEST(Snapshots, SidesAreAtLeastOneTimesTheScaleTruncated)
{
    stub_owner* o = stub_owner_new(0, 0, 200, 100);
    struct Case {
        juce::Rectangle<int> area;
        float scale;
        int width, height;
    };
    const Case cases[] = {{{0, 0, 0, 0}, 2.f, 2, 2}, {{0, 0, 100, 50}, 1.5f, 150, 75},
                          {{10, 10, 3, 3}, 1.5f, 4, 4}};
    for (const auto& c : cases) {
        auto image = kivtk::createComponentSnapshot(*window_of(o), c.area, false, c.scale);
        EXPECT_EQ(image.getWidth(), c.width) << c.area.toString();
        EXPECT_EQ(image.getHeight(), c.height) << c.area.toString();
    }
    stub_owner_free(o);
}

TEST(Maximise, RestoringGivesTheBoundsBack)
{
    stub_owner* o = stub_owner_new(120, 90, 300, 200);
    object_method(o->wind, gensym("vis"));
    settle();
    auto* w = window_of(o);
    auto normal = w->getBounds();
    object_attr_setlong(o->wind, gensym("zoomed"), 1);
    EXPECT_EQ(object_attr_getlong(o->wind, gensym("zoomed")), 1);
    EXPECT_EQ(w->getBounds(), work_area());
    object_attr_setlong(o->wind, gensym("zoomed"), 1);  // asking twice does nothing
    EXPECT_EQ(w->getBounds(), work_area());
    object_attr_setlong(o->wind, gensym("zoomed"), 0);
    EXPECT_EQ(object_attr_getlong(o->wind, gensym("zoomed")), 0);
    EXPECT_EQ(w->getBounds(), normal);
    stub_owner_free(o);
}

TEST(OffDisplay, AStripBelowTheMonitorMovesUpByTheOverflowAndHalfTheHeight)
{
    stub_owner* o = stub_owner_new(100, 100, 300, 200);
    object_method(o->wind, gensym("vis"));
    settle();
    auto* w = window_of(o);
    auto area = work_area();
    auto frame = kivtk::frameOf(w->getPeer());
    int top = frame.getTop() ? frame.getTop() : 20;
    // The title strip starts 10 pixels above the bottom and ends past it.
    w->setTopLeftPosition(100, area.getBottom() + top - 10);
    int y = w->getY();
    object_method(o->wind, gensym("moveifoffdisplay"));
    EXPECT_EQ(w->getY(), y - (top - 10) - 100);
    stub_owner_free(o);
}

// A window asked to be larger than all the screens together is cut to them,
// so the toolkit can make the image it paints through: it shows, painted in
// its owner's colour. The owner's area as asked is what the window reports
// while it stands at that size; resized, it reports what it shows.
TEST(HugeWindows, AWindowLargerThanTheScreensIsCutToThemAndKeepsTheAskedArea)
{
    const struct {
        double x, y, w, h;
    } cases[] = {{0, 0, 40000, 40000}, {60, 80, 24000, 300}};
    const juce::Colour colour(0xff4060c0);
    for (const auto& c : cases) {
        const std::string label = std::to_string((int)c.w) + " x " + std::to_string((int)c.h);
        stub_owner* o = stub_owner_new(c.x, c.y, c.w, c.h, colour);
        auto* w = window_of(o);
        ASSERT_NE(w, nullptr) << label;
        auto most = juce::Desktop::getInstance().getDisplays().getTotalBounds(false);
        EXPECT_LE(w->getWidth(), most.getWidth()) << label;
        EXPECT_LE(w->getHeight(), most.getHeight()) << label;
        EXPECT_EQ(w->getAskedOwnerArea().getWidth(), (int)c.w) << label;
        EXPECT_EQ(w->getAskedOwnerArea().getHeight(), (int)c.h) << label;
        object_method(o->wind, gensym("vis"));
        ASSERT_TRUE(pump_until([&] { return window_placed(w->getPeer()); })) << label;
        settle();
        auto shown = w->getScreenBounds().getIntersection(work_area()).reduced(10);
        ASSERT_FALSE(shown.isEmpty()) << label;
        auto middle = shown.getCentre();
        EXPECT_TRUE(pump_until([&] { return screen_pixel(middle.x, middle.y) == colour; }))
            << label << ": " << screen_pixel(middle.x, middle.y).toDisplayString(true);
        juce::File pictures(KIV_WINDOW_PICTURES);
        pictures.createDirectory();
        juce::File picture = pictures.getChildFile("huge-window-" + std::to_string((int)c.w) + ".png");
        picture.deleteFile();
        {
            juce::FileOutputStream out(picture);
            ASSERT_TRUE(out.openedOk()) << label;
            juce::PNGImageFormat().writeImageToStream(screen_image(), out);
        }
        w->setSize(400, 300);
        EXPECT_EQ(w->getAskedOwnerArea(), w->getOwnerArea()) << label;
        stub_owner_free(o);
    }
}
