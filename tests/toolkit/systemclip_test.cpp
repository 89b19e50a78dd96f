// systemclip_test.cpp: the system clipboard through the toolkit, under X
// (the suite runs under Xvfb), and the in-memory clipboard the other tests
// use: a put is seen at once, empty text is no text, images never appear.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/memory.h"
#include "patcher/clipboard_internal.h"
#include "toolkit/systemclip.h"

namespace {

std::string read_text()
{
    t_handle h = sysmem_newhandle(0);
    long size = -1;
    std::string out = systemclip_gettext(&size, h) ? std::string("(none)")
                                                   : std::string(*h, (size_t)size);
    sysmem_freehandle(h);
    return out;
}

void put(const char* text) { systemclip_puttext(text, (long)strlen(text)); }

TEST(SystemClipboard, TheToolkitsClipboardUnderX)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display";
    juce::ScopedJuceInitialiser_GUI gui;
    long was = systemclip_usememory(0);
    put("{ \"boxes\" : [ ] }");
    EXPECT_EQ(read_text(), "{ \"boxes\" : [ ] }");
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "{ \"boxes\" : [ ] }");
    // A type test right after the put, in the same event, sees the new text.
    EXPECT_EQ(jclipboard_datatypes(), 5);
    put("plain");
    EXPECT_EQ(jclipboard_datatypes(), 1);
    systemclip_usememory(was);
}

TEST(SystemClipboard, TheClipboardInMemory)
{
    long was = systemclip_usememory(1);
    EXPECT_EQ(read_text(), "(none)");
    put("first");
    EXPECT_EQ(read_text(), "first");
    long size = 0;
    EXPECT_EQ(systemclip_gettext(&size, nullptr), 0);
    EXPECT_EQ(size, 5);
    put("");
    EXPECT_EQ(read_text(), "(none)");
    t_object* image = reinterpret_cast<t_object*>(1);
    EXPECT_EQ(systemclip_getimage(&image), -1);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(systemclip_clear(), 0);
    systemclip_usememory(was);
}

}  // namespace
