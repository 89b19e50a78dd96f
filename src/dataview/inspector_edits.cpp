// inspector_edits.cpp: how the inspector writes: values set in value cells,
// instance attributes renamed, added and removed, the row tools, copying an
// attribute and applying a pasted one, and a row dragged into a patcher,
// which makes a message box that sets the attribute. Edits of boxes and
// patchers go through the patcher's controller and can be undone.

#include "dataview/inspector.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "kiv/atom_format.h"
#include "kiv/attr_attrs.h"
#include "kiv/eventcontext.h"
#include "kiv/jdataview.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/preferences.h"
#include "object/dictionary_internal.h"
#include "patcher/clipboard_internal.h"
#include "shell/jwind.h"

namespace {

// Turns edits made in the inspector into attribute changes on the objects behind a row. A value
// edit runs through value_beginchange, value_setvalue and value_endchange: the first opens a
// controller transaction where there is a controller, the last closes it, and x->inchange links
// the two. The tools that set a default, named, frozen or earlier value take the same three steps
// through set_found. Boxes are changed together through their patcher's controller, a patcher
// through its own, other objects directly. Adding, renaming and removing attributes must keep rows
// in step with objects, so the order of those steps matters.
struct t_edit_syms {
    t_symbol* attrchange = gensym("attrchange");
    t_symbol* patcherattrchange = gensym("patcherattrchange");
    t_symbol* pasteattr = gensym("pasteattr");
    t_symbol* inspectorchange = gensym("inspectorchange");
    t_symbol* attr_renamed = gensym("attr_renamed");
    t_symbol* attributes = gensym("attributes");
    t_symbol* droprole = gensym("droprole");
    t_symbol* patcher = gensym("patcher");
    t_symbol* box = gensym("box");
    t_symbol* dragdisabled = gensym("dragdisabled");
    t_symbol* msgattrname = gensym("msgattrname");
    t_symbol* getformat = gensym("getformat");
    t_symbol* newobj = gensym("newobj");
    t_symbol* kivclass = gensym("kivclass");
    t_symbol* message = gensym("message");
    t_symbol* text = gensym("text");
    t_symbol* fixwidth = gensym("fixwidth");
    t_symbol* poundB = gensym("#B");
};

const t_edit_syms& es()
{
    // Built at the first call, so the symbols are not looked up during static initialisation.
    static t_edit_syms s;
    return s;
}

bool is_patcher(t_object* o) { return o && object_classname(o) == jinspector_syms().jpatcher; }

// The patcher a box stands in, or the patcher of the box that holds an
// object; null for an object in no patcher.
t_object* patcher_of(t_object* o)
{
    if (!o)
        return nullptr;
    t_object* box = nullptr;
    // A box answers for itself. Another object is asked for the box stored under "#B", and a
    // failed lookup resets the pointer, so the final test does not depend on what the lookup left
    // there.
    if (class_is_box(object_class(o)))
        box = o;
    else if (object_obex_lookup(o, es().poundB, &box) != 0)
        box = nullptr;
    return box ? jbox_get_patcher(box) : nullptr;
}

t_object* top_of(t_object* o)
{
    // A patcher starts from itself, so that it is not mistaken for an object inside the patcher
    // around it. The result is null for an object that stands in no patcher.
    t_object* p = is_patcher(o) ? o : patcher_of(o);
    return p ? jpatcher_get_toppatcher(p) : nullptr;
}

t_object* controller_of(t_object* o)
{
    // This finds the controller of the patcher around the object. Code that changes a patcher's
    // own attributes must ask that patcher for its controller directly, as value_beginchange does.
    t_object* p = patcher_of(o);
    return p ? jpatcher_get_controller(p) : nullptr;
}

t_object* first_box(t_jinspector* x) { return objectlist_first(x->boxlist); }

// Marks what runs as coming from the top patcher involved.
struct EventScope {
    // The begin and end calls are tied to the object's lifetime, so the context is closed on every
    // way out of the block.
    explicit EventScope(t_object* top) { eventcontext_begin(0, 0, top, nullptr); }
    ~EventScope() { eventcontext_end(); }
    // A copy would run the destructor a second time and end a context that was begun once.
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;
};

bool current_value(t_object* o, t_symbol* name, long* ac, t_atom** av)
{
    *ac = 0;
    *av = nullptr;
    // True promises at least one atom in an array the caller must free. On false the outputs are
    // cleared, so callers may ignore the result and pass count and pointer on as an empty value.
    if (!o || object_attr_getvalueof(o, name, ac, av) != 0 || *ac <= 0 || !*av) {
        if (*av)
            sysmem_freeptr(*av);
        *ac = 0;
        *av = nullptr;
        return false;
    }
    return true;
}

void set_editactive(t_jinspector* x, long on)
{
    t_atom a;
    atom_setlong(&a, on);
    // Goes through the list function, which skips objects that have no such attribute, so a mixed
    // list is no problem.
    objectlist_attr_setvalueof(x->boxlist, jinspector_syms().editactive, 1, &a);
}

// ---- value changes ----

void value_beginchange(t_jinspector* x, t_symbol*, t_attreditor* row)
{
    if (!row)
        return;
    x->inchange = 1;
    // The old value is kept only for a row with a single object, and only if none is kept yet.
    // After edits from 3 to 5 to 8 the kept value is still 3, so a revert goes back past both
    // edits.
    if (!row->revertvalues && row->objects && row->objects->count == 1) {
        long ac = 0;
        t_atom* av = nullptr;
        if (current_value(objectlist_first(row->objects), row->name, &ac, &av)) {
            // The array now belongs to the row, which is why it is not freed here.
            row->revertvalues = av;
            row->revertcount = ac;
        }
    }
    t_object* first = first_box(x);
    // value_endchange repeats these same tests on the first object to find the controller again.
    // The target and the list must therefore not change between the two calls, or the transaction
    // opened here would not be the one closed.
    if (x->boxtarget) {
        set_editactive(x, 1);
        if (t_object* c = controller_of(first))
            jpatchercontroller_begintransaction_localized(c, es().attrchange);
    } else if (is_patcher(first)) {
        if (t_object* c = jpatcher_get_controller(first))
            jpatchercontroller_begintransaction_localized(c, es().patcherattrchange);
    }
}

void value_setvalue(t_jinspector* x, t_symbol*, t_attreditor* row, long ac, t_atom* av)
{
    if (!row)
        return;
    // Stays locked during the whole change. A return added between here and the unlocking call at
    // the end would leave the lock on.
    jwind_setlockactivewindow(1);
    t_object* first = first_box(x);
    // Left null unless the targets are boxes. A patcher therefore takes the second branch, where
    // objectlist_attr_setvalueof goes through the patcher's own controller.
    t_object* c = x->boxtarget ? controller_of(first) : nullptr;
    if (c) {
        // The scope covers just the controller call; the other branch needs none because the list
        // function opens one for each object.
        EventScope scope(top_of(first));
        objectlist_setattr(row->objects, row->name, c, ac, av);
    } else {
        // Objects in no patcher have no controller: they change directly.
        objectlist_attr_setvalueof(row->objects, row->name, ac, av);
        // Sent only when the targets are not boxes, with the attribute's name as data.
        if (!x->boxtarget && x->changelistener)
            object_notify(x->changelistener, es().inspectorchange, row->name);
    }
    jwind_setlockactivewindow(0);
}

void value_endchange(t_jinspector* x, t_symbol*, t_attreditor*)
{
    // Without a matching begin there is no transaction of ours, and ending one here would close
    // somebody else's.
    if (!x->inchange)
        return;
    t_object* first = first_box(x);
    if (x->boxtarget) {
        long n = 0;
        if (t_object* c = controller_of(first)) {
            // The count has to be read before the transaction ends, because afterwards it is no
            // longer the top one.
            n = jpatchercontroller_toptransactioncount(c);
            jpatchercontroller_endtransaction(c);
        }
        set_editactive(x, 0);
        // An edit that recorded nothing causes no redraw. The list can hold objects that are not
        // boxes, so each one is tested before the cast.
        if (n > 0)
            for (t_atom_long i = 0; x->boxlist && i < x->boxlist->count; i++)
                if (class_is_box(object_class(x->boxlist->objects[i])))
                    jbox_redraw((t_jbox*)x->boxlist->objects[i]);
    } else if (is_patcher(first)) {
        if (t_object* c = jpatcher_get_controller(first))
            jpatchercontroller_endtransaction(c);
    }
    x->inchange = 0;
}

// ---- names ----

void name_setvalue(t_jinspector* x, t_symbol*, t_attreditor* row, long ac, t_atom* av)
{
    // Only a symbol can be a name. A number, an empty name or the unchanged name leaves the row as
    // it was, without a message.
    if (!row || ac < 1 || !av || atom_gettype(av) != A_SYM)
        return;
    t_symbol* old = row->name;
    t_symbol* fresh = atom_getsym(av);
    if (!fresh || fresh == old || fresh == jinspector_syms().empty)
        return;
    // A name another row has would free that row under it.
    if (jinspector_row(x, fresh)) {
        object_error((t_object*)x, "%s: an attribute of that name exists", fresh->name);
        return;
    }
    t_atom names[2];
    atom_setsym(names, old);
    atom_setsym(names + 1, fresh);
    // Tells the objects both names, old then new, while the old attribute still exists and can be
    // read.
    objectlist_notify(row->objects, es().attr_renamed, names);
    t_object* first = objectlist_first(row->objects);
    long vc = 0;
    t_atom* vv = nullptr;
    // If the value cannot be read, the count is 0 and the pointer null, and the new attribute is
    // added without a value.
    current_value(first, old, &vc, &vv);
    objectlist_addattr(x->boxlist, fresh, jinspector_syms().atom, 0, vc, vv);
    if (vv)
        sysmem_freeptr(vv);
    // The row moves to its new name before the old attribute goes: the
    // objects' news of the deletion then find no row to drop.
    jinspector_renamerow(x, row, fresh);
    // The row's pointer still refers to the attribute that the next line deletes, so it has to be
    // replaced first.
    row->attribute = first ? object_attr_get(first, fresh) : nullptr;
    objectlist_deleteattr(row->objects, old);
    if (x->dataview && row->shown)
        jdataview_redrawrow(x->dataview, row);
}

void attr_added(t_jinspector* x, t_symbol* name)
{
    // A row that exists already is left alone, so hearing twice of the same addition does not make
    // two rows.
    if (!name || jinspector_row(x, name))
        return;
    t_attreditor* row = attreditor_new(x, x->boxlist, name, 1, 0);
    if (row && x->dataview)
        jdataview_addrow(x->dataview, row);
}

void attr_deleted(t_jinspector* x, t_symbol* name)
{
    // Finding no row is normal: name_setvalue renames the row and jinspector_tool_removeinstance
    // drops it before the attribute goes, so this then does nothing.
    if (t_attreditor* row = jinspector_row(x, name))
        jinspector_droprow(x, row);
}

void setcellunits(t_jinspector*, t_symbol* column, t_attreditor* row, t_symbol* unit)
{
    if (row && column == jinspector_syms().value)
        objectlist_attr_setunits(row->objects, row->name, unit);
}

// ---- rows as dragged objects ----

long row_candrag(t_attreditor* row)
{
    t_object* first = attreditor_getfirstobject(row);
    t_object* attr = first ? object_attr_get(first, row->name) : nullptr;
    // Dragging is allowed unless the attribute carries a nonzero dragdisabled. A row without a
    // first object, or without the attribute, can be dragged too.
    return !(attr && object_attr_get(attr, es().dragdisabled) &&
             object_attr_getlong(attr, es().dragdisabled));
}

void row_getmsgname(t_attreditor* row, t_symbol** name)
{
    if (!name)
        return;
    *name = row->name;
    t_object* first = attreditor_getfirstobject(row);
    t_object* attr = first ? object_attr_get(first, row->name) : nullptr;
    // The row's own name is the answer unless the attribute supplies a msgattrname that is not
    // empty.
    if (attr && object_attr_get(attr, es().msgattrname)) {
        t_symbol* s = object_attr_getsym(attr, es().msgattrname);
        if (s && s != jinspector_syms().empty)
            *name = s;
    }
}

void* row_getformat(t_attreditor* row, void* a, void* b)
{
    t_object* first = attreditor_getfirstobject(row);
    t_object* attr = first ? object_attr_get(first, row->name) : nullptr;
    // The first object is put ahead of the two arguments passed through, so the attribute knows
    // whose format is wanted.
    return attr ? object_method(attr, es().getformat, first, a, b) : nullptr;
}

void row_getcurrentvalue(t_attreditor* row, long* ac, t_atom** av)
{
    // The array becomes the caller's to free. Both outputs are cleared when there is no value.
    if (ac && av)
        current_value(attreditor_getfirstobject(row), row->name, ac, av);
}

void row_getrevertvalues(t_attreditor* row, long* ac, t_atom** av)
{
    attreditor_getrevertvalues(row, ac, av);
}

void row_sendboxattr(t_attreditor* row, long* flag)
{
    if (!flag)
        return;
    *flag = 0;
    t_object* first = attreditor_getfirstobject(row);
    // A newobj box holds another object, and a name may belong to either of them; for other boxes
    // the flag stays 0.
    if (!first || object_classname(first) != es().newobj)
        return;
    t_object* held = jbox_get_object(first);
    // The flag is set for a box attribute, or for a name found on the box but not on the held
    // object. A name both carry that is no box attribute leaves it at 0.
    if (object_attr_jboxattr(first, row->name) ||
        (object_attr_get(first, row->name) && !(held && object_attr_get(held, row->name))))
        *flag = 1;
}

void row_selectdropped(t_attreditor*, long* flag)
{
    if (flag)
        *flag = 0;
}

// The message box's dictionary is built field by field: a name pasted into
// box-dictionary text would have its quotes and "@" read as that text's own.
// In the box's text the name is written as a quoted symbol when it needs to
// be, so the message box reads back exactly that name.
t_dictionary* message_box(t_symbol* name)
{
    const t_edit_syms& s = es();
    t_atom a;
    atom_setsym(&a, name);
    long size = 0;
    char* quoted = nullptr;
    if (atom_gettext(1, &a, &size, &quoted, 0x4) != 0 || !quoted)
        return nullptr;
    // A name such as gain gives the text: gain $1. The $1 stands where the incoming value goes, so
    // a value sent to the message box sets the attribute.
    const std::string text = std::string(quoted) + " $1";
    sysmem_freeptr(quoted);
    t_dictionary* d = dictionary_new();
    t_dictionary* w = dictionary_new();
    // One of the two may have been made although the other failed, so each is freed on its own.
    if (!d || !w) {
        if (d)
            object_free(d);
        if (w)
            object_free(w);
        return nullptr;
    }
    dictionary_appendsym(d, s.kivclass, s.message);
    dictionary_appendstring(d, s.text, text.c_str());
    dictionary_appendlong(d, s.fixwidth, 1);
    // From here the outer dictionary owns the inner one, so the caller frees only what is
    // returned.
    dictionary_appenddictionary(w, s.box, (t_object*)d);
    return w;
}

// The drop point is not used: the patcher places a box without a position.
void row_dropaction(t_attreditor* row, t_object* target, t_object*, void*, void*)
{
    const t_edit_syms& s = es();
    if (!target || !object_attr_get(target, s.droprole))
        return;
    t_symbol* role = object_attr_getsym(target, s.droprole);
    t_object* patcher = nullptr;
    t_object* box = nullptr;
    // Dropped on a patcher, the message box simply lands there. Dropped on a box, it goes into
    // that box's patcher and is connected to the box as well. Any other role leaves the patcher
    // null and nothing happens.
    if (role == s.patcher) {
        patcher = target;
    } else if (role == s.box) {
        box = target;
        patcher = jbox_get_patcher(target);
    }
    if (!patcher)
        return;
    t_dictionary* w = message_box(row->name);
    if (!w)
        return;
    t_object* made = nullptr;
    if (t_object* c = jpatcher_get_controller(patcher)) {
        // Keeping must be on before the box is made, so that jpatcher_getnewobjects can name it
        // afterwards for the connection. It is switched off again once the list has been read.
        jpatchercontroller_setkeepnewobjects(c, 1);
        t_atom a;
        atom_setobj(&a, w);
        jpatchercontroller_newobjects(c, 0, 1, &a);
        long n = 0;
        t_atom* made_atoms = nullptr;
        // The call returns zero on success, and the first entry is taken as the message box
        // because one dictionary was passed in.
        if (!jpatcher_getnewobjects(patcher, &n, &made_atoms) && n > 0 && made_atoms)
            made = (t_object*)atom_getobj(made_atoms);
        if (made && box)
            jpatcher_connectobj(patcher, made, 0, box, 0, 0, 0, 0);
        // Only the list is released; the box in it now lives in the patcher.
        if (made_atoms)
            sysmem_freeptr(made_atoms);
        jpatchercontroller_setkeepnewobjects(c, 0);
        jpatcher_endlognewobjects(patcher);
    } else {
        // A patcher without a controller takes the box without undo.
        made = newobject_fromdictionary(patcher, w);
        if (made && box)
            jpatcher_connectobj(patcher, made, 0, box, 0, 0, 0, 0);
    }
    object_free(w);
}

// ---- tools ----

void set_found(t_jinspector* x, t_attreditor* row, long ac, t_atom* av)
{
    // Running the complete begin, set and end sequence makes a tool's change one undo step, just
    // like an edit typed in the cell.
    value_beginchange(x, jinspector_syms().value, row);
    // With no value found the transaction opens and closes empty and the objects are left
    // untouched.
    if (ac > 0 && av)
        value_setvalue(x, jinspector_syms().value, row, ac, av);
    value_endchange(x, jinspector_syms().value, row);
    // The new value did not come from the cell's own editor, so the cell has to be told to draw
    // it.
    if (x->dataview)
        jdataview_redrawcell(x->dataview, jinspector_syms().value, row);
}

}  // namespace

