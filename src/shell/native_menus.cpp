// native_menus.cpp: native menus (`_jm`), the one menu bar model that every
// window with a menu shows, and the toolkit menus built from them at each
// opening.

#include "shell/native_menus.h"

#include <algorithm>
#include <cstring>

#include "kiv/objects.h"
#include "app/sysinfo.h"
#include "kernel/post_internal.h"
#include "kiv/post.h"
#include "toolkit/dialogs.h"
#include "toolkit/utf8_text.h"
#include "shell/look_and_feel.h"
#include "shell/menu_bar.h"
#include "shell/toolkit_events.h"
#include "shell/toplevel_window.h"

namespace {

// Keeps menus as trees of `_jm` objects, whose rows are `_jm` objects too, and turns them into
// JUCE menus when they open. Most working sysmenu_ calls pass straight to a jm_ call.
// jm_insertmenu puts a menu into the model being built, s_model, and jm_setbar makes a model the
// one that windows show, s_installed. A choice from the bar, a key of the command manager and a
// Super shortcut all end in interface_process with a command identifier. A model must be taken off
// the windows before it is deleted, as jm_destroybar does.
juce::MenuBarModel* model_of(KivTopLevelWindow* w)
{
    auto* bar = dynamic_cast<juce::MenuBarComponent*>(w->getMenuBarComponent());
    return bar ? bar->getModel() : nullptr;
}

t_class* s_jm_class = nullptr;
// The model that receives inserted menus and shortcuts. It is made on demand by model_or_make and
// can exist before any window shows it.
KivMenuModel* s_model = nullptr;
// The model windows show. While it is null, jm_attachwindow takes the bar off a window instead of
// putting one on.
KivMenuModel* s_installed = nullptr;
// Rows without identifier in a pop-up: unique for the process.
int s_popup_next = 3000;
bool s_menubar_shown = true;

// Menu texts are cut to the menus' text limit on purpose.
void copy_text(char* out, const char* text)
{
    if (!out)
        return;
    const char* from = text ? text : "";
    // At most jmenu_textmax - 1 bytes are taken, which leaves room for the zero, so a caller's
    // buffer must hold jmenu_textmax bytes.
    const size_t n = strnlen(from, jmenu_textmax - 1);
    std::memcpy(out, from, n);
    out[n] = 0;
}

t_symbol* cut_symbol(const char* text)
{
    char buf[jmenu_textmax];
    copy_text(buf, text);
    return gensym(buf);
}

// Freeing a row runs this method again for the row's own list. A submenu assigned to a row is not
// freed here; it has to be freed by itself.
void jm_free_method(t_jm* x)
{
    if (x->items) {
        for (t_jm* row : *x->items)
            object_free(row);
        delete x->items;
        x->items = nullptr;
    }
}

// Makes menus and rows alike: a row is a `_jm` whose own list stays empty. It starts enabled, with
// identifier 0, which stands for no command.
t_jm* jm_alloc(const char* title)
{
    jm_initclass();
    auto* x = (t_jm*)object_alloc(s_jm_class);
    if (!x)
        return nullptr;
    x->items = new std::vector<t_jm*>;
    x->title = cut_symbol(title);
    x->separator = x->checked = x->header = 0;
    x->enabled = 1;
    x->cmdid = 0;
    x->submenu = nullptr;
    x->reference = nullptr;
    return x;
}

KivMenuModel* model_or_make()
{
    if (!s_model)
        s_model = new KivMenuModel;
    return s_model;
}

// "Ctrl+Shift+S", as Linux menus write shortcuts.
juce::String shortcut_text(const juce::KeyPress& k, bool super)
{
    // Super comes in as a separate flag because a JUCE key press has no modifier for it.
    juce::String s;
    auto mods = k.getModifiers();
    if (super)
        s << "Super+";
    if (mods.isCtrlDown())
        s << "Ctrl+";
    if (mods.isAltDown())
        s << "Alt+";
    if (mods.isShiftDown())
        s << "Shift+";
    int code = k.getKeyCode();
    // The function key codes follow one another, so F5Key gives 1 + 4 and the text "F5".
    if (code >= juce::KeyPress::F1Key && code <= juce::KeyPress::F16Key)
        s << "F" << (1 + code - juce::KeyPress::F1Key);
    else if (code == juce::KeyPress::deleteKey)
        s << "Del";
    else if (code == juce::KeyPress::backspaceKey)
        s << "Backspace";
    else if (code == juce::KeyPress::returnKey)
        s << "Return";
    else if (code == juce::KeyPress::escapeKey)
        s << "Esc";
    else if (code == juce::KeyPress::tabKey)
        s << "Tab";
    else if (code == juce::KeyPress::spaceKey)
        s << "Space";
    else if (code > 32 && code < 127)
        s << juce::String::charToString(juce::CharacterFunctions::toUpperCase((juce::juce_wchar)code));
    else
        s << juce::KeyPress(code).getTextDescription();
    return s;
}

// Keys typed in a window: the shortcuts JUCE's key presses carry go through
// the command manager's mappings; those with control (Super) are matched here.
class ControlShortcutListener : public juce::KeyListener {
public:
    // True tells JUCE that the key is used up. A disabled item also returns true, so its shortcut
    // does nothing and goes no further.
    bool keyPressed(const juce::KeyPress& key, juce::Component*) override
    {
        if (!s_model)
            return false;
        bool super = (kivtk::currentExtraModifiers() & kivtk::superModifier) != 0;
        t_atom_long id = 0;
        if (!s_model->matchControlShortcut(key, super, &id))
            return false;
        if (t_jmenuitem* item = jmenuitem_fromid(id)) {
            // This comes before the enabled flag is read, so the test below sees the state the
            // call leaves for the top window.
            interface_setmenus_forwindow(interface_gettopwindow(), item->menu ? item->menu->native : nullptr);
            if (!item->enabled)
                return true;
        }
        interface_process(id, interface_gettopwindow());
        return true;
    }
};

ControlShortcutListener& control_listener()
{
    // One listener serves all windows. Adding and removing go by address, so both must use this
    // same object.
    static ControlShortcutListener listener;
    return listener;
}

// Searches depth first and gives the position, counted from 0, inside the menu that directly holds
// the row. With row 10 followed by a submenu of 20 and 21, looking for 21 gives position 1. An
// identifier of 0 matches no row.
t_jm* find_row(t_jm* menu, t_atom_long id, long* position)
{
    if (!menu || !menu->items)
        return nullptr;
    long i = 0;
    for (t_jm* row : *menu->items) {
        if (row->cmdid == id && id) {
            if (position)
                *position = i;
            return row;
        }
        if (row->submenu)
            if (t_jm* r = find_row(row->submenu, id, position))
                return r;
        i++;
    }
    return nullptr;
}

}  // namespace

