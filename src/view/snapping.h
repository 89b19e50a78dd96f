// snapping.h: the canvas listener that snaps moved and sized boxes to the
// grid, to other boxes and to straight cords, draws alignment guides where
// a snap happened and labels the step with the distance or size change.
#pragma once

#include "kiv/jbox.h"
#include "view/bubble_message.h"
#include "view/patcher_component.h"

// A line one canvas unit thick between two canvas points, on the canvas's
// editing overlay.
class AlignmentGuideComponent : public ZoomableComponent {
public:
    AlignmentGuideComponent(PatcherComponent* canvas, t_pt start, t_pt end);
    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;
    void paint(juce::Graphics& g, const juce::AffineTransform&) override;
    t_pt start, end;
};

class SizingPatcherComponentListener : public PatcherComponentListener, private ViewTimer {
public:
    explicit SizingPatcherComponentListener(PatcherComponent* canvas) : canvas(canvas) {}
    ~SizingPatcherComponentListener() override;

    void moveBoxBegin(PatcherComponent* c, bool mouseDriven) override;
    void movedBox(PatcherComponent* c) override;
    void moveBoxEnd(PatcherComponent* c) override;
    void sizeBoxBegin(PatcherComponent* c, bool mouseDriven) override;
    void sizedBox(PatcherComponent* c) override;
    void sizeBoxEnd(PatcherComponent* c) override;
    void freeingPatcherComponent(PatcherComponent*) override { delete this; }

    // Snaps `reference` (and moves the other boxes with it, in a mouse
    // gesture); flags 1 left, 2 top, 4 right, 8 bottom may move, 16 a move.
    void snapBoxes(PatcherComponent* c, long count, t_atom* boxes, t_object* reference,
                   long flags);
    void freeAlignmentGuides(bool fade);
    void makeAssistanceComponent();
    void freeAssistanceComponent();
    void showAt(PatcherComponent* c, const t_rect& span, const juce::String& text);

    juce::Component::SafePointer<MyBubbleMessageComponent> bubble;
    PatcherComponent* canvas;
    bool mouseDriven = false;
    AlignmentGuideComponent* verticalGuide = nullptr;
    AlignmentGuideComponent* horizontalGuide = nullptr;
    int guideLingerTime = 950;

private:
    void timerCallback() override { freeAlignmentGuides(true); }
    void begin(bool mouseDriven);
    void end();
};

// The boxes whose rectangle meets the box's grown by 10 units on every
// side; a new array the caller frees.
void snapping_getnearboxes(t_object* patcher, bool presentation, t_object* box, long* count,
                           t_atom** boxes);
