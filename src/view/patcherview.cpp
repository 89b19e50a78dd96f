// patcherview.cpp: the view object: its creation and destruction, its
// attributes, the model's notifications routed to its canvas, showing,
// hiding and closing, and the messages through which objects and windows
// reach its drawing context, its components and its holder.

#include "view/patcherview.h"
#include "view/patcherview_find.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/linklist.h"
#include "kiv/message_text.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "app/app_services.h"
#include "browser/project.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_services.h"
#include "kernel/post_internal.h"
#include "shell/toolkit_events.h"
#include "view/patcher_component.h"
#include "view/cord_badge.h"

#include "view/textfield_component.h"

#include "view/patcherview_geometry.h"
#include "view/canvas_export.h"
#include "view/patcherview_window.h"
#include "view/object_insert.h"
#include "browser/drawer.h"
#include "object/attr_give.h"

// The patcher's own, declared where they are defined.
extern "C" {
KIV_API t_symbol* jpatcher_get_windowtitle(t_object* p, long* fromtitle);
KIV_API long jpatcher_getnumviews(t_object* p);
KIV_API long jpatcher_getnumwindowviews(t_object* p);
}

namespace {

t_class* s_class = nullptr;
// The object palette's size, kept for it between runs.
double s_paletterect[4] = {0, 0, 0, 0};
// Counts the views that patcherview_new completed and patcherview_free has not yet taken down.
// Both publish the new figure right after changing it.
t_atom_long s_instances = 0;
// Written by patcherview_test_startunlocked and read once per view, in patcherview_new. A change
// therefore affects views made afterwards and leaves existing ones alone.
bool s_startunlocked = false;

// Symbols are interned: the same text gives the same pointer. The comparisons with == throughout
// this file depend on that.
t_symbol* S(const char* s) { return gensym(s); }

// Gives direct access to the patcher's fields. The cast checks nothing, so x->patcher must really
// be a patcher; callers still have to test the result for null where the view may have none.
t_jpatcher* jp(t_patcherview* x) { return reinterpret_cast<t_jpatcher*>(x->patcher); }

// Also false for a null object, so callers can test an optional holder or owner and its method in
// one go.
bool has_method(t_object* o, const char* name) { return o && zgetfn(o, gensym(name)); }

void publish_instances()
{
    // The count is cast to long to match the "l" in the format, since a variadic call does no
    // conversion of its own.
    kivdebug_setformat(S("patcherview_instances"), "l", (long)s_instances);
}

// Setter for the read-only attributes. Returning an error tells the caller that nothing was
// stored.
t_kiv_err readonly_set(t_patcherview*, t_object*, long, t_atom*) { return -1; }

// The patcher's "gridonopen"-style switch: 0 takes the preference, 1 off,
// anything else on.
char onopen(char value, const char* pref)
{
    // The preference can be read only once the application object exists, so a headless start gets
    // 0 here. Without that object, the value 0 gives 0, 1 gives 0 and 2 gives 1; with it, only the
    // first case changes, to whatever the preference says.
    if (value == 0)
        return gensym("kiv")->thing ? preferences_getchar(pref) : 0;
    return value == 1 ? 0 : 1;
}

t_object* box_object(t_object* box) { return jbox_getobject(reinterpret_cast<t_jbox*>(box)); }

}  // namespace

// The patcher's boxes, walked by item: an index walk costs the whole prefix
// at every step. A copy, as an object told may change the list.
std::vector<t_object*> patcherview_boxes(t_patcherview* x)
{
    std::vector<t_object*> v;
    t_jpatcher* p = jp(x);
    if (!p || !p->boxlist)
        return v;
    for (void* b = linklist_getindex(p->boxlist, 0); b;) {
        v.push_back((t_object*)b);
        // Reset to null in each round, so the loop also ends if linklist_next finds no successor
        // and leaves the variable alone. An empty list gives a null first item and an empty
        // vector.
        void* next = nullptr;
        linklist_next(p->boxlist, b, &next);
        b = next;
    }
    return v;
}

// Sends a message with the view to the object of every box of the patcher.
void patcherview_tellboxes(t_patcherview* x, const char* selector)
{
    t_jpatcher* p = jp(x);
    if (!p || !p->boxlist)
        return;
    for (t_object* box : patcherview_boxes(x)) {
        t_object* o = box_object(box);
        // Objects that lack the method are passed over, so a selector may be sent to a patcher
        // where only a few boxes understand it.
        if (o && zgetfn(o, gensym(selector)))
            object_method(o, gensym(selector), x);
    }
}

void patcherview_notifyattr(t_patcherview* x, const char* name)
{
    // Tells whoever is attached to the view that an attribute changed, with the attribute object
    // as the data. A name the view doesn't have sends nothing. Use it when the value changed by a
    // route other than the attribute's setter.
    if (t_object* attr = object_attr_get(&x->ob, gensym(name)))
        object_notify(&x->ob, gensym("attr_modified"), attr);
}

