// window_fixture.cpp: the stub owner, the loop and screen pictures.

#include "windows/window_fixture.h"

#include <X11/Xatom.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "app/kiv_internal.h"
#include "kiv/attributes.h"
#include "kiv/paths.h"
#include "kiv/registry.h"
#include "shell/menus_internal.h"
#include "shell/native_windows.h"
#include "toolkit/event_loop.h"

namespace {

t_symbol* S(const char* name) { return gensym(name); }

void note(stub_owner* x, const std::string& what)
{
    if (x->log)
        x->log->push_back(what);
}

void owner_getcomponent(stub_owner* x, juce::Component** out)
{
    if (out)
        *out = x->component;
}

void owner_close(stub_owner* x)
{
    x->closes++;
    note(x, "close " + std::string(x->title ? x->title->name : ""));
    // A view frees its window object as it goes.
    if (t_jwind* w = x->wind) {
        x->wind = nullptr;
        object_free(w);
    }
}

long owner_saveto(stub_owner* x, char*, long, long)
{
    x->saves++;
    if (x->saveresult == 0)
        x->dirty = 0;
    return x->saveresult;
}

long owner_forbidclose(stub_owner* x) { return x->forbid; }

// What a File menu's Save and Save As ask of the front document.
void owner_windsave(stub_owner* x) { note(x, "windsave"); }
void owner_windsaveas(stub_owner* x) { note(x, "windsaveas"); }

void owner_okclose(stub_owner* x, char* question, short* answer)
{
    note(x, std::string("okclose ") + question);
    *answer = x->okanswer;
}

void owner_activate(stub_owner* x, long) { x->activations++; }
t_jwind* owner_getwind(stub_owner* x) { return x->wind; }
void owner_processactive(stub_owner* x, long flag) { x->processactive[flag ? 1 : 0]++; }

void add(t_class* c, const char* name, const char* type, long offset, long size = 1)
{
    t_object* a = size > 1 ? attr_offset_array_new(name, S(type), size, 0, nullptr, nullptr, 0,
                                                   offset)
                           : attr_offset_new(name, S(type), 0, nullptr, nullptr, offset);
    class_addattr(c, a);
}

t_class* make_class(const char* name, bool okclose)
{
    t_class* c = class_new(name, nullptr, nullptr, (long)sizeof(stub_owner), nullptr, 0);
    class_addmethod(c, (method)owner_getcomponent, "getcomponent", A_CANT, 0);
    class_addmethod(c, (method)owner_getcomponent, "patchercomponent", A_CANT, 0);
    class_addmethod(c, (method)owner_close, "close", A_CANT, 0);
    class_addmethod(c, (method)owner_saveto, "saveto", A_CANT, 0);
    class_addmethod(c, (method)owner_forbidclose, "forbidclose", A_CANT, 0);
    class_addmethod(c, (method)owner_windsave, "windsave", A_CANT, 0);
    class_addmethod(c, (method)owner_windsaveas, "windsaveas", A_CANT, 0);
    class_addmethod(c, (method)owner_activate, "activate", A_CANT, 0);
    class_addmethod(c, (method)owner_processactive, "processactive", A_CANT, 0);
    class_addmethod(c, (method)owner_getwind, "getwind", A_CANT, 0);
    if (okclose)
        class_addmethod(c, (method)owner_okclose, "okclose", A_CANT, 0);
#define OFF(f) (long)offsetof(stub_owner, f)
    add(c, "dirty", "char", OFF(dirty));
    add(c, "visible", "char", OFF(visible));
    add(c, "hashorizscroll", "char", OFF(hashorizscroll));
    add(c, "hasvertscroll", "char", OFF(hasvertscroll));
    add(c, "listwindow", "char", OFF(listwindow));
    add(c, "title", "symbol", OFF(title));
    add(c, "filepath", "symbol", OFF(filepath));
    add(c, "filename", "symbol", OFF(filename));
    add(c, "patcher", "object", OFF(patcher));
    add(c, "bgcolor", "float64", OFF(bgcolor), 4);
    add(c, "windowrect", "float64", OFF(windowrect), 4);
    add(c, "rect", "float64", OFF(rect), 4);
#undef OFF
    class_register(S("nobox"), c);
    return c;
}

}  // namespace

