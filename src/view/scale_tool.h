// scale_tool.h: the frame with eight handles that scales the selected boxes,
// their spacing and the bend points of the cords between them.
#pragma once

#include <vector>

#include "view/bubble_message.h"
#include "view/patcher_component.h"

class BoxScalingComponent : public ZoomableComponent {
public:
    BoxScalingComponent(PatcherComponent* canvas, long kind);
    ~BoxScalingComponent() override;

    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;
    void resized() override;
    // The handle (0 to 7) or the body (8) under a point of the component,
    // -1 for none.
    int whichSizingRect(int px, int py) const;
    bool hitTest(int x, int y) override { return whichSizingRect(x, y) >= 0; }
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g, const juce::AffineTransform& t) override;

    const t_rect& getFrameRect() const { return frameRect; }

private:
    void updateLabel();
    void freeMidpoints();
    void removeBubble();

    PatcherComponent* canvas;
    // The kind of tool: only kind 0 exists, so nothing reads it yet.
    [[maybe_unused]] long scaleMode;
    std::vector<t_atom> boxes;
    std::vector<t_atom> lines;
    // Each cord's bend points as they were when the drag began.
    std::vector<std::vector<t_atom>> midpoints;
    bool midpointsRead = false;
    t_rect frameRect{0, 0, 0, 0};
    t_rect startRect{0, 0, 0, 0};
    const double margin = 6;
    const double handleSize = 8;
    int dragHandle = -1;
    bool started = false;
    bool midpointsSaved = false;
    bool spacingOnly = false;
    juce::Rectangle<float> handleRects[9];
    juce::Component::SafePointer<MyBubbleMessageComponent> bubble;
};
