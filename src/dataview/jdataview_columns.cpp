// jdataview_columns.cpp: the columns of a data view: the column object and
// its attributes, adding, finding and deleting columns, and saving and
// restoring their widths. A column's id comes from one counter for the whole
// process, so a header never sees an id twice.

#include "dataview/jdataview_internal.h"

#include <atomic>

#include "dataview/jdataview_display.h"

namespace {

// Null until jcolumn_initclass has run; jcolumn_new uses that as the sign to run it.
t_class* s_column_class = nullptr;
// Starts at 1, which leaves 0 and the negative numbers free to mean no column. Being atomic, it
// gives distinct ids even to columns made on different threads.
std::atomic<long> s_nextid{1};

// The number itself serves as the key of the id table. The result is not a real symbol and must
// never be read through.
t_symbol* id_key(long id) { return (t_symbol*)(t_ptr_int)id; }

// Tells the column's view's components, when it has a view.
void tell(t_jcolumn* c, t_symbol* name)
{
    // A column made by jcolumn_new alone has no view yet, so its setters work but announce
    // nothing.
    if (c->dataview)
        jdataview_notifycomponents(c->dataview, name, c);
}

bool owns_column(t_jdataview* x, t_jcolumn* c)
{
    // Looks for the pointer in the view's list without reading the column itself, so the test
    // comes before anything in the column is used.
    return x && c && x->columns && linklist_objptr2index(x->columns, c) >= 0;
}

t_jcolumn* add_column(t_jdataview* x, t_symbol* name, t_symbol* before, bool hidden)
{
    if (!x || !name || !x->columns)
        return nullptr;
    t_jcolumn* c = jcolumn_new();
    if (!c)
        return nullptr;
    c->dataview = x;
    c->name = name;
    c->insertbefore = before;
    // Looked up before the new column is stored under its name. If before equals name, this still
    // finds the older column and not the new one.
    t_jcolumn* ahead = before ? jdataview_getnamedcolumn(x, before) : nullptr;
    long at = ahead ? (long)linklist_objptr2index(x->columns, ahead) : -1;
    // With columns A, B and C, adding X before B finds index 1 and gives A, X, B, C. If no column
    // has the name in before, X goes to the end.
    if (at >= 0)
        linklist_insertindex(x->columns, c, at);
    else
        linklist_append(x->columns, c);
    // A second column of a name takes the name over; both stay in the order.
    hashtab_store(x->columnsbyname, name, (t_object*)c);
    hashtab_store(x->columnsbyid, id_key(c->id), (t_object*)c);
    const t_jdataview_syms& k = jdataview_syms();
    // Set directly and not through jcolumn_setvisible, which would announce a visibility change
    // for a column the displays have not heard of yet.
    if (hidden)
        c->hidden = 1;
    // By now the column is in the list and in both tables, so displays can look it up while they
    // react. The count is raised only afterwards and does not yet include it.
    jdataview_notifycomponents(x, hidden ? k.columnadded_hidden : k.columnadded, c);
    x->numcolumns++;
    return c;
}

// The flag setters announce a change of truth only.
void set_flag(t_jcolumn* c, char* field, long on, t_symbol* name)
{
    // Any nonzero value becomes 1 before the comparison, so setting 5 on a flag that is already 1
    // counts as no change and sends nothing. The field must be one of this column's own.
    char value = on ? 1 : 0;
    if (*field == value)
        return;
    *field = value;
    tell(c, name);
}

// Stores the number as given and announces it only when it differs. Width, minimum and maximum are
// not checked against each other here.
void set_width(t_jcolumn* c, t_atom_long* field, long value, t_symbol* name)
{
    if (*field == value)
        return;
    *field = value;
    tell(c, name);
}

}  // namespace

extern "C" void jcolumn_initclass(void)
{
    // Keeps the class from being made twice, so it may be called both at startup and from
    // jcolumn_new.
    if (s_column_class)
        return;
    s_column_class =
        class_new("jcolumn", (method)jcolumn_new, nullptr, (long)sizeof(t_jcolumn), nullptr, 0);
    class_register(jdataview_syms().nobox, s_column_class);
}