// ---- attributes of objects ----

extern "C" t_kiv_err objectlist_attr_setvalueof(t_objectlist* list, t_symbol* name, long ac,
                                                t_atom* av)
{
    // An error does not stop the loop: if the second of three objects fails, the third is still
    // set and the second's error is returned. With several failures the last one is reported.
    t_kiv_err result = 0;
    for (t_atom_long i = 0; list && name && i < list->count; i++) {
        t_object* o = list->objects[i];
        // An object without the attribute (an "editactive" of a box that
        // has none) is left alone.
        if (!object_attr_get(o, name))
            continue;
        // Opened anew for each object, since the objects of one list may stand under different top
        // patchers.
        EventScope scope(top_of(o));
        // A patcher is changed through its own controller. Other objects are set directly, without
        // a transaction, so box edits that should be undoable go through objectlist_setattr
        // instead.
        t_object* c = is_patcher(o) ? jpatcher_get_controller(o) : nullptr;
        const t_kiv_err r = c ? jpatchercontroller_setpatcherattr(c, name, ac, av)
                              : object_attr_setvalueof(o, name, ac, av);
        if (r)
            result = r;
    }
    return result;
}

extern "C" t_kiv_err objectlist_setattr(t_objectlist* list, t_symbol* name, t_object* controller,
                                        long ac, t_atom* av)
{
    // Having nothing to change counts as success; -1 is kept for a list that could not be turned
    // into atoms.
    if (!list || list->count <= 0 || !controller)
        return 0;
    long count = 0;
    t_atom* boxes = nullptr;
    objectlist_toatoms(list, &count, &boxes);
    if (!boxes)
        return -1;
    // The controller gets all objects in one call, so the change is not split into one call per
    // box.
    const t_kiv_err r = jpatchercontroller_setattr(controller, count, boxes, name, ac, av);
    sysmem_freeptr(boxes);
    return r;
}

