// cell_check.h: the check box cell (kind 1), a toggle bound to the cell's
// integer value.
#pragma once

#include "dataview/cell_component.h"

class CheckBoxCustomComponent : public DataTableComponent, public juce::Button::Listener {
public:
    CheckBoxCustomComponent(DataViewComponent* view, long options);
    ~CheckBoxCustomComponent() override;

    void resized() override;
    void setState() override;
    // Clicks the box as the pointer would.
    bool returnKeyPressed() override;
    void buttonStateChanged(juce::Button* button) override;
    void buttonClicked(juce::Button* button) override;

    juce::ToggleButton& getButton() { return *button; }

private:
    std::unique_ptr<juce::ToggleButton> button = std::make_unique<juce::ToggleButton>();
    // The value last shown or written.
    int state = 0;
    bool clickSeen = false;
    // Set while the button tells the cell of a change, in which the cell
    // may go.
    bool inButtonCall = false;
};
