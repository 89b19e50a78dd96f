// canvas_mouse_test.cpp: clicks, drags, moves and the wheel in a real
// window, fed through the window's peer as the X events would be: which
// reach a box's object, with which point and modifiers, and which the
// canvas keeps for editing.

#include <gtest/gtest.h>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/eventcontext.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/patchline_internal.h"
#include "params/params_internal.h"
#include "patcher/box_internal.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Each test puts boxes of a recording class into a patcher, opens a view on it and sends input.
// The class's methods write one line per message into a shared log, which the tests filter and
// compare with expected strings. What a box answers when the canvas asks it something is held in
// fields that a test sets beforehand. The log and the class registration last for the whole
// process, so the fixture clears the first and does the second only once. Mouse and wheel input
// goes in through the window, while the key and file tests call the box component directly.
t_symbol* S(const char* s) { return gensym(s); }

// What the mouse boxes heard: "id message x y modifiers".
std::vector<std::string>& heard()
{
    static std::vector<std::string> log;
    return log;
}

// The `t_jbox` has to stay the first member, because the code casts freely between `t_mousebox*`,
// `t_jbox*` and `t_object*`. The four longs are what the query methods below return; tests that
// never set them count on the answer being 0.
struct t_mousebox {
    t_jbox b;
    long contextanswer;
    long wantsunlocked;
    long catchanswer;
    long keyanswer;
};

// One decimal is enough to write the expected strings exactly: the point 10, 5 with modifiers 18
// on box m gives `m mousedown 10.0 5.0 18`. A box without an id logs as `?`, but the methods that
// build their own string read the id directly and need one.
void note(t_mousebox* x, const char* what, t_pt pt, long mods)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s %s %.1f %.1f %ld", x->b.id ? x->b.id->name : "?", what,
                  pt.x, pt.y, mods);
    heard().push_back(buf);
}

// Gets the box that subscribed in its mousedown. Its line comes after the mouseup line in the log,
// which is how the tests see that a gesture lasts until the release has been delivered.
void gesture_ended(void* x)
{
    heard().push_back(std::string(((t_mousebox*)x)->b.id->name) + " gesture ended");
}

// A failed allocation returns null before anything is attached. The one inlet and one outlet let
// boxes be joined by a cord and give the outlet test something to hover over.
void* mousebox_new(t_symbol* s, long argc, t_atom* argv)
{
    auto* x = (t_mousebox*)viewtest_boxalloc(s, 0, argc, argv);
    if (!x)
        return nullptr;
    inlet_new(x, nullptr);
    outlet_new(x, nullptr);
    jbox_ready(&x->b);
    return x;
}

// The added fields are plain numbers, so only the box part has anything to release.
void mousebox_free(t_mousebox* x) { jbox_free(&x->b); }
void mousebox_paint(t_mousebox*, t_object*) {}

// `#name` turns the macro's argument into the logged word, so the method name and its log line
// cannot drift apart: `MOUSE_METHOD(mousemove)` defines `mousebox_mousemove`, which logs
// `mousemove`.
#define MOUSE_METHOD(name)                                                                     \
    void mousebox_##name(t_mousebox* x, t_object*, t_pt pt, long mods) { note(x, #name, pt, mods); }
MOUSE_METHOD(mousedrag)
MOUSE_METHOD(mousedragdelta)
MOUSE_METHOD(mousemove)
MOUSE_METHOD(mouseenter)
MOUSE_METHOD(mouseleave)
MOUSE_METHOD(mousedoubleclick)

void mousebox_mousedown(t_mousebox* x, t_object*, t_pt pt, long mods)
{
    note(x, "mousedown", pt, mods);
    // Inside the gesture a subscriber is taken; it runs when the gesture ends.
    if (usergesture_add_navo_undo_subscriber(gesture_ended, x))
        heard().push_back(std::string(x->b.id->name) + " in gesture");
}

void mousebox_mouseup(t_mousebox* x, t_object*, t_pt pt, long mods) { note(x, "mouseup", pt, mods); }

// The answer decides the rest of a right click: 1 ends it here, while 0 lets the ordinary
// mousedown and mouseup follow.
long mousebox_boxcontextmenu(t_mousebox* x, t_object*, t_pt pt, long mods)
{
    note(x, "boxcontextmenu", pt, mods);
    return x->contextanswer;
}

