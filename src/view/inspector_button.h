// inspector_button.h: two small overlays of the canvas that keep their
// place in canvas units: the round button at a box's left edge that opens
// the circle menu, and the pulsing marker where an object chosen from the
// object palette will go.
#pragma once

#include "view/patcher_component.h"

class InspectorButtonComponent : public ZoomableComponent, private juce::ComponentListener {
public:
    explicit InspectorButtonComponent(BoxComponent* box);
    ~InspectorButtonComponent() override;

    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;
    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    BoxComponent* getBox() const { return box_.getComponent(); }
    // An object box whose text is being edited gets the object list, any
    // other box the inspector.
    bool actionIsObjectList() const;
    bool hover = false;
    bool pressed = false;
    bool objectListAction = false;

private:
    void componentMovedOrResized(juce::Component& c, bool moved, bool resized) override;
    // The box may go first: the canvas deletes boxes before its aids.
    juce::Component::SafePointer<BoxComponent> box_;
    juce::DropShadowEffect shadow_;
};

class PaletteTargetComponent : public ZoomableComponent, private ViewTimer {
public:
    PaletteTargetComponent(PatcherComponent* canvas, long x, long y);
    ~PaletteTargetComponent() override;

    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;
    void paint(juce::Graphics& g) override;

    double alpha = 0.2;
    double step = 0.1;
    static constexpr int kSize = 20;
    static constexpr int kPeriod = 200;

private:
    void timerCallback() override;
    long x_, y_;
};

extern "C" {
// The view's `showtarget` (flag, x, y): a nonzero flag shows the palette
// target at the canvas point, replacing any other; 0 hides it.
void patcherview_showtarget(t_patcherview* x, long flag, long px, long py);
}
