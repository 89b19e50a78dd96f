// cell_label.cpp: the label cell: its parts and their places, the text it
// reads, what it paints, the writing of typed text, the units and value
// menus and the button. Menus, file dialogs and the modal editor run loops
// of their own, in which the client may delete this cell or the whole view:
// each holds safe pointers to both and touches neither once it has gone.

#include "dataview/cell_label.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/file_dialogs_internal.h"
#include "kernel/message_text_internal.h"
#include "kiv/atom_format.h"
#include "kiv/filedialogs.h"
#include "kiv/jgraphics.h"
#include "kiv/jpopupmenu.h"
#include "kiv/juce_interop.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/message_text.h"
#include "kiv/paths.h"
#include "kiv/translation.h"
#include "shell/jdialog.h"
#include "shell/modal_editor.h"
#include "toolkit/utf8_text.h"
#include "view/patcher_component.h"

namespace {

// Values a units cell reads and writes, and what a menu reads.
constexpr long kValues = 16;
// The room offered to the client for the items of a value menu, and for the values read to find a
// units cell's current unit.
constexpr long kMenuItems = 128;

juce::String tr(const char* text) { return utf8_string(str_tr(text)); }

// Atoms as text, into room of kLabelTextDefault bytes.
juce::String text_of_atoms(long count, t_atom* atoms)
{
    // Reached with 0 or less when there is nothing to show, which gives an empty string without
    // calling the formatter.
    if (count <= 0)
        return {};
    char buffer[kLabelTextDefault] = "";
    char* text = buffer;
    long size = sizeof buffer;
    if (atom_gettext(count, atoms, &size, &text, 0) != 0)
        return {};
    return utf8_string(buffer);
}

// The path ID of the folder a path name names, else of the nearest folder
// above it that exists (a default not made yet); 0 for none.
short nearest_folder(std::string name)
{
    // Cuts one component off the end at each turn. If only "/a" exists, "/a/b/c" is tried, then
    // "/a/b", then "/a", whose path ID is returned. A leading slash ends the search, so the root
    // itself is not tried.
    while (!name.empty()) {
        short path = 0;
        char leaf[PATH_NAME_SIZE] = "";
        // A name counts as a folder only when it resolves to a nonzero path with nothing left over
        // in leaf. A name that leaves a leaf, such as a file's, is shortened and tried again.
        if (path_frompathname(name.c_str(), &path, leaf) == 0 && path && !leaf[0])
            return path;
        const size_t slash = name.find_last_of('/');
        if (slash == std::string::npos || slash == 0)
            break;
        name.erase(slash);
    }
    return 0;
}

// A surface's whole size, as a rectangle at (x, y).
t_rect surface_rect(t_jsurface* s, double x, double y)
{
    return t_rect{x, y, (double)jgraphics_image_surface_get_width(s),
                  (double)jgraphics_image_surface_get_height(s)};
}

}  // namespace

LabelCustomComponent::LabelCustomComponent(DataViewComponent* v, long options)
    : DataTableComponent(v, options)
{
    // The cell is passed twice, as the label's owner and as its listener, so a committed edit
    // comes back to labelTextChanged.
    label = std::make_unique<BoxyLabel>(juce::String(), juce::String(), this, this);
    // A single click does not open the editor; a double click does unless the option forbids it.
    // The last argument makes an edit that loses the focus commit its text instead of dropping it.
    label->setEditable(false, (options & kLabelCellNoDoubleClick) == 0, false);
    if (v)
        label->setFont(v->getGlobalFont());
    addAndMakeVisible(*label);
    // Choose wins over View, and a button with neither reads "edit". The caption "choose" is
    // longer, so it gets 60 pixels and the others 35.
    if (options & kLabelCellButton) {
        const char* caption = "edit";
        buttonWidth = 35;
        if (options & kLabelCellChoose) {
            caption = "choose";
            buttonWidth = 60;
        } else if (options & kLabelCellView) {
            caption = "view";
        }
        button = std::make_unique<BoxyTextButton>(tr(caption));
        button->setTooltip(juce::String());
        addAndMakeVisible(*button);
        button->addListener(this);
    }
    // With both drag options set, the integer one wins.
    if (options & kLabelCellDragInteger)
        label->setDragEnabled(true, false);
    else if (options & kLabelCellDragFloat)
        label->setDragEnabled(true, true);
}

