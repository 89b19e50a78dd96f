// cord_handles.h: small components that float over cords while a canvas is
// edited: the two end handles of every selected cord, the round menu button
// on the cord under the pointer, and the red deleter of locked cord editing.
// They present themselves and pass the mouse on; what a drag of a handle
// does to the cord is cord_editing's.
#pragma once

#include "view/patcher_component.h"

class PatchlineHandleComponent : public ZoomableComponent, public juce::ComponentListener {
public:
    // `end` 0 holds the source (outlet) end; any other value the last point,
    // the destination (inlet) end.
    PatchlineHandleComponent(PatcherComponent* canvas, PatchlineComponent* cord, long end);
    ~PatchlineHandleComponent() override;
    void moveHandleToPatchline(PatchlineComponent* cord);
    PatchlineComponent* getCord() const { return cord_.getComponent(); }
    long getEnd() const { return end_; }
    bool isOutletEnd() const { return end_ == 0; }
    t_object* getBox() const;
    long getIndex() const;
    void updateMouseCursor(const juce::ModifierKeys& mods);
    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;
    void updatePath();
    void paint(juce::Graphics& g, const juce::AffineTransform& t) override;
    bool hitTest(int x, int y) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void modifierKeysChanged(const juce::ModifierKeys& mods) override { updateMouseCursor(mods); }
    // Canvas units.
    juce::Point<float> first, second, centre;
    juce::Path shape;
    juce::Colour outlineColour, fillColour;

private:
    void componentBeingDeleted(juce::Component& c) override;
    PatcherComponent* canvas_;
    juce::Component::SafePointer<PatchlineComponent> cord_;
    long end_;
};

class PatchlineMenuButtonComponent : public ZoomableComponent, public juce::ChangeListener {
public:
    PatchlineMenuButtonComponent(PatcherComponent* canvas, PatchlineComponent* cord);
    ~PatchlineMenuButtonComponent() override;
    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;
    void paint(juce::Graphics& g, const juce::AffineTransform& t) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override { updateComponentBounds(); }
    PatchlineComponent* getCord() const { return cord_.getComponent(); }
    float size = 12;
    juce::Colour colour{103, 206, 241};
    bool hovered = false;

private:
    PatcherComponent* canvas_;
    juce::Component::SafePointer<PatchlineComponent> cord_;
    juce::DropShadowEffect shadow_;
};

class PatchlineDeleterComponent : public ZoomableComponent {
public:
    PatchlineDeleterComponent(PatcherComponent* canvas, PatchlineComponent* cord, int x, int y);
    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    PatchlineComponent* getCord() const { return cord_.getComponent(); }
    int size = 13;
    int x, y;
    bool pressed = false;

private:
    PatcherComponent* canvas_;
    juce::Component::SafePointer<PatchlineComponent> cord_;
    juce::DropShadowEffect shadow_;
};

// Hover feedback on cords: the shadow, the resize cursor over a middle
// segment and the menu button, which stays 350 ms after the pointer leaves
// the cord so it can be reached.
class PatchlinePatcherComponentListener : public PatcherComponentListener, private ViewTimer {
public:
    explicit PatchlinePatcherComponentListener(PatcherComponent* canvas) : canvas_(canvas) {}
    ~PatchlinePatcherComponentListener() override;
    void mouseEnterLine(PatcherComponent* c) override;
    void mouseExitLine(PatcherComponent* c) override;
    void mouseEnterLineLocked(PatcherComponent* c) override;
    void mouseExitLineLocked(PatcherComponent* c) override;
    void mouseEnterOutletArea(PatcherComponent*) override { handleMouseExitLine(); }
    void mouseEnterInletArea(PatcherComponent*) override { handleMouseExitLine(); }
    void mouseEnterBox(PatcherComponent*) override { handleMouseExitLine(); }
    void mouseDownOverLine(PatcherComponent*) override;
    void mouseUpOverLine(PatcherComponent*) override;
    void freeingLine(PatcherComponent* c, PatchlineComponent* lc) override;
    void freeingPatcherComponent(PatcherComponent*) override { delete this; }
    void handleMouseExitLine();
    void createMenuButtonComponent();
    PatchlineMenuButtonComponent* getMenuButton() const { return menuButton_.getComponent(); }

private:
    void timerCallback() override { handleMouseExitLine(); }
    PatcherComponent* canvas_;
    juce::Component::SafePointer<PatchlineComponent> hovered_;
    juce::Component::SafePointer<PatchlineMenuButtonComponent> menuButton_;
};

// ---- the canvas's end handles ----
// Two handles on the cord, unless one is being dragged.
void cordhandles_create(PatcherComponent* c, PatchlineComponent* cord);
// Handles for every selected cord; the active one only follows its cord.
void cordhandles_update(PatcherComponent* c);
// Many selection changes make one update, from the canvas's queue element.
void cordhandles_schedule(PatcherComponent* c);
void cordhandles_setactive(PatcherComponent* c, PatchlineHandleComponent* handle);
// The cord component goes: its handles let go of it.
void cordhandles_release(PatcherComponent* c, PatchlineComponent* cord);
// Every handle but the active one goes.
void cordhandles_free(PatcherComponent* c);
// The canvas goes: its queue element too.
void cordhandles_teardown(PatcherComponent* c);
// The handles on the canvas, for the ones who need to find them.
std::vector<PatchlineHandleComponent*> cordhandles_all(PatcherComponent* c);

// ---- the deleter ----
PatchlineDeleterComponent* corddeleter_show(PatcherComponent* c, PatchlineComponent* cord,
                                            juce::Point<int> world);
PatchlineDeleterComponent* corddeleter_current(PatcherComponent* c);
// The deleter goes, and with a cord the cord's object is freed.
void corddeleter_disappear(PatcherComponent* c, PatchlineDeleterComponent* d,
                           PatchlineComponent* cord);
