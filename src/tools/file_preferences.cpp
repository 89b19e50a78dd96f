// file_preferences.cpp: the File Preferences window. A controller shows a
// locked window patcher holding one table box; each row is a slot of a
// search path. Without an owner the slots are the application's own (slots
// 1 and 2 read-only); with one, every slot operation is sent to the owner.

#include "tools/file_preferences.h"

#include <cstring>
#include <string>
#include <vector>

#include "dataview/jdataview_internal.h"
#include "dataview/viewer_box.h"
#include "files/pathlists_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/dispatch.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "tools/jed.h"
#include "tools/tool_panel.h"

namespace {

// Shows the slots of a search path as table rows and turns cell edits and commands into slot
// operations. A controller builds its window on first show, and the table box in it points back to
// the controller through its owner field. The table holds no slot data: a row is just a slot
// number, and cell callbacks read names, paths and flags through the slot functions when asked.
// Those functions are the one place where an owner's messages and the application's own list part
// ways. Once a window closes, the controller drops its pointers and can build another.
t_symbol* S(const char* s) { return gensym(s); }

// The object header must come first, because the code casts between this type and t_object. A null
// patcher means that no window is open; viewer is valid only while that window lives.
struct t_filepreferences {
    t_object ob;
    t_object* patcher;
    t_object* viewer;
    t_object* owner;
    t_symbol* title;
};

// The box must stay the first member for the casts to t_object. The owner here is the controller,
// not the controller's own owner, and is null until build_window sets it.
struct t_fpviewer {
    t_jbox box;
    t_jdataview* dv;
    t_jrgba brgba;
    t_jrgba frgba;
    t_jrgba frgba2;
    double rowheight;
    t_object* owner;
};

// Both stay null until their class is registered, which is how the constructors below know whether
// they can allocate.
t_class* s_controller_class = nullptr;
t_class* s_viewer_class = nullptr;
// The controller without an owner, made on the first filepreferences_show and cleared by
// controller_free however it gets freed.
t_filepreferences* s_app = nullptr;
t_fpviewer* s_newest = nullptr;
const double kRect[4] = {200, 100, 585, 380};

// The marker for a slot without a path or name. Symbols are interned, so the code can compare
// against it by pointer.
t_symbol* none() { return S("<none>"); }

// A row handle is the slot number itself stored in a pointer. Slots count from 1, so no row
// becomes null, which first_selected takes as the end of the selection.
void* row_of(long slot) { return (void*)(t_ptr_int)slot; }
long slot_of(void* row) { return (long)(t_ptr_int)row; }

// Null while the box is not yet tied to a controller. The cell callbacks then fall back to a null
// owner, that is, to the application's search path.
t_filepreferences* controller_of(t_fpviewer* v) { return (t_filepreferences*)v->owner; }

// ---- slot operations: the owner's, or the application's search path ----

long slot_count(t_object* owner)
{
    if (owner)
        return (long)(t_ptr_int)object_method(owner, S("pathslot_getprefsize"));
    return path_getprefsize(PATHLIST_SEARCH);
}

bool slot_readonly(t_object* owner, long slot)
{
    if (owner)
        return object_method(owner, S("pathslot_isreadonly"), (void*)(t_ptr_int)slot) != nullptr;
    return slot < 3;
}

// Never returns null, so callers can read the symbol's name directly; slot_path keeps the same
// rule.
t_symbol* slot_name(t_object* owner, long slot)
{
    t_symbol* s = nullptr;
    if (owner)
        object_method(owner, S("pathslot_getname"), (void*)(t_ptr_int)slot, &s);
    else
        path_getpreflabel(1, slot, &s);
    return s ? s : none();
}

t_symbol* slot_path(t_object* owner, long slot)
{
    t_symbol* s = nullptr;
    if (owner)
        object_method(owner, S("pathslot_getpath"), (void*)(t_ptr_int)slot, &s);
    else
        path_getprefstring(PATHLIST_SEARCH, slot, &s);
    return s ? s : none();
}

long slot_flags(t_object* owner, long slot)
{
    long f = 0;
    if (owner)
        object_method(owner, S("pathslot_getflags"), (void*)(t_ptr_int)slot, &f);
    else
        path_getprefflags(1, slot, &f);
    return f;
}

// One call writes path, flags and name together. A caller changing just one of them must first
// read the other two back, or they would be overwritten.
void store(long slot, t_symbol* path, long flags, t_symbol* name)
{
    path_setprefstring(PATHLIST_SEARCH, slot, path, flags, name, 0);
}

void slot_setname(t_object* owner, long slot, t_symbol* name)
{
    if (owner)
        object_method(owner, S("pathslot_setname"), (void*)(t_ptr_int)slot, name);
    else
        store(slot, slot_path(nullptr, slot), slot_flags(nullptr, slot), name);
}

void slot_setflags(t_object* owner, long slot, long flags)
{
    if (owner)
        object_method(owner, S("pathslot_setflags"), (void*)(t_ptr_int)slot, (void*)(t_ptr_int)flags);
    else
        store(slot, slot_path(nullptr, slot), flags, slot_name(nullptr, slot));
}

// For the application's list this changes two things: the stored slot and the live search path.
// The old path has to be read before the store replaces it, since it is needed to take the old
// folder out. Setting the same path again stops after the store, so the folder is not removed and
// added for nothing, and the marker for an empty slot is neither removed nor added.
void slot_setpath(t_object* owner, long slot, t_symbol* path)
{
    if (owner) {
        object_method(owner, S("pathslot_setpath"), (void*)(t_ptr_int)slot, path);
        return;
    }
    t_symbol* old = slot_path(nullptr, slot);
    long flags = slot_flags(nullptr, slot);
    store(slot, path, flags, slot_name(nullptr, slot));
    if (old == path)
        return;
    if (old != none())
        path_removenamed(1, old->name);
    if (path != none())
        path_addnamed(PATHLIST_SEARCH, path->name, flags ? 1 : 0, 1);
}

// An owner receives the null path and name as they are and picks its own defaults. The
// application's list fills them in: adding slot 5 without either stores the empty marker under the
// name "userpath_5". No folder joins the live search path here; that happens when slot_setpath
// gives the slot a real one.
void slot_add(t_object* owner, long slot, t_symbol* path, long flags, t_symbol* name)
{
    if (owner) {
        object_method(owner, S("pathslot_addslot"), (void*)(t_ptr_int)slot, path,
                      (void*)(t_ptr_int)flags, name, (void*)0);
        return;
    }
    char label[64];
    snprintf_zero(label, sizeof label, "userpath_%ld", slot);
    store(slot, path ? path : none(), flags, name ? name : S(label));
}

// A new text of every folder of the search path, one a line; the caller frees it.
t_handle slot_listpaths(t_object* owner)
{
    if (owner)
        return (t_handle)object_method(owner, S("pathslot_listpaths"));
    return path_tobuffer(g_pathlist_search);
}

// ---- rows ----

void refresh(t_filepreferences* x)
{
    t_fpviewer* v = (t_fpviewer*)x->viewer;
    if (!v || !v->dv)
        return;
    const long end = slot_count(x->owner);
    const long shown = jdataview_getnumrows(v->dv);
    if (shown < end) {
        for (long s = shown + 1; s <= end; ++s) {
            jdataview_addrow(v->dv, row_of(s));
            jdataview_showrow(v->dv, row_of(s));
        }
    } else if (shown == end) {
        jdataview_redrawrow(v->dv, nullptr);
    } else {
        for (long s = shown; s > end; --s)
            jdataview_deleterow(v->dv, row_of(s));
    }
}

// Returns 0 when nothing is selected or there is no table. Several rows can be selected, but the
// commands act on the first one in the returned array, which this function has to free.
long first_selected(t_filepreferences* x)
{
    t_fpviewer* v = (t_fpviewer*)x->viewer;
    if (!v || !v->dv)
        return 0;
    void** rows = jdataview_getselectedrows(v->dv);
    long slot = rows && rows[0] ? slot_of(rows[0]) : 0;
    if (rows)
        sysmem_freeptr(rows);
    return slot;
}

// ---- the table box ----

void viewer_getcelltext(t_fpviewer* x, t_symbol* col, void* row, char* text, long size)
{
    if (!text || size <= 0)
        return;
    // A column without text, such as "recursive", leaves the cell empty instead of showing old
    // buffer contents.
    text[0] = 0;
    t_object* owner = controller_of(x) ? controller_of(x)->owner : nullptr;
    const long slot = slot_of(row);
    if (col == S("slot"))
        snprintf_zero(text, (size_t)size, "%ld", slot);
    else if (col == S("name"))
        strncpy_zero(text, slot_name(owner, slot)->name, size);
    else if (col == S("path"))
        strncpy_zero(text, slot_path(owner, slot)->name, size);
}

// On entry count is the room in values; it is set to 1 only when a value was written, and other
// columns leave it alone. For "recursive" only the lowest bit of the flags counts, so flags of 3
// give 1.
void viewer_getcellvalue(t_fpviewer* x, t_symbol* col, void* row, long* count, t_atom* values)
{
    if (!count || !values || *count < 1)
        return;
    t_object* owner = controller_of(x) ? controller_of(x)->owner : nullptr;
    if (col == S("slot"))
        atom_setlong(values, slot_of(row));
    else if (col == S("recursive"))
        atom_setlong(values, slot_flags(owner, slot_of(row)) & 1);
    else
        return;
    *count = 1;
}

// Limits the path column to folders. The array is allocated here, and the allocated flag tells the
// caller so.
void viewer_getcellfiletypes(t_fpviewer*, t_symbol* col, void*, long* count, t_fourcc** types,
                             char* allocated)
{
    if (!count || !types || col != S("path"))
        return;
    *types = (t_fourcc*)sysmem_newptr(sizeof(t_fourcc));
    if (!*types)
        return;
    (*types)[0] = KIV_FOURCC('f', 'o', 'l', 'd');
    *count = 1;
    if (allocated)
        *allocated = 1;
}

// The row component callbacks use this to give read-only rows kind 0, and the setters check it
// again, so a value arriving by another way cannot change such a slot.
bool readonly_row(t_fpviewer* x, void* row)
{
    t_object* owner = controller_of(x) ? controller_of(x)->owner : nullptr;
    return slot_readonly(owner, slot_of(row));
}

void viewer_name_rowcomponent(t_fpviewer* x, t_symbol*, void* row, long* kind, long* options)
{
    *kind = readonly_row(x, row) ? 0 : 2;
    *options = readonly_row(x, row) ? 0 : 1;
}

void viewer_path_rowcomponent(t_fpviewer* x, t_symbol*, void* row, long* kind, long* options)
{
    *kind = readonly_row(x, row) ? 0 : 2;
    *options = readonly_row(x, row) ? 0 : 8 | 16;
}

void viewer_recursive_rowcomponent(t_fpviewer* x, t_symbol*, void* row, long* kind, long* options)
{
    *kind = readonly_row(x, row) ? 0 : 1;
    *options = 0;
}

// With an owner, nothing else here would redraw the table after an edit, so it is refreshed at
// once. Edits to the application's list are left alone.
void after_edit(t_fpviewer* x)
{
    if (t_filepreferences* c = controller_of(x))
        if (c->owner)
            refresh(c);
}

// Null for an empty list or a first atom that is not a symbol; the name and path setters then
// ignore the edit.
t_symbol* first_symbol(long count, t_atom* values)
{
    return count > 0 && values && atom_gettype(values) == A_SYM ? atom_getsym(values) : nullptr;
}

void viewer_name_setvalue(t_fpviewer* x, t_symbol*, void* row, long count, t_atom* values)
{
    t_symbol* s = first_symbol(count, values);
    if (!s || readonly_row(x, row))
        return;
    slot_setname(controller_of(x) ? controller_of(x)->owner : nullptr, slot_of(row), s);
    after_edit(x);
}

void viewer_path_setvalue(t_fpviewer* x, t_symbol*, void* row, long count, t_atom* values)
{
    t_symbol* s = first_symbol(count, values);
    if (!s || readonly_row(x, row))
        return;
    slot_setpath(controller_of(x) ? controller_of(x)->owner : nullptr, slot_of(row), s);
    after_edit(x);
}

// Any nonzero value is stored as 1, so a 5 sets the same flags as a 1.
void viewer_recursive_setvalue(t_fpviewer* x, t_symbol*, void* row, long count, t_atom* values)
{
    if (readonly_row(x, row) || count < 1 || !values)
        return;
    slot_setflags(controller_of(x) ? controller_of(x)->owner : nullptr, slot_of(row),
                  atom_getlong(values) ? 1 : 0);
    after_edit(x);
}

// The text handed out is the column's name, not its translated label. It belongs to a symbol, so
// the pointer stays valid after the return.
void viewer_clue(t_fpviewer*, t_jcolumn* column, long, const char** title, const char** text,
                 char* ismessage)
{
    if (!column || !title || !text || !ismessage)
        return;
    *title = "filepreferenceswindow";
    *text = jcolumn_getname(column)->name;
    *ismessage = 1;
}

void viewer_cellclue(t_fpviewer* x, t_jcolumn* column, void*, const char** title,
                     const char** text, char* ismessage)
{
    viewer_clue(x, column, 0, title, text, ismessage);
}

void viewer_nothing(t_fpviewer*) {}

void* viewer_notify(t_fpviewer* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

// The name is the key the cell callbacks compare with and must stay untranslated; only the label
// goes through translation.
void add_column(t_fpviewer* x, const char* name, const char* label, long w, long lo, long hi)
{
    t_jcolumn* c = jdataview_addcolumn(x->dv, S(name), nullptr);
    if (!c)
        return;
    jcolumn_setlabel(c, S(str_tr(label)));
    jcolumn_setwidth(c, w);
    jcolumn_setminwidth(c, lo);
    jcolumn_setmaxwidth(c, hi);
    jcolumn_setcellcluemsg(c, S("cellclue"));
}

// Needs a dictionary argument and a registered class. The defaults are set before
// attr_dictionary_process, so that values in the dictionary can replace them, and dv is null
// before the first step that can fail, because viewer_free tests it when the half-built box is
// freed.
void* viewer_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    auto* x = d && s_viewer_class ? (t_fpviewer*)object_alloc(s_viewer_class) : nullptr;
    if (!x)
        return nullptr;
    x->brgba = {1, 1, 1, 1};
    x->frgba = {0.96, 0.96, 0.96, 1};
    x->frgba2 = {0.65, 0.67, 0.75, 1};
    x->rowheight = 14;
    x->owner = nullptr;
    x->dv = nullptr;
    if (jbox_new(&x->box, 71, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    x->box.firstin = (t_object*)x;
    attr_dictionary_process(x, d);
    x->dv = jdataview_new();
    if (!x->dv) {
        object_free(x);
        return nullptr;
    }
    jdataview_setclient(x->dv, (t_object*)x);
    jdataview_setautosizeright(x->dv, 1);
    jdataview_setautosizebottom(x->dv, 1);
    jdataview_setautosizerightcolumn(x->dv, 1);
    jdataview_setcanselectmultiple(x->dv, 1);
    jdataview_setdragenabled(x->dv, 0);
    jdataview_setheight(x->dv, (long)x->rowheight);
    if (t_symbol* font = jbox_get_fontname((t_object*)x))
        jdataview_setfontname(x->dv, font);
    jdataview_setfontsize(x->dv, jbox_get_fontsize((t_object*)x));
    jdataview_setselectcolor(x->dv, &x->frgba2);
    // Both row colours are the same, so rows are not striped.
    jdataview_setrowcolor1(x->dv, &x->frgba);
    jdataview_setrowcolor2(x->dv, &x->frgba);
    jdataview_setcolumnheadercluemsg(x->dv, S("columnclue"));
    add_column(x, "slot", "#", 35, 20, 100);
    add_column(x, "name", "Name", 120, 35, 250);
    add_column(x, "path", "Path", 350, 35, 1000);
    add_column(x, "recursive", "Subfolders", 60, 20, 100);
    if (t_jcolumn* c = jdataview_getnamedcolumn(x->dv, S("slot")))
        jcolumn_setnumeric(c, 1);
    // The message names given to the columns here must match those registered in
    // filepreferences_initclass, where each is tied to its callback.
    if (t_jcolumn* c = jdataview_getnamedcolumn(x->dv, S("name"))) {
        jcolumn_sethideable(c, 1);
        jcolumn_setrowcomponentmsg(c, S("name_rowcomponent"));
        jcolumn_setvaluemsg(c, S("name_setvalue"), nullptr, nullptr);
    }
    if (t_jcolumn* c = jdataview_getnamedcolumn(x->dv, S("path"))) {
        jcolumn_setrowcomponentmsg(c, S("path_rowcomponent"));
        jcolumn_setvaluemsg(c, S("path_setvalue"), nullptr, nullptr);
    }
    if (t_jcolumn* c = jdataview_getnamedcolumn(x->dv, S("recursive"))) {
        jcolumn_setnumeric(c, 1);
        jcolumn_setrowcomponentmsg(c, S("recursive_rowcomponent"));
        jcolumn_setvaluemsg(c, S("recursive_setvalue"), nullptr, nullptr);
    }
    s_newest = x;
    jbox_ready(&x->box);
    return x;
}

// Also runs for a box whose construction failed, so dv may still be null.
void viewer_free(t_fpviewer* x)
{
    if (s_newest == x)
        s_newest = nullptr;
    jbox_free(&x->box);
    if (x->dv)
        object_free(x->dv);
    x->dv = nullptr;
}

// ---- the controller ----

void build_window(t_filepreferences* x)
{
    x->patcher = toolpanel_newpatcher(x->title->name, kRect, "filepreferenceswindow");
    if (!x->patcher)
        return;
    toolpanel_attach(&x->ob, x->patcher);
    x->viewer = toolpanel_addviewer(x->patcher, "fpviewer", 14);
    if (!x->viewer) {
        error("could not make fpviewer");
        return;
    }
    object_attr_setfloat(x->viewer, S("rowheight"), 22);
    // The rowheight attribute only stores the number, and viewer_new has already passed its own
    // height to the table, so the table must be told again.
    if (t_jdataview* dv = ((t_fpviewer*)x->viewer)->dv)
        jdataview_setheight(dv, 22);
    ((t_fpviewer*)x->viewer)->owner = (t_object*)x;
    object_attach_byptr(&x->ob, x->viewer);
}

// Adding and listing need no selection. Removing needs a selected slot that is not read-only,
// while revealing works on read-only slots too. An unknown command is disabled.
long enabled(t_filepreferences* x, t_symbol* cmd)
{
    if (cmd == S("addpath") || cmd == S("listpaths"))
        return 1;
    const long slot = first_selected(x);
    if (cmd == S("removepath"))
        return slot > 0 && !slot_readonly(x->owner, slot);
    if (cmd == S("revealinfinder"))
        return slot > 0;
    return 0;
}

long controller_updatecommand(t_filepreferences* x, t_symbol* cmd, long* answer)
{
    long r = enabled(x, cmd);
    if (answer)
        *answer = r;
    return r;
}

// The new slot goes one past the last, so with 4 slots it becomes slot 5. It starts with no path
// and flags 1, which the "recursive" column shows as on.
void controller_addpath(t_filepreferences* x)
{
    slot_add(x->owner, slot_count(x->owner) + 1, nullptr, 1, nullptr);
    // The application's search path refreshes the window itself.
    if (x->owner)
        refresh(x);
}

// Checks selection and read-only state itself, so it does not depend on the command having been
// enabled.
void controller_removepath(t_filepreferences* x)
{
    const long slot = first_selected(x);
    if (slot <= 0 || slot_readonly(x->owner, slot))
        return;
    if (x->owner) {
        object_method(x->owner, S("pathslot_removeslot"), (void*)(t_ptr_int)slot);
        refresh(x);
        return;
    }
    // The folder leaves the live search path before its slot is blanked, while the path can still
    // be read.
    t_symbol* path = slot_path(nullptr, slot);
    if (path != none())
        path_removenamed(1, path->name);
    t_fpviewer* v = (t_fpviewer*)x->viewer;
    // Only the last slot loses its row. One in the middle is emptied but keeps its number, flags
    // and name: clearing slot 4 of 6 leaves 5 and 6 where they were, so rows and slots still
    // match.
    if (slot == slot_count(nullptr)) {
        if (v && v->dv)
            jdataview_deleterow(v->dv, row_of(slot));
        store(slot, none(), 0, none());
    } else {
        store(slot, none(), slot_flags(nullptr, slot), slot_name(nullptr, slot));
        if (v && v->dv)
            jdataview_redrawrow(v->dv, row_of(slot));
    }
}

void controller_listpaths(t_filepreferences* x)
{
    t_handle text = slot_listpaths(x->owner);
    if (!text)
        return;
    // The editor is handed a plain C string, so the text needs a terminator. Adding it can move
    // the block, which is why *text is read only afterwards.
    sysmem_nullterminatehandle(text);
    if (t_object* ed = jed_new(nullptr, 0)) {
        object_method(ed, S("settext"), *text, S("utf-8"));
        object_attr_setsym(ed, S("title"), S(str_tr("Path List")));
    }
    sysmem_freehandle(text);
}

// Does nothing for an empty slot or a path that cannot be resolved. The path is split into a
// folder number and a file name, which a temporary workspace object receives and which is freed
// right after.
void controller_revealinfinder(t_filepreferences* x)
{
    const long slot = first_selected(x);
    if (slot <= 0)
        return;
    t_symbol* path = slot_path(x->owner, slot);
    if (!path || path == none() || !*path->name)
        return;
    short folder = 0;
    char name[PATH_NAME_SIZE] = "";
    if (path_frompathname(path->name, &folder, name) != 0)
        return;
    t_object* w = (t_object*)object_new(S("nobox"), S("workspace"));
    if (!w)
        return;
    object_method(w, S("revealinfinder"), (void*)(t_ptr_int)folder, name);
    object_free(w);
}

// Runs when the window's patcher goes away. It tells the controller's own listeners "wclose",
// detaches from both objects and clears the pointers, so that the next filepreferences_doshow
// builds a new window instead of using a freed one.
void* controller_notify(t_filepreferences* x, t_symbol*, t_symbol* msg, void* sender, void*)
{
    if (msg == S("free") && sender == x->patcher) {
        object_notify(x, S("wclose"), nullptr);
        if (x->viewer)
            object_detach_byptr(x, x->viewer);
        object_detach_byptr(x, x->patcher);
        x->patcher = nullptr;
        x->viewer = nullptr;
    }
    return nullptr;
}

void controller_free(t_filepreferences* x)
{
    if (s_app == x)
        s_app = nullptr;
    // The patcher is detached and the fields cleared before it is freed, so its "free" message
    // cannot lead controller_notify into a controller that is being destroyed.
    if (t_object* p = x->patcher) {
        if (x->viewer)
            object_detach_byptr(x, x->viewer);
        object_detach_byptr(x, p);
        x->patcher = nullptr;
        x->viewer = nullptr;
        object_free(p);
    }
}

// One handler serves the four commands and tells them apart by the symbol. The answer atom is
// optional.
long cmd(t_filepreferences* x, t_symbol* s, long, t_atom*, t_atom* rv)
{
    if (s == S("addpath"))
        controller_addpath(x);
    else if (s == S("removepath"))
        controller_removepath(x);
    else if (s == S("listpaths"))
        controller_listpaths(x);
    else if (s == S("revealinfinder"))
        controller_revealinfinder(x);
    if (rv)
        atom_setlong(rv, 1);
    return 0;
}

long cmd_enabled(t_filepreferences* x, t_symbol* s) { return enabled(x, s); }

}  // namespace

// Makes no window yet, only the controller. Class setup returns at once when already done, so no
// earlier call is needed. The unique registration name lets several controllers exist side by
// side, one for each owner.
extern "C" t_object* filepreferences_new(t_object* owner)
{
    filepreferences_initclass();
    auto* x = s_controller_class ? (t_filepreferences*)object_alloc(s_controller_class) : nullptr;
    if (!x)
        return nullptr;
    x->patcher = x->viewer = nullptr;
    x->owner = owner;
    x->title = S(str_tr("File Preferences"));
    object_register(S("nobox"), symbol_unique(), x);
    return (t_object*)x;
}

// Can be called again on an open window, which is then shown and refreshed rather than rebuilt.
// The last refresh also fills a new table, which starts without rows.
extern "C" void filepreferences_doshow(t_object* controller)
{
    auto* x = (t_filepreferences*)controller;
    if (!x)
        return;
    if (!x->patcher)
        build_window(x);
    if (!x->patcher)
        return;
    object_method(x->patcher, S("vis"));
    if (t_object* view = jpatcher_get_firstview(x->patcher))
        object_attr_setobj(view, S("owner"), controller);
    refresh(x);
}

extern "C" void filepreferences_show(void)
{
    if (!s_app)
        s_app = (t_filepreferences*)filepreferences_new(nullptr);
    filepreferences_doshow((t_object*)s_app);
}

// Reaches only the application's own window, and only while it is open. Controllers with an owner
// refresh after their own operations.
extern "C" void filepreferences_update(void)
{
    if (s_app && s_app->patcher)
        refresh(s_app);
}

extern "C" void filepreferences_shutdown(void)
{
    if (s_app)
        object_free(s_app);
    s_app = nullptr;
}

extern "C" t_object* filepreferences_getinstance(void) { return (t_object*)s_app; }

// Null before the window is first shown and again after it closes, so callers should not hold on
// to the result.
extern "C" t_object* filepreferences_getviewer(t_object* controller)
{
    return controller ? ((t_filepreferences*)controller)->viewer : nullptr;
}

// Registers the table box first, then the controller. The controller's class pointer is set last
// and doubles as the "done" mark, so a call after a failure tries again.
extern "C" void filepreferences_initclass(void)
{
    if (s_controller_class)
        return;
    for (const char* s : {"path", "name", "slot", "<none>", "recursive"})
        gensym(s);
    t_class* c = class_new("fpviewer", (method)viewer_new, (method)viewer_free,
                           (long)sizeof(t_fpviewer), nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FONTATTR);
    class_addmethod(c, (method)viewer_notify, "notify", A_CANT, 0);
    viewerbox_addmethods<t_fpviewer, &t_fpviewer::dv>(c);
    class_addmethod(c, (method)viewer_getcelltext, "getcelltext", A_CANT, 0);
    class_addmethod(c, (method)viewer_getcellvalue, "getcellvalue", A_CANT, 0);
    class_addmethod(c, (method)viewer_getcellfiletypes, "getcellfiletypes", A_CANT, 0);
    class_addmethod(c, (method)viewer_name_rowcomponent, "name_rowcomponent", A_CANT, 0);
    class_addmethod(c, (method)viewer_path_rowcomponent, "path_rowcomponent", A_CANT, 0);
    class_addmethod(c, (method)viewer_recursive_rowcomponent, "recursive_rowcomponent", A_CANT, 0);
    class_addmethod(c, (method)viewer_name_setvalue, "name_setvalue", A_CANT, 0);
    class_addmethod(c, (method)viewer_path_setvalue, "path_setvalue", A_CANT, 0);
    class_addmethod(c, (method)viewer_recursive_setvalue, "recursive_setvalue", A_CANT, 0);
    class_addmethod(c, (method)viewer_clue, "columnclue", A_CANT, 0);
    class_addmethod(c, (method)viewer_cellclue, "cellclue", A_CANT, 0);
    class_addmethod(c, (method)viewer_nothing, "doubleclick", A_CANT, 0);
    class_addattr(c, attr_offset_new("dv", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     nullptr, nullptr, (long)offsetof(t_fpviewer, dv)));
    // The default strings repeat the colours set in viewer_new, and the two should be changed
    // together.
    toolpanel_addcolour(c, "brgba", (long)offsetof(t_fpviewer, brgba), "1. 1. 1. 1.", true);
    toolpanel_addcolour(c, "frgba", (long)offsetof(t_fpviewer, frgba), "0.96 0.96 0.96 1.", true);
    toolpanel_addcolour(c, "frgba2", (long)offsetof(t_fpviewer, frgba2), "0.65 0.67 0.75 1.",
                        true);
    class_addattr(c, attr_offset_new("rowheight", S("float64"), 0, nullptr, nullptr,
                                     (long)offsetof(t_fpviewer, rowheight)));
    class_attr_addattr_parse(c, "rowheight", "default", "float64", 0, "14");
    class_addattr(c, attr_offset_new("owner", S("object"), ATTR_FLAG_USER_NOSET, nullptr, nullptr,
                                     (long)offsetof(t_fpviewer, owner)));
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 200. 200.");
    if (class_register(S("box"), c) != 0)
        return;
    s_viewer_class = c;

    // There is no constructor here because filepreferences_new allocates and fills the controller
    // itself.
    c = class_new("filepreferences", nullptr, (method)controller_free,
                  (long)sizeof(t_filepreferences), nullptr, 0, 0);
    if (!c)
        return;
    class_addmethod(c, (method)controller_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)controller_updatecommand, "updatecommand", A_CANT, 0);
    for (const char* name : {"addpath", "removepath", "listpaths", "revealinfinder"})
        class_addcommand(c, (method)cmd, (method)cmd_enabled, nullptr, name);
    class_addattr(c, attr_offset_new("owner", S("object"), ATTR_FLAG_USER_NOSET, nullptr, nullptr,
                                     (long)offsetof(t_filepreferences, owner)));
    class_addattr(c, attr_offset_new("title", S("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_filepreferences, title)));
    if (class_register(S("nobox"), c) != 0)
        return;
    s_controller_class = c;
}
