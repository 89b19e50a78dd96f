// canvas_model_notifications.cpp: the box notifications about text settings
// and keyboard focus, applied to the box's component on the canvas.

#include "view/patcher_component.h"
#include "view/textfield_component.h"

void PatcherComponent::boxnotify_textmargins(t_object* box)
{
    if (BoxComponent* bc = boxComponentFromBox(box))
        bc->notify_textmargins();
}

void PatcherComponent::boxnotify_textsetting(t_object* box, void (BoxComponent::*notify)())
{
    if (BoxComponent* bc = boxComponentFromBox(box))
        (bc->*notify)();
}

void PatcherComponent::boxnotify_grabfocus(t_object* box)
{
    BoxComponent* bc = boxComponentFromBox(box);
    if (!bc)
        return;
    // The component that edits the box's text takes keys while it edits.
    juce::Component* target = bc;
    if (TextfieldComponent* tf = bc->getTextfieldComponent())
        if (tf->isEditing())
            target = tf;
    if (!target->hasKeyboardFocus(false) && target->isShowing())
        target->grabKeyboardFocus();
}