t_class* stub_owner_class(bool okclose)
{
    static t_class* plain = make_class("windtest_owner", false);
    static t_class* asking = make_class("windtest_owner_okclose", true);
    return okclose ? asking : plain;
}

stub_owner* stub_owner_new(double x, double y, double w, double h, juce::Colour bg, bool okclose)
{
    auto* o = (stub_owner*)object_alloc(stub_owner_class(okclose));
    o->dirty = 0;
    o->visible = 1;
    o->hashorizscroll = o->hasvertscroll = 1;
    o->listwindow = 1;
    o->title = S("stub");
    o->filepath = S("");
    o->filename = S("");
    o->patcher = nullptr;
    o->bgcolor[0] = bg.getFloatRed();
    o->bgcolor[1] = bg.getFloatGreen();
    o->bgcolor[2] = bg.getFloatBlue();
    o->bgcolor[3] = bg.getFloatAlpha();
    double r[4] = {x, y, w, h};
    for (int i = 0; i < 4; ++i)
        o->windowrect[i] = o->rect[i] = r[i];
    o->closes = o->saves = o->saveresult = o->forbid = o->activations = 0;
    o->processactive[0] = o->processactive[1] = 0;
    o->okanswer = 0;
    o->log = nullptr;
    o->component = new ClearComponent;
    o->component->setSize((int)w, (int)h);
    t_atom a;
    atom_setobj(&a, &o->ob);
    o->wind = (t_jwind*)object_new_typed(S("nobox"), S("jwind"), 1, &a);
    return o;
}

void stub_owner_free(stub_owner* o)
{
    if (t_jwind* w = o->wind) {
        o->wind = nullptr;
        object_free(w);
    }
    delete o->component;
    object_free(o);
}

namespace {

// Every round trip to the server (XSync, XQueryTree, XGetImage, the
// toolkit's own pointer queries) reads the events that came before its reply
// into Xlib's queue, and the toolkit looks at that queue only when the
// connection's socket turns readable. An event read that way would wait for
// the next one to arrive, a click or the exposure of what a closed menu
// covered included. A message to a window of our own makes the socket
// readable, and the toolkit then drains the whole queue in its own order
// with its posted messages. True when it was sent.
bool wake_for_queued_events(::Display* d)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (XEventsQueued(d, QueuedAlready) == 0)
        return false;
    static ::Display* made_on = nullptr;
    static ::Window bell = 0;
    static Atom wake = None;
    if (made_on != d) {
        XSetWindowAttributes attrs{};
        bell = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, InputOnly,
                             CopyFromParent, 0, &attrs);
        wake = XInternAtom(d, "KIV_TEST_WAKE", False);
        made_on = d;
    }
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = bell;
    ev.xclient.format = 32;
    ev.xclient.message_type = wake;
    XSendEvent(d, bell, False, 0, &ev);
    XFlush(d);
    return true;
}

// On a busy machine the toolkit's own timers (its pointer queries, its
// paint completions) can read that message into the queue too before the
// loop looks at the socket, slice after slice: the exposure of what a closed
// menu covered then never reached its window. Events still waiting once the
// loop had its turn are handed to the toolkit's handler for the connection.
void drain_stranded_events(::Display* d)
{
    int connection = -1;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (XEventsQueued(d, QueuedAlready) == 0)
            return;
        connection = ConnectionNumber(d);
    }
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(connection);
}

// The toolkit's menu windows the fixture has seen, each with the time it
// was first seen. A window goes from the list once deleted: another made
// later at its address is a new one.
struct MenuSighting {
    juce::Component::SafePointer<juce::Component> window;
    juce::uint32 seen;
};

std::vector<MenuSighting>& menu_sightings()
{
    static std::vector<MenuSighting> list;
    return list;
}

bool is_menu_window(juce::Component* c)
{
    return c && c->isOnDesktop() && c->getName() == "menu" &&
           !dynamic_cast<juce::TopLevelWindow*>(c);
}

// Notes the menu windows on the desktop not seen before. Looked at every
// slice of the loop, so the time noted follows the window's making closely.
void note_menu_windows()
{
    auto& list = menu_sightings();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const MenuSighting& m) { return m.window == nullptr; }),
               list.end());
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return;
    auto& desktop = juce::Desktop::getInstance();
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
        juce::Component* c = desktop.getComponent(i);
        if (!is_menu_window(c))
            continue;
        const bool known = std::any_of(list.begin(), list.end(), [c](const MenuSighting& m) {
            return m.window.getComponent() == c;
        });
        if (!known)
            list.push_back({c, now});
    }
}

}  // namespace

