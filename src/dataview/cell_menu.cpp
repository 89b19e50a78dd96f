// cell_menu.cpp: the menu cell. The menu runs its own loop, in which the
// client may delete the cell or the whole view, as it may while it hears of
// the choice: nothing is touched once gone.

#include "dataview/cell_menu.h"

#include <cstring>
#include <vector>

#include "graphics/font_panel.h"
#include "kiv/atom_format.h"
#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/jpopupmenu.h"
#include "kiv/juce_interop.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/translation.h"
#include "toolkit/utf8_text.h"

namespace {

// Values and items are asked this many at a time.
constexpr long kMenuCapacity = 512;

// The ids of the font menu's fixed items.
constexpr int kShowFonts = 1;
constexpr int kClear = 2;
constexpr int kFavouriteBase = 1000;
constexpr int kAddFavourite = 2000;

// The first atom as text, symbols unquoted; empty for none.
juce::String text_of(t_atom* a)
{
    long size = 0;
    char* text = nullptr;
    if (atom_gettext(1, a, &size, &text, 2) != 0 || !text)
        return {};
    juce::String s = utf8_string(text);
    sysmem_freeptr(text);
    return s;
}

// The font names of a dictionary's keys, sorted.
std::vector<t_symbol*> sorted_keys(t_dictionary* d)
{
    std::vector<t_symbol*> names;
    long count = 0;
    t_symbol** keys = nullptr;
    if (!d || dictionary_getkeys(d, &count, &keys) != 0 || !keys)
        return names;
    if (count > 0) {
        symbolarray_sort(count, keys);
        names.assign(keys, keys + count);
    }
    dictionary_freekeys(d, count, keys);
    return names;
}

juce::String header_of(const char* text) { return utf8_string(str_tr(text)) + ":"; }

}  // namespace

MenuCustomComponent::MenuCustomComponent(DataViewComponent* v, long options)
    : DataTableComponent(v, options)
{
}

MenuCustomComponent::~MenuCustomComponent() = default;

void MenuCustomComponent::setState()
{
    DataViewComponent* v = getView();
    if (v && (cellOptions & kMenuCellIndexValue) && !(cellOptions & kMenuCellViewPaints))
        currentIndex = (int)v->getSectionCellIntegerValue(section, row, column);
}

void MenuCustomComponent::paint(juce::Graphics& g)
{
    DataViewComponent* v = getView();
    const int w = getWidth(), h = getHeight();
    if (v && (cellOptions & kMenuCellViewPaints)) {
        v->doPaintSectionCell(g, section, row, column, w, h);
        drawSeparators(g);
        return;
    }
    juce::String text;
    bool hasText = false;
    if (v) {
        std::vector<t_atom> atoms((size_t)kMenuCapacity);
        long count = kMenuCapacity;
        if (cellOptions & kMenuCellIndexValue) {
            char* enabled = nullptr;
            long current = -1;
            v->getSectionCellMenu(section, row, column, &count, atoms.data(), &enabled,
                                  &current);
            if (enabled)
                sysmem_freeptr(enabled);
            if (currentIndex >= 0 && currentIndex < count) {
                text = text_of(&atoms[(size_t)currentIndex]);
                hasText = true;
            }
        } else if (v->getSectionCellValues(section, row, column, &count, atoms.data()) == 0 &&
                   count > 0) {
            text = text_of(atoms.data());
            hasText = true;
        }
    }
    int arrowsX = 6;
    if (hasText) {
        t_jrgba c{0, 0, 0, 1};
        v->getSectionCellTextColour(section, row, column, &c);
        const juce::Colour colour =
            juce_color_from_jrgba(&c).withMultipliedAlpha(isEnabled() ? 1.f : 0.5f);
        const int indent = (int)v->getSectionCellIndent(section, row, column);
        v->drawTextInCell(g, colour, text, indent + 14, w - 14 - indent, h, 0);
        arrowsX = indent + 6;
    }
    drawArrows(g, arrowsX);
    drawSeparators(g);
}

void MenuCustomComponent::mouseDown(const juce::MouseEvent&)
{
    DataViewComponent* v = getView();
    if (v && !v->isMenuOpen())
        popupMenu();
}

bool MenuCustomComponent::returnKeyPressed()
{
    popupMenu();
    return true;
}

