// listbox_hierarchical.cpp: the sectioned list box: its model's defaults,
// and the box as the toolkit list's own model, mapping each flat row to its
// section to paint it, click it and move the selection over it.

#include "dataview/listbox_hierarchical.h"

#include "dataview/listbox_rows.h"
#include "graphics/graphics_internal.h"
#include "kiv/translation.h"
#include "toolkit/utf8_text.h"

// Flat row numbers come in from the toolkit list, are resolved to a section and a row in it by
// asking the model afresh, and go out again as model calls in section terms. The box stores no
// layout, so open and show-all state live in the model, and a change to either needs the list to
// recount before its row numbers match again. Toggling therefore runs in a fixed order: the
// model's state, its notification, then the recount and repaint. The default model bodies describe
// an empty list and let the box do its own painting and click handling. The two fonts are built
// once and shared by these defaults.
juce::Font listbox_rows::default_font(bool bold)
{
    // Resolving a family asks the font map under a lock: rows paint often.
    static const juce::Font plain = font_make("Arial", false, false, 13.f);
    static const juce::Font boldFont = font_make("Arial", true, false, 13.f);
    // Returned by value, so a caller that alters its font leaves the cached one as it was.
    return bold ? boldFont : plain;
}

// ---- the model's defaults ----

int HierarchicalListBoxModel::getNumSections() { return 0; }
void* HierarchicalListBoxModel::getSectionAtIndex(int) { return nullptr; }
bool HierarchicalListBoxModel::sectionHeaderIsSelectable(void*) { return false; }
// Closed here and without a header below, a section takes up no flat rows at all until a model
// overrides one of the two.
bool HierarchicalListBoxModel::isSectionOpen(void*) { return false; }
// The box keeps no open flag of its own: a toggle shows only if the model stores the value here
// and reports it from isSectionOpen.
void HierarchicalListBoxModel::sectionSetOpen(void*, bool) {}
bool HierarchicalListBoxModel::sectionShowsAll(void*) { return false; }
void HierarchicalListBoxModel::sectionSetShowsAll(void*, bool) {}
bool HierarchicalListBoxModel::isSectionHeaderVisible(void*) { return false; }
void HierarchicalListBoxModel::topWasSelected() {}
int HierarchicalListBoxModel::getNumRowsForSection(void*) { return 0; }

bool HierarchicalListBoxModel::sectionShowsMoreOrLess(void* section)
{
    // Does not depend on whether the section shows all now, so the header still has its "Show
    // Less" after everything is shown.
    return getNumExtraRowsForSection(section) > 0;
}

juce::String HierarchicalListBoxModel::getSectionHeaderName(void*) { return {}; }
int HierarchicalListBoxModel::getSectionDefaultShowingItemCount(void*) { return 20; }

juce::String HierarchicalListBoxModel::getSectionHeaderShowMoreText(void* section)
{
    // Names the action a click would take, not the present state. The header measures this text
    // before drawing it, so both calls have to give the same answer.
    return utf8_string(str_tr(sectionShowsAll(section) ? "Show Less" : "Show More"));
}

bool HierarchicalListBoxModel::getSectionHeaderShowItemCount(void*) { return true; }
juce::Image HierarchicalListBoxModel::getSectionHeaderIcon(void*) { return {}; }

juce::Font HierarchicalListBoxModel::getSectionHeaderFont(void*)
{
    return listbox_rows::default_font(true);
}

void HierarchicalListBoxModel::getSectionItem(void*, int, juce::Image& icon, juce::String& text,
                                              juce::String& detail)
{
    // All three are outputs and are cleared here; paintItem skips an invalid icon and an empty
    // detail.
    icon = juce::Image();
    text = {};
    detail = {};
}

juce::Font HierarchicalListBoxModel::getSectionItemFont(void*, int)
{
    return listbox_rows::default_font(false);
}