extern "C" t_object* objectlist_addattr(t_objectlist* list, t_symbol* name, t_symbol* type,
                                        long flags, long ac, t_atom* av)
{
    t_object* made = nullptr;
    for (t_atom_long i = 0; list && name && i < list->count; i++) {
        t_object* o = list->objects[i];
        // Each object needs an attribute of its own. If the object refuses it, it is freed here
        // and the loop moves on to the next.
        t_object* attr = attribute_new(name->name, type, flags, nullptr, nullptr);
        if (!attr || object_addattr(o, attr) != 0) {
            if (attr)
                object_free(attr);
            continue;
        }
        // The value is set by name, so it can only follow once the attribute is attached to the
        // object.
        if (ac > 0 && av)
            object_attr_setvalueof(o, name, ac, av);
        // Puts an instanceattr attribute with the value 1 on the new attribute itself, marking it
        // as added to this object.
        object_attr_addattr_parse(o, name->name, "instanceattr", "long", 0, "1");
        // Only the first object's attribute is returned. If adding it there failed the result is
        // null, even when later objects took theirs.
        if (i == 0)
            made = object_attr_get(o, name);
    }
    return made;
}

extern "C" void objectlist_apply(t_objectlist* list, t_symbol* name, t_dictionary* attributes)
{
    if (!list || list->count <= 0 || !name || !attributes)
        return;
    // The first object's controller serves the whole list. If there is none the attributes are
    // still applied, but outside any transaction.
    t_object* c = controller_of(objectlist_first(list));
    if (c) {
        jpatchercontroller_begintransaction_localized(c, es().pasteattr);
        long count = 0;
        t_atom* boxes = nullptr;
        objectlist_toatoms(list, &count, &boxes);
        if (boxes) {
            // The present values go into the open transaction before the loop below overwrites
            // them; saved any later, undo would restore the pasted values.
            jpatchercontroller_saveattr(c, jpatchercontroller_toptransaction(c), count, boxes,
                                        name);
            sysmem_freeptr(boxes);
        }
    }
    for (t_atom_long i = 0; i < list->count; i++)
        dictionary_applyattributes(attributes, list->objects[i], name);
    if (c)
        jpatchercontroller_endtransaction(c);
}

