// jdatatest.cpp: the box class "jdatatest", a small table of five columns in
// two sections that a patch can show and poke: custom painting, a check box
// column, per-row cell components, value messages, per-cell colours and
// editability, and messages that change columns and scrolling. Its set-up
// also registers "fcb".

#include <cstdio>
#include <cstring>

#include "dataview/jdataview_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchline.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/symbols.h"

// Builds a box whose table content is computed on request rather than stored: a row is just a
// small integer carried in a pointer, and text, value, colour and editability are worked out from
// it and the column name. jdatatest_new sets up the data view, its columns and its rows, then
// makes the box the view's client, so questions come back to the box as messages registered in
// jdatatest_initclass. The check states, the two values of column "five" and the editable toggle
// are file statics, so every box shares them and a change in one box shows in the answers of
// another. jdatatest_initclass must have succeeded before a box can be made.
extern "C" void fcb_initclass(void);

namespace {

// The box structure comes first so that a t_jdatatest pointer can be cast to t_object* and handed
// to the box functions.
struct t_jdatatest {
    t_jbox box;
    void* outlet;  // nothing is ever sent through it
    // Owned by the box: made in jdatatest_new and freed in jdatatest_free, after the box part has
    // gone.
    t_jdataview* dataview;
    int32_t rows;  // the last row reference made
};

// Stays null until the class is registered; jdatatest_new makes nothing while it is null, and
// jdatatest_initclass uses it to run only once.
t_class* s_class = nullptr;

// The check box states of column "four", by row reference; rows from 50 up
// have no entry.
constexpr long kChecks = 50;
// Indexed by row reference with no bounds check of its own, so test has_check before each access.
unsigned char s_checks[kChecks];
// The values of column "five" for rows 1 and 3: written by jdatatest_value5, read back by
// jdatatest_getcellvalue.
int32_t s_rowone = 1, s_rowthree = 0;
int32_t s_editable = 0;
// Borrowed: only the pointer from the last sortdata message is kept, and jdatatest_sort3 reads
// through it.
t_jdv_sortrec* s_sortrec = nullptr;

// Symbols are interned, so the same name gives the same pointer and columns can be compared with
// == instead of by their characters.
struct Names {
    t_symbol* one = gensym("one");
    t_symbol* two = gensym("two");
    t_symbol* three = gensym("three");
    t_symbol* four = gensym("four");
    t_symbol* five = gensym("five");
    t_symbol* paint3 = gensym("paint3");
    t_symbol* sort3 = gensym("sort3");
    t_symbol* check4 = gensym("check4");
    t_symbol* rowcomp5 = gensym("rowcomp5");
    t_symbol* value5 = gensym("value5");
};

// The table is built at the first call, so gensym does not run during static initialisation,
// before the symbol table can be relied on.
const Names& names()
{
    static const Names n;
    return n;
}

// A row reference is a number cast to a pointer, not an address: it must never be dereferenced,
// and a null reference is simply row 0.
long row_number(void* row) { return (long)(t_ptr_int)row; }

// Only the first three columns have a code; "four", "five" and columns added by message give 0.
long column_code(t_symbol* c)
{
    const Names& n = names();
    return c == n.one ? 1 : c == n.two ? 2 : c == n.three ? 3 : 0;
}

// Keeps references 1 to 4 and turns everything else into 0, so row 4 gives 4 while row 5 or -1
// gives 0.
long row_code(void* row)
{
    const long r = row_number(row);
    return r >= 1 && r <= 4 ? r : 0;
}

bool has_check(void* row) { return row_number(row) >= 0 && row_number(row) < kChecks; }

// Null for a null name or an unknown column. The column messages below rely on this to do nothing
// when given a name that is not in the table.
t_jcolumn* named(t_jdatatest* x, t_symbol* name)
{
    return name ? jdataview_getnamedcolumn(x->dataview, name) : nullptr;
}

// ---- the client's answers ----

void jdatatest_getcelltext(t_jdatatest*, t_symbol* colname, void* row, char* text, long size)
{
    // A size of zero or less must stop here: cast to size_t, a negative one would become a huge
    // buffer length for snprintf.
    if (!text || size <= 0)
        return;
    // Column "two" shows twice the row code, so row 3 reads "6". Other columns show column code
    // and row code: "three" in row 4 reads "3--4", and "five" in row 2 reads "0--2".
    if (colname == names().two)
        snprintf(text, (size_t)size, "%ld", row_code(row) * 2);
    else
        snprintf(text, (size_t)size, "%ld--%ld", column_code(colname), row_code(row));
}

void jdatatest_getcellvalue(t_jdatatest*, t_symbol* colname, void* row, long* count,
                            t_atom* values)
{
    const Names& n = names();
    // One atom, and only into room for one.
    if (!count || !values || *count < 1)
        return;
    // Uses the raw row number, not row_code as the text does: row 5 has the value 10 although its
    // text is "0".
    if (colname == n.two) {
        atom_setlong(values, row_number(row) * 2);
    } else if (colname == n.four) {
        // A row outside the table of check states reads as unchecked.
        atom_setlong(values, has_check(row) ? s_checks[row_number(row)] : 0);
    } else if (colname == n.five) {
        if (row_number(row) == 1)
            atom_setlong(values, s_rowone);
        else if (row_number(row) == 3)
            atom_setlong(values, s_rowthree);
    } else {
        // Columns without a value leave the count and the atoms as the caller passed them.
        return;
    }
    *count = 1;
}

void jdatatest_getcellcolor(t_jdatatest*, t_symbol* colname, void*, long odd, t_jrgba* color)
{
    if (!color)
        return;
    const Names& n = names();
    // The colour of any column not named below, among them "four" and "five".
    int rgb[3] = {239, 211, 225};
    if (colname == n.one)
        rgb[0] = 198, rgb[1] = 198, rgb[2] = 198;
    else if (colname == n.two)
        rgb[0] = 215, rgb[1] = 232, rgb[2] = 137;
    else if (colname == n.three)
        rgb[0] = 185, rgb[1] = 206, rgb[2] = 226;
    // Odd rows are drawn a tenth darker: column "one" has 198 / 255 = 0.776 per channel on even
    // rows and about 0.699 on odd ones.
    const double scale = odd ? 0.9 : 1.0;
    color->red = rgb[0] / 255.0 * scale;
    color->green = rgb[1] / 255.0 * scale;
    color->blue = rgb[2] / 255.0 * scale;
    color->alpha = 1;
}

// Every row but 2 is editable. Row 2 alternates with each query, starting with yes: the first call
// answers 1, the second 0, the third 1. Asking therefore changes state, and an extra call anywhere
// shifts the answers that follow, in all boxes.
long jdatatest_getcelleditable(t_jdatatest*, t_symbol*, void* row)
{
    if (row_number(row) != 2)
        return 1;
    const long answer = s_editable ? 0 : 1;
    s_editable = !s_editable;
    return answer;
}

void jdatatest_paint3(t_jdatatest*, t_object* view, t_symbol*, void*, long, double width,
                      double height)
{
    // The drawing context belongs to the patcher view being painted; without a view or a context
    // there is nothing to draw on.
    t_jgraphics* g = view ? (t_jgraphics*)patcherview_get_jgraphics(view) : nullptr;
    if (!g)
        return;
    jgraphics_set_source_rgba(g, 0.9, 0.9, 0.9, 1);
    // A grey panel inset by 5 on each side; a 100 by 40 cell gets one of 90 by 30. The cross drawn
    // afterwards reaches to 1 from the edges, so it lies over the panel.
    jgraphics_rectangle(g, 5, 5, width - 10, height - 10);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_set_line_width(g, 1);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_SQUARE);
    // Both diagonals are collected in one path and stroked together by the single call at the end.
    jgraphics_move_to(g, 1, 1);
    jgraphics_line_to(g, width - 1, height - 1);
    jgraphics_move_to(g, width - 1, 1);
    jgraphics_line_to(g, 1, height - 1);
    jgraphics_stroke(g);
}

