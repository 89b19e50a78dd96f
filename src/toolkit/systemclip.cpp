// systemclip.cpp: the system clipboard: text through the toolkit, with a
// read cache that lasts one event (a type test and the read that follows it
// see the same text without asking the X server twice), and PNG images read
// from the X selection directly, with a bounded wait.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "toolkit/systemclip.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/compat.h"
#include "kiv/jgraphics.h"
#include "kiv/memory.h"
#include "toolkit/toolkit_hooks.h"
#include "toolkit/utf8_text.h"

namespace {

struct Clip {
    bool memory = false;
    std::string stored;       // the clipboard in memory
    bool storedtext = false;  // it holds text; empty text is no text, as under X
    // The read cache: the text as last read, the event serial of that read.
    std::string cached;
    bool cachedtext = false;
    bool cachevalid = false;
    t_atom_long cacheevent = 0;
    long changes = 0;
    long reads = 0;  // reads that reached the clipboard itself
    // The image in memory, as PNG data.
    std::string storedimage;
    // Whether the clipboard offers an image, as last asked, and when.
    bool imagevalid = false;
    bool imageoffered = false;
    t_atom_long imageevent = 0;
    long imagechange = 0;
    // The toolkit's window that owns the selection after our own puts: a
    // selection we hold has text only, and asking ourselves would wait out
    // the whole limit, since the answer comes from this very thread.
    unsigned long ownwindow = 0;
};

Clip& clip()
{
    static Clip c;
    return c;
}

void read_now(Clip& c)
{
    c.reads++;
    if (c.memory) {
        c.cached = c.stored;
        c.cachedtext = c.storedtext;
    } else {
        juce::String text = juce::SystemClipboard::getTextFromClipboard();
        c.cached = text.toStdString();
        c.cachedtext = text.isNotEmpty();
    }
    c.cachevalid = true;
    c.cacheevent = evnum_get();
}

// ---- the X selection, read on a connection of our own ----

// How long an owner may take to answer: a program that never answers must
// not hang the application.
constexpr int kAnswerLimitMs = 2000;

struct Selection {
    bool tried = false;
    Display* display = nullptr;
    ::Window window = 0;
    Atom clipboard = None, targets = None, png = None, property = None, incr = None;
};

Selection& selection()
{
    static Selection x;
    return x;
}

Selection* selection_open()
{
    Selection& x = selection();
    if (x.tried)
        return x.display ? &x : nullptr;
    x.tried = true;
    x.display = XOpenDisplay(nullptr);
    if (!x.display)
        return nullptr;
    Display* d = x.display;
    x.window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, x.window, PropertyChangeMask);
    x.clipboard = XInternAtom(d, "CLIPBOARD", False);
    x.targets = XInternAtom(d, "TARGETS", False);
    x.png = XInternAtom(d, "image/png", False);
    x.property = XInternAtom(d, "KIV_CLIPBOARD", False);
    x.incr = XInternAtom(d, "INCR", False);
    return &x;
}

int64_t now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The next event of that type for our window that the test accepts;
// false when the deadline passes first.
template <typename Accept>
bool wait_for(Selection& x, int type, int64_t deadline, XEvent* out, Accept accept)
{
    for (;;) {
        while (XPending(x.display)) {
            XNextEvent(x.display, out);
            if (out->type == type && out->xany.window == x.window && accept(*out))
                return true;
        }
        int64_t left = deadline - now_ms();
        if (left <= 0)
            return false;
        pollfd p{ConnectionNumber(x.display), POLLIN, 0};
        poll(&p, 1, (int)left);
    }
}

// Reads and deletes our property: its bytes (items of format 32 are longs
// on the client side), its type and format.
bool take_property(Selection& x, std::string& data, Atom* type, int* format)
{
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    if (XGetWindowProperty(x.display, x.window, x.property, 0, LONG_MAX / 4, True,
                           AnyPropertyType, type, format, &count, &after, &bytes) != Success)
        return false;
    size_t unit = *format == 32 ? sizeof(long) : *format == 16 ? sizeof(short) : 1;
    data.assign((const char*)bytes, bytes ? count * unit : 0);
    if (bytes)
        XFree(bytes);
    return true;
}

