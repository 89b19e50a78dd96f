// toolkit_events.cpp: event contexts, key records, desktop switches,
// temporary windows, component search and colour drops beside JUCE.
//
// JUCE's peer has no hook around its handlers, so the X events themselves
// are watched: JUCE reads each event with XPending then XNextEvent from its
// display callback, and both go through its public X11 table, where ours sit
// in front. An event taken by that loop opens a pair; the next XPending of
// the same loop (at the same stack depth) means its dispatch returned, and
// closes it. A modal loop run inside a dispatch reads at a deeper frame, so
// its pairs nest inside the outer one instead of closing it.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "shell/toolkit_events.h"

#include <X11/XKBlib.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <vector>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "kernel/sched_internal.h"
#include "kiv/symbols.h"
#include "shell/native_windows.h"
#include "toolkit/event_loop.h"
#include "toolkit/utf8_text.h"
#include "view/jdrag_internal.h"

namespace kivtk {

namespace {

std::vector<EventContextListener*> s_listeners;

// One open pair of the tap: the frame of the read that opened it.
struct OpenPair {
    const char* frame;
};
std::vector<OpenPair> s_open;

using PendingFn = int (*)(::Display*);
using NextEventFn = int (*)(::Display*, XEvent*);
PendingFn s_real_pending = nullptr;
NextEventFn s_real_next = nullptr;
// The frame of the last XPending that answered events, so that only the
// loop's own XNextEvent (right after it, same frame) opens a pair; JUCE's
// reads from inside a handler (expose merging) do not.
const char* s_pending_frame = nullptr;

std::bitset<256> s_keys_down;
bool s_last_repeat = false;
int s_last_keycode = 0;
int s_last_extra = 0;

int extra_from_state(unsigned int state)
{
    int extra = 0;
    if (state & Mod4Mask)
        extra |= superModifier;
    if (state & LockMask)
        extra |= capsLockModifier;
    return extra;
}

juce::ComponentPeer* peer_for_window(::Window w)
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* p = juce::ComponentPeer::getPeer(i))
            if ((::Window)(juce::pointer_sized_uint)p->getNativeHandle() == w)
                return p;
    return nullptr;
}

// -1: the event opens no pair (client messages, selections, the user's
// closing of a window, drops).
int context_of(const XEvent& e)
{
    switch (e.type) {
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify: return mouseContext;
    case 2 /* KeyPress, a name JUCE's header takes away */:
    case KeyRelease:
    case KeymapNotify: return keyboardContext;
    case Expose:
    case GraphicsExpose: return paintContext;
    case FocusIn:
    case FocusOut:
    case ConfigureNotify:
    case MapNotify:
    case UnmapNotify:
    case ReparentNotify:
    case VisibilityNotify:
    case PropertyNotify: return windowContext;
    default: return -1;
    }
}

void close_pairs_at(const char* frame)
{
    // Stacks grow down: a pair opened at this frame or deeper has returned.
    while (!s_open.empty() && s_open.back().frame <= frame) {
        s_open.pop_back();
        notifyEndEventContext();
    }
}

void note_key(const XEvent& e)
{
    if (e.type == 2) {
        unsigned code = e.xkey.keycode & 0xff;
        // With detectable auto-repeat the server sends no release between
        // repeats: a press of a key already down is a repeat.
        s_last_repeat = s_keys_down.test(code);
        s_keys_down.set(code);
        s_last_keycode = (int)e.xkey.keycode;
        s_last_extra = extra_from_state(e.xkey.state);
    } else if (e.type == KeyRelease) {
        s_keys_down.reset(e.xkey.keycode & 0xff);
        s_last_extra = extra_from_state(e.xkey.state);
    } else if (e.type == ButtonPress || e.type == ButtonRelease || e.type == MotionNotify) {
        s_last_extra = extra_from_state(e.xbutton.state);
    } else if (e.type == FocusOut) {
        s_keys_down.reset();
    }
    if (e.type == 2 || e.type == KeyRelease)
        setInsideNativePopupMenu(false);
    if (e.type == ButtonRelease) {
        // The state is from before the release: only this button was down.
        unsigned buttons = e.xbutton.state & (Button1Mask | Button2Mask | Button3Mask);
        unsigned released = e.xbutton.button >= 1 && e.xbutton.button <= 3
                                ? (unsigned)(Button1Mask << (e.xbutton.button - 1))
                                : 0u;
        if ((buttons & ~released) == 0)
            setInsideNativePopupMenu(false);
    }
}

