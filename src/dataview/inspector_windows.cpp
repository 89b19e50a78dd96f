// inspector_windows.cpp: the inspector controller, which shows an inspector
// of the boxes selected in a patcher view and rebuilds it as the selection or
// the active window changes (the global inspector window and one per patcher
// window's drawer), and the window building blocks that the single-object
// windows share.

#include "dataview/inspector_windows.h"

#include <map>
#include <vector>

#include "app/prefs_internal.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/dictionary.h"
#include "dataview/quickref.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/menus.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/translation.h"
#include "object/attributes_internal.h"
#include "patcher/box_internal.h"
#include "tools/clue.h"

namespace {

// The global controller is made with the class, and drawer controllers are made on demand, one per
// window holder. Notices from the followed view, the active window, the tab bar and the search box
// enter controller_notify; a changed selection goes on to inspectorcontroller_checkselection and
// then inspectorcontroller_setup, which drops the old boxes and builds new ones in a patcher that
// is reused. A controller attaches to what it watches, so pointers must be detached or cleared as
// those objects go. The window place, last tab and name-column setting are statics shared by all
// controllers and stored as preferences. Menu commands act on the inspector's selected row.
t_class* s_controller_class = nullptr;
// Made at the end of inspectorcontroller_initclass and set back to null by controller_free, so
// users must allow for null.
t_inspectorcontroller* s_global = nullptr;
// Window holder -> its drawer's controller.
std::map<t_object*, t_inspectorcontroller*> s_perwindow;
// Left, top, width and height. A width of 0 means no place is known, and inspectorcontroller_setup
// then uses its defaults.
double s_rect[4] = {0, 0, 0, 0};
// A view index, or -1 when no tab has been chosen yet.
t_atom_long s_lasttab = -1;
t_atom_long s_showattrs = 0;

t_symbol* S(const char* s) { return gensym(s); }

// Falls back to Arial when the application object is absent or its font name is null or empty, so
// the result is never null.
t_symbol* system_fontname()
{
    t_object* kiv = S("kiv")->thing;
    t_symbol* name = kiv ? object_attr_getsym(kiv, S("system_fontname")) : nullptr;
    return name && name->name[0] ? name : S("Arial");
}

// The values are stored as one list of floats under the key, in the order given.
void append_floats(t_dictionary* d, const char* key, std::initializer_list<double> values)
{
    std::vector<t_atom> a(values.size());
    size_t i = 0;
    for (double v : values)
        atom_setfloat(&a[i++], v);
    dictionary_appendatoms(d, S(key), (long)a.size(), a.data());
}

// Makes a box from a dictionary filled key by key: names holding quotes,
// "@" or ";" reach the box as they are.
t_object* box_from(t_object* patcher, t_dictionary* d)
{
    // newobject_fromdictionary expects the box's description under the key "box". The callers hand
    // d over: it sits inside w when w is freed, so they must not free it themselves.
    t_dictionary* w = dictionary_new();
    dictionary_appenddictionary(w, S("box"), (t_object*)d);
    t_object* box = newobject_fromdictionary(patcher, w);
    object_free(w);
    return box;
}

// A null box is skipped, so inspector_resized can lay out a window in which some of the boxes were
// not made.
void set_rect(t_object* box, double x, double y, double w, double h)
{
    if (!box)
        return;
    t_rect r{x, y, w, h};
    jbox_set_patching_rect(box, &r);
}

// The data of an attr_modified notice is the attribute itself. Null data gives a null name, which
// equals none of the names tested in controller_notify.
t_symbol* attr_name(void* data)
{
    return data ? (t_symbol*)object_method(data, S("getname")) : nullptr;
}

void free_box(t_object* owner, t_object** box)
{
    if (!*box)
        return;
    // The field is cleared before the box is detached and freed, so a notice or call that comes in
    // meanwhile can't reach a dying box through it.
    t_object* b = *box;
    *box = nullptr;
    object_detach_byptr(owner, b);
    object_free(b);
}

// ---- the controller ----

void controller_clear(t_inspectorcontroller* x)
{
    // Only the boxes go. The patcher, the object list and the followed view stay for the next
    // inspector.
    free_box(&x->ob, (t_object**)&x->inspector);
    free_box(&x->ob, &x->tabbox);
    free_box(&x->ob, &x->searchbox);
}

void controller_layout(t_inspectorcontroller* x)
{
    if (x->patcher)
        inspector_resized(x->patcher, x->inspector, x->tabbox, x->searchbox, x->headerheight);
}

void controller_follow(t_inspectorcontroller* x, t_object* view)
{
    x->followed = view;
    if (view)
        inspector_attach(&x->ob, view);
}

// Picks the first tab by the closest memory: the tab stored on a lone object, then the one stored
// for the objects' shared class, then s_lasttab. These count only for an inspector with
// savelasttab set. With none of them the index is 1 if the inner list has entries and 0 if not.
void controller_choosefirsttab(t_inspectorcontroller* x)
{
    t_jinspector* insp = x->inspector;
    t_atom a;
    bool chosen = false;
    if (insp && insp->savelasttab && x->objects) {
        t_object* kept = nullptr;
        if (x->objects->count == 1 &&
            object_obex_lookup(x->objects->objects[0], jinspector_syms().inspector_tab, &kept) ==
                0 &&
            kept && ((t_symobj*)kept)->sym) {
            atom_setsym(&a, ((t_symobj*)kept)->sym);
            chosen = true;
        } else if (objectlist_sameclass(x->objects)) {
            if (t_symbol* tab = jinspector_classtab(objectlist_classname(x->objects))) {
                atom_setsym(&a, tab);
                chosen = true;
            }
        }
        if (!chosen && s_lasttab != -1) {
            atom_setlong(&a, s_lasttab);
            chosen = true;
        }
    }
    if (!chosen)
        atom_setlong(&a, insp && insp->innerlist && insp->innerlist->count ? 1 : 0);
    if (x->tabbox) {
        // A remembered tab goes out by name and an index as an int. The tab bar then reports its
        // activetab, and controller_notify turns that into the change of view, so the tab bar must
        // be attached by now.
        typedmess(x->tabbox, atom_gettype(&a) == A_SYM ? S("symbol") : S("int"), 1, &a);
        return;
    }
    // Without a tab bar the view is chosen as the tab bar would report it.
    if (atom_gettype(&a) == A_SYM)
        jinspector_selectcategory(insp, atom_getsym(&a));
    else
        inspectorcontroller_change_view(x, atom_getlong(&a));
}

void* controller_new()
{
    auto* x = (t_inspectorcontroller*)object_alloc(s_controller_class);
    if (!x)
        return nullptr;
    // Both flags start set, so changes to selectedboxes are not acted on until the followed view
    // has ended a drag and a transaction. Direct calls to inspectorcontroller_checkselection work
    // regardless.
    x->dragging = 1;
    x->intransaction = 1;
    x->headerheight = 23;
    x->app = S("kiv")->thing;
    // Attached for the application's activewindow changes, which tell the controller which view to
    // follow.
    if (x->app)
        inspector_attach(&x->ob, x->app);
    return x;
}

// Everything watched is detached before the memory goes, so no later notice can reach a freed
// controller. The boxes are freed before the patcher that holds them.
void controller_free(t_inspectorcontroller* x)
{
    if (x->perwindow && x->holder) {
        auto it = s_perwindow.find(x->holder);
        // The entry is erased only if it still points here; the holder may have been given another
        // controller since.
        if (it != s_perwindow.end() && it->second == x)
            s_perwindow.erase(it);
    }
    if (x->followed)
        object_detach_byptr(x, x->followed);
    if (x->view)
        object_detach_byptr(x, x->view);
    controller_clear(x);
    if (t_object* p = x->patcher) {
        // Cleared and detached before it is freed, so the patcher's own free notice doesn't run
        // controller_patcher_freed in the middle of this.
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
    if (x->objects)
        object_free(x->objects);
    if (x->columnwidths)
        object_free(x->columnwidths);
    if (x->app)
        object_detach_byptr(x, x->app);
    if (x == s_global)
        s_global = nullptr;
}

// The view may be gone before the patcher tells its clients it is freed:
// the place is kept on each change as well.
void controller_saverect(t_inspectorcontroller* x)
{
    // A failed query or a width of 0 leaves the last good place standing, so a window that is
    // closing can't overwrite it with an empty rectangle.
    t_rect r{0, 0, 0, 0};
    if (x->view && patcherview_get_rect(x->view, &r) == 0 && r.width > 0) {
        s_rect[0] = r.x;
        s_rect[1] = r.y;
        s_rect[2] = r.width;
        s_rect[3] = r.height;
    }
}

// Runs when the patcher is freed from outside, for instance as its window closes. The place is
// read first, while x->view is still set. The box pointers are just dropped, since the boxes go
// with their patcher and must not be freed a second time.
void controller_patcher_freed(t_inspectorcontroller* x)
{
    controller_saverect(x);
    object_detach_byptr(x, x->patcher);
    x->patcher = nullptr;
    x->view = nullptr;
    x->inspector = nullptr;
    x->tabbox = nullptr;
    x->searchbox = nullptr;
    if (x->followed) {
        object_detach_byptr(x, x->followed);
        x->followed = nullptr;
        if (x->perwindow && x->holder)
            s_perwindow.erase(x->holder);
    }
    if (x->objects) {
        object_free(x->objects);
        x->objects = nullptr;
    }
}

// The one entry for notices. Free notices come first and only clear the matching field. Attribute
// changes and plain messages then depend on who sent them, so the sender is compared with each
// field before the name is looked at.
t_kiv_err controller_notify(t_inspectorcontroller* x, t_symbol*, t_symbol* msg, void* sender,
                            void* data)
{
    const t_jinspector_syms& k = jinspector_syms();
    auto* from = (t_object*)sender;
    if (msg == k.free_) {
        if (from == (t_object*)x->inspector) {
            x->inspector = nullptr;
        } else if (from == x->patcher) {
            controller_patcher_freed(x);
        } else if (from == x->tabbox) {
            x->tabbox = nullptr;
        } else if (from == x->searchbox) {
            x->searchbox = nullptr;
        } else if (from == x->followed) {
            x->followed = nullptr;
            if (x->perwindow) {
                // A drawer's controller ends with the view it follows. followed is cleared just
                // before, so controller_free doesn't detach from the dying view, and x must not be
                // touched after this call.
                object_free(x);
                return 0;
            }
            x->holder = nullptr;
            // The global controller lives on without a view to follow; an empty setup removes the
            // boxes that showed the lost view's objects.
            inspectorcontroller_setup(nullptr, 0, nullptr, 0);
        } else if (from == x->view) {
            x->view = nullptr;
        } else if (from == x->app) {
            x->app = nullptr;
        }
        return 0;
    }
    if (msg == k.attr_modified) {
        t_symbol* name = attr_name(data);
        if (from == x->app && name == S("activewindow")) {
            inspectorcontroller_activewindow(x, object_attr_getobj(x->app, name));
        } else if (from && from == x->followed && name == S("selectedboxes")) {
            // Selection changes during a drag are dropped, since enddrag checks the selection once
            // when it is over.
            if (x->dragging)
                return 0;
            // Within a transaction a change is only noted. Three selection changes between begin
            // and end lead to one check at the end, forced because pending is 1.
            if (x->intransaction)
                x->pending = 1;
            else
                inspectorcontroller_checkselection(x, 0);
        } else if (from && from == x->tabbox && name == S("activetab")) {
            inspectorcontroller_change_view(x, object_attr_getlong(x->tabbox, S("activetab")));
            // Read after inspectorcontroller_change_view, which is what sets viewindex; taken
            // earlier, the previous tab would be remembered.
            if (x->inspector && x->inspector->savelasttab)
                s_lasttab = x->viewindex;
        } else if (from && from == x->view) {
            // A drawer's selection is not followed while it is hidden, so it catches up as soon as
            // the view shows again.
            if (name == S("visible") && patcherview_get_visible(x->view)) {
                inspectorcontroller_checkselection(x, 0);
                controller_layout(x);
            } else if (name == S("rect")) {
                controller_saverect(x);
                controller_layout(x);
            }
        }
        return 0;
    }
    if (from && from == x->followed) {
        if (msg == S("startdrag")) {
            x->dragging = 1;
        } else if (msg == S("enddrag")) {
            x->dragging = 0;
            inspectorcontroller_checkselection(x, 0);
        } else if (msg == S("begintransaction")) {
            x->intransaction = 1;
            x->pending = 0;
        } else if (msg == S("endtransaction")) {
            x->intransaction = 0;
            // Copied before it is cleared, because the check may rebuild the inspector and send
            // further notices. A forced check rebuilds even when the same boxes are still
            // selected.
            const bool pending = x->pending;
            x->pending = 0;
            inspectorcontroller_checkselection(x, pending);
        }
        return 0;
    }
    if (from && from == (t_object*)x->inspector && msg == S("redraw")) {
        jinspector_selectview(x->inspector, x->viewindex);
    } else if (from && from == x->searchbox && msg == S("searchtext") && x->inspector) {
        // The filter text is set first because selecting the view is what applies it to the rows.
        jinspector_setfiltertext(x->inspector, (t_symbol*)data);
        jinspector_selectview(x->inspector, x->viewindex);
    }
    return 0;
}

// Answers jinspector_viewname through the out parameter; the tab bar takes this as the label of
// the common view.
void controller_getcommontabname(t_inspectorcontroller*, t_symbol** name)
{
    if (name)
        *name = jinspector_syms().layout;
}

void controller_getcommontabfiltermethod(t_inspectorcontroller*, t_jinspector_filter* filter)
{
    if (filter)
        *filter = jinspector_common_filter;
}

long controller_matchinspectees(t_inspectorcontroller* x, long count, t_object** objects)
{
    return objectlist_matchlist(x->objects, count, objects);
}

t_object* controller_getfontview(t_inspectorcontroller* x) { return x->followed; }

// Sets the tab bar and search box to the current system font, skipping whichever of them was not
// made.
void controller_updatelookandfeel(t_inspectorcontroller* x)
{
    for (t_object* b : {x->tabbox, x->searchbox})
        if (b)
            object_attr_setsym(b, S("fontname"), system_fontname());
}

// Keeps the column widths as the view is hidden, for inspectorcontroller_setup to give to the next
// inspector. The controller owns the dictionary. If none comes back, the widths kept earlier stay.
void controller_patcherview_invis(t_inspectorcontroller* x)
{
    if (!x->inspector || !x->inspector->dataview)
        return;
    t_dictionary* widths = nullptr;
    jdataview_savecolumnwidths(x->inspector->dataview, &widths);
    if (!widths)
        return;
    if (x->columnwidths)
        object_free(x->columnwidths);
    x->columnwidths = widths;
}

// An object without a class name counts as unusable, so undo is neither sent to it nor enabled for
// it.
bool valid_object(t_object* o) { return o && object_classname(o) != nullptr; }

// Serves both undo and redo: the command's own name is passed on to the followed patcher view,
// which does the work. The result is -1 when there is no usable view.
long controller_undo(t_inspectorcontroller* x, t_symbol* s, long ac, t_atom* av, t_atom* rv)
{
    if (!valid_object(x->followed))
        return -1;
    object_method_typed(x->followed, s, ac, av, rv);
    return 1;
}

long controller_undo_enable(t_inspectorcontroller* x, t_symbol* s)
{
    return valid_object(x->followed) ? object_commandenabled(x->followed, s) : 0;
}

long controller_showattrs(t_inspectorcontroller* x, t_symbol*, long, t_atom*, t_atom*)
{
    if (!x->inspector || !x->inspector->dataview)
        return 0;
    t_jcolumn* c = jdataview_getnamedcolumn(x->inspector->dataview, jinspector_syms().attrname);
    if (!c)
        return 0;
    // The setting is shared by the program, but only this inspector's column changes now. Others
    // take the value when they are next built.
    s_showattrs = s_showattrs ? 0 : 1;
    x->inspector->attrvisible = (char)s_showattrs;
    jcolumn_setvisible(c, s_showattrs);
    return 1;
}

long controller_hasinspector(t_inspectorcontroller* x, t_symbol*)
{
    return x->inspector != nullptr;
}

// The inspector's selected row, or null.
t_attreditor* selected_row(t_inspectorcontroller* x)
{
    // getselected answers 0 when it succeeds and writes the row through the pointer. Row commands
    // get null both without an inspector and without a selection, so a single test covers the two.
    t_attreditor* row = nullptr;
    if (!x->inspector ||
        (long)(t_ptr_int)object_method(x->inspector, S("getselected"), &row) != 0)
        return nullptr;
    return row;
}

bool text_selected(t_inspectorcontroller* x)
{
    return x->inspector && object_method(x->inspector, S("textselected"), (void*)0) != nullptr;
}

// Takes a null row and answers false, which lets enable_tool use the row without a test of its
// own.
bool can_set(t_attreditor* row)
{
    return row && objectlist_attr_usercanset(row->objects, row->name);
}

long enable_row(t_inspectorcontroller* x, t_symbol*) { return selected_row(x) != nullptr; }

long cmd_addattr(t_inspectorcontroller* x, t_symbol*, long, t_atom*, t_atom*)
{
    jinspector_tool_addinstance(x->inspector);
    return 1;
}

long cmd_removeattr(t_inspectorcontroller* x, t_symbol* s, long, t_atom*, t_atom*)
{
    t_attreditor* row = selected_row(x);
    if (!row)
        return 0;
    // Only attributes added to the instance can be removed. For others the command still counts as
    // handled but changes nothing, which agrees with enable_removeattr.
    if (object_attr_instanceattr(attreditor_getfirstobject(row), row->name))
        jinspector_tool_removeinstance(x->inspector, s, row);
    return 1;
}

long enable_removeattr(t_inspectorcontroller* x, t_symbol*)
{
    t_attreditor* row = selected_row(x);
    return row && object_attr_instanceattr(attreditor_getfirstobject(row), row->name);
}

long cmd_reveal(t_inspectorcontroller* x, t_symbol*, long, t_atom*, t_atom*)
{
    if (x->objects && x->objects->count > 0)
        object_show((long)x->objects->count, x->objects->objects, nullptr);
    return 1;
}

// Handles both freeze and unfreeze and tells them apart by the command's name. The row is redrawn
// here so that its frozen state shows at once.
long cmd_freeze(t_inspectorcontroller* x, t_symbol* s, long, t_atom*, t_atom*)
{
    t_attreditor* row = selected_row(x);
    if (!row)
        return 0;
    objectlist_freeze(row->objects, row->name, s == S("freeze") ? 1 : 0);
    if (x->inspector->dataview)
        jdataview_redrawrow(x->inspector->dataview, row);
    return 1;
}

// Freezing is offered only while none of the row's objects is frozen. If one of three is,
// enable_unfreeze answers instead, so the two commands are never enabled together.
long enable_freeze(t_inspectorcontroller* x, t_symbol*)
{
    t_attreditor* row = selected_row(x);
    return row && objectlist_attr_canfreeze(row->objects, row->name) && can_set(row) &&
           !objectlist_attr_anyfrozen(row->objects, row->name);
}

long enable_unfreeze(t_inspectorcontroller* x, t_symbol*)
{
    t_attreditor* row = selected_row(x);
    return row && objectlist_attr_anyfrozen(row->objects, row->name);
}

long cmd_cut(t_inspectorcontroller* x, t_symbol*, long, t_atom*, t_atom*)
{
    // Cutting needs both a row and selected text in its editor. Without them nothing happens,
    // though the command still counts as handled.
    if (selected_row(x) && text_selected(x))
        object_method(x->inspector, S("cut"));
    return 1;
}

long enable_cut(t_inspectorcontroller* x, t_symbol*)
{
    return selected_row(x) && text_selected(x);
}

long cmd_copy(t_inspectorcontroller* x, t_symbol*, long, t_atom*, t_atom*)
{
    jinspector_copy(x->inspector);
    return 1;
}

// Besides answering, this may change the menu: with a row but no selected text, the copy item is
// renamed, in English to "Copy Attribute", to say what it will copy.
long enable_copy(t_inspectorcontroller* x, t_symbol* s)
{
    if (!selected_row(x))
        return 0;
    // With no text selected, copy takes the whole attribute.
    if (s == S("copy") && !text_selected(x)) {
        char text[256];
        snprintf_zero(text, sizeof text, tr_format("%s Attribute"), str_tr("Copy"));
        jmenu_command_settext(s, text);
    }
    return 1;
}

long cmd_paste(t_inspectorcontroller* x, t_symbol*, long, t_atom*, t_atom*)
{
    t_attreditor* row = selected_row(x);
    if (!row)
        return 0;
    // While inchange is set, inspectorcontroller_activewindow ends the value's change instead of
    // switching views, so the paste can't lose its inspector to a window change. There must be no
    // return between here and the reset below.
    x->inspector->inchange = 1;
    if (auto* clip = (t_object*)object_new(S("nobox"), S("clipboard"))) {
        t_dictionary* d = nullptr;
        if (object_method(clip, S("hasdatatype"), (void*)16) &&
            object_method(clip, S("todictionary"), &d) == nullptr && d) {
            t_dictionary* attributes = nullptr;
            // The attributes dictionary belongs to d and is valid only until d is freed, so it is
            // applied first and not freed on its own.
            if (dictionary_getdictionary(d, S("attributes"), (t_object**)&attributes) == 0 &&
                attributes)
                objectlist_apply(row->objects, row->name, attributes);
            object_free(d);
        } else if (object_method(clip, S("hasdatatype"), (void*)1) && text_selected(x)) {
            object_method(x->inspector, S("paste"));
        }
        object_free(clip);
    }
    x->inspector->inchange = 0;
    return 1;
}

// Attribute data on the clipboard can be pasted onto any selected row, but text needs a text
// selection in the row's editor. cmd_paste tries the two in the same order.
long enable_paste(t_inspectorcontroller* x, t_symbol*)
{
    if (!selected_row(x))
        return 0;
    auto* clip = (t_object*)object_new(S("nobox"), S("clipboard"));
    if (!clip)
        return 0;
    const bool attribute = object_method(clip, S("hasdatatype"), (void*)16) != nullptr;
    const bool text = object_method(clip, S("hasdatatype"), (void*)1) != nullptr;
    object_free(clip);
    return attribute || (text && text_selected(x));
}

long cmd_attr_ref(t_inspectorcontroller* x, t_symbol*, long, t_atom*, t_atom*)
{
    t_attreditor* row = selected_row(x);
    t_object* first = row ? attreditor_getfirstobject(row) : nullptr;
    if (!first || !x->app)
        return 0;
    // Only an object that sits in a patcher is treated as a box and asked for its description. For
    // others, or when the box gives none, the class name is used.
    t_symbol* description =
        jbox_get_patcher(first) ? jbox_getdescription((t_jbox*)first) : nullptr;
    if (!description)
        description = object_classname(first);
    char file[512];
    // The reference page is named after the object: for "toggle" this makes "toggle.kivref.xml".
    // The row's name goes along as the third atom, so that the page can open at that attribute.
    snprintf_zero(file, sizeof file, "%s.kivref.xml", description ? description->name : "");
    t_atom a[3];
    atom_setsym(a, gensym(file));
    atom_setsym(a + 1, S("reference"));
    atom_setsym(a + 2, row->name);
    typedmess(x->app, S("showdoc"), 3, a);
    return 1;
}

long cmd_makeselectedattr(t_inspectorcontroller* x, t_symbol*, long, t_atom*, t_atom*)
{
    t_attreditor* row = selected_row(x);
    t_object* first = row ? attreditor_getfirstobject(row) : nullptr;
    if (!first)
        return 0;
    t_object* box = nullptr;
    // The inspected object may be the one inside a box, so its box is looked up under "#B".
    // Without an entry the object is taken as the box itself.
    if (object_obex_lookup(first, S("#B"), &box) != 0 || !box)
        box = first;
    jbox_quickref_makeobject(box, x->followed, 0, row->name);
    if (x->followed) {
        // Selecting the box in the followed view keeps the selection, and so the inspector, on the
        // object the command was used for.
        t_atom a;
        atom_setobj(&a, box);
        object_attr_setvalueof(x->followed, S("selectedboxes"), 1, &a);
    }
    return 1;
}

// One handler for four commands, told apart by name. Another name would do nothing and still
// return 1, so a new tool needs a branch here and in enable_tool.
long cmd_tool(t_inspectorcontroller* x, t_symbol* s, long, t_atom*, t_atom*)
{
    t_attreditor* row = selected_row(x);
    if (!row)
        return 0;
    if (s == S("revert"))
        jinspector_tool_revert(x->inspector, s, row);
    else if (s == S("setdefault"))
        jinspector_tool_default(x->inspector, s, row);
    else if (s == S("setnameddefault"))
        jinspector_tool_settonamedvalue(x->inspector, s, row);
    else if (s == S("setfrozen"))
        jinspector_tool_settofrozenvalue(x->inspector, s, row);
    return 1;
}

// Whether the row's revert values differ from its first object's value.
bool revert_differs(t_attreditor* row)
{
    if (!row->revertvalues)
        return false;
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(attreditor_getfirstobject(row), row->name, &ac, &av);
    // A different number of values settles it at once. Otherwise the pairs are compared up to the
    // first difference: 1 2 against 1 3 differs at the second. An int and a float of equal value
    // differ, because their types are compared first.
    bool differs = ac != row->revertcount;
    for (long i = 0; !differs && i < ac; i++) {
        const t_atom* a = av + i;
        const t_atom* b = row->revertvalues + i;
        differs = atom_gettype(a) != atom_gettype(b) ||
                  (atom_gettype(a) == A_SYM ? atom_getsym(a) != atom_getsym(b)
                                            : atom_getfloat(a) != atom_getfloat(b));
    }
    if (av)
        sysmem_freeptr(av);
    return differs;
}

long enable_tool(t_inspectorcontroller* x, t_symbol* s)
{
    t_attreditor* row = selected_row(x);
    // Checked before the command's name, so none of the four tools is offered for an attribute the
    // user can't set. A null row ends here too.
    if (!can_set(row))
        return 0;
    if (s == S("revert"))
        return revert_differs(row);
    if (s == S("setdefault"))
        return row->hasdefault != 0;
    if (s == S("setnameddefault"))
        return objectlist_attr_hasnameddefault_deviating(row->objects, row->name);
    // What is left is setfrozen, offered when a frozen value differs from the current one.
    return objectlist_attr_anyfrozen_deviating(row->objects, row->name);
}

// Gives showattrdetails a handler to register beside its enabler; the command is accepted and has
// no effect of its own here.
long cmd_nothing(t_inspectorcontroller*, t_symbol*, long, t_atom*, t_atom*) { return 1; }

// The controller's window sends its commands to the owner: handled here.
long controller_updatecommand(t_inspectorcontroller* x, t_symbol* command, long* handled)
{
    // Marked as handled even for a command that turns out to be disabled; the return value alone
    // says whether it is enabled.
    if (handled)
        *handled = 1;
    return object_commandenabled(&x->ob, command);
}

}  // namespace

// ---- building blocks ----

extern "C" void inspector_attach(t_object* client, t_object* o)
{
    if (!client || !o)
        return;
    if (object_attach_byptr(client, o) != 0) {
        // Attaching can fail because the object isn't registered. It then gets a unique name, so
        // it can't clash with another, and the attach is tried once more.
        object_register(S("nobox"), symbol_unique(), o);
        object_attach_byptr(client, o);
    }
}

// rect holds four values: left, top, width and height. The new patcher belongs to the caller, who
// also hears its notices through the attach. Null means that the dictionary or the patcher could
// not be made.
extern "C" t_object* inspector_makepatcher(t_object* owner, const double* rect,
                                          t_symbol* toolbarid)
{
    t_dictionary* d = dictionary_new();
    if (!d)
        return nullptr;
    append_floats(d, "defrect", {rect[0], rect[1], rect[2], rect[3]});
    dictionary_appendsym(d, S("title"), gensym_tr("inspector"));
    append_floats(d, "bgcolor", {0.91328, 0.91328, 0.91328, 1.});
    dictionary_appendlong(d, S("presentation"), 0);
    dictionary_appendsym(d, S("toolbarid"), toolbarid ? toolbarid : S(""));
    // Names the box that gets the keyboard first. inspector_makeinspector gives its box this same
    // varname, so the two strings have to change together.
    dictionary_appendsym(d, S("defaultfocusbox"), S("insp"));
    t_atom a;
    atom_setobj(&a, d);
    auto* p = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
    object_free(d);
    if (!p)
        return nullptr;
    object_attr_setlong(p, S("locked"), 1);
    object_attr_setlong(p, S("enablehscroll"), 0);
    object_attr_setlong(p, S("enablevscroll"), 0);
    // The window keeps its menu bar: here the menus and their keys (Ctrl+W,
    // F2 and the rest) live in each window, and a tool window without them
    // could not even be closed from the keyboard.
    inspector_attach(owner, p);
    return p;
}

extern "C" t_jinspector* inspector_makeinspector(t_object* owner, t_object* patcher, long count,
                                                 t_object** objects, const t_jrgba* stripe,
                                                 long boxtarget, double headerheight,
                                                 long attrvisible, long tabrow)
{
    t_rect r{0, 0, 0, 0};
    // With a view open its present size counts; before that there is only the patcher's default
    // rectangle.
    if (t_object* view = jpatcher_get_firstview(patcher))
        patcherview_get_rect(view, &r);
    else
        jpatcher_get_defrect(patcher, &r);
    r.x = 0;
    r.y = 0;
    // Leaves room for the tab bar at the top. A 500 by 400 view with a header of 23 gives an
    // inspector at 0, 23 that is 500 by 377.
    if (tabrow) {
        r.y += headerheight;
        r.height -= headerheight;
    }
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, S("kivclass"), S("inspector"));
    append_floats(d, "patching_rect", {r.x, r.y, r.width, r.height});
    dictionary_appendlong(d, S("autosize"), 1);
    dictionary_appendsym(d, S("fontname"), system_fontname());
    dictionary_appendfloat(d, S("fontsize"), 14.);
    dictionary_appendfloat(d, S("rowheight"), 21.);
    append_floats(d, "frgba", {stripe->red, stripe->green, stripe->blue, stripe->alpha});
    append_floats(d, "brgba", {1., 1., 1., 1.});
    dictionary_appendlong(d, S("boxtarget"), boxtarget);
    dictionary_appendlong(d, S("attrvisible"), attrvisible);
    // The objects themselves, never their addresses as numbers.
    std::vector<t_atom> atoms((size_t)(count > 0 ? count : 0));
    for (long i = 0; i < count; i++)
        atom_setobj(&atoms[(size_t)i], objects[i]);
    // The reference flag means the dictionary doesn't own the inspected objects, so freeing it
    // leaves them alone. The controller below is added in the same way.
    dictionary_appendatoms_flags(d, jinspector_syms().inspectees, (long)atoms.size(),
                                 atoms.data(), OBJ_FLAG_REF);
    dictionary_appendobject_flags(d, S("controller"), owner, OBJ_FLAG_REF);
    auto* x = (t_jinspector*)box_from(patcher, d);
    if (!x) {
        object_error(owner, "could not make inspector");
        return nullptr;
    }
    inspector_attach(owner, (t_object*)x);
    x->controller = owner;
    object_attr_setsym(x, S("varname"), S("insp"));
    return x;
}