// ---- the menu bar model ----

KivMenuModel::KivMenuModel() {}

KivMenuModel::~KivMenuModel()
{
    // The manager holds a plain pointer to this model as its command target, so that goes first.
    // The cached menus go before the manager because their items can point to it.
    if (manager_)
        manager_->setFirstCommandTarget(nullptr);
    cache.clear();
    manager_.reset();
}

// Returns null until JUCE's message manager exists, so callers must check. Each call also
// registers commands that gained a key press since the last one, which is why it is called again
// before the keys are used.
juce::ApplicationCommandManager* KivMenuModel::commandManager()
{
    if (!manager_ && juce::MessageManager::getInstanceWithoutCreating()) {
        manager_ = std::make_unique<juce::ApplicationCommandManager>();
        manager_->setFirstCommandTarget(this);
    }
    if (manager_) {
        // Only commands it does not know yet: registering is a linear search.
        for (auto id : commands)
            if (keyPresses.count(id) && !manager_->getCommandForID(id)) {
                // Without a current row getCommandInfo reports the command as active and unticked,
                // so registration does not depend on a row's passing state.
                currentRow = nullptr;
                juce::ApplicationCommandInfo info(id);
                getCommandInfo(id, info);
                manager_->registerCommand(info);
            }
    }
    return manager_.get();
}

// The names stand in the order of the menus list, since JUCE hands the index of a name back to
// getMenuForIndex.
juce::StringArray KivMenuModel::getMenuBarNames()
{
    juce::StringArray names;
    for (t_jm* m : menus) {
        if (m == appMenu) {
            const char* app = g_kiv_appname[0] ? g_kiv_appname : "Kiv";
            names.add(utf8_string(app));
        } else {
            names.add(jm_shown_text(m->title->name));
        }
    }
    return names;
}

juce::PopupMenu* KivMenuModel::buildMenu(size_t index)
{
    // The kiv object gets a chance to bring the rows up to date before they are converted. The
    // caller owns the menu returned.
    t_jm* m = menus[index];
    if (t_object* kiv = gensym("kiv")->thing)
        if (zgetfn(kiv, gensym("updatemenu")))
            object_method(kiv, gensym("updatemenu"), m);
    return jm_jucemenu(m, this, false);
}

juce::PopupMenu KivMenuModel::getMenuForIndex(int index, const juce::String&)
{
    if (index < 0 || index >= (int)menus.size())
        return {};
    // The cache is indexed like the menus list and keeps what was last built for each index, so
    // that jm_noticehighlight can search it while a menu is open.
    if (cache.size() < menus.size())
        cache.resize(menus.size());
    KivMenuBarComponent* bar = KivMenuBarComponent::opening();
    if (bar)
        bar->menuGiven(index);
    if (bar && bar->overflowIndex() == index) {
        // The last item of a narrow bar: the menus from it on, as submenus.
        auto all = std::make_unique<juce::PopupMenu>();
        const juce::StringArray names = getMenuBarNames();
        // With the menus Kiv, File, Edit and View and an overflow index of 2, the entry at 2
        // becomes one menu with Edit and View as submenus.
        for (size_t i = (size_t)index; i < menus.size(); ++i) {
            std::unique_ptr<juce::PopupMenu> menu(buildMenu(i));
            all->addSubMenu(names[(int)i], *menu);
        }
        cache[(size_t)index] = std::move(all);
    } else {
        cache[(size_t)index].reset(buildMenu((size_t)index));
    }
    menuOpen = true;
    return *cache[(size_t)index];
}

