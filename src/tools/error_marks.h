// error_marks.h: the error marks drawn over a code editor (a badge by the
// line number and a strip with the message over the line) and the status
// line of a text editor window.
#pragma once

#include "tools/code_editor.h"

struct _dictionary;

class JedCodeAnnotation;

class JedCodeAnnotationButtonComponent : public juce::Component {
public:
    explicit JedCodeAnnotationButtonComponent(JedCodeAnnotation& mark) : mark_(mark) {}
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

private:
    JedCodeAnnotation& mark_;
};

class JedCodeAnnotationLineComponent : public juce::Component {
public:
    explicit JedCodeAnnotationLineComponent(JedCodeAnnotation& mark) : mark_(mark) {}
    // Clicks go through to the editor under the strip.
    bool hitTest(int, int) override { return false; }
    void paint(juce::Graphics& g) override;

private:
    JedCodeAnnotation& mark_;
};

class JedCodeAnnotation : public JedCodeEditorComponent::EditorListener {
public:
    JedCodeAnnotation(JedCodeAnnotationComponent& container, int kind, const juce::String& message,
                      int line, int column);
    ~JedCodeAnnotation() override;
    void codeEditorFirstLineChanged(JedCodeEditorComponent&) override { place(); }
    void codeEditorFontChanged(JedCodeEditorComponent&) override { place(); }
    // Shows badge and strip on the line's row while the line is on screen.
    void place();
    void setDescription(const juce::String& text);

    JedCodeAnnotationComponent& container;
    JedCodeAnnotationButtonComponent badge;
    JedCodeAnnotationLineComponent strip;
    int kind;
    juce::String message, description;
    bool hasDescription = false;
    int line, column;
    bool expanded = true;
};

// Adds the mark a dictionary describes ("type", "line", "col", "msg",
// "description"); a missing or mistyped key takes its default.
void jed_addmarkfromdictionary(JedCodeAnnotationComponent& container, struct _dictionary* d);

class JedLineComponent : public juce::Component, public juce::ChangeListener {
public:
    JedLineComponent(t_object* jed, JedTextEditor& editor);
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override;

    // The owner's error status, empty when there is none.
    juce::String errorStatus() const;
    // The width the status takes at the right, 0 without a status.
    int statusWidth(const juce::String& status) const;
    bool isOverClickableStatus() const { return overStatus_; }
    int getMouseLine() const { return mouseLine_; }
    int getCaretLine() const { return caretLine_; }

private:
    bool clickableAt(int x) const;
    int caretLine() const;

    t_object* jed_;
    JedTextEditor& editor_;
    int mouseLine_ = -1;
    int caretLine_ = -1;
    bool overStatus_ = false;
};
