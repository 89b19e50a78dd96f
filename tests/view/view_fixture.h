// view_fixture.h: what the view tests share: a user-interface box class of
// the tests' own that fills its rectangle with one colour and records every
// message a view sends it, a patcher of such boxes joined by cords, and
// views made on it.
#pragma once

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "patcher/patcher_internal.h"
#include "view/patcher_component.h"
#include "view/patcherview.h"

// What the test boxes heard, as "id message" lines.
std::vector<std::string>& viewtest_log();

// The event context of the last paint of a test box.
struct ViewtestPaintContext {
    long kind = -1;
    long variant = -1;
    void* data = nullptr;
};
ViewtestPaintContext& viewtest_paintcontext();

// What test boxes answer to "gethintdelay", in milliseconds.
constexpr long kViewtestHintDelay = 250;

struct t_viewtestbox {
    t_jbox b;
    t_jrgba fill;
};

// Registers the class (once) and the view classes the headless start-up
// leaves out.
void viewtest_setup();
// Whether the display was open right after the view class was registered.
bool viewtest_display_open_after_start();

// A patcher of its own, freed with the fixture, with test boxes and cords.
struct ViewPatcher {
    explicit ViewPatcher(t_dictionary* d = nullptr);
    ~ViewPatcher();
    ViewPatcher(const ViewPatcher&) = delete;
    ViewPatcher& operator=(const ViewPatcher&) = delete;

    // A test box at that rectangle, filled with that colour; `background`
    // puts it on the background layer.
    t_object* box(const char* id, double x, double y, double w, double h, juce::Colour fill,
                  bool background = false);
    // A cord from outlet 0 of one box to inlet 0 of another.
    t_object* cord(const char* from, const char* to);
    t_object* byid(const char* id) const;

    // A view with the given holder class ("" for none).
    t_object* view(const char* holder = "");

    t_object* obj = nullptr;
};

t_patcherview* rec(t_object* view);
// A box's dictionary: its class and id at that patching rectangle; add to
// it, then make the box with viewtest_makebox.
t_dictionary* viewtest_boxdict(const char* cls, const char* id, double x, double y, double w,
                               double h);
// Makes the box the dictionary describes in the patcher, and frees the
// dictionary; the box or null.
t_object* viewtest_makebox(t_object* patcher, t_dictionary* d);
// The cords of a patcher, counted along its cord list.
long cord_count(t_object* patcher);
// An object box with that text at (x, y), as a paste makes it.
t_object* make_box_text(t_object* patcher, const char* id, const char* text, double x, double y);
// The canvas painted whole into an image of its size.
juce::Image render(t_object* view);

// The start of a test box class's constructor: an object of the class named
// s (its record begins with a t_jbox), made a box with those flags and its
// own first inlet. `before` sets fields the box's attributes may overwrite.
// Null when the class or the box refuses; the caller adds its inlets and
// outlets and calls jbox_ready.
void* viewtest_boxalloc(t_symbol* s, long flags, long argc, t_atom* argv,
                        const std::function<void(void*)>& before = {});

// Registers the "tagin" and "tagout" box classes (once): boxes with a
// `tags` list of symbols, one inlet and one outlet.
void viewtest_tags_setup();

// Writes the picture as a PNG of that name among the tests' pictures, for a
// person to look at.
void viewtest_save_picture(const juce::Image& image, const char* name);

// True once one of the process's windows has the keyboard focus: until
// then the toolkit takes a pop-up menu for one left behind by a switch to
// another application and closes it at once, so a menu is shown only after.
bool viewtest_has_focus();

// Pop-up menus run modally inside the call that shows them: `act` runs on
// the toolkit's menu window once one shows, from inside that loop; until
// then the watch looks again a few milliseconds on, unless `stopped` says
// the call that showed the menu has returned.
void viewtest_on_menu(std::function<void(juce::Component*)> act, std::function<bool()> stopped);

// A watch kept alive by its own looks; T has `act(juce::Component* menu)`.
// `done` is set once the call that showed the menu has returned.
template <class T>
struct MenuWatcher : std::enable_shared_from_this<T> {
    bool done = false;
    void post()
    {
        auto self = this->shared_from_this();
        viewtest_on_menu([self](juce::Component* menu) { self->act(menu); },
                         [self] { return self->done; });
    }
};

// A test whose patcher shows in a window of 400 by 300, driven through the
// window's peer as the toolkit drives it. The view goes before the patcher.
struct ShownViewTest : ::testing::Test {
    ShownViewTest();
    ~ShownViewTest() override;
    // Makes and shows the view, unlocked when asked; `prepare` sets what
    // the view must have before it shows.
    void openView(bool unlocked, const std::function<void(t_object*)>& prepare = {});
    PatcherComponent* canvas() { return rec(view)->canvas; }
    juce::ComponentPeer* peer() { return canvas()->getPeer(); }
    // A canvas point as the peer's component sees it.
    juce::Point<float> at(double cx, double cy);
    // One mouse event at that point, `time` 50 ms on.
    void mouse(juce::Point<float> pos, juce::ModifierKeys keys, int buttons);

    ViewPatcher p;
    t_object* view = nullptr;
    // Event times go on from the last test's: the toolkit remembers the
    // last click, and a click at the same time and place would count as
    // its second.
    juce::int64 time = 0;
};
