// singleinspector.cpp: the single-object inspector window: the attributes of
// one object that is not a selection of boxes (the application object's
// preferences, a patcher, a project), one window per object. The object
// shapes its window through optional messages and hears of every change.

#include "dataview/inspector_windows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "graphics/font_panel.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/translation.h"
#include "object/attributes_internal.h"

namespace {

// Builds and runs an attribute window for a single object, reusing the window already open for
// that object. singleinspector_new assembles patcher, inspector, tabs and view, attaches to them,
// and registers the window in s_windows. From then on single_notify drives it: a tab change
// becomes a category, search text becomes a filter, and the freeing of the patcher or of the
// inspected object ends the window. The static maps outlive the windows, so place, last tab and
// column widths carry over to the next one. singleinspector_initclass has to run first, since
// without the registered class no window is made.
t_class* s_single_class = nullptr;
// Open windows by inspected object. singleinspector_new adds an entry and forget_object takes it
// out, so a lookup finds a window whose inspectee is still set.
std::map<t_object*, t_singleinspector*> s_windows;
// The x, y, width and height last saved for an object. The entry stays when the window closes,
// which is how a reopened window finds its place.
std::map<t_object*, std::array<double, 4>> s_rects;
// The last category by class name rather than by object, so a second object of the same class
// opens on the tab last used for the first.
std::map<t_symbol*, t_symbol*> s_lasttabs;
// Column widths by class name. The map owns the dictionaries: one is freed when a newer one
// replaces it, the rest in singleinspector_forget.
std::map<t_symbol*, t_dictionary*> s_widths;

t_symbol* S(const char* s) { return gensym(s); }

t_symbol* attr_name(void* data)
{
    return data ? (t_symbol*)object_method(data, S("getname")) : nullptr;
}

// The key for s_lasttabs and s_widths; a null object gives a null key.
t_symbol* class_of(t_object* o)
{
    return o ? object_classname(o) : nullptr;
}

// Needs both the view and the inspectee, so callers run it before they clear either pointer. When
// the view gives no rectangle, or one of zero width, the place saved earlier stays.
void save_rect(t_singleinspector* x)
{
    if (!x->view || !x->inspectee)
        return;
    t_rect r{0, 0, 0, 0};
    if (patcherview_get_rect(x->view, &r) == 0 && r.width > 0)
        s_rects[x->inspectee] = {r.x, r.y, r.width, r.height};
}

void layout(t_singleinspector* x)
{
    inspector_resized(x->patcher, x->inspector, x->tabbox, x->searchbox, x->headerheight);
}

// Beside the tabs the Filter box needs more than 324 units, and the columns
// their widths (the value column its narrowest) beside a classic scroll bar.
// Narrower, the Filter box went out of sight while it still took the keys,
// and the value column went with no scroll bar to reach it.
constexpr double kFilterBoxWidth = 325, kScrollBarWidth = 15;

// Works out the smallest useful content size and enlarges a window below it. With a name column of
// 120, a narrowest value column of 150 and the scroll bar's 15, the columns need 285, so the
// Filter box's 325 wins. A visible attribute name column of 100 raises the sum to 385, which then
// decides. With a header of 23 and rows of 20 the height is 23 + 4 * 20 = 103.
void keep_minimum_size(t_singleinspector* x)
{
    t_jinspector* insp = x->inspector;
    if (!x->patcher || !insp)
        return;
    double columns = insp->name_width + insp->value_minwidth + kScrollBarWidth;
    if (insp->attrvisible)
        columns += insp->attrname_width;
    const double width = std::ceil(std::max(kFilterBoxWidth, columns));
    // The tab row and the column names over a few rows.
    const double height = std::ceil(x->headerheight + 4 * insp->rowheight);
    t_atom a[5];
    atom_setsym(a, S("constraincontent"));
    atom_setlong(a + 1, (t_atom_long)width);
    atom_setlong(a + 2, (t_atom_long)height);
    atom_setlong(a + 3, 32768);
    atom_setlong(a + 4, 32768);
    typedmess(x->patcher, S("window"), 5, a);
    // A place kept from a narrower window (or written so in the file) grows.
    t_rect r{0, 0, 0, 0};
    // Width and height grow separately and neither shrinks: a window of 300 by 400 with a minimum
    // of 325 by 103 becomes 325 by 400.
    if (x->view && patcherview_get_rect(x->view, &r) == 0 && (r.width < width || r.height < height)) {
        r.width = std::max(r.width, width);
        r.height = std::max(r.height, height);
        patcherview_set_rect(x->view, &r);
    }
}

// The view asks its owner about its place while it goes: it must not be
// left naming a window that is gone.
void release_view(t_singleinspector* x)
{
    // The owner is compared first, so a view that by now names another owner keeps it.
    if (x->view && object_attr_getobj(x->view, S("owner")) == &x->ob)
        object_attr_setobj(x->view, S("owner"), nullptr);
}

// Works from the stored pointers, so it has to run before they are cleared. The inspectee is not
// in the list: its attachment runs both ways and forget_object undoes it.
void detach_all(t_singleinspector* x)
{
    for (t_object* o : {x->patcher, x->tabbox, x->searchbox, (t_object*)x->inspector, x->view})
        if (o)
            object_detach_byptr(x, o);
}

// Undoes the two attachments made in singleinspector_new. Clearing inspectee at the end makes a
// second call do nothing, which single_free relies on when single_notify has already been here.
void forget_object(t_singleinspector* x)
{
    if (!x->inspectee)
        return;
    auto it = s_windows.find(x->inspectee);
    // The entry is erased only if it still names this window.
    if (it != s_windows.end() && it->second == x)
        s_windows.erase(it);
    object_detach_byptr(x, x->inspectee);
    object_detach_byptr(x->inspectee, x);
    x->inspectee = nullptr;
}

// Made by name with the object itself as the one argument.
void* single_new(t_object* object) { return singleinspector_new(object); }

// The order matters: forget_object, release_view and detach_all need the pointers that are cleared
// after them. Being detached before the patcher is freed keeps the patcher's own free message from
// coming back to single_notify and freeing this window a second time.
void single_free(t_singleinspector* x)
{
    forget_object(x);
    release_view(x);
    detach_all(x);
    x->tabbox = x->searchbox = x->view = nullptr;
    x->inspector = nullptr;
    // Null when the patcher's own end started this call, because single_notify cleared it; then
    // there is nothing left to free here.
    if (t_object* p = x->patcher) {
        x->patcher = nullptr;
        object_free(p);
    }
    if (x->objects)
        object_free(x->objects);
    x->objects = nullptr;
    fontpanel_clientwindow_free((t_object*)x);
}

// Handles three kinds of message: the end of an attached object, a changed attribute, and new
// search text. The end of the inspector, search box, tabs or view just clears its pointer, while
// the end of the patcher or the inspectee frees the whole window.
t_kiv_err single_notify(t_singleinspector* x, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    const t_jinspector_syms& k = jinspector_syms();
    auto* from = (t_object*)sender;
    if (msg == k.free_) {
        if (from == (t_object*)x->inspector) {
            x->inspector = nullptr;
        } else if (from == x->searchbox) {
            x->searchbox = nullptr;
        } else if (from == x->tabbox) {
            x->tabbox = nullptr;
        } else if (from == x->view) {
            // The place is read before the pointer is cleared, since save_rect asks the view for
            // it.
            save_rect(x);
            x->view = nullptr;
        } else if (from == x->patcher) {
            // The patcher is already on its way out, so its pointer and those of its parts are
            // cleared before object_free; single_free then finds no patcher to free.
            save_rect(x);
            release_view(x);
            detach_all(x);
            x->patcher = nullptr;
            x->tabbox = x->searchbox = x->view = nullptr;
            x->inspector = nullptr;
            object_free(x);
        } else if (from && from == x->inspectee) {
            // save_rect comes first because it files the place under the inspectee, which
            // forget_object clears. The patcher pointer stays set, so single_free closes the
            // window itself.
            save_rect(x);
            forget_object(x);
            object_free(x);
        }
        return 0;
    }
    if (msg == k.attr_modified) {
        t_symbol* name = attr_name(data);
        // Choosing a tab arrives here as a change of activetab, and the name of the tab is used
        // directly as the category.
        if (from && from == x->tabbox && name == S("activetab")) {
            t_symbol* tab = object_attr_getsym(x->tabbox, S("activetabname"));
            if (tab && tab != k.empty)
                singleinspector_change_category(x, tab);
        } else if (from && from == x->inspectee && name) {
            // A changed font attribute of the object is carried to the window's font state. The
            // row is redrawn only when singleinspector_fontupdate answers 1, and only if the
            // inspector has a row of that name.
            if (singleinspector_fontupdate(x, name) && x->inspector && x->inspector->dataview)
                if (t_attreditor* row = jinspector_row(x->inspector, name))
                    jdataview_redrawrow(x->inspector->dataview, row);
        } else if (from && from == x->view && name == S("rect")) {
            // A move or resize is saved at once, so the place is known however the window later
            // ends.
            save_rect(x);
            layout(x);
        }
        return 0;
    }
    // The filter is set first, then the current category is selected again so that the selection
    // runs with the new text.
    if (from && from == x->searchbox && msg == S("searchtext") && x->inspector) {
        jinspector_setfiltertext(x->inspector, (t_symbol*)data);
        singleinspector_change_category(x, x->category);
    }
    return 0;
}

// The inspectee may name the common tab itself; if it has no such method or leaves the name null,
// the color view's name is used. The name and the filter in single_getcommontabfiltermethod fall
// back separately, so an object can supply one without the other.
void single_getcommontabname(t_singleinspector* x, t_symbol** name)
{
    if (!name)
        return;
    *name = nullptr;
    if (x->inspectee && object_getmethod(x->inspectee, S("inspector_getcommontabname")))
        object_method(x->inspectee, S("inspector_getcommontabname"), name);
    if (!*name)
        *name = jinspector_syms().colorview;
}

// Preset to null before the object is asked, so an object that writes nothing ends up with the
// color filter.
void single_getcommontabfiltermethod(t_singleinspector* x, t_jinspector_filter* filter)
{
    if (!filter)
        return;
    *filter = nullptr;
    if (x->inspectee && object_getmethod(x->inspectee, S("inspector_getcommontabfiltermethod")))
        object_method(x->inspectee, S("inspector_getcommontabfiltermethod"), filter);
    if (!*filter)
        *filter = jinspector_color_filter;
}

// Keeps the column widths for the next window on an object of this class, where
// singleinspector_new restores them. If the dataview hands out no dictionary, the widths kept
// earlier remain.
void single_patcherview_invis(t_singleinspector* x)
{
    if (!x->inspector || !x->inspector->dataview || !x->inspectee)
        return;
    t_dictionary* widths = nullptr;
    jdataview_savecolumnwidths(x->inspector->dataview, &widths);
    if (!widths)
        return;
    // A reference to the map's slot, which is created as null for a class seen for the first time.
    // Assigning to it below passes the new dictionary to the map.
    t_dictionary*& kept = s_widths[class_of(x->inspectee)];
    if (kept)
        object_free(kept);
    kept = widths;
}

// Carries a choice in the font panel to the object; singleinspector_fontupdate goes the other way.
// The object says through inspector_fontattr which of its attributes hold name, size and face, and
// one it leaves null is skipped.
void single_fontinfochanged(t_singleinspector* x)
{
    if (!x->inspectee)
        return;
    t_symbol *fname = nullptr, *fsize = nullptr, *fface = nullptr;
    object_method(x->inspectee, S("inspector_fontattr"), &fname, &fsize, &fface);
    if (!fname && !fsize && !fface)
        return;
    t_symbol* name = nullptr;
    double size = 0;
    long face = 0;
    fontpanel_clientwindow_getfontinfo(&x->ob, &name, &size, &face);
    if (fname && name)
        object_attr_setsym(x->inspectee, fname, name);
    // A size of 0, like a null name above, means there is nothing to set. The face has no such
    // test, so a face of 0 is written too.
    if (fsize && size != 0)
        object_attr_setfloat(x->inspectee, fsize, size);
    if (fface)
        object_attr_setlong(x->inspectee, fface, face);
}

// The window itself stands as the font view, and is also put in the first atom when the caller
// supplies room for at least one.
t_object* single_getfontview(t_singleinspector* x, long* count, t_atom** atoms)
{
    if (count && atoms && *atoms && *count > 0)
        atom_setobj(*atoms, x);
    return &x->ob;
}

// Without the application object or a font name, the tabs and the search box keep the font they
// have.
void single_updatelookandfeel(t_singleinspector* x)
{
    t_object* kiv = S("kiv")->thing;
    t_symbol* font = kiv ? object_attr_getsym(kiv, S("system_fontname")) : nullptr;
    for (t_object* b : {x->tabbox, x->searchbox})
        if (b && font)
            object_attr_setsym(b, S("fontname"), font);
}

// Claims the command as handled even when it is disabled; the enabled state comes from the enable
// functions registered in singleinspector_initclass.
long single_updatecommand(t_singleinspector* x, t_symbol* command, long* handled)
{
    if (handled)
        *handled = 1;
    return object_commandenabled(&x->ob, command);
}

// The first view of an inspected patcher. It is null for an object of another kind, which turns
// undo and redo off.
t_object* patcher_view(t_singleinspector* x)
{
    return x->inspectee && jpatcher_is_patcher(x->inspectee)
               ? jpatcher_get_firstview(x->inspectee)
               : nullptr;
}

// Serves both undo and redo, with the symbol telling them apart: the patcher's view receives the
// same message and does the work. It answers -1 when there is no view to pass it to.
long single_undo(t_singleinspector* x, t_symbol* s, long ac, t_atom* av, t_atom* rv)
{
    t_object* view = patcher_view(x);
    if (!view)
        return -1;
    object_method_typed(view, s, ac, av, rv);
    return 1;
}

long single_undo_enable(t_singleinspector* x, t_symbol* s)
{
    t_object* view = patcher_view(x);
    return view ? object_commandenabled(view, s) : 0;
}

// The name of the selected row, or null when no row is selected or the inspector is gone.
t_symbol* selected_name(t_singleinspector* x)
{
    t_attreditor* row = nullptr;
    if (x->inspector)
        object_method(x->inspector, S("getselected"), &row);
    return row ? row->name : nullptr;
}

// The object's own commands, passed on with the selected attribute's name as
// the preset result.
long single_forward(t_singleinspector* x, t_symbol* s, long ac, t_atom* av, t_atom* rv)
{
    if (!x->inspectee)
        return 0;
    t_symbol* name = selected_name(x);
    t_atom result;
    atom_setsym(&result, name ? name : jinspector_syms().empty);
    // The name travels in the local atom, which is used when the caller passes no rv; a caller's
    // own rv goes through unchanged.
    object_method_typed(x->inspectee, s, ac, av, rv ? rv : &result);
    return 1;
}

// An object without a command_enable method has these commands disabled. Otherwise its answer
// decides, and it gets the selected name, which may be null.
long single_forward_enable(t_singleinspector* x, t_symbol* s)
{
    if (!x->inspectee || !object_getmethod(x->inspectee, S("command_enable")))
        return 0;
    return (long)(t_ptr_int)object_method(x->inspectee, S("command_enable"), s, selected_name(x));
}

// The object does the adding and reports the new attribute's name as a symbol. The result is
// preset to a long 0, so an object that adds nothing and leaves it alone does not cause attr_added
// to be sent.
long single_addattr(t_singleinspector* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    if (!x->inspectee)
        return 0;
    t_atom result;
    atom_setlong(&result, 0);
    object_method_typed(x->inspectee, S("addattr"), ac, av, &result);
    if (atom_gettype(&result) == A_SYM && x->inspector)
        object_method(x->inspector, S("attr_added"), atom_getsym(&result));
    return 1;
}

// The method's pointer result is read as yes or no: anything but null enables the command.
long single_addattr_enable(t_singleinspector* x, t_symbol*)
{
    return x->inspectee && object_getmethod(x->inspectee, S("addattr_enable")) &&
           object_method(x->inspectee, S("addattr_enable")) != nullptr;
}

// The object may refuse: the inspector is told to drop the row only when the result comes back as
// a nonzero long, and the preset 0 counts as a refusal. The answer is 1 in both cases, since the
// command was passed on.
long single_removeattr(t_singleinspector* x, t_symbol*, long, t_atom*, t_atom*)
{
    t_symbol* name = selected_name(x);
    if (!x->inspectee || !name)
        return 0;
    t_atom arg, result;
    atom_setsym(&arg, name);
    atom_setlong(&result, 0);
    object_method_typed(x->inspectee, S("removeattr"), 1, &arg, &result);
    if (atom_gettype(&result) == A_LONG && atom_getlong(&result) && x->inspector)
        object_method(x->inspector, S("attr_deleted"), name);
    return 1;
}

long single_removeattr_enable(t_singleinspector* x, t_symbol*)
{
    t_symbol* name = selected_name(x);
    return name && x->inspectee && object_getmethod(x->inspectee, S("removeattr_enable")) &&
           object_method(x->inspectee, S("removeattr_enable"), name) != nullptr;
}

// Stricter than selected_name: a nonzero answer from getselected means no row here, even if one
// was written. With a row returned, x->inspector is known to be set, which single_tool depends on.
t_attreditor* selected_row(t_singleinspector* x)
{
    t_attreditor* row = nullptr;
    if (!x->inspector ||
        (long)(t_ptr_int)object_method(x->inspector, S("getselected"), &row) != 0)
        return nullptr;
    return row;
}

long single_copyattribute(t_singleinspector* x, t_symbol*, long, t_atom*, t_atom*)
{
    if (x->inspector)
        jinspector_copy(x->inspector);
    return 1;
}

// Copying needs a selected row that holds revertvalues.
long single_copyattribute_enable(t_singleinspector* x, t_symbol*)
{
    t_attreditor* row = selected_row(x);
    return row && row->revertvalues;
}

// One function for revert, setdefault and setnameddefault; the last has no test of its own and
// takes the final branch.
long single_tool(t_singleinspector* x, t_symbol* s, long, t_atom*, t_atom*)
{
    t_attreditor* row = selected_row(x);
    if (!row)
        return 0;
    if (s == S("revert"))
        jinspector_tool_revert(x->inspector, s, row);
    else if (s == S("setdefault"))
        jinspector_tool_default(x->inspector, s, row);
    else
        jinspector_tool_settonamedvalue(x->inspector, s, row);
    return 1;
}

// An attribute the user can't set disables all three commands. Beyond that, revert needs kept
// values, setdefault needs a default, and setnameddefault needs the attribute to differ from its
// named default.
long single_tool_enable(t_singleinspector* x, t_symbol* s)
{
    t_attreditor* row = selected_row(x);
    if (!row || !objectlist_attr_usercanset(row->objects, row->name))
        return 0;
    if (s == S("revert"))
        return row->revertvalues != nullptr;
    if (s == S("setdefault"))
        return row->hasdefault != 0;
    return objectlist_attr_hasnameddefault_deviating(row->objects, row->name);
}

// Toggles the attribute name column. It answers 0 unless canshowattrs has been turned on, and
// singleinspector_new starts it at 0.
long single_showattrs(t_singleinspector* x, t_symbol*, long, t_atom*, t_atom*)
{
    if (!x->canshowattrs || !x->inspector || !x->inspector->dataview)
        return 0;
    t_jcolumn* c = jdataview_getnamedcolumn(x->inspector->dataview, jinspector_syms().attrname);
    if (!c)
        return 0;
    x->inspector->attrvisible = x->inspector->attrvisible ? 0 : 1;
    jcolumn_setvisible(c, x->inspector->attrvisible);
    // The column counts towards the minimum width, so showing it may widen the window. Hiding it
    // lowers the minimum but leaves the window's size as it is.
    keep_minimum_size(x);
    return 1;
}

long single_showattrs_enable(t_singleinspector* x, t_symbol*)
{
    return x->inspector && x->canshowattrs;
}

// The Preferences window (the application object's) keeps its place from
// one run to the next, as the console does; other objects' windows keep
// theirs for the run.
t_kiv_err prefsrect_get(t_object*, t_object*, long* ac, t_atom** av)
{
    // Memory is allocated here when the caller brings none; a buffer the caller does bring must
    // hold four atoms, as its count is not compared.
    if (!*ac || !*av) {
        *av = (t_atom*)sysmem_newptr(4 * sizeof(t_atom));
        if (!*av)
            return -1;
    }
    *ac = 4;
    // Before a Preferences window has left a place, four zeros are answered, which prefsrect_set
    // ignores when they are read back.
    auto it = s_rects.find(S("kiv")->thing);
    for (int i = 0; i < 4; i++)
        atom_setfloat(*av + i, it != s_rects.end() ? it->second[(size_t)i] : 0.);
    return 0;
}

// Puts the stored place into s_rects under the application object, where
// singleinspector_getclientrect looks first. Fewer than four values are ignored, still with the
// answer 0.
t_kiv_err prefsrect_set(t_object*, t_object*, long ac, t_atom* av)
{
    t_object* kiv = S("kiv")->thing;
    if (!kiv || ac < 4 || !av)
        return 0;
    std::array<double, 4> r{};
    for (size_t i = 0; i < 4; i++)
        r[i] = atom_getfloat(av + i);
    // Nothing kept yet is written as zeros; that places nothing.
    if (r[2] > 0 && r[3] > 0)
        s_rects[kiv] = r;
    return 0;
}

}  // namespace

