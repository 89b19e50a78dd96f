// inspector.cpp: the box class "inspector", the client of a data view whose
// rows are the attributes every inspected object has: its attributes, the
// choice of rows and of the Basic ones, the table's columns, what it does
// when an inspected object changes or goes, and its class set-up.

#include "dataview/inspector.h"
#include "dataview/inspector_windows.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "kiv/attr_attrs.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/translation.h"
#include "object/attributes_internal.h"
#include "object/object_internal.h"

namespace {

// Builds a table of attribute rows for one or more objects and keeps it in step while those
// objects change or are freed. jinspector_new reads the objects from its dictionary, then makes
// the data view and the row table, collects the rows and shows the columns, in that order. The row
// table, keyed by attribute name, owns the rows; the data view holds pointers to them.
// Notifications are handled on the main thread, and those from other threads are queued for it.
// The row lock guards changes to the table and the view pointer against a look-up from another
// thread.
t_class* s_inspector_class = nullptr;
// Null until jinspector_initclass has made the row class; attreditor_new returns null before that.
t_class* s_attreditor_class = nullptr;

constexpr long kBoxClassFlags = 0x142000;
constexpr long kBoxFlags = 0x147;

#define OFF(field) ((long)offsetof(t_jinspector, field))

// ---- rows ----

void attreditor_free(t_attreditor* row)
{
    // The values came from object_attr_getvalueof in attreditor_new and belong to the row. The
    // object list and the attribute do not, so they are left alone.
    if (row->revertvalues)
        sysmem_freeptr(row->revertvalues);
    row->revertvalues = nullptr;
    row->revertcount = 0;
}

void attreditor_getname_method(t_attreditor* row, t_symbol** name)
{
    if (name)
        *name = row->name;
}

void attreditor_getfirstobject_method(t_attreditor* row, t_object** object)
{
    if (object)
        *object = attreditor_getfirstobject(row);
}

// The rows' names in ascending byte order.
std::vector<t_symbol*> row_names(t_jinspector* x)
{
    // The names are copied out, so callers may delete rows while they walk the result. Byte order
    // puts capitals first: "Zoom" comes before "alpha". The sorting also lets
    // jinspector_analyzeattributes pick the same rows whatever order the table gives its keys in.
    std::vector<t_symbol*> names;
    long count = 0;
    t_symbol** keys = nullptr;
    if (x->rows)
        hashtab_getkeys(x->rows, &count, &keys);
    names.assign(keys, keys + count);
    if (keys)
        sysmem_freeptr(keys);
    std::sort(names.begin(), names.end(),
              [](t_symbol* a, t_symbol* b) { return std::strcmp(a->name, b->name) < 0; });
    return names;
}

t_symbol* attribute_name(void* attr)
{
    return attr ? (t_symbol*)object_method(attr, jinspector_syms().getname) : nullptr;
}

// Takes the row out of the data view (when it shows there) and out of the
// row table, which frees it. Shown rows stand in their category's section,
// not the first one that jdataview_deleterow empties.
void drop_row(t_jinspector* x, t_attreditor* row)
{
    // The view's displays hear of it at once: nothing of them runs under
    // the lock.
    t_jsection* section = nullptr;
    // The shown flag alone is not enough: a row can carry it before the view holds the row, and
    // row2id also gives the section to delete from.
    if (row->shown && x->dataview && jdataview_row2id(x->dataview, row, &section) >= 0)
        jdataview_deleterowfromsection(x->dataview, section, row);
    // The caller must not hold the lock already, and must not use the row afterwards, as the
    // deletion frees it.
    std::lock_guard<std::mutex> hold(x->state->rowlock);
    hashtab_delete(x->rows, row->name);
}

// ---- the inspected objects change ----

void force_selection_check(t_object* o, t_symbol*, short, t_atom*)
{
    // Runs later than the change that queued it, so the controller is tested again.
    auto* x = (t_jinspector*)o;
    if (x->controller && inspectorcontroller_forcecheckselection)
        inspectorcontroller_forcecheckselection(x->controller);
}

void inspector_attr_modified(t_jinspector* x, t_object* sender, t_symbol* name, bool redrawn)
{
    const t_jinspector_syms& k = jinspector_syms();
    // The empty name is what jinspector_notify queues when a message carried no attribute name.
    if (!name || name == k.empty)
        return;
    if (!redrawn) {
        t_attreditor* row = jinspector_row(x, name);
        if (row && row->shown && x->dataview)
            jdataview_redrawcell(x->dataview, k.value, row);
    }
    // The controller rebuilds the rows, which the parameter mode shows or hides.
    if (name == k.parameter_enable && x->controller && inspectorcontroller_forcecheckselection)
        defer_low((t_object*)x, force_selection_check, nullptr, 0, nullptr);
    if (x->controller)
        jinspector_addrecent(x, sender, name, object_attr_jboxattr(sender, name));
    if (name == k.fontname || name == k.fontsize)
        jinspector_updatefonttarget(x);
}

void inspector_sender_freed(t_jinspector* x, t_object* sender)
{
    // Emptied before a row is deleted, so that the view keeps no pointer to a freed row.
    if (x->dataview)
        jdataview_clear(x->dataview);
    // Rows hold the attribute of their list's first object: one the freed
    // object owns (an instance attribute) goes with it, and so does its row.
    t_class* c = object_class(sender);
    const std::vector<t_symbol*> names = row_names(x);
    // Held over the whole walk, so a look-up on another thread waits until the deletions are done.
    // jinspector_row takes no lock itself and may be called here.
    std::unique_lock<std::mutex> hold(x->state->rowlock);
    for (t_symbol* name : names) {
        t_attreditor* row = jinspector_row(x, name);
        if (!row)
            continue;
        // The table is empty: no row shows until the next view.
        row->shown = 0;
        // An attribute that is the class's own outlives the object, so its row stays. When the
        // freed object is not the first of the list, the row's attribute came from another object
        // and the row stays as well.
        if (objectlist_first(row->objects) == sender && row->attribute != class_attr_get(c, name))
            hashtab_delete(x->rows, name);
    }
    hold.unlock();
    // The sender leaves the lists after the walk, which compares it with the first object of a
    // row's list.
    object_detach_byptr(x, sender);
    objectlist_remove(x->boxlist, sender);
    objectlist_remove(x->innerlist, sender);
}

// Brings the row table into line with what the sender now allows: a row that may no longer be
// inspected goes, a missing one that may be is added, and in the other two cases nothing happens.
void inspector_attr_setinvisible(t_jinspector* x, t_object* sender, t_symbol* name)
{
    if (!name)
        return;
    t_attreditor* row = jinspector_row(x, name);
    const bool inspectable = object_attr_inspectable(sender, name) != 0;
    if (row && !inspectable) {
        drop_row(x, row);
    } else if (!row && inspectable) {
        // A sender in both lists counts as a box. Rows for inner objects get the inner list and
        // level 1, the others the box list and level 0.
        const bool inner = objectlist_contains(x->innerlist, sender) &&
                           !objectlist_contains(x->boxlist, sender);
        row = attreditor_new(x, inner ? x->innerlist : x->boxlist, name, 1, inner ? 1 : 0);
        if (row && x->dataview)
            jdataview_addrow(x->dataview, row);
    }
}

void inspector_handle(t_jinspector* x, t_symbol* msg, t_object* sender, t_symbol* name,
                      bool redrawn)
{
    const t_jinspector_syms& k = jinspector_syms();
    if (!objectlist_contains(x->boxlist, sender) && !objectlist_contains(x->innerlist, sender))
        return;
    if (msg == k.attr_modified) {
        inspector_attr_modified(x, sender, name, redrawn);
    } else if (msg == k.free_) {
        inspector_sender_freed(x, sender);
    } else if (msg == k.attr_setdisabled) {
        t_attreditor* row = name ? jinspector_row(x, name) : nullptr;
        if (row && row->shown && x->dataview)
            jdataview_enablerow(x->dataview, row, object_attr_getdisabled(sender, name) ? 0 : 1);
    } else if (msg == k.attr_setinvisible) {
        inspector_attr_setinvisible(x, sender, name);
    }
}

// A notification that came on another thread, on the main thread now: the
// sender (first atom) is looked for in the lists before anything of it is
// read. The cell was redrawn where it came.
void inspector_deferred(t_object* o, t_symbol* msg, short ac, t_atom* av)
{
    if (ac < 2 || atom_gettype(av) != A_OBJ)
        return;
    t_symbol* name = atom_gettype(av + 1) == A_SYM ? atom_getsym(av + 1) : nullptr;
    inspector_handle((t_jinspector*)o, msg, (t_object*)atom_getobj(av), name, true);
}

void inspector_font_changed(t_jinspector* x, t_symbol* name)
{
    const t_jinspector_syms& k = jinspector_syms();
    // Without a view there is nothing to set yet: jinspector_makedataview reads both font values
    // from the box itself.
    if (!x->dataview)
        return;
    if (name == k.fontname)
        jdataview_setfontname(x->dataview, jbox_get_fontname((t_object*)x));
    else if (name == k.fontsize)
        jdataview_setfontsize(x->dataview, jbox_get_fontsize((t_object*)x));
}

void inspector_font_deferred(t_object* o, t_symbol* name, short, t_atom*)
{
    inspector_font_changed((t_jinspector*)o, name);
}

// Sorts notifications by sender and thread. The inspector's own, which arrive because
// jinspector_new attaches it to itself, go to jbox_notify, whose result is returned. The others
// return null, after being handled at once on the main thread or queued for it.
void* jinspector_notify(t_jinspector* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    const t_jinspector_syms& k = jinspector_syms();
    // data is read as an attribute for these three messages alone; for others, such as free, it is
    // left untouched.
    const bool attrmsg = msg == k.attr_modified || msg == k.attr_setdisabled ||
                         msg == k.attr_setinvisible;
    t_symbol* name = attrmsg ? attribute_name(data) : nullptr;
    if (sender == x) {
        void* r = jbox_notify(&x->box, s, msg, sender, data);
        if (msg == k.attr_modified && (name == k.fontname || name == k.fontsize)) {
            if (systhread_ismainthread())
                inspector_font_changed(x, name);
            else
                defer((t_object*)x, inspector_font_deferred, name, 0, nullptr);
        }
        return r;
    }
    if (systhread_ismainthread()) {
        inspector_handle(x, msg, (t_object*)sender, name, false);
        return nullptr;
    }
    // Off the main thread only the value cell is redrawn, through the data
    // view's queue; the rest waits for the main thread. The call belongs to
    // the inspector and goes if the inspector goes first.
    if (msg == k.attr_modified && name && name != k.empty) {
        // Held from the look-up to the redraw, so the main thread can neither free the row nor
        // take the view away in between.
        std::lock_guard<std::mutex> hold(x->state->rowlock);
        t_object* found = nullptr;
        if (x->rows && x->dataview && !hashtab_lookup(x->rows, name, &found) && found &&
            ((t_attreditor*)found)->shown)
            jdataview_redrawcell(x->dataview, k.value, found);
    }
    t_atom a[2];
    atom_setobj(a, (t_object*)sender);
    // The name travels instead of data, which need not still exist when the queued call runs.
    atom_setsym(a + 1, name ? name : k.empty);
    defer((t_object*)x, inspector_deferred, msg, 2, a);
    return nullptr;
}

// ---- the box's attributes ----

t_kiv_err refuse_set(t_jinspector*, t_object*, long, t_atom*) { return -1; }

// Gives no atoms and leaves *av as it was, so the inspected objects cannot be read back through
// the attribute.
t_kiv_err inspectees_get(t_jinspector*, t_object*, long* ac, t_atom** av)
{
    if (ac)
        *ac = 0;
    (void)av;
    return 0;
}

// Box text and files hold numbers, symbols, dictionaries, atom arrays and
// strings: none of them names an object to inspect, and an address read from
// them would be read blindly.
bool inspectable_atom(t_atom* a)
{
    if (atom_gettype(a) != A_OBJ || !atom_getobj(a))
        return false;
    t_symbol* cls = object_classname(atom_getobj(a));
    return cls != gensym("dictionary") && cls != gensym("atomarray") && cls != gensym("string");
}

t_kiv_err inspectees_set(t_jinspector* x, t_object*, long ac, t_atom* av)
{
    // Rows hold the box list: once they are made it stays.
    if (x->rows) {
        object_error((t_object*)x, "inspectees: the inspected objects are fixed once shown");
        return -1;
    }
    // Checked in full before the list is built, so one bad atom leaves the present list in place.
    for (long i = 0; i < ac; i++) {
        if (!av || !inspectable_atom(av + i)) {
            object_error((t_object*)x, "inspectees: only objects can be inspected, "
                                       "not numbers, text or data");
            return -1;
        }
    }
    t_objectlist* list = objectlist_new_fromatoms(ac, av);
    if (!list)
        return -1;
    if (x->boxlist)
        object_free(x->boxlist);
    x->boxlist = list;
    return 0;
}

// One setter for both insets, told apart by the attribute's name. Before the view exists the value
// is just stored, and jinspector_makedataview hands it on; afterwards both are sent again, as the
// view takes them as a pair.
t_kiv_err inset_set(t_jinspector* x, t_object* attr, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    const t_atom_long v = atom_getlong(av);
    if (attribute_name(attr) == gensym("top_inset"))
        x->top_inset = (int32_t)v;
    else
        x->bottom_inset = (int32_t)v;
    if (x->dataview)
        jdataview_setrowinset(x->dataview, x->top_inset, x->bottom_inset);
    return 0;
}

// offset is a field's place in t_jinspector. With a null deflt no default is declared for the
// attribute.
void add_attr(t_class* c, const char* name, const char* type, long offset, const char* deflt,
              long flags = 0, method set = nullptr)
{
    class_addattr(c, attr_offset_new(name, gensym(type), flags, nullptr, set, offset));
    if (deflt)
        class_attr_addattr_parse(c, name, "default", type, 0, deflt);
}

// The four numbers at offset are one t_jrgba, which jgraphics_attr_setrgba sets as a whole; deflt
// gives the same four as text.
void add_colour(t_class* c, const char* name, long offset, const char* deflt)
{
    class_addattr(c, attr_offset_array_new(name, gensym("float64"), 4, 0, nullptr,
                                           (method)jgraphics_attr_setrgba, 0, offset));
    class_attr_addattr_parse(c, name, "default", "float64", 0, deflt);
    class_attr_addattr_parse(c, name, "paint", "long", 0, "1");
}

void set_colour(t_jrgba* c, double r, double g, double b, double a)
{
    c->red = r;
    c->green = g;
    c->blue = b;
    c->alpha = a;
}

// ---- the box ----

void jinspector_newpatcherview(t_jinspector* x, t_object* view)
{
    jdataview_patchervis(x->dataview, view, (t_object*)x);
}

void jinspector_freepatcherview(t_jinspector* x, t_object* view)
{
    jdataview_patcherinvis(x->dataview, view);
}

// Takes things down in order: the box, the view, the lists, the rows, and last the state, whose
// lock the earlier steps need. It also runs for an inspector that jbox_new refused, so the parts
// are tested first.
void jinspector_free(t_jinspector* x)
{
    const t_jinspector_syms& k = jinspector_syms();
    jbox_free(&x->box);
    t_jdataview* view = nullptr;
    if (x->state) {
        std::lock_guard<std::mutex> hold(x->state->rowlock);
        // The pointer is cleared under the lock, so a notification on another thread finds no view
        // from then on. The view itself is freed outside the lock, as its displays may run code
        // while it goes.
        view = x->dataview;
        x->dataview = nullptr;
    }
    if (view)
        object_free(view);
    if (x->boxlist) {
        // Sets editactive to 0 on the objects that have it, which needs the list and so comes
        // before the list is freed.
        for (t_atom_long i = 0; i < x->boxlist->count; i++)
            if (object_attr_get(x->boxlist->objects[i], k.editactive))
                object_attr_setlong(x->boxlist->objects[i], k.editactive, 0);
        // Undoes the objectlist_attach of jinspector_initialize, so that the objects do not notify
        // an inspector that is gone.
        objectlist_detach(x->boxlist, (t_object*)x);
        object_free(x->boxlist);
        x->boxlist = nullptr;
    }
    if (x->innerlist) {
        objectlist_detach(x->innerlist, (t_object*)x);
        object_free(x->innerlist);
        x->innerlist = nullptr;
    }
    if (x->rows) {
        if (x->state) {
            std::lock_guard<std::mutex> hold(x->state->rowlock);
            object_free(x->rows);
            x->rows = nullptr;
        }
    }
    jinspector_freecategories(x);
    // The marks are linked through outer, with the head in x->state, so they are walked before the
    // state is deleted. They are not freed here: whoever still holds one can tell from gone that
    // the inspector no longer exists.
    for (t_jinspector_popupmark* m = x->state ? x->state->marks : nullptr; m; m = m->outer)
        m->gone = true;
    delete x->state;
    x->state = nullptr;
}

void* jinspector_new(t_symbol*, long argc, t_atom* argv)
{
    const t_jinspector_syms& k = jinspector_syms();
    t_dictionary* d = object_dictionaryarg(argc, argv);
    if (!d || !dictionary_hasentry(d, k.inspectees) || !s_inspector_class)
        return nullptr;
    auto* x = (t_jinspector*)object_alloc(s_inspector_class);
    if (!x)
        return nullptr;
    // Made before jbox_new can fail, since jinspector_free and the row functions reach the lock
    // through it.
    x->state = new t_jinspector_state;
    // The colours, widths and row height repeat the defaults declared in jinspector_initclass, so
    // a change belongs in both places. Entries of the dictionary override them further down.
    set_colour(&x->brgba, 1, 1, 1, 1);
    set_colour(&x->frgba, 0.95, 0.95, 0.95, 1);
    set_colour(&x->frgba2, 0.65, 0.67, 0.75, 1);
    x->name_minwidth = 100, x->name_maxwidth = 550, x->name_width = 160;
    x->attrname_minwidth = 60, x->attrname_maxwidth = 450, x->attrname_width = 120;
    x->value_minwidth = 100, x->value_maxwidth = 450, x->value_width = 180;
    x->rowheight = 18;
    x->untitled = 1;
    x->clueclass = gensym("inspector");
    x->filtertext = k.empty;
    if (jbox_new(&x->box, kBoxFlags, argc, argv) != 0) {
        object_free(x);
        return nullptr;
    }
    x->box.firstin = (t_object*)x;
    // Calls queued for the inspector from other threads go with it.
    object_obex_needsqueuepurge_set(x, 1);
    // Must come before the row table is made: inspectees_set takes the objects from the dictionary
    // here and refuses once x->rows exists.
    attr_dictionary_process(x, d);
    // The first object may adjust the inspector at this point, while widths, insets and flags can
    // still shape the view and its rows.
    if (t_object* first = objectlist_first(x->boxlist))
        if (zgetfn(first, k.inspector_customize))
            object_method(first, k.inspector_customize, x);
    // The order counts: attreditor_new needs the row table made by this call, and jinspector_show
    // looks the columns up by the names given in it.
    jinspector_makedataview(x);
    jinspector_initialize(x);
    jinspector_show(x);
    jdataview_sortcolumn(x->dataview, k.name, 1);
    jbox_ready(&x->box);
    // Comes last, so that the settings made above do not come back through jinspector_notify.
    object_attach_byptr(x, x);
    return x;
}

}  // namespace