extern "C" t_jcolumn* jcolumn_new(void)
{
    // Makes the class on first use. If that fails, or the allocation does, the result is null,
    // which add_column passes on to its caller.
    if (!s_column_class)
        jcolumn_initclass();
    auto* c = s_column_class ? (t_jcolumn*)object_alloc(s_column_class) : nullptr;
    if (!c)
        return nullptr;
    // Name and label begin as the empty symbol, so both can be used before anyone sets them. The
    // starting width equals the minimum.
    c->name = jdataview_syms().empty;
    c->id = s_nextid.fetch_add(1);
    c->width = 50;
    c->maxwidth = 100;
    c->minwidth = 50;
    c->label = jdataview_syms().empty;
    c->sortable = 1;
    c->sortdirection = 1;
    c->draggable = 1;
    return c;
}

// Needs a view that is not null, and sends no notification to the displays.
extern "C" void jdataview_freecolumns(t_jdataview* x)
{
    if (x->columnsbyname)
        object_free(x->columnsbyname);
    if (x->columnsbyid)
        object_free(x->columnsbyid);
    if (x->columns)
        object_free(x->columns);
    // With the pointers cleared, a second call does nothing and later lookups by name or id find
    // no column. The three column references go too, as they must not point at a freed column.
    x->columnsbyname = nullptr;
    x->columnsbyid = nullptr;
    x->columns = nullptr;
    x->numcolumns = 0;
    x->searchcolumn = nullptr;
    x->returnkeycolumn = nullptr;
    x->pendingsortcolumn = nullptr;
}

// ---- adding, finding, deleting ----

extern "C" KIV_API t_jcolumn* jdataview_addcolumn(t_jdataview* x, t_symbol* name, t_symbol* before)
{
    return add_column(x, name, before, false);
}

extern "C" KIV_API t_jcolumn* jdataview_addcolumn_hidden(t_jdataview* x, t_symbol* name,
                                                         t_symbol* before)
{
    return add_column(x, name, before, true);
}

extern "C" KIV_API void jdataview_deletecolumn(t_jdataview* x, t_jcolumn* column)
{
    // A column that is not in this view's list, such as one already deleted from it, is left
    // alone.
    if (!owns_column(x, column))
        return;
    // The displays hear of it first, while the column is still in the list and both tables, so
    // they can still find it by id or name.
    jdataview_notifycomponents(x, jdataview_syms().columndeleted, column);
    // Chucking takes the column out of the list without freeing it. It is read several more times
    // below and freed only at the end.
    linklist_chuckobject(x->columns, column);
    // The name may have been taken over by a later column of that name.
    if (jdataview_getnamedcolumn(x, column->name) == column)
        hashtab_chuckkey(x->columnsbyname, column->name);
    hashtab_chuckkey(x->columnsbyid, id_key(column->id));
    x->numcolumns--;
    // The view's references to it would outlive it.
    if (x->searchcolumn == column)
        x->searchcolumn = nullptr;
    if (x->returnkeycolumn == column)
        x->returnkeycolumn = nullptr;
    if (x->pendingsortcolumn == column)
        x->pendingsortcolumn = nullptr;
    object_free(column);
}

extern "C" void jdataview_colname_delete(t_jdataview* x, t_symbol* name)
{
    if (!x)
        return;
    // When several columns share a name, this finds the one that holds the name now, which is the
    // one added last.
    t_jcolumn* c = jdataview_getnamedcolumn(x, name);
    if (!c) {
        error("jdataview: no column %s to delete", name ? name->name : "");
        return;
    }
    jdataview_deletecolumn(x, c);
}

