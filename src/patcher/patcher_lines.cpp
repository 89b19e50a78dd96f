// patcher_lines.cpp: the patch cord `jpatchline`: making one from a line
// entry or from box pairs, completing a pending cord, plugging the kernel
// connection in and out, renumbering, its attributes and writing it back.

#include <climits>
#include <cstring>
#include <initializer_list>

#include "app/prefs_internal.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/inlets.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchline.h"
#include "kiv/kernel.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"
#include "patcher/patchline_internal.h"

namespace {

// A literal's symbol, interned once where it is named: every cord of a load
// names these again.
#define S(literal) ([]() -> t_symbol* { static t_symbol* const s = gensym(literal); return s; }())

// Set as the last part of registering the class, so a non-null value also tells
// jpatchline_initclass that its work is done. jpatchline_new allocates from it, so the class must
// be registered before a cord is made.
t_class* s_jpatchline_class = nullptr;

// Getters and setters may be handed an array too small for the value.
bool ensure_atoms(long* ac, t_atom** av, long count)
{
    // The caller's array is reused only when it exists and is large enough. Otherwise *av is
    // replaced by a new block and the earlier pointer is not freed here. A count of 0 still
    // allocates one atom, so an empty result has a valid array.
    if (*ac < count || !*av) {
        *av = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * (count > 0 ? count : 1)));
        // On failure *ac keeps its old value although *av is now null, so callers must go by the
        // return value.
        if (!*av)
            return false;
    }
    *ac = count;
    return true;
}

// The cord stores its patcher as a plain object. This check comes before the cast, so code that
// reads patcher fields such as linelist or default_plcolor must go through here and accept null.
t_jpatcher* patcher_of(t_jpatchline* l)
{
    return l && l->patcher && jpatcher_is_patcher(l->patcher) ? (t_jpatcher*)l->patcher
                                                              : nullptr;
}

t_jbox* as_box(t_object* b) { return reinterpret_cast<t_jbox*>(b); }

bool is_placeholder(t_object* box) { return box && jbox_get_bogus(as_box(box)); }

// A box named by an atom: an object is the box itself; a symbol goes through
// the paste's name changes, then the ids, then the scripting names.
t_object* box_from_atom(t_jpatcher* x, const t_atom* a)
{
    if (atom_gettype(a) == A_OBJ)
        return static_cast<t_object*>(atom_getobj(a));
    if (atom_gettype(a) != A_SYM || !x)
        return nullptr;
    t_symbol* s = jpatcher_getnamechange(&x->ob, atom_getsym(a));
    if (t_object* box = jpatcher_getboxfromid(&x->ob, s))
        return box;
    return jpatcher_getnamedbox(&x->ob, s);
}

// One end of a line entry, "[id, number]"; false when the key is absent.
// A file names boxes by id only: an object atom there (a nested dictionary
// from a damaged file) is no box.
bool dictionary_end(t_jpatcher* x, t_dictionary* d, t_symbol* key, t_object** box, long* number)
{
    long ac = 0;
    t_atom* av = nullptr;
    // dictionary_getatoms returns nonzero when the key is absent. A missing or short entry leaves
    // *box and *number as the caller set them, which is null and 0 in jpatchline_new.
    if (dictionary_getatoms(d, key, &ac, &av) || ac < 2 || !av)
        return false;
    *box = atom_gettype(av) == A_SYM ? box_from_atom(x, av) : nullptr;
    *number = (long)atom_getlong(av + 1);
    // True means the entry was well formed, not that its box was found: an unknown id still gives
    // a null *box. jpatchline_new therefore tests the box pointers rather than this result.
    return true;
}

void outlet_range_error(t_object* box)
{
    object_error(box, "%s", str_tr("patchcord outlet out of range: deleting patchcord"));
}

// The owner of a box's inlet or outlet number; a placeholder grows them.
void* source_outlet(t_object* box, long n, bool grow)
{
    // An outlet that already exists is returned whatever grow says. An ordinary box is not
    // extended, so a number past its last outlet gives null.
    void* o = jbox_getoutlet(as_box(box), n);
    if (!o && grow && is_placeholder(box)) {
        // Pending sorts are run before the new outlet is added, so they work on the outlets as
        // they were.
        jbox_sort_flush();
        o = jbogus_makeoutlet(as_box(box), n);
    }
    return o;
}

