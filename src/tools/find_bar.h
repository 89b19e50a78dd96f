// find_bar.h: the find bar of text editor and patcher windows. It searches
// nothing itself: it tells its master what the user did and shows what the
// master tells it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/base.h"

class FindComponent;

class FindComponentTextEditor : public juce::TextEditor {
public:
    FindComponentTextEditor();
    void paint(juce::Graphics& g) override;
};

class FindComponentLabel : public juce::Label {
public:
    FindComponentLabel(FindComponent& bar, const juce::String& name, bool underlined);
    void mouseDown(const juce::MouseEvent& e) override;

private:
    FindComponent& bar_;
};

class FindComponent : public juce::Component,
                      public juce::TextEditor::Listener,
                      public juce::Button::Listener {
public:
    explicit FindComponent(bool showSelectAll);
    ~FindComponent() override;

    void setFindMaster(t_object* master) { master_ = master; }
    t_object* getFindMaster() const { return master_; }
    unsigned int getFindFlags() const { return flags_; }
    void setFindFlags(unsigned int flags) { flags_ = flags; }
    void setFindEnablement(bool on);
    void setFindResult1Text(const juce::String& text);
    void setFindResult2Text(const juce::String& text);
    void setFindText(const juce::String& text);
    juce::String getFindText() const { return field_.getText(); }
    // Shows or hides the bar; shown, the field's text is selected and takes
    // the keyboard focus.
    void activateFind(bool show);
    void setSelectAllVisible(bool show);
    bool isSelectAllVisible() const { return selectAllShown_; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorTextChanged(juce::TextEditor&) override;
    void buttonClicked(juce::Button* b) override;

    // A press on one of the result labels: the master hears the label's
    // bottom-left corner on the screen.
    void resultLabelPressed(const FindComponentLabel& label);

    // The search field's width for the room the buttons leave.
    static int fieldWidthFor(int room);

    FindComponentTextEditor& field() { return field_; }
    juce::TextButton& selectAllButton() { return selectAll_; }
    juce::TextButton& prevButton() { return prev_; }
    juce::TextButton& nextButton() { return next_; }
    juce::TextButton& doneButton() { return done_; }
    FindComponentLabel& result1Label() { return result1_; }
    FindComponentLabel& result2Label() { return result2_; }

    static constexpr int kHeight = 26;

private:
    void tellMaster(const char* selector);

    t_object* master_ = nullptr;
    unsigned int flags_ = 0xFFFF;
    FindComponentTextEditor field_;
    juce::TextButton selectAll_, prev_, next_, done_;
    FindComponentLabel result1_, result2_;
    bool selectAllShown_;
};
