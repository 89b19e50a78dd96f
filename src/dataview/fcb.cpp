// fcb.cpp: the box class "fcb", a grid of numbers (10 rows by 10 columns to
// start) shown in a data view, whose cells a patch edits, selects, reads and
// writes. Rows are the references 1, 2, 3 ...; the columns are named
// "c 0", "c 1" ... after their number from 0.

#include <cstdio>
#include <cstring>
#include <vector>

#include "dataview/jdataview_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "kiv/systhread.h"

namespace {

// Keeps a matrix of doubles and a matching matrix of selection flags, and answers a data view's
// questions about text, colour and edits from them. The view names a cell by column symbol and
// 1-based row reference, messages by 0-based row and column; both become one index through
// cell_of. Callbacks and messages take the lock while they touch the arrays, and calls into the
// data view or the outlet are made after it is released. The grid grows through regrid, after
// which the view is told of the new row or column.
struct t_fcb {
    t_jbox box;
    void* outlet;
    t_jdataview* dataview;
    int32_t rows;
    int32_t columns;
    double* values;        // rows × columns, row-major
    char* selected;        // rows × columns
    // The grid: `setcell` and `list` may come from the scheduler while the
    // view reads it on the main thread.
    t_systhread_mutex lock;
};

// Holds the grid for a scope.
struct GridLock {
    explicit GridLock(t_fcb* x) : x(x) { systhread_mutex_lock(x->lock); }
    ~GridLock() { systhread_mutex_unlock(x->lock); }
    t_fcb* x;
};

t_class* s_class = nullptr;

// The column number a name carries after its first character, -1 when it
// carries none.
long column_of(t_symbol* name)
{
    // sscanf skips the blank, so "c 3" gives 3, while a name of one character leaves nothing to
    // read and gives -1. A negative number can come out of here; cell_of turns it down.
    int n = -1;
    if (!name || !name->name[0] || std::sscanf(name->name + 1, "%d", &n) != 1)
        return -1;
    return n;
}

// The cell of a row reference and a column number, -1 outside the grid.
long cell_of(t_fcb* x, long row, long column)
{
    if (row < 0 || row >= x->rows || column < 0 || column >= x->columns)
        return -1;
    // Row 2, column 3 of a grid 10 columns wide is 2 * 10 + 3 = 23.
    return row * x->columns + column;
}

// Reference 1 is row 0, so a null reference becomes row -1 and falls outside the grid, as does a
// name without a number.
long cell_at(t_fcb* x, t_symbol* colname, void* rowref)
{
    return cell_of(x, (long)(t_ptr_int)rowref - 1, column_of(colname));
}

// Must stay readable by column_of, since the symbol is what the view hands back to tell the
// column: 3 becomes "c 3" and is read as 3 again.
t_symbol* column_name(long n)
{
    char name[32];
    snprintf(name, sizeof name, "c %ld", n);
    return gensym(name);
}

// Edits in the column come back as the message "setcellvalue", so that string must match the one
// bound to fcb_setcellvalue in fcb_initclass.
void add_column(t_fcb* x, long n)
{
    t_jcolumn* c = jdataview_addcolumn(x->dataview, column_name(n), nullptr);
    if (!c)
        return;
    jcolumn_setsortable(c, 0);
    jcolumn_sethideable(c, 0);
    jcolumn_setdraggable(c, 0);
    jcolumn_setvaluemsg(c, gensym("setcellvalue"), nullptr, nullptr);
}

// A grid of the new size, the old cells copied by place, the new ones 0
// and not selected; false when there is no memory for it.
bool regrid(t_fcb* x, long rows, long columns)
{
    // Both arrays are allocated before the old ones are touched, so a failure leaves the grid and
    // its size as they were. The caller holds the lock.
    auto* values = (double*)sysmem_newptrclear((long)(rows * columns * (long)sizeof(double)));
    auto* selected = (char*)sysmem_newptrclear(rows * columns);
    if (!values || !selected) {
        if (values)
            sysmem_freeptr(values);
        if (selected)
            sysmem_freeptr(selected);
        return false;
    }
    // Copied cell by cell, since a change of width moves them: going from 10 to 11 columns, row 1,
    // column 0 moves from index 10 to 11. When fcb_new calls, there are no old rows to copy.
    for (long r = 0; r < x->rows && r < rows; r++)
        for (long c = 0; c < x->columns && c < columns; c++) {
            values[r * columns + c] = x->values[r * x->columns + c];
            selected[r * columns + c] = x->selected[r * x->columns + c];
        }
    if (x->values)
        sysmem_freeptr(x->values);
    if (x->selected)
        sysmem_freeptr(x->selected);
    x->values = values;
    x->selected = selected;
    x->rows = (int32_t)rows;
    x->columns = (int32_t)columns;
    return true;
}

void clear_selection(t_fcb* x) { std::memset(x->selected, 0, (size_t)(x->rows * x->columns)); }

// Takes the 0-based row and adds 1 for the reference. Call it with the lock released, because
// repainting may ask for text and colours, which take the lock again.
void redraw_row(t_fcb* x, long row)
{
    jdataview_redrawrow(x->dataview, (void*)(t_ptr_int)(row + 1));
}

// ---- the client's answers ----

void fcb_getcelltext(t_fcb* x, t_symbol* colname, void* row, char* text, long size)
{
    GridLock held(x);
    const long cell = cell_at(x, colname, row);
    // Two decimals, so 32 shows as "32.00". Outside the grid the text is left as the caller had
    // it.
    if (text && size > 0 && cell >= 0)
        snprintf(text, (size_t)size, "%.2f", x->values[cell]);
}

void fcb_setcellvalue(t_fcb* x, t_symbol* colname, void* row, long count, t_atom* values)
{
    GridLock held(x);
    const long cell = cell_at(x, colname, row);
    if (cell >= 0 && count > 0 && values && atom_gettype(values) == A_FLOAT)
        x->values[cell] = atom_getfloat(values);
}

void fcb_getcellvalue(t_fcb*, t_symbol*, void*, long* count, t_atom* values)
{
    if (!count || !values || *count < 1)
        return;
    atom_setlong(values, 0);
    *count = 1;
}

void fcb_getcellcolor(t_fcb* x, t_symbol* colname, void* row, long, t_jrgba* color)
{
    if (!color)
        return;
    GridLock held(x);
    const long cell = cell_at(x, colname, row);
    color->alpha = 1;
    if (cell >= 0 && x->selected[cell]) {
        color->red = color->green = color->blue = 0.67;
        return;
    }
    const bool oddrow = ((long)(t_ptr_int)row) & 1;
    // Rows are banded by their 1-based reference: odd ones white, even ones grey 0.8. Odd columns
    // lose 0.1 of red, so reference 2, column 3 is 0.7, 0.8, 0.8.
    const double grey = oddrow ? 1.0 : 0.8;
    color->red = color->green = color->blue = grey;
    if (column_of(colname) & 1)
        color->red = oddrow ? 0.9 : 0.7;
}

void fcb_selected(t_fcb* x, t_symbol* colname, void* rowref)
{
    const long row = (long)(t_ptr_int)rowref - 1;
    bool sameRow = false;
    {
        GridLock held(x);
        const long cell = cell_at(x, colname, rowref);
        if (cell < 0 || x->selected[cell])
            return;
        // Looked up before the flags are cleared: with row 2, column 3 selected, a click on column
        // 5 of that row finds the old flag and makes sameRow true.
        for (long c = 0; c < x->columns; c++)
            sameRow = sameRow || x->selected[row * x->columns + c];
        clear_selection(x);
        x->selected[cell] = 1;
    }
    // Otherwise the data view repaints the clicked row itself.
    if (sameRow)
        redraw_row(x, row);
}

// ---- the box ----

void fcb_newpatcherview(t_fcb* x, t_object* view)
{
    jdataview_patchervis(x->dataview, view, (t_object*)x);
}

void fcb_freepatcherview(t_fcb* x, t_object* view) { jdataview_patcherinvis(x->dataview, view); }

// ---- messages ----

void fcb_addrow(t_fcb* x)
{
    long rows = 0;
    {
        GridLock held(x);
        if (!regrid(x, x->rows + 1, x->columns))
            return;
        rows = x->rows;
    }
    // The count after growing is the new row's reference: from 10 rows to 11, the new row is
    // reference 11 and row 10 of the grid.
    jdataview_addrow(x->dataview, (void*)(t_ptr_int)rows);
}

void fcb_addcolumn(t_fcb* x)
{
    long n = 0;
    {
        GridLock held(x);
        // Taken before growing, because the old count is the new column's 0-based number: after
        // ten columns comes "c 10".
        n = x->columns;
        if (!regrid(x, x->rows, x->columns + 1))
            return;
    }
    add_column(x, n);
}

void fcb_nothing(t_fcb*, long) {}
void fcb_bang(t_fcb*) {}

bool is_number(const t_atom* a) { return atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT; }

// Three atoms: row, column, value. A cell outside the grid is ignored.
void set_cell(t_fcb* x, t_atom* av)
{
    // Row and column must be integers, counted from 0; 1.0 as a row is ignored. The value may be
    // either kind, and 5 is stored as 5.0. The callers have made sure that there are three atoms.
    if (atom_gettype(av) != A_LONG || atom_gettype(av + 1) != A_LONG || !is_number(av + 2))
        return;
    const long row = (long)atom_getlong(av), column = (long)atom_getlong(av + 1);
    {
        GridLock held(x);
        const long cell = cell_of(x, row, column);
        if (cell < 0)
            return;
        x->values[cell] = atom_getfloat(av + 2);
    }
    redraw_row(x, row);
}

void fcb_setcell(t_fcb* x, t_symbol*, long ac, t_atom* av)
{
    if (ac == 3 && av)
        set_cell(x, av);
}

// Three atoms set a cell as setcell does. Two integers read one: row, column and value go out as a
// list, and the cell becomes the selected one.
void fcb_list(t_fcb* x, t_symbol*, long ac, t_atom* av)
{
    if (ac == 3 && av) {
        set_cell(x, av);
        return;
    }
    if (ac != 2 || !av || atom_gettype(av) != A_LONG || atom_gettype(av + 1) != A_LONG)
        return;
    const long row = (long)atom_getlong(av), column = (long)atom_getlong(av + 1);
    t_atom out[3];
    {
        GridLock held(x);
        const long cell = cell_of(x, row, column);
        if (cell < 0)
            return;
        atom_setlong(out, row);
        atom_setlong(out + 1, column);
        atom_setfloat(out + 2, x->values[cell]);
    }
    // Sent from a copy and without the lock, because what is connected may answer with a message
    // to this same object, which would take the lock again.
    outlet_list(x->outlet, nullptr, 3, out);
    {
        // The patch may have changed the grid meanwhile.
        GridLock held(x);
        // The index is worked out afresh: if a column was added to ten, row 1, column 0 is no
        // longer 10 but 11.
        const long cell = cell_of(x, row, column);
        if (cell < 0)
            return;
        clear_selection(x);
        x->selected[cell] = 1;
    }
    redraw_row(x, row);
}

void fcb_setscroll(t_fcb* x, long vertical, long horizontal)
{
    if (jdataview_setscrollvisible(x->dataview, vertical, horizontal))
        post("scroller call problematic");
    else
        post("scroller call succeeded");
}

// ---- life ----

void fcb_free(t_fcb* x)
{
    // The box first: its views let go of their components while the data
    // view is still there.
    jbox_free(&x->box);
    // Also reached from an fcb_new that gave up half-way, so the parts below are tested before
    // they are freed.
    if (x->dataview)
        object_free(x->dataview);
    x->dataview = nullptr;
    if (x->values)
        sysmem_freeptr(x->values);
    if (x->selected)
        sysmem_freeptr(x->selected);
    x->values = nullptr;
    x->selected = nullptr;
    if (x->lock)
        systhread_mutex_free(x->lock);
    x->lock = nullptr;
}

void* fcb_new(t_symbol*, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    auto* x = s_class && d ? (t_fcb*)object_alloc(s_class) : nullptr;
    if (!x)
        return nullptr;
    // Made ahead of the grid, since filling the grid below takes the lock.
    if (systhread_mutex_new(&x->lock, 0) != 0) {
        object_free(x);
        return nullptr;
    }
    if (jbox_new(&x->box, 71, argc, argv) != 0) {
        object_free(x);
        return nullptr;
    }
    x->box.firstin = (t_object*)x;
    bool made = false;
    {
        GridLock held(x);
        made = regrid(x, 10, 10);
    }
    if (!made) {
        object_free(x);
        return nullptr;
    }
    // Row 3, column 4 starts at 20 + 3 * 4 = 32; row 0 and column 0 hold 20 throughout.
    for (long r = 0; r < x->rows; r++)
        for (long c = 0; c < x->columns; c++)
            x->values[r * x->columns + c] = 20.0 + (double)(r * c);
    attr_dictionary_process(x, d);
    x->dataview = jdataview_new();
    if (!x->dataview) {
        object_free(x);
        return nullptr;
    }
    jdataview_setclient(x->dataview, (t_object*)x);
    jdataview_setcustomselectcolor(x->dataview, 1);
    jdataview_setborderthickness(x->dataview, 1);
    for (long c = 0; c < x->columns; c++)
        add_column(x, c);
    for (long r = 1; r <= x->rows; r++)
        jdataview_addrow(x->dataview, (void*)(t_ptr_int)r);
    x->outlet = outlet_new(x, nullptr);
    jbox_ready(&x->box);
    return x;
}

}  // namespace

