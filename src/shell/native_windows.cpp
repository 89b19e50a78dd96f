// native_windows.cpp: native window operations over JUCE's X11 peer.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "shell/native_windows.h"

#include <X11/extensions/shape.h>

#include <cmath>
#include <map>
#include <set>

namespace kivtk {

namespace {

::Display* display()
{
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    return xws ? xws->getDisplay() : nullptr;
}

Atom atom(::Display* d, const char* name) { return XInternAtom(d, name, False); }

const juce::Identifier& modifiedId()
{
    static const juce::Identifier id("kiv_modified");
    return id;
}
const juce::Identifier& titleId()
{
    static const juce::Identifier id("kiv_title");
    return id;
}
const juce::Identifier& hitTestId()
{
    static const juce::Identifier id("kiv_transparent_to_hit_test");
    return id;
}

void send_state(::Display* d, ::Window w, long action, Atom first, Atom second)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atom(d, "_NET_WM_STATE");
    e.xclient.format = 32;
    e.xclient.data.l[0] = action;
    e.xclient.data.l[1] = (long)first;
    e.xclient.data.l[2] = (long)second;
    e.xclient.data.l[3] = 1;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
}

}  // namespace

unsigned long nativeWindow(juce::ComponentPeer* peer)
{
    return peer ? (unsigned long)(juce::pointer_sized_uint)peer->getNativeHandle() : 0;
}

void setFloatingStyle(juce::ComponentPeer* peer, bool floating)
{
    ::Display* d = display();
    ::Window w = nativeWindow(peer);
    if (!d || !w)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    Atom type = atom(d, floating ? "_NET_WM_WINDOW_TYPE_UTILITY" : "_NET_WM_WINDOW_TYPE_NORMAL");
    XChangeProperty(d, w, atom(d, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    (unsigned char*)&type, 1);
    // Before the first map the window manager reads the state from the
    // property; afterwards only its client message changes it.
    Atom above = atom(d, "_NET_WM_STATE_ABOVE");
    if (floating)
        XChangeProperty(d, w, atom(d, "_NET_WM_STATE"), XA_ATOM, 32, PropModeAppend,
                        (unsigned char*)&above, 1);
    send_state(d, w, floating ? 1 : 0, above, 0);
    XFlush(d);
}

void setTitleWithMark(juce::ComponentPeer* peer, const juce::String& title)
{
    if (!peer)
        return;
    auto& props = peer->getComponent().getProperties();
    props.set(titleId(), title);
    peer->setTitle(((bool)props[modifiedId()] ? "*" : "") + title);
}

void setModified(juce::ComponentPeer* peer, bool modified)
{
    if (!peer)
        return;
    auto& props = peer->getComponent().getProperties();
    props.set(modifiedId(), modified);
    juce::String title = props.contains(titleId()) ? props[titleId()].toString()
                                                   : peer->getComponent().getName();
    setTitleWithMark(peer, title);
}

bool isModified(juce::ComponentPeer* peer)
{
    return peer && (bool)peer->getComponent().getProperties()[modifiedId()];
}

void toBack(juce::ComponentPeer* peer)
{
    ::Display* d = display();
    ::Window w = nativeWindow(peer);
    if (!d || !w)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XLowerWindow(d, w);
    XFlush(d);
}

namespace {

// Windows whose manager is to put their client area, not their frame, at
// the position asked, until it has framed them.
std::set<unsigned long> s_placed_by_client;

// The place each window last stated in its hints (its flags and x, y).
struct StatedPlace {
    long flags;
    int x, y;
};
std::map<unsigned long, StatedPlace> s_stated_place;

// The toolkit writes a window's size limits alone at every configure event it
// reads, which drops the place it stated. A manager reads the place when it
// takes the window on, which for a window shown again may be long after the
// map (openbox still letting it go, or busy): reading none, it places the
// window by its own rules. So a write without a place restates the last one.
void keep_stated_place(::Window w, XSizeHints& hints)
{
    const long place = USPosition | PPosition;
    if (hints.flags & place) {
        s_stated_place[w] = {hints.flags & place, hints.x, hints.y};
    } else if (auto it = s_stated_place.find(w); it != s_stated_place.end()) {
        hints.flags |= it->second.flags;
        hints.x = it->second.x;
        hints.y = it->second.y;
    }
}

// The gravity the manager reads the window's position by: static puts the
// client area there, north-west the frame's corner (what the toolkit
// assumes of every move once it knows the frame). A manager that reads the
// hints while they hold no gravity keeps the one it read last (openbox
// does), so every write states one.
void add_gravity(::Window w, XSizeHints& hints)
{
    keep_stated_place(w, hints);
    hints.flags |= PWinGravity;
    if (s_placed_by_client.count(w)) {
        // And the place, which the toolkit's writes of the size limits drop.
        hints.flags |= USPosition;
        hints.win_gravity = StaticGravity;
    } else {
        hints.win_gravity = NorthWestGravity;
    }
}

using SetHintsFn = void (*)(::Display*, ::Window, XSizeHints*);
SetHintsFn s_real_set_hints = nullptr;

void set_hints_with_gravity(::Display* d, ::Window w, XSizeHints* hints)
{
    if (!hints) {
        s_real_set_hints(d, w, hints);
        return;
    }
    XSizeHints stated = *hints;
    add_gravity(w, stated);
    s_real_set_hints(d, w, &stated);
}

void write_gravity(::Display* d, ::Window w, const juce::Rectangle<int>* bounds)
{
    XSizeHints hints{};
    long supplied = 0;
    XGetWMNormalHints(d, w, &hints, &supplied);
    if (bounds) {
        hints.flags |= USPosition | USSize;
        hints.x = bounds->getX();
        hints.y = bounds->getY();
        hints.width = bounds->getWidth();
        hints.height = bounds->getHeight();
    }
    add_gravity(w, hints);
    XSetWMNormalHints(d, w, &hints);
}

using MoveResizeFn = void (*)(::Display*, ::Window, int, int, unsigned int, unsigned int);
MoveResizeFn s_real_move_resize = nullptr;

juce::ComponentPeer* peer_of(::Window w)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer(i); nativeWindow(peer) == w)
            return peer;
    return nullptr;
}