// Makes the tab bar and the search box and returns the tab bar. The search box goes out through
// search, or is freed if the caller passes null. The caller attaches to both, since nothing here
// does.
extern "C" t_object* inspector_maketab(t_object* owner, t_object* patcher, t_jinspector* inspector,
                                       t_object** search, double headerheight)
{
    t_rect pr{0, 0, 0, 0};
    if (t_object* view = jpatcher_get_firstview(patcher))
        patcherview_get_rect(view, &pr);
    else
        jpatcher_get_defrect(patcher, &pr);
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, S("kivclass"), S("tab"));
    append_floats(d, "patching_rect", {0, 0, pr.width, headerheight});
    dictionary_appendfloat(d, S("fontsize"), 11.6);
    dictionary_appendsym(d, S("fontname"), system_fontname());
    dictionary_appendsym(d, S("fontface"), S("bold"));
    t_atom tabs[4];
    // A tab's position is its view index: the activetab number goes straight to
    // jinspector_selectview. Reordering the tabs would therefore make them show the wrong views.
    for (long i = 0; i < 4; i++)
        atom_setsym(tabs + i, jinspector_viewname(inspector, i));
    dictionary_appendatoms(d, S("tabs"), 4, tabs);
    dictionary_appendlong(d, S("mode"), 1);
    dictionary_appendlong(d, S("rounded"), 18);
    append_floats(d, "textcolor", {.45, .45, .45, 1.});
    append_floats(d, "tabcolor", {.8, .8, .8, 1.});
    append_floats(d, "htextcolor", {1., 1., 1., 1.});
    append_floats(d, "htabcolor", {.6, .6, .6, 1.});
    append_floats(d, "clicktextcolor", {1., 1., 1., 1.});
    append_floats(d, "clicktabcolor", {.65, .67, .75, 1.});
    append_floats(d, "hovertextcolor", {.22, .22, .22, 1.});
    append_floats(d, "hovertabcolor", {.65, .67, .75, 1.});
    dictionary_appendlong(d, S("valign"), 1);
    dictionary_appendlong(d, S("segmented"), 1);
    dictionary_appendlong(d, S("border"), 1);
    append_floats(d, "borderoncolor", {0.91328, 0.91328, 0.91328, 1.});
    dictionary_appendsym(d, S("annotation_name"), gensym_tr("View Selector"));
    dictionary_appendsym(d, S("annotation"),
                         gensym_tr("Use this tab to filter the attributes you are viewing"));
    t_object* tab = box_from(patcher, d);
    if (tab && inspector)
        object_method(tab, S("setdragcallback"), (void*)jinspector_tabdrag, inspector);

    t_dictionary* e = dictionary_new();
    dictionary_appendsym(e, S("kivclass"), S("searchentry"));
    // Both boxes start over the full header; inspector_resized sets them side by side once the
    // width is known.
    append_floats(e, "patching_rect", {0, 0, pr.width, headerheight});
    dictionary_appendlong(e, S("deboss"), 1);
    dictionary_appendlong(e, S("indent"), 3);
    dictionary_appendsym(e, S("fontname"), system_fontname());
    dictionary_appendfloat(e, S("fontsize"), 11.6);
    dictionary_appendlong(e, S("has_history_popup"), 2);
    dictionary_appendsym(e, S("emptytext"), gensym_tr("Filter"));
    t_object* entry = box_from(patcher, e);
    if (search)
        *search = entry;
    else if (entry)
        object_free(entry);
    (void)owner;
    return tab;
}