int tap_pending(::Display* d)
{
    const char* frame = (const char*)__builtin_frame_address(0);
    close_pairs_at(frame);
    int n = s_real_pending(d);
    s_pending_frame = n > 0 ? frame : nullptr;
    return n;
}

void screen_size_check(const XEvent& e);

// The toolkit drops a window's paint image after three idle seconds, and at
// the next paint asks the manager again for the bounds the window holds; the
// manager answers with a configure event of its own that moves nothing. The
// toolkit takes every configure event of a window with a title bar for a
// drag of that bar and closes the menu open in it: a click on the menu bar of
// a window left alone for a while opened a menu that closed at once. Such an
// event is handed on as the gravity notice it amounts to, which the toolkit
// handles alike (the bounds read again) but for closing the menu. A real move
// or resize reports other bounds, and stays what it is.
void unmoved_configure_as_gravity(XEvent& e)
{
    if (e.type != ConfigureNotify || !e.xconfigure.send_event || e.xconfigure.above != None ||
        e.xconfigure.event != e.xconfigure.window)
        return;
    auto* peer = peer_for_window(e.xconfigure.window);
    if (!peer)
        return;
    juce::Rectangle<int> told(e.xconfigure.x, e.xconfigure.y, e.xconfigure.width,
                              e.xconfigure.height);
    if (juce::Desktop::getInstance().getDisplays().logicalToPhysical(peer->getBounds()) != told)
        return;
    XGravityEvent gravity{};
    gravity.type = GravityNotify;
    gravity.serial = e.xconfigure.serial;
    gravity.send_event = True;
    gravity.display = e.xconfigure.display;
    gravity.event = gravity.window = e.xconfigure.window;
    gravity.x = e.xconfigure.x;
    gravity.y = e.xconfigure.y;
    e.xgravity = gravity;
}

int tap_next(::Display* d, XEvent* e)
{
    const char* frame = (const char*)__builtin_frame_address(0);
    bool loop_read = s_pending_frame == frame;
    s_pending_frame = nullptr;
    int r = s_real_next(d, e);
    // The tick that follows an event (Command-period, the serial number
    // that tells one event's tick from the next) comes as it always did.
    sched_wakemain();
    note_key(*e);
    noteWindowEvent(e->type, e->xany.window,
                    e->type == ReparentNotify   ? e->xreparent.parent
                    : e->type == PropertyNotify ? e->xproperty.atom
                                                : 0);
    screen_size_check(*e);
    if (loop_read) {
        int type = context_of(*e);
        if (type >= 0) {
            void* data = nullptr;
            if (auto* peer = peer_for_window(e->xany.window))
                data = getEventContextParam(peer);
            s_open.push_back({frame});
            notifyBeginEventContext(type, data);
        }
    }
    unmoved_configure_as_gravity(*e);
    return r;
}

int s_root_width = 0, s_root_height = 0;

void screen_size_check(const XEvent& e)
{
    if (e.type != ConfigureNotify)
        return;
    ::Display* d = juce::XWindowSystem::getInstance()->getDisplay();
    if (!d || e.xconfigure.window != DefaultRootWindow(d))
        return;
    if (e.xconfigure.width == s_root_width && e.xconfigure.height == s_root_height)
        return;
    s_root_width = e.xconfigure.width;
    s_root_height = e.xconfigure.height;
    // The display list is read again outside the X lock the loop holds.
    juce::MessageManager::callAsync([] {
        // The desktop hands its display list out read-only; refreshing it is
        // what the desktop itself does when displays change.
        const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays()).refresh();
        screenSizeChanged();
    });
}

