// console.cpp: the console window ("Kiv"): a locked patcher holding one
// table box, the table's client that keeps the rows, and the singleton that
// owns both, the ring of posted lines and the window's commands.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "app/prefs_internal.h"
#include "dataview/jdataview_internal.h"
#include "graphics/font_panel.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/dispatch.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/string_object.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "loader/loader_internal.h"
#include "object/attr_give.h"
#include "tools/console_internal.h"
#include "tools/tool_panel.h"

namespace {

// Keeps posted lines as rows held in up to three places: the vector that owns them, a short batch
// waiting to be shown, and the table that displays them. kivviewer_addrow makes and batches a row,
// kivviewer_flushrows hands the batch to the table, and deleting, clearing and trimming flush
// first, take the rows out of the table, then free them. A locked index links rows to the objects
// that posted them. jkivwindow_initclass must run first; jkivwindow_getinstance then makes the one
// console on demand, jkivwindow_show opens it and jkivwindow_shutdown stores the column widths and
// frees it. Commands act on the rows selected in the active view.
t_symbol* S(const char* s) { return gensym(s); }

// The class pointers stay null until jkivwindow_initclass has registered the class concerned. The
// constructors test them and return null, so nothing is allocated from a class that failed to
// register.
t_class* s_postrow_class = nullptr;
t_class* s_viewer_class = nullptr;
t_class* s_box_class = nullptr;
t_class* s_console_class = nullptr;

// Set by console_new and cleared by jkivwindow_free. Box callbacks, postrow_free and active_view
// reach the console through it and must cope with null.
t_jkivwindow* s_instance = nullptr;
t_object* s_view = nullptr;  // the console's own view while it is open
// x, y, width and height of the window. jkivwindow_patcherview_invis stores the last place here
// when the window closes, rect_set can change it, and make_patcher reads it for the next patcher.
double s_rect[4] = {730, 100, 575, 480};
// Null until jkivwindow_initclass sets it, which is why the readers fall back to "Arial".
t_symbol* s_fontname = nullptr;
double s_fontsize = 12;

// Symbols are unique per string, so column names and messages are compared by pointer against
// these instead of by their characters.
struct Names {
    t_symbol* order = gensym("order");
    t_symbol* object = gensym("object");
    t_symbol* message = gensym("message");
    t_symbol* jpatcher = gensym("jpatcher");
    t_symbol* patcher = gensym("patcher");
    t_symbol* empty = gensym("");
    t_symbol* free = gensym("free");
};

// The static is built at the first call, not while the program loads, so gensym isn't run during
// static initialization. jkivwindow_initclass makes that first call early.
const Names& names()
{
    static const Names n;
    return n;
}

// ---- rows and the objects they name ----

// Rows by the object they name, so that freeing an object (on any thread)
// clears it from its rows without visiting every row.
std::mutex s_rowobj_lock;
// An object has an entry only while at least one row names it: the entry goes with its last row,
// or when the object itself is freed.
std::unordered_map<t_object*, std::unordered_set<t_postrow*>> s_rowobj;
// The total number of rows across all sets in s_rowobj. It is kept apart from the map so that
// postrow_forgetobject can read it without taking the lock.
std::atomic<long> s_rowobj_count{0};

// Called once per row, from postrow_new after obj is set. A row that names no object is never
// entered in the index.
void row_track(t_postrow* row)
{
    if (!row->obj)
        return;
    std::lock_guard<std::mutex> hold(s_rowobj_lock);
    s_rowobj[row->obj].insert(row);
    s_rowobj_count.fetch_add(1, std::memory_order_relaxed);
}

// Takes the row out of the index before it dies; otherwise postrow_forgetobject would later write
// into freed memory.
void row_untrack(t_postrow* row)
{
    std::lock_guard<std::mutex> hold(s_rowobj_lock);
    // Tested under the lock, because another thread may be clearing obj in postrow_forgetobject at
    // this moment. If it got there first, the index entry is already gone and nothing is left to
    // undo.
    if (!row->obj)
        return;
    auto it = s_rowobj.find(row->obj);
    // erase returns the number of elements removed, so the count drops only if the row really was
    // in the set.
    if (it != s_rowobj.end() && it->second.erase(row)) {
        s_rowobj_count.fetch_sub(1, std::memory_order_relaxed);
        if (it->second.empty())
            s_rowobj.erase(it);
    }
    row->obj = nullptr;
}

// Reads obj under the lock that postrow_forgetobject holds while it clears it. Code that wants the
// posting object goes through here and must expect null, both for a line of no object and for an
// object freed since.
t_object* row_object(t_postrow* row)
{
    std::lock_guard<std::mutex> hold(s_rowobj_lock);
    return row ? row->obj : nullptr;
}

// Makes a row with its own copy of the text; null text becomes an empty string, so text is never
// null in a finished row. Returns null when the class is missing or memory runs out.
t_postrow* postrow_new(t_object* obj, t_symbol* name, const char* text, long kind)
{
    auto* x = s_postrow_class ? (t_postrow*)object_alloc(s_postrow_class) : nullptr;
    if (!x)
        return nullptr;
    const size_t n = text ? std::strlen(text) : 0;
    // One byte more than the text for the terminator: "hello" takes 6 bytes.
    x->text = (char*)sysmem_newptr((long)n + 1);
    if (!x->text) {
        object_free(x);
        return nullptr;
    }
    if (n)
        std::memcpy(x->text, text, n);
    x->text[n] = 0;
    // A pointer without the object magic is dropped, and the row is then treated as a line of no
    // object.
    x->obj = obj && obj->magic == KIV_OBJECT_MAGIC ? obj : nullptr;
    // A null name becomes the empty symbol, so later code can read name->name without a test.
    // Lines from a jpatcher are listed under "patcher".
    x->name = !name ? names().empty : name == names().jpatcher ? names().patcher : name;
    x->kind = kind;
    x->order = 0;
    row_track(x);
    return x;
}

// Runs when object_free is called on a row. The row must already be out of the table and the
// batch, since neither is told here.
void postrow_free(t_postrow* x)
{
    row_untrack(x);
    sysmem_freeptr(x->text);
    x->text = nullptr;
    // currentrow may still point to this row; left alone it would dangle and a later append would
    // write into freed memory.
    if (s_instance && s_instance->currentrow == x)
        s_instance->currentrow = nullptr;
}

// ---- the table's client ----

void set_colour(t_jrgba& c, double r, double g, double b, double a)
{
    c.red = r;
    c.green = g;
    c.blue = b;
    c.alpha = a;
}

// Ascent plus descent of the font. When the font can't be made or reports no height, 1.2 times the
// size stands in: 14.4 for size 12.
double line_height(t_symbol* font, double size)
{
    t_jfont* f = jfont_create(font ? font->name : "Arial", 0, 0, size);
    if (!f)
        return size * 1.2;
    t_jgraphics_font_extents e{};
    jfont_extents(f, &e);
    jfont_destroy(f);
    const double h = e.ascent + e.descent;
    return h > 0 ? h : size * 1.2;
}

// Applies font, size and the row height that follows from them, so the three change together.
// Without a table it does nothing.
void set_font(t_kivviewer* x, t_symbol* font, double size)
{
    if (!x->dv)
        return;
    if (font)
        jdataview_setfontname(x->dv, font);
    jdataview_setfontsize(x->dv, size);
    // Adding 0.5 before the cast rounds to the nearest whole number. A line height of 14.4 gives
    // 1.33 * 14.4 + 0.5 = 19.65, so rows are 19 high.
    jdataview_setheight(x->dv, (long)(1.33 * line_height(font, size) + 0.5));
}

// name is the key the table passes back to the cell callbacks, while label is only the heading
// shown. That lets labels be translated without touching the comparisons in kivviewer_getcelltext.
void add_column(t_jdataview* v, t_symbol* name, t_symbol* label, long width, long minimum,
                long maximum)
{
    t_jcolumn* c = jdataview_addcolumn(v, name, nullptr);
    if (!c)
        return;
    jcolumn_setlabel(c, label);
    jcolumn_setwidth(c, width);
    jcolumn_setminwidth(c, minimum);
    jcolumn_setmaxwidth(c, maximum);
    // Must match the name under which kivviewer_cellclue is registered in jkivwindow_initclass.
    jcolumn_setcellcluemsg(c, S("cellclue"));
}

// Builds the client first and the table after it, then adds the three columns. If the table can't
// be made, object_free runs kivviewer_free, which copes with a null dv and releases the vector.
void* kivviewer_new(t_symbol*, long argc, t_atom* argv)
{
    auto* x = s_viewer_class ? (t_kivviewer*)object_alloc(s_viewer_class) : nullptr;
    if (!x)
        return nullptr;
    // The same colours stand as text in the attribute defaults in jkivwindow_initclass; change
    // both together.
    set_colour(x->brgba, 1, 1, 1, 1);
    set_colour(x->frgba, 0.96, 0.96, 0.96, 1);
    set_colour(x->frgba3, 1, 0.75, 0.74, 1);
    set_colour(x->frgba4, 1, 0.87, 0.70, 1);
    set_colour(x->frgba5, 0.76, 0.87, 1, 1);
    set_colour(x->frgba2, 0.65, 0.67, 0.75, 1);
    x->rowheight = 14;
    x->batchcount = 0;
    x->trimmed = 0;
    // Owns the rows: a row in this vector is freed by whoever removes it from here.
    x->rows = new std::vector<t_postrow*>;
    // Attributes given by the caller are read after the defaults above, so they override them, and
    // before the table is made, so the selection colour it receives is the final one.
    if (t_dictionary* d = object_dictionaryarg(argc, argv))
        attr_dictionary_process(x, d);
    x->dv = jdataview_new();
    if (!x->dv) {
        object_free(x);
        return nullptr;
    }
    t_jdataview* v = x->dv;
    jdataview_setusecharheightfont(v, 1);
    jdataview_setclient(v, (t_object*)x);
    jdataview_setautosizeright(v, 1);
    jdataview_setautosizebottom(v, 1);
    set_font(x, s_fontname, s_fontsize);
    jdataview_setselectcolor(v, &x->frgba2);
    jdataview_setdragenabled(v, 0);
    jdataview_setcanselectmultiple(v, 1);
    jdataview_setcolumnheadercluemsg(v, S("columnclue"));
    jdataview_setenabledeletekey(v, 1);
    jdataview_setusesystemfont(v, 0);
    jdataview_setscrollvisible(v, 1, 0);
    const Names& n = names();
    // The number column exists from the start but is hidden until the user shows it. It is needed
    // even while hidden, since cmd_sortbytime sorts by it.
    add_column(v, n.order, S("#"), 35, 20, 100);
    if (t_jcolumn* c = jdataview_getnamedcolumn(v, n.order)) {
        jcolumn_sethideable(c, 1);
        // Goes with kivviewer_getcellvalue, which hands out the row number as an integer. Compared
        // as text, "10" would come before "9".
        jcolumn_setnumeric(c, 1);
        jcolumn_setvisible(c, 0);
    }
    add_column(v, n.object, S(str_tr("Object")), 50, 35, 500);
    if (t_jcolumn* c = jdataview_getnamedcolumn(v, n.object))
        jcolumn_sethideable(c, 1);
    add_column(v, n.message, S(str_tr("Message")), 250, 35, 2000);
    jdataview_setautosizerightcolumn(v, 1);
    return x;
}

// Frees the rows and empties the vector, so no freed pointer stays in it. The table must have let
// go of the rows before.
void free_rows(std::vector<t_postrow*>& rows)
{
    for (t_postrow* r : rows)
        object_free(r);
    rows.clear();
}

void kivviewer_free(t_kivviewer* x)
{
    // The table goes first: it must not ask about rows already freed.
    if (x->dv)
        object_free(x->dv);
    x->dv = nullptr;
    if (x->rows) {
        free_rows(*x->rows);
        delete x->rows;
        x->rows = nullptr;
    }
    x->batchcount = 0;
}

t_postrow* as_row(void* row) { return (t_postrow*)row; }

// Fills the caller's buffer for one cell. An unknown column leaves it empty, and longer text is
// cut to fit; copy and save use append_row_text instead, which doesn't cut.
void kivviewer_getcelltext(t_kivviewer*, t_symbol* colname, void* row, char* text, long size)
{
    if (!text || size <= 0 || !row)
        return;
    text[0] = 0;
    t_postrow* r = as_row(row);
    const Names& n = names();
    const char* source = colname == n.object ? r->name->name
                         : colname == n.message ? r->text
                                                : nullptr;
    if (colname == n.order) {
        snprintf_zero(text, (size_t)size, "%ld", r->order);
        return;
    }
    if (!source)
        return;
    // One byte is held back for the terminator: with size 256 at most 255 bytes of text are
    // copied.
    const size_t fit = console_utf8fit(source, std::strlen(source), (size_t)size - 1);
    std::memcpy(text, source, fit);
    text[fit] = 0;
}

// Answers only for the number column and only when there is room for one atom. In other cases
// count and values are left as they were.
void kivviewer_getcellvalue(t_kivviewer*, t_symbol* colname, void* row, long* count,
                            t_atom* values)
{
    if (!count || !values || *count < 1 || !row || colname != names().order)
        return;
    atom_setlong(values, as_row(row)->order);
    *count = 1;
}

// Offers the whole message only when the cell is too narrow to show it. When it returns early the
// caller's buffer is untouched.
void kivviewer_getcelltooltip(t_kivviewer* x, t_symbol* colname, void* row, t_rect* cell,
                              char* text, long size)
{
    if (!text || size <= 0 || !row || colname != names().message)
        return;
    t_postrow* r = as_row(row);
    t_jfont* f = jfont_create(s_fontname ? s_fontname->name : "Arial", 0, 0, s_fontsize);
    double w = 0, h = 0;
    if (f) {
        jfont_text_measure(f, r->text, &w, &h);
        jfont_destroy(f);
    }
    // Allows 4 units for margins: in a cell 250 wide, text measuring 246 gets no tooltip and 247
    // does. If the font couldn't be made, w is still 0 and no tooltip is given for a known cell.
    if (cell && w <= cell->width - 4)
        return;
    const size_t fit = console_utf8fit(r->text, std::strlen(r->text), (size_t)size - 1);
    std::memcpy(text, r->text, fit);
    text[fit] = 0;
    (void)x;
}

// The row itself is a full object, so it can be handed back as it is.
void* kivviewer_getrowobject(t_kivviewer*, void* row) { return row; }

// Kinds 1, 2 and 3 have colours of their own; other kinds, and a null row, take the alternating
// plain colours.
void kivviewer_getrowcolor(t_kivviewer* x, void* row, long odd, t_jrgba* color)
{
    if (!color)
        return;
    const long kind = row ? as_row(row)->kind : 0;
    const t_jrgba* c = kind == 1 ? &x->frgba3 : kind == 2 ? &x->frgba4 : kind == 3 ? &x->frgba5
                                                                                  : nullptr;
    if (!c) {
        *color = odd ? x->frgba : x->brgba;
        return;
    }
    *color = *c;
    // Keeps the striping visible on coloured rows by darkening the odd ones: a red of 1 becomes
    // about 0.935. Alpha is left alone.
    if (odd) {
        color->red /= 1.07;
        color->green /= 1.07;
        color->blue /= 1.07;
    }
}

// Registered for both "getcellmenu" and "selected": the table's call is answered, and nothing is
// done with it.
void kivviewer_nothing(t_kivviewer*) {}

// Gives a pair of names with ismessage set to 1, where kivviewer_cellclue gives ready text with 0
// for the object and message columns.
void kivviewer_columnclue(t_kivviewer*, t_jcolumn* column, long, const char** title,
                          const char** text, char* ismessage)
{
    if (!column || !title || !text || !ismessage)
        return;
    *title = "kivwindow";
    *text = jcolumn_getname(column)->name;
    *ismessage = 1;
}

// The text handed out points into the row or a symbol and isn't copied. A pointer to r->text holds
// only until the row is freed or kivviewer_appendtorow replaces its text.
void kivviewer_cellclue(t_kivviewer*, t_symbol* colname, void* row, const char** title,
                        const char** text, char* ismessage, char*)
{
    if (!row || !title || !text || !ismessage)
        return;
    t_postrow* r = as_row(row);
    const Names& n = names();
    if (colname == n.object) {
        *title = str_tr("Name of Object Posting Message");
        *text = row_object(r) ? r->name->name : "";
        *ismessage = 0;
    } else if (colname == n.message) {
        *title = str_tr("Message");
        *text = r->text;
        *ismessage = 0;
    } else if (colname == n.order) {
        *title = "kivwindow";
        *text = "ordercell";
        *ismessage = 1;
    }
}

// Shows the object that posted the row and passes the message along as a string object, which is
// freed as soon as object_show returns. A row whose object is gone does nothing.
void reveal_row(t_postrow* r)
{
    t_object* obj = row_object(r);
    if (!obj)
        return;
    t_string* s = string_new(r->text);
    t_atom data;
    atom_setobj(&data, s);
    // If the string couldn't be made, the object is still shown, without the message.
    object_show(1, &obj, s ? &data : nullptr);
    if (s)
        object_free(s);
}

void kivviewer_doubleclick(t_kivviewer*, t_symbol*, void* row)
{
    if (row)
        reveal_row(as_row(row));
}

// ---- the box ----

struct t_kivviewerbox {
    t_jbox box;
};

// Every viewer box shows the one table of the one console, so boxes ask for the client here
// instead of keeping a pointer. It is null before the console exists and while it is being freed.
t_kivviewer* console_client()
{
    return s_instance ? s_instance->client : nullptr;
}

// Tells the shared table that it now appears in this view too. kivviewerbox_freepatcherview undoes
// it for the same view.
void kivviewerbox_newpatcherview(t_kivviewerbox* x, t_object* view)
{
    if (t_kivviewer* c = console_client())
        jdataview_patchervis(c->dv, view, (t_object*)x);
}

void kivviewerbox_freepatcherview(t_kivviewerbox*, t_object* view)
{
    if (t_kivviewer* c = console_client())
        jdataview_patcherinvis(c->dv, view);
}

long kivviewerbox_containersizechange(t_kivviewerbox* x, double* width, double* height, long,
                                      long, double containerwidth, double containerheight)
{
    return jdataview_containersizechange((t_object*)x, width, height, 1, 1, containerwidth,
                                         containerheight);
}

void* kivviewerbox_notify(t_kivviewerbox* x, t_symbol* s, t_symbol* msg, void* sender,
                          void* data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

void kivviewerbox_free(t_kivviewerbox* x) { jbox_free(&x->box); }

void* kivviewerbox_new(t_symbol*, long argc, t_atom* argv)
{
    auto* x = s_box_class ? (t_kivviewerbox*)object_alloc(s_box_class) : nullptr;
    if (!x)
        return nullptr;
    const long flags = JBOX_NOFRAME | JBOX_GROWBOTH | JBOX_CANHILITE;
    if (jbox_new(&x->box, flags, argc, argv) != 0) {
        object_free(x);
        return nullptr;
    }
    x->box.firstin = (t_object*)x;
    if (t_dictionary* d = object_dictionaryarg(argc, argv))
        attr_dictionary_process(x, d);
    // Comes last, once the attributes from the dictionary are in place.
    jbox_ready(&x->box);
    return x;
}

// ---- the console ----

t_object* make_patcher()
{
    t_dictionary* d = dictionary_new();
    if (!d)
        return nullptr;
    t_atom a[4];
    // The patcher opens where the console was last closed, or at the initial values of s_rect.
    for (int i = 0; i < 4; i++)
        atom_setfloat(a + i, s_rect[i]);
    dictionary_appendatoms(d, S("defrect"), 4, a);
    dictionary_appendsym(d, S("title"), S("Kiv"));
    for (int i = 0; i < 4; i++)
        atom_setfloat(a + i, i < 3 ? 0.999 : 1.0);
    dictionary_appendatoms(d, S("bgcolor"), 4, a);
    dictionary_appendlong(d, S("presentation"), 0);
    dictionary_appendsym(d, S("toolbarid"), S("kivwindow"));
    // Must equal the varname given to the box below, by which the patcher finds the box to focus.
    dictionary_appendsym(d, S("defaultfocusbox"), S("thekivviewer"));
    t_atom arg;
    atom_setobj(&arg, d);
    auto* p = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 1, &arg);
    // The dictionary was only needed to construct the patcher and is freed whether or not that
    // worked.
    object_free(d);
    if (!p)
        return nullptr;
    object_attr_setchar(p, S("locked"), 1);
    object_attr_setchar(p, S("enablehscroll"), 0);
    object_attr_setchar(p, S("enablevscroll"), 0);
    t_rect r{};
    jpatcher_get_rect(p, &r);
    // The box starts at 0, 0 and takes the patcher's full size. The font name goes through
    // quotestring because it may hold spaces, which would otherwise split it into several
    // arguments.
    newobject_sprintf(p,
                      "@kivclass kivviewerbox @patching_rect %.6f %.6f %.6f %.6f @fontname %s "
                      "@fontsize %.2f @varname thekivviewer",
                      0.0, 0.0, r.width, r.height,
                      quotestring(s_fontname ? s_fontname->name : "Arial"), s_fontsize);
    return p;
}

// Attaching fails for an object that isn't registered yet. In that case it is registered under a
// unique name and the attachment is tried once more.
void attach(t_object* client, t_object* to)
{
    if (object_attach_byptr(client, to) != 0) {
        object_register(S("nobox"), symbol_unique(), to);
        object_attach_byptr(client, to);
    }
}

// When the patcher is freed by someone else, the console must drop its pointers to it and to its
// view. jkivwindow_show then finds no patcher and returns.
void* jkivwindow_notify(t_jkivwindow* x, t_symbol*, t_symbol* msg, void* sender, void*)
{
    if (msg == names().free && sender == x->patcher) {
        x->patcher = nullptr;
        s_view = nullptr;
    }
    return nullptr;
}

// Also runs for a console that console_new gave up on, so each part may be missing.
void jkivwindow_free(t_jkivwindow* x)
{
    // Cleared before the parts go, so that callbacks made meanwhile, such as postrow_free or the
    // box's freepatcherview, find no console instead of one half freed.
    if (s_instance == x)
        s_instance = nullptr;
    jkivwindow_queue_free(x);
    if (x->patcher) {
        // Detached first, so that freeing the patcher doesn't come back through jkivwindow_notify.
        // The pointers are cleared before object_free for the same reason.
        object_detach_byptr(x, x->patcher);
        t_object* p = x->patcher;
        x->patcher = nullptr;
        s_view = nullptr;
        object_free(p);
    }
    if (x->client)
        object_free(x->client);
    x->client = nullptr;
    if (x->columnwidths)
        object_free(x->columnwidths);
    x->columnwidths = nullptr;
    fontpanel_clientwindow_free((t_object*)x);
}

// The view commands act on: the active window's target when it is one of
// the console's views, else the console's own view.
t_object* active_view()
{
    if (t_object* kiv = S("kiv")->thing) {
        if (t_object* wind = object_attr_getobj(kiv, S("activewindow"))) {
            t_object* target = object_attr_getobj(wind, S("commandtarget"));
            if (target && s_instance && s_instance->patcher &&
                object_attr_getobj(target, S("patcher")) == s_instance->patcher)
                return target;
        }
    }
    // May be null when the console isn't open; callers that need a view test for it.
    return s_view;
}

// A copy of the selection, empty when there is no client, table or selection. Commands may
// therefore delete rows while they walk it.
std::vector<t_postrow*> selected_rows(t_jkivwindow* x)
{
    std::vector<t_postrow*> out;
    if (!x->client || !x->client->dv)
        return out;
    if (void** rows = jdataview_getselectedrowsforview(x->client->dv, active_view())) {
        // The array ends with a null pointer and belongs to the caller, who frees the array but
        // not the rows in it.
        for (void** r = rows; *r; r++)
            out.push_back(as_row(*r));
        sysmem_freeptr(rows);
    }
    return out;
}

// A row as copy and save give it: its visible cells, whole, joined by ": ",
// ended by a line feed, as Linux text is (a carriage return alone ran every
// row into one line where the text was pasted).
void append_row_text(t_kivviewer* x, t_postrow* r, std::string& out)
{
    const Names& n = names();
    bool first = true;
    for (long i = 0, count = jdataview_getnumcolumns(x->dv); i < count; i++) {
        t_jcolumn* c = jdataview_getnthcolumn(x->dv, i);
        if (!c || !jcolumn_getvisible(c))
            continue;
        t_symbol* name = jcolumn_getname(c);
        if (!first)
            out += ": ";
        first = false;
        if (name == n.order)
            out += std::to_string(r->order);
        else if (name == n.object)
            out += r->name->name;
        else if (name == n.message)
            out += r->text;
    }
    out += '\n';
}

std::string rows_text(t_kivviewer* x, const std::vector<t_postrow*>& rows)
{
    std::string out;
    for (t_postrow* r : rows)
        append_row_text(x, r, out);
    return out;
}

// Every row in the order the table shows them.
std::vector<t_postrow*> all_rows(t_kivviewer* x)
{
    std::vector<t_postrow*> out;
    if (void** rows = jdataview_getallrows(x->dv)) {
        for (void** r = rows; *r; r++)
            out.push_back(as_row(*r));
        sysmem_freeptr(rows);
        return out;
    }
    return *x->rows;
}

// Takes rows out of the table, then out of the vector, then frees them. The rows must belong to x
// and each may appear only once.
void delete_rows(t_kivviewer* x, const std::vector<t_postrow*>& rows)
{
    if (rows.empty())
        return;
    // A row may still be waiting in the batch. Without the flush, the batch would keep a pointer
    // to it after it is freed and pass it to the table later.
    kivviewer_flushrows(x, true);
    // Out of the table first, so that it never shows a freed row.
    jdataview_deleterows(x->dv, (long)rows.size(), (void**)rows.data());
    // With a set, the vector is gone through once with a quick lookup per row; searching the list
    // each time would be slow when thousands of rows are selected.
    std::unordered_set<t_postrow*> gone(rows.begin(), rows.end());
    x->rows->erase(std::remove_if(x->rows->begin(), x->rows->end(),
                                  [&](t_postrow* r) { return gone.count(r) > 0; }),
                   x->rows->end());
    for (t_postrow* r : rows)
        object_free(r);
}

// Returns 0 when nothing is selected and leaves the clipboard as it was.
long cmd_copy(t_jkivwindow* x, t_symbol*, long, t_atom*, t_atom*)
{
    const std::vector<t_postrow*> rows = selected_rows(x);
    if (rows.empty())
        return 0;
    const std::string text = rows_text(x->client, rows);
    if (t_object* clip = (t_object*)object_new(S("nobox"), S("clipboard"))) {
        // The length is passed explicitly, without the terminator. The string must live until the
        // call returns, which is why it is held in a local.
        object_method(clip, S("setdata"), (void*)(t_ptr_int)text.size(), (void*)(t_ptr_int)1,
                      (void*)text.c_str());
        object_free(clip);
    }
    return 1;
}

long cmd_clr(t_jkivwindow* x, t_symbol*, long, t_atom*, t_atom*)
{
    delete_rows(x->client, selected_rows(x));
    return 1;
}

// Copy has to come first, since cmd_clr frees the rows whose text is copied.
long cmd_cut(t_jkivwindow* x, t_symbol* s, long ac, t_atom* av, t_atom* rv)
{
    cmd_copy(x, s, ac, av, rv);
    return cmd_clr(x, s, ac, av, rv);
}

long cmd_selectall(t_jkivwindow* x, t_symbol*, long, t_atom*, t_atom*)
{
    if (x->client)
        jdataview_selectallforview(x->client->dv, active_view());
    return 1;
}

// Serves both save commands; the symbol it is called with tells which one was chosen.
long cmd_windsave(t_jkivwindow*, t_symbol* s, long, t_atom*, t_atom*)
{
    t_object* wind = nullptr;
    if (t_object* view = active_view())
        object_method(view, S("getholder"), &wind);
    // The view may be held by something other than a window, so the class is checked before a save
    // message is sent.
    if (wind && object_classname(wind) == S("jwind"))
        object_method(wind, s == S("windsave") ? S("save") : S("saveas"));
    return 1;
}

long cmd_sortbytime(t_jkivwindow* x, t_symbol*, long, t_atom*, t_atom*)
{
    if (x->client) {
        // Rows still in the batch aren't known to the table and would be left out of the sort.
        kivviewer_flushrows(x->client, true);
        jdataview_sort(x->client->dv, names().order, 1);
        jdataview_redrawrow(x->client->dv, nullptr);
    }
    return 1;
}

long cmd_reveal(t_jkivwindow* x, t_symbol*, long, t_atom*, t_atom*)
{
    const std::vector<t_postrow*> rows = selected_rows(x);
    // With several rows selected it is unclear which object to show, so nothing happens;
    // enable_reveal applies the same test.
    if (rows.size() == 1)
        reveal_row(rows[0]);
    return 1;
}

// Frees every row. Since the vector is emptied and trimmed goes back to 0, the next line posted is
// numbered 0.
long cmd_kivclearall(t_jkivwindow* x, t_symbol*, long, t_atom*, t_atom*)
{
    t_kivviewer* c = x->client;
    if (!c)
        return 1;
    // Empties the batch, so that it holds no pointers to the rows about to be freed.
    kivviewer_flushrows(c, true);
    x->currentrow = nullptr;
    // The table lets go of every row before any is freed.
    jdataview_clear(c->dv);
    std::vector<t_postrow*> rows;
    // After the swap the client's vector is already empty while the rows are being freed.
    rows.swap(*c->rows);
    c->trimmed = 0;
    free_rows(rows);
    return 1;
}

// The view at the root of the view's window (itself in a window of its own);
// the view writes it through the pointer it is given.
t_object* root_view(t_object* view)
{
    t_object* root = nullptr;
    object_method(view, S("rootpatcherview"), &root);
    return root ? root : view;
}

// Inspects the object that posted the first selected row. With no row selected, an embedded
// console passes the request to the view around it, and a console in its own window returns 0.
long cmd_dialog(t_jkivwindow* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    t_object* view = active_view();
    if (!view)
        return 0;
    t_object* root = root_view(view);
    const std::vector<t_postrow*> rows = selected_rows(x);
    if (!rows.empty()) {
        t_object* obj = row_object(rows[0]);
        if (!obj)
            return 1;
        // root equals view when the console has a window to itself, and the object is inspected
        // directly. Otherwise the surrounding view is asked to show it.
        if (root == view) {
            object_inspect(1, &obj);
        } else {
            t_object* box = nullptr;
            object_obex_lookup(obj, S("#B"), &box);
            t_atom a;
            // An object with no box of its own is passed as it is.
            atom_setobj(&a, box ? box : obj);
            object_method_typed(root, S("inspector"), 1, &a, nullptr);
        }
        return 1;
    }
    if (root != view)
        return (long)object_method_typed(root, S("inspector"), 0, nullptr, rv) == 0;
    return 0;
}

long enable_selected(t_jkivwindow* x, t_symbol*) { return selected_rows(x).empty() ? 0 : 1; }

long enable_always(t_jkivwindow*, t_symbol*) { return 1; }

// True for exactly one selected row whose object still exists.
long enable_reveal(t_jkivwindow* x, t_symbol*)
{
    const std::vector<t_postrow*> rows = selected_rows(x);
    return rows.size() == 1 && row_object(rows[0]) ? 1 : 0;
}

// An embedded console can always pass the request on to its root view, so the command is enabled
// there even with nothing selected.
long enable_dialog(t_jkivwindow* x, t_symbol*)
{
    t_object* view = active_view();
    if (!view)
        return 0;
    if (root_view(view) != view)
        return 1;
    return enable_reveal(x, nullptr);
}

long jkivwindow_updatecommand(t_jkivwindow* x, t_symbol* command, long* handled)
{
    if (handled)
        *handled = 1;
    return object_commandenabled(&x->ob, command);
}

// The name comes as text, as the window's Save and Save As send it.
long jkivwindow_saveto(t_jkivwindow* x, const char* name, long path)
{
    if (!x->client || !name || !name[0])
        return -1;
    // all_rows asks the table, so lines still in the batch would be missing from the file.
    kivviewer_flushrows(x->client, true);
    const std::string text = rows_text(x->client, all_rows(x->client));
    // An empty console writes nothing and leaves a file already there untouched.
    if (text.empty())
        return 0;
    // Written beside the old file and renamed over it: a failed write
    // leaves the old one. The text is the user's document: a new file gets
    // the usual mode, an old one keeps its own, and a link stays a link.
    if (short err = path_replacefilecontent(name, (short)path, text.data(), (long)text.size(),
                                            KIV_FOURCC('T', 'E', 'X', 'T'))) {
        object_error(nullptr, "error %d writing %s", (int)err, name);
        return err;
    }
    return 0;
}

// Records place and column widths when the console's own view goes away. Other views of the table
// are ignored, so closing one doesn't overwrite what is kept for the main window.
void jkivwindow_patcherview_invis(t_jkivwindow* x, t_object* view)
{
    if (!view || view != s_view)
        return;
    // Lets make_view send "imbed" again for the next view.
    x->imbedsent = 0;
    object_detach_byptr(x, view);
    t_rect r{};
    if (object_attr_get_rect(view, S("rect"), &r) == 0) {
        s_rect[0] = r.x;
        s_rect[1] = r.y;
        s_rect[2] = r.width;
        s_rect[3] = r.height;
        // The same patcher is kept and shown again later, so its default rectangle has to follow
        // s_rect.
        if (x->patcher)
            object_attr_setdouble_array(x->patcher, S("defrect"), 4, s_rect);
    }
    // The old widths are freed before new ones are stored. jkivwindow_show restores them in the
    // next view and jkivwindow_shutdown writes them to the preferences.
    if (x->columnwidths)
        object_free(x->columnwidths);
    x->columnwidths = nullptr;
    if (x->client)
        jdataview_savecolumnwidths(x->client->dv, &x->columnwidths);
    t_object* kiv = S("kiv")->thing;
    // Closing the window means it shouldn't open at the next start. When the window closes because
    // the application is quitting, the setting stays as it was, so a console open at quitting
    // comes back.
    if (!kiv || !object_attr_getlong(kiv, S("quitting")))
        preferences_setlong("kivatstartup", 0);
    s_view = nullptr;
}

long jkivwindow_caninspect(t_jkivwindow*) { return 1; }

// The font panel has set the console's font attributes: they become the
// console's font, and the table is laid out again in it.
void jkivwindow_fontinfochanged(t_jkivwindow* x)
{
    t_symbol* name = nullptr;
    double size = 0;
    fontpanel_clientwindow_getfontinfo(&x->ob, &name, &size, nullptr);
    // An empty name or a size of 0 leaves the present value in place, so a partial answer from the
    // panel can't wipe the font.
    if (name && name != names().empty)
        s_fontname = name;
    if (size > 0)
        s_fontsize = size;
    if (x->client)
        set_font(x->client, s_fontname, s_fontsize);
}

// Files dropped on a console window open as files dropped on the
// application do.
long jkivwindow_catchels(t_jkivwindow*, t_object*, t_pt*, long count, t_atom* files)
{
    for (long i = 0; files && i < count; i++) {
        t_symbol* pathname = atom_gettype(files + i) == A_SYM ? atom_getsym(files + i) : nullptr;
        if (!pathname || !pathname->name[0])
            continue;
        short path = 0;
        char name[PATH_NAME_SIZE] = "";
        if (path_frompathname(pathname->name, &path, name) == 0 && name[0])
            dropload(name, path);
    }
    return 1;
}

// The box of the object that posted the first row selected in the active
// view; no value without one (no row, a line of no object, one not in a box).
t_kiv_err selectedboxes_get(t_jkivwindow* x, t_object*, long* ac, t_atom** av)
{
    const std::vector<t_postrow*> rows = selected_rows(x);
    t_object* obj = rows.empty() ? nullptr : row_object(rows[0]);
    t_object* box = nullptr;
    // Having no box isn't an error: the attribute then has a count of 0 and the getter returns 0.
    if (!obj || object_obex_lookup(obj, S("#B"), &box) != 0 || !box) {
        *ac = 0;
        return 0;
    }
    return attr_give_obj(ac, av, box);
}

// Saving the console's window saves plain text, whatever its patcher's type.
const t_fourcc kTextType = KIV_FOURCC('T', 'E', 'X', 'T');

long jkivwindow_gettypelist(t_jkivwindow*, t_object*, long* count, t_fourcc** types)
{
    if (!count || !types)
        return -1;
    *types = (t_fourcc*)sysmem_newptr((long)sizeof(t_fourcc));
    if (!*types)
        return -1;
    (*types)[0] = kTextType;
    *count = 1;
    return 0;
}

long jkivwindow_getdeftype(t_jkivwindow*, t_object*, t_fourcc* type)
{
    if (type)
        *type = kTextType;
    return 0;
}

long jkivwindow_getdefext(t_jkivwindow*, t_object*, char* out)
{
    if (!out)
        return -1;
    // The caller's buffer must hold at least 32 bytes.
    std::snprintf(out, 32, "%s", ".txt");
    return 0;
}

// Makes the client, the patcher and the queue. A missing patcher is tolerated, and jkivwindow_show
// then does nothing; without a client or queue the console is freed and null returned.
t_jkivwindow* console_new()
{
    auto* x = s_console_class ? (t_jkivwindow*)object_alloc(s_console_class) : nullptr;
    if (!x)
        return nullptr;
    // object_alloc runs no C++ constructors, so the atomics are constructed in place before
    // anything uses them.
    new (&x->nextrefresh) std::atomic<double>(0);
    new (&x->clockpending) std::atomic<bool>(false);
    x->client = nullptr;
    x->patcher = nullptr;
    x->columnwidths = nullptr;
    x->imbedsent = 0;
    x->client = (t_kivviewer*)object_new_typed(S("nobox"), S("kivviewer"), 0, nullptr);
    x->patcher = make_patcher();
    // The font panel shows the console's font while the console is its target.
    fontpanel_clientwindow_setfontinfo(&x->ob, s_fontname, 0, s_fontsize);
    // Column widths from an earlier session; jkivwindow_show applies them before it makes the
    // first view.
    preferences_readdictionary("kivwindow.kivpref", &x->columnwidths);
    if (x->patcher)
        attach(&x->ob, x->patcher);
    s_instance = x;
    // Last: from here posting threads write into the ring.
    if (!x->client || jkivwindow_queue_init(x) != 0) {
        // Runs jkivwindow_free, which also clears s_instance, so a later jkivwindow_getinstance
        // tries afresh.
        object_free(x);
        return nullptr;
    }
    return x;
}

// Makes a view of the given patcher. holder is optional and is passed as a second argument only
// when present.
t_object* make_view(t_jkivwindow* x, t_object* patcher, t_symbol* holder)
{
    t_atom args[2];
    atom_setobj(args, patcher);
    long n = 1;
    if (holder) {
        atom_setsym(args + 1, holder);
        n = 2;
    }
    auto* view = (t_object*)object_new_typed(S("nobox"), S("patcherview"), n, args);
    if (!view)
        return nullptr;
    // Sent once for each opening of the console's own patcher; patchers made for other holders
    // don't get it.
    if (patcher == x->patcher && !x->imbedsent) {
        jpatcher_patchernotify(patcher, S("imbed"));
        x->imbedsent = 1;
    }
    object_attr_setobj(view, S("owner"), &x->ob);
    object_attr_setchar(view, S("listwindow"), 0);
    return view;
}

}  // namespace

