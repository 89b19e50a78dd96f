// desktop_windows.cpp: borderless, transparent desktop windows that an owner
// object paints through the drawing API, with fades and timers that call the
// owner's methods by name.

#include <algorithm>
#include <list>

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/desktop_windows.h"
#include "graphics/input_codes.h"
#include "kiv/jdesktopui.h"
#include "kiv/juce_interop.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

namespace {

// A temporary window that ignores key presses.
constexpr int kDesktopStyle = juce::ComponentPeer::windowIsTemporary |
                              juce::ComponentPeer::windowIgnoresKeyPresses;
// Milliseconds between fade steps, so a 300 ms fade gets about nine of them.
constexpr int kFadeTick = 33;

// Position and size are rounded separately, not the edges: x 10.4 with width 20.4 gives 10 and 20,
// ending at 30, although the exact right edge of 30.8 is nearer to 31.
juce::Rectangle<int> rounded(const t_rect& r)
{
    return juce::Rectangle<double>(r.x, r.y, r.width, r.height).toNearestInt();
}

}  // namespace

struct DesktopUITimer;

// The opaque t_jdesktopui handle is a pointer to this struct, cast back by W(). The owner's
// methods are looked up by name at each event, so an owner implements just those it wants. The
// owner is borrowed: nothing here frees it, and it must stay valid for as long as the window can
// get events.
struct DesktopUIComponent : juce::Component, juce::Timer {
    t_object* owner;
    long flags;
    int fadein = 0;
    int fadeout = 0;
    // Set only while paint() runs; jdesktopui_get_jgraphics() hands it out and so gives null at
    // other times.
    t_jgraphics* current = nullptr;
    float opacity = 1.f;
    bool fadingin = true;
    // The millisecond-counter time at which the running fade ends. Opacity is worked out from the
    // time left, not by counting ticks, so late ticks do not stretch a fade.
    juce::uint32 deadline = 0;
    std::list<DesktopUITimer*> timers;

    DesktopUIComponent(t_object* o, long f) : owner(o), flags(f) { setOpaque(false); }

    void paint(juce::Graphics& g) override
    {
        method m = object_getmethod(owner, gensym("paint"));
        if (!m)
            return;
        // The context borrows g and lives for this one paint, so the owner must not keep it. With
        // an identity device transform the owner draws in component coordinates. Destroying the
        // context also undoes saves the owner left open, which gives g its clip and origin back.
        current = jgraphics_create_internal(g, juce::AffineTransform(), getWidth(), getHeight());
        g.setOpacity(opacity);
        ((void (*)(t_object*, t_jdesktopui*))m)(owner, (t_jdesktopui*)this);
        jgraphics_destroy(current);
        current = nullptr;
    }

    bool hitTest(int x, int y) override
    {
        // The owner's answer replaces the toolkit's test: a zero makes the point count as outside
        // this component.
        method m = object_getmethod(owner, gensym("hittest"));
        if (!m)
            return juce::Component::hitTest(x, y);
        return ((long (*)(t_object*, t_jdesktopui*, long, long))m)(owner, (t_jdesktopui*)this, x,
                                                                   y) != 0;
    }

    void sendMouseMessage(const char* selector, const juce::MouseEvent& e)
    {
        t_symbol* s = gensym(selector);
        method m = object_method_direct_getmethod(owner, s);
        if (!m)
            return;
        // The receiver is asked for separately and goes in as the first argument in place of
        // owner, so the method runs on the object that the lookup names.
        auto* target = (t_object*)object_method_direct_getobject(owner, s);
        const long mods = kiv_modifiers_from_juce_modifier_keys(e.mods, 0);
        ((void (*)(t_object*, t_jdesktopui*, double, double, long))m)(
            target, (t_jdesktopui*)this, e.position.x, e.position.y, mods);
    }

