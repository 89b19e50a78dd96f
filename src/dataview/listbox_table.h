// listbox_table.h: the table form of the sectioned list box: a table list
// box whose rows are grouped into sections laid out as the list box lays
// them out. Its model paints item cells and row backgrounds, makes cell
// components and hears clicks, keys, selection, sorting and the pointer
// over cells, always as (section, row in section, column id). A header row
// shows one component over the table's whole width, in the first visible
// column.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/listbox_toolkit.h"

// Every operation has a default body, so a model overrides only what it
// needs.
class HierarchicalTableListBoxModel {
public:
    virtual ~HierarchicalTableListBoxModel() = default;

    virtual int getNumSections();
    virtual void* getSectionAtIndex(int index);
    virtual bool sectionHeaderIsSelectable(void* section);
    virtual bool isSectionOpen(void* section);
    virtual void sectionSetOpen(void* section, bool open);
    virtual bool sectionShowsAll(void* section);
    virtual void sectionSetShowsAll(void* section, bool showsAll);
    virtual bool isSectionHeaderVisible(void* section);
    virtual void topWasSelected();
    virtual int getNumRowsForSection(void* section);
    virtual bool sectionShowsMoreOrLess(void* section);
    virtual juce::String getSectionHeaderName(void* section);
    // 0 shows every item.
    virtual int getSectionDefaultShowingItemCount(void* section);
    virtual juce::String getSectionHeaderShowMoreText(void* section);
    virtual juce::Image getSectionHeaderIcon(void* section);
    virtual juce::Font getSectionHeaderFont(void* section);
    virtual void paintSectionCell(juce::Graphics& g, void* section, int row, int columnId,
                                  int width, int height, bool selected);
    virtual void paintSectionRowBackground(juce::Graphics& g, void* section, int row, int width,
                                           int height, bool selected);
    // The cell's own component; the table owns what it returns.
    virtual juce::Component* refreshComponentForSectionCell(void* section, int row, int columnId,
                                                            bool selected,
                                                            juce::Component* existing);
    virtual void sectionOpeningChanged(void* section);
    virtual void sectionShowsAllChanged(void* section);
    virtual void sectionHeaderSelected(void* section);
    virtual bool sectionHeaderClicked(void* section, const juce::MouseEvent& e);
    virtual bool sectionHeaderDoubleClicked(void* section, const juce::MouseEvent& e);
    virtual void sectionCellClicked(void* section, int row, int columnId,
                                    const juce::MouseEvent& e);
    virtual void sectionCellDoubleClicked(void* section, int row, int columnId,
                                          const juce::MouseEvent& e);
    virtual void backgroundClicked();
    virtual void sortOrderChanged(int newSortColumnId, bool isForwards);
    virtual juce::String getSectionCellTooltip(void* section, int row, int columnId);
    virtual juce::String getSectionDragSourceDescription(void* section,
                                                         const juce::SparseSet<int>& rows);
    virtual void mouseEnteredSectionCell(void* section, int row, int columnId,
                                         const juce::MouseEvent& e);
    virtual void mouseExitedSectionCell(void* section, int row, int columnId,
                                        const juce::MouseEvent& e);
    virtual void mouseMovedInSectionCell(void* section, int row, int columnId,
                                         const juce::MouseEvent& e);
    virtual void paintBackground(juce::Graphics& g, int x, int y, int width, int height);
    virtual void returnKeyPressedInSection(void* section, int row);
    virtual void deleteKeyPressedInSection(void* section, int row);
    virtual bool otherKeyPressedInSection(const juce::KeyPress& key, void* section, int row);
    // Keys while the last row selected lies in no section (none selected).
    virtual bool keyPressedWhenNothingSelected(const juce::KeyPress& key);
    virtual bool ignoreAllKeyPresses();
    virtual juce::Colour getSectionHeaderBackgroundColour(void* section, bool selected);
    virtual juce::Colour getSectionHeaderTextColour(void* section, bool selected);
    // Not asked by the table: for models that paint their own cells.
    virtual juce::Colour getSectionItemTextColour(void* section, int row, bool selected);
    virtual juce::Colour getSectionItemBackgroundColour(void* section, int row, bool selected);
    // Which 1-pixel lines a header row draws along its top and bottom.
    virtual void getSectionHeaderOutline(bool& top, bool& bottom);
    virtual int getRowHeight();
    virtual void selectedRowsChangedInSection(void* section, int lastRowSelectedInSection);
    virtual int getColumnAutoSizeWidthForSection(void* section, int columnId);

