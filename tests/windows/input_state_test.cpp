// Keys, the mouse button and the pointer as the X server has them now,
// driven by posted key and button presses; the old cursor calls.

#include "windows/window_fixture.h"

#include "kiv/input_state.h"
#include "platform/input_state.h"
#include "shell/input_queries.h"
#include "support/post_capture.h"

namespace {

// The position comes from the X server, relative to the root window, so the tests see where the
// pointer really is and not what the toolkit remembers. Xlib insists on the window-relative pair
// and the mask as output arguments; they go unused.
juce::Point<int> pointer_on_screen()
{
    ::Display* d = juce::XWindowSystem::getInstance()->getDisplay();
    ::Window root, child;
    int rx = -1, ry = -1, wx, wy;
    unsigned mask;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
}

// Goes from a keysym name such as "Shift_L" to the keycode that the server's present keyboard
// mapping gives it. Xlib answers 0 when no key carries the keysym.
int keycode_of(const char* keysym)
{
    ::Display* d = juce::XWindowSystem::getInstance()->getDisplay();
    return XKeysymToKeycode(d, XStringToKeysym(keysym));
}

}  // namespace

TEST(InputState, MovecursorTakesXFromTheHighAndYFromTheLow16Bits)
{
    movecursor(6553650);  // 100 << 16 | 50
    settle();
    EXPECT_EQ(pointer_on_screen(), juce::Point<int>(100, 50));
    // A second target, so that a pointer already resting at the first one cannot pass the test:
    // 300 * 65536 + 7 is 19660807.
    movecursor((long)((300L << 16) | 7));
    settle();
    EXPECT_EQ(pointer_on_screen(), juce::Point<int>(300, 7));
}

TEST(InputState, ModifierKeysAsTheyAreHeld)
{
    // Nothing may be held at the start. Keys are server state that outlives a test, so each
    // keydown in this file is matched by a keyup.
    EXPECT_EQ(CurrentOptionKeysDown(), 0);
    ASSERT_EQ(run_command("xdotool keydown Shift_L keydown Alt_L"), 0);
    // 2560 is 512 + 2048, two bits for the two held keys.
    EXPECT_EQ(CurrentOptionKeysDown(), 2560);
    EXPECT_EQ(ShiftKeyDown(), 1);
    EXPECT_EQ(OptionKeyDown(), 1);
    EXPECT_EQ(CmdKeyDown(), 0);
    EXPECT_EQ(CtrlKeyDown(), 0);
    // IsKeyDown takes an X keycode, not a character, hence the conversion.
    EXPECT_EQ(IsKeyDown(keycode_of("Shift_L")), 1);
    EXPECT_EQ(IsKeyDown(keycode_of("a")), 0);
    ASSERT_EQ(run_command("xdotool keyup Alt_L keyup Shift_L"), 0);
    EXPECT_EQ(CurrentOptionKeysDown(), 0);

    // Ctrl is command, Super is control.
    ASSERT_EQ(run_command("xdotool keydown Control_R keydown Super_L"), 0);
    EXPECT_EQ(CurrentOptionKeysDown(), 0x100 | 0x1000);
    EXPECT_EQ(CmdKeyDown(), 1);
    EXPECT_EQ(CtrlKeyDown(), 1);
    ASSERT_EQ(run_command("xdotool keyup Super_L keyup Control_R"), 0);
    EXPECT_EQ(AnyKeyDown(), 0);

    // Caps Lock counts while it is on, not while it is held.
    ASSERT_EQ(run_command("xdotool key Caps_Lock"), 0);
    EXPECT_EQ(AlphaLockDown(), 1);
    EXPECT_EQ(CurrentOptionKeysDown(), 0x400);
    // The second tap turns the lock off; left on, it would add 0x400 to what later tests read.
    ASSERT_EQ(run_command("xdotool key Caps_Lock"), 0);
    EXPECT_EQ(AlphaLockDown(), 0);
}

TEST(InputState, TheLeftMouseButton)
{
    movecursor((long)((1200L << 16) | 780));
    settle();
    ASSERT_EQ(run_command("xdotool mousedown 1"), 0);
    // There is no settle() between the command and the query: the new state must be readable as
    // soon as xdotool has returned.
    EXPECT_EQ(IsLeftMouseButtonDown(), 1);
    ASSERT_EQ(run_command("xdotool mouseup 1"), 0);
    EXPECT_EQ(IsLeftMouseButtonDown(), 0);
}

TEST(InputState, CommandPeriodCountsOnlyWhileAWindowOfOursIsInFront)
{
    stub_owner* o = stub_owner_new(100, 100, 300, 200);
    object_method(o->wind, gensym("vis"));
    // Activation is up to the window manager and comes later, so the request is repeated on each
    // pass until the window reports itself active.
    ASSERT_TRUE(pump_until([&] {
        o->wind->window->toFront(true);
        settle(50);
        return o->wind->window->isActiveWindow();
    }));
    ASSERT_EQ(run_command("xdotool keydown Control_L keydown period"), 0);
    // The manager names its active window itself, a moment after JUCE knows.
    EXPECT_TRUE(pump_until([] { return CmdPeriodDown() == 1; }, 5000));
    ASSERT_EQ(run_command("xdotool keyup period keyup Control_L"), 0);
    EXPECT_EQ(CmdPeriodDown(), 0);
    // The period without Control must not count, even with the window still there.
    ASSERT_EQ(run_command("xdotool keydown period"), 0);
    EXPECT_EQ(CmdPeriodDown(), 0);
    ASSERT_EQ(run_command("xdotool keyup period"), 0);

    // With no window of ours in front the keys alone do nothing.
    stub_owner_free(o);
    settle();
    ASSERT_EQ(run_command("xdotool keydown Control_L keydown period"), 0);
    EXPECT_EQ(CmdPeriodDown(), 0);
    ASSERT_EQ(run_command("xdotool keyup period keyup Control_L"), 0);
}

TEST(InputState, OldCursorsAreNotSupported)
{
    PostCapture posts;
    wind_setcursor(3);
    wind_setcursor(10);
    wind_setcursor(0);
    wind_setcursor(11);
    nocursor();
    arrowcursor();
    // The whole list is compared in order. Six calls give four messages, so a call that has none
    // here must post nothing.
    EXPECT_EQ(posts.texts(),
              (std::vector<std::string>{"editcursor: not supported", "diaggrowcursor: not supported",
                                        "nocursor: not supported", "arrowcursor: not supported"}));
}
