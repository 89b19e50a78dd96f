// patcher_messages.cpp: the patcher's messages: notifications from the model
// to the views, box messages, visibility, load bangs, the file name and type,
// and saving, which in this edition writes no patcher text.

#include <cstring>
#include <string>
#include <vector>

#include "app/prefs_internal.h"
#include "kernel/strings_internal.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/fileformats.h"
#include "kiv/hashtab.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatcher_traverse.h"
#include "kiv/json.h"
#include "kiv/kernel.h"
#include "kiv/linklist.h"
#include "kiv/loader.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/parameters.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "params/parameter_system.h"
#include "patcher/box_internal.h"
#include "patcher/controller_internal.h"
#include "patcher/literal_symbols.h"
#include "patcher/patcher_drag.h"
#include "patcher/boxid_index.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_services.h"
#include "patcher/patcher_sets_internal.h"
#include "patcher/patcher_syms.h"
#include "patcher/patcher_zoom.h"
#include "shell/jwind.h"

namespace {

// Checked cast from object to patcher record. An object that jpatcher_is_patcher refuses comes
// back as null, so one null test at the caller covers a wrong kind of object before any t_jpatcher
// field is read.
t_jpatcher* as_patcher(t_object* p)
{
    return jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

// A null symbol and the symbol of the empty string count as the same thing here. The null test has
// to come first, because the second test reads through the pointer.
bool is_empty(t_symbol* s) { return !s || !s->name[0]; }

// The box list walked safely a box at a time (ListWalk), as a box record.
struct BoxWalk {
    // Must stay declared before box: members are initialised in order of declaration, and the
    // initialiser of box calls current(), which reads walk.
    ListWalk walk;
    // The box the walk stands on. The loops over BoxWalk use it as their condition, so a null here
    // is what ends them.
    t_jbox* box;

    explicit BoxWalk(t_jpatcher* p) : walk(p->boxlist), box(current()) {}
    void next()
    {
        walk.next();
        box = current();
    }
    // The walk keeps its own position, so begin() gives the present item rather than the head of
    // the list. That is why it is read again after each step.
    t_jbox* current() { return reinterpret_cast<t_jbox*>(*walk.begin()); }
};

// ---- deferred work that must not outlive the patcher or the box ----

// The low-priority calls name the patcher by its id and the box by its
// scripting name, so a patcher or box freed meanwhile is simply not found.
void deferred_varname_set(t_object*, t_symbol* patcherid, short ac, t_atom* av)
{
    t_object* p = jpatcher_frompatcherid(patcherid);
    t_jpatcher* x = as_patcher(p);
    if (!x || ac < 1)
        return;
    // The name is resolved when the call runs, not when it was queued. If it no longer leads to a
    // box, no pvar is connected and no notice follows.
    t_object* box = jpatcher_getnamedbox(p, atom_getsym(av));
    if (!box)
        return;
    for (t_atom_long i = 0, n = linklist_getsize(x->pvars); i < n; i++)
        object_method(linklist_getindex(x->pvars, (long)i), gensym("connectsym"), atom_getsym(av));
    jpatcher_boxnotify_varname_set(p, box);
}

// Unlike the set case, no box is looked up: after a free there is none left to find, and the name
// alone tells the pvars what to let go of.
void deferred_varname_unset(t_object*, t_symbol* patcherid, short ac, t_atom* av)
{
    t_jpatcher* x = as_patcher(jpatcher_frompatcherid(patcherid));
    if (!x || ac < 1)
        return;
    for (t_atom_long i = 0, n = linklist_getsize(x->pvars); i < n; i++)
        object_method(linklist_getindex(x->pvars, (long)i), gensym("disconnectsym"),
                      atom_getsym(av));
}

// Second half of jpatcher_boxnotify. The atoms arrive in the order packed there, message symbol
// first and box second, and pass on unchanged.
void deferred_boxnotify(t_object* p, t_symbol*, short ac, t_atom* av)
{
    jpatcher_doboxnotify(reinterpret_cast<t_jpatcher*>(p), nullptr, ac, av);
}

// Second half of jpatcher_patchernotify. The notification travels in the selector slot of the
// deferred call, which is why no atoms are needed, and reaches each view as the first argument of
// ps_patchernotify.
void deferred_patchernotify(t_object* p, t_symbol* msg, short, t_atom*)
{
    t_jpatcher* x = reinterpret_cast<t_jpatcher*>(p);
    if (!x->viewlist)
        return;
    for (t_atom_long i = 0, n = linklist_getsize(x->viewlist); i < n; i++)
        object_method(linklist_getindex(x->viewlist, (long)i), ps_patchernotify, msg, x);
}

// ---- the patcher's message methods ----

void patcher_noedit(t_jpatcher* x) { jpatcher_noedit(&x->ob); }

void patcher_allowedit(t_jpatcher* x, t_symbol* please) { jpatcher_allowedit(&x->ob, please); }

// Clears the text, so the caller gets an empty string instead of whatever its buffer held before.
void patcher_assist(t_jpatcher*, void*, long, long, char* text)
{
    if (text)
        text[0] = 0;
}

// Ties the patcher to the box that holds it. The new x->box is set first, so the boxes, views and
// attached objects told afterwards can already find the holder. The flags taken over from the
// holding patcher come after those calls, so during them x still has its own values.
void patcher_imbed(t_jpatcher* x, t_object* box)
{
    // A patcher that already has a box takes another only when allowmod is set. Otherwise it
    // reports the error and nothing is changed.
    if (x->box && !x->allowmod) {
        object_error(&x->ob, "patcher: already in a box");
        return;
    }
    x->box = box;
    for (BoxWalk w(x); w.box; w.next())
        if (zgetfn((t_object*)w.box, ps_imbed))
            object_method(w.box, ps_imbed, box);
    for (t_atom_long i = 0, n = linklist_getsize(x->viewlist); i < n; i++)
        object_method(linklist_getindex(x->viewlist, (long)i), ps_imbed, box);
    object_notify(x, ps_imbed, box);
    // Flags only go from zero to the holder's value, never back. With holder->noedit at 1, a
    // patcher at 0 becomes 1; with the holder at 0, a patcher at 1 keeps its 1. A null box gives a
    // null holder, and nothing is inherited.
    if (t_jpatcher* holder = as_patcher(box ? reinterpret_cast<t_jbox*>(box)->patcher : nullptr)) {
        if (!x->noedit)
            x->noedit = holder->noedit;
        if (!x->abstraction)
            x->abstraction = holder->abstraction;
        if (!x->allowmod)
            x->allowmod = holder->allowmod;
    }
    jpatcher_tab_embedded(&x->ob);
}

// Dirty means the top undo serial differs from the one the last "clean"
// recorded.
void patcher_dirty(t_jpatcher* x)
{
    if (x->controller)
        jpatchercontroller_markdirty(x->controller);
    // Runs even without a controller, since the notice also climbs to the enclosing patchers,
    // whose state shown in their views may depend on this one.
    jpatcher_updatedirty(&x->ob);
}

void patcher_clean(t_jpatcher* x)
{
    if (x->controller)
        jpatchercontroller_markclean(x->controller);
    jpatcher_updatedirty(&x->ob);
}

// Bound to "write" and "writeas", so both messages are understood and leave files and patcher
// state alone.
void patcher_nothing(t_jpatcher*) {}

long patcher_producesnothing(t_jpatcher*) { return 0; }

// The name is the text the atoms spell, each symbol as it is, as the title
// is: written as atom text, `p "my sub"` would be named with the quotes.
void patcher_setname_msg(t_jpatcher* x, t_symbol*, long ac, t_atom* av)
{
    const long raw_symbols = 0x2;
    // Longer names are cut to 511 characters plus the terminator. With no atoms, or when the text
    // cannot be made, the buffer stays empty and the patcher gets the empty name.
    char text[512];
    text[0] = 0;
    long size = 0;
    char* joined = nullptr;
    if (ac > 0 && av && !atom_gettext(ac, av, &size, &joined, raw_symbols) && joined) {
        strncpy_zero(text, joined, sizeof(text));
        // atom_gettext hands over a text of its own making here, as it is given no buffer. It is
        // released once copied.
        sysmem_freeptr(joined);
    }
    jpatcher_setname(&x->ob, gensym(text));
}

t_object* patcher_getnextloadbang(t_jpatcher* x) { return x->nextloadbang; }

void patcher_setnextloadbang(t_jpatcher* x, t_object* next) { x->nextloadbang = next; }

void patcher_closebang(t_jpatcher* x) { jpatcher_closebang(&x->ob); }

// Components are taken in the order red, green, blue, alpha, and those not given keep their start
// values of opaque black. One atom of 0.5 therefore gives 0.5, 0, 0, 1. Atoms after the fourth are
// ignored.
void patcher_brgba(t_jpatcher* x, t_symbol*, long ac, t_atom* av)
{
    t_jrgba c = {0, 0, 0, 1};
    double* v[4] = {&c.red, &c.green, &c.blue, &c.alpha};
    for (long i = 0; i < ac && i < 4; i++)
        *v[i] = atom_getfloat(av + i);
    jpatcher_setbgcolor(&x->ob, &c);
}

// The integer form of brgba: 255 128 0 becomes 1.0, about 0.502, 0.0. A missing component is 0,
// and alpha is fixed at 1, so a fourth atom has no effect. Four atoms are built in every case,
// then patcher_brgba sets the colour.
void patcher_brgb(t_jpatcher* x, t_symbol*, long ac, t_atom* av)
{
    t_atom scaled[4];
    for (long i = 0; i < 3; i++)
        atom_setfloat(scaled + i, i < ac ? atom_getlong(av + i) / 255.0 : 0.0);
    atom_setfloat(scaled + 3, 1.0);
    patcher_brgba(x, gensym("brgba"), 4, scaled);
}

t_kiv_err patcher_newobject_msg(t_jpatcher* x, t_symbol* s, long ac, t_atom* av, t_atom* rv)
{
    return jpatcher_newobject(&x->ob, s, ac, av, rv);
}

// The notice comes before the free because jpatcher_doboxnotify still reads the box: its varname
// leads to the entry in the name index, and its pointer finds the cords to remove.
void announce_and_free(t_jpatcher* x, t_object* box)
{
    jpatcher_boxnotify(&x->ob, box, ps_free);
    object_free(box);
}

// The cords of the boxes to remove, in one walk of the cord list: each
// box's teardown then looks through only the cords that stay, instead of
// every box walking every cord.
void free_lines_of_set(t_jpatcher* x, long ac, t_atom* av)
{
    if (!x->linelist || !linklist_getsize(x->linelist))
        return;
    // The boxes are marked on a temporary bit between push and pop, so testing whether a cord's
    // end is among them is one bit test instead of a search through av.
    jpatcher_box_pushtemp(&x->ob);
    jpatcher_box_cleartemp(&x->ob);
    jpatcher_box_marktemp(&x->ob, ac, av);
    uint64_t bit = jpatcher_tempbit(x);
    // Cords are collected first and freed after the walk. Freeing one inside the loop would take
    // away the item that linklist_next has to start from.
    std::vector<t_object*> doomed;
    for (void* item = linklist_getindex(x->linelist, 0); item;) {
        auto* l = static_cast<t_jpatchline*>(item);
        auto* b1 = reinterpret_cast<t_jbox*>(l->box1);
        auto* b2 = reinterpret_cast<t_jbox*>(l->box2);
        // One marked end is enough to doom a cord. A cord between two removed boxes is still added
        // only once, since the walk meets each cord once, so it is not freed twice.
        if ((b1 && jbox_counttemp(b1, bit)) || (b2 && jbox_counttemp(b2, bit)))
            doomed.push_back(&l->ob);
        // Starts as null so that the loop ends if linklist_next finds no further item and leaves
        // it unset.
        void* next = nullptr;
        linklist_next(x->linelist, item, &next);
        item = next;
    }
    // The marks are cleared before the pop, so none stay on the boxes for a later user of the same
    // bit.
    jpatcher_box_cleartemp(&x->ob);
    jpatcher_box_poptemp(&x->ob);
    for (t_object* l : doomed)
        object_free(l);
}

// Takes any number of boxes as atoms. It returns -1 only when there are no arguments; atoms that
// lead to no box are passed over and the result is still 0.
t_kiv_err patcher_remove(t_jpatcher* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    // Must come before the boxes go: the test for doomed cords reads the marks through box1 and
    // box2, which have to be live boxes.
    free_lines_of_set(x, ac, av);
    // Freed from the back of the stacking order, each box found again by id
    // when its turn comes: unlinking a box then walks only past the boxes
    // that stay, and a box freed by another's teardown is not met.
    jpatcher_box_pushtemp(&x->ob);
    jpatcher_box_cleartemp(&x->ob);
    jpatcher_box_marktemp(&x->ob, ac, av);
    uint64_t bit = jpatcher_tempbit(x);
    // Ids are kept rather than box pointers, because a symbol stays valid whatever is freed in the
    // loop below, while a pointer might not.
    std::vector<t_symbol*> ids;
    for (void* item = linklist_getindex(x->boxlist, 0); item;) {
        auto* b = static_cast<t_jbox*>(item);
        if (jbox_counttemp(b, bit) && b->id)
            ids.push_back(b->id);
        void* next = nullptr;
        linklist_next(x->boxlist, item, &next);
        item = next;
    }
    jpatcher_box_cleartemp(&x->ob);
    jpatcher_box_poptemp(&x->ob);
    for (t_symbol* id : ids) {
        t_atom a;
        // Say boxes A and B are to go and freeing A also frees B. When B's turn comes its id leads
        // to no box, and B is skipped rather than freed again.
        atom_setsym(&a, id);
        // A box names this patcher exactly while it is in its list.
        if (t_jbox* box = jpatcher_boxofpatcher(x, &a))
            announce_and_free(x, &box->b_ob);
    }
    return 0;
}

// The pointer is only compared with the entries of the box list before it is used, so a box of
// another patcher, or one already unlinked, is ignored.
void patcher_deleteobj(t_jpatcher* x, t_object* box)
{
    if (box && linklist_objptr2index(x->boxlist, box) >= 0)
        announce_and_free(x, box);
}

t_kiv_err patcher_grabfocus(t_jpatcher* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    // Taking the focus is left to the views, which hear of it through the box notification. A null
    // object is passed over, and the result is still 0.
    if (auto* box = static_cast<t_object*>(atom_getobj(av)))
        jpatcher_boxnotify(&x->ob, box, ps_grabfocus);
    return 0;
}

// Reads the named rectangle, adds the two amounts to its origin or to its size, and writes it
// back. For 10, 20, 60, 22 with amounts 5 and -5, a move gives 15, 15, 60, 22 and a resize 10, 20,
// 65, 17. No lower limit is put on the size here. The patcher is not used, so null will do for it.
void offset_rect(t_jpatcher* x, t_symbol* which, t_object* box, double d1, double d2, bool move)
{
    t_rect r;
    jbox_getrect(reinterpret_cast<t_jbox*>(box), which, &r);
    if (move) {
        r.x += d1;
        r.y += d2;
    } else {
        r.width += d1;
        r.height += d2;
    }
    jbox_setrect(reinterpret_cast<t_jbox*>(box), which, r.x, r.y, r.width, r.height);
    (void)x;
}

// Shared body of "moveboxes" and "sizeboxes". The atoms are the rectangle's name, the two amounts,
// then one or more boxes, hence the minimum of four.
t_kiv_err patcher_moveorsize(t_jpatcher* x, long ac, t_atom* av, bool move)
{
    if (ac < 4 || !av)
        return -1;
    t_symbol* which = atom_getsym(av);
    double d1 = atom_getfloat(av + 1);
    double d2 = atom_getfloat(av + 2);
    for (long i = 3; i < ac; i++) {
        t_object* box = jpatcher_boxfromatom(&x->ob, av + i);
        // An atom that leads to no box is skipped, and the boxes after it are still handled.
        if (!box)
            continue;
        offset_rect(x, which, box, d1, d2, move);
        // Bend points of cords follow only a move of the patching rectangle. Resizing, or moving
        // any other rectangle, leaves them where they are.
        if (!move || which != ps_patching_rect || !x->linelist)
            continue;
        for (t_atom_long k = 0, n = linklist_getsize(x->linelist); k < n; k++) {
            auto* l = static_cast<t_jpatchline*>(linklist_getindex(x->linelist, (long)k));
            // Only cords that start at this box are considered. When both ends are in the list,
            // the cord is thus shifted in the turn of its first box and not again in that of its
            // second.
            if (!l || l->box1 != box || !l->nummidpoints)
                continue;
            // The bend points move only if the box at the far end is in the same message, as the
            // whole cord then shifts as one. With one end staying put, they stay too.
            for (long j = 3; j < ac; j++)
                if (jpatcher_boxfromatom(&x->ob, av + j) == l->box2) {
                    for (long m = 0; m < l->nummidpoints; m++) {
                        // midpoints holds x and y in turn: for two bend points the loop changes
                        // entries 0 and 1, then 2 and 3.
                        l->midpoints[2 * m] += d1;
                        l->midpoints[2 * m + 1] += d2;
                    }
                    // Ends the search at the first match, so a far box named twice in the message
                    // does not shift the points twice.
                    break;
                }
        }
    }
    return 0;
}

t_kiv_err patcher_moveboxes(t_jpatcher* x, t_symbol*, long ac, t_atom* av)
{
    return patcher_moveorsize(x, ac, av, true);
}

t_kiv_err patcher_sizeboxes(t_jpatcher* x, t_symbol*, long ac, t_atom* av)
{
    return patcher_moveorsize(x, ac, av, false);
}

void patcher_vis(t_jpatcher* x) { jpatcher_vis_imp(&x->ob, 1); }

void deferred_front(t_object* p, t_symbol*, short, t_atom*) { jpatcher_vis_imp(p, 1); }

void deferred_frontnocheck(t_object* p, t_symbol*, short, t_atom*) { jpatcher_vis_imp(p, 0); }

// "front" shows the window later, at low priority, while "vis" calls jpatcher_vis_imp at once.
void patcher_front(t_jpatcher* x) { defer_low(&x->ob, deferred_front, nullptr, 0, nullptr); }

// Differs from "front" only in the 0 its deferred call passes, which skips the step that brings
// the views back onto the display.
void patcher_frontnocheck(t_jpatcher* x)
{
    defer_low(&x->ob, deferred_frontnocheck, nullptr, 0, nullptr);
}

t_object* patcher_makeview(t_jpatcher* x, t_object* owner)
{
    // No view class exists until the patcher view is built; callers cope with none.
    if (!class_findbyname(gensym("nobox"), ps_patcherview))
        return nullptr;
    t_atom a[2];
    atom_setobj(a, x);
    atom_setobj(a + 1, owner);
    // The owner atom is counted only when there is an owner, so the view class sees one argument
    // or two, and never a null owner.
    auto* view = static_cast<t_object*>(
        object_new_typed(gensym("nobox"), ps_patcherview, owner ? 2 : 1, a));
    return view;
}

// Closing a view may take it out of viewlist, so the message goes to a copy that cannot change
// during the walk.
void patcher_wclose(t_jpatcher* x)
{
    t_linklist* copy = linklist_new();
    // Makes the copy hold plain references; without it, freeing the copy would free the views as
    // well.
    linklist_flags(copy, OBJ_FLAG_REF);
    for (t_atom_long i = 0, n = linklist_getsize(x->viewlist); i < n; i++)
        linklist_append(copy, linklist_getindex(x->viewlist, (long)i));
    linklist_methodall(copy, gensym("wclose"));
    object_free(copy);
}

t_kiv_err patcher_appendtodictionary_msg(t_jpatcher* x, t_dictionary* d)
{
    return jpatcher_appendtodictionary(&x->ob, d);
}

// An empty name space falls back to "box", which jpatcher_getfiletype maps to the ordinary JSON
// type.
void patcher_setclassnamespace(t_jpatcher* x, t_symbol* s)
{
    x->classnamespace = is_empty(s) ? gensym("box") : s;
}

long patcher_getfreed(t_jpatcher* x) { return x->freed; }

long patcher_getlocked(t_jpatcher* x) { return x->locked; }

t_object* patcher_getassoc(t_jpatcher* x) { return x->assoc; }

void patcher_setassoc(t_jpatcher* x, t_object* assoc) { x->assoc = assoc; }

t_symbol* patcher_getname(t_jpatcher* x) { return x->name; }

void patcher_setname(t_jpatcher* x, t_symbol* s) { jpatcher_setname(&x->ob, s); }

void patcher_settitle(t_jpatcher* x, t_symbol* s) { jpatcher_settitle(&x->ob, s); }

long patcher_getcompiledflag(t_jpatcher* x) { return x->compiled; }

void patcher_setcompiledflag(t_jpatcher* x, long flag) { x->compiled = (char)flag; }

t_object* patcher_getdspchain(t_jpatcher* x) { return x->dspchain; }

// Stores the pointer alone. The "derefpatcher" and "refpatcher" calls to the old and new chain are
// made by jpatcher_setdspchain, not by this message.
void patcher_setdspchain(t_jpatcher* x, t_object* chain) { x->dspchain = chain; }

long patcher_getlinecount(t_jpatcher* x) { return x->oldlinecount; }

t_object* patcher_getparent(t_jpatcher* x) { return jpatcher_get_parentpatcher(&x->ob); }

// Answers with this patcher when flag is 0 and with null for any other value; the second argument
// has no influence.
t_object* patcher_subpatcher(t_jpatcher* x, long, long flag) { return flag ? nullptr : &x->ob; }

// The suffix is written whole or not at all. It has 7 characters, so a size of 8 takes it with its
// terminator, and a size of 7 leaves an empty string.
void patcher_extension(t_jpatcher*, char* buffer, long size)
{
    if (!buffer || size <= 0)
        return;
    if ((long)std::strlen(".kivpat") < size)
        std::strcpy(buffer, ".kivpat");
    else
        buffer[0] = 0;
}

void patcher_setclass(t_jpatcher* x) { jpatcher_setabstraction(&x->ob, 1); }

void patcher_clearclass(t_jpatcher* x) { jpatcher_setabstraction(&x->ob, 0); }

void patcher_dumpboxes(t_jpatcher* x) { linklist_methodall(x->boxlist, gensym("dump")); }

void patcher_snaptogrid_notify(t_jpatcher* x) { jpatcher_patchernotify(&x->ob, ps_snaptogrid); }

// With a view the box is put into editing at once. Without one the request is queued as a window
// command, and jpatcher_vis_imp sends it back here after making the view.
void patcher_selectbox(t_jpatcher* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return;
    // Replayed from the queue, the box comes as its moniker.
    auto* box = jpatcher_objectformoniker(&x->ob, static_cast<t_object*>(atom_getobj(av)));
    if (!box)
        return;
    if (t_object* view = static_cast<t_object*>(linklist_getindex(x->viewlist, 0))) {
        object_method(view, gensym("begineditbox"), box);
        object_method(view, gensym("seteditboxhighlightedregion"), (void*)0, (void*)-1);
        return;
    }
    // The queue holds a description of the box rather than its pointer, since the box may be gone
    // by the time the window is shown.
    t_dictionary* moniker = jpatcher_monikerforobject(&x->ob, box);
    if (!moniker)
        return;
    t_atom a;
    atom_setobj(&a, moniker);
    jpatcher_appendvismessage(&x->ob, gensym("selectbox"), 1, &a);
    // The queued command owns the moniker.
    void* last = nullptr;
    // jpatcher_appendvismessage adds at the end, so the last entry is the command just queued. The
    // flag makes freeing that command free the moniker dictionary too.
    linklist_last(reinterpret_cast<t_linklist*>(x->vismessages), &last);
    if (last)
        atomarray_flags(static_cast<t_atomarray*>(last), ATOMARRAY_FLAG_FREECHILDREN);
}

// The path arrives as a long because the message is called untyped from code; jpatcher_filename
// takes it as a short.
void patcher_filename_msg(t_jpatcher* x, const char* name, long path)
{
    jpatcher_filename(&x->ob, name, (short)path);
}

// True when the class's attribute of that name follows Object Defaults.
bool patcher_hasdefaultname(t_object* o, t_symbol* attr)
{
    return o && class_attr_attr_get(object_class(o), attr, gensym("defaultname"));
}

// An Object Defaults change: the patcher and its own boxes of that class
// that are still at the old default take the new one.
void patcher_defaultvaluechanged(t_jpatcher* x, void* sender, t_defaultvaluechange* change)
{
    if (!change || !change->classname || !change->attrname)
        return;
    // Decides whose default wins. A change sent by the patcher's own defaults object goes through;
    // one from any other sender is dropped when that object has a value under change->defaultname.
    t_object* own = nullptr;
    // A patcher with defaults of its own keeps the entries it defines.
    if (!object_obex_lookup(x, gensym("defaults"), &own) && own && own != sender &&
        object_attr_get(own, change->defaultname))
        return;
    if (change->classname == gensym("jpatcher") && patcher_hasdefaultname(&x->ob, change->attrname))
        defaults_setdefaultvalue(&x->ob, change);
    // The box itself (an object box's colours) or the object it holds.
    for (t_object* box = jpatcher_get_firstobject(&x->ob); box; box = jbox_get_nextobject(box)) {
        // Picks the box if its own class is the one changed, and the object inside it otherwise.
        // The class is tested again below because the inner object may be missing or of another
        // class.
        t_object* o = object_classname(box) == change->classname ? box : jbox_get_object(box);
        if (o && object_classname(o) == change->classname &&
            patcher_hasdefaultname(o, change->attrname))
            defaults_setdefaultvalue(o, change);
    }
}

// Receives default changes, the patcher's own attribute changes, the freeing of its project and
// drag notices from its views. Other messages are ignored, and the result is null in each case.
void* patcher_notify(t_jpatcher* x, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    if (msg == gensym("defaultvaluechanged")) {
        patcher_defaultvaluechanged(x, sender, static_cast<t_defaultvaluechange*>(data));
        return nullptr;
    }
    // For the patcher's own attributes, a redraw is asked for only when the attribute carries a
    // non-zero "paint" setting, so changes that do not show cost no drawing.
    if (sender == x && msg == gensym("attr_modified") && data) {
        t_symbol* name = object_attr_getsym(data, gensym("name"));
        long ac = 0;
        t_atom* av = nullptr;
        if (name && !object_attr_attr_getvalueof(&x->ob, name, gensym("paint"), &ac, &av) &&
            ac > 0 && atom_getlong(av))
            jpatcher_patchernotify(&x->ob, ps_redraw);
        sysmem_freeptr(av);
        return nullptr;
    }
    // The project is going away, so the pointer is cleared here; patcher_showproject would
    // otherwise send "vis" to a freed object.
    if (msg == ps_free && sender == x->project) {
        object_detach_byptr(x, x->project);
        x->project = nullptr;
        return nullptr;
    }
    // The sender must be in viewlist, so a drag in some other object's view does not change this
    // patcher's state.
    if (msg == gensym("startdrag") && linklist_objptr2index(x->viewlist, sender) >= 0)
        x->dragging = 1;
    else if (msg == gensym("enddrag") && linklist_objptr2index(x->viewlist, sender) >= 0)
        x->dragging = 0;
    return nullptr;
}

void patcher_patchernotify_msg(t_jpatcher* x, t_symbol* msg) { jpatcher_patchernotify(&x->ob, msg); }

void patcher_loadbang_msg(t_jpatcher* x) { jpatcher_loadbang(x); }

void patcher_dispose_deferred(t_object* p, t_symbol*, short, t_atom*)
{
    t_jpatcher* x = reinterpret_cast<t_jpatcher*>(p);
    // An embedded patcher is disposed of by freeing the box that holds it; freeing the patcher
    // alone would leave that box behind without its content.
    object_free(x->box ? x->box : p);
}

// Put off to low priority, so the patcher is not freed while the message that asked for it is
// still running inside it.
void patcher_dispose(t_jpatcher* x)
{
    defer_low(&x->ob, patcher_dispose_deferred, nullptr, 0, nullptr);
}

// ---- window control, views and files ----

t_object* first_view(t_jpatcher* x)
{
    return x->viewlist ? static_cast<t_object*>(linklist_getindex(x->viewlist, 0)) : nullptr;
}

// "fullscreen", "topmost" and "savewindow" are the view's to carry out.
void patcher_fullscreen(t_jpatcher* x, long flag)
{
    // Without a view the message has no effect; unlike "window" commands, it is not queued for
    // later.
    if (t_object* view = first_view(x))
        object_method(view, gensym("fullscreen"), (void*)(t_ptr_int)flag);
}

void patcher_topmost(t_jpatcher* x, long flag)
{
    if (t_object* view = first_view(x))
        object_method(view, gensym("topmost"), (void*)(t_ptr_int)flag);
}

void patcher_savewindow(t_jpatcher* x, void* b, t_symbol* receiver)
{
    if (t_object* view = first_view(x))
        object_method(view, gensym("savewindow"), b, receiver);
}

// The outlet a running `thispatcher` message publishes, through the
// symbol's object slot, which holds the global's address.
void* thispatcher_reply_outlet(const char* which)
{
    // There are two steps: the symbol's slot holds the address of a global, and the global holds
    // the outlet. An unbound symbol gives null at the first step, an unset global at the second.
    auto* slot = reinterpret_cast<void**>(gensym(which)->thing);
    return slot ? *slot : nullptr;
}

// Order of the cases matters. "linecount" and "setfont" are handled by the patcher whether or not
// it has a view. The rest goes to the first view if there is one. With no view, "getsize" is
// answered from the stored rectangle and any other command is queued until the window is shown.
void patcher_window(t_jpatcher* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || !av || atom_gettype(av) != A_SYM)
        return;
    t_symbol* word = atom_getsym(av);
    if (word == gensym("linecount")) {
        if (ac > 1 && atom_gettype(av + 1) == A_LONG)
            x->oldlinecount = (long)atom_getlong(av + 1);
        return;
    }
    if (word == gensym("setfont")) {
        jpatcher_window_setfont(x, ac, av);
        return;
    }
    if (t_object* view = first_view(x)) {
        // windowexec is raised only while the view handles "exec" on a visible window. The old
        // values are saved and put back, so a nested call does not clear what an outer one set.
        char saved[2] = {x->windowexec[0], x->windowexec[1]};
        if (word == gensym("exec") && object_attr_getlong(view, gensym("visible")))
            x->windowexec[0] = x->windowexec[1] = 1;
        object_method(view, gensym("window"), x, (void*)(t_ptr_int)ac, av);
        x->windowexec[0] = saved[0];
        x->windowexec[1] = saved[1];
        return;
    }
    if (word == gensym("getsize")) {
        void* out = thispatcher_reply_outlet("g_thispatcher_out");
        if (!out)
            return;
        t_atom a[5];
        atom_setsym(a, gensym("size"));
        // The reply gives edges, not a size: a stored rectangle at 100, 80 that is 640 wide and
        // 480 high is sent as size 100 80 740 560.
        atom_setlong(a + 1, (t_atom_long)x->defrect.x);
        atom_setlong(a + 2, (t_atom_long)x->defrect.y);
        atom_setlong(a + 3, (t_atom_long)(x->defrect.x + x->defrect.width));
        atom_setlong(a + 4, (t_atom_long)(x->defrect.y + x->defrect.height));
        outlet_anything(out, gensym("window"), 5, a);
        return;
    }
    // In an old-format patcher, "nogrow" anywhere in the command also hides the status bar and the
    // toolbar. The command itself is still queued below.
    if (x->oldformat)
        for (long i = 0; i < ac; i++)
            if (atom_gettype(av + i) == A_SYM && atom_getsym(av + i) == gensym("nogrow")) {
                x->statusbarvisible = 0;
                x->toolbarvisible = 0;
            }
    // jpatcher_vis_imp sends the command here again once a view exists, and it then takes the view
    // branch above.
    jpatcher_appendvismessage(&x->ob, gensym("window"), ac, av);
}

void patcher_path(t_jpatcher* x)
{
    void* out = thispatcher_reply_outlet("g_thispatcher_out2");
    // Without a published outlet or a file name there is nothing to send or nowhere to send it,
    // and the message ends silently.
    if (!out || is_empty(x->filename))
        return;
    char full[PATH_NAME_SIZE];
    if (path_topathname(x->path, "", full) != 0)
        return;
    size_t len = std::strlen(full);
    // Adds the closing slash only if it is missing and there is room for it and a new terminator.
    // With 5 characters of text, those go to positions 5 and 6.
    if (len + 1 < sizeof(full) && (len == 0 || full[len - 1] != '/')) {
        full[len] = '/';
        full[len + 1] = 0;
    }
    outlet_anything(out, gensym(full), 0, nullptr);
}

void patcher_editobject(t_jpatcher* x)
{
    // A box that has its own "editobject" method decides how its content is opened; in any other
    // case the patcher's window is shown.
    if (x->box && my_object_getmethod(x->box, gensym("editobject")))
        object_method(x->box, gensym("editobject"));
    else
        jpatcher_vis_imp(&x->ob, 1);
}

// The owner has to be in place before the window is shown. When there is no view, one is made here
// with the owner, because jpatcher_vis_imp would make one without.
void patcher_ownervis(t_jpatcher* x, t_object* owner)
{
    if (t_object* view = first_view(x)) {
        t_atom a;
        atom_setobj(&a, owner);
        object_attr_setvalueof(view, gensym("owner"), 1, &a);
    } else {
        patcher_makeview(x, owner);
    }
    jpatcher_vis_imp(&x->ob, 1);
}

void patcher_openparent(t_jpatcher* x)
{
    if (t_object* parent = jpatcher_get_parentpatcher(&x->ob))
        typedmess(parent, ps_vis, 0, nullptr);
}

void patcher_opentoppatcher(t_jpatcher* x)
{
    if (t_object* top = jpatcher_get_toppatcher(&x->ob))
        typedmess(top, ps_vis, 0, nullptr);
}

void patcher_embedproject(t_jpatcher* x, t_object* project)
{
    x->project = project;
    // Kept in step with the pointer: a null project clears both fields.
    x->embeddedproject = project ? 1 : 0;
}

void patcher_showproject(t_jpatcher* x)
{
    if (x->project)
        typedmess(x->project, ps_vis, 0, nullptr);
}

// ---- pvar list ----

void patcher_addpvar(t_jpatcher* x, t_object* pvar)
{
    // A pvar already in the list is not added again, so it is told of each name only once.
    if (x->pvars && pvar && linklist_objptr2index(x->pvars, pvar) < 0)
        linklist_append(x->pvars, pvar);
}

void patcher_deletepvar(t_jpatcher* x, t_object* pvar)
{
    if (x->pvars && pvar)
        linklist_chuckobject(x->pvars, pvar);
}

}  // namespace