extern "C" void fcb_initclass(void)
{
    if (s_class)
        return;
    t_class* c = class_new("fcb", (method)fcb_new, (method)fcb_free, (long)sizeof(t_fcb),
                           nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_COLOR | JBOX_NOEFFECT_100000);
    class_addmethod(c, (method)fcb_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)fcb_freepatcherview, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)fcb_getcelltext, "getcelltext", A_CANT, 0);
    class_addmethod(c, (method)fcb_setcellvalue, "setcellvalue", A_CANT, 0);
    class_addmethod(c, (method)fcb_getcellvalue, "getcellvalue", A_CANT, 0);
    class_addmethod(c, (method)fcb_getcellcolor, "getcellcolor", A_CANT, 0);
    class_addmethod(c, (method)fcb_selected, "selected", A_CANT, 0);
    class_addmethod(c, (method)fcb_addrow, "addrow", 0);
    class_addmethod(c, (method)fcb_addcolumn, "addcolumn", 0);
    class_addmethod(c, (method)fcb_nothing, "deleterow", A_LONG, 0);
    class_addmethod(c, (method)fcb_nothing, "deletecolumn", A_LONG, 0);
    class_addmethod(c, (method)fcb_setcell, "setcell", A_GIMME, 0);
    class_addmethod(c, (method)fcb_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)fcb_bang, "bang", 0);
    class_addmethod(c, (method)fcb_setscroll, "setscroll", A_LONG, A_LONG, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 200. 200.");
    if (class_register(gensym("box"), c) != 0)
        return;
    // Set last: until registration has succeeded, fcb_new makes no object and another call of this
    // function tries again.
    s_class = c;
}