// ---- clipboard ----

extern "C" void jinspector_copy(t_jinspector* x)
{
    t_attreditor* row = nullptr;
    // The selection is asked for by message because its handler is private to another source file.
    // The answer comes back as a pointer and is cast to an integer, where 0 means a row was found.
    if (!x || (long)(t_ptr_int)object_method(x, gensym("getselected"), &row) != 0 || !row)
        return;
    // Text selected inside a cell takes precedence: that text is copied and the attribute as a
    // whole is not.
    if (x->dataview && jdataview_iscelltextselected(x->dataview, 0)) {
        jdataview_cellcopy(x->dataview);
        return;
    }
    long ac = 0;
    t_atom* av = nullptr;
    if (!current_value(attreditor_getfirstobject(row), row->name, &ac, &av))
        return;
    t_dictionary* d = dictionary_new();
    t_dictionary* attrs = dictionary_new();
    if (d && attrs) {
        dictionary_appendatoms(attrs, row->name, ac, av);
        // The copied form is a dictionary with an "attributes" entry, which in turn maps the
        // attribute's name to its values.
        dictionary_appenddictionary(d, es().attributes, (t_object*)attrs);
        // The outer dictionary owns it now. Clearing the pointer keeps the cleanup below from
        // freeing it a second time.
        attrs = nullptr;
        if (t_clipboard* clip = clipboard_new()) {
            clipboard_fromdictionary(clip, d);
            object_free(clip);
        }
    }
    if (attrs)
        object_free(attrs);
    if (d)
        object_free(d);
    sysmem_freeptr(av);
}

