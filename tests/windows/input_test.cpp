// Input through the X server: key records with the X keycode, repeats and
// caps lock, typed with xdotool; event contexts counted around clicks, keys,
// moves, resizes, a modal loop run inside a click, and a screen-size change.

#include "windows/window_fixture.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <map>

#include "graphics/input_codes.h"
#include "shell/alerts.h"
#include "shell/toolkit_events.h"

namespace {

struct Counter : kivtk::EventContextListener {
    int begins = 0, ends = 0, depth = 0, deepest = 0;
    // Set for good once an end arrives with no context open. Comparing the totals would miss that:
    // an end followed by a begin leaves both counts at 1.
    bool unbalanced = false;
    std::map<int, int> kinds;
    std::vector<void*> data;
    void eventContextBegin(int type, void* d) override
    {
        begins++;
        kinds[type]++;
        // The pointers are kept for comparison only and are never dereferenced.
        data.push_back(d);
        // The depth is raised before the maximum is taken, so a single context open by itself
        // gives a deepest of 1.
        deepest = std::max(deepest, ++depth);
    }
    void eventContextEnd() override
    {
        ends++;
        if (--depth < 0)
            unbalanced = true;
    }
};

// Takes the keys and the clicks of its window.
struct InputTarget : juce::Component {
    std::vector<kivtk::KeyRecord> presses;
    int clicks = 0;
    bool askOnClick = false;
    // Stays -1 until the alert has returned, so a value of 0 or more tells the waiting test that
    // the click handler got past it.
    int depthAfterAlert = -1;
    Counter* counter = nullptr;
    InputTarget() { setWantsKeyboardFocus(true); }
    bool keyPressed(const juce::KeyPress& k) override
    {
        // The record is taken inside the key callback because it adds the native keycode and the
        // repeat flag, which a juce::KeyPress does not carry.
        presses.push_back(kivtk::currentKeyRecord(k));
        return true;
    }
    void mouseDown(const juce::MouseEvent&) override
    {
        clicks++;
        if (askOnClick) {
            // The alert runs its own event loop and returns once it is answered. Contexts begin
            // and end in that loop while this mouseDown is still on the stack, and the depth is
            // read only afterwards.
            cocoa_utils_advise(nullptr, "Nested?", nullptr, "OK", nullptr, nullptr);
            depthAfterAlert = counter ? counter->depth : -1;
        }
    }
};

// Consumes the key x before the component sees it.
struct Eater : juce::KeyListener {
    int eaten = 0;
    bool keyPressed(const juce::KeyPress& k, juce::Component*) override
    {
        if (k.getTextCharacter() == 'x') {
            eaten++;
            return true;
        }
        return false;
    }
};

// Gives each test a shown, focused window whose content is an InputTarget, so that keys and clicks
// sent through the server end up in its records.
class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner_ = stub_owner_new(100, 100, 300, 200);
        // The stub's own component is replaced before the vis message, so the target is in place
        // when the window is asked to show.
        delete owner_->component;
        target_ = new InputTarget;
        target_->setSize(300, 200);
        owner_->component = target_;
        object_method(owner_->wind, gensym("vis"));
        // The window manager gives the focus in its own time, and xdotool's keys go to whichever
        // window has it. Typing before this wait is over could lose them to another window.
        ASSERT_TRUE(pump_until([&] {
            auto* peer = window()->getPeer();
            return peer && peer->isFocused() && window()->isShowing();
        }));
        // JUCE ignores a focus request from a component that is not showing, so this has to follow
        // the wait.
        target_->grabKeyboardFocus();
        settle();
    }
    void TearDown() override { stub_owner_free(owner_); }

    KivTopLevelWindow* window() { return owner_->wind->window; }
    int keycode(KeySym sym)
    {
        return XKeysymToKeycode(juce::XWindowSystem::getInstance()->getDisplay(), sym);
    }
    // The second argument is the total recorded since the test began, not the number of new
    // presses, and more are accepted. A failed ASSERT leaves only this helper, not the test, which
    // is why callers check the size again before indexing.
    void type(const std::string& keys, size_t presses)
    {
        ASSERT_EQ(run_command("xdotool " + keys), 0) << keys;
        EXPECT_TRUE(pump_until([&] { return target_->presses.size() >= presses; })) << keys;
        // Gives surplus presses, such as repeats, time to arrive before the caller looks.
        settle(50);
    }

    stub_owner* owner_ = nullptr;
    InputTarget* target_ = nullptr;
};

}  // namespace

TEST_F(Input, KeyPressesCarryTheXKeycode)
{
    type("key q", 1);
    ASSERT_EQ(target_->presses.size(), 1u);
    const auto& r = target_->presses[0];
    EXPECT_EQ(r.nativeKeyCode, keycode(XK_q));
    EXPECT_FALSE(r.isRepeat);
    EXPECT_EQ(kiv_keycode_from_juce_keycode(r.press.getKeyCode()), 'q');
    EXPECT_EQ(kiv_modifiers_from_keyrecord(r), 0);
}

