// colour_panel_window.cpp: the colour panel. Linux has no shared system
// colour panel, so it is a floating window of ours holding a picker with
// swatches; it reports to one receiver, the colour-panel object.

#include "shell/panels.h"

#include "graphics/colour_selector.h"
#include "kiv/juce_interop.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "shell/panel_window.h"
#include "shell/windows_quit.h"
#include "toolkit/utf8_text.h"

namespace {

t_object* s_receiver = nullptr;
bool s_inited = false;
// Raised while a change is reported, so the receiver's own updates are
// not echoed back into the picker.
bool s_guard = false;

class ColourPanelWindow;
ColourPanelWindow* s_window = nullptr;

// Goes with the toolkit's own shutdown, before the toolkit does.
class ColourPanelWindow : public KivPanelWindow,
                          public juce::DeletedAtShutdown,
                          private juce::ChangeListener {
public:
    ColourPanelWindow()
        : KivPanelWindow(utf8_string(str_tr("Colors")),
                               juce::Colour::greyLevel(0.9f), juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar(true);
        setAlwaysOnTop(true);
        build(true);
        setTopLeftPosition(100, 100);
    }
    ~ColourPanelWindow() override
    {
        s_window = nullptr;
        if (selector)
            selector->removeChangeListener(this);
    }

    // The alpha slider is fixed when a picker is made: a different choice
    // makes a new one.
    void build(bool alpha)
    {
        if (selector && alpha == withAlpha)
            return;
        juce::Colour keep = selector ? selector->getCurrentColour() : juce::Colours::white;
        if (selector)
            selector->removeChangeListener(this);
        withAlpha = alpha;
        selector = new ColourSelectorWithSwatches(alpha ? 31 : 30, 4, 7);
        selector->setBoxMode(true);
        selector->setCurrentColour(keep, true);
        selector->addChangeListener(this);
        setContentOwned(selector, true);
    }

    void closeButtonPressed() override
    {
        if (!wind_userclose(this))
            hide();
    }

    void hide()
    {
        setVisible(false);
        if (s_receiver)
            object_method(s_receiver, gensym("panelclosing"));
    }

    ColourSelectorWithSwatches* selector = nullptr;

private:
    bool withAlpha = false;

    void changeListenerCallback(juce::ChangeBroadcaster*) override
    {
        if (s_guard || !s_receiver || !selector)
            return;
        const juce::Colour c = selector->getCurrentColour();
        double rgba[4] = {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(),
                          c.getFloatAlpha()};
        s_guard = true;
        object_method(s_receiver, gensym("colorchanged"), rgba);
        s_guard = false;
    }
};

void set_without_echo(const t_jrgba* colour)
{
    ColourPanelWindow* w = s_window;
    if (!w || !colour)
        return;
    // Suppressed: the picker sends no change for it.
    w->selector->setCurrentColour(juce_color_from_jrgba(colour), true);
}

}  // namespace

extern "C" void cocoa_utils_colorpanel_init(t_object* receiver)
{
    s_inited = true;
    s_receiver = receiver;
}

extern "C" void cocoa_utils_colorpanel_show(const t_jrgba* colour, long showalpha)
{
    if (!s_inited)
        return;
    if (!s_window)
        s_window = new ColourPanelWindow();
    ColourPanelWindow* w = s_window;
    w->build(showalpha != 0);
    set_without_echo(colour);
    w->setVisible(true);
    w->toFront(true);
}

extern "C" void cocoa_utils_colorpanel_setcolor(const t_jrgba* colour)
{
    if (!s_inited || s_guard)
        return;
    set_without_echo(colour);
}

extern "C" long cocoa_utils_colorpanel_isvisible(void)
{
    return s_window && s_window->isVisible();
}

extern "C" void cocoa_utils_colorpanel_close(void)
{
    if (s_window && s_window->isVisible())
        s_window->hide();
}

extern "C" ColourSelectorWithSwatches* cocoa_utils_colorpanel_selector(void)
{
    return s_window ? s_window->selector : nullptr;
}

extern "C" juce::Component* cocoa_utils_colorpanel_window(void) { return s_window; }