// Logs nothing, so the expected lists need not count how often the canvas asks. The effect shows
// in whether a mousedown then arrives.
long mousebox_wantsunlockedinteraction(t_mousebox* x, t_object*, t_pt pt, long mods)
{
    return x->wantsunlocked;
}

void mousebox_mousewheel(t_mousebox* x, t_object*, t_pt pt, long mods, double, double)
{
    note(x, "mousewheel", pt, mods);
}

// Logs every time it is asked, whatever it answers, so the drop test can count the questions.
long mousebox_cancatchels(t_mousebox* x, t_object*, long n, t_atom*)
{
    heard().push_back(std::string(x->b.id->name) + " cancatchels " + std::to_string(n));
    return x->catchanswer;
}

// Only the first path is logged, read as a symbol, so the list must hold at least one atom. The
// count in front shows how many came.
void mousebox_catchels(t_mousebox* x, t_object*, long n, t_atom* av, long px, long py)
{
    heard().push_back(std::string(x->b.id->name) + " catchels " + std::to_string(n) + " " +
                      atom_getsym(av)->name + " " + std::to_string(px) + " " + std::to_string(py));
}

void mousebox_filedragexit(t_mousebox* x) { heard().push_back(std::string(x->b.id->name) + " filedragexit"); }

long mousebox_key(t_mousebox* x, t_object*, long code, long mods, long character)
{
    heard().push_back(std::string(x->b.id->name) + " key " + std::to_string(code));
    return x->keyanswer;
}

long mousebox_keyup(t_mousebox* x, t_object*, long code, long, long)
{
    heard().push_back(std::string(x->b.id->name) + " keyup " + std::to_string(code));
    return 0;
}

void mousebox_screenrect(t_mousebox* x, t_object*)
{
    heard().push_back(std::string(x->b.id->name) + " boxscreenrectchanged");
}

void mousebox_visibility(t_mousebox* x, t_object*, long visible)
{
    heard().push_back(std::string(x->b.id->name) + " boxvisibilitychanged " +
                      std::to_string(visible));
}

// The two classes differ only in having a `mousewheel` method or not, which is what decides
// between the box and the scrolling canvas. `A_CANT` methods receive raw C arguments with no type
// check, so each function's signature must match what its caller passes.
void register_class(const char* name, bool wheel)
{
    t_class* c = class_new(name, (method)mousebox_new, (method)mousebox_free,
                           (long)sizeof(t_mousebox), nullptr, A_GIMME, 0);
    jbox_initclass(c, 0);
    class_addmethod(c, (method)mousebox_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)mousebox_mousedown, "mousedown", A_CANT, 0);
    class_addmethod(c, (method)mousebox_mousedrag, "mousedrag", A_CANT, 0);
    class_addmethod(c, (method)mousebox_mousedragdelta, "mousedragdelta", A_CANT, 0);
    class_addmethod(c, (method)mousebox_mouseup, "mouseup", A_CANT, 0);
    class_addmethod(c, (method)mousebox_mousemove, "mousemove", A_CANT, 0);
    class_addmethod(c, (method)mousebox_mouseenter, "mouseenter", A_CANT, 0);
    class_addmethod(c, (method)mousebox_mouseleave, "mouseleave", A_CANT, 0);
    class_addmethod(c, (method)mousebox_mousedoubleclick, "mousedoubleclick", A_CANT, 0);
    class_addmethod(c, (method)mousebox_boxcontextmenu, "boxcontextmenu", A_CANT, 0);
    class_addmethod(c, (method)mousebox_wantsunlockedinteraction, "wantsunlockedinteraction",
                    A_CANT, 0);
    if (wheel)
        class_addmethod(c, (method)mousebox_mousewheel, "mousewheel", A_CANT, 0);
    class_addmethod(c, (method)mousebox_cancatchels, "cancatchels", A_CANT, 0);
    class_addmethod(c, (method)mousebox_catchels, "catchels", A_CANT, 0);
    class_addmethod(c, (method)mousebox_filedragexit, "filedragexit", A_CANT, 0);
    class_addmethod(c, (method)mousebox_key, "key", A_CANT, 0);
    class_addmethod(c, (method)mousebox_keyup, "keyup", A_CANT, 0);
    class_addmethod(c, (method)mousebox_screenrect, "boxscreenrectchanged", A_CANT, 0);
    class_addmethod(c, (method)mousebox_visibility, "boxvisibilitychanged", A_CANT, 0);
    class_register(S("box"), c);
}

