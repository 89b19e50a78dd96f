// dataview_paint.cpp: how the data view's table component paints its rows
// and cells, makes, keeps and refreshes cell components, answers the cells'
// operations through the client, edits a cell's text and its clipboard
// commands, and shows a column's menu, tooltips and fitting widths.

#include "dataview/dataview_component.h"

#include <cmath>
#include <cstring>

#include "dataview/jdataview_internal.h"
#include "kiv/atom_format.h"
#include "kiv/attr_access.h"
#include "kiv/jpopupmenu.h"
#include "kiv/juce_interop.h"
#include "kiv/message_text.h"
#include "kiv/string_object.h"
#include "toolkit/utf8_text.h"
#include "view/patcher_component.h"

namespace {

// One maker serves all data view tables, since it belongs to the file and not to a component.
// While it is null no cell component can be made: newCustomComponent answers null, and
// refreshCellInPlace takes a missing cell as settled, so it does not ask for a rebuild that could
// bring nothing.
t_dataview_cellmaker s_cellmaker = nullptr;

// Grid lines and cell separators.
const juce::Colour kGrid = juce::Colours::black.withAlpha(0.2f);
// The lines drawn at a row's insets.
const juce::Colour kInsetLine = juce::Colours::white;

// Cell text is asked into a buffer of this size.
constexpr long kCellText = 2048;

juce::Colour colour_of(const t_jrgba& c) { return juce_color_from_jrgba(&c); }

int whole(double v) { return (int)std::lround(v); }

}  // namespace

// Hands back the maker it replaces, so a caller can put that one in again later. Cells already
// made are left as they are; the new maker is used from the next newCustomComponent on.
t_dataview_cellmaker dataview_setcellmaker(t_dataview_cellmaker maker)
{
    t_dataview_cellmaker old = s_cellmaker;
    s_cellmaker = maker;
    return old;
}

t_dataview_cellmaker dataview_getcellmaker(void) { return s_cellmaker; }

// ---- painting ----

bool DataViewComponent::patcherWindowActive()
{
    // Without a patcher view the window counts as active, so a selection is then painted at full
    // strength.
    t_object* patcherview = getPatcherView();
    return !patcherview || object_attr_getlong(patcherview, gensym("active")) != 0;
}

void DataViewComponent::paintBackground(juce::Graphics& g, int x, int, int width, int height)
{
    t_jdataview* view = dv();
    if (!view || !table)
        return;
    // The table paints behind its rows in its own coordinates: the stripes
    // below the last row follow the rows' own, in the rows' viewport and
    // scrolled with it, so they line up with the rows above them.
    juce::Viewport* rowsView = table->getViewport();
    // Only the part of the rows' viewport inside the area being painted is touched, which keeps
    // the stripes off the header and whatever else lies outside the viewport.
    const juce::Rectangle<int> area = rowsView->getBounds().getIntersection({0, 0, width, height});
    const juce::Point<int> scrolled = rowsView->getViewPosition();
    juce::Graphics::ScopedSaveState saved(g);
    if (!g.reduceClipRegion(area))
        return;
    g.setOrigin(area.getPosition() - scrolled);
    const int xoffset = x;
    // From here on width and height are the right and bottom edges in content coordinates, no
    // longer the sizes passed in: a viewport 200 high, scrolled by 100, gives a height of 300.
    width = scrolled.x + area.getWidth();
    height = scrolled.y + area.getHeight();

    const int rows = table->getNumRows();
    const int y0 = whole(rows * view->rowheight);
    const int h = whole(view->rowheight);
    // The stripe loops below step by h, so a height that rounds to zero would keep them from ever
    // ending.
    if (h <= 0)
        return;
    g.reduceClipRegion(0, 0, width, height);
    if (view->usegradient) {
        g.setGradientFill(juce::ColourGradient(colour_of(view->rowcolor1), 0, 0,
                                               colour_of(view->rowcolor2), 0,
                                               (float)view->rowheight, false));
        for (int y = y0; y <= height; y += h)
            g.fillRect(0, y, width, (int)view->rowheight);
    } else {
        int k = 0;
        for (int y = y0; y <= height; y += h, k++) {
            t_jrgba c;
            // The stripes carry on the rows' alternation, with no row to ask about. With 5 rows
            // the last is row 4, an even one, so the first stripe is (5 + 0) & 1 = 1, odd, and the
            // next is even.
            jdataview_getrowcolor(view, nullptr, (rows + k) & 1, &c);
            g.setColour(colour_of(c));
            g.fillRect(0, y, width, (int)view->rowheight);
        }
    }
    if (view->drawgrid) {
        juce::TableHeaderComponent& header = table->getHeader();
        g.setColour(kGrid);
        for (int i = 0; i < header.getNumColumns(true); i++) {
            // The line takes the last pixel inside the column, the same place paintSectionCell
            // puts it in a cell, so the grid runs on unbroken from the rows into the empty space.
            const int right = header.getColumnPosition(i).getRight() - xoffset;
            if (right < width)
                g.fillRect(right - 1, y0, 1, height - y0);
        }
    }
}

