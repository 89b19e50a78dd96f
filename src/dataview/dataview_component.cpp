// dataview_component.cpp: the data view's table component: its life in a
// patcher view, the view's notifications, layout and the container, the
// header mirroring the view's columns, selection, clicks, keys, the pointer
// over cells and dragging rows out.

#include "dataview/dataview_component.h"

#include <cmath>

#include "dataview/character_height_font.h"
#include "dataview/jdataview_internal.h"
#include "kiv/attr_access.h"
#include "kiv/juce_interop.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "shell/kiv_application.h"
#include "shell/look_and_feel.h"
#include "toolkit/utf8_text.h"
#include "view/jdrag_internal.h"
#include "view/patcher_component.h"

namespace {

// The header's column property bits, as the toolkit numbers them.
constexpr int kVisible = juce::TableHeaderComponent::visible;
constexpr int kResizable = juce::TableHeaderComponent::resizable;
constexpr int kDraggable = juce::TableHeaderComponent::draggable;
constexpr int kOnMenu = juce::TableHeaderComponent::appearsOnColumnMenu;
constexpr int kSortable = juce::TableHeaderComponent::sortable;
constexpr int kSortedForwards = juce::TableHeaderComponent::sortedForwards;
constexpr int kSortedBackwards = juce::TableHeaderComponent::sortedBackwards;

// A null symbol gives an empty string, so a column or section without a name needs no check by the
// caller.
juce::String text_of(t_symbol* s) { return s ? utf8_string(s->name) : juce::String(); }

// Rounds to the nearest whole pixel, halves away from zero: 17.5 gives 18, where a plain cast
// would give 17.
int whole(double v) { return (int)std::lround(v); }

// The notifications the component tells apart, made once.
struct Names {
    const t_jdataview_syms& k = jdataview_syms();
    t_symbol* insetchanged = gensym("insetchanged");
};

// The static is made on the first call, so gensym runs when a notification arrives and not while
// the program's globals are being set up.
const Names& names()
{
    static const Names n;
    return n;
}

}  // namespace

DataViewDisplay* dataviewcomponent_make(t_jdataview* view) { return new DataViewComponent(view); }

// Takes only the sizes and the font name. The font and the table wait for patchervis, and with a
// null view the members keep the values they were declared with.
DataViewComponent::DataViewComponent(t_jdataview* view) : DataViewDisplay(view)
{
    fontName = preferences_getsym("system_fontname");
    if (view) {
        rowHeight = view->rowheight;
        fontSize = (float)view->fontsize;
    }
    setLookAndFeel(&KivApplication::lookAndFeel());
}

DataViewComponent::~DataViewComponent()
{
    // Out of the view's list first: the cells going below may still make
    // the client change the view, whose notifications must not reach a
    // component half gone.
    if (t_jdataview* view = dv())
        jdataview_displaygone(view, this);
    // Run while the table still stands, because it takes this component off the header's listeners
    // as well as the canvas's. With the table gone first there would be no header to leave.
    patcherinvis(getPatcherView());
    table.reset();
    deleteAllChildren();
    font.reset();
    if (drag)
        object_free(drag);
    // Nulled after the free so that nothing run by the last step can find the old drag object.
    drag = nullptr;
    setLookAndFeel(nullptr);
}

// ---- life cycle ----

void DataViewComponent::patchervis(t_object*)
{
    t_jdataview* view = dv();
    // An existing table ends the call, so a second patchervis neither builds another table nor
    // adds the header listener twice.
    if (!view || table)
        return;
    fontName = preferences_getsym("system_fontname");
    // The font is ready before the table exists, so cells made by the table can ask getGlobalFont
    // for it from the start.
    rebuildFont();
    table = std::make_unique<HierarchicalTableListBox>(juce::String(), this);
    addAndMakeVisible(*table);
    // Tab leaves the table as one stop, not cell by cell through its labels.
    table->setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    table->setMouseClickGrabsKeyboardFocus(false);
    table->setRowHeight(whole(view->rowheight));
    table->setHeaderHeight(whole(view->columnheaderheight));
    // The matching removeListener is in patcherinvis. The header has no columns yet: they come
    // through the notifications, with update adding every column the view has.
    table->getHeader().addListener(this);
    // When the right column is sized to fill the width left over, the horizontal bar is not shown.
    table->getViewport()->setScrollBarsShown(true, !view->autosizerightcolumn);
    table->setOutlineThickness((int)view->borderthickness);
    selectionIsCircular = false;
    topIsSelectable = false;
    setWantsKeyboardFocus(view->overridefocus != 0);
    // The table has no size until it is given bounds, which resized does from this component's
    // present size and the inset.
    resized();
}

void DataViewComponent::deferredStart() { deferredInitHack(); }

// Finds the canvas this view stands in and starts watching its size. It can run again: the canvas
// watched before is let go first, so at most one is listened to at a time.
void DataViewComponent::deferredInitHack()
{
    t_object* patcherview = getPatcherView();
    if (!patcherview || !dv())
        return;
    // Starts as null so that a patcher view which does not fill it in leaves a null canvas, and
    // the method stops below instead of using a stray pointer.
    void* canvas = nullptr;
    object_method(patcherview, gensym("patchercomponent"), &canvas);
    if (patcherComponent)
        patcherComponent->removeComponentListener(this);
    patcherComponent = static_cast<juce::Component*>(canvas);
    if (!patcherComponent)
        return;
    patcherComponent->addComponentListener(this);
    sizeToContainer(false);
}