void hand_over_queued_events()
{
    // A wake, never the toolkit's handler: called from a timer, the handler
    // would run what the events start (a menu's loop) inside the timer's
    // callback, while the toolkit's timers wait for that callback to end.
    // A wake read into the queue with them is sent again at the next look.
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    if (::Display* d = xws ? xws->getDisplay() : nullptr)
        wake_for_queued_events(d);
}

namespace {

// The message loop for ms, in slices that each look at the queue first.
void dispatch_for(int ms)
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(ms);
    for (;;) {
        auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
        ::Display* d = xws ? xws->getDisplay() : nullptr;
        const bool woke = d && wake_for_queued_events(d);
        const auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
        if (left <= 0)
            return;
        toolkit_dispatch_until((int)std::min<long long>(left, 10));
        if (woke)
            drain_stranded_events(d);
        note_menu_windows();
    }
}

}  // namespace

namespace {

// The display and the server's window of the component's peer; no display
// when it has none.
struct ServerWindow {
    ::Display* display = nullptr;
    ::Window window = 0;
};

ServerWindow server_window(juce::Component* c)
{
    auto* peer = c ? c->getPeer() : nullptr;
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* d = xws ? xws->getDisplay() : nullptr;
    if (!peer || !d)
        return {};
    return {d, (::Window)(juce::pointer_sized_uint)peer->getNativeHandle()};
}

// Reads up to length items of the window's property; use(data, count) runs
// when it holds items of that format.
template <class F>
void with_property(const ServerWindow& w, Atom property, Atom type, long length, int format,
                   F use)
{
    Atom got = None;
    int got_format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(w.display, w.window, property, 0, length, False, type, &got,
                           &got_format, &count, &after, &data) == Success &&
        data && got_format == format)
        use(data, count);
    if (data)
        XFree(data);
}

}  // namespace

bool server_focus_on(juce::Component* c)
{
    ServerWindow w = server_window(c);
    if (!w.display)
        return false;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(w.display, &focus, &revert);
    return focus == w.window;
}

std::string window_manager_title(juce::Component* c)
{
    ServerWindow w = server_window(c);
    if (!w.display)
        return {};
    juce::XWindowSystemUtilities::ScopedXLock lock;
    std::string title;
    with_property(w, XInternAtom(w.display, "_NET_WM_VISIBLE_NAME", False), AnyPropertyType, 1024,
                  8, [&](unsigned char* data, unsigned long count) {
                      title.assign((const char*)data, count);
                  });
    return title;
}

std::vector<std::string> window_manager_actions(juce::Component* c)
{
    ServerWindow w = server_window(c);
    if (!w.display)
        return {};
    juce::XWindowSystemUtilities::ScopedXLock lock;
    std::vector<std::string> actions;
    with_property(
        w, XInternAtom(w.display, "_NET_WM_ALLOWED_ACTIONS", False), XA_ATOM, 64, 32,
        [&](unsigned char* data, unsigned long count) {
            const std::string lead = "_NET_WM_ACTION_";
            for (unsigned long i = 0; i < count; ++i) {
                char* name = XGetAtomName(w.display, ((Atom*)data)[i]);
                if (!name)
                    continue;
                std::string text = name;
                XFree(name);
                actions.push_back(text.compare(0, lead.size(), lead) == 0
                                      ? text.substr(lead.size())
                                      : text);
            }
        });
    return actions;
}

FrameRequest frame_request(juce::Component* c)
{
    ServerWindow w = server_window(c);
    FrameRequest request;
    if (!w.display)
        return request;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    Atom hints = XInternAtom(w.display, "_MOTIF_WM_HINTS", False);
    with_property(w, hints, hints, 5, 32, [&](unsigned char* data, unsigned long count) {
        auto* fields = (unsigned long*)data;
        if (count >= 3)
            request = {fields[0], fields[1], fields[2]};
    });
    return request;
}

juce::Point<int> position_on_server(juce::Component* c)
{
    ServerWindow w = server_window(c);
    if (!w.display)
        return {};
    juce::XWindowSystemUtilities::ScopedXLock lock;
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(w.display, w.window, DefaultRootWindow(w.display), 0, 0, &x, &y, &child);
    return {x, y};
}