// Sends two messages in turn, "window flags" with the given flag and then "window exec", which
// puts the flag into effect. The second message reuses the first atom, so the order of the lines
// matters.
void jpatcher_window_flag(t_object* p, t_symbol* flag)
{
    t_atom a[2];
    atom_setsym(a, gensym("flags"));
    atom_setsym(a + 1, flag);
    typedmess(p, gensym("window"), 2, a);
    atom_setsym(a, gensym("exec"));
    typedmess(p, gensym("window"), 1, a);
}

// ---- window control, abstractions, help and class updates ----

namespace {

// A patcher counts as having its own file only with both a non-zero path and a file name.
bool has_filepath(t_jpatcher* x) { return x->path && !is_empty(x->filename); }

// Goes down through the patchers embedded in this one. A patcher with its own file is neither
// changed nor entered, since its content belongs to that other file.
void allowmod_nested(t_jpatcher* x)
{
    for (BoxWalk w(x); w.box; w.next())
        if (t_jpatcher* sub = as_patcher(jbox_getobject(w.box)))
            if (!has_filepath(sub)) {
                sub->allowmod = 1;
                allowmod_nested(sub);
            }
}

// Unlocks the whole file that x belongs to, not just x. If x is embedded in M, which has a file,
// and x holds an abstraction A with a file of its own, then M and x get allowmod while A and what
// lies in it do not.
void patcher_allowmod(t_jpatcher* x)
{
    t_jpatcher* owner = x;
    while (owner && !has_filepath(owner))
        owner = as_patcher(jpatcher_get_parentpatcher(&owner->ob));
    // No enclosing patcher has a file, so nothing is changed, not even x itself.
    if (!owner)
        return;
    owner->allowmod = 1;
    allowmod_nested(owner);
    owner->toolbarid = owner->savetoolbarid;
    // An old-format owner would show the "allowmodwarning" clue as an
    // in-patcher error; neither in-patcher errors nor clues exist yet.
}

void patcher_frontcoll(t_jpatcher* x, t_object* collective, long flag)
{
    // Goes through jpatcher_setcoll so that the old collective's reference is given back and the
    // new one is taken; writing the field directly would upset that count.
    jpatcher_setcoll(&x->ob, collective);
    if (flag)
        jpatcher_window_flag(&x->ob, gensym("noclose"));
    typedmess(&x->ob, ps_vis, 0, nullptr);
    x->noedit = 1;
}

void deferred_select(t_object*, t_symbol* patcherid, short, t_atom*)
{
    t_object* p = jpatcher_frompatcherid(patcherid);
    if (!p)
        return;
    // Checked when the call runs: "select" goes out only if the active top view still belongs to
    // this patcher.
    t_object* view = window_activetopview();
    if (view && object_attr_getobj(view, gensym("patcher")) == p)
        object_method(view, gensym("select"));
}

// Queued with no object and the patcher's id in the selector slot, so a patcher freed before the
// call runs is simply not found.
void patcher_select(t_jpatcher* x) { defer_low(nullptr, deferred_select, x->patcherid, 0, nullptr); }

// Called from code with a double, so not through typed dispatch.
// Presentation rectangles scale with the patching ones.
void patcher_scale(t_jpatcher* x, double factor) { jpatcher_scale(&x->ob, factor); }

void patcher_scalefonts(t_jpatcher* x, double factor) { jpatcher_scalefonts(&x->ob, factor); }

long patcher_openoriginal(t_jpatcher* x)
{
    // The importer of old-format files sets importedfilename and leaves filename alone, so that
    // name is the fallback here.
    t_symbol* file = !is_empty(x->filename) ? x->filename : x->importedfilename;
    if (is_empty(file))
        return -1;
    if (auto* loaded = static_cast<t_object*>(fileload(file->name, (short)x->path)))
        typedmess(loaded, ps_vis, 0, nullptr);
    // Means there was a name to try, not that a file was opened: a failed load gives 0 as well.
    return 0;
}

// The result is a symbol rather than a text buffer: no size travels with the call.
void patcher_contextmenu(t_jpatcher* x, long* flag, t_symbol** result)
{
    if (!flag)
        return;
    // flag works both ways. Non-zero on entry means the item was chosen, and the file is opened.
    // Zero asks whether there is an item to offer; the answer is 1 in flag and the item's text in
    // result.
    if (*flag) {
        patcher_openoriginal(x);
        return;
    }
    // Offered only for an abstraction inside a box, and no longer once it has been made modifiable
    // in place.
    if (!x->box || !x->abstraction || x->allowmod)
        return;
    char name[PATH_NAME_SIZE];
    strncpy_zero(name, x->name ? x->name->name : "", sizeof(name));
    debracket(name);
    // The extra 32 bytes take the words and quotes around the name, so even a name of full length
    // is not cut.
    char text[PATH_NAME_SIZE + 32];
    snprintf_zero(text, sizeof(text), "Open Original \"%s\"", name);
    if (result)
        *result = gensym(text);
    *flag = 1;
}

// Cuts at the last dot only: "a.b.c" becomes "a.b". A dot in first place is kept, so a name such
// as ".x" does not become empty.
void strip_document_suffix(char* name)
{
    char* dot = std::strrchr(name, '.');
    if (dot && dot != name)
        *dot = 0;
}

bool help_found(const char* format, const char* name)
{
    // The name is built in a local buffer because locatefile_extended may write to the text it is
    // given.
    char file[PATH_NAME_SIZE];
    snprintf_zero(file, sizeof(file), format, name);
    short path = 0;
    t_fourcc type = 0;
    return locatefile_extended(file, &path, &type, nullptr, 0) == 0;
}

// The buffer holds a path name: at most PATH_NAME_SIZE bytes are written.
void patcher_helpname(t_jpatcher* x, char* buffer)
{
    if (!buffer)
        return;
    char name[PATH_NAME_SIZE];
    // The name comes first, then the title, then the word "patcher". Only the name can carry a
    // document suffix, so only it is stripped.
    if (!is_empty(x->name)) {
        strncpy_zero(name, x->name->name, sizeof(name));
        strip_document_suffix(name);
    } else if (!is_empty(x->title)) {
        strncpy_zero(name, x->title->name, sizeof(name));
    } else {
        strncpy_zero(name, "patcher", sizeof(name));
    }
    // For an embedded patcher, a name with no help file under either suffix gives way to the class
    // of its box, and a "newobj" box gives "patcher". A top-level patcher keeps its name without a
    // search.
    if (x->box && !help_found("%s.kivhelp", name) && !help_found("%s.help", name)) {
        t_symbol* cls = object_classname(x->box);
        strncpy_zero(name, cls == gensym("newobj") || !cls ? "patcher" : cls->name, sizeof(name));
    }
    strncpy_zero(buffer, name, PATH_NAME_SIZE);
}

t_object* patcher_gethub(t_jpatcher* x, long create)
{
    return parameter_get_hub_for_patcher(&x->ob, create);
}

void patcher_releaseresources(t_jpatcher* x)
{
    if (x->filewatcher) {
        object_free(x->filewatcher);
        // Cleared so that a second call finds nothing to free.
        x->filewatcher = nullptr;
    }
}

void mixer_owner_qfn(void* arg)
{
    auto* x = static_cast<t_jpatcher*>(arg);
    // Looked up again here, since the engine may have gone between the request and this run.
    auto* engine = static_cast<t_object*>(gensym("##mixerengineinstance##")->thing);
    if (!engine)
        return;
    // The owner belongs to the top patcher, so requests from any of its subpatchers lead to the
    // same one.
    t_object* top = jpatcher_get_toppatcher(&x->ob);
    if (!top)
        return;
    t_object* existing = nullptr;
    // One owner per top patcher: an entry already stored under this name ends the call.
    if (!object_obex_lookup(top, gensym("##mixerpatcherowner##"), &existing) && existing)
        return;
    t_atom a[2];
    atom_setobj(a, engine);
    atom_setobj(a + 1, top);
    object_new_typed(gensym("nobox"), gensym("mixerpatcherowner"), 2, a);
}

void patcher_makemixerpatcherowner(t_jpatcher* x)
{
    // The queue element is made at the first request and then reused. Several requests before it
    // runs lead to a single call of mixer_owner_qfn.
    if (!x->mixerqelem)
        x->mixerqelem = qelem_new(x, mixer_owner_qfn);
    qelem_set(x->mixerqelem);
}

void patcher_classupdate_msg(t_jpatcher* x, t_symbol* filename)
{
    jpatcher_classupdate(&x->ob, filename);
}

// The receiving patcher is not used, because the update goes through every patcher there is.
void patcher_pupdate(t_jpatcher*, t_symbol* argument) { jpatcher_dopupdate(argument); }

t_dictionary* patcher_getoverriddenprototype_msg(t_jpatcher* x, t_symbol* classname)
{
    return jpatcher_getoverriddenprototype(&x->ob, classname);
}

// Thin adapters for the messages whose work lives in the traversal and naming code.
t_object* patcher_iterate(t_jpatcher* x, t_jpatcher_iterate_fn fn, void* data, long flags,
                          t_object** result)
{
    return jpatcher_iterate(&x->ob, fn, data, flags, result);
}

long patcher_traverse(t_jpatcher* x, t_jpatcher_traverse_fn fn, void* data, long* result)
{
    return jpatcher_traverse(&x->ob, fn, data, result);
}

long patcher_traverseunique(t_jpatcher* x, t_jpatcher_traverse_fn fn, void* data,
                            t_hashtab* visited, long* result)
{
    return jpatcher_traverseunique(&x->ob, fn, data, visited, result);
}

void patcher_traverseclear(t_jpatcher* x) { jpatcher_traverseclear(&x->ob); }

void patcher_updatepathids(t_jpatcher* x) { jpatcher_updatepathids(&x->ob); }

void patcher_notifypreview(t_jpatcher* x, long value) { jpatcher_notifypreview(&x->ob, value); }

void patcher_setrock(t_jpatcher* x, void* unused, t_atom* argv)
{
    jpatcher_setrock(&x->ob, unused, argv);
}

void patcher_objectname(t_jpatcher* x, t_symbol*, long ac, t_atom* av)
{
    if (ac > 0 && av && atom_gettype(av) == A_SYM)
        jpatcher_objectname(&x->ob, atom_getsym(av));
}

t_object* patcher_getnamedbox(t_jpatcher* x, t_symbol* name)
{
    return jpatcher_getnamedbox(&x->ob, name);
}

t_kiv_err patcher_getboxnames(t_jpatcher* x, long* count, t_symbol*** names)
{
    return jpatcher_getboxnames(&x->ob, count, names);
}

void deferred_filechanged(t_object*, t_symbol* patcherid, short, t_atom*)
{
    if (t_object* p = jpatcher_frompatcherid(patcherid))
        object_method(p, gensym("filechanged"));
}

}  // namespace

