// view_animator.h: moves and fades components on the view clock.
//
// Does what juce::ComponentAnimator does (the same arguments and easing),
// but counts time on the view clock, so tests can step an animation to any
// point. Change messages go out on the clock too: at the first tick after an
// animation started, ended or was cancelled, synchronously to the listeners.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "view/view_clock.h"

class ViewAnimator : public juce::ChangeBroadcaster, private ViewTimer {
public:
    ViewAnimator();
    ~ViewAnimator() override;

    // The animator the view's frame and sequences share.
    static ViewAnimator& shared();

    void animateComponent(juce::Component* component, const juce::Rectangle<int>& finalBounds,
                          float finalAlpha, int milliseconds, bool useProxyComponent,
                          double startSpeed, double endSpeed);
    // Hides the component at once and fades a snapshot of it out in its place.
    void fadeOut(juce::Component* component, int milliseconds);
    void fadeIn(juce::Component* component, int milliseconds);
    void cancelAnimation(juce::Component* component, bool moveToFinalPosition);
    void cancelAllAnimations(bool moveToFinalPositions);

    bool isAnimating(juce::Component* component) const;
    bool isAnimating() const { return !tasks_.empty(); }
    juce::Rectangle<int> getComponentDestination(juce::Component* component) const;

    // Animation ticks come this often (the toolkit's animator runs at 50 Hz).
    static constexpr int kTickMs = 20;

private:
    struct Task;
    void timerCallback() override;
    Task* find(juce::Component* c) const;
    void changed();

    std::vector<std::unique_ptr<Task>> tasks_;
    double lastTime_ = 0;
    bool changePending_ = false;
    bool ticking_ = false;
};
