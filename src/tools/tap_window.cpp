// tap_window.cpp: the Watchpoints window: a locked patcher with one table box
// listing every watchpoint as a row that follows its watchpoint: number and
// action menus, the sender, the patcher, the last value, the count and the
// recent history.

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "dataview/jdataview_internal.h"
#include "dataview/viewer_box.h"
#include "kernel/msg_stack_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/dispatch.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "tools/tool_panel.h"
#include "tools/wiretap.h"

namespace {

// Keeps a table in step with the live watchpoints and turns menu choices in its cells into changes
// on the patch cords that carry them. The controller holds the window's patcher, the patcher holds
// the viewer box, and the viewer owns the data view and one row object per watchpoint. A row
// attaches to its watchpoint, so notifications redraw it or delete it. Edits run the other way,
// from the table's set-value messages through set_info to the cord's attribute. The file-level
// pointers to the current controller and the newest viewer are cleared as those objects go, and
// the classes must be registered before a window can be made.
t_symbol* S(const char* s) { return gensym(s); }

// The object header has to stay first, because rows are cast to and from t_object and handed to
// the table as plain pointers. The row does not own its watchpoint or its viewer.
struct t_tapdisplay {
    t_object ob;
    t_object* wiretap;
    t_object* viewer;
    // Taken once when the row is made, so renaming the patcher later does not change the cell. It
    // is never null after add_row, which lets viewer_getcelltext read its name unchecked.
    t_symbol* title;
};

// The box must be the first member, since the same pointer is used as a t_object and as a t_jbox.
// The viewer owns both the data view and the row objects.
struct t_tapviewer {
    t_jbox box;
    t_jrgba brgba;
    t_jrgba frgba;
    t_jrgba frgba2;
    t_jdataview* dv;
    // Held by pointer because object_alloc hands back raw memory and runs no C++ constructors.
    // viewer_new creates the vector and viewer_free deletes it.
    std::vector<t_tapdisplay*>* rows;
    double rowheight;
};

// Ties one window to its saved state. It is attached to both the patcher and the viewer, and it
// owns the widths dictionary, which it frees before taking a new one.
struct t_tapcontroller {
    t_object ob;
    t_object* viewer;
    t_object* patcher;
    t_dictionary* widths;
};

t_class* s_display_class = nullptr;
t_class* s_viewer_class = nullptr;
t_class* s_controller_class = nullptr;
// The viewer that tapwindow_addwatchpoint adds rows to. It is set at the end of viewer_new and
// cleared by viewer_free, so it does not outlive its box.
t_tapviewer* s_newest = nullptr;
t_tapcontroller* s_controller = nullptr;
// Left, top, width and height of the window. It seeds the next window and is overwritten when the
// patcher closes or the preference is set.
double s_rect[4] = {300, 100, 380, 400};

t_tapdisplay* as_display(void* row) { return (t_tapdisplay*)row; }

// Bit 1 is watch and bit 2 is break, so 3 means both. A row without a watchpoint counts as 0, the
// same as a watchpoint with no action.
long flags_of(t_tapdisplay* d) { return d->wiretap ? wiretap_get_flags(d->wiretap) : 0; }

t_object* line_of(t_tapdisplay* d)
{
    return d->wiretap ? object_attr_getobj(d->wiretap, S("line")) : nullptr;
}

// ---- rows ----

void display_remove(t_tapdisplay* d)
{
    auto* v = (t_tapviewer*)d->viewer;
    if (v && v->rows) {
        jdataview_deleterow(v->dv, d);
        v->rows->erase(std::remove(v->rows->begin(), v->rows->end(), d), v->rows->end());
    }
    object_free(d);
}

void* display_notify(t_tapdisplay* d, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    if (sender != d->wiretap)
        return nullptr;
    if (msg == S("free")) {
        // Cleared before the row is freed, so display_free does not try to detach from a
        // watchpoint that is already on its way out.
        d->wiretap = nullptr;
        display_remove(d);
    } else if (msg == S("attr_modified") && data && d->viewer) {
        auto* name = (t_symbol*)object_method((t_object*)data, S("getname"));
        // The whole row is redrawn, so a new message also brings the count and history cells up to
        // date.
        if (name == S("lastmessage") || name == S("flags"))
            jdataview_redrawrow(((t_tapviewer*)d->viewer)->dv, d);
    }
    return nullptr;
}

// Runs for rows freed with the viewer too. There the watchpoint is still alive and must stop
// notifying this row.
void display_free(t_tapdisplay* d)
{
    if (d->wiretap)
        object_detach_byptr(d, d->wiretap);
    d->wiretap = nullptr;
}

// Used for the watchpoints found when the viewer opens and for those added later. The row is
// filled in completely before it is attached and shown, because the table may ask for its cells
// and the watchpoint may notify it from then on.
void add_row(t_tapviewer* x, t_object* w)
{
    auto* d = (t_tapdisplay*)object_alloc(s_display_class);
    if (!d)
        return;
    d->wiretap = w;
    d->viewer = (t_object*)x;
    t_object* patcher = object_attr_getobj(w, S("patcher"));
    t_symbol* title = patcher ? jpatcher_get_title(patcher) : nullptr;
    d->title = title ? title : S("");
    object_register(S("nobox"), symbol_unique(), d);
    object_attach_byptr(d, w);
    x->rows->push_back(d);
    jdataview_addrow(x->dv, d);
}

// ---- the table's client ----

void viewer_getcelltext(t_tapviewer*, t_symbol* colname, void* row, char* text, long size)
{
    if (!text || size <= 0 || !row)
        return;
    // Starting from an empty string means an unknown column or a row without a watchpoint shows
    // blank instead of whatever was in the buffer.
    text[0] = 0;
    t_tapdisplay* d = as_display(row);
    if (!d->wiretap)
        return;
    if (colname == S("classname")) {
        t_symbol* s = object_attr_getsym(d->wiretap, S("classname"));
        snprintf_zero(text, (size_t)size, "%s", s ? s->name : "");
    } else if (colname == S("value")) {
        long length = 0;
        char* value = nullptr;
        if (object_attr_gettext(d->wiretap, S("lastmessage"), &length, &value) == 0 && value) {
            snprintf_zero(text, (size_t)size, "%s", value);
            // The attribute call allocated this text, and ownership came with it, so it is freed
            // once copied.
            sysmem_freeptr(value);
        }
    } else if (colname == S("patchername")) {
        snprintf_zero(text, (size_t)size, "%s", d->title->name);
    } else if (colname == S("count")) {
        snprintf_zero(text, (size_t)size, "%ld", wiretap_getcount(d->wiretap));
    } else if (colname == S("history")) {
        wiretap_recenthistory(d->wiretap, text, size);
    }
}

// Answers for the action column alone. The flags double as the index into the menu built by
// viewer_getcellmenu: flags of 2 pick the third label, "break".
void viewer_getcellvalue(t_tapviewer*, t_symbol* colname, void* row, long* count, t_atom* values)
{
    if (!count || !values || *count < 1 || !row || colname != S("action"))
        return;
    atom_setlong(values, flags_of(as_display(row)));
    *count = 1;
}

// On entry count holds the room in items, and on return the number of labels written. With seven
// labels and room for four, the first four are written and count becomes 4.
void viewer_getcellmenu(t_tapviewer*, t_symbol* colname, void* row, long* count, t_atom* items,
                        char** enabled, long*)
{
    if (!count || !row)
        return;
    const long capacity = *count;
    *count = 0;
    if (enabled)
        *enabled = nullptr;
    if (!items)
        return;
    t_tapdisplay* d = as_display(row);
    std::vector<const char*> labels;
    std::vector<char> on;
    if (colname == S("number")) {
        const bool historyon = d->wiretap && object_attr_getlong(d->wiretap, S("keephistory"));
        const bool hasatoms = d->wiretap && wiretap_historysize(d->wiretap) > 0;
        // The positions are a contract with number_setvalue, which switches on the chosen index.
        // The separator takes index 3, so inserting or moving an entry means renumbering the cases
        // there. The enabled list below must keep the same length and order.
        labels = {"Remove Watchpoint", "Show in Patcher", "Reset Count", "-",
                  historyon ? "Disable History" : "Enable History", "Clear History",
                  "Open History in Text Window"};
        // Removal is greyed out while the message tracing loop is running, and the two history
        // commands are greyed out while there is nothing recorded.
        on = {(char)(g_msg_debug.intraceloop.load() ? 0 : 1), 1, 1, 0, 1, (char)hasatoms,
              (char)hasatoms};
    } else if (colname == S("action")) {
        // The order follows the flag values 0 to 3, which action_setvalue takes straight from the
        // chosen index.
        labels = {"none", "watch", "break", "break/watch"};
        on = {1, 1, 1, 1};
    }
    const long n = (long)labels.size() < capacity ? (long)labels.size() : capacity;
    // The separator is passed through as it stands, and the other labels are translated.
    for (long i = 0; i < n; i++)
        atom_setsym(items + i, S(strcmp(labels[i], "-") ? str_tr(labels[i]) : "-"));
    *count = n;
    // The array is allocated here and left for the caller to release. If the allocation fails the
    // pointer stays null, and the labels are still returned.
    if (enabled && n) {
        *enabled = (char*)sysmem_newptr(n);
        if (*enabled)
            for (long i = 0; i < n; i++)
                (*enabled)[i] = on[i];
    }
}

void number_rowcomponent(t_tapviewer*, t_symbol*, void*, long* kind, long* options)
{
    if (kind)
        *kind = 5;
    if (options)
        *options = 13;
}

void action_rowcomponent(t_tapviewer*, t_symbol*, void*, long* kind, long* options)
{
    if (kind)
        *kind = 5;
    if (options)
        *options = 9;
}

// Writes an id and flags pair to the cord the watchpoint sits on; it does not touch the watchpoint
// directly. Removal passes 0 and 0, while a change of action passes the current id with new flags,
// such as 4 and 3 for watchpoint 4 set to break/watch. The key names the undo step. Without a cord
// nothing happens.
void set_info(t_tapdisplay* d, const char* key, long id, long flags)
{
    t_object* line = line_of(d);
    if (!line)
        return;
    t_object* patcher = object_attr_getobj(d->wiretap, S("patcher"));
    t_object* controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    t_atom info[2];
    atom_setlong(info, id);
    atom_setlong(info + 1, flags);
    // A patcher without a controller has no transaction to record into, so the value is set
    // straight on the cord.
    if (!controller) {
        object_attr_setvalueof(line, S("wiretap_info"), 2, info);
        return;
    }
    // Set through the controller, which records the value before for undo.
    jpatchercontroller_begintransaction_localized(controller, S(key));
    t_atom cord;
    atom_setobj(&cord, line);
    jpatchercontroller_setattr(controller, 1, &cord, S("wiretap_info"), 2, info);
    jpatchercontroller_endtransaction(controller);
}

// Carries out the menu's removal after the table's call has returned. Once the watchpoint is
// freed, display_notify frees this row too, which must not happen while the table is still working
// with it. The watchpoint is tested again because time has passed since the choice.
void remove_deferred(t_tapdisplay* d, t_symbol*, long, t_atom*)
{
    if (d->wiretap)
        set_info(d, "Remove Watchpoint", 0, 0);
}

void number_setvalue(t_tapviewer* x, t_symbol*, void* row, long count, t_atom* values)
{
    if (!row || count < 1 || !values)
        return;
    t_tapdisplay* d = as_display(row);
    if (!d->wiretap)
        return;
    // The value is the index of the chosen menu entry, as laid out in viewer_getcellmenu. Index 3
    // is the separator and falls to the default.
    switch ((long)atom_getlong(values)) {
    case 0:
        defer_sys_low(&d->ob, (t_deferfn)remove_deferred, nullptr, 0, nullptr);
        break;
    case 1:
        if (t_object* p = object_attr_getobj(d->wiretap, S("patcher")))
            object_method(p, S("vis"));
        break;
    case 2:
        wiretap_resetcount(d->wiretap);
        // Asked for explicitly, because display_notify redraws for a new message or changed flags
        // and not for a changed count.
        jdataview_redrawcell(x->dv, S("count"), row);
        break;
    case 4:
        // Flips the current setting, the same one that decided whether the menu read Enable or
        // Disable.
        wiretap_sethistory(d->wiretap, !object_attr_getlong(d->wiretap, S("keephistory")));
        break;
    case 5:
        wiretap_clearhistory(d->wiretap);
        break;
    case 6:
        wiretap_openhistory(d->wiretap);
        break;
    default:
        break;
    }
}

void action_setvalue(t_tapviewer* x, t_symbol*, void* row, long count, t_atom* values)
{
    if (!row || count < 1 || !values)
        return;
    t_tapdisplay* d = as_display(row);
    const long flags = (long)atom_getlong(values);
    // Values outside 0 to 3 are ignored, and choosing the action already in force is skipped so
    // that it leaves no empty undo step.
    if (d->wiretap && flags >= 0 && flags <= 3 && flags != flags_of(d))
        set_info(d, "Modify Watchpoint", wiretap_get_id(d->wiretap), flags);
    // Done even when nothing was changed, so the cell shows the flags the watchpoint really has
    // and not the entry just picked.
    jdataview_redrawrow(x->dv, row);
}

// Draws the watchpoint's number on a disc whose colour shows the action: pale green for none,
// orange for watch, red for break. The watch bit is tested first, so both together give an orange
// disc, which then gets a red dot.
void number_paint(t_tapviewer*, t_object* view, t_symbol*, void* row, long, double width,
                  double)
{
    t_jgraphics* g = view ? (t_jgraphics*)patcherview_get_jgraphics(view) : nullptr;
    if (!g || !row)
        return;
    t_tapdisplay* d = as_display(row);
    const long flags = flags_of(d);
    const double s = width;
    double r = 204 / 255.0, gr = 219 / 255.0, b = 204 / 255.0;
    if (flags & 1)
        r = 235 / 255.0, gr = 161 / 255.0, b = 88 / 255.0;
    else if (flags & 2)
        r = 221 / 255.0, gr = 70 / 255.0, b = 82 / 255.0;
    jgraphics_set_source_rgba(g, r, gr, b, 1);
    // Both coordinates come from the width, so the height plays no part. At a width of 22 the disc
    // starts at 11 - 8 = 3 and ends at 19, and the inner dot runs from 6 to 15.
    jgraphics_ellipse(g, s / 2 - 8, s / 2 - 8, 16, 16);
    jgraphics_fill(g);
    if (flags == 3) {
        // The dot is solid while messages are being traced and fainter otherwise.
        jgraphics_set_source_rgba(g, 221 / 255.0, 70 / 255.0, 82 / 255.0,
                                  msg_debug_tracing() ? 1.0 : 0.68);
        jgraphics_ellipse(g, s / 2 - 5, s / 2 - 5, 9, 9);
        jgraphics_fill(g);
    }
    char text[32];
    snprintf_zero(text, sizeof text, "%ld", d->wiretap ? wiretap_get_id(d->wiretap) : 0L);
    // White text on the orange and red discs, black on the pale one.
    const double c = flags ? 1.0 : 0.0;
    jgraphics_set_source_rgba(g, c, c, c, 1);
    jgraphics_select_font_face(g, "Arial", 0, 1);
    jgraphics_set_font_size(g, 11.5);
    jgraphics_move_to(g, s / 2 - 4, s / 2 + 4);
    jgraphics_show_text(g, text);
}

// The row pointer is itself an object, since t_tapdisplay begins with its header, so it can be
// returned as it is.
void* viewer_getrowobject(t_tapviewer*, void* row) { return row; }

void viewer_nothing(t_tapviewer*) {}

void viewer_columnclue(t_tapviewer*, t_jcolumn* column, long, const char** title,
                       const char** text, char* ismessage)
{
    if (!column || !title || !text || !ismessage)
        return;
    *title = "tapwindow";
    *text = jcolumn_getname(column)->name;
    *ismessage = 1;
}

// ---- the box ----

void* viewer_notify(t_tapviewer* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

// Can also run on a half-built viewer from viewer_new, so the rows and the data view are each
// tested before use.
void viewer_free(t_tapviewer* x)
{
    // Cleared first, so no new watchpoint can be added to a viewer that is being taken apart.
    if (s_newest == x)
        s_newest = nullptr;
    jbox_free(&x->box);
    if (x->rows) {
        std::vector<t_tapdisplay*> rows;
        // The rows move to a local list and the table is emptied before they are freed, so neither
        // the viewer nor the table refers to a row while it is being destroyed.
        rows.swap(*x->rows);
        if (x->dv)
            jdataview_clear(x->dv);
        for (t_tapdisplay* d : rows)
            object_free(d);
        delete x->rows;
        x->rows = nullptr;
    }
    if (x->dv)
        object_free(x->dv);
    x->dv = nullptr;
}

void set_colour(t_jrgba& c, double r, double g, double b, double a)
{
    c.red = r;
    c.green = g;
    c.blue = b;
    c.alpha = a;
}

// Labels are translated for display, but the name stays fixed, because the cell methods compare
// against it. Equal width, minimum and maximum, as for the number column, give a column that
// cannot be resized.
void add_column(t_tapviewer* x, const char* name, const char* label, long width, long minimum,
                long maximum, bool hideable)
{
    t_jcolumn* c = jdataview_addcolumn(x->dv, S(name), nullptr);
    if (!c)
        return;
    jcolumn_setlabel(c, S(label[0] ? str_tr(label) : ""));
    jcolumn_setwidth(c, width);
    jcolumn_setminwidth(c, minimum);
    jcolumn_setmaxwidth(c, maximum);
    jcolumn_sethideable(c, hideable ? 1 : 0);
}

// Needs a dictionary argument and returns null without one. Later failures free the object, which
// goes through viewer_free, so the data view pointer and the vector are set before the first step
// that can fail.
void* viewer_new(t_symbol*, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    auto* x = d && s_viewer_class ? (t_tapviewer*)object_alloc(s_viewer_class) : nullptr;
    if (!x)
        return nullptr;
    set_colour(x->brgba, 1, 1, 1, 1);
    set_colour(x->frgba, 0.95, 0.95, 0.95, 1);
    set_colour(x->frgba2, 0.65, 0.67, 0.75, 1);
    x->rowheight = 18;
    x->dv = nullptr;
    x->rows = new std::vector<t_tapdisplay*>;
    const long flags = JBOX_DRAWFIRSTIN | JBOX_NOFRAME | JBOX_DRAWINLAST | JBOX_GROWBOTH;
    if (jbox_new(&x->box, flags, argc, argv) != 0) {
        object_free(x);
        return nullptr;
    }
    x->box.firstin = (t_object*)x;
    // Applied before the data view is made, so that saved colours and row height replace the
    // presets above and are the values passed to the table below.
    attr_dictionary_process(x, d);
    x->dv = jdataview_new();
    if (!x->dv) {
        object_free(x);
        return nullptr;
    }
    // From here the table sends its questions to this box by message name. The names given to the
    // columns below must match those registered in tapwindow_initclass.
    jdataview_setclient(x->dv, (t_object*)x);
    jdataview_setautosizeright(x->dv, 1);
    jdataview_setautosizebottom(x->dv, 1);
    jdataview_setheight(x->dv, (long)x->rowheight);
    if (t_symbol* font = jbox_get_fontname((t_object*)x))
        jdataview_setfontname(x->dv, font);
    jdataview_setfontsize(x->dv, jbox_get_fontsize((t_object*)x));
    jdataview_setrowcolor1(x->dv, &x->brgba);
    jdataview_setrowcolor2(x->dv, &x->frgba);
    jdataview_setselectcolor(x->dv, &x->frgba2);
    jdataview_setdragenabled(x->dv, 0);
    jdataview_setcolumnheadercluemsg(x->dv, S("columnclue"));
    add_column(x, "number", "", 22, 22, 22, false);
    if (t_jcolumn* c = jdataview_getnamedcolumn(x->dv, S("number"))) {
        jcolumn_setcustompaint(c, S("number_paint"));
        jcolumn_setrowcomponentmsg(c, S("number_rowcomponent"));
        jcolumn_setvaluemsg(c, S("number_setvalue"), nullptr, nullptr);
    }
    add_column(x, "action", "Action", 50, 40, 80, true);
    if (t_jcolumn* c = jdataview_getnamedcolumn(x->dv, S("action"))) {
        jcolumn_setrowcomponentmsg(c, S("action_rowcomponent"));
        jcolumn_setvaluemsg(c, S("action_setvalue"), nullptr, nullptr);
    }
    add_column(x, "classname", "Sender", 75, 50, 150, true);
    add_column(x, "patchername", "Patcher", 75, 50, 150, true);
    add_column(x, "value", "Value", 75, 50, 250, false);
    add_column(x, "count", "Count", 60, 30, 100, true);
    add_column(x, "history", "History", 100, 30, 350, true);
    // Picks up the watchpoints that existed before the window opened; later ones arrive through
    // tapwindow_addwatchpoint.
    for (long i = 0, n = wiretap_count(); i < n; i++)
        if (t_object* w = wiretap_getindex(i))
            add_row(x, w);
    s_newest = x;
    jbox_ready(&x->box);
    return x;
}

// ---- the window ----


void* controller_notify(t_tapcontroller* x, t_symbol*, t_symbol* msg, void* sender, void*)
{
    if (msg != S("free") || sender != x->patcher)
        return nullptr;
    // The position is read while the view can still be reached. Without a view, or if reading
    // fails, the earlier rectangle is kept.
    if (t_object* view = jpatcher_get_firstview(x->patcher)) {
        t_rect r{};
        if (patcherview_get_rect(view, &r) == 0)
            s_rect[0] = r.x, s_rect[1] = r.y, s_rect[2] = r.width, s_rect[3] = r.height;
    }
    toolpanel_forgetowner(x->patcher, &x->ob);
    // The viewer box goes with the patcher, after this: it must not tell a
    // freed window that it goes.
    if (x->viewer)
        object_detach_byptr(x, x->viewer);
    object_detach_byptr(x, x->patcher);
    // With this cleared, controller_free skips its own freeing of the patcher, which is already
    // being freed.
    x->patcher = nullptr;
    x->viewer = nullptr;
    if (s_controller == x)
        s_controller = nullptr;
    object_free(x);
    return nullptr;
}

// Runs when the window is hidden. The widths are written to preferences and also kept here, so
// tapcontroller_show can put them back if the same window is shown again.
void controller_invis(t_tapcontroller* x, t_object*)
{
    if (x->widths)
        object_free(x->widths);
    x->widths = nullptr;
    if (x->viewer && ((t_tapviewer*)x->viewer)->dv) {
        jdataview_savecolumnwidths(((t_tapviewer*)x->viewer)->dv, &x->widths);
        if (x->widths)
            preferences_writedictionary(x->widths, "tapwindow.kivpref");
    }
}

// Covers the other direction from controller_notify: the controller goes first and takes its
// patcher along. It detaches before freeing the patcher, since the resulting notification would
// otherwise come back to an object being destroyed.
void controller_free(t_tapcontroller* x)
{
    if (s_controller == x)
        s_controller = nullptr;
    if (x->widths)
        object_free(x->widths);
    x->widths = nullptr;
    if (t_object* p = x->patcher) {
        object_detach_byptr(x, p);
        x->patcher = nullptr;
        object_free(p);
    }
}

// Builds the patcher and its viewer without showing them. The pointers are cleared first because a
// failed patcher sends x through controller_free. A missing viewer is tolerated, so x->viewer has
// to be tested wherever it is used.
t_tapcontroller* controller_new()
{
    auto* x = (t_tapcontroller*)object_alloc(s_controller_class);
    if (!x)
        return nullptr;
    x->viewer = x->patcher = nullptr;
    x->widths = nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    x->patcher = toolpanel_newpatcher(str_tr("Watchpoints"), s_rect);
    if (!x->patcher) {
        object_free(x);
        return nullptr;
    }
    toolpanel_attach(&x->ob, x->patcher);
    preferences_readdictionary("tapwindow.kivpref", &x->widths);
    x->viewer = toolpanel_addviewer(x->patcher, "tapviewer", 12);
    if (x->viewer)
        object_attach_byptr(&x->ob, x->viewer);
    return x;
}


// Offers the open window's view if there is one, with the stored rectangle alongside for when
// there is none.
t_kiv_err rect_get(t_object*, t_object*, long* ac, t_atom** av)
{
    t_object* view = s_controller && s_controller->patcher
                         ? jpatcher_get_firstview(s_controller->patcher)
                         : nullptr;
    return toolpanel_getrect(view, s_rect, ac, av);
}

// Changes the stored rectangle, which controller_new reads, so the new place applies to the next
// window made.
t_kiv_err rect_set(t_object*, t_object*, long ac, t_atom* av)
{
    return toolpanel_setrect(s_rect, std::numeric_limits<double>::lowest(), ac, av);
}

}  // namespace

// Each class pointer is stored only once registration has succeeded, and the controller's comes
// last. A set controller class therefore means that all three are ready, which is what the test on
// entry and tapcontroller_show rely on.
extern "C" void tapwindow_initclass(void)
{
    if (s_controller_class)
        return;
    t_class* c = class_new("tapdisplay", nullptr, (method)display_free,
                           (long)sizeof(t_tapdisplay), nullptr, 0, 0);
    if (!c)
        return;
    class_addmethod(c, (method)display_notify, "notify", A_CANT, 0);
    if (class_register(S("nobox"), c) != 0)
        return;
    s_display_class = c;

    c = class_new("tapviewer", (method)viewer_new, (method)viewer_free, (long)sizeof(t_tapviewer),
                  nullptr, A_GIMME, 0);
    if (!c)
        return;
    // Has the constructor called with a dictionary, which viewer_new insists on.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_COLOR | JBOX_FONTATTR);
    class_addmethod(c, (method)viewer_notify, "notify", A_CANT, 0);
    viewerbox_addmethods<t_tapviewer, &t_tapviewer::dv>(c);
    class_addmethod(c, (method)viewer_getcelltext, "getcelltext", A_CANT, 0);
    class_addmethod(c, (method)viewer_getcellvalue, "getcellvalue", A_CANT, 0);
    class_addmethod(c, (method)viewer_getcellmenu, "getcellmenu", A_CANT, 0);
    class_addmethod(c, (method)viewer_getrowobject, "getrowobject", A_CANT, 0);
    class_addmethod(c, (method)viewer_nothing, "selected", A_CANT, 0);
    class_addmethod(c, (method)number_paint, "number_paint", A_CANT, 0);
    class_addmethod(c, (method)number_rowcomponent, "number_rowcomponent", A_CANT, 0);
    class_addmethod(c, (method)number_setvalue, "number_setvalue", A_CANT, 0);
    class_addmethod(c, (method)action_rowcomponent, "action_rowcomponent", A_CANT, 0);
    class_addmethod(c, (method)action_setvalue, "action_setvalue", A_CANT, 0);
    class_addmethod(c, (method)viewer_columnclue, "columnclue", A_CANT, 0);
    class_addattr(c, attr_offset_new("dv", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     nullptr, nullptr, (long)offsetof(t_tapviewer, dv)));
    toolpanel_addcolour(c, "brgba", (long)offsetof(t_tapviewer, brgba), "1. 1. 1. 1.", false);
    toolpanel_addcolour(c, "frgba", (long)offsetof(t_tapviewer, frgba), "0.95 0.95 0.95 1.", false);
    toolpanel_addcolour(c, "frgba2", (long)offsetof(t_tapviewer, frgba2),
                        "0.65 0.67 0.75 1.", false);
    class_addattr(c, attr_offset_new("rowheight", S("float64"), 0, nullptr, nullptr,
                                     (long)offsetof(t_tapviewer, rowheight)));
    class_attr_addattr_parse(c, "rowheight", "default", "atom", 0, "18");
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 200. 200.");
    // Registered among the boxes, unlike the other two classes, because the viewer is created
    // inside a patcher by its class name.
    if (class_register(S("box"), c) != 0)
        return;
    s_viewer_class = c;

    c = class_new("tapcontroller", nullptr, (method)controller_free,
                  (long)sizeof(t_tapcontroller), nullptr, 0, 0);
    if (!c)
        return;
    class_addmethod(c, (method)controller_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)controller_invis, "patcherview_invis", A_CANT, 0);
    if (class_register(S("nobox"), c) != 0)
        return;
    s_controller_class = c;
    // Publishes a function pointer through a symbol. It is not a real object, so whoever looks it
    // up must cast it back to a function and never send it messages.
    S("tapcontroller_show")->thing = (t_object*)(void*)&tapcontroller_show;
    tapwindow_definepreferences();
}

