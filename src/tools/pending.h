// pending.h: what the system needs of the tool windows not built yet.
#pragma once

#include "kiv/base.h"

#include "tools/clue.h"
#include "tools/console.h"

// ---- watchpoints (message-stack debugger) ----
extern "C" {
// Redraws the watchpoint displays and the watchpoints window.
void wiretap_redraw(void);
}  // extern "C"
// ---- the text editor (patcher file loading) ----
extern "C" {
// Opens the binbuf's text, or the file as text, in an editor window; no windows yet.
void jed_binbuf(void* binbuf);
void jed_openfile(const char* filename, short path);
}  // extern "C"
// ---- watchpoint objects (patch cords) ----
extern "C" {
// Makes a watchpoint monitoring the connection; the watchpoints cannot be
// made before the debugger's table exists, so null meanwhile.
t_object* wiretap_new(void* outlet, t_object* src, t_object* dst, void* inlet, t_object* patcher,
                      t_object* line, long id, long flags);
// Removes the watchpoint's monitor from its outlet.
void wiretap_remove(t_object* wiretap);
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
// A text editor window: there are no editor windows yet, so none is made.
struct object* jed_new(struct object* owner, long flags);
}  // extern "C"
// ---- watchpoints counted (menu enabling) ----
extern "C" {
// The number of watchpoints: none can be made yet.
long wiretap_count(void);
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
