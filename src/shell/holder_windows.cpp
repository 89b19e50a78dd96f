// holder_windows.cpp: palettes and pop-ups, the two borderless holders of a
// patcher view besides the document window. A palette puts a click screen
// over its patcher so that clicks and keys over boxes become questions to a
// handler; a pop-up draws a rounded frame, can clip to an ellipse, follows
// the window it belongs to and may close on a click outside.
//
// The view talks to both only through the private holder messages (vis,
// invis, getrect, setrect, getcomponentpeer, paintsbackground).

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "shell/holder_windows.h"

#include <X11/extensions/shape.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "graphics/input_codes.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/juce_interop.h"
#include "kiv/kernel.h"
#include "kiv/message_text.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "object/attr_give.h"
#include "shell/look_and_feel.h"
#include "toolkit/screens.h"
#include "toolkit/utf8_text.h"
#include "tools/clue.h"
#include "view/box_component_lookup.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

juce::Component* ask_component(t_object* view, const char* selector)
{
    // c starts as null, so the caller gets null when there is no view, when the view lacks the
    // message, or when the method writes nothing.
    juce::Component* c = nullptr;
    if (view && zgetfn(view, S(selector)))
        object_method(view, S(selector), &c);
    return c;
}

juce::Colour patcher_bgcolor(t_object* view)
{
    t_object* patcher = view ? object_attr_getobj(view, S("patcher")) : nullptr;
    // Half-transparent black stands when there is no patcher to ask.
    t_jrgba c = {0, 0, 0, 0.5};
    if (patcher)
        jpatcher_get_bgcolor(patcher, &c);
    return juce_color_from_jrgba(&c);
}

::Display* x_display()
{
    // This does not start the X connection by itself. Without one it yields null, and the
    // functions below then do nothing.
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    return xws ? xws->getDisplay() : nullptr;
}

}  // namespace

// ---- platform glue: child windows ----

void AssociateWithParent(juce::Component* child, juce::Component* parent)
{
    // Both components need a native window, so this has an effect only after addToDesktop has been
    // called on each of them.
    if (!child || !parent || !child->getPeer() || !parent->getPeer())
        return;
    ::Display* d = x_display();
    if (!d)
        return;
    auto cw = (::Window)(juce::pointer_sized_uint)child->getPeer()->getNativeHandle();
    auto pw = (::Window)(juce::pointer_sized_uint)parent->getPeer()->getNativeHandle();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // The transient hint asks the window manager to keep the child above its parent. The flush
    // sends it at once instead of leaving it in Xlib's buffer.
    XSetTransientForHint(d, cw, pw);
    XFlush(d);
}

void DisassociateFromParent(juce::Component* child)
{
    // The property sits on the native window, so this must run before removeFromDesktop, which
    // destroys that window and leaves no peer to work on.
    if (!child || !child->getPeer())
        return;
    ::Display* d = x_display();
    if (!d)
        return;
    auto cw = (::Window)(juce::pointer_sized_uint)child->getPeer()->getNativeHandle();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XDeleteProperty(d, cw, XInternAtom(d, "WM_TRANSIENT_FOR", False));
    XFlush(d);
}

namespace {

// Under X11 a click goes to the window under it whatever the toolkit's hit
// test says: only the window's input region lets it through to what lies
// behind. The region is the path, row by row.
void setInputRegion(juce::Component* c, const juce::Path* path)
{
    if (!c || !c->getPeer())
        return;
    ::Display* d = x_display();
    if (!d)
        return;
    auto w = (::Window)(juce::pointer_sized_uint)c->getPeer()->getNativeHandle();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (!path) {
        // A null path removes the shape, and the whole window takes clicks again.
        XShapeCombineMask(d, w, ShapeInput, 0, 0, None, ShapeSet);
        XFlush(d);
        return;
    }
    std::vector<XRectangle> rows;
    for (int y = 0; y < c->getHeight(); y++) {
        // Each row becomes one span from its first to its last pixel whose centre lies in the
        // path, which suits an ellipse; a path with gaps in a row would have them filled. Pixels
        // 10 to 19 inside give a rectangle at x 10, 10 wide and 1 high.
        int first = -1, last = -1;
        for (int x = 0; x < c->getWidth(); x++)
            if (path->contains((float)x + 0.5f, (float)y + 0.5f)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first >= 0)
            rows.push_back({(short)first, (short)y, (unsigned short)(last - first + 1), 1});
    }
    // YXBanded promises the X server sorted rectangles, which holds because the rows are gathered
    // from top to bottom. An empty list gives an empty region, so no click lands on the window.
    XShapeCombineRectangles(d, w, ShapeInput, 0, 0, rows.data(), (int)rows.size(), ShapeSet,
                            YXBanded);
    XFlush(d);
}

}  // namespace

// ---- WindowFollower ----

WindowFollower::WindowFollower(juce::Component* follower, juce::Component* followed, int edges)
    : follower_(follower), followed_(followed), edges_(edges)
{
    if (followed_) {
        followed_->addComponentListener(this);
        // The starting bounds are kept so that the first move can be measured as a difference.
        last_ = followed_->getBounds();
    }
}

WindowFollower::~WindowFollower()
{
    // followed_ is null once the followed component has been deleted, so a dead component is not
    // touched here.
    if (followed_)
        followed_->removeComponentListener(this);
}

void WindowFollower::componentMovedOrResized(juce::Component& c, bool, bool)
{
    const juce::Rectangle<int> now = c.getBounds();
    // Bit 0x1 picks the left edge over the right one, and bit 0x4 the top over the bottom. With
    // edges 9 the left and bottom count: a followed window growing from 400 to 450 high at the
    // same place gives dx 0 and dy 50, while widening it to the right moves nothing.
    const int dx = (edges_ & 0x1) ? now.getX() - last_.getX() : now.getRight() - last_.getRight();
    const int dy = (edges_ & 0x4) ? now.getY() - last_.getY() : now.getBottom() - last_.getBottom();
    last_ = now;
    // The follower is shifted by the difference and not set to a fixed spot, so an offset the user
    // gave it by dragging is kept.
    if (follower_ && (dx || dy))
        follower_->setTopLeftPosition(follower_->getX() + dx, follower_->getY() + dy);
}

void WindowFollower::componentBroughtToFront(juce::Component&)
{
    // The follower is raised after the window it follows, without the focus, so it stays on top
    // and typing still goes to the other window.
    if (follower_)
        follower_->toFront(false);
}

void WindowFollower::componentVisibilityChanged(juce::Component& c)
{
    if (follower_)
        follower_->setVisible(c.isVisible());
}

void WindowFollower::componentBeingDeleted(juce::Component& c)
{
    // Forgetting the component here keeps the destructor from calling into it later.
    c.removeComponentListener(this);
    followed_ = nullptr;
}

// ======================================================================
// Palettes
// ======================================================================

namespace {

// A resizable window drawn as a rounded, translucent panel.
class RoundedResizableWindow : public juce::ResizableWindow {
public:
    RoundedResizableWindow(const juce::String& name, bool addToDesktop)
        : juce::ResizableWindow(name, juce::Colours::white.withAlpha(0.4f), addToDesktop)
    {
    }
    // Asked at each paint, so a changed background shows at the next repaint. The colour passed to
    // the base constructor is not the one drawn, since paint() is overridden.
    virtual juce::Colour getBackgroundColor() = 0;

    void paint(juce::Graphics& g) override
    {
        g.setColour(getBackgroundColor());
        g.fillRoundedRectangle(getLocalBounds().toFloat(), 15.f);
        if (!isFullScreen())
            getLookAndFeel().drawResizableWindowBorder(g, getWidth(), getHeight(),
                                                       getBorderThickness(), *this);
    }

