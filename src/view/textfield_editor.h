// textfield_editor.h: the editor a box's text field makes while its text is
// being edited, and the process-wide hider of the pointer while typing.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BoxComponent;
class TextfieldComponent;

// JUCE's editor tells neither what a keystroke inserted nor whether a cut,
// paste, undo or redo changed the text, and announces changes only later,
// from the message loop: this one notes all of it as it happens and tells
// its text field component at once.
class TextfieldTextEditor : public juce::TextEditor {
public:
    TextfieldTextEditor(BoxComponent* box, TextfieldComponent* field);
    void insertTextAtCaret(const juce::String& text) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void mouseDown(const juce::MouseEvent& e) override;
    // A space is about to be typed: the completion keeps a name it filled in.
    void spaceInserted();
    // What the last keystroke inserted: at most 15 characters.
    const juce::String& getTextInsertedByTextEntry() const { return inserted_; }
    // The edit menu's commands on the text; each tells the text field of a
    // change as a keystroke would.
    void menuCut();
    void menuCopy() { copy(); }
    void menuPaste();
    void menuClear();

private:
    BoxComponent* box_;
    TextfieldComponent* field_;
    juce::String inserted_;
};

// Hides the pointer while the user types; it shows again once it moves 4
// pixels, or at a click or drag.
class MouseHider : public juce::MouseListener {
public:
    static MouseHider& getInstance();
    ~MouseHider() override;
    void hideUntilMouseMoves();
    void showCursor();
    void showIfMoved(juce::Point<int> screen);
    bool isHidden() const { return hidden_; }
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent&) override { showCursor(); }
    void mouseDrag(const juce::MouseEvent&) override { showCursor(); }

private:
    bool hidden_ = false;
    juce::Point<int> where_;
};