LabelCustomComponent::~LabelCustomComponent()
{
    if (button)
        button->removeListener(this);
    // The label commits an open edit as it goes, through this cell: it goes
    // while the cell is whole.
    label.reset();
    // A juce::Component takes itself out of its parent when destroyed, so neither child is still
    // listed when the base destructor calls deleteAllChildren, and neither is deleted twice.
    button.reset();
}

// Six tenths of the cell, 60 at most: a cell 80 wide gives 48, one of 100 or more gives 60.
// Layout, painting and menu placement all use this width, so they stay in line with each other.
int LabelCustomComponent::unitsWidth() const { return juce::jmin(proportionOfWidth(0.6f), 60); }

void LabelCustomComponent::resized()
{
    // The branches exclude each other: an icon comes before a button, and a button before a menu.
    // In a cell 100 wide the label starts at x 2 and is 96 wide; an icon moves it to 22 and leaves
    // 76, while a 35-pixel button moves it to 37 and leaves 61.
    juce::Rectangle<int> r = getLocalBounds().reduced(2);
    if (cellOptions & kLabelCellIcon) {
        r.removeFromLeft(20);
    } else if ((cellOptions & kLabelCellButton) && button) {
        button->setBounds(r.getX(), r.getY(), buttonWidth, r.getHeight());
        r.removeFromLeft(buttonWidth);
    } else if (cellOptions & (kLabelCellUnits | kLabelCellValueMenu)) {
        r.setWidth(unitsWidth());
        // The label's left goes from 2 to 12, just past the arrows, which paint draws from 6 to 12
        // in a value menu cell.
        if (cellOptions & kLabelCellValueMenu)
            r.translate(10, 0);
    }
    label->setBounds(r.getX(), r.getY(), juce::jmax(0, r.getWidth()), juce::jmax(0, r.getHeight()));
}

void LabelCustomComponent::lookAndFeelChanged()
{
    if (DataViewComponent* v = getView())
        label->setFont(v->getGlobalFont());
}

void LabelCustomComponent::setState()
{
    DataViewComponent* v = getView();
    // The label can be null while the cell is being destroyed: unique_ptr::reset empties the
    // pointer before it deletes the label, and the edit committed at that moment may lead the
    // client back here.
    if (!v || !label)
        return;
    juce::String text;
    if (cellOptions & kLabelCellUnits) {
        t_atom values[kValues] = {};
        long count = kValues;
        // The last value is the unit, which paint draws beside the arrows, so the label shows the
        // others: for 12 and ms it shows "12". A lone value is taken as the unit and leaves the
        // label empty.
        if (v->getSectionCellValues(section, row, column, &count, values) == 0 && count > 1)
            text = text_of_atoms(count - 1, values);
    } else {
        long length = 0;
        const bool told = v->getSectionCellTextLength(section, row, column, &length) == 0;
        // A length no text has, or none at all, gets the room every cell
        // text has: a client's slip must not make a huge buffer.
        if (!told || length < 0 || length > kLabelTextMost)
            length = kLabelTextDefault - 1;
        // The length excludes the closing zero, so a text of 5 gets 6 bytes and the fallback of
        // 2047 gets 2048. A told length of 0 shows empty text without asking the client for it.
        if (length > 0) {
            std::vector<char> buffer((size_t)length + 1, 0);
            if (v->getSectionCellText(section, row, column, buffer.data(), length + 1) == 0)
                text = utf8_string(buffer.data());
        }
    }
    label->showState(text);
}

bool LabelCustomComponent::shouldNotPaint()
{
    DataViewComponent* v = getView();
    t_jcolumn* c = v ? v->columnFromId(column) : nullptr;
    return c && c->custompaint;
}