// ---- row tools ----

extern "C" void jinspector_tool_default(t_jinspector* x, t_symbol*, t_attreditor* row)
{
    if (!x || !row || !row->hasdefault)
        return;
    t_object* first = attreditor_getfirstobject(row);
    // The default is taken from the class of the row's first object and then set on all the row's
    // objects.
    t_dictionary* prototype = first ? dictionary_prototypefromclass(object_class(first)) : nullptr;
    long ac = 0;
    t_atom* av = nullptr;
    // dictionary_getatoms returns nonzero on failure, so a prototype without this attribute ends
    // the tool before any transaction is opened.
    if (!prototype || dictionary_getatoms(prototype, row->name, &ac, &av) || ac <= 0)
        return;
    set_found(x, row, ac, av);
}

extern "C" void jinspector_tool_settonamedvalue(t_jinspector* x, t_symbol*, t_attreditor* row)
{
    if (!x || !row)
        return;
    long ac = 0;
    t_atom* av = nullptr;
    long allocated = 0;
    for (t_atom_long i = 0; row->objects && i < row->objects->count; i++) {
        // Reset on every pass, so one object's answer cannot be mistaken for the next one's.
        ac = 0, av = nullptr, allocated = 0;
        // The search ends at the first object that has a value, and that value is then used for
        // the whole row. An array from an object that did not qualify is freed before moving on,
        // if it was allocated.
        if (defaults_attr_getvalueof((struct object*)row->objects->objects[i], row->name, &ac,
                                     &av, &allocated) == 0 &&
            ac > 0)
            break;
        if (av && allocated)
            sysmem_freeptr(av);
        ac = 0, av = nullptr;
    }
    set_found(x, row, ac, av);
    // The winning array is freed only after set_found has used it, and only when the lookup said
    // it was allocated.
    if (av && allocated)
        sysmem_freeptr(av);
}