namespace {

// ---- attributes ----

t_kiv_err visible_set(t_patcherview* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    // This setter doesn't write the visible field itself. It hands over to the functions that show
    // and hide the view, so setting the attribute has the same effects as the "vis" and "invis"
    // notifications of the patcher.
    if (atom_getlong(av))
        patcherview_dovisible(x, 1);
    else
        patcherview_invis(x);
    return 0;
}

t_kiv_err locked_set(t_patcherview*, t_object*, long ac, t_atom* av)
{
    // Patchers stay locked in this edition: the value is taken and ignored.
    return ac >= 1 && av ? 0 : -1;
}

t_kiv_err nextview_get(t_patcherview* x, t_object*, long* ac, t_atom** av)
{
    t_object* next = nullptr;
    t_jpatcher* p = jp(x);
    if (p && p->viewlist) {
        // The next view is the one after this in the patcher's viewlist. With three views, the
        // second sits at index 1 and gets index 2; the third asks for index 3, one past the end. A
        // view not found in the list answers null, as does a patcher without a list.
        long i = (long)linklist_objptr2index(p->viewlist, x);
        if (i >= 0)
            next = (t_object*)linklist_getindex(p->viewlist, i + 1);
    }
    return attr_give_obj(ac, av, next);
}

t_kiv_err patcher_get(t_patcherview* x, t_object*, long* ac, t_atom** av)
{
    return attr_give_obj(ac, av, x->patcher);
}

t_kiv_err topview_get(t_patcherview* x, t_object*, long* ac, t_atom** av)
{
    // Null when the view has no canvas, as while it is being freed. With a canvas, the answer
    // falls back to this view if the top-level canvas is missing or has no view of its own.
    t_object* top = nullptr;
    if (x->canvas) {
        PatcherComponent* c = x->canvas->getTopLevelPatcherComponent();
        top = c && c->view ? &c->view->ob : &x->ob;
    }
    return attr_give_obj(ac, av, top);
}

t_kiv_err ownswindow_get(t_patcherview* x, t_object*, long* ac, t_atom** av)
{
    // True only for a window this view created itself: a window passed in at creation isn't owned,
    // and a holder of another class isn't a window. The attribute is of type object, so the answer
    // travels as the pointer value 1 or null. Callers may test it but must not dereference it.
    bool owns = x->ownsholder && x->holder && object_classname(x->holder) == S("jwind");
    return attr_give_obj(ac, av, owns ? (t_object*)1 : nullptr);
}

// The box whose text is being edited in this view, or null.
t_object* editing_box(t_patcherview* x)
{
    if (!x->canvas)
        return nullptr;
    // Stops at the first box whose text field is in edit mode. Boxes without a text field are
    // skipped, so the walk is harmless for objects that have no text.
    for (BoxComponent* bc : x->canvas->boxComponents())
        if (TextfieldComponent* tf = bc->getTextfieldComponent())
            if (tf->isEditing())
                return bc->getObject();
    return nullptr;
}

t_kiv_err editbox_get(t_patcherview* x, t_object*, long* ac, t_atom** av)
{
    t_object* box = editing_box(x);
    // With no box in edit mode the answer is an empty list of atoms, not one atom holding a null
    // object. A caller has to look at the count before reading the first atom.
    return box ? attr_give_obj(ac, av, box) : attr_give_atoms(ac, av, 0, nullptr);
}

// Serves both "selectedboxes" and "fonttarget", told apart by the attribute's name. A font target
// is looked for in this order: the box being edited, the owner's attribute of that name, the
// canvas selection, and last the patcher itself when nothing is selected. Plain "selectedboxes"
// skips the first and last steps.
t_kiv_err selectedboxes_get(t_patcherview* x, t_object* attr, long* ac, t_atom** av)
{
    t_symbol* name = ((t_attr*)attr)->name;
    if (name == S("fonttarget"))
        if (t_object* box = editing_box(x))
            return attr_give_obj(ac, av, box);
    // An owner that has the attribute answers alone, even with an error or an empty result; the
    // canvas isn't asked afterwards. dirty_get and ownerattr_get differ here, as they go on to the
    // patcher if the owner's read fails.
    if (x->owner && object_attr_get(x->owner, name))
        return object_attr_getvalueof(x->owner, name, ac, av);
    if (!x->canvas)
        return -1;
    long n = 0;
    t_atom* a = nullptr;
    x->canvas->getSelectedBoxes(&n, &a);
    if (n == 0 && name == S("fonttarget")) {
        return attr_give_obj(ac, av, x->patcher);
    }
    // The array came from getSelectedBoxes and is released just below, so attr_give_atoms must be
    // finished with it when it returns.
    t_kiv_err err = attr_give_atoms(ac, av, n, a);
    if (a)
        sysmem_freeptr(a);
    return err;
}

t_kiv_err selectedboxes_set(t_patcherview* x, t_object*, long ac, t_atom* av)
{
    // The canvas keeps the selection, so without one there is nothing to select in and the set
    // reports an error.
    return x->canvas ? x->canvas->boxSelection.setSelectedObjects(ac, av) : -1;
}

t_kiv_err selectedlines_get(t_patcherview* x, t_object*, long* ac, t_atom** av)
{
    if (!x->canvas)
        return -1;
    long n = 0;
    t_atom* a = nullptr;
    x->canvas->getSelectedLines(&n, &a);
    t_kiv_err err = attr_give_atoms(ac, av, n, a);
    if (a)
        sysmem_freeptr(a);
    return err;
}

t_kiv_err selectedlines_set(t_patcherview* x, t_object*, long ac, t_atom* av)
{
    // Cords have a selection object separate from the one for boxes, so setting "selectedlines"
    // leaves the selected boxes to boxSelection.
    return x->canvas ? x->canvas->lineSelection.setSelectedObjects(ac, av) : -1;
}

t_kiv_err dirty_get(t_patcherview* x, t_object*, long* ac, t_atom** av)
{
    // An owner with a "dirty" attribute speaks for the document. The patcher is asked if there is
    // no such attribute or if reading it fails; 0 means success, hence the negation.
    if (x->owner && object_attr_get(x->owner, S("dirty")) &&
        !object_attr_getvalueof(x->owner, S("dirty"), ac, av))
        return 0;
    return object_attr_getvalueof(x->patcher, S("dirty"), ac, av);
}

t_kiv_err dirty_set(t_patcherview* x, t_object*, long ac, t_atom* av)
{
    // The flag lands in one place: on the owner if it accepts the value, else on the patcher. The
    // order matches dirty_get, so what is set here is read back from the same object.
    if (x->owner && object_attr_get(x->owner, S("dirty")) &&
        !object_attr_setvalueof(x->owner, S("dirty"), ac, av))
        return 0;
    return object_attr_setvalueof(x->patcher, S("dirty"), ac, av);
}

t_kiv_err ownerattr_get(t_patcherview* x, t_object* attr, long* ac, t_atom** av)
{
    // The name comes from the attribute being read, so one getter serves "name", "filepath",
    // "savefilepath" and "filename". A further attribute needs only the same name on the owner or
    // the patcher.
    t_symbol* name = ((t_attr*)attr)->name;
    if (x->owner && object_attr_get(x->owner, name) &&
        !object_attr_getvalueof(x->owner, name, ac, av))
        return 0;
    return object_attr_getvalueof(x->patcher, name, ac, av);
}

t_kiv_err bgcolor_get(t_patcherview* x, t_object*, long* ac, t_atom** av)
{
    return x->patcher ? object_attr_getvalueof(x->patcher, S("bgcolor"), ac, av) : -1;
}

t_kiv_err bgcolor_set(t_patcherview* x, t_object*, long ac, t_atom* av)
{
    // The view stores no colour of its own. Setting it here changes the patcher, and so concerns
    // the patcher's other views too. The canvas picks up a change through the "bgcolor" branch of
    // patcherview_patchernotify.
    return x->patcher ? object_attr_setvalueof(x->patcher, S("bgcolor"), ac, av) : -1;
}


// For attributes backed by a field of the view. A null accessor leaves that direction to the
// default access at the offset; pass one when a change needs side effects or the value must be
// worked out.
void add_offset_attr(t_class* c, const char* name, const char* type, long offset,
                     method get = nullptr, method set = nullptr, long flags = 0)
{
    class_addattr(c, attr_offset_new(name, gensym(type), flags, get, set, offset));
}

// For attributes without a field behind them. There is no offset to fall back on, so both a getter
// and a setter have to be given, with readonly_set as the setter where writing is refused.
void add_attr(t_class* c, const char* name, const char* type, method get, method set,
              long flags = 0)
{
    class_addattr(c, attribute_new(name, gensym(type), flags, get, set));
}

// Gives the field's byte offset in the view. The compiler can't compare it with the type name in
// the string, so "char", "symbol" or "float64" must match the field's real C type by hand.
#define OFF(field) (long)offsetof(t_patcherview, field)

void add_attributes(t_class* c)
{
    // These flags go together with readonly_set: an attribute registered with one has the other as
    // well. Keep the pair when adding a read-only attribute.
    const long ro = 0x202;
    add_offset_attr(c, "visible", "char", OFF(visible), nullptr, (method)visible_set);
    add_offset_attr(c, "locked", "char", OFF(locked), nullptr, (method)locked_set);
    add_offset_attr(c, "unlockedinteraction", "char", OFF(unlockedinteraction));
    add_offset_attr(c, "presentation", "char", OFF(presentation), nullptr,
                    (method)patcherview_presentation_set);
    add_attr(c, "zoomfactor", "float64", (method)patcherview_zoomfactor_get,
             (method)patcherview_zoomfactor_set);
    add_attr(c, "nextview", "object", (method)nextview_get, (method)readonly_set, ro);
    add_attr(c, "rect", "float64", (method)patcherview_rect_get, (method)patcherview_rect_set);
    add_attr(c, "windowrect", "float64", (method)patcherview_windowrect_get,
             (method)patcherview_windowrect_set);
    add_attr(c, "viewspan", "float64", (method)patcherview_viewspan_get, (method)readonly_set,
             ro);
    // An array attribute of four doubles stored in place, so the field must have room for all
    // four.
    class_addattr(c, attr_offset_array_new("minimumviewspan", gensym("float64"), 4, 0, nullptr,
                                           nullptr, 0, OFF(minimumviewspan)));
    add_attr(c, "visiblecanvasrect", "float64", (method)patcherview_visiblecanvasrect_get,
             (method)patcherview_visiblecanvasrect_set);
    add_attr(c, "patcher", "object", (method)patcher_get, (method)readonly_set, ro);
    add_attr(c, "topview", "object", (method)topview_get, (method)readonly_set, ro);
    add_attr(c, "viewownswindow", "object", (method)ownswindow_get, (method)readonly_set, ro);
    add_offset_attr(c, "owner", "object", OFF(owner));
    add_offset_attr(c, "listwindow", "char", OFF(listwindow));
    add_offset_attr(c, "enablehscroll", "char", OFF(enablehscroll), nullptr,
                    (method)patcherview_hscroll_set);
    add_offset_attr(c, "enablevscroll", "char", OFF(enablevscroll), nullptr,
                    (method)patcherview_vscroll_set);
    // A second name for the field and setter of "enablehscroll"; "hasvertscroll" below does the
    // same for "enablevscroll". Either name changes the same state, but attr_modified is looked up
    // by name, so a listener should know which one it follows.
    add_offset_attr(c, "hashorizscroll", "char", OFF(enablehscroll), nullptr,
                    (method)patcherview_hscroll_set);
    add_offset_attr(c, "hasvertscroll", "char", OFF(enablevscroll), nullptr,
                    (method)patcherview_vscroll_set);
    add_attr(c, "selectedboxes", "object", (method)selectedboxes_get,
             (method)selectedboxes_set);
    // Shares the getter of "selectedboxes", which checks the name to give the font target its
    // extra fallbacks.
    add_attr(c, "fonttarget", "object", (method)selectedboxes_get, (method)readonly_set, ro);
    add_attr(c, "selectedlines", "object", (method)selectedlines_get,
             (method)selectedlines_set);
    add_attr(c, "editbox", "object", (method)editbox_get, (method)readonly_set, ro);
    add_attr(c, "dirty", "char", (method)dirty_get, (method)dirty_set);
    // Has a getter of its own but the default setter: the field takes what is written, while
    // patcherview_title_get decides what is read.
    add_offset_attr(c, "title", "symbol", OFF(title), (method)patcherview_title_get);
    add_attr(c, "titleoverride", "char", (method)patcherview_titleoverride_get, (method)readonly_set, ro);
    for (const char* name : {"name", "filepath", "savefilepath", "filename"})
        add_attr(c, name, "symbol", (method)ownerattr_get, (method)readonly_set, ro);
    add_attr(c, "bgcolor", "float64", (method)bgcolor_get, (method)bgcolor_set);
    add_offset_attr(c, "active", "char", OFF(active));
    add_offset_attr(c, "showcpuusage", "char", OFF(showcpuusage));
    add_offset_attr(c, "grid", "char", OFF(grid), nullptr, (method)patcherview_grid_set);
    add_offset_attr(c, "gridsnap", "char", OFF(gridsnap));
    add_offset_attr(c, "snaptoobjects", "char", OFF(snaptoobjects));
    add_offset_attr(c, "toolbarid", "symbol", OFF(toolbarid), nullptr, (method)patcherview_toolbarid_set);
    add_offset_attr(c, "bookmarksbarvisible", "char", OFF(bookmarksbarvisible), nullptr,
                    (method)patcherview_bar_set);
    add_offset_attr(c, "statusbarvisible", "char", OFF(statusbarvisible), nullptr,
                    (method)patcherview_bar_set);
    add_offset_attr(c, "toolbarvisible", "char", OFF(toolbarvisible), nullptr, (method)patcherview_bar_set);
    add_offset_attr(c, "keydelegate", "object", OFF(keydelegate));
    add_attr(c, "jframe", "object", (method)patcherview_jframe_get, (method)readonly_set, ro);
    add_offset_attr(c, "explorertarget", "object", OFF(explorertarget), nullptr,
                    (method)patcherview_attrsetexplorertarget);
}

// Registered after the messages, as the class lists them.
void add_late_attributes(t_class* c)
{
    add_offset_attr(c, "findmaster", "object", OFF(findmaster));
    add_offset_attr(c, "drawercontroller", "object", OFF(drawercontroller));
}

// ---- the object palette's size ----

t_kiv_err paletterect_get(void*, void*, long* ac, t_atom** av)
{
    if (t_object* palette = gensym("__objectpalette__")->thing) {
        // Starts from the kept numbers, so a palette that doesn't fill in the rectangle leaves
        // them as they were. Without a palette, the last size known or loaded is given.
        t_rect r{s_paletterect[0], s_paletterect[1], s_paletterect[2], s_paletterect[3]};
        object_method(palette, S("getrect"), &r);
        s_paletterect[0] = r.x;
        s_paletterect[1] = r.y;
        s_paletterect[2] = r.width;
        s_paletterect[3] = r.height;
    }
    return attr_give_rect(ac, av, s_paletterect);
}

t_kiv_err paletterect_set(void*, void*, long ac, t_atom* av)
{
    // A rectangle is four numbers: anything shorter leaves the kept one.
    if (ac < 4 || !av)
        return -1;
    // Stores the numbers for later and doesn't move a palette already on screen. If one is open,
    // the next paletterect_get overwrites them with its actual rectangle. Atoms after the fourth
    // are ignored.
    for (int i = 0; i < 4; i++)
        s_paletterect[i] = atom_getfloat(av + i);
    return 0;
}

// ---- creation and free ----

void* patcherview_new(t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || !av || atom_gettype(av) != A_OBJ || !atom_getobj(av))
        return nullptr;
    auto* patcher = (t_object*)atom_getobj(av);
    t_symbol* holderclass = S("jwind");
    t_object* owner = nullptr;
    t_object* window = nullptr;
    long nargs = 1;
    t_atom* rest = nullptr;
    if (ac >= 2 && atom_gettype(av + 1) == A_OBJ) {
        // The holder class stays "jwind" here, so an owned view still gets a window of its own,
        // but without the frame and drawer that are kept for views with no owner.
        owner = (t_object*)atom_getobj(av + 1);
    } else if (ac >= 2 && atom_gettype(av + 1) == A_SYM) {
        holderclass = atom_getsym(av + 1);
        if (holderclass == S("jwind") && ac >= 3 && atom_gettype(av + 2) == A_OBJ)
            window = (t_object*)atom_getobj(av + 2);
        else if (ac > 2) {
            // The count includes the view itself, which takes the patcher's and the class name's
            // place at the front. Five atoms, patcher, class, a, b and c, give 4: the view, a, b
            // and c, with rest pointing at a.
            nargs = ac - 1;
            rest = av + 2;
        }
    }
    auto* x = (t_patcherview*)object_alloc(s_class);
    if (!x)
        return nullptr;
    // Registered before anything attaches to it, as the view attaches to itself two lines down.
    // Through the two attachments patcherview_notify hears both from the patcher and from the
    // view. patcherview_free detaches both, in the same order.
    object_register(S("nobox"), symbol_unique(), x);
    object_attach_byptr(x, patcher);
    object_attach_byptr(x, x);
    x->patcher = patcher;
    object_obex_store(x, S("#P"), patcher);
    t_jpatcher* p = jp(x);
    x->owner = owner;
    // Taken straight from the file-wide switch, because the "locked" attribute's setter ignores
    // the value it is given.
    x->locked = s_startunlocked ? 0 : 1;
    x->presentation = p->presentation;
    x->enablehscroll = p->enablehscroll;
    x->enablevscroll = p->enablevscroll;
    x->listwindow = 1;
    x->grid = onopen(p->gridonopen, "gridshowdefault");
    x->gridsnap = onopen(p->gridsnaponopen, "gridsnapdefault");
    x->snaptoobjects = gensym("kiv")->thing ? preferences_getchar("snaptoobjectsdefault") : 1;
    x->bookmarksbarvisible = (char)object_attr_getchar(patcher, S("bookmarksbarvisible"));
    x->toolbarvisible = p->toolbarvisible;
    x->toolbarid = p->toolbarid ? p->toolbarid : S("");
    x->statusbarvisible = p->statusbarvisible;
    // The value 2 makes the status bar follow the toolbar, and is resolved here into a plain
    // setting. It reads toolbarid and toolbarvisible, so both must be filled in first.
    if (x->statusbarvisible == 2)
        x->statusbarvisible = x->toolbarid == S("") ? 0 : x->toolbarvisible;
    x->findindex = -1;

