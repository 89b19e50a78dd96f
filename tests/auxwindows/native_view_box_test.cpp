// native_view_box_test.cpp: the native view box on a display of its own:
// its child X window, clicks through it, its rectangle and its owner's
// notice of moves.

#include <gtest/gtest.h>

#include "auxwindows/aux_fixture.h"
#include "graphics/native_view_box.h"
#include "support/post_capture.h"

using namespace aux;

namespace {

struct t_glowner {
    t_object ob;
    long changes;
};

void glowner_changed(t_glowner* o, t_object*) { o->changes++; }

// Methods belong to a class and not to a single object, so an owner that listens and one that
// doesn't need two classes, each registered on first use.
t_glowner* glowner_new(bool listens)
{
    static t_class* plain = nullptr;
    static t_class* listening = nullptr;
    // A reference to the chosen static, so the assignment below is remembered. With a plain copy
    // the class would be made again on every call.
    t_class*& c = listens ? listening : plain;
    if (!c) {
        c = class_new(listens ? "g47glowner_l" : "g47glowner", nullptr, nullptr, sizeof(t_glowner),
                      nullptr, 0);
        if (listens)
            class_addmethod(c, (method)glowner_changed, "boxscreenrectchanged", A_CANT, 0);
        class_register(S("nobox"), c);
    }
    auto* o = (t_glowner*)object_alloc(c);
    o->changes = 0;
    return o;
}

// A view in a window, a box in it whose owner makes a jglbox.
struct NativeView : ::testing::Test {
    // Declared before the view because the box component keeps a pointer to it; members are
    // destroyed in reverse order, so the log outlives the component.
    std::vector<std::string> log;
    StubView view{0, 0, 300, 200};
    juce::DocumentWindow window{"patcher", juce::Colours::white, 0};
    t_glowner* owner = nullptr;
    t_object* glbox = nullptr;

    // Called by each test instead of SetUp, since the tests choose whether the owner listens and
    // one of them builds everything twice.
    void make(bool listens)
    {
        jglbox_initclass();
        owner = glowner_new(listens);
        // The box the owner serves: its component is the owner's box component.
        t_stubbox* b = stubbox_new(20, 20, 100, 80);
        auto comp = std::make_unique<BoxComponent>(juce::Colours::orange);
        comp->log = &log;
        comp->setBounds(20, 20, 100, 80);
        view.v->component->addAndMakeVisible(comp.get());
        // Maps the component to the owner's object instead of the stub box's, so that a search for
        // the owner's box in the view finds this component. The raw pointer has to be taken before
        // the move below, which leaves comp empty.
        view.boxes[comp.get()] = &owner->ob;
        view.comps.push_back(std::move(comp));
        view.boxobjs.push_back(b);
        window.setTitleBarHeight(0);
        window.setContentNonOwned(view.v->component, false);
        window.setBounds(100, 100, 300, 200);
        window.setVisible(true);
        ASSERT_TRUE(pump_until([&] { return window.isShowing(); }));
        glbox = (t_object*)object_new(S("nobox"), S("jglbox"), &owner->ob);
        ASSERT_NE(glbox, nullptr);
    }
    // The native box goes first, while its owner and the view's component still exist. The window
    // then lets go of the view's component, which it doesn't own, and the owner goes last.
    ~NativeView() override
    {
        if (glbox)
            object_free(glbox);
        window.clearContentComponent();
        if (owner)
            object_free(owner);
    }
};

}  // namespace

TEST_F(NativeView, NothingHappensBeforeAView)
{
    make(true);
    void* native = nullptr;
    object_method(glbox, S("nativewindow"), &native);
    EXPECT_EQ(native, nullptr);
    t_rect r = {1, 2, 3, 4};
    // Without a view there is no component to place or show, so both calls must pass without
    // making one.
    object_method(glbox, S("setrect"), &r);
    object_method(glbox, S("setvisible"), 1);
    EXPECT_EQ(jglbox_component(glbox), nullptr);
    // A box made without an owner is refused outright.
    EXPECT_EQ(object_new(S("nobox"), S("jglbox"), nullptr), nullptr);
}