// ---- rows ----

extern "C" t_attreditor* attreditor_new(t_jinspector* x, t_objectlist* list, t_symbol* name,
                                        long shown, long objectlevel)
{
    const t_jinspector_syms& k = jinspector_syms();
    // Needs the row table, so it returns null before jinspector_makedataview has run. The caller
    // must not hold the row lock, which is taken further down, after the objects have been asked
    // about the attribute.
    if (!x || !x->rows || !name || !s_attreditor_class)
        return nullptr;
    auto* row = (t_attreditor*)object_alloc(s_attreditor_class);
    if (!row)
        return nullptr;
    row->inspector = x;
    row->objects = list;
    row->name = name;
    row->dragrole = k.attribute;
    row->shown = shown ? 1 : 0;
    row->objectlevel = objectlevel ? 1 : 0;
    t_object* first = objectlist_first(list);
    row->attribute = first ? object_attr_get(first, name) : nullptr;
    // Values to go back to and the default are looked up for a single object only. With several
    // objects the row keeps neither, as they may differ from one to the next.
    if (list && list->count == 1) {
        long ac = 0;
        t_atom* av = nullptr;
        if (object_attr_getvalueof(first, name, &ac, &av) == 0 && ac > 0) {
            // The row takes over this memory and attreditor_free frees it; an answer without atoms
            // that still brought memory is freed at once.
            row->revertvalues = av;
            row->revertcount = ac;
        } else if (av) {
            sysmem_freeptr(av);
        }
        long pc = 0;
        t_atom* pv = nullptr;
        t_dictionary* prototype = dictionary_prototypefromclass(object_class(first));
        row->hasdefault = prototype && !dictionary_getatoms(prototype, name, &pc, &pv) ? 1 : 0;
    }
    // varname counts as Basic whatever the objects say; another name needs the agreement of the
    // whole list.
    row->basic = objectlist_attr_allbasic(list, name) || name == k.varname ? 1 : 0;
    row->boxattr = objectlist_attr_alljboxattr(list, name) ? 1 : 0;
    std::lock_guard<std::mutex> hold(x->state->rowlock);
    // A row of the same name is replaced and freed.
    hashtab_store(x->rows, name, (t_object*)row);
    return row;
}

