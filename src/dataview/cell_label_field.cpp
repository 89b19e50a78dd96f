// cell_label_field.cpp: the label cell's label and button. The label tells
// its cell of clicks, context clicks and press-and-hold, writes a committed
// edit through it, filters what is typed, and changes a number while the
// mouse is dragged up or down with the pointer hidden. The pointer cannot be
// set free of the mouse here: it is put back in the middle of its screen
// whenever it nears an edge, so a drag runs over any distance, and back
// where the drag began when it ends.

#include "dataview/cell_label.h"

#include "dataview/text_filter.h"
#include "graphics/graphics_internal.h"
#include "graphics/input_codes.h"

namespace {

// The pointer is put back once it comes this near the usable area's edge.
constexpr int kEdge = 10;

}  // namespace

BoxyLabel::BoxyLabel(const juce::String& name, const juce::String& text,
                     LabelCustomComponent* o, juce::Label::Listener* l)
    : juce::Label(name, text), owner(o), listener(l)
{
}

BoxyLabel::~BoxyLabel()
{
    // The view's edit cell is let go unless an editor elsewhere holds the
    // keys: another cell's edit keeps its clipboard commands. (The table may
    // be taking this cell's row apart: it is not asked.)
    if (DataViewComponent* v = owner->getView()) {
        auto* focused =
            dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent());
        if (!focused || isParentOf(focused))
            v->clearEditCell();
    }
    // A drag that never saw its mouse-up still ends its change.
    if (dragging)
        endDrag();
    // Keeps the typed text, which reaches the client as the label goes.
    hideEditor(false);
    stopTimer();
}

void BoxyLabel::setDragEnabled(bool on, bool asFloat)
{
    dragEnabled = on;
    floatDrag = asFloat;
}

void BoxyLabel::setText(const juce::String& text, bool notify)
{
    juce::Label::setText(text, juce::dontSendNotification);
    if (notify)
        textWasEdited();
}

void BoxyLabel::showState(const juce::String& text)
{
    // The toolkit's label drops an open edit when its text is set: a state
    // read while the user types is read again once the edit has ended.
    if (isBeingEdited()) {
        statePending = true;
        return;
    }
    setText(text, false);
}

void BoxyLabel::editorAboutToBeHidden(juce::TextEditor* editor)
{
    juce::Component::SafePointer<juce::Component> alive(this);
    juce::Label::editorAboutToBeHidden(editor);
    if (!alive || !statePending)
        return;
    statePending = false;
    // After a commit has written what was typed, or a cancel has put the
    // old text back.
    juce::Component::SafePointer<LabelCustomComponent> cell(owner);
    juce::MessageManager::callAsync([cell] {
        if (cell)
            cell->setState();
    });
}

void BoxyLabel::textWasEdited()
{
    if (listener)
        listener->labelTextChanged(this);
}

void BoxyLabel::showEditor()
{
    DataViewComponent* v = owner->getView();
    void* s = owner->getSection();
    const int r = owner->getRow(), c = owner->getColumnId();
    if (!v || !owner->isEnabled() || isBeingEdited())
        return;
    juce::Component::SafePointer<juce::Component> alive(this);
    if (!v->canEditSectionCell(s, r, c) || !alive)
        return;
    v->setEditSectionCell(s, r, c);
    juce::Label::showEditor();
}

void BoxyLabel::mouseDown(const juce::MouseEvent& e)
{
    juce::Component::SafePointer<juce::Component> alive(this);
    owner->notifyClicked();
    // A disabled cell lets its row be selected and opens nothing.
    if (!alive || !owner->isEnabled())
        return;
    if (dragEnabled)
        beginDrag(e);
    if (!alive)
        return;
    if (kiv_modifiers_from_juce_modifier_keys(e.mods, 0) & kivmod_contextclick)
        owner->notifyContextualClicked();
    if (!alive)
        return;
    startTimer(kHoldMs);
    mouseReleased = false;
}

void BoxyLabel::timerCallback()
{
    stopTimer();
    if (!isBeingEdited() && !mouseReleased)
        owner->notifyDrag();
}

void BoxyLabel::mouseUp(const juce::MouseEvent&)
{
    if (dragging)
        endDrag();
    mouseReleased = true;
}

void BoxyLabel::paint(juce::Graphics& g)
{
    if (!owner->shouldNotPaint())
        juce::Label::paint(g);
}

void BoxyLabel::inputAttemptWhenModal()
{
    juce::Component::SafePointer<juce::Component> alive(this);
    // Commits an open edit, which the client hears and may answer by
    // deleting the cell.
    juce::Label::inputAttemptWhenModal();
    if (alive)
        owner->labelWentAway();
}