extern "C" KIV_API t_jcolumn* jdataview_getnamedcolumn(t_jdataview* x, t_symbol* name)
{
    t_object* found = nullptr;
    // hashtab_lookup returns a nonzero error when the key is absent. The test for the table covers
    // a view whose columns have already been freed.
    if (!x || !name || !x->columnsbyname || hashtab_lookup(x->columnsbyname, name, &found))
        return nullptr;
    return (t_jcolumn*)found;
}

extern "C" t_jcolumn* jdataview_id2column(t_jdataview* x, long id)
{
    t_object* found = nullptr;
    // Ids start at 1, so the -1 that jdataview_colname2id gives for an unknown name can be passed
    // in here and finds nothing.
    if (!x || id <= 0 || !x->columnsbyid || hashtab_lookup(x->columnsbyid, id_key(id), &found))
        return nullptr;
    return (t_jcolumn*)found;
}

extern "C" t_symbol* jdataview_id2colname(t_jdataview* x, long id)
{
    t_jcolumn* c = jdataview_id2column(x, id);
    return c ? c->name : nullptr;
}

extern "C" long jdataview_colname2id(t_jdataview* x, t_symbol* name)
{
    t_jcolumn* c = jdataview_getnamedcolumn(x, name);
    return c ? c->id : -1;
}

extern "C" long jdataview_column2id(t_jdataview*, t_jcolumn* column)
{
    return column ? column->id : -1;
}

// The position in the view's own list. It can differ from the index jdataview_getnthcolumn takes,
// which follows a display's header when there is one.
extern "C" long jdataview_colname2index(t_jdataview* x, t_symbol* name)
{
    t_jcolumn* c = jdataview_getnamedcolumn(x, name);
    return c ? (long)linklist_objptr2index(x->columns, c) : -1;
}

// The count kept by adding and deleting; hidden columns are included.
extern "C" KIV_API long jdataview_getnumcolumns(t_jdataview* x) { return x ? x->numcolumns : 0; }

extern "C" KIV_API t_jcolumn* jdataview_getnthcolumn(t_jdataview* x, long index)
{
    if (!x || !x->columns || index < 0)
        return nullptr;
    DataViewHeaderColumn shown;
    // A display's header order comes first. The view's own list answers when there is no display,
    // when its header has no such index, or when the id there is not one of this view's columns.
    if (DataViewDisplay* d = jdataview_componentforview(x, nullptr))
        if (d->getHeaderColumn(index, shown))
            if (t_jcolumn* c = jdataview_id2column(x, shown.id))
                return c;
    return (t_jcolumn*)linklist_getindex(x->columns, index);
}

extern "C" t_jcolumn* jdataview_addcolumnfromdictionary(t_jdataview*, t_dictionary*)
{
    return nullptr;
}

extern "C" void jdataview_colname_setvisible(t_jdataview*, t_symbol*, long) {}

extern "C" long jdataview_colname_getvisible(t_jdataview*, t_symbol*) { return 1; }

// ---- widths ----

extern "C" KIV_API void jdataview_savecolumnwidths(t_jdataview* x, t_dictionary** widths)
{
    if (!x || !widths)
        return;
    // The caller receives a new dictionary to free, and any earlier pointer in widths is
    // overwritten. Without a display the dictionary is still handed over, but empty.
    t_dictionary* d = dictionary_new();
    *widths = d;
    DataViewDisplay* shown = jdataview_componentforview(x, nullptr);
    if (!d || !shown)
        return;
    DataViewHeaderColumn h;
    // Runs until the header has no column at the index. A visible column of width 120 is saved as
    // 120 and a hidden one as 0, which jdataview_restorecolumnwidths reads as hidden.
    for (long i = 0; shown->getHeaderColumn(i, h); i++)
        if (t_jcolumn* c = jdataview_id2column(x, h.id))
            dictionary_appendlong(d, c->name, h.visible ? h.width : 0);
}