// Places the three boxes for the view's present size. For 500 by 400 with h 23, the tabs take 260
// by 22 at 1, 1, the search box 230 by 21 at 266, 2, and the inspector 500 by 377 at 0, 23.
// Without a view, or if its size can't be read, nothing moves.
extern "C" void inspector_resized(t_object* patcher, t_jinspector* inspector, t_object* tabbox,
                                  t_object* searchbox, double h)
{
    t_object* view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    if (!view)
        return;
    t_rect r{0, 0, 0, 0};
    if (patcherview_get_rect(view, &r))
        return;
    const double W = r.width, H = r.height;
    if (W > 324) {
        set_rect(tabbox, 1, 1, 260, h - 1);
        set_rect(searchbox, 266, 2, W - 270, h - 2);
    } else {
        // At a width of 324 or less the tabs take the whole header and the search box is parked
        // outside the visible area, still alive and holding its text.
        set_rect(tabbox, 1, 1, W - 1, h - 1);
        set_rect(searchbox, -10, -10, 1, 1);
    }
    set_rect((t_object*)inspector, 0, h, W, H - h);
}

// ---- the controller's interface ----

extern "C" t_inspectorcontroller* inspectorcontroller_global(void)
{
    jinspector_initclass();
    return s_global;
}

// Points a controller at a view and shows the given objects, or empties it when count is 0. With
// perwindow set the controller is the one for the view's holder, made on first use; otherwise it
// is the global one. The atoms are copied into an object list and stay the caller's.
extern "C" t_inspectorcontroller* inspectorcontroller_setup(t_object* view, long count,
                                                            t_atom* objects, long perwindow)
{
    jinspector_initclass();
    t_object* holder = nullptr;
    if (view)
        object_method(view, S("getholder"), &holder);
    t_inspectorcontroller* x = s_global;
    if (perwindow) {
        auto it = s_perwindow.find(holder);
        if (it != s_perwindow.end()) {
            x = it->second;
        } else {
            x = (t_inspectorcontroller*)object_new(S("nobox"), S("inspectorcontroller"));
            if (!x)
                return nullptr;
            x->perwindow = 1;
            s_perwindow[holder] = x;
        }
    }
    if (!x)
        return nullptr;
    // The same objects as now shown mean no rebuild, which keeps the selected row and scroll
    // position. A caller that wants a rebuild has to empty the controller first, as
    // inspectorcontroller_checkselection does.
    if (count > 0 && objectlist_atom_sameobjects(x->objects, count, objects))
        return x;
    controller_clear(x);
    x->holder = holder;
    if (view && view != x->followed)
        controller_follow(x, view);
    // The patcher is made once and kept while the selection changes, so the window stays in place
    // and only its boxes are replaced.
    if (!x->patcher) {
        // The width tells whether a place was saved. If not, the window opens at 200, 200 with a
        // size of 500 by 400.
        const bool saved = s_rect[2] != 0;
        const double r[4] = {saved ? s_rect[0] : 200, saved ? s_rect[1] : 200,
                             saved ? s_rect[2] : 500, saved ? s_rect[3] : 400};
        x->patcher = inspector_makepatcher(&x->ob, r, S("inspectorwindow"));
    }
    if (x->objects) {
        object_free(x->objects);
        x->objects = nullptr;
    }
    if (count > 0 && objects) {
        x->objects = objectlist_new_fromatoms(count, objects);
        if (!x->objects || !x->patcher)
            return x;
        const t_jrgba white{1, 1, 1, 1};
        x->inspector = inspector_makeinspector(&x->ob, x->patcher, (long)x->objects->count,
                                               x->objects->objects, &white, 1, x->headerheight,
                                               (long)s_showattrs, 1);
        if (t_jinspector* insp = x->inspector) {
            object_attr_setlong(insp, S("objtype"), 1);
            object_attr_setlong(insp, S("showsaveable"), 1);
            object_attr_setlong(insp, S("top_inset"), 0);
            object_attr_setlong(insp, S("bottom_inset"), 0);
            t_atom c[4];
            for (t_atom& a : c)
                atom_setfloat(&a, 1.);
            object_attr_setvalueof(insp, S("brgba"), 4, c);
            // Must be set before controller_choosefirsttab runs, which looks at remembered tabs
            // only if this is on.
            object_attr_setlong(insp, S("savelasttab"), 1);
        }
        x->tabbox = inspector_maketab(&x->ob, x->patcher, x->inspector, &x->searchbox,
                                      x->headerheight);
        // Attached before the first tab is chosen, because the choice comes back as a notice from
        // the tab bar. Without the attach no view would be selected.
        if (x->tabbox) {
            inspector_attach(&x->ob, x->tabbox);
            if (x->searchbox)
                inspector_attach(&x->ob, x->searchbox);
        }
        if (x->inspector)
            controller_choosefirsttab(x);
        inspectorcontroller_settitle(x);
        if (x->columnwidths && x->inspector && x->inspector->dataview)
            jdataview_restorecolumnwidths(x->inspector->dataview, x->columnwidths);
    } else {
        if (x->patcher)
            object_attr_setsym(x->patcher, S("title"), S("inspector"));
        // With nothing selected, the clue text is cleared too, so it doesn't go on describing an
        // attribute that is no longer shown.
        jclue_clear();
    }
    return x;
}

