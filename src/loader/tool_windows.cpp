// tool_windows.cpp: the machinery the Dependencies and Conflicts windows
// share. Each is a locked patcher window with one viewer box, owned by an
// editor object that also watches the patcher it shows: whichever of the two
// goes first takes the editor with it, and the editor takes the window.

#include <cstdio>
#include <cstring>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "app/prefs_internal.h"
#include "dataview/jdataview_internal.h"
#include "dataview/viewer_box.h"
#include "loader/tool_windows.h"
#include "patcher/patcher_internal.h"

namespace {

// Builds a tool window around a patcher and ties together the lives of the editor, the window it
// owns and the patcher it shows. toolwindow_show looks for an editor stored on the shown patcher;
// without one it calls the caller's make, stores the result, fills the table and then shows the
// window. Viewer boxes belong to classes made by toolviewer_newclass, which records them in a
// small table that viewer_new and is_viewer consult. tooleditor_notify clears the editor's pointer
// to whatever is being freed, so that tooleditor_free does not touch that object again.
t_symbol* S(const char* s) { return gensym(s); }

// The viewer classes and the columns each one's data view gets.
struct ViewerKind {
    t_symbol* name;
    // Null marks a free slot. Lookups test this before the name, because a slot whose registration
    // failed keeps its name.
    t_class* cls;
    void (*columns)(t_toolviewer* x);
};
// Room for two classes: with both slots taken, toolviewer_newclass returns null for a further
// name.
ViewerKind s_viewers[2];

const ViewerKind* viewer_kind(t_symbol* name)
{
    for (const ViewerKind& k : s_viewers)
        if (k.cls && k.name == name)
            return &k;
    return nullptr;
}

// The magic number is read before the class is asked for, so the pointer must be null or point at
// readable memory. The class must then match a registered slot, which is what makes the cast to
// t_toolviewer valid for callers.
bool is_viewer(void* box)
{
    if (!box || ((t_object*)box)->magic != KIV_OBJECT_MAGIC)
        return false;
    t_class* c = object_class((t_object*)box);
    for (const ViewerKind& k : s_viewers)
        if (k.cls && k.cls == c)
            return true;
    return false;
}

void viewer_free(t_toolviewer* x)
{
    // The box first: its views let go of their components while the data
    // view is still there.
    jbox_free(&x->box);
    if (x->dv)
        object_free(x->dv);
    x->dv = nullptr;
}

void* viewer_notify(t_toolviewer* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

t_kiv_err viewer_getdv(t_toolviewer* x, t_object*, long* ac, t_atom** av)
{
    if (!ac || !av)
        return -1;
    // With no array passed in, one atom is allocated and handed to the caller through av;
    // otherwise the first atom of the caller's own array is overwritten.
    if (!*ac || !*av) {
        *av = (t_atom*)sysmem_newptr((long)sizeof(t_atom));
        if (!*av)
            return -1;
    }
    *ac = 1;
    atom_setobj(*av, x->dv);
    return 0;
}

// Runs after the box dictionary has been applied, so row height, font and selection colour are the
// box's final values. On failure x->dv stays null, which viewer_new takes as a failed box.
void make_dataview(t_toolviewer* x, const ViewerKind* kind)
{
    t_jdataview* v = jdataview_new();
    if (!v)
        return;
    // Set before kind->columns runs, because toolviewer_addcolumn finds the data view through
    // x->dv and makes no column without it.
    x->dv = v;
    jdataview_setclient(v, (t_object*)x);
    jdataview_setautosizeright(v, 1);
    jdataview_setautosizebottom(v, 1);
    // The cast drops any fraction: a rowheight of 14.9 gives rows 14 high.
    jdataview_setheight(v, (long)x->rowheight);
    if (t_symbol* font = jbox_get_fontname((t_object*)x))
        jdataview_setfontname(v, font);
    jdataview_setfontsize(v, jbox_get_fontsize((t_object*)x));
    jdataview_setselectcolor(v, &x->selectcolor);
    jdataview_setdragenabled(v, 0);
    jdataview_setcanselectmultiple(v, 1);
    jdataview_setautosizerightcolumn(v, 1);
    kind->columns(x);
}

// Made only from a box dictionary.
void* viewer_new(t_symbol* s, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    const ViewerKind* kind = viewer_kind(s);
    if (!d || !kind)
        return nullptr;
    auto* x = (t_toolviewer*)object_alloc(kind->cls);
    if (!x)
        return nullptr;
    // Defaults go in before the dictionary is applied, so saved values win: a box made by
    // toolwindow_make starts at rowheight 14 and ends at 22.
    x->bgcolor = t_jrgba{1, 1, 1, 1};
    x->framecolor = t_jrgba{0.96, 0.96, 0.96, 1};
    x->selectcolor = t_jrgba{0.65, 0.67, 0.75, 1};
    x->rowheight = 14;
    x->owner = nullptr;
    // Must be null before the first object_free below, since viewer_free frees whatever dv holds.
    x->dv = nullptr;
    const long flags = JBOX_DRAWFIRSTIN | JBOX_NOFRAME | JBOX_DRAWINLAST | JBOX_GROWBOTH;
    if (jbox_new(&x->box, flags, argc, argv) != 0) {
        object_free(x);
        return nullptr;
    }
    x->box.firstin = (t_object*)x;
    attr_dictionary_process(x, d);
    make_dataview(x, kind);
    if (!x->dv) {
        object_free(x);
        return nullptr;
    }
    // Comes last, when the attributes are read and the data view exists.
    jbox_ready(&x->box);
    return x;
}

// Adds a colour as four float64 values at the given offset. The default text should agree with the
// value viewer_new assigns to the same field, as the two are written separately.
void add_colour(t_class* c, const char* name, long offset, const char* deflt)
{
    class_addattr(c, attr_offset_array_new(name, S("float64"), 4, 0, nullptr,
                                           (method)jgraphics_attr_setrgba, 0, offset));
    class_attr_addattr_parse(c, name, "default", "atom", 0, deflt);
    class_attr_addattr_parse(c, name, "paint", "long", 0, "1");
    class_attr_addattr_parse(c, name, "style", "symbol", 0, "rgba");
}

// ---- the editor's window ----

t_atom* float_atoms(t_atom* a, const double* values, long n)
{
    for (long i = 0; i < n; i++)
        atom_setfloat(a + i, values[i]);
    return a;
}

// Attaches the client, registering the object first when it is not.
void attach(t_object* client, t_object* to)
{
    if (object_attach_byptr(client, to) != 0) {
        object_register(S("nobox"), symbol_unique(), to);
        object_attach_byptr(client, to);
    }
}

// The window's view forwards its commands to the editor: it must not once
// the editor has gone.
void release_window(t_tooleditor* x)
{
    if (!x->window)
        return;
    // The owner is cleared only when it is still this editor; a view that has been given another
    // owner keeps it.
    if (t_object* view = jpatcher_get_firstview(x->window))
        if (object_attr_getobj(view, S("owner")) == &x->ob)
            object_attr_setobj(view, S("owner"), nullptr);
    // After this the window's own "free" notice no longer comes back to the editor, which lets
    // tooleditor_free free the window without being re-entered.
    object_detach_byptr(x, x->window);
}

}  // namespace

// ---- viewer boxes ----

t_class* toolviewer_newclass(const char* name, void (*methods)(t_class* c),
                             void (*columns)(t_toolviewer* x))
{
    t_symbol* sym = S(name);
    // Asking again for a registered name returns the class already made, and the callbacks passed
    // this time are ignored.
    for (ViewerKind& k : s_viewers)
        if (k.cls && k.name == sym)
            return k.cls;
    ViewerKind* slot = nullptr;
    for (ViewerKind& k : s_viewers)
        if (!k.cls && !slot)
            slot = &k;
    if (!slot)
        return nullptr;
    t_class* c = class_new(name, (method)viewer_new, (method)viewer_free,
                           (long)sizeof(t_toolviewer), nullptr, A_GIMME, 0);
    if (!c)
        return nullptr;
    // viewer_new refuses to make a box without a dictionary, so the class asks for one to be
    // passed.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_COLOR | JBOX_FONTATTR);
    class_addmethod(c, (method)viewer_notify, "notify", A_CANT, 0);
    viewerbox_addmethods<t_toolviewer, &t_toolviewer::dv>(c);
    class_addattr(c, attr_offset_new("dv", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     (method)viewer_getdv, nullptr,
                                     (long)offsetof(t_toolviewer, dv)));
    add_colour(c, "brgba", (long)offsetof(t_toolviewer, bgcolor), "1. 1. 1. 1.");
    add_colour(c, "frgba", (long)offsetof(t_toolviewer, framecolor), "0.96 0.96 0.96 1.");
    add_colour(c, "frgba2", (long)offsetof(t_toolviewer, selectcolor), "0.65 0.67 0.75 1.");
    class_addattr(c, attr_offset_new("rowheight", S("float64"), 0, nullptr, nullptr,
                                     (long)offsetof(t_toolviewer, rowheight)));
    class_attr_addattr_parse(c, "rowheight", "default", "atom", 0, "14");
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 200. 200.");
    // The class's own messages are added after the shared ones and before registration.
    methods(c);
    slot->name = sym;
    slot->columns = columns;
    // The slot is complete before class_register and is given back if that fails, so a later call
    // can use it again.
    slot->cls = c;
    if (class_register(S("box"), c) != 0) {
        slot->cls = nullptr;
        return nullptr;
    }
    return c;
}

t_jcolumn* toolviewer_addcolumn(t_toolviewer* x, const char* name, t_symbol* label, long width,
                                long maxwidth)
{
    // Null when the box or its data view is absent, so a columns callback must be ready for a null
    // column.
    t_jcolumn* c = x && x->dv ? jdataview_addcolumn(x->dv, S(name), nullptr) : nullptr;
    if (!c)
        return nullptr;
    jcolumn_setlabel(c, label);
    jcolumn_setwidth(c, width);
    jcolumn_setminwidth(c, 35);
    jcolumn_setmaxwidth(c, maxwidth);
    jcolumn_sethideable(c, 1);
    return c;
}

t_object* toolviewer_owner(void* box)
{
    return is_viewer(box) ? ((t_toolviewer*)box)->owner : nullptr;
}

// ---- preferences ----

t_class* toolprefs_newclass(const char* name)
{
    t_class* c = class_new(name, nullptr, nullptr, (long)sizeof(t_toolprefs), nullptr, 0, 0);
    if (!c || class_register(S("nobox"), c) != 0)
        return nullptr;
    return c;
}

t_toolprefs* toolprefs_new(t_class* c, t_tooleditor* x)
{
    // The rectangle is read from the live window, so the record has to be made before the window
    // is released. Both show flags start at 0 for the caller to fill in.
    t_rect r{};
    if (!c || !x || !x->window || jpatcher_get_rect(x->window, &r) != 0)
        return nullptr;
    auto* p = (t_toolprefs*)object_alloc(c);
    if (!p)
        return nullptr;
    p->rect[0] = r.x;
    p->rect[1] = r.y;
    p->rect[2] = r.width;
    p->rect[3] = r.height;
    p->showobjects = 0;
    p->showfoldercontents = 0;
    return p;
}

t_toolprefs* toolprefs_lookup(t_object* patcher, t_symbol* key, t_class* c)
{
    // A nonzero lookup result means nothing is stored. The class is compared as well, because some
    // other object under the same key must not be read as a t_toolprefs.
    t_object* found = nullptr;
    if (!patcher || !c || object_obex_lookup(patcher, key, &found) || !found ||
        object_class(found) != c)
        return nullptr;
    return (t_toolprefs*)found;
}

// ---- windows ----

long toolwindow_make(t_tooleditor* x, const t_toolwindow_kind* kind, t_object* patcher,
                     const double rect[4])
{
    x->patcher = patcher;
    // Every value goes in as itself: a name or font name holding quotes,
    // "@" or ";" cannot change what is made.
    t_dictionary* d = dictionary_new();
    if (!d)
        return -1;
    t_atom a[4];
    const double white[4] = {1, 1, 1, 1};
    dictionary_appendatoms(d, S("defrect"), 4, float_atoms(a, rect, 4));
    dictionary_appendatoms(d, S("bgcolor"), 4, float_atoms(a, white, 4));
    dictionary_appendlong(d, S("presentation"), 0);
    dictionary_appendsym(d, S("toolbarid"), S(kind->toolbarid));
    t_atom arg;
    atom_setobj(&arg, d);
    x->window = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 1, &arg);
    // The dictionary served only to describe the window and is freed whether or not the window was
    // made.
    object_free(d);
    if (!x->window)
        return -1;
    // The title setter would quote the whole text again.
    t_symbol* name = object_attr_getsym(patcher, S("name"));
    char title[1024];
    snprintf_tr(title, sizeof title, kind->titleformat, mayquote(name ? name->name : ""));
    jpatcher_settitle(x->window, S(title));
    object_attr_setchar(x->window, S("locked"), 1);
    object_attr_setchar(x->window, S("enablehscroll"), 0);
    object_attr_setchar(x->window, S("enablevscroll"), 0);
    // From here tooleditor_notify hears when the window goes.
    attach(&x->ob, x->window);