std::atomic<bool> s_nativetext{true};
std::atomic<bool> s_nativetext_transparent{true};
std::atomic<float> s_subpixel_height{16.f};
std::atomic<float> s_scroll_multiplier{6.f};
std::atomic<bool> s_active_locked{false};
std::atomic<bool> s_inside_popup{false};

// Records the component under the mouse whenever it changes to another.
struct LastUnderMouse : juce::MouseListener {
    juce::Component::SafePointer<juce::Component> last;
    void note(const juce::MouseEvent& e)
    {
        if (e.eventComponent && e.eventComponent != last.getComponent())
            last = e.eventComponent;
    }
    void mouseEnter(const juce::MouseEvent& e) override { note(e); }
    void mouseMove(const juce::MouseEvent& e) override { note(e); }
};
LastUnderMouse* s_last_under_mouse = nullptr;

struct ColourDrag {
    juce::Component::SafePointer<juce::Component> target;
    juce::ComponentPeer* peer = nullptr;
};
ColourDrag s_colour_drag;

// A window can vanish between a question about it and the answer (a closed
// alert, a frame the manager removed); X reports that as an error, and
// Xlib's default handler ends the process. JUCE installs a forgiving handler
// only in its own applications, so a library user (a host, the tests) gets
// one here.
int forgive_x_error(::Display*, XErrorEvent*) { return 0; }

}  // namespace

void addEventContextListener(EventContextListener* listener)
{
    if (listener && std::find(s_listeners.begin(), s_listeners.end(), listener) == s_listeners.end())
        s_listeners.push_back(listener);
}

void removeEventContextListener(EventContextListener* listener)
{
    s_listeners.erase(std::remove(s_listeners.begin(), s_listeners.end(), listener),
                      s_listeners.end());
}

void notifyBeginEventContext(int type, void* data)
{
    // A copy: a listener may remove itself while it is told.
    auto listeners = s_listeners;
    for (auto* l : listeners)
        l->eventContextBegin(type, data);
}

void notifyEndEventContext()
{
    auto listeners = s_listeners;
    for (auto* l : listeners)
        l->eventContextEnd();
}

void setEventContextParam(juce::ComponentPeer* peer, void* data)
{
    if (peer)
        peer->getComponent().getProperties().set("kiv_eventcontext",
                                                 (juce::int64)(juce::pointer_sized_int)data);
}

void* getEventContextParam(juce::ComponentPeer* peer)
{
    if (!peer)
        return nullptr;
    auto v = peer->getComponent().getProperties()["kiv_eventcontext"];
    return v.isVoid() ? nullptr : (void*)(juce::pointer_sized_int)(juce::int64)v;
}

bool eventTapInstalled() { return s_real_pending != nullptr; }

void forgiveXErrors()
{
    // Straight to Xlib: JUCE's table of its functions is only filled once it
    // opens the display, and the handler is the library's, whoever calls it.
    if (!juce::JUCEApplicationBase::isStandaloneApp())
        XSetErrorHandler(forgive_x_error);
}

void installEventTap()
{
    if (s_real_pending)
        return;
    auto* xws = juce::XWindowSystem::getInstance();
    ::Display* d = xws ? xws->getDisplay() : nullptr;
    if (!d)
        return;
    auto* x = juce::X11Symbols::getInstance();
    forgiveXErrors();
    s_real_pending = x->xPending;
    s_real_next = x->xNextEvent;
    x->xPending = tap_pending;
    x->xNextEvent = tap_next;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(d, True, &supported);
    // The root's size changes reach us as its configure events.
    XWindowAttributes root{};
    XGetWindowAttributes(d, DefaultRootWindow(d), &root);
    s_root_width = root.width;
    s_root_height = root.height;
    XSelectInput(d, DefaultRootWindow(d), root.your_event_mask | StructureNotifyMask);
    // The tick hands such events on (dispatchQueuedEvents): one sleeping
    // while they wait is woken.
    toolkit_set_before_wait([] {
        if (hasQueuedEvents())
            sched_wakemain();
    });
    if (!s_last_under_mouse) {
        s_last_under_mouse = new LastUnderMouse;
        juce::Desktop::getInstance().addGlobalMouseListener(s_last_under_mouse);
    }
}

