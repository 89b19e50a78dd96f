// view_zoom_test.cpp: a patcher zoomed by the message `zoomfactor` to its
// `thispatcher`, in real windows (Xvfb with openbox): while its window
// shows, from its load bang with the window shown at load, and from its
// load bang before it has a view; every view zooms, boxes and cords, and
// zooming back to 1 puts everything where it was. Pictures of each window
// are kept for a person to look at.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/loader.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/symbols.h"
#include "files/temp_tree.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// Two message boxes ask for zoom 2 and 1; the boxes sit around the middle
// of the 400 by 300 window, so that zooming about its centre keeps them in
// sight. The load-bang files add a `loadbang` that asks for 2. The boxes are
// one line of the default font high, as they fit themselves on painting.
std::string patcher_text(bool loadbang, bool visible)
{
    std::string boxes =
        R"({"box": {"id": "two", "kivclass": "message", "numinlets": 2, "numoutlets": 1,
            "patching_rect": [120.0, 95.0, 80.0, 18.0], "text": "zoomfactor 2"}},
           {"box": {"id": "one", "kivclass": "message", "numinlets": 2, "numoutlets": 1,
            "patching_rect": [210.0, 95.0, 80.0, 18.0], "text": "zoomfactor 1"}},
           {"box": {"id": "tp", "kivclass": "newobj", "numinlets": 1, "numoutlets": 2,
            "patching_rect": [120.0, 170.0, 80.0, 18.0], "text": "thispatcher"}})";
    std::string lines =
        R"({"patchline": {"destination": ["tp", 0], "source": ["two", 0]}},
           {"patchline": {"destination": ["tp", 0], "source": ["one", 0]}})";
    if (loadbang) {
        boxes += R"(, {"box": {"id": "lb", "kivclass": "newobj", "numinlets": 1,
            "numoutlets": 1, "patching_rect": [210.0, 135.0, 60.0, 18.0],
            "text": "loadbang"}})";
        lines += R"(, {"patchline": {"destination": ["two", 0], "source": ["lb", 0]}})";
    }
    return std::string(R"({"patcher": {"fileversion": 1, "classnamespace": "box",
        "rect": [60.0, 80.0, 400.0, 300.0], )") +
           (visible ? R"("visible": 1, )" : "") + R"("boxes": [)" + boxes + R"(], "lines": [)" +
           lines + "]}}";
}

struct ZoomWindow : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        release_stale_mouse_buttons();
        ASSERT_FALSE(tree_.root().empty());
        folder_ = posix_folder_id(tree_.root());
        ASSERT_NE(folder_, 0);
        default_ = path_getdefault();
    }
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        // A top-level load makes the file's folder the default; it goes with the folder.
        if (default_ < 0)
            path_setdefault(default_, 0);
        else
            path_setdefaultlist(nullptr);
    }

    // Loads the file and shows it as a document is opened: the load, then
    // `vis`; waits until the window manager has framed the window.
    void open(const char* name, const std::string& text)
    {
        tree_.file(name, text);
        patcher = (t_object*)fileload(name, folder_);
        ASSERT_NE(patcher, nullptr);
        object_method(patcher, S("vis"));
        view = jpatcher_get_firstview(patcher);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(pump_until([&] {
            auto* peer = canvas()->getPeer();
            return canvas()->isShowing() && peer && (bool)peer->getFrameSizeIfPresent();
        }));
    }
    PatcherComponent* canvas() { return rec(view)->canvas; }
    t_object* box(const char* id) { return jpatcher_getboxfromid(patcher, S(id)); }
    // A click's worth: the message box sends its text down its cord.
    void bang(const char* id) { object_method(jbox_get_object(box(id)), S("bang")); }

    // The window as the server shows it, kept under that name.
    void keep(const char* name)
    {
        juce::Image shot = screen_image();
        viewtest_save_picture(
            shot.getClippedImage(canvas()->getTopLevelComponent()->getScreenBounds()), name);
    }

    t_object* patcher = nullptr;
    t_object* view = nullptr;
    TempTree tree_;
    short folder_ = 0;
    short default_ = 0;
};

