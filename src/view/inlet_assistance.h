// inlet_assistance.h: what an inlet or outlet is for, shown while the
// pointer rests on it in an unlocked view: a bubble with the object's
// assistance text and a ring on the pin, and a hint on connecting in the
// clue window.
#pragma once

#include "view/bubble_message.h"
#include "view/patcher_component.h"

// A child of the canvas so that it goes with it; it draws the ring on the
// pin and takes no clicks. The bubble is a window of its own on the
// desktop, kept off the pointer: the toolkit drops a click on a window
// that another window covers, even one that lets clicks through.
class AssistanceComponent : public juce::Component {
public:
    explicit AssistanceComponent(PatcherComponent* canvas);
    ~AssistanceComponent() override;
    void show();
    void paint(juce::Graphics& g) override;
    MyBubbleMessageComponent* getBubble() const { return bubble_.getComponent(); }
    int fadeInTime = 200;
    int fadeOutTime = 250;
    juce::Colour ringColour;
    float ringWidth = 3;

private:
    PatcherComponent* canvas_;
    juce::Component::SafePointer<MyBubbleMessageComponent> bubble_;
};

// Test only: 1 or 0 shows assistance in bubbles or in the clue window
// whatever the preference says; -1 follows the preference again. No
// message, attribute, preference or export reaches it.
void assistance_test_bubbles(long on);

class AssistancePatcherComponentListener : public PatcherComponentListener {
public:
    ~AssistancePatcherComponentListener() override;
    void mouseEnterOutletArea(PatcherComponent* c) override;
    void mouseEnterInletArea(PatcherComponent* c) override;
    void mouseExitOutletArea(PatcherComponent*) override { leave(); }
    void mouseExitInletArea(PatcherComponent*) override { leave(); }
    void mouseConnectBegin(PatcherComponent*) override;
    void mouseConnectEnd(PatcherComponent*) override;
    void freeingPatcherComponent(PatcherComponent*) override { delete this; }
    void makeAssistanceComponent(PatcherComponent* c);
    AssistanceComponent* getAssistance() const { return assistance_.getComponent(); }
    bool connecting = false;

private:
    void leave();
    void hint(const char* idle, const char* held, const char* free);
    juce::Component::SafePointer<AssistanceComponent> assistance_;
};
