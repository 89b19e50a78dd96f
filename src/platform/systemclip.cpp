// systemclip.cpp: the system clipboard, text only, with a read cache that
// lasts one event: a type test and the read that follows it see the same
// text without asking the X server twice.

#include "platform/systemclip.h"

#include <atomic>
#include <cstring>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/compat.h"
#include "kiv/memory.h"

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
};

Clip& clip()
{
    static Clip c;
    return c;
}

void read_now(Clip& c)
{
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

}  // namespace

extern "C" long systemclip_gettext(long* size, t_handle h)
{
    Clip& c = clip();
    if (!c.cachevalid || c.cacheevent != evnum_get())
        read_now(c);
    if (!c.cachedtext)
        return -1;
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
        juce::SystemClipboard::copyTextToClipboard(juce::String::fromUTF8(t.data(), (int)t.size()));
    }
    c.cached = t;
    c.cachedtext = !t.empty();
    c.cachevalid = true;
    c.cacheevent = evnum_get();
    c.changes++;
    return 0;
}

extern "C" long systemclip_getimage(t_object** image)
{
    if (image)
        *image = nullptr;
    return -1;
}

extern "C" long systemclip_clear(void) { return 0; }

extern "C" long systemclip_changecount(void) { return clip().changes; }

extern "C" long systemclip_usememory(long on)
{
    Clip& c = clip();
    long was = c.memory ? 1 : 0;
    c.memory = on != 0;
    c.stored.clear();
    c.storedtext = false;
    c.cachevalid = false;
    c.changes++;
    return was;
}