// ---- rows, for the queue ----

t_postrow* kivviewer_addrow(t_kivviewer* x, t_object* obj, t_symbol* name, const char* text,
                            long kind)
{
    if (!x || !x->rows)
        return nullptr;
    t_postrow* row = postrow_new(obj, name, text, kind);
    if (!row)
        return nullptr;
    // Counts from 0 and includes rows dropped by kivviewer_limitrows, so trimming doesn't shift
    // the numbers: with 50 rows trimmed and 1000 kept, the next one is 1050.
    row->order = (long)x->rows->size() + x->trimmed;
    x->rows->push_back(row);
    x->batch[x->batchcount++] = row;
    // Flushing as soon as the batch is full keeps the index above within the array at the next
    // call.
    if (x->batchcount >= kConsoleBatch)
        kivviewer_flushrows(x, true);
    return row;
}

// Joins more text to a row already posted, with a space between. If memory runs out the row keeps
// its old text.
void kivviewer_appendtorow(t_kivviewer* x, t_postrow* row, const char* text)
{
    if (!x || !row)
        return;
    // The row may be one still in the batch, and the table can redraw only rows it has been given.
    kivviewer_flushrows(x, true);
    const size_t a = std::strlen(row->text), b = text ? std::strlen(text) : 0;
    // Two extra bytes, for the space and the terminator: "abc" and "de" need 3 + 2 + 2 = 7.
    auto* joined = (char*)sysmem_newptr((long)(a + b + 2));
    if (!joined)
        return;
    std::memcpy(joined, row->text, a);
    joined[a] = ' ';
    if (b)
        std::memcpy(joined + a + 1, text, b);
    joined[a + 1 + b] = 0;
    sysmem_freeptr(row->text);
    row->text = joined;
    jdataview_redrawrow(x->dv, row);
}