extern "C" KIV_API void jdataview_restorecolumnwidths(t_jdataview* x, t_dictionary* widths)
{
    if (!x || !widths)
        return;
    long count = 0;
    t_symbol** keys = nullptr;
    if (dictionary_getkeys_ordered(widths, &count, &keys) != 0 || !keys)
        return;
    for (long i = 0; i < count; i++) {
        t_jcolumn* c = jdataview_getnamedcolumn(x, keys[i]);
        t_atom_long width = 0;
        // An entry for an unknown column, or one without an integer, is passed over and the
        // remaining entries still take effect.
        if (!c || dictionary_getlong(widths, keys[i], &width) != 0)
            continue;
        // A saved 0 only hides the column. Its width field keeps its old value, so showing it
        // later does not give a column of no width.
        if (width == 0) {
            jcolumn_setvisible(c, 0);
        } else {
            jcolumn_setvisible(c, 1);
            jcolumn_setwidth(c, (long)width);
        }
    }
    // The key array was allocated for this call and is released here; the dictionary stays with
    // the caller.
    dictionary_freekeys(widths, count, keys);
}

// ---- column attributes ----

extern "C" KIV_API long jcolumn_getid(t_jcolumn* c) { return c ? c->id : -1; }

extern "C" KIV_API t_symbol* jcolumn_getname(t_jcolumn* c) { return c ? c->name : nullptr; }

extern "C" void jcolumn_setname(t_jcolumn* c, t_symbol* name)
{
    if (c)
        c->name = name;
}

// Sets only the back pointer that notifications go through. It does not put the column into the
// view's list or tables.
extern "C" void jcolumn_setdataview(t_jcolumn* c, t_jdataview* view)
{
    if (c)
        c->dataview = view;
}

extern "C" KIV_API void jcolumn_setlabel(t_jcolumn* c, t_symbol* label)
{
    // Symbols are unique for their text, so comparing the pointers is enough to see that the label
    // has not changed.
    if (!c || c->label == label)
        return;
    c->label = label;
    tell(c, jdataview_syms().columnnamechanged);
}

extern "C" t_symbol* jcolumn_getlabel(t_jcolumn* c) { return c ? c->label : nullptr; }

extern "C" KIV_API void jcolumn_setwidth(t_jcolumn* c, long width)
{
    if (c)
        set_width(c, &c->width, width, jdataview_syms().columnwidthchanged);
}

// The width is kept in a wider integer; the getter returns its low 32 bits as a signed number.
extern "C" long jcolumn_getwidth(t_jcolumn* c) { return c ? (long)(int32_t)c->width : 0; }

extern "C" KIV_API void jcolumn_setminwidth(t_jcolumn* c, long width)
{
    // Minimum and maximum share one notification, so a display that hears it should read both
    // again.
    if (c)
        set_width(c, &c->minwidth, width, jdataview_syms().columnminmaxchanged);
}

extern "C" long jcolumn_getminwidth(t_jcolumn* c) { return c ? (long)(int32_t)c->minwidth : 0; }

extern "C" KIV_API void jcolumn_setmaxwidth(t_jcolumn* c, long width)
{
    if (c)
        set_width(c, &c->maxwidth, width, jdataview_syms().columnminmaxchanged);
}

extern "C" long jcolumn_getmaxwidth(t_jcolumn* c) { return c ? (long)(int32_t)c->maxwidth : 0; }

extern "C" KIV_API void jcolumn_setvisible(t_jcolumn* c, long on)
{
    if (!c)
        return;
    // The column stores the opposite of what is passed: on = 1 gives hidden = 0. The value is
    // normalised first, so a repeated call sends nothing.
    char hidden = on ? 0 : 1;
    if (c->hidden == hidden)
        return;
    c->hidden = hidden;
    tell(c, jdataview_syms().visibilitychanged);
}

extern "C" KIV_API long jcolumn_getvisible(t_jcolumn* c) { return c && !c->hidden ? 1 : 0; }

extern "C" KIV_API void jcolumn_sethideable(t_jcolumn* c, long on)
{
    if (c)
        set_flag(c, &c->hideable, on, jdataview_syms().hideablechanged);
}

