// pending.h: what the system needs of the tool windows not built yet.
#pragma once

#include "kiv/base.h"

#include "tools/clue.h"
#include "tools/console.h"
#include "tools/wiretap.h"

// ---- the text editor (patcher file loading) ----
extern "C" {
// Opens the binbuf's text, or the file as text, in an editor window; no windows yet.
void jed_binbuf(void* binbuf);
void jed_openfile(const char* filename, short path);
}  // extern "C"
// ---- File Preferences (start-up sequence) ----
extern "C" {
// The File Preferences window classes: none yet.
void filepreferences_initclass(void);
}  // extern "C"
// ---- the File Preferences window's row list (search-path rows) ----
extern "C" {
// Refreshes the window's list of search-path rows when it is open; there is
// no window yet, so it only counts the call.
void filepreferences_update(void);
// How often filepreferences_update has been called in this process.
long filepreferences_updatecount(void);
}  // extern "C"
// ---- text editor windows (clipboard) ----
extern "C" {
// A text editor window: an object of the class "jed" made by name, while
// the editor is not built; none without the class.
struct object* jed_new(struct object* owner, long flags);
}  // extern "C"
// ---- the find bar (patcher window frame) ----
#ifdef __cplusplus
#include <juce_gui_basics/juce_gui_basics.h>
// The find bar of a patcher window: 26 high while shown; keeps its master,
// text and flags and sends the master its messages. The search field and
// buttons come with find.
class FindComponent : public juce::Component {
public:
    explicit FindComponent(bool selectAllShown);
    void setSelectAllVisible(bool on) { selectAll_ = on; }
    bool isSelectAllVisible() const { return selectAll_; }
    // Shows or hides the bar; shown, the field takes the keyboard focus.
    void activateFind(bool show);
    void setFindMaster(t_object* master) { master_ = master; }
    t_object* getFindMaster() const { return master_; }
    void setFindText(const juce::String& text);
    juce::String getFindText() const { return field_.getText(); }
    void setFindFlags(long flags) { flags_ = flags; }
    long getFindFlags() const { return flags_; }
    void setFindResult1Text(const juce::String& t) { result1_ = t; }
    void setFindResult2Text(const juce::String& t) { result2_ = t; }
    void setFindEnablement(bool on) { enabled_ = on; }
    // Sends the master a message without arguments (findnextclicked, ...).
    void tellMaster(const char* selector);
    void resized() override;
    void paint(juce::Graphics& g) override;

    static constexpr int kHeight = 26;

private:
    juce::TextEditor field_;
    t_object* master_ = nullptr;
    long flags_ = 0;
    bool selectAll_ = true;
    bool enabled_ = true;
    juce::String result1_, result2_;
};
#endif
