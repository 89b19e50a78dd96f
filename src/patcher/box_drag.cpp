// box_drag.cpp: drags onto a box: whether it takes them and which drop
// actions it offers, the hover state, the actions (colours, prototypes,
// messages and message boxes connected to the box), the drop roles, the
// circle-menu bar, and the context menu of a locked box.

#include <cstring>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/jbox.h"
#include "kiv/jdrag.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/jpatchline.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "app/prefs_internal.h"
#include "kiv/parameters.h"
#include "params/parameter_system.h"
#include "patcher/box_drag.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "view/jdrag_internal.h"

namespace {

// The view's own lock state decides when there is a view; the patcher's state is only the
// fallback. A box with neither counts as unlocked.
bool view_locked(t_jbox* b, t_object* view)
{
    if (view)
        return patcherview_get_locked(view) != 0;
    return b->patcher && jpatcher_get_locked(b->patcher);
}

// True only when the object itself exposes the attribute; a null object has none, so callers can
// pass a missing drag target straight in.
bool has_attr(t_object* o, t_symbol* name) { return o && object_attr_get(o, name) != nullptr; }

t_symbol* classname_of(t_object* o) { return o ? object_classname(o) : nullptr; }

// The symbol an attribute's attribute holds, or null.
t_symbol* attr_attr_sym(t_object* o, t_symbol* attr, const char* which)
{
    long n = 0;
    t_atom* av = nullptr;
    t_symbol* s = nullptr;
    if (!object_attr_attr_getvalueof(o, attr, gensym(which), &n, &av) && n > 0 && av &&
        atom_gettype(av) == A_SYM)
        s = atom_getsym(av);
    if (av)
        sysmem_freeptr(av);
    return s;
}

// Makes a message box for the drag and connects it to the box, as one
// undoable edit: the new box's outlet 0 to the box's inlet 0.
void connect_new(t_jbox* b, t_object* view, t_object* made)
{
    if (!made || !b->patcher)
        return;
    t_object* c = jpatcher_get_controller(b->patcher);
    if (!c)
        return;
    // The view is set on the controller just for this one connection and cleared right after, so
    // the pointer does not stay there once the drop is over.
    jpatchercontroller_setpatcherview(c, view);
    jpatchercontroller_connectobjects(c, made, 0, &b->b_ob, 0);
    jpatchercontroller_setpatcherview(c, nullptr);
}

long box_acceptsdrag(t_jbox* b, t_object* drag, t_object* view)
{
    return jbox_acceptsdrag(b, drag, view);
}

void box_dragenter(t_jbox* b)
{
    // Hover is plain state on the box: set on enter, cleared on exit or on drop. Each change needs
    // its own redraw to become visible.
    b->draghover = 1;
    jbox_redraw(b);
}

void box_dragexit(t_jbox* b)
{
    b->draghover = 0;
    jbox_redraw(b);
}

// Nothing depends on where the pointer is inside the box, so the state set on enter simply stays
// until exit or drop.
void box_dragmove(t_jbox*) {}

void box_dragdrop(t_jbox* b, t_object* drag, t_object* view, void*, double x, double y)
{
    // droprole_get has no view parameter and reads the lock state through this field, so it must
    // be set before the drop is processed.
    b->dropview = view;
    jdrag_process_drop(reinterpret_cast<t_jdrag*>(drag), &b->b_ob, view, gensym("dropaction"), x,
                       y);
    b->draghover = 0;
    jbox_redraw(b);
    // The field is cleared once processing has ended; from then on droprole_get falls back on the
    // patcher's lock state.
    b->dropview = nullptr;
}

// The last argument is the attribute symbol that jbox_acceptsdrag stored with the action. The
// value comes from the dragged object's "color" attribute and is passed on with its full atom
// count; a missing source, an error or an empty value leaves the box unchanged.
void drag_applycolor(t_jbox* b, t_object* drag, long index, t_object*, t_symbol* attr)
{
    t_object* src = jdrag_getobject(drag, index);
    long ac = 0;
    t_atom* av = nullptr;
    if (!src || !attr || object_attr_getvalueof(src, gensym("color"), &ac, &av) || ac <= 0) {
        if (av)
            sysmem_freeptr(av);
        return;
    }
    t_atom box;
    atom_setobj(&box, b);
    // The change goes through the patcher's controller as a list of one box, not straight to the
    // attribute. A box without a patcher or controller is left alone, but the value is still freed
    // below.
    if (t_object* c = b->patcher ? jpatcher_get_controller(b->patcher) : nullptr)
        jpatchercontroller_setattr(c, 1, &box, attr, ac, av);
    sysmem_freeptr(av);
}

// The prototype name is read again from the drag item at this index, so the symbol stored with the
// action is not used here.
void drag_applyprototype(t_jbox* b, t_object* drag, long index, t_object*, void*)
{
    t_symbol* name = jdrag_getitemsymbol(reinterpret_cast<t_jdrag*>(drag), index);
    if (t_object* c = b->patcher ? jpatcher_get_controller(b->patcher) : nullptr)
        jpatchercontroller_applyboxprototype(c, &b->b_ob, name, 0);
}

// Sends the dragged item to the box at once, without creating a message box. The item's string
// becomes a single symbol argument, even when it looks like a number.
void drag_jbox_message(t_jbox* b, t_object* drag, long index, t_object*, t_symbol* selector)
{
    if (!selector)
        return;
    t_atom a;
    atom_setsym(&a, gensym(jdrag_getitemstring(drag, index, 0, 0)));
    object_method_typed(&b->b_ob, selector, 1, &a, nullptr);
}

// Shared by the two actions whose new box is made by the patcher; maker names the patcher message
// that does it. The location is set on the drag first, so that it is already known when the
// patcher creates the box.
void make_and_connect(t_jbox* b, t_object* drag, t_object* view, const char* maker)
{
    if (!b->patcher)
        return;
    jdrag_setboxlocation(drag, &b->b_ob);
    t_object* made = (t_object*)object_method(b->patcher, gensym(maker), drag, (void*)0, view,
                                              nullptr);
    if (!made) {
        // The patcher's handlers give nothing back: the last box is the new one.
        t_object* last = jpatcher_get_lastobject(b->patcher);
        // When the last box is the target itself there is nothing to connect. The null makes
        // connect_new return early instead of wiring the box to itself.
        made = last != &b->b_ob ? last : nullptr;
    }
    connect_new(b, view, made);
}

void drag_connectmessage(t_jbox* b, t_object* drag, long, t_object* view, void*)
{
    make_and_connect(b, drag, view, "drag_message");
}

// Differs from drag_connectmessage only in the maker. jbox_acceptsdrag offers this one when every
// dragged name is an attribute of the target or of the box, and the other one for a method of the
// target.
void drag_attr_connectmessage(t_jbox* b, t_object* drag, long, t_object* view, void*)
{
    make_and_connect(b, drag, view, "drag_attr_attrui");
}

// Here the drag builds the message box directly from a selector and arguments, so the new object
// is returned and no search for the last box is needed. connect_new ignores a null result.
void generic_connect(t_jbox* b, t_object* drag, t_object* view, t_symbol* sel, long ac, t_atom* av)
{
    jdrag_setboxlocation(drag, &b->b_ob);
    connect_new(b, view, jdrag_createmessage(drag, view, sel, ac, av));
}

// The first atom must be a symbol and becomes the selector; the rest are its arguments. With the
// atoms "read", "a" and 1, the selector is "read" and two arguments follow. Other lists are
// ignored.
void drag_generic_connectmessage(t_jbox* b, t_object* drag, long, t_object* view, long ac,
                                 t_atom* av)
{
    if (ac < 1 || !av || atom_gettype(av) != A_SYM)
        return;
    generic_connect(b, drag, view, atom_getsym(av), ac - 1, av + 1);
}

// Takes the same selector and item string as drag_jbox_message, but puts them into a connected
// message box instead of sending them.
void drag_jbox_connect(t_jbox* b, t_object* drag, long index, t_object* view, t_symbol* sel)
{
    if (!sel)
        return;
    t_atom a;
    atom_setsym(&a, gensym(jdrag_getitemstring(drag, index, 0, 0)));
    generic_connect(b, drag, view, sel, 1, &a);
}

// Builds the role list from the object's attribute for the current lock state, with "box" put in
// front when unlocked. Two unlocked roles give three atoms, "box" first; two locked roles give
// just those two.
t_kiv_err droprole_get(t_jbox* b, t_object*, long* ac, t_atom** av)
{
    if (!ac || !av)
        return -1;
    t_object* obj = jbox_getobject(b);
    bool locked = view_locked(b, b->dropview);
    long n = 0;
    t_atom* values = nullptr;
    if (obj)
        object_attr_getvalueof(obj, gensym(locked ? "droprole_locked" : "droprole_unlocked"), &n,
                               &values);
    long total = n + (locked ? 0 : 1);
    // The caller's block is reused when its count is large enough; otherwise a new one is
    // allocated and left to the caller. An empty list still allocates one atom, so that *av is not
    // null on success while *ac is 0.
    if (*ac < total || !*av) {
        *av = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * (size_t)(total ? total : 1)));
        if (!*av) {
            if (values)
                sysmem_freeptr(values);
            return -1;
        }
    }
    long k = 0;
    if (!locked)
        atom_setsym(*av + k++, gensym("box"));
    // The test on values covers a count that came without a block. *ac is then set from the atoms
    // really written, not from total.
    for (long i = 0; i < n && values; i++)
        (*av)[k++] = values[i];
    *ac = k;
    if (values)
        sysmem_freeptr(values);
    return 0;
}