// Shows the controller's patcher, in its own window for the global one or in the drawer of the
// followed view's root window. With editname set it goes on to edit the varname row. Returns the
// view, which may be null.
extern "C" t_object* inspectorcontroller_vis(t_inspectorcontroller* x, long editname)
{
    if (!x)
        return nullptr;
    if (x->patcher) {
        if (!x->perwindow) {
            object_attr_setlong(x->patcher, S("statusbarvisible"), 1);
            object_method(x->patcher, S("ownervis"), x);
            t_object* view = jpatcher_get_firstview(x->patcher);
            // The window is set up only when its view is a new one, so showing the inspector again
            // doesn't repeat the setup or the attach.
            if (view && view != x->view) {
                x->view = view;
                t_atom a[5];
                atom_setsym(a, S("constraincontent"));
                atom_setlong(a + 1, 310);
                atom_setlong(a + 2, 280);
                atom_setlong(a + 3, 3000);
                atom_setlong(a + 4, 3000);
                typedmess(x->patcher, S("window"), 5, a);
                atom_setsym(a, S("exec"));
                typedmess(x->patcher, S("window"), 1, a);
                inspector_attach(&x->ob, view);
            }
        } else {
            // A drawer's view is made once and kept. Later calls go straight to opening the drawer
            // with it.
            if (!x->view) {
                t_atom a[2];
                atom_setobj(a, x->patcher);
                atom_setsym(a + 1, S(""));
                x->view = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 2, a);
                if (x->view) {
                    atom_setobj(a, x);
                    object_attr_setvalueof(x->view, S("owner"), 1, a);
                    object_attr_setlong(x->view, S("statusbarvisible"), 1);
                    inspector_attach(&x->ob, x->view);
                }
            }
            t_object* root = nullptr;
            // The followed view may show a patcher nested in another, so the drawer is asked of
            // the root view, whose window holds it.
            if (x->followed)
                object_method(x->followed, S("rootpatcherview"), &root);
            if (root)
                object_method(root, S("opendrawerwithpatcherview"), x->view);
        }
        controller_layout(x);
    }
    if (x->inspector) {
        jbox_grabfocus(&x->inspector->box);
        if (editname && x->tabbox) {
            t_atom a;
            // The common view's default filter leaves varname out, so the All view is chosen
            // first; the row has to be shown before editattr can open its editor.
            atom_setlong(&a, JINSPECTOR_VIEW_ALL);
            typedmess(x->tabbox, S("int"), 1, &a);
            object_method(x->inspector, S("editattr"), jinspector_syms().varname);
        }
    }
    return x->view;
}