// The first case that applies decides the fill: the selection colour, then colours by cell, then
// the gradient, then the plain row colour. A selected row in a view with customselectcolor set
// skips the first case and is filled like an unselected one, which leaves showing the selection to
// the cells' own painting.
void DataViewComponent::paintSectionRowBackground(juce::Graphics& g, void* section, int row,
                                                  int width, int height, bool selected)
{
    t_jdataview* view = dv();
    if (!view || !table)
        return;
    const int top = (int)view->rowinsettop, bottom = (int)view->rowinsetbottom;
    const juce::Rectangle<int> clip = g.getClipBounds();
    // The band is the row less its insets, as wide as the clip and not as the width passed in. A
    // row 18 high with insets of 2 and 1 has a band from 2 to 17, 15 high, with inset lines at 0
    // and 17.
    const juce::Rectangle<int> band(clip.getX(), top, clip.getWidth(), height - top - bottom);
    auto insetLines = [&](int left, int w) {
        g.setColour(kInsetLine);
        if (top)
            g.fillRect(left, 0, w, 1);
        if (bottom)
            g.fillRect(left, height - 1, w, 1);
    };
    void* ref = rowOf(section, row);
    const int odd = row & 1;
    (void)width;

    if (selected && !view->customselectcolor) {
        juce::Colour c = colour_of(view->selectcolor);
        // An inactive window shows its selection at half the colour's own alpha: 0.8 becomes 0.4.
        if (!patcherWindowActive())
            c = c.withAlpha(c.getFloatAlpha() * 0.5f);
        if (view->usegradient)
            g.setGradientFill(juce::ColourGradient(c.brighter(0.5f), 0, 0, c, 0, (float)height,
                                                   false));
        else
            g.setColour(c);
        g.fillRect(band);
        // A selected row ends here, so it gets no inset lines.
        return;
    }
    if (jdataview_colorbycell(view)) {
        juce::TableHeaderComponent& header = table->getHeader();
        t_jrgba rowColour;
        jdataview_getrowcolor(view, ref, odd, &rowColour);
        int right = 0;
        for (int i = 0; i < header.getNumColumns(true); i++) {
            const juce::Rectangle<int> column = header.getColumnPosition(i);
            // Each column starts again from the row's colour, so one cell's colour does not carry
            // over into the next, and a cell for which the call sets nothing keeps the row's.
            t_jrgba c = rowColour;
            jdataview_getcellcolor(view, nameOf(header.getColumnIdOfIndex(i, true)), ref, odd,
                                   &c);
            g.setColour(colour_of(c));
            g.fillRect(column.getX(), band.getY(), column.getWidth(), band.getHeight());
            insetLines(column.getX(), column.getWidth());
            right = column.getRight();
        }
        // The space to the right of the last visible column belongs to no cell and takes the row's
        // colour: with columns ending at 420 and a band ending at 500, the last 80 pixels are
        // filled here.
        if (band.getRight() > right) {
            g.setColour(colour_of(rowColour));
            g.fillRect(right, band.getY(), band.getRight() - right, band.getHeight());
            insetLines(right, band.getRight() - right);
        }
        return;
    }
    if (view->usegradient) {
        g.setGradientFill(juce::ColourGradient(colour_of(view->rowcolor1), 0, 0,
                                               colour_of(view->rowcolor2), 0, (float)height,
                                               false));
    } else {
        t_jrgba c;
        jdataview_getrowcolor(view, ref, odd, &c);
        g.setColour(colour_of(c));
    }
    g.fillRect(band);
    insetLines(clip.getX(), clip.getWidth());
}