bool hasQueuedEvents()
{
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* d = xws ? xws->getDisplay() : nullptr;
    if (!d)
        return false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return XEventsQueued(d, QueuedAlready) > 0;
}

void dispatchQueuedEvents()
{
    if (hasQueuedEvents()) {
        ::Display* d = juce::XWindowSystem::getInstanceWithoutCreating()->getDisplay();
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(d));
    }
}

void screenSizeChanged()
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;) {
        auto* peer = juce::ComponentPeer::getPeer(i);
        if (!peer)
            continue;
        juce::Component::SafePointer<juce::Component> c(&peer->getComponent());
        void* data = getEventContextParam(peer);
        ScopedEventContext outer(windowContext, data);
        c->parentSizeChanged();
        if (c == nullptr)
            continue;
        ScopedEventContext inner(windowContext, data);
        peer->handleMovedOrResized();
    }
}

KeyRecord currentKeyRecord(const juce::KeyPress& press)
{
    KeyRecord r;
    r.press = press;
    r.isRepeat = s_last_repeat;
    r.nativeKeyCode = s_last_keycode;
    r.extraModifiers = s_last_extra;
    return r;
}

int currentExtraModifiers() { return s_last_extra; }

int realtimeExtraModifiers()
{
    auto* xws = juce::XWindowSystem::getInstance();
    ::Display* d = xws ? xws->getDisplay() : nullptr;
    if (!d)
        return 0;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root, child;
    int rx, ry, wx, wy;
    unsigned int mask = 0;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask))
        return 0;
    return extra_from_state(mask);
}

void setNativeTextRendering(bool on) { s_nativetext = on; }
bool getNativeTextRendering() { return s_nativetext; }
void setEnableNativeTextRenderingToTransparentImages(bool on) { s_nativetext_transparent = on; }
bool getEnableNativeTextRenderingToTransparentImages() { return s_nativetext_transparent; }
void setMaximumCharacterHeightForSubpixelAntialiasing(float height) { s_subpixel_height = height; }
float getMaximumCharacterHeightForSubpixelAntialiasing() { return s_subpixel_height; }
void setScrollMultiplier(float multiplier) { s_scroll_multiplier = multiplier; }
float getScrollMultiplier() { return s_scroll_multiplier; }
void setActiveWindowLocked(bool locked) { s_active_locked = locked; }
bool getActiveWindowLocked() { return s_active_locked; }
void setInsideNativePopupMenu(bool inside) { s_inside_popup = inside; }
bool getInsideNativePopupMenu() { return s_inside_popup; }

void removeTemporaryWindows()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        auto* c = desktop.getComponent(i);
        auto* peer = c ? c->getPeer() : nullptr;
        if (peer && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary))
            c->setVisible(false);
    }
}

juce::Component* getAcceptableComponentAt(juce::Component& c, juce::Point<int> local,
                                          const ComponentPredicate& accept)
{
    if (!c.isVisible() || !c.getLocalBounds().contains(local))
        return nullptr;
    for (int i = c.getNumChildComponents(); --i >= 0;) {
        auto* child = c.getChildComponent(i);
        if (auto* found = getAcceptableComponentAt(*child, local - child->getPosition(), accept))
            return found;
    }
    return accept && accept(c) ? &c : nullptr;
}

juce::Component* findAcceptableComponentAt(juce::Point<int> screen, const ComponentPredicate& accept)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        auto* c = desktop.getComponent(i);
        auto local = c->getLocalPoint(nullptr, screen);
        if (c->isVisible() && c->getLocalBounds().contains(local))
            return getAcceptableComponentAt(*c, local, accept);
    }
    return nullptr;
}