// Compares the followed view's selection with the objects shown and rebuilds if they differ, or in
// any case when forced is set. An empty selection, or no followed view, empties the inspector.
extern "C" void inspectorcontroller_checkselection(t_inspectorcontroller* x, long forced)
{
    if (!x)
        return;
    // A hidden drawer is left as it is; its view's visible change brings the controller back here.
    if (x->perwindow && (!x->view || !patcherview_get_visible(x->view)))
        return;
    long count = 0;
    t_atom* atoms = nullptr;
    if (x->followed)
        object_attr_getvalueof(x->followed, S("selectedboxes"), &count, &atoms);
    t_object* view = x->followed;
    if (count > 0 && atoms) {
        if (forced || !objectlist_atom_sameobjects(x->objects, count, atoms)) {
            // Emptying first drops the object list. Otherwise a forced check with the same boxes
            // would stop at the comparison in inspectorcontroller_setup and rebuild nothing.
            if (x->objects)
                inspectorcontroller_setup(view, 0, nullptr, x->perwindow);
            inspectorcontroller_setup(view, count, atoms, x->perwindow);
            controller_layout(x);
        }
    } else {
        inspectorcontroller_setup(view, 0, nullptr, x->perwindow);
    }
    // The attribute call allocated this array because atoms went in as null, so it is freed here
    // on both branches.
    if (atoms)
        sysmem_freeptr(atoms);
}