extern "C" void jinspector_tool_settofrozenvalue(t_jinspector* x, t_symbol*, t_attreditor* row)
{
    if (!x || !row)
        return;
    long ac = 0;
    t_atom* av = nullptr;
    for (t_atom_long i = 0; row->objects && i < row->objects->count; i++) {
        t_object* o = row->objects->objects[i];
        // The first object with a frozen value decides for the whole row, and the search stops
        // there even if reading that value yields nothing.
        if (object_attr_frozen(o, row->name)) {
            object_attr_getvalueof_frozen(o, row->name, 1, &ac, &av);
            break;
        }
    }
    set_found(x, row, ac, av);
    if (av)
        sysmem_freeptr(av);
}

extern "C" void jinspector_tool_revert(t_jinspector* x, t_symbol*, t_attreditor* row)
{
    if (!x || !row || !row->revertvalues || row->revertcount <= 0)
        return;
    // The row's own array can be passed directly: value_beginchange does not replace values
    // already kept, so the array stays in place during the change and a later revert can use it
    // again.
    set_found(x, row, (long)row->revertcount, row->revertvalues);
}

extern "C" void jinspector_tool_addinstance(t_jinspector* x)
{
    if (!x || !x->boxlist || x->boxlist->count <= 0)
        return;
    char text[64];
    // The counter rises with each use, so a counter at 0 gives untitled_attr_0 and then
    // untitled_attr_1. The prefix is 14 characters and a 64-bit number takes at most 20, so 64
    // bytes are enough.
    std::snprintf(text, sizeof text, "untitled_attr_%ld", (long)x->untitled++);
    t_symbol* name = gensym(text);
    objectlist_addattr(x->boxlist, name, jinspector_syms().atom, 0, 0, nullptr);
    // The objects' news may have made the row already.
    t_attreditor* row = jinspector_row(x, name);
    if (!row && (row = attreditor_new(x, x->boxlist, name, 1, 0)) != nullptr && x->dataview)
        jdataview_addrow(x->dataview, row);
}