void* destination_inlet(t_object* box, long n, bool grow)
{
    void* in = jbox_getinlet(as_box(box), n);
    if (!in && grow && is_placeholder(box)) {
        // The placeholder's inlets spread out anew: what waits is sorted
        // with them where they are.
        jbox_sort_flush();
        in = jbogus_makeinlet(as_box(box), n);
    }
    return in;
}

// Count is in points, and each point takes two doubles, x then y. Room is made for at least 10
// points, so a request for 3 allocates 20 doubles and later small edits need no new block.
bool midpoints_reserve(t_jpatchline* l, long count)
{
    if (count <= l->midpointcapacity && l->midpoints)
        return true;
    long capacity = count > 10 ? count : 10;
    auto* p = reinterpret_cast<double*>(sysmem_resizeptr(l->midpoints, sizeof(double) * 2 * capacity));
    // When a resize fails, the old block and its capacity stay in the cord, so its present
    // midpoints remain usable.
    if (!p && l->midpoints)
        return false;
    // A cord with no block yet may get null from the resize call, so a plain allocation is tried
    // before giving up.
    if (!p)
        p = reinterpret_cast<double*>(sysmem_newptr(sizeof(double) * 2 * capacity));
    if (!p)
        return false;
    l->midpoints = p;
    l->midpointcapacity = capacity;
    return true;
}

// Changes to a cord are announced through its patcher; a cord without one stays silent.
void linenotify(t_jpatchline* l, t_symbol* msg)
{
    if (l->patcher)
        jpatcher_linenotify(l->patcher, &l->ob, msg);
}

// ---- attribute accessors ----

t_kiv_err get_points(t_jpatchline* l, bool start, long* ac, t_atom** av)
{
    if (!ensure_atoms(ac, av, 2))
        return -1;
    // Starts at the origin, so the atoms hold defined values even if the endpoint call leaves pt
    // untouched.
    t_pt pt = {0, 0};
    jpatchline_endpoint(l, start, &pt);
    atom_setfloat(*av, pt.x);
    atom_setfloat(*av + 1, pt.y);
    return 0;
}

t_kiv_err attr_get_startpoint(t_jpatchline* l, void*, long* ac, t_atom** av)
{
    return get_points(l, true, ac, av);
}

t_kiv_err attr_get_endpoint(t_jpatchline* l, void*, long* ac, t_atom** av)
{
    return get_points(l, false, ac, av);
}

t_kiv_err attr_get_midpoints(t_jpatchline* l, void*, long* ac, t_atom** av)
{
    // Two values per midpoint, capped at 1024 values or 512 points. A cord with 600 midpoints
    // would need 1200 values and reports its first 1024.
    long n = l->nummidpoints * 2;
    if (n > 1024)
        n = 1024;
    if (!ensure_atoms(ac, av, n))
        return -1;
    for (long i = 0; i < n; i++)
        atom_setfloat(*av + i, l->midpoints[i]);
    return 0;
}

t_kiv_err attr_set_midpoints(t_jpatchline* l, void*, long ac, t_atom* av)
{
    // The change is announced only when the new points were accepted. The announcement also drops
    // the cached path, which would otherwise still follow the old points.
    t_kiv_err err = jpatchline_setmidpoints(l, ac, av);
    if (!err)
        jpatchline_notifychanged(l);
    return err;
}

t_kiv_err attr_get_allpoints(t_jpatchline* l, void*, long* ac, t_atom** av)
{
    // An end without a box adds nothing, so a pending cord gives fewer values. With both boxes and
    // 3 midpoints the count is 6 + 2 + 2 = 10.
    long n = 2 * l->nummidpoints + (l->box1 ? 2 : 0) + (l->box2 ? 2 : 0);
    if (n > 1024)
        n = 1024;
    if (!ensure_atoms(ac, av, n))
        return -1;
    long k = 0;
    // Writes past the cap are dropped rather than overrunning the array. With 600 midpoints and
    // both ends, 1204 values shrink to 1024: the start point and 1022 midpoint values fit, and the
    // end point is left out.
    auto put = [&](double v) {
        if (k < n)
            atom_setfloat(*av + k++, v);
    };
    t_pt pt;
    if (l->box1) {
        jpatchline_endpoint(l, true, &pt);
        put(pt.x);
        put(pt.y);
    }
    for (long i = 0; i < 2 * l->nummidpoints; i++)
        put(l->midpoints[i]);
    if (l->box2) {
        jpatchline_endpoint(l, false, &pt);
        put(pt.x);
        put(pt.y);
    }
    *ac = k;
    return 0;
}