void HierarchicalListBoxModel::sectionOpeningChanged(void*) {}
void HierarchicalListBoxModel::sectionShowingAllChanged(void*) {}
void HierarchicalListBoxModel::sectionItemSelected(void*, int) {}
void HierarchicalListBoxModel::sectionItemClicked(void*, int, const juce::MouseEvent&) {}
void HierarchicalListBoxModel::sectionItemDoubleClicked(void*, int, const juce::MouseEvent&) {}
void HierarchicalListBoxModel::sectionHeaderSelected(void*) {}
bool HierarchicalListBoxModel::sectionHeaderClicked(void*, const juce::MouseEvent&)
{
    // False lets the box go on to its own handling, the triangle first and then "Show More".
    return false;
}

bool HierarchicalListBoxModel::sectionHeaderDoubleClicked(void*, const juce::MouseEvent&)
{
    return false;
}

void HierarchicalListBoxModel::selectedRowsChangedInSection(void*, int) {}

bool HierarchicalListBoxModel::paintSectionRowItem(void*, int, juce::Graphics&, int, int, bool)
{
    return false;
}

bool HierarchicalListBoxModel::paintSectionHeader(void*, juce::Graphics&, int, int, bool)
{
    return false;
}

void HierarchicalListBoxModel::drawDisclosureTriangle(void* section, juce::Graphics& g, int,
                                                      int height, bool open, bool selected,
                                                      bool keepColour)
{
    // With keepColour the triangle is filled in whatever colour the caller has set.
    if (!keepColour)
        g.setColour(getSectionHeaderTextColour(section, selected));
    listbox_rows::fill_triangle(g, height, open);
}

void HierarchicalListBoxModel::drawMoreOrLess(void* section, juce::Graphics& g, int width,
                                              int height)
{
    const juce::String text = getSectionHeaderShowMoreText(section);
    const int textWidth = g.getCurrentFont().getStringWidth(text);
    // Places the text so that it ends 5 pixels short of the right edge: at width 200 and text
    // width 60 it starts at 135 in a box 65 wide. The width is measured in the current font, so
    // the caller sets the header's font first.
    g.drawText(text, width - 5 - textWidth, 0, textWidth + 5, height,
               juce::Justification::centredLeft, true);
}

juce::Component* HierarchicalListBoxModel::refreshComponentForSectionRow(void*, int, bool,
                                                                         juce::Component*)
{
    return nullptr;
}

juce::Colour HierarchicalListBoxModel::getSectionHeaderBackgroundColour(void*, bool)
{
    return juce::Colours::lightgrey;
}

juce::Colour HierarchicalListBoxModel::getSectionHeaderTextColour(void*, bool)
{
    return juce::Colours::darkgrey;
}

juce::Colour HierarchicalListBoxModel::getSectionItemTextColour(void*, int, bool)
{
    return juce::Colours::black;
}

juce::Colour HierarchicalListBoxModel::getSectionItemBackgroundColour(void*, int row,
                                                                      bool selected)
{
    if (selected)
        return juce::Colours::lightblue;
    // The row counts within its section, so the stripes start over with whitesmoke at each
    // section's first item.
    return row % 2 ? juce::Colours::white : juce::Colours::whitesmoke;
}

int HierarchicalListBoxModel::getRowHeight() { return 20; }
bool HierarchicalListBoxModel::otherKeyPressed(const juce::KeyPress&, int) { return false; }
bool HierarchicalListBoxModel::getSelectionIsCircular() { return true; }
bool HierarchicalListBoxModel::getTopIsSelectable() { return false; }

juce::String HierarchicalListBoxModel::getSectionDragSourceDescription(void*,
                                                                       const juce::SparseSet<int>&)
{
    return {};
}

int HierarchicalListBoxModel::getNumExtraRowsForSection(void* section)
{
    const int items = getNumRowsForSection(section);
    const int shown = getSectionDefaultShowingItemCount(section);
    // With 50 items and a default of 20 this gives 30; with exactly 20 items, or a default of 0,
    // it gives 0.
    return shown != 0 && shown < items ? items - shown : 0;
}