// Every box and cord component of the view has its canvas rectangle times
// the zoom, at the place the zoom gives it in the world.
void expect_placed_at(t_object* view, double z, const char* where)
{
    PatcherComponent* c = rec(view)->canvas;
    ASSERT_NE(c, nullptr);
    EXPECT_DOUBLE_EQ(c->getZoomFactor(), z) << where;
    std::vector<ZoomableComponent*> all(c->boxComponents().begin(), c->boxComponents().end());
    all.insert(all.end(), c->lineComponents().begin(), c->lineComponents().end());
    ASSERT_EQ(all.size(), c->boxComponents().size() + c->lineComponents().size());
    for (ZoomableComponent* zc : all) {
        double x = 0, y = 0, w = 0, h = 0;
        zc->getBoundsCanvasRelative(&x, &y, &w, &h);
        // Layers share the world's origin, the canvas point 0 at 32768.
        EXPECT_NEAR(zc->getX() - 32768, x * z, 1.0) << where;
        EXPECT_NEAR(zc->getY() - 32768, y * z, 1.0) << where;
        EXPECT_NEAR(zc->getWidth(), w * z, 1.0) << where;
        EXPECT_NEAR(zc->getHeight(), h * z, 1.0) << where;
    }
    // A cord starts on its source box and ends on its destination box, as
    // the boxes are placed now.
    for (PatchlineComponent* lc : c->lineComponents()) {
        t_object* line = lc->getObject();
        double sx = 0, sy = 0, ex = 0, ey = 0;
        jpatchline_get_startpoint(line, &sx, &sy);
        jpatchline_get_endpoint(line, &ex, &ey);
        int px = 0, py = 0;
        c->canvasToComponentPosition(c->boxLayer(), sx, sy, &px, &py);
        BoxComponent* from = c->boxComponentFromBox(jpatchline_get_box1(line));
        BoxComponent* to = c->boxComponentFromBox(jpatchline_get_box2(line));
        ASSERT_TRUE(from && to);
        EXPECT_TRUE(from->getBounds().expanded(1).contains(px, py)) << where;
        c->canvasToComponentPosition(c->boxLayer(), ex, ey, &px, &py);
        EXPECT_TRUE(to->getBounds().expanded(1).contains(px, py)) << where;
    }
}

// The screen rectangle of a canvas rectangle of the view.
juce::Rectangle<int> on_screen(t_object* view, const t_rect& r)
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    patcherview_canvas_to_screen(view, r.x, r.y, &x0, &y0);
    patcherview_canvas_to_screen(view, r.x + r.width, r.y + r.height, &x1, &y1);
    return juce::Rectangle<int>((int)x0, (int)y0, (int)(x1 - x0), (int)(y1 - y0));
}

bool ink(juce::Colour c, juce::Colour bg)
{
    auto d = [](juce::uint8 a, juce::uint8 b) { return std::abs((int)a - (int)b); };
    return d(c.getRed(), bg.getRed()) + d(c.getGreen(), bg.getGreen()) +
               d(c.getBlue(), bg.getBlue()) >
           30;
}

// The bounds of what is drawn inside an area of the screen picture.
juce::Rectangle<int> ink_bounds(const juce::Image& shot, juce::Rectangle<int> area, juce::Colour bg)
{
    int l = area.getRight(), t = area.getBottom(), r = area.getX(), b = area.getY();
    area = area.getIntersection(shot.getBounds());
    for (int y = area.getY(); y < area.getBottom(); y++)
        for (int x = area.getX(); x < area.getRight(); x++)
            if (ink(shot.getPixelAt(x, y), bg)) {
                l = std::min(l, x);
                r = std::max(r, x + 1);
                t = std::min(t, y);
                b = std::max(b, y + 1);
            }
    return r > l && b > t ? juce::Rectangle<int>(l, t, r - l, b - t) : juce::Rectangle<int>();
}

struct Painted {
    juce::Rectangle<int> frame;  // what the "zoomfactor 2" box draws
    int cord = 0;                // the width its cord down to thispatcher draws
};

// What the screen shows of the "zoomfactor 2" box and its cord.
Painted painted(const juce::Image& shot, t_object* view, t_object* patcher)
{
    PatcherComponent* c = rec(view)->canvas;
    juce::Rectangle<int> canvas = c->getScreenBounds();
    juce::Colour bg = shot.getPixelAt(canvas.getX() + 4, canvas.getY() + 4);
    t_object* two = jpatcher_getboxfromid(patcher, S("two"));
    t_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(two, &r);
    // The frame is drawn inside the box's rectangle; the cords reach into
    // the margin around it.
    Painted p;
    p.frame = ink_bounds(shot, on_screen(view, r).expanded(1), bg);
    // Across the cord, halfway down, on the row of its middle.
    for (t_object* l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l)) {
        if (jpatchline_get_box1(l) != two)
            continue;
        double sx = 0, sy = 0, ex = 0, ey = 0;
        jpatchline_get_startpoint(l, &sx, &sy);
        jpatchline_get_endpoint(l, &ex, &ey);
        double mx = 0, my = 0;
        patcherview_canvas_to_screen(view, (sx + ex) / 2, (sy + ey) / 2, &mx, &my);
        juce::Rectangle<int> across((int)mx - 12, (int)my, 25, 1);
        p.cord = ink_bounds(shot, across, bg).getWidth();
    }
    return p;
}

