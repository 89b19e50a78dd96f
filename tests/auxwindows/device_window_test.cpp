// device_window_test.cpp: a device window inside the host's stand-in
// (navohost, an X window of 800 by 600) on a display of its own. The test
// acts as the host: it names the window and the device area, then shows
// the device.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "auxwindows/aux_fixture.h"
#include "shell/device_window.h"

using namespace aux;

namespace {

// The host application: started for the test, ended with it.
struct Host {
    FILE* out = nullptr;
    unsigned long window = 0;
    // Starts the program and reads its window id from the pipe; fscanf waits until the program has
    // printed it. When the start or the read fails, window is 0, which SetUp turns into a failed
    // test.
    Host()
    {
        out = popen(KIV_NAVOHOST, "r");
        if (out && fscanf(out, "%lu", &window) != 1)
            window = 0;
    }
    // The order matters: pclose waits for the program to end, so its connection to the X server is
    // cut first. Without that, the wait could last as long as the program keeps running.
    ~Host()
    {
        if (window) {
            ::Display* d = juce::XWindowSystem::getInstance()->getDisplay();
            XKillClient(d, window);
            // Xlib buffers requests; this sends the kill and waits until the server has handled
            // it, before pclose starts to wait.
            XSync(d, False);
        }
        if (out)
            pclose(out);
    }
};

struct t_closecount {
    long closes;
};

// The destructor's body runs before the members are destroyed, so the device window is freed while
// the view it shows and the host window around it still exist.
struct DeviceWindow : ::testing::Test {
    Host host;
    StubView view{0, 0, 300, 200};
    t_object* wind = nullptr;

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // host.window and wind without checking them.
        ASSERT_NE(host.window, 0u);
        navowind_initclass();
        t_atom a;
        atom_setobj(&a, view.obj());
        wind = (t_object*)object_new_typed(S("nobox"), S("navowind"), 1, &a);
        ASSERT_NE(wind, nullptr);
        t_atom h;
        // The X window id is a number travelling in an atom's object slot. It is cast to a pointer
        // only to fit there and must not be dereferenced.
        atom_setobj(&h, (void*)(juce::pointer_sized_uint)host.window);
        object_attr_setvalueof(wind, S("windowhandle"), 1, &h);
    }
    ~DeviceWindow() override
    {
        if (wind)
            object_free(wind);
    }
    void rects(std::initializer_list<long> values)
    {
        // Room for eight values, the full form of the attribute; a longer list would write past
        // the array.
        t_atom av[8];
        long n = 0;
        for (long v : values)
            atom_setlong(av + n++, v);
        object_attr_setvalueof(wind, S("devicerects"), n, av);
    }
    // Asks the X server itself instead of the toolkit, so the tests see the windows that really
    // exist inside the host. The sync first lets the server finish requests already sent on this
    // connection.
    std::vector<::Window> hostChildren()
    {
        ::Display* d = juce::XWindowSystem::getInstance()->getDisplay();
        XSync(d, False);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        std::vector<::Window> list;
        if (XQueryTree(d, host.window, &root, &parent, &children, &n))
            for (unsigned i = 0; i < n; i++)
                list.push_back(children[i]);
        // Xlib allocates the list and the caller must free it; it stays null when the window has
        // no children.
        if (children)
            XFree(children);
        return list;
    }
    // The child's place and size as xwininfo reports them.
    std::string xwininfo(::Window w)
    {
        std::string cmd = "xwininfo -id " + std::to_string(w) + " | grep -E 'Relative|Width|Height'";
        FILE* p = popen(cmd.c_str(), "r");
        std::string text;
        char line[256];
        // If the command can't be started the text stays empty, and the searches in the test then
        // fail instead of crashing.
        while (p && fgets(line, sizeof line, p))
            text += line;
        if (p)
            pclose(p);
        return text;
    }
};

}  // namespace