    void resized() override
    {
        // A stored rect past the screens would make the image the window
        // is painted through gigabytes.
        if (screens_fit(*this))
            return;
        // The base class places the corner itself, so the corner is moved afterwards. It ends 6
        // pixels inside both edges, clear of the rounding: in a window of 300 by 200 it covers 276
        // to 294 across and 176 to 194 down.
        juce::ResizableWindow::resized();
        if (resizableCorner)
            resizableCorner->setBounds(getWidth() - 24, getHeight() - 24, 18, 18);
    }
};

class PatcherClickScreen;

// The palette's window. It shows the view's patcher component without owning it, lays a click
// screen over it and is modal while visible. It closes when the handler answers so, when the focus
// leaves it, or on an input attempt outside; those paths meet in invis().
class JPatcherHolderComponent : public RoundedResizableWindow {
public:
    JPatcherHolderComponent(t_object* view, t_object* target, t_object* handler);
    ~JPatcherHolderComponent() override;

    void vis();
    void invis();
    // A dismissal that starts here: the handler hears invisaction (when
    // asked), the view goes invisible, the target shows its marker again.
    void closeFromHandler();

    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}
    void focusOfChildComponentChanged(FocusChangeType) override;
    void inputAttemptWhenModal() override;
    int getDesktopWindowStyleFlags() const override
    {
        // The palette gets no taskbar entry and no native shadow, which would follow the rectangle
        // and not the rounded shape.
        return juce::ResizableWindow::getDesktopWindowStyleFlags() &
               ~(juce::ComponentPeer::windowAppearsOnTaskbar |
                 juce::ComponentPeer::windowHasDropShadow);
    }
    juce::Colour getBackgroundColor() override { return patcher_bgcolor(view); }

    juce::Rectangle<int> contentRect();
    void setContentRect(const t_rect& r);

    // These three come from the creator and are not owned or freed here. They are set in the
    // initialiser list because the click screen copies them while the constructor body runs.
    t_object* view;
    t_object* target;
    t_object* handler;
    // A child of the view's canvas, which deletes its children when it goes:
    // a view freed with its holder deletes the canvas first.
    juce::Component::SafePointer<PatcherClickScreen> screen;
    // Made only when the handler's options have bit 0x4; setContentRect() then uses it to hold the
    // aspect ratio.
    std::unique_ptr<juce::ComponentBoundsConstrainer> constrainer;
    // Set while a dismissal is under way. Hiding the window moves the focus, and without this flag
    // focusOfChildComponentChanged() would start a second dismissal.
    bool closing = false;
};

// The handler's answer to a typed question about a box.
t_atom ask(t_object* handler, t_object* target, t_object* view, const char* selector,
           t_object* box, const t_atom* extra = nullptr)
{
    t_atom rv;
    // The answer starts as the long 0, so a missing handler reads as no action, no count and no
    // caption.
    atom_setlong(&rv, 0);
    if (!handler)
        return rv;
    t_atom av[4];
    atom_setobj(av, target);
    atom_setobj(av + 1, view);
    atom_setobj(av + 2, box);
    long ac = 3;
    if (extra)
        av[ac++] = *extra;
    // The arguments go in a fixed order of target, view and box, with the optional extra as the
    // fourth; keyaction uses that one for the key code.
    object_method_typed(handler, S(selector), ac, av, &rv);
    return rv;
}

// The box a component shows when it is a box component.
t_object* box_of(t_object*, juce::Component* c) { return boxcomponent_getbox(c); }

// The numbered badge over the tracked box.
class PrototypeButtonComponent : public juce::Component, public juce::ComponentListener {
public:
    PrototypeButtonComponent(PatcherClickScreen* screen, juce::Component* boxcomp, long value);
    ~PrototypeButtonComponent() override
    {
        // box is a SafePointer and reads null once the box component is gone, so there may be
        // nothing to stop listening to.
        if (box)
            box->removeComponentListener(this);
    }
    void place();
    void paint(juce::Graphics& g) override
    {
        juce::Colour c = colour;
        if (over)
            c = c.darker(0.4f);
        juce::Rectangle<float> r = getLocalBounds().toFloat();
        // While pressed, the badge is drawn one pixel down and to the right.
        if (pressed)
            r = r.translated(1, 1);
        g.setColour(c);
        g.fillEllipse(r);
        g.setColour(juce::Colours::white);
        g.setFont(font());
        g.drawText(juce::String(value), r, juce::Justification::centred, false);
    }
    void mouseEnter(const juce::MouseEvent&) override
    {
        over = true;
        jclue_writemessage("objectpalette", "protobutton");
        repaint();
    }
    void mouseExit(const juce::MouseEvent&) override
    {
        over = false;
        jclue_clear();
        repaint();
    }
    void mouseDown(const juce::MouseEvent&) override
    {
        pressed = true;
        repaint();
    }
    void mouseUp(const juce::MouseEvent& e) override;
    // The badge is a child of the screen and not of the box, so it must be moved whenever the box
    // moves.
    void componentMovedOrResized(juce::Component&, bool, bool) override { place(); }

    static juce::Font font() { return juce::Font("Arial", 14.f, juce::Font::bold); }

    juce::Component::SafePointer<juce::Component> box;
    // Measured once in the constructor; place() derives the badge's size from them each time.
    int textwidth = 0, textheight = 0;
    juce::Colour colour = juce::Colour((juce::uint8)102, 124, 46, (juce::uint8)255);
    bool over = false, pressed = false;
    juce::DropShadowEffect shadow;
    // A plain pointer is enough, as the screen owns the badge through protobutton and so outlives
    // it.
    PatcherClickScreen* screen;
    long value;
};

// A layer over the patcher that takes the mouse before the boxes do. It finds the box under the
// pointer, asks the handler, and then outlines the box, passes the event on to it, drags the
// palette or closes it. Keys arrive from the holder, because the screen takes no focus itself.
class PatcherClickScreen : public juce::Component, public juce::ComponentListener {
public:
    PatcherClickScreen(JPatcherHolderComponent* h, juce::Component* covered)
        : holder(h), handler(h->handler), view(h->view), target(h->target), patchercomp(covered)
    {
        // The second true lets the screen's own child, the badge, receive clicks too.
        setInterceptsMouseClicks(true, true);
        setWantsKeyboardFocus(false);
        if (patchercomp) {
            // The screen becomes the patcher's child and then follows its size through the
            // listener. With no patcher component it stays without a parent, and the holder
            // deletes it.
            patchercomp->addAndMakeVisible(this);
            setBounds(patchercomp->getLocalBounds());
            patchercomp->addComponentListener(this);
        }
    }
    ~PatcherClickScreen() override
    {
        if (patchercomp)
            patchercomp->removeComponentListener(this);
    }

    // Run before each showing, so that no outline, badge or hover target remains from the last
    // time.
    void reset()
    {
        trackedbox = nullptr;
        caption = nullptr;
        passthrough = nullptr;
        protobutton.reset();
        repaint();
    }

    void componentMovedOrResized(juce::Component& c, bool, bool resized) override
    {
        // The screen must cover the whole patcher and lie above the boxes, or clicks would reach
        // them without the handler being asked.
        setBounds(c.getLocalBounds());
        toFront(false);
        // A mere move is not reported; the handler hears only of size changes, as width and
        // height.
        if (resized && handler) {
            t_atom av[2];
            atom_setfloat(av, c.getWidth());
            atom_setfloat(av + 1, c.getHeight());
            object_method_typed(handler, S("resizeaction"), 2, av, nullptr);
        }
    }

    // The box component under a screen point: the screen steps aside for
    // the question so that the window finds what lies beneath it.
    juce::Component* boxAt(juce::Point<int> screenpos, t_object** box)
    {
        // A lookup also ends a window drag. press() therefore has to set dragging after calling
        // boxAt(), not before.
        dragging = false;
        *box = nullptr;
        juce::Component* top = getTopLevelComponent();
        if (!top)
            return nullptr;
        // getComponentAt skips components that refuse clicks. With both flags off it passes over
        // the screen and its badge; they are restored before anything can return, or the screen
        // would stay deaf.
        setInterceptsMouseClicks(false, false);
        juce::Component* c = top->getComponentAt(top->getLocalPoint(nullptr, screenpos));
        setInterceptsMouseClicks(true, true);
        // The hit may be a part deep inside a box, so the search climbs through the parents until
        // one belongs to a box, and gives up at the patcher itself.
        for (juce::Component* p = c; p && p != patchercomp; p = p->getParentComponent())
            if ((*box = box_of(view, p)) != nullptr)
                return p;
        return nullptr;
    }