// The fixture's `SetUp` runs before every test, but a class is registered for the whole process.
// The flag lets the first test alone do the work.
void setup_classes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    viewtest_setup();
    register_class("mousebox", false);
    register_class("wheelbox", true);
}

// The cast on return holds only for classes made by `register_class`, whose instances have the
// size of `t_mousebox`. Pass no other class name here.
t_mousebox* add_box(t_object* patcher, const char* cls, const char* id, double x, double y,
                    double w, double h)
{
    t_dictionary* d = viewtest_boxdict(cls, id, x, y, w, h);
    dictionary_appendlong(d, S("orderfront"), 1);
    return (t_mousebox*)viewtest_makebox(patcher, d);
}

// Records the listener events it hears, by name.
struct RecordingListener : PatcherComponentListener {
    std::vector<std::string> events;
    void mouseEnterOutletArea(PatcherComponent*) override { events.push_back("enterOutlet"); }
    void mouseExitOutletArea(PatcherComponent*) override { events.push_back("exitOutlet"); }
    void mouseEnterLine(PatcherComponent*) override { events.push_back("enterLine"); }
    void mouseExitLine(PatcherComponent*) override { events.push_back("exitLine"); }
    void mouseEnterBox(PatcherComponent*) override { events.push_back("enterBox"); }
};

struct CanvasMouse : ShownViewTest {
    void SetUp() override
    {
        setup_classes();
        // The log and JUCE's current modifiers are both global. Without this reset, lines or held
        // keys left by one test would show up in the next.
        heard().clear();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    }
    // A window of 400 by 300 showing the patcher.
    void open(bool unlocked = false) { openView(unlocked); }
    void click(juce::Point<float> pos, juce::ModifierKeys keys = {},
               int button = juce::ModifierKeys::leftButtonModifier)
    {
        // The first event has no button, so the mouse arrives at the point before it is pressed
        // there. The keys are held through all three events.
        mouse(pos, keys, 0);
        mouse(pos, keys, button);
        mouse(pos, keys, 0);
        time += 1000;  // never a double click
    }
    // What a click gave, without the hover and screen messages around it.
    static std::vector<std::string> clicks()
    {
        std::vector<std::string> v;
        // A kind may stand anywhere in the line, so both `m in gesture` and `m gesture ended` are
        // kept. The `break` keeps a line that matches two kinds from being added twice.
        for (auto& s : heard())
            for (const char* kind : {"mousedown", "mouseup", "gesture", "boxcontextmenu", "hosted"})
                if (s.find(kind) != std::string::npos) {
                    v.push_back(s);
                    break;
                }
        return v;
    }
    std::vector<std::string> heard_of(const char* id, const char* what)
    {
        std::vector<std::string> v;
        // This is a prefix match, not a match of whole words. `mousedrag` also finds
        // `mousedragdelta`, `key` also finds `keyup`, and `mouse` finds every mouse message of the
        // box, hover included. Several tests rely on this to show that nothing else was sent.
        std::string prefix = std::string(id) + " " + what;
        for (auto& s : heard())
            if (s.compare(0, prefix.size(), prefix) == 0)
                v.push_back(s);
        return v;
    }
};

