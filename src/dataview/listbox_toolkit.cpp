// listbox_toolkit.cpp: keys, background and cell hovering of the extended
// list box and table list box.

#include "dataview/listbox_toolkit.h"

namespace {

bool is_navigation(const juce::KeyPress& key)
{
    for (int code : {juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::homeKey,
                     juce::KeyPress::endKey, juce::KeyPress::pageUpKey,
                     juce::KeyPress::pageDownKey})
        if (key.isKeyCode(code))
            return true;
    return false;
}

// The model hears a navigation key first and any key the list leaves;
// `list` is the toolkit's own handling.
template <class Model, class List>
bool key_through_model(Model* model, const juce::KeyPress& key, int lastRowSelected, List list)
{
    if (model && model->ignoreAllKeyPresses())
        return false;
    const bool navigation = is_navigation(key);
    if (navigation && model && model->otherKeyPressed(key, lastRowSelected))
        return true;
    if (list())
        return true;
    return !navigation && model && model->otherKeyPressed(key, lastRowSelected);
}

// The toolkit makes the rows' viewport opaque with an opaque background
// colour, which keeps the list's own painting, the model's background with
// it, from ever showing: the viewport lets the list show through instead.
void show_list_behind_rows(juce::ListBox& list)
{
    list.getViewport()->setOpaque(false);
}

}  // namespace

bool KivListBoxModel::otherKeyPressed(const juce::KeyPress&, int) { return false; }
bool KivListBoxModel::ignoreAllKeyPresses() { return false; }
void KivListBoxModel::paintBackground(juce::Graphics&, int, int, int, int) {}

KivListBox::KivListBox(const juce::String& name, KivListBoxModel* model)
    : juce::ListBox(name, model)
{
    show_list_behind_rows(*this);
}

void KivListBox::colourChanged()
{
    juce::ListBox::colourChanged();
    show_list_behind_rows(*this);
}

KivListBoxModel* KivListBox::extendedModel() const
{
    return dynamic_cast<KivListBoxModel*>(getModel());
}

bool KivListBox::keyPressed(const juce::KeyPress& key)
{
    juce::Component::SafePointer<KivListBox> alive(this);
    return key_through_model(extendedModel(), key, getLastRowSelected(),
                             [&] { return alive && juce::ListBox::keyPressed(key); });
}

bool KivListBox::keyStateChanged(bool isKeyDown)
{
    KivListBoxModel* model = extendedModel();
    if (model && model->ignoreAllKeyPresses())
        return false;
    return juce::ListBox::keyStateChanged(isKeyDown);
}

void KivListBox::paint(juce::Graphics& g)
{
    juce::ListBox::paint(g);
    if (KivListBoxModel* model = extendedModel())
        model->paintBackground(g, 0, 0, getWidth(), getHeight());
}

bool KivTableListBoxModel::otherKeyPressed(const juce::KeyPress&, int) { return false; }
bool KivTableListBoxModel::ignoreAllKeyPresses() { return false; }
void KivTableListBoxModel::paintBackground(juce::Graphics&, int, int, int, int) {}
void KivTableListBoxModel::mouseEnteredCell(int, int, const juce::MouseEvent&) {}
void KivTableListBoxModel::mouseExitedCell(int, int, const juce::MouseEvent&) {}
void KivTableListBoxModel::mouseMovedInCell(int, int, const juce::MouseEvent&) {}

KivTableListBox::KivTableListBox(const juce::String& name, KivTableListBoxModel* model)
    : juce::TableListBox(name, model)
{
    show_list_behind_rows(*this);
    addMouseListener(&watcher, true);
}

void KivTableListBox::colourChanged()
{
    juce::TableListBox::colourChanged();
    show_list_behind_rows(*this);
}

KivTableListBox::~KivTableListBox() { removeMouseListener(&watcher); }

KivTableListBoxModel* KivTableListBox::extendedModel() const
{
    return dynamic_cast<KivTableListBoxModel*>(getModel());
}

bool KivTableListBox::keyPressed(const juce::KeyPress& key)
{
    juce::Component::SafePointer<KivTableListBox> alive(this);
    return key_through_model(extendedModel(), key, getLastRowSelected(),
                             [&] { return alive && juce::TableListBox::keyPressed(key); });
}

bool KivTableListBox::keyStateChanged(bool isKeyDown)
{
    KivTableListBoxModel* model = extendedModel();
    if (model && model->ignoreAllKeyPresses())
        return false;
    return juce::TableListBox::keyStateChanged(isKeyDown);
}

void KivTableListBox::paint(juce::Graphics& g)
{
    juce::TableListBox::paint(g);
    if (KivTableListBoxModel* model = extendedModel())
        model->paintBackground(g, 0, 0, getWidth(), getHeight());
}

bool KivTableListBox::cellAt(juce::Point<int> position, int& row, int& columnId) const
{
    row = -1;
    columnId = 0;
    // The toolkit's row lookup divides towards zero, so a point less than a
    // row above the rows (in the column header) would give row 0: only
    // points over the rows' visible area count.
    juce::Viewport* rows = getViewport();
    juce::Rectangle<int> area(rows->getX(), rows->getY(), rows->getMaximumVisibleWidth(),
                              rows->getMaximumVisibleHeight());
    if (!area.contains(position))
        return false;
    const int r = getRowContainingPosition(position.x, position.y);
    juce::TableHeaderComponent& header = getHeader();
    const int c = header.getColumnIdAtX(header.getLocalPoint(this, position).x);
    if (r < 0 || c == 0)
        return false;
    row = r;
    columnId = c;
    return true;
}

void KivTableListBox::pointerEvent(const juce::MouseEvent& e, Pointer what)
{
    const juce::MouseEvent here = e.getEventRelativeTo(this);
    int row = -1, column = 0;
    // A child left for another child of the table keeps the pointer here:
    // the toolkit names the component it went to before it tells of the exit.
    bool over = true;
    if (what == Pointer::left) {
        juce::Component* under = e.source.getComponentUnderMouse();
        over = under && (under == this || isParentOf(under));
    }
    if (over)
        cellAt(here.getPosition(), row, column);
    KivTableListBoxModel* model = extendedModel();
    const juce::Point<int> at = here.getPosition();
    if (row == hoverRow && column == hoverColumn) {
        // The toolkit follows an entry with a move to the same point.
        if (what == Pointer::moved && row >= 0 && at != hoverAt) {
            hoverAt = at;
            if (model)
                model->mouseMovedInCell(row, column, here);
        }
        return;
    }
    const int oldRow = hoverRow, oldColumn = hoverColumn;
    hoverRow = row;
    hoverColumn = column;
    hoverAt = at;
    if (!model)
        return;
    juce::Component::SafePointer<KivTableListBox> alive(this);
    if (oldRow >= 0)
        model->mouseExitedCell(oldRow, oldColumn, here);
    if (alive && row >= 0 && extendedModel() == model)
        model->mouseEnteredCell(row, column, here);
}

void KivTableListBox::CellWatcher::mouseEnter(const juce::MouseEvent& e)
{
    table.pointerEvent(e, Pointer::entered);
}

void KivTableListBox::CellWatcher::mouseMove(const juce::MouseEvent& e)
{
    table.pointerEvent(e, Pointer::moved);
}

void KivTableListBox::CellWatcher::mouseExit(const juce::MouseEvent& e)
{
    table.pointerEvent(e, Pointer::left);
}
