// dataview_component.h: the table component that shows one data view in one
// patcher view, inside the box that holds the view. It is the sectioned
// table's model, mirrors the view's columns in the table's header, reacts to
// the view's notifications and turns what the user does into client
// messages. It is also the view's display (jdataview_display.h), and the
// view the cell components (dataview_cells.h) read and write through.
//
// The structure, notifications, header, selection, clicks and keys are in
// dataview_component.cpp; painting, cells and editing in dataview_paint.cpp;
// sorting and type-ahead in dataview_sort.cpp.
#pragma once

#include <map>
#include <memory>
#include <tuple>

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/dataview_cells.h"
#include "dataview/jdataview_display.h"
#include "dataview/listbox_table.h"

struct t_jdrag;
class ZoomController;

class DataViewComponent : public juce::Component,
                          public HierarchicalTableListBoxModel,
                          public juce::ComponentListener,
                          public juce::TableHeaderComponent::Listener,
                          public DataViewDisplay {
public:
    explicit DataViewComponent(t_jdataview* view);
    ~DataViewComponent() override;

    // ---- the toolkit component ----
    void lookAndFeelChanged() override;
    void resized() override;
    // The toolkit's focus cannot be redirected where it is asked for, so it
    // is passed on when it arrives: to the table, unless the view keeps the
    // focus on the component itself.
    void focusGained(FocusChangeType cause) override;

    // ---- the sectioned table's model ----
    int getNumRowsForSection(void* section) override;
    int getNumSections() override;
    void* getSectionAtIndex(int index) override;
    juce::Image getSectionHeaderIcon(void* section) override;
    bool isSectionOpen(void* section) override;
    void sectionSetOpen(void* section, bool open) override;
    bool sectionShowsAll(void* section) override;
    bool isSectionHeaderVisible(void* section) override;
    juce::String getSectionHeaderName(void* section) override;
    void paintSectionRowBackground(juce::Graphics& g, void* section, int row, int width,
                                   int height, bool selected) override;
    void paintSectionCell(juce::Graphics& g, void* section, int row, int columnId, int width,
                          int height, bool selected) override;
    int getSectionDefaultShowingItemCount(void* section) override;
    void getSectionHeaderOutline(bool& top, bool& bottom) override;
    void sectionCellClicked(void* section, int row, int columnId,
                            const juce::MouseEvent& e) override;
    juce::String getSectionCellTooltip(void* section, int row, int columnId) override;
    void selectedRowsChangedInSection(void* section, int row) override;
    void sectionCellDoubleClicked(void* section, int row, int columnId,
                                  const juce::MouseEvent& e) override;
    void returnKeyPressedInSection(void* section, int row) override;
    bool otherKeyPressedInSection(const juce::KeyPress& key, void* section, int row) override;
    bool keyPressedWhenNothingSelected(const juce::KeyPress& key) override;
    bool ignoreAllKeyPresses() override;
    void sortOrderChanged(int columnId, bool forwards) override;
    juce::Component* refreshComponentForSectionCell(void* section, int row, int columnId,
                                                    bool selected,
                                                    juce::Component* existing) override;
    juce::String getSectionDragSourceDescription(void* section,
                                                 const juce::SparseSet<int>& rows) override;
    int getColumnAutoSizeWidthForSection(void* section, int columnId) override;
    void deleteKeyPressedInSection(void* section, int row) override;
    void mouseEnteredSectionCell(void* section, int row, int columnId,
                                 const juce::MouseEvent& e) override;
    void mouseExitedSectionCell(void* section, int row, int columnId,
                                const juce::MouseEvent& e) override;
    void mouseMovedInSectionCell(void* section, int row, int columnId,
                                 const juce::MouseEvent& e) override;
    void paintBackground(juce::Graphics& g, int x, int y, int width, int height) override;

    // ---- the canvas and the header ----
    void componentMovedOrResized(juce::Component& component, bool moved, bool resized) override;
    void tableColumnsChanged(juce::TableHeaderComponent* header) override;
    void tableColumnsResized(juce::TableHeaderComponent* header) override;
    void tableSortOrderChanged(juce::TableHeaderComponent* header) override;

    // ---- the view's display ----
    void patchervis(t_object* patcherview) override;
    void patcherinvis(t_object* patcherview) override;
    void deferredStart() override;
    juce::Component* getToolkitComponent() override { return this; }
    void dataViewFreed() override;
    void handleNotification(t_jdataview* view, t_symbol* name, void* data) override;
    void** getSelection() override;
    long selectedRowCount() override;
    void selectAll() override;
    void deselect() override;
    void selectRowInSection(t_jsection* section, long row) override;
    void scrollToSection(t_jsection* section) override;
    void forceCellVisible(t_jsection* section, long row, long columnId) override;
    void setScrollBarsShown(bool vertical, bool horizontal) override;
    void setVertScrollValues(double start, double size) override;
    void setHorizScrollValues(double start, double size) override;
    bool getVertScrollValues(double* minimum, double* maximum, double* start,
                             double* size) override;
    bool getHorizScrollValues(double* minimum, double* maximum, double* start,
                              double* size) override;
    bool getHeaderColumn(long index, DataViewHeaderColumn& column) override;
    long getSortColumn() override;
    void cellCopy() override;
    void cellCut() override;
    void cellPaste() override;
    void cellClear() override;
    bool enableCellTextMenu(bool editingOnly) override;

    // ---- what the view's functions and the cells use ----
    HierarchicalTableListBox* getTable() const { return table.get(); }
    // The rows of a section in display order, as a new null-terminated
    // array (sysmem_freeptr); the count through `count`.
    void** getRowsForSection(t_jsection* section, long* count);
    int getColumnIdOfIndex(int index, bool onlyVisible);
    juce::ScrollBar* getVertScrollBar();
    juce::ScrollBar* getHorizScrollBar();
    void notifySectionCellClicked(void* section, int row, int columnId);
    void notifySectionCellContextualClicked(void* section, int row, int columnId);
    void notifyEnterModal(bool on);
    void updateFontPanel(bool show);
    void setEditSectionCell(void* section, int row, int columnId);
    void clearEditCell();
    void setMenuToCleanUp(juce::PopupMenu* menu) { menuToCleanUp = menu; }
    // Cells take no click while a cell's menu is up.
    bool isMenuOpen() const { return menuOpen != 0; }
    void setMenuOpen(bool open) { menuOpen = open ? 1 : 0; }
    const juce::Font& getGlobalFont() const;
    bool isUsingCharacterHeightFont() const { return normalFont == 0; }

    // ---- the cells' operations: section and row become the row, the
    // column id the column's name; unknown ones leave the defaults ----
    long getSectionCellText(void* section, int row, int columnId, char* text, long size);
    long getSectionCellTextLength(void* section, int row, int columnId, long* length);
    long getSectionCellValues(void* section, int row, int columnId, long* count, t_atom* values);
    t_atom_long getSectionCellIntegerValue(void* section, int row, int columnId);
    double getSectionCellDoubleValue(void* section, int row, int columnId);
    void setSectionCellValues(void* section, int row, int columnId, long count, t_atom* values);
    void setSectionCellIntegerValue(void* section, int row, int columnId, t_atom_long value);
    void setSectionCellDoubleValue(void* section, int row, int columnId, double value);
    void setSectionCellTextValue(void* section, int row, int columnId, const char* text,
                                 bool asSymbol, bool asString);
    long getSectionCellUnits(void* section, int row, int columnId, char* text, long size);
    long getSectionCellUnitSyms(void* section, int row, int columnId, long* count,
                                t_atom** units);
    long setSectionCellUnits(void* section, int row, int columnId, t_symbol* unit);
    long getSectionCellMenu(void* section, int row, int columnId, long* count, t_atom* items,
                            char** enabled, long* current);
    void getSectionCellIcon(void* section, int row, int columnId, t_jsurface** icon);
    juce::String getSectionCellFilterVal(void* section, int row, int columnId);
    void getSectionCellFileTypes(void* section, int row, int columnId, long* count,
                                 t_fourcc** types, char* alloc);
    long getSectionCellDescription(void* section, int row, int columnId, char* text);
    void getSectionCellTextColour(void* section, int row, int columnId, t_jrgba* colour);
    void getSectionCellTextStyle(void* section, int row, int columnId, long* style);
    double getSectionCellIndent(void* section, int row, int columnId);
    bool canEditSectionCell(void* section, int row, int columnId);
    void notifyBeginChange(void* section, int row, int columnId);
    void notifyEndChange(void* section, int row, int columnId);
    bool shouldDrawBottomLine(void* section, int row, int columnId);
    ZoomController* getZoomController();
    // The focused text editor of the cell being edited, or null.
    juce::TextEditor* getSectionCellTextEditor(void* section, int row, int columnId);

    // ---- painting ----
    // The text's width in the font.
    int drawTextInCell(juce::Graphics& g, juce::Colour colour, const juce::String& text,
                       double indent, double width, double height, int style);
    void customPaint(t_symbol* msg, juce::Graphics& g, void* section, int row, int columnId,
                     int width, int height, bool selected);
    // As paintSectionCell, selected as the table has the row.
    void doPaintSectionCell(juce::Graphics& g, void* section, int row, int columnId, int width,
                            int height);

    // ---- cells ----
    void refreshCustomComponentsForRowInSection(void* section, int row, bool selected);
    DataViewCellComponent* newCustomComponent(long kind, long options);
    // The cell component of a cell, null for a cell painted as its text.
    DataViewCellComponent* getSectionCellComponent(void* section, int columnId, int row);
    void setSectionCellEnabled(void* section, int row, int columnId, bool enabled);
    void enableRowInSection(void* section, int row, bool enabled);
    void toggleIfCheckBox(void* section, int row);
    void editSectionCell(void* section, int row, int columnId);
    void doColumnCustomMenu(void* section, int row, int columnId, const juce::MouseEvent& e);

    // ---- the header ----
    void initializeTable();
    void addColumn(t_jcolumn* column);
    int determineColumnFlags(t_jcolumn* column);
    void setColumnName(t_jcolumn* column, t_symbol* label);
    void setColumnVisible(t_jcolumn* column, bool visible);
    void removeColumn(t_jcolumn* column);
    void setColumnHideable(t_jcolumn* column, bool on);
    void setColumnSortable(t_jcolumn* column, bool on);
    void setColumnDraggable(t_jcolumn* column, bool on);
    void setColumnResizable(t_jcolumn* column, bool on);
    void showInvisibleColumns();
    void updateColumnVisibility();
    void autoSizeRightColumn();
    void updateContent();
    t_jcolumn* columnFromId(int columnId);

    // ---- sorting and type-ahead ----
    void sortColumn(int columnId, bool forwards);
    void resort();
    // Sorts the view by the column and shows the new order.
    void sortByHeader(int columnId, bool forwards);

    // ---- life cycle ----
    void deferredInitHack();

private:
    // The view, null once it has gone.
    t_jdataview* dv() const { return getDataView(); }
    // The row and the column's name of a cell; null for an unknown one.
    void* rowOf(void* section, int row);
    // The row a cell's writes and the end of its change go to.
    void* changeRowOf(void* section, int row, int columnId);
    t_symbol* nameOf(int columnId);
    void rebuildFont();
    void refresh();
    void refreshAndRepaint();
    // The cell's component in place, when a refresh would keep it; false
    // when the table's own update must make, swap or drop it.
    bool refreshCellInPlace(void* section, int row, int columnId, bool selected);
    // Puts a header column back with other limits or flags, the toolkit's
    // header having no setter for them.
    void replaceHeaderColumn(t_jcolumn* column, int flags);
    void setHeaderFlag(t_jcolumn* column, int bit, bool on);
    void sizeToContainer(bool afterCanvasResize);
    bool patcherWindowActive();

    std::unique_ptr<HierarchicalTableListBox> table;
    std::unique_ptr<juce::Font> font;
    char wantFree = 0;
    void* editSection = nullptr;
    int editColumn = -1;
    int editRow = -1;
    double rowHeight = 18;
    float fontSize = 14;
    t_symbol* fontName = nullptr;
    juce::PopupMenu* menuToCleanUp = nullptr;
    juce::Component::SafePointer<juce::Component> patcherComponent;
    int hoveredRow = -1, hoveredColumn = -1;
    void* hoveredSection = nullptr;
    // The view clock's time of the last type-ahead key, and the text typed.
    double lastKeyTime = 0;
    juce::String typedText;
    char ignoreKeys = 0;
    char normalFont = 1;
    char menuOpen = 0;
    // The header flags each column was given, the toolkit's header keeping
    // them to itself.
    std::map<int, int> columnFlags;
    // sortColumn sorts at once; the header's later notice of the same order
    // is then passed over.
    bool awaitingHeaderSort = false;
    std::pair<int, bool> awaitedSort{0, true};
    // The drag record of the last row drag started here.
    t_jdrag* drag = nullptr;
    // The row each cell's change began on, by the cell's place, until its
    // end.
    std::map<std::tuple<void*, int, int>, void*> changingRows;
};
