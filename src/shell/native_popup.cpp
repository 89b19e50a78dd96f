// native_popup.cpp: pop-up menus made from toolkit menus, as the menu
// callers that once used the platform's own menus expect them.

#include "shell/native_popup.h"

#include "shell/native_menus.h"

namespace {

// The position of the item with that identifier within the menu that holds
// it, searched through submenus; -1 when none.
long position_of(const juce::PopupMenu& menu, int id)
{
    // Separators and section headers take up a position too: with Cut (1), a separator and Paste
    // (2), looking up 2 gives 2.
    long position = 0;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next(); position++) {
        const auto& item = it.getItem();
        if (item.subMenu) {
            // A match inside a submenu returns its place there, not the parent's row. Submenus are
            // searched before their own parent item, so with duplicate identifiers the nested one
            // wins.
            if (long inner = position_of(*item.subMenu, id); inner >= 0)
                return inner;
        }
        if (item.itemID == id && !item.isSeparator && !item.isSectionHeader)
            return position;
    }
    return -1;
}

}  // namespace

juce::PopupMenu* cocoa_utils_convert_juce_to_nsmenu(const juce::PopupMenu& menu)
{
    auto* out = new juce::PopupMenu;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const auto& item = it.getItem();
        const juce::String text = jm_shown_text(item.text.toRawUTF8());
        if (item.isSeparator) {
            // JUCE adds no separator at the start of a menu or straight after another one, so rows
            // below such a separator move up in the copy.
            out->addSeparator();
        } else if (item.isSectionHeader) {
            juce::PopupMenu::Item header(text);
            header.setEnabled(false);
            out->addItem(header);
        } else if (item.subMenu) {
            // Recursion copies nested levels; the parent item then takes ownership of the copy.
            std::unique_ptr<juce::PopupMenu> sub(cocoa_utils_convert_juce_to_nsmenu(*item.subMenu));
            juce::PopupMenu::Item parent(text);
            parent.itemID = item.itemID;
            parent.isEnabled = item.isEnabled;
            parent.subMenu = std::move(sub);
            out->addItem(std::move(parent));
        } else {
            juce::PopupMenu::Item plain(text);
            plain.itemID = item.itemID;
            plain.isEnabled = item.isEnabled;
            plain.isTicked = item.isTicked;
            out->addItem(std::move(plain));
        }
    }
    return out;
}

void cocoa_utils_popup(juce::PopupMenu* menu, void* /*view*/, long, long, long* position,
                       long* command, long)
{
    long chosenposition = 0, chosencommand = 0;
    if (menu && juce::MessageManager::getInstanceWithoutCreating()) {
        // Blocks until the menu closes; 0 means it was dismissed, so both results stay 0.
        int id = menu->showMenu(juce::PopupMenu::Options().withMousePosition());
        if (id != 0) {
            chosencommand = id;
            long at = position_of(*menu, id);
            // The first row also answers 0, so only a nonzero command tells a choice from a
            // dismissal.
            chosenposition = at > 0 ? at : 0;
        }
    }
    // Either result pointer may be null.
    if (position)
        *position = chosenposition;
    if (command)
        *command = chosencommand;
}