void KivMenuModel::menuItemSelected(int id, int) { interface_process(id, interface_gettopwindow()); }

void KivMenuModel::menuBarActivated(bool active)
{
    // The flag is set when a menu is handed out, so menuClosed runs once for an opening and not
    // for a bar that gave no menu.
    if (!active && menuOpen) {
        menuOpen = false;
        menuClosed();
    }
}

void KivMenuModel::menuItemHighlighted(int id, int) { jmenu_showcmdclue(id); }

void KivMenuModel::menuClosed() { jcommand_showclue(nullptr, nullptr); }

// Lists just the commands with a key press, the same choice as commandManager makes. Items without
// one need no manager, since they arrive through menuItemSelected.
void KivMenuModel::getAllCommands(juce::Array<juce::CommandID>& out)
{
    for (auto id : commands)
        if (keyPresses.count(id))
            out.add(id);
}

void KivMenuModel::getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    info.setInfo("a command", "useful", "action", 0);
    auto it = keyPresses.find(id);
    if (it != keyPresses.end())
        info.addDefaultKeypress(it->second.getKeyCode(), it->second.getModifiers());
    info.commandID = id;
    // The state comes from the row that jm_jucemenu is converting at the moment. At other times
    // there is no row and the command counts as active, so perform has to check the enabled flag
    // itself.
    info.setActive(!(currentRow && !currentRow->enabled));
    info.setTicked(currentRow && currentRow->checked);
}

bool KivMenuModel::perform(const InvocationInfo& info)
{
    // A chosen item arrives through menuItemSelected; only keys come here.
    if (info.invocationMethod != InvocationInfo::fromKeyPress)
        return true;
    t_atom_long id = info.commandID;
    t_object* top = interface_gettopwindow();
    if (t_jmenuitem* item = jmenuitem_fromid(id)) {
        // As with the Super shortcuts, the menus are set for the top window first and the enabled
        // flag is read after that. An identifier without a menu item skips both and is processed
        // directly.
        interface_setmenus_forwindow(top, item->menu ? item->menu->native : nullptr);
        if (!item->enabled)
            return true;
    }
    interface_process(id, top);
    return true;
}

// Collects identifiers through the submenus, each one once. A submenu is entered only under a row
// that has no identifier of its own.
void KivMenuModel::addItemsWithCommands(t_jm* menu)
{
    if (!menu || !menu->items)
        return;
    for (t_jm* row : *menu->items) {
        if (row->cmdid) {
            if (!commands.contains((juce::CommandID)row->cmdid))
                commands.add((juce::CommandID)row->cmdid);
        } else if (row->submenu) {
            addItemsWithCommands(row->submenu);
        }
    }
}

namespace {

// A shortcut of the interface (kind 1 a character, 2 a function key) as a
// toolkit key press; the control bit (4) is left to the caller.
juce::KeyPress shortcut_press(long kind, long key, long modifiers, long fkey)
{
    // Kind 1 with 'S' (83) becomes 's' (115). Kind 2 with fkey 5 becomes F1Key + 4, which is F5.
    int code = (int)key;
    if (kind == 1 && key >= 'A' && key <= 'Z')
        code = (int)(key - 'A' + 'a');
    if (kind == 2)
        code = juce::KeyPress::F1Key + (int)fkey - 1;
    // "del" is stored as the old key number 9: Linux has a key of its own.
    if (kind == 1 && key == 9)
        code = juce::KeyPress::deleteKey;
    int mods = 0;
    if (modifiers & 1)
        mods |= juce::ModifierKeys::shiftModifier;
    if (modifiers & 2)
        mods |= juce::ModifierKeys::altModifier;
    // JUCE's command modifier is Ctrl on Linux. A character shortcut thus carries Ctrl without
    // being asked, and 'S' with modifiers 1 becomes Ctrl+Shift+S, while a function key gets just
    // Shift or Alt when those bits are set.
    if (kind == 1)
        mods |= juce::ModifierKeys::commandModifier;
    // Text character 0: JUCE compares it, and Ctrl+S arrives as 0x13.
    return juce::KeyPress(code, juce::ModifierKeys(mods), 0);
}

}  // namespace

void KivMenuModel::defineKeyPress(t_atom_long id, long kind, long key, long modifiers, long fkey)
{
    // The first definition of an identifier stands and later ones are ignored, so an identifier is
    // in one of the two maps at most.
    if (keyPresses.count(id) || controlKeyPresses.count(id))
        return;
    const juce::KeyPress press = shortcut_press(kind, key, modifiers, fkey);
    if (modifiers & 4)
        controlKeyPresses[id] = press;
    else
        keyPresses[id] = press;
}

