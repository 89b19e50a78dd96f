// toolkit_events.h: what the system adds to JUCE on the side of events and
// input: event-context notifications around every native event, the desktop
// switches, key records with a repeat flag and the X key code, Super and
// caps lock, temporary windows, a component search by predicate, the last
// component under the mouse and colour drops. JUCE stays as it is: these
// are our own objects beside it, fed by a tap on its X11 table.
#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace kivtk {

// The kinds of event context; 2 is never sent.
enum EventContextType { mouseContext = 0, keyboardContext = 1, paintContext = 3, windowContext = 4 };

class EventContextListener {
public:
    virtual ~EventContextListener() = default;
    virtual void eventContextBegin(int type, void* data) = 0;
    virtual void eventContextEnd() = 0;
};

void addEventContextListener(EventContextListener* listener);
void removeEventContextListener(EventContextListener* listener);
void notifyBeginEventContext(int type, void* data);
void notifyEndEventContext();

// One pair, ended on every way out of the scope.
struct ScopedEventContext {
    ScopedEventContext(int type, void* data) { notifyBeginEventContext(type, data); }
    ~ScopedEventContext() { notifyEndEventContext(); }
    ScopedEventContext(const ScopedEventContext&) = delete;
    ScopedEventContext& operator=(const ScopedEventContext&) = delete;
};

// The data a peer's notifications carry: the window object that holds it.
void setEventContextParam(juce::ComponentPeer* peer, void* data);
void* getEventContextParam(juce::ComponentPeer* peer);

// Puts the tap into JUCE's X11 table (once, after the display is open):
// each X event JUCE takes from the queue opens a pair that closes when its
// dispatch returns; nested modal loops open pairs of their own inside.
void installEventTap();
bool eventTapInstalled();

// Hands the display callback any X events already read into Xlib's queue.
// An Xlib call made outside that callback (a property read, a sync) reads
// every waiting event off the socket along with its reply; the loop polls
// the socket alone, so those events, a window manager's close among them,
// would wait for the next one to arrive. Main thread; called each tick.
void dispatchQueuedEvents();
// Whether such events wait in Xlib's queue.
bool hasQueuedEvents();

// Sets the forgiving X error handler (see toolkit_events.cpp) unless JUCE
// runs its own application, which sets its own. Needs no display: called
// where the toolkit starts, before any desktop component exists.
void forgiveXErrors();

// A screen-size change: every peer's component hears of its parent's new
// size and then of its own bounds, each inside a window pair (nested).
void screenSizeChanged();

// ---- key records ----
// Our modifier bits beside JUCE's (whose 0x80 and 0x100 are mouse buttons).
enum ExtraModifiers { superModifier = 0x1000, capsLockModifier = 0x2000 };

struct KeyRecord {
    juce::KeyPress press;
    bool isRepeat = false;
    int nativeKeyCode = 0;  // the X keycode, 0 when not known
    int extraModifiers = 0;
};

// The press JUCE is handling now, with the repeat flag, X keycode, Super
// and caps lock of the X event behind it.
KeyRecord currentKeyRecord(const juce::KeyPress& press);
// Super and caps lock of the most recent X event (ExtraModifiers bits).
int currentExtraModifiers();
// Super and caps lock held at this moment, from the server.
int realtimeExtraModifiers();

// ---- desktop switches ----
void setNativeTextRendering(bool on);
bool getNativeTextRendering();
void setEnableNativeTextRenderingToTransparentImages(bool on);
bool getEnableNativeTextRenderingToTransparentImages();
void setMaximumCharacterHeightForSubpixelAntialiasing(float height);
float getMaximumCharacterHeightForSubpixelAntialiasing();
void setScrollMultiplier(float multiplier);
float getScrollMultiplier();
void setActiveWindowLocked(bool locked);
bool getActiveWindowLocked();
void setInsideNativePopupMenu(bool inside);
bool getInsideNativePopupMenu();

// ---- temporary windows and search ----
// Hides every desktop component whose peer is a temporary window; deletes
// nothing.
void removeTemporaryWindows();
using ComponentPredicate = std::function<bool(juce::Component&)>;
juce::Component* getAcceptableComponentAt(juce::Component& c, juce::Point<int> local,
                                          const ComponentPredicate& accept);
juce::Component* findAcceptableComponentAt(juce::Point<int> screen,
                                           const ComponentPredicate& accept);

// ---- the last component under the mouse ----
juce::Component* getLastComponentUnderMouse();
void setLastComponentUnderMouse(juce::Component* c);

// ---- colour drags onto a peer ----
void handleColourDragMove(juce::ComponentPeer& peer, juce::Colour colour, juce::Point<int> pos);
void handleColourDragExit(juce::ComponentPeer& peer, juce::Colour colour);
void handleColourDragDrop(juce::ComponentPeer& peer, juce::Colour colour, juce::Point<int> pos);

}  // namespace kivtk
