// side_drawer.h: the drawer at the right of a patcher window and the divider
// the user drags to change its width.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "kiv/kernel.h"

// Shows a panel beside the patcher, with a row of tabs on top and one exchangeable content
// component below. The divider resizes its target directly, and the drawer's resized then stores
// the width in the controller and has the parent lay itself out again. A tab click goes to the
// controller as the tab's name; the content arrives separately through setContentComponent.
class PatcherFrameComponent;

class DividerComponent : public juce::Component {
public:
    explicit DividerComponent(juce::Component* target);
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;

private:
    // The target's bounds when the mouse went down.
    juce::Rectangle<int> atPress_;
    juce::Component* target_;
};

class DrawerBarComponent : public juce::Component, public juce::Button::Listener {
public:
    explicit DrawerBarComponent(t_object* controller);
    void updateButtonState(t_symbol* name);
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* b) override;
    const std::vector<std::unique_ptr<juce::TextButton>>& getButtons() const { return buttons_; }

private:
    t_object* controller_;
    std::vector<std::unique_ptr<juce::TextButton>> buttons_;
};

class DrawerComponent : public juce::Component {
public:
    explicit DrawerComponent(PatcherFrameComponent* frame);
    ~DrawerComponent() override;
    void setContentComponent(juce::Component* c);
    juce::Component* getContentComponent() const { return content_.getComponent(); }
    DrawerBarComponent* getBar() const { return bar_.get(); }
    void resized() override;

private:
    std::unique_ptr<DrawerBarComponent> bar_;
    // Not owned; turns null by itself when the content is deleted elsewhere.
    juce::Component::SafePointer<juce::Component> content_;
    t_object* controller_;
};