// The patcher argument is ignored. Only the rectangle changes here; bend points of cords are
// shifted by "moveboxes", not by this call.
extern "C" KIV_API void jpatcher_movebox(t_object*, t_object* box, t_symbol* rectname, double dx,
                                         double dy)
{
    if (box && rectname)
        offset_rect(nullptr, rectname, box, dx, dy, true);
}

extern "C" KIV_API void jpatcher_sizebox(t_object*, t_object* box, t_symbol* rectname, double dw,
                                         double dh)
{
    if (box && rectname)
        offset_rect(nullptr, rectname, box, dw, dh, false);
}

extern "C" KIV_API void jpatcher_dopupdate(t_symbol* argument)
{
    // Every patcher there is: the id table holds them all. The ids are
    // re-resolved one by one, since an update may free patchers.
    if (!s_patcherid_to_patcher)
        return;
    t_symbol** ids = nullptr;
    long count = boxid_index_keys(s_patcherid_to_patcher, &ids);
    if (!ids)
        return;
    for (long i = 0; i < count; i++)
        if (t_object* p = jpatcher_frompatcherid(ids[i]))
            jpatcher_classupdate(p, argument);
    sysmem_freeptr(ids);
}

// Gives the prototype for a class as altered by the patcher's own defaults, or null when it has
// none. The result is the cached dictionary itself, so it stays with the cache and a change made
// to it shows in later calls.
extern "C" KIV_API t_dictionary* jpatcher_getoverriddenprototype(t_object* p, t_symbol* classname)
{
    t_object* defaults = nullptr;
    if (!as_patcher(p) || !classname || object_obex_lookup(p, gensym("defaults"), &defaults) ||
        !defaults)
        return nullptr;
    t_object* cache = nullptr;
    // A non-zero result means not found. The table is made at the first request and stored with
    // the patcher, where later calls find it.
    if (object_obex_lookup(p, gensym("overriddenprototypes"), &cache) || !cache) {
        t_hashtab* table = hashtab_new(0);
        if (!table)
            return nullptr;
        hashtab_readonly(table, 1);
        cache = reinterpret_cast<t_object*>(table);
        object_obex_store(p, gensym("overriddenprototypes"), cache);
    }
    auto* table = reinterpret_cast<t_hashtab*>(cache);
    t_object* cached = nullptr;
    if (!hashtab_lookup(table, classname, &cached) && cached)
        return reinterpret_cast<t_dictionary*>(cached);
    auto* made = static_cast<t_dictionary*>(
        object_method(defaults, gensym("createoverridenprototype"),
                      class_findbyname(gensym("box"), classname)));
    // A failure is not stored, so the next request for this class tries again.
    if (!made)
        return nullptr;
    // The patcher is referred to, not owned, by the dictionary.
    dictionary_appendobject_flags(made, gensym("#P"), p, OBJ_FLAG_REF);
    hashtab_store(table, classname, reinterpret_cast<t_object*>(made));
    return made;
}