t_kiv_err attr_get_pending(t_jpatchline* l, void*, long* ac, t_atom** av)
{
    if (!ensure_atoms(ac, av, 1))
        return -1;
    // Computed from box2 on each read, so there is no separate flag to keep in step with the
    // connection.
    atom_setlong(*av, l->box2 ? 0 : 1);
    return 0;
}

t_kiv_err attr_get_nummidpoints(t_jpatchline* l, void*, long* ac, t_atom** av)
{
    if (!ensure_atoms(ac, av, 1))
        return -1;
    atom_setlong(*av, l->nummidpoints);
    return 0;
}

t_kiv_err attr_get_nextline(t_jpatchline* l, void*, long* ac, t_atom** av)
{
    if (!ensure_atoms(ac, av, 1))
        return -1;
    t_object* next = nullptr;
    if (t_jpatcher* x = patcher_of(l))
        if (x->linelist) {
            // The index is negative when the cord is not in the list, and the result then stays
            // null. Without the test below, -1 + 1 would wrongly name the first cord.
            long i = (long)linklist_objptr2index(x->linelist, l);
            if (i >= 0)
                next = static_cast<t_object*>(linklist_getindex(x->linelist, i + 1));
        }
    atom_setobj(*av, next);
    return 0;
}

t_kiv_err attr_set_hidden(t_jpatchline* l, void*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    l->hidden = atom_getlong(av) ? 1 : 0;
    linenotify(l, ps_hidden);
    return 0;
}

t_kiv_err attr_set_color(t_jpatchline* l, void*, long ac, t_atom* av)
{
    if (ac < 3 || !av)
        return -1;
    // Three values are enough, and alpha then becomes 1.0. Sending 0.8 0.8 0.8 against a default
    // of 0.8 0.8 0.8 0.9 therefore differs in alpha and counts as the cord's own colour.
    t_jrgba c = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                 ac > 3 ? atom_getfloat(av + 3) : 1.0};
    l->color = c;
    // Compared in single precision: colours read back from a file rarely
    // match the defaults exactly in double.
    t_jrgba d = {0.8, 0.8, 0.8, 0.9};
    if (t_jpatcher* x = patcher_of(l))
        d = x->default_plcolor;
    // This flag decides whether jpatchline_appendtodictionary saves the colour. Setting a cord
    // back to the patcher's default clears it, and the cord is then written without a colour
    // unless the patcher has imprint set.
    l->owncolor = ((float)c.red != (float)d.red || (float)c.green != (float)d.green ||
                   (float)c.blue != (float)d.blue || (float)c.alpha != (float)d.alpha)
                      ? 1
                      : 0;
    linenotify(l, ps_color);
    return 0;
}

t_kiv_err attr_set_disabled(t_jpatchline* l, void*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    char value = atom_getlong(av) ? 1 : 0;
    // An unchanged value must stop here: a repeated 0 would otherwise reach outlet_add for a
    // connection that is already in place.
    if (value == l->disabled)
        return 0;
    l->disabled = value;
    // Disabling takes the connection out of the kernel but keeps the outlet and inlet pointers and
    // the connected flag. Enabling can then add the same pair again without looking anything up.
    if (value) {
        if (l->outlet && l->inlet)
            outlet_rm(static_cast<struct outlet*>(l->outlet), l->inlet);
    } else if (l->outlet && l->inlet) {
        outlet_add(static_cast<struct outlet*>(l->outlet), l->inlet);
    } else {
        // With no stored ends there is nothing to add back, so the cord goes through the full
        // lookup by box and number.
        jpatchline_plugin(l);
    }
    // The outlet is looked up by number rather than taken from l->outlet, which may be null when
    // plugging in has failed.
    if (l->box1)
        if (void* o = jbox_getoutlet(as_box(l->box1), l->outletnum))
            outlet_notify(static_cast<struct outlet*>(o));
    return 0;
}

t_kiv_err attr_set_editactive(t_jpatchline* l, void*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    char value = atom_getlong(av) ? 1 : 0;
    // The colour message is reused to announce the new state, and it is sent only on a real
    // change.
    if (value != l->editactive) {
        l->editactive = value;
        linenotify(l, ps_color);
    }
    return 0;
}