TEST_F(CanvasMouse, AShiftClickReachesTheObjectInCanvasUnitsFromItsCorner)
{
    add_box(p.obj, "mousebox", "m", 50, 50, 100, 60);
    open();
    for (double zoom : {1.0, 2.0}) {
        heard().clear();
        object_attr_setfloat(view, S("zoomfactor"), zoom);
        t_pt origin{0, 0};
        object_method(view, S("scrollto"), &origin, (void*)0);
        // 10, 5 canvas units into the box: 10, 5 pixels at zoom 1, 20, 10 at 2.
        click(at(60, 55), juce::ModifierKeys::shiftModifier);
        // The left button alone reports 16 in the drag test below, and shift adds 2, which makes
        // 18. The mouseup carries the same 18 although its own event has no button down. The point
        // is the same at both zooms because it is in canvas units.
        EXPECT_EQ(clicks(), (std::vector<std::string>{"m mousedown 10.0 5.0 18", "m in gesture",
                                                      "m mouseup 10.0 5.0 18", "m gesture ended"}))
            << "zoom " << zoom;
        // The field is 1 while a press on a box is under way, even in a locked view, and must be
        // back at 0 after the release.
        EXPECT_EQ(rec(view)->unlockedinteraction, 0);
    }
}

// What is under the mouse: the box, else the patcher of the canvas, and the
// host device the patcher carries for either.
TEST_F(CanvasMouse, UnderTheMouseIsTheBoxElseThePatcherWithItsDevice)
{
    t_mousebox* m = add_box(p.obj, "mousebox", "m", 50, 50, 100, 60);
    open();
    t_object* box = (t_object*)m;
    mouse(at(60, 55), {}, 0);
    EXPECT_EQ(jmouse_getobject(), box);
    EXPECT_EQ(object_parameter_deviceundermouse(), nullptr) << "no device in this patcher";
    mouse(at(300, 250), {}, 0);
    EXPECT_EQ(jmouse_getobject(), p.obj);

    t_object* device = (t_object*)object_new(gensym("nobox"), gensym("linklist"));
    ASSERT_NE(device, nullptr);
    // Held as a reference, as a host binds its device: the patcher does not own it.
    object_obex_storeflags(p.obj, gensym("##plugdevice##"), device, OBJ_FLAG_REF);
    EXPECT_EQ(object_parameter_deviceundermouse(), device);
    mouse(at(60, 55), {}, 0);
    EXPECT_EQ(object_parameter_deviceundermouse(), device);
    // The patcher holds only a reference, so the entry is taken out before the device is freed. In
    // the other order the patcher would keep a pointer to freed memory.
    object_obex_chuck(p.obj, gensym("##plugdevice##"));
    object_free(device);
}

TEST_F(CanvasMouse, AContextClickAsksForTheBoxMenuFirst)
{
    t_mousebox* m = add_box(p.obj, "mousebox", "m", 50, 50, 100, 60);
    open();
    struct Case {
        long answer;
        std::vector<std::string> expected;
    } cases[] = {
        {1, {"m boxcontextmenu 10.0 5.0 160"}},
        {0, {"m boxcontextmenu 10.0 5.0 160", "m mousedown 10.0 5.0 160", "m in gesture",
             "m mouseup 10.0 5.0 160", "m gesture ended"}},
    };
    for (const Case& c : cases) {
        heard().clear();
        // One box serves both rounds, so its answer is set anew before each click.
        m->contextanswer = c.answer;
        click(at(60, 55), {}, juce::ModifierKeys::rightButtonModifier);
        EXPECT_EQ(clicks(), c.expected) << "answer " << c.answer;
        EXPECT_EQ(rec(view)->unlockedinteraction, 0);
    }
}

TEST_F(CanvasMouse, ABoxThatIgnoresClicksHearsNothing)
{
    t_mousebox* m = add_box(p.obj, "mousebox", "m", 50, 50, 100, 60);
    object_attr_setlong(m, S("ignoreclick"), 1);
    open();
    click(at(60, 55));
    // The prefix `mouse` covers enter, move and leave as well, so the box is shown to miss the
    // hover too and not just the press.
    EXPECT_TRUE(heard_of("m", "mouse").empty());
    EXPECT_EQ(rec(view)->unlockedinteraction, 0);
}