// The fallback is returned when there is no object or when the lookup reports an error, so c is
// read only after it has been filled in.
t_jrgba param_color(t_object* obj, const char* name, t_jrgba fallback)
{
    t_jrgba c;
    if (obj && !object_parameter_color_get(obj, gensym(name), &c))
        return c;
    return fallback;
}

// The "locked_contextmenu" method is called through both of these types. When the menu is built,
// the number it points to starts at 0 and comes back as the item count; when an item was picked,
// it carries a positive number in.
typedef void (*t_contextfn)(t_object* x, long* count, t_symbol** items);
typedef void (*t_contextchoosefn)(t_object* x, long* choice, t_symbol** items);

}  // namespace

// The cord is created as an object from three arguments: the patcher of src, src and the outlet.
// It then gets its far end from the controller. The patcher is taken from src, so a source that is
// in no patcher fails with -1.
extern "C" t_kiv_err jpatchercontroller_connectobjects(t_object* c, t_object* src, long outlet,
                                                       t_object* dst, long inlet)
{
    if (!c || !src || !dst)
        return -1;
    t_object* p = jbox_get_patcher(src);
    if (!p)
        return -1;
    t_atom args[3];
    atom_setobj(args, p);
    atom_setobj(args + 1, src);
    atom_setlong(args + 2, outlet);
    auto* line = static_cast<t_object*>(object_new_typed(gensym("nobox"), gensym("jpatchline"), 3, args));
    if (!line)
        return -1;
    long err = jpatchercontroller_completeconnection(c, line, dst, inlet);
    // A cord that could not be completed still belongs to this function and is freed here. After
    // success it must not be freed.
    if (err)
        object_free(line);
    return err ? -1 : 0;
}