t_kiv_err attr_set_defpaintmethod(t_jpatchline* l, void*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    l->defpaintmethod = atom_getsym(av);
    jpatchline_pickpaintmethod(l);
    return 0;
}

t_kiv_err attr_get_wiretap_info(t_jpatchline* l, void*, long* ac, t_atom** av)
{
    if (!ensure_atoms(ac, av, 2))
        return -1;
    atom_setlong(*av, l->wiretapid);
    atom_setlong(*av + 1, l->wiretapflags);
    return 0;
}

t_kiv_err attr_set_wiretap_info(t_jpatchline* l, void*, long ac, t_atom* av)
{
    if (ac < 2 || !av)
        return -1;
    long id = (long)atom_getlong(av);
    long flags = (long)atom_getlong(av + 1);
    // Both values must be 0 to remove the wiretap. An id of 0 with nonzero flags still adds one.
    if (!id && !flags)
        jpatchline_removewiretap(l);
    else
        jpatchline_addwiretap(l, id, flags);
    return 0;
}

// Backs up the READONLY flags: a write that reaches the setter anyway is refused with an error.
t_kiv_err readonly_set(t_jpatchline*, void*, long, t_atom*) { return -1; }

enum : long { READONLY = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET };

#define OFF(field) (long)offsetof(t_jpatchline, field)

// The attribute reads its value straight from the struct at the given byte offset. Without a set
// function no accessor here runs on a write, so straightthresh, for example, changes without a
// call to linenotify or jpatchline_notifychanged. A size above 1 makes an array attribute, as for
// the four colour values.
void add_field(t_class* c, const char* name, const char* type, long flags, long offset,
               method set = nullptr, long size = 1)
{
    t_object* a = size > 1 ? attr_offset_array_new(name, gensym(type), size, flags, nullptr, set,
                                                   0, offset)
                           : attr_offset_new(name, gensym(type), flags, nullptr, set, offset);
    if (a)
        class_addattr(c, a);
}

// For values worked out on demand or needing more than a store. Nothing is tied to a struct
// offset, so both accessors must be supplied; read-only ones pass readonly_set.
void add_computed(t_class* c, const char* name, const char* type, long flags, method get,
                  method set)
{
    if (t_object* a = attribute_new(name, gensym(type), flags, get, set))
        class_addattr(c, a);
}

void register_attributes(t_class* c)
{
    add_computed(c, "startpoint", "float64", READONLY, (method)attr_get_startpoint,
                 (method)readonly_set);
    add_computed(c, "endpoint", "float64", READONLY, (method)attr_get_endpoint,
                 (method)readonly_set);
    add_computed(c, "nummidpoints", "long", READONLY, (method)attr_get_nummidpoints,
                 (method)readonly_set);
    add_computed(c, "midpoints", "float64", 0, (method)attr_get_midpoints,
                 (method)attr_set_midpoints);
    add_computed(c, "allpoints", "float64", READONLY, (method)attr_get_allpoints,
                 (method)readonly_set);
    add_field(c, "box1", "object", READONLY, OFF(box1));
    add_field(c, "box2", "object", READONLY, OFF(box2));
    add_field(c, "outletnum", "long", READONLY, OFF(outletnum));
    add_field(c, "inletnum", "long", READONLY, OFF(inletnum));
    add_computed(c, "pending", "char", READONLY, (method)attr_get_pending, (method)readonly_set);
    add_field(c, "hidden", "char", 0, OFF(hidden), (method)attr_set_hidden);
    add_field(c, "color", "float64", 0, OFF(color), (method)attr_set_color, 4);
    add_field(c, "straightthresh", "float64", 0, OFF(straightthresh));
    add_field(c, "straightstart", "char", 0, OFF(straightstart));
    add_field(c, "straightend", "char", 0, OFF(straightend));
    add_computed(c, "nextline", "object", READONLY, (method)attr_get_nextline,
                 (method)readonly_set);
    add_field(c, "wiretap", "object", READONLY, OFF(wiretap));
    add_computed(c, "wiretap_info", "long", 0, (method)attr_get_wiretap_info,
                 (method)attr_set_wiretap_info);
    add_field(c, "inlet", "object", READONLY, OFF(inlet));
    add_field(c, "outlet", "object", READONLY, OFF(outlet));
    add_field(c, "disabled", "char", 0, OFF(disabled), (method)attr_set_disabled);
    add_field(c, "defpaintmethod", "symbol", 0, OFF(defpaintmethod),
              (method)attr_set_defpaintmethod);
    add_field(c, "editactive", "char", 0, OFF(editactive), (method)attr_set_editactive);
}