namespace {

// The client windows the manager manages now (its _NET_CLIENT_LIST).
std::vector<unsigned long> managed_windows(::Display* d)
{
    std::vector<unsigned long> managed;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST", False), 0,
                           4096, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32)
        managed.assign((unsigned long*)data, (unsigned long*)data + count);
    if (data)
        XFree(data);
    return managed;
}

}  // namespace

bool window_manager_caught_up()
{
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* d = xws ? xws->getDisplay() : nullptr;
    if (!d)
        return true;
    for (unsigned long w : managed_windows(d)) {
        bool shown = false;
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0 && !shown;) {
            auto* peer = juce::ComponentPeer::getPeer(i);
            shown = (unsigned long)(juce::pointer_sized_uint)peer->getNativeHandle() == w &&
                    peer->getComponent().isVisible();
        }
        if (!shown)
            return false;
    }
    return true;
}

void release_stale_mouse_buttons()
{
    if (!juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;
    juce::Component stand_in;
    stand_in.setBounds(0, 0, 1, 1);
    stand_in.addToDesktop(0);
    if (auto* peer = stand_in.getPeer())
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, {},
                               juce::ModifierKeys::currentModifiers.withoutMouseButtons(),
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
    stand_in.removeFromDesktop();
}

bool pump_until(const std::function<bool()>& condition, int limit_ms)
{
    using namespace std::chrono;
    auto end = steady_clock::now() + milliseconds(limit_ms);
    while (!condition()) {
        if (steady_clock::now() > end)
            return false;
        dispatch_for(10);
    }
    return true;
}

bool window_placed(juce::ComponentPeer* peer)
{
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* d = xws ? xws->getDisplay() : nullptr;
    if (!peer || !d || !peer->getFrameSizeIfPresent())
        return false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(d, (::Window)(juce::pointer_sized_uint)peer->getNativeHandle(),
                               DefaultRootWindow(d), 0, 0, &x, &y, &child))
        return false;
    return peer->getBounds().getPosition() == juce::Point<int>(x, y);
}

bool window_settled(juce::Component* c)
{
    juce::Component* top = c ? c->getTopLevelComponent() : nullptr;
    juce::ComponentPeer* peer = top ? top->getPeer() : nullptr;
    return peer && kivtk::isShown(peer) && window_placed(peer) && window_manager_caught_up();
}

juce::Rectangle<int> bounds_on_server(juce::Component* c)
{
    juce::Component* top = c ? c->getTopLevelComponent() : nullptr;
    if (!top)
        return {};
    return c->getLocalBounds() + position_on_server(top) +
           top->getLocalPoint(c, juce::Point<int>());
}

void settle(int ms)
{
    if (auto* xws = juce::XWindowSystem::getInstanceWithoutCreating())
        if (::Display* d = xws->getDisplay())
            XSync(d, False);
    dispatch_for(ms);
}

juce::Image screen_image()
{
    ::Display* d = juce::XWindowSystem::getInstance()->getDisplay();
    XSync(d, False);
    XWindowAttributes root{};
    XGetWindowAttributes(d, DefaultRootWindow(d), &root);
    XImage* xi = XGetImage(d, DefaultRootWindow(d), 0, 0, (unsigned)root.width,
                           (unsigned)root.height, AllPlanes, ZPixmap);
    juce::Image image(juce::Image::RGB, root.width, root.height, false);
    if (!xi)
        return image;
    juce::Image::BitmapData bits(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < root.height; ++y)
        for (int x = 0; x < root.width; ++x) {
            unsigned long p = XGetPixel(xi, x, y);
            bits.setPixelColour(x, y,
                                juce::Colour((juce::uint8)((p >> 16) & 0xff),
                                             (juce::uint8)((p >> 8) & 0xff), (juce::uint8)(p & 0xff)));
        }
    XDestroyImage(xi);
    return image;
}

juce::Colour screen_pixel(int x, int y)
{
    ::Display* d = juce::XWindowSystem::getInstance()->getDisplay();
    XSync(d, False);
    XImage* xi = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!xi)
        return {};
    unsigned long p = XGetPixel(xi, 0, 0);
    XDestroyImage(xi);
    return juce::Colour((juce::uint8)((p >> 16) & 0xff), (juce::uint8)((p >> 8) & 0xff),
                        (juce::uint8)(p & 0xff));
}