    void sendMouseWheelMessage(const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
    {
        t_symbol* s = gensym("mousewheel");
        method m = object_method_direct_getmethod(owner, s);
        if (!m)
            return;
        auto* target = (t_object*)object_method_direct_getobject(owner, s);
        const long mods = kiv_modifiers_from_juce_modifier_keys(e.mods, 0);
        ((void (*)(t_object*, t_jdesktopui*, double, double, long, double, double))m)(
            target, (t_jdesktopui*)this, e.position.x, e.position.y, mods, w.deltaX, w.deltaY);
    }

    void mouseMove(const juce::MouseEvent& e) override { sendMouseMessage("mousemove", e); }
    void mouseEnter(const juce::MouseEvent& e) override { sendMouseMessage("mouseenter", e); }
    void mouseExit(const juce::MouseEvent& e) override { sendMouseMessage("mouseleave", e); }
    void mouseDown(const juce::MouseEvent& e) override { sendMouseMessage("mousedown", e); }
    void mouseDrag(const juce::MouseEvent& e) override { sendMouseMessage("mousedrag", e); }
    void mouseUp(const juce::MouseEvent& e) override { sendMouseMessage("mouseup", e); }
    void mouseDoubleClick(const juce::MouseEvent& e) override
    {
        sendMouseMessage("mousedoubleclick", e);
    }
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
    {
        sendMouseWheelMessage(e, w);
    }

    void startFadeIn()
    {
        fadingin = true;
        double remaining = 1.;
        if (isVisible()) {
            if (opacity >= 1.f)
                return;
            // A fade-in that interrupts a fade-out goes on from the present opacity. With fadein
            // 300 and opacity 0.4, remaining is 0.6 and the deadline is 180 ms away;
            // timerCallback() then computes 1 - 180/300 = 0.4, so there is no jump.
            if (opacity > 0.f)
                remaining = 1. - opacity;
            repaint();
        } else {
            // Opacity is zeroed before the window is shown, so that its first paint does not use a
            // value left from earlier.
            opacity = 0.f;
            setVisible(true);
        }
        deadline = juce::Time::getMillisecondCounter() + (juce::uint32)(fadein * remaining);
        startTimer(kFadeTick);
    }

    void startFadeOut()
    {
        fadingin = false;
        deadline = juce::Time::getMillisecondCounter() + (juce::uint32)fadeout;
        startTimer(kFadeTick);
        repaint();
    }

    void timerCallback() override
    {
        const juce::uint32 now = juce::Time::getMillisecondCounter();
        // The times are unsigned, so a tick after the deadline must not subtract: the difference
        // would wrap to a huge value. With fadeout 200 and 50 ms left, the opacity below is 0.25.
        const double remaining = now < deadline ? (double)(deadline - now) : 0.;
        if (fadingin)
            opacity = fadein > 0 ? (float)(1. - remaining / fadein) : 1.f;
        else
            opacity = fadeout > 0 ? (float)(remaining / fadeout) : 0.f;
        // Reaching 0 ends a fade-out: only here is the window really hidden, after the last
        // visible step.
        if (opacity != 0.f) {
            repaint();
            // Once fully in there is nothing left to fade.
            if (fadingin && opacity >= 1.f)
                stopTimer();
        } else {
            setVisible(false);
            stopTimer();
        }
    }
};

// Ticks call the owner's method called name with the window, this timer and arg. The window is
// read at each tick and again in jdesktopui_destroytimer(), so a timer has to be destroyed before
// its window.
struct DesktopUITimer : juce::Timer {
    DesktopUIComponent* window;
    t_symbol* name;
    void* arg;

    DesktopUITimer(DesktopUIComponent* w, t_symbol* n, void* a) : window(w), name(n), arg(a) {}
    ~DesktopUITimer() override { stopTimer(); }