bool KivMenuModel::matchControlShortcut(const juce::KeyPress& key, bool super,
                                        t_atom_long* id) const
{
    // The stored press lacks the Super key: 'S' with bit 4 is kept as plain Ctrl+S. Without this
    // test an ordinary Ctrl+S would match it.
    if (!super)
        return false;
    for (const auto& [cmd, press] : controlKeyPresses)
        if (press == key) {
            *id = cmd;
            return true;
        }
    return false;
}

const juce::KeyPress* KivMenuModel::keyPressFor(t_atom_long id) const
{
    auto it = keyPresses.find(id);
    return it == keyPresses.end() ? nullptr : &it->second;
}

// Builds the press with shortcut_press, as the menus do, so a key compares equal here exactly when
// it would equal the shortcut defined from the same values. A message that is no known command
// gives false.
bool jm_iscommandkey(const juce::KeyPress& key, const char* message)
{
    auto* cmd = (t_jcommand*)jcommand_lookup(gensym(message));
    if (!cmd)
        return false;
    const t_jmenu_shortcut& s = cmd->shortcut;
    // Control (the Super key) is one JUCE key presses cannot carry.
    if ((s.kind != 1 && s.kind != 2) || (s.modifiers & 4))
        return false;
    return key == shortcut_press(s.kind, s.key, s.modifiers, s.fkey);
}

// ---- building toolkit menus ----

juce::String jm_shown_text(const char* text)
{
    // "Save<end>extra" is shown as "Save". The row keeps its whole title; the cut applies to what
    // is displayed.
    juce::String s = utf8_string(text);
    int end = s.indexOfIgnoreCase("<end>");
    return end >= 0 ? s.substring(0, end) : s;
}