    t_dictionary* box = dictionary_new();
    t_dictionary* wrapper = box ? dictionary_new() : nullptr;
    if (wrapper) {
        // The box fills the window from its top left corner: a rect of 100, 80, 500, 300 gives a
        // box at 0, 0, 500, 300.
        const double where[4] = {0, 0, rect[2], rect[3]};
        t_symbol* font = preferences_getsym("system_fontname");
        dictionary_appendsym(box, S("kivclass"), S(kind->viewerclass));
        dictionary_appendatoms(box, S("patching_rect"), 4, float_atoms(a, where, 4));
        // An empty font name is left out, so the box keeps the font it would have had.
        if (font && font->name[0])
            dictionary_appendsym(box, S("fontname"), font);
        dictionary_appendfloat(box, S("fontsize"), 14);
        dictionary_appendfloat(box, S("rowheight"), 22);
        // The wrapper owns the box dictionary from here.
        dictionary_appenddictionary(wrapper, S("box"), (t_object*)box);
        x->viewer = newobject_fromdictionary(x->window, wrapper);
        object_free(wrapper);
    } else if (box) {
        object_free(box);
    }
    // A box that could not be made is not fatal. The window stays and the call still returns 0,
    // but tooleditor_dataview then gives null, so code that uses the table must allow for that.
    if (x->viewer && is_viewer(x->viewer)) {
        ((t_toolviewer*)x->viewer)->owner = &x->ob;
        object_attach_byptr(&x->ob, x->viewer);
    } else {
        x->viewer = nullptr;
        error("could not make %s", kind->viewerclass);
    }
    attach(&x->ob, patcher);
    return 0;
}

