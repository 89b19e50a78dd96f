// window_bars.h: the two message bars of a patcher window: the message bar
// at the top (the patcher's first obtrusive error) and the status bar at the
// bottom (the clue text).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "kiv/kernel.h"

// Declares two independent components that a window places itself. The message bar sets its own
// height, zero when hidden and kShownHeight when shown, so the surrounding layout has to follow
// it; clicks come back through the listener interface. The status bar makes its clue relay in its
// constructor and frees it in its destructor, and knows it only as an incomplete type behind two C
// functions.
class MessageBarComponent;

// The bar keeps plain pointers to its listeners and calls them directly from its mouse and button
// handlers. A listener must therefore call removeListener before it is destroyed.
class MessageBarComponentListener {
public:
    virtual void messageBarClicked(MessageBarComponent* bar) = 0;
    virtual void messageBarClearButtonClicked(MessageBarComponent* bar) = 0;
    // The button belongs to the bar and is deleted when the link is replaced or removed, so don't
    // keep the pointer after the call.
    virtual void messageBarLinkButtonClicked(MessageBarComponent* bar,
                                             juce::HyperlinkButton* button) = 0;
    virtual ~MessageBarComponentListener() = default;
};

class CheckBoxToggleButton : public juce::ToggleButton {
public:
    explicit CheckBoxToggleButton(const juce::String& label) : juce::ToggleButton(label) {}
    void paintButton(juce::Graphics& g, bool over, bool down) override;
    // Sets the size of the drawn box as well as the label. The message bar gives it its own font,
    // which it also uses to work out the button's width.
    juce::Font font;
};

class MessageBarComponent : public juce::Component,
                            public juce::TooltipClient,
                            public juce::Button::Listener {
public:
    MessageBarComponent();
    ~MessageBarComponent() override;

    void setMessage(const juce::String& title, const juce::String& message,
                    const juce::String& linkText, const juce::String& hyperlink,
                    t_symbol* dontShowAgain, const juce::String& checkBoxLabel);
    void addListener(MessageBarComponentListener* l);
    void removeListener(MessageBarComponentListener* l);
    void setDontShowAgain(t_symbol* id, const juce::String& label);
    void addHyperLink(const juce::String& linkText, const juce::String& hyperlink);
    void removeHyperLink();
    int hyperLinkWidth() const;
    juce::Rectangle<int> makeClearButtonRect() const;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    juce::String getTooltip() override { return {}; }
    void buttonClicked(juce::Button* b) override;

    const juce::String& getTitle() const { return title_; }
    const juce::String& getMessage() const { return message_; }
    juce::HyperlinkButton* getLinkButton() const { return link_.get(); }
    CheckBoxToggleButton* getCheckBox() const { return checkbox_.get(); }
    bool isPressedOverClear() const { return pressed_ && over_; }

    static constexpr int kShownHeight = 26;

private:
    juce::Font underlined() const;

    std::vector<MessageBarComponentListener*> listeners_;
    juce::String title_, message_;
    juce::Font font_;
    int shownHeight_ = kShownHeight;
    // True from a press on the clear area until the release; over_ tells whether the pointer is
    // still there. The click counts only if both hold at the release.
    bool pressed_ = false;
    bool over_ = false;
    // Made and dropped together with link_; both are null when the message has no link.
    std::unique_ptr<juce::URL> url_;
    std::unique_ptr<juce::HyperlinkButton> link_;
    std::unique_ptr<CheckBoxToggleButton> checkbox_;
    // The preference key that the check box writes; null exactly when there is no check box.
    t_symbol* dontShowAgain_ = nullptr;
};

struct t_jcluelistener;

class StatusBarComponent : public juce::Component, public juce::TooltipClient {
public:
    StatusBarComponent();
    ~StatusBarComponent() override;
    void setMessage(const juce::String& text);
    const juce::String& getText() const { return text_; }
    void paint(juce::Graphics& g) override;
    void resized() override;
    // Gives the full text, also where paint has cut it with an ellipsis.
    juce::String getTooltip() override { return text_; }

    static constexpr int kHeight = 20;

private:
    juce::Font font_;
    juce::String text_;
    int leftMargin_ = 6;
    // Taken off the height once in total, not once for each edge, unlike leftMargin_, which is
    // kept free on both sides.
    int verticalMargin_ = 6;
    // Stays null when the relay could not be allocated; the bar then works without clue text.
    t_jcluelistener* clue_ = nullptr;
};

// The active state of the nearest top-level window above the component.
bool windowbars_isactive(const juce::Component* c);
// The interface font, from the preferences when they exist.
juce::String windowbars_fontname();

extern "C" {
t_jcluelistener* jcluelistener_new(StatusBarComponent* bar);
void jcluelistener_free(t_jcluelistener* x);
}