extern "C" void inspectorcontroller_forcecheckselection(t_object* controller)
{
    inspectorcontroller_checkselection((t_inspectorcontroller*)controller, 1);
}

extern "C" void inspectorcontroller_setactiveview(t_inspectorcontroller* x, t_object* view)
{
    if (!x)
        return;
    // The old view is detached before the new one is attached, so its notices stop. The selection
    // is checked last, since it is read from the view now followed.
    if (x->followed)
        object_detach_byptr(x, x->followed);
    x->followed = nullptr;
    controller_follow(x, view);
    inspectorcontroller_checkselection(x, 0);
}

extern "C" void inspectorcontroller_activewindow(t_inspectorcontroller* x, t_object* window)
{
    if (!x || !window)
        return;
    // Windows answer their associated object (a patcher window its view).
    auto* assoc = (t_object*)object_method(window, S("getassoc"));
    if (x->perwindow) {
        t_object* holder = nullptr;
        if (assoc)
            object_method(assoc, S("getholder"), &holder);
        // A drawer belongs to one window, so the activation of any other is ignored.
        if (holder != x->holder)
            return;
    }
    // A value still being edited is finished first and nothing is switched, because a rebuild
    // would free the editor during its change.
    if (x->inspector && x->inspector->inchange) {
        object_method(x->inspector, S("value_endchange"));
        return;
    }
    if (!x->patcher || !assoc)
        return;
    // Activating the inspector's own window must not make it follow itself, and the view already
    // followed needs no new check.
    if (assoc == jpatcher_get_firstview(x->patcher) || assoc == x->followed)
        return;
    const bool modal = x->inspector && x->inspector->modal;
    if (object_classname(assoc) == S("patcherview")) {
        // A locked patcher view is not followed, and a modal editor holds the inspector where it
        // is. In both cases the objects shown before stay.
        if (patcherview_get_locked(assoc) || modal)
            return;
        t_object* panel = nullptr;
        t_object* p = patcherview_get_patcher(assoc);
        if (p && object_obex_lookup(p, S("colorpanel"), &panel) == 0 && panel)
            return;
        inspectorcontroller_setactiveview(x, assoc);
        return;
    }
    if (modal)
        return;
    if (x->followed)
        object_detach_byptr(x, x->followed);
    x->followed = nullptr;
    inspectorcontroller_setup(nullptr, 0, nullptr, 0);
}