extern "C" t_object* attreditor_getfirstobject(t_attreditor* row)
{
    return row ? objectlist_first(row->objects) : nullptr;
}

extern "C" t_symbol* attreditor_getname(t_attreditor* row) { return row ? row->name : nullptr; }

// Hands out the row's own array, which the caller must not free and which lasts no longer than the
// row. A null row gives 0 and null.
extern "C" void attreditor_getrevertvalues(t_attreditor* row, long* count, t_atom** values)
{
    if (count)
        *count = row ? (long)row->revertcount : 0;
    if (values)
        *values = row ? row->revertvalues : nullptr;
}

extern "C" void jinspector_droprow(t_jinspector* x, t_attreditor* row)
{
    if (x && row && x->rows)
        drop_row(x, row);
}

extern "C" void jinspector_renamerow(t_jinspector* x, t_attreditor* row, t_symbol* name)
{
    if (!x || !row || !name || !x->rows)
        return;
    std::lock_guard<std::mutex> hold(x->state->rowlock);
    // Takes the row out without freeing it. It is found by its old name, so this comes before
    // row->name changes. If another row already has the new name, storing this one frees that row.
    hashtab_chuckkey(x->rows, row->name);
    row->name = name;
    hashtab_store(x->rows, name, (t_object*)row);
}