int run_command(const std::string& command) { return std::system(command.c_str()); }

AlertAnswers::AlertAnswers(std::vector<std::string> buttons) : buttons_(std::move(buttons))
{
    startTimer(20);
}

AlertAnswers::~AlertAnswers() { stopTimer(); }

void AlertAnswers::timerCallback()
{
    auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
    if (!alert || questions_.size() >= buttons_.size())
        return;
    questions_.push_back(alert->getName().toStdString());
    alert->triggerButtonClick(juce::String(buttons_[questions_.size() - 1]));
}

void* application_menu_bar()
{
    static void* bar = [] {
        m_obj_init();
        auto folder = juce::File(KIV_FIXTURES_DIR).getParentDirectory().getParentDirectory()
                          .getChildFile("src/shell/interfaces");
        short path = 0;
        char name[] = "kivinterface.json";
        EXPECT_EQ(path_frompathname(folder.getFullPathName().toRawUTF8(), &path, nullptr), 0);
        EXPECT_EQ(jmenu_interface_fromfile(name, path), 0);
        return sysmenu_getbar();
    }();
    return bar;
}

namespace {

std::vector<std::string> row_texts(juce::Component* menu)
{
    std::vector<std::string> out;
    for (juce::Component* row : menu->getChildren())
        if (auto* h = row->getAccessibilityHandler())
            if (h->getTitle().isNotEmpty())
                out.push_back(h->getTitle().toStdString());
    return out;
}

}  // namespace

juce::Component* menu_window_showing(const std::vector<std::string>& rows)
{
    note_menu_windows();
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
        juce::Component* w = desktop.getComponent(i);
        if (w->isShowing() && !dynamic_cast<juce::TopLevelWindow*>(w) && row_texts(w) == rows)
            return w;
    }
    return nullptr;
}

juce::Component* menu_window_row(juce::Component* menu, const std::string& text)
{
    for (juce::Component* row : menu->getChildren())
        if (auto* h = row->getAccessibilityHandler())
            if (h->getTitle().toStdString() == text)
                return row;
    return nullptr;
}

juce::Component* menu_window_of(juce::Component* c)
{
    juce::Component* top = c ? c->getTopLevelComponent() : nullptr;
    return is_menu_window(top) ? top : nullptr;
}

juce::uint32 menu_window_age(juce::Component* menu)
{
    note_menu_windows();
    for (const MenuSighting& m : menu_sightings())
        if (m.window.getComponent() == menu)
            return juce::Time::getMillisecondCounter() - m.seen;
    return 0;
}

bool takes_clicks(juce::Component* c)
{
    juce::Component* top = c ? c->getTopLevelComponent() : nullptr;
    juce::ComponentPeer* peer = top ? top->getPeer() : nullptr;
    if (!peer || !c->isShowing() || !kivtk::isShown(peer))
        return false;
    // A window the manager leaves alone stands where the toolkit put it once
    // the server shows it; one it manages, once it has taken the window in
    // (a window without a frame knows its frame from the start, before the
    // manager has placed it), framed it and been caught up with.
    const bool unmanaged = (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0;
    if (unmanaged) {
        if (position_on_server(top) != peer->getBounds().getPosition())
            return false;
    } else {
        const auto managed = managed_windows(juce::XWindowSystem::getInstance()->getDisplay());
        const auto id = (unsigned long)(juce::pointer_sized_uint)peer->getNativeHandle();
        if (std::find(managed.begin(), managed.end(), id) == managed.end() || !window_settled(top))
            return false;
    }
    // The toolkit compares with ">": a release at the guard's very end is
    // dropped too.
    juce::Component* menu = menu_window_of(c);
    return !menu || menu_window_age(menu) > kMenuReleaseGuardMs;
}

bool pointer_to(juce::Component* c, bool click)
{
    juce::Component::SafePointer<juce::Component> target(c);
    if (!pump_until([&] { return target == nullptr || takes_clicks(target); }) || !target)
        return false;
    auto p = target->getScreenBounds().getCentre();
    return run_command("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) +
                       (click ? " click 1" : "")) == 0;
}