void jdatatest_sortdata(t_jdatatest*, t_symbol*, t_jdv_sortrec* record) { s_sortrec = record; }

// Compares row numbers, not cell text. For rows 1 and 2 the result is 1 going forwards and 0 when
// the record's forwards field is 0; with no record yet, the order is forwards.
long jdatatest_sort3(void* a, void* b)
{
    const bool backwards = s_sortrec && s_sortrec->forwards == 0;
    return backwards != (row_number(a) < row_number(b));
}

void jdatatest_check4(t_jdatatest*, t_symbol*, void* row, long count, t_atom* values)
{
    if (count < 1 || !values || !has_check(row))
        return;
    // Only the low byte of the first atom is kept, to fit the table's element type.
    s_checks[row_number(row)] = (unsigned char)(atom_getlong(values) & 0xff);
}

// The row code doubles as the component kind, so rows 1 to 4 each ask for a different kind and any
// other row asks for kind 0.
void jdatatest_rowcomp5(t_jdatatest*, t_symbol*, void* row, long* kind, long* options)
{
    if (kind)
        *kind = row_code(row);
    if (options)
        *options = 0;
}

// Receives edits of column "five". Only rows 1 and 3 have somewhere to keep the value; other rows
// just post their number in hexadecimal. An empty message counts as 0.
void jdatatest_value5(t_jdatatest*, t_symbol*, void* row, long count, t_atom* values)
{
    const t_atom_long first = count > 0 && values ? atom_getlong(values) : 0;
    if (row_number(row) == 3) {
        post("row three value5");
        s_rowthree = (int32_t)first;
    } else if (row_number(row) == 1) {
        post("row one value5");
        s_rowone = (int32_t)first;
    } else {
        post("some other value row %lx", (unsigned long)row_number(row));
    }
}

