// find_bar.cpp: the find bar. Every action goes to the master by message;
// with no master the bar does nothing. The flags word belongs to the master,
// which keeps its find options there.

#include "tools/find_bar.h"

#include <algorithm>
#include <cmath>

#include "kiv/dispatch.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"

namespace {

// Builds and lays out a strip with two result labels, a search field and its buttons, and turns
// key presses, edits, clicks and label presses into selector messages for one master object.
// Events arrive through the JUCE listener callbacks and leave through tellMaster, or through
// resultLabelPressed when a screen position goes along. The setters work the other way, bringing
// texts and enabled states in. A new label text also triggers a fresh layout, because positions
// depend on the label widths.
juce::Font bar_font() { return juce::Font("Arial", 14.0f, juce::Font::plain); }

juce::String tr(const char* text) { return juce::String::fromUTF8(str_tr(text)); }

}  // namespace

FindComponentTextEditor::FindComponentTextEditor() : juce::TextEditor(juce::String(), 0)
{
    // The base class's own background and outlines are made transparent so that the rounded shape
    // drawn in paint stays visible.
    setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour(juce::TextEditor::textColourId, juce::Colours::black);
    setColour(juce::TextEditor::highlightColourId, juce::Colour(181, 213, 255));
    setColour(juce::CaretComponent::caretColourId, juce::Colours::black);
    setIndents(8, 3);
    setFont(bar_font());
}

// The shape must be drawn before the base class paints. Its rounding is 0.4 of the shorter side: a
// field 22 high and 250 wide gives min(9, 100) = 9, half of the 18 pixels left after the inset, so
// the ends are full semicircles.
void FindComponentTextEditor::paint(juce::Graphics& g)
{
    float w = (float)getWidth(), h = (float)getHeight();
    float corner = (float)std::min(std::lround(0.4 * h), std::lround(0.4 * w));
    juce::Path p;
    p.addRoundedRectangle(2.0f, 2.0f, w - 4.0f, h - 4.0f, corner);
    g.setColour(juce::Colours::white);
    g.fillPath(p);
    g.setColour(juce::Colours::white.contrasting().withAlpha(0.5f));
    g.strokePath(p, juce::PathStrokeType(1.4f));
    juce::TextEditor::paint(g);
}

// The name only identifies the component. The visible text starts empty and arrives through
// setFindResult1Text or setFindResult2Text.
FindComponentLabel::FindComponentLabel(FindComponent& bar, const juce::String& name,
                                       bool underlined)
    : juce::Label(name), bar_(bar)
{
    juce::Font f = bar_font();
    f.setUnderline(underlined);
    setFont(f);
}

void FindComponentLabel::mouseDown(const juce::MouseEvent&) { bar_.resultLabelPressed(*this); }

FindComponent::FindComponent(bool showSelectAll)
    : result1_(*this, tr("TopResults"), false),
      result2_(*this, tr("SubpatcherResults"), true),
      selectAllShown_(showSelectAll)
{
    selectAll_.setButtonText(tr("Select All"));
    prev_.setButtonText(tr("Prev"));
    next_.setButtonText(tr("Next"));
    done_.setButtonText(tr("Done"));
    for (juce::TextButton* b : {&selectAll_, &prev_, &next_, &done_}) {
        b->setTooltip({});
        b->addListener(this);
    }
    field_.addListener(this);
    addAndMakeVisible(result1_);
    addAndMakeVisible(result2_);
    addAndMakeVisible(field_);
    if (showSelectAll)
        addAndMakeVisible(selectAll_);
    addAndMakeVisible(prev_);
    addAndMakeVisible(next_);
    addAndMakeVisible(done_);
}

FindComponent::~FindComponent()
{
    field_.removeListener(this);
    for (juce::TextButton* b : {&selectAll_, &prev_, &next_, &done_})
        b->removeListener(this);
}

// The method is looked up first, so a master that does not implement a selector is not sent it.
void FindComponent::tellMaster(const char* selector)
{
    if (master_ && zgetfn(master_, gensym(selector)))
        object_method(master_, gensym(selector));
}

// The field and Done stay usable, so the text can still be changed and the bar closed.
void FindComponent::setFindEnablement(bool on)
{
    selectAll_.setEnabled(on);
    next_.setEnabled(on);
    prev_.setEnabled(on);
}

// The layout is redone because the label's width follows its text and the second label starts
// where the first one ends.
void FindComponent::setFindResult1Text(const juce::String& text)
{
    result1_.setText(text, juce::dontSendNotification);
    resized();
}

void FindComponent::setFindResult2Text(const juce::String& text)
{
    result2_.setText(text, juce::dontSendNotification);
    resized();
}