// Called by the destructor too, so each step is guarded and may be repeated. The canvas pointer is
// cleared along with its listener, which makes sizeToContainer do nothing until deferredInitHack
// finds a canvas again. The table itself is kept.
void DataViewComponent::patcherinvis(t_object*)
{
    if (patcherComponent)
        patcherComponent->removeComponentListener(this);
    patcherComponent = nullptr;
    if (table)
        table->getHeader().removeListener(this);
    // An open menu is closed with result 0, which a JUCE popup menu also gives when nothing is
    // chosen, so closing it this way does not pick an item.
    if (menuOpen)
        if (juce::Component* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState(0);
}

void DataViewComponent::dataViewFreed()
{
    // Nothing is asked of a view that has gone: the table shows no rows.
    hoveredSection = editSection = nullptr;
    // The sections are raw pointers and mean nothing once the view is gone, so they are cleared
    // before the table is touched. The value -1 stands for no row or column, as 0 is a real row.
    editRow = editColumn = hoveredRow = hoveredColumn = -1;
    if (table) {
        table->updateContent();
        table->repaint();
    }
}

// JUCE also calls this from setLookAndFeel, so it can run inside the constructor, before there is
// a table. It therefore touches only the font, and only for a view that follows the system font.
void DataViewComponent::lookAndFeelChanged()
{
    t_jdataview* view = dv();
    if (view && view->usesystemfont) {
        fontName = preferences_getsym("system_fontname");
        rebuildFont();
    }
}

// Hands the focus on to the table, so that keys go to the rows. With overridefocus set the focus
// stays on this component. The isShowing check is there because JUCE gives keyboard focus only to
// a component that is on screen.
void DataViewComponent::focusGained(FocusChangeType)
{
    t_jdataview* view = dv();
    if (table && view && !view->overridefocus && table->isShowing())
        table->grabKeyboardFocus();
}

namespace {

// The system font comes as the look and feel takes it; another family as
// the drawing layer makes a font of that name and size.
juce::Font plain_font(t_symbol* name, float size)
{
    // No name, an empty name and the system font's own name all lead to the same font.
    if (!name || !name->name[0] || name == preferences_getsym("system_fontname"))
        return kivlnf_system_font(size, false);
    // Begins as the system font and is replaced only if the named font can be made, so an unknown
    // family still gives a usable font of the right size.
    juce::Font font = kivlnf_system_font(size, false);
    if (t_jfont* f = jfont_create(name->name, 0, 0, size)) {
        // The font is copied out before jfont_destroy, so the result does not depend on the object
        // being destroyed.
        if (juce::Font* made = jfont_get_juce_font(f))
            font = *made;
        jfont_destroy(f);
    }
    return font;
}

}  // namespace

// Makes the font anew from fontName, fontSize and normalFont, and so must be called after a change
// to any of them for it to show. It does not redraw: the callers that need the rows updated follow
// it with refresh.
void DataViewComponent::rebuildFont()
{
    // Null here means no family was given, and the character height font is then made from the
    // system font's typeface name.
    const char* family = fontName && fontName->name[0] ? fontName->name : nullptr;
    if (normalFont)
        font = std::make_unique<juce::Font>(plain_font(fontName, fontSize));
    else
        font = std::make_unique<juce::Font>(characterheightfont_make(
            family ? utf8_string(family) : kivlnf_system_font(fontSize, false).getTypefaceName(),
            fontSize, juce::Font::plain));
}

// Before the first rebuildFont the answer is a default font. The reference is good until the next
// rebuildFont, which replaces the object behind it, so a caller that keeps the font longer should
// copy it.
const juce::Font& DataViewComponent::getGlobalFont() const
{
    static const juce::Font fallback;
    return font ? *font : fallback;
}

void DataViewComponent::resized()
{
    t_jdataview* view = dv();
    if (!table)
        return;
    const int inset = view ? (int)view->inset : 0;
    // The inset is taken off all four sides: a component of 200 by 100 with an inset of 4 gives
    // the table 192 by 92, placed at 4, 4.
    table->setBounds(getLocalBounds().reduced(inset));
    // The box may be sized after the canvas was (a window lays its boxes
    // out as it is resized): the right column takes the width it has now.
    autoSizeRightColumn();
}

// ---- the container ----

void DataViewComponent::componentMovedOrResized(juce::Component&, bool, bool wasResized)
{
    // Only a change of the canvas's size matters. A canvas that merely moves, as in scrolling,
    // leaves the layout alone.
    if (wasResized)
        sizeToContainer(true);
}

// Lets the view work out this component's size from the canvas and the box around it, if there is
// one. The flag is true when a resize of the canvas led here, and false on the first sizing.
void DataViewComponent::sizeToContainer(bool afterCanvasResize)
{
    t_jdataview* view = dv();
    if (!view || !patcherComponent)
        return;
    auto* holder = findParentComponentOfClass<BoxComponent>();
    // Passed in as the present size and read back as the wanted one. A zero result from
    // jdataview_containersize means the size is to stay as it is.
    double width = getWidth(), height = getHeight();
    if (!jdataview_containersize(view, holder ? holder->getObject() : nullptr, &width, &height,
                                 patcherComponent->getWidth(), patcherComponent->getHeight()))
        return;
    setSize(whole(width), whole(height));
    // setSize leads to resized only when the size really differs. This covers the canvas changing
    // while this component's size comes out the same.
    if (afterCanvasResize)
        autoSizeRightColumn();
}

// ---- notifications ----

void DataViewComponent::refresh()
{
    if (table)
        updateContent();
}

// For changes that leave the rows in place but alter what they show, such as new cell text or row
// colours. Updating the content alone need not redraw a row that is still there, so the whole
// table is repainted.
void DataViewComponent::refreshAndRepaint()
{
    if (!table)
        return;
    updateContent();
    table->repaint();
}

// Turns each change announced by the view into work on the table. Names are compared as pointers,
// which holds because gensym gives one symbol for one name. Parts that touch the table check it
// first, since notifications can come before patchervis; the font and size members are updated
// either way, ready for when the table is made.
void DataViewComponent::handleNotification(t_jdataview* view, t_symbol* name, void* data)
{
    const Names& n = names();
    const t_jdataview_syms& k = n.k;
    // The data is a column, a row or a cell record, by the notification.
    auto* column = (t_jcolumn*)data;
    auto* cell = (t_jdv_cell*)data;
    // Only these notifications carry a cell record, so only for them is data read as one. A new
    // cell notification has to be added here too, or its section, row and column arrive as null,
    // -1 and -1.
    const bool isCell = cell && (name == k.selectcell || name == k.onecellchanged ||
                                 name == k.rowchanged || name == k.rowenabled ||
                                 name == k.cellenabled || name == k.editcell);
    void* section = isCell ? (void*)cell->desc.section : nullptr;
    const int row = isCell ? (int)cell->desc.row : -1;
    const int columnId = isCell ? (int)cell->desc.column : -1;

    if (name == k.update) {
        // addColumn passes over columns the header already has, so update may come any number of
        // times without doubling them.
        initializeTable();
        refresh();
    } else if (name == n.insetchanged) {
        resized();
        refresh();
    } else if (name == k.numrowschanged || name == k.cellschanged || name == k.rowcolorchanged) {
        refreshAndRepaint();
    } else if (name == k.columnadded) {
        addColumn(column);
        refresh();
    } else if (name == k.columnadded_hidden) {
        // A hidden column changes nothing on screen, so the rows are not refreshed as they are for
        // a visible one.
        addColumn(column);
    } else if (name == k.columndeleted) {
        removeColumn(column);
        refresh();
    } else if (name == k.columnnamechanged) {
        setColumnName(column, column ? column->label : nullptr);
        refresh();
    } else if (name == k.rowheightchanged) {
        rowHeight = (double)(long)view->rowheight;
        if (table)
            table->setRowHeight((int)rowHeight);
        refresh();
    } else if (name == k.columnwidthchanged) {
        if (table && column) {
            table->getHeader().setColumnWidth((int)column->id, (int)jcolumn_getwidth(column));
            // The header tells its listeners of a new width later, from the message loop. The
            // table is told directly so that the cells have the new width before the refresh
            // below.
            table->tableColumnsResized(&table->getHeader());
        }
        refresh();
    } else if (name == k.columnminmaxchanged) {
        // The header takes a column's limits only when the column is added, so the column is put
        // in anew. The count check also keeps operator[] from creating an entry for a column that
        // was not added.
        if (table && column && columnFlags.count((int)column->id))
            replaceHeaderColumn(column, columnFlags[(int)column->id]);
    } else if (name == k.hideablechanged) {
        // A null column gives false here and is then turned away by the setter, so no check is
        // needed around the call.
        setColumnHideable(column, column && column->hideable);
    } else if (name == k.sortablechanged) {
        setColumnSortable(column, column && column->sortable);
    } else if (name == k.draggablechanged) {
        setColumnDraggable(column, column && column->draggable);
    } else if (name == k.visibilitychanged) {
        setColumnVisible(column, column && !column->hidden);
        refresh();
    } else if (name == k.fontnamechanged) {
        fontName = view->fontname;
        rebuildFont();
        refresh();
    } else if (name == k.fontsizechanged) {
        fontSize = (float)view->fontsize;
        rebuildFont();
        refresh();
    } else if (name == k.canselectchanged) {
        if (table)
            table->setMultipleSelectionEnabled(view->canselectmultiple != 0);
    } else if (name == k.showrow) {
        t_jsection* s = nullptr;
        const long index = jdataview_row2id(view, data, &s);
        // The section comes back through s, and a negative index means the row was not found, in
        // which case nothing scrolls.
        if (index >= 0 && table)
            table->scrollToEnsureSectionRowIsOnscreen(s, (int)index);
    } else if (name == k.selectcell) {
        if (table && cell)
            table->selectRowInSection(section, row, false, true);
    } else if (name == k.onecellchanged) {
        if (table && cell) {
            // Refreshing the one cell is tried first. If that cannot be done the whole content is
            // updated, and in both cases only the cell's own rectangle is repainted.
            if (!refreshCellInPlace(section, row, columnId,
                                    table->isRowSelectedInSection(section, row)))
                table->updateContent();
            table->repaint(table->getSectionCellPosition(section, columnId, row, true));
        }
    } else if (name == k.rowchanged) {
        // A row without a component is not being shown, so there is nothing to refresh for it.
        if (table && cell && table->getSectionRowComponent(section, row)) {
            refreshCustomComponentsForRowInSection(section, row,
                                                   table->isRowSelectedInSection(section, row));
            // The refresh may have made the row anew.
            if (juce::Component* r = table->getSectionRowComponent(section, row))
                r->repaint();
        }
    } else if (name == k.sortcolumn) {
        if (column)
            sortColumn((int)column->id, column->sortdirection == 1);
        refresh();
    } else if (name == k.resort) {
        resort();
        refresh();
    } else if (name == k.rowenabled) {
        if (cell)
            enableRowInSection(section, row, cell->value != 0);
    } else if (name == k.cellenabled) {
        if (cell)
            setSectionCellEnabled(section, row, columnId, cell->value != 0);
        refreshAndRepaint();
    } else if (name == k.editcell) {
        if (cell)
            editSectionCell(section, row, columnId);
    } else if (name == k.keyfocuschanged) {
        if (table) {
            table->setWantsKeyboardFocus(view->keyfocusable != 0);
            // Kept as the opposite of keyfocusable and given to the table through
            // ignoreAllKeyPresses: a view that may not take key focus sets it to 1, and the table
            // is then told to ignore keys.
            ignoreKeys = view->keyfocusable ? 0 : 1;
        }
    } else if (name == k.borderchanged) {
        if (table) {
            table->setOutlineThickness((int)view->borderthickness);
            if (view->hasbordercolor)
                table->setColour(juce::ListBox::outlineColourId,
                                 juce_color_from_jrgba(&view->bordercolor));
        }
    } else if (name == k.wantfree) {
        wantFree = 1;
    } else if (name == k.showallcolumns) {
        showInvisibleColumns();
    } else if (name == k.usecharheight) {
        // This sets the kind of font only. The next rebuildFont reads it and makes the font.
        normalFont = 0;
    } else {
        post("DataViewComponent::handleNotification: unknown notification [%s]", name->name);
    }
}

// ---- the header ----

t_jcolumn* DataViewComponent::columnFromId(int columnId)
{
    return dv() ? jdataview_id2column(dv(), columnId) : nullptr;
}

// Works out the header bits from the column's own settings. A column that is not hidden, with
// limits 40 and 200, sortable but neither draggable nor hideable, gets the visible, resizable and
// sortable bits.
int DataViewComponent::determineColumnFlags(t_jcolumn* c)
{
    int flags = 0;
    if (!c->hidden)
        flags |= kVisible;
    // Equal limits mean a fixed width, so the header offers no resizing for that column.
    if (jcolumn_getmaxwidth(c) > jcolumn_getminwidth(c))
        flags |= kResizable;
    if (c->draggable)
        flags |= kDraggable;
    if (c->hideable)
        flags |= kOnMenu;
    if (c->sortable)
        flags |= kSortable;
    // An initial sort counts only for a column that can be sorted, and it is forwards.
    if (jcolumn_getinitiallysorted(c) && c->sortable)
        flags |= kSortedForwards;
    return flags;
}

void DataViewComponent::initializeTable()
{
    t_jdataview* view = dv();
    if (!view || !table)
        return;
    for (long i = 0, n = jdataview_getnumcolumns(view); i < n; i++)
        if (t_jcolumn* c = jdataview_getnthcolumn(view, i))
            addColumn(c);
}

// Puts one column in the header and records its lasting bits in columnFlags, which the flag
// setters need later: a column that did not come through here is passed over by them.
void DataViewComponent::addColumn(t_jcolumn* c)
{
    if (!table || !c)
        return;
    juce::TableHeaderComponent& header = table->getHeader();
    const int id = (int)c->id;
    // Hidden columns are searched too, so a column the user has hidden is not added a second time.
    if (header.getIndexOfColumnId(id, false) >= 0)
        return;
    // The place the column in front has among the visible columns, which
    // the header takes as a place among them all.
    int at = -1;
    // If insertbefore names nothing, or a column the header lacks or does not show, the place
    // stays -1 and the header puts the new column at the end.
    if (t_jcolumn* ahead = c->insertbefore ? jdataview_getnamedcolumn(dv(), c->insertbefore)
                                           : nullptr)
        if (header.getIndexOfColumnId((int)ahead->id, false) >= 0)
            at = header.getIndexOfColumnId((int)ahead->id, true);
    const int flags = determineColumnFlags(c);
    // Visibility and sort order change with use, so they are not recorded. The header is asked for
    // them when they are needed, and a stored copy could bring back an old state.
    columnFlags[id] = flags & ~(kVisible | kSortedForwards | kSortedBackwards);
    header.addColumn(text_of(c->label), id, (int)jcolumn_getwidth(c), (int)jcolumn_getminwidth(c),
                     (int)jcolumn_getmaxwidth(c), flags, at);
}

// The header has no call to change the property bits or limits of a column in place, so the column
// is removed and added again. Name, width, place, visibility and sort state are read from the
// header before the removal, since it forgets them with the column.
void DataViewComponent::replaceHeaderColumn(t_jcolumn* c, int flags)
{
    if (!table || !c)
        return;
    juce::TableHeaderComponent& header = table->getHeader();
    const int id = (int)c->id;
    // The place is counted among all columns, hidden ones included, because that is how addColumn
    // counts when the column goes back in.
    const int at = header.getIndexOfColumnId(id, false);
    if (at < 0)
        return;
    const juce::String name = header.getColumnName(id);
    const int width = header.getColumnWidth(id);
    int full = flags & ~(kVisible | kSortedForwards | kSortedBackwards);
    if (header.isColumnVisible(id))
        full |= kVisible;
    // If this column is the one sorted by, its direction is carried over, so a backwards sort
    // with, say, dragging turned off is still a backwards sort afterwards.
    if (header.getSortColumnId() == id)
        full |= header.isSortedForwards() ? kSortedForwards : kSortedBackwards;
    columnFlags[id] = flags & ~(kVisible | kSortedForwards | kSortedBackwards);
    header.removeColumn(id);
    header.addColumn(name, id, width, (int)jcolumn_getminwidth(c), (int)jcolumn_getmaxwidth(c),
                     full, at);
}

// Changes one lasting bit and leaves the others as recorded. With draggable and sortable stored,
// turning sortable off passes on draggable alone. The map is updated by replaceHeaderColumn, once
// the column is known to be in the header.
void DataViewComponent::setHeaderFlag(t_jcolumn* c, int bit, bool on)
{
    if (!table || !c)
        return;
    auto it = columnFlags.find((int)c->id);
    if (it == columnFlags.end())
        return;
    replaceHeaderColumn(c, on ? (it->second | bit) : (it->second & ~bit));
}

// A column that can be hidden is one that the header lists in its column menu, where the user
// turns it on and off.
void DataViewComponent::setColumnHideable(t_jcolumn* c, bool on) { setHeaderFlag(c, kOnMenu, on); }
void DataViewComponent::setColumnSortable(t_jcolumn* c, bool on) { setHeaderFlag(c, kSortable, on); }

void DataViewComponent::setColumnDraggable(t_jcolumn* c, bool on)
{
    setHeaderFlag(c, kDraggable, on);
}

void DataViewComponent::setColumnResizable(t_jcolumn* c, bool on)
{
    setHeaderFlag(c, kResizable, on);
}

void DataViewComponent::setColumnName(t_jcolumn* c, t_symbol* label)
{
    if (table && c)
        table->getHeader().setColumnName((int)c->id, text_of(label));
}

// Sets the header only. The header's change then reaches tableColumnsChanged, which writes the
// visibility back to the view's columns.
void DataViewComponent::setColumnVisible(t_jcolumn* c, bool visible)
{
    if (table && c)
        table->getHeader().setColumnVisible((int)c->id, visible);
}

void DataViewComponent::removeColumn(t_jcolumn* c)
{
    if (!table || !c)
        return;
    table->getHeader().removeColumn((int)c->id);
    // The map entry goes with the header column, so columnFlags holds only columns the header has.
    columnFlags.erase((int)c->id);
}

void DataViewComponent::showInvisibleColumns()
{
    t_jdataview* view = dv();
    if (!view)
        return;
    for (long i = 0, n = jdataview_getnumcolumns(view); i < n; i++) {
        t_jcolumn* c = jdataview_getnthcolumn(view, i);
        if (!c || !c->hidden)
            continue;
        // Cleared even when there is no table, so that a header filled later shows the column.
        c->hidden = 0;
        if (table)
            table->getHeader().setColumnVisible((int)c->id, true);
    }
}

// Copies the header's visibility to the view's columns, which is how a choice in the header's menu
// reaches the view. The column count is read afresh on each pass, because the calls made here may
// change the header.
void DataViewComponent::updateColumnVisibility()
{
    if (!table || !dv())
        return;
    juce::TableHeaderComponent& header = table->getHeader();
    for (int i = 0; i < header.getNumColumns(false); i++) {
        const int id = header.getColumnIdOfIndex(i, false);
        if (t_jcolumn* c = columnFromId(id))
            jcolumn_setvisible(c, header.isColumnVisible(id) ? 1 : 0);
        // The other components may have changed this one's header.
        if (!table)
            return;
    }
}

// Gives the last visible column the width the others leave, within its limits. With a content
// width of 400, an inset of 4 and other columns of 100 and 120, used is 225 and 175 remain. A
// maximum of 300 gives 175, a maximum of 150 gives 150, and a minimum of 200 leaves the width as
// it was.
void DataViewComponent::autoSizeRightColumn()
{
    t_jdataview* view = dv();
    if (!table || !view || !view->autosizerightcolumn)
        return;
    juce::TableHeaderComponent& header = table->getHeader();
    const int n = header.getNumColumns(true);
    if (n == 0)
        return;
    double used = (double)view->inset + 1;
    for (int i = 0; i < n - 1; i++)
        used += header.getColumnWidth(header.getColumnIdOfIndex(i, true));
    const double remaining = table->getVisibleContentWidth() - used;
    if (remaining <= 0)
        return;
    const int last = header.getColumnIdOfIndex(n - 1, true);
    t_jcolumn* c = columnFromId(last);
    if (!c)
        return;
    const int width = header.getColumnWidth(last);
    const long minimum = jcolumn_getminwidth(c), maximum = jcolumn_getmaxwidth(c);
    if (remaining >= maximum) {
        if (width < maximum)
            header.setColumnWidth(last, (int)maximum);
    } else if (remaining >= minimum) {
        // The resize callbacks lead back to this method. That settles because the header ignores a
        // width equal to the one it has, so the second pass changes nothing.
        header.setColumnWidth(last, whole(remaining));
    }
}

// The right column is fitted first, so that the table lays its cells out with the final widths.
void DataViewComponent::updateContent()
{
    if (!table)
        return;
    autoSizeRightColumn();
    table->updateContent();
}

void DataViewComponent::tableColumnsChanged(juce::TableHeaderComponent*)
{
    autoSizeRightColumn();
    // Comes last because its calls into the view may leave this component without a table.
    updateColumnVisibility();
}

void DataViewComponent::tableColumnsResized(juce::TableHeaderComponent*) { autoSizeRightColumn(); }

void DataViewComponent::tableSortOrderChanged(juce::TableHeaderComponent*)
{
    autoSizeRightColumn();
}

// Describes the column at a place counted among all columns, hidden ones included. On false the
// caller's record has not been touched.
bool DataViewComponent::getHeaderColumn(long index, DataViewHeaderColumn& column)
{
    if (!table || index < 0)
        return false;
    juce::TableHeaderComponent& header = table->getHeader();
    const int id = header.getColumnIdOfIndex((int)index, false);
    // The header answers 0 for a place past the end, as 0 is not a valid column id. A caller can
    // therefore count upwards until this returns false.
    if (id == 0)
        return false;
    column.id = id;
    column.width = header.getColumnWidth(id);
    column.visible = header.isColumnVisible(id);
    return true;
}

// Without a table the answer is 0, the same as the header's own for no such column.
int DataViewComponent::getColumnIdOfIndex(int index, bool onlyVisible)
{
    return table ? table->getHeader().getColumnIdOfIndex(index, onlyVisible) : 0;
}

long DataViewComponent::getSortColumn()
{
    return table ? table->getHeader().getSortColumnId() : 0;
}

// ---- the model's answers ----

int DataViewComponent::getNumSections() { return dv() ? (int)jdataview_numsections(dv()) : 0; }

// The table passes sections around as plain pointers. They are the view's t_jsection objects, and
// the methods below cast them back when the table asks about one.
void* DataViewComponent::getSectionAtIndex(int index)
{
    return dv() ? jdataview_getnthsection(dv(), index) : nullptr;
}

int DataViewComponent::getNumRowsForSection(void* section)
{
    return dv() ? (int)jdataview_section_getnumrows(dv(), (t_jsection*)section) : 0;
}

juce::String DataViewComponent::getSectionHeaderName(void* section)
{
    return dv() ? text_of(jdataview_section_getname(dv(), (t_jsection*)section)) : juce::String();
}

juce::Image DataViewComponent::getSectionHeaderIcon(void* section)
{
    t_jsurface* icon = dv() ? jdataview_section_geticon(dv(), (t_jsection*)section) : nullptr;
    juce::Image* image = icon ? jgraphics_image_from_surface(icon) : nullptr;
    // A juce::Image is a counted handle, so the copy shares its pixels with the icon's image. No
    // view, no icon or no image behind the surface gives an invalid image.
    return image ? *image : juce::Image();
}

bool DataViewComponent::isSectionOpen(void* section)
{
    return dv() && jdataview_section_isopen(dv(), (t_jsection*)section);
}

void DataViewComponent::sectionSetOpen(void* section, bool open)
{
    if (dv())
        jdataview_section_setopen(dv(), (t_jsection*)section, open ? 1 : 0);
}

bool DataViewComponent::isSectionHeaderVisible(void* section)
{
    return dv() && jdataview_section_headervisible(dv(), (t_jsection*)section);
}

bool DataViewComponent::sectionShowsAll(void*) { return true; }
int DataViewComponent::getSectionDefaultShowingItemCount(void*) { return 0; }

void DataViewComponent::getSectionHeaderOutline(bool& top, bool& bottom)
{
    top = false;
    bottom = true;
}

bool DataViewComponent::ignoreAllKeyPresses() { return ignoreKeys != 0; }

// Turns the table's section and row number into the row reference the client knows. The mouse and
// selection methods send this, not the number, and it is null once the view is gone.
void* DataViewComponent::rowOf(void* section, int row)
{
    return dv() ? jdataview_id2row(dv(), (t_jsection*)section, row) : nullptr;
}

t_symbol* DataViewComponent::nameOf(int columnId)
{
    return dv() ? jdataview_id2colname(dv(), columnId) : nullptr;
}

// ---- selection and scrolling ----

void** DataViewComponent::getSelection()
{
    if (!table || !dv())
        return nullptr;
    // Row by row, each in the section it stands in: a selection may run
    // over a section's end.
    std::vector<void*> rows;
    // These are the table's flat row numbers, in which section headers also take a place. A
    // selection from 2 to 5 with a header at 4 gives three row references, the header being
    // skipped.
    const juce::SparseSet<int> selected = table->getSelectedRows();
    for (int i = 0; i < selected.getNumRanges(); i++) {
        const juce::Range<int> range = selected.getRange(i);
        for (int flat = range.getStart(); flat < range.getEnd(); flat++) {
            void* section = nullptr;
            int inSection = -1;
            bool header = false;
            table->rowToSectionAndRow(flat, section, inSection, header);
            if (section && !header)
                if (void* r = rowOf(section, inSection))
                    rows.push_back(r);
        }
    }
    if (rows.empty())
        return nullptr;
    // One place more than the rows, for the null that ends the list. The memory is the caller's to
    // free with sysmem_freeptr. An empty selection has already returned null, so a list that is
    // returned holds at least one row.
    auto** out = (void**)sysmem_newptr((long)((rows.size() + 1) * sizeof(void*)));
    if (!out)
        return nullptr;
    std::copy(rows.begin(), rows.end(), out);
    out[rows.size()] = nullptr;
    return out;
}

// Unlike getSelection, an empty section gives a list holding just the ending null, and a null
// result means the memory could not be had. The count is set before that, so it is filled in
// either way. The caller frees the list.
void** DataViewComponent::getRowsForSection(t_jsection* section, long* count)
{
    const long n = dv() ? jdataview_section_getnumrows(dv(), section) : 0;
    if (count)
        *count = n;
    auto** out = (void**)sysmem_newptr((long)((n + 1) * sizeof(void*)));
    if (!out)
        return nullptr;
    for (long i = 0; i < n; i++)
        out[i] = jdataview_id2row(dv(), section, i);
    out[n] = nullptr;
    return out;
}

long DataViewComponent::selectedRowCount() { return table ? table->getNumSelectedRows() : 0; }

void DataViewComponent::selectAll()
{
    // The range includes both ends, so five rows are 0 to 4. The check keeps an empty table from
    // asking for a range ending at -1.
    if (table && table->getNumRows() > 0)
        table->selectRangeOfRows(0, table->getNumRows() - 1);
}

void DataViewComponent::deselect()
{
    if (table)
        table->deselectAllRows();
}

void DataViewComponent::selectRowInSection(t_jsection* section, long row)
{
    if (table)
        table->selectRowInSection(section, (int)row, false, true);
}

void DataViewComponent::scrollToSection(t_jsection* section)
{
    if (table)
        table->scrollToSectionHeader(section);
}

void DataViewComponent::forceCellVisible(t_jsection* section, long row, long columnId)
{
    if (!table)
        return;
    table->scrollToEnsureSectionRowIsOnscreen(section, (int)row);
    // A negative column id asks for the row alone, and the sideways scroll position is then left
    // as it is.
    if (columnId >= 0)
        table->scrollToEnsureColumnIsOnscreen((int)columnId);
}

juce::ScrollBar* DataViewComponent::getVertScrollBar()
{
    return table ? &table->getVerticalScrollBar() : nullptr;
}

juce::ScrollBar* DataViewComponent::getHorizScrollBar()
{
    return table ? &table->getHorizontalScrollBar() : nullptr;
}

void DataViewComponent::setScrollBarsShown(bool vertical, bool horizontal)
{
    if (table)
        table->getViewport()->setScrollBarsShown(vertical, horizontal);
}

// The bar tells the rows' viewport at once, not from the message loop, so
// the rows have moved when the call returns.
void DataViewComponent::setVertScrollValues(double start, double size)
{
    if (juce::ScrollBar* bar = getVertScrollBar())
        bar->setCurrentRange(start, size, juce::sendNotificationSync);
}

void DataViewComponent::setHorizScrollValues(double start, double size)
{
    if (juce::ScrollBar* bar = getHorizScrollBar())
        bar->setCurrentRange(start, size, juce::sendNotificationSync);
}

namespace {

// Shared by both bars. When there is no bar the four results are left as the caller had them, so
// they may be read only after a true result.
bool scroll_values(juce::ScrollBar* bar, double* minimum, double* maximum, double* start,
                   double* size)
{
    if (!bar)
        return false;
    *minimum = bar->getMinimumRangeLimit();
    *maximum = bar->getMaximumRangeLimit();
    *start = bar->getCurrentRangeStart();
    *size = bar->getCurrentRangeSize();
    return true;
}

}  // namespace

bool DataViewComponent::getVertScrollValues(double* minimum, double* maximum, double* start,
                                            double* size)
{
    return scroll_values(getVertScrollBar(), minimum, maximum, start, size);
}

bool DataViewComponent::getHorizScrollValues(double* minimum, double* maximum, double* start,
                                             double* size)
{
    return scroll_values(getHorizScrollBar(), minimum, maximum, start, size);
}

// ---- clicks ----

void DataViewComponent::sectionCellClicked(void* section, int row, int columnId,
                                           const juce::MouseEvent& e)
{
    t_jdataview* view = dv();
    t_jcolumn* c = columnFromId(columnId);
    if (!view || !table)
        return;
    // The custom menu runs client code, which may delete this component or free the view. The safe
    // pointer becomes null in the first case, and dv() is asked again for the second.
    juce::Component::SafePointer<DataViewComponent> alive(this);
    if (c && c->custommenu_setmsg) {
        doColumnCustomMenu(section, row, columnId, e);
        if (!alive || !dv())
            return;
    }
    // Looked up after the menu, since what was chosen there may have changed the rows.
    void* ref = rowOf(section, row);
    // With multiple selection on, the selection is not touched here, as reducing it to the clicked
    // row would undo a selection of several. The client is told of the click in both cases.
    if (!view->canselectmultiple) {
        table->selectRowInSection(section, row, false, true);
        table->grabKeyboardFocus();
    }
    jdataview_selected(view, nameOf(columnId), ref);
}

void DataViewComponent::sectionCellDoubleClicked(void* section, int row, int columnId,
                                                 const juce::MouseEvent&)
{
    if (dv())
        jdataview_doubleclick(dv(), nameOf(columnId), rowOf(section, row));
}

void DataViewComponent::selectedRowsChangedInSection(void* section, int row)
{
    // A negative row means that no row is selected, and the client is not told of that.
    if (dv() && row >= 0)
        jdataview_selectedrow(dv(), rowOf(section, row));
}

void DataViewComponent::notifySectionCellClicked(void* section, int row, int columnId)
{
    if (!dv() || !table)
        return;
    // The row is selected before the client is told, so a client that asks for the selection in
    // its answer finds this row in it.
    table->selectRowInSection(section, row, false, true);
    jdataview_selected(dv(), nameOf(columnId), rowOf(section, row));
}

void DataViewComponent::notifySectionCellContextualClicked(void* section, int row, int columnId)
{
    if (!dv() || !table)
        return;
    table->selectRowInSection(section, row, false, true);
    jdataview_contextualclick(dv(), nameOf(columnId), rowOf(section, row));
}

void DataViewComponent::notifyEnterModal(bool on)
{
    if (dv())
        jdataview_entermodalstate(dv(), on ? 1 : 0);
}

void DataViewComponent::updateFontPanel(bool show)
{
    if (dv())
        jdataview_updatefontpanelforclient(dv(), show ? 1 : 0);
}

// Section, row and column name the cell being edited and are set and cleared together, so that no
// part of an earlier cell is left behind.
void DataViewComponent::setEditSectionCell(void* section, int row, int columnId)
{
    editSection = section;
    editRow = row;
    editColumn = columnId;
}

void DataViewComponent::clearEditCell()
{
    editSection = nullptr;
    editRow = -1;
    editColumn = -1;
}

// ---- keys ----

void DataViewComponent::returnKeyPressedInSection(void* section, int row)
{
    t_jdataview* view = dv();
    if (!view || !table || !table->isRowSelectedInSection(section, row))
        return;
    if (view->returnkeycolumn) {
        if (DataViewCellComponent* cell =
                getSectionCellComponent(section, (int)view->returnkeycolumn->id, row))
            cell->returnKeyPressed();
        return;
    }
    // A cell's answer to the key may run client code that removes this component or its table, so
    // both are checked before each further column.
    juce::Component::SafePointer<DataViewComponent> alive(this);
    for (int i = 0; alive && table && i < table->getHeader().getNumColumns(true); i++) {
        const int id = table->getHeader().getColumnIdOfIndex(i, true);
        if (DataViewCellComponent* cell = getSectionCellComponent(section, id, row))
            if (cell->returnKeyPressed())
                return;
    }
}

void DataViewComponent::deleteKeyPressedInSection(void*, int)
{
    // The selection of the component the key was pressed in.
    if (t_jdataview* view = dv())
        if (view->deletekeyenabled)
            jdataview_deleteselectedrowsforview(view, getPatcherView());
}

bool DataViewComponent::keyPressedWhenNothingSelected(const juce::KeyPress& key)
{
    // False leaves Return unhandled, as there is no row for it to act on. Other keys go to the
    // common handler with a null section and row 0, which do not name a real row here.
    if (key.isKeyCode(juce::KeyPress::returnKey))
        return false;
    return otherKeyPressedInSection(key, nullptr, 0);
}

// ---- the pointer over cells ----

void DataViewComponent::mouseEnteredSectionCell(void* section, int row, int columnId,
                                                const juce::MouseEvent&)
{
    // Recorded before the client is called, so that if the call leads to dataViewFreed its
    // clearing is not overwritten afterwards.
    hoveredSection = section;
    hoveredRow = row;
    hoveredColumn = columnId;
    if (dv())
        jdataview_cellenter(dv(), nameOf(columnId), rowOf(section, row));
}

void DataViewComponent::mouseMovedInSectionCell(void* section, int row, int columnId,
                                                const juce::MouseEvent& e)
{
    // A cell component may be given another row while the pointer is over it, and no enter event
    // comes then. The first move in a cell other than the recorded one therefore counts as
    // entering it.
    if (section != hoveredSection || row != hoveredRow || columnId != hoveredColumn)
        mouseEnteredSectionCell(section, row, columnId, e);
}

void DataViewComponent::mouseExitedSectionCell(void* section, int row, int columnId,
                                               const juce::MouseEvent&)
{
    if (dv())
        jdataview_cellexit(dv(), nameOf(columnId), rowOf(section, row));
    // Forgetting the cell means that the next move over it, or over another, counts as an entry
    // again.
    hoveredSection = nullptr;
    hoveredRow = hoveredColumn = -1;
}

// ---- dragging rows out ----

juce::String DataViewComponent::getSectionDragSourceDescription(void* section,
                                                                const juce::SparseSet<int>& rows)
{
    t_jdataview* view = dv();
    if (!view || !view->dragenabled || rows.isEmpty())
        return {};
    // The first row of the set alone supplies the object. Further selected rows add no source of
    // their own.
    t_object* obj = jdataview_getrowobject(view, rowOf(section, rows[0]));
    if (!obj)
        return {};
    typedef long (*candragfn)(t_object*);
    // An object without a candrag method may be dragged. One that has it is asked, and 0 keeps the
    // drag from starting.
    if (method candrag = zgetfn(obj, gensym("candrag")))
        if (!((candragfn)candrag)(obj))
            return {};
    // The drag object has to outlive this call, as the drag goes on after the description is
    // returned. It is kept until the next drag replaces it or the destructor frees it, so there is
    // at most one.
    if (drag)
        object_free(drag);
    drag = jdrag_new();
    if (!drag)
        return {};
    jdrag_addsource(drag, obj, nullptr);
    return juce::String(jdrag_tostring(drag));
}