// Moves the batch into the table and brings its newest row into view. Without force only a full
// batch is moved; callers about to sort, save or free rows force it, because they need the table
// to know every row.
void kivviewer_flushrows(t_kivviewer* x, bool force)
{
    if (!x || !x->batchcount || (!force && x->batchcount < kConsoleBatch))
        return;
    jdataview_addrows(x->dv, x->batchcount, (void**)x->batch);
    jdataview_showrow(x->dv, x->batch[x->batchcount - 1]);
    x->batchcount = 0;
}

// Drops the oldest rows until at most "most" are left: with 1050 rows and a limit of 1000 the
// first 50 go. A negative limit is ignored.
void kivviewer_limitrows(t_kivviewer* x, long most)
{
    if (!x || !x->rows || most < 0 || (long)x->rows->size() <= most)
        return;
    // With a small limit the rows to be dropped can include some still in the batch.
    kivviewer_flushrows(x, true);
    const auto n = (long)x->rows->size() - most;
    std::vector<t_postrow*> old(x->rows->begin(), x->rows->begin() + n);
    // The table lets go of the rows before they are freed.
    jdataview_deleterows(x->dv, n, (void**)old.data());
    x->rows->erase(x->rows->begin(), x->rows->begin() + n);
    // Makes up for the shorter vector, so the sum that kivviewer_addrow uses for the next number
    // stays the same.
    x->trimmed += n;
    free_rows(old);
}