TEST_F(NativeView, SetrectTruncatesAndARightClickInTheChildWindowReachesTheBox)
{
    make(true);
    object_method(glbox, S("newpatcherview"), view.obj());
    juce::Component* c = jglbox_component(glbox);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(c->getParentComponent(), view.boxComponent(0));
    t_rect r = {10.7, 10.2, 60.9, 40.5};
    object_method(glbox, S("setrect"), &r);
    // Fractions are cut off: 10.7 gives 10 and 60.9 gives 60, where rounding would give 11 and 61.
    // The desktop windows round theirs instead.
    EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(10, 10, 60, 40));
    object_method(glbox, S("setvisible"), 1);
    EXPECT_TRUE(c->isVisible());
    void* native = nullptr;
    object_method(glbox, S("nativewindow"), &native);
    ASSERT_NE(native, nullptr);
    // A child of the window's own X window, over the component.
    ::Display* d = juce::XWindowSystem::getInstance()->getDisplay();
    // Lets the server finish creating the child before it is asked about it.
    XSync(d, False);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(XQueryTree(d, (::Window)(juce::pointer_sized_uint)native, &root, &parent, &children, &n));
    if (children)
        XFree(children);
    EXPECT_EQ(parent, (::Window)(juce::pointer_sized_uint)window.getPeer()->getNativeHandle());
    settle(200);
    XWindowAttributes attrs{};
    XGetWindowAttributes(d, (::Window)(juce::pointer_sized_uint)native, &attrs);
    // X reports a child's position relative to its parent, so the component's screen position is
    // made relative to the window before the two are compared.
    const juce::Point<int> at = c->getScreenPosition() - window.getScreenPosition();
    EXPECT_EQ(attrs.x, at.x);
    EXPECT_EQ(attrs.y, at.y);
    EXPECT_EQ(attrs.width, 60);
    EXPECT_EQ(attrs.height, 40);
    // Viewable means that the child and all its ancestors are mapped, which is stricter than the
    // child being mapped alone.
    EXPECT_EQ(attrs.map_state, IsViewable);
    // The click below comes from the X server and not from the toolkit, so it has to wait until
    // the server would deliver it to this component.
    ASSERT_TRUE(pump_until([&] { return takes_clicks(c); }));
    const juce::Point<int> p = c->getScreenBounds().getCentre();
    // Button 3 is the right button. The pointer is over the native child, yet the log entry
    // awaited below comes from the box component behind it.
    ASSERT_EQ(run_command("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) +
                          " click 3"),
              0);
    EXPECT_TRUE(pump_until([&] { return heard(log, "box mousedown"); }));
}

TEST_F(NativeView, TheOwnerHearsOfMovesOnlyWhenItListens)
{
    // The first pass has nothing to free; the second takes down what the first built before make
    // runs again.
    for (bool listens : {false, true}) {
        if (glbox)
            object_free(glbox);
        // Cleared straight after the free, because make can stop at a failed assertion before
        // setting it again, and the destructor frees whatever isn't null.
        glbox = nullptr;
        if (owner)
            object_free(owner);
        owner = nullptr;
        view.comps.clear();
        // The keys are pointers to the components just destroyed, so the map has to be emptied
        // along with them.
        view.boxes.clear();
        delete view.v->contained;
        view.v->contained = nullptr;
        make(listens);
        object_method(glbox, S("newpatcherview"), view.obj());
        // The size must differ from the current one, since setting an equal size sends no resize
        // notice. One change has to give exactly one call to a listening owner and none to the
        // other.
        view.v->component->setSize(310, 190);
        EXPECT_EQ(owner->changes, listens ? 1 : 0);
    }
}

TEST_F(NativeView, ASecondViewPostsAnErrorAndTheNewComponentIsKept)
{
    make(true);
    object_method(glbox, S("newpatcherview"), view.obj());
    // Kept for its address alone. The view lets this component go during the second call, so it
    // may be compared afterwards but not used.
    juce::Component* first = jglbox_component(glbox);
    // Started after the first view, so the captured messages come from the second call.
    PostCapture posts;
    object_method(glbox, S("newpatcherview"), view.obj());
    bool said = false;
    for (const std::string& s : posts.texts())
        said = said || s == "ERROR GLBoxComponent should be NULL";
    EXPECT_TRUE(said);
    // The new one is remembered (made before the view let the first go).
    EXPECT_NE(jglbox_component(glbox), nullptr);
    EXPECT_NE(jglbox_component(glbox), first);
    // The box and the view must agree on the component that is left; otherwise the box would hold
    // on to one the view has already dropped.
    EXPECT_EQ(jglbox_component(glbox), view.v->contained);
}