extern "C" KIV_API t_object* jpatcher_newdefault(void)
{
    auto* p = static_cast<t_object*>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    if (!p)
        return nullptr;
    jpatcher_setname(p, wind_nextuntitledname());
    // The "locked" attribute is read-only: the views lock and unlock.
    as_patcher(p)->locked = 0;
    typedmess(p, ps_vis, 0, nullptr);
    // The drawer is the view's to open, so this has to follow the "vis" above, which makes the
    // view.
    if (preferences_getfloat("newpatchershowsdrawer") != 0)
        if (t_object* view = first_view(as_patcher(p)))
            object_method(view, gensym("patcherdrawer"));
    return p;
}

// Looks for the patcher's file again by name. The result is 1 only if it was found at a path other
// than oldpath; no file name, a failed search and an unchanged path all give 0.
extern "C" KIV_API long jpatcher_resolvepath(t_object* p, short oldpath)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || is_empty(x->filename))
        return 0;
    char name[PATH_NAME_SIZE];
    strncpy_zero(name, x->filename->name, sizeof(name));
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0))
        return 0;
    // The name may be changed by the call: keep the one located.
    char found[PATH_NAME_SIZE];
    strncpy_zero(found, x->filename->name, sizeof(found));
    // Called even when the path is unchanged, so the file watch and the path and title notices are
    // renewed in that case too.
    jpatcher_filename(p, found, path);
    if (path == oldpath)
        return 0;
    defer_low(nullptr, deferred_filechanged, x->patcherid, 0, nullptr);
    return 1;
}