// Takes no lock, so that code holding it, such as inspector_sender_freed, can call this. Off the
// main thread the lock must be held for the look-up and for as long as the row is used.
extern "C" t_attreditor* jinspector_row(t_jinspector* x, t_symbol* name)
{
    t_object* row = nullptr;
    if (!x || !x->rows || !name || hashtab_lookup(x->rows, name, &row))
        return nullptr;
    return (t_attreditor*)row;
}

// ---- collecting rows ----

extern "C" void jinspector_initialize(t_jinspector* x)
{
    const t_jinspector_syms& k = jinspector_syms();
    t_objectlist* boxes = x->boxlist;
    if (!boxes || boxes->count <= 0)
        return;
    t_object* first = boxes->objects[0];
    t_objectlist* inner = nullptr;
    long innerrows = 0;
    // Inner objects are looked for when the first object is a box that has not set inspectbox. A
    // list equal to the box list would add nothing and is dropped.
    if (class_is_box(object_class(first)) && !((t_jbox*)first)->inspectbox) {
        inner = objectlist_fromboxobjectlist(boxes);
        if (inner && objectlist_same(inner, boxes)) {
            object_free(inner);
            inner = nullptr;
        }
        t_object* held = objectlist_first(inner);
        // Inner rows need objects of one class, so that the first one's names can stand for the
        // rest; a jpatcher gets none.
        if (held && objectlist_sameclass(inner) && object_classname(held) != k.jpatcher) {
            long count = 0;
            t_symbol** names = nullptr;
            object_attr_getnames_ordered(held, &count, &names);
            for (long i = 0; i < count; i++)
                if (object_attr_inspectable(held, names[i]) &&
                    attreditor_new(x, inner, names[i], 1, 1))
                    innerrows++;
            if (names)
                sysmem_freeptr(names);
        }
    }
    // The rows of inner objects hold their list: it is the inspector's from
    // here, made rows or not.
    if (inner)
        x->innerlist = inner;

    // Box rows are made after the inner ones: where a name occurs in both, storing the box's row
    // replaces the inner row.
    long count = 0;
    t_symbol** names = nullptr;
    object_attr_getnames_ordered(first, &count, &names);
    long boxrows = 0;
    for (long i = 0; i < count; i++) {
        t_symbol* n = names[i];
        bool keep = true;
        // With one box, j starts at 0 and that box is asked about its own attribute. With three,
        // box 0 supplied the names, and boxes 1 and 2 must both have the attribute, allow its
        // inspection and not hold it as unique. The first refusal ends the loop.
        for (t_atom_long j = boxes->count == 1 ? 0 : 1; keep && j < boxes->count; j++) {
            t_object* o = boxes->objects[j];
            keep = object_attr_get(o, n) && object_attr_inspectable(o, n) &&
                   !(boxes->count > 1 && object_attr_unique(o, n));
        }
        if (keep && attreditor_new(x, boxes, n, 1, 0))
            boxrows++;
    }
    if (names)
        sysmem_freeptr(names);
    // Inner rows alone still need their categories and the objects' news.
    if (!boxrows && !innerrows)
        return;
    jinspector_collectcategories(x);
    jinspector_analyzeattributes(x);
    // Attached after the rows are collected, so that no notification from these calls finds the
    // table half filled.
    objectlist_attach(boxes, (t_object*)x);
    if (innerrows)
        objectlist_attach(x->innerlist, (t_object*)x);
}