    void setTracked(t_object* box, juce::Component* boxcomp)
    {
        // Returning early for the same box keeps the badge alive and spares the handler a question
        // on each mouse move over it.
        if (box == trackedbox)
            return;
        trackedbox = box;
        protobutton.reset();
        if (box) {
            const t_atom n = ask(handler, target, view, "specialcount", box);
            // A count other than 0 puts up a badge with that number: 3 shows a badge reading 3,
            // while 0 shows none. A count without a component gets no badge either, as there is
            // nowhere to place it.
            const long count = (long)atom_getlong(&n);
            if (count != 0 && boxcomp)
                protobutton = std::make_unique<PrototypeButtonComponent>(this, boxcomp, count);
        }
        repaint();
    }

    void mouseMove(const juce::MouseEvent& e) override
    {
        const juce::Point<int> pos = e.getScreenPosition();
        // Events that repeat the last position are dropped, so a resting pointer does not undo a
        // choice made with the keys.
        if (pos == lastpos)
            return;
        lastpos = pos;
        // For 100 ms after a key the pointer is ignored, so a slight shake does not take the
        // highlight away from the box just reached by keyboard. The subtraction is unsigned and
        // stays right when the counter wraps.
        if (juce::Time::getMillisecondCounter() - lastkey < 100)
            return;
        t_object* box = nullptr;
        juce::Component* bc = boxAt(pos, &box);
        bool track = false;
        if (box) {
            // The symbol __track__ makes the box live: it receives the mouse moves itself and gets
            // no outline. Another symbol becomes the caption under the outlined box.
            const t_atom a = ask(handler, target, view, "trackaction", box);
            t_symbol* s = atom_gettype(&a) == A_SYM ? atom_getsym(&a) : S("");
            if (s == S("__track__")) {
                track = true;
                caption = nullptr;
                bc->mouseMove(e.getEventRelativeTo(bc));
            } else {
                caption = s;
            }
            setMouseCursor(bc->getMouseCursor());
        } else {
            setMouseCursor(juce::MouseCursor::NormalCursor);
        }
        // The box that was receiving moves must be told that the pointer left, since JUCE sends
        // its own exit events to the screen and not to the box. This also covers moving onto empty
        // space, where bc is null.
        if (passthrough && passthrough != bc) {
            passthrough->mouseExit(e.getEventRelativeTo(passthrough));
            passthrough = nullptr;
            jclue_clear();
        }
        if (track)
            passthrough = bc;
        // A live box is not tracked, so passing null here removes the outline and badge of the
        // previous one.
        setTracked(track ? nullptr : box, bc);
        repaint();
    }

    void grabHolderFocus()
    {
        // The focus is taken only when neither the holder nor one of its children has it, so a box
        // that has just taken it keeps it.
        if (!holder->hasKeyboardFocus(true))
            holder->grabKeyboardFocus();
    }

    // Serves single and double clicks, which differ in the question asked and in the event passed
    // on. Empty space drags the palette, but only from a single press.
    void press(const juce::MouseEvent& e, bool twice)
    {
        t_object* box = nullptr;
        juce::Component* bc = boxAt(e.getScreenPosition(), &box);
        if (!box) {
            grabHolderFocus();
            if (!twice) {
                dragger.startDraggingComponent(holder, e.getEventRelativeTo(holder));
                dragging = true;
            }
            return;
        }
        const t_atom a = ask(handler, target, view, twice ? "doubleclickaction" : "clickaction", box);
        // An answer of -1 hands the event to the box and 1 closes the palette. Other numbers, and
        // answers that are not longs, do nothing.
        const long answer = atom_gettype(&a) == A_LONG ? (long)atom_getlong(&a) : 0;
        if (answer == -1) {
            // Remembered before the box sees the press, so that the following drags and the
            // release go to the same box even when the pointer leaves it.
            receiving = bc;
            if (twice)
                bc->mouseDoubleClick(e.getEventRelativeTo(bc));
            else
                bc->mouseDown(e.getEventRelativeTo(bc));
            grabHolderFocus();
        } else if (answer == 1) {
            holder->closeFromHandler();
        }
    }

    void mouseDown(const juce::MouseEvent& e) override { press(e, false); }
    void mouseDoubleClick(const juce::MouseEvent& e) override { press(e, true); }

    void mouseDrag(const juce::MouseEvent& e) override
    {
        // The box that took the press comes first; the palette moves only when the press fell on
        // empty space. The null constrainer means the drag is not held within limits.
        if (receiving) {
            receiving->mouseDrag(e.getEventRelativeTo(receiving));
            setMouseCursor(receiving->getMouseCursor());
        } else if (dragging) {
            dragger.dragComponent(holder, e.getEventRelativeTo(holder), nullptr);
        }
    }

    void mouseUp(const juce::MouseEvent& e) override
    {
        if (receiving) {
            receiving->mouseUp(e.getEventRelativeTo(receiving));
            receiving = nullptr;
        }
        // The release ends both kinds of drag, so the next press starts from a clean state.
        dragging = false;
    }

    bool keyPressed(const juce::KeyPress& key) override
    {
        // The time is noted even when the handler ignores the key; mouseMove() compares against
        // it.
        lastkey = juce::Time::getMillisecondCounter();
        const bool tab = key.getKeyCode() == juce::KeyPress::tabKey;
        // Tab takes the badge down before the handler is asked. If the answer names another box,
        // setTracked() below may put up a new one.
        if (tab)
            protobutton.reset();
        t_atom code;
        atom_setlong(&code, kiv_keycode_from_juce_keycode(key.getKeyCode()));
        const t_atom a = ask(handler, target, view, "keyaction", trackedbox, &code);
        // An object answer moves the highlight to that box, and the key counts as used. An answer
        // naming the box already tracked falls through and leaves the key unused.
        if (atom_gettype(&a) == A_OBJ && atom_getobj(&a) != trackedbox) {
            auto* box = (t_object*)atom_getobj(&a);
            setTracked(box, componentOfBox(box));
            passthrough = nullptr;
            if (trackedbox) {
                // With the mouse the caption comes from trackaction; here no such answer exists,
                // so the handler is asked for it separately.
                const t_atom c = ask(handler, target, view, "caption", trackedbox);
                caption = atom_gettype(&c) == A_SYM ? atom_getsym(&c) : nullptr;
            } else {
                caption = nullptr;
            }
            repaint();
            return true;
        }
        if (atom_gettype(&a) == A_LONG) {
            // The long 1 closes the palette and uses up the key. With another number the key is
            // reported as unused, and Tab also clears the highlight.
            if (atom_getlong(&a) == 1) {
                holder->closeFromHandler();
                return true;
            }
            if (tab) {
                trackedbox = nullptr;
                passthrough = nullptr;
                caption = nullptr;
                repaint();
            }
        }
        return false;
    }

    // The component that shows a box in the view.
    juce::Component* componentOfBox(t_object* box)
    {
        juce::Component* c = nullptr;
        if (box && view && zgetfn(view, S("boxcomponent")))
            object_method(view, S("boxcomponent"), box, &c);
        return c;
    }

    void protobuttonClicked(PrototypeButtonComponent* b)
    {
        // The box is saved first, because the tracking is cleared before the handler is asked
        // about it.
        t_object* box = trackedbox;
        trackedbox = nullptr;
        caption = nullptr;
        // This runs inside the badge's own mouseUp, so deleting the badge here would destroy an
        // object whose method is still running. The deletion waits for the message loop, and the
        // SafePointer covers the screen being deleted before then.
        if (protobutton.get() == b)
            juce::MessageManager::callAsync(
                [safe = juce::Component::SafePointer<PatcherClickScreen>(this)] {
                    if (safe)
                        safe->protobutton.reset();
                });
        const t_atom a = ask(handler, target, view, "specialclick", box);
        if (atom_getlong(&a) != 0)
            repaint();
    }