// Writes the box as a file of the form boxes: [ { box: {...} } ], the nesting a patcher uses for
// its own boxes. The result is that of dictionary_write, or -1 when an argument is missing.
extern "C" KIV_API long jpatcher_writeprototype(t_object* p, t_object* box, t_object* image,
                                                const char* name, short path)
{
    if (!as_patcher(p) || !box || !name)
        return -1;
    // Preview images need PNG encoding, which the graphics layer does not offer yet.
    (void)image;
    t_dictionary* d = dictionary_new();
    if (!d)
        return -1;
    t_atomarray* boxes = atomarray_new(0, nullptr);
    // Makes the array own its entries. Freeing d at the end then frees the array, the entry and
    // the inner dictionary, so none of them is freed separately.
    atomarray_flags(boxes, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(d, gensym("boxes"), reinterpret_cast<t_object*>(boxes));
    t_dictionary* entry = dictionary_new();
    t_dictionary* inner = dictionary_new();
    object_method(box, gensym("appendtodictionary"), inner);
    dictionary_appenddictionary(entry, ps_box, reinterpret_cast<t_object*>(inner));
    t_atom a;
    atom_setobj(&a, entry);
    atomarray_appendatom(boxes, &a);
    char file[PATH_NAME_SIZE];
    snprintf_zero(file, sizeof(file), "%s.kivproto", name);
    long err = dictionary_write(d, file, path);
    object_free(d);
    return err;
}

extern "C" void jpatcher_addmethods(t_class* c)
{
    jpatcher_addzoommethods(c);
    jpatcher_adddragmethods(c);
    struct entry {
        const char* name;
        method fn;
        // Must match the parameters of fn: the number picks the argument types given to
        // class_addmethod below, and through the cast to method the compiler cannot check the two
        // against each other.
        int type;  // 0: none, 1: list, 2: list with result, 3: internal, 4: symbol, 5: long,
                   // 6: float
    };
    const entry methods[] = {
        {"noedit", (method)patcher_noedit, 0},
        {"allowedit", (method)patcher_allowedit, 4},
        {"assist", (method)patcher_assist, 3},
        {"imbed", (method)patcher_imbed, 3},
        {"moveboxes", (method)patcher_moveboxes, 1},
        {"sizeboxes", (method)patcher_sizeboxes, 1},
        {"snaptogrid_notify", (method)patcher_snaptogrid_notify, 3},
        {"dirty", (method)patcher_dirty, 0},
        {"clean", (method)patcher_clean, 0},
        {"write", (method)patcher_nothing, 0},
        {"writeas", (method)patcher_nothing, 0},
        {"dispose", (method)patcher_dispose, 0},
        {"patcher", (method)patcher_setname_msg, 1},
        {"p", (method)patcher_setname_msg, 1},
        {"wclose", (method)patcher_wclose, 0},
        {"getnextloadbang", (method)patcher_getnextloadbang, 3},
        {"setnextloadbang", (method)patcher_setnextloadbang, 3},
        {"loadbang", (method)patcher_loadbang_msg, 0},
        {"closebang", (method)patcher_closebang, 0},
        {"filename", (method)patcher_filename_msg, 3},
        {"brgb", (method)patcher_brgb, 1},
        {"brgba", (method)patcher_brgba, 1},
        {"newobject", (method)patcher_newobject_msg, 2},
        {"remove", (method)patcher_remove, 1},
        {"deleteobj", (method)patcher_deleteobj, 3},
        {"grabfocus", (method)patcher_grabfocus, 1},
        {"setclassnamespace", (method)patcher_setclassnamespace, 4},
        {"appendtodictionary", (method)patcher_appendtodictionary_msg, 3},
        {"vis", (method)patcher_vis, 0},
        {"front", (method)patcher_front, 0},
        {"frontnocheck", (method)patcher_frontnocheck, 0},
        {"getparent", (method)patcher_getparent, 3},
        {"getname", (method)patcher_getname, 3},
        {"setname", (method)patcher_setname, 3},
        {"settitle", (method)patcher_settitle, 3},
        {"getcompiledflag", (method)patcher_getcompiledflag, 3},
        {"setcompiledflag", (method)patcher_setcompiledflag, 3},
        {"getdspchain", (method)patcher_getdspchain, 3},
        {"setdspchain", (method)patcher_setdspchain, 3},
        {"getfreed", (method)patcher_getfreed, 3},
        {"getlocked", (method)patcher_getlocked, 3},
        {"getassoc", (method)patcher_getassoc, 3},
        {"setassoc", (method)patcher_setassoc, 3},
        {"subpatcher", (method)patcher_subpatcher, 3},
        {"extension", (method)patcher_extension, 3},
        {"notify", (method)patcher_notify, 3},
        {"patchernotify", (method)patcher_patchernotify_msg, 3},
        {"setclass", (method)patcher_setclass, 0},
        {"clearclass", (method)patcher_clearclass, 0},
        {"makeview", (method)patcher_makeview, 3},
        {"getlinecount", (method)patcher_getlinecount, 0},
        {"dumpboxes", (method)patcher_dumpboxes, 0},
        {"selectbox", (method)patcher_selectbox, 1},
        {"savetohandle", (method)jpatcher_savetohandle, 3},
        {"buildtohandle", (method)patcher_producesnothing, 3},
        {"path", (method)patcher_path, 0},
        {"fullscreen", (method)patcher_fullscreen, 5},
        {"topmost", (method)patcher_topmost, 5},
        {"savewindow", (method)patcher_savewindow, 3},
        {"mousedoubleclick", (method)patcher_vis, 0},
        {"dblclick", (method)patcher_vis, 0},
        {"editobject", (method)patcher_editobject, 0},
        {"ownervis", (method)patcher_ownervis, 3},
        {"window", (method)patcher_window, 1},
        {"view", (method)jpatcher_view, 1},
        {"addpvar", (method)patcher_addpvar, 3},
        {"deletepvar", (method)patcher_deletepvar, 3},
        {"openparent", (method)patcher_openparent, 0},
        {"opentoppatcher", (method)patcher_opentoppatcher, 0},
        {"embedproject", (method)patcher_embedproject, 3},
        {"showproject", (method)patcher_showproject, 0},
        {"allowmod", (method)patcher_allowmod, 3},
        {"frontcoll", (method)patcher_frontcoll, 3},
        {"select", (method)patcher_select, 0},
        {"scale", (method)patcher_scale, 3},
        {"scalefonts", (method)patcher_scalefonts, 6},
        {"objectname", (method)patcher_objectname, 1},
        {"iterate", (method)patcher_iterate, 3},
        {"traverse", (method)patcher_traverse, 3},
        {"traverseunique", (method)patcher_traverseunique, 3},
        {"traverseclear", (method)patcher_traverseclear, 3},
        {"getboxnames", (method)patcher_getboxnames, 3},
        {"getnamedbox", (method)patcher_getnamedbox, 3},
        {"pupdate", (method)patcher_pupdate, 3},
        {"contextmenu", (method)patcher_contextmenu, 3},
        {"setrock", (method)patcher_setrock, 3},
        {"openoriginal", (method)patcher_openoriginal, 3},
        {"listfiles", (method)jpatcher_listfiles, 0},
        {"helpname", (method)patcher_helpname, 3},
        {"classupdate", (method)patcher_classupdate_msg, 3},
        {"notifypreview", (method)patcher_notifypreview, 3},
        {"gethub", (method)patcher_gethub, 3},
        {"updatepathids", (method)patcher_updatepathids, 3},
        {"makemixerpatcherowner", (method)patcher_makemixerpatcherowner, 3},
        {"getoverriddenprototype", (method)patcher_getoverriddenprototype_msg, 3},
        {"releaseresources", (method)patcher_releaseresources, 3},
    };
    for (const auto& m : methods) {
        switch (m.type) {
        case 0: class_addmethod(c, m.fn, m.name, 0); break;
        case 1: class_addmethod(c, m.fn, m.name, A_GIMME, 0); break;
        case 2: class_addmethod(c, m.fn, m.name, A_GIMMEBACK, 0); break;
        case 4: class_addmethod(c, m.fn, m.name, A_DEFSYM, 0); break;
        case 5: class_addmethod(c, m.fn, m.name, A_LONG, 0); break;
        case 6: class_addmethod(c, m.fn, m.name, A_FLOAT, 0); break;
        // Type 3 ends here, along with any number that has no case. Such methods are called from
        // code with raw arguments and cannot be sent as typed messages from a patch.
        default: class_addmethod(c, m.fn, m.name, A_CANT, 0); break;
        }
    }
}

// ---- notifications ----

extern "C" KIV_API void jpatcher_boxnotify(t_object* p, t_object* box, t_symbol* msg)
{
    if (!as_patcher(p) || !box || !msg)
        return;
    // jpatcher_doboxnotify reads these by position, so the message must stay first and the box
    // second.
    t_atom a[2];
    atom_setsym(a, msg);
    atom_setobj(a + 1, box);
    defer(p, deferred_boxnotify, nullptr, 2, a);
}

// Carries out a box notification in a fixed order: the lists and name index first, then the views,
// then the cords. The box must still be alive, as its varname and marks are read and written here.
extern "C" void jpatcher_doboxnotify(t_jpatcher* x, t_symbol*, long argc, t_atom* argv)
{
    if (argc < 2 || !argv)
        return;
    t_symbol* msg = atom_getsym(argv);
    auto* box = static_cast<t_object*>(atom_getobj(argv + 1));
    auto* b = reinterpret_cast<t_jbox*>(box);
    if (!box)
        return;
    // The box is dropped from the list of new objects so that no pointer to it stays there after
    // the free.
    if (msg == ps_free && x->newobjects)
        linklist_chuckobject(x->newobjects, box);
    // Freeing a named box counts as unsetting its name too, so one path clears the index and tells
    // the pvars in both cases.
    if ((msg == ps_free || msg == ps_varname_unset) && !is_empty(b->varname)) {
        object_notify(x, ps_varname_unset, b->varname);
        jpatcher_namedbox_remove(x, b->varname, box);
        if (linklist_getsize(x->pvars)) {
            t_atom a;
            atom_setsym(&a, b->varname);
            // Carries the name and the patcher's id but not the box, which may be gone when the
            // call runs.
            defer_low(nullptr, deferred_varname_unset, x->patcherid, 1, &a);
        }
    }
    if (msg == ps_varname_set && !is_empty(b->varname)) {
        // Stored before the deferred call is queued, because deferred_varname_set finds the box
        // through this index.
        jpatcher_namedbox_store(x, b->varname, box);
        // While the top-level patcher is loading, the name goes into the index but the pvars are
        // not told from here.
        if (!jpatcher_is_tlp_loading(&x->ob)) {
            t_atom a;
            atom_setsym(&a, b->varname);
            defer_low(nullptr, deferred_varname_set, x->patcherid, 1, &a);
        }
    }
    for (t_atom_long i = 0, n = linklist_getsize(x->viewlist); i < n; i++)
        object_method(linklist_getindex(x->viewlist, (long)i), ps_boxnotify, msg, box);
    // Only these two touch the box's cords.
    if ((msg == ps_free || msg == ps_patching_rect) && x->linelist &&
        linklist_getsize(x->linelist)) {
        if (msg == ps_free) {
            jpatcher_freelinesofbox(x, box);
        } else if (msg == ps_patching_rect) {
            // While cord updates are suspended the box is only marked, and its cords are left as
            // they are. Otherwise they follow its new place at once.
            if (x->linesuspended)
                b->tempmarks |= (uint64_t)x->tempmark;
            else
                jpatcher_updateconnectedlines(&x->ob, box);
        }
    }
}

extern "C" KIV_API void jpatcher_patchernotify(t_object* p, t_symbol* msg)
{
    if (!as_patcher(p) || !msg)
        return;
    // Tabs hear of a new title directly, before the notice to the views is handed to defer.
    if (msg == ps_title)
        jpatcher_tab_titlechanged(p);
    defer(p, deferred_patchernotify, msg, 0, nullptr);
}

// Tells this patcher and those around it, up to and including the first enclosing one with a file.
// The starting patcher's own file does not stop the climb, so a changed abstraction also notifies
// the patcher that holds it.
extern "C" KIV_API void jpatcher_updatedirty(t_object* p)
{
    for (t_jpatcher* x = as_patcher(p); x; x = as_patcher(jpatcher_get_parentpatcher(&x->ob))) {
        jpatcher_patchernotify(&x->ob, ps_dirty);
        if (x != as_patcher(p) && x->path && !is_empty(x->filename))
            break;
    }
}

// ---- visibility ----

extern "C" KIV_API void jpatcher_appendvismessage(t_object* p, t_symbol* s, long argc,
                                                  t_atom* argv)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !s)
        return;
    // The list is made on demand, since jpatcher_vis_imp takes it away each time it plays the
    // commands.
    if (!x->vismessages)
        x->vismessages = reinterpret_cast<t_object*>(linklist_new());
    // One command: the selector, then its atoms.
    t_atomarray* command = atomarray_new(0, nullptr);
    t_atom a;
    atom_setsym(&a, s);
    atomarray_appendatom(command, &a);
    // Puts the arguments after the selector: "window flags nogrow" is kept as three atoms, and
    // jpatcher_vis_imp sends the first as the message and the other two as its arguments.
    atomarray_appendatoms(command, argc, argv);
    linklist_append(reinterpret_cast<t_linklist*>(x->vismessages), command);
}