// Fills up the Basic choice when the objects name few such attributes themselves. With more than
// two Basic rows nothing changes. Otherwise rows that are not box attributes are marked in name
// order, and where there are at most two of those, four box attributes join them.
extern "C" void jinspector_analyzeattributes(t_jinspector* x)
{
    const t_jinspector_syms& k = jinspector_syms();
    std::vector<t_attreditor*> rows;
    for (t_symbol* name : row_names(x))
        if (t_attreditor* row = jinspector_row(x, name))
            rows.push_back(row);
    long exclusive = 0, basic = 0;
    for (t_attreditor* row : rows) {
        exclusive += row->boxattr ? 0 : 1;
        basic += row->basic ? 1 : 0;
    }
    if (basic > 2)
        return;
    // basic is 0 to 2 here, so the budget is 5 to 3. With basic at 1 and six rows that are not box
    // attributes, the first four by name end up Basic, counting one that was so already.
    long budget = 5 - basic;
    for (t_attreditor* row : rows) {
        if (!row->boxattr && budget > 0) {
            row->basic = 1;
            budget--;
        }
    }
    // With two rows that are not box attributes, hidden, varname, annotation and color become
    // Basic where they have rows; with three, they are left as they were.
    if (exclusive > 2)
        return;
    for (t_attreditor* row : rows)
        if (row->boxattr && (row->name == k.hidden || row->name == k.varname ||
                             row->name == k.annotation || row->name == k.color))
            row->basic = 1;
}