    void paint(juce::Graphics& g) override
    {
        if (!trackedbox)
            return;
        t_rect r = {};
        jbox_get_patching_rect(trackedbox, &r);
        // The outline stands 4 pixels off the box on each side: a box at 100, 50 of 60 by 20 gives
        // 96, 46 and 68 by 28.
        const juce::Rectangle<float> grown =
            juce::Rectangle<double>(r.x - 4, r.y - 4, r.width + 8, r.height + 8).toFloat();
        g.setColour(juce::Colours::white);
        g.drawRoundedRectangle(grown, 4.f, 2.f);
        if (!caption)
            return;
        const juce::Font font("Arial", 14.f, juce::Font::bold);
        const float tw = (float)font.getStringWidth(utf8_string(caption->name));
        const float fh = font.getHeight();
        const float cx = grown.getCentreX();
        g.setColour(juce::Colours::black.withAlpha(0.75f));
        // The label is centred under the outline. For that box the outline's centre is 130 and its
        // bottom 74, so a caption 40 wide gets a background from 107 to 157 across, starting at
        // 76, with the text at 112, 78.
        g.fillRoundedRectangle(cx - tw / 2 - 3, grown.getBottom() + 2, tw + 10, fh + 3, 4.f);
        g.setColour(juce::Colours::white);
        g.setFont(font);
        g.drawText(utf8_string(caption->name),
                   juce::Rectangle<float>(cx - tw / 2 + 2, grown.getBottom() + 4, tw + 4,
                                          (float)juce::roundToInt(fh)),
                   juce::Justification::centredLeft, false);
    }

    JPatcherHolderComponent* holder;
    t_object* handler;
    t_object* view;
    t_object* target;
    juce::ComponentDragger dragger;
    // The outlined box, or null; the caption is drawn only along with it.
    t_object* trackedbox = nullptr;
    t_symbol* caption = nullptr;
    // Set from a press passed to a box until the release; drags go to it meanwhile.
    juce::Component* receiving = nullptr;
    juce::Component* patchercomp;
    // The live box that currently gets the mouse moves and is still owed a mouseExit.
    juce::Component* passthrough = nullptr;
    std::unique_ptr<PrototypeButtonComponent> protobutton;
    juce::uint32 lastkey = 0;
    // Starts far off any monitor, so the first real move differs from it and is handled.
    juce::Point<int> lastpos{-1000000, -1000000};
    bool dragging = false;
};

PrototypeButtonComponent::PrototypeButtonComponent(PatcherClickScreen* s, juce::Component* boxcomp,
                                                   long v)
    : box(boxcomp), screen(s), value(v)
{
    const juce::Font f = font();
    char text[32];
    snprintf(text, sizeof text, "%ld", v);
    // The number's width sets the badge's width, so 12 gets a wider badge than 1.
    textwidth = f.getStringWidth(text);
    textheight = juce::roundToInt(f.getHeight());
    shadow.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {}));
    // The component keeps only a pointer to the effect, which is why shadow is a member and not a
    // local.
    setComponentEffect(&shadow);
    screen->addAndMakeVisible(this);
    if (box)
        box->addComponentListener(this);
    place();
}

void PrototypeButtonComponent::place()
{
    if (!box || !screen)
        return;
    // The box's bounds are in its parent's coordinates and are converted to the screen's before
    // use.
    const juce::Rectangle<int> b = screen->getLocalArea(box->getParentComponent(), box->getBounds());
    const int w = textwidth + 14, h = textheight + 6;
    // The badge is centred on the middle of the box's top edge. A text of 8 by 16 gives a badge of
    // 22 by 22; over a box at 100, 50 that is 60 wide it lands at 119, 39.
    setBounds(b.getCentreX() - w / 2, b.getY() - h / 2, w, h);
}

void PrototypeButtonComponent::mouseUp(const juce::MouseEvent& e)
{
    pressed = false;
    repaint();
    // A press that turned into a drag, or was released outside the badge, does not count.
    if (e.mouseWasClicked() && contains(e.getPosition()))
        screen->protobuttonClicked(this);
}

JPatcherHolderComponent::JPatcherHolderComponent(t_object* v, t_object* t, t_object* h)
    : RoundedResizableWindow("PatcherHolder", false), view(v), target(t), handler(h)
{
    // The look-and-feel is shared and not owned, so the destructor unsets it before the window
    // goes.
    setLookAndFeel(&KivLookAndFeel::shared());
    juce::Component* pc = ask_component(view, "patchercomponent");
    screen = new PatcherClickScreen(this, pc);
    if (pc)
        setContentNonOwned(pc, false);
    setAlwaysOnTop(true);
    setWantsKeyboardFocus(true);
    // The base constructor was told to stay off the desktop, because a virtual call made from it
    // would not reach this class's style flags. Adding the window here uses them.
    addToDesktop(getDesktopWindowStyleFlags());
    // Handlers without this message are left at 0: a palette of fixed size. Bit 0x1 allows
    // resizing with a corner grip, and bit 0x4 creates the constrainer for a fixed aspect ratio.
    if (handler && zgetfn(handler, S("holderoptions"))) {
        int64_t options = 0;
        object_method(handler, S("holderoptions"), &options);
        if (options & 0x1)
            setResizable(true, true);
        if (options & 0x4) {
            constrainer = std::make_unique<juce::ComponentBoundsConstrainer>();
            setConstrainer(constrainer.get());
        }
    }
    if (handler && zgetfn(handler, S("resizelimits"))) {
        // The first value doubles as a mark: if it is still -1 there are no limits. Otherwise the
        // order is minimum width, minimum height, maximum width, maximum height.
        double limits[4] = {-1, 0, 0, 0};
        object_method(handler, S("resizelimits"), limits);
        if (limits[0] != -1) {
            const int l[4] = {juce::roundToInt(limits[0]), juce::roundToInt(limits[1]),
                              juce::roundToInt(limits[2]), juce::roundToInt(limits[3])};
            // setResizeLimits works on the window's built-in constrainer and would not affect the
            // one installed above, so the limits go to whichever is in use.
            if (constrainer)
                constrainer->setSizeLimits(l[0], l[1], l[2], l[3]);
            else
                setResizeLimits(l[0], l[1], l[2], l[3]);
        }
    }
}

JPatcherHolderComponent::~JPatcherHolderComponent()
{
    // The modal state is left first, so the modal manager does not go on holding a window under
    // destruction.
    if (isCurrentlyModal(false))
        exitModalState(0);
    // The screen goes before the content it covers is handed back.
    delete screen.getComponent();
    // The patcher component belongs to the view, so it is only taken out and not deleted.
    clearContentComponent();
    // The constrainer is a member and dies before the base class does, so the window must let go
    // of it here.
    setConstrainer(nullptr);
    setLookAndFeel(nullptr);
}

void JPatcherHolderComponent::vis()
{
    if (screen)
        screen->reset();
    setVisible(true);
    // invis() takes the window off the desktop, so each showing has to put it back. Focus comes
    // after that, as it needs a native window.
    addToDesktop(getDesktopWindowStyleFlags());
    grabKeyboardFocus();
    // Being modal is what sends a click elsewhere in the application to inputAttemptWhenModal(),
    // which dismisses the palette.
    enterModalState(true);
}

void JPatcherHolderComponent::invis()
{
    patcherview_set_visible(view, 0);
    setVisible(false);
    // This destroys the native window but keeps the component with its size and content, ready for
    // the next vis().
    removeFromDesktop();
}

