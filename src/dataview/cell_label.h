// cell_label.h: the label cell (kind 2): the cell's text in an editable
// label that writes what is typed back to the client, with, by its options,
// an icon, a button that picks a file or folder or opens a modal editor, a
// units menu, a value menu with "Other...", drag-to-change of a number and
// characters the editor refuses.
//
// The cell, its state, painting, writing, menus and button are in
// cell_label.cpp; the label's mouse, drag-to-change and editor, and the
// button's font, in cell_label_field.cpp.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "dataview/cell_component.h"
#include "view/view_clock.h"

// Options of the label kind.
constexpr long kLabelCellSymbol = 0x0001;       // typed text is one symbol
constexpr long kLabelCellIcon = 0x0004;         // the cell's icon at the left
constexpr long kLabelCellButton = 0x0008;       // a button at the left
constexpr long kLabelCellChoose = 0x0010;       // the button picks a file or folder
constexpr long kLabelCellView = 0x0020;         // the button reads "view"
constexpr long kLabelCellEdit = 0x0040;         // the button opens a modal editor
constexpr long kLabelCellUnits = 0x0080;        // the last value is a unit from a menu
constexpr long kLabelCellDragFloat = 0x0100;    // vertical drags change a float
constexpr long kLabelCellDragInteger = 0x0200;  // vertical drags change an integer
constexpr long kLabelCellNoDoubleClick = 0x0400;
constexpr long kLabelCellValueMenu = 0x0800;  // a menu of values with "Other..."
constexpr long kLabelCellFilter = 0x2000;     // the editor refuses the filter's characters
constexpr long kLabelCellString = 0x4000;     // typed text is one string object

// Cell text is read into this much room when the client tells no length,
// or a length below 0 or above kLabelTextMost.
constexpr long kLabelTextDefault = 2048;
constexpr long kLabelTextMost = 16 * 1024 * 1024;

class LabelCustomComponent;

// The label: reports clicks, context clicks, press-and-hold and edits to
// its cell, and changes a number by vertical drags.
class BoxyLabel : public juce::Label, public ViewTimer {
public:
    BoxyLabel(const juce::String& name, const juce::String& text, LabelCustomComponent* owner,
              juce::Label::Listener* listener);
    ~BoxyLabel() override;

    using juce::Label::setText;
    // With notify, the text reaches the listener even when it did not change.
    void setText(const juce::String& text, bool notify);
    // The cell's text as the client has it; while an edit is open, read
    // again once it ends.
    void showState(const juce::String& text);
    // Opens the editor when the client lets the cell be edited, naming the
    // cell the view's edit cell.
    void showEditor();
    void setDragEnabled(bool on, bool asFloat);
    bool isDragging() const { return dragging; }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void inputAttemptWhenModal() override;
    juce::TextEditor* createEditorComponent() override;
    void editorAboutToBeHidden(juce::TextEditor* editor) override;
    void textWasEdited() override;
    void timerCallback() override;

    // Press-and-hold.
    static constexpr int kHoldMs = 200;

private:
    void beginDrag(const juce::MouseEvent& e);
    void endDrag();

    LabelCustomComponent* owner;
    juce::Label::Listener* listener;
    bool dragEnabled = false;
    bool floatDrag = false;
    bool dragging = false;
    bool mouseReleased = true;
    int lastScreenY = 0;
    // Where the drag began, where the pointer goes back to.
    juce::Point<int> downScreenPosition;
    // 64 bits: a drag past a 32-bit client value does not wrap.
    t_atom_long integerValue = 0;
    double floatValue = 0;
    juce::MouseCursor savedCursor;
    bool statePending = false;
};

// The button, with a font of its own.
class BoxyTextButton : public juce::TextButton {
public:
    explicit BoxyTextButton(const juce::String& caption) : juce::TextButton(caption) {}
    // "Arial" bold, as high as 0.6 of the button, 15 at most.
    juce::Font getFont();
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

class LabelCustomComponent : public DataTableComponent,
                             public juce::Label::Listener,
                             public juce::Button::Listener {
public:
    LabelCustomComponent(DataViewComponent* view, long options);
    ~LabelCustomComponent() override;

    // The pointer over a label cell is not reported to the view.
    void mouseEnter(const juce::MouseEvent&) override {}
    void mouseExit(const juce::MouseEvent&) override {}
    void mouseDown(const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void setState() override;
    void notifyDrag() override;
    bool returnKeyPressed() override;
    void edit() override;
    bool isEditing() override;
    bool shouldNotPaint() override;
    void buttonClicked(juce::Button* b) override;
    void labelTextChanged(juce::Label* l) override;

    // The units or value menu, and what is chosen from it.
    void doMouseDown();

    BoxyLabel* getLabel() const { return label.get(); }
    BoxyTextButton* getButton() const { return button.get(); }
    int getButtonWidth() const { return buttonWidth; }
    // The width of the units cell's text, or of a value menu's label.
    int unitsWidth() const;

private:
    void chooseFile();
    void editInWindow();

    std::unique_ptr<BoxyLabel> label;
    std::unique_ptr<BoxyTextButton> button;
    int buttonWidth = 0;
};