// To be called when an object is freed, so that its rows no longer point to it. The rows stay,
// with their text and name.
void postrow_forgetobject(t_object* obj)
{
    // Most objects never post a line. When no row names any object, this costs one atomic read and
    // no lock.
    if (s_rowobj_count.load(std::memory_order_relaxed) == 0)
        return;
    std::lock_guard<std::mutex> hold(s_rowobj_lock);
    auto it = s_rowobj.find(obj);
    if (it == s_rowobj.end())
        return;
    for (t_postrow* r : it->second) {
        r->obj = nullptr;
        s_rowobj_count.fetch_sub(1, std::memory_order_relaxed);
    }
    s_rowobj.erase(it);
}

// ---- entry points ----

extern "C" t_object* jkivwindow_getinstance(void)
{
    if (!s_instance)
        console_new();
    return (t_object*)s_instance;
}

// Opens the console, or brings the existing view up if it is already open.
extern "C" void jkivwindow_show(void)
{
    t_jkivwindow* x = (t_jkivwindow*)jkivwindow_getinstance();
    if (!x || !x->patcher)
        return;
    // Looked up before a view is made, since the steps below depend on whether there was one at
    // the start.
    const bool hasview = jpatcher_get_firstview(x->patcher) != nullptr;
    // Only for a new opening; on an open console it would throw away widths the user has just
    // changed.
    if (!hasview && x->columnwidths && x->client)
        jdataview_restorecolumnwidths(x->client->dv, x->columnwidths);
    if (!hasview)
        make_view(x, x->patcher, nullptr);
    object_method(x->patcher, S("vis"));
    if (t_object* view = jpatcher_get_firstview(x->patcher)) {
        // Attaches only to a view not seen before, so showing an open console again doesn't attach
        // twice.
        if (view != s_view) {
            s_view = view;
            attach(&x->ob, view);
        }
    }
    preferences_setlong("kivatstartup", 1);
}