// The caller owns the result, which is an empty menu rather than null when there is nothing to
// convert. Shortcuts are added for the bar's menus and left out of pop-ups.
juce::PopupMenu* jm_jucemenu(t_jm* menu, KivMenuModel* model, bool popup)
{
    auto* out = new juce::PopupMenu;
    if (!menu || !menu->items)
        return out;
    juce::ApplicationCommandManager* cm = model && !popup ? model->commandManager() : nullptr;
    for (t_jm* row : *menu->items) {
        juce::String text = jm_shown_text(row->title->name);
        // The order of these tests decides what a row is: a submenu comes before a separator, and
        // a separator before a header. The identifier of such a row is not used.
        if (row->submenu) {
            std::unique_ptr<juce::PopupMenu> sub(jm_jucemenu(row->submenu, model, popup));
            out->addSubMenu(text, *sub, row->enabled != 0, nullptr, row->checked != 0);
            continue;
        }
        if (row->separator) {
            out->addSeparator();
            continue;
        }
        if (row->header) {
            out->addSectionHeader(text);
            continue;
        }
        if (model && !popup) {
            const juce::KeyPress* press = model->keyPressFor(row->cmdid);
            auto control = model->controlKeyPresses.find(row->cmdid);
            if (press || control != model->controlKeyPresses.end()) {
                juce::PopupMenu::Item item(text);
                item.itemID = (int)row->cmdid;
                juce::ApplicationCommandInfo info((juce::CommandID)row->cmdid);
                // The row is set just around the call, so that getCommandInfo reports this row's
                // enabled and checked flags, and cleared again for later callers.
                model->currentRow = row;
                model->getCommandInfo((juce::CommandID)row->cmdid, info);
                model->currentRow = nullptr;
                item.isEnabled = (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
                item.isTicked = (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
                if (press) {
                    // With a manager set, JUCE also invokes the command when the item is chosen.
                    // perform ignores that call because it did not come from a key, so the command
                    // runs once, through menuItemSelected.
                    item.commandManager = cm;
                    item.shortcutKeyDescription = shortcut_text(*press, false);
                } else {
                    item.shortcutKeyDescription = shortcut_text(control->second, true);
                }
                out->addItem(std::move(item));
                continue;
            }
        }
        int id = (int)row->cmdid;
        // JUCE uses 0 for "nothing chosen", so a row without an identifier needs a number of its
        // own: the first gets 3000, the next 3001.
        if (!id)
            id = s_popup_next++;
        out->addItem(id, text, row->enabled != 0, row->checked != 0, nullptr);
    }
    return out;
}

// Finds the item by its shown text, because that is all the caller passes. Submenus are searched
// too, and the first item with an equal text wins.
void jm_noticehighlight(const juce::String& text)
{
    KivMenuModel* m = s_installed;
    if (!m || !m->menuOpen)
        return;
    for (size_t i = 0; i < m->cache.size(); ++i)
        if (m->cache[i])
            for (juce::PopupMenu::MenuItemIterator it(*m->cache[i], true); it.next();) {
                const auto& item = it.getItem();
                if (!item.isSeparator && !item.subMenu && item.itemID && item.text == text) {
                    m->menuItemHighlighted(item.itemID, (int)i);
                    return;
                }
            }
}

// ---- the window's menu bar ----

namespace {

void remove_keys(KivTopLevelWindow* window, KivMenuModel* model)
{
    if (model)
        if (auto* cm = model->commandManager())
            window->removeKeyListener(cm->getKeyMappings());
}

}  // namespace

void jm_attachwindow(KivTopLevelWindow* window)
{
    if (!window)
        return;
    t_jwind* w = window->wind();
    KivMenuModel* model = s_installed;
    // The bar needs an installed model, the global switch turned on and a window that asks for a
    // menu. If one is missing, the bar and its keys are taken off below.
    bool want = model && s_menubar_shown && w && w->hasmenu;
    // The keys of the bar the window showed go with that bar: a model taken
    // off (and then destroyed, as a menubar box's is) must leave no listener
    // behind.
    auto* before = dynamic_cast<KivMenuModel*>(model_of(window));
    if (before != model)
        remove_keys(window, before);
    if (want) {
        if (before != model) {
            // The window keeps the model for taking the bar off again; the
            // bar it shows is ours, which keeps every menu in reach.
            window->setMenuBar(model);
            window->setMenuBarComponent(new KivMenuBarComponent(model));
        }
        if (auto* cm = model->commandManager()) {
            // Removing before adding leaves the listener registered once, however often the window
            // is attached.
            window->removeKeyListener(cm->getKeyMappings());
            window->addKeyListener(cm->getKeyMappings());
        }
        window->removeKeyListener(&control_listener());
        window->addKeyListener(&control_listener());
    } else {
        if (model_of(window))
            window->setMenuBar(nullptr);
        jm_detachwindow(window);
    }
    window->resized();
}

// Takes off the key listeners and nothing else; a bar the window shows is removed by
// jm_attachwindow.
void jm_detachwindow(KivTopLevelWindow* window)
{
    if (!window)
        return;
    if (s_model)
        if (auto* cm = s_model->commandManager())
            window->removeKeyListener(cm->getKeyMappings());
    window->removeKeyListener(&control_listener());
}

namespace {

void attach_all()
{
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return;
    // Without a message manager there are no windows to visit, hence the test above. Windows of
    // other types are passed over by the cast.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* w = dynamic_cast<KivTopLevelWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
            jm_attachwindow(w);
}

}  // namespace

// ---- `_jm` ----

extern "C" void jm_initclass(void)
{
    if (s_jm_class)
        return;
    t_class* c = class_new("_jm", nullptr, (method)jm_free_method, (long)sizeof(t_jm), nullptr, 0);
    class_register(gensym("nobox"), c);
    s_jm_class = c;
}

extern "C" void jm_init(void) { jm_initclass(); }

extern "C" t_jm* jm_new(long, const char* title)
{
    // Makes sure a model exists, because jm_setshortcut stores into it and may be called before
    // the menu is inserted.
    model_or_make();
    return jm_alloc(title);
}

extern "C" void jm_free(t_jm* menu)
{
    if (menu)
        object_free(menu);
}

extern "C" void jm_appenditem(t_jm* menu, const char* text)
{
    if (!menu)
        return;
    if (t_jm* row = jm_alloc(text))
        menu->items->push_back(row);
}

extern "C" void jm_insertitem(t_jm* menu, const char* text, long position)
{
    if (!menu)
        return;
    long n = (long)menu->items->size();
    // The position counts the rows that stay in front: 0 inserts at the top, and in a menu of
    // three 1 makes the new row number 2. Values outside 0 to n go to the nearer end.
    position = std::clamp(position, 0L, n);
    if (t_jm* row = jm_alloc(text))
        menu->items->insert(menu->items->begin() + position, row);
}

extern "C" void jm_appendseparator(t_jm* menu)
{
    if (!menu)
        return;
    if (t_jm* row = jm_alloc("")) {
        row->separator = 1;
        menu->items->push_back(row);
    }
}

// Rows count from 1. The calls built on this do nothing, or return 0, for a null menu or a row out
// of range.
extern "C" t_jm* jm_row(t_jm* menu, long row)
{
    if (!menu || !menu->items || row < 1 || row > (long)menu->items->size())
        return nullptr;
    return (*menu->items)[(size_t)row - 1];
}

extern "C" void jm_deleteitem(t_jm* menu, long row)
{
    if (t_jm* r = jm_row(menu, row)) {
        // The row leaves the list before it is freed, so the menu holds no pointer to a freed
        // object.
        menu->items->erase(menu->items->begin() + (row - 1));
        object_free(r);
    }
}

extern "C" void jm_deleteallitems(t_jm* menu)
{
    if (!menu)
        return;
    for (t_jm* r : *menu->items)
        object_free(r);
    menu->items->clear();
}

extern "C" long jm_itemcount(t_jm* menu) { return menu ? (long)menu->items->size() : 0; }

extern "C" void jm_settext(t_jm* menu, long row, const char* text)
{
    if (t_jm* r = jm_row(menu, row))
        r->title = cut_symbol(text);
}

extern "C" void jm_gettext(t_jm* menu, long row, char* text)
{
    // For a row that does not exist the buffer is left as it was. Otherwise it must have room for
    // jmenu_textmax bytes.
    if (t_jm* r = jm_row(menu, row))
        copy_text(text, r->title->name);
}

extern "C" void jm_gettitle(t_jm* menu, char* text)
{
    if (menu)
        copy_text(text, menu->title->name);
}

extern "C" void jm_setcmdid(t_jm* menu, long row, t_atom_long id)
{
    if (t_jm* r = jm_row(menu, row))
        r->cmdid = id;
}

extern "C" t_atom_long jm_getid(t_jm* menu) { return menu ? menu->cmdid : 0; }

extern "C" void jm_assignsubmenu(t_jm* menu, long row, t_jm* submenu)
{
    // Stores the pointer alone. A submenu the row had before is not freed.
    if (t_jm* r = jm_row(menu, row))
        r->submenu = submenu;
}

extern "C" void jm_setheader(t_jm* menu, long row, long on)
{
    if (t_jm* r = jm_row(menu, row))
        r->header = on ? 1 : 0;
}

extern "C" void jm_checkitem(t_jm* menu, long row, long on)
{
    if (t_jm* r = jm_row(menu, row))
        r->checked = on ? 1 : 0;
}

extern "C" long jm_getcheck(t_jm* menu, long row, long* out)
{
    t_jm* r = jm_row(menu, row);
    long checked = r ? r->checked : 0;
    if (out)
        *out = checked;
    return checked;
}

extern "C" void jm_setitem(t_jm* menu, long row, long enabled)
{
    if (t_jm* r = jm_row(menu, row))
        r->enabled = enabled ? 1 : 0;
}

extern "C" void jm_setreference(t_jm* menu, void* reference)
{
    if (menu)
        menu->reference = reference;
}

extern "C" void* jm_getreference(t_jm* menu) { return menu ? menu->reference : nullptr; }

extern "C" long jm_gethelp(void) { return -1; }

extern "C" void jm_setshortcut(t_jm*, t_atom_long id, long kind, long key, long modifiers,
                               long fkey)
{
    // Shortcuts belong to a command identifier in the model, not to a menu, so the menu argument
    // plays no part.
    if (s_model)
        s_model->defineKeyPress(id, kind, key, modifiers, fkey);
}

extern "C" void jm_insertmenu(t_jm* menu, long position)
{
    // Position -1 marks a submenu, which is reached through its row and must not appear in the
    // bar. Other positions are not used for the order: menus line up as they are inserted.
    if (!menu || position == -1)
        return;
    KivMenuModel* m = model_or_make();
    if (std::find(m->menus.begin(), m->menus.end(), menu) == m->menus.end()) {
        // Linux has no application menu of its own: "<apple>" leads the bar,
        // titled with the application's name. The old bar held 100 menus;
        // the list grows instead.
        if (!std::strcmp(menu->title->name, "<apple>")) {
            m->appMenu = menu;
            m->menus.insert(m->menus.begin(), menu);
        } else {
            m->menus.push_back(menu);
        }
    }
    // Learnt again from every menu: rows gone since (a menubar box's, or the
    // Console row a box's bar leaves out) take their identifiers along, so a
    // key they had reaches the row that has it now.
    m->commands.clearQuick();
    for (t_jm* each : m->menus)
        m->addItemsWithCommands(each);
    m->menuItemsChanged();
}

extern "C" KivMenuModel* jm_getbar(void) { return s_installed ? s_installed : s_model; }

extern "C" void jm_setbar(KivMenuModel* model)
{
    // Creates the manager and registers the known commands before the windows take over its key
    // mappings.
    if (model)
        model->commandManager();
    s_installed = model;
    // Null clears the bar: whoever cleared it holds the old model, and the
    // menus inserted next make a fresh one (a menubar object builds so).
    s_model = model;
    // Runs after s_installed is set, since jm_attachwindow reads it to choose between putting a
    // bar on and taking one off.
    attach_all();
}

extern "C" void jm_destroybar(KivMenuModel* model)
{
    if (!model)
        return;
    // The windows let go of the model while it still exists. Deleting it first would leave their
    // bars and key listeners pointing at freed memory. The `_jm` menus it listed are not freed
    // with it.
    if (s_installed == model) {
        s_installed = nullptr;
        attach_all();
    }
    if (s_model == model)
        s_model = nullptr;
    delete model;
}

extern "C" void jm_shutdown(void) { jm_destroybar(s_model); }

extern "C" t_atom_long jm_popup(t_jm* menu, void*, long, long, long wantcommand, long)
{
    if (!menu)
        return 0;
    if (t_object* kiv = gensym("kiv")->thing)
        if (zgetfn(kiv, gensym("updatemenu")))
            object_method(kiv, gensym("updatemenu"), menu);
    if (s_model)
        s_model->commandManager();
    std::unique_ptr<juce::PopupMenu> pm(jm_jucemenu(menu, nullptr, true));
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return 0;
    pm->setLookAndFeel(&KivLookAndFeel::shared());
    auto where = juce::Desktop::getMousePosition();
    // Opens at the mouse pointer, as the coordinates passed in are not used, and blocks until the
    // menu closes. The result is 0 when nothing was chosen.
    int chosen = pm->showMenu(juce::PopupMenu::Options().withTargetScreenArea(
        juce::Rectangle<int>(where.x, where.y, 1, 1)));
    if (!chosen)
        return 0;
    // The caller picks the kind of answer: the chosen item's identifier, or the row's position
    // counted from 0 inside the menu or submenu that holds it.
    if (wantcommand)
        return chosen;
    long position = 0;
    return find_row(menu, chosen, &position) ? position : 0;
}

// ---- the menu bar as a whole ----

extern "C" void cocoa_utils_showmenubar(long show)
{
    s_menubar_shown = show != 0;
    attach_all();
}

extern "C" long cocoa_utils_menubarshown(void) { return s_menubar_shown; }

extern "C" void cocoa_utils_editmenustatus(void) { post("menu mode %ld", cocoa_utils_nativeedit()); }

// Each window lists its own entry in the Window menu: nothing to reset.
extern "C" void cocoa_utils_updatewindowsmenu(void) {}

// ---- the old C calls ----

extern "C" void sysmenu_init(void) {}
extern "C" KIV_API void* sysmenu_new(short number, const char* title) { return jm_new(number, title); }
extern "C" KIV_API void sysmenu_dispose(void* menu) { jm_free((t_jm*)menu); }
extern "C" KIV_API void sysmenu_appendrawitem(void* menu, const char* text)
{
    jm_appenditem((t_jm*)menu, text);
}

namespace {

// A text starting with "-" would read as a separator, an empty one as nothing.
void processitemtext(t_jm* menu, long row, const char* text)
{
    text = text ? text : "";
    // "-Low" is stored as " -Low", while a single "-" stays as it is.
    if (text[0] == '-' && text[1]) {
        char buf[jmenu_textmax];
        buf[0] = ' ';
        std::strncpy(buf + 1, text, jmenu_textmax - 2);
        // strncpy writes no zero when the text fills the space, so the last byte is set here.
        buf[jmenu_textmax - 1] = 0;
        jm_settext(menu, row, buf);
    } else if (!text[0]) {
        jm_settext(menu, row, " ");
    } else {
        jm_settext(menu, row, text);
    }
}

}  // namespace

extern "C" KIV_API void sysmenu_appenditem(void* menu, const char* text)
{
    auto* m = (t_jm*)menu;
    if (!m)
        return;
    size_t n = text ? std::strlen(text) : 0;
    // "Open/O" has a slash before its last character and is appended as written. "1/2" has one
    // too, but starts with a digit and takes the usual way through processitemtext.
    if (n >= 2 && text[n - 2] == '/' && !(text[0] >= '0' && text[0] <= '9')) {
        jm_appenditem(m, text);
        return;
    }
    jm_appenditem(m, "");
    // The empty row just added is the last one, so the item count is its row number.
    processitemtext(m, jm_itemcount(m), text);
}

extern "C" void sysmenu_insertitem(void* menu, long position, const char* text)
{
    auto* m = (t_jm*)menu;
    if (!m)
        return;
    // The position is limited here as well because the next row number is derived from it. With
    // three items, 99 becomes 3, the new row is number 4, and the text goes to that row.
    position = std::clamp(position, 0L, jm_itemcount(m));
    jm_insertitem(m, "", position);
    processitemtext(m, position + 1, text);
}

extern "C" KIV_API void sysmenu_appendseparator(void* menu) { jm_appendseparator((t_jm*)menu); }
extern "C" KIV_API void sysmenu_deleteitem(void* menu, long row) { jm_deleteitem((t_jm*)menu, row); }
extern "C" KIV_API void sysmenu_deleteallitems(void* menu) { jm_deleteallitems((t_jm*)menu); }
extern "C" void sysmenu_deleteitemsfrom(void* menu, long row)
{
    // Rows move up after each deletion, so the same number is deleted again: from row 3 of 5 it
    // runs three times and leaves two rows. A row below 1 deletes nothing.
    while (row >= 1 && jm_itemcount((t_jm*)menu) >= row)
        jm_deleteitem((t_jm*)menu, row);
}
extern "C" KIV_API long sysmenu_itemcount(void* menu) { return jm_itemcount((t_jm*)menu); }
extern "C" KIV_API void sysmenu_settext(void* menu, long row, const char* text)
{
    // Stores the text as given. A leading "-" or an empty text is adjusted just by
    // sysmenu_appenditem and sysmenu_insertitem.
    jm_settext((t_jm*)menu, row, text);
}
extern "C" void sysmenu_setrawtext(void* menu, long row, const char* text)
{
    jm_settext((t_jm*)menu, row, text);
}
extern "C" KIV_API void sysmenu_gettext(void* menu, long row, char* text)
{
    jm_gettext((t_jm*)menu, row, text);
}
extern "C" KIV_API void sysmenu_gettitle(void* menu, char* text) { jm_gettitle((t_jm*)menu, text); }
extern "C" KIV_API short sysmenu_getid(void* menu) { return (short)jm_getid((t_jm*)menu); }
extern "C" KIV_API void sysmenu_cmdid_set(void* menu, long row, t_atom_long id)
{
    jm_setcmdid((t_jm*)menu, row, id);
}
extern "C" KIV_API void sysmenu_checkitem(void* menu, long row, long on)
{
    jm_checkitem((t_jm*)menu, row, on);
}
extern "C" KIV_API long sysmenu_getcheck(void* menu, long row, long* on)
{
    return jm_getcheck((t_jm*)menu, row, on);
}
extern "C" KIV_API void sysmenu_setitem(void* menu, long row, long enabled)
{
    jm_setitem((t_jm*)menu, row, enabled);
}
extern "C" void sysmenu_setheader(void* menu, long row, long on) { jm_setheader((t_jm*)menu, row, on); }
extern "C" KIV_API void sysmenu_assignsubmenu(void* menu, long row, void* submenu)
{
    jm_assignsubmenu((t_jm*)menu, row, (t_jm*)submenu);
}
extern "C" KIV_API void sysmenu_setreference(void* menu, long, void* reference)
{
    jm_setreference((t_jm*)menu, reference);
}
extern "C" void* sysmenu_getreference(void* menu, long) { return jm_getreference((t_jm*)menu); }
extern "C" KIV_API void sysmenu_setshortcut(void* menu, t_atom_long id, long, long kind, long key,
                                            long modifiers, long fkey, long)
{
    // shortcut_press knows just these two kinds; with another one no shortcut is defined.
    if (kind == 1 || kind == 2)
        jm_setshortcut((t_jm*)menu, id, kind, key, modifiers, fkey);
}
extern "C" KIV_API void sysmenu_insert(void* menu, long position)
{
    jm_insertmenu((t_jm*)menu, position);
}
// The -1 makes jm_insertmenu return at once, so the submenu stays out of the bar.
// sysmenu_assignsubmenu is what ties it to a row.
extern "C" KIV_API void sysmenu_insertsubmenu(void* menu) { jm_insertmenu((t_jm*)menu, -1); }
extern "C" void* sysmenu_getbar(void) { return jm_getbar(); }
extern "C" void sysmenu_setbar(void* model) { jm_setbar((KivMenuModel*)model); }
extern "C" void sysmenu_clearbar(void) { jm_setbar(nullptr); }
extern "C" void sysmenu_destroybar(void* model) { jm_destroybar((KivMenuModel*)model); }
extern "C" KIV_API t_atom_long sysmenu_cmdid_popup(void* menu, long x, long y, long ignored)
{
    // The 1 asks for the command identifier; sysmenu_popup passes 0 and gets the position instead.
    return jm_popup((t_jm*)menu, nullptr, x, y, 1, ignored);
}
extern "C" KIV_API long sysmenu_popup(void* menu, long x, long y, long ignored)
{
    return (long)jm_popup((t_jm*)menu, nullptr, x, y, 0, ignored);
}
extern "C" KIV_API short sysmenu_gethelp(short* out)
{
    if (out)
        *out = -1;
    return -1;
}
extern "C" KIV_API void sysmenu_copyitems(void*, void*) {}
extern "C" KIV_API void sysmenu_setfont(void*, long, long) { bug("sysmenu_setfont: no longer supported"); }
extern "C" KIV_API void sysmenu_delete(void*) {}
extern "C" KIV_API void sysmenu_deletemh(void*) {}
extern "C" KIV_API void* sysmenu_menufromid(long) { return nullptr; }
extern "C" void* sysmenu_getnew(void)
{
    error("sysmenu_getnew: no longer supported");
    return nullptr;
}
extern "C" void* sysmenu_getnewbar(void) { return nullptr; }
extern "C" void sysmenu_setcmd(void*, long, long) {}
extern "C" void sysmenu_seticon(void*, long, long) {}
extern "C" void sysmenu_setmark(void*, long, long) {}
extern "C" long sysmenu_getmark(void*, long) { return 0; }
extern "C" void sysmenu_appendaccessories(void*) {}
extern "C" long sysmenu_getcmd(void*, long) { return 0; }
extern "C" void sysmenu_cmdid_enable(t_atom_long, long) {}
extern "C" void sysmenu_cmdid_settext(t_atom_long, const char*) {}
extern "C" void sysmenu_cmdid_setcmd(t_atom_long, long) {}
extern "C" void sysmenu_cmdid_gettext(t_atom_long, char*) {}
extern "C" void sysmenu_cmdid_check(t_atom_long, long) {}
extern "C" long sysmenu_cmdid_getcheck(t_atom_long) { return 0; }
extern "C" void sysmenu_cmdid_delete(t_atom_long) {}
extern "C" void sysmenu_cmdid_seticonindex(t_atom_long, long) {}
extern "C" void sysmenu_setcmdmod(void*, long, long) {}
extern "C" void sysmenu_installupdatehandler(void*) {}
