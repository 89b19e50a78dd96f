// cell_slider.cpp: the slider cell. Every value the slider takes is written
// through the view, with no begin-change or end-change; a value set from the
// view comes back once, later, as the slider's own change.

#include "dataview/cell_slider.h"

SliderCustomComponent::SliderCustomComponent(DataViewComponent* v, long options)
    : DataTableComponent(v, options)
{
    slider->setSliderStyle(juce::Slider::LinearHorizontal);
    slider->setWantsKeyboardFocus(false);
    if (options & kSliderCellNoTextBox)
        slider->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    if (options & kSliderCellUnitRange)
        slider->setRange(0, 1, 0);
    // A range without a step would show seven decimals in the value box.
    slider->setNumDecimalPlacesToDisplay(3);
    slider->addListener(this);
    addAndMakeVisible(*slider);
}

SliderCustomComponent::~SliderCustomComponent()
{
    slider->removeListener(this);
    if (inSliderCall)
        deleteChildLater(std::move(slider));
}

void SliderCustomComponent::resized() { slider->setBounds(getLocalBounds().reduced(2)); }

void SliderCustomComponent::setState()
{
    if (DataViewComponent* v = getView())
        slider->setValue(v->getSectionCellDoubleValue(section, row, column),
                        juce::sendNotificationAsync);
}

void SliderCustomComponent::sliderValueChanged(juce::Slider*)
{
    DataViewComponent* v = getView();
    if (!v)
        return;
    // The client hears the value at once and may delete this cell.
    juce::Component::SafePointer<juce::Component> alive(this);
    inSliderCall = true;
    v->setSectionCellDoubleValue(section, row, column, slider->getValue());
    if (alive)
        inSliderCall = false;
}