// Gives another view of the same rows, in a patcher of its own, for a holder other than the
// console window.
extern "C" t_object* jkivwindow_makeview(t_symbol* holder)
{
    t_jkivwindow* x = (t_jkivwindow*)jkivwindow_getinstance();
    if (!x)
        return nullptr;
    t_object* p = make_patcher();
    return p ? make_view(x, p, holder) : nullptr;
}

extern "C" void jkivwindow_shutdown(void)
{
    t_jkivwindow* x = s_instance;
    if (!x)
        return;
    // Must come before object_free, which releases the widths.
    if (x->columnwidths)
        preferences_writedictionary(x->columnwidths, "kivwindow.kivpref");
    object_free(x);
    s_instance = nullptr;
}

// Unlike jkivwindow_getinstance this doesn't make a console; it returns null when there is none.
extern "C" t_object* jkivwindow_getviewer(void)
{
    return s_instance ? (t_object*)s_instance->client : nullptr;
}

namespace {

// The preferences keep the rectangle and font for the next console; the
// table takes a new font only when the console is made or the font panel
// says so.
t_kiv_err rect_get(t_object*, t_object*, long* ac, t_atom** av)
{
    return toolpanel_getrect(s_view, s_rect, ac, av);
}

t_kiv_err rect_set(t_object*, t_object*, long ac, t_atom* av)
{
    return toolpanel_setrect(s_rect, 100, ac, av);
}

t_kiv_err fontname_get(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_sym(ac, av, s_fontname ? s_fontname : S("Arial"));
}

// Rejects a missing or empty name, so s_fontname always names something once it has been set.
t_kiv_err fontname_set(t_object*, t_object*, long ac, t_atom* av)
{
    t_symbol* name = ac >= 1 && av ? atom_getsym(av) : nullptr;
    if (!name || name == names().empty)
        return -1;
    s_fontname = name;
    return 0;
}

t_kiv_err fontsize_get(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_float(ac, av, s_fontsize);
}

t_kiv_err fontsize_set(t_object*, t_object*, long ac, t_atom* av)
{
    const double size = ac >= 1 && av ? atom_getfloat(av) : 0;
    // Written as a negated test so that NaN is refused along with 0 and negative sizes.
    if (!(size > 0))
        return -1;
    s_fontsize = size;
    return 0;
}

}  // namespace

