// cell_maker.cpp: the maker the view's class installs, making the cell
// component of each kind.

#include "dataview/cell_check.h"
#include "dataview/cell_colour.h"
#include "dataview/cell_component.h"
#include "dataview/cell_label.h"
#include "dataview/cell_menu.h"
#include "dataview/cell_slider.h"
#include "dataview/jdataview_display.h"

DataViewCellComponent* datatable_makecell(DataViewComponent* view, long kind, long options)
{
    switch (kind) {
    case kDataViewCellCheckBox:
        return new CheckBoxCustomComponent(view, options);
    case kDataViewCellLabel:
        return new LabelCustomComponent(view, options);
    case kDataViewCellSlider:
        return new SliderCustomComponent(view, options);
    case kDataViewCellColour:
        return new ColorCustomComponent(view, options);
    case kDataViewCellMenu:
        return new MenuCustomComponent(view, options);
    default:
        return nullptr;
    }
}

void datatable_installcells(void)
{
    if (!dataview_getcellmaker())
        dataview_setcellmaker(datatable_makecell);
}