// The drag's role picks one branch, tried in the order attribute or message, prototype, color,
// then the object's own handler. A branch that matches gives the final answer: an attribute drag
// that fits nothing returns 0 without asking the object.
extern "C" long jbox_acceptsdrag(t_jbox* b, t_object* drag, t_object* view)
{
    if (!b || !drag)
        return 0;
    bool locked = view_locked(b, view);
    t_object* target = jbox_get_dragtarget(&b->b_ob, locked ? 1 : 0);
    // In a locked view none of the box's editing actions are offered. The target alone decides,
    // and its result is reduced to 0 or 1.
    if (locked) {
        if (!target || !zgetfn(target, gensym("acceptsdrag_locked")))
            return 0;
        return object_method(target, gensym("acceptsdrag_locked"), drag, view) ? 1 : 0;
    }
    t_symbol* label_connect = gensym(str_tr("Connect a message box to this object"));
    if (jdrag_matchdragrole(drag, gensym("attribute"), 0) ||
        jdrag_matchdragrole(drag, gensym("message"), 0)) {
        long n = 0;
        t_atom* names = nullptr;
        jdrag_attribute_getnames(reinterpret_cast<t_jdrag*>(drag), &n, &names);
        if (n <= 0 || !names)
            return 0;
        // all_box starts false when the box is its own target, since all_target already covers
        // that case. If the target has only "a" and the box has "a" and "b", all_target ends false
        // and all_box true, so the attribute action is still offered.
        bool all_target = true, all_box = &b->b_ob != target;
        t_symbol* first_other = nullptr;
        for (long i = 0; i < n; i++) {
            t_symbol* s = atom_getsym(names + i);
            bool on_target = has_attr(target, s);
            if (!on_target) {
                all_target = false;
                if (!first_other)
                    first_other = s;
            }
            if (!has_attr(&b->b_ob, s))
                all_box = false;
        }
        sysmem_freeptr(names);
        if (all_target || all_box) {
            jdrag_add(drag, &b->b_ob, gensym("drag_attr_connectmessage"), label_connect->name,
                      target);
            return 1;
        }
        // Reached when neither object has all the names as attributes. The first name that the
        // target lacks as an attribute is looked up as a method, which allows a plain message box
        // to be connected.
        if (target && first_other && zgetfn(target, first_other)) {
            jdrag_add(drag, &b->b_ob, gensym("drag_connectmessage"), label_connect->name, target);
            return 1;
        }
        return 0;
    }
    if (jdrag_matchdragrole(drag, gensym("prototype"), 0)) {
        t_symbol* name = jdrag_getitemsymbol(reinterpret_cast<t_jdrag*>(drag), 0);
        // Only the drag's first item is checked, and it must be a prototype known for the target's
        // class.
        if (!target || !prototype_contains(classname_of(target), name))
            return 0;
        char text[512];
        snprintf(text, sizeof text, tr_format("Apply the %s prototype to this object"), name->name);
        jdrag_add(drag, &b->b_ob, gensym("drag_applyprototype"), text, name);
        return 1;
    }
    // Each suitable colour attribute of the box, not of the target, becomes its own action. The
    // attribute symbol goes along as the last argument, which tells drag_applycolor what to set.
    if (jdrag_matchdragrole(drag, gensym("color"), 0)) {
        long n = 0;
        t_symbol** names = nullptr;
        object_attr_getnames(&b->b_ob, &n, &names);
        long offered = 0;
        for (long i = 0; i < n; i++) {
            t_symbol* s = names[i];
            // The attribute named "color" is never among the choices, whatever its style.
            if (s == gensym("color"))
                continue;
            t_object* attr = object_attr_get(&b->b_ob, s);
            // An attribute counts as a colour by its "style" being "rgba", not by its name or its
            // atom count.
            if (!attr || attr_attr_sym(&b->b_ob, s, "style") != gensym("rgba"))
                continue;
            t_symbol* label = attr_attr_sym(&b->b_ob, s, "label");
            char text[512];
            // A missing or empty label falls back on the attribute's name. Text beyond 511
            // characters is cut off by snprintf.
            snprintf(text, sizeof text, tr_format("Set %s"),
                     label && label->name[0] ? label->name : s->name);
            jdrag_add(drag, &b->b_ob, gensym("drag_applycolor"), text, s);
            offered++;
        }
        // Just the array is freed; the symbols in it remain valid for the actions added above.
        if (names)
            sysmem_freeptr(names);
        return offered ? 1 : 0;
    }
    if (!target || !zgetfn(target, gensym("acceptsdrag_unlocked")))
        return 0;
    return object_method(target, gensym("acceptsdrag_unlocked"), drag, view) ? 1 : 0;
}

