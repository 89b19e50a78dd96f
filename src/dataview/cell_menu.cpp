// cell_menu.cpp: the menu cell. The menu runs its own loop, in which the
// client may delete the cell or the whole view.

#include "dataview/cell_menu.h"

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
    drawArrows(g, 6);
    drawSeparators(g);
}

void MenuCustomComponent::mouseDown(const juce::MouseEvent&) {}

bool MenuCustomComponent::returnKeyPressed()
{
    popupMenu();
    return true;
}

void MenuCustomComponent::popupMenu() {}

int MenuCustomComponent::populateFontMenu(juce::PopupMenu&, t_symbol*) { return -1; }
