// hypertext.cpp: the hypertext component's token layout, run spacing, link
// bookkeeping and mouse handling, and the mark-up frame around it.

#include "docs/hypertext.h"

#include <algorithm>

#include "kiv/objects.h"
#include "kiv/symbols.h"

namespace {

// Turns appended runs into word, blank and line-break tokens, gives each a box on a line, and
// draws and hit-tests those boxes. The component puts blanks between runs where needed, keeps a
// link as a range of token indexes and lays the text out after a change unless the layout is held.
// A mouse position leads to a token and from there to its link. A press and a release on one link
// tell the listeners, and the frame, being one, passes the click to its owner. Tokens are appended
// or cleared together, which keeps the links' indexes valid.
bool is_blank_char(juce::juce_wchar c) { return juce::CharacterFunctions::isWhitespace(c); }

// Punctuation that attaches to the word before it.
bool is_attaching(juce::juce_wchar c)
{
    return c != 0 && juce::String(":;\"'.,)!?/><&=").containsChar(c);
}

}  // namespace

// ---- token layout ----

void HypertextLayout::addToken(const juce::String& text, Kind kind, const juce::Font& font,
                               juce::Colour colour, float ascent, float descent)
{
    // A break is text too, but measuring its characters could give it a width, so it gets none.
    float width = kind == Kind::lineBreak ? 0.0f : font.getStringWidthFloat(text);
    tokens_.push_back({text, font, colour, kind, width, ascent, descent, {}});
}

// Does not join the run to the token before it: a word given in two runs becomes two tokens, and a
// line may wrap between them. "one  two" gives a word, one blank of two spaces and a word.
void HypertextLayout::append(const juce::String& text, const juce::Font& font,
                             juce::Colour colour)
{
    // One run, one font: its metrics are asked once.
    const float ascent = font.getAscent(), descent = font.getDescent();
    auto p = text.getCharPointer();
    while (!p.isEmpty()) {
        juce::juce_wchar c = *p;
        if (c == '\r' || c == '\n') {
            auto start = p;
            ++p;
            // "\r\n" is one break, not two. At the end of the text *p reads the terminator, so
            // looking ahead is in bounds.
            if (c == '\r' && *p == '\n')
                ++p;
            addToken(juce::String(start, p), Kind::lineBreak, font, colour, ascent, descent);
        } else if (is_blank_char(c)) {
            auto start = p;
            // Line ends count as whitespace as well; without the two tests a blank would swallow
            // the break after it.
            while (!p.isEmpty() && is_blank_char(*p) && *p != '\r' && *p != '\n')
                ++p;
            addToken(juce::String(start, p), Kind::blank, font, colour, ascent, descent);
        } else {
            auto start = p;
            while (!p.isEmpty() && !is_blank_char(*p))
                ++p;
            addToken(juce::String(start, p), Kind::word, font, colour, ascent, descent);
        }
    }
}

void HypertextLayout::clear()
{
    tokens_.clear();
    height_ = 0.0f;
}