// ---- the box ----

void jdatatest_newpatcherview(t_jdatatest* x, t_object* view)
{
    jdataview_patchervis(x->dataview, view, (t_object*)x);
}

void jdatatest_freepatcherview(t_jdatatest* x, t_object* view)
{
    jdataview_patcherinvis(x->dataview, view);
}

void jdatatest_getdrawparams(t_jdatatest*, t_object*, t_jboxdrawparams* params)
{
    if (!params)
        return;
    params->inletheight = params->outletheight = 3;
    params->inletoffset = params->outletoffset = 0;
    params->cornersize = 0;
    params->borderwidth = 0;
    // Zero alpha makes the box's own border and background transparent, leaving only what the data
    // view draws.
    params->bordercolor.alpha = 0;
    params->fillcolor.alpha = 0;
}

// ---- messages ----

void jdatatest_addcolumn(t_jdatatest* x, t_symbol*, long argc, t_atom* argv)
{
    char defaultname[64];
    // Numbered from the current column count: with the five initial columns it gives "col 6". The
    // label uses this default too, so a message with only the name "foo" makes a column "foo"
    // labelled "col 6".
    snprintf(defaultname, sizeof defaultname, "col %ld",
             jdataview_getnumcolumns(x->dataview) + 1);
    t_symbol* name = argc > 0 && atom_gettype(argv) == A_SYM ? atom_getsym(argv)
                                                              : gensym(defaultname);
    t_symbol* label = argc > 1 && atom_gettype(argv + 1) == A_SYM ? atom_getsym(argv + 1)
                                                                   : gensym(defaultname);
    const long width = argc > 2 ? (long)atom_getlong(argv + 2) : 100;
    const long minimum = argc > 3 ? (long)atom_getlong(argv + 3) : 50;
    const long maximum = argc > 4 ? (long)atom_getlong(argv + 4) : 200;
    t_symbol* before = argc > 5 && atom_gettype(argv + 5) == A_SYM ? atom_getsym(argv + 5)
                                                                    : nullptr;
    // Added hidden and shown only by the last call below, so the column does not appear before its
    // label and widths are set.
    t_jcolumn* c = jdataview_addcolumn_hidden(x->dataview, name, before);
    if (!c)
        return;
    jcolumn_setlabel(c, label);
    jcolumn_setwidth(c, width);
    jcolumn_setminwidth(c, minimum);
    jcolumn_setmaxwidth(c, maximum);
    jcolumn_setvisible(c, 1);
}

void jdatatest_addrow(t_jdatatest* x)
{
    x->rows++;
    jdataview_addrow(x->dataview, (void*)(t_ptr_int)x->rows);
}

void jdatatest_bang(t_jdatatest*) { post("test"); }