extern "C" long jcolumn_gethideable(t_jcolumn* c) { return c ? c->hideable : 0; }

extern "C" KIV_API void jcolumn_setsortable(t_jcolumn* c, long on)
{
    if (c)
        set_flag(c, &c->sortable, on, jdataview_syms().sortablechanged);
}

extern "C" long jcolumn_getsortable(t_jcolumn* c) { return c ? c->sortable : 0; }

extern "C" KIV_API void jcolumn_setdraggable(t_jcolumn* c, long on)
{
    if (c)
        set_flag(c, &c->draggable, on, jdataview_syms().draggablechanged);
}

extern "C" long jcolumn_getdraggable(t_jcolumn* c) { return c ? c->draggable : 0; }

// Changed silently, unlike the sortable and draggable flags.
extern "C" KIV_API void jcolumn_setnumeric(t_jcolumn* c, long on)
{
    if (c)
        c->numeric = on ? 1 : 0;
}

extern "C" long jcolumn_getnumeric(t_jcolumn* c) { return c ? c->numeric : 0; }

extern "C" void jcolumn_setcasesensitive(t_jcolumn* c, long on)
{
    if (c)
        c->casesensitive = on ? 1 : 0;
}

extern "C" long jcolumn_getcasesensitive(t_jcolumn* c) { return c ? c->casesensitive : 0; }

// Kept as a whole number and not reduced to 0 or 1, so the caller's exact value comes back from
// the getter.
extern "C" KIV_API void jcolumn_setinitiallysorted(t_jcolumn* c, long sorted)
{
    if (c)
        c->initiallysorted = sorted;
}

extern "C" long jcolumn_getinitiallysorted(t_jcolumn* c)
{
    return c ? (long)(int32_t)c->initiallysorted : 0;
}

extern "C" KIV_API void jcolumn_setcustomsort(t_jcolumn* c, t_symbol* msg)
{
    if (c)
        c->customsort = msg;
}

extern "C" t_symbol* jcolumn_getcustomsort(t_jcolumn* c) { return c ? c->customsort : nullptr; }

extern "C" KIV_API void jcolumn_setoverridesort(t_jcolumn* c, char on)
{
    if (c)
        c->overridesort = on;
}

extern "C" char jcolumn_getoverridesort(t_jcolumn* c) { return c ? c->overridesort : 0; }

// Names the client method that jdataview_clientpaintcell looks up. With null, that function paints
// nothing.
extern "C" KIV_API void jcolumn_setcustompaint(t_jcolumn* c, t_symbol* msg)
{
    if (c)
        c->custompaint = msg;
}

extern "C" t_symbol* jcolumn_getcustompaint(t_jcolumn* c) { return c ? c->custompaint : nullptr; }

// All three are replaced together, so a null switches that step off: jdataview_setcellvalue,
// jdataview_begincellchange and jdataview_endcellchange each skip the client when theirs is unset.
extern "C" KIV_API void jcolumn_setvaluemsg(t_jcolumn* c, t_symbol* value, t_symbol* beginchange,
                                            t_symbol* endchange)
{
    if (!c)
        return;
    c->valuemsg = value;
    c->beginchangemsg = beginchange;
    c->endchangemsg = endchange;
}

extern "C" t_symbol* jcolumn_getvaluemsg(t_jcolumn* c) { return c ? c->valuemsg : nullptr; }

extern "C" t_symbol* jcolumn_getbeginchangemsg(t_jcolumn* c)
{
    return c ? c->beginchangemsg : nullptr;
}

extern "C" t_symbol* jcolumn_getendchangemsg(t_jcolumn* c) { return c ? c->endchangemsg : nullptr; }

// One call sets the component kind, the value message and the numeric flag, and a null message
// resets all three. It replaces a value message set earlier by jcolumn_setvaluemsg but leaves the
// begin and end messages in place.
extern "C" KIV_API void jcolumn_setcheckbox(t_jcolumn* c, t_symbol* msg)
{
    if (!c)
        return;
    c->component = msg ? 1 : 0;
    c->valuemsg = msg;
    c->numeric = msg ? 1 : 0;
}