// ---- the box ----

HierarchicalListBox::HierarchicalListBox(const juce::String& name,
                                         HierarchicalListBoxModel* m)
    : KivListBox(name, nullptr), model(m)
{
    // The box is its own list model; handed over once it is whole, since
    // the list asks its model for rows at once.
    juce::ListBox::setModel(this);
    // The height is read here and in setModel only, so the box does not notice a model that later
    // answers differently.
    if (model)
        setRowHeight(model->getRowHeight());
}

// The list's base outlives the model base and the members during destruction, so it has to let go
// of this object as its model before they are gone. The sectioned model itself is not owned and is
// not deleted.
HierarchicalListBox::~HierarchicalListBox() { juce::ListBox::setModel(nullptr); }

void HierarchicalListBox::setModel(HierarchicalListBoxModel* m)
{
    // Setting the same model again does nothing, not even a recount, so this is no way to announce
    // changed data.
    if (m == model)
        return;
    model = m;
    if (model)
        setRowHeight(model->getRowHeight());
    repaint();
    updateContent();
}

void HierarchicalListBox::contentChanged()
{
    // The recount adjusts the list to the new number of rows; the repaint is needed as well
    // because a row that stays may now stand for another item.
    updateContent();
    repaint();
}

int HierarchicalListBox::getNumRows() { return model ? listbox_rows::total(*model) : 0; }

int HierarchicalListBox::sectionRowCount(void* section)
{
    return model ? listbox_rows::section_count(*model, section) : 0;
}

void HierarchicalListBox::rowToSectionAndRow(int row, void*& section, int& rowInSection,
                                             bool& isHeader)
{
    section = nullptr;
    isHeader = false;
    // rowInSection is left untouched when no row is found, which is why callers start it at -1.
    // With two open sections of 3 and 2 items, both with headers, rows 0 and 4 are headers and row
    // 5 is item 0 of the second.
    if (model)
        listbox_rows::locate(*model, row, section, rowInSection, isHeader);
}

void HierarchicalListBox::sectionAndRowToRow(void* section, int rowInSection, int& row)
{
    // The item is not checked against what is showing: the section must be open and the item
    // within its shown rows, or the result falls on some other section's row. A result of 0 can
    // also mean the first row, so it does not prove that the section was missing.
    row = model ? listbox_rows::row_of(*model, section, rowInSection) : 0;
}

void HierarchicalListBox::scrollToSectionHeader(void* section)
{
    // The position is a fraction of the rows that do not fit: with 30 rows, 10 of them on screen,
    // a header at row 5 gives 5 / 20 = 0.25. A section within the last screenful cannot reach the
    // top.
    if (model)
        listbox_rows::scroll_to_header(*this, *model, section);
}

void HierarchicalListBox::paintListBoxItem(int row, juce::Graphics& g, int width, int height,
                                           bool selected)
{
    void* section = nullptr;
    int rowInSection = -1;
    bool header = false;
    rowToSectionAndRow(row, section, rowInSection, header);
    // A section was found only if there is a model, so the two painters below use it without a
    // check of their own.
    if (!section)
        return;
    if (header)
        paintHeader(section, g, width, height, selected);
    else
        paintItem(section, rowInSection, g, width, height, selected);
}

