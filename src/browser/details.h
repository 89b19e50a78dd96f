// details.h: the details box, a short description of one object class (its
// name, digest and description) with up to three link buttons that report
// an action word, or defaults of its own while no class is shown.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "kiv/base.h"

extern "C" void details_initclass(void);

struct t_details;

class DetailsComponent : public juce::Component, public juce::Button::Listener {
public:
    explicit DetailsComponent(t_details* box);
    ~DetailsComponent() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    void show(t_symbol* name, t_symbol* role);

    t_details* box;
    t_symbol* name;
    t_symbol* role;
    std::unique_ptr<juce::HyperlinkButton> buttons[3];
    t_symbol* actions[3];
    std::unique_ptr<juce::AttributedString> title;
    juce::TextLayout titlelayout;
    juce::String description;
    juce::Font buttonfont;
    bool defaultsshown = false;
};

// The component of the box's latest view, or null.
DetailsComponent* details_getcomponent(t_object* box);