// The manager's frame round the window as the server has it (left, right,
// top, bottom); false while the manager has put none there.
bool frame_on_server(::Display* d, ::Window w, long extents[4])
{
    Atom t = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, w, atom(d, "_NET_FRAME_EXTENTS"), 0, 4, False,
                                          XA_CARDINAL, &t, &format, &count, &after,
                                          &data) == Success &&
                       data && format == 32 && count == 4;
    if (found)
        for (int i = 0; i < 4; ++i)
            extents[i] = ((long*)data)[i];
    if (data)
        XFree(data);
    return found;
}

// Once the toolkit knows a window's frame it moves the frame's corner, which
// only the north-west gravity reads so. It can learn the frame before the
// event that tells us the manager framed the window, and a move made then
// would put the client area at the frame's corner. It can also learn it
// after: the event that turned the gravity to north-west (the frame's
// extents) came, and the toolkit, not knowing the frame yet, asks for the
// content's place, where the manager would then put the frame's corner. So
// the frame the server has is taken off that move.
void move_resize_by_frame(::Display* d, ::Window w, int x, int y, unsigned int width,
                         unsigned int height)
{
    auto* peer = peer_of(w);
    auto frame = peer ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize{};
    const bool known = frame && !frame->isEmpty();
    if (s_placed_by_client.count(w)) {
        if (known) {
            s_placed_by_client.erase(w);
            write_gravity(d, w, nullptr);
        }
    } else if (peer && !known) {
        long extents[4] = {0, 0, 0, 0};
        if (frame_on_server(d, w, extents)) {
            x -= (int)extents[0];
            y -= (int)extents[2];
        }
    }
    s_real_move_resize(d, w, x, y, width, height);
}

}  // namespace

void stateGravityInHints()
{
    auto* x = juce::X11Symbols::getInstance();
    if (s_real_set_hints || !x)
        return;
    s_real_set_hints = x->xSetWMNormalHints;
    x->xSetWMNormalHints = set_hints_with_gravity;
    s_real_move_resize = x->xMoveResizeWindow;
    x->xMoveResizeWindow = move_resize_by_frame;
}

void keepPositionOnMap(juce::ComponentPeer* peer, juce::Rectangle<int> bounds, bool clientArea)
{
    ::Display* d = display();
    ::Window w = nativeWindow(peer);
    if (!d || !w)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (clientArea)
        s_placed_by_client.insert(w);
    else
        s_placed_by_client.erase(w);
    write_gravity(d, w, &bounds);
}

void askPositionAfterMap(juce::ComponentPeer* peer, juce::Point<int> position)
{
    ::Display* d = display();
    ::Window w = nativeWindow(peer);
    if (!d || !w)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XMoveWindow(d, w, position.getX(), position.getY());
    XFlush(d);
}

void placeByFrameFromNowOn(juce::ComponentPeer* peer)
{
    ::Display* d = display();
    ::Window w = nativeWindow(peer);
    if (!d || !w || !s_placed_by_client.erase(w))
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    write_gravity(d, w, nullptr);
    XFlush(d);
}

void releaseAtFrameCorner(juce::ComponentPeer* peer, juce::Point<int> position)
{
    ::Display* d = display();
    ::Window w = nativeWindow(peer);
    if (!d || !w)
        return;
    auto frame = frameOf(peer);
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XMoveWindow(d, w, position.getX() - frame.getLeft(), position.getY() - frame.getTop());
    XFlush(d);
}

bool isPlacedByClientArea(juce::ComponentPeer* peer)
{
    return s_placed_by_client.count(nativeWindow(peer)) != 0;
}