// Combines two independent facts, files and prototypes, into one of four bar names. The target is
// asked for as in an unlocked patcher, whatever the real lock state.
extern "C" t_symbol* jbox_wonderwheel_barname(t_jbox* b)
{
    t_object* target = b ? jbox_get_dragtarget(&b->b_ob, 0) : nullptr;
    bool files = false;
    if (target) {
        if (zgetfn(target, gensym("getfilesquery"))) {
            files = true;
        } else {
            // The inquiry list is built only when the target has no "getfilesquery" method. One
            // entry in it is enough to count as files.
            t_linklist* list = nullptr;
            jdrag_inquire(target, &list);
            files = list && linklist_getsize(list) > 0;
            jdrag_freeinquirylist(list);
        }
    }
    bool prototypes = target && prototype_count(classname_of(target)) != 0;
    const char* name = files && prototypes ? "_menus_wonderwheel_box_files_and_prototypes"
                       : files             ? "_menus_wonderwheel_box_files"
                       : prototypes        ? "_menus_wonderwheel_box_prototypes"
                                           : "_menus_wonderwheel_box_blank";
    return gensym(name);
}

extern "C" long jbox_contextmenuitems(t_jbox* b, std::vector<t_box_menuitem>* items,
                                      long* paramcount)
{
    items->clear();
    *paramcount = 0;
    if (!b)
        return 0;
    t_object* obj = jbox_getobject(b);
    // Parameter items need both the enabled attribute and an object behind the box. Otherwise
    // paramcount stays 0 and the menu starts with the box's own items.
    if (object_attr_getlong(&b->b_ob, gensym("parameter_enable")) && obj) {
        // The host device's items lead; it hands out its texts and flags as
        // blocks of its count, freed here. A null text is a separator.
        long n = 0;
        t_symbol** texts = nullptr;
        void* second = nullptr;
        char* enabled = nullptr;
        object_parameter_getcontextmenuitems(obj, &n, &texts, &second, &enabled);
        // A missing enabled block means that all items are enabled. paramcount is taken after the
        // limit is applied: 300 host items give 256 entries and a paramcount of 256, which leaves
        // no room for the box's own.
        for (long i = 0; texts && i < n && i < kBoxMenuMax; i++)
            items->push_back({texts[i] ? texts[i] : gensym("---"), !enabled || enabled[i] != 0});
        *paramcount = (long)items->size();
        for (void* block : {(void*)texts, second, (void*)enabled})
            if (block)
                sysmem_freeptr(block);
    }
    if (method m = zgetfn(&b->b_ob, gensym("locked_contextmenu"))) {
        long count = 0;
        t_symbol* own[kBoxMenuMax];
        ((t_contextfn)m)(&b->b_ob, &count, own);
        // Past 256 in all the menu is out of range: the surplus is dropped.
        for (long i = 0; i < count && (long)items->size() < kBoxMenuMax; i++)
            items->push_back({own[i], true});
    }
    return (long)items->size();
}