extern "C" KIV_API t_object* jpatcher_vis_imp(t_object* p, long moveintodisplay)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return nullptr;
    // A view is needed before the queued commands are played: without one, "window" and
    // "selectbox" would only queue themselves again.
    if (!jpatcher_getnumwindowviews(p))
        patcher_makeview(x, nullptr);
    if (x->vismessages) {
        auto* queued = reinterpret_cast<t_linklist*>(x->vismessages);
        // Taken off the patcher before the replay, so a command that queues another starts a new
        // list instead of growing the one being walked and freed here.
        x->vismessages = nullptr;
        for (t_atom_long i = 0, n = linklist_getsize(queued); i < n; i++) {
            auto* command = static_cast<t_atomarray*>(linklist_getindex(queued, (long)i));
            long ac = 0;
            t_atom* av = nullptr;
            if (!atomarray_getatoms(command, &ac, &av) && ac > 0)
                typedmess(&x->ob, atom_getsym(av), (short)(ac - 1), av + 1);
        }
        object_free(queued);
    }
    if (moveintodisplay)
        linklist_methodall(x->viewlist, gensym("moveifoffdisplay"));
    jpatcher_patchernotify(p, ps_vis);
    // The first view, or null when no view could be made.
    return static_cast<t_object*>(linklist_getindex(x->viewlist, 0));
}