void noteWindowEvent(int type, unsigned long window, unsigned long detail)
{
    if (type == DestroyNotify)
        s_stated_place.erase(window);
    if (s_placed_by_client.empty() || !s_placed_by_client.count(window))
        return;
    ::Display* d = display();
    if (!d)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    bool framed = false;
    if (type == ReparentNotify)
        framed = detail != DefaultRootWindow(d);
    else if (type == PropertyNotify)
        framed = detail == atom(d, "_NET_FRAME_EXTENTS");
    if (!framed && (type == ConfigureNotify || type == GravityNotify || type == PropertyNotify)) {
        // The toolkit reads the frame from the server, which may be ahead
        // of the events read so far.
        long extents[4];
        framed = frame_on_server(d, window, extents);
    }
    if (!framed)
        return;
    s_placed_by_client.erase(window);
    write_gravity(d, window, nullptr);
    XFlush(d);
}

bool isShown(juce::ComponentPeer* peer)
{
    ::Display* d = display();
    ::Window w = nativeWindow(peer);
    if (!d || !w)
        return false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes a{};
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

void setWindowIsTransparentToHitTest(juce::ComponentPeer* peer, bool transparent)
{
    if (!peer)
        return;
    peer->getComponent().getProperties().set(hitTestId(), transparent);
    ::Display* d = display();
    ::Window w = nativeWindow(peer);
    if (!d || !w)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // An empty input region lets every click through to what lies below;
    // no mask gives the whole window back.
    if (transparent)
        XShapeCombineRectangles(d, w, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    else
        XShapeCombineMask(d, w, ShapeInput, 0, 0, None, ShapeSet);
    XFlush(d);
}

bool isWindowTransparentToHitTest(juce::ComponentPeer* peer)
{
    return peer && (bool)peer->getComponent().getProperties()[hitTestId()];
}

void setPeerMaximised(juce::ComponentPeer* peer, bool maximised)
{
    ::Display* d = display();
    ::Window w = nativeWindow(peer);
    if (!d || !w)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    send_state(d, w, maximised ? 1 : 0, atom(d, "_NET_WM_STATE_MAXIMIZED_VERT"),
               atom(d, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    XFlush(d);
}

int menuBarHeight(const juce::Component& window)
{
    auto* w = dynamic_cast<const juce::DocumentWindow*>(&window);
    auto* bar = w ? w->getMenuBarComponent() : nullptr;
    return bar && bar->isVisible() ? bar->getBottom() : 0;
}

juce::Rectangle<int> areaBelowMenuBar(juce::ComponentPeer* peer)
{
    if (!peer)
        return {};
    return peer->getBounds().withTrimmedTop(menuBarHeight(peer->getComponent()));
}

juce::Rectangle<int> boundsAroundAreaBelowMenuBar(juce::ComponentPeer* peer,
                                                  juce::Rectangle<int> area)
{
    if (!peer)
        return area;
    return area.withTop(area.getY() - menuBarHeight(peer->getComponent()));
}

juce::BorderSize<int> frameOf(juce::ComponentPeer* peer)
{
    if (!peer)
        return {};
    if (auto frame = peer->getFrameSizeIfPresent())
        return *frame;
    return {};
}

float getDisplayDeviceScaleFactor(juce::ComponentPeer* peer)
{
    return peer ? (float)peer->getPlatformScaleFactor() : 1.f;
}

float getDisplayScaleFactor(juce::Component& c) { return getDisplayDeviceScaleFactor(c.getPeer()); }

juce::Image createComponentSnapshot(juce::Component& c, juce::Rectangle<int> area,
                                    bool clipToBounds, float scale)
{
    auto r = clipToBounds ? area.getIntersection(c.getLocalBounds()) : area;
    // JUCE rounds after scaling; here each side is at least 1 before it is
    // scaled, and the product is truncated.
    int w = (int)(std::max(1, r.getWidth()) * scale);
    int h = (int)(std::max(1, r.getHeight()) * scale);
    juce::Image image(c.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, std::max(1, w),
                      std::max(1, h), true);
    juce::Graphics g(image);
    if (scale != 1.f)
        g.addTransform(juce::AffineTransform::scale(scale));
    g.setOrigin(-r.getPosition());
    c.paintEntireComponent(g, true);
    return image;
}

juce::Array<unsigned long> stackingOrder()
{
    juce::Array<unsigned long> order;
    if (::Display* d = display()) {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, DefaultRootWindow(d), atom(d, "_NET_CLIENT_LIST_STACKING"), 0,
                               4096, False, XA_WINDOW, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 32) {
            auto* windows = (unsigned long*)data;
            for (unsigned long i = 0; i < count; ++i)
                order.add(windows[i]);
        }
        if (data)
            XFree(data);
    }
    if (!order.isEmpty())
        return order;
    // Without a window manager's list, JUCE's own order of desktop windows.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* peer = desktop.getComponent(i)->getPeer())
            order.add(nativeWindow(peer));
    return order;
}

}  // namespace kivtk