extern "C" void jbox_contextmenuchoice(t_jbox* b, long choice, long paramcount)
{
    if (!b || choice <= 0)
        return;
    t_object* obj = jbox_getobject(b);
    // paramcount must come from the same jbox_contextmenuitems call that built the menu, since it
    // marks where the parameter items end. Choices count from 1 but parameter actions from 0: with
    // a paramcount of 5, choice 3 runs action 2.
    if (choice <= paramcount) {
        object_parameter_contextaction(obj, choice - 1);
        return;
    }
    if (method m = zgetfn(&b->b_ob, gensym("locked_contextmenu"))) {
        t_symbol* own[kBoxMenuMax];
        long n = choice;
        ((t_contextchoosefn)m)(&b->b_ob, &n, own);
    }
}

// Builds the items, shows the popup and carries out the choice in one call. The result is the item
// count even when nothing was picked, so 0 means that no menu was shown.
extern "C" long jbox_boxcontextmenu(t_jbox* b, t_object* view)
{
    std::vector<t_box_menuitem> items;
    long paramcount = 0;
    long n = jbox_contextmenuitems(b, &items, &paramcount);
    if (n == 0)
        return 0;
    t_object* obj = jbox_getobject(b);
    t_patcher_menustyle style = {};
    style.fontname = preferences_getsym("system_fontname");
    style.fontsize = 10.5;
    style.text = param_color(obj, "control_fg", t_jrgba{0, 0.019608, 0.078431, 1});
    style.background = param_color(obj, "control_text_bg", t_jrgba{0.909804, 0.909804, 0.909804, 1});
    style.hightext = param_color(obj, "control_fg", t_jrgba{0, 0.019608, 0.078431, 1});
    style.highlight = param_color(obj, "selection", t_jrgba{0.976471, 0.823529, 0.054902, 1});
    // The entries point at the symbols' own text, so no strings are copied or freed here.
    std::vector<t_patcher_menuitem> menu;
    for (const t_box_menuitem& it : items) {
        bool sep = !strcmp(it.text->name, "---");
        menu.push_back({it.text->name, (char)(it.enabled ? 1 : 0), (char)(sep ? 1 : 0)});
    }
    // Near the box: its top left corner in the view, on the screen.
    int x = 0, y = 0;
    t_rect r = {0, 0, 0, 0};
    if (view && !jbox_get_rect_for_view(&b->b_ob, view, &r)) {
        double sx = 0, sy = 0;
        // The point converted is the lower left corner: a box at 10, 20 with height 30 gives 10,
        // 50 in the view. Without a view or a rectangle in it, the menu position stays 0, 0.
        patcherview_canvas_to_screen(view, r.x, r.y + r.height, &sx, &sy);
        x = (int)sx;
        y = (int)sy;
    }
    long choice = patcher_popupmenu_show(menu.data(), (long)menu.size(), &style, x, y);
    jbox_contextmenuchoice(b, choice, paramcount);
    return n;
}

