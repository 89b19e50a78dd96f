// listbox_table.cpp: the sectioned table list box: its model's defaults,
// the table as the toolkit table's own model translating flat rows into
// section rows, and the header rows' component.

#include "dataview/listbox_table.h"

#include <algorithm>

#include "dataview/listbox_rows.h"

// ---- the model's defaults ----

int HierarchicalTableListBoxModel::getNumSections() { return 0; }
// The default of no sections means this is never asked for by the loop in getColumnAutoSizeWidth;
// a model that overrides getNumSections must override this too, or every index yields a null
// section.
void* HierarchicalTableListBoxModel::getSectionAtIndex(int) { return nullptr; }
bool HierarchicalTableListBoxModel::sectionHeaderIsSelectable(void*) { return false; }
bool HierarchicalTableListBoxModel::isSectionOpen(void*) { return false; }
// toggleHeaderOpen writes through this and the next update reads isSectionOpen. The two must be
// overridden together: with this empty body the toggle is announced but the section stays as it
// was.
void HierarchicalTableListBoxModel::sectionSetOpen(void*, bool) {}
bool HierarchicalTableListBoxModel::sectionShowsAll(void*) { return false; }
// Paired with sectionShowsAll in the same way: toggleMoreOrLess sets the inverse of what that
// method returns, so the value given here has to be stored for it to read back.
void HierarchicalTableListBoxModel::sectionSetShowsAll(void*, bool) {}
bool HierarchicalTableListBoxModel::isSectionHeaderVisible(void*) { return false; }
void HierarchicalTableListBoxModel::topWasSelected() {}
int HierarchicalTableListBoxModel::getNumRowsForSection(void*) { return 0; }

// Does not look at sectionShowsAll, so it stays true once every item is on show. That keeps the
// text on the header, and the click on it working, for folding the section back.
bool HierarchicalTableListBoxModel::sectionShowsMoreOrLess(void* section)
{
    return getNumExtraRowsForSection(section) > 0;
}

juce::String HierarchicalTableListBoxModel::getSectionHeaderName(void*) { return {}; }
int HierarchicalTableListBoxModel::getSectionDefaultShowingItemCount(void*) { return 20; }

juce::String HierarchicalTableListBoxModel::getSectionHeaderShowMoreText(void* section)
{
    // With 50 items and the default count of 20, a section showing all reads "Show First 20
    // Results"; one that does not reads "Show 30 More".
    if (sectionShowsAll(section))
        return "Show First " + juce::String(getSectionDefaultShowingItemCount(section)) +
               " Results";
    return "Show " + juce::String(getNumExtraRowsForSection(section)) + " More";
}

juce::Image HierarchicalTableListBoxModel::getSectionHeaderIcon(void*) { return {}; }

juce::Font HierarchicalTableListBoxModel::getSectionHeaderFont(void*)
{
    return listbox_rows::default_font(true);
}

void HierarchicalTableListBoxModel::paintSectionCell(juce::Graphics&, void*, int, int, int, int,
                                                     bool)
{
}

void HierarchicalTableListBoxModel::paintSectionRowBackground(juce::Graphics&, void*, int, int,
                                                              int, bool)
{
}

juce::Component* HierarchicalTableListBoxModel::refreshComponentForSectionCell(void*, int, int,
                                                                               bool,
                                                                               juce::Component*)
{
    return nullptr;
}

void HierarchicalTableListBoxModel::sectionOpeningChanged(void*) {}
void HierarchicalTableListBoxModel::sectionShowsAllChanged(void*) {}
void HierarchicalTableListBoxModel::sectionHeaderSelected(void*) {}

bool HierarchicalTableListBoxModel::sectionHeaderClicked(void*, const juce::MouseEvent&)
{
    return false;
}

bool HierarchicalTableListBoxModel::sectionHeaderDoubleClicked(void*, const juce::MouseEvent&)
{
    return false;
}

void HierarchicalTableListBoxModel::sectionCellClicked(void*, int, int, const juce::MouseEvent&)
{
}

void HierarchicalTableListBoxModel::sectionCellDoubleClicked(void*, int, int,
                                                             const juce::MouseEvent&)
{
}

void HierarchicalTableListBoxModel::backgroundClicked() {}
void HierarchicalTableListBoxModel::sortOrderChanged(int, bool) {}
juce::String HierarchicalTableListBoxModel::getSectionCellTooltip(void*, int, int) { return {}; }