    // Made before the zoom, scroll bars and bounds are applied, since these act on the canvas. The
    // view owns it and deletes it in patcherview_free.
    x->canvas = new PatcherComponent(patcher, x);
    // The first view takes the zoom asked for while the patcher had none.
    // Zoomed before it has a size and boxes, it starts at the canvas origin
    // and places every box and cord at that zoom from the start.
    if (jpatcher_getnumviews(patcher) == 0 && p->zoomfactor != 1.0)
        object_attr_setfloat(&x->ob, S("zoomfactor"), p->zoomfactor);
    patcherview_setenablescrollbars(x, x->enablehscroll, x->enablevscroll);

    t_rect r{0, 0, 0, 0};
    jpatcher_get_defrect(patcher, &r);
    // Help files open at a fixed place but keep their own size: a default rectangle of 400, 300,
    // 640, 480 becomes 100, 100, 640, 480.
    if (p->ishelpfile) {
        r.x = 100;
        r.y = 100;
    }
    x->canvas->setBounds(juce::roundToInt(r.x), juce::roundToInt(r.y), juce::roundToInt(r.width),
                         juce::roundToInt(r.height));

    // The frame is made before the window, so that a window asking for "getcomponent" while it is
    // being built gets the frame and not the bare canvas. Views placed in a given window, in
    // another kind of holder or under an owner have no frame from here.
    if (holderclass == S("jwind") && !window && !owner) {
        x->drawercontroller = drawercontroller_new(&x->ob);
        patcherview_makeframe(x);
    }
    if (holderclass == S("jwind") && window) {
        // The window belongs to someone else: ownsholder isn't set on this path, so
        // patcherview_free leaves the window alive.
        x->holder = window;
    } else if (holderclass != S("")) {
        t_atom* hargs = (t_atom*)sysmem_newptr(nargs * (long)sizeof(t_atom));
        if (hargs) {
            // A holder's constructor expects the view as its first argument, then the extra atoms
            // shifted by one: hargs[1] is rest[0]. When there are no extras, rest is null, but
            // nargs is then 1 and the loop doesn't run.
            atom_setobj(hargs, x);
            for (long i = 1; i < nargs; i++)
                hargs[i] = rest[i - 1];
            // The window needs a display: the first view that makes one opens it.
            if (holderclass == S("jwind"))
                patcherview_initdisplay();
            x->holder = (t_object*)object_new_typed(S("nobox"), holderclass, nargs, hargs);
            sysmem_freeptr(hargs);
        }
        if (x->holder) {
            // Marks the holder as this view's to free. A constructor that returned null leaves the
            // view without a holder, which the rest of the file allows for.
            x->ownsholder = 1;
            // Limited to the windows of subpatchers, and to holders that know the message.
            if (jpatcher_get_parentpatcher(patcher) && has_method(x->holder, "retain"))
                object_method(x->holder, S("retain"));
            // The holder gets the patcher under the same key as the view did above, so code
            // running in either can find it.
            object_obex_store(x->holder, S("#P"), patcher);
            object_method(&x->ob, S("seteventcontextparam"), x->holder);
        }
    }
    // Linked late on purpose: the view count tested above for the initial zoom must not include
    // this view. Nothing after this point can make creation fail, so a linked view is a complete
    // one.
    jpatcher_linkview(patcher, &x->ob);
    std::vector<t_object*> boxes = patcherview_boxes(x);
    for (size_t i = 0; i < boxes.size(); i++) {
        // While the boxes are added in list order, the canvas is told which box comes next. For
        // boxes A, B and C the pairs are A with B, B with C, and C with null. nextHintFor names
        // the box the hint belongs to.
        x->canvas->nextHintFor = boxes[i];
        x->canvas->nextHint = i + 1 < boxes.size() ? boxes[i + 1] : nullptr;
        x->canvas->boxnotify_newobject(boxes[i]);
    }
    // Cleared so that a box created later isn't matched with a neighbour from this first pass.
    x->canvas->nextHintFor = x->canvas->nextHint = nullptr;
    if (p->linelist)
        for (void* l = linklist_getindex(p->linelist, 0); l;) {
            // Cords join boxes, so they are announced after the boxes. This walk uses the live
            // list and takes the successor after the call, so the call must not remove the cord
            // from the list.
            x->canvas->linenotify_newobject((t_object*)l);
            void* next = nullptr;
            linklist_next(p->linelist, l, &next);
            l = next;
        }
    // These need the boxes and cords in place. Bounds and visibility come last, once the canvas
    // has its contents.
    x->canvas->patcherviewnotify_viewspan();
    x->canvas->patchernotify_bglocked();
    x->canvas->initBoundsAndVisibility();
    s_instances++;
    publish_instances();
    return x;
}

