// textfield_component.h: the child of a box component that shows the box's
// text inside the text field's margins.
#pragma once

#include "view/patcher_component.h"

class TextfieldComponent : public ZoomableComponent {
public:
    explicit TextfieldComponent(BoxComponent* owner);

    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;
    void paint(juce::Graphics& g, const juce::AffineTransform& t) override;

    // Placed once the box component is on a layer: before, there is no
    // box rectangle on the canvas to place it in.
    void place();
    void updateMouseInterception();
    // The text field is being edited in this view.
    bool isEditing() const;
    // A text setting of the box changed.
    void somethingChanged();

    t_object* textfield() const { return textfield_; }
    bool editWhenUnlocked = false;

private:
    BoxComponent* owner_;
    t_object* textfield_;
};
