// popup_holder_test.cpp: pop-up holders on a display of their own: placing
// under a toolbar item, following the owner's window, closing on a click
// outside, clipping to an ellipse, and the frame they draw.

#include <gtest/gtest.h>

#include "auxwindows/aux_fixture.h"
#include "kiv/dictionary.h"
#include "shell/holder_windows.h"

using namespace aux;

namespace {

// The owner: a view whose component sits in a top-level window.
struct Owner {
    // Declared before the window, so it is destroyed after it.
    StubView view;
    juce::DocumentWindow window{"owner", juce::Colours::white, 0};
    // The window does not own the view's component, and the false keeps the window from resizing
    // itself to fit it. The bounds are set afterwards on the window itself, with no title bar
    // above the view.
    explicit Owner(juce::Rectangle<int> bounds) : view(0, 0, bounds.getWidth(), bounds.getHeight())
    {
        window.setTitleBarHeight(0);
        window.setContentNonOwned(view.v->component, false);
        window.setBounds(bounds);
        window.setVisible(true);
    }
    // Detaches the component while both the window and the view still exist.
    ~Owner() { window.clearContentComponent(); }
};

struct Popup : ::testing::Test {
    StubView view{300, 300, 200, 100};
    t_object* holder = nullptr;

    // The destructor body runs before the members are destroyed, so the holder is freed while the
    // view it contains is still there.
    ~Popup() override
    {
        if (holder)
            object_free(holder);
    }

    // attrs: name value pairs of holder attributes.
    void make(std::initializer_list<std::pair<const char*, t_atom>> attrs = {})
    {
        // Runs for each holder made, which is twice in the autodismiss test.
        jpopupholder_initclass();
        t_dictionary* d = dictionary_new();
        // A dictionary owns the objects it holds: objects are set afterwards.
        for (const auto& a : attrs)
            if (atom_gettype(&a.second) != A_OBJ)
                dictionary_appendatoms(d, S(a.first), 1, const_cast<t_atom*>(&a.second));
        // The constructor takes the view as its first argument and the attribute dictionary as its
        // second.
        t_atom av[2];
        atom_setobj(av, view.obj());
        atom_setobj(av + 1, d);
        holder = (t_object*)object_new_typed(S("nobox"), S("jpopupholder"), 2, av);
        // The dictionary has to live only through the constructor. An owner view stored in it
        // would be freed here as well, which is why the first loop leaves objects out.
        object_free(d);
        ASSERT_NE(holder, nullptr);
        // Second pass, for the object values. In the follow test this means "followownerview" is
        // already 1 when "ownerview" arrives, whatever their order in the list.
        for (const auto& a : attrs)
            if (atom_gettype(&a.second) == A_OBJ)
                object_attr_setvalueof(holder, S(a.first), 1, const_cast<t_atom*>(&a.second));
    }
    juce::Component* component() { return view.v->component->getParentComponent() ? top() : nullptr; }
    // Climbs from the view's component to the outermost parent, which is the holder's window once
    // the view sits in one. A component without a parent is returned as it is.
    juce::Component* top()
    {
        juce::Component* c = view.v->component;
        while (c->getParentComponent())
            c = c->getParentComponent();
        return c;
    }
    void show()
    {
        object_method(holder, S("vis"));
        // Shown on the server where the toolkit has it, so a click there reaches it.
        ASSERT_TRUE(pump_until([&] { return takes_clicks(top()); }));
    }
};

t_atom obj_atom(void* o)
{
    t_atom a;
    atom_setobj(&a, o);
    return a;
}
t_atom long_atom(long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return a;
}
t_atom sym_atom(const char* s)
{
    t_atom a;
    atom_setsym(&a, S(s));
    return a;
}

// Builds a shell command that moves the real pointer to a screen position and presses button 1.
// The click then travels through the X server, so stacking and window shapes decide who receives
// it.
std::string click_at(juce::Point<int> p)
{
    return "xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1";
}

}  // namespace