TEST_F(Input, ASecondPressOfAHeldKeyIsARepeat)
{
    // The server repeats a held key; XTEST cannot press a key that is down.
    // Its first repeat comes 20 ms after the press, well inside the hold.
    ::Display* d = juce::XWindowSystem::getInstance()->getDisplay();
    XkbSetAutoRepeatRate(d, XkbUseCoreKbd, 20, 20);
    // xdotool uses a connection of its own, so the new rate must have reached the server before
    // its key events do; without the sync the request could still sit in this client's buffer.
    XSync(d, False);
    // Held for 500 ms with a repeat every 20 ms, the key gives far more than the two presses
    // needed, so the size is checked as a minimum.
    type("keydown a sleep 0.5 keyup a", 2);
    ASSERT_GE(target_->presses.size(), 2u);
    EXPECT_FALSE(target_->presses[0].isRepeat);
    EXPECT_TRUE(target_->presses[1].isRepeat);
    EXPECT_EQ(target_->presses[0].nativeKeyCode, target_->presses[1].nativeKeyCode);
    EXPECT_EQ(kiv_modifiers_from_keyrecord(target_->presses[0]), 0);
    // The same key and keycode give 0 for the first press and 512 for the second: the repeat flag
    // alone makes the difference.
    EXPECT_EQ(kiv_modifiers_from_keyrecord(target_->presses[1]), 512);
}

TEST_F(Input, CapsLockGivesItsBit)
{
    type("key Caps_Lock key b", 1);
    // The b already satisfies the count of 1, so this wait ends at once and the settling in type()
    // covers the tap.
    type("key Caps_Lock", 1);  // off again for the tests after
    ASSERT_GE(target_->presses.size(), 1u);
    // Masked, so that only the 256 bit is tested, whatever others are set.
    EXPECT_EQ(kiv_modifiers_from_keyrecord(target_->presses[0]) & 256, 256);
    // The first record must be the b, so the Caps Lock tap before it leaves none, and the code
    // stays lowercase with the lock on.
    EXPECT_EQ(kiv_keycode_from_juce_keycode(target_->presses[0].press.getKeyCode()), 'b');
}

TEST_F(Input, EveryEventContextThatBeginsEnds)
{
    Counter counter;
    kivtk::addEventContextListener(&counter);
    Eater eater;
    target_->addKeyListener(&eater);
    ASSERT_TRUE(pump_until([&] { return takes_clicks(window()); }));
    auto centre = window()->getScreenBounds().getCentre();
    ASSERT_EQ(run_command("xdotool mousemove " + std::to_string(centre.x) + " " +
                          std::to_string(centre.y) + " click 1 mousemove_relative 5 5"),
              0);
    EXPECT_TRUE(pump_until([&] { return target_->clicks == 1; }));
    // Two keys are typed but one press is expected: the Eater takes the x, and only the y reaches
    // the target.
    type("key x key y", 1);
    EXPECT_TRUE(pump_until([&] { return eater.eaten == 1; }));
    // Clicking and typing may already have caused window contexts, so the wait below looks for
    // growth beyond this number.
    int windowEvents = counter.kinds[kivtk::windowContext];
    window()->setTopLeftPosition(200, 150);
    window()->setSize(320, 220);
    // The manager answers the move and resize when it gets to them; a new
    // title's property change comes from the server itself.
    window()->setName("moved");
    EXPECT_TRUE(pump_until([&] { return counter.kinds[kivtk::windowContext] > windowEvents; }));
    settle(50);
    target_->removeKeyListener(&eater);
    // Both listeners are locals and must be detached before they go out of scope. It is done after
    // settling, with no context open, as a begin whose end came later would upset the totals.
    kivtk::removeEventContextListener(&counter);
    EXPECT_EQ(counter.begins, counter.ends);
    EXPECT_FALSE(counter.unbalanced);
    EXPECT_GT(counter.kinds[kivtk::mouseContext], 0);
    EXPECT_GT(counter.kinds[kivtk::keyboardContext], 0);
    EXPECT_GT(counter.kinds[kivtk::windowContext], 0);
    // The window's events carry its window object.
    EXPECT_NE(std::find(counter.data.begin(), counter.data.end(), (void*)owner_->wind),
              counter.data.end());
}

TEST_F(Input, AModalLoopInsideAClickKeepsTheClicksContextOpen)
{
    Counter counter;
    kivtk::addEventContextListener(&counter);
    target_->askOnClick = true;
    target_->counter = &counter;
    // The answer has to be ready before the click, since the alert opens inside the click handler
    // and the test cannot step in while that loop runs.
    AlertAnswers answers({"OK"});
    ASSERT_TRUE(pump_until([&] { return takes_clicks(window()); }));
    auto centre = window()->getScreenBounds().getCentre();
    ASSERT_EQ(run_command("xdotool mousemove " + std::to_string(centre.x) + " " +
                          std::to_string(centre.y) + " click 1"),
              0);
    EXPECT_TRUE(pump_until([&] { return target_->depthAfterAlert >= 0; }));
    settle(100);
    kivtk::removeEventContextListener(&counter);
    EXPECT_EQ(answers.questions(), (std::vector<std::string>{"Nested?"}));
    // At least 1 means that the click's own context was still open after the nested loop had
    // opened and closed others.
    EXPECT_GE(target_->depthAfterAlert, 1);
    EXPECT_EQ(counter.begins, counter.ends);
    EXPECT_FALSE(counter.unbalanced);
}

TEST_F(Input, AScreenSizeChangeNestsTwoPairsPerWindow)
{
    Counter counter;
    kivtk::addEventContextListener(&counter);
    // Nothing is pumped between attaching and detaching the counter, so it sees only the contexts
    // opened within this call.
    kivtk::screenSizeChanged();
    kivtk::removeEventContextListener(&counter);
    // With three peers, for example, six begins and six ends are expected.
    EXPECT_EQ(counter.begins, 2 * juce::ComponentPeer::getNumPeers());
    EXPECT_EQ(counter.ends, counter.begins);
    // One pair sits inside the other, and both close before the next window's open; if they stayed
    // open, two windows would already reach a depth of 4.
    EXPECT_EQ(counter.deepest, 2);
    EXPECT_EQ(counter.kinds[kivtk::windowContext], counter.begins);
}