void toolwindow_show(t_object* patcher, const t_toolwindow_kind* kind,
                     t_tooleditor* (*make)(t_object* patcher), void (*update)(t_tooleditor* x))
{
    if (!patcher || !jpatcher_is_patcher(patcher))
        return;
    t_object* found = nullptr;
    t_tooleditor* x = nullptr;
    // The lookup returns 0 on success. An existing editor is brought forward and updated, which
    // keeps it to one editor per patcher and key.
    if (!object_obex_lookup(patcher, kind->editorkey, &found) && found) {
        x = (t_tooleditor*)found;
        if (x->window)
            object_method(x->window, S("vis"));
        update(x);
        return;
    }
    x = make(patcher);
    if (!x)
        return;
    // Stored as a reference: the patcher does not own the editor, which is freed through
    // tooleditor_notify instead.
    object_obex_storeflags(patcher, kind->editorkey, &x->ob, OBJ_FLAG_REF);
    // A new window's table is filled before the window shows it: a shown
    // table lays itself out again for every row added and scrolled to, which
    // costs far more than the rows. It then shows its last row, as it would
    // have after adding each.
    update(x);
    if (!x->window)
        return;
    object_method(x->window, S("vis"));
    // The view is asked for after "vis", and may still be null. Setting the owner is what routes
    // its commands to the editor; release_window undoes it.
    if (t_object* view = jpatcher_get_firstview(x->window))
        object_attr_setobj(view, S("owner"), &x->ob);
    t_jdataview* v = tooleditor_dataview(x);
    // Rows are numbered from 1, so the row count is also the number of the last row; an empty
    // table scrolls nowhere.
    if (const long last = v ? jdataview_getnumrows(v) : 0)
        jdataview_showrow(v, (void*)(t_ptr_int)last);
}