void JPatcherHolderComponent::closeFromHandler()
{
    closing = true;
    if (isCurrentlyModal(false))
        exitModalState(0);
    if (handler && zgetfn(handler, S("invisaction")))
        object_method(handler, S("invisaction"));
    patcherview_set_visible(view, 0);
    // Making the view invisible may already have sent invis to this window, so the rest is done
    // only if it is still showing.
    if (isVisible())
        invis();
    // A flag of 0 hides the target's marker; an absent word would be stale.
    if (target)
        object_method(target, S("showtarget"), (void*)0, (void*)0, (void*)0);
    closing = false;
}

bool JPatcherHolderComponent::keyPressed(const juce::KeyPress& key)
{
    // The focus lies with the holder, so keys are handed to the screen here. The screen may be
    // gone already if the view deleted its canvas.
    return screen && screen->keyPressed(key);
}

void JPatcherHolderComponent::focusOfChildComponentChanged(FocusChangeType)
{
    // Focus moving between the palette's own children is ignored; only its leaving the palette
    // dismisses it. The other two tests stop a second round while it is closing or already hidden.
    if (closing || !isVisible() || hasKeyboardFocus(true))
        return;
    closeFromHandler();
}

void JPatcherHolderComponent::inputAttemptWhenModal()
{
    // Reached by a click outside. It hides the palette like closeFromHandler(), but the handler is
    // not sent invisaction.
    closing = true;
    if (isCurrentlyModal(false))
        exitModalState(0);
    invis();
    // A flag of 0 hides the target's marker; an absent word would be stale.
    if (target)
        object_method(target, S("showtarget"), (void*)0, (void*)0, (void*)0);
    closing = false;
}

juce::Rectangle<int> JPatcherHolderComponent::contentRect()
{
    const juce::BorderSize<int> b = getBorderThickness();
    // The view deals in the area inside the border. With a border of 4, a window at 100, 100 of
    // 308 by 208 reports 104, 104 and 300 by 200.
    return {getX() + b.getLeft(), getY() + b.getTop(), getWidth() - b.getLeftAndRight(),
            getHeight() - b.getTopAndBottom()};
}

void JPatcherHolderComponent::setContentRect(const t_rect& r)
{
    const juce::BorderSize<int> b = getBorderThickness();
    // The inverse of contentRect(), so a rect read out can be set again without the window
    // drifting.
    setBounds(juce::roundToInt(r.x - b.getLeft()), juce::roundToInt(r.y - b.getTop()),
              juce::roundToInt(r.width + b.getLeftAndRight()),
              juce::roundToInt(r.height + b.getTopAndBottom()));
    // The new shape becomes the ratio kept during later resizing: 300 by 200 fixes it at 1.5. A
    // height of 0 is left out, as it would divide by zero.
    if (constrainer && r.height != 0)
        constrainer->setFixedAspectRatio(r.width / r.height);
}

// The message-level object that the view talks to. It owns the component, made in
// patcherholder_new and deleted in patcherholder_free; view and target are only referred to.
struct t_jpatcherholder {
    t_object ob;
    void* obex;
    t_object* view;
    t_object* target;
    JPatcherHolderComponent* component;
};

t_class* s_patcherholder_class = nullptr;

void rect_out(const juce::Rectangle<int>& b, t_rect* r)
{
    if (r)
        *r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
}

void* patcherholder_new(t_symbol*, long ac, t_atom* av)
{
    // View, target and handler must come as three objects in this order. Anything else makes no
    // holder.
    if (ac < 3 || atom_gettype(av) != A_OBJ || atom_gettype(av + 1) != A_OBJ ||
        atom_gettype(av + 2) != A_OBJ)
        return nullptr;
    auto* view = (t_object*)atom_getobj(av);
    auto* target = (t_object*)atom_getobj(av + 1);
    auto* handler = (t_object*)atom_getobj(av + 2);
    if (!view || !target || !handler)
        return nullptr;
    auto* x = (t_jpatcherholder*)object_alloc(s_patcherholder_class);
    if (!x)
        return nullptr;
    x->view = view;
    x->target = target;
    x->component = new JPatcherHolderComponent(view, target, handler);
    t_rect r = {};
    // Zero means that the view had a rect to give; otherwise the window keeps the size it was
    // built with.
    if (!patcherview_get_rect(view, &r))
        x->component->setContentRect(r);
    return x;
}

void patcherholder_free(t_jpatcherholder* x)
{
    delete x->component;
    // Cleared because some of the methods below test component before using it.
    x->component = nullptr;
}

void patcherholder_vis(t_jpatcherholder* x) { x->component->vis(); }
void patcherholder_invis(t_jpatcherholder* x) { x->component->invis(); }
void patcherholder_settitle(t_jpatcherholder*) {}
void patcherholder_getrect(t_jpatcherholder* x, t_rect* r) { rect_out(x->component->contentRect(), r); }
void patcherholder_setrect(t_jpatcherholder* x, t_rect* r)
{
    if (r)
        x->component->setContentRect(*r);
}
// The window itself is offered for the focus, since its keyPressed() is what feeds the click
// screen.
void patcherholder_getdefaultfocuscomponent(t_jpatcherholder* x, juce::Component** out)
{
    if (out && x->component)
        *out = x->component;
}
// Registered by both holder classes, as the holder fills in the patcher's background colour
// itself.
long holder_paintsbackground(t_object*) { return 1; }
// Yields null while the palette is off the desktop, because the peer exists only between vis and
// invis.
void patcherholder_getcomponentpeer(t_jpatcherholder* x, juce::ComponentPeer** out)
{
    if (out)
        *out = x->component ? x->component->getPeer() : nullptr;
}

}  // namespace

bool jpatcherholder_clickscreen_state(t_object* holder, PatcherClickScreenState* state)
{
    // The class is compared before the cast, so an object of another kind is turned away. The
    // state is written only on success, and its pointers are borrowed from the live screen.
    if (!holder || object_class(holder) != s_patcherholder_class || !state)
        return false;
    PatcherClickScreen* s = ((t_jpatcherholder*)holder)->component->screen.getComponent();
    if (!s)
        return false;
    *state = {s->trackedbox, s->caption, s->protobutton.get()};
    return true;
}

extern "C" void jpatcherholder_initclass(void)
{
    // A repeated call changes nothing, because the class pointer is filled in at the end of the
    // first one.
    if (s_patcherholder_class)
        return;
    t_class* c = class_new("jpatcherholder", (method)patcherholder_new, (method)patcherholder_free,
                           (long)sizeof(t_jpatcherholder), nullptr, A_GIMME, 0);
    class_obexoffset_set(c, (long)offsetof(t_jpatcherholder, obex));
    // A_CANT methods receive raw C arguments, such as getrect's t_rect pointer, and not atoms.
    // Their signatures are therefore not checked and must match what the caller passes.
    class_addmethod(c, (method)patcherholder_vis, "vis", A_CANT, 0);
    class_addmethod(c, (method)patcherholder_invis, "invis", A_CANT, 0);
    class_addmethod(c, (method)patcherholder_settitle, "settitle", A_CANT, 0);
    class_addmethod(c, (method)patcherholder_getrect, "getrect", A_CANT, 0);
    class_addmethod(c, (method)patcherholder_setrect, "setrect", A_CANT, 0);
    class_addmethod(c, (method)patcherholder_getdefaultfocuscomponent, "getdefaultfocuscomponent",
                    A_CANT, 0);
    class_addmethod(c, (method)holder_paintsbackground, "paintsbackground", A_CANT, 0);
    class_addmethod(c, (method)patcherholder_getcomponentpeer, "getcomponentpeer", A_CANT, 0);
    class_register(S("nobox"), c);
    s_patcherholder_class = c;
}

// ======================================================================
// Pop-ups
// ======================================================================