juce::TextEditor* BoxyLabel::createEditorComponent()
{
    auto* editor = new juce::TextEditor(getName());
    editor->setPasswordCharacter(0);
    editor->setFont(getFont());
    editor->setColour(juce::TextEditor::backgroundColourId, juce::Colours::white);
    editor->setColour(juce::TextEditor::textColourId, findColour(juce::Label::textColourId));
    for (int id : {(int)juce::TextEditor::highlightColourId,
                   (int)juce::TextEditor::highlightedTextColourId,
                   (int)juce::CaretComponent::caretColourId,
                   (int)juce::TextEditor::shadowColourId})
        editor->setColour(id, findColour(id));
    editor->setColour(juce::TextEditor::outlineColourId, juce::Colours::black);
    if (owner->getOptions() & kLabelCellFilter)
        if (DataViewComponent* v = owner->getView())
            texteditor_setinputrestrictions(
                *editor, 0, {},
                v->getSectionCellFilterVal(owner->getSection(), owner->getRow(),
                                           owner->getColumnId()));
    return editor;
}

// ---- drag-to-change ----

void BoxyLabel::beginDrag(const juce::MouseEvent& e)
{
    DataViewComponent* v = owner->getView();
    if (!v)
        return;
    juce::Component::SafePointer<juce::Component> alive(this);
    juce::Component::SafePointer<DataViewComponent> view(v);
    dragging = true;
    lastScreenY = e.getScreenY();
    downScreenPosition = e.getScreenPosition();
    void* s = owner->getSection();
    const int r = owner->getRow(), c = owner->getColumnId();
    v->notifyBeginChange(s, r, c);
    if (!alive || !view)
        return;
    if (floatDrag)
        floatValue = view->getSectionCellDoubleValue(s, r, c);
    else
        integerValue = view->getSectionCellIntegerValue(s, r, c);
    if (!alive)
        return;
    savedCursor = getMouseCursor();
    setMouseCursor(juce::MouseCursor::NoCursor);
}

void BoxyLabel::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    DataViewComponent* v = owner->getView();
    if (!v)
        return;
    const int dy = lastScreenY - e.getScreenY();
    lastScreenY = e.getScreenY();
    void* s = owner->getSection();
    const int r = owner->getRow(), c = owner->getColumnId();
    juce::Component::SafePointer<juce::Component> alive(this);
    juce::Component::SafePointer<DataViewComponent> view(v);
    // Written and read back, so the client may clamp or step the value.
    if (floatDrag) {
        floatValue += dy * 0.01;
        v->setSectionCellDoubleValue(s, r, c, floatValue);
        if (alive && view)
            floatValue = view->getSectionCellDoubleValue(s, r, c);
    } else {
        integerValue += dy;
        v->setSectionCellIntegerValue(s, r, c, integerValue);
        if (alive && view)
            integerValue = view->getSectionCellIntegerValue(s, r, c);
    }
    if (!alive)
        return;
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(downScreenPosition);
    if (!display)
        return;
    const juce::Rectangle<int> usable = display->userArea;
    const juce::Rectangle<int> area(usable.getX() + kEdge, usable.getY() + kEdge,
                                    juce::jmax(0, usable.getWidth() - 2 * kEdge),
                                    juce::jmax(0, usable.getHeight() - 2 * kEdge));
    if (!area.contains(e.getScreenPosition())) {
        const juce::Point<int> centre(area.getX() + area.getWidth() / 2,
                                      area.getY() + area.getHeight() / 2);
        juce::Desktop::setMousePosition(centre);
        lastScreenY = centre.y;
    }
}

void BoxyLabel::endDrag()
{
    dragging = false;
    juce::Desktop::setMousePosition(downScreenPosition);
    setMouseCursor(savedCursor);
    if (DataViewComponent* v = owner->getView())
        v->notifyEndChange(owner->getSection(), owner->getRow(), owner->getColumnId());
}

// ---- the button ----

juce::Font BoxyTextButton::getFont()
{
    return font_make("Arial", true, false, juce::jmin((float)getHeight() * 0.6f, 15.f));
}

void BoxyTextButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // The look draws the button; the caption takes the button's own font.
    getLookAndFeel().drawButtonBackground(
        g, *this, findColour(getToggleState() ? buttonOnColourId : buttonColourId), highlighted,
        down);
    g.setFont(getFont());
    g.setColour(findColour(getToggleState() ? textColourOnId : textColourOffId)
                    .withMultipliedAlpha(isEnabled() ? 1.f : 0.5f));
    g.drawFittedText(getButtonText(), getLocalBounds().reduced(2, 0),
                     juce::Justification::centred, 1);
}