TEST_F(CanvasMouse, TheWheelOverABoxWithoutItsOwnHandlingScrollsTheCanvas)
{
    add_box(p.obj, "mousebox", "m", 50, 50, 100, 60);
    add_box(p.obj, "wheelbox", "w", 200, 50, 100, 60);
    // This box lies far below the 300 high window and gives the canvas something to scroll
    // towards. Without it the view position could stay 0 even when the wheel reached the canvas.
    add_box(p.obj, "mousebox", "far", 50, 1500, 40, 40);
    open();
    juce::MouseWheelDetails wheel{0.0f, -0.5f, false, false, false};
    peer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, at(210, 55),
                             time += 50, wheel);
    // The class with its own wheel method uses the event up, so the view must still be at the top.
    EXPECT_EQ(heard_of("w", "mousewheel").size(), 1u);
    EXPECT_EQ(canvas()->getViewport()->getViewPositionY(), 0);
    peer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, at(60, 55),
                             time += 50, wheel);
    EXPECT_GT(canvas()->getViewport()->getViewPositionY(), 0);
    EXPECT_TRUE(heard_of("m", "mousewheel").empty());
}

TEST_F(CanvasMouse, DragDeltasWarpToTheMonitorsCentreWithoutADeltaForTheWarp)
{
    t_mousebox* m = add_box(p.obj, "mousebox", "m", 50, 50, 100, 60);
    // Makes the box hear its drags as distances moved instead of positions.
    m->b.mousedragdelta = 1;
    open();
    auto down = at(60, 55);
    auto screen = [&](juce::Point<float> local) {
        return peer()->getComponent().localPointToGlobal(local.toInt());
    };
    auto local = [&](juce::Point<int> s) {
        return peer()->getComponent().getLocalPoint(nullptr, s).toFloat();
    };
    juce::Point<int> start = screen(down);
    auto area = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(start)->totalArea;
    // The monitor's area is taken in by 10 pixels on every side and then halved. For an area of
    // 1920 by 1080 at 0, 0 this gives 10 + 1900 / 2 = 960 and 10 + 1060 / 2 = 540. The arithmetic
    // is in whole pixels and must agree with the point the view warps to, or the move below would
    // count as a drag.
    juce::Point<int> centre(area.getX() + 10 + (area.getWidth() - 20) / 2,
                            area.getY() + 10 + (area.getHeight() - 20) / 2);
    // Two pixels in from the left lies within the 10 pixel margin left out above. The height is
    // that of the press, so the first delta has no vertical part.
    juce::Point<int> edge(area.getX() + 2, start.y);
    const int left = juce::ModifierKeys::leftButtonModifier;
    mouse(down, {}, 0);
    mouse(down, {}, left);
    mouse(local(edge), {}, left);
    // The warp comes back as a move to the centre: no delta for it.
    mouse(local(centre), {}, left);
    mouse(local(centre + juce::Point<int>(5, 3)), {}, left);
    mouse(local(centre + juce::Point<int>(5, 3)), {}, 0);
    char first[80];
    // The distance depends on where the window stands, so it is worked out here. A press at screen
    // x 500 on a monitor starting at 0 gives 2 - 500 = -498.0.
    std::snprintf(first, sizeof first, "m mousedragdelta %.1f 0.0 16", (double)(edge.x - start.x));
    // The prefix also finds plain `mousedrag` lines, so this equality shows that none was sent
    // beside the deltas. The second delta is counted from the centre, not from the edge where the
    // mouse was before the warp.
    EXPECT_EQ(heard_of("m", "mousedrag"),
              (std::vector<std::string>{first, "m mousedragdelta 5.0 3.0 16"}));
    // The release reports the point of the press, 10, 5, and not the place the pointer had been
    // warped to.
    EXPECT_EQ(heard_of("m", "mouseup"), (std::vector<std::string>{"m mouseup 10.0 5.0 16"}));
}

TEST_F(CanvasMouse, UnlockedAPlainClickEditsAndACommandClickReachesTheObject)
{
    add_box(p.obj, "mousebox", "m", 50, 50, 100, 60);
    open(true);
    click(at(60, 55));
    EXPECT_TRUE(heard_of("m", "mousedown").empty());
    BoxComponent* bc = canvas()->boxComponentFromBox(p.byid("m"));
    EXPECT_TRUE(bc->isSelected());
    click(at(60, 55), juce::ModifierKeys::ctrlModifier);
    // JUCE's command modifier is ctrl outside Apple's systems. It adds 1 to the left button's 16,
    // giving 17.
    EXPECT_EQ(heard_of("m", "mousedown"), (std::vector<std::string>{"m mousedown 10.0 5.0 17"}));
    EXPECT_EQ(rec(view)->unlockedinteraction, 0);
}