// ---- load bangs ----

extern "C" void jpatcher_loadbang(t_jpatcher* x)
{
    // Once per main tick; a serial of 0 means no tick is counted yet.
    long serial = serialno();
    if (serial && serial == x->loadbangserial)
        return;
    // Recorded before any box is called, so a loadbang set off by one of them in the same tick
    // returns at once instead of starting over.
    x->loadbangserial = serial;
    object_notify(x, KIV_SYM("loadbang_start"), nullptr);
    object_notify(x, KIV_SYM("loadbang_parameter"), nullptr);
    const char* passes[] = {"loadbang_pattr", "loadbang_internal", "loadbang_loadbang"};
    t_symbol* late[] = {KIV_SYM("loadbang"), KIV_SYM("loadmess"), KIV_SYM("patcherargs")};
    // Three passes over the boxes, each opened by its own notification: presets first, then
    // everything not singled out, then loadbang, loadmess and patcherargs. Each pass starts a new
    // walk, so a box added during one pass can still be reached in a later one.
    for (int pass = 0; pass < 3; pass++) {
        object_notify(x, gensym(passes[pass]), nullptr);
        for (BoxWalk w(x); w.box; w.next()) {
            t_jbox* b = w.box;
            t_object* obj = jbox_getobject(b);
            t_symbol* cls = obj ? object_classname(obj) : nullptr;
            bool preset = cls == KIV_SYM("preset");
            bool islate = cls == late[0] || cls == late[1] || cls == late[2];
            // Gives a box exactly one pass, so it is banged once at most: a preset gets 0, a
            // loadmess 2, and a box with no object inside gets 1.
            int wanted = preset ? 0 : islate ? 2 : 1;
            if (wanted != pass)
                continue;
            // The box's own method is preferred; the object inside is called only if the box has
            // none, so the two are never both banged.
            if (my_object_getmethod(b, KIV_SYM("loadbang")))
                object_method(b, KIV_SYM("loadbang"));
            else if (obj && my_object_getmethod(obj, KIV_SYM("loadbang")))
                object_method(obj, KIV_SYM("loadbang"));
        }
    }
    object_notify(x, KIV_SYM("loadbang_end"), nullptr);
}