juce::Component* getLastComponentUnderMouse()
{
    return s_last_under_mouse ? s_last_under_mouse->last.getComponent() : nullptr;
}

void setLastComponentUnderMouse(juce::Component* c)
{
    if (!s_last_under_mouse) {
        s_last_under_mouse = new LastUnderMouse;
        juce::Desktop::getInstance().addGlobalMouseListener(s_last_under_mouse);
    }
    s_last_under_mouse->last = c;
}

namespace {

juce::String colour_description(juce::Colour colour)
{
    // The colour as drag text, as the application describes colours.
    t_symbol* text = jdrag_color_tostring(colour.getFloatRed(), colour.getFloatGreen(),
                                          colour.getFloatBlue(), colour.getFloatAlpha());
    return utf8_string(text ? text->name : "");
}

juce::Component* drag_target_at(juce::Component& root, juce::Point<int> pos)
{
    juce::Component* deepest = root.getLocalBounds().contains(pos) ? &root : nullptr;
    if (!deepest)
        return nullptr;
    for (;;) {
        juce::Component* next = nullptr;
        for (int i = deepest->getNumChildComponents(); --i >= 0;) {
            auto* child = deepest->getChildComponent(i);
            if (child->isVisible() &&
                child->getBounds().contains(deepest->getLocalPoint(&root, pos))) {
                next = child;
                break;
            }
        }
        if (!next)
            break;
        deepest = next;
    }
    for (auto* c = deepest; c; c = c->getParentComponent())
        if (dynamic_cast<juce::DragAndDropTarget*>(c))
            return c;
    return nullptr;
}

}  // namespace

void handleColourDragMove(juce::ComponentPeer& peer, juce::Colour colour, juce::Point<int> pos)
{
    auto& root = peer.getComponent();
    juce::DragAndDropTarget::SourceDetails details(colour_description(colour), &root, pos);
    juce::Component* target = pos.x < 0 && pos.y < 0 ? nullptr : drag_target_at(root, pos);
    if (target) {
        auto* t = dynamic_cast<juce::DragAndDropTarget*>(target);
        if (!t->isInterestedInDragSource(details))
            target = nullptr;
    }
    juce::Component* last = s_colour_drag.target.getComponent();
    if (target != last) {
        if (auto* old = dynamic_cast<juce::DragAndDropTarget*>(last))
            old->itemDragExit(details);
        s_colour_drag.target = target;
        if (auto* t = dynamic_cast<juce::DragAndDropTarget*>(target)) {
            juce::DragAndDropTarget::SourceDetails here(details.description, &root,
                                                        target->getLocalPoint(&root, pos));
            t->itemDragEnter(here);
        }
    }
    if (auto* t = dynamic_cast<juce::DragAndDropTarget*>(target)) {
        juce::DragAndDropTarget::SourceDetails here(details.description, &root,
                                                    target->getLocalPoint(&root, pos));
        t->itemDragMove(here);
    }
    s_colour_drag.peer = &peer;
}

void handleColourDragExit(juce::ComponentPeer& peer, juce::Colour colour)
{
    handleColourDragMove(peer, colour, {-1, -1});
    s_colour_drag.target = nullptr;
}

void handleColourDragDrop(juce::ComponentPeer& peer, juce::Colour colour, juce::Point<int> pos)
{
    handleColourDragMove(peer, colour, pos);
    juce::Component* target = s_colour_drag.target.getComponent();
    s_colour_drag.target = nullptr;
    if (!target)
        return;
    if (target->isCurrentlyBlockedByAnotherModalComponent()) {
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->inputAttemptWhenModal();
        if (target->isCurrentlyBlockedByAnotherModalComponent())
            return;
    }
    auto& root = peer.getComponent();
    juce::DragAndDropTarget::SourceDetails here(colour_description(colour), &root,
                                                target->getLocalPoint(&root, pos));
    dynamic_cast<juce::DragAndDropTarget*>(target)->itemDropped(here);
}

}  // namespace kivtk