// The teardown order matters: hide while the canvas still exists, delete the canvas, leave the
// patcher, then free the drawer, the window and the frame. Each later step may still need what
// follows it, so don't reorder without checking the calls.
void patcherview_free(t_patcherview* x)
{
    // Set before anything else, so that code reached from the calls below can see that the view is
    // on its way out.
    x->freeing = 1;
    patcherview_forgetpalette(&x->ob);
    patcherview_invis(x);
    // A window must not keep sending commands to a dead view. The target is cleared only if it is
    // this view, so another view that has since taken over the window's commands stays the target.
    if (x->active && x->holder && object_attr_get(x->holder, S("commandtarget")) &&
        object_attr_getobj(x->holder, S("commandtarget")) == &x->ob)
        object_attr_setobj(x->holder, S("commandtarget"), nullptr);
    delete x->canvas;
    // Nulled at once, because notifications and messages can still arrive during the rest of the
    // teardown. The handlers in this file test the canvas and then do nothing or answer null.
    x->canvas = nullptr;
    patcherview_findfree(x);
    jpatcher_unlinkview(x->patcher, &x->ob);
    object_detach_byptr(x, x->patcher);
    object_detach_byptr(x, x);
    // The drawer's views share the window: they go while it is still there.
    if (x->drawercontroller) {
        object_free(x->drawercontroller);
        x->drawercontroller = nullptr;
    }
    // Only a holder created by this view goes with it. The pointer is dropped in both cases,
    // before the frame is freed.
    if (x->ownsholder && x->holder)
        object_free(x->holder);
    x->holder = nullptr;
    patcherview_freeframe(x);
    patcherview_freemouselisteners(x);
    s_instances--;
    publish_instances();
    if (x->tempwindows) {
        linklist_chuck(x->tempwindows);
        x->tempwindows = nullptr;
    }
}

