// cell_component.h: the base of every cell component of the data view. A
// cell knows its view and where it stands, keeps its options and the
// client's row, hears the pointer over its children, reports its clicks to
// the view, draws the cell separators and the up/down arrows of menu cells,
// and places pop-up menus over itself. A cell never keeps the cell's value
// as the truth: it reads it from the view when its state is set and writes
// every change back through the view's cell operations.
#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/dataview_cells.h"
#include "dataview/dataview_component.h"

class DataTableComponent;

// Hears the pointer enter and leave the cell's children and tells the cell,
// so a pointer over a child counts as over the cell.
class DataTableMouseListener : public juce::MouseListener {
public:
    explicit DataTableMouseListener(DataTableComponent& owner) : cell(owner) {}
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;

private:
    DataTableComponent& cell;
};

class DataTableComponent : public DataViewCellComponent {
public:
    DataTableComponent(DataViewComponent* view, long options);
    ~DataTableComponent() override;

    // ---- what every kind answers ----
    virtual void initialize() {}
    // Reads the cell's value from the view and shows it.
    virtual void setState() = 0;
    virtual void notifyClicked();
    virtual void notifyDrag() {}
    virtual void notifyContextualClicked();
    bool returnKeyPressed() override { return false; }
    void setRowRef(void* row) override { rowRef = row; }
    void* getRowRef() override { return rowRef; }
    void edit() override {}
    bool isEditing() override { return false; }
    // A cell the client paints answers true.
    virtual bool shouldNotPaint() { return false; }

    // Stores where the cell stands, then reads its state.
    void setSectionRowAndColumn(void* section, int row, int columnId) override;
    void setOptions(int options) { cellOptions = options; }
    int getOptions() const { return cellOptions; }

    // ---- the toolkit component ----
    // The pointer entering or leaving the cell or any of its children. The
    // view hears of it from the table, which watches every cell.
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    // The separators; a kind paints its content first and then calls this.
    void paint(juce::Graphics& g) override;
    void resized() override {}

    // The up and down arrows of a menu cell, their left at x, half as
    // opaque when the cell is disabled.
    void drawArrows(juce::Graphics& g, int x);
    // Moves a menu's screen rectangle so that the menu, shown there, puts
    // its row of that index over the cell; index -1 leaves it as it is.
    void calculateScreenRect(juce::Rectangle<int>& rect, int selectedIndex, int xOffset);
    // A label editor of the cell was dismissed now; whether that was less
    // than 50 ms ago on the view clock, so the click that dismissed it does
    // not open it again.
    void labelWentAway();
    bool labelJustWentAway() const;

    // The view that made the cell, null once it has gone.
    DataViewComponent* getView() const { return view.getComponent(); }
    void* getSection() const { return section; }
    int getRow() const { return row; }
    int getColumnId() const { return column; }

protected:
    // The separators alone: the line at the right edge, and the bottom line
    // when the view draws one.
    void drawSeparators(juce::Graphics& g);
    // Takes a child out of the cell and deletes it once the call under way
    // has returned: a toolkit widget goes on using itself after it tells its
    // listeners, and the client it tells may delete the cell.
    static void deleteChildLater(std::unique_ptr<juce::Component> child);

    juce::Component::SafePointer<DataViewComponent> view;
    void* section = nullptr;
    int row = -1;
    int column = -1;
    void* rowRef = nullptr;
    int cellOptions = 0;

private:
    std::unique_ptr<DataTableMouseListener> mouseListener;
    bool labelGone = false;
    double labelGoneTime = 0;
};

// The cell maker the view's class installs: our cells of kinds 1 to 5.
DataViewCellComponent* datatable_makecell(DataViewComponent* view, long kind, long options);