TEST_F(Popup, TheRectangleIsTheContentInsideTheBorder)
{
    make();
    // The view asks for 300, 300, 200, 100 and the border is 3 wide: the window starts at 300 - 3
    // = 297 and measures 200 + 6 = 206 by 100 + 6 = 106.
    EXPECT_EQ(top()->getBounds(), juce::Rectangle<int>(297, 297, 206, 106));
    EXPECT_EQ(view.v->component->getBounds(), juce::Rectangle<int>(3, 3, 200, 100));
    t_rect r = {};
    object_method(holder, S("getrect"), &r);
    EXPECT_EQ(r.x, 300);
    EXPECT_EQ(r.width, 200);
    // Starts at a value that is not the expected one, as the focus pointer below does, so the 0
    // and the null must have been written by the methods.
    long ok = 5;
    object_method(holder, S("helpok"), &ok);
    EXPECT_EQ(ok, 0);
    juce::Component* focus = top();
    object_method(holder, S("getdefaultfocuscomponent"), &focus);
    EXPECT_EQ(focus, nullptr);
}

TEST_F(Popup, FirstShownUnderAToolbarItemItIsCentredBelowIt)
{
    Owner owner({50, 50, 400, 300});
    // The item's centre is at 100 + 20 = 120, so a popup 200 wide starts at 120 - 100 = 20. Its
    // top is the item's bottom edge, 120 + 20 = 140.
    owner.view.item = {100, 120, 40, 20};
    owner.view.v->toolbaritem = &owner.view.item;
    view.v->rect[2] = 194;  // 200 wide with the border
    make({{"ownerview", obj_atom(owner.view.obj())}, {"toolbarcmd", sym_atom("modules")}});
    show();
    EXPECT_EQ(top()->getX(), 20);
    EXPECT_EQ(top()->getY(), 140);
    EXPECT_EQ(top()->getWidth(), 200);
}

TEST_F(Popup, FollowingTheOwnerMovesWithItsLeftAndBottomEdgesAndItsVisibility)
{
    Owner owner({100, 100, 400, 300});
    ASSERT_TRUE(pump_until([&] { return owner.window.isShowing(); }));
    make({{"ownerview", obj_atom(owner.view.obj())}, {"followownerview", long_atom(1)}});
    show();
    // Where the owner stands now, whatever the window manager did with it
    // meanwhile: no event is taken between here and the move.
    owner.window.setBounds(100, 100, 400, 300);
    const juce::Point<int> before = top()->getPosition();
    // The left edge moves by 30 and the bottom edge from 400 to 410, so the popup must shift by 30
    // and 10. The check follows without pumping events: the popup has to move within the setBounds
    // call.
    owner.window.setBounds(130, 100, 400, 310);
    EXPECT_EQ(top()->getPosition(), before + juce::Point<int>(30, 10));
    owner.window.setVisible(false);
    EXPECT_FALSE(top()->isVisible());
    owner.window.setVisible(true);
    EXPECT_TRUE(top()->isVisible());
    // Attached to the owner's window for the window manager.
    settle(100);
    // On X11 the native handle is the window id carried in a pointer, so it is turned back into an
    // integer for Xlib.
    const unsigned long id = (unsigned long)(juce::pointer_sized_uint)top()->getPeer()->getNativeHandle();
    ::Display* d = juce::XWindowSystem::getInstance()->getDisplay();
    ::Window parent = 0;
    // Returns zero when the window has no transient-for hint, so this also proves that one was
    // set.
    ASSERT_TRUE(XGetTransientForHint(d, id, &parent));
    EXPECT_EQ(parent, (::Window)(juce::pointer_sized_uint)owner.window.getPeer()->getNativeHandle());
}