void patchline_pulsate(t_jpatchline* l, long on)
{
    l->pulsate = on ? 1 : 0;
    linenotify(l, S("pulsate"));
}

long patchline_completeconnection_msg(t_jpatchline* l, t_object* box, long number)
{
    return jpatchline_completeconnection(l, box, number);
}

// Set from a line entry: the attribute when the entry has it, the cord's
// value at creation otherwise.
void set_from_dictionary(t_jpatchline* l, t_dictionary* d, t_symbol* key)
{
    long ac = 0;
    t_atom* av = nullptr;
    // Goes through the attribute's setter rather than writing the field, so a loaded colour
    // updates owncolor and a loaded disabled flag takes the connection out.
    if (!dictionary_getatoms(d, key, &ac, &av) && ac > 0 && av)
        object_attr_setvalueof(l, key, ac, av);
}

}  // namespace

extern "C" void jpatchline_initclass(void)
{
    if (s_jpatchline_class)
        return;
    t_class* c = class_new("jpatchline", (method)jpatchline_new, (method)jpatchline_free,
                           sizeof(t_jpatchline), nullptr, A_GIMME, 0);
    // A_CANT keeps the method out of reach of typed messages, since its arguments are raw pointers
    // that atoms cannot be checked against.
    class_addmethod(c, (method)jpatchline_appendtodictionary, "appendtodictionary", A_CANT, 0);
    class_addmethod(c, (method)patchline_completeconnection_msg, "completeconnection", A_CANT, 0);
    class_addmethod(c, (method)patchline_pulsate, "pulsate", A_LONG, 0);
    jpatchline_addgeometrymethods(c);
    jpatchline_addpaintmethods(c);
    jpatchline_addwatchmethods(c);
    register_attributes(c);
    class_register(S("nobox"), c);
    s_jpatchline_class = c;
    jpatchline_registerpaintmethods();
    for (const char* s : {"watchpoint_id", "watchpoint_flags", "destination", "default_plcolor",
                          "default_sigplcolor", "default_matrixplcolor", "patchlineupdate",
                          "watchpoint_gotmessage"})
        gensym(s);
    if (t_class* pc = jpatcher_class())
        jpatcher_addlinemethods(pc);
}