void LabelCustomComponent::paint(juce::Graphics& g)
{
    DataViewComponent* v = getView();
    if (!v)
        return;
    const int w = getWidth(), h = getHeight();
    // The client's painting replaces everything below, separators included. Without a table the
    // row is painted as not selected.
    if (t_jcolumn* c = v->columnFromId(column); c && c->custompaint) {
        HierarchicalTableListBox* table = v->getTable();
        v->customPaint(c->custompaint, g, section, row, column, w, h,
                       table && table->isRowSelectedInSection(section, row));
        return;
    }
    // The client's answers may free the view.
    juce::Component::SafePointer<DataViewComponent> alive(v);
    // Opaque black and plain style stand unless the client changes them.
    t_jrgba rgba = {0, 0, 0, 1};
    v->getSectionCellTextColour(section, row, column, &rgba);
    const juce::Colour colour = juce_color_from_jrgba(&rgba);
    long style = 0;
    if (alive)
        v->getSectionCellTextStyle(section, row, column, &style);
    if (!alive)
        return;
    label->setColour(juce::Label::textColourId, colour);
    const juce::Font font = label->getFont();
    // The client's style is used directly as juce::Font style flags, so 1 is bold, 2 italic and 3
    // both.
    if (font.getStyleFlags() != (int)style)
        label->setFont(font.withStyle((int)style));

    if (cellOptions & kLabelCellIcon) {
        ZoomController* zoom = v->getZoomController();
        // The icon is drawn at its own size, one pixel in from the top left corner. Without a zoom
        // controller the identity transform is used.
        t_jgraphics* context = jgraphics_create_internal(
            g, zoom ? zoom->forward() : juce::AffineTransform(), w, h);
        if (context) {
            t_jsurface* icon = nullptr;
            v->getSectionCellIcon(section, row, column, &icon);
            if (icon)
                jgraphics_image_surface_draw(context, icon, surface_rect(icon, 0, 0),
                                             surface_rect(icon, 1, 1));
            jgraphics_destroy(context);
        }
    }
    if (!alive)
        return;
    if (cellOptions & kLabelCellUnits) {
        // In a cell 200 wide the label's part is 60, the arrows start at 60 and the unit's text at
        // 70, with 130 left for it. The text is drawn at half opacity when the cell is disabled,
        // as the arrows are.
        const int u = unitsWidth();
        t_atom values[kValues] = {};
        long count = kValues;
        if (v->getSectionCellValues(section, row, column, &count, values) == 0 && count > 0 &&
            alive)
            v->drawTextInCell(g, colour.withMultipliedAlpha(isEnabled() ? 1.f : 0.5f),
                              text_of_atoms(1, values + count - 1), u + 10, w - u - 10, h, 0);
        drawArrows(g, u);
    } else if (cellOptions & kLabelCellValueMenu) {
        drawArrows(g, 6);
    }
    if (alive)
        drawSeparators(g);
}

// ---- typed text ----

void LabelCustomComponent::labelTextChanged(juce::Label* l)
{
    DataViewComponent* v = getView();
    if (!v || !l)
        return;
    // The text is copied before the client is told anything, because the label it comes from goes
    // when the cell does.
    const std::string text = l->getText().toStdString();
    // The client hears each write at once and may delete this cell or the
    // view before it returns; where the cell stands is kept here.
    juce::Component::SafePointer<DataViewComponent> owner(v);
    void* const s = section;
    const int r = row, c = column;
    const int options = cellOptions;
    v->notifyBeginChange(s, r, c);
    if (!owner)
        return;
    if (options & kLabelCellUnits) {
        t_atom values[kValues] = {};
        long count = kValues;
        owner->getSectionCellValues(s, r, c, &count, values);
        long parsedCount = 0;
        t_atom* parsed = nullptr;
        atom_setparse(&parsedCount, &parsed, text.c_str());
        // Text that parses to nothing writes no values, yet the change begun above is still ended.
        if (parsed && parsedCount > 0 && owner) {
            // The typed values, then the unit the cell had, when it had one.
            t_atom written[kValues];
            // One place is kept for the unit, so at most 15 typed values are taken. Typing "7 8"
            // into a cell holding 5 and ms writes 7, 8 and ms.
            const long n = juce::jmin(parsedCount, kValues - 1);
            std::memcpy(written, parsed, sizeof(t_atom) * (size_t)n);
            long total = n;
            if (count > 0)
                written[total++] = values[count - 1];
            owner->setSectionCellValues(s, r, c, total, written);
        }
        // The parser allocated this array, so it is freed even when the view has gone.
        if (parsed)
            sysmem_freeptr(parsed);
    } else {
        owner->setSectionCellTextValue(s, r, c, text.c_str(), (options & kLabelCellSymbol) != 0,
                                       (options & kLabelCellString) != 0);
    }
    if (owner)
        owner->notifyEndChange(s, r, c);
}

// ---- clicks, keys and editing ----

void LabelCustomComponent::mouseDown(const juce::MouseEvent&)
{
    DataViewComponent* v = getView();
    // The menu's loop still delivers mouse events, so the view's flag, set around that loop in
    // doMouseDown, keeps a click from opening a second menu.
    if (v && !labelJustWentAway() && !v->isMenuOpen())
        doMouseDown();
}

void LabelCustomComponent::notifyDrag()
{
    if (cellOptions & kLabelCellValueMenu)
        doMouseDown();
}

