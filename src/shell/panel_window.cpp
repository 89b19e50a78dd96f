// panel_window.cpp: the Close command's key in the floating panels.

#include "shell/panel_window.h"

#include "shell/native_menus.h"

bool KivPanelWindow::keyPressed(const juce::KeyPress& key)
{
    // The key the interface gives Close (Ctrl+W), as every window with a
    // menu bar has it.
    if (jm_iscommandkey(key, "close")) {
        closeButtonPressed();
        return true;
    }
    return juce::DocumentWindow::keyPressed(key);
}