namespace {

// A patcher drawn inside an ellipse: clicks outside it fall through.
class ClippedToEllipse : public juce::Component {
public:
    // The path must be in this component's own coordinates, because hitTest() compares against it
    // directly.
    void setPath(const juce::Path& p) { path = p; }
    bool hitTest(int x, int y) override { return path.contains((float)x, (float)y); }
    void paint(juce::Graphics&) override {}
    void paintOverChildren(juce::Graphics&) override {}
    juce::Path path;
};

// The pop-up's window: a frame around the view's patcher, with an optional ellipse clipper and an
// optional click screen. Its bounds include the border on each side. The attribute functions
// further down write its public fields and then call the method that applies them.
class JPopupHolderComponent : public juce::Component {
public:
    explicit JPopupHolderComponent(t_object* v) : view(v)
    {
        bordercolor = juce::Colours::darkgrey;
        // The rounded corners leave parts unpainted, so the component must not claim to fill its
        // area.
        setOpaque(false);
        setPatcherComponent(ask_component(view, "patchercomponent"));
        setWantsKeyboardFocus(wantsfocus);
        content = ask_component(view, "patchercontentcomponent");
        // The patcher's canvas covers the frame and would take the clicks. Listening to it lets a
        // press or drag on the canvas reach mouseDown() and mouseDrag() here; false leaves out the
        // events of its children.
        if (content)
            content->addMouseListener(this, false);
    }
    ~JPopupHolderComponent() override
    {
        if (isCurrentlyModal(false))
            exitModalState(0);
        // Both pointers are SafePointers, so a canvas that the view has already deleted reads as
        // null and is skipped.
        if (content)
            content->removeMouseListener(this);
        if (clickscreen)
            clickscreen->removeMouseListener(this);
        follower.reset();
        // The patcher component belongs to the view, so it is detached and not deleted.
        if (patchercomp && patchercomp->getParentComponent())
            patchercomp->getParentComponent()->removeChildComponent(patchercomp);
    }

    void setPatcherComponent(juce::Component* c)
    {
        // The patcher leaves its present parent, the clipper or this window, before the clipper is
        // destroyed on the next line.
        if (patchercomp && patchercomp->getParentComponent())
            patchercomp->getParentComponent()->removeChildComponent(patchercomp);
        clipper.reset();
        patchercomp = c;
        if (c) {
            // Clipping is settled here by the choice of parent, so turning it on later means
            // setting the component again, as enterClipping() does.
            if (clipping) {
                clipper = std::make_unique<ClippedToEllipse>();
                clipper->addAndMakeVisible(c);
                addAndMakeVisible(clipper.get());
            } else {
                addAndMakeVisible(c);
            }
        }
        resized();
    }

    void setupClickScreenComponent()
    {
        // The click screen is made the first time blocking is turned on and kept afterwards.
        // Turning it off only makes it let clicks through, so the patcher below gets them again.
        if (blockmouse && !clickscreen) {
            clickscreen = std::make_unique<juce::Component>();
            addAndMakeVisible(clickscreen.get());
            clickscreen->addMouseListener(this, false);
        }
        if (clickscreen) {
            clickscreen->setInterceptsMouseClicks(blockmouse, false);
            resized();
        }
    }

    void resized() override
    {
        // A box's stored rect past the screens would make the image the
        // pop-up is painted through gigabytes.
        if (screens_fit(*this))
            return;
        const int inset = juce::roundToInt(borderthickness);
        const juce::Rectangle<int> inner = getLocalBounds().reduced(inset);
        if (clipping && clipper) {
            juce::Path p;
            // The ellipse leaves a margin of 3 at the left and top and 4 at the right and bottom.
            // In a window of 206 by 106 it starts at 3, 3 and is 199 by 99; with a border of 3 the
            // shift below puts it at 0, 0 in the clipper.
            p.addEllipse(3.f, 3.f, (float)getWidth() - 7.f, (float)getHeight() - 7.f);
            clipper->setBounds(inner);
            // The ellipse is in the holder's coordinates; the clipper's own
            // origin lies at the inset.
            p.applyTransform(juce::AffineTransform::translation((float)-inset, (float)-inset));
            clipper->setPath(p);
            if (patchercomp)
                patchercomp->setBounds(clipper->getLocalBounds());
        } else if (patchercomp) {
            patchercomp->setBounds(inner);
        }
        if (clickscreen)
            clickscreen->setBounds(inner);
        // The input region is made from the size, so it has to be rebuilt after each resize.
        updateInputRegion();
    }

    // Clipped, clicks outside the ellipse reach what lies behind.
    void updateInputRegion()
    {
        // Without a native window there is nothing to shape. vis() calls this again once the
        // window is on the desktop.
        if (!getPeer())
            return;
        if (!clipping) {
            setInputRegion(this, nullptr);
            return;
        }
        juce::Path p;
        // The same ellipse as in resized(), but left in window coordinates. The two must be
        // changed together, or the native region and hitTest() would disagree.
        p.addEllipse(3.f, 3.f, (float)getWidth() - 7.f, (float)getHeight() - 7.f);
        setInputRegion(this, &p);
    }

    void paint(juce::Graphics& g) override
    {
        if (clipping)
            return;
        const juce::Colour bg = patcher_bgcolor(view);
        if (!bg.isTransparent()) {
            g.setColour(bg);
            g.fillRoundedRectangle(getLocalBounds().toFloat(), cornersize);
        }
        const float t = borderthickness;
        if (t > 0 && !bordercolor.isTransparent()) {
            g.setColour(bordercolor);
            // A stroke spreads to both sides of its line, so the line is moved in by half the
            // thickness. With 3 in a window 200 wide it runs from 1.5 over 197, and the stroke
            // covers exactly 0 to 200.
            g.drawRoundedRectangle(t / 2, t / 2, (float)getWidth() - t, (float)getHeight() - t,
                                   cornersize, t);
        }
    }

    bool hitTest(int x, int y) override
    {
        if (x < 0 || y < 0 || x >= getWidth() || y >= getHeight())
            return false;
        // The point is moved into the clipper's coordinates, where its path is kept.
        if (clipping && clipper)
            return clipper->hitTest(x - clipper->getX(), y - clipper->getY());
        return true;
    }

    void mouseDown(const juce::MouseEvent&) override
    {
        // Raising the followed window also raises this one, because the follower answers
        // componentBroughtToFront.
        if (follower && follower->followed())
            follower->followed()->toFront(false);
        dragstart = getPosition();
    }
    void mouseDrag(const juce::MouseEvent& e) override
    {
        // The position is worked out from the start of the drag each time, so rounding or missed
        // events do not add up.
        if (candrag)
            setTopLeftPosition(dragstart + e.getOffsetFromDragStart());
    }
    void mouseUp(const juce::MouseEvent&) override {}
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}

    void followComponent(juce::Component* c)
    {
        // The old follower goes first, which removes its listener. The value 9 has bit 0x1 set and
        // 0x4 clear, so the pop-up keeps to the left and bottom edges of the other window.
        follower.reset();
        if (c)
            follower = std::make_unique<WindowFollower>(this, c->getTopLevelComponent(), 9);
    }

    void enterClipping()
    {
        clipping = true;
        juce::Component* pc = patchercomp;
        // Passing the same component again moves it from the window into a new clipper.
        setPatcherComponent(pc);
        repaint();
    }

    void vis(bool autodismiss)
    {
        setVisible(true);
        addToDesktop(juce::ComponentPeer::windowIgnoresKeyPresses);
        // Both this and AssociateWithParent() need the native window, so they come after
        // addToDesktop.
        updateInputRegion();
        if (follower && follower->followed())
            AssociateWithParent(this, follower->followed());
        if (wantsfocus)
            grabKeyboardFocus();
        dismiss = autodismiss;
        // Only a pop-up that closes by itself becomes modal; that is how it hears of clicks
        // outside.
        if (dismiss)
            enterModalState(true);
    }

    void invis()
    {
        patcherview_set_visible(view, 0);
        // The parent link is undone while the native window still exists; after removeFromDesktop
        // there would be no peer.
        DisassociateFromParent(this);
        setVisible(false);
        DisassociateFromParent(this);
        removeFromDesktop();
    }

    void inputAttemptWhenModal() override
    {
        // Without auto-dismiss an outside click leaves the pop-up open.
        if (!dismiss)
            return;
        closing = true;
        exitModalState(0);
        invis();
        closing = false;
    }