TEST_F(Popup, AutodismissClosesOnAClickOutsideAndOnlyThen)
{
    Owner owner({600, 400, 300, 200});
    ASSERT_TRUE(pump_until([&] { return owner.window.isShowing(); }));
    settle(200);
    // The round without autodismiss shows that a click outside does not close the popup by itself;
    // the second round differs only in the attribute.
    for (long dismiss : {0L, 1L}) {
        if (holder)
            object_free(holder);
        holder = nullptr;
        // Set to 1 in both rounds, so the 0 read after the dismissing click is a real change.
        view.v->visible = 1;
        make({{"autodismiss", long_atom(dismiss)}});
        show();
        ASSERT_TRUE(pump_until([&] { return takes_clicks(&owner.window); }));
        // The owner's centre is at 750, 500, well outside the popup, which ends at 503 across and
        // 403 down.
        ASSERT_EQ(run_command(click_at(owner.window.getScreenBounds().getCentre())), 0);
        // Gives a wrong close time to happen before the popup is expected to be still visible.
        settle(300);
        if (dismiss) {
            EXPECT_TRUE(pump_until([&] { return !top()->isVisible(); }));
            EXPECT_EQ(view.v->visible, 0);
        } else {
            EXPECT_TRUE(top()->isVisible());
            EXPECT_EQ(view.v->visible, 1);
        }
    }
}

TEST_F(Popup, ClippedToTheEllipseACornerClickFallsThrough)
{
    Owner behind({280, 280, 260, 160});
    ASSERT_TRUE(pump_until([&] { return behind.window.isShowing(); }));
    std::vector<std::string> log;
    // The parent does not take ownership of an added child, so the test deletes it at the end; the
    // component's destructor also removes it from its parent.
    auto* under = new BoxComponent(juce::Colours::red);
    under->log = &log;
    under->setBounds(0, 0, 260, 160);
    behind.view.v->component->addAndMakeVisible(under);
    make({{"cliptopath", long_atom(1)}});
    show();
    // For an ellipse filling the 206 by 106 window, the centre is 103, 53. The point 6, 6 gives
    // (97/103)² + (47/53)², about 1.67, which is above 1 and so outside; 100, 50 is almost at the
    // centre.
    EXPECT_FALSE(top()->hitTest(6, 6));
    EXPECT_TRUE(top()->hitTest(100, 50));
    // On the screen this is 303, 303, which lies inside the window behind, so a click that falls
    // through has a box to land on.
    const juce::Point<int> corner = top()->getScreenPosition() + juce::Point<int>(6, 6);
    ASSERT_TRUE(pump_until([&] { return takes_clicks(under); }));
    ASSERT_EQ(run_command(click_at(corner)), 0);
    EXPECT_TRUE(pump_until([&] { return heard(log, "box mousedown"); }));
    delete under;
}

TEST_F(Popup, TheBorderIsDrawnInItsColourAndNotAtThicknessZero)
{
    make();
    // Red and blue full, green zero: a magenta that neither the view nor the default background is
    // likely to be mistaken for.
    t_atom c[4];
    atom_setfloat(c, 1);
    atom_setfloat(c + 1, 0);
    atom_setfloat(c + 2, 1);
    atom_setfloat(c + 3, 1);
    object_attr_setvalueof(holder, S("bordercolor"), 4, c);
    long n = 0;
    t_atom* got = nullptr;
    object_attr_getvalueof(holder, S("bordercolor"), &n, &got);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(atom_getfloat(got + 1), 0.);
    sysmem_freeptr(got);
    // The view covers the content: look at the frame only.
    view.v->component->setVisible(false);
    juce::Image img = top()->createComponentSnapshot(top()->getLocalBounds(), false);
    // One pixel in from the left lies within the border's width of 3, and half the height keeps
    // clear of the corners.
    const juce::Colour edge = img.getPixelAt(1, img.getHeight() / 2);
    EXPECT_EQ(edge.getRed(), 255);
    EXPECT_EQ(edge.getGreen(), 0);
    EXPECT_EQ(edge.getBlue(), 255);
    keep_picture(img, "popup_frame");
    object_attr_setfloat(holder, S("borderthickness"), 0.);
    // With no border the content takes up the whole window, and the same pixel position now shows
    // what lies behind the hidden view.
    EXPECT_EQ(view.v->component->getBounds(), top()->getLocalBounds());
    juce::Image none = top()->createComponentSnapshot(top()->getLocalBounds(), false);
    const juce::Colour bg = none.getPixelAt(1, none.getHeight() / 2);
    // No border: the translucent black of a view without patcher shows.
    EXPECT_EQ(bg.getRed(), 0);
    // Half of 255 is 127.5, so rounding in the drawing gets a little room.
    EXPECT_NEAR(bg.getAlpha(), 128, 2);
}
