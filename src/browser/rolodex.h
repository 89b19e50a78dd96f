// rolodex.h: the alphabet tab strip, a narrow column of the tabs "*", "A" to
// "Z" and "-" for jumping through an alphabetical list; the tab last chosen
// is its "selectedtab" attribute.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/base.h"

extern "C" void rolodex_initclass(void);

struct t_rolodex;

class RolodexComponent : public juce::Component {
public:
    explicit RolodexComponent(t_rolodex* box);
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // Selects tab n as a click on it would.
    void selectTab(long n);
    long getSelectedTab() const { return selected; }
    float getTabHeight() const { return tabheight; }

private:
    void selectAt(float y);

    t_rolodex* box;
    juce::String tabs{"*ABCDEFGHIJKLMNOPQRSTUVWXYZ-"};
    juce::Font font;
    float tabheight = 0;
    long selected = 0;
    bool hover = false;
};

// The strip of a box, or null while it has none.
RolodexComponent* rolodex_getcomponent(t_object* box);