// Chooses the opening place: the one saved for this object, else what the object suggests through
// inspector_rect, else the fallback. The array given must hold four doubles.
extern "C" void singleinspector_getclientrect(t_object* object, double* rect)
{
    auto it = s_rects.find(object);
    if (it != s_rects.end()) {
        for (int i = 0; i < 4; i++)
            rect[i] = it->second[(size_t)i];
        return;
    }
    double r[4] = {0, 0, 0, 0};
    if (object && object_getmethod(object, S("inspector_rect")))
        object_method(object, S("inspector_rect"), r, r + 1, r + 2, r + 3);
    const double fallback[4] = {100, 100, 300, 400};
    // The fallback fills in number by number, so a suggestion of 0, 0, 500, 300 gives 100, 100,
    // 500, 300. An object can therefore not suggest a coordinate of exactly 0, whereas a saved
    // place is copied as it is.
    for (int i = 0; i < 4; i++)
        rect[i] = r[i] != 0 ? r[i] : fallback[i];
}

extern "C" t_singleinspector* singleinspector_find(t_object* object)
{
    auto it = s_windows.find(object);
    return it == s_windows.end() ? nullptr : it->second;
}

// Answers the window for the object, making one if needed, or null without an object, a registered
// class or memory. The parts depend on one another: the inspector goes into the patcher, the tabs
// take the inspector, and the view is fetched after the patcher is shown. Each step tolerates a
// part that could not be made.
extern "C" t_singleinspector* singleinspector_new(t_object* object)
{
    jinspector_initclass();
    if (!object || !s_single_class)
        return nullptr;
    if (t_singleinspector* x = singleinspector_find(object)) {
        if (x->patcher) {
            // The view pointer may have been cleared when the view closed, so it is fetched again
            // after vis and given its owner back.
            object_method(x->patcher, S("vis"));
            x->view = jpatcher_get_firstview(x->patcher);
            if (x->view)
                object_attr_setobj(x->view, S("owner"), &x->ob);
        }
        return x;
    }
    auto* x = (t_singleinspector*)object_alloc(s_single_class);
    if (!x)
        return nullptr;
    x->headerheight = 23;
    x->inspectee = object;
    x->canshowattrs = 0;
    // Attached in both directions: the window hears of the object's changes and its end, and the
    // object hears of the window. forget_object has to undo both.
    inspector_attach(&x->ob, object);
    object_register(S("nobox"), symbol_unique(), x);
    object_attach_byptr(object, x);

    double rect[4];
    singleinspector_getclientrect(object, rect);
    // This value is passed on if the object writes no toolbar id of its own.
    t_symbol* toolbarid = S("\"\"");
    object_method(object, S("inspector_toolbarid"), &toolbarid);
    x->patcher = inspector_makepatcher(&x->ob, rect, toolbarid);

    const t_jrgba white{1, 1, 1, 1};
    if (x->patcher)
        x->inspector = inspector_makeinspector(&x->ob, x->patcher, 1, &object, &white, 0,
                                               x->headerheight, 0, 1);
    if (t_jinspector* insp = x->inspector) {
        if (insp->dataview)
            jdataview_setautosizebottom(insp->dataview, 1);
        object_attr_setlong(insp, S("objtype"), 0);
        object_attr_setlong(insp, S("top_inset"), 0);
        object_attr_setlong(insp, S("bottom_inset"), 0);
        t_atom c[4];
        for (t_atom& a : c)
            atom_setfloat(&a, 1.);
        object_attr_setvalueof(insp, S("brgba"), 4, c);
        // The object shapes the inspector here, before the tabs are made from it and before a
        // category is chosen.
        object_method(object, S("inspector_editor"), insp);
        if (object_getmethod(object, S("inspector_clueclass"))) {
            t_symbol* clue = nullptr;
            object_method(object, S("inspector_clueclass"), &clue);
            if (clue) {
                object_attr_setsym(insp, S("clueclass"), clue);
                object_attr_setlong(insp, S("cluelookupattr"), 1);
            }
        }
        insp->changelistener = &x->ob;
    }
    if (x->patcher)
        x->tabbox = inspector_maketab(&x->ob, x->patcher, x->inspector, &x->searchbox,
                                      x->headerheight);
    if (x->tabbox) {
        // Attached before a tab is chosen below, so that single_notify can turn the tabbox's
        // activetab change into a category.
        inspector_attach(&x->ob, x->tabbox);
        if (x->searchbox)
            inspector_attach(&x->ob, x->searchbox);
        auto tab = s_lasttabs.find(class_of(object));
        t_atom a;
        // A remembered tab is chosen by name; a class seen for the first time gets index 0, the
        // first tab.
        if (tab != s_lasttabs.end()) {
            atom_setsym(&a, tab->second);
            typedmess(x->tabbox, S("symbol"), 1, &a);
        } else {
            atom_setlong(&a, 0);
            typedmess(x->tabbox, S("int"), 1, &a);
        }
    } else if (x->inspector) {
        // With no tabs there is no activetab change to wait for, so the category is selected
        // directly, by default the inspector's first view.
        auto tab = s_lasttabs.find(class_of(object));
        singleinspector_change_category(
            x, tab != s_lasttabs.end() ? tab->second : jinspector_viewname(x->inspector, 0));
    }
    t_symbol* title = nullptr;
    object_method(object, S("inspector_title"), &title);
    if (title && x->patcher)
        object_attr_setsym(x->patcher, S("title"), title);
    if (x->patcher) {
        object_method(x->patcher, S("vis"));
        x->view = jpatcher_get_firstview(x->patcher);
        if (x->view) {
            object_attr_setobj(x->view, S("owner"), &x->ob);
            inspector_attach(&x->ob, x->view);
            auto w = s_widths.find(class_of(object));
            if (w != s_widths.end() && x->inspector && x->inspector->dataview)
                jdataview_restorecolumnwidths(x->inspector->dataview, w->second);
            object_attr_setlong(x->view, S("statusbarvisible"), 1);
        }
    }
    // The minimum comes before layout, so the parts are arranged for the size the window ends up
    // with.
    keep_minimum_size(x);
    layout(x);
    singleinspector_fontupdate(x, nullptr);
    // From here on a further call for this object takes the short path above and answers this
    // window.
    s_windows[object] = x;
    // A list of one, owned by the window and freed in single_free.
    x->objects = objectlist_new(1, &object);
    return x;
}

