// code_editor.h: the components that show and edit code, shared by the text
// editor window and the code box: the document holder, the editor with its
// keys, indentation, token detection, paste and highlight ranges, the line
// numbers, the container with error marks, and the window's frame.
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "kiv/base.h"

class FindComponent;
class JedCodeAnnotation;
class JedLineComponent;

class JedCodeEditorComponent : public juce::CodeEditorComponent, public juce::ChangeBroadcaster {
public:
    // Hears the first visible line and the font change. The toolkit's editor
    // tells nobody of either, so this one does.
    class EditorListener {
    public:
        virtual ~EditorListener() = default;
        virtual void codeEditorFirstLineChanged(JedCodeEditorComponent&) {}
        virtual void codeEditorFontChanged(JedCodeEditorComponent&) {}
    };
    // Asked to evaluate the text (Command-Return).
    class JedListener {
    public:
        virtual ~JedListener() = default;
        virtual void evaluate() = 0;
    };

    JedCodeEditorComponent(juce::CodeDocument& document, juce::CodeTokeniser* tokeniser);
    ~JedCodeEditorComponent() override;

    void setOwner(t_object* owner) { owner_ = owner; }
    t_object* getOwner() const { return owner_; }
    void addJedListener(JedListener* l) { jedListeners_.add(l); }
    void removeJedListener(JedListener* l) { jedListeners_.remove(jedListeners_.indexOf(l)); }
    void addEditorListener(EditorListener* l) { editorListeners_.push_back(l); }
    void removeEditorListener(EditorListener* l)
    {
        editorListeners_.erase(std::remove(editorListeners_.begin(), editorListeners_.end(), l),
                               editorListeners_.end());
    }

    bool keyPressed(const juce::KeyPress& key) override;
    void handleReturnKey() override;
    void editorViewportPositionChanged() override;
    void caretPositionMoved() override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // Return: the newline text, indented to the line when it is code.
    virtual void insertNewLine(const juce::String& newline);
    // Moves the two positions, both at the clicked point, to the token's ends.
    virtual void detectToken(juce::CodeDocument::Position& start, juce::CodeDocument::Position& end);
    void handlePaste();
    void setText(const juce::String& text);
    // Sets the font and tells the editor listeners.
    void setEditorFont(const juce::Font& font);

    void addHighlightRange(int startLine, int startIndex, int endLine, int endIndex);
    void clearHighlightRanges() { highlights_.clear(); }
    size_t getNumHighlightRanges() const { return highlights_.size(); }

private:
    t_object* owner_ = nullptr;
    juce::CodeTokeniser* tokeniser_;
    juce::Array<JedListener*> jedListeners_;
    std::vector<EditorListener*> editorListeners_;
    std::vector<std::pair<juce::CodeDocument::Position, juce::CodeDocument::Position>> highlights_;
};

class JedLineNumberComponent : public juce::Component,
                               public JedCodeEditorComponent::EditorListener,
                               private juce::CodeDocument::Listener {
public:
    explicit JedLineNumberComponent(JedCodeEditorComponent& editor);
    ~JedLineNumberComponent() override;
    // The width the numbers need now; takes the digit count.
    int determineWidth();
    int getDigitCount() const { return digits_; }
    void paint(juce::Graphics& g) override;
    void codeEditorFirstLineChanged(JedCodeEditorComponent&) override { repaint(); }
    void codeEditorFontChanged(JedCodeEditorComponent&) override { repaint(); }

private:
    // A line added or taken away numbers the lines on screen anew, though
    // the first line stays.
    void codeDocumentTextInserted(const juce::String&, int) override { followLineCount(); }
    void codeDocumentTextDeleted(int, int) override { followLineCount(); }
    void followLineCount();

    JedCodeEditorComponent& editor_;
    int digits_ = 4;
    int lines_ = 0;
};

class JedCodeAnnotationComponent : public juce::Component,
                                   public JedCodeEditorComponent::EditorListener {
public:
    JedCodeAnnotationComponent(juce::CodeDocument& document, juce::CodeTokeniser* tokeniser);
    ~JedCodeAnnotationComponent() override;
    void resized() override;
    void codeEditorFirstLineChanged(JedCodeEditorComponent&) override {}
    void codeEditorFontChanged(JedCodeEditorComponent&) override;

    JedCodeEditorComponent& getEditor() { return *editor_; }
    JedLineNumberComponent& getGutter() { return *gutter_; }
    JedCodeAnnotation* addAnnotation(int kind, const juce::String& message, int line, int column);
    void clearAnnotations();
    void updateAnnotations();
    int getNumAnnotations() const { return (int)annotations_.size(); }
    JedCodeAnnotation* getAnnotation(int i) const { return annotations_[(size_t)i].get(); }

private:
    std::unique_ptr<JedCodeEditorComponent> editor_;
    std::unique_ptr<JedLineNumberComponent> gutter_;
    std::vector<std::unique_ptr<JedCodeAnnotation>> annotations_;
};

class JedTextEditor : public juce::CodeDocument::Listener {
public:
    explicit JedTextEditor(t_object* owner);
    ~JedTextEditor() override;
    // The tokeniser the owner's "syntax" asks for, or none for plain text.
    static juce::CodeTokeniser* createTokeniserFromType(t_object* owner);

    void codeDocumentTextInserted(const juce::String&, int) override { codeDocumentChanged(); }
    void codeDocumentTextDeleted(int, int) override { codeDocumentChanged(); }
    void codeDocumentChanged();

    // Replaces the text; with clearHistory the text is clean and has no undo.
    void setText(const juce::String& text, bool flag, bool clearHistory);
    void setCaretPosition(int offset);
    // Every CR LF and lone CR becomes LF, as an ordinary edit.
    void normalize();

    juce::CodeDocument& getDocument() { return document_; }
    JedCodeAnnotationComponent& getAnnotations() { return *annotations_; }
    JedCodeEditorComponent& getEditor() { return annotations_->getEditor(); }
    juce::CodeTokeniser* getTokeniser() const { return tokeniser_.get(); }
    t_object* getOwner() const { return owner_; }

private:
    t_object* owner_;
    juce::CodeDocument document_;
    std::unique_ptr<juce::CodeTokeniser> tokeniser_;
    std::unique_ptr<JedCodeAnnotationComponent> annotations_;
};

class JedFrameComponent : public juce::Component {
public:
    explicit JedFrameComponent(t_object* jed);
    ~JedFrameComponent() override;
    void resized() override;
    // Deletes the children and makes new ones (for a new syntax).
    void rebuildChildren();

    JedTextEditor* getTextEditor() const { return editor_.get(); }
    FindComponent* getFindBar() const { return findbar_.get(); }
    JedLineComponent* getStatusLine() const { return status_.get(); }

private:
    void buildChildren();
    void deleteChildren();

    t_object* jed_;
    std::unique_ptr<JedTextEditor> editor_;
    std::unique_ptr<FindComponent> findbar_;
    std::unique_ptr<JedLineComponent> status_;
};

// Text the line breaks of which are all LF.
juce::String jed_normalizedtext(const juce::String& text);
