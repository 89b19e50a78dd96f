// animation_sequence.cpp: steps played strictly one after another; a step
// starts when the animator reports the previous step's component stopped.

#include "view/animation_sequence.h"

#include "view/view_animator.h"

// Plays its stored steps one at a time on the shared animator. startAnimating begins with the
// first step; each change message from the animator arrives in changeListenerCallback, which
// starts the next step once the current component is at rest, and after the last step the sequence
// sends its own change message. It listens to the animator from construction to destruction, so
// the animator must outlive it.
ComponentAnimationSequence::ComponentAnimationSequence() : animator_(ViewAnimator::shared())
{
    animator_.addChangeListener(this);
}

ComponentAnimationSequence::~ComponentAnimationSequence()
{
    animator_.removeChangeListener(this);
}

void ComponentAnimationSequence::addAnimationStep(juce::Component* component,
                                                  const juce::Rectangle<int>& finalBounds,
                                                  float finalAlpha, int milliseconds,
                                                  bool useProxyComponent, double startSpeed,
                                                  double endSpeed)
{
    steps_.push_back(std::make_unique<ComponentAnimationData>(
        ComponentAnimationData{component, finalBounds, finalAlpha, milliseconds,
                               useProxyComponent, startSpeed, endSpeed}));
}

void ComponentAnimationSequence::startAnimating()
{
    if (steps_.empty())
        return;
    animating_ = true;
    // Going back to the first step is what makes a replay possible, as finished steps are not
    // removed.
    next_ = 0;
    startNextStep();
}

void ComponentAnimationSequence::clear()
{
    // The flag drops before the message, so a listener that asks isAnimating gets false. The
    // animator is not told to stop: a component already moving carries on.
    if (animating_) {
        animating_ = false;
        sendSynchronousChangeMessage();
    }
    current_ = nullptr;
    steps_.clear();
}

juce::Rectangle<int> ComponentAnimationSequence::getComponentDestination(juce::Component*) const
{
    return steps_.empty() ? juce::Rectangle<int>() : steps_.back()->finalBounds;
}

void ComponentAnimationSequence::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // The message does not say which component changed, so the current one is checked before
    // moving on.
    if (animating_ && (!current_ || !animator_.isAnimating(current_)))
        startNextStep();
}

void ComponentAnimationSequence::startNextStep()
{
    if (!animating_) {
        current_ = nullptr;
        return;
    }
    if (next_ < steps_.size()) {
        // next_ is raised before the animator is called, so a callback arriving during that call
        // finds the following step.
        ComponentAnimationData& s = *steps_[next_++];
        current_ = s.component;
        animator_.animateComponent(s.component, s.finalBounds, s.finalAlpha, s.milliseconds,
                                   s.useProxyComponent, s.startSpeed, s.endSpeed);
        return;
    }
    animating_ = false;
    // The frame learns here that its transition ended; synchronously, so
    // the end lands on the same clock tick as the last step.
    sendSynchronousChangeMessage();
    current_ = nullptr;
}