// The argument is ignored: it is always column "three" that gets the new label, and nothing
// happens once that column has been deleted.
void jdatatest_colname(t_jdatatest* x, t_symbol*)
{
    if (t_jcolumn* c = named(x, names().three)) {
        jcolumn_setlabel(c, gensym("oof!"));
        jcolumn_update(c, names().three);
    }
}

void jdatatest_deletecolumn(t_jdatatest* x, t_symbol* name)
{
    if (t_jcolumn* c = named(x, name))
        jdataview_deletecolumn(x->dataview, c);
}

void jdatatest_setcolumnvisible(t_jdatatest* x, t_symbol* name, long on)
{
    if (t_jcolumn* c = named(x, name))
        jcolumn_setvisible(c, on);
}

void jdatatest_setcolumndraggable(t_jdatatest* x, t_symbol* name, long on)
{
    if (t_jcolumn* c = named(x, name))
        jcolumn_setdraggable(c, on);
}

void jdatatest_setcolumnsortable(t_jdatatest* x, t_symbol* name, long on)
{
    if (t_jcolumn* c = named(x, name))
        jcolumn_setsortable(c, on);
}

void jdatatest_setcolumnhideable(t_jdatatest* x, t_symbol* name, long on)
{
    if (t_jcolumn* c = named(x, name))
        jcolumn_sethideable(c, on);
}

void jdatatest_setcolumnwidth(t_jdatatest* x, t_symbol* name, long width)
{
    if (t_jcolumn* c = named(x, name))
        jcolumn_setwidth(c, width);
}

void jdatatest_setcolumnresizable(t_jdatatest*, t_symbol*, long) {}

// The number from the message becomes the row reference directly, without a check that such a row
// exists.
void jdatatest_editcell(t_jdatatest* x, t_symbol* name, long row)
{
    jdataview_editcell(x->dataview, name, (void*)(t_ptr_int)row);
}

// Each direction is posted only if its query returns 0, since otherwise v would hold no fresh
// values; that test is also what allows the array to be reused.
void jdatatest_scrollstuff(t_jdatatest* x)
{
    double v[4];
    if (jdataview_gethorizscrollvalues(x->dataview, v, v + 1, v + 2, v + 3) == 0)
        post("horiz %.2f %.2f %.2f %.2f", v[0], v[1], v[2], v[3]);
    if (jdataview_getvertscrollvalues(x->dataview, v, v + 1, v + 2, v + 3) == 0)
        post("vert %.2f %.2f %.2f %.2f", v[0], v[1], v[2], v[3]);
}

void jdatatest_setscroll(t_jdatatest* x, double horizontal, double vertical)
{
    double minimum, maximum, start, size;
    // The current values are read first because the setter wants a size as well as a start:
    // passing the same size back moves the view without changing its extent. A direction whose
    // query fails is left alone.
    if (jdataview_gethorizscrollvalues(x->dataview, &minimum, &maximum, &start, &size) == 0)
        jdataview_sethorizscrollvalues(x->dataview, horizontal, size);
    if (jdataview_getvertscrollvalues(x->dataview, &minimum, &maximum, &start, &size) == 0)
        jdataview_setvertscrollvalues(x->dataview, vertical, size);
}

long jdatatest_key(t_jdatatest*, t_object*, long, long, long)
{
    post("key!");
    return 0;
}

void jdatatest_boxmouseenter(t_jdatatest*, t_object* box)
{
    post("boxmouseenter %lx", (unsigned long)(t_ptr_uint)box);
}

void jdatatest_boxmousemove(t_jdatatest*, t_object* box)
{
    post("boxmousemove %lx", (unsigned long)(t_ptr_uint)box);
}

void jdatatest_boxmouseleave(t_jdatatest*, t_object* box)
{
    post("boxmouseleave %lx", (unsigned long)(t_ptr_uint)box);
}

// ---- life ----

t_object* patcher_of(t_jdatatest* x)
{
    t_object* patcher = nullptr;
    object_obex_lookup(x, gensym("#P"), &patcher);
    return patcher;
}