// ---- the table ----

extern "C" void jinspector_makedataview(t_jinspector* x)
{
    const t_jinspector_syms& k = jinspector_syms();
    t_jdataview* v = jdataview_new();
    if (!v)
        return;
    {
        std::lock_guard<std::mutex> hold(x->state->rowlock);
        x->dataview = v;
    }
    jdataview_setclient(v, (t_object*)x);
    jdataview_setautosizeright(v, 1);
    jdataview_setautosizebottom(v, 0);
    jdataview_setheight(v, (long)x->rowheight);
    jdataview_setfontname(v, jbox_get_fontname((t_object*)x));
    jdataview_setfontsize(v, jbox_get_fontsize((t_object*)x));
    jdataview_setrowcolor1(v, &x->brgba);
    jdataview_setrowcolor2(v, &x->frgba);
    jdataview_setselectcolor(v, &x->frgba2);
    jdataview_setdragenabled(v, 1);
    jdataview_setcolumnheadercluemsg(v, gensym("columnheaderclue"));
    jdataview_setrowinset(v, x->top_inset, x->bottom_inset);
    jdataview_setpaintcellseparator(v, 1);
    // From here on rows can be made, and inspectees_set refuses a new list.
    x->rows = hashtab_new(0);

    t_symbol* namesort = gensym("name_sort");
    // Sets up the two text columns alike. They start hidden, and widths are cut to whole numbers,
    // so 160.7 becomes 160. A null column is returned as it is, and the callers then skip their
    // own last step.
    auto text_column = [&](t_symbol* name, const char* label, double width, double minimum,
                           double maximum) {
        t_jcolumn* c = jdataview_addcolumn_hidden(v, name, nullptr);
        if (!c)
            return c;
        jcolumn_setlabel(c, gensym_tr(label));
        jcolumn_setwidth(c, (long)width);
        jcolumn_setminwidth(c, (long)minimum);
        jcolumn_setmaxwidth(c, (long)maximum);
        jcolumn_setrowcomponentmsg(c, gensym("name_rowcomponent"));
        jcolumn_setvaluemsg(c, gensym("name_setvalue"), nullptr, nullptr);
        jcolumn_setcellcluemsg(c, gensym("cell_clue"));
        jcolumn_setcelltextcolormsg(c, gensym("name_textcolor"));
        jcolumn_setcelltextstylemsg(c, gensym("name_textstyle"));
        jcolumn_setindentspacing(c, 10);
        jcolumn_setcustomsort(c, namesort);
        return c;
    };
    if (t_jcolumn* c = text_column(k.attrname, "Attribute", x->attrname_width,
                                   x->attrname_minwidth, x->attrname_maxwidth))
        jcolumn_sethideable(c, 1);
    if (t_jcolumn* c = text_column(k.name, "Setting", x->name_width, x->name_minwidth,
                                   x->name_maxwidth))
        jdataview_setsearchcolumn(v, c);
    if (t_jcolumn* c = jdataview_addcolumn_hidden(v, k.value, nullptr)) {
        jcolumn_setlabel(c, gensym_tr("Value"));
        jcolumn_setwidth(c, (long)x->value_width);
        jcolumn_setminwidth(c, (long)x->value_minwidth);
        jcolumn_setmaxwidth(c, (long)x->value_maxwidth);
        jcolumn_setrowcomponentmsg(c, gensym("value_rowcomponent"));
        jcolumn_setvaluemsg(c, gensym("value_setvalue"), gensym("value_beginchange"),
                            gensym("value_endchange"));
        jcolumn_setcellcluemsg(c, gensym("cell_clue"));
        jdataview_setreturnkeycolumn(v, c);
    }
    jdataview_setautosizerightcolumn(v, 1);
}

