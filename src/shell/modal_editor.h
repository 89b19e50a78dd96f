// modal_editor.h: the small modal window in which long texts of a box or a
// table cell are edited, and the box editor dialog that runs it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/base.h"

class ModalEditorComponent;

// Opens next to its owner component (25, 25 from its corner, kept inside
// the work area) and follows it. Run modally by its caller: 1 for OK, 0 for
// Cancel; with flag 1 Return confirms instead of starting a new line.
class ModalEditorWindow : public juce::ResizableWindow, public juce::ComponentMovementWatcher {
public:
    ModalEditorWindow(juce::Component* owner, const juce::String& text, const juce::String& title,
                      bool returnconfirms);
    ~ModalEditorWindow() override;
    void getEditorText(juce::String& text) const;
    ModalEditorComponent* editorComponent() const { return content; }

    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    static constexpr int kWidth = 418;
    static constexpr int kHeight = 260;

private:
    juce::Component* owner;
    ModalEditorComponent* content;
};

class ModalEditorComponent : public juce::Component,
                             public juce::Button::Listener,
                             public juce::TextEditor::Listener {
public:
    ModalEditorComponent(ModalEditorWindow* window, const juce::String& text,
                         const juce::String& title, bool returnconfirms);
    ~ModalEditorComponent() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorTextChanged(juce::TextEditor&) override {}
    void textEditorFocusLost(juce::TextEditor&) override {}
    void buttonClicked(juce::Button* b) override;

    juce::TextEditor editor;
    juce::TextButton ok;
    juce::TextButton cancel;
    juce::Label title;

private:
    ModalEditorWindow* window;
    juce::Point<int> pressedat;
};

extern "C" {
// Edits a box's text in the modal editor next to the box's component in the
// view (or the first view of its patcher): 0 with a new copy of the text in
// *text (UTF-8, freed with sysmem_freeptr) when confirmed; -1 when cancelled,
// when dialogs are suppressed or when there is no view or box component.
long jdialog_boxeditorwindow(t_object* box, t_object* view, const char* title,
                             const char* text, long flags, char** out);
}