void MenuCustomComponent::popupMenu()
{
    juce::Component::SafePointer<juce::Component> alive(this);
    juce::Component::SafePointer<DataViewComponent> owner(getView());
    if (!isEnabled() || !owner)
        return;
    // Where the cell stands, kept past the cell.
    void* const s = section;
    const int r = row, c = column;
    const int options = cellOptions;
    if (options & kMenuCellReportClick) {
        owner->notifySectionCellClicked(s, r, c);
        if (!alive || !owner)
            return;
    }
    juce::PopupMenu menu;
    int selected = -1;
    t_symbol* currentFont = nullptr;
    std::vector<t_atom> items((size_t)kMenuCapacity);
    long count = kMenuCapacity;
    // The fonts as listed, kept past the cell.
    std::vector<t_symbol*> recent, favourites;
    if (options & kMenuCellFontMenu) {
        if (owner->getSectionCellValues(s, r, c, &count, items.data()) == 0 && count > 0)
            currentFont = atom_getsym(items.data());
        selected = populateFontMenu(menu, currentFont);
        recent = recentFonts;
        favourites = favouriteFonts;
    } else {
        char* enabled = nullptr;
        long checked = -1;
        owner->getSectionCellMenu(s, r, c, &count, items.data(), &enabled, &checked);
        if (count > 1)
            for (long i = 0; i < count; i++) {
                const juce::String text = utf8_string(atom_string(&items[(size_t)i]));
                if (text == "-")
                    menu.addSeparator();
                else
                    menu.addItem((int)i + 1, text, !enabled || enabled[i], i == checked);
            }
        if (enabled)
            sysmem_freeptr(enabled);
        if (count < 2)
            return;
        // A checked index past the items would place the menu far above.
        selected = checked >= 0 && checked < count ? (int)checked : -1;
    }

    jpopupmenu_setstandardstyle_forjucemenu(&menu, 1, nullptr, 0);
    juce::Rectangle<int> area = getScreenBounds();
    if (selected == -1)
        area = juce::Rectangle<int>(area.getX(), area.getBottom(), 0, 0);
    else
        calculateScreenRect(area, selected, 0);
    owner->setMenuOpen(true);
    const int result = menu.showMenu(juce::PopupMenu::Options().withTargetScreenArea(area));
    if (owner)
        owner->setMenuOpen(false);
    // A cell gone while its menu was up leaves its place to another row,
    // which was not chosen for.
    if (result == 0 || !owner || !alive)
        return;

    owner->notifyBeginChange(s, r, c);
    t_atom value;
    bool write = true;
    if (!owner) {
        write = false;
    } else if (options & kMenuCellIndexValue) {
        owner->setSectionCellIntegerValue(s, r, c, result - 1);
        write = false;
    } else if (!(options & kMenuCellFontMenu)) {
        if (result - 1 < count)
            value = items[(size_t)(result - 1)];
        else
            write = false;
    } else if (result == kShowFonts) {
        owner->updateFontPanel(true);
        write = false;
    } else if (result == kClear && (options & kMenuCellClearItem)) {
        atom_setsym(&value, gensym(""));
    } else if (result == kAddFavourite) {
        fontpanel_addfavorite(currentFont);
        write = false;
    } else {
        t_symbol* font = nullptr;
        if (result >= kFavouriteBase) {
            const size_t i = (size_t)(result - kFavouriteBase);
            if (i < favourites.size())
                font = favourites[i];
        } else {
            const int first = (options & kMenuCellClearItem) ? 3 : 2;
            const size_t i = (size_t)(result - first);
            if (result >= first && i < recent.size())
                font = recent[i];
        }
        if (font)
            atom_setsym(&value, font);
        else
            write = false;
    }
    if (write && owner)
        owner->setSectionCellValues(s, r, c, 1, &value);
    if (owner)
        owner->notifyEndChange(s, r, c);
    if (!alive)
        return;
    setState();
    repaint();
}

int MenuCustomComponent::populateFontMenu(juce::PopupMenu& menu, t_symbol* current)
{
    const bool clear = (cellOptions & kMenuCellClearItem) != 0;
    menu.addItem(kShowFonts, utf8_string(str_tr("Show Fonts")),
                 !(cellOptions & kMenuCellNoShowFonts), false);
    if (clear)
        menu.addItem(kClear, utf8_string(str_tr("Clear")));
    // The font in use is always among the recent ones.
    if (current)
        fontpanel_addrecent(current);

    int selected = -1;
    recentFonts = sorted_keys(fontpanel_getrecent());
    if (!recentFonts.empty()) {
        menu.addSeparator();
        menu.addSectionHeader(header_of("Recently Used"));
        const int firstId = clear ? 3 : 2;
        const int firstRow = clear ? 4 : 3;
        for (size_t i = 0; i < recentFonts.size(); i++) {
            const bool isCurrent = recentFonts[i] == current;
            menu.addItem(firstId + (int)i, utf8_string(recentFonts[i]->name), true, isCurrent);
            if (isCurrent)
                selected = firstRow + (int)i;
        }
    }

    bool currentIsFavourite = false;
    favouriteFonts = sorted_keys(fontpanel_getfavorites());
    if (!favouriteFonts.empty()) {
        menu.addSeparator();
        menu.addSectionHeader(header_of("Favorites"));
        for (size_t i = 0; i < favouriteFonts.size(); i++) {
            menu.addItem(kFavouriteBase + (int)i, utf8_string(favouriteFonts[i]->name));
            if (favouriteFonts[i] == current)
                currentIsFavourite = true;
        }
        if (!currentIsFavourite)
            menu.addSeparator();
    }

    if (current && !currentIsFavourite && current != gensym("")) {
        // A translation is never longer than the English text.
        const char* format = "Add %s to Favorites";
        std::vector<char> text(std::strlen(format) + std::strlen(current->name) + 1);
        sprintf_tr(text.data(), format, current->name);
        menu.addItem(kAddFavourite, utf8_string(text.data()));
    }
    return selected;
}