void tooleditor_notify(t_tooleditor* x, const t_toolwindow_kind* kind, t_symbol* msg,
                       void* sender, t_toolprefs* (*prefs)(t_tooleditor* x))
{
    if (msg != S("free") || !sender)
        return;
    // Preferences are taken while the window pointer is still valid, then the pointer is cleared
    // so that freeing the editor does not free a window already on its way out. The editor is gone
    // after this branch, as after the next one, and the caller must not use it again.
    if (sender == x->window) {
        if (x->patcher)
            if (t_toolprefs* p = prefs(x))
                object_obex_store(x->patcher, kind->prefskey, &p->ob);
        release_window(x);
        x->window = nullptr;
        object_free(x);
    } else if (sender == x->patcher) {
        // Clearing the patcher first keeps tooleditor_free from reaching into the storage of an
        // object being freed. The window goes with the editor here, without its preferences being
        // stored.
        object_detach_byptr(x, x->patcher);
        x->patcher = nullptr;
        object_free(x);
    } else if (sender == x->viewer) {
        object_detach_byptr(x, x->viewer);
        x->viewer = nullptr;
    }
}

void tooleditor_free(t_tooleditor* x, const t_toolwindow_kind* kind)
{
    if (x->patcher) {
        t_object* held = nullptr;
        // The stored entry is removed only if it is this editor, so an entry made for another one
        // survives.
        if (!object_obex_lookup(x->patcher, kind->editorkey, &held) && held == &x->ob)
            object_obex_chuck(x->patcher, kind->editorkey);
        object_detach_byptr(x, x->patcher);
        x->patcher = nullptr;
    }
    if (x->viewer) {
        // The box may outlive this point, as it belongs to the window; with no owner,
        // toolviewer_owner gives null instead of a freed editor.
        if (is_viewer(x->viewer))
            ((t_toolviewer*)x->viewer)->owner = nullptr;
        object_detach_byptr(x, x->viewer);
        x->viewer = nullptr;
    }
    if (t_object* window = x->window) {
        // Order matters: detach and clear the pointer first, then free, so the window's end does
        // not start a second teardown.
        release_window(x);
        x->window = nullptr;
        object_free(window);
    }
}