TEST_F(CanvasMouse, ABoxWantingTheMouseUnlockedBecomesTheUseBoxUntilACanvasClick)
{
    t_mousebox* m = add_box(p.obj, "mousebox", "m", 50, 50, 100, 60);
    m->wantsunlocked = 1;
    open(true);
    click(at(60, 55));
    BoxComponent* bc = canvas()->boxComponentFromBox(p.byid("m"));
    EXPECT_EQ(canvas()->getCurrentUseBox(), bc);
    EXPECT_EQ(heard_of("m", "mousedown").size(), 1u);
    // The box covers 50 to 150 by 50 to 110, so this point is bare canvas.
    click(at(300, 250));
    EXPECT_EQ(canvas()->getCurrentUseBox(), nullptr);
}

TEST_F(CanvasMouse, LeavingAnOutletForACordEndsTheOutletFirst)
{
    add_box(p.obj, "mousebox", "a", 50, 50, 60, 30);
    add_box(p.obj, "mousebox", "b", 250, 200, 60, 30);
    p.cord("a", "b");
    open(true);
    RecordingListener listener;
    canvas()->addPatcherComponentListener(&listener);
    // A point over the outlet, as the box's own hit test finds it.
    t_pt outlet{-1, -1};
    // Box a ends at y 80, so the search starts at its bottom edge and works upwards, trying pixel
    // centres: 50.5, 79.5 first. Both loops stop as soon as `outlet.x` is no longer negative,
    // which keeps the first hit on part 3.
    for (double y = 80; y >= 70 && outlet.x < 0; y -= 1)
        for (double x = 50; x <= 70 && outlet.x < 0; x += 1) {
            long part = 0, index = 0;
            jbox_hittest((t_jbox*)p.byid("a"), view, t_pt{x + 0.5, y - 0.5}, &part, &index);
            if (part == 3)
                outlet = t_pt{x + 0.5, y - 0.5};
        }
    ASSERT_GE(outlet.x, 0);
    mouse(at(outlet.x, outlet.y), {}, 0);
    ASSERT_FALSE(listener.events.empty());
    // Only the last event is compared, because others such as `enterBox` may come before it.
    EXPECT_EQ(listener.events.back(), "enterOutlet");
    listener.events.clear();
    // Along the cord, well away from both boxes.
    t_rect r{0, 0, 0, 0};
    jpatchline_getbounds((t_jpatchline*)canvas()->lineComponents()[0]->getObject(), &r);
    mouse(at(r.x + r.width / 2, r.y + r.height / 2), {}, 0);
    // Gives the event's index, or the length of the list when it is missing. That is why
    // `enterLine` is checked against the length first; a missing `exitOutlet` would then also
    // fail, since its index could not be the smaller one.
    auto first = [&](const char* e) {
        return std::find(listener.events.begin(), listener.events.end(), e) -
               listener.events.begin();
    };
    ASSERT_LT(first("enterLine"), (long)listener.events.size());
    EXPECT_LT(first("exitOutlet"), first("enterLine"));
    // The listener is local to this test while the canvas lives on in the fixture, so it must be
    // removed before it goes out of scope.
    canvas()->removePatcherComponentListener(&listener);
}