// ---- notifications ----

void patcherview_boxnotify(t_patcherview* x, t_symbol* name, t_object* box)
{
    PatcherComponent* c = x->canvas;
    if (!c || !name || !box)
        return;
    struct route {
        const char* name;
        void (PatcherComponent::*fn)(t_object*);
    };
    // The names are plain strings turned into symbols at comparison time, so the static table
    // doesn't depend on the symbol table existing when it is initialised.
    static const route routes[] = {
        {"patching_rect", &PatcherComponent::boxnotify_rect},
        {"hidden", &PatcherComponent::boxnotify_hidden},
        {"canhilite", &PatcherComponent::boxnotify_canhilite},
        {"background", &PatcherComponent::boxnotify_background},
        {"ignoreclick", &PatcherComponent::boxnotify_ignoreclick},
        {"newobject", &PatcherComponent::boxnotify_newobject},
        {"free", &PatcherComponent::boxnotify_free},
        {"redraw", &PatcherComponent::boxnotify_redraw},
        {"redrawcontents", &PatcherComponent::boxnotify_redrawcontents},
        {"color", &PatcherComponent::boxnotify_color},
        {"zorder", &PatcherComponent::boxnotify_zorder},
        {"outline", &PatcherComponent::boxnotify_outline},
        {"inletoutlet", &PatcherComponent::boxnotify_inletoutlet},
        {"presentation_rect", &PatcherComponent::boxnotify_presentation_rect},
        {"presentation", &PatcherComponent::boxnotify_presentation},
        {"opaque", &PatcherComponent::boxnotify_opaque},
        {"useimagebuffer", &PatcherComponent::boxnotify_useimagebuffer},
        {"annotation", &PatcherComponent::boxnotify_annotation},
        {"textchanged", &PatcherComponent::boxnotify_textchanged},
        {"textmargins", &PatcherComponent::boxnotify_textmargins},
        {"grabfocus", &PatcherComponent::boxnotify_grabfocus},
        {"fontchanged", &PatcherComponent::boxnotify_fontchanged},
        {"showcaption", &PatcherComponent::boxnotify_showcaption},
        {"hidecaption", &PatcherComponent::boxnotify_hidecaption},
    };
    // Settings that only the box's text field reads.
    struct setting {
        const char* name;
        void (BoxComponent::*notify)();
    };
    static const setting settings[] = {
        {"textcolor", &BoxComponent::notify_textcolor},
        {"readonly", &BoxComponent::notify_readonly},
        {"wordwrap", &BoxComponent::notify_wordwrap},
        {"useellipsis", &BoxComponent::notify_useellipsis},
        {"autoscroll", &BoxComponent::notify_autoscroll},
        {"wantsreturn", &BoxComponent::notify_wantsreturn},
        {"wantstab", &BoxComponent::notify_wantstab},
        {"editonclick", &BoxComponent::notify_editonclick},
    };
    bool routed = false;
    for (const route& r : routes)
        if (name == gensym(r.name)) {
            (c->*r.fn)(box);
            routed = true;
            break;
        }
    // Runs only if the first table had no match, and its condition ends the loop as soon as one is
    // found here. A name listed in both tables would therefore reach the canvas method alone.
    for (size_t i = 0; !routed && i < sizeof settings / sizeof settings[0]; i++)
        if (name == gensym(settings[i].name)) {
            // The canvas gets the box together with the member function to call, so one canvas
            // method covers every row of this table.
            c->boxnotify_textsetting(box, settings[i].notify);
            routed = true;
        }
    // Those attached to the view hear of new, freed and reordered boxes after the canvas has dealt
    // with them. For a new box, a listener can thus already ask the view for its component; for a
    // freed one, it should use the box pointer with care.
    if (name == S("newobject"))
        object_notify(x, S("boxnotify_newobject"), box);
    else if (name == S("free"))
        object_notify(x, S("boxnotify_freeobject"), box);
    else if (name == S("zorder"))
        object_notify(x, S("boxnotify_zorder"), box);
}

// Arrives as atoms: a symbol saying what happened, then the cord. Anything of another shape is
// dropped without an error.
void patcherview_linenotify(t_patcherview* x, t_symbol*, long ac, t_atom* av)
{
    PatcherComponent* c = x->canvas;
    if (!c || ac < 2 || !av || atom_gettype(av) != A_SYM || atom_gettype(av + 1) != A_OBJ)
        return;
    t_symbol* name = atom_getsym(av);
    auto* line = (t_object*)atom_getobj(av + 1);
    if (!line)
        return;
    if (name == S("newobject"))
        c->linenotify_newobject(line);
    else if (name == S("free"))
        c->linenotify_free(line);
    else if (name == S("hidden"))
        c->linenotify_hidden(line);
    else if (name == S("linechanged"))
        c->linenotify_linechanged(line);
    else if (name == S("color"))
        c->linenotify_color(line);
    // Watchpoint badges, the breakpoint dot and the watchpoint bubble.
    if (PatchlineComponent* lc = c->lineComponentFromLine(line)) {
        // "linechanged" is handled twice, by the canvas above and for the badge here. The wiretap,
        // pulsate and watchpoint names concern the badge alone, and are skipped when the cord has
        // no component in this view.
        if (name == S("addwiretap") || name == S("removewiretap") || name == S("linechanged"))
            cordbadge_update(lc);
        else if (name == S("pulsate"))
            cordbadge_updatepulsation(lc);
        else if (name == S("watchpoint_gotmessage"))
            cordbadge_gotmessage(lc);
    }
}

// Called when the patcher itself changes. Each view reacts on its own, so a change made through
// one view shows up in the others as well. Names not listed are ignored.
void patcherview_patchernotify(t_patcherview* x, t_symbol* name, t_object*)
{
    if (!name)
        return;
    PatcherComponent* c = x->canvas;
    if (name == S("redraw") || name == S("snaptogrid")) {
        if (c)
            c->repaint();
    } else if (name == S("title")) {
        // The view's title attribute is announced as changed, because listeners such as a window
        // attach to the view and not to the patcher. The value isn't sent; they have to read it
        // again.
        patcherview_notifyattr(x, "title");
    } else if (name == S("bgcolor")) {
        if (c)
            c->patchernotify_bgcolor();
    } else if (name == S("rect")) {
        if (c)
            c->patchernotify_rect();
    } else if (name == S("free")) {
        if (c)
            c->patchernotify_free();
        // The patcher is going away and takes its views with it. x is invalid from here on, so
        // nothing may be added after this branch that still touches it.
        object_free(x);
    } else if (name == S("vis")) {
        patcherview_dovisible(x, 1);
    } else if (name == S("invis")) {
        patcherview_invis(x);
    } else if (name == S("bglocked")) {
        if (c)
            c->patchernotify_bglocked();
    } else if (name == S("imbed")) {
        if (x->holder && has_method(x->holder, "imbed"))
            object_method(x->holder, S("imbed"));
        patcherview_notifyattr(x, "title");
    } else if (name == S("toolbarvisible") || name == S("enablehscroll") ||
               name == S("enablevscroll")) {
        // Copies the patcher's value by setting the view's attribute of the same name. Going
        // through the attribute runs its setter, which a direct write to the field would skip.
        object_attr_setchar(x, name, object_attr_getchar(x->patcher, name));
    } else if (name == S("toolbarid")) {
        object_attr_setsym(x, name, object_attr_getsym(x->patcher, name));
    } else if (name == S("tabschanged") || name == S("obtrusiveerror")) {
        // Tabs and error marks are drawn by the frame, so these go there and not to the canvas.
        patcherview_frame_patchernotify(x, name);
    }
}