void HierarchicalListBox::paintHeader(void* section, juce::Graphics& g, int width, int height,
                                      bool selected)
{
    if (model->paintSectionHeader(section, g, width, height, selected))
        return;
    // A header that cannot be selected gets its unselected background even when the list reports
    // its row as selected.
    g.fillAll(model->getSectionHeaderBackgroundColour(
        section, model->sectionHeaderIsSelectable(section) && selected));
    const bool open = model->isSectionOpen(section);
    model->drawDisclosureTriangle(section, g, width, height, open, selected, false);
    g.setFont(model->getSectionHeaderFont(section));
    // Set again after the triangle, since an overriding drawDisclosureTriangle may leave another
    // colour behind.
    g.setColour(model->getSectionHeaderTextColour(section, selected));
    juce::String title = model->getSectionHeaderName(section);
    if (model->getSectionHeaderShowItemCount(section))
        title << " (" << model->getNumRowsForSection(section) << ")";
    // The title starts at 23, clear of the triangle, whose right edge is at 18 when open.
    g.drawText(title, 23, 0, width - 23, height, juce::Justification::centredLeft, true);
    if (!open || !model->sectionShowsMoreOrLess(section))
        return;
    const juce::Font& font = g.getCurrentFont();
    const int textWidth = font.getStringWidth(model->getSectionHeaderShowMoreText(section));
    // Drawn only if it fits beside the title: at width 200 and a title of 100, the text must be
    // narrower than 77.
    if (textWidth < (width - 23) - font.getStringWidth(title))
        model->drawMoreOrLess(section, g, width, height);
}

void HierarchicalListBox::paintItem(void* section, int row, juce::Graphics& g, int width,
                                    int height, bool selected)
{
    // The model may paint the whole row itself; nothing has been filled or set up before it is
    // asked.
    if (model->paintSectionRowItem(section, row, g, width, height, selected))
        return;
    g.fillAll(model->getSectionItemBackgroundColour(section, row, selected));
    const juce::Font font = model->getSectionItemFont(section, row);
    g.setColour(model->getSectionItemTextColour(section, row, selected));
    juce::Image icon;
    juce::String text, detail;
    model->getSectionItem(section, row, icon, text, detail);
    // Drawn unscaled from x 16, so an icon wider than 20 pixels runs under the text at 36.
    if (icon.isValid())
        g.drawImageAt(icon, 16, 4);
    const juce::Font bold = font.boldened();
    g.setFont(bold);
    g.drawText(text, 36, 0, width - 36, height, juce::Justification::centredLeft, true);
    if (detail.isEmpty())
        return;
    // Measured in the bold font the text was drawn in, so the detail follows on directly: a text
    // 80 wide puts it at 116. The plain font is set only after this.
    const int x = 36 + bold.getStringWidth(text);
    g.setFont(font);
    g.drawText(" " + detail, x, 0, width - x, height, juce::Justification::centredLeft, true);
}

void HierarchicalListBox::listBoxItemClicked(int row, const juce::MouseEvent& e)
{
    void* section = nullptr;
    int rowInSection = -1;
    bool header = false;
    rowToSectionAndRow(row, section, rowInSection, header);
    if (!section)
        return;
    if (!header) {
        model->sectionItemClicked(section, rowInSection, e);
        return;
    }
    // The model is asked first and can keep the click from toggling anything.
    if (model->sectionHeaderClicked(section, e))
        return;
    // The triangle is tested before "Show More", so a click on it opens or closes the section and
    // does nothing else.
    if (isClickOnDisclosureTriangle(e))
        toggleHeaderOpen(section);
    else if (model->sectionShowsMoreOrLess(section) && isClickOnMoreOrLess(section, e))
        toggleMoreOrLess(section);
}

void HierarchicalListBox::listBoxItemDoubleClicked(int row, const juce::MouseEvent& e)
{
    void* section = nullptr;
    int rowInSection = -1;
    bool header = false;
    rowToSectionAndRow(row, section, rowInSection, header);
    if (!section)
        return;
    if (header)
        toggleHeaderOpen(section);
    else
        model->sectionItemDoubleClicked(section, rowInSection, e);
}

bool HierarchicalListBox::isClickOnDisclosureTriangle(const juce::MouseEvent& e) const
{
    // 18 is the right edge of the open triangle in fill_triangle; the two have to change together.
    return e.x < 18;
}

bool HierarchicalListBox::isClickOnMoreOrLess(void*, const juce::MouseEvent& e) const
{
    return e.x > moreOrLessEdge;
}

void HierarchicalListBox::setHeaderOpen(void* section, bool open)
{
    if (!model)
        return;
    model->sectionSetOpen(section, open);
    // Sent after the state is stored but before the recount, so the model can still change its
    // rows in this call and have them counted. It is sent even when the section already was in the
    // asked state.
    model->sectionOpeningChanged(section);
    contentChanged();
}