bool LabelCustomComponent::returnKeyPressed()
{
    // False leaves the key unused here while an edit is open. Otherwise the editor is opened,
    // which is also how "Other..." in the value menu lets a value be typed.
    if (label->isBeingEdited())
        return false;
    label->showEditor();
    return true;
}

void LabelCustomComponent::edit() { label->showEditor(); }

bool LabelCustomComponent::isEditing() { return label && label->isBeingEdited(); }

void LabelCustomComponent::doMouseDown()
{
    const bool units = (cellOptions & kLabelCellUnits) != 0;
    const bool valueMenu = !units && (cellOptions & kLabelCellValueMenu) != 0;
    // Units wins when both options are set. A cell with neither, or a disabled one, returns before
    // notifyClicked, so no click is reported from here.
    if ((!units && !valueMenu) || !isEnabled())
        return;
    juce::Component::SafePointer<LabelCustomComponent> alive(this);
    juce::Component::SafePointer<DataViewComponent> owner(getView());
    notifyClicked();
    if (!alive || !owner)
        return;
    void* const s = section;
    const int r = row, c = column;

    std::vector<t_atom> items;
    int current = -1;
    int xOffset = 0;
    if (units) {
        long n = 0;
        t_atom* unitSyms = nullptr;
        owner->getSectionCellUnitSyms(s, r, c, &n, &unitSyms);
        if (unitSyms) {
            // The list was allocated for this call: it is copied so that it can be freed at once,
            // before the menu's loop runs.
            items.assign(unitSyms, unitSyms + juce::jmax(0L, n));
            sysmem_freeptr(unitSyms);
        }
        if (!alive || !owner)
            return;
        std::vector<t_atom> values((size_t)kMenuItems);
        long count = kMenuItems;
        owner->getSectionCellValues(s, r, c, &count, values.data());
        if (!alive || !owner)
            return;
        // The unit in use is the cell's last value, and the first item equal to it gets the tick.
        // With no match current stays -1 and no item is ticked.
        for (size_t i = 0; count > 0 && i < items.size() && current < 0; i++)
            if (atom_equal(&items[i], &values[(size_t)count - 1]))
                current = (int)i;
        xOffset = unitsWidth();
    } else {
        long n = kMenuItems;
        items.resize((size_t)kMenuItems);
        char* enabled = nullptr;
        long chosen = -1;
        owner->getSectionCellMenu(s, r, c, &n, items.data(), &enabled, &chosen);
        // Every item is enabled, and none is a separator.
        if (enabled)
            sysmem_freeptr(enabled);
        if (!alive || !owner)
            return;
        // The client sets the count, so it is held between 0 and the room offered. A chosen index
        // outside the list then counts as no choice.
        items.resize((size_t)juce::jlimit(0L, kMenuItems, n));
        current = chosen >= 0 && chosen < (long)items.size() ? (int)chosen : -1;
    }
    // An empty list opens no menu at all, not even one with "Other..." alone.
    if (items.empty())
        return;

    juce::PopupMenu menu;
    const int n = (int)items.size();
    // Item IDs start at 1 because showMenu returns 0 when the menu is dismissed, so result r
    // stands for items[r - 1].
    for (int i = 0; i < n; i++)
        menu.addItem(i + 1, utf8_string(atom_string(&items[(size_t)i])), true, i == current);
    if (valueMenu) {
        // "Other..." takes the ID after the last item and the tick when the value is not in the
        // list. With 3 items it has ID 4 and, if ticked, index 3, so its row is the one placed
        // over the cell.
        menu.addItem(n + 1, tr("Other..."), true, current < 0);
        if (current < 0)
            current = n;
    }
    jpopupmenu_setstandardstyle_forjucemenu(&menu, 1, nullptr, 0);
    juce::Rectangle<int> area = getScreenBounds();
    // With items 20 high and index 3 the rectangle moves up 62 pixels. An index of -1, possible
    // here only for units, skips the horizontal offset too.
    calculateScreenRect(area, current, xOffset);
    owner->setMenuOpen(true);
    const int result = menu.showMenu(juce::PopupMenu::Options().withTargetScreenArea(area));
    // Cleared before the result is looked at: a dismissed menu, or a cell deleted meanwhile, must
    // not leave the flag set, or mouseDown would open no further menu in this view.
    if (owner)
        owner->setMenuOpen(false);
    if (!alive || !owner || result == 0)
        return;
    if (valueMenu && result == n + 1) {
        returnKeyPressed();
        return;
    }
    if (result < 1 || result > n)
        return;
    // The values are read afresh because the client may have changed them while the menu was open.
    // All are written back with the last one replaced: 12 and ms, with s picked, becomes 12 and s.
    t_atom values[kValues] = {};
    long count = kValues;
    owner->getSectionCellValues(s, r, c, &count, values);
    if (!owner || count < 1)
        return;
    owner->notifyBeginChange(s, r, c);
    values[count - 1] = items[(size_t)result - 1];
    if (owner)
        owner->setSectionCellValues(s, r, c, count, values);
    if (owner)
        owner->notifyEndChange(s, r, c);
    if (!alive)
        return;
    // Reads the cell back from the client, so the label shows what the client kept, which may
    // differ from what was picked.
    setState();
    repaint();
}