// The box draws its frame at its rectangle times the zoom, and its cord is
// a line a few pixels wide: the screen shows the whole window, not one part
// painted and another still waiting (which reads as ink across the probe).
bool frame_at_zoom(const Painted& p, t_object* patcher, double z)
{
    t_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(jpatcher_getboxfromid(patcher, S("two")), &r);
    return std::abs(p.frame.getWidth() - r.width * z) <= 3 &&
           std::abs(p.frame.getHeight() - r.height * z) <= 3 && p.cord > 0 && p.cord <= 6 * z;
}

TEST_F(ZoomWindow, ZoomsWhileShownAndBackToOne)
{
    ASSERT_NO_FATAL_FAILURE(open("shown.kivpat", patcher_text(false, false)));
    // A second view, without a window, zooms with it.
    t_atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, S(""));
    auto* other = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 2, a);
    ASSERT_NE(other, nullptr);

    Painted unzoomed;
    ASSERT_TRUE(pump_until([&] {
        unzoomed = painted(screen_image(), view, patcher);
        return frame_at_zoom(unzoomed, patcher, 1);
    }));
    ASSERT_GT(unzoomed.cord, 0);
    keep("zoom-shown-1.png");

    // Painted once, the boxes have fitted their text.
    expect_placed_at(view, 1, "before");
    std::vector<juce::Rectangle<int>> before;
    for (BoxComponent* bc : canvas()->boxComponents())
        before.push_back(bc->getBounds());
    juce::Point<int> position = canvas()->getViewPositionTarget();

    bang("two");
    expect_placed_at(view, 2, "zoomed");
    expect_placed_at(other, 2, "the other view");
    Painted zoomed;
    bool shows = pump_until(
        [&] {
            zoomed = painted(screen_image(), view, patcher);
            return frame_at_zoom(zoomed, patcher, 2);
        },
        5000);
    keep("zoom-shown-2.png");
    EXPECT_TRUE(shows) << zoomed.frame.toString();
    EXPECT_GE(zoomed.cord, 2 * unzoomed.cord - 1) << unzoomed.cord << " then " << zoomed.cord;

    bang("one");
    expect_placed_at(view, 1, "restored");
    expect_placed_at(other, 1, "the other view restored");
    std::vector<juce::Rectangle<int>> after;
    for (BoxComponent* bc : canvas()->boxComponents())
        after.push_back(bc->getBounds());
    EXPECT_EQ(after, before);
    EXPECT_EQ(canvas()->getViewPositionTarget(), position);
    Painted restored;
    EXPECT_TRUE(pump_until(
        [&] {
            restored = painted(screen_image(), view, patcher);
            return restored.frame == unzoomed.frame && restored.cord == unzoomed.cord;
        },
        5000))
        << restored.frame.toString();
    keep("zoom-shown-restored.png");
    object_free(other);
}

// Zoomed by the load bang: with the window made at load ("visible" 1), and
// before any view, for the first view to come.
TEST_F(ZoomWindow, ZoomsFromTheLoadBang)
{
    struct Case {
        const char* file;
        bool visible;
        const char* picture;
    };
    for (const Case& k : {Case{"visible.kivpat", true, "zoom-loadbang-visible.png"},
                          Case{"noview.kivpat", false, "zoom-loadbang-firstview.png"}}) {
        SCOPED_TRACE(k.file);
        ASSERT_NO_FATAL_FAILURE(open(k.file, patcher_text(true, k.visible)));
        // Shown once, in one window.
        EXPECT_EQ(object_attr_getlong(patcher, S("numviews")), 1);
        EXPECT_EQ(object_attr_getlong(patcher, S("numwindowviews")), 1);
        expect_placed_at(view, 2, k.file);
        Painted zoomed;
        bool shows = pump_until(
            [&] {
                zoomed = painted(screen_image(), view, patcher);
                return frame_at_zoom(zoomed, patcher, 2);
            },
            5000);
        keep(k.picture);
        EXPECT_TRUE(shows) << zoomed.frame.toString();
        bang("one");
        expect_placed_at(view, 1, "restored");
        object_free(patcher);
        patcher = nullptr;
    }
}

// A view made after the last one went opens at the factor last asked for.
TEST(ZoomViews, AViewOpensAtTheFactorLastAskedFor)
{
    ViewPatcher p;
    p.box("a", 20, 20, 100, 60, juce::Colours::red);
    object_attr_setfloat(p.obj, S("zoomfactor"), 2);
    t_object* v = p.view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(rec(v)->canvas->getZoomFactor(), 2);
    // Made at the zoom, it starts at the canvas origin.
    EXPECT_EQ(rec(v)->canvas->getViewPositionTarget(), juce::Point<int>(0, 0));
    expect_placed_at(v, 2, "first view");
    object_attr_setfloat(p.obj, S("zoomfactor"), 1);
    object_free(v);
    v = p.view();
    expect_placed_at(v, 1, "after zooming back");
    object_free(v);
}

}  // namespace
