// input_state.cpp: key, button and pointer state from the X server, on a
// connection of our own. The scheduler asks for Command-period from its
// own thread, and JUCE's connection belongs to the message thread, so every
// call here goes through one lock around our connection.

#include "platform/input_state.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/platform_hooks.h"
#include "platform/syslog.h"

extern "C" void cocoa_utils_outputdebugstring(const char* text) { syslog_write(text ? text : ""); }

namespace {

struct XState {
    std::mutex lock;
    Display* display = nullptr;
    // The display name a failed open was for: not tried again until the
    // environment names another one, so polls stay cheap without a server.
    std::string failed;
    bool triedonce = false;
    // Hides not yet matched by a show: the application's "hidecursor" and
    // the hider of a box being typed in each take one, so neither shows a
    // pointer the other still wants hidden.
    long hidecount = 0;
    // Whether the server was told to hide it; only then is it told to show.
    bool xhidden = false;
};

XState& xstate()
{
    static XState s;
    return s;
}

// Our connection, opened on first use; null without a display. Called with
// the lock held.
Display* display_locked(XState& s)
{
    if (s.display)
        return s.display;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    if (s.triedonce && s.failed == name)
        return nullptr;
    s.triedonce = true;
    s.display = XOpenDisplay(name);
    if (!s.display)
        s.failed = name;
    return s.display;
}

bool keycode_down(const char keys[32], unsigned keycode)
{
    return keycode > 0 && keycode < 256 && (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
}

// Whether either key of the pair is down.
bool keysym_down(Display* d, const char keys[32], KeySym left, KeySym right)
{
    return keycode_down(keys, XKeysymToKeycode(d, left)) ||
           keycode_down(keys, XKeysymToKeycode(d, right));
}

long modifier_down(KeySym left, KeySym right)
{
    XState& s = xstate();
    std::lock_guard<std::mutex> hold(s.lock);
    Display* d = display_locked(s);
    if (!d)
        return 0;
    char keys[32];
    XQueryKeymap(d, keys);
    return keysym_down(d, keys, left, right) ? 1 : 0;
}

unsigned pointer_mask_locked(Display* d)
{
    ::Window root, child;
    int rx, ry, wx, wy;
    unsigned mask = 0;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask))
        return 0;
    return mask;
}

// Whether the window manager's active window belongs to this process (JUCE
// puts its process id on every window it maps).
bool process_in_front_locked(Display* d)
{
    Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", True);
    Atom pid = XInternAtom(d, "_NET_WM_PID", True);
    if (active == None || pid == None)
        return false;
    auto read_property = [&](::Window w, Atom property, Atom type, unsigned long& value) {
        Atom actual;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool ok = XGetWindowProperty(d, w, property, 0, 1, False, type, &actual, &format, &count,
                                     &after, &data) == Success &&
                  data && count == 1 && format == 32;
        if (ok)
            value = *(unsigned long*)data;
        if (data)
            XFree(data);
        return ok;
    };
    unsigned long window = 0, owner = 0;
    if (!read_property(DefaultRootWindow(d), active, XA_WINDOW, window) || !window)
        return false;
    return read_property((::Window)window, pid, XA_CARDINAL, owner) &&
           owner == (unsigned long)getpid();
}

}  // namespace

extern "C" void cocoa_utils_hidecursor(void)
{
    XState& s = xstate();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.hidecount++ > 0)
        return;
    Display* d = display_locked(s);
    int event = 0, err = 0;
    if (!d || !XFixesQueryExtension(d, &event, &err))
        return;
    XFixesHideCursor(d, DefaultRootWindow(d));
    XFlush(d);
    s.xhidden = true;
}

extern "C" void cocoa_utils_showcursor(void)
{
    XState& s = xstate();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.hidecount == 0 || --s.hidecount > 0 || !s.xhidden)
        return;
    s.xhidden = false;
    if (Display* d = display_locked(s)) {
        XFixesShowCursor(d, DefaultRootWindow(d));
        XFlush(d);
    }
}

extern "C" long cocoa_utils_cursorhidden(void)
{
    XState& s = xstate();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.xhidden ? 1 : 0;
}

extern "C" long cocoa_utils_leftmousebuttondown(void)
{
    XState& s = xstate();
    std::lock_guard<std::mutex> hold(s.lock);
    Display* d = display_locked(s);
    return d && (pointer_mask_locked(d) & Button1Mask) ? 1 : 0;
}

extern "C" long cocoa_utils_keydown(long keycode)
{
    XState& s = xstate();
    std::lock_guard<std::mutex> hold(s.lock);
    Display* d = display_locked(s);
    if (!d)
        return 0;
    char keys[32];
    XQueryKeymap(d, keys);
    return keycode_down(keys, (unsigned)keycode) ? 1 : 0;
}

extern "C" long cocoa_utils_cmddown(void) { return modifier_down(XK_Control_L, XK_Control_R); }
extern "C" long cocoa_utils_shiftdown(void) { return modifier_down(XK_Shift_L, XK_Shift_R); }
extern "C" long cocoa_utils_optiondown(void) { return modifier_down(XK_Alt_L, XK_Alt_R); }
extern "C" long cocoa_utils_ctrldown(void) { return modifier_down(XK_Super_L, XK_Super_R); }

extern "C" long cocoa_utils_alphalockdown(void)
{
    XState& s = xstate();
    std::lock_guard<std::mutex> hold(s.lock);
    Display* d = display_locked(s);
    return d && (pointer_mask_locked(d) & LockMask) ? 1 : 0;
}

extern "C" long cocoa_utils_cmdperioddown(void)
{
    // Without the toolkit there is no window of ours to be in front; on its
    // thread it tells, with no round trip, when none of ours has been. The
    // scheduler asks every tick, so the X server is asked only when the
    // answer may be yes. The toolkit still thinks itself in front after its
    // last window is gone, so the manager's active window decides.
    if (platform_hooks::toolkit_behind())
        return 0;
    XState& s = xstate();
    std::lock_guard<std::mutex> hold(s.lock);
    Display* d = display_locked(s);
    if (!d)
        return 0;
    char keys[32];
    XQueryKeymap(d, keys);
    if (!keycode_down(keys, XKeysymToKeycode(d, XK_period)) ||
        !keysym_down(d, keys, XK_Control_L, XK_Control_R))
        return 0;
    return process_in_front_locked(d) ? 1 : 0;
}

extern "C" unsigned input_state_modifiers(void)
{
    XState& s = xstate();
    std::lock_guard<std::mutex> hold(s.lock);
    Display* d = display_locked(s);
    if (!d)
        return 0;
    char keys[32];
    XQueryKeymap(d, keys);
    unsigned bits = 0;
    if (keysym_down(d, keys, XK_Control_L, XK_Control_R))
        bits |= INPUT_STATE_CMD;
    if (keysym_down(d, keys, XK_Shift_L, XK_Shift_R))
        bits |= INPUT_STATE_SHIFT;
    if (pointer_mask_locked(d) & LockMask)
        bits |= INPUT_STATE_ALPHALOCK;
    if (keysym_down(d, keys, XK_Alt_L, XK_Alt_R))
        bits |= INPUT_STATE_OPTION;
    if (keysym_down(d, keys, XK_Super_L, XK_Super_R))
        bits |= INPUT_STATE_CTRL;
    return bits;
}
