// canvas_text_editing.cpp: the box whose text is being edited and the
// canvas's entry points that open, end and steer it.

#include "view/patcher_component.h"
#include "view/textfield_component.h"

void PatcherComponent::setCurrentEditBox(BoxComponent* box) { editBox_ = box; }

void PatcherComponent::beginEditBox(t_object*, const char*) {}

BoxComponent* PatcherComponent::endEditBox() { return nullptr; }

void PatcherComponent::setEditBoxCaretPosition(long) {}

void PatcherComponent::setEditBoxHighlightedRegion(long, long) {}

bool BoxComponent::beginEdit(const juce::KeyPress*) { return false; }

void BoxComponent::endEdit() {}

void BoxComponent::textfieldComponentNotifyTextChanged(const char*) {}

void BoxComponent::textfieldComponentNotifyTextChangedFromMenuCommand() {}