// ---- files ----

extern "C" KIV_API t_symbol* jpatcher_getfiletype(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    t_symbol* ns = x ? x->classnamespace : nullptr;
    // Also the answer for an object that is not a patcher, so the caller gets a usable symbol in
    // any case.
    if (is_empty(ns) || ns == gensym("box"))
        return gensym("JSON");
    // The fifth character of the name space, then its first three, upper case.
    const char* n = ns->name;
    size_t len = std::strlen(n);
    char type[5] = {0, 0, 0, 0, 0};
    // "dsp.gen" gives g, d, s, p and so "GDSP". Places the name is too short for are filled with
    // spaces: "ab" gives a space, A, B and another space.
    type[0] = len > 4 ? n[4] : ' ';
    for (int i = 0; i < 3; i++)
        type[i + 1] = (size_t)i < len ? n[i] : ' ';
    for (char& ch : type)
        if (ch >= 'a' && ch <= 'z')
            ch = (char)(ch - 'a' + 'A');
    return gensym(type);
}

extern "C" KIV_API t_fourcc jpatcher_filetype(t_object* p)
{
    // The symbol is four characters long in every case, either "JSON" or a code padded with
    // spaces, so all four can be read without a length test.
    const char* t = jpatcher_getfiletype(p)->name;
    return KIV_FOURCC(t[0], t[1], t[2], t[3]);
}

extern "C" KIV_API void jpatcher_filename(t_object* p, const char* name, short path)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !name)
        return;
    // The cut is made on a copy because the full name is needed again below, for the file name
    // field and the file watch.
    char stripped[PATH_NAME_SIZE];
    strncpy_zero(stripped, name, sizeof(stripped));
    if (x->oldformat) {
        // Any document suffix goes.
        char* dot = std::strrchr(stripped, '.');
        if (dot && dot != stripped)
            *dot = 0;
    } else {
        t_fourcc type = jpatcher_filetype(p);
        fileformat_stripsuffix(stripped, &type, 1);
    }
    // Path and names are set before the watch and the two notices, so whoever is told reads the
    // new values.
    x->path = path;
    if (x->oldformat) {
        // An old-format patcher takes its name from the file but records it as imported. filename
        // is not set, so has_filepath does not count the patcher as having its own file on this
        // account.
        x->name = gensym(stripped);
        x->importedfilename = gensym(name);
    } else {
        x->name = gensym(stripped);
        x->filename = gensym(name);
    }
    jpatcher_watchfile(p, name, path);
    jpatcher_patchernotify(p, ps_filepath);
    jpatcher_patchernotify(p, ps_title);
}

// Saving writes no patcher text in this edition, and an existing file must
// never be emptied by an attempt: the save is refused before any file is
// touched, and the patcher keeps its name, path and dirty state.
extern "C" KIV_API t_kiv_err jpatcher_saveto(t_object* p, t_object* view, const char* name,
                                             short path, long flags)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !name)
        return -1;
    x->savingview = nullptr;
    // With bit 1 of flags set and no path of its own, an embedded patcher looks upward for one
    // that has a path or is not in a box. If that leads to another patcher, the view is not
    // recorded on x; in the other cases it is.
    if ((flags & 1) && !x->path) {
        bool climbed = false;
        t_jpatcher* top = x;
        while (top->box && !top->path) {
            t_jpatcher* up = as_patcher(jpatcher_get_parentpatcher(&top->ob));
            if (!up)
                break;
            top = up;
            climbed = true;
        }
        if (!climbed)
            x->savingview = view;
    } else {
        x->savingview = view;
    }
    if (x->saver) {
        t_atom rv;
        // Starts at 0, so a saver that leaves it alone counts as not having saved, and the refusal
        // below follows. Any other value means the saver did the work, and the call reports
        // success.
        atom_setlong(&rv, 0);
        object_method(x->saver, gensym("goandsave"), x, &rv);
        if (atom_getlong(&rv))
            return 0;
    }
    x->relativepath = 0;
    const t_kiv_err err = -1;
    object_error(&x->ob, "jpatcher_saveto: error %d writing %s", (int)err, name);
    x->savingview = nullptr;
    return err;
}
