// dataview_cells.h: what a cell component of the data view is to the table
// component that shows it, and the hook through which the cells' module
// makes them. The view makes, keeps, swaps and refreshes cells only through
// these; a cell reads and writes its value through the view's cell
// operations (dataview_component.h), framing each change by one
// notifyBeginChange and one notifyEndChange. The table tells the view of the
// pointer over every cell and the cell's children.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataViewComponent;

// The kinds a column or its client names for a cell.
enum : long {
    kDataViewCellNone = 0,
    kDataViewCellCheckBox = 1,
    kDataViewCellLabel = 2,
    kDataViewCellSlider = 3,
    kDataViewCellColour = 4,
    kDataViewCellMenu = 5,
};

// The option every kind reads: the view makes the cell disabled.
constexpr long kDataViewCellDisabled = 0x1000;

class DataViewCellComponent : public juce::Component {
public:
    ~DataViewCellComponent() override = default;

    // Where the cell stands; the cell then reads its state from the view.
    virtual void setSectionRowAndColumn(void* section, int row, int columnId) = 0;
    // The client's row the cell stands for; the view compares it to keep
    // the cell or make a new one.
    virtual void setRowRef(void* row) = 0;
    virtual void* getRowRef() = 0;
    // Opens the cell's editing, where it has one.
    virtual void edit() {}
    virtual bool isEditing() { return false; }
    // The Return key on the cell's row; true when the cell used it.
    virtual bool returnKeyPressed() { return false; }
};

// Makes the cell of a kind (1 to 5) with its options for the view, or null
// for a kind it does not make. The table owns what it makes.
typedef DataViewCellComponent* (*t_dataview_cellmaker)(DataViewComponent* view, long kind,
                                                       long options);

// Sets the maker and answers the one it replaces. Without one every cell
// paints as its text.
t_dataview_cellmaker dataview_setcellmaker(t_dataview_cellmaker maker);
t_dataview_cellmaker dataview_getcellmaker(void);
