// textfield_component.h: the child of a box component that shows the box's
// text inside the text field's margins, and edits it through an editor made
// for the editing only (textfield_editor.cpp).
#pragma once

#include <memory>

#include "view/patcher_component.h"

class TextfieldTextEditor;
class AutoCompletionComponent;

class TextfieldComponent : public ZoomableComponent, public juce::TextEditor::Listener {
public:
    explicit TextfieldComponent(BoxComponent* owner);
    ~TextfieldComponent() override;

    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;
    void paint(juce::Graphics& g, const juce::AffineTransform& t) override;

    // Placed once the box component is on a layer: before, there is no
    // box rectangle on the canvas to place it in.
    void place();
    void updateMouseInterception();
    // The text field is being edited in this view.
    bool isEditing() const;
    // A text setting of the box changed.
    void somethingChanged();

    t_object* textfield() const { return textfield_; }
    bool editWhenUnlocked = false;

    // ---- text editing (textfield_editor.cpp) ----
    void beginEdit(const juce::KeyPress* key);
    void endEdit();
    TextfieldTextEditor* getEditor() const { return editor_.get(); }
    // The completion pop-up while a box that offers completion is edited.
    AutoCompletionComponent* getCompletion() const { return completion_.get(); }
    BoxComponent* getBoxComponent() const { return owner_; }
    bool canCutOrCopy() const;
    void setTextHighlightedRegion(long start, long length);
    void setTextCaretPosition(long position);
    void insertText(const char* text);
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void textEditorTextChanged(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override {}
    void textEditorFocusLost(juce::TextEditor&) override {}
    void textEditorTextCut() { notifyFromMenuCommand(); }
    void textEditorTextPasted() { notifyFromMenuCommand(); }
    void textEditorTextUndone() { notifyFromMenuCommand(); }
    void textEditorTextRedone() { notifyFromMenuCommand(); }
    // The characters the last keystroke inserted, at most 15, zero-ended.
    static wchar_t s_insertedBuffer[16];

private:
    void initTextEditorParams();
    void initTextEditorBounds();
    void initTextEditorFont();
    void initTextEditorColors();
    void updateTextEditorText(bool forView);
    void notifyFromMenuCommand();

    BoxComponent* owner_;
    t_object* textfield_;
    std::unique_ptr<TextfieldTextEditor> editor_;
    // Declared after the editor, so it goes first: it listens to the editor.
    std::unique_ptr<AutoCompletionComponent> completion_;
    bool textEntered_ = false;
    bool beganByClick_ = false;
    // The editor's text as last handed on: the toolkit repeats its change
    // notices later, and those must not reach the object twice.
    juce::String notifiedText_;
};