extern "C" void jkivwindow_initclass(void)
{
    // The console class is stored last, so this guard holds only after all four classes have been
    // registered.
    if (s_console_class)
        return;
    names();
    s_fontname = S("Arial");
    s_fontsize = 12;

    t_class* c = class_new("postrow", nullptr, (method)postrow_free, (long)sizeof(t_postrow),
                           nullptr, 0, 0);
    if (!c || class_register(S("nobox"), c) != 0)
        return;
    s_postrow_class = c;

    c = class_new("kivviewerbox", (method)kivviewerbox_new, (method)kivviewerbox_free,
                  (long)sizeof(t_kivviewerbox), nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_COLOR | JBOX_FONTATTR);
    class_addmethod(c, (method)kivviewerbox_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)kivviewerbox_freepatcherview, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)kivviewerbox_containersizechange, "containersizechange", A_CANT,
                    0);
    class_addmethod(c, (method)kivviewerbox_notify, "notify", A_CANT, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 200. 200.");
    if (class_register(S("box"), c) != 0)
        return;
    s_box_class = c;

    c = class_new("kivviewer", (method)kivviewer_new, (method)kivviewer_free,
                  (long)sizeof(t_kivviewer), nullptr, A_GIMME, 0);
    if (!c)
        return;
    struct Colour {
        const char* name;
        long offset;
        const char* deflt;
    };
    // The offsets tie each attribute to its field in t_kivviewer, so the fields can be reordered
    // freely as long as each stays four doubles.
    const Colour colours[] = {
        {"brgba", (long)offsetof(t_kivviewer, brgba), "1. 1. 1. 1."},
        {"frgba", (long)offsetof(t_kivviewer, frgba), "0.96 0.96 0.96 1."},
        {"frgba3", (long)offsetof(t_kivviewer, frgba3), "1. 0.75 0.74 1."},
        {"frgba4", (long)offsetof(t_kivviewer, frgba4), "1. 0.87 0.70 1."},
        {"frgba5", (long)offsetof(t_kivviewer, frgba5), "0.76 0.87 1. 1."},
        {"frgba2", (long)offsetof(t_kivviewer, frgba2), "0.65 0.67 0.75 1."},
    };
    for (const Colour& k : colours) {
        class_addattr(c, attr_offset_array_new(k.name, S("float64"), 4, 0, nullptr,
                                               (method)jgraphics_attr_setrgba, 0, k.offset));
        class_attr_addattr_parse(c, k.name, "default", "atom", 0, k.deflt);
        class_attr_addattr_parse(c, k.name, "paint", "long", 0, "1");
    }
    // Others can read the table through this attribute but not replace it, since kivviewer_free
    // frees it.
    class_addattr(c, attr_offset_new("dv", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     nullptr, nullptr, (long)offsetof(t_kivviewer, dv)));
    class_addattr(c, attr_offset_new("rowheight", S("float64"), 0, nullptr, nullptr,
                                     (long)offsetof(t_kivviewer, rowheight)));
    class_attr_addattr_parse(c, "rowheight", "default", "atom", 0, "14");
    // The table calls its client by these names, so they have to stay as they are even if the
    // functions are renamed.
    class_addmethod(c, (method)kivviewer_getcelltext, "getcelltext", A_CANT, 0);
    class_addmethod(c, (method)kivviewer_getcellvalue, "getcellvalue", A_CANT, 0);
    class_addmethod(c, (method)kivviewer_getcelltooltip, "getcelltooltip", A_CANT, 0);
    class_addmethod(c, (method)kivviewer_nothing, "getcellmenu", A_CANT, 0);
    class_addmethod(c, (method)kivviewer_getrowobject, "getrowobject", A_CANT, 0);
    class_addmethod(c, (method)kivviewer_getrowcolor, "getrowcolor", A_CANT, 0);
    class_addmethod(c, (method)kivviewer_nothing, "selected", A_CANT, 0);
    class_addmethod(c, (method)kivviewer_doubleclick, "doubleclick", A_CANT, 0);
    class_addmethod(c, (method)kivviewer_columnclue, "columnclue", A_CANT, 0);
    class_addmethod(c, (method)kivviewer_cellclue, "cellclue", A_CANT, 0);
    if (class_register(S("nobox"), c) != 0)
        return;
    s_viewer_class = c;

    c = class_new("jkivwindow", nullptr, (method)jkivwindow_free, (long)sizeof(t_jkivwindow),
                  nullptr, 0, 0);
    if (!c)
        return;
    class_addmethod(c, (method)jkivwindow_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)jkivwindow_updatecommand, "updatecommand", A_CANT, 0);
    class_addmethod(c, (method)jkivwindow_saveto, "saveto", A_CANT, 0);
    class_addmethod(c, (method)jkivwindow_patcherview_invis, "patcherview_invis", A_CANT, 0);
    class_addmethod(c, (method)jkivwindow_caninspect, "caninspect", A_CANT, 0);
    class_addmethod(c, (method)jkivwindow_fontinfochanged, "fontinfochanged", A_CANT, 0);
    class_addmethod(c, (method)jkivwindow_catchels, "catchels", A_CANT, 0);
    fontpanel_clientwindow_initclass(c);
    class_addmethod(c, (method)jkivwindow_gettypelist, "gettypelist", A_CANT, 0);
    // Worked out from the selection at each request and stored nowhere, so it has a getter and no
    // setter.
    class_addattr(c, attribute_new("selectedboxes", S("object"),
                                   ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                   (method)selectedboxes_get, nullptr));
    class_addmethod(c, (method)jkivwindow_getdeftype, "getdeftype", A_CANT, 0);
    class_addmethod(c, (method)jkivwindow_getdefext, "getdefext", A_CANT, 0);
    // Each command is paired with a test for whether it is available. Those that work on selected
    // rows are off while nothing is selected.
    class_addcommand(c, (method)cmd_cut, (method)enable_selected, nullptr, "cut");
    class_addcommand(c, (method)cmd_copy, (method)enable_selected, nullptr, "copy");
    class_addcommand(c, (method)cmd_clr, (method)enable_selected, nullptr, "clr");
    class_addcommand(c, (method)cmd_selectall, (method)enable_always, nullptr, "selectall");
    class_addcommand(c, (method)cmd_windsave, (method)enable_always, nullptr, "windsave");
    class_addcommand(c, (method)cmd_windsave, (method)enable_always, nullptr, "windsaveas");
    class_addcommand(c, (method)cmd_sortbytime, (method)enable_always, nullptr, "sortbytime");
    class_addcommand(c, (method)cmd_reveal, (method)enable_reveal, nullptr, "reveal");
    class_addcommand(c, (method)cmd_dialog, (method)enable_dialog, nullptr, "dialog");
    class_addcommand(c, (method)cmd_kivclearall, (method)enable_always, nullptr, "kivclearall");
    if (class_register(S("nobox"), c) != 0)
        return;
    s_console_class = c;
    jkivwindow_definepreferences();
}

// May be called more than once. While the application object is missing it returns without setting
// done, so a later call can still define the preferences.
extern "C" void jkivwindow_definepreferences(void)
{
    // Without the application object (headless start-ups) there are no
    // preferences to define.
    static bool done = false;
    if (done || !S("kiv")->thing)
        return;
    done = true;
    const long flags = PREFERENCES_FLAGS_INVISIBLE;
    preferences_define("kivwindow_rect", "atom", "Kiv Window Location", "rect", "Windows", 0,
                       (method)rect_get, (method)rect_set, flags);
    preferences_define("kivwindow_fontname", "symbol", "Kiv Window Font Name", "font", "Windows",
                       0, (method)fontname_get, (method)fontname_set, flags);
    preferences_define("kivwindow_fontsize", "long", "Kiv Window Font Size", nullptr, "Windows",
                       0, (method)fontsize_get, (method)fontsize_set, flags);
}