    void timerCallback() override
    {
        // The method is looked up at each tick, and a tick without one does nothing. The call
        // comes last, so no member is read after the owner's method returns.
        method m = object_getmethod(window->owner, name);
        if (m)
            ((void (*)(t_object*, t_jdesktopui*, void*, void*))m)(window->owner,
                                                                  (t_jdesktopui*)window, this, arg);
    }
};

namespace {

DesktopUIComponent* W(t_jdesktopui* x) { return reinterpret_cast<DesktopUIComponent*>(x); }

}  // namespace

extern "C" {

// The bounds are set before the desktop window is made, so it is created in place. It stays
// hidden, as a new juce::Component is, until jdesktopui_setvisible().
KIV_API t_jdesktopui* jdesktopui_new(t_object* owner, long flags, t_rect rect)
{
    auto* w = new DesktopUIComponent(owner, flags);
    w->setBounds(rounded(rect));
    w->addToDesktop(kDesktopStyle);
    return (t_jdesktopui*)w;
}

KIV_API void jdesktopui_destroy(t_jdesktopui* x) { delete W(x); }

KIV_API void jdesktopui_setvisible(t_jdesktopui* x, long visible)
{
    DesktopUIComponent* w = W(x);
    if (!w)
        return;
    if (visible) {
        // A fade time of 0, the default, switches at once without the timer.
        if (w->fadein)
            w->startFadeIn();
        else
            w->setVisible(true);
    } else {
        if (w->fadeout)
            w->startFadeOut();
        else
            w->setVisible(false);
    }
}

KIV_API void jdesktopui_setfadetimes(t_jdesktopui* x, int fade_in_ms, int fade_out_ms)
{
    if (DesktopUIComponent* w = W(x)) {
        w->fadein = fade_in_ms;
        w->fadeout = fade_out_ms;
    }
}

KIV_API double jdesktopui_getopacity(t_jdesktopui* x) { return x ? W(x)->opacity : 1.; }

KIV_API void jdesktopui_setalwaysontop(t_jdesktopui* x, long ontop)
{
    if (x)
        W(x)->setAlwaysOnTop(ontop != 0);
}

KIV_API void jdesktopui_setrect(t_jdesktopui* x, t_rect rect)
{
    if (x)
        W(x)->setBounds(rounded(rect));
}

KIV_API void jdesktopui_setposition(t_jdesktopui* x, double left, double top)
{
    if (x)
        W(x)->setTopLeftPosition(juce::roundToInt(left), juce::roundToInt(top));
}

// A null window gives an all-zero rectangle, so the caller never reads an unset one.
KIV_API void jdesktopui_getrect(t_jdesktopui* x, t_rect* rect)
{
    if (!rect)
        return;
    *rect = {};
    if (!x)
        return;
    const juce::Rectangle<int> b = W(x)->getScreenBounds();
    *rect = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
}

KIV_API void jdesktopui_redraw(t_jdesktopui* x)
{
    if (x)
        W(x)->repaint();
}

KIV_API void jdesktopui_redrawrect(t_jdesktopui* x, t_rect rect)
{
    if (x)
        W(x)->repaint(rounded(rect));
}

KIV_API t_jgraphics* jdesktopui_get_jgraphics(t_jdesktopui* x) { return x ? W(x)->current : nullptr; }

KIV_API void* jdesktopui_createtimer(t_jdesktopui* x, t_symbol* name, void* arg)
{
    if (!x)
        return nullptr;
    // The new timer is idle until jdesktopui_starttimer(). The window's list records it, but
    // freeing it is up to jdesktopui_destroytimer().
    auto* t = new DesktopUITimer(W(x), name, arg);
    W(x)->timers.push_back(t);
    return t;
}

KIV_API void jdesktopui_starttimer(void* timer, long interval_ms)
{
    if (timer)
        ((DesktopUITimer*)timer)->startTimer((int)interval_ms);
}

KIV_API void jdesktopui_destroytimer(void* timer)
{
    auto* t = (DesktopUITimer*)timer;
    if (!t)
        return;
    // Unlinked before it is deleted, so the list holds no dangling pointer; the destructor stops
    // the timer.
    t->window->timers.remove(t);
    delete t;
}

// With free_it nonzero the handle is dead afterwards; with zero the timer can be started again.
KIV_API void jdesktopui_stoptimer(void* timer, long free_it)
{
    if (!timer)
        return;
    ((DesktopUITimer*)timer)->stopTimer();
    if (free_it)
        jdesktopui_destroytimer(timer);
}

}  // extern "C"

juce::Component* jdesktopui_component(t_jdesktopui* x) { return x ? W(x) : nullptr; }