t_kiv_err patcherview_notify(t_patcherview* x, t_symbol*, t_symbol* msg, void* sender, void*)
{
    // The view keeps a plain pointer to the explorer target. Dropping it when the target announces
    // its end keeps later code from using freed memory.
    if (msg == S("free") && sender && sender == x->explorertarget)
        x->explorertarget = nullptr;
    // Since the view is attached to its patcher and to itself, a transaction announced by either
    // one gets to the frame.
    if (msg == S("begintransaction") || msg == S("endtransaction"))
        patcherview_frame_patchernotify(x, msg);
    return 0;
}

// ---- showing, hiding and closing ----

// ---- drawing context, layers and components ----

t_object* patcherview_getboxlayer(t_patcherview* x, t_object* box, t_symbol* name)
{
    // A box can lack a component in this view, or the canvas may be gone already; both give null,
    // so the caller must be ready to draw without a layer.
    BoxComponent* bc = x->canvas ? x->canvas->boxComponentFromBox(box) : nullptr;
    return bc ? bc->getLayer(name, true) : nullptr;
}

long patcherview_invalidateboxlayer(t_patcherview* x, t_object* box, t_symbol* name)
{
    // Returns -1 when the box has no component here, otherwise the component's own answer.
    // patcherview_removeboxlayer follows the same rule.
    BoxComponent* bc = x->canvas ? x->canvas->boxComponentFromBox(box) : nullptr;
    return bc ? bc->invalidateLayer(name) : -1;
}

long patcherview_removeboxlayer(t_patcherview* x, t_object* box, t_symbol* name)
{
    BoxComponent* bc = x->canvas ? x->canvas->boxComponentFromBox(box) : nullptr;
    return bc ? bc->removeLayer(name) : -1;
}

long patcherview_invalidateallboxlayers(t_patcherview* x, t_object* box)
{
    BoxComponent* bc = x->canvas ? x->canvas->boxComponentFromBox(box) : nullptr;
    if (!bc)
        return -1;
    bc->invalidateAllLayers();
    return 0;
}

void patcherview_patchercomponent(t_patcherview* x, void** out)
{
    // Handed out as void*, so the receiver must cast it back to PatcherComponent*, the type it was
    // stored from, before converting it to a base class.
    if (out)
        *out = x->canvas;
}

void patcherview_patchercontentcomponent(t_patcherview* x, void** out)
{
    if (out)
        *out = x->canvas ? x->canvas->getContent() : nullptr;
}

void patcherview_getholder(t_patcherview* x, t_object** out)
{
    if (out)
        *out = x->holder;
}

void patcherview_getframecomponent(t_patcherview* x, void** out)
{
    if (out)
        *out = x->frame;
}

void patcherview_getcomponent(t_patcherview* x, void** out)
{
    if (!out)
        return;
    // An owner that has the method decides alone: the call returns straight afterwards, whatever
    // was put in out.
    if (x->owner && has_method(x->owner, "getcomponent")) {
        object_method(x->owner, S("getcomponent"), out);
        return;
    }
    // A window shows the frame; a view without one its canvas.
    *out = x->frame ? x->frame : (void*)x->canvas;
}

void patcherview_nativewindow(t_patcherview* x, void** out)
{
    if (!out)
        return;
    *out = nullptr;
    // The holder is asked first, as it knows its own window. The second try takes the handle of
    // the JUCE peer, which exists only while the canvas is inside a component that is on the
    // desktop. If both fail, the answer is null.
    if (x->holder && has_method(x->holder, "getsyswind"))
        *out = object_method(x->holder, S("getsyswind"));
    if (!*out && x->canvas && x->canvas->getPeer())
        *out = x->canvas->getPeer()->getNativeHandle();
}

void patcherview_boxcomponent(t_patcherview* x, t_object* box, void** out)
{
    if (out)
        *out = x->canvas ? x->canvas->boxComponentFromBox(box) : nullptr;
}

void patcherview_getcontainedcomponent(t_patcherview* x, t_object* box, void** out)
{
    BoxComponent* bc = x->canvas ? x->canvas->boxComponentFromBox(box) : nullptr;
    if (out)
        *out = bc ? bc->getContainedComponent() : nullptr;
}

void patcherview_setcontainedcomponent(t_patcherview* x, t_object* box, void* component)
{
    // The void* is read as a juce::Component*. A caller with a pointer to a derived class must
    // convert it to juce::Component* before passing it, or the address may be wrong under multiple
    // inheritance.
    if (BoxComponent* bc = x->canvas ? x->canvas->boxComponentFromBox(box) : nullptr)
        bc->setContainedComponent(static_cast<juce::Component*>(component));
}

t_object* patcherview_subpatcher(t_patcherview* x, long index, void*)
{
    // Answers a walk that counts up from 0 until it gets null: the view has exactly one patcher to
    // offer, at index 0.
    return index == 0 ? x->patcher : nullptr;
}

void patcherview_select(t_patcherview* x)
{
    // JUCE expects a component to be showing when it grabs the keyboard focus, so a hidden canvas
    // is left alone.
    if (x->canvas && x->canvas->isShowing())
        x->canvas->grabKeyboardFocus();
}

// Works in two steps: from canvas units to the canvas component's pixels, then from there to the
// screen. The pixel position is held in integers, so the result is whole numbers even for
// fractional input. Without a canvas the outputs are left untouched, and either output may be
// null.
void patcherview_canvastoscreen(t_patcherview* x, double cx, double cy, double* sx, double* sy)
{
    if (!x->canvas)
        return;
    int px = 0, py = 0;
    x->canvas->canvasToComponentPosition(x->canvas, cx, cy, &px, &py);
    auto p = x->canvas->localPointToGlobal(juce::Point<int>(px, py));
    if (sx)
        *sx = p.x;
    if (sy)
        *sy = p.y;
}

void patcherview_screentocanvas(t_patcherview* x, long sx, long sy, double* cx, double* cy)
{
    if (!x->canvas)
        return;
    // A null source component tells JUCE that the point is in screen coordinates. This reverses
    // patcherview_canvastoscreen, but since that one goes through whole pixels, a fractional
    // canvas point may not come back exactly.
    auto p = x->canvas->getLocalPoint(nullptr, juce::Point<int>((int)sx, (int)sy));
    x->canvas->componentPositionToCanvas(x->canvas, p.x, p.y, cx, cy);
}

// ---- holder messages ----

void patcherview_moveifoffdisplay(t_patcherview* x)
{
    if (x->holder && has_method(x->holder, "moveifoffdisplay"))
        object_method(x->holder, S("moveifoffdisplay"));
}

long patcherview_addmouselistener_msg(t_patcherview* x, t_object* o)
{
    return patcherview_addmouselistener(x, o);
}

long patcherview_removemouselistener_msg(t_patcherview* x, t_object* o)
{
    return patcherview_removemouselistener(x, o);
}

// ---- file drags, answered by the owner ----

typedef long (*filedrag_fn)(t_object*, t_object*, t_pt*, long, t_atom*);