extern "C" void tapwindow_definepreferences(void)
{
    // Without the application object (headless start-ups) there are no
    // preferences to define.
    static bool done = false;
    if (done || !S("kiv")->thing)
        return;
    // Set only after the application object has been found, so a call that came too early can be
    // repeated later. That repeat has to call this function directly, because tapwindow_initclass
    // returns at once when the classes exist.
    done = true;
    preferences_define("tapwindow_rect", "atom", "Wiretap Window Location", "rect", "Windows", 0,
                       (method)rect_get, (method)rect_set, PREFERENCES_FLAGS_INVISIBLE);
}

// Makes the window on first use and brings the existing one forward after that, so there is one
// controller at a time.
extern "C" void tapcontroller_show(void)
{
    tapwindow_initclass();
    if (!s_controller_class)
        return;
    if (!s_controller)
        s_controller = controller_new();
    t_tapcontroller* x = s_controller;
    if (!x || !x->patcher)
        return;
    // Widths are restored only when no view is open. Doing it for a visible window would undo
    // column changes made since it was opened.
    if (!jpatcher_get_firstview(x->patcher) && x->widths && x->viewer)
        jdataview_restorecolumnwidths(((t_tapviewer*)x->viewer)->dv, x->widths);
    object_method(x->patcher, S("vis"));
    // Looked up again after showing, since the view may not have existed before.
    if (t_object* view = jpatcher_get_firstview(x->patcher))
        object_attr_setobj(view, S("owner"), &x->ob);
}

// With no viewer open there is nothing to do: the next viewer_new lists the watchpoint along with
// the rest.
extern "C" void tapwindow_addwatchpoint(t_object* wiretap)
{
    if (s_newest && wiretap)
        add_row(s_newest, wiretap);
}

// Null when there is no window or its viewer could not be made. The pointer is borrowed and lasts
// no longer than the window.
extern "C" t_object* tapcontroller_getviewer(void)
{
    return s_controller ? s_controller->viewer : nullptr;
}

extern "C" t_object* tapcontroller_getpatcher(void)
{
    return s_controller ? s_controller->patcher : nullptr;
}
