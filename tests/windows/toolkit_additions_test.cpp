// The toolkit additions beside JUCE: colour drops onto a window, temporary
// windows hidden, components found by a predicate, the last component under
// the mouse, the unsaved mark and transparency to clicks.

#include "windows/window_fixture.h"

#include "shell/native_windows.h"
#include "shell/toolkit_events.h"
#include "view/jdrag_internal.h"

namespace {

struct ColourTarget : juce::Component, juce::DragAndDropTarget {
    std::vector<std::string> seen;
    bool isInterestedInDragSource(const SourceDetails&) override { return true; }
    void itemDragEnter(const SourceDetails&) override { seen.push_back("enter"); }
    void itemDragExit(const SourceDetails&) override { seen.push_back("exit"); }
    void itemDropped(const SourceDetails& d) override
    {
        seen.push_back("drop " + d.description.toString().toStdString() + " at " +
                       d.localPosition.toString().toStdString());
    }
};

}  // namespace

TEST(ColourDrops, ReachTheTargetUnderThePointOnly)
{
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    auto* w = o->wind->window;
    juce::Component plain;
    ColourTarget target;
    plain.setBounds(0, 0, 100, 100);
    target.setBounds(150, 50, 100, 100);
    w->addAndMakeVisible(plain);
    w->addAndMakeVisible(target);
    auto* peer = w->getPeer();
    ASSERT_NE(peer, nullptr);
    kivtk::handleColourDragDrop(*peer, juce::Colours::red, {20, 20});
    EXPECT_TRUE(target.seen.empty());
    kivtk::handleColourDragMove(*peer, juce::Colours::red, {160, 60});
    kivtk::handleColourDragDrop(*peer, juce::Colours::red, {170, 70});
    // The description names the cached drag of the colour.
    std::string drop = std::string("drop ") + jdrag_color_tostring(1, 0, 0, 1)->name + " at 20, 20";
    EXPECT_EQ(target.seen, (std::vector<std::string>{"enter", drop}));
    kivtk::handleColourDragMove(*peer, juce::Colours::red, {160, 60});
    kivtk::handleColourDragExit(*peer, juce::Colours::red);
    EXPECT_EQ(target.seen.back(), "exit");
    w->removeChildComponent(&plain);
    w->removeChildComponent(&target);
    stub_owner_free(o);
}

TEST(TemporaryWindows, AreHiddenAndDocumentWindowsLeftAlone)
{
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    object_method(o->wind, gensym("vis"));
    juce::Component popup;
    popup.setBounds(400, 400, 50, 50);
    popup.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    popup.setVisible(true);
    jwind_close_temporaries();
    EXPECT_FALSE(popup.isVisible());
    EXPECT_TRUE(popup.isOnDesktop());  // hidden, not deleted
    EXPECT_TRUE(o->wind->window->isVisible());
    popup.removeFromDesktop();
    stub_owner_free(o);
}

TEST(ComponentSearch, APredicateThatAcceptsNothingFindsNothing)
{
    stub_owner* o = stub_owner_new(100, 100, 300, 200);
    object_method(o->wind, gensym("vis"));
    settle();
    auto centre = o->wind->window->getScreenBounds().getCentre();
    EXPECT_EQ(kivtk::findAcceptableComponentAt(centre, [](juce::Component&) { return false; }),
              nullptr);
    EXPECT_EQ(kivtk::findAcceptableComponentAt(centre, [](juce::Component&) { return true; }),
              o->component);
    EXPECT_EQ(kivtk::findAcceptableComponentAt({-500, -500}, [](juce::Component&) { return true; }),
              nullptr);
    stub_owner_free(o);
}

TEST(LastComponentUnderMouse, IsForgottenWhenTheComponentGoes)
{
    auto c = std::make_unique<juce::Component>();
    kivtk::setLastComponentUnderMouse(c.get());
    EXPECT_EQ(kivtk::getLastComponentUnderMouse(), c.get());
    c.reset();
    EXPECT_EQ(kivtk::getLastComponentUnderMouse(), nullptr);
}

TEST(NativeWindows, TheUnsavedMarkAndTransparencyToClicks)
{
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    o->title = gensym("tune");
    o->wind->window->updateTitle();
    auto* peer = o->wind->window->getPeer();
    o->dirty = 1;
    object_attr_setchar(o, gensym("dirty"), 1);  // the window hears of it
    EXPECT_TRUE(kivtk::isModified(peer));
    object_attr_setchar(o, gensym("dirty"), 0);
    EXPECT_FALSE(kivtk::isModified(peer));
    kivtk::setWindowIsTransparentToHitTest(peer, true);
    EXPECT_TRUE(kivtk::isWindowTransparentToHitTest(peer));
    kivtk::setWindowIsTransparentToHitTest(peer, false);
    EXPECT_FALSE(kivtk::isWindowTransparentToHitTest(peer));
    stub_owner_free(o);
}

// A library user (a host, the benchmarks) gets a forgiving X error handler
// where the toolkit starts, so a desktop component shown before any
// top-level window, or a request about a window that has just gone, ends
// nothing.
TEST(XErrors, TheForgivingHandlerKeepsTheProcessThroughABadRequest)
{
    auto* xws = juce::XWindowSystem::getInstance();
    ::Display* d = xws ? xws->getDisplay() : nullptr;
    ASSERT_NE(d, nullptr);
    auto* was = XSetErrorHandler(nullptr);  // Xlib's own, which ends the process
    kivtk::forgiveXErrors();
    unsigned long pid = 1;
    // Atom 0 names no property: the server answers BadAtom.
    XChangeProperty(d, DefaultRootWindow(d), 0, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XSync(d, False);
    XSetErrorHandler(was);
    SUCCEED() << "still running after the error";
}

// A close the window manager sends while an Xlib call outside the display
// callback reads the socket lands in Xlib's queue, where the loop's poll
// never sees it: the tick's hand-over dispatches it at once.
TEST(QueuedXEvents, ACloseReadIntoXlibsQueueReachesTheWindow)
{
    stub_owner* o = stub_owner_new(40, 40, 300, 200);
    object_method(o->wind, gensym("vis"));
    ASSERT_TRUE(pump_until([&] { return o->wind->window->isShowing(); }));
    auto* peer = o->wind->window->getPeer();
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* d = xws->getDisplay();
    auto w = (::Window)(juce::pointer_sized_uint)peer->getNativeHandle();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        // The sync's reply comes after the event, which Xlib queues.
        XSync(d, False);
        ASSERT_GT(XEventsQueued(d, QueuedAlready), 0);
    }
    EXPECT_EQ(o->closes, 0);
    kivtk::dispatchQueuedEvents();
    EXPECT_EQ(o->closes, 1);
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        EXPECT_EQ(XEventsQueued(d, QueuedAlready), 0);
    }
    stub_owner_free(o);
}