// Changing the view starts with an empty search, both in the inspector and in the box, so text
// typed for one tab doesn't hide rows in the next. The index is kept even without an inspector.
extern "C" void inspectorcontroller_change_view(t_inspectorcontroller* x, t_atom_long index)
{
    if (!x)
        return;
    if (x->inspector)
        jinspector_setfiltertext(x->inspector, jinspector_syms().empty);
    if (x->searchbox)
        object_method(x->searchbox, S("safeclear"));
    x->viewindex = index;
    if (x->inspector)
        jinspector_selectview(x->inspector, (long)index);
}

extern "C" void inspectorcontroller_settitle(t_inspectorcontroller* x)
{
    if (!x || !x->patcher)
        return;
    t_symbol* name = objectlist_objectname(x->objects);
    char text[512];
    // For objects named "toggle" the English title is "toggle inspector". A null name leaves that
    // part of the title empty.
    snprintf_zero(text, sizeof text, tr_format("%s inspector"), name ? name->name : "");
    object_attr_setsym(x->patcher, S("title"), gensym(text));
}

// Resets the remembered settings and leaves open windows alone. The zero width brings back the
// default place, and -1 stands for no remembered tab.
extern "C" void inspectorcontroller_forget(void)
{
    s_rect[0] = s_rect[1] = s_rect[2] = s_rect[3] = 0;
    s_lasttab = -1;
    s_showattrs = 0;
}