// The drag_ names must match the symbols given to jdrag_add, because an action is stored by name.
// A_CANT keeps these methods out of typed messages, as their arguments are raw pointers and
// numbers.
extern "C" void jbox_adddragmethods(t_class* c)
{
    class_addmethod(c, (method)box_acceptsdrag, "acceptsdrag", A_CANT, 0);
    class_addmethod(c, (method)box_dragenter, "dragenter", A_CANT, 0);
    class_addmethod(c, (method)box_dragexit, "dragexit", A_CANT, 0);
    class_addmethod(c, (method)box_dragmove, "dragmove", A_CANT, 0);
    class_addmethod(c, (method)box_dragdrop, "dragdrop", A_CANT, 0);
    class_addmethod(c, (method)drag_applycolor, "drag_applycolor", A_CANT, 0);
    class_addmethod(c, (method)drag_applyprototype, "drag_applyprototype", A_CANT, 0);
    class_addmethod(c, (method)drag_jbox_message, "drag_jbox_message", A_CANT, 0);
    class_addmethod(c, (method)drag_connectmessage, "drag_connectmessage", A_CANT, 0);
    class_addmethod(c, (method)drag_attr_connectmessage, "drag_attr_connectmessage", A_CANT, 0);
    class_addmethod(c, (method)drag_jbox_connect, "drag_jbox_connect", A_CANT, 0);
    class_addmethod(c, (method)drag_generic_connectmessage, "drag_generic_connectmessage", A_CANT,
                    0);
    class_addmethod(c, (method)jbox_boxcontextmenu, "boxcontextmenu", A_CANT, 0);
}

extern "C" t_kiv_err jbox_droprole_get(t_jbox* b, t_object* attr, long* ac, t_atom** av)
{
    return droprole_get(b, attr, ac, av);
}