// Places each line in two passes. The first finds which tokens fit, their x positions and the
// line's ascent and descent; the second sets y, height and the shift, which are known once the
// line is complete.
void HypertextLayout::layout(float width, juce::Justification justification)
{
    float y = 0.0f;
    size_t i = 0;
    while (i < tokens_.size()) {
        // One line: words and blanks until a break or until the next word
        // would pass the width (a word wider than the line stands alone).
        size_t first = i;
        float x = 0.0f;
        float inked = 0.0f;  // the line's width without its trailing blanks
        float ascent = 0.0f, descent = 0.0f;
        size_t end = i;
        bool broke = false;
        for (; end < tokens_.size(); ++end) {
            Token& t = tokens_[end];
            if (t.kind == Kind::lineBreak) {
                broke = true;
                break;
            }
            // In a width of 100, a word of 60, a blank of 5 and a word of 50 wrap before the
            // second word, as 65 + 50 passes 100. While nothing is inked a word is taken whatever
            // its width, so each line uses up at least one token.
            if (t.kind == Kind::word && x + t.width > width && inked > 0.0f)
                break;
            // Blanks that open a wrapped line take no room.
            float w = (t.kind == Kind::blank && inked == 0.0f && end == first && first > 0
                       && tokens_[first - 1].kind != Kind::lineBreak)
                          ? 0.0f
                          : t.width;
            t.box = {x, 0.0f, w, 0.0f};
            x += w;
            // Blanks move x but not inked, so those at the line's end do not count when it is
            // aligned.
            if (t.kind == Kind::word)
                inked = x;
            // The largest font on the line sets its height.
            ascent = std::max(ascent, t.ascent);
            descent = std::max(descent, t.descent);
        }
        if (end == first && !broke) {
            // Nothing fits, not even one word: place it anyway.
            Token& t = tokens_[end];
            t.box = {0.0f, 0.0f, t.width, 0.0f};
            ascent = t.ascent;
            descent = t.descent;
            inked = t.width;
            ++end;
        }
        // A line holding just a break takes the height of the break's font, so empty lines keep
        // their space.
        if (broke && ascent == 0.0f) {
            ascent = tokens_[end].ascent;
            descent = tokens_[end].descent;
        }
        float shift = 0.0f;
        // With 60 inked in a width of 100, right alignment shifts by 40 and centring by 20. Other
        // flags, the vertical ones included, have no effect here.
        if (justification.testFlags(juce::Justification::right))
            shift = width - inked;
        else if (justification.testFlags(juce::Justification::horizontallyCentred))
            shift = (width - inked) / 2.0f;
        float lineHeight = ascent + descent;
        for (size_t k = first; k < end; ++k) {
            Token& t = tokens_[k];
            t.box = {t.box.getX() + shift, y, t.box.getWidth(), lineHeight};
        }
        if (broke) {
            // The break sits where the ink ends and is consumed with its line, so the next line
            // starts after it.
            tokens_[end].box = {inked + shift, y, 0.0f, lineHeight};
            ++end;
        }
        y += lineHeight;
        i = end;
    }
    height_ = y;
}

void HypertextLayout::draw(juce::Graphics& g, float x, float y, juce::Colour plain) const
{
    for (const Token& t : tokens_) {
        if (t.kind == Kind::lineBreak || t.box.getWidth() <= 0.0f)
            continue;
        if (t.kind == Kind::blank && !t.font.isUnderlined())
            continue;
        float baseline = y + t.box.getY() + t.box.getHeight() - t.descent;
        g.setColour(t.colour == juce::Colour(0x00000000) ? plain : t.colour);
        if (t.kind == Kind::word) {
            juce::GlyphArrangement glyphs;
            // The underlined style is taken off because the line is drawn separately below;
            // otherwise there would be two.
            glyphs.addLineOfText(t.font.withStyle(t.font.getStyleFlags()
                                                  & ~juce::Font::underlined),
                                 t.text, x + t.box.getX(), baseline);
            glyphs.draw(g);
        }
        // Underlines, a link's blank included, are whole pixels below the
        // baseline, so a link shows its colour unblended.
        if (t.font.isUnderlined()) {
            // A descent of 6 gives 1.8, so 2 pixels; a descent of 2 gives 0.6, so 1, the least
            // used.
            float thickness = std::max(1.0f, std::round(t.descent * 0.3f));
            g.fillRect(juce::Rectangle<float>(x + t.box.getX(), std::round(baseline + 1.0f),
                                              t.box.getWidth(), thickness)
                           .getSmallestIntegerContainer());
        }
    }
}

// Neighbouring boxes share an edge, which goes to the earlier token: with boxes from 0 to 60 and
// from 60 to 65, x = 60 finds the first.
int HypertextLayout::hitTest(float x, float y) const
{
    for (size_t i = 0; i < tokens_.size(); ++i) {
        const auto& b = tokens_[i].box;
        if (x >= b.getX() && x <= b.getRight() && y >= b.getY() && y <= b.getBottom()
            && tokens_[i].kind != Kind::lineBreak)
            return (int)i;
    }
    return -1;
}