juce::String HierarchicalTableListBoxModel::getSectionDragSourceDescription(
    void*, const juce::SparseSet<int>&)
{
    // The toolkit starts no drag for an empty description, so rows cannot be dragged until a model
    // overrides this.
    return {};
}

void HierarchicalTableListBoxModel::mouseEnteredSectionCell(void*, int, int,
                                                            const juce::MouseEvent&)
{
}

void HierarchicalTableListBoxModel::mouseExitedSectionCell(void*, int, int,
                                                           const juce::MouseEvent&)
{
}

void HierarchicalTableListBoxModel::mouseMovedInSectionCell(void*, int, int,
                                                            const juce::MouseEvent&)
{
}

void HierarchicalTableListBoxModel::paintBackground(juce::Graphics&, int, int, int, int) {}
void HierarchicalTableListBoxModel::returnKeyPressedInSection(void*, int) {}
void HierarchicalTableListBoxModel::deleteKeyPressedInSection(void*, int) {}

// Returning false leaves the key unhandled. For a navigation key that lets the toolkit's list act
// on it next; for other keys the list has already had its turn.
bool HierarchicalTableListBoxModel::otherKeyPressedInSection(const juce::KeyPress&, void*, int)
{
    return false;
}

bool HierarchicalTableListBoxModel::keyPressedWhenNothingSelected(const juce::KeyPress&)
{
    return false;
}

// True makes keyPressed give up before either the list or the model sees the key, so it also
// silences otherKeyPressedInSection and keyPressedWhenNothingSelected.
bool HierarchicalTableListBoxModel::ignoreAllKeyPresses() { return false; }

// Used twice by the header's paint: as the middle of its gradient and as the colour of its
// outline.
juce::Colour HierarchicalTableListBoxModel::getSectionHeaderBackgroundColour(void*, bool)
{
    return juce::Colour(224, 224, 224);
}

juce::Colour HierarchicalTableListBoxModel::getSectionHeaderTextColour(void*, bool)
{
    return juce::Colour(68, 68, 68);
}

juce::Colour HierarchicalTableListBoxModel::getSectionItemTextColour(void*, int, bool)
{
    return juce::Colours::black;
}

juce::Colour HierarchicalTableListBoxModel::getSectionItemBackgroundColour(void*, int row,
                                                                           bool selected)
{
    // Selection wins over the striping. Rows count from 0 within their section, so the stripes
    // start again in each one: row 0 is whitesmoke, row 1 white.
    if (selected)
        return juce::Colours::lightblue;
    return row % 2 ? juce::Colours::white : juce::Colours::whitesmoke;
}

void HierarchicalTableListBoxModel::getSectionHeaderOutline(bool& top, bool& bottom)
{
    top = true;
    bottom = true;
}

// The table reads this only when a model is attached, in its constructor and in
// setHierarchicalModel; a height that changes later is not picked up by contentChanged.
int HierarchicalTableListBoxModel::getRowHeight() { return 20; }
void HierarchicalTableListBoxModel::selectedRowsChangedInSection(void*, int) {}
int HierarchicalTableListBoxModel::getColumnAutoSizeWidthForSection(void*, int) { return 0; }

int HierarchicalTableListBoxModel::getNumExtraRowsForSection(void* section)
{
    // A count of 0 means no limit, hence no extra rows. 50 items with 20 shown give 30; 20 items
    // with 20 shown give 0, since the comparison is strict.
    const int items = getNumRowsForSection(section);
    const int shown = getSectionDefaultShowingItemCount(section);
    return shown != 0 && shown < items ? items - shown : 0;
}

// ---- the table ----

HierarchicalTableListBox::HierarchicalTableListBox(const juce::String& name,
                                                   HierarchicalTableListBoxModel* m)
    : KivTableListBox(name, nullptr), model(m)
{
    // The table is its own model; handed over once it is whole, since the
    // table asks its model for rows at once.
    juce::TableListBox::setModel(this);
    // With no model the toolkit's own row height stays until setHierarchicalModel brings one.
    if (model)
        setRowHeight(model->getRowHeight());
}

// The model base is destroyed before the table base, so the toolkit's pointer to it is cleared
// first; otherwise the table would go through its own teardown holding a model that is already
// gone.
HierarchicalTableListBox::~HierarchicalTableListBox() { juce::TableListBox::setModel(nullptr); }