// A cell is drawn either by the client, through the column's custompaint message, or as its text
// in the client's colour, style and indent. The grid line and the separator come last, so that
// neither kind of painting covers them.
void DataViewComponent::paintSectionCell(juce::Graphics& g, void* section, int row, int columnId,
                                         int width, int height, bool selected)
{
    t_jdataview* view = dv();
    if (!view)
        return;
    t_jcolumn* c = columnFromId(columnId);
    if (c && c->custompaint) {
        customPaint(c->custompaint, g, section, row, columnId, width, height, selected);
    } else {
        char text[kCellText];
        // Zero means that there is text to draw; with any other answer the cell keeps just its
        // background and lines.
        if (getSectionCellText(section, row, columnId, text, sizeof text) == 0) {
            t_jrgba colour;
            long style = 0;
            getSectionCellTextColour(section, row, columnId, &colour);
            getSectionCellTextStyle(section, row, columnId, &style);
            // The text's room ends at the cell's edge, however far it is
            // indented: a long text then ends in an ellipsis there.
            const double indent = getSectionCellIndent(section, row, columnId);
            drawTextInCell(g, colour_of(colour), utf8_string(text), indent, width - indent, height,
                           (int)style);
        }
    }
    // The client's painting may have freed the view.
    view = dv();
    if (!view)
        return;
    g.setColour(kGrid);
    if (view->drawgrid)
        g.fillRect(width - 1, 0, 1, height);
    if (view->paintcellseparator)
        g.fillRect(0, height - 1, width, 1);
}

// For callers that do not know whether the row is selected: the table is asked at the moment of
// painting. Without a table the cell is painted as unselected.
void DataViewComponent::doPaintSectionCell(juce::Graphics& g, void* section, int row,
                                           int columnId, int width, int height)
{
    paintSectionCell(g, section, row, columnId, width, height,
                     table && table->isRowSelectedInSection(section, row));
}

int DataViewComponent::drawTextInCell(juce::Graphics& g, juce::Colour colour,
                                      const juce::String& text, double indent, double width,
                                      double height, int style)
{
    juce::Font f = getGlobalFont();
    // A style replaces the font's own flags instead of adding to them, while 0 leaves the global
    // font as it is. The font is a copy, so the change stays within this call.
    if (style)
        f.setStyleFlags(style);
    g.setColour(colour);
    g.setFont(f);
    // The 4 pixels of margin are added to the left edge and taken off the width, so the right edge
    // stays put. A cell 100 wide with an indent of 20 arrives here with a width of 80: the text
    // starts at 24, has 76 pixels and ends at 100.
    g.drawText(text, whole(indent) + 4, 0, whole(width) - 4, whole(height),
               juce::Justification::centredLeft, true);
    // This is the width of the whole text, even when the drawing was cut short with an ellipsis,
    // and it includes neither the indent nor the margin.
    return f.getStringWidth(text);
}

// Lets the client draw a cell with the jgraphics calls. A context is wrapped around the toolkit's
// graphics, carrying the zoom if there is any, and stands in as the patcher view's current context
// while the client paints.
void DataViewComponent::customPaint(t_symbol* msg, juce::Graphics& g, void* section, int row,
                                    int columnId, int width, int height, bool selected)
{
    t_jdataview* view = dv();
    if (!view)
        return;
    ZoomController* zoom = getZoomController();
    const juce::AffineTransform transform = zoom ? zoom->forward() : juce::AffineTransform();
    t_jgraphics* context = jgraphics_create_internal(g, transform, width, height);
    if (!context)
        return;
    // The view may be painting a box of its own: its context comes back.
    t_object* patcherview = getPatcherView();
    t_jgraphics* before = patcherview ? patcherview_get_jgraphics(patcherview) : nullptr;
    if (patcherview)
        patcherview_set_jgraphics(patcherview, context);
    jdataview_clientpaintcell(view, msg, patcherview, nameOf(columnId), rowOf(section, row), width,
                              height, selected ? 1 : 0);
    // The earlier context must be back before this one is destroyed, or the patcher view would be
    // left pointing at a context that no longer exists.
    if (patcherview)
        patcherview_set_jgraphics(patcherview, before);
    jgraphics_destroy(context);
}

// ---- cell components ----

DataViewCellComponent* DataViewComponent::newCustomComponent(long kind, long options)
{
    // Null means that the cell stays painted as text. This is the answer for a kind outside the
    // known range as well as for a missing maker, so callers must check for it.
    if (!s_cellmaker || kind < kDataViewCellCheckBox || kind > kDataViewCellMenu)
        return nullptr;
    DataViewCellComponent* cell = s_cellmaker(this, kind, options);
    if (cell && (options & kDataViewCellDisabled))
        cell->setEnabled(false);
    return cell;
}