// ---- hypertext component ----

HypertextComponent::HypertextComponent(bool autoHeight)
    : juce::Component("hypertext"), autoHeight_(autoHeight)
{
}

HypertextComponent::~HypertextComponent() = default;

void HypertextComponent::clear()
{
    text_.clear();
    links_.clear();
    // The links are owned by the array and have just been deleted, so a press still under way must
    // not refer to one.
    pressedLink_ = nullptr;
    // Zero marks the start of a text, where spaced() adds no blank.
    lastCharacter_ = 0;
}

// Decides from the last character shown how a run joins the text. After "one", "two" gets a blank
// put before it, " two" keeps its own, and " ," loses its space and becomes "one,". At the start
// or after a blank, the run's leading spaces go.
juce::String HypertextComponent::spaced(const juce::String& text, const juce::Font& font,
                                        juce::Colour colour)
{
    // Spaces alone are trimmed, so a line break that opens the run stays.
    juce::String trimmed = text.trimCharactersAtStart(" ");
    juce::String result;
    if (lastCharacter_ == 0 || is_blank_char(lastCharacter_)) {
        result = trimmed;
    } else if (trimmed.isNotEmpty() && is_attaching(trimmed[0])) {
        result = trimmed;
    } else {
        result = text;
        juce::juce_wchar first = text.isEmpty() ? 'x' : text[0];
        if (!is_blank_char(first) && !is_attaching(first))
            text_.append(" ", font, colour);
    }
    if (result.isNotEmpty())
        lastCharacter_ = result.getLastCharacter();
    return result;
}

void HypertextComponent::appendText(const juce::String& text, const juce::Font& font,
                                    juce::Colour colour)
{
    text_.append(spaced(text, font, colour), font, colour);
    relayout();
}

void HypertextComponent::appendLink(const juce::String& text, const juce::String& href,
                                    const juce::String& title, const juce::Font& font,
                                    juce::Colour colour)
{
    // Counted before the spacing, so the blank put before the link is part of it.
    int first = text_.getNumTokens();
    // Trailing spaces are trimmed so that the underline ends with the link's last word; spaced()
    // sees to the gap when the next run comes.
    text_.append(spaced(text.trimCharactersAtEnd(" "), font, colour), font, colour);
    auto* link = new Link();
    link->href = href;
    link->title = title;
    link->firstToken = first;
    // With 5 tokens present and the last a word, "two words" adds a blank, a word, a blank and a
    // word: the range is 5 to 8. If nothing was added, the last lies below the first and no token
    // matches.
    link->lastToken = text_.getNumTokens() - 1;
    links_.add(link);
    relayout();
}

void HypertextComponent::setBorder(int x, int y)
{
    borderX_ = x;
    borderY_ = y;
    relayout();
}

void HypertextComponent::setJustification(juce::Justification justification)
{
    if (justification == justification_)
        return;
    justification_ = justification;
    relayout();
}

void HypertextComponent::addLinkListener(Listener* listener)
{
    // A null listener is ignored, and one added twice is still called once per click.
    if (listener)
        listeners_.addIfNotAlreadyThere(listener);
}

void HypertextComponent::removeLinkListener(Listener* listener)
{
    listeners_.removeAllInstancesOf(listener);
}

void HypertextComponent::holdLayout(bool hold)
{
    // Holds do not count up: one release ends them all, and it lays out even if nothing was
    // appended.
    layoutHeld_ = hold;
    if (!hold)
        relayout();
}

void HypertextComponent::relayout()
{
    // setSize() below calls resized(), which comes back here; inLayout_ ends that second call.
    if (layoutHeld_ || inLayout_)
        return;
    inLayout_ = true;
    text_.layout((float)(getWidth() - 2 * borderX_), justification_);
    // The height is rounded up so the last line is not cut: text 40.2 high with a border of 2
    // gives 41 + 4 = 45.
    if (autoHeight_)
        setSize(getWidth(), (int)std::ceil(text_.getHeight()) + 2 * borderY_);
    inLayout_ = false;
    repaint();
}