// The model is borrowed: the table never deletes it, not even when it is replaced.
void HierarchicalTableListBox::setHierarchicalModel(HierarchicalTableListBoxModel* m)
{
    // Passing the same model again refreshes nothing, neither the rows nor the row height.
    if (m == model)
        return;
    // Stored before the calls below, because they make the toolkit ask this object for rows, and
    // the answers must come from the new model. Header components hold their own copy of the model
    // pointer, so the update is also what replaces them.
    model = m;
    if (model)
        setRowHeight(model->getRowHeight());
    repaint();
    updateContent();
}

void HierarchicalTableListBox::contentChanged()
{
    updateContent();
    repaint();
}

// Counts flat rows, header rows included. Without a model it is 0, so the toolkit has no rows to
// show.
int HierarchicalTableListBox::getNumRows() { return model ? listbox_rows::total(*model) : 0; }

int HierarchicalTableListBox::sectionRowCount(void* section)
{
    return model ? listbox_rows::section_count(*model, section) : 0;
}

void HierarchicalTableListBox::rowToSectionAndRow(int row, void*& section, int& rowInSection,
                                                  bool& isHeader)
{
    // section and isHeader are reset here but rowInSection is not: without a model it keeps the
    // caller's value, which is why callers start it at -1.
    section = nullptr;
    isHeader = false;
    if (model)
        listbox_rows::locate(*model, row, section, rowInSection, isHeader);
}

// Without a model the row is 0, which looks like a real row number; the table has no rows at that
// point.
void HierarchicalTableListBox::sectionAndRowToRow(void* section, int rowInSection, int& row)
{
    row = model ? listbox_rows::row_of(*model, section, rowInSection) : 0;
}

// Besides headers and rows in no section, null also covers a missing model. A non-null result
// therefore proves that the model is set, and the callers below use it without a check of their
// own.
void* HierarchicalTableListBox::itemSection(int row, int& rowInSection)
{
    void* section = nullptr;
    bool header = false;
    rowInSection = -1;
    rowToSectionAndRow(row, section, rowInSection, header);
    return header ? nullptr : section;
}

// The result refers to a member that the next call overwrites, so copy it to keep it. Do not pass
// that same set back in as rows: it is cleared before rows is read.
const juce::SparseSet<int>& HierarchicalTableListBox::transformRows(
    const juce::SparseSet<int>& rows, void*& section)
{
    section = nullptr;
    transformed.clear();
    if (model)
        listbox_rows::transform(*model, rows, transformed, section);
    return transformed;
}

void HierarchicalTableListBox::scrollToSectionHeader(void* section)
{
    if (model)
        listbox_rows::scroll_to_header(*this, *model, section);
}

void HierarchicalTableListBox::toggleHeaderOpen(void* section)
{
    if (!model)
        return;
    // The state changes first, then the model is told, then the rows are counted again, so
    // sectionOpeningChanged already sees the new state and the table update sees whatever the
    // model did in response. section is a copy, which matters because the update deletes the
    // header component whose click led here.
    model->sectionSetOpen(section, !model->isSectionOpen(section));
    model->sectionOpeningChanged(section);
    contentChanged();
}

void HierarchicalTableListBox::toggleMoreOrLess(void* section)
{
    if (!model)
        return;
    // Same order as for opening. In a section of 50 items with a default of 20, this switches
    // between 20 and 50 items on show.
    model->sectionSetShowsAll(section, !model->sectionShowsAll(section));
    model->sectionShowsAllChanged(section);
    contentChanged();
}

void HierarchicalTableListBox::paintBackground(juce::Graphics& g, int x, int y, int width,
                                               int height)
{
    if (model)
        model->paintBackground(g, x, y, width, height);
}

void HierarchicalTableListBox::selectedRowsChanged(int lastRowSelected)
{
    // Selecting a header row tells the model nothing here, because itemSection gives null for it.
    int rowInSection = -1;
    if (void* section = itemSection(lastRowSelected, rowInSection))
        model->selectedRowsChangedInSection(section, rowInSection);
}

void HierarchicalTableListBox::deleteKeyPressed(int lastRowSelected)
{
    // Needed because the branch for no section calls the model as well, so a null section does not
    // end the method.
    if (!model)
        return;
    void* section = nullptr;
    int rowInSection = -1;
    bool header = false;
    rowToSectionAndRow(lastRowSelected, section, rowInSection, header);
    // The test is on the section alone, not on whether the row is a header, so a selected header
    // also sends its section to the model.
    if (section)
        model->deleteKeyPressedInSection(section, rowInSection);
    else
        model->keyPressedWhenNothingSelected(juce::KeyPress(juce::KeyPress::deleteKey));
}

