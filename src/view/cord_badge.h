// cord_badge.h: what a cord shows of its watchpoint: a round badge with the
// watchpoint's number (or "x" on a disabled cord), a dot running along it
// while the debugger stops there, and a bubble with the last message seen.
#pragma once

#include "view/bubble_message.h"
#include "view/patcher_component.h"

// How a badge looks, from the cord's state.
struct CordBadgeLook {
    bool drawn = false;
    float alpha = 1;
    juce::String text;
    float fontHeight = 14;
    bool nested = false;       // outer disc in the monitor colour, inner in the break colour
    juce::Colour disc;         // the one disc when not nested
    juce::Colour textColour;
};
// id -1: no number; flags 1 monitor, 2 break.
CordBadgeLook cordbadge_look(long id, long flags, bool disabled, bool hidden, bool unlocked,
                             bool tracing);
extern const juce::Colour kCordMonitorColour, kCordBreakColour, kCordDisabledColour;

class PatchlineBadgeComponent : public ZoomableComponent, public juce::ChangeListener {
public:
    explicit PatchlineBadgeComponent(PatchlineComponent* cord);
    ~PatchlineBadgeComponent() override;
    void paint(juce::Graphics& g, const juce::AffineTransform& t) override;
    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override { updateComponentBounds(); }
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    CordBadgeLook look() const;
    float size = 16;
    float position = 0;

private:
    PatchlineComponent* cord_;
    juce::DropShadowEffect shadow_;
};

class PatchlineMessageAnimation : public ZoomableComponent,
                                  public juce::ChangeListener,
                                  public ViewTimer {
public:
    PatchlineMessageAnimation(PatchlineComponent* cord, PatchlineBadgeComponent* badge);
    ~PatchlineMessageAnimation() override;
    void triggerBreakpointAnimation();
    void triggerContinueAnimation();
    void paint(juce::Graphics& g, const juce::AffineTransform& t) override;
    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    float startPosition = 0, endPosition = 0, currentPosition = 0;
    bool breakpointMode = false;
    bool restartPending = false;

private:
    double pathLength();
    float stopPoint();
    PatchlineComponent* cord_;
    juce::Component::SafePointer<PatchlineBadgeComponent> badge_;
    int holdTime_ = 500, frameInterval_ = 20, travelTime_ = 250;
    double startTime_ = 0;
};

class WatchpointDisplayComponent : public MyBubbleMessageComponent {
public:
    explicit WatchpointDisplayComponent(PatchlineComponent* cord);
    void show(juce::Component* badge);

private:
    PatchlineComponent* cord_;
};

// The cord component's badge, animation and display. The canvas calls these
// on the cord notifications; the cord component's destructor calls
// cordbadge_release so that none of them outlives it.
void cordbadge_update(PatchlineComponent* cord);
void cordbadge_updatepulsation(PatchlineComponent* cord);
void cordbadge_gotmessage(PatchlineComponent* cord);
void cordbadge_release(PatchlineComponent* cord);
PatchlineBadgeComponent* cordbadge_badge(PatchlineComponent* cord);
PatchlineMessageAnimation* cordbadge_animation(PatchlineComponent* cord);
WatchpointDisplayComponent* cordbadge_display(PatchlineComponent* cord);