// The clipboard's contents as that target; false when the owner refuses or
// does not answer in time.
bool selection_convert(Selection& x, Atom target, std::string& data, Atom* type)
{
    const int64_t deadline = now_ms() + kAnswerLimitMs;
    XDeleteProperty(x.display, x.window, x.property);
    XConvertSelection(x.display, x.clipboard, target, x.property, x.window, CurrentTime);
    XFlush(x.display);
    XEvent e;
    if (!wait_for(x, SelectionNotify, deadline, &e, [&](const XEvent& ev) {
            return ev.xselection.selection == x.clipboard && ev.xselection.target == target;
        }))
        return false;
    if (e.xselection.property == None)
        return false;
    int format = 0;
    if (!take_property(x, data, type, &format))
        return false;
    if (*type != x.incr)
        return true;
    // A large answer comes in pieces: each deleted property asks for the
    // next, an empty piece ends it.
    data.clear();
    for (;;) {
        if (!wait_for(x, PropertyNotify, deadline, &e, [&](const XEvent& ev) {
                return ev.xproperty.atom == x.property && ev.xproperty.state == PropertyNewValue;
            }))
            return false;
        std::string piece;
        if (!take_property(x, piece, type, &format))
            return false;
        if (piece.empty())
            return true;
        data += piece;
    }
}

bool owned_by_us(Selection& x, const Clip& c)
{
    ::Window owner = XGetSelectionOwner(x.display, x.clipboard);
    return owner == None || (c.ownwindow && owner == c.ownwindow);
}

bool selection_offers_png(Selection& x)
{
    std::string data;
    Atom type = None;
    if (!selection_convert(x, x.targets, data, &type) || type != XA_ATOM)
        return false;
    const long* atoms = (const long*)data.data();
    for (size_t i = 0; i < data.size() / sizeof(long); ++i)
        if ((Atom)atoms[i] == x.png)
            return true;
    return false;
}

// Whether the clipboard offers an image; asked of the owner once an event.
bool image_offered(Clip& c)
{
    if (c.memory)
        return !c.storedimage.empty();
    if (c.imagevalid && c.imageevent == evnum_get() && c.imagechange == c.changes)
        return c.imageoffered;
    Selection* x = selection_open();
    c.imageoffered = x && !owned_by_us(*x, c) && selection_offers_png(*x);
    c.imagevalid = true;
    c.imageevent = evnum_get();
    c.imagechange = c.changes;
    return c.imageoffered;
}

// Remembers the toolkit's window that now owns the selection.
void note_own_window(Clip& c)
{
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* d = xws ? xws->getDisplay() : nullptr;
    if (!d)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    c.ownwindow = (unsigned long)XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False));
}

}  // namespace

extern "C" long systemclip_gettext(long* size, t_handle h)
{
    Clip& c = clip();
    if (!c.cachevalid || c.cacheevent != evnum_get())
        read_now(c);
    if (!c.cachedtext) {
        if (size)
            *size = 0;
        return -1;
    }
    long length = (long)c.cached.size();
    if (h) {
        if (sysmem_resizehandle(h, length + 1))
            return -1;
        memcpy(*h, c.cached.data(), (size_t)length);
        (*h)[length] = 0;
    }
    if (size)
        *size = length;
    return 0;
}

extern "C" long systemclip_puttext(const char* text, long length)
{
    Clip& c = clip();
    std::string t = text && length > 0 ? std::string(text, (size_t)length) : std::string();
    if (c.memory) {
        c.stored = t;
        c.storedtext = !t.empty();
    } else {
        juce::SystemClipboard::copyTextToClipboard(utf8_string(t.data(), t.size()));
        note_own_window(c);
    }
    c.storedimage.clear();
    c.cached = t;
    c.cachedtext = !t.empty();
    c.cachevalid = true;
    c.cacheevent = evnum_get();
    c.changes++;
    return 0;
}

extern "C" long systemclip_getimage(t_object** image)
{
    Clip& c = clip();
    if (image)
        *image = nullptr;
    if (!image_offered(c))
        return -1;
    if (!image)
        return 0;
    std::string png;
    if (c.memory) {
        png = c.storedimage;
    } else {
        Selection* x = selection_open();
        Atom type = None;
        if (!x || !selection_convert(*x, x->png, png, &type))
            return -1;
    }
    t_jsurface* surface =
        toolkit_hooks::jgraphics_image_surface_create_from_filedata(png.data(), (long)png.size());
    if (!surface)
        return -1;
    *image = (t_object*)surface;
    return 0;
}

extern "C" long systemclip_putimage_memory(const void* png, long size)
{
    Clip& c = clip();
    if (!c.memory)
        return -1;
    c.storedimage.assign((const char*)png, png && size > 0 ? (size_t)size : 0);
    c.stored.clear();
    c.storedtext = false;
    c.cachevalid = false;
    c.changes++;
    return 0;
}

extern "C" long systemclip_readcount(void) { return clip().reads; }

extern "C" long systemclip_clear(void) { return 0; }

extern "C" long systemclip_putimage(t_object*) { return 0; }

extern "C" long systemclip_changecount(void) { return clip().changes; }

extern "C" long systemclip_usememory(long on)
{
    Clip& c = clip();
    long was = c.memory ? 1 : 0;
    c.memory = on != 0;
    c.stored.clear();
    c.storedimage.clear();
    c.imagevalid = false;
    c.storedtext = false;
    c.cachevalid = false;
    c.changes++;
    return was;
}