// Turns on the columns that jinspector_makedataview made hidden and sets their widths again from
// the present fields. The attribute-name column stays hidden unless attrvisible is set.
extern "C" void jinspector_show(t_jinspector* x)
{
    const t_jinspector_syms& k = jinspector_syms();
    if (!x->dataview)
        return;
    if (x->attrvisible)
        if (t_jcolumn* c = jdataview_getnamedcolumn(x->dataview, k.attrname)) {
            jcolumn_setvisible(c, 1);
            jcolumn_setwidth(c, (long)x->attrname_width);
        }
    if (t_jcolumn* c = jdataview_getnamedcolumn(x->dataview, k.name)) {
        jcolumn_setvisible(c, 1);
        jcolumn_setwidth(c, (long)x->name_width);
    }
    if (t_jcolumn* c = jdataview_getnamedcolumn(x->dataview, k.value)) {
        jcolumn_setvisible(c, 1);
        jcolumn_setwidth(c, (long)x->value_width);
    }
}

// A null text is kept as the empty symbol, as in jinspector_new, so filtertext can be read without
// a null test. Nothing is filtered anew here.
extern "C" void jinspector_setfiltertext(t_jinspector* x, t_symbol* text)
{
    if (x)
        x->filtertext = text ? text : jinspector_syms().empty;
}

// ---- class set-up ----

t_jinspector_syms& jinspector_syms()
{
    // Built on the first call, and once even if two threads call together, as C++ ensures for a
    // local static. That matters because jinspector_notify comes here off the main thread.
    static t_jinspector_syms s;
    return s;
}

