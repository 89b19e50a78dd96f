// jdataview.cpp: the data view's record, its sections and rows, the displays
// it keeps for the patcher views showing it, redrawing, scrolling, container
// sizing and the view-wide settings. All of it runs on the main thread but
// the two redraws and editcell, which hand everything they need to the main
// thread without reading the view.

#include "dataview/jdataview_internal.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "dataview/jdataview_display.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/preferences.h"
#include "object/object_internal.h"

namespace {

// Keeps a table's rows in ordered sections and announces changes to the displays that show it.
// Rows are opaque pointers: a section's indexmap gives their order, and the places table leads
// from a row back to its section and index, so adding, deleting and clearing must keep the two in
// step. Setters that announce write the record first and then send a named message through
// jdataview_notifycomponents, so a display that reads back finds the new value. Displays come from
// the maker in jdataview_patchervis and stand in components while shown, and in made until they
// are deleted or the view is freed. Calls that name no section work on the first one, which lasts
// as long as the view.
t_class* s_dataview_class = nullptr;
t_jdataview_componentmaker s_maker = nullptr;

const t_jrgba kWhite = {1, 1, 1, 1};
const t_jrgba kWhiteSmoke = {0.95, 0.95, 0.95, 1};
const t_jrgba kClear = {0, 0, 0, 0};

// Editing starts this long after it is asked for, so that the click that
// asked has finished.
const t_atom_long kEditDelay = 300;

// Needs a view whose tables still exist; it checks neither pointer. The callers test the view for
// null first, and jdataview_displaymade and jdataview_displaygone test the tables as well, since a
// view being freed loses them.
t_jdataview_tables& tables(t_jdataview* x) { return *x->tables; }

// Sections handed in from outside may be another view's or freed ones, so
// they are found among the view's own before anything of them is read.
bool owns_section(t_jdataview* x, t_jsection* s)
{
    if (!x || !s)
        return false;
    const auto& list = tables(x).sections;
    // Only the address is compared, so a stale pointer is refused without being followed. The
    // search is linear in the number of sections.
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Returns a section that belongs to no view yet: the caller either puts it in the sections list or
// gives it to section_free. The associated pointer and the icon are stored as given, and
// section_free releases neither.
t_jsection* section_new(const char* name, void* associated, t_jsurface* icon, char open,
                        char headervisible)
{
    auto* s = (t_jsection*)sysmem_newptrclear(sizeof(t_jsection));
    if (!s)
        return nullptr;
    // A section without its row map is of no use to the code here, which reads rows without a null
    // check, so failure here gives the memory back and returns null.
    s->rows = indexmap_new();
    if (!s->rows) {
        sysmem_freeptr(s);
        return nullptr;
    }
    // A null name becomes the empty symbol, so the name field itself is set in each section made
    // here.
    s->name = gensym(name ? name : "");
    s->open = open ? 1 : 0;
    s->headervisible = headervisible ? 1 : 0;
    s->associated = associated;
    s->icon = icon;
    return s;
}

void section_free(t_jsection* s)
{
    if (s->rows)
        object_free(s->rows);
    sysmem_freeptr(s);
}

// The one lookup from a row to its place. It answers null for a null view, a null row or a row in
// no section, so callers need only test the result. The pointer leads into the places table and
// must not be kept past the removal of the row.
t_jdataview_rowplace* place_of(t_jdataview* x, void* row)
{
    if (!x || !row)
        return nullptr;
    auto& places = tables(x).places;
    auto it = places.find(row);
    return it == places.end() ? nullptr : &it->second;
}

// The row's index: the one last found while the map still has the row's
// record there, else the record's own, kept current by the map through
// deletions and sorts. The first is read from the map's array, which a
// display reads in order; the records lie elsewhere.
long index_of(t_jdataview_rowplace* p)
{
    const t_indexmap* map = p->section->rows;
    // The bounds test has to come before the array read, since the map may have shrunk. With a
    // remembered index of 5 and a count now of 3, the read is skipped and the entry's own index is
    // taken. If a sort put another entry at 5, the comparison fails and the result is the same.
    // The answer is remembered for the next call.
    if (p->index >= map->count || map->rows[p->index] != p->entry)
        p->index = p->entry->index;
    return p->index;
}

// Forgets where the row stands when that is in the section: after the same
// row was (wrongly) added to a second section, its place is that one.
void forget_row(t_jdataview* x, t_jsection* s, void* row)
{
    auto& places = tables(x).places;
    auto it = places.find(row);
    if (it != places.end() && it->second.section == s)
        places.erase(it);
}

// Appends the row and records its place. False means that nothing was added, which lets callers
// announce a change in the number of rows only when there was one.
bool append_row(t_jdataview* x, t_jsection* s, void* row)
{
    if (!row)
        return false;
    t_indexmap* map = s->rows;
    long before = map->count;
    indexmap_append(map, row);
    // The map's count tells whether the append took place. Without this test a refused row would
    // be given the place of whichever entry happens to be last.
    if (map->count != before + 1)
        return false;
    // The new entry is the last, so with four rows before the call it stands at index 3 + 1 = 4,
    // which is the new count less one. A row already placed in another section has its place
    // overwritten, and lookups then lead to this section.
    tables(x).places[row] = {s, map->rows[map->count - 1], map->count - 1};
    return true;
}

// Removes the rows of the section among the given ones in one sweep; true
// when any went.
bool delete_rows(t_jdataview* x, t_jsection* s, long count, void** rows)
{
    long before = s->rows->count;
    // The places go first because each holds a pointer to the map's entry for the row, which must
    // not be used once that entry has been deleted. Null rows are passed over here.
    for (long i = 0; i < count; i++)
        if (rows[i])
            forget_row(x, s, rows[i]);
    indexmap_delete_multi(s->rows, count, rows);
    // Comparing the counts finds whether anything went, even when some or all of the given rows
    // were not in this section.
    return s->rows->count != before;
}

// Removes the display's selected rows, each from the section it is in, then
// clears that display's selection.
void delete_selection(t_jdataview* x, DataViewDisplay* d)
{
    if (!d)
        return;
    // The selection arrives as a null-terminated array which this function must free. It is a list
    // of row pointers, not indexes, so it stays usable while the deletions below shift the
    // remaining rows.
    void** rows = d->getSelection();
    if (!rows)
        return;
    bool removed = false;
    // The selection may span sections, so it is split by section and each map is swept once. With
    // rows a and c in the first section and b in the second, the first pass deletes a and c
    // together and the second deletes b. Rows that have no place match no section and are skipped.
    for (t_jsection* s : tables(x).sections) {
        std::vector<void*> here;
        for (void** r = rows; *r; r++) {
            t_jdataview_rowplace* p = place_of(x, *r);
            if (p && p->section == s)
                here.push_back(*r);
        }
        if (!here.empty() && delete_rows(x, s, (long)here.size(), here.data()))
            removed = true;
    }
    // The selection is dropped before the change is announced, so that displays are not told of a
    // new row count while this one still has deleted rows selected.
    d->deselect();
    sysmem_freeptr(rows);
    if (removed)
        jdataview_notifycomponents(x, jdataview_syms().numrowschanged, nullptr);
}

// Rows as a new null-terminated array for the caller to free.
void** row_array(const std::vector<void*>& rows)
{
    // One slot more than the rows, for the closing null: three rows take four pointers. An empty
    // vector therefore still gives an array, holding just the null.
    void** out = (void**)sysmem_newptr((long)((rows.size() + 1) * sizeof(void*)));
    if (!out)
        return nullptr;
    std::copy(rows.begin(), rows.end(), out);
    out[rows.size()] = nullptr;
    return out;
}

// Fills in a cell for a whole row: the column is -1, meaning that no column is named, and the
// value is 0. Callers that act on one cell set the column afterwards. On false the cell has not
// been written and must not be used.
bool cell_of(t_jdataview* x, void* row, t_jdv_cell* cell)
{
    t_jdataview_rowplace* p = place_of(x, row);
    if (!p)
        return false;
    cell->desc.row = index_of(p);
    cell->desc.column = -1;
    cell->desc.section = p->section;
    cell->value = 0;
    return true;
}

// The deferred redraws and edits carry the row and the column's name, not
// where they stood: by the time they run on the main thread either may be
// gone, and off the main thread nothing of the view may be read.
void deferred_cell(t_jdataview* x, t_symbol* s, short ac, t_atom* av)
{
    const t_jdataview_syms& k = jdataview_syms();
    if (ac < 1 || !av)
        return;
    void* row = atom_getobj(av);
    t_symbol* colname = ac > 1 ? atom_getsym(av + 1) : nullptr;
    t_jdv_cell cell;
    // Looked up afresh on the main thread. A row deleted since the request has no place any more
    // and so is not found, and its pointer is only compared, not followed.
    bool found = cell_of(x, row, &cell);
    // With no column name the cell keeps its column of -1 and stands for the whole row, which is
    // how jdataview_redrawrow uses this. A name that no longer gives a column counts as not found,
    // so a redraw of that cell falls back to cellschanged for the view.
    if (found && colname) {
        cell.desc.column = jdataview_colname2id(x, colname);
        found = cell.desc.column >= 0;
    }
    if (found)
        jdataview_notifycomponents(x, s, &cell);
    else if (s != k.editcell)  // an edit of a cell that has gone has nothing to start
        jdataview_notifycomponents(x, k.cellschanged, nullptr);
}

void redraw_all(t_jdataview* x)
{
    jdataview_notifycomponents(x, jdataview_syms().cellschanged, nullptr);
}

// The display may have left the view, and been deleted, before the queue
// reaches it; another may have been made where it stood. So the start is
// held weakly, by the display's serial, and runs only for the display of
// that serial while the view still lists it.
void deferred_start(t_jdataview* x, t_symbol*, short ac, t_atom* av)
{
    if (ac < 2 || !av)
        return;
    auto* d = (DataViewDisplay*)atom_getobj(av);
    auto serial = (uint64_t)atom_getlong(av + 1);
    const auto& list = tables(x).components;
    // The order of the tests matters: the address must be found in the list before getSerial is
    // called, because until then it may point to a deleted display. The serial then rules out a
    // newer display at the same address.
    if (std::find(list.begin(), list.end(), d) != list.end() && d->getSerial() == serial)
        d->deferredStart();
}

t_kiv_err dataview_notify(t_jdataview* x, t_symbol*, t_symbol* msg, void* sender, void*)
{
    // The client goes first: from then on there is no one to ask. Its
    // freeing detaches the view.
    const t_jdataview_syms& k = jdataview_syms();
    // Only a message from the present client counts. One from a client that has since been
    // replaced leaves the current one alone. Clearing clientwatched as well keeps
    // jdataview_setclient from detaching from a freed object later.
    if (sender && sender == x->client && (msg == k.willfree || msg == k.free_)) {
        x->client = nullptr;
        x->clientwatched = 0;
    }
    return 0;
}

void dataview_showhidden(t_jdataview* x)
{
    jdataview_notifycomponents(x, jdataview_syms().showallcolumns, nullptr);
}

void dataview_notifycomponents_method(t_jdataview* x, t_symbol* name, void* data)
{
    jdataview_notifycomponents(x, name, data);
}

long dataview_getheight(t_jdataview* x) { return (long)x->rowheight; }

// Builds a view with its default section. The tables are made first because jdataview_free returns
// at once when they are null, and would then leave behind whatever else had been made.
t_jdataview* dataview_new(void)
{
    // Registers the class on first use, so a view can be made without a separate call to
    // jdataview_initclass.
    if (!s_dataview_class)
        jdataview_initclass();
    auto* x = s_dataview_class ? (t_jdataview*)object_alloc(s_dataview_class) : nullptr;
    if (!x)
        return nullptr;
    x->tables = new t_jdataview_tables;
    x->columnsbyname = hashtab_new(0);
    x->columnsbyid = hashtab_new(0);
    x->columns = linklist_new();
    // The reference flag keeps the two lookup tables from freeing the columns they hold, which are
    // reachable by name and by id at once.
    if (x->columnsbyname)
        hashtab_flags(x->columnsbyname, OBJ_FLAG_REF);
    if (x->columnsbyid)
        hashtab_flags(x->columnsbyid, OBJ_FLAG_REF);
    x->rowheight = 18;
    x->autoheight = 1;
    x->rowcolor1 = kWhite;
    x->rowcolor2 = kWhiteSmoke;
    x->selectcolor = kClear;
    x->bordercolor = kClear;
    x->fontname = preferences_getsym("system_fontname");
    x->fontsize = 14;
    // Whole-view redraws asked for from any thread go through this queue element, which runs
    // redraw_all on the main thread.
    x->redrawelement = qelem_new(x, (t_qelemfn)redraw_all);
    x->columnheaderheight = 22;
    x->drawgrid = 1;
    x->keyfocusable = 1;
    x->hscrollshown = 1;
    x->vscrollshown = 1;
    x->usesystemfont = 1;
    // The calls other threads queue for the view belong to it and go with
    // it; the flags that say so are raised now, on the main thread, so that
    // queuing them never has to make the view's extended header.
    object_obex_needsqueuepurge_set(x, 1);
    object_obex_needsschedpurge_set(x, 1);
    t_jsection* first = section_new("default", nullptr, nullptr, 1, 0);
    // All the parts are tested together, after each has been tried, so there is a single way out
    // on failure. The section is freed by hand because it is not yet in the list that
    // jdataview_free walks; object_free then disposes of the rest.
    if (!x->columnsbyname || !x->columnsbyid || !x->columns || !x->redrawelement || !first) {
        if (first)
            section_free(first);
        object_free(x);
        return nullptr;
    }
    // From here on the list has at least one section. jdataview_defaultsection and jdataview_clear
    // call front() without looking, so nothing may remove this one before the view is freed.
    tables(x).sections.push_back(first);
    return x;
}

}  // namespace

const t_jdataview_syms& jdataview_syms()
{
    // Built at the first call and shared from then on; the language makes that first construction
    // happen once even when threads meet here. jdataview_initclass calls this first, so the
    // symbols exist before a view does.
    static const t_jdataview_syms syms;
    return syms;
}

DataViewDisplay::DataViewDisplay(t_jdataview* view) : view_(view)
{
    static std::atomic<uint64_t> s_serials{1};
    // Serials start at 1 and are not handed out twice in a run, unlike addresses, which the
    // allocator may reuse. deferred_start relies on this to tell a display from a later one at the
    // same address.
    serial_ = s_serials.fetch_add(1);
}

DataViewDisplay::~DataViewDisplay()
{
    // known_ is true only while a view lists this display in made. An orphaned display has lost
    // both the flag and the pointer, so its destructor does not reach for a view that has been
    // freed.
    if (view_ && known_)
        jdataview_displaygone(view_, this);
}

// Returns the maker that was in force, so a caller can put it back afterwards. While the maker is
// null, jdataview_patchervis makes no display.
t_jdataview_componentmaker jdataview_setcomponentmaker(t_jdataview_componentmaker maker)
{
    t_jdataview_componentmaker old = s_maker;
    s_maker = maker;
    return old;
}

DataViewDisplay* jdataview_componentforview(t_jdataview* x, t_object* patcherview)
{
    if (!x)
        return nullptr;
    for (DataViewDisplay* d : tables(x).components)
        if (!patcherview || d->getPatcherView() == patcherview)
            return d;
    return nullptr;
}

// Ties a new display to its patcher view and enters it in made, the list jdataview_free uses to
// find the displays it must tell. known_ keeps a second call from entering it twice, while the
// patcher view is replaced on each call.
void jdataview_displaymade(t_jdataview* view, DataViewDisplay* display, t_object* patcherview)
{
    display->patcherView_ = patcherview;
    if (view && view->tables && !display->known_) {
        tables(view).made.push_back(display);
        display->known_ = true;
    }
}

void jdataview_displaygone(t_jdataview* view, DataViewDisplay* display)
{
    if (!view || !view->tables)
        return;
    // Both lists are swept, because a display may be deleted while still shown or after it was let
    // go. Erasing from the end returned by remove does nothing when the display is not in a list,
    // so either case works.
    for (auto* list : {&tables(view).components, &tables(view).made})
        list->erase(std::remove(list->begin(), list->end(), display), list->end());
    display->known_ = false;
}

// The link to the view is cut before the display hears of it, so that whatever dataViewFreed does,
// it finds no view to call back into.
void jdataview_displayorphaned(DataViewDisplay* display)
{
    display->view_ = nullptr;
    display->known_ = false;
    display->dataViewFreed();
}

// ---- class and lifetime ----

extern "C" void jdataview_initclass(void)
{
    jdataview_syms();
    // Later calls skip the registration, so this may be called more than once. The column class is
    // set up first, before the class whose views hold columns.
    if (!s_dataview_class) {
        jcolumn_initclass();
        t_class* c = class_new("jdataview", (method)dataview_new, (method)jdataview_free,
                      (long)sizeof(t_jdataview), nullptr, 0);
        class_addmethod(c, (method)dataview_showhidden, "showhidden", A_CANT, 0);
        class_addmethod(c, (method)dataview_notifycomponents_method, "notifycomponents", A_CANT,
                        0);
        class_addmethod(c, (method)dataview_getheight, "getheight", A_CANT, 0);
        class_addmethod(c, (method)dataview_notify, "notify", A_CANT, 0);
        class_register(jdataview_syms().nobox, c);
        s_dataview_class = c;
    }
    // Views show in the table component unless another maker was set first
    // (the model's tests set recording displays).
    if (!s_maker)
        s_maker = dataviewcomponent_make;
    datatable_installcells();
}

extern "C" KIV_API t_jdataview* jdataview_new(void) { return dataview_new(); }

extern "C" void jdataview_free(t_jdataview* x)
{
    // Null tables mean that the view was never fully begun or has already been taken apart, and
    // there is nothing to release.
    if (!x->tables)
        return;
    // Its freeing detaches the view from the client it watched.
    x->client = nullptr;
    auto& list = tables(x).components;
    // This message has to go out while the components list is still filled, since the list is
    // emptied just below. It is sent only when a display is shown and inchange is set.
    if (!list.empty() && x->inchange)
        jdataview_notifycomponents(x, jdataview_syms().wantfree, nullptr);
    // The displays belong to their patcher views and may outlive the view,
    // listed or let go and not yet deleted: they are told it is gone and
    // answer nothing from then on.
    std::vector<DataViewDisplay*> orphans;
    // The list is moved out before the displays are told, so that the loop walks a vector which no
    // callback can alter through the view's tables.
    orphans.swap(tables(x).made);
    list.clear();
    for (DataViewDisplay* d : orphans)
        jdataview_displayorphaned(d);
    jdataview_freecolumns(x);
    if (x->redrawelement)
        qelem_free(x->redrawelement);
    x->redrawelement = nullptr;
    // Goes last, after the displays have been cut off and the queued redraw has been freed,
    // because both could otherwise still ask for rows.
    for (t_jsection* s : tables(x).sections)
        section_free(s);
    delete x->tables;
    x->tables = nullptr;
}

extern "C" KIV_API void jdataview_setclient(t_jdataview* x, t_object* client)
{
    // Setting the same client again returns early and keeps the existing attachment rather than
    // making a second one.
    if (!x || client == x->client)
        return;
    // Detaches only from a client that the view managed to attach to. One that could not be
    // registered was merely stored, and there is nothing to undo. This must come before the
    // pointer is replaced, or the old client could no longer be named.
    if (x->client && x->clientwatched)
        object_detach_byptr(x, x->client);
    x->client = client;
    x->clientwatched = 0;
    // Attached, the view hears the client being freed and forgets it; a
    // client that cannot be registered is only kept.
    if (client && object_attach_byptr_register(x, client, jdataview_syms().nobox) == 0)
        x->clientwatched = 1;
}

extern "C" t_object* jdataview_getclient(t_jdataview* x) { return x ? x->client : nullptr; }

// ---- sections ----

extern "C" t_jsection* jdataview_newsection(t_jdataview* x, const char* name, void* associated,
                                            t_jsurface* icon, char open, char headervisible)
{
    if (!x)
        return nullptr;
    t_jsection* s = section_new(name, associated, icon, open, headervisible);
    if (s)
        tables(x).sections.push_back(s);
    return s;
}

extern "C" long jdataview_numsections(t_jdataview* x)
{
    return x ? (long)tables(x).sections.size() : 0;
}

extern "C" t_jsection* jdataview_getnthsection(t_jdataview* x, long index)
{
    if (!x || index < 0 || index >= (long)tables(x).sections.size())
        return nullptr;
    return tables(x).sections[(size_t)index];
}

extern "C" t_jsection* jdataview_defaultsection(t_jdataview* x)
{
    return x ? tables(x).sections.front() : nullptr;
}

extern "C" t_symbol* jdataview_section_getname(t_jdataview* x, t_jsection* section)
{
    // For a section that is not the view's, this and the getters after it give null or 0, so a 0
    // from them may mean either closed, hidden or empty, or not one of this view's sections.
    return owns_section(x, section) ? section->name : nullptr;
}

extern "C" t_jsurface* jdataview_section_geticon(t_jdataview* x, t_jsection* section)
{
    return owns_section(x, section) ? section->icon : nullptr;
}

extern "C" long jdataview_section_isopen(t_jdataview* x, t_jsection* section)
{
    return owns_section(x, section) ? section->open : 0;
}

extern "C" long jdataview_section_headervisible(t_jdataview* x, t_jsection* section)
{
    return owns_section(x, section) ? section->headervisible : 0;
}

extern "C" void jdataview_section_setopen(t_jdataview* x, t_jsection* section, long open)
{
    // The request is reduced to 0 or 1 before it is compared, so opening an open section with a
    // value of 5 is seen as no change and sends nothing.
    if (!owns_section(x, section) || section->open == (open ? 1 : 0))
        return;
    section->open = open ? 1 : 0;
    // Opening or closing is announced as a change in the number of rows, though no row enters or
    // leaves the map.
    jdataview_notifycomponents(x, jdataview_syms().numrowschanged, nullptr);
}

extern "C" void jdataview_section_setheadervisible(t_jdataview* x, t_jsection* section,
                                                   long visible)
{
    // Stored without an announcement, unlike the open state.
    if (owns_section(x, section))
        section->headervisible = visible ? 1 : 0;
}

extern "C" long jdataview_section_getnumrows(t_jdataview* x, t_jsection* section)
{
    return owns_section(x, section) ? indexmap_getsize(section->rows) : 0;
}

extern "C" void jdataview_scrolltosection(t_jdataview* x, t_jsection* section)
{
    if (!owns_section(x, section))
        return;
    for (DataViewDisplay* d : tables(x).components)
        d->scrollToSection(section);
}

// Scrolls to the first section, which stands at the head of the list.
extern "C" void jdataview_scrolltotop(t_jdataview* x)
{
    if (x)
        jdataview_scrolltosection(x, jdataview_defaultsection(x));
}

// ---- rows ----

extern "C" void jdataview_addrowtosection(t_jdataview* x, t_jsection* section, void* row)
{
    if (owns_section(x, section) && append_row(x, section, row))
        jdataview_notifycomponents(x, jdataview_syms().numrowschanged, nullptr);
}

extern "C" void jdataview_addrowstosection(t_jdataview* x, t_jsection* section, long count,
                                           void** rows)
{
    if (!owns_section(x, section) || count <= 0 || !rows)
        return;
    bool added = false;
    // append_row stands to the left of the ||, so it runs for each row. The other way round, the
    // first success would stop the rest from being added. For the rows a, null, b, two are
    // appended and one announcement follows.
    for (long i = 0; i < count; i++)
        added = append_row(x, section, rows[i]) || added;
    if (added)
        jdataview_notifycomponents(x, jdataview_syms().numrowschanged, nullptr);
}

extern "C" KIV_API void jdataview_addrow(t_jdataview* x, void* row)
{
    if (x)
        jdataview_addrowtosection(x, jdataview_defaultsection(x), row);
}

extern "C" KIV_API void jdataview_addrows(t_jdataview* x, long count, void** rows)
{
    if (x)
        jdataview_addrowstosection(x, jdataview_defaultsection(x), count, rows);
}

// Deletes the row from the named section only. If it stands in another one, forget_row leaves its
// place alone, so lookups still lead to where it really is.
extern "C" void jdataview_deleterowfromsection(t_jdataview* x, t_jsection* section, void* row)
{
    if (!owns_section(x, section) || !row)
        return;
    forget_row(x, section, row);
    // The map answers 0 when it deleted the row, and only then are the displays told.
    if (indexmap_delete(section->rows, row) == 0)
        jdataview_notifycomponents(x, jdataview_syms().numrowschanged, nullptr);
}

extern "C" void jdataview_deleterowsfromsection(t_jdataview* x, t_jsection* section, long count,
                                                void** rows)
{
    if (!owns_section(x, section) || count <= 0 || !rows)
        return;
    if (delete_rows(x, section, count, rows))
        jdataview_notifycomponents(x, jdataview_syms().numrowschanged, nullptr);
}

// Looks only in the default section, as does jdataview_deleterows. A row in another section has to
// be deleted through the calls that name the section.
extern "C" KIV_API void jdataview_deleterow(t_jdataview* x, void* row)
{
    if (x)
        jdataview_deleterowfromsection(x, jdataview_defaultsection(x), row);
}

extern "C" KIV_API void jdataview_deleterows(t_jdataview* x, long count, void** rows)
{
    if (x)
        jdataview_deleterowsfromsection(x, jdataview_defaultsection(x), count, rows);
}

extern "C" void jdataview_deleteselectedrows(t_jdataview* x)
{
    if (x)
        delete_selection(x, jdataview_componentforview(x, nullptr));
}

extern "C" void jdataview_deleteselectedrowsforview(t_jdataview* x, t_object* patcherview)
{
    if (x)
        delete_selection(x, jdataview_componentforview(x, patcherview));
}

// Returns the view to a single, empty default section. Pointers to the other sections are dead
// afterwards, though the section calls still refuse them because they are no longer in the list.
extern "C" KIV_API void jdataview_clear(t_jdataview* x)
{
    if (!x)
        return;
    auto& sections = tables(x).sections;
    // Starts at 1 to spare the default section, whose name and open state are kept; it loses only
    // its rows. Each freed pointer is dropped by the resize that follows, before anything is
    // announced.
    for (size_t i = 1; i < sections.size(); i++)
        section_free(sections[i]);
    sections.resize(1);
    indexmap_clear(sections.front()->rows);
    // Each place points to a section and to an entry of its map, and all of those entries have
    // just gone, so the table is emptied before the displays are told and start looking rows up.
    tables(x).places.clear();
    jdataview_notifycomponents(x, jdataview_syms().numrowschanged, nullptr);
}

// Counts the rows of all sections, whether open or closed.
extern "C" KIV_API long jdataview_getnumrows(t_jdataview* x)
{
    if (!x)
        return 0;
    long n = 0;
    for (t_jsection* s : tables(x).sections)
        n += indexmap_getsize(s->rows);
    return n;
}

// Gives the row's index within its section, not within the whole view: the first row of the second
// section is 0. A row not found gives -1 and, if asked for, the default section, so a caller must
// judge by the index and not by the section.
extern "C" KIV_API long jdataview_row2id(t_jdataview* x, void* row, t_jsection** section)
{
    if (!x)
        return -1;
    t_jdataview_rowplace* p = place_of(x, row);
    if (section)
        *section = p ? p->section : jdataview_defaultsection(x);
    return p ? index_of(p) : -1;
}

extern "C" void* jdataview_id2row(t_jdataview* x, t_jsection* section, long index)
{
    // The inverse of jdataview_row2id, which is why it needs the section as well as the index.
    return owns_section(x, section) ? indexmap_datafromindex(section->rows, index) : nullptr;
}

extern "C" void jdataview_celldesc(t_jdataview* x, t_symbol* colname, void* row, t_celldesc* desc)
{
    if (!x || !desc)
        return;
    // The first call fills in both the row and the section. A missing row leaves -1 beside the
    // default section, and the structure is written all the same.
    desc->row = jdataview_row2id(x, row, &desc->section);
    desc->column = jdataview_colname2id(x, colname);
}

// Lists the rows section by section, in the order of each map, for the caller to free. It answers
// null while no display is shown, even though the rows are read from the sections. With a display
// and no rows, the result is an array holding only the closing null.
extern "C" void** jdataview_getallrows(t_jdataview* x)
{
    if (!x || tables(x).components.empty())
        return nullptr;
    std::vector<void*> rows;
    rows.reserve((size_t)jdataview_getnumrows(x));
    for (t_jsection* s : tables(x).sections)
        for (long i = 0, n = indexmap_getsize(s->rows); i < n; i++)
            rows.push_back(indexmap_datafromindex(s->rows, i));
    return row_array(rows);
}

extern "C" void** jdataview_getselectedrowsforview(t_jdataview* x, t_object* patcherview)
{
    DataViewDisplay* d = jdataview_componentforview(x, patcherview);
    void** rows = d ? d->getSelection() : nullptr;
    // An array holding only the null is freed here and turned into null, so callers need a single
    // test for an empty selection. Otherwise the array is theirs to free.
    if (rows && !*rows) {
        sysmem_freeptr(rows);
        rows = nullptr;
    }
    return rows;
}

extern "C" void** jdataview_getselectedrows(t_jdataview* x)
{
    return jdataview_getselectedrowsforview(x, nullptr);
}

extern "C" long jdataview_selectedrowcountforview(t_jdataview* x, t_object* patcherview)
{
    DataViewDisplay* d = jdataview_componentforview(x, patcherview);
    return d ? d->selectedRowCount() : 0;
}

extern "C" long jdataview_selectedrowcount(t_jdataview* x)
{
    return jdataview_selectedrowcountforview(x, nullptr);
}

extern "C" void jdataview_selectallforview(t_jdataview* x, t_object* patcherview)
{
    if (DataViewDisplay* d = jdataview_componentforview(x, patcherview))
        d->selectAll();
}

extern "C" void jdataview_selectnoneforview(t_jdataview* x, t_object* patcherview)
{
    if (DataViewDisplay* d = jdataview_componentforview(x, patcherview))
        d->deselect();
}

extern "C" void jdataview_selectall(t_jdataview* x) { jdataview_selectallforview(x, nullptr); }

extern "C" void jdataview_selectnone(t_jdataview* x) { jdataview_selectnoneforview(x, nullptr); }

// Sends the message to the client for each row of a null-terminated array. Without percolumn the
// argument is the row; with it there is one message per column, carrying the column's name and
// then the row. Hidden columns are included, which differs from jdataview_gettextinrows.
extern "C" void jdataview_applytorows(t_jdataview* x, t_symbol* msg, char percolumn, void** rows)
{
    if (!x || !x->client || !rows || !msg)
        return;
    for (void** r = rows; *r; r++) {
        if (!percolumn) {
            object_method(x->client, msg, *r);
            continue;
        }
        for (long i = 0, n = jdataview_getnumcolumns(x); i < n; i++)
            if (t_jcolumn* c = jdataview_getnthcolumn(x, i))
                object_method(x->client, msg, c->name, *r);
        // The client may have gone with the message.
        if (!x->client)
            return;
    }
}

extern "C" void jdataview_applytoselectedrowsforview(t_jdataview* x, t_symbol* msg,
                                                     char percolumn, t_object* patcherview)
{
    void** rows = jdataview_getselectedrowsforview(x, patcherview);
    if (!rows)
        return;
    jdataview_applytorows(x, msg, percolumn, rows);
    sysmem_freeptr(rows);
}

extern "C" void jdataview_applytoselectedrows(t_jdataview* x, t_symbol* msg, char percolumn)
{
    jdataview_applytoselectedrowsforview(x, msg, percolumn, nullptr);
}

// Joins the text of the visible columns, with the separator between cells and a carriage return
// after each row. The result is a new null-terminated string for the caller to free. When there is
// no text, or no memory, the out-pointer is left as it was, so the caller should set it to null
// beforehand.
extern "C" void jdataview_gettextinrows(t_jdataview* x, void** rows, char* separator,
                                        char** text)
{
    if (!x || !rows || !text)
        return;
    const char* sep = separator ? separator : "";
    std::string all;
    char cell[512];
    for (void** r = rows; *r; r++) {
        bool any = false;
        for (long i = 0, n = jdataview_getnumcolumns(x); i < n; i++) {
            t_jcolumn* c = jdataview_getnthcolumn(x, i);
            if (!c || c->hidden)
                continue;
            // A cell that fails or is empty is skipped together with its separator. With cells
            // "a", "" and "c" and a comma between them, the line reads "a,c".
            if (jdataview_getcelltext(x, c->name, *r, cell, sizeof cell) != 0 || !cell[0])
                continue;
            if (any)
                all += sep;
            all += cell;
            any = true;
        }
        // A row in which no cell gave text adds no line at all, so the number of lines may be less
        // than the number of rows.
        if (any)
            all += '\r';
    }
    if (all.empty())
        return;
    char* out = (char*)sysmem_newptr((long)all.size() + 1);
    if (!out)
        return;
    std::copy(all.begin(), all.end(), out);
    out[all.size()] = 0;
    *text = out;
}

// ---- cells and redrawing ----

extern "C" KIV_API void jdataview_redrawrow(t_jdataview* x, void* row)
{
    if (!x)
        return;
    // A null row means the whole view, which goes through the queue element. A given row is
    // deferred with only its pointer, and deferred_cell looks it up when it runs.
    if (!row) {
        qelem_set(x->redrawelement);
        return;
    }
    t_atom a;
    atom_setobj(&a, row);
    defer((t_object*)x, (t_deferfn)deferred_cell, jdataview_syms().rowchanged, 1, &a);
}

extern "C" KIV_API void jdataview_redrawcell(t_jdataview* x, t_symbol* colname, void* row)
{
    if (!x)
        return;
    // Without both a column and a row there is no single cell to name, so the whole view is
    // redrawn instead.
    if (!colname || colname == jdataview_syms().empty || !row) {
        qelem_set(x->redrawelement);
        return;
    }
    t_atom a[2];
    atom_setobj(a, row);
    atom_setsym(a + 1, colname);
    defer((t_object*)x, (t_deferfn)deferred_cell, jdataview_syms().onecellchanged, 2, a);
}

extern "C" KIV_API void jdataview_editcell(t_jdataview* x, t_symbol* colname, void* row)
{
    // Editing needs one definite cell, so unlike the redraws an incomplete request is dropped
    // rather than widened to the view.
    if (!x || !row || !colname)
        return;
    t_atom a[2];
    atom_setobj(a, row);
    atom_setsym(a + 1, colname);
    schedule_defer((t_object*)x, (t_deferfn)deferred_cell, kEditDelay, jdataview_syms().editcell,
                   2, a);
}

// The state is handed to the displays in the cell's value, and nothing is kept in the view's
// record here. The first message carries the new state and the second has the row redrawn, so they
// must stay in this order.
extern "C" void jdataview_enablerow(t_jdataview* x, void* row, long enable)
{
    t_jdv_cell cell;
    if (!cell_of(x, row, &cell))
        return;
    cell.value = enable ? 1 : 0;
    jdataview_notifycomponents(x, jdataview_syms().rowenabled, &cell);
    jdataview_notifycomponents(x, jdataview_syms().rowchanged, &cell);
}

extern "C" void jdataview_enablecell(t_jdataview* x, t_symbol* colname, void* row, long enable)
{
    t_jdv_cell cell;
    if (!cell_of(x, row, &cell))
        return;
    cell.desc.column = jdataview_colname2id(x, colname);
    // The column must be known, because a negative column stands for the whole row elsewhere, and
    // a misspelt name would then reach further than one cell.
    if (cell.desc.column < 0)
        return;
    cell.value = enable ? 1 : 0;
    jdataview_notifycomponents(x, jdataview_syms().cellenabled, &cell);
    jdataview_notifycomponents(x, jdataview_syms().onecellchanged, &cell);
}

extern "C" KIV_API void jdataview_selectcell(t_jdataview* x, t_symbol* colname, void* row)
{
    t_jdv_cell cell;
    if (!cell_of(x, row, &cell))
        return;
    // The column is not tested here, so the displays are told of the row even when the name gives
    // no column.
    cell.desc.column = jdataview_colname2id(x, colname);
    jdataview_notifycomponents(x, jdataview_syms().selectcell, &cell);
    // Follows the message to the displays, so their selection is dealt with before the selection
    // is reported.
    jdataview_selected(x, colname, row);
}

extern "C" KIV_API void jdataview_selectcellinview(t_jdataview* x, t_object* patcherview,
                                                   t_symbol* colname, void* row)
{
    t_jdataview_rowplace* p = place_of(x, row);
    if (!p)
        return;
    // Only the display of the given patcher view selects the row through this call. The
    // jdataview_selectcell that follows then sends its message through the view as usual. If there
    // is no such display, that second step still runs.
    if (DataViewDisplay* d = jdataview_componentforview(x, patcherview))
        d->selectRowInSection(p->section, index_of(p));
    jdataview_selectcell(x, colname, row);
}

extern "C" KIV_API void jdataview_forcecellvisible(t_jdataview* x, t_symbol* colname, void* row)
{
    t_jdataview_rowplace* p = place_of(x, row);
    if (!p)
        return;
    long id = jdataview_colname2id(x, colname);
    if (id < 0)
        return;
    for (DataViewDisplay* d : tables(x).components)
        d->forceCellVisible(p->section, index_of(p), id);
}

extern "C" KIV_API void jdataview_showrow(t_jdataview* x, void* row)
{
    // Here the data is the row pointer itself, not a t_jdv_cell as in the messages for rows and
    // cells above, so a receiver of showrow must read it differently.
    if (x)
        jdataview_notifycomponents(x, jdataview_syms().showrow, row);
}

// ---- displays ----

extern "C" KIV_API void jdataview_patchervis(t_jdataview* x, t_object* patcherview,
                                             t_object* box)
{
    if (!x || !s_maker)
        return;
    DataViewDisplay* d = s_maker(x);
    if (!d)
        return;
    const t_jdataview_syms& k = jdataview_syms();
    // Registered straight after it is made, so that the view can tell the display about its
    // freeing even if the steps below do not lead to its being listed as shown.
    jdataview_displaymade(x, d, patcherview);
    if (x->usecharheightfont)
        d->notify(k.usecharheight, nullptr);
    d->patchervis(patcherview);
    if (juce::Component* c = d->getToolkitComponent(); c && patcherview)
        object_method(patcherview, k.setcontainedcomponent, box, c);
    // The new display takes over the view's state as the others heard it.
    for (t_symbol* name : {k.rowheightchanged, k.fontnamechanged, k.fontsizechanged,
                           k.canselectchanged, k.update, k.keyfocuschanged, k.borderchanged})
        d->notify(name, nullptr);
    // Listed only once it has its patcher view and settings, so the loops over components and
    // jdataview_componentforview do not meet a half-prepared display.
    tables(x).components.push_back(d);
    // The scroll bar flags are passed on only if jdataview_setscrollvisible was ever called.
    // Otherwise the display keeps its own choice.
    if (x->scrollset)
        d->setScrollBarsShown(x->vscrollshown, x->hscrollshown);
    if (t_jcolumn* pending = x->pendingsortcolumn) {
        // Cleared before it is delivered, so that a sort asked for while no display could take it
        // goes to the first new display and is not repeated for the next.
        x->pendingsortcolumn = nullptr;
        d->notify(k.sortcolumn, pending);
    }
    // The address and the serial travel together, because deferred_start needs both to recognise
    // the display.
    t_atom a[2];
    atom_setobj(a, d);
    atom_setlong(a + 1, (t_atom_long)d->getSerial());
    defer_low((t_object*)x, (t_deferfn)deferred_start, nullptr, 2, a);
}

// Takes the display out of components but does not touch made, so a display that lives on after
// being hidden still hears when the view is freed. A null patcher view picks the first display.
extern "C" KIV_API void jdataview_patcherinvis(t_jdataview* x, t_object* patcherview)
{
    DataViewDisplay* d = jdataview_componentforview(x, patcherview);
    if (!d)
        return;
    d->patcherinvis(patcherview);
    auto& list = tables(x).components;
    list.erase(std::find(list.begin(), list.end(), d));
}

// ---- scrolling ----

extern "C" KIV_API t_kiv_err jdataview_setscrollvisible(t_jdataview* x, long vertical,
                                                        long horizontal)
{
    if (!x)
        return 0;
    x->vscrollshown = vertical ? 1 : 0;
    x->hscrollshown = horizontal ? 1 : 0;
    // Marks that the bars were set on purpose, which makes jdataview_patchervis repeat the setting
    // to displays shown later.
    x->scrollset = 1;
    for (DataViewDisplay* d : tables(x).components)
        d->setScrollBarsShown(x->vscrollshown, x->hscrollshown);
    return 0;
}

extern "C" KIV_API void jdataview_setvertscrollvalues(t_jdataview* x, double start, double size)
{
    if (x)
        for (DataViewDisplay* d : tables(x).components)
            d->setVertScrollValues(start, size);
}

extern "C" KIV_API void jdataview_sethorizscrollvalues(t_jdataview* x, double start, double size)
{
    if (x)
        for (DataViewDisplay* d : tables(x).components)
            d->setHorizScrollValues(start, size);
}

namespace {

// Hands a display's four scroll values to whichever out-pointers were given.
t_kiv_err scroll_values_out(const double* v, double* minimum, double* maximum, double* start,
                            double* size)
{
    if (minimum)
        *minimum = v[0];
    if (maximum)
        *maximum = v[1];
    if (start)
        *start = v[2];
    if (size)
        *size = v[3];
    return 0;
}

}  // namespace

// Setting scroll values reaches all shown displays, while reading them asks only the first. With
// no display, or one that has no values to give, the answer is -1 and the out-pointers are not
// written; jdataview_gethorizscrollvalues works the same way.
extern "C" KIV_API t_kiv_err jdataview_getvertscrollvalues(t_jdataview* x, double* minimum,
                                                           double* maximum, double* start,
                                                           double* size)
{
    DataViewDisplay* d = jdataview_componentforview(x, nullptr);
    double v[4] = {0, 0, 0, 0};
    if (!d || !d->getVertScrollValues(v, v + 1, v + 2, v + 3))
        return -1;
    return scroll_values_out(v, minimum, maximum, start, size);
}

extern "C" KIV_API t_kiv_err jdataview_gethorizscrollvalues(t_jdataview* x, double* minimum,
                                                            double* maximum, double* start,
                                                            double* size)
{
    DataViewDisplay* d = jdataview_componentforview(x, nullptr);
    double v[4] = {0, 0, 0, 0};
    if (!d || !d->getHorizScrollValues(v, v + 1, v + 2, v + 3))
        return -1;
    return scroll_values_out(v, minimum, maximum, start, size);
}

// ---- container sizing ----

extern "C" long jdataview_containersize(t_jdataview* x, t_object* box, double* width,
                                        double* height, double containerwidth,
                                        double containerheight)
{
    if (!x || (!x->autosizeright && !x->autosizebottom))
        return 0;
    if (box) {
        // The method takes doubles by value, so it must be called through a pointer of its exact
        // type; otherwise the arguments could be passed in the wrong registers.
        typedef long (*sizefn)(t_object*, double*, double*, long, long, double, double);
        if (method m = zgetfn(box, jdataview_syms().containersizechange))
            return ((sizefn)m)(box, width, height, x->autosizeright, x->autosizebottom,
                               containerwidth, containerheight);
    }
    // With only autosizeright on and a container of 400 by 300, the width becomes 400, the height
    // is left as the caller had it, and the answer is 1.
    if (x->autosizeright && width)
        *width = containerwidth;
    if (x->autosizebottom && height)
        *height = containerheight;
    return 1;
}

extern "C" KIV_API long jdataview_containersizechange(t_object* box, double* width,
                                                      double* height, long right, long bottom,
                                                      double containerwidth,
                                                      double containerheight)
{
    t_rect r;
    if (!box || jbox_get_patching_rect(box, &r) != 0)
        return 0;
    // Starts from the box's present size, so a direction that does not follow the container keeps
    // its value when the size is set below.
    t_size size = {r.width, r.height};
    if (right) {
        // The box keeps its left edge and stretches to the container's right one: at x = 30 in a
        // container 400 wide, the width becomes 370. The bottom works the same way from y. The box
        // is resized even if the caller passed no pointers for the results.
        size.width = containerwidth - r.x;
        if (width)
            *width = size.width;
    }
    if (bottom) {
        size.height = containerheight - r.y;
        if (height)
            *height = size.height;
    }
    jbox_set_patching_size(box, &size);
    return 1;
}

// ---- view settings ----

namespace {

void announce(t_jdataview* x, t_symbol* name) { jdataview_notifycomponents(x, name, nullptr); }

}  // namespace

extern "C" KIV_API void jdataview_setheight(t_jdataview* x, long height)
{
    if (!x)
        return;
    // Stored as given, without a range check, and announced even if the height is unchanged.
    x->rowheight = (double)height;
    announce(x, jdataview_syms().rowheightchanged);
}

extern "C" long jdataview_getheight(t_jdataview* x) { return x ? (long)x->rowheight : 0; }

extern "C" void jdataview_setautoheight(t_jdataview* x, long on)
{
    if (!x)
        return;
    x->autoheight = on ? 1 : 0;
    announce(x, jdataview_syms().autoheightchanged);
}

extern "C" long jdataview_getautoheight(t_jdataview* x) { return x ? x->autoheight : 0; }

extern "C" KIV_API void jdataview_setcolumnheaderheight(t_jdataview* x, double height)
{
    if (x)
        x->columnheaderheight = height;
}

extern "C" double jdataview_getcolumnheaderheight(t_jdataview* x)
{
    return x ? x->columnheaderheight : 0;
}

namespace {

// Shared by the colour setters. They test the view before calling, because they form the address
// of one of its fields for the second argument, and the test here would come too late for that. A
// null colour changes nothing and sends nothing.
void set_color(t_jdataview* x, t_jrgba* field, const t_jrgba* color, t_symbol* name)
{
    if (!x || !color)
        return;
    *field = *color;
    announce(x, name);
}

void get_color(const t_jdataview* x, const t_jrgba& field, t_jrgba* color)
{
    if (x && color)
        *color = field;
}

}  // namespace

extern "C" KIV_API void jdataview_setrowcolor1(t_jdataview* x, t_jrgba* color)
{
    if (x)
        set_color(x, &x->rowcolor1, color, jdataview_syms().rowcolorchanged);
}

extern "C" KIV_API void jdataview_setrowcolor2(t_jdataview* x, t_jrgba* color)
{
    if (x)
        set_color(x, &x->rowcolor2, color, jdataview_syms().rowcolorchanged);
}

extern "C" KIV_API void jdataview_setselectcolor(t_jdataview* x, t_jrgba* color)
{
    if (x)
        set_color(x, &x->selectcolor, color, jdataview_syms().rowcolorchanged);
}

extern "C" void jdataview_getrowcolor1(t_jdataview* x, t_jrgba* color)
{
    if (x)
        get_color(x, x->rowcolor1, color);
}

extern "C" void jdataview_getrowcolor2(t_jdataview* x, t_jrgba* color)
{
    if (x)
        get_color(x, x->rowcolor2, color);
}

extern "C" void jdataview_getselectcolor(t_jdataview* x, t_jrgba* color)
{
    if (x)
        get_color(x, x->selectcolor, color);
}

extern "C" KIV_API void jdataview_setcustomselectcolor(t_jdataview* x, char on)
{
    if (x)
        x->customselectcolor = on;
}

extern "C" char jdataview_getcustomselectcolor(t_jdataview* x)
{
    return x ? x->customselectcolor : 0;
}

extern "C" KIV_API void jdataview_setusegradient(t_jdataview* x, long on)
{
    if (x)
        x->usegradient = on ? 1 : 0;
}

extern "C" long jdataview_getusegradient(t_jdataview* x) { return x ? x->usegradient : 0; }

extern "C" KIV_API void jdataview_setbordercolor(t_jdataview* x, t_jrgba* color)
{
    if (!x || !color)
        return;
    // Raised before set_color announces the change, so that a display asking for the border colour
    // in response is told there is one.
    x->hasbordercolor = 1;
    set_color(x, &x->bordercolor, color, jdataview_syms().borderchanged);
}

extern "C" long jdataview_getbordercolor(t_jdataview* x, t_jrgba* color)
{
    // Until a border colour has been set, the answer is 0 and the caller's colour is untouched.
    // The clear colour from dataview_new is not reported as a choice.
    if (!x || !x->hasbordercolor)
        return 0;
    get_color(x, x->bordercolor, color);
    return 1;
}

extern "C" KIV_API void jdataview_setborderthickness(t_jdataview* x, long thickness)
{
    if (!x)
        return;
    x->borderthickness = thickness;
    announce(x, jdataview_syms().borderchanged);
}

extern "C" long jdataview_getborderthickness(t_jdataview* x)
{
    return x ? (long)x->borderthickness : 0;
}

extern "C" KIV_API void jdataview_setfontname(t_jdataview* x, t_symbol* name)
{
    if (!x)
        return;
    // The symbol is stored as it comes, null included, and jdataview_getfontname hands back the
    // same pointer.
    x->fontname = name;
    announce(x, jdataview_syms().fontnamechanged);
}

extern "C" KIV_API t_symbol* jdataview_getfontname(t_jdataview* x)
{
    return x ? x->fontname : nullptr;
}

extern "C" KIV_API void jdataview_setfontsize(t_jdataview* x, double size)
{
    if (!x)
        return;
    x->fontsize = size;
    announce(x, jdataview_syms().fontsizechanged);
}

extern "C" KIV_API double jdataview_getfontsize(t_jdataview* x) { return x ? x->fontsize : 0; }

extern "C" KIV_API void jdataview_setusesystemfont(t_jdataview* x, long on)
{
    if (x)
        x->usesystemfont = on ? 1 : 0;
}

extern "C" long jdataview_getusesystemfont(t_jdataview* x) { return x ? x->usesystemfont : 0; }

extern "C" KIV_API void jdataview_setusecharheightfont(t_jdataview* x, long on)
{
    if (x)
        x->usecharheightfont = on ? 1 : 0;
}

extern "C" void jdataview_setcanselectmultiple(t_jdataview* x, long on)
{
    if (!x)
        return;
    x->canselectmultiple = on ? 1 : 0;
    announce(x, jdataview_syms().canselectchanged);
}

extern "C" long jdataview_getcanselectmultiple(t_jdataview* x)
{
    return x ? x->canselectmultiple : 0;
}

extern "C" void jdataview_setcancopy(t_jdataview* x, long on)
{
    if (!x)
        return;
    x->cancopy = on ? 1 : 0;
    announce(x, jdataview_syms().cancopychanged);
}

extern "C" long jdataview_getcancopy(t_jdataview* x) { return x ? x->cancopy : 0; }

extern "C" void jdataview_setcanpaste(t_jdataview* x, long on)
{
    if (!x)
        return;
    x->canpaste = on ? 1 : 0;
    announce(x, jdataview_syms().canpastechanged);
}

extern "C" long jdataview_getcanpaste(t_jdataview* x) { return x ? x->canpaste : 0; }

extern "C" KIV_API void jdataview_setkeyfocusable(t_jdataview* x, long on)
{
    if (!x)
        return;
    x->keyfocusable = on ? 1 : 0;
    announce(x, jdataview_syms().keyfocuschanged);
}

extern "C" long jdataview_getkeyfocusable(t_jdataview* x) { return x ? x->keyfocusable : 0; }

extern "C" void jdataview_setoverridefocus(t_jdataview* x, long on)
{
    if (x)
        x->overridefocus = on ? 1 : 0;
}

extern "C" long jdataview_getoverridefocus(t_jdataview* x) { return x ? x->overridefocus : 0; }

extern "C" void jdataview_setenabledeletekey(t_jdataview* x, long on)
{
    if (x)
        x->deletekeyenabled = on ? 1 : 0;
}

extern "C" long jdataview_getenabledeletekey(t_jdataview* x)
{
    return x ? x->deletekeyenabled : 0;
}

extern "C" void jdataview_setinset(t_jdataview* x, long inset)
{
    if (x)
        x->inset = inset;
}

extern "C" long jdataview_getinset(t_jdataview* x) { return x ? (long)x->inset : 0; }

extern "C" void jdataview_setrowinset(t_jdataview* x, long top, long bottom)
{
    if (!x)
        return;
    x->rowinsettop = top;
    x->rowinsetbottom = bottom;
}

extern "C" void jdataview_getrowinset(t_jdataview* x, long* top, long* bottom)
{
    if (!x)
        return;
    if (top)
        *top = (long)x->rowinsettop;
    if (bottom)
        *bottom = (long)x->rowinsetbottom;
}

extern "C" KIV_API void jdataview_setdrawgrid(t_jdataview* x, char on)
{
    if (x)
        x->drawgrid = on;
}

extern "C" char jdataview_getdrawgrid(t_jdataview* x) { return x ? x->drawgrid : 0; }

extern "C" void jdataview_setpaintcellseparator(t_jdataview* x, char on)
{
    if (x)
        x->paintcellseparator = on;
}

extern "C" char jdataview_getpaintcellseparator(t_jdataview* x)
{
    return x ? x->paintcellseparator : 0;
}

extern "C" KIV_API void jdataview_setautosizeright(t_jdataview* x, long on)
{
    if (x)
        x->autosizeright = on ? 1 : 0;
}

extern "C" long jdataview_getautosizeright(t_jdataview* x) { return x ? x->autosizeright : 0; }

extern "C" KIV_API void jdataview_setautosizebottom(t_jdataview* x, long on)
{
    if (x)
        x->autosizebottom = on ? 1 : 0;
}

extern "C" long jdataview_getautosizebottom(t_jdataview* x) { return x ? x->autosizebottom : 0; }

extern "C" KIV_API void jdataview_setautosizerightcolumn(t_jdataview* x, long on)
{
    if (x)
        x->autosizerightcolumn = on ? 1 : 0;
}

extern "C" long jdataview_getautosizerightcolumn(t_jdataview* x)
{
    return x ? x->autosizerightcolumn : 0;
}

extern "C" KIV_API void jdataview_setdragenabled(t_jdataview* x, long on)
{
    if (x)
        x->dragenabled = on ? 1 : 0;
}

extern "C" long jdataview_getdragenabled(t_jdataview* x) { return x ? x->dragenabled : 0; }

extern "C" void jdataview_setsearchcolumn(t_jdataview* x, t_jcolumn* column)
{
    if (x)
        x->searchcolumn = column;
}

extern "C" t_jcolumn* jdataview_getsearchcolumn(t_jdataview* x)
{
    return x ? x->searchcolumn : nullptr;
}

extern "C" void jdataview_setreturnkeycolumn(t_jdataview* x, t_jcolumn* column)
{
    if (x)
        x->returnkeycolumn = column;
}

extern "C" t_jcolumn* jdataview_getreturnkeycolumn(t_jdataview* x)
{
    return x ? x->returnkeycolumn : nullptr;
}

extern "C" KIV_API void jdataview_setcolumnheadercluemsg(t_jdataview* x, t_symbol* msg)
{
    if (x)
        x->columnheadercluemsg = msg;
}

extern "C" t_symbol* jdataview_getcolumnheadercluemsg(t_jdataview* x)
{
    return x ? x->columnheadercluemsg : nullptr;
}
