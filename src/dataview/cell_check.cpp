// cell_check.cpp: the check box cell. A tick the user changes is written
// through the view as 0 or 1, framed by one begin-change and one end-change;
// the client may delete the cell or the view while it hears of it.

#include "dataview/cell_check.h"

CheckBoxCustomComponent::CheckBoxCustomComponent(DataViewComponent* v, long options)
    : DataTableComponent(v, options)
{
    button->setWantsKeyboardFocus(false);
    button->setClickingTogglesState(true);
    button->setTriggeredOnMouseDown(true);
    button->addListener(this);
    addAndMakeVisible(*button);
}

CheckBoxCustomComponent::~CheckBoxCustomComponent()
{
    button->removeListener(this);
    if (inButtonCall)
        deleteChildLater(std::move(button));
}

void CheckBoxCustomComponent::resized() { button->setBounds(getLocalBounds().reduced(2)); }

void CheckBoxCustomComponent::setState()
{
    DataViewComponent* v = getView();
    if (!v)
        return;
    state = (int)v->getSectionCellIntegerValue(section, row, column);
    button->setToggleState(state != 0, juce::dontSendNotification);
}

bool CheckBoxCustomComponent::returnKeyPressed()
{
    button->triggerClick();
    return true;
}

void CheckBoxCustomComponent::buttonClicked(juce::Button*) { clickSeen = true; }

void CheckBoxCustomComponent::buttonStateChanged(juce::Button*)
{
    const bool on = button->getToggleState();
    if (on != (state != 0)) {
        state = on ? 1 : 0;
        // The client hears the write at once and may delete this cell, its
        // row or the whole view before the write returns.
        juce::Component::SafePointer<juce::Component> alive(this);
        juce::Component::SafePointer<DataViewComponent> owner(getView());
        void* const s = section;
        const int r = row, c = column;
        inButtonCall = true;
        if (owner)
            owner->notifyBeginChange(s, r, c);
        if (owner)
            owner->setSectionCellIntegerValue(s, r, c, state);
        if (owner)
            owner->notifyEndChange(s, r, c);
        if (!alive)
            return;
        inButtonCall = false;
    }
    if (clickSeen) {
        clickSeen = false;
        notifyClicked();
    }
}