// Takes over the existing component: it is either returned for further use or deleted here, so the
// table must hold on to nothing but the result. A cell is kept while it stands for the same row;
// once a sort or a removal has put another row in its place, a new one is made.
juce::Component* DataViewComponent::refreshComponentForSectionCell(void* section, int row,
                                                                   int columnId, bool,
                                                                   juce::Component* existing)
{
    auto* cell = dynamic_cast<DataViewCellComponent*>(existing);
    if (existing && !cell) {
        delete existing;
        existing = nullptr;
    }
    t_jdataview* view = dv();
    void* ref = rowOf(section, row);
    long options = 0;
    const long kind = view ? jdataview_getcellcomponent(view, nameOf(columnId), ref, &options) : 0;
    if (kind == kDataViewCellNone) {
        delete cell;
        return nullptr;
    }
    // Has to be read before the cell can be deleted below. The cell that is returned, kept or new,
    // is put back into editing once it knows its place and row.
    const bool wasEditing = cell && cell->isEditing();
    if (cell && cell->getRowRef() != ref) {
        delete cell;
        cell = newCustomComponent(kind, options);
    } else if (!cell) {
        cell = newCustomComponent(kind, options);
    }
    if (!cell)
        return nullptr;
    // A click on the row behind the cell would otherwise pull the keyboard focus to the row and
    // away from the cell.
    if (table)
        if (juce::Component* r = table->getSectionRowComponent(section, row))
            r->setMouseClickGrabsKeyboardFocus(false);
    cell->setSectionRowAndColumn(section, row, columnId);
    cell->setRowRef(ref);
    if (wasEditing)
        cell->edit();
    return cell;
}

// True means that the table has nothing left to do for this cell, which includes the case of no
// view or no table. False means that the cell must be made, swapped or dropped, which only
// refreshComponentForSectionCell does, as part of the table's update.
bool DataViewComponent::refreshCellInPlace(void* section, int row, int columnId, bool)
{
    t_jdataview* view = dv();
    if (!view || !table)
        return true;
    DataViewCellComponent* cell = getSectionCellComponent(section, columnId, row);
    void* ref = rowOf(section, row);
    long options = 0;
    const long kind = jdataview_getcellcomponent(view, nameOf(columnId), ref, &options);
    // Without a cell, one is made only when the cells can be made at all.
    if (!cell)
        return kind == kDataViewCellNone || !s_cellmaker;
    // These are the cases in which refreshComponentForSectionCell would delete the cell. The two
    // tests have to agree, or a cell that should go would be kept here.
    if (kind == kDataViewCellNone || cell->getRowRef() != ref)
        return false;
    const bool wasEditing = cell->isEditing();
    if (juce::Component* r = table->getSectionRowComponent(section, row))
        r->setMouseClickGrabsKeyboardFocus(false);
    // Giving the cell its new place runs the cell's own code, after which it may be gone, so each
    // further step checks that it is still there.
    juce::Component::SafePointer<juce::Component> alive(cell);
    cell->setSectionRowAndColumn(section, row, columnId);
    if (alive)
        cell->setRowRef(ref);
    if (alive && wasEditing)
        cell->edit();
    return true;
}

void DataViewComponent::refreshCustomComponentsForRowInSection(void* section, int row,
                                                               bool selected)
{
    if (!table)
        return;
    // A row without a component has nothing to refresh.
    juce::Component* rowComponent = table->getSectionRowComponent(section, row);
    if (!rowComponent)
        return;
    // The toolkit tags each of the row's children with its column; a cell
    // it must make, swap or drop goes through the table's own update, the
    // only way into the row it builds.
    std::vector<int> columns;
    // The column ids are collected first and the cells refreshed afterwards, because a refresh may
    // change the row's children while they are being walked. A child without a tag reads as 0 and
    // is passed over below.
    for (int i = rowComponent->getNumChildComponents(); --i >= 0;)
        columns.push_back((int)rowComponent->getChildComponent(i)->getProperties().getWithDefault(
            "_tableColumnId", 0));
    bool rebuild = false;
    for (int id : columns)
        if (id != 0 && !refreshCellInPlace(section, row, id, selected))
            rebuild = true;
    // However many cells need it, the table is updated once, after the others have been refreshed
    // in place. The table is checked again because the cells' code has run since the first check.
    if (rebuild && table)
        table->updateContent();
}

// The column comes before the row here, the reverse of the other cell functions. Both are ints, so
// swapped arguments compile and silently look up another cell.
DataViewCellComponent* DataViewComponent::getSectionCellComponent(void* section, int columnId,
                                                                  int row)
{
    if (!table)
        return nullptr;
    // The toolkit keeps a placeholder where a cell paints as its text.
    return dynamic_cast<DataViewCellComponent*>(
        table->getSectionCellComponent(section, columnId, row));
}