// Passing false suppresses the change callback, so text set from code does not come back to the
// master as findtextchanged.
void FindComponent::setFindText(const juce::String& text)
{
    field_.setText(text, false);
}

void FindComponent::activateFind(bool show)
{
    setVisible(show);
    if (show) {
        field_.selectAll();
        // Focus can be taken only when the bar and its parents are on screen, which setVisible
        // alone does not ensure.
        if (isShowing())
            field_.grabKeyboardFocus();
    }
}

// Only a real change touches the child list. No new layout is needed, since resized sizes and
// places the button even while it is hidden.
void FindComponent::setSelectAllVisible(bool show)
{
    if (show && !selectAllShown_)
        addAndMakeVisible(selectAll_);
    else if (!show && selectAllShown_)
        removeChildComponent(&selectAll_);
    selectAllShown_ = show;
}

// Keeps a third of the room within 100 to 250: 600 gives 200, 299 gives 100, and 752 already gives
// the 250 that wider rooms get. A negative room in a very narrow bar also gives 100.
int FindComponent::fieldWidthFor(int room)
{
    if (room >= 753)
        return 250;
    if (room < 300)
        return 100;
    return room / 3;
}

void FindComponent::resized()
{
    const int W = getWidth(), H = getHeight();
    int buttons = 0;
    // Select All is measured even while hidden, so hiding it never widens
    // the field.
    for (juce::TextButton* b : {&selectAll_, &prev_, &next_, &done_}) {
        b->changeWidthToFitText(H - 6);
        buttons += b->getWidth();
    }
    // The buttons are measured first because the field takes its share of what they leave. With W
    // at 800 and buttons totalling 300, the room is 468 and the field becomes 156 wide.
    field_.setSize(fieldWidthFor(W - 32 - buttons), H - 4);
    for (FindComponentLabel* l : {&result1_, &result2_}) {
        l->setSize(std::max(1, l->getWidth()), H - 4);
        // Relies on the height set just above: at a height of 22, a text 60 wide gives 60 + 22 + 6
        // = 88.
        l->setSize(l->getFont().getStringWidth(l->getText()) + l->getHeight() + 6, l->getHeight());
    }
    // Placement runs leftwards from the right edge with gaps of 4, so the screen order is Select
    // All, Prev, Next, field, Done.
    int x = W - 4 - done_.getWidth();
    done_.setTopLeftPosition(x, 3);
    x -= 4 + field_.getWidth();
    field_.setTopLeftPosition(x, 2);
    x -= 4 + next_.getWidth();
    next_.setTopLeftPosition(x, 3);
    x -= 4 + prev_.getWidth();
    prev_.setTopLeftPosition(x, 3);
    x -= 4 + selectAll_.getWidth();
    selectAll_.setTopLeftPosition(x, 3);
    result1_.setTopLeftPosition(4, 2);
    result2_.setTopLeftPosition(result1_.getWidth() + 4, 2);
}

void FindComponent::paint(juce::Graphics& g)
{
    const float H = (float)getHeight();
    g.setGradientFill(juce::ColourGradient(juce::Colour(213, 220, 231), 0.0f, 0.0f,
                                           juce::Colour(190, 200, 218), 0.0f, H, false));
    g.fillAll();
    g.setColour(juce::Colour(182, 186, 192));
    g.drawHorizontalLine(getHeight() - 1, 0.0f, (float)getWidth());
}

// Escape has the same effect as a click on Done.
void FindComponent::textEditorEscapeKeyPressed(juce::TextEditor&) { tellMaster("finddoneclicked"); }

void FindComponent::textEditorFocusLost(juce::TextEditor&) {}

void FindComponent::textEditorReturnKeyPressed(juce::TextEditor&)
{
    tellMaster("findreturnkeypressed");
}

void FindComponent::textEditorTextChanged(juce::TextEditor&) { tellMaster("findtextchanged"); }

void FindComponent::buttonClicked(juce::Button* b)
{
    if (b == &done_)
        tellMaster("finddoneclicked");
    else if (b == &next_)
        tellMaster("findnextclicked");
    else if (b == &prev_)
        tellMaster("findprevclicked");
    else if (b == &selectAll_)
        tellMaster("findselectallclicked");
}

// The call goes through a function pointer of the exact type because it passes two doubles, so a
// master's methods for these selectors must take them in that form.
void FindComponent::resultLabelPressed(const FindComponentLabel& label)
{
    if (!master_)
        return;
    const char* selector = &label == &result1_ ? "findresults1clicked" : "findresults2clicked";
    auto fn = (void (*)(t_object*, double, double))zgetfn(master_, gensym(selector));
    if (!fn)
        return;
    juce::Point<int> at = label.getScreenPosition() + juce::Point<int>(0, label.getHeight());
    fn(master_, (double)at.x, (double)at.y);
}