    // The items a section hides until it shows all (as in the list box).
    int getNumExtraRowsForSection(void* section);

    // The arrow keys wrap from one end of the table to the other.
    bool selectionIsCircular = false;
    // Moving past an end deselects every row and tells the model.
    bool topIsSelectable = false;
};

class HierarchicalTableListBox : public KivTableListBox, public KivTableListBoxModel {
public:
    HierarchicalTableListBox(const juce::String& name, HierarchicalTableListBoxModel* model);
    ~HierarchicalTableListBox() override;

    void setHierarchicalModel(HierarchicalTableListBoxModel* model);

    void paintBackground(juce::Graphics& g, int x, int y, int width, int height) override;
    int getNumRows() override;
    void selectedRowsChanged(int lastRowSelected) override;
    void deleteKeyPressed(int lastRowSelected) override;
    void returnKeyPressed(int lastRowSelected) override;
    void backgroundClicked(const juce::MouseEvent& e) override;
    bool otherKeyPressed(const juce::KeyPress& key, int lastRowSelected) override;
    bool ignoreAllKeyPresses() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height,
                            bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height,
                   bool selected) override;
    juce::Component* refreshComponentForCell(int row, int columnId, bool selected,
                                             juce::Component* existing) override;
    void cellClicked(int row, int columnId, const juce::MouseEvent& e) override;
    void cellDoubleClicked(int row, int columnId, const juce::MouseEvent& e) override;
    void sortOrderChanged(int newSortColumnId, bool isForwards) override;
    int getColumnAutoSizeWidth(int columnId) override;
    juce::String getCellTooltip(int row, int columnId) override;
    void mouseEnteredCell(int row, int columnId, const juce::MouseEvent& e) override;
    void mouseExitedCell(int row, int columnId, const juce::MouseEvent& e) override;
    void mouseMovedInCell(int row, int columnId, const juce::MouseEvent& e) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int>& rows) override;

    int sectionRowCount(void* section);
    void rowToSectionAndRow(int row, void*& section, int& rowInSection, bool& isHeader);
    void sectionAndRowToRow(void* section, int rowInSection, int& row);
    const juce::SparseSet<int>& transformRows(const juce::SparseSet<int>& rows, void*& section);
    void scrollToSectionHeader(void* section);
    void toggleHeaderOpen(void* section);
    void toggleMoreOrLess(void* section);
    void getSelectedRowsAndSection(juce::SparseSet<int>& rows, void*& section);
    bool isRowSelectedInSection(void* section, int row);
    void selectRowInSection(void* section, int row, bool dontScroll, bool deselectOthersFirst);
    void scrollToEnsureSectionRowIsOnscreen(void* section, int row);
    juce::Component* getSectionRowComponent(void* section, int row);
    juce::Rectangle<int> getSectionCellPosition(void* section, int columnId, int row,
                                                bool relativeToComponentTopLeft);
    juce::Component* getSectionCellComponent(void* section, int columnId, int row);
    void reportRowInSection(void* section, int row);
    void selectPrevious();
    void selectNext();

private:
    // The section of an item row, null for a header or a row in none.
    void* itemSection(int row, int& rowInSection);
    void contentChanged();

    HierarchicalTableListBoxModel* model;
    juce::SparseSet<int> transformed;
};

// A header row's face: triangle, icon, name and the more/less text over
// the table's whole width. Made anew on each update of its row.
class HTLBSectionHeaderComponent : public juce::Component {
public:
    HTLBSectionHeaderComponent(int row, HierarchicalTableListBox* owner,
                               HierarchicalTableListBoxModel* model, void* section,
                               bool selected);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    int getRow() const { return row; }
    void* getSection() const { return section; }
    int getMoreOrLessEdge() const { return moreOrLessEdge; }

private:
    int row;
    HierarchicalTableListBox* owner;
    HierarchicalTableListBoxModel* model;
    void* section;
    bool selected;
    bool resizing = false;
    // The more/less text's left edge at the last paint: a click right of
    // it toggles show-all.
    int moreOrLessEdge = 0;
};