void DataViewComponent::setSectionCellEnabled(void* section, int row, int columnId, bool enabled)
{
    // The state is kept in the component alone: a cell painted as text is passed over, and a cell
    // made anew later starts from its kDataViewCellDisabled option, not from what was set here.
    if (DataViewCellComponent* cell = getSectionCellComponent(section, columnId, row))
        cell->setEnabled(enabled);
}

void DataViewComponent::enableRowInSection(void* section, int row, bool enabled)
{
    if (!table)
        return;
    juce::TableHeaderComponent& header = table->getHeader();
    for (int i = 0; i < header.getNumColumns(true); i++)
        setSectionCellEnabled(section, row, header.getColumnIdOfIndex(i, true), enabled);
}

void DataViewComponent::toggleIfCheckBox(void*, int) {}

void DataViewComponent::editSectionCell(void* section, int row, int columnId)
{
    if (!table)
        return;
    DataViewCellComponent* cell = getSectionCellComponent(section, columnId, row);
    // A row that is off screen may have no components yet. Scrolling it into view gives the table
    // cause to make them, so the cell is looked up a second time; if there is still none, nothing
    // is opened for editing.
    if (!cell) {
        table->scrollToEnsureSectionRowIsOnscreen(section, row);
        cell = getSectionCellComponent(section, columnId, row);
    }
    if (cell)
        cell->edit();
}

// ---- the cells' operations ----

long DataViewComponent::getSectionCellText(void* section, int row, int columnId, char* text,
                                           long size)
{
    return jdataview_getcelltext(dv(), nameOf(columnId), rowOf(section, row), text, size);
}

long DataViewComponent::getSectionCellTextLength(void* section, int row, int columnId,
                                                 long* length)
{
    return jdataview_getcelltextlength(dv(), nameOf(columnId), rowOf(section, row), length);
}

namespace {

// Atoms a client is asked to fill start empty, and the count it answers
// ends at the first it left empty: one that answers nothing leaves the
// count at the capacity, which would read as that many empty values.
void clear_atoms(const long* count, t_atom* atoms)
{
    if (count && atoms)
        for (long i = 0; i < *count; i++)
            atoms[i] = t_atom{};
}

void count_answered(long* count, const t_atom* atoms)
{
    if (!count || !atoms)
        return;
    // Relies on clear_atoms having run before the client was asked. With room for 16, a client
    // that fills 3 atoms and leaves the count alone gets a count of 3, and one that fills none
    // gets 0. A smaller count set by the client is the limit of the search and stays unless an
    // empty atom comes earlier.
    for (long i = 0; i < *count; i++)
        if (atom_gettype(atoms + i) == A_NOTHING) {
            *count = i;
            return;
        }
}

}  // namespace

// On entry count is the room in values, on return the number of values answered, so a caller has
// to set it afresh before each call.
long DataViewComponent::getSectionCellValues(void* section, int row, int columnId, long* count,
                                             t_atom* values)
{
    clear_atoms(count, values);
    const long sent =
        jdataview_getcellvalue(dv(), nameOf(columnId), rowOf(section, row), count, values);
    count_answered(count, values);
    return sent;
}

namespace {

// The first of up to 16 values; the atoms start empty, so a client that
// answers nothing reads as 0.
template <class T, class Read>
T first_value(DataViewComponent* v, void* section, int row, int columnId, Read read)
{
    t_atom values[16] = {};
    long count = 16;
    // An error and an empty answer both read as 0, so callers cannot tell them from a real value
    // of 0.
    if (v->getSectionCellValues(section, row, columnId, &count, values) != 0 || count < 1)
        return 0;
    return read(values);
}

}  // namespace

t_atom_long DataViewComponent::getSectionCellIntegerValue(void* section, int row, int columnId)
{
    return first_value<t_atom_long>(this, section, row, columnId,
                                    [](t_atom* a) { return atom_getlong(a); });
}

double DataViewComponent::getSectionCellDoubleValue(void* section, int row, int columnId)
{
    return first_value<double>(this, section, row, columnId,
                               [](t_atom* a) { return atom_getfloat(a); });
}