void HierarchicalListBox::toggleHeaderOpen(void* section)
{
    if (model)
        setHeaderOpen(section, !model->isSectionOpen(section));
}

void HierarchicalListBox::toggleMoreOrLess(void* section)
{
    if (!model)
        return;
    // An open section of 50 items with a header and a default of 20 goes from 21 flat rows to 51,
    // or back.
    model->sectionSetShowsAll(section, !model->sectionShowsAll(section));
    model->sectionShowingAllChanged(section);
    contentChanged();
}

void HierarchicalListBox::selectedRowsChanged(int lastRowSelected)
{
    void* section = nullptr;
    int rowInSection = -1;
    bool header = false;
    rowToSectionAndRow(lastRowSelected, section, rowInSection, header);
    // Clearing the selection arrives as row -1, which has no section, so the model hears neither
    // of that nor of a selected header here.
    if (section && !header)
        model->selectedRowsChangedInSection(section, rowInSection);
}

bool HierarchicalListBox::otherKeyPressed(const juce::KeyPress& key, int lastRowSelected)
{
    if (!model)
        return false;
    // Only the key code is compared, so the arrows count with modifiers held too. They are
    // reported as used even when the selection could not move.
    if (key.isKeyCode(juce::KeyPress::upKey)) {
        selectPrevious();
        return true;
    }
    if (key.isKeyCode(juce::KeyPress::downKey)) {
        selectNext();
        return true;
    }
    // The row passed on is the flat one; a model that wants the item has to convert it.
    return model->otherKeyPressed(key, lastRowSelected);
}

void HierarchicalListBox::selectNext()
{
    // With an unselectable header at row 0 and items at 1 and 2, a circular selection without a
    // selectable top goes from 2 past the end, skips 0 and lands on 1. With nothing selected the
    // walk starts at row 0.
    if (model)
        listbox_rows::select_next(*this, *model, model->getSelectionIsCircular(),
                                  model->getTopIsSelectable());
}

void HierarchicalListBox::selectPrevious()
{
    // In the same three rows, moving up from 1 meets the header and goes round to 2. With nothing
    // selected, a circular selection tries the last row first and a non-circular one stays put.
    if (model)
        listbox_rows::select_previous(*this, *model, model->getSelectionIsCircular(),
                                      model->getTopIsSelectable());
}

juce::Component* HierarchicalListBox::refreshComponentForRow(int row, bool selected,
                                                             juce::Component* existing)
{
    void* section = nullptr;
    int rowInSection = -1;
    bool header = false;
    rowToSectionAndRow(row, section, rowInSection, header);
    // An override takes over the existing component with this call: it either returns it for reuse
    // or deletes it.
    if (section && !header)
        return model->refreshComponentForSectionRow(section, rowInSection, selected, existing);
    // The list hands over ownership of the old component. A row that held an item may have become
    // a header or gone, so its component is deleted here; deleting null is harmless.
    delete existing;
    return nullptr;
}

const juce::SparseSet<int>& HierarchicalListBox::transformRows(const juce::SparseSet<int>& rows,
                                                               void*& section)
{
    section = nullptr;
    transformed.clear();
    // Flat rows 5 and 6, the two items of a second section whose header is row 4, become 0 and 1.
    // Ranges from several sections are merged into one set, while only the last range's section is
    // reported.
    if (model)
        listbox_rows::transform(*model, rows, transformed, section);
    return transformed;
}

juce::var HierarchicalListBox::getDragSourceDescription(const juce::SparseSet<int>& rows)
{
    if (!model)
        return {};
    void* section = nullptr;
    // Taken as a copy, so the rows stay valid if the model calls transformRows again while it
    // builds its description.
    const juce::SparseSet<int> inSection = transformRows(rows, section);
    return model->getSectionDragSourceDescription(section, inSection);
}
