// The system clipboard against another X program (xclip): text we put is
// what it reads, an image it puts comes back with its size; and the cache
// that lets several reads within one event reach the clipboard once.

#include "windows/window_fixture.h"

#include "kernel/compat_internal.h"
#include "kiv/jgraphics.h"
#include "kiv/memory.h"
#include "toolkit/systemclip.h"

namespace {

// Runs a command while the message loop keeps answering the X server (the
// toolkit answers requests for the selection we own); its output, which is
// short enough to wait in the pipe.
std::string output_of(const juce::String& command)
{
    juce::ChildProcess child;
    if (!child.start(command))
        return "(not started)";
    EXPECT_TRUE(pump_until([&] { return !child.isRunning(); }));
    return child.readAllProcessOutput().toStdString();
}

class RealClipboard : public ::testing::Test {
protected:
    void SetUp() override { was_ = systemclip_usememory(0); }
    void TearDown() override
    {
        // Taking the selection back ends any xclip still serving it.
        systemclip_puttext("done", 4);
        systemclip_usememory(was_);
    }
    long was_ = 0;
};

}  // namespace

TEST_F(RealClipboard, AnotherProgramReadsTheTextWePut)
{
    const char* text = "patcher text \xc3\xa9t\xc3\xa9";
    systemclip_puttext(text, (long)strlen(text));
    EXPECT_EQ(output_of("xclip -selection clipboard -o"), text);
    // Our own selection offers no image, and is not asked for one.
    EXPECT_EQ(systemclip_getimage(nullptr), -1);
}

TEST_F(RealClipboard, AnImageAnotherProgramPutComesBackWithItsSize)
{
    juce::Image picture(juce::Image::ARGB, 37, 23, true);
    picture.clear(picture.getBounds(), juce::Colours::orange);
    juce::File file = juce::File::createTempFile(".png");
    {
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        juce::PNGImageFormat().writeImageToStream(picture, out);
    }
    // xclip serves the selection from the background, and takes it there a
    // moment after the command returns.
    ASSERT_EQ(run_command("xclip -selection clipboard -t image/png -i " +
                          file.getFullPathName().toStdString()),
              0);
    EXPECT_TRUE(pump_until([] {
        evnum_incr();
        return systemclip_getimage(nullptr) == 0;
    }));
    t_object* image = nullptr;
    ASSERT_EQ(systemclip_getimage(&image), 0);
    ASSERT_NE(image, nullptr);
    auto* surface = (t_jsurface*)image;
    EXPECT_EQ(jgraphics_image_surface_get_width(surface), 37);
    EXPECT_EQ(jgraphics_image_surface_get_height(surface), 23);
    jgraphics_surface_destroy(surface);
    file.deleteFile();
}

TEST(ClipboardCache, ReadsWithinOneEventReachTheClipboardOnce)
{
    long was = systemclip_usememory(1);
    long size = -1;
    // Empty: no text, length 0.
    evnum_incr();
    EXPECT_EQ(systemclip_gettext(&size, nullptr), -1);
    EXPECT_EQ(size, 0);

    systemclip_puttext("abc", 3);
    evnum_incr();
    long before = systemclip_readcount();
    t_handle h = sysmem_newhandle(0);
    EXPECT_EQ(systemclip_gettext(&size, nullptr), 0);
    EXPECT_EQ(systemclip_gettext(&size, h), 0);
    EXPECT_EQ(systemclip_gettext(&size, h), 0);
    EXPECT_EQ(systemclip_readcount(), before + 1);
    EXPECT_EQ(size, 3);
    EXPECT_STREQ(*h, "abc");
    evnum_incr();
    EXPECT_EQ(systemclip_gettext(&size, nullptr), 0);
    EXPECT_EQ(systemclip_readcount(), before + 2);
    sysmem_freehandle(h);

    // An image in memory: offered, read, and gone with the next text.
    juce::Image picture(juce::Image::RGB, 5, 4, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(picture, png);
    ASSERT_EQ(systemclip_putimage_memory(png.getData(), (long)png.getDataSize()), 0);
    t_object* image = nullptr;
    ASSERT_EQ(systemclip_getimage(&image), 0);
    EXPECT_EQ(jgraphics_image_surface_get_width((t_jsurface*)image), 5);
    jgraphics_surface_destroy((t_jsurface*)image);
    EXPECT_EQ(systemclip_gettext(&size, nullptr), -1);
    systemclip_puttext("x", 1);
    EXPECT_EQ(systemclip_getimage(nullptr), -1);
    systemclip_usememory(was);
}