TEST_F(DeviceWindow, TheDeviceAreaMakesAChildOfTheHostWindowAtItsOffset)
{
    // A box at the device's left edge shows the 5 pixels cut off there.
    view.addBox(0, 10, 60, 30, juce::Colours::orange);
    view.addBox(20, 120, 70, 50, juce::Colours::cornflowerblue);
    // The child lands at the first pair plus the offset, 10 + 5 = 15 and 20 + 0 = 20, and takes
    // its size of 100 by 200 from the last pair. The view keeps its full 300 by 200 and moves to
    // -5, so its pixel column 5 meets the child's left edge.
    rects({10, 20, 300, 200, 5, 0, 100, 200});
    object_method(wind, S("vis"));
    ASSERT_TRUE(pump_until([&] { return hostChildren().size() == 1; }));
    settle(300);
    const ::Window child = hostChildren()[0];
    const std::string info = xwininfo(child);
    EXPECT_NE(info.find("Relative upper-left X:  15"), std::string::npos) << info;
    EXPECT_NE(info.find("Relative upper-left Y:  20"), std::string::npos) << info;
    EXPECT_NE(info.find("Width: 100"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 200"), std::string::npos) << info;
    EXPECT_EQ(view.v->component->getBounds(), juce::Rectangle<int>(-5, 0, 300, 200));
    // Fewer than eight values change nothing.
    rects({1, 2, 3, 4});
    // Gives a change that is applied late the time to show, so the unchanged bounds below mean
    // something.
    settle(100);
    EXPECT_EQ(view.v->component->getBounds(), juce::Rectangle<int>(-5, 0, 300, 200));
    t_rect r = {};
    // The answer -1 comes back as the method's result, while the rectangle is filled through the
    // pointer.
    EXPECT_EQ((long)object_method(wind, S("getrect"), &r), -1);
    // The holder window carries the offset; the device sits at its origin.
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 100);
    EXPECT_EQ(r.height, 200);
    settle(200);
    const juce::Image shot = screen_image();
    keep_picture(shot.getClippedImage({0, 0, 800, 600}), "device_window");
}

TEST_F(DeviceWindow, ShowingTwiceLeavesOneHolderWindow)
{
    rects({10, 20, 300, 200, 5, 0, 100, 200});
    object_method(wind, S("vis"));
    ASSERT_TRUE(pump_until([&] { return hostChildren().size() == 1; }));
    object_method(wind, S("vis"));
    settle(300);
    EXPECT_TRUE(pump_until([&] { return hostChildren().size() == 1; }));
    // The wait above passes at the first moment there is one child. Counting again after a pause
    // catches a second holder that appears late.
    settle(300);
    EXPECT_EQ(hostChildren().size(), 1u);
    object_method(wind, S("invis"));
    EXPECT_TRUE(pump_until([&] { return hostChildren().empty(); }));
}

TEST_F(DeviceWindow, WithoutAHostWindowNothingShowsInIt)
{
    t_atom h;
    // Replaces the handle that SetUp stored, so the later "vis" has no host to put a child into.
    atom_setobj(&h, nullptr);
    object_attr_setvalueof(wind, S("windowhandle"), 1, &h);
    rects({10, 20, 300, 200, 5, 0, 100, 200});
    object_method(wind, S("vis"));
    // Nothing is expected to happen, so there is no condition to wait for, just a fixed time in
    // which a wrong child could appear.
    settle(200);
    EXPECT_TRUE(hostChildren().empty());
}

TEST_F(DeviceWindow, CloseHandsTheViewItsCloseWithoutAQuestion)
{
    EXPECT_EQ((long)object_method(wind, S("close")), 0);
    EXPECT_EQ(view.v->closes, 1);
    // The associated object is the view passed at creation, and "getwind" answers with the device
    // window itself.
    EXPECT_EQ((t_object*)object_method(wind, S("getassoc")), view.obj());
    EXPECT_EQ((t_object*)object_method(wind, S("getwind")), wind);
}
