// view_toolkit.cpp: what ties the views to the toolkit: its start and stop,
// the event-context listener that opens a kernel event context around every
// toolkit event, the mouse listeners objects hang on a canvas, and the
// tooltip window that can follow the mouse.

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/input_codes.h"
#include "kiv/classes.h"
#include "kiv/eventcontext.h"
#include "kiv/jgraphics.h"
#include "kiv/linklist.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "shell/look_and_feel.h"
#include "shell/toolkit_events.h"
#include "tools/clue.h"
#include "tools/console.h"
#include "view/patcher_component.h"
#include "view/magnifier.h"

extern "C" void jm_shutdown(void) __attribute__((weak));

namespace {

// Tooltips show after the mouse rests this long, unless a box asks otherwise.
constexpr int kTooltipDelay = 700;

}  // namespace

int patcherview_tooltipdelay(juce::Component* c)
{
    if (auto* box = dynamic_cast<BoxComponent*>(c))
        if (int delay = box->getDelayBeforeTipAppears(); delay > 0)
            return delay;
    return kTooltipDelay;
}

namespace {

class PatcherviewEventContextListener : public kivtk::EventContextListener {
public:
    void eventContextBegin(int type, void* data) override
    {
        long variant = 0;
        switch (type) {
        case 0: variant = variant_mouse; break;
        case 1: variant = variant_keyboard; break;
        case 2: variant = variant_command; break;
        case 3: variant = variant_paint; break;
        case 4: variant = variant_window; break;
        default: break;
        }
        eventcontext_begin(class_ui, variant, data, nullptr);
    }
    void eventContextEnd() override { eventcontext_end(); }
};

class TrackingTooltipWindow : public juce::TooltipWindow {
public:
    TrackingTooltipWindow() : juce::TooltipWindow(nullptr, kTooltipDelay) {}
    bool tracking = false;

    // The toolkit's window has one delay for everyone: it is set for each
    // component as the window asks for that component's tip.
    juce::String getTipFor(juce::Component& c) override
    {
        setMillisecondsBeforeTipAppears(patcherview_tooltipdelay(&c));
        return juce::TooltipWindow::getTipFor(c);
    }

    void startTracking()
    {
        if (isVisible())
            hideTip();
        tracking = true;
    }
    void stopTracking()
    {
        if (isVisible())
            hideTip();
        tracking = false;
    }
    void trackMouse(juce::Component* c)
    {
        auto* client = dynamic_cast<juce::TooltipClient*>(c);
        if (!client)
            return;
        auto pos = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
        displayTip(pos.roundToInt(), client->getTooltip());
        repaint();
    }
};

PatcherviewEventContextListener* s_listener = nullptr;
TrackingTooltipWindow* s_tooltip = nullptr;
bool s_started = false;

// A record that follows the mouse over a view's canvas for one object.
class PatcherviewMouseListener : public juce::MouseListener {
public:
    PatcherviewMouseListener(t_patcherview* v, t_object* o) : view(v), object(o) {}
    ~PatcherviewMouseListener() override
    {
        if (view && view->canvas)
            view->canvas->removeMouseListener(this);
    }
    t_patcherview* view;
    t_object* object;

    // The event's point in canvas coordinates.
    t_pt canvas_point(const juce::MouseEvent& e)
    {
        auto r = e.getEventRelativeTo(view->canvas);
        t_pt pt{0, 0};
        view->canvas->componentPositionToCanvas(view->canvas, r.x, r.y, &pt.x, &pt.y);
        return pt;
    }
    void send(const char* selector, const juce::MouseEvent& e)
    {
        if (!object || !view || !view->canvas)
            return;
        t_pt pt = canvas_point(e);
        long mods = kiv_modifiers_from_juce_modifier_keys(e.mods, 0);
        if (method m = zgetfn(object, gensym(selector)))
            ((void (*)(t_object*, t_object*, t_pt, long))m)(object, &view->ob, pt, mods);
    }
    void mouseMove(const juce::MouseEvent& e) override { send("mousemove", e); }
    void mouseEnter(const juce::MouseEvent& e) override { send("mouseenter", e); }
    void mouseExit(const juce::MouseEvent& e) override { send("mouseleave", e); }
    void mouseDown(const juce::MouseEvent& e) override { send("mousedown", e); }
    void mouseDrag(const juce::MouseEvent& e) override { send("mousedrag", e); }
    void mouseUp(const juce::MouseEvent& e) override { send("mouseup", e); }
    void mouseDoubleClick(const juce::MouseEvent& e) override { send("mousedoubleclick", e); }
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
    {
        if (!object || !view || !view->canvas)
            return;
        t_pt pt = canvas_point(e);
        long mods = kiv_modifiers_from_juce_modifier_keys(e.mods, 0);
        if (method m = zgetfn(object, gensym("mousewheel")))
            ((void (*)(t_object*, t_object*, t_pt, long, double, double))m)(
                object, &view->ob, pt, mods, (double)w.deltaX, (double)w.deltaY);
    }
};

}  // namespace