    t_object* view;
    std::unique_ptr<WindowFollower> follower;
    std::unique_ptr<ClippedToEllipse> clipper;
    // The view may delete its canvas before it frees this holder.
    juce::Component::SafePointer<juce::Component> patchercomp;
    juce::Component::SafePointer<juce::Component> content;
    std::unique_ptr<juce::Component> clickscreen;
    bool closing = false;
    bool wantsfocus = false;
    bool dismiss = false;
    bool candrag = false;
    bool blockmouse = false;
    bool clipping = false;
    juce::Colour bordercolor;
    juce::Point<int> dragstart;
    // Kept inside the window's bounds on each side, so the outer width is the content's width plus
    // twice this value.
    float borderthickness = 3.f;
    float cornersize = 10.f;
};

// The message-level object. It owns component, while ownerview is only referred to. The plain
// fields are written directly by the attributes that use offsets, so their types must match those
// given at registration.
struct t_jpopupholder {
    t_object ob;
    t_object* view;
    JPopupHolderComponent* component;
    t_object* ownerview;
    t_symbol* toolbarcmd;
    char autodismiss;
    char followownerview;
    char cliptopath;
    // Zero until the first showing, which is the only one that places the pop-up at the toolbar
    // item and sets up following and clipping.
    int64_t shownbefore;
};

t_class* s_popupholder_class = nullptr;

// Declares c in the calling function and leaves that function with -1 when there is no component,
// so the lines after it can use c freely.
#define POPUP_OR_FAIL(x)                     \
    JPopupHolderComponent* c = (x)->component; \
    if (!c)                                  \
        return -1;

t_kiv_err candrag_get(t_jpopupholder* x, t_object*, long* ac, t_atom** av)
{
    POPUP_OR_FAIL(x);
    return attr_give_long(ac, av, c->candrag);
}
t_kiv_err candrag_set(t_jpopupholder* x, t_object*, long ac, t_atom* av)
{
    POPUP_OR_FAIL(x);
    // The setters share a pattern: -1 when no value is given, 0 when it was taken. Any number
    // other than 0 switches this one on.
    if (ac < 1 || !av)
        return -1;
    c->candrag = atom_getlong(av) != 0;
    return 0;
}
t_kiv_err blockmouse_get(t_jpopupholder* x, t_object*, long* ac, t_atom** av)
{
    POPUP_OR_FAIL(x);
    return attr_give_long(ac, av, c->blockmouse);
}
t_kiv_err blockmouse_set(t_jpopupholder* x, t_object*, long ac, t_atom* av)
{
    POPUP_OR_FAIL(x);
    if (ac < 1 || !av)
        return -1;
    c->blockmouse = atom_getlong(av) != 0;
    // The flag is stored first, because this call reads it to decide whether clicks are to be
    // blocked.
    c->setupClickScreenComponent();
    return 0;
}
t_kiv_err thickness_get(t_jpopupholder* x, t_object*, long* ac, t_atom** av)
{
    POPUP_OR_FAIL(x);
    return attr_give_float(ac, av, c->borderthickness);
}
t_kiv_err thickness_set(t_jpopupholder* x, t_object*, long ac, t_atom* av)
{
    POPUP_OR_FAIL(x);
    if (ac < 1 || !av)
        return -1;
    c->borderthickness = (float)atom_getfloat(av);
    // The outer bounds stay as they are and the content gives way: going from 3 to 5 in a window
    // 200 wide takes the patcher from 194 to 190.
    c->resized();
    c->repaint();
    return 0;
}
t_kiv_err corner_get(t_jpopupholder* x, t_object*, long* ac, t_atom** av)
{
    POPUP_OR_FAIL(x);
    return attr_give_float(ac, av, c->cornersize);
}
t_kiv_err corner_set(t_jpopupholder* x, t_object*, long ac, t_atom* av)
{
    POPUP_OR_FAIL(x);
    if (ac < 1 || !av)
        return -1;
    c->cornersize = (float)atom_getfloat(av);
    // The corner size affects only the drawn frame, so a repaint is enough and nothing is laid out
    // again.
    c->repaint();
    return 0;
}
t_kiv_err bordercolor_get(t_jpopupholder* x, t_object*, long* ac, t_atom** av)
{
    POPUP_OR_FAIL(x);
    t_atom a[4];
    atom_setfloat(a, c->bordercolor.getFloatRed());
    atom_setfloat(a + 1, c->bordercolor.getFloatGreen());
    atom_setfloat(a + 2, c->bordercolor.getFloatBlue());
    atom_setfloat(a + 3, c->bordercolor.getFloatAlpha());
    return attr_give_atoms(ac, av, 4, a);
}
t_kiv_err bordercolor_set(t_jpopupholder* x, t_object*, long ac, t_atom* av)
{
    POPUP_OR_FAIL(x);
    if (ac < 1 || !av)
        return -1;
    // Missing values default to 0 and a missing alpha to 1, so a single value of 1 gives opaque
    // red. Values after the fourth are ignored.
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; i < ac && i < 4; i++)
        v[i] = atom_getfloat(av + i);
    c->bordercolor = juce_color_from_doubles(v[0], v[1], v[2], v[3]);
    c->repaint();
    return 0;
}

void* popupholder_new(t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || atom_gettype(av) != A_OBJ || !atom_getobj(av))
        return nullptr;
    auto* x = (t_jpopupholder*)object_alloc(s_popupholder_class);
    if (!x)
        return nullptr;
    x->view = (t_object*)atom_getobj(av);
    // The fields get their defaults before the dictionary is read, so attributes it does not
    // mention stay off.
    x->ownerview = nullptr;
    x->toolbarcmd = nullptr;
    x->autodismiss = x->followownerview = x->cliptopath = 0;
    x->shownbefore = 0;
    // The component must exist before the dictionary is processed, because setters such as
    // candrag_set fail without it.
    x->component = new JPopupHolderComponent(x->view);
    if (ac > 1 && atom_gettype(av + 1) == A_OBJ) {
        auto* d = (t_dictionary*)atom_getobj(av + 1);
        if (d && object_classname(d) == S("dictionary"))
            attr_dictionary_process(x, d);
    }
    t_rect r = {};
    if (!patcherview_get_rect(x->view, &r)) {
        // Read after the dictionary, which may have changed the border. The view's rect is the
        // inner area: 100, 100 of 200 by 150 with a border of 3 makes a window at 97, 97 of 206 by
        // 156.
        const float t = x->component->borderthickness;
        x->component->setBounds(juce::roundToInt(r.x - t), juce::roundToInt(r.y - t),
                                juce::roundToInt(r.width + 2 * t),
                                juce::roundToInt(r.height + 2 * t));
    }
    return x;
}

void popupholder_free(t_jpopupholder* x)
{
    delete x->component;
    x->component = nullptr;
}

long popupholder_notify(t_jpopupholder*) { return 0; }