namespace {

t_kiv_err rect_get(t_object*, t_object*, long* ac, t_atom** av)
{
    // A count and buffer from the caller are used as they are and need room for four atoms. If
    // either is zero or null, a new array is allocated, which the caller then frees.
    if (!*ac || !*av) {
        *av = (t_atom*)sysmem_newptr(4 * sizeof(t_atom));
        if (!*av)
            return -1;
    }
    *ac = 4;
    for (int i = 0; i < 4; i++)
        atom_setfloat(*av + i, s_rect[i]);
    return 0;
}

t_kiv_err rect_set(t_object*, t_object*, long ac, t_atom* av)
{
    // Fewer than four values are ignored as a whole, so a short list can't leave a half-changed
    // rectangle. Values after the fourth are not read.
    if (ac >= 4 && av)
        for (int i = 0; i < 4; i++)
            s_rect[i] = atom_getfloat(av + i);
    return 0;
}

// The setting's address is the template argument, so each static gets its own plain function.
// preferences_define takes a bare function pointer, which has no room to carry the address.
template <t_atom_long* Value>
t_kiv_err long_get(t_object*, t_object*, long* ac, t_atom** av)
{
    if (!*ac || !*av) {
        *av = (t_atom*)sysmem_newptr(sizeof(t_atom));
        if (!*av)
            return -1;
    }
    *ac = 1;
    atom_setlong(*av, *Value);
    return 0;
}

template <t_atom_long* Value>
t_kiv_err long_set(t_object*, t_object*, long ac, t_atom* av)
{
    // An empty list leaves the setting unchanged and still reports success.
    if (ac >= 1 && av)
        *Value = atom_getlong(av);
    return 0;
}

}  // namespace

extern "C" void inspectorcontroller_initclass(void)
{
    if (s_controller_class)
        return;
    t_class* c = class_new("inspectorcontroller", (method)controller_new,
                           (method)controller_free, (long)sizeof(t_inspectorcontroller), nullptr,
                           A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, (method)controller_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)controller_updatecommand, "updatecommand", A_CANT, 0);
    class_addmethod(c, (method)controller_patcherview_invis, "patcherview_invis", A_CANT, 0);
    class_addmethod(c, (method)controller_getcommontabname, "getcommontabname", A_CANT, 0);
    class_addmethod(c, (method)controller_getcommontabfiltermethod, "getcommontabfiltermethod",
                    A_CANT, 0);
    class_addmethod(c, (method)controller_matchinspectees, "matchinspectees", A_CANT, 0);
    class_addmethod(c, (method)controller_getfontview, "getfontview", A_CANT, 0);
    class_addmethod(c, (method)controller_updatelookandfeel, "updatelookandfeel", A_CANT, 0);
    class_addcommand(c, (method)controller_undo, (method)controller_undo_enable, nullptr, "undo");
    class_addcommand(c, (method)controller_undo, (method)controller_undo_enable, nullptr, "redo");
    class_addcommand(c, (method)controller_showattrs, (method)controller_hasinspector, nullptr,
                     "showattrs");
    struct Command {
        const char* name;
        method cmd;
        method enabler;
    };
    // Each row pairs a command name with its action and enabler. Rows may share a handler, which
    // then tells them apart by the symbol it is called with, so a changed name must be changed
    // there as well.
    const Command commands[] = {
        {"addattr", (method)cmd_addattr, (method)controller_hasinspector},
        {"removeattr", (method)cmd_removeattr, (method)enable_removeattr},
        {"attr_reveal", (method)cmd_reveal, (method)controller_hasinspector},
        {"freeze", (method)cmd_freeze, (method)enable_freeze},
        {"unfreeze", (method)cmd_freeze, (method)enable_unfreeze},
        {"showattrdetails", (method)cmd_nothing, (method)controller_hasinspector},
        {"cut", (method)cmd_cut, (method)enable_cut},
        {"copy", (method)cmd_copy, (method)enable_copy},
        {"copyattribute", (method)cmd_copy, (method)enable_row},
        {"paste", (method)cmd_paste, (method)enable_paste},
        {"attr_ref", (method)cmd_attr_ref, (method)enable_row},
        {"makeselectedattr", (method)cmd_makeselectedattr, (method)enable_row},
        {"revert", (method)cmd_tool, (method)enable_tool},
        {"setdefault", (method)cmd_tool, (method)enable_tool},
        {"setnameddefault", (method)cmd_tool, (method)enable_tool},
        {"setfrozen", (method)cmd_tool, (method)enable_tool},
    };
    for (const Command& k : commands)
        class_addcommand(c, k.cmd, k.enabler, nullptr, k.name);
    // On failure both statics stay null, and inspectorcontroller_setup then returns null for the
    // global window.
    if (class_register(S("nobox"), c) != 0)
        return;
    // Set before the global controller is created on the next line, because controller_new
    // allocates from it.
    s_controller_class = c;
    s_global = (t_inspectorcontroller*)object_new(S("nobox"), S("inspectorcontroller"));

    const long flags = PREFERENCES_FLAGS_INVISIBLE;
    // The preferences read and write the statics through these functions, so values loaded later
    // take effect in inspectors built after that.
    preferences_define("inspectorwindow_rect", "atom", "Inspector Location", "rect", "Inspector",
                       0, (method)rect_get, (method)rect_set, flags);
    preferences_define("inspector_tab", "long", "Inspector Tab", nullptr, "Inspector", 0,
                       (method)long_get<&s_lasttab>, (method)long_set<&s_lasttab>, flags);
    preferences_define("inspector_showattrs", "long", "Inspector Show Attribute Names", nullptr,
                       "Inspector", 0, (method)long_get<&s_showattrs>,
                       (method)long_set<&s_showattrs>, flags);
}
