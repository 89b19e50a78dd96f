// cell_slider.h: the slider cell (kind 3), a horizontal slider bound to the
// cell's floating-point value.
#pragma once

#include "dataview/cell_component.h"

// Options: no value box, and the range 0 to 1.
constexpr long kSliderCellNoTextBox = 0x0001;
constexpr long kSliderCellUnitRange = 0x0002;

class SliderCustomComponent : public DataTableComponent, public juce::Slider::Listener {
public:
    SliderCustomComponent(DataViewComponent* view, long options);
    ~SliderCustomComponent() override;

    void resized() override;
    void setState() override;
    void sliderValueChanged(juce::Slider* slider) override;

    juce::Slider& getSlider() { return *slider; }

private:
    std::unique_ptr<juce::Slider> slider = std::make_unique<juce::Slider>();
    // Set while the slider tells the cell of a value, in which the cell may
    // go.
    bool inSliderCall = false;
};