// Takes the patcher followed by either a line dictionary or box, outlet number, box, inlet number.
// The second pair may be left out, which makes a pending cord for jpatchline_completeconnection to
// finish. Returns null when the cord is refused.
extern "C" void* jpatchline_new(t_symbol*, long argc, t_atom* argv)
{
    if (argc < 1 || !argv)
        return nullptr;
    auto* p = atom_gettype(argv) == A_OBJ ? static_cast<t_object*>(atom_getobj(argv)) : nullptr;
    if (!p || !jpatcher_is_patcher(p)) {
        post("jpatchline_new: missing patcher");
        return nullptr;
    }
    auto* x = reinterpret_cast<t_jpatcher*>(p);
    t_dictionary* d = nullptr;
    // The second argument is an object in both forms when boxes are passed directly, so its class
    // name decides whether it is a dictionary or the source box.
    if (argc >= 2 && atom_gettype(argv + 1) == A_OBJ) {
        auto* o = static_cast<t_object*>(atom_getobj(argv + 1));
        if (o && object_classname(o) == S("dictionary"))
            d = reinterpret_cast<t_dictionary*>(o);
    }
    t_object* box1 = nullptr;
    t_object* box2 = nullptr;
    long outletnum = 0, inletnum = 0;
    bool refused = false;
    if (d) {
        dictionary_end(x, d, S("source"), &box1, &outletnum);
    } else if (argc >= 3) {
        box1 = box_from_atom(x, argv + 1);
        outletnum = (long)atom_getlong(argv + 2);
    }
    // Numbers count from 0: a box with 2 outlets takes 0 and 1, and 2 is refused. A placeholder is
    // exempt because jpatchline_plugin can grow the outlet it lacks.
    if (box1 && !is_placeholder(box1) && outletnum >= jbox_numoutlets(as_box(box1))) {
        outlet_range_error(box1);
        refused = true;
    }
    if (d) {
        dictionary_end(x, d, S("destination"), &box2, &inletnum);
    } else if (argc >= 5) {
        box2 = box_from_atom(x, argv + 3);
        inletnum = (long)atom_getlong(argv + 4);
    }
    // One known box is enough for a pending cord. A negative number matters only at an end that
    // has a box.
    if ((!box1 && !box2) || (box1 && outletnum < 0) || (box2 && inletnum < 0))
        return nullptr;
    // The message says the cord is deleted: a pending cord is not kept either.
    if (refused)
        return nullptr;
    auto* l = static_cast<t_jpatchline*>(object_alloc(s_jpatchline_class));
    if (!l)
        return nullptr;
    l->midpoints = nullptr;
    l->nummidpoints = l->midpointcapacity = 0;
    midpoints_reserve(l, 10);
    l->patcher = p;
    l->box1 = box1;
    l->outletnum = outletnum;
    l->box2 = box2;
    l->inletnum = inletnum;
    // May be null for a placeholder that has not grown this outlet yet; jpatchline_plugin looks
    // both ends up again.
    l->outlet = box1 ? jbox_getoutlet(as_box(box1), outletnum) : nullptr;
    l->inlet = box2 ? jbox_getinlet(as_box(box2), inletnum) : nullptr;
    l->straightthresh = 6;
    // The patcher's default goes in first, so an entry without a colour keeps it and one with a
    // colour replaces it below.
    l->color = x->default_plcolor;
    if (box1 && box2) {
        l->connected = 0;
        // The null box means both ends are already stored and only the connecting remains.
        if (refused || jpatchline_completeconnection(l, nullptr, 0)) {
            object_free(l);
            return nullptr;
        }
    }
    // Read after connecting, because the disabled setter needs the outlet and inlet to remove. A
    // disabled cord is thus plugged in first and then taken out of the kernel.
    if (d) {
        set_from_dictionary(l, d, ps_hidden);
        set_from_dictionary(l, d, ps_color);
        set_from_dictionary(l, d, ps_midpoints);
        set_from_dictionary(l, d, S("disabled"));
    }
    jpatchline_pickpaintmethod(l);
    // The cord joins the list only once it is connected and has its attributes, so the new-object
    // notice that follows finds it complete and in place.
    jpatcher_linkline(p, &l->ob);
    x->lastline = &l->ob;
    linenotify(l, ps_newobject);
    if (d) {
        t_atom_long id = 0, flags = 0;
        // Both keys must be present; an id without flags adds no wiretap.
        if (!dictionary_getlong(d, S("watchpoint_id"), &id) &&
            !dictionary_getlong(d, S("watchpoint_flags"), &flags))
            jpatchline_addwiretap(l, (long)id, (long)flags);
    }
    return l;
}

extern "C" long jpatchline_completeconnection(t_jpatchline* l, t_object* box, long number)
{
    if (!l)
        return -1;
    if (l->connected) {
        post("jpatchline_completeconnection: connection already completed.");
        return -1;
    }
    if (box) {
        // The given box fills whichever end is open: a cord with a source takes it as destination,
        // and one without takes it as source.
        if (l->box1) {
            l->box2 = box;
            l->inletnum = number;
        } else {
            l->box1 = box;
            l->outletnum = number;
        }
    }
    if (l->box1 && l->box2) {
        // Checked here so the user gets a message, since jpatchline_plugin returns -1 silently
        // when an inlet is missing. The cord is not freed here; jpatchline_new does that when it
        // sees the nonzero result.
        if (!jbox_getinlet(as_box(l->box2), l->inletnum) && !is_placeholder(l->box2)) {
            object_error(l->box2, "%s",
                         str_tr("patchcord inlet out of range: deleting patchcord"));
            return -1;
        }
        return jpatchline_plugin(l);
    }
    post("jpatchline_completeeconnection: not enough information.");
    return -1;
}