extern "C" void jinspector_tool_removeinstance(t_jinspector* x, t_symbol*, t_attreditor* row)
{
    // Only attributes marked as instance attributes on the first inspected object can be removed;
    // for others the tool does nothing.
    if (!x || !row || !object_attr_instanceattr(objectlist_first(x->boxlist), row->name))
        return;
    // The name is taken out first because the row must not be used after it is dropped. The row
    // goes before the attribute, so that attr_deleted finds none to drop again.
    t_symbol* name = row->name;
    jinspector_droprow(x, row);
    objectlist_deleteattr(x->boxlist, name);
}

extern "C" void jinspector_edits_addmethods(t_class* c)
{
    // The sender must keep the order begin, set, end, since the transaction is opened by the first
    // of these handlers and closed by the last.
    class_addmethod(c, (method)value_beginchange, "value_beginchange", A_CANT, 0);
    class_addmethod(c, (method)value_setvalue, "value_setvalue", A_CANT, 0);
    class_addmethod(c, (method)value_endchange, "value_endchange", A_CANT, 0);
    class_addmethod(c, (method)name_setvalue, "name_setvalue", A_CANT, 0);
    class_addmethod(c, (method)setcellunits, "setcellunits", A_CANT, 0);
    class_addmethod(c, (method)attr_added, "attr_added", A_CANT, 0);
    class_addmethod(c, (method)attr_deleted, "attr_deleted", A_CANT, 0);
}

// These go on the class of the rows, not of the inspector: the first argument of each handler is
// the row itself.
extern "C" void jinspector_edits_addrowmethods(t_class* c)
{
    class_addmethod(c, (method)row_candrag, "candrag", A_CANT, 0);
    class_addmethod(c, (method)row_getmsgname, "getmsgname", A_CANT, 0);
    class_addmethod(c, (method)row_getformat, "getformat", A_CANT, 0);
    class_addmethod(c, (method)row_getcurrentvalue, "getcurrentvalue", A_CANT, 0);
    class_addmethod(c, (method)row_getrevertvalues, "getrevertvalues", A_CANT, 0);
    class_addmethod(c, (method)row_sendboxattr, "sendboxattr", A_CANT, 0);
    class_addmethod(c, (method)row_selectdropped, "selectdropped", A_CANT, 0);
    class_addmethod(c, (method)row_dropaction, "dropaction", A_CANT, 0);
}
