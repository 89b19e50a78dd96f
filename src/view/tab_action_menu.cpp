// tab_action_menu.cpp: the pop-up menu of a window's "?" tab, built on
// demand from the interface menu "tab_actionmenu".

#include <vector>

#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "shell/menus_internal.h"
#include "toolkit/utf8_text.h"
#include "view/patcher_component.h"
#include "view/patcherview_window.h"

namespace {

// Long menus are cut here: a pop-up past this is of no use to anyone.
constexpr int kMaxEntries = 200;

struct TabMenuEntry {
    t_jcommand* command;
};

}  // namespace

void patcherview_tabmenu(t_patcherview* x, void*, long px, long py)
{
    t_jmenu* menu = reinterpret_cast<t_jmenu*>(jmenu_lookup(gensym("tab_actionmenu")));
    if (!menu || !menu->items)
        return;
    juce::PopupMenu pm;
    auto entries = std::make_shared<std::vector<TabMenuEntry>>();
    for (t_jmenuitem* item : *menu->items) {
        if ((int)entries->size() >= kMaxEntries)
            break;
        if (!item)
            continue;
        if (item->kind == jmenuitem_separator) {
            pm.addSeparator();
            continue;
        }
        t_jcommand* c = item->command;
        if (!c)
            continue;
        // Enumerated entries come with the object browser's entry lists.
        if (c->enummsg && *c->enummsg->name)
            continue;
        entries->push_back({c});
        pm.addItem((int)entries->size(), utf8_string(c->label ? c->label->name : ""));
    }
    // The menu outlives this call: the view is reached through its canvas,
    // which tells when the view has gone.
    juce::Component::SafePointer<PatcherComponent> canvas(x->canvas);
    pm.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(
                         juce::Rectangle<int>((int)px, (int)py, 1, 1)),
                     [entries, canvas](int chosen) {
                         if (chosen < 1 || chosen > (int)entries->size())
                             return;
                         t_jcommand* c = (*entries)[(size_t)chosen - 1].command;
                         if (c && c->message && canvas && canvas->view)
                             object_method(&canvas->view->ob, c->message);
                     });
}