// The canvas calls these directly with the point in its own pixels, as two
// doubles; the owner gets it as a point.
long filedrag_pass(t_patcherview* x, const char* selector, long count, t_atom* files, double px,
                   double py)
{
    if (!x || !x->owner)
        return 0;
    // Looked up and called directly, with the cast giving the exact argument types, so the owner's
    // method must have the signature of filedrag_fn. Without an owner or without the method the
    // answer is 0, meaning the drag isn't taken.
    method m = zgetfn(x->owner, gensym(selector));
    t_pt pt{px, py};
    return m ? ((filedrag_fn)m)(x->owner, &x->ob, &pt, count, files) : 0;
}

long patcherview_isinterestedinfiledrag(t_patcherview* x, long count, t_atom* files, double px, double py)
{
    if (!x || !x->owner)
        return 0;
    // An owner can answer for itself, and its answer is final. One that lacks this method but has
    // "catchels" counts as interested in whatever is dragged, as it can at least receive the drop.
    if (has_method(x->owner, "isinterestedinfiledrag"))
        return filedrag_pass(x, "isinterestedinfiledrag", count, files, px, py);
    return has_method(x->owner, "catchels") ? 1 : 0;
}

long patcherview_dragenter(t_patcherview* x, long count, t_atom* files, double px, double py)
{
    return filedrag_pass(x, "dragenter", count, files, px, py);
}

long patcherview_dragmove(t_patcherview* x, long count, t_atom* files, double px, double py)
{
    return filedrag_pass(x, "dragmove", count, files, px, py);
}

long patcherview_dragexit(t_patcherview* x, long count, t_atom* files, double px, double py)
{
    return filedrag_pass(x, "dragexit", count, files, px, py);
}

long patcherview_catchels(t_patcherview* x, long count, t_atom* files, double px, double py)
{
    return filedrag_pass(x, "catchels", count, files, px, py);
}

// Registered for "atbclick", so the view has the message and a sender finds a method, though
// nothing happens.
void patcherview_nothing(t_patcherview*) {}

// The window's Save and Save As read the answer: an owner that saves
// documents of its own (the console's text) writes them, else the patcher.
t_kiv_err patcherview_saveto(t_patcherview* x, const char* name, long path, long flags)
{
    // The integers are widened to pointer size before the untyped call, so that they fill a whole
    // argument slot. The patcher's function below is called with its real types and takes the path
    // as a short.
    if (x->owner && has_method(x->owner, "saveto"))
        return (t_kiv_err)(t_atom_long)object_method(x->owner, S("saveto"), name,
                                                     (void*)(t_atom_long)path,
                                                     (void*)(t_atom_long)flags);
    return x->patcher ? jpatcher_saveto(x->patcher, &x->ob, name, (short)path, flags) : -1;
}

}  // namespace

// ---- what the rest of the system calls ----

extern "C" t_class* patcherview_class(void) { return s_class; }

// The checked way from a plain object to a view record. It gives null for a null object, for an
// object of another class, and for everything before patcherview_initclass has finished. Functions
// that accept foreign views use this before touching a field.
extern "C" t_patcherview* patcherview_record(t_object* view)
{
    return view && s_class && object_class(view) == s_class ? (t_patcherview*)view : nullptr;
}

extern "C" KIV_API t_jgraphics* patcherview_get_jgraphics(t_object* view)
{
    t_patcherview* x = patcherview_record(view);
    if (x)
        return x->jgraphics;
    // Other views (stand-ins of tests, plug-in holders) answer for themselves.
    if (view && zgetfn(view, gensym("getjgraphics")))
        return (t_jgraphics*)object_method(view, gensym("getjgraphics"));
    return nullptr;
}

extern "C" KIV_API t_kiv_err patcherview_set_jgraphics(t_object* view, t_jgraphics* g)
{
    // Only real patcher views have the field, so any other object gets an error here, although
    // patcherview_get_jgraphics does ask it for its own context.
    t_patcherview* x = patcherview_record(view);
    if (!x)
        return -1;
    x->jgraphics = g;
    return 0;
}

extern "C" long patcherview_isvisible(t_object* view)
{
    // Reads the field directly for a patcher view. Another kind of view is asked through its
    // "visible" attribute, and a null view counts as hidden.
    if (t_patcherview* x = patcherview_record(view))
        return x->visible;
    return view ? (long)object_attr_getlong(view, gensym("visible")) : 0;
}

extern "C" KIV_API t_object* patcherview_findpatcherview(int x, int y)
{
    // Asks without creating, so a process that hasn't started JUCE gets null and JUCE isn't
    // started as a side effect.
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return nullptr;
    // Finds the deepest component at the screen point and climbs through its parents to the first
    // canvas. With a patcher shown inside another, the inner one wins. The search ends at that
    // canvas even if it has no view, and then gives null.
    auto* c = juce::Desktop::getInstance().findComponentAt(juce::Point<int>(x, y));
    for (; c; c = c->getParentComponent())
        if (auto* p = dynamic_cast<PatcherComponent*>(c))
            return p->view ? &p->view->ob : nullptr;
    return nullptr;
}

extern "C" KIV_API void plug_setloopfun(void*, void*)
{
    // Kept as an exported symbol so that code linking to it still loads; the arguments are ignored
    // and a message is posted.
    bug("plug_setloopfun: no longer supported in kiv 5.");
}

extern "C" long patcherview_checklockedmenu(t_object* view, t_symbol* command)
{
    t_patcherview* x = patcherview_record(view);
    if (!x || !x->canvas || !command)
        return 0;
    // The focus test includes child components, so a box counts while its text field has the
    // focus. The first such box decides: 1 if its object has a method named by the command, 0 if
    // not, without trying others.
    for (BoxComponent* bc : x->canvas->boxComponents())
        if (bc->hasKeyboardFocus(true)) {
            t_object* o = box_object(bc->getObject());
            return o && zgetfn(o, command) ? 1 : 0;
        }
    return 0;
}

extern "C" void patcherview_definepreferences(void)
{
    // Without the application object (headless start-ups) there are no
    // preferences to define.
    static bool done = false;
    if (done || !gensym("kiv")->thing)
        return;
    // Set only once the application object exists. A call made too early returns without marking
    // anything, so a later one can still define the preference; after that, repeated calls do
    // nothing.
    done = true;
    // Tied to the two functions above: saving reads the open palette's rectangle through
    // paletterect_get, and loading stores it through paletterect_set until a palette wants it.
    preferences_define("objectpalette_rect", "atom", "Object Palette Size", "rect", "Clue", 0,
                       (method)paletterect_get, (method)paletterect_set,
                       PREFERENCES_FLAGS_INVISIBLE);
}

namespace {

// A reference window made for this view's window hands over its view, to be
// shown in the window's drawer.
void patcherview_setdocwindowview(t_patcherview* x, t_object* view)
{
    if (view)
        patcherview_opendrawerwithpatcherview(x, view);
}

}  // namespace

// Must be called before the views concerned are created.
extern "C" void patcherview_test_startunlocked(long on) { s_startunlocked = on != 0; }