void HierarchicalTableListBox::returnKeyPressed(int lastRowSelected)
{
    void* section = nullptr;
    int rowInSection = -1;
    bool header = false;
    rowToSectionAndRow(lastRowSelected, section, rowInSection, header);
    // No separate check of the model: rowToSectionAndRow leaves section null without one.
    if (section)
        model->returnKeyPressedInSection(section, rowInSection);
}

void HierarchicalTableListBox::backgroundClicked(const juce::MouseEvent&)
{
    if (model)
        model->backgroundClicked();
}

bool HierarchicalTableListBox::otherKeyPressed(const juce::KeyPress& key, int lastRowSelected)
{
    if (!model)
        return false;
    void* section = nullptr;
    int rowInSection = -1;
    bool header = false;
    rowToSectionAndRow(lastRowSelected, section, rowInSection, header);
    // Comes before the arrow keys, so with no row selected the arrows go to the model too, and the
    // toolkit moves the selection if the model declines them.
    if (!section)
        return model->keyPressedWhenNothingSelected(key);
    // key_through_model offers navigation keys here before the list handles them, so returning
    // true replaces the toolkit's plain step with selectPrevious and selectNext, which honour the
    // model's two selection flags. Only the key code is compared, so modifiers make no difference.
    // Home, End and the page keys fall through to the model.
    if (key.isKeyCode(juce::KeyPress::upKey)) {
        selectPrevious();
        return true;
    }
    if (key.isKeyCode(juce::KeyPress::downKey)) {
        selectNext();
        return true;
    }
    return model->otherKeyPressedInSection(key, section, rowInSection);
}

bool HierarchicalTableListBox::ignoreAllKeyPresses()
{
    return model && model->ignoreAllKeyPresses();
}

void HierarchicalTableListBox::selectNext()
{
    // Both flags are read from the model at each step, so changing them needs no call to the
    // table.
    if (model)
        listbox_rows::select_next(*this, *model, model->selectionIsCircular,
                                  model->topIsSelectable);
}

void HierarchicalTableListBox::selectPrevious()
{
    if (model)
        listbox_rows::select_previous(*this, *model, model->selectionIsCircular,
                                      model->topIsSelectable);
}

void HierarchicalTableListBox::paintRowBackground(juce::Graphics& g, int row, int width,
                                                  int height, bool selected)
{
    int rowInSection = -1;
    // Header rows get no background or cells from the model; HTLBSectionHeaderComponent fills its
    // whole area itself.
    if (void* section = itemSection(row, rowInSection))
        model->paintSectionRowBackground(g, section, rowInSection, width, height, selected);
}

void HierarchicalTableListBox::paintCell(juce::Graphics& g, int row, int columnId, int width,
                                         int height, bool selected)
{
    int rowInSection = -1;
    if (void* section = itemSection(row, rowInSection))
        model->paintSectionCell(g, section, rowInSection, columnId, width, height, selected);
}

juce::Component* HierarchicalTableListBox::refreshComponentForCell(int row, int columnId,
                                                                   bool selected,
                                                                   juce::Component* existing)
{
    if (!model) {
        // Whatever arrives in existing belongs to this method, which has to return it or delete it
        // on each path.
        delete existing;
        return nullptr;
    }
    void* section = nullptr;
    int rowInSection = -1;
    bool header = false;
    rowToSectionAndRow(row, section, rowInSection, header);
    if (!header) {
        // A row that showed a header before shows an item now.
        if (dynamic_cast<HTLBSectionHeaderComponent*>(existing)) {
            delete existing;
            existing = nullptr;
        }
        // Ownership of existing passes to the model here: an override must return it for reuse or
        // delete it, since nothing here does so afterwards.
        return model->refreshComponentForSectionCell(section, rowInSection, columnId, selected,
                                                     existing);
    }
    // Headers are never reused, because row, section and selected are fixed when the component is
    // constructed.
    delete existing;
    // Only the first visible column gets a component, which then stretches itself over the others.
    // Looking the column up each time keeps this right when columns are hidden or reordered.
    if (getHeader().getColumnIdOfIndex(0, true) != columnId)
        return nullptr;
    return new HTLBSectionHeaderComponent(row, this, model, section, selected);
}

void HierarchicalTableListBox::cellClicked(int row, int columnId, const juce::MouseEvent& e)
{
    int rowInSection = -1;
    // Clicks on item rows only; a header's component handles its own mouse presses.
    if (void* section = itemSection(row, rowInSection))
        model->sectionCellClicked(section, rowInSection, columnId, e);
}

