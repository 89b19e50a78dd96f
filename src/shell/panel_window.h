// panel_window.h: the floating windows that stand in for the system's
// colour and font panels. They show no menu bar, so no menu key reaches
// them; the Close command's key closes them as their close button does.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KivPanelWindow : public juce::DocumentWindow {
public:
    using juce::DocumentWindow::DocumentWindow;
    bool keyPressed(const juce::KeyPress& key) override;
};