// ---- the button ----

void LabelCustomComponent::buttonClicked(juce::Button*)
{
    if (!isEnabled())
        return;
    if (cellOptions & kLabelCellChoose)
        chooseFile();
    else if ((cellOptions & kLabelCellEdit) && !(cellOptions & kLabelCellView))
        editInWindow();
}

void LabelCustomComponent::chooseFile()
{
    DataViewComponent* v = getView();
    if (!v)
        return;
    juce::Component::SafePointer<LabelCustomComponent> alive(this);
    long count = 0;
    t_fourcc* given = nullptr;
    char allocated = 0;
    v->getSectionCellFileTypes(section, row, column, &count, &given, &allocated);
    // The types are copied: the dialog's loop may outlast the client's array.
    std::vector<t_fourcc> types;
    // The count is later passed to the dialog as a short, so it is capped at that type's largest
    // value.
    if (given && count > 0)
        types.assign(given, given + juce::jmin(count, 0x7fffL));
    if (given && allocated)
        sysmem_freeptr(given);
    if (!alive)
        return;
    const t_fourcc folder = KIV_FOURCC('f', 'o', 'l', 'd');
    char chosen[PATH_NAME_SIZE] = "";
    // The folder dialog opens only when the folder type stands alone; among other types it goes to
    // the file dialog with the rest of the list.
    if (types.size() == 1 && types[0] == folder) {
        getfolder_startin(nearest_folder(label->getText().toStdString()));
        short path = 0;
        if (getfolder(&path) != 0 || !alive)
            return;
        if (path_topathname(path, "", chosen) != 0)
            return;
    } else {
        char name[PATH_NAME_SIZE] = "";
        short path = 0;
        t_fourcc type = 0;
        const t_fourcc* list = types.empty() ? nullptr : types.data();
        if (open_dialog(name, &path, &type, list, (short)types.size()) != 0 || !alive)
            return;
        // A file the search path finds is named alone.
        char found[PATH_NAME_SIZE];
        // The search works on a copy, so name stays as the dialog gave it for both outcomes below:
        // the bare name when the search succeeds, the full path when it does not.
        std::snprintf(found, sizeof found, "%s", name);
        short foundPath = 0;
        t_fourcc foundType = 0;
        if (locatefile_extended(found, &foundPath, &foundType, list, (short)types.size()) == 0)
            std::snprintf(chosen, sizeof chosen, "%s", name);
        else if (path_topathname(path, name, chosen) != 0)
            return;
    }
    if (alive)
        label->setText(utf8_string(chosen), true);
}

void LabelCustomComponent::editInWindow()
{
    DataViewComponent* v = getView();
    if (!v)
        return;
    char description[kLabelTextDefault];
    v->getSectionCellDescription(section, row, column, description);
    juce::Component::SafePointer<LabelCustomComponent> alive(this);
    juce::Component::SafePointer<DataViewComponent> owner(v);
    // Tests suppress it as every other dialog: it answers cancelled.
    if (!alive || !owner || g_kiv_testing_dialogsuppress)
        return;
    auto window = std::make_unique<ModalEditorWindow>(owner.getComponent(), label->getText(),
                                                      utf8_string(description), false);
    owner->notifyEnterModal(true);
    window->setVisible(true);
    const int result = window->runModalLoop();
    // The view was told of the modal state, so it is told of its end even if this cell was deleted
    // during the loop.
    if (owner)
        owner->notifyEnterModal(false);
    juce::String edited;
    window->getEditorText(edited);
    // The text is taken out first and the window destroyed before the write below, in which the
    // client may delete the view the window was made with. A result of 0 writes nothing.
    window.reset();
    if (alive && result != 0)
        label->setText(edited, true);
}