extern "C" KIV_API long jpatchline_plugin(t_jpatchline* l)
{
    if (!l || !l->box1 || !l->box2)
        return -1;
    // Cleared first so that a failed attempt leaves no stale pair. jpatchline_unplug and the
    // disabled setter act on the kernel only when both pointers are set.
    l->outlet = nullptr;
    l->inlet = nullptr;
    void* o = source_outlet(l->box1, l->outletnum, true);
    if (!o)
        return -1;
    void* in = destination_inlet(l->box2, l->inletnum, true);
    if (!in)
        return -1;
    // Asked before the connection is made. When the answer is true, the sort of the source outlet
    // further down is left for later.
    const bool sortlater = jbox_sort_later(o, in);
    // A disabled cord skips outlet_add but is still recorded as connected, with its ends known, so
    // it can be enabled later. For other cords a zero result from outlet_add means success.
    if (l->disabled || !outlet_add(static_cast<struct outlet*>(o), in)) {
        l->connected = 1;
        l->outlet = o;
        l->inlet = in;
        // The id and flags stay in the cord, so a cord that is plugged in again gets its wiretap
        // back.
        if (l->wiretapflags)
            jpatchline_addwiretap(l, l->wiretapid, l->wiretapflags);
        jpatchline_pickpaintmethod(l);
        if (!sortlater)
            jbox_sort_outlet(as_box(l->box1), o);
        jpatchline_straightenends(l);
        jpatchline_notifychanged(l);
        // Code 1 tells the objects at both ends that the cord was connected; jpatchline_unplug
        // sends 0.
        jpatchline_patchlineupdate(l, 1);
        return 0;
    }
    t_object* src = jbox_getobject(as_box(l->box1));
    t_object* dst = jbox_getobject(as_box(l->box2));
    t_symbol* dstname = dst ? object_classname(dst) : nullptr;
    // Numbered from 1 for the user; a number past what an int holds (from a
    // damaged file) is shown as the largest.
    auto shown = [](long n) { return n < INT_MAX ? (int)n + 1 : INT_MAX; };
    // Blames the object inside the source box when there is one, otherwise the box itself. Outlet
    // 0 is shown as 1.
    object_error(src ? src : l->box1, tr_format("error connecting outlet %d to %s inlet %d"),
                 shown(l->outletnum), dstname ? dstname->name : "", shown(l->inletnum));
    return -1;
}

// Keeps the boxes and their numbers, so jpatchline_plugin can connect the same cord again.
extern "C" KIV_API void jpatchline_unplug(t_jpatchline* l)
{
    if (!l)
        return;
    if (l->outlet && l->inlet) {
        l->connected = 0;
        // Sent before outlet_rm, so the objects at both ends hear of the removal while the kernel
        // connection still exists, although connected already reads 0.
        jpatchline_patchlineupdate(l, 0);
        // A disabled cord is no longer on its outlet, so there is nothing to remove.
        if (!l->disabled)
            outlet_rm(static_cast<struct outlet*>(l->outlet), l->inlet);
        l->outlet = nullptr;
        l->inlet = nullptr;
    }
    jpatchline_notifychanged(l);
}

extern "C" void jpatchline_free(t_jpatchline* l)
{
    if (!l)
        return;
    // The connection goes first, while the boxes, the patcher and the midpoints are still held by
    // the cord.
    if (l->connected && l->box1 && l->box2) {
        jpatchline_endprobe(l);
        jpatchline_unplug(l);
    }
    // Sent before the cord leaves the patcher's list, so a listener can still find it there.
    linenotify(l, ps_free);
    // When the whole patcher is being freed, its list is left alone rather than edited cord by
    // cord.
    if (t_jpatcher* x = patcher_of(l))
        if (x->linelist && !x->freeing)
            jpatcher_unlinkline(l->patcher, &l->ob);
    if (l->midpoints) {
        sysmem_freeptr(l->midpoints);
        l->midpoints = nullptr;
    }
    l->nummidpoints = l->midpointcapacity = 0;
    jpatchline_freepath(l);
    jpatchline_freewiretap(l);
}

extern "C" KIV_API void jpatchline_updateinletnum(t_jpatchline* l, long notify)
{
    if (!l || !l->connected || !l->box2)
        return;
    long n = jbox_numinlets(as_box(l->box2));
    // The inlet is matched by pointer, not by number. If inlets before it were removed, the cord's
    // old number 2 may become 1 while l->inlet stays the same. If no inlet matches, the old number
    // is kept and a message is posted.
    for (long i = 0; i < n; i++)
        if (jbox_getinlet(as_box(l->box2), i) == l->inlet) {
            l->inletnum = i;
            if (notify)
                jpatchline_notifychanged(l);
            return;
        }
    post("jpatchline_updateinletnum: inlet not found");
}