// The one place where a category takes effect: tab changes, new filter text and the opening
// without tabs come through here. It also records the category for the object's class.
extern "C" void singleinspector_change_category(t_singleinspector* x, t_symbol* name)
{
    if (!x || !name)
        return;
    x->category = name;
    if (x->inspector)
        jinspector_selectcategory(x->inspector, name);
    if (x->inspectee)
        s_lasttabs[class_of(x->inspectee)] = name;
}

// Copies the object's font attributes to the window and then to the font panel. A null name
// refreshes everything, as at opening.
extern "C" long singleinspector_fontupdate(t_singleinspector* x, t_symbol* name)
{
    if (!x || !x->inspectee)
        return 0;
    t_symbol *fname = nullptr, *fsize = nullptr, *fface = nullptr;
    object_method(x->inspectee, S("inspector_fontattr"), &fname, &fsize, &fface);
    long answer = 0;
    // If the object names myfont as its font attribute, a change of myfont is copied with answer
    // 0, a change of fontname is copied with answer 1, and an unrelated attribute such as color
    // stops here.
    if (name && name != fname && name != fsize && name != fface) {
        if (name != S("fontname") && name != S("fontsize") && name != S("fontface"))
            return 0;
        answer = 1;
    }
    if (fname)
        if (t_symbol* v = object_attr_getsym(x->inspectee, fname))
            object_attr_setsym(x, S("fontname"), v);
    if (fsize)
        object_attr_setfloat(x, S("fontsize"), object_attr_getfloat(x->inspectee, fsize));
    if (fface)
        object_attr_setlong(x, S("fontface"), object_attr_getlong(x->inspectee, fface));
    t_symbol* wname = nullptr;
    double wsize = 0;
    long wface = 0;
    // The font state is read back from the window after the setters above, so a part the object
    // does not name keeps the window's present value.
    fontpanel_clientwindow_getfontinfo(&x->ob, &wname, &wsize, &wface);
    fontpanel_clientwindow_setfontinfo(&x->ob, wname, wface, wsize);
    return answer;
}

