// jdataview_display.h: what the data view asks of each display it lists, one
// for every patcher view showing the box that holds it. The table component
// implements it; a display answers nothing it does not override.
#pragma once

#include <cstdint>

#include "dataview/jdataview_internal.h"

namespace juce {
class Component;
}

// One column as a display's header shows it.
struct DataViewHeaderColumn {
    long id = 0;
    long width = 0;
    bool visible = true;
};

class DataViewDisplay {
public:
    explicit DataViewDisplay(t_jdataview* view);
    // A display deleted while its view still lists it leaves the list.
    virtual ~DataViewDisplay();
    DataViewDisplay(const DataViewDisplay&) = delete;
    DataViewDisplay& operator=(const DataViewDisplay&) = delete;

    // The view shown; null once it is freed, after which the display must
    // not reach it.
    t_jdataview* getDataView() const { return view_; }
    // The patcher view it was made for; null until then.
    t_object* getPatcherView() const { return patcherView_; }
    // Never the same for two displays of the process, so a call queued for a
    // display finds it gone even when a new one took its address.
    uint64_t getSerial() const { return serial_; }

    // A notification of the view: the display reacts, then the objects
    // attached to the view hear it. Nothing once the view is gone.
    void notify(t_symbol* name, void* data);

    // ---- life cycle, called by the view ----
    // Builds the display's table for the patcher view.
    virtual void patchervis(t_object* patcherview) { (void)patcherview; }
    // Lets go of the patcher view before the view forgets the display.
    virtual void patcherinvis(t_object* patcherview) { (void)patcherview; }
    // Runs once from the low-priority queue after the display was made.
    virtual void deferredStart() {}
    // The toolkit component the patcher view is to hold inside the box, or
    // null for a display without one.
    virtual juce::Component* getToolkitComponent() { return nullptr; }
    // The view is being freed; getDataView already answers null.
    virtual void dataViewFreed() {}

    // ---- notifications ----
    virtual void handleNotification(t_jdataview* view, t_symbol* name, void* data) = 0;

    // ---- selection ----
    // A new null-terminated array of the selected rows (sysmem_newptr), or null.
    virtual void** getSelection() { return nullptr; }
    virtual long selectedRowCount() { return 0; }
    virtual void selectAll() {}
    virtual void deselect() {}
    // Selects the row alone and scrolls it into view.
    virtual void selectRowInSection(t_jsection* section, long row)
    {
        (void)section;
        (void)row;
    }

    // ---- scrolling ----
    virtual void scrollToSection(t_jsection* section) { (void)section; }
    // The row, then the column (-1: the row only), onto the screen.
    virtual void forceCellVisible(t_jsection* section, long row, long columnid)
    {
        (void)section;
        (void)row;
        (void)columnid;
    }
    virtual void setScrollBarsShown(bool vertical, bool horizontal)
    {
        (void)vertical;
        (void)horizontal;
    }
    virtual void setVertScrollValues(double start, double size)
    {
        (void)start;
        (void)size;
    }
    virtual void setHorizScrollValues(double start, double size)
    {
        (void)start;
        (void)size;
    }
    // The total and the visible range; false without a scroll bar.
    virtual bool getVertScrollValues(double* minimum, double* maximum, double* start,
                                     double* size)
    {
        (void)minimum, (void)maximum, (void)start, (void)size;
        return false;
    }
    virtual bool getHorizScrollValues(double* minimum, double* maximum, double* start,
                                      double* size)
    {
        (void)minimum, (void)maximum, (void)start, (void)size;
        return false;
    }

    // ---- the header ----
    // The column at a position of the header, hidden ones counted, as the
    // user ordered them; false past the last.
    virtual bool getHeaderColumn(long index, DataViewHeaderColumn& column)
    {
        (void)index;
        (void)column;
        return false;
    }
    // The header's sort column id, 0 for none.
    virtual long getSortColumn() { return 0; }

    // ---- the text editor of the cell being edited ----
    virtual void cellCopy() {}
    virtual void cellCut() {}
    virtual void cellPaste() {}
    virtual void cellClear() {}
    // With editingOnly, whether a cell's text is being edited; otherwise
    // whether such a text has a selection.
    virtual bool enableCellTextMenu(bool editingOnly)
    {
        (void)editingOnly;
        return false;
    }

private:
    friend void jdataview_displaymade(t_jdataview*, DataViewDisplay*, t_object*);
    friend void jdataview_displayorphaned(DataViewDisplay*);
    friend void jdataview_displaygone(t_jdataview*, DataViewDisplay*);
    t_jdataview* view_;
    t_object* patcherView_ = nullptr;
    uint64_t serial_;
    // Among the displays the view made and will tell when it goes.
    bool known_ = false;
};

// The view's side of a display's life: it was made for a patcher view, and
// its view has gone.
void jdataview_displaymade(t_jdataview* view, DataViewDisplay* display, t_object* patcherview);
void jdataview_displayorphaned(DataViewDisplay* display);
// Takes the display out of its view's list, when it is there.
void jdataview_displaygone(t_jdataview* view, DataViewDisplay* display);

// The table component's maker (src/dataview/dataview_component.cpp), which
// the view's class set-up installs.
DataViewDisplay* dataviewcomponent_make(t_jdataview* view);
// Installs the cells' maker (src/dataview/cell_maker.cpp), unless another
// was set first (the component's tests set cells of their own).
void datatable_installcells(void);