// Also runs on a half-built box when jdatatest_new gives up, which is why the patcher and the data
// view are both tested before use.
void jdatatest_free(t_jdatatest* x)
{
    // Undoes the registration made in jdatatest_new, so the patcher does not keep a listener that
    // is about to disappear.
    if (t_object* patcher = x->box.patcher ? patcher_of(x) : nullptr)
        jpatcher_removeboxlistener(patcher, (t_object*)x);
    // The box first: its views let go of their components, each of which
    // still tells the data view it goes.
    jbox_free(&x->box);
    if (x->dataview)
        object_free(x->dataview);
    x->dataview = nullptr;
}

// Makes a section with two consecutive row references: first = 3 gives rows 3 and 4.
void add_rows(t_jdataview* view, const char* name, long first)
{
    t_jsection* s = jdataview_newsection(view, name, nullptr, nullptr, 1, 1);
    jdataview_addrowtosection(view, s, (void*)(t_ptr_int)first);
    jdataview_addrowtosection(view, s, (void*)(t_ptr_int)(first + 1));
}

void* jdatatest_new(t_symbol*, long argc, t_atom* argv)
{
    auto* x = s_class ? (t_jdatatest*)object_alloc(s_class) : nullptr;
    if (!x)
        return nullptr;
    const Names& n = names();
    x->dataview = jdataview_new();
    // From here on, failures go through object_free, so that jdatatest_free releases whatever has
    // been made so far.
    if (!x->dataview) {
        object_free(x);
        return nullptr;
    }
    t_jdataview* v = x->dataview;
    jdataview_setcolumnheaderheight(v, 40);

    jcolumn_setlabel(jdataview_addcolumn(v, n.one, nullptr), n.one);
    t_jcolumn* c = jdataview_addcolumn(v, n.two, nullptr);
    jcolumn_setlabel(c, n.two);
    jcolumn_setnumeric(c, 1);
    jcolumn_setinitiallysorted(c, 1);
    c = jdataview_addcolumn(v, n.three, nullptr);
    jcolumn_setlabel(c, n.three);
    // Columns name their handlers by symbol. Each symbol given here and below must match a method
    // name registered in jdatatest_initclass, or the message finds no handler in the box.
    jcolumn_setcustompaint(c, n.paint3);
    jcolumn_setsortable(c, 0);
    jcolumn_sethideable(c, 1);
    c = jdataview_addcolumn(v, n.four, nullptr);
    jcolumn_setlabel(c, gensym("checked?"));
    jcolumn_setcheckbox(c, n.check4);
    c = jdataview_addcolumn(v, n.five, nullptr);
    jcolumn_setlabel(c, n.five);
    jcolumn_setrowcomponentmsg(c, n.rowcomp5);
    jcolumn_setvaluemsg(c, n.value5, nullptr, nullptr);
    jcolumn_setdraggable(c, 0);

    jdataview_setoverridefocus(v, 1);
    add_rows(v, "section one", 1);
    add_rows(v, "section two", 3);
    x->rows = 3;

    // On failure the data view, with its columns and rows, already exists; object_free disposes of
    // it through jdatatest_free.
    if (jbox_new(&x->box, 327, argc, argv) != 0) {
        object_free(x);
        return nullptr;
    }
    // The client only once it is a box: the view registers a client that
    // is not registered yet, and a box registers in the box name space.
    jdataview_setclient(v, (t_object*)x);
    x->outlet = outlet_new(x, nullptr);
    x->box.firstin = (t_object*)x;
    // A box with no patcher is simply not registered as a listener; jdatatest_free makes the
    // matching removal.
    if (t_object* patcher = patcher_of(x))
        jpatcher_addboxlistener(patcher, (t_object*)x);
    // Comes last, once the client, outlet and listener are in place, so the box is complete when
    // it is declared ready.
    jbox_ready(&x->box);
    return x;
}

}  // namespace