long tooleditor_updatecommand(t_tooleditor* x, t_symbol* command, long* handled)
{
    if (handled)
        *handled = 1;
    return object_commandenabled(&x->ob, command);
}

t_jdataview* tooleditor_dataview(t_tooleditor* x)
{
    // The cast relies on toolwindow_make, which keeps a viewer only after is_viewer has accepted
    // it.
    return x && x->viewer ? ((t_toolviewer*)x->viewer)->dv : nullptr;
}

long tooleditor_firstselected(t_tooleditor* x)
{
    t_jdataview* v = tooleditor_dataview(x);
    if (!v || jdataview_selectedrowcount(v) < 1)
        return 0;
    void** rows = jdataview_getselectedrows(v);
    if (!rows)
        return 0;
    // Row numbers travel as pointer values. The array belongs to this function once returned, so
    // the number is read before the array is freed.
    long row = (long)(t_ptr_int)rows[0];
    sysmem_freeptr(rows);
    return row > 0 ? row : 0;
}

void toolwindow_setrowcount(t_jdataview* v, long count)
{
    if (!v)
        return;
    long have = jdataview_getnumrows(v);
    // With 3 rows and a count of 5, rows 4 and 5 are added and the second loop does nothing. With
    // 5 rows and a count of 3, rows 5 and 4 are deleted. Working at the end keeps the numbers
    // running from 1 without gaps.
    for (long r = have + 1; r <= count; r++) {
        jdataview_addrow(v, (void*)(t_ptr_int)r);
        jdataview_showrow(v, (void*)(t_ptr_int)r);
    }
    // The r > 0 test stops at row 1 even for a negative count.
    for (long r = have; r > count && r > 0; r--)
        jdataview_deleterow(v, (void*)(t_ptr_int)r);
    // Rows that stay may show other records now.
    jdataview_redrawrow(v, nullptr);
    jdataview_resort(v);
}

void toolwindow_reveal(short path, const char* name)
{
    // The object lives just for this one message.
    t_object* ws = (t_object*)object_new(S("nobox"), S("workspace"));
    if (!ws)
        return;
    object_method(ws, S("revealinfinder"), (void*)(t_ptr_int)path, (void*)name);
    object_free(ws);
}