void HierarchicalTableListBox::cellDoubleClicked(int row, int columnId,
                                                 const juce::MouseEvent& e)
{
    int rowInSection = -1;
    if (void* section = itemSection(row, rowInSection))
        model->sectionCellDoubleClicked(section, rowInSection, columnId, e);
}

void HierarchicalTableListBox::sortOrderChanged(int newSortColumnId, bool isForwards)
{
    // Only passes the news on: nothing is sorted or refreshed here, so the model has to reorder
    // its items.
    if (model)
        model->sortOrderChanged(newSortColumnId, isForwards);
}

int HierarchicalTableListBox::getColumnAutoSizeWidth(int columnId)
{
    int widest = 0;
    if (!model)
        return widest;
    const int sections = model->getNumSections();
    // Every section is asked, open or closed, so opening one later does not call for a wider
    // column. Sections answering 80, 120 and 60 give 120. If all answer 0, the toolkit leaves the
    // column's width alone.
    for (int i = 0; i < sections; i++)
        widest = std::max(widest, model->getColumnAutoSizeWidthForSection(
                                      model->getSectionAtIndex(i), columnId));
    return widest;
}

juce::String HierarchicalTableListBox::getCellTooltip(int row, int columnId)
{
    int rowInSection = -1;
    if (void* section = itemSection(row, rowInSection))
        return model->getSectionCellTooltip(section, rowInSection, columnId);
    return {};
}

// Header rows are filtered out, so moving the pointer from an item onto a header gives the model
// an exit with no entry after it.
void HierarchicalTableListBox::mouseEnteredCell(int row, int columnId, const juce::MouseEvent& e)
{
    int rowInSection = -1;
    if (void* section = itemSection(row, rowInSection))
        model->mouseEnteredSectionCell(section, rowInSection, columnId, e);
}

void HierarchicalTableListBox::mouseExitedCell(int row, int columnId, const juce::MouseEvent& e)
{
    int rowInSection = -1;
    if (void* section = itemSection(row, rowInSection))
        model->mouseExitedSectionCell(section, rowInSection, columnId, e);
}

void HierarchicalTableListBox::mouseMovedInCell(int row, int columnId, const juce::MouseEvent& e)
{
    int rowInSection = -1;
    if (void* section = itemSection(row, rowInSection))
        model->mouseMovedInSectionCell(section, rowInSection, columnId, e);
}

juce::var HierarchicalTableListBox::getDragSourceDescription(const juce::SparseSet<int>& rows)
{
    if (!model)
        return {};
    void* section = nullptr;
    // A copy rather than a reference, so the model may call back into transformRows without
    // changing the set it was given.
    const juce::SparseSet<int> inSection = transformRows(rows, section);
    return model->getSectionDragSourceDescription(section, inSection);
}

void HierarchicalTableListBox::getSelectedRowsAndSection(juce::SparseSet<int>& rows,
                                                         void*& section)
{
    // The assignment copies the shared set, so the caller's rows outlast later calls.
    rows = transformRows(getSelectedRows(), section);
}

bool HierarchicalTableListBox::isRowSelectedInSection(void* section, int row)
{
    // This method and those after it share one pattern: turn the section's row into a flat one,
    // then ask the toolkit, which knows flat rows only. The flat number holds only until the
    // sections next change, so it is worked out on each call and not kept.
    int flat = 0;
    sectionAndRowToRow(section, row, flat);
    return isRowSelected(flat);
}

void HierarchicalTableListBox::selectRowInSection(void* section, int row, bool dontScroll,
                                                  bool deselectOthersFirst)
{
    int flat = 0;
    sectionAndRowToRow(section, row, flat);
    selectRow(flat, dontScroll, deselectOthersFirst);
}

void HierarchicalTableListBox::scrollToEnsureSectionRowIsOnscreen(void* section, int row)
{
    int flat = 0;
    sectionAndRowToRow(section, row, flat);
    scrollToEnsureRowIsOnscreen(flat);
}

juce::Component* HierarchicalTableListBox::getSectionRowComponent(void* section, int row)
{
    int flat = 0;
    sectionAndRowToRow(section, row, flat);
    return getComponentForRowNumber(flat);
}

// Here and in getSectionCellComponent the column id comes before the row, the reverse of the
// model's methods. Both are ints, so swapped arguments still compile.
juce::Rectangle<int> HierarchicalTableListBox::getSectionCellPosition(
    void* section, int columnId, int row, bool relativeToComponentTopLeft)
{
    int flat = 0;
    sectionAndRowToRow(section, row, flat);
    return getCellPosition(columnId, flat, relativeToComponentTopLeft);
}

