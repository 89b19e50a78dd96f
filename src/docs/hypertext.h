// hypertext.h: formatted text made of runs with their own font and colour,
// some of them links, laid out in lines within a width; and the frame that
// holds it and turns link clicks into a message to its owner.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "kiv/base.h"

// The tokens of appended runs (words, runs of blanks, line breaks), each
// keeping its font and colour, laid out in lines. Our own, over
// GlyphArrangement: the toolkit's text layouts give no token count, no
// colour per token of a default-coloured text and no hit test by token.
class HypertextLayout {
public:
    void append(const juce::String& text, const juce::Font& font, juce::Colour colour);
    int getNumTokens() const { return (int)tokens_.size(); }
    void clear();
    void layout(float width, juce::Justification justification);
    float getHeight() const { return height_; }
    // Tokens with a transparent black colour draw in the given colour.
    void draw(juce::Graphics& g, float x, float y, juce::Colour plain) const;
    // The first token whose box, edges included, holds the point, or -1.
    int hitTest(float x, float y) const;

    // What tests and callers read back of one token.
    const juce::String& getTokenText(int index) const { return tokens_[(size_t)index].text; }
    const juce::Font& getTokenFont(int index) const { return tokens_[(size_t)index].font; }
    juce::Colour getTokenColour(int index) const { return tokens_[(size_t)index].colour; }
    juce::Rectangle<float> getTokenBounds(int index) const { return tokens_[(size_t)index].box; }

private:
    enum class Kind { word, blank, lineBreak };
    struct Token {
        juce::String text;
        juce::Font font;
        juce::Colour colour;
        Kind kind;
        float width;
        float ascent;
        float descent;
        juce::Rectangle<float> box;
    };
    void addToken(const juce::String& text, Kind kind, const juce::Font& font,
                  juce::Colour colour, float ascent, float descent);
    std::vector<Token> tokens_;
    float height_ = 0.0f;
};

class HypertextComponent : public juce::Component, public juce::SettableTooltipClient {
public:
    struct Link {
        virtual ~Link() = default;
        juce::String href;
        juce::String title;
        int firstToken = 0;
        int lastToken = 0;
    };
    struct Listener {
        virtual ~Listener() = default;
        virtual void linkClicked(HypertextComponent* component, const juce::String& href) = 0;
        virtual void mouseOverLink(HypertextComponent*, const juce::String&) {}
    };

    explicit HypertextComponent(bool autoHeight);
    ~HypertextComponent() override;

    void clear();
    void appendText(const juce::String& text, const juce::Font& font, juce::Colour colour);
    void appendLink(const juce::String& text, const juce::String& href,
                    const juce::String& title, const juce::Font& font, juce::Colour colour);
    void setBorder(int x, int y);
    void setJustification(juce::Justification justification);
    void setDefaultTextColour(juce::Colour colour) { defaultTextColour_ = colour; }
    void addLinkListener(Listener* listener);
    void removeLinkListener(Listener* listener);

    // While held, appends only collect their tokens and the whole text is
    // laid out once when it is released: a parse of many runs would
    // otherwise lay the text out again after each one.
    void holdLayout(bool hold);

    const HypertextLayout& getTextLayout() const { return text_; }
    int getNumLinks() const { return links_.size(); }
    const Link* getLink(int index) const { return links_[index]; }
    // The link under a point of the component, or null.
    const Link* getLinkAt(juce::Point<float> position) const;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent&) override {}
    void mouseExit(const juce::MouseEvent&) override {}
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent&) override {}
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::String spaced(const juce::String& text, const juce::Font& font, juce::Colour colour);
    void relayout();

    juce::OwnedArray<Link> links_;
    juce::Array<Listener*> listeners_;
    HypertextLayout text_;
    juce::Colour defaultTextColour_ = juce::Colours::black;
    juce::Justification justification_ =
        juce::Justification::left | juce::Justification::verticallyCentred;
    const Link* pressedLink_ = nullptr;
    bool autoHeight_;
    int borderX_ = 0;
    int borderY_ = 0;
    juce::juce_wchar lastCharacter_ = 0;
    bool layoutHeld_ = false;
    bool inLayout_ = false;
};

class MarkupComponent : public juce::Component, public HypertextComponent::Listener {
public:
    MarkupComponent(t_object* owner, bool scroll);
    ~MarkupComponent() override;

    HypertextComponent* getLayout() { return &hypertext_; }
    juce::Viewport* getViewport() { return viewport_.get(); }
    void setBackgroundColor(juce::Colour colour) { background_ = colour; }
    juce::Colour getBackgroundColor() const { return background_; }
    void setBorderSize(int n);
    void resetViewPosition();
    void linkClicked(HypertextComponent* component, const juce::String& href) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    t_object* owner_;
    HypertextComponent hypertext_;
    int borderSize_ = 2;
    std::unique_ptr<juce::Viewport> viewport_;
    juce::Colour background_ = juce::Colour(0x00000000);
};
