// native_menus.h: native menus (`_jm`), the menu bar model every window
// shows, and the toolkit menus built from them.
#pragma once

#include <map>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "shell/menus_internal.h"

class KivMenuModel : public juce::MenuBarModel, public juce::ApplicationCommandTarget {
public:
    KivMenuModel();
    ~KivMenuModel() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int index, const juce::String& name) override;
    void menuItemSelected(int id, int barIndex) override;
    void menuBarActivated(bool active) override;
    virtual void menuItemHighlighted(int id, int barIndex);
    virtual void menuClosed();

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& out) override;
    void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform(const InvocationInfo& info) override;

    void addItemsWithCommands(t_jm* menu);
    // The toolkit menu of the menu at that place in the bar, brought up to
    // date first.
    juce::PopupMenu* buildMenu(size_t index);
    void defineKeyPress(t_atom_long id, long kind, long key, long modifiers, long fkey);
    // Null while no message loop exists: the command manager watches the
    // desktop's focus, which needs one.
    juce::ApplicationCommandManager* commandManager();
    // Shortcuts with control (Super), which JUCE key presses cannot carry.
    bool matchControlShortcut(const juce::KeyPress& key, bool super, t_atom_long* id) const;
    const juce::KeyPress* keyPressFor(t_atom_long id) const;

    juce::Array<juce::CommandID> commands;
    std::map<t_atom_long, juce::KeyPress> keyPresses;
    std::map<t_atom_long, juce::KeyPress> controlKeyPresses;
    std::vector<t_jm*> menus;
    std::vector<std::unique_ptr<juce::PopupMenu>> cache;
    t_jm* appMenu = nullptr;
    t_jm* currentRow = nullptr;
    bool menuOpen = false;

private:
    std::unique_ptr<juce::ApplicationCommandManager> manager_;
};

// Whether the key is the shortcut the interface gives the command with that
// message ("close" is Ctrl+W): for windows that show no menu bar, whose keys
// no menu hears.
bool jm_iscommandkey(const juce::KeyPress& key, const char* message);

extern "C" {
void jm_init(void);
void jm_initclass(void);
t_jm* jm_new(long number, const char* title);
void jm_free(t_jm* menu);
void jm_appenditem(t_jm* menu, const char* text);
void jm_insertitem(t_jm* menu, const char* text, long position);
void jm_appendseparator(t_jm* menu);
void jm_deleteitem(t_jm* menu, long row);
void jm_deleteallitems(t_jm* menu);
long jm_itemcount(t_jm* menu);
t_jm* jm_row(t_jm* menu, long row);
void jm_settext(t_jm* menu, long row, const char* text);
void jm_gettext(t_jm* menu, long row, char* text);
void jm_gettitle(t_jm* menu, char* text);
void jm_setcmdid(t_jm* menu, long row, t_atom_long id);
t_atom_long jm_getid(t_jm* menu);
void jm_assignsubmenu(t_jm* menu, long row, t_jm* submenu);
void jm_setheader(t_jm* menu, long row, long on);
void jm_checkitem(t_jm* menu, long row, long on);
long jm_getcheck(t_jm* menu, long row, long* out);
void jm_setitem(t_jm* menu, long row, long enabled);
void jm_setreference(t_jm* menu, void* reference);
void* jm_getreference(t_jm* menu);
long jm_gethelp(void);
void jm_setshortcut(t_jm* menu, t_atom_long id, long kind, long key, long modifiers, long fkey);
void jm_insertmenu(t_jm* menu, long position);
KivMenuModel* jm_getbar(void);
void jm_setbar(KivMenuModel* model);
void jm_destroybar(KivMenuModel* model);
void jm_shutdown(void);
t_atom_long jm_popup(t_jm* menu, void* view, long x, long y, long wantcommand, long ignored);
}  // extern "C"

// A new toolkit menu of the rows (owned by the caller); rows with shortcuts
// become command items when a model is given and the pop-up flag is clear.
juce::PopupMenu* jm_jucemenu(t_jm* menu, KivMenuModel* model, bool popup);
// The text before "<end>" (case ignored): callers keep extra text behind it.
juce::String jm_shown_text(const char* text);
// Puts the current model's bar on the window (when it has a menu) or takes
// it off; every window calls it when it is made, and the tick when it installs
// the bar.
class KivTopLevelWindow;
void jm_attachwindow(KivTopLevelWindow* window);
void jm_detachwindow(KivTopLevelWindow* window);
// A highlighted item of an open menu of the bar, found by its text.
void jm_noticehighlight(const juce::String& text);