// Keeps a pop-up on its monitor: only when its centre part (inset by 20)
// lies off the work area is it pushed in, then moved off the toolbar item.
void keep_on_screen(JPopupHolderComponent* c, const juce::Rectangle<int>* item)
{
    juce::Rectangle<int> b = c->getBounds();
    const juce::Displays::Display* d =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(b.getCentre());
    if (!d)
        return;
    const juce::Rectangle<int> work = d->userArea;
    // A pop-up of 300 by 200 has a centre part of 260 by 160. One that is 40 wide or less gets a
    // width of 0, which is why the corner is tested separately below.
    const juce::Rectangle<int> inner(b.getX() + 20, b.getY() + 20, juce::jmax(0, b.getWidth() - 40),
                                     juce::jmax(0, b.getHeight() - 40));
    const bool onscreen = inner.getX() < work.getRight() && inner.getRight() > work.getX() &&
                          inner.getY() < work.getBottom() && inner.getBottom() > work.getY();
    // An empty inner rectangle counts by its corner alone.
    const bool corner = inner.getX() < work.getRight() && inner.getX() > work.getX() &&
                        inner.getY() < work.getBottom() && inner.getY() > work.getY();
    // A pop-up that is partly off the work area is left where it is, so a position chosen by the
    // user is respected as long as its centre part still shows.
    if (onscreen || ((inner.getWidth() == 0 || inner.getHeight() == 0) && corner))
        return;
    const juce::Rectangle<int> mon = d->totalArea;
    // Right and bottom are corrected before left and top, so a pop-up larger than the monitor ends
    // with its top left corner in view. At x 1900 and 300 wide on a monitor 1920 wide, it moves to
    // 1620.
    if (b.getRight() > mon.getRight())
        b.setX(mon.getRight() - b.getWidth());
    if (b.getX() < mon.getX())
        b.setX(mon.getX());
    if (b.getBottom() > mon.getBottom())
        b.setY(mon.getBottom() - b.getHeight());
    if (b.getY() < mon.getY())
        b.setY(mon.getY());
    // If the push put it over the toolbar item, it goes beside it. With an item from 1000 to 1030
    // and a width of 300, 1335 is less than 1920, so it lands at 1035 on the right; without that
    // room it goes to the left with the same gap of 5.
    if (item && b.intersects(*item)) {
        if (item->getRight() + b.getWidth() + 5 < mon.getRight())
            b.setX(item->getRight() + 5);
        else
            b.setX(item->getX() - 5 - b.getWidth());
    }
    c->setBounds(b);
}

void popupholder_vis(t_jpopupholder* x)
{
    JPopupHolderComponent* c = x->component;
    if (!c)
        return;
    juce::Rectangle<int> item;
    bool hasitem = false;
    if (x->ownerview && x->toolbarcmd && zgetfn(x->ownerview, S("gettoolbaritemscreenbounds"))) {
        t_rect r = {};
        object_method(x->ownerview, S("gettoolbaritemscreenbounds"), x->toolbarcmd, &r);
        // An empty rect counts as no item, so the pop-up keeps the position it already has.
        if (r.width > 0 && r.height > 0) {
            item = juce::Rectangle<int>((int)r.x, (int)r.y, (int)r.width, (int)r.height);
            hasitem = true;
        }
    }
    // Later showings skip this block and come back where the pop-up was left.
    if (!x->shownbefore) {
        // The pop-up is centred under the item: an item at x 100 that is 30 wide and a pop-up of
        // 206 give 100 + 15 - 103, which is 12.
        if (hasitem)
            c->setTopLeftPosition(item.getX() + item.getWidth() / 2 - c->getWidth() / 2,
                                  item.getBottom());
        if (x->ownerview && x->followownerview) {
            juce::Component* oc = ask_component(x->ownerview, "getcomponent");
            // The follower has to be in place before c->vis(), which makes the followed window the
            // native parent.
            if (oc && oc->getTopLevelComponent())
                c->followComponent(oc->getTopLevelComponent());
        }
        if (x->cliptopath && !c->clipping)
            c->enterClipping();
    }
    // Done at each showing, because the monitors may have changed since the last one.
    keep_on_screen(c, hasitem ? &item : nullptr);
    c->vis(x->autodismiss != 0);
    x->shownbefore = 1;
}

void popupholder_invis(t_jpopupholder* x)
{
    JPopupHolderComponent* c = x->component;
    if (!c)
        return;
    // The position is saved to the patcher before the window is hidden, while its bounds are still
    // those the user saw.
    if (t_object* patcher = object_attr_getobj(x->view, S("patcher"))) {
        const juce::Rectangle<int> b = c->getBounds();
        t_rect r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
        object_attr_set_rect(patcher, S("defrect"), &r);
    }
    c->invis();
}

void popupholder_getrect(t_jpopupholder* x, t_rect* r)
{
    if (!r || !x->component)
        return;
    // Gives the area inside the border, the same form that popupholder_setrect takes, so the pair
    // can be used to save and restore a position.
    const float t = x->component->borderthickness;
    const juce::Rectangle<int> b = x->component->getBounds();
    *r = {b.getX() + t, b.getY() + t, b.getWidth() - 2 * t, b.getHeight() - 2 * t};
}

void popupholder_setrect(t_jpopupholder* x, t_rect* r)
{
    if (!r || !x->component)
        return;
    const float t = x->component->borderthickness;
    x->component->setBounds(juce::roundToInt(r->x - t), juce::roundToInt(r->y - t),
                            juce::roundToInt(r->width + 2 * t), juce::roundToInt(r->height + 2 * t));
}

void popupholder_getdefaultfocuscomponent(t_jpopupholder* x, juce::Component** out)
{
    if (out)
        *out = x->component && x->component->wantsfocus ? x->component : nullptr;
}

void popupholder_getcomponentpeer(t_jpopupholder* x, juce::ComponentPeer** out)
{
    // The peer is null while the pop-up is off the desktop.
    if (out)
        *out = x->component ? x->component->getPeer() : nullptr;
}

void popupholder_helpok(t_jpopupholder*, long* ok)
{
    if (ok)
        *ok = 0;
}

}  // namespace

extern "C" void jpopupholder_initclass(void)
{
    if (s_popupholder_class)
        return;
    t_class* c = class_new("jpopupholder", (method)popupholder_new, (method)popupholder_free,
                           (long)sizeof(t_jpopupholder), nullptr, A_GIMME, 0);
    class_addmethod(c, (method)popupholder_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)popupholder_vis, "vis", A_CANT, 0);
    class_addmethod(c, (method)popupholder_invis, "invis", A_CANT, 0);
    class_addmethod(c, (method)popupholder_getrect, "getrect", A_CANT, 0);
    class_addmethod(c, (method)popupholder_setrect, "setrect", A_CANT, 0);
    class_addmethod(c, (method)popupholder_getdefaultfocuscomponent, "getdefaultfocuscomponent",
                    A_CANT, 0);
    class_addmethod(c, (method)popupholder_getcomponentpeer, "getcomponentpeer", A_CANT, 0);
    class_addmethod(c, (method)holder_paintsbackground, "paintsbackground", A_CANT, 0);
    class_addmethod(c, (method)popupholder_helpok, "helpok", A_CANT, 0);
#define OFF(f) (long)offsetof(t_jpopupholder, f)
    // These attributes are read and written straight in the struct through their offsets, with no
    // function called. Setting one therefore has no effect until the next vis reads it.
    class_addattr(c, attr_offset_new("ownerview", S("object"), 0, nullptr, nullptr, OFF(ownerview)));
    class_addattr(c, attr_offset_new("toolbarcmd", S("symbol"), 0, nullptr, nullptr, OFF(toolbarcmd)));
    class_addattr(c, attr_offset_new("autodismiss", S("char"), 0, nullptr, nullptr, OFF(autodismiss)));
    class_addattr(c, attr_offset_new("followownerview", S("char"), 0, nullptr, nullptr,
                                     OFF(followownerview)));
    class_addattr(c, attr_offset_new("cliptopath", S("char"), 0, nullptr, nullptr, OFF(cliptopath)));
#undef OFF
    // From here on the values live in the component, which has to lay itself out or repaint when
    // they change, so each attribute has its own getter and setter.
    class_addattr(c, attribute_new("candragbackground", S("char"), 0, (method)candrag_get,
                                   (method)candrag_set));
    class_addattr(c, attribute_new("clickscreenshouldblockmouse", S("char"), 0,
                                   (method)blockmouse_get, (method)blockmouse_set));
    class_addattr(c, attribute_new("borderthickness", S("float32"), 0, (method)thickness_get,
                                   (method)thickness_set));
    class_addattr(c, attribute_new("bordercornersize", S("float32"), 0, (method)corner_get,
                                   (method)corner_set));
    class_addattr(c, attr_offset_array_new("bordercolor", S("float32"), 4, 0,
                                           (method)bordercolor_get, (method)bordercolor_set, 0, 0));
    class_register(S("nobox"), c);
    // Stored only after registration is complete; popupholder_new allocates from it, and the test
    // at the top relies on it.
    s_popupholder_class = c;
}