void DataViewComponent::setSectionCellValues(void* section, int row, int columnId, long count,
                                             t_atom* values)
{
    // Writes go to the row the change began on, where reads take the row now at that place. If the
    // client re-sorts in the middle of a change, later values still reach the row the user was
    // editing.
    jdataview_setcellvalue(dv(), nameOf(columnId), changeRowOf(section, row, columnId), count,
                           values);
}

void DataViewComponent::setSectionCellIntegerValue(void* section, int row, int columnId,
                                                   t_atom_long value)
{
    t_atom a;
    atom_setlong(&a, value);
    setSectionCellValues(section, row, columnId, 1, &a);
}

void DataViewComponent::setSectionCellDoubleValue(void* section, int row, int columnId,
                                                  double value)
{
    t_atom a;
    atom_setfloat(&a, value);
    setSectionCellValues(section, row, columnId, 1, &a);
}

void DataViewComponent::setSectionCellTextValue(void* section, int row, int columnId,
                                                const char* text, bool asSymbol, bool asString)
{
    // Null text is written as empty text. Of the forms below, asString goes before asSymbol; with
    // neither, the text is parsed into atoms, so that "1 2.5 foo" is sent as three values: an
    // integer, a float and a symbol.
    const char* t = text ? text : "";
    t_atom a;
    if (asString) {
        // The string lives for the message: a client keeps its text, not it.
        t_string* s = string_new(t);
        if (!s)
            return;
        atom_setobj(&a, s);
        setSectionCellValues(section, row, columnId, 1, &a);
        object_free(s);
        return;
    }
    if (asSymbol) {
        atom_setsym(&a, gensym(t));
        setSectionCellValues(section, row, columnId, 1, &a);
        return;
    }
    long count = 0;
    t_atom* parsed = nullptr;
    atom_setparse(&count, &parsed, t);
    setSectionCellValues(section, row, columnId, count, parsed);
    // The parsed array is allocated by atom_setparse and belongs to this function, which frees it
    // once the message has been sent.
    if (parsed)
        sysmem_freeptr(parsed);
}

long DataViewComponent::getSectionCellUnits(void* section, int row, int columnId, char* text,
                                            long size)
{
    return jdataview_getcellunits(dv(), nameOf(columnId), rowOf(section, row), text, size);
}

long DataViewComponent::getSectionCellUnitSyms(void* section, int row, int columnId, long* count,
                                               t_atom** units)
{
    return jdataview_getcellunitsyms(dv(), nameOf(columnId), rowOf(section, row), count, units);
}

long DataViewComponent::setSectionCellUnits(void* section, int row, int columnId,
                                            t_symbol* unit)
{
    return jdataview_setcellunits(dv(), nameOf(columnId), rowOf(section, row), unit);
}

long DataViewComponent::getSectionCellMenu(void* section, int row, int columnId, long* count,
                                           t_atom* items, char** enabled, long* current)
{
    // The current index travels as a 32-bit value.
    long index = -1;
    clear_atoms(count, items);
    long sent = jdataview_getcellmenu(dv(), nameOf(columnId), rowOf(section, row), count, items,
                                      enabled, &index);
    count_answered(count, items);
    if (current)
        *current = (long)(int32_t)index;
    return sent;
}

void DataViewComponent::getSectionCellIcon(void* section, int row, int columnId,
                                           t_jsurface** icon)
{
    jdataview_getcellicon(dv(), nameOf(columnId), rowOf(section, row), icon);
}

juce::String DataViewComponent::getSectionCellFilterVal(void* section, int row, int columnId)
{
    t_symbol* s = jdataview_getcellfilterval(dv(), nameOf(columnId), rowOf(section, row));
    // A cell without a filter value gives an empty string.
    return s ? utf8_string(s->name) : juce::String();
}

void DataViewComponent::getSectionCellFileTypes(void* section, int row, int columnId,
                                                long* count, t_fourcc** types, char* alloc)
{
    jdataview_getcellfiletypes(dv(), nameOf(columnId), rowOf(section, row), count, types, alloc);
}

long DataViewComponent::getSectionCellDescription(void* section, int row, int columnId,
                                                  char* text)
{
    if (!text)
        return 0;
    // The buffer must hold at least kCellText bytes, since no size is passed in. It is ended at
    // once, so a client that writes nothing leaves an empty description; the result is 0 in either
    // case.
    text[0] = 0;
    jdataview_getcelldescription(dv(), nameOf(columnId), rowOf(section, row), text, kCellText);
    return 0;
}