TEST_F(CanvasMouse, TheOpenRectangleNeverShrinksBelowFiveByFive)
{
    t_atom r[4];
    atom_setfloat(r, 0);
    atom_setfloat(r + 1, 0);
    atom_setfloat(r + 2, 200);
    atom_setfloat(r + 3, 150);
    object_attr_setvalueof(p.obj, S("openrect"), 4, r);
    open(true);
    const int left = juce::ModifierKeys::leftButtonModifier;
    // The rectangle is 200 wide and starts at 0, so x 200 is its right edge. Dragging to 100 makes
    // it 100 wide; dragging on to 1 would make it 1 wide, but it stops at 5. The height stays 150
    // because only the right edge is held.
    mouse(at(200, 60), {}, 0);
    mouse(at(200, 60), {}, left);
    mouse(at(100, 60), {}, left);
    double open_rect[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(p.obj, S("openrect"), 4, open_rect);
    EXPECT_DOUBLE_EQ(open_rect[2], 100);
    mouse(at(1, 60), {}, left);
    object_attr_getdouble_array(p.obj, S("openrect"), 4, open_rect);
    EXPECT_DOUBLE_EQ(open_rect[2], 5);
    EXPECT_DOUBLE_EQ(open_rect[3], 150);
    mouse(at(1, 60), {}, 0);
}

TEST_F(CanvasMouse, ADragOnEmptyCanvasDrawsARubberBandUntilRelease)
{
    add_box(p.obj, "mousebox", "m", 150, 100, 60, 30);
    open(true);
    const int left = juce::ModifierKeys::leftButtonModifier;
    mouse(at(20, 20), {}, 0);
    mouse(at(20, 20), {}, left);
    mouse(at(180, 140), {}, left);
    ASSERT_TRUE(canvas()->gesture().rubberBand);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The band is kept in pixels of the world component, so both canvas corners are converted
    // before comparing.
    canvas()->canvasToComponentPosition(canvas()->getWorld(), 20, 20, &x0, &y0);
    canvas()->canvasToComponentPosition(canvas()->getWorld(), 180, 140, &x1, &y1);
    EXPECT_EQ(canvas()->gesture().band, juce::Rectangle<int>(x0, y0, x1 - x0, y1 - y0));
    juce::Image during = render(view);
    juce::File pictures(KIV_WINDOW_PICTURES);
    pictures.createDirectory();
    juce::File file = pictures.getChildFile("canvas-rubber-band.png");
    // `FileOutputStream` goes on at the end of a file that exists, which would leave the old
    // picture in front of the new one.
    file.deleteFile();
    {
        // The braces close the stream as soon as the picture is written. If the file cannot be
        // opened the picture is skipped, and the checks below still work from the image in memory.
        juce::FileOutputStream out(file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream(during, out);
    }
    // The band's black outline and its inside, both under the selection colour.
    juce::Colour edge = during.getPixelAt(20, 80), inside = during.getPixelAt(60, 60);
    EXPECT_LT(edge.getBrightness(), inside.getBrightness());
    EXPECT_NE(inside, during.getPixelAt(300, 250));
    mouse(at(180, 140), {}, 0);
    EXPECT_FALSE(canvas()->gesture().rubberBand);
    // The band must be gone from the drawing too, not just from the gesture's state.
    EXPECT_NE(render(view).getPixelAt(60, 60), during.getPixelAt(60, 60));
}

// A hosted component that notes the clicks it takes.
struct HostedComponent : juce::Component {
    void mouseDown(const juce::MouseEvent&) override { heard().push_back("hosted down"); }
    void mouseUp(const juce::MouseEvent&) override { heard().push_back("hosted up"); }
};

TEST_F(CanvasMouse, AHostedComponentTakesTheUnlockedClickUnlessCommandShift)
{
    t_mousebox* m = add_box(p.obj, "mousebox", "m", 50, 50, 100, 60);
    m->wantsunlocked = 1;
    open(true);
    auto* hosted = new HostedComponent();
    object_method(view, S("setcontainedcomponent"), p.byid("m"), hosted);
    BoxComponent* bc = canvas()->boxComponentFromBox(p.byid("m"));
    // A new component has no size and would be hit by no click, so it is made to fill its box.
    hosted->setBounds(bc->getLocalBounds());
    click(at(60, 55));
    // `clicks` would also list a mousedown of m, so this shows that the box's object heard nothing
    // of the click.
    EXPECT_EQ(clicks(), (std::vector<std::string>{"hosted down", "hosted up"}));
    EXPECT_EQ(bc->getCapturedChild(), nullptr);
    EXPECT_EQ(rec(view)->unlockedinteraction, 0);
    heard().clear();
    click(at(60, 55), juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    // The left button's 16 with 1 for ctrl and 2 for shift gives 19.
    EXPECT_EQ(heard_of("m", "mousedown"), (std::vector<std::string>{"m mousedown 10.0 5.0 19"}));
    EXPECT_TRUE(heard_of("hosted", "down").empty());
}

TEST_F(CanvasMouse, KeysAreAnsweredOnceByAKeyUp)
{
    add_box(p.obj, "mousebox", "m", 50, 50, 100, 60);
    open();
    BoxComponent* bc = canvas()->boxComponentFromBox(p.byid("m"));
    juce::KeyPress a('a');
    bc->keyPressed(a);
    bc->keyPressed(a);
    // No real key is held in the test, so this change of state counts as the release of the key
    // the box has noted.
    bc->keyStateChanged(false);
    EXPECT_EQ(heard_of("m", "key"),
              (std::vector<std::string>{"m key 97", "m key 97", "m keyup 97"}));
    heard().clear();
    // The first release cleared what was noted, so another change of state has nothing left to
    // report.
    bc->keyStateChanged(false);
    EXPECT_TRUE(heard_of("m", "keyup").empty());
}

TEST_F(CanvasMouse, FilesDropOnlyOnABoxThatWantsThem)
{
    t_mousebox* m = add_box(p.obj, "mousebox", "m", 50, 50, 100, 60);
    open();
    BoxComponent* bc = canvas()->boxComponentFromBox(p.byid("m"));
    juce::StringArray files{"/tmp/one.txt", "/tmp/two.txt"};
    EXPECT_FALSE(bc->isInterestedInFileDrag({}));
    EXPECT_FALSE(bc->isInterestedInFileDrag(files));
    m->catchanswer = 1;
    EXPECT_TRUE(bc->isInterestedInFileDrag(files));
    bc->filesDropped(files, 7, 9);
    // The prefix `c` finds both `cancatchels` and `catchels`. The empty list was refused without
    // asking the object, each list of two files asked it once, and the drop delivered them without
    // asking again.
    EXPECT_EQ(heard_of("m", "c"),
              (std::vector<std::string>{"m cancatchels 2", "m cancatchels 2",
                                        "m catchels 2 /tmp/one.txt 7 9"}));
    // A drop ends the drag as well, so the object hears one `filedragexit` and the highlight is
    // off.
    EXPECT_EQ(heard_of("m", "filedragexit").size(), 1u);
    EXPECT_FALSE(bc->fileDropHighlight);
}

TEST_F(CanvasMouse, ABoxHearsOfItsMovesAndVisibilityOnScreen)
{
    add_box(p.obj, "mousebox", "m", 50, 50, 100, 60);
    open(true);
    // Opening the view may already have logged screen messages, so only those of the move below
    // should count.
    heard().clear();
    t_rect r{80, 60, 100, 60};
    jbox_set_patching_rect(p.byid("m"), &r);
    EXPECT_FALSE(heard_of("m", "boxscreenrectchanged").empty());
    // Turning presentation on takes this box off the screen, and the object is told so exactly
    // once, with 0.
    object_attr_setlong(view, S("presentation"), 1);
    EXPECT_EQ(heard_of("m", "boxvisibilitychanged"),
              (std::vector<std::string>{"m boxvisibilitychanged 0"}));
}

TEST_F(CanvasMouse, FreeingTheBoxOfAGestureEndsTheGesture)
{
    t_mousebox* m = add_box(p.obj, "mousebox", "m", 50, 50, 100, 60);
    add_box(p.obj, "mousebox", "n", 200, 50, 100, 60);
    open();
    const int left = juce::ModifierKeys::leftButtonModifier;
    mouse(at(60, 55), {}, 0);
    mouse(at(60, 55), {}, left);
    // Makes sure a gesture is really under way, or the checks after the free would prove nothing.
    ASSERT_EQ(rec(view)->unlockedinteraction, 1);
    // The box goes while the button is still down, so the canvas has to drop the gesture itself
    // instead of waiting for a release.
    object_free(m);
    EXPECT_EQ(rec(view)->unlockedinteraction, 0);
    EXPECT_FALSE(canvas()->gesture().mouseIsDown);
    // The window still has the button down, so it is let go here, now with no box to receive it.
    // The added time then keeps the next click from pairing with this press.
    mouse(at(60, 55), {}, 0);
    time += 1000;
    heard().clear();
    click(at(210, 55));
    // Exactly one down and one up on the other box show that nothing of the broken gesture still
    // holds the mouse.
    EXPECT_EQ(heard_of("n", "mousedown").size(), 1u);
    EXPECT_EQ(heard_of("n", "mouseup").size(), 1u);
}

}  // namespace