extern "C" void patcherview_initclass(void)
{
    // Makes a second call harmless, as the class must be registered only once.
    if (s_class)
        return;
    // Comes before the class exists, because creating a view builds JUCE components straight away.
    patcherview_initjuce();
    t_class* c = class_new("patcherview", (method)patcherview_new, (method)patcherview_free,
                           (long)sizeof(t_patcherview), nullptr, A_GIMME, 0);
    // Tells the class where the record keeps its obex pointer, which patcherview_new relies on
    // when it stores the patcher with the view.
    class_obexoffset_set(c, (long)offsetof(t_patcherview, obex));
    add_attributes(c);
    struct entry {
        const char* name;
        method fn;
    };
    // The functions here have many different C signatures, and the cast to method hides them from
    // the compiler. A caller must pass exactly the arguments that the function takes, and changing
    // a signature means finding its senders by the message name. "vis" and "makefrontmost" run the
    // same function.
    const entry cant[] = {
        {"boxnotify", (method)patcherview_boxnotify},
        {"patchernotify", (method)patcherview_patchernotify},
        {"notify", (method)patcherview_notify},
        {"okclose", (method)patcherview_okclose},
        {"forbidclose", (method)patcherview_forbidclose},
        {"refcountoverride", (method)patcherview_refcountoverride},
        {"close", (method)patcherview_close},
        {"hidewindow", (method)patcherview_hidewindow},
        {"activate", (method)patcherview_activate},
        {"vis", (method)patcherview_vis},
        {"makefrontmost", (method)patcherview_vis},
        {"makevisible", (method)patcherview_makevisible},
        {"invis", (method)patcherview_invis},
        {"moveifoffdisplay", (method)patcherview_moveifoffdisplay},
        {"addmouselistener", (method)patcherview_addmouselistener_msg},
        {"removemouselistener", (method)patcherview_removemouselistener_msg},
        {"screentocanvas", (method)patcherview_screentocanvas},
        {"canvastoscreen", (method)patcherview_canvastoscreen},
        {"saveto", (method)patcherview_saveto},
        {"atbclick", (method)patcherview_nothing},
        {"subpatcher", (method)patcherview_subpatcher},
        {"patchercomponent", (method)patcherview_patchercomponent},
        {"patchercontentcomponent", (method)patcherview_patchercontentcomponent},
        {"getholder", (method)patcherview_getholder},
        {"getcomponent", (method)patcherview_getcomponent},
        {"getframecomponent", (method)patcherview_getframecomponent},
        {"nativewindow", (method)patcherview_nativewindow},
        {"boxcomponent", (method)patcherview_boxcomponent},
        {"getcontainedcomponent", (method)patcherview_getcontainedcomponent},
        {"setcontainedcomponent", (method)patcherview_setcontainedcomponent},
        {"getdevicescalefactor", (method)patcherview_getdevicescalefactor},
        {"getlargestlayer", (method)patcherview_getlargestlayer},
        {"getpaintclip", (method)patcherview_getpaintclip},
        {"getwind", (method)patcherview_getwind},
        {"getassoc", (method)patcherview_getassoc},
        {"seteventcontextparam", (method)patcherview_seteventcontextparam},
        {"wclose", (method)patcherview_wclose},
        {"recreate_vis", (method)patcherview_recreate_vis},
        {"recreate_invis", (method)patcherview_recreate_invis},
        {"processactive", (method)patcherview_processactive},
        {"addtempwindow", (method)patcherview_addtempwindow},
        {"removetempwindow", (method)patcherview_removetempwindow},
        {"opendrawerwithpatcherview", (method)patcherview_opendrawerwithpatcherview},
        {"deactivatedrawerview", (method)patcherview_deactivatedrawerview},
        {"kivwindow", (method)patcherview_kivwindow},
        {"window", (method)patcherview_window},
        {"fullscreen", (method)patcherview_fullscreen},
        {"topmost", (method)patcherview_topmost},
        {"savewindow", (method)patcherview_savewindow},
        {"getsyswind", (method)patcherview_getsyswind},
        {"ownerdrawsresizer", (method)patcherview_ownerdrawsresizer},
        {"extension", (method)patcherview_extension},
        {"rootpatcherview", (method)patcherview_rootpatcherview},
        {"currenttabpatcherview", (method)patcherview_currenttabpatcherview},
        {"setdocwindowview", (method)patcherview_setdocwindowview},
        {"popupmenu", (method)patcherview_popupmenu},
        {"invalidatetoolbar", (method)patcherview_invalidatetoolbar},
        {"toolbarclick", (method)patcherview_toolbarclick},
        {"gettypelist", (method)patcherview_gettypelist},
        {"getdeftype", (method)patcherview_getdeftype},
        {"getdefext", (method)patcherview_getdefext},
        {"rawsave", (method)patcherview_rawsave},
        {"listparents", (method)patcherview_listparents},
        {"tabmenu", (method)patcherview_tabmenu},
        {"listboxcontextitems", (method)patcherview_listboxcontextitems},
        {"boxcontextitems", (method)patcherview_boxcontextitems},
        {"invalidateboxlayer", (method)patcherview_invalidateboxlayer},
        {"removeboxlayer", (method)patcherview_removeboxlayer},
        {"getboxlayer", (method)patcherview_getboxlayer},
        {"invalidateallboxlayers", (method)patcherview_invalidateallboxlayers},
        {"select", (method)patcherview_select},
        {"resizenotify", (method)patcherview_resizenotify},
        {"visiblecanvasrectnotify", (method)patcherview_visiblecanvasrectnotify},
        {"getvisiblecanvasrect", (method)patcherview_getvisiblecanvasrect_msg},
        {"scrollto", (method)patcherview_scrollto},
        {"scrollviewtoshow", (method)patcherview_scrollviewtoshow},
        {"scrollselectedobjectsintoview", (method)patcherview_scrollselectedobjectsintoview},
        {"gettoolbaritemscreenbounds", (method)patcherview_gettoolbaritemscreenbounds},
        {"gettoolbaritemcanvasbounds", (method)patcherview_gettoolbaritemcanvasbounds},
        {"getimage", (method)patcherview_getimage},
        {"getzoomedimage", (method)patcherview_getzoomedimage},
        {"getboximage", (method)patcherview_getboximage},
        {"updatelookandfeel", (method)patcherview_updatelookandfeel},
        {"isinterestedinfiledrag", (method)patcherview_isinterestedinfiledrag},
        {"dragenter", (method)patcherview_dragenter},
        {"dragmove", (method)patcherview_dragmove},
        {"dragexit", (method)patcherview_dragexit},
        {"catchels", (method)patcherview_catchels},
        {"disableui", (method)patcherview_disableui},
        {"dragactive", (method)patcherview_dragactive},
        {"fadetinge", (method)patcherview_fadetinge},
        {"tinge", (method)patcherview_tinge},
    };
    for (const entry& e : cant)
        class_addmethod(c, e.fn, e.name, A_CANT, 0);
    // Takes a list of atoms, unlike the table above, so it is registered apart with A_GIMME.
    class_addmethod(c, (method)patcherview_linenotify, "linenotify", A_GIMME, 0);
    patcherview_addcommands(c);
    patcherview_addfindmessages(c);
    patcherview_addinsertmessages(c);
    patcherview_addpalettemessages(c);
    // The drawer a new window opens with.
    class_addmethod(c, (method)patcherview_patcherdrawer, "patcherdrawer", A_CANT, 0);

    patcherview_addtexteditingmessages(c);
    add_late_attributes(c);
    class_register(S("nobox"), c);
    // Assigned after registration, so patcherview_record doesn't recognise a view until the class
    // is complete. patcherview_new also allocates from it.
    s_class = c;
    // Tried here for a normal start. If the application object isn't there yet, the call has no
    // effect and can be repeated later.
    patcherview_definepreferences();
}