extern "C" void jdatatest_initclass(void)
{
    if (s_class)
        return;
    // Odd rows start checked and even ones unchecked: of the first four rows, 1 and 3 are on.
    for (long i = 0; i < kChecks; i++)
        s_checks[i] = (unsigned char)(i % 2);
    t_class* c = class_new("jdatatest", (method)jdatatest_new, (method)jdatatest_free,
                           (long)sizeof(t_jdatatest), nullptr, A_GIMME, 0);
    if (!c)
        return;
    jbox_initclass(c, JBOX_COLOR);
    // A_CANT marks methods called from C with their own signatures; they are not type-checked and
    // cannot be sent as messages from a patch. Those after them with A_GIMME, A_SYM, A_LONG or
    // A_FLOAT are what a patch can send.
    class_addmethod(c, (method)jdatatest_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)jdatatest_freepatcherview, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)jdatatest_getcelltext, "getcelltext", A_CANT, 0);
    class_addmethod(c, (method)jdatatest_getcellvalue, "getcellvalue", A_CANT, 0);
    class_addmethod(c, (method)jdatatest_getcellcolor, "getcellcolor", A_CANT, 0);
    class_addmethod(c, (method)jdatatest_getcelleditable, "getcelleditable", A_CANT, 0);
    class_addmethod(c, (method)jdatatest_paint3, "paint3", A_CANT, 0);
    class_addmethod(c, (method)jdatatest_sortdata, "sortdata", A_CANT, 0);
    class_addmethod(c, (method)jdatatest_sort3, "sort3", A_CANT, 0);
    class_addmethod(c, (method)jdatatest_check4, "check4", A_CANT, 0);
    class_addmethod(c, (method)jdatatest_rowcomp5, "rowcomp5", A_CANT, 0);
    class_addmethod(c, (method)jdatatest_value5, "value5", A_CANT, 0);
    class_addmethod(c, (method)jdatatest_getdrawparams, "getdrawparams", A_CANT, 0);
    class_addmethod(c, (method)jdatatest_addcolumn, "addcolumn", A_GIMME, 0);
    class_addmethod(c, (method)jdatatest_addrow, "addrow", 0);
    class_addmethod(c, (method)jdatatest_bang, "bang", 0);
    class_addmethod(c, (method)jdatatest_colname, "colname", A_DEFSYM, 0);
    class_addmethod(c, (method)jdatatest_deletecolumn, "deletecolumn", A_SYM, 0);
    class_addmethod(c, (method)jdatatest_setcolumnvisible, "setcolumnvisible", A_SYM, A_LONG, 0);
    class_addmethod(c, (method)jdatatest_setcolumndraggable, "setcolumndraggable", A_SYM, A_LONG,
                    0);
    class_addmethod(c, (method)jdatatest_setcolumnsortable, "setcolumnsortable", A_SYM, A_LONG,
                    0);
    class_addmethod(c, (method)jdatatest_setcolumnhideable, "setcolumnhideable", A_SYM, A_LONG,
                    0);
    class_addmethod(c, (method)jdatatest_setcolumnwidth, "setcolumnwidth", A_SYM, A_LONG, 0);
    class_addmethod(c, (method)jdatatest_setcolumnresizable, "setcolumnresizable", A_SYM, A_LONG,
                    0);
    class_addmethod(c, (method)jdatatest_editcell, "editcell", A_SYM, A_LONG, 0);
    class_addmethod(c, (method)jdatatest_scrollstuff, "scrollstuff", 0);
    class_addmethod(c, (method)jdatatest_setscroll, "setscroll", A_FLOAT, A_FLOAT, 0);
    class_addmethod(c, (method)jdatatest_key, "key", A_CANT, 0);
    class_addmethod(c, (method)jdatatest_boxmouseenter, "boxmouseenter", A_CANT, 0);
    class_addmethod(c, (method)jdatatest_boxmousemove, "boxmousemove", A_CANT, 0);
    class_addmethod(c, (method)jdatatest_boxmouseleave, "boxmouseleave", A_CANT, 0);
    // s_class is set only after registration succeeds, so after a failure no box can be made and a
    // later call tries again from the start.
    if (class_register(gensym("box"), c) != 0)
        return;
    s_class = c;
    // Gives the class prototype a default rectangle of 320 by 240 at the origin; without a
    // prototype this step is skipped.
    if (t_dictionary* prototype = dictionary_prototypefromclass(c)) {
        t_atom rect[4];
        atom_setfloat(rect, 0);
        atom_setfloat(rect + 1, 0);
        atom_setfloat(rect + 2, 320);
        atom_setfloat(rect + 3, 240);
        dictionary_appendatoms(prototype, gensym("rect"), 4, rect);
    }
    names();
    fcb_initclass();
}