extern "C" long jcolumn_getcomponent(t_jcolumn* c) { return c ? (long)(int32_t)c->component : 0; }

// While this is set, jdataview_getcellcomponent asks the client for each row and ignores the
// column's fixed component.
extern "C" KIV_API void jcolumn_setrowcomponentmsg(t_jcolumn* c, t_symbol* msg)
{
    if (c)
        c->rowcomponentmsg = msg;
}

extern "C" t_symbol* jcolumn_getrowcomponentmsg(t_jcolumn* c)
{
    return c ? c->rowcomponentmsg : nullptr;
}

// The first message fetches the menu and the second reports the choice. They are tested
// separately, so a menu without a result message is shown but its choice goes unreported.
extern "C" void jcolumn_setcustommenu(t_jcolumn* c, t_symbol* menumsg, t_symbol* resultmsg)
{
    if (!c)
        return;
    c->custommenu_setmsg = menumsg;
    c->custommenu_resultmsg = resultmsg;
}

extern "C" t_symbol* jcolumn_getcustommenu_setmsg(t_jcolumn* c)
{
    return c ? c->custommenu_setmsg : nullptr;
}

extern "C" t_symbol* jcolumn_getcustommenu_resultmsg(t_jcolumn* c)
{
    return c ? c->custommenu_resultmsg : nullptr;
}

extern "C" KIV_API void jcolumn_setcellcluemsg(t_jcolumn* c, t_symbol* msg)
{
    if (c)
        c->cellcluemsg = msg;
}

extern "C" t_symbol* jcolumn_getcellcluemsg(t_jcolumn* c) { return c ? c->cellcluemsg : nullptr; }

extern "C" void jcolumn_setcelltextcolormsg(t_jcolumn* c, t_symbol* msg)
{
    if (c)
        c->celltextcolormsg = msg;
}

extern "C" t_symbol* jcolumn_getcelltextcolormsg(t_jcolumn* c)
{
    return c ? c->celltextcolormsg : nullptr;
}

extern "C" KIV_API void jcolumn_setcelltextstylemsg(t_jcolumn* c, t_symbol* msg)
{
    if (c)
        c->celltextstylemsg = msg;
}

extern "C" t_symbol* jcolumn_getcelltextstylemsg(t_jcolumn* c)
{
    return c ? c->celltextstylemsg : nullptr;
}

// Multiplied by the level the client gives for a row; 0 switches indenting off.
extern "C" KIV_API void jcolumn_setindentspacing(t_jcolumn* c, double spacing)
{
    if (c)
        c->indentspacing = spacing;
}

extern "C" double jcolumn_getindentspacing(t_jcolumn* c) { return c ? c->indentspacing : 0; }

// Kept for the caller and handed back as it is; nothing here reads through it or frees it.
extern "C" KIV_API void jcolumn_setreference(t_jcolumn* c, void* reference)
{
    if (c)
        c->reference = reference;
}

extern "C" KIV_API void* jcolumn_getreference(t_jcolumn* c) { return c ? c->reference : nullptr; }

// Only records the name. The position was settled when the column was added, so setting this later
// does not move it.
extern "C" void jcolumn_setinsertbefore(t_jcolumn* c, t_symbol* name)
{
    if (c)
        c->insertbefore = name;
}

extern "C" t_symbol* jcolumn_getinsertbefore(t_jcolumn* c)
{
    return c ? c->insertbefore : nullptr;
}

extern "C" long jcolumn_getautosize(t_jcolumn* c) { return c ? c->autosize : 0; }

// Sends the given message to the displays as a notification about this column, without changing
// any field. It can announce changes that the silent setters do not.
extern "C" KIV_API void jcolumn_update(t_jcolumn* c, t_symbol* msg)
{
    if (c && msg)
        tell(c, msg);
}
