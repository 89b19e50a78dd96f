// window_fixture.h: a stub owner for window objects (the part of a patcher
// view a window talks to), the message loop run until something holds, and
// pictures of the screen.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/jpatcher_accessors.h"
#include "shell/jwind.h"
#include "shell/toplevel_window.h"

// What a window shows: paints nothing, so the window's own colour shows;
// takes the keyboard focus as a view does, which makes its window active.
struct ClearComponent : juce::Component {
    ClearComponent()
    {
        setOpaque(false);
        setWantsKeyboardFocus(true);
    }
};

struct stub_owner {
    t_object ob;
    char dirty;
    char visible;
    char hashorizscroll;
    char hasvertscroll;
    char listwindow;
    t_symbol* title;
    t_symbol* filepath;
    t_symbol* filename;
    t_object* patcher;
    double bgcolor[4];
    double windowrect[4];
    double rect[4];
    t_jwind* wind;
    juce::Component* component;
    long closes;
    long saves;
    long saveresult;
    long forbid;
    short okanswer;
    long activations;
    long processactive[2];
    std::vector<std::string>* log;
};

// The classes: a plain owner, and one that answers "okclose".
t_class* stub_owner_class(bool okclose = false);

// An owner with that window rectangle and colour, its window made.
stub_owner* stub_owner_new(double x, double y, double w, double h,
                           juce::Colour bg = juce::Colours::white, bool okclose = false);
// Frees the window object (when still open), the component and the owner.
void stub_owner_free(stub_owner* o);

// Whether the server sends the keys to the component's window: the
// toolkit's own focus can be set before the window manager hands it over.
bool server_focus_on(juce::Component* c);

// The title the window manager shows in the frame of the component's
// window (its _NET_WM_VISIBLE_NAME); empty while it shows none.
std::string window_manager_title(juce::Component* c);

// The actions the window manager allows on the component's window (its
// _NET_WM_ALLOWED_ACTIONS, names without the "_NET_WM_ACTION_" lead);
// empty while it allows none or does not manage the window.
std::vector<std::string> window_manager_actions(juce::Component* c);

// What the component's window asks of the manager's frame (its
// _MOTIF_WM_HINTS): which fields are given, the functions and the
// decorations; all 0 while it asks nothing.
struct FrameRequest {
    unsigned long flags = 0, functions = 0, decorations = 0;
};
FrameRequest frame_request(juce::Component* c);

// Where the server has the top-left corner of the component's window now,
// in screen coordinates: the toolkit's own idea follows the configure
// events it has read, behind the window manager's moves.
juce::Point<int> position_on_server(juce::Component* c);

// Whether the window manager has finished with every window hidden or
// destroyed before: it manages only windows the toolkit shows. It moves
// the focus on from a window when it lets it go, so a window shown after
// that keeps the focus it is given.
bool window_manager_caught_up();

// A window that closes on a press takes the release with it: the server
// sends that to whatever is under the pointer, often none of ours, and the
// toolkit would hold the button down into the next test. Each test starts
// with it released.
void release_stale_mouse_buttons();

// Hands the events a round trip read into Xlib's queue to the toolkit, in
// a modal loop the fixture does not run (an alert's, a menu's): the toolkit
// reads the queue only when the connection's socket turns readable, and a
// key or click left there waits for the next event to come. The window
// tests' main calls it on a timer of its own, which runs inside every loop;
// the fixture's own loop does the same at every slice.
void hand_over_queued_events();
// Runs the message loop until the condition holds; the limit is generous
// because a loaded machine maps windows slowly, and is reached only on failure.
bool pump_until(const std::function<bool()>& condition, int limit_ms = 20000);
// Runs the message loop a little, after the server has seen every request.
void settle(int ms = 100);

// Whether the manager has framed the peer's window and the toolkit has heard
// where it stands: its position agrees with the server's.
bool window_placed(juce::ComponentPeer* peer);

// Whether the manager has shown and framed the component's window, the
// toolkit has heard where it stands, and the manager has finished with
// every window before: the place a user sees, and will see until moved.
bool window_settled(juce::Component* c);
// The component's bounds on the screen as the server has them: its
// window's place there, with the component's place inside the window.
juce::Rectangle<int> bounds_on_server(juce::Component* c);

// Stops the window manager (true) or lets it go on (false): requests made
// meanwhile wait for it, so a test can put a step between two of them.
void window_manager_hold(bool hold);

// The screen as the server shows it.
juce::Image screen_image();
juce::Colour screen_pixel(int x, int y);

// A command line run to its end; its exit status.
int run_command(const std::string& command);

// The menu bar the application's own interface file builds, read once per
// test process after the application object has filled the enumerated menus.
void* application_menu_bar();

// The toolkit's menu window on the screen whose rows read exactly those
// texts (separators left out), or null; its rows tell their texts to
// accessibility, which is how they are read.
juce::Component* menu_window_showing(const std::vector<std::string>& rows);
// The row of a shown menu window with that text, or null.
juce::Component* menu_window_row(juce::Component* menu, const std::string& text);

// A toolkit menu window lets a button's release choose a row only once it
// is older than this (`checkButtonState` in juce_PopupMenu.cpp compares the
// release's time with the window's creation time plus 250 ms): a click
// sooner is dropped, and the menu stays open unchosen. A user's click comes
// later; a test's must too.
constexpr juce::uint32 kMenuReleaseGuardMs = 250;
// The toolkit's menu window the component stands in (the component itself
// when it is one), or null.
juce::Component* menu_window_of(juce::Component* c);
// How long ago the fixture first saw the menu window on the desktop, on the
// toolkit's millisecond counter. The window was made no later than that, so
// an age past the guard is past the toolkit's own.
juce::uint32 menu_window_age(juce::Component* menu);
// Whether a click sent through the server now reaches the component as the
// toolkit shows it: its window is shown on the server where the toolkit has
// it (a window the manager frames framed, and the manager done with every
// window before), and a menu window is older than its release guard.
bool takes_clicks(juce::Component* c);
// Moves the X pointer to the middle of the component, and clicks there when
// asked, once the component takes clicks (`takes_clicks`, waited for with
// the message loop running); false when it never did or xdotool failed.
bool pointer_to(juce::Component* c, bool click = false);

// Modal alerts answered from the message loop: each alert that shows up is
// recorded (its title) and the named button pressed.
class AlertAnswers : private juce::Timer {
public:
    explicit AlertAnswers(std::vector<std::string> buttons);
    ~AlertAnswers() override;
    const std::vector<std::string>& questions() const { return questions_; }

private:
    void timerCallback() override;
    std::vector<std::string> buttons_;
    std::vector<std::string> questions_;
};
