// drag_badge.h: the round badge at the top-right corner of a box that would
// take what is being moved over it, with a picture its object chooses.
#pragma once

#include "view/patcher_component.h"

class DragoverFeedbackBadgeComponent : public ZoomableComponent {
public:
    DragoverFeedbackBadgeComponent(BoxComponent* box, t_object* feedbackObject);
    ~DragoverFeedbackBadgeComponent() override;
    void paint(juce::Graphics& g, const juce::AffineTransform& t) override;
    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;

    BoxComponent* boxComponent;
    t_object* feedbackObject;
    double size = 16;
    bool hasPicture() const { return drawable_ != nullptr; }

private:
    juce::DropShadowEffect shadow_;
    // The graphics layer's SVG cache keeps the drawing for the process; the
    // badge only borrows it.
    juce::Drawable* drawable_ = nullptr;
    bool loaded_ = false;
};

// The badge's component ID for a box: its address in lower-case hex and
// "_dofbadge".
juce::String dragbadge_id(t_object* box);
// The box's badge on the canvas, or null.
DragoverFeedbackBadgeComponent* dragbadge_find(PatcherComponent* canvas, t_object* box);
// Adds a badge for the box component that asks `object` for its picture, on
// top of the canvas's patching overlay.
DragoverFeedbackBadgeComponent* dragbadge_add(PatcherComponent* canvas, BoxComponent* box,
                                              t_object* object);