extern "C" KIV_API void jpatchline_updateoutletnum(t_jpatchline* l, long notify)
{
    if (!l || !l->connected || !l->box1)
        return;
    long n = jbox_numoutlets(as_box(l->box1));
    // Works as for inlets: the stored outlet pointer is the identity, and its present position
    // becomes the number that is saved and reported.
    for (long i = 0; i < n; i++)
        if (jbox_getoutlet(as_box(l->box1), i) == l->outlet) {
            l->outletnum = i;
            if (notify)
                jpatchline_notifychanged(l);
            return;
        }
    post("jpatchline_updateoutletnum: outlet not found");
}

extern "C" KIV_API long jpatchline_patchlineupdate(t_jpatchline* l, long code)
{
    if (!l || !l->box1 || !l->box2)
        return -1;
    t_symbol* sel = S("patchlineupdate");
    t_object* src = jbox_getobject(as_box(l->box1));
    t_object* dst = jbox_getobject(as_box(l->box2));
    typedef void (*t_update)(t_object*, t_jpatchline*, long, t_object*, long, t_object*, long);
    for (t_object* end : {src, dst}) {
        if (!end)
            continue;
        // The method is optional, so an object without it is skipped. Each receiver gets both ends
        // and both numbers, and can tell which side it is on by comparing itself with them. An
        // object wired to itself is called twice.
        if (method fn = zgetfn(end, sel))
            ((t_update)fn)(end, l, code, src, l->outletnum, dst, l->inletnum);
    }
    return 0;
}

extern "C" KIV_API void jpatchline_notifychanged(t_jpatchline* l)
{
    if (!l)
        return;
    // The cached path is rebuilt by whoever draws next.
    jpatchline_freepath(l);
    linenotify(l, ps_linechanged);
}

extern "C" void jpatchline_appendtodictionary(t_jpatchline* l, t_dictionary* d)
{
    if (!l || !d)
        return;
    t_atom a[2];
    t_symbol* empty = S("");
    t_symbol* id1 = l->box1 ? as_box(l->box1)->id : nullptr;
    t_symbol* id2 = l->box2 ? as_box(l->box2)->id : nullptr;
    // An end without a box, or a box without an id, still writes a symbol, because dictionary_end
    // accepts only entries with both atoms.
    atom_setsym(a, id1 ? id1 : empty);
    atom_setlong(a + 1, l->outletnum);
    dictionary_appendatoms(d, S("source"), 2, a);
    atom_setsym(a, id2 ? id2 : empty);
    atom_setlong(a + 1, l->inletnum);
    dictionary_appendatoms(d, S("destination"), 2, a);
    dictionary_appendlong(d, ps_hidden, l->hidden);
    t_jpatcher* x = patcher_of(l);
    // A colour equal to the default is normally left out, so the cord follows the patcher's
    // default when loaded. A patcher with imprint set has it written regardless.
    if (l->owncolor || (x && x->imprint)) {
        t_atom col[4];
        atom_setfloat(col, l->color.red);
        atom_setfloat(col + 1, l->color.green);
        atom_setfloat(col + 2, l->color.blue);
        atom_setfloat(col + 3, l->color.alpha);
        dictionary_appendatoms(d, ps_color, 4, col);
    }
    t_atomarray* mid = atomarray_new(0, nullptr);
    // Writes x and y in turn for the full list, without the 1024-value cap that the midpoints
    // getter applies.
    for (long i = 0; mid && i < 2 * l->nummidpoints; i++) {
        t_atom v;
        atom_setfloat(&v, l->midpoints[i]);
        atomarray_appendatom(mid, &v);
    }
    // The array is handed to the dictionary and not freed here. A cord without midpoints writes an
    // empty array.
    if (mid)
        dictionary_appendatomarray(d, ps_midpoints, (t_object*)mid);
    // The id and flags are asked of the wiretap itself, and both keys are written together because
    // jpatchline_new needs both.
    if (l->wiretap) {
        dictionary_appendlong(d, S("watchpoint_id"), wiretap_get_id(l->wiretap));
        dictionary_appendlong(d, S("watchpoint_flags"), wiretap_get_flags(l->wiretap));
    }
    dictionary_appendlong(d, S("disabled"), l->disabled);
}

extern "C" void jpatcher_freelinesofbox(t_jpatcher* x, t_object* box)
{
    if (x)
        jpatcher_freeconnectedlines(&x->ob, box);
}
