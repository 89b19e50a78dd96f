// animation_sequence.h: component animations played one after another on
// the view's shared animator, for the frame's resizing transitions.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class ViewAnimator;

struct ComponentAnimationData {
    juce::Component* component;  // not owned
    juce::Rectangle<int> finalBounds;
    float finalAlpha;
    int milliseconds;
    bool useProxyComponent;
    double startSpeed;
    double endSpeed;
};

// Sends one change message when the last step has finished (or when a
// playing sequence is cleared); steps stay in the list for a replay.
class ComponentAnimationSequence : public juce::ChangeBroadcaster, public juce::ChangeListener {
public:
    ComponentAnimationSequence();
    ~ComponentAnimationSequence() override;

    void addAnimationStep(juce::Component* component, const juce::Rectangle<int>& finalBounds,
                          float finalAlpha, int milliseconds, bool useProxyComponent,
                          double startSpeed, double endSpeed);
    void startAnimating();
    void clear();
    bool isAnimating() const { return animating_; }
    // The target of the last step added: callers ask about the component
    // whose steps came last.
    juce::Rectangle<int> getComponentDestination(juce::Component* component) const;

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

private:
    void startNextStep();

    std::vector<std::unique_ptr<ComponentAnimationData>> steps_;
    juce::Component* current_ = nullptr;
    bool animating_ = false;
    size_t next_ = 0;
    ViewAnimator& animator_;
};