juce::Component* HierarchicalTableListBox::getSectionCellComponent(void* section, int columnId,
                                                                   int row)
{
    int flat = 0;
    sectionAndRowToRow(section, row, flat);
    return getCellComponent(columnId, flat);
}

void HierarchicalTableListBox::reportRowInSection(void*, int) {}

// ---- the header rows' component ----

HTLBSectionHeaderComponent::HTLBSectionHeaderComponent(int r, HierarchicalTableListBox* o,
                                                       HierarchicalTableListBoxModel* m, void* s,
                                                       bool sel)
    : row(r), owner(o), model(m), section(s), selected(sel)
{
}

void HTLBSectionHeaderComponent::resized()
{
    // The row places it in its column; it spans every column, as wide as
    // the rows show (the table's width but for a vertical scroll bar, which
    // stands beside the rows and would hide the more/less text).
    if (resizing)
        return;
    // setSize calls resized() again from within when the width changes; the flag makes that nested
    // call return at once. The height stays as the row set it.
    resizing = true;
    setSize(owner->getVisibleRowWidth(), getHeight());
    resizing = false;
}

void HTLBSectionHeaderComponent::paint(juce::Graphics& g)
{
    if (!model)
        return;
    const int w = getWidth(), h = getHeight();
    // The selected look is asked for only if the section's header may be selected.
    const juce::Colour b = model->getSectionHeaderBackgroundColour(
        section, model->sectionHeaderIsSelectable(section) && selected);
    const juce::Colour light(244, 244, 244);
    // Runs from top to bottom, light at both edges with the model's colour halfway, so the outline
    // drawn in that colour stands out against the light edges.
    juce::ColourGradient fill(light, 0.f, 0.f, light, 0.f, (float)h, false);
    fill.addColour(0.5, b);
    g.setGradientFill(fill);
    g.fillAll();
    bool top = true, bottom = true;
    model->getSectionHeaderOutline(top, bottom);
    g.setColour(b);
    if (top)
        g.fillRect(0, 0, w, 1);
    if (bottom)
        g.fillRect(0, h - 1, w, 1);
    const juce::Colour text = model->getSectionHeaderTextColour(section, selected);
    const bool open = model->isSectionOpen(section);
    g.setColour(text);
    listbox_rows::fill_triangle(g, h, open);
    g.setFont(model->getSectionHeaderFont(section));
    g.setColour(text);
    int offset = 0;
    const juce::Image icon = model->getSectionHeaderIcon(section);
    // The icon is scaled to a square of h - 4 whatever its own proportions. In a row 20 high it
    // covers x 26 to 42, and offset 26 starts the name at 49; without an icon the name starts at
    // 23.
    if (icon.isValid()) {
        g.drawImage(icon, 26, 2, h - 4, h - 4, 0, 0, icon.getWidth(), icon.getHeight());
        offset = h + 6;
    }
    g.drawText(model->getSectionHeaderName(section), 23 + offset, 0, w - 23 - offset, h,
               juce::Justification::centredLeft, true);
    if (!open || !model->sectionShowsMoreOrLess(section))
        return;
    const juce::String more = model->getSectionHeaderShowMoreText(section);
    // Measured with the header font set above, so the font must be set before this. The text ends
    // 5 pixels from the right edge: at a width of 400 and a text 80 wide the edge is 315.
    // mouseDown relies on the stored value.
    moreOrLessEdge = w - 5 - g.getCurrentFont().getStringWidth(more);
    g.drawText(more, moreOrLessEdge, 0, w - moreOrLessEdge, h, juce::Justification::centredLeft,
               true);
}

// The zones are tested from the left: x up to 17 opens or closes the section, and with the edge at
// 315, x from 316 on toggles the extra rows if there are any. A press from 18 to 315 does nothing.
void HTLBSectionHeaderComponent::mouseDown(const juce::MouseEvent& e)
{
    // Either toggle updates the table, which makes this row's header anew
    // and deletes this one: nothing of it is touched after.
    if (e.x < 18)
        owner->toggleHeaderOpen(section);
    else if (model && model->sectionShowsMoreOrLess(section) && e.x > moreOrLessEdge)
        owner->toggleMoreOrLess(section);
}

void HTLBSectionHeaderComponent::mouseDoubleClick(const juce::MouseEvent&)
{
    owner->toggleHeaderOpen(section);
}