extern "C" void jinspector_initclass(void)
{
    if (s_inspector_class)
        return;
    jinspector_views_init();
    objectlist_initclass();

    t_class* c = class_new("inspector", (method)jinspector_new, (method)jinspector_free,
                           (long)sizeof(t_jinspector), nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, kBoxClassFlags);
    class_addmethod(c, (method)jinspector_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)jinspector_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)jinspector_freepatcherview, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)jdataview_containersizechange, "containersizechange", A_CANT, 0);
    class_addmethod(c, (method)jinspector_selectview, "selectview", A_CANT, 0);
    class_addmethod(c, (method)jinspector_selectcategory, "selectcategory", A_CANT, 0);
    class_addmethod(c, (method)jinspector_sortdata, "sortdata", A_CANT, 0);
    class_addmethod(c, (method)jinspector_name_sort, "name_sort", A_CANT, 0);
    jinspector_cells_addmethods(c);
    jinspector_edits_addmethods(c);

    class_addattr(c, attr_offset_new("dv", gensym("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     nullptr, (method)refuse_set, OFF(dataview)));
    add_attr(c, "autosize", "char", OFF(autosize), "0");
    add_attr(c, "boxtarget", "char", OFF(boxtarget), "0");
    add_attr(c, "attrvisible", "char", OFF(attrvisible), "0");
    // Two methods stand behind this attribute instead of a field at an offset: inspectees_set
    // turns the atoms into x->boxlist.
    class_addattr(c, attribute_new("inspectees", gensym("atom"), ATTR_FLAG_USER_NOSET,
                                   (method)inspectees_get, (method)inspectees_set));
    add_colour(c, "brgba", OFF(brgba), "1. 1. 1. 1.");
    add_colour(c, "frgba", OFF(frgba), "0.95 0.95 0.95 1.");
    add_colour(c, "frgba2", OFF(frgba2), "0.65 0.67 0.75 1.");
    add_attr(c, "name_minwidth", "float64", OFF(name_minwidth), "100.");
    add_attr(c, "name_maxwidth", "float64", OFF(name_maxwidth), "550.");
    add_attr(c, "name_width", "float64", OFF(name_width), "160.");
    add_attr(c, "attrname_minwidth", "float64", OFF(attrname_minwidth), "60.");
    add_attr(c, "attrname_maxwidth", "float64", OFF(attrname_maxwidth), "450.");
    add_attr(c, "attrname_width", "float64", OFF(attrname_width), "120.");
    add_attr(c, "value_minwidth", "float64", OFF(value_minwidth), "100.");
    add_attr(c, "value_maxwidth", "float64", OFF(value_maxwidth), "450.");
    add_attr(c, "value_width", "float64", OFF(value_width), "180.");
    add_attr(c, "rowheight", "float64", OFF(rowheight), "18");
    add_attr(c, "clueclass", "symbol", OFF(clueclass), "inspector");
    add_attr(c, "cluelookupattr", "char", OFF(cluelookupattr), "0");
    add_attr(c, "showsaveable", "char", OFF(showsaveable), "0");
    add_attr(c, "objtype", "char", OFF(objtype), nullptr);
    add_attr(c, "top_inset", "int32", OFF(top_inset), nullptr, 0, (method)inset_set);
    add_attr(c, "bottom_inset", "int32", OFF(bottom_inset), nullptr, 0, (method)inset_set);
    add_attr(c, "savelasttab", "char", OFF(savelasttab), "0");
    add_attr(c, "controller", "object", OFF(controller), nullptr);
    add_attr(c, "modal", "char", OFF(modal), nullptr);
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 200. 200.");
    class_attr_addattr_parse(c, "fontname", "default", "symbol", 0, "Arial");
    class_attr_addattr_parse(c, "fontsize", "default", "float64", 0, "10.");
    if (class_register(jinspector_syms().box, c) != 0)
        return;
    // Set only after registration, so jinspector_new makes nothing before it and a set-up that
    // failed can be tried again.
    s_inspector_class = c;

    // No constructor is given: attreditor_new allocates the rows and fills them in. The class has
    // a free method because a row owns its revert values.
    t_class* r = class_new("attreditor", nullptr, (method)attreditor_free,
                           (long)sizeof(t_attreditor), nullptr, 0);
    if (r) {
        class_addmethod(r, (method)attreditor_getname_method, "getname", A_CANT, 0);
        class_addmethod(r, (method)attreditor_getfirstobject_method, "getfirstobject", A_CANT, 0);
        class_addattr(r, attr_offset_new("dragrole", gensym("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(t_attreditor, dragrole)));
        jinspector_edits_addrowmethods(r);
        class_register(jinspector_syms().nobox, r);
        s_attreditor_class = r;
    }
    jinspector_recent_init();
    inspectorcontroller_initclass();
    singleinspector_initclass();
}