const HypertextComponent::Link* HypertextComponent::getLinkAt(juce::Point<float> position) const
{
    // Token boxes start at the text's own origin, so the border comes off first.
    int token = text_.hitTest(position.x - (float)borderX_, position.y - (float)borderY_);
    if (token < 0)
        return nullptr;
    for (const Link* link : links_)
        if (link->firstToken <= token && token <= link->lastToken)
            return link;
    return nullptr;
}

void HypertextComponent::mouseMove(const juce::MouseEvent& e)
{
    // One component covers all links, so cursor and tooltip are set anew on each move.
    if (const Link* link = getLinkAt(e.position)) {
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
        setTooltip(link->title);
    } else {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        setTooltip({});
    }
}

void HypertextComponent::mouseDown(const juce::MouseEvent& e)
{
    if (const Link* link = getLinkAt(e.position)) {
        pressedLink_ = link;
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
    }
    setTooltip({});
}

void HypertextComponent::mouseUp(const juce::MouseEvent& e)
{
    const Link* link = getLinkAt(e.position);
    // A release elsewhere, or on another link than the one pressed, is no click.
    if (link && link == pressedLink_) {
        pressedLink_ = nullptr;
        // A listener may clear or delete us: keep the href, and stop once gone.
        const juce::String href = link->href;
        juce::Component::BailOutChecker checker(this);
        // Listeners may add or remove others while called, so the loop runs over a copy, and the
        // test against the live list skips one removed meanwhile.
        const auto listeners = listeners_;
        for (Listener* l : listeners) {
            if (checker.shouldBailOut())
                return;
            if (listeners_.contains(l))
                l->linkClicked(this, href);
        }
        return;
    }
    pressedLink_ = nullptr;
}

void HypertextComponent::paint(juce::Graphics& g)
{
    text_.draw(g, (float)borderX_, (float)borderY_, defaultTextColour_);
}

void HypertextComponent::resized() { relayout(); }

// ---- mark-up frame ----

MarkupComponent::MarkupComponent(t_object* owner, bool scroll) : owner_(owner), hypertext_(scroll)
{
    // With scrolling, the text grows to its full height inside the viewport; without it, the text
    // takes the frame's size.
    if (scroll) {
        viewport_ = std::make_unique<juce::Viewport>();
        viewport_->setWantsKeyboardFocus(false);
        // The false leaves ownership with this frame: the text is a member and must not be deleted
        // by the viewport.
        viewport_->setViewedComponent(&hypertext_, false);
        addAndMakeVisible(viewport_.get());
    } else {
        addAndMakeVisible(hypertext_);
    }
    hypertext_.setVisible(true);
    hypertext_.addLinkListener(this);
}

MarkupComponent::~MarkupComponent()
{
    // The text leaves the viewport before either is destroyed, so the viewport keeps no pointer to
    // it.
    hypertext_.removeLinkListener(this);
    if (viewport_)
        viewport_->setViewedComponent(nullptr, false);
    viewport_.reset();
}

void MarkupComponent::setBorderSize(int n)
{
    borderSize_ = n;
    hypertext_.setBorder(n, n);
    resized();
    repaint();
}

void MarkupComponent::resetViewPosition()
{
    if (viewport_)
        viewport_->setViewPosition(0, 0);
}

void MarkupComponent::linkClicked(HypertextComponent*, const juce::String& href)
{
    // The owner gets a pointer into the href's own bytes, good for the length of this call; to
    // keep the text it must copy it.
    if (owner_)
        object_method(owner_, gensym("action"), (void*)href.toRawUTF8());
}

void MarkupComponent::paint(juce::Graphics& g) { g.fillAll(background_); }

void MarkupComponent::resized()
{
    if (viewport_)
        viewport_->setBounds(0, 0, getWidth(), getHeight());
    // When the text sets its own height, the resize this causes replaces the height given here and
    // keeps the width.
    hypertext_.setBounds(0, 0, getWidth(), getHeight());
}