void DataViewComponent::getSectionCellTextColour(void* section, int row, int columnId,
                                                 t_jrgba* colour)
{
    if (!colour)
        return;
    *colour = {0, 0, 0, 1};
    // Opaque black has been set by now, for a client that answers no colour; paintSectionCell
    // relies on this and passes its colour in unset.
    jdataview_getcelltextcolor(dv(), nameOf(columnId), rowOf(section, row), colour);
}

void DataViewComponent::getSectionCellTextStyle(void* section, int row, int columnId,
                                                long* style)
{
    // The client answers two values and only the style is wanted here. The style gets no default,
    // so the caller sets one first, as paintSectionCell does with 0.
    long unused = 0;
    jdataview_getcelltextstyle(dv(), nameOf(columnId), rowOf(section, row), style, &unused);
}

double DataViewComponent::getSectionCellIndent(void* section, int row, int columnId)
{
    return jdataview_getcellindent(dv(), nameOf(columnId), rowOf(section, row));
}

bool DataViewComponent::canEditSectionCell(void* section, int row, int columnId)
{
    return jdataview_getcelleditable(dv(), nameOf(columnId), rowOf(section, row)) != 0;
}

void DataViewComponent::notifyBeginChange(void* section, int row, int columnId)
{
    if (!dv())
        return;
    void* ref = rowOf(section, row);
    // Remembers the row by the cell's place, so that writes and the end of the change find it even
    // after the rows have moved. Beginning again at the same place replaces the earlier row.
    if (ref)
        changingRows[{section, row, columnId}] = ref;
    jdataview_begincellchange(dv(), nameOf(columnId), ref);
}

void DataViewComponent::notifyEndChange(void* section, int row, int columnId)
{
    // The row must be looked up before the entry is erased: afterwards changeRowOf would answer
    // whichever row is at that place now. The entry goes even when no end is sent, or the next
    // change at this place would be tied to the old row.
    void* ref = changeRowOf(section, row, columnId);
    changingRows.erase({section, row, columnId});
    // A view being freed in the middle of a change hears no end of it.
    if (wantFree || !dv() || !columnFromId(columnId) || !ref)
        return;
    jdataview_endcellchange(dv(), nameOf(columnId), ref);
}

void* DataViewComponent::changeRowOf(void* section, int row, int columnId)
{
    // The client may move or remove rows while it hears of a change: the
    // change stays on the row it began on, and goes nowhere once that row
    // has left the view.
    auto begun = changingRows.find({section, row, columnId});
    // With no change under way, the row is the one now at that place. Otherwise it is the
    // remembered one: if a change began on row A at place 3 and a sort has since put B there, this
    // still answers A.
    if (begun == changingRows.end())
        return rowOf(section, row);
    t_jsection* in = nullptr;
    // The row's index itself is of no use here; one of 0 or more shows that the row is still in
    // the view.
    return dv() && jdataview_row2id(dv(), begun->second, &in) >= 0 ? begun->second : nullptr;
}

bool DataViewComponent::shouldDrawBottomLine(void*, int, int)
{
    return dv() && dv()->paintcellseparator;
}

ZoomController* DataViewComponent::getZoomController()
{
    // The nearest zoomable parent decides. Outside of one the answer is null, which customPaint
    // and getColumnAutoSizeWidthForSection take as no scaling.
    auto* zoomable = findParentComponentOfClass<ZoomableComponent>();
    return zoomable ? zoomable->getZoomController() : nullptr;
}

// ---- editing a cell's text ----

juce::TextEditor* DataViewComponent::getSectionCellTextEditor(void*, int, int)
{
    // The arguments are ignored: the cell is the one named by editSection, editRow and editColumn,
    // where -1 means that none has been set.
    if (editRow == -1 || editColumn == -1)
        return nullptr;
    DataViewCellComponent* cell = getSectionCellComponent(editSection, editColumn, editRow);
    auto* editor =
        dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent());
    // The edit cell stays named after its edit ends: the focused editor is
    // the cell's only while it lies in the cell, and another's text is
    // never cut or cleared from here.
    return cell && editor && cell->isParentOf(editor) ? editor : nullptr;
}

void DataViewComponent::cellCopy()
{
    if (juce::TextEditor* e = getSectionCellTextEditor(editSection, editRow, editColumn))
        e->copyToClipboard();
}

void DataViewComponent::cellCut()
{
    if (juce::TextEditor* e = getSectionCellTextEditor(editSection, editRow, editColumn))
        e->cutToClipboard();
}

void DataViewComponent::cellPaste()
{
    if (juce::TextEditor* e = getSectionCellTextEditor(editSection, editRow, editColumn))
        e->pasteFromClipboard();
}