extern "C" void patcherview_initjuce(void)
{
    if (s_started)
        return;
    s_started = true;
    juce::initialiseJuce_GUI();
    // Bubbles and pop-ups reach the desktop without a top-level window.
    kivtk::forgiveXErrors();
    jfont_copy_juce_platform_fontname(nullptr, 0);
    quittask_install((method)patcherview_quittask, nullptr);
    s_listener = new PatcherviewEventContextListener;
    kivtk::addEventContextListener(s_listener);
}

extern "C" void patcherview_initdisplay(void)
{
    // The default look and the tooltip window both ask the desktop, which
    // opens the display (":0.0" when none is named): they wait for the first
    // window a view makes, so headless start-ups never open one.
    if (s_started && !s_tooltip) {
        juce::LookAndFeel::setDefaultLookAndFeel(&KivLookAndFeel::shared());
        s_tooltip = new TrackingTooltipWindow;
    }
}

extern "C" void patcherview_quittask(void)
{
    // The tool windows go while the toolkit still runs.
    magnifier_shutdown();
    jkivwindow_shutdown();
    jclue_shutdown();
    patcherview_uninitjuce();
}

extern "C" void patcherview_uninitjuce(void)
{
    if (!s_started)
        return;
    s_started = false;
    if (s_listener) {
        kivtk::removeEventContextListener(s_listener);
        delete s_listener;
        s_listener = nullptr;
    }
    delete s_tooltip;
    s_tooltip = nullptr;
    if (jm_shutdown)
        jm_shutdown();
    juce::shutdownJuce_GUI();
}

extern "C" void patcherview_track_tooltip_for_component(void* component)
{
    if (s_tooltip)
        s_tooltip->trackMouse(static_cast<juce::Component*>(component));
}

extern "C" void patcherview_start_tooltip_tracking(void)
{
    if (s_tooltip)
        s_tooltip->startTracking();
}

extern "C" void patcherview_stop_tooltip_tracking(void)
{
    if (s_tooltip)
        s_tooltip->stopTracking();
}

extern "C" long patcherview_get_tooltip_tracking(void)
{
    return s_tooltip && s_tooltip->tracking ? 1 : 0;
}

extern "C" void patcherview_set_tooltip_tracking(long flag)
{
    if (s_tooltip)
        s_tooltip->tracking = flag != 0;
}

extern "C" long patcherview_addmouselistener(t_patcherview* x, t_object* listener)
{
    if (!x || !x->canvas || !listener)
        return -1;
    auto* l = new PatcherviewMouseListener(x, listener);
    x->canvas->addMouseListener(l, true);
    if (!x->mouselisteners) {
        x->mouselisteners = linklist_new();
        linklist_flags(x->mouselisteners, OBJ_FLAG_DATA);
    }
    linklist_append(x->mouselisteners, l);
    return 0;
}

extern "C" long patcherview_removemouselistener(t_patcherview* x, t_object* listener)
{
    if (!x || !listener || !x->mouselisteners || !linklist_getsize(x->mouselisteners))
        return -1;
    long removed = 0;
    for (long i = (long)linklist_getsize(x->mouselisteners); i-- > 0;) {
        auto* l = static_cast<PatcherviewMouseListener*>(linklist_getindex(x->mouselisteners, i));
        if (l && l->object == listener) {
            linklist_chuckindex(x->mouselisteners, i);
            delete l;
            removed++;
        }
    }
    return removed ? 0 : -1;
}

extern "C" void patcherview_freemouselisteners(t_patcherview* x)
{
    if (!x || !x->mouselisteners)
        return;
    for (long i = (long)linklist_getsize(x->mouselisteners); i-- > 0;)
        delete static_cast<PatcherviewMouseListener*>(linklist_getindex(x->mouselisteners, i));
    object_free(x->mouselisteners);
    x->mouselisteners = nullptr;
}
