// cell_component.cpp: the base every cell component shares: where it stands,
// the pointer's reports, the separators and arrows it draws and the place of
// the menus it pops up.

#include "dataview/cell_component.h"

#include "view/view_clock.h"

namespace {

// The cell separators, as the view draws its grid.
const juce::Colour kSeparator = juce::Colours::black.withAlpha(0.2f);
const juce::Colour kArrows(100, 100, 100);

// A label editor dismissed this recently took the click that dismissed it.
constexpr double kLabelGoneMs = 50;

}  // namespace

void DataTableMouseListener::mouseEnter(const juce::MouseEvent& e)
{
    // The cell hears its own events itself; only its children's come here.
    if (e.eventComponent != &cell)
        cell.mouseEnter(e);
}

void DataTableMouseListener::mouseExit(const juce::MouseEvent& e)
{
    if (e.eventComponent != &cell)
        cell.mouseExit(e);
}

DataTableComponent::DataTableComponent(DataViewComponent* v, long options)
    : view(v), cellOptions((int)options),
      mouseListener(std::make_unique<DataTableMouseListener>(*this))
{
    addMouseListener(mouseListener.get(), true);
}

DataTableComponent::~DataTableComponent()
{
    removeMouseListener(mouseListener.get());
    mouseListener.reset();
    deleteAllChildren();
}

void DataTableComponent::setSectionRowAndColumn(void* s, int r, int c)
{
    section = s;
    row = r;
    column = c;
    setState();
}

void DataTableComponent::notifyClicked()
{
    if (DataViewComponent* v = getView())
        v->notifySectionCellClicked(section, row, column);
}

void DataTableComponent::notifyContextualClicked()
{
    if (DataViewComponent* v = getView())
        v->notifySectionCellContextualClicked(section, row, column);
}

// The table watches the pointer over its cells and their children and tells
// the view once a cell: told again from here, the client would hear every
// entry twice, and an exit and entry each time the pointer crosses from
// the cell onto one of its children.
void DataTableComponent::mouseEnter(const juce::MouseEvent&) {}

void DataTableComponent::mouseExit(const juce::MouseEvent&) {}

void DataTableComponent::paint(juce::Graphics& g) { drawSeparators(g); }

void DataTableComponent::drawSeparators(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour(kSeparator);
    g.fillRect(w - 1, 0, 1, h);
    DataViewComponent* v = getView();
    if (v && v->shouldDrawBottomLine(section, row, column))
        g.fillRect(0, h - 1, w, 1);
}

void DataTableComponent::drawArrows(juce::Graphics& g, int x)
{
    const float m = (float)(getHeight() / 2);
    const float left = (float)x;
    juce::Path arrows;
    arrows.addTriangle(left, m - 1, left + 6, m - 1, left + 3, m - 4);
    arrows.addTriangle(left, m + 1, left + 6, m + 1, left + 3, m + 4);
    g.setColour(kArrows.withMultipliedAlpha(isEnabled() ? 1.f : 0.5f));
    g.fillPath(arrows);
}

void DataTableComponent::calculateScreenRect(juce::Rectangle<int>& rect, int selectedIndex,
                                             int xOffset)
{
    if (selectedIndex == -1)
        return;
    int idealWidth = 0, itemHeight = 0;
    juce::LookAndFeel::getDefaultLookAndFeel().getIdealPopupMenuItemSize("Foo", false, 0,
                                                                        idealWidth, itemHeight);
    rect.setX(rect.getX() + xOffset);
    rect.setY(rect.getY() - (selectedIndex * itemHeight + 2));
    rect.setHeight(1);
}

void DataTableComponent::deleteChildLater(std::unique_ptr<juce::Component> child)
{
    if (!child)
        return;
    if (juce::Component* parent = child->getParentComponent())
        parent->removeChildComponent(child.get());
    juce::Component* left = child.release();
    if (!juce::MessageManager::callAsync([left] { delete left; }))
        delete left;
}

void DataTableComponent::labelWentAway()
{
    labelGone = true;
    labelGoneTime = viewclock_now();
}

bool DataTableComponent::labelJustWentAway() const
{
    return labelGone && viewclock_now() - labelGoneTime < kLabelGoneMs;
}