void DataViewComponent::cellClear()
{
    // This empties the whole editor, whatever part of the text is highlighted.
    if (juce::TextEditor* e = getSectionCellTextEditor(editSection, editRow, editColumn))
        e->clear();
}

bool DataViewComponent::enableCellTextMenu(bool editingOnly)
{
    juce::TextEditor* e = getSectionCellTextEditor(editSection, editRow, editColumn);
    // Being in an edit is enough when editingOnly is set; otherwise some text must be highlighted
    // too.
    if (editingOnly)
        return e != nullptr;
    return e && !e->getHighlightedRegion().isEmpty();
}

extern "C" void jdataview_cellcopy(t_jdataview* x)
{
    // This and the functions below are the C side of the clipboard commands; a view for which no
    // display is found ignores them.
    if (DataViewDisplay* d = jdataview_componentforview(x, nullptr))
        d->cellCopy();
}

extern "C" void jdataview_cellcut(t_jdataview* x)
{
    if (DataViewDisplay* d = jdataview_componentforview(x, nullptr))
        d->cellCut();
}

extern "C" void jdataview_cellpaste(t_jdataview* x)
{
    if (DataViewDisplay* d = jdataview_componentforview(x, nullptr))
        d->cellPaste();
}

extern "C" void jdataview_cellclear(t_jdataview* x)
{
    if (DataViewDisplay* d = jdataview_componentforview(x, nullptr))
        d->cellClear();
}

extern "C" long jdataview_iscelltextselected(t_jdataview* x, char editingonly)
{
    DataViewDisplay* d = jdataview_componentforview(x, nullptr);
    return d && d->enableCellTextMenu(editingonly != 0) ? 1 : 0;
}

// ---- the column's menu, tooltips and fitting widths ----

void DataViewComponent::doColumnCustomMenu(void* section, int row, int columnId,
                                           const juce::MouseEvent&)
{
    t_jdataview* view = dv();
    if (!view)
        return;
    t_symbol* colname = nameOf(columnId);
    void* ref = rowOf(section, row);
    long count = 0;
    t_atom* items = nullptr;
    char* enabled = nullptr;
    jdataview_getcolumnmenuforcell(view, colname, ref, &count, &items, &enabled);
    juce::PopupMenu menu;
    for (long i = 0; i < count; i++) {
        const juce::String text = utf8_string(atom_string(items + i));
        // An item named "-" becomes a separator but still uses up its number: "A", "-", "B" give
        // the ids 1 and 3. Ids start at 1 because the menu answers 0 when it is dismissed. Without
        // an enabled array each item can be chosen.
        if (text == "-")
            menu.addSeparator();
        else
            menu.addItem((int)i + 1, text, !enabled || enabled[i], false);
    }
    jpopupmenu_setstandardstyle_forjucemenu(&menu, 1, nullptr, 0);
    // The menu runs its own loop: the view, this component or the column may
    // be gone when it returns.
    juce::Component::SafePointer<DataViewComponent> alive(this);
    // Has to be set before the menu is shown, since show() returns only once the menu has closed
    // and cells ask isMenuOpen in the meantime.
    menuOpen = 1;
    const int chosen = menu.show();
    if (!alive)
        return;
    menuOpen = 0;
    // The client gets the id as it is, one more than the item's index. The view is fetched again
    // because it may have gone while the menu was up.
    if (chosen && dv())
        jdataview_cellcolumnmenuresult(dv(), colname, ref, chosen);
}

juce::String DataViewComponent::getSectionCellTooltip(void* section, int row, int columnId)
{
    if (!dv() || !table)
        return {};
    const juce::Rectangle<int> cell = table->getSectionCellPosition(section, columnId, row, true);
    t_rect r;
    rect_from_juce_rectangle(&cell, &r);
    char text[kCellText];
    jdataview_getcelltooltip(dv(), nameOf(columnId), rowOf(section, row), &r, text, sizeof text);
    return utf8_string(text);
}

// The fitting width is the column's own set width, not a measure of its text, so it is the same in
// each section. A width of 0, or an unknown column, counts as 100, which at a zoom of 1.5 gives
// 150.
int DataViewComponent::getColumnAutoSizeWidthForSection(void*, int columnId)
{
    t_jcolumn* c = columnFromId(columnId);
    long width = c ? jcolumn_getwidth(c) : 0;
    if (width == 0)
        width = 100;
    if (ZoomController* zoom = getZoomController())
        return whole((double)width * zoom->getZoomFactor());
    return (int)width;
}
