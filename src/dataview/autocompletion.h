// autocompletion.h: the pop-up below an object box's text editor that offers
// class names while the first word is typed, then the class's arguments and
// attributes, with a description of the chosen entry. It knows nothing of
// classes or files: every question goes to one responder object, which the
// box hands out.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "dataview/listbox_hierarchical.h"
#include "kiv/base.h"
#include "kiv/hashtab.h"

class MarkupComponent;
class AutoCompletionComponent;

// One result set of a name query; the arrays are the window's once handed
// over (sysmem_freeptr).
struct _ACQuery {
    t_symbol** names = nullptr;
    t_symbol** roles = nullptr;
    t_atom_long count = 0;
};

// What a responder's getargumentinfo hands out, one per argument in one
// array the window frees; the texts stay the responder's.
struct t_acargument {
    t_symbol* name;
    char* fullname;
    char* type;  // null for none
    char* digest;
    char* description;
    t_atom_long optional;
};

// What getattributeinfo hands out, one per attribute in one array the window
// frees; `marked` is the window's own.
struct t_acattribute {
    t_symbol* name;
    char* type;  // null for none
    char* description;
    char* digest;
    char marked;
    t_atom_long size;
};

static_assert(sizeof(t_acargument) == 48 && offsetof(t_acargument, optional) == 40,
              "responders fill the argument records field by field");
static_assert(sizeof(t_acattribute) == 48 && offsetof(t_acattribute, marked) == 32 &&
                  offsetof(t_acattribute, size) == 40,
              "responders fill the attribute records field by field");

// The list above and the description pane below.
class AutoCompletionContentComp : public juce::Component {
public:
    AutoCompletionContentComp(HierarchicalListBox* list, AutoCompletionComponent* window);
    ~AutoCompletionContentComp() override;

    // Mark-up text; an element o around a name makes a link to its
    // reference page.
    void setDescription(const char* text);
    MarkupComponent* getDescriptionPane() const { return pane_.get(); }
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    HierarchicalListBox* list_;
    AutoCompletionComponent* window_;
    std::unique_ptr<MarkupComponent> pane_;
    t_hashtab* elements_ = nullptr;
};

class AutoCompletionComponent : public juce::ResizableWindow,
                                public HierarchicalListBoxModel,
                                public juce::TextEditor::Listener,
                                public juce::ComponentMovementWatcher {
public:
    AutoCompletionComponent(juce::TextEditor* editor, t_object* responder);
    ~AutoCompletionComponent() override;

    // ---- what the box's text field calls ----
    void tryToComplete(bool autofill);
    void notifyKeyPressed(const juce::KeyPress& key);
    void notifyMouseDown() { tryToComplete(false); }
    void notifyTextChanged();
    // Keeps an auto-filled name; false, so the space is typed as usual.
    bool handleSpaceBar();
    bool listBoxVisible() const { return list_ != nullptr; }

    // ---- the list's model ----
    int getNumSections() override;
    void* getSectionAtIndex(int index) override;
    bool isSectionOpen(void* section) override;
    void sectionSetOpen(void* section, bool open) override;
    bool sectionShowsAll(void* section) override;
    void sectionSetShowsAll(void* section, bool showsAll) override;
    bool isSectionHeaderVisible(void*) override { return true; }
    juce::String getSectionHeaderName(void* section) override;
    bool getSectionHeaderShowItemCount(void*) override { return mode_ == 0; }
    int getSectionDefaultShowingItemCount(void*) override { return mode_ == 0 ? 5 : 0; }
    int getNumRowsForSection(void* section) override;
    void getSectionItem(void* section, int row, juce::Image& icon, juce::String& text,
                        juce::String& detail) override;
    void sectionItemClicked(void* section, int row, const juce::MouseEvent& e) override;
    void sectionItemDoubleClicked(void* section, int row, const juce::MouseEvent& e) override;
    void topWasSelected() override;
    bool getTopIsSelectable() override { return mode_ == 0; }
    bool getSelectionIsCircular() override { return true; }
    int getRowHeight() override { return 20; }
    bool otherKeyPressed(const juce::KeyPress&, int) override { return false; }

    // ---- the window ----
    void paint(juce::Graphics& g) override;
    void resized() override;
    int getDesktopWindowStyleFlags() const override;
    juce::BorderSize<int> getBorderThickness() override { return {0, 0, 20, 0}; }
    void mouseUp(const juce::MouseEvent& e) override;

    // ---- the editor's notices ----
    void textEditorTextChanged(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override { removeList(); }
    void textEditorEscapeKeyPressed(juce::TextEditor&) override { removeList(); }

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}

    // ---- what tests read ----
    HierarchicalListBox* getListBox() const { return list_.get(); }
    AutoCompletionContentComp* getContent() const { return content_; }
    int getMode() const { return mode_; }
    bool isAutoFilled() const { return autoFilled_; }
    const juce::String& getSavedText() const { return savedText_; }
    // Forgets the sections' states and the recorded size, as at start.
    static void resetClassState();

private:
    struct TopLevelWatch : juce::ComponentListener {
        explicit TopLevelWatch(AutoCompletionComponent& w) : owner(w) {}
        void componentMovedOrResized(juce::Component&, bool wasMoved, bool) override;
        AutoCompletionComponent& owner;
    };

    int sectionIndex(void* section) const;
    void nameCompletion(const juce::String& text);
    void autoFill(const juce::String& text);
    int replaceName(t_symbol* name, bool select);
    void argumentCompletion(const juce::String& text, int oldMode);
    void attributeCompletion(const juce::String& text, int oldMode);
    void getInfo(const juce::String& className);
    void freeInfo();
    void markAttributes();
    void insertAttribute(const juce::String& text);
    void fillIn(void* section, int row);
    void fillInSelection();
    void setDescription(const char* text);
    void updateList(const juce::String& text, bool show);
    void showList();
    void removeList();
    void positionWindow();
    void sizeWindow();
    void setEditorText(const juce::String& text);
    t_object* responder() const { return responder_; }

    std::unique_ptr<HierarchicalListBox> list_;
    juce::Component::SafePointer<juce::TextEditor> editor_;
    t_object* responder_;
    juce::String savedText_;
    _ACQuery results_[3];
    AutoCompletionContentComp* content_ = nullptr;  // the window's content while shown
    int mode_ = 0;
    bool hasInfo_ = false;
    juce::String infoName_;
    t_acattribute* attributes_ = nullptr;
    t_acargument* arguments_ = nullptr;
    t_atom_long attributeCount_ = 0, argumentCount_ = 0;
    int markedCount_ = 0;
    std::vector<int> marked_;  // record index of each marked attribute, in order
    juce::String attributePrefix_;
    int editorHeight_ = 0;
    bool backspacePressed_ = false;
    bool ignoreNextChange_ = false;
    bool autoFilled_ = false;
    bool sized_ = false;  // sizeWindow has run once
    juce::Component::SafePointer<juce::Component> topLevel_;
    TopLevelWatch topWatch_{*this};

    static bool textCompletionOpen, nameMatchOpen, descriptionsTagsOpen, argumentsOpen,
        attributesOpen;
    static bool textCompletionShowsAll, nameMatchShowsAll, descriptionsTagsShowsAll;
    static int windowHSize, windowVSize;
    static t_symbol* nameSectionRefs[3];
};
