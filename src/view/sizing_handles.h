// sizing_handles.h: the small square by which a box is resized. In patching
// mode a box has one, inside its bottom-right corner, shown while the
// pointer is over it; in presentation a selected box shows eight.
#pragma once

#include "view/patcher_component.h"

class BoxSizingComponent : public ZoomableComponent, private juce::ComponentListener {
public:
    BoxSizingComponent(BoxComponent* box, long mode, bool active);
    ~BoxSizingComponent() override;

    static void getBoundsCanvasRelativeForBox(BoxComponent* box, long mode, double* x, double* y,
                                              double* w, double* h);
    static bool isPointOverBox(BoxComponent* box, long mode, t_pt point);
    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;
    void paint(juce::Graphics& g, const juce::AffineTransform& t) override;
    juce::MouseCursor getMouseCursor() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    BoxComponent* getBox() const { return box_.getComponent(); }
    long getMode() const { return mode_; }
    bool isActive() const { return active_; }

private:
    void componentMovedOrResized(juce::Component&, bool, bool) override { updateComponentBounds(); }
    // A handle outliving its box (a cut in presentation) shows nothing
    // until its owner deletes it.
    void componentBeingDeleted(juce::Component&) override { setVisible(false); }
    juce::Component::SafePointer<BoxComponent> box_;
    long mode_;
    bool active_;
};

// The box under the pointer gets or loses its patching handle (the canvas's
// mouse move over a box, with the box's hit code there).
void sizinghandles_mousemove(PatcherComponent* canvas, BoxComponent* box,
                             const juce::MouseEvent& e, long code);
// A box's presentation handles follow its selection.
void sizinghandles_update(PatcherComponent* canvas, BoxComponent* box);