// Drops what is remembered between windows. Open windows and their entries in s_windows are left
// alone, and they begin filling these maps again.
extern "C" void singleinspector_forget(void)
{
    s_rects.clear();
    s_lasttabs.clear();
    for (auto& w : s_widths)
        if (w.second)
            object_free(w.second);
    s_widths.clear();
}

// Does nothing once the class exists. The static pointer is set only after registration succeeds,
// so until then singleinspector_new answers null.
extern "C" void singleinspector_initclass(void)
{
    if (s_single_class)
        return;
    t_class* c = class_new("singleinspector", (method)single_new, (method)single_free,
                           (long)sizeof(t_singleinspector), nullptr, A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, (method)single_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)single_updatecommand, "updatecommand", A_CANT, 0);
    class_addmethod(c, (method)single_patcherview_invis, "patcherview_invis", A_CANT, 0);
    class_addmethod(c, (method)single_getcommontabname, "getcommontabname", A_CANT, 0);
    class_addmethod(c, (method)single_getcommontabfiltermethod, "getcommontabfiltermethod",
                    A_CANT, 0);
    class_addmethod(c, (method)single_fontinfochanged, "fontinfochanged", A_CANT, 0);
    class_addmethod(c, (method)single_getfontview, "getfontview", A_CANT, 0);
    class_addmethod(c, (method)single_updatelookandfeel, "updatelookandfeel", A_CANT, 0);
    class_addattr(c, attr_offset_new("inspectee", S("object"), ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, (long)offsetof(t_singleinspector, inspectee)));
    class_addattr(c, attr_offset_new("inspector_patcher", S("object"),
                                     ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr, nullptr,
                                     (long)offsetof(t_singleinspector, patcher)));
    class_addattr(c, attr_offset_new("canshowattrs", S("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_singleinspector, canshowattrs)));
    fontpanel_clientwindow_initclass(c);
    class_addcommand(c, (method)single_undo, (method)single_undo_enable, nullptr, "undo");
    class_addcommand(c, (method)single_undo, (method)single_undo_enable, nullptr, "redo");
    // These commands belong to the inspected object: each is passed to it under its own name, and
    // is enabled only if the object says so.
    for (const char* name : {"loadskin", "saveskin", "listpaths", "defaultdefaults",
                             "showprefsfolder"})
        class_addcommand(c, (method)single_forward, (method)single_forward_enable, nullptr,
                         name);
    class_addcommand(c, (method)single_showattrs, (method)single_showattrs_enable, nullptr,
                     "showattrs");
    class_addcommand(c, (method)single_addattr, (method)single_addattr_enable, nullptr,
                     "addattr_single");
    class_addcommand(c, (method)single_removeattr, (method)single_removeattr_enable, nullptr,
                     "removeattr_single");
    class_addcommand(c, (method)single_copyattribute, (method)single_copyattribute_enable,
                     nullptr, "copyattribute");
    for (const char* name : {"revert", "setdefault", "setnameddefault"})
        class_addcommand(c, (method)single_tool, (method)single_tool_enable, nullptr, name);
    if (class_register(S("nobox"), c) != 0)
        return;
    s_single_class = c;
    // Without the application object (headless start-ups) there are no
    // preferences to define.
    if (S("kiv")->thing)
        preferences_define("preferenceswindow_rect", "atom", "Preferences Window Location",
                           "rect", "Inspector", 0, (method)prefsrect_get, (method)prefsrect_set,
                           PREFERENCES_FLAGS_INVISIBLE);
}
