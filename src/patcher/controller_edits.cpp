// controller_edits.cpp: the controller's edit messages and their C entry
// points, and the controller class. Each entry point packs its arguments as
// the message's atoms and calls the message's handler, so a direct call and
// a replayed undo record take the same path. Handlers refuse malformed
// atoms with -1; atoms that name no box or cord are skipped one by one.

#include "patcher/controller_internal.h"

#include <cstring>
#include <string>
#include <vector>

#include "kiv/dictionary.h"
#include "kiv/eventcontext.h"
#include "kiv/inlets.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatcher_stacking.h"
#include "kiv/jpatchline.h"
#include "kiv/memory.h"
#include "kiv/attr_attrs.h"
#include "kiv/object_attributes.h"
#include "kiv/preferences.h"
#include "kiv/post.h"
#include "kiv/string_object.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"
#include "patcher/patcher_sets_internal.h"

namespace {

// Carries out edits on a patcher's boxes, cords and attributes so that they can be undone. The
// usual order in a handler is to check the atoms, open a transaction, save the old state into it,
// make the change and close it; saving after the change would store the new state. Transactions
// nest, so a handler can call an entry point and still make one step. The controller record holds
// the shared state: patcher, view, undo history and two typing snapshots that last from
// beginentertext to entertext. The class setup at the end must run before a controller can be
// made.
t_class* s_class = nullptr;

typedef t_jpatchercontroller t_ctl;
typedef t_kiv_err (*t_handler)(t_ctl*, t_symbol*, long, t_atom*, t_atom*);

t_symbol* S(const char* s) { return gensym(s); }

t_object* self(t_ctl* x) { return &x->ob; }

t_object* top(t_ctl* x) { return jpatchercontroller_toptransaction(self(x)); }

// rv may be null, as it is when jpatchercontroller_removesegments calls line_edit directly, so it
// is tested before it is written.
t_kiv_err done(t_atom* rv, t_kiv_err err)
{
    if (rv)
        atom_setlong(rv, err);
    return err;
}

bool is_number(const t_atom* a)
{
    return atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT;
}

t_jpatcher* patcher_of(t_ctl* x) { return reinterpret_cast<t_jpatcher*>(x->patcher); }

// Boxes are looked up from their atoms at the moment of use and not kept as pointers, because a
// box can be freed and made anew between an edit and its undo.
t_object* resolve(t_ctl* x, t_atom* a) { return jpatcher_boxfromatom(x->patcher, a); }

// Takes object atoms only, while resolve leaves the kind of atom to the patcher. The class test
// after the lookup guards the casts to t_jpatchline that callers make.
t_object* resolve_line(t_ctl* x, t_atom* a)
{
    if (!a || atom_gettype(a) != A_OBJ)
        return nullptr;
    t_object* o = jpatcher_objectformoniker(x->patcher, static_cast<t_object*>(atom_getobj(a)));
    return o && object_classname(o) == ps_jpatchline ? o : nullptr;
}

// The moniker can stand for the thing in an undo record after the thing itself is gone. The object
// in the atom may be null, so callers look at it before they store or free it.
t_atom moniker_atom(t_ctl* x, t_object* thing)
{
    return obj_atom(jpatcher_monikerforobject(x->patcher, thing));
}

// The handler works directly on the caller's vector, which must therefore outlive the call. rv is
// dropped because the return value carries the same code.
t_kiv_err call(t_ctl* x, t_handler h, const char* selector, std::vector<t_atom>& atoms)
{
    t_atom rv;
    atom_setlong(&rv, 0);
    return h(x, S(selector), (long)atoms.size(), atoms.data(), &rv);
}

// A null array or a count of zero or less gives an empty vector. The handler then sees ac 0 and
// refuses the call before it reads an atom.
std::vector<t_atom> atoms_of(long count, t_atom* atoms)
{
    return atoms && count > 0 ? std::vector<t_atom>(atoms, atoms + count) : std::vector<t_atom>();
}

void notify_outlet_of(t_object* line)
{
    auto* l = reinterpret_cast<t_jpatchline*>(line);
    if (l && l->outlet)
        outlet_notify(static_cast<struct outlet*>(l->outlet));
}

}  // namespace

extern "C" {

// ---- attributes ----

t_kiv_err jpatchercontroller_setattr_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    // The atoms are the attribute, a value count n, the n values and then the boxes. With ac 6 and
    // n 2 the values are av[2] and av[3] and the boxes are av[4] and av[5], so count is 2. ac must
    // be greater than 2 + n, so a call that names no box is refused.
    if (ac <= 2 || !av || atom_gettype(av) != A_SYM || atom_gettype(av + 1) != A_LONG)
        return done(rv, -1);
    t_symbol* attr = atom_getsym(av);
    long n = (long)atom_getlong(av + 1);
    if (n < 0 || ac <= 2 + n)
        return done(rv, -1);
    t_atom* values = av + 2;
    t_atom* boxes = av + 2 + n;
    long count = ac - 2 - n;
    jpatchercontroller_begintransaction(self(x), "setattr");
    // The old values of the whole list are saved before the first box is set.
    jpatchercontroller_saveattr(self(x), top(x), count, boxes, attr);
    for (long i = 0; i < count; i++)
        if (t_object* box = resolve(x, boxes + i))
            object_attr_setvalueof(box, attr, n, values);
    return done(rv, jpatchercontroller_endtransaction(self(x)));
}

KIV_API t_kiv_err jpatchercontroller_setattr(t_object* c, long count, t_atom* boxes,
                                             t_symbol* attr, long valuecount, t_atom* values)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !attr || valuecount < 0)
        return -1;
    std::vector<t_atom> atoms{sym_atom(attr), long_atom(valuecount)};
    if (values && valuecount > 0)
        atoms.insert(atoms.end(), values, values + valuecount);
    if (boxes && count > 0)
        atoms.insert(atoms.end(), boxes, boxes + count);
    return call(x, jpatchercontroller_setattr_imp, "setattr", atoms);
}

// Goes through the attributes of each box and resets those that have a defaultname and are not
// skipped by the comparison. The default is sent through jpatchercontroller_setattr, whose inner
// transaction saves the old value, so nothing is saved here.
KIV_API t_kiv_err jpatchercontroller_setdefaults(t_object* c, long count, t_atom* boxes)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    static t_symbol* const defaultname = S("defaultname");
    t_kiv_err result = 0;
    // One step for the whole reset, however many attributes it sets.
    jpatchercontroller_begintransaction_command(c, S("setdefaults"));
    for (long i = 0; boxes && i < count; i++) {
        t_object* box = resolve(x, boxes + i);
        if (!box)
            continue;
        long n = 0;
        t_symbol** names = nullptr;
        object_attr_getnames(box, &n, &names);
        for (long k = 0; k < n; k++) {
            // An attribute without a defaultname is skipped, and so is one for which the
            // comparison answers nonzero. Neither adds an undo record.
            if (!object_attr_attr_get(box, names[k], defaultname) ||
                defaults_comparevalue(box, names[k]))
                continue;
            long ac = 0, frees = 0;
            t_atom* av = nullptr;
            result = defaults_attr_getvalueof(box, names[k], &ac, &av, &frees);
            if (!result && ac > 0 && av) {
                // The target is passed on as the caller's atom and not as the resolved pointer,
                // because setattr resolves its boxes itself.
                t_atom target = boxes[i];
                jpatchercontroller_setattr(c, 1, &target, names[k], ac, av);
            }
            // The value array is released only when frees says it is this loop's to release. The
            // names array is released once per box, after its last attribute.
            if (av && frees)
                sysmem_freeptr(av);
        }
        if (names)
            sysmem_freeptr(names);
    }
    jpatchercontroller_endtransaction(c);
    return result;
}

t_kiv_err jpatchercontroller_setpatcherattr_imp(t_ctl* x, t_symbol*, long ac, t_atom* av,
                                                t_atom* rv)
{
    // The atoms are the attribute, a count and the values. A count out of range is replaced by the
    // number of values present and not refused: with ac 5, a count of 9 or of -1 both become 3.
    if (ac < 2 || !av || atom_gettype(av) != A_SYM)
        return done(rv, -1);
    t_symbol* attr = atom_getsym(av);
    long n = (long)atom_getlong(av + 1);
    if (n < 0 || n > ac - 2)
        n = ac - 2;
    jpatchercontroller_begintransaction_localized(self(x), S("patcherattrchange"));
    jpatchercontroller_savepatcherattr(self(x), top(x), attr);
    object_attr_setvalueof(x->patcher, attr, n, av + 2);
    return done(rv, jpatchercontroller_endtransaction(self(x)));
}

KIV_API t_kiv_err jpatchercontroller_setpatcherattr(t_object* c, t_symbol* attr, long count,
                                                    t_atom* values)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !attr)
        return -1;
    std::vector<t_atom> atoms{sym_atom(attr), long_atom(count)};
    if (values && count > 0)
        atoms.insert(atoms.end(), values, values + count);
    return call(x, jpatchercontroller_setpatcherattr_imp, "setpatcherattr", atoms);
}

// Sets any attribute of any named object: only the C entry point and the
// replay of its own records may, never a message from outside.
t_kiv_err jpatchercontroller_setglobalattr_imp(t_ctl* x, t_symbol*, long ac, t_atom* av,
                                               t_atom* rv)
{
    if (!x->globalentry && !jpatchercontroller_replaying(x))
        return done(rv, -1);
    // The atoms are the object's name, the attribute, a count and the values.
    if (ac <= 2 || !av || atom_gettype(av) != A_SYM || atom_gettype(av + 1) != A_SYM)
        return done(rv, -1);
    t_symbol* name = atom_getsym(av);
    t_symbol* attr = atom_getsym(av + 1);
    long n = (long)atom_getlong(av + 2);
    // The name must be bound to an object, since name->thing is what gets the value. A count
    // larger than what follows is refused here: with ac 4 there is one value, so n 2 gives -1,
    // where setpatcherattr would cut it to fit.
    if (name == S("") || !name->thing || n < 0 || n > ac - 3)
        return done(rv, -1);
    jpatchercontroller_begintransaction(self(x), "setglobalattr");
    jpatchercontroller_saveglobalattr(self(x), top(x), name, attr);
    object_attr_setvalueof(name->thing, attr, n, av + 3);
    return done(rv, jpatchercontroller_endtransaction(self(x)));
}

KIV_API t_kiv_err jpatchercontroller_setglobalattr(t_object* c, t_symbol* name, t_symbol* attr,
                                                   long count, t_atom* values)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !name || !attr || count < 0)
        return -1;
    std::vector<t_atom> atoms{sym_atom(name), sym_atom(attr), long_atom(count)};
    if (values && count > 0)
        atoms.insert(atoms.end(), values, values + count);
    // The flag is how the handler tells this call from a message. The earlier value is put back,
    // not 0, so that an outer setglobalattr keeps its permission when its edit leads to another
    // one.
    char was = x->globalentry;
    x->globalentry = 1;
    t_kiv_err err = call(x, jpatchercontroller_setglobalattr_imp, "setglobalattr", atoms);
    x->globalentry = was;
    return err;
}

// ---- removing and making boxes ----

t_kiv_err jpatchercontroller_removeobjects_imp(t_ctl* x, t_symbol*, long ac, t_atom* av,
                                               t_atom* rv)
{
    if (ac < 1 || !av)
        return done(rv, -1);
    // One atom gives the singular name and two or more the plural, both for the transaction and
    // for the check below.
    const char* key = ac < 2 ? "removeobject" : "removeobjects";
    // This is asked before the transaction is opened, so a refusal has nothing to close.
    if (jpatchercontroller_checkdebugstack(self(x), ac, av, key))
        return done(rv, -1);
    jpatchercontroller_begintransaction_localized(self(x), S(key));
    // The boxes are saved while they still exist. If that fails they are not removed, because
    // nothing could bring them back; the transaction is closed either way.
    t_kiv_err err = jpatchercontroller_saveboxes(self(x), top(x), ac, av);
    if (!err)
        err = (t_kiv_err)(t_ptr_int)object_method_typed(x->patcher, S("remove"), ac, av, nullptr);
    jpatchercontroller_endtransaction(self(x));
    return done(rv, err);
}

KIV_API t_kiv_err jpatchercontroller_removeobjects(t_object* c, long count, t_atom* boxes)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    std::vector<t_atom> atoms = atoms_of(count, boxes);
    return call(x, jpatchercontroller_removeobjects_imp, "removeobjects", atoms);
}

t_kiv_err jpatchercontroller_newobjects_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (ac < 1 || !av || atom_gettype(av) != A_LONG)
        return done(rv, -1);
    long flags = (long)atom_getlong(av);
    // av[0] holds the flags, so ac 2 means one dictionary and gets the singular name, and ac 3 or
    // more gets the plural.
    jpatchercontroller_begintransaction_localized(self(x),
                                                  S(ac < 3 ? "insertobject" : "insertobjects"));
    // The log has to be open before the first box is made and stay open until processnewobjects
    // has run, since that call is given no list of the new boxes.
    jpatcher_beginlognewobjects(x->patcher);
    for (long i = 1; i < ac; i++) {
        // Atoms that hold no object are passed over, so one bad entry does not stop the others.
        if (atom_gettype(av + i) != A_OBJ)
            continue;
        t_atom made;
        atom_setobj(&made, nullptr);
        jpatcher_newobject(x->patcher, S("newobject"), 1, av + i, &made);
    }
    t_kiv_err err = jpatchercontroller_processnewobjects(self(x), top(x), x->view, flags);
    // With keepnewobjects set the log stays open after this handler, and whoever set the flag has
    // to end it.
    if (!x->keepnewobjects)
        jpatcher_endlognewobjects(x->patcher);
    jpatchercontroller_endtransaction(self(x));
    return done(rv, err);
}

KIV_API t_kiv_err jpatchercontroller_newobjects(t_object* c, long flags, long count,
                                                t_atom* dictionaries)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    std::vector<t_atom> atoms{long_atom(flags)};
    if (dictionaries && count > 0)
        atoms.insert(atoms.end(), dictionaries, dictionaries + count);
    return call(x, jpatchercontroller_newobjects_imp, "newobjects", atoms);
}

// ---- cords ----

t_kiv_err jpatchercontroller_newlines_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (ac < 1 || !av)
        return done(rv, -1);
    jpatchercontroller_begintransaction_localized(self(x),
                                                  S(ac < 2 ? "insertline" : "insertlines"));
    // Gathers a moniker for each cord that was made, so that the selection and the undo step can
    // name them. A dictionary that yields no cord adds nothing, and when none yields one, neither
    // a selection nor an undo command is made.
    std::vector<t_atom> monikers;
    t_kiv_err err = 0;
    for (long i = 0; i < ac; i++) {
        t_atom made;
        atom_setobj(&made, nullptr);
        err = jpatcher_newpatchline(patcher_of(x), S("newpatchline"), 1, av + i, &made);
        auto* line = static_cast<t_object*>(atom_getobj(&made));
        if (!line)
            continue;
        t_atom m = moniker_atom(x, line);
        if (atom_getobj(&m))
            monikers.push_back(m);
        notify_outlet_of(line);
    }
    if (!monikers.empty()) {
        // A controller can be without a view, in which case there is no selection to set.
        if (x->view)
            object_attr_setvalueof(x->view, S("selectedlines"), (long)monikers.size(),
                                   monikers.data());
        // The reverse of making cords is removing them by moniker.
        // jpatchercontroller_removelines_imp saves the cords before it frees them, so that replay
        // can be reversed in its turn.
        jpatchercontroller_pushcommand(top(x), nullptr, S("removelines"), (long)monikers.size(),
                                       monikers.data());
    }
    jpatchercontroller_endtransaction(self(x));
    return done(rv, err);
}

KIV_API t_kiv_err jpatchercontroller_newlines(t_object* c, long count, t_atom* dictionaries)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    std::vector<t_atom> atoms = atoms_of(count, dictionaries);
    return call(x, jpatchercontroller_newlines_imp, "newlines", atoms);
}

t_kiv_err jpatchercontroller_removelines_imp(t_ctl* x, t_symbol*, long ac, t_atom* av,
                                             t_atom* rv)
{
    if (ac < 1 || !av)
        return done(rv, -1);
    jpatchercontroller_begintransaction_localized(self(x),
                                                  S(ac < 2 ? "removeline" : "removelines"));
    // The cords are saved as a list before the loop frees the first one.
    jpatchercontroller_savelines(self(x), top(x), ac, av);
    for (long i = 0; i < ac; i++) {
        t_object* line = resolve_line(x, av + i);
        if (!line)
            continue;
        // The outlet is read out of the cord before the free, because the cord's memory is gone
        // afterwards. It is notified after the free, when the cord no longer exists.
        auto* outlet = static_cast<struct outlet*>(reinterpret_cast<t_jpatchline*>(line)->outlet);
        object_free(line);
        if (outlet)
            outlet_notify(outlet);
    }
    return done(rv, jpatchercontroller_endtransaction(self(x)));
}

KIV_API t_kiv_err jpatchercontroller_removelines(t_object* c, long count, t_atom* lines)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    std::vector<t_atom> atoms = atoms_of(count, lines);
    return call(x, jpatchercontroller_removelines_imp, "removelines", atoms);
}

t_kiv_err jpatchercontroller_completeconnection_imp(t_ctl* x, t_symbol*, long ac, t_atom* av,
                                                    t_atom* rv)
{
    // Takes exactly a cord, a box and an inlet number.
    if (ac != 3 || atom_gettype(av) != A_OBJ || atom_gettype(av + 1) != A_OBJ ||
        atom_gettype(av + 2) != A_LONG)
        return done(rv, -1);
    auto* line = static_cast<t_object*>(atom_getobj(av));
    auto* box = static_cast<t_object*>(atom_getobj(av + 1));
    long inlet = (long)atom_getlong(av + 2);
    // The cord is taken straight from the atom and not looked up through its moniker as in
    // resolve_line, so this class test is what guards the cast below.
    if (!line || object_classname(line) != ps_jpatchline)
        return done(rv, -1);
    jpatchercontroller_begintransaction_localized(self(x), S("connect"));
    long answer =
        jpatchline_completeconnection(reinterpret_cast<t_jpatchline*>(line), box, inlet);
    // Zero is the answer that counts as connected. Any other is returned as it is, with no undo
    // command and no notice to the outlet.
    if (answer == 0) {
        // The moniker is made after the connection succeeded, and undoing a connection means
        // removing the cord it names.
        t_atom m = moniker_atom(x, line);
        if (atom_getobj(&m))
            jpatchercontroller_pushcommand(top(x), "Connect", S("removelines"), 1, &m);
        notify_outlet_of(line);
    }
    jpatchercontroller_endtransaction(self(x));
    return done(rv, answer);
}

KIV_API long jpatchercontroller_completeconnection(t_object* c, t_object* line, t_object* box,
                                                   long inlet)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    std::vector<t_atom> atoms{obj_atom(line), obj_atom(box), long_atom(inlet)};
    return call(x, jpatchercontroller_completeconnection_imp, "completeconnection", atoms);
}

// ---- stacking ----

// Contradictory pairs (two boxes asking for one successor, or a cycle)
// never settle: a consistent set settles within one pass a pair, so the
// passes stop after pairs + 1.
t_kiv_err jpatchercontroller_setzorder_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    // The atoms come in pairs, a box and the box that should come right after it in boxlist, so an
    // odd count is refused. With ac 6 there are 3 pairs and at most 4 passes.
    if (ac < 2 || !av || ac % 2)
        return done(rv, -1);
    long pairs = ac / 2;
    jpatchercontroller_begintransaction_localized(self(x), S("changezorder"));
    // The old order goes into a group of its own, built from the first box of each pair because
    // those are the boxes that get moved. The group is pushed if it holds something, which hands
    // it over, and is freed here if it is empty.
    if (t_jundo_commandgroup* nested = jundo_commandgroup_new("Set z-order")) {
        std::vector<t_atom> firsts;
        for (long i = 0; i < ac; i += 2)
            firsts.push_back(av[i]);
        jpatchercontroller_savezorders(self(x), &nested->ob, (long)firsts.size(), firsts.data());
        if (jundo_commandgroup_getsize(nested))
            jundo_commandgroup_push(reinterpret_cast<t_jundo_commandgroup*>(top(x)), &nested->ob);
        else
            object_free(nested);
    }
    t_jpatcher* p = patcher_of(x);
    // Settling one pair can upset another, so the pairs are gone through again until a pass
    // changes nothing. Take the list A C B with the pairs (A, B) and (B, C): pass 0 gives C A B
    // and then B C A, pass 1 gives A B C, and pass 2 finds nothing to do and stops.
    for (long pass = 0; pass <= pairs; pass++) {
        bool changed = false;
        for (long i = 0; i < ac; i += 2) {
            auto* box = reinterpret_cast<t_jbox*>(resolve(x, av + i));
            if (!box)
                continue;
            auto* required = reinterpret_cast<t_jbox*>(resolve(x, av + i + 1));
            // next starts as null, so a box with no follower matches a pair whose second atom
            // resolves to nothing.
            void* next = nullptr;
            linklist_next(p->boxlist, box, &next);
            if (next == required)
                continue;
            jbox_orderbefore(box, required);
            changed = true;
        }
        if (!changed)
            break;
    }
    return done(rv, jpatchercontroller_endtransaction(self(x)));
}

namespace {

// Shared body of the six stacking handlers. The z-orders are saved first, then move gets the whole
// list in one call. background is true for the two edits that move boxes into or out of the
// background, so the old values of that attribute are saved as well.
t_kiv_err stacking_edit(t_ctl* x, long ac, t_atom* av, t_atom* rv, const char* command,
                        t_kiv_err (*move)(t_object*, t_symbol*, long, t_atom*), bool background)
{
    if (ac < 1 || !av)
        return done(rv, -1);
    jpatchercontroller_begintransaction_command(self(x), S(command));
    jpatchercontroller_savezorders(self(x), top(x), ac, av);
    if (background)
        jpatchercontroller_saveattr(self(x), top(x), ac, av, S("background"));
    move(x->patcher, S(command), ac, av);
    return done(rv, jpatchercontroller_endtransaction(self(x)));
}

}  // namespace

t_kiv_err jpatchercontroller_bringtofront_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return stacking_edit(x, ac, av, rv, "bfront", jpatcher_bringtofront, false);
}

t_kiv_err jpatchercontroller_sendtoback_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return stacking_edit(x, ac, av, rv, "back", jpatcher_sendtoback, false);
}

t_kiv_err jpatchercontroller_bringforward_imp(t_ctl* x, t_symbol*, long ac, t_atom* av,
                                              t_atom* rv)
{
    return stacking_edit(x, ac, av, rv, "forward", jpatcher_bringforward, false);
}

t_kiv_err jpatchercontroller_sendbackward_imp(t_ctl* x, t_symbol*, long ac, t_atom* av,
                                              t_atom* rv)
{
    return stacking_edit(x, ac, av, rv, "backward", jpatcher_sendbackward, false);
}

t_kiv_err jpatchercontroller_includebg_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return stacking_edit(x, ac, av, rv, "includebg", jpatcher_includebg, true);
}

t_kiv_err jpatchercontroller_excludebg_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return stacking_edit(x, ac, av, rv, "excludebg", jpatcher_excludebg, true);
}

// The argument forms both function names and, through #name, the selector: sendtoback defines
// jpatchercontroller_sendtoback, which calls jpatchercontroller_sendtoback_imp as "sendtoback".
// These entry points return nothing, so an unknown controller or a refusal by the handler goes
// unreported.
#define STACKING_ENTRY(name)                                                           \
    KIV_API void jpatchercontroller_##name(t_object* c, long count, t_atom* boxes)     \
    {                                                                                  \
        if (t_ctl* x = jpatchercontroller_record(c)) {                                 \
            std::vector<t_atom> atoms = atoms_of(count, boxes);                        \
            call(x, jpatchercontroller_##name##_imp, #name, atoms);                    \
        }                                                                              \
    }
STACKING_ENTRY(bringtofront)
STACKING_ENTRY(sendtoback)
STACKING_ENTRY(bringforward)
STACKING_ENTRY(sendbackward)
STACKING_ENTRY(includebg)
STACKING_ENTRY(excludebg)
#undef STACKING_ENTRY

// ---- flags set through "setattr" ----

namespace {

// Writes one value to one attribute of the listed boxes by way of jpatchercontroller_setattr. The
// transaction opened here gives the step its name, such as hide, and the one setattr opens inside
// it saves the old values, so nothing is saved here.
t_kiv_err flag_edit(t_ctl* x, long ac, t_atom* av, t_atom* rv, const char* command,
                    const char* attr, long value)
{
    if (ac < 1 || !av)
        return done(rv, -1);
    jpatchercontroller_begintransaction_command(self(x), S(command));
    t_atom v = long_atom(value);
    jpatchercontroller_setattr(self(x), ac, av, S(attr), 1, &v);
    return done(rv, jpatchercontroller_endtransaction(self(x)));
}

}  // namespace

// The six handlers from here on form three pairs, and each pair writes 1 and 0 to one attribute.
// Hide and show share hidden, so showing a box is the same edit with the other value.
t_kiv_err jpatchercontroller_hideobjects_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return flag_edit(x, ac, av, rv, "hide", "hidden", 1);
}

t_kiv_err jpatchercontroller_showobjects_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return flag_edit(x, ac, av, rv, "show", "hidden", 0);
}

t_kiv_err jpatchercontroller_ignoreclick_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return flag_edit(x, ac, av, rv, "ignoreclick", "ignoreclick", 1);
}

t_kiv_err jpatchercontroller_respondtoclick_imp(t_ctl* x, t_symbol*, long ac, t_atom* av,
                                                t_atom* rv)
{
    return flag_edit(x, ac, av, rv, "respondtoclick", "ignoreclick", 0);
}

t_kiv_err jpatchercontroller_addtopresentation_imp(t_ctl* x, t_symbol*, long ac, t_atom* av,
                                                   t_atom* rv)
{
    return flag_edit(x, ac, av, rv, "addtopresentation", "presentation", 1);
}

t_kiv_err jpatchercontroller_removefrompresentation_imp(t_ctl* x, t_symbol*, long ac, t_atom* av,
                                                        t_atom* rv)
{
    return flag_edit(x, ac, av, rv, "removefrompresentation", "presentation", 0);
}

// The selector is given separately because it is not always the function's name: hideobjects is
// sent as hide and showobjects as show, which are the names the class registers.
#define FLAG_ENTRY(name, selector)                                                     \
    KIV_API t_kiv_err jpatchercontroller_##name(t_object* c, long count, t_atom* boxes) \
    {                                                                                  \
        t_ctl* x = jpatchercontroller_record(c);                                       \
        if (!x)                                                                        \
            return -1;                                                                 \
        std::vector<t_atom> atoms = atoms_of(count, boxes);                            \
        return call(x, jpatchercontroller_##name##_imp, selector, atoms);              \
    }
FLAG_ENTRY(hideobjects, "hide")
FLAG_ENTRY(showobjects, "show")
FLAG_ENTRY(ignoreclick, "ignoreclick")
FLAG_ENTRY(respondtoclick, "respondtoclick")
FLAG_ENTRY(addtopresentation, "addtopresentation")
FLAG_ENTRY(removefrompresentation, "removefrompresentation")
#undef FLAG_ENTRY

// ---- rectangles ----

t_kiv_err jpatchercontroller_setboxrect_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    // Seven atoms are needed: the rectangle attribute, the save flag, the box, then x, y, width
    // and height. The loop below checks that the last four, av[3] to av[6], are numbers, and
    // integers will do as well as floats.
    if (ac <= 6 || !av || atom_gettype(av) != A_SYM)
        return done(rv, -1);
    for (long i = 3; i < 7; i++)
        if (!is_number(av + i))
            return done(rv, -1);
    t_symbol* rectattr = atom_getsym(av);
    long save = (long)atom_getlong(av + 1);
    t_object* box = resolve(x, av + 2);
    if (!box)
        return done(rv, -1);
    t_rect r = {atom_getfloat(av + 3), atom_getfloat(av + 4), atom_getfloat(av + 5),
                atom_getfloat(av + 6)};
    // With save at 0 the rectangle is set with no transaction and no undo record, so a caller that
    // wants to undo it has to save it in some other way.
    if (save) {
        jpatchercontroller_begintransaction_localized(self(x), S("setboxrect"));
        // saveboxrect takes the attribute followed by boxes, so the flag in av[1] is left out.
        t_atom saved[2] = {sym_atom(rectattr), av[2]};
        jpatchercontroller_saveboxrect(self(x), top(x), 2, saved);
    }
    t_kiv_err err = jbox_set_rect_for_sym(box, rectattr, &r);
    if (save)
        jpatchercontroller_endtransaction(self(x));
    return done(rv, err);
}

KIV_API t_kiv_err jpatchercontroller_setboxrect(t_object* c, long save, t_object* box,
                                                t_symbol* rectattr, t_rect* r)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !box || !rectattr || !r)
        return -1;
    std::vector<t_atom> atoms{sym_atom(rectattr), long_atom(save), obj_atom(box),
                              float_atom(r->x), float_atom(r->y), float_atom(r->width),
                              float_atom(r->height)};
    return call(x, jpatchercontroller_setboxrect_imp, "setboxrect", atoms);
}

namespace {

t_kiv_err move_or_size(t_ctl* x, long ac, t_atom* av, t_atom* rv, bool move)
{
    // The atoms are the rectangle attribute, two distances and at least one box, which makes four
    // the minimum.
    if (ac < 4 || !av || atom_gettype(av) != A_SYM || !is_number(av + 1) || !is_number(av + 2))
        return done(rv, -1);
    // Both questions must be asked before the transaction below is opened, because after that the
    // top one would be the new one. The rectangles are saved when no transaction is open or the
    // open one is still empty. In a drag kept inside one outer transaction, the first step saves
    // the starting rectangles and later steps, finding something recorded, skip the save, so undo
    // goes back to where the drag began.
    bool enclosing = jpatchercontroller_toptransaction(self(x)) != nullptr;
    bool record = !enclosing || jpatchercontroller_toptransactioncount(self(x)) == 0;
    jpatchercontroller_begintransaction_localized(self(x), S(move ? "move" : "size"));
    if (record) {
        // The distances are dropped and the attribute and boxes kept: with ac 5, av[0], av[3] and
        // av[4] are saved.
        std::vector<t_atom> saved{av[0]};
        saved.insert(saved.end(), av + 3, av + ac);
        jpatchercontroller_saveboxrect(self(x), top(x), (long)saved.size(), saved.data());
    }
    object_method_typed(x->patcher, S(move ? "moveboxes" : "sizeboxes"), ac, av, nullptr);
    return done(rv, jpatchercontroller_endtransaction(self(x)));
}

}  // namespace

t_kiv_err jpatchercontroller_moveboxes_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return move_or_size(x, ac, av, rv, true);
}

t_kiv_err jpatchercontroller_sizeboxes_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return move_or_size(x, ac, av, rv, false);
}

KIV_API t_kiv_err jpatchercontroller_moveboxes(t_object* c, long count, t_atom* boxes,
                                               t_symbol* rectattr, double dx, double dy)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !rectattr)
        return -1;
    // The distances stand between the attribute and the boxes, the order move_or_size reads. With
    // no boxes ac is 3 and the handler answers -1.
    std::vector<t_atom> atoms{sym_atom(rectattr), float_atom(dx), float_atom(dy)};
    if (boxes && count > 0)
        atoms.insert(atoms.end(), boxes, boxes + count);
    return call(x, jpatchercontroller_moveboxes_imp, "moveboxes", atoms);
}

KIV_API t_kiv_err jpatchercontroller_sizeboxes(t_object* c, long count, t_atom* boxes,
                                               t_symbol* rectattr, double dw, double dh)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !rectattr)
        return -1;
    std::vector<t_atom> atoms{sym_atom(rectattr), float_atom(dw), float_atom(dh)};
    if (boxes && count > 0)
        atoms.insert(atoms.end(), boxes, boxes + count);
    return call(x, jpatchercontroller_sizeboxes_imp, "sizeboxes", atoms);
}

// With a view, the box is asked once and given that view. Without one, it is asked by rectangle
// attribute, for patching and then also for presentation if the box has that flag set. A box
// without a bfixwidth method is left alone.
KIV_API void jpatchercontroller_dofixwidth(t_object* box, t_object* view)
{
    if (!box || !object_getmethod(box, S("bfixwidth")))
        return;
    if (view) {
        t_atom a = obj_atom(view);
        object_method_typed(box, S("bfixwidth"), 1, &a, nullptr);
        return;
    }
    t_atom a = sym_atom(ps_patching_rect);
    object_method_typed(box, S("bfixwidth"), 1, &a, nullptr);
    if (reinterpret_cast<t_jbox*>(box)->presentation) {
        a = sym_atom(ps_presentation_rect);
        object_method_typed(box, S("bfixwidth"), 1, &a, nullptr);
    }
}

t_kiv_err jpatchercontroller_fixwidth_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    // av[0] is the view and the boxes start at av[1], so fewer than two atoms means no boxes. That
    // counts as nothing to do and gives 0, not -1.
    if (ac < 2 || !av)
        return done(rv, 0);
    // The view may be null, and jpatchercontroller_dofixwidth then goes by the rectangle
    // attributes.
    auto* view = static_cast<t_object*>(atom_getobj(av));
    jpatchercontroller_begintransaction_command(self(x), S("fixwidth"));
    jpatchercontroller_saveboxrect(self(x), top(x), ac, av);
    for (long i = 1; i < ac; i++)
        if (t_object* box = resolve(x, av + i))
            jpatchercontroller_dofixwidth(box, view);
    return done(rv, jpatchercontroller_endtransaction(self(x)));
}

KIV_API t_kiv_err jpatchercontroller_fixwidth(t_object* c, t_object* view, long count,
                                              t_atom* boxes)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    std::vector<t_atom> atoms{obj_atom(view)};
    if (boxes && count > 0)
        atoms.insert(atoms.end(), boxes, boxes + count);
    return call(x, jpatchercontroller_fixwidth_imp, "fixwidth", atoms);
}

// ---- cord shapes ----

namespace {

// Shared body of the edits that reshape cords. message names the method to call on each cord; a
// null message clears the bend points by setting midpoints to no values. In both cases midpoints
// is the attribute that is saved beforehand.
t_kiv_err line_edit(t_ctl* x, long ac, t_atom* av, t_atom* rv, const char* command,
                    const char* message)
{
    if (ac < 1 || !av)
        return done(rv, -1);
    jpatchercontroller_begintransaction_command(self(x), S(command));
    jpatchercontroller_saveattr(self(x), top(x), ac, av, S("midpoints"));
    for (long i = 0; i < ac; i++)
        if (t_object* line = resolve_line(x, av + i)) {
            if (message)
                object_method(line, S(message));
            else
                object_attr_setvalueof(line, S("midpoints"), 0, nullptr);
        }
    return done(rv, jpatchercontroller_endtransaction(self(x)));
}

}  // namespace

t_kiv_err jpatchercontroller_alignlines_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return line_edit(x, ac, av, rv, "lineup", "lineup");
}

t_kiv_err jpatchercontroller_route_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return line_edit(x, ac, av, rv, "route", "route");
}

KIV_API t_kiv_err jpatchercontroller_alignlines(t_object* c, long count, t_atom* lines)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    std::vector<t_atom> atoms = atoms_of(count, lines);
    return call(x, jpatchercontroller_alignlines_imp, "alignlines", atoms);
}

KIV_API t_kiv_err jpatchercontroller_route(t_object* c, long count, t_atom* lines)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    std::vector<t_atom> atoms = atoms_of(count, lines);
    return call(x, jpatchercontroller_route_imp, "route", atoms);
}

KIV_API t_kiv_err jpatchercontroller_removesegments(t_object* c, long count, t_atom* lines)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    // This edit has no handler of its own, so line_edit is called directly and its null rv is left
    // to done.
    return line_edit(x, count, lines, nullptr, "removesegments", nullptr);
}

KIV_API t_kiv_err jpatchercontroller_removesegment(t_object* c, t_object* line, long segment)
{
    t_ctl* x = jpatchercontroller_record(c);
    t_atom a = obj_atom(line);
    // The cord is looked up before the transaction is opened, so a reference that leads to no cord
    // leaves no empty step behind.
    if (!x || !resolve_line(x, &a))
        return -1;
    jpatchercontroller_begintransaction_localized(c, S("removesegment"));
    jpatchercontroller_saveattr(c, top(x), 1, &a, S("midpoints"));
    // The cord takes its bend point index as an atom, never as a word.
    t_atom index;
    atom_setlong(&index, segment);
    object_method_typed(resolve_line(x, &a), S("removesegment"), 1, &index, nullptr);
    return jpatchercontroller_endtransaction(c);
}

// Moves one segment without opening a transaction of its own. A caller that sends many small moves
// can pass save on the first and 0 on the rest, so that the shape from before the first move is
// the one kept.
KIV_API t_kiv_err jpatchercontroller_movesegment(t_object* c, t_object* line, long save,
                                                 long segment, double dx, double dy)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    t_atom a = obj_atom(line);
    t_kiv_err err = save ? jpatchercontroller_savelinemidpoints(c, 1, &a) : 0;
    t_object* l = resolve_line(x, &a);
    // When the cord is not found the result of the save is the answer; otherwise the cord's own
    // answer is returned.
    if (!l)
        return err;
    // The cord reads the segment and distances from atoms: as words they
    // would land in its count and vector.
    t_atom args[3], rv;
    atom_setlong(args, segment);
    atom_setfloat(args + 1, dx);
    atom_setfloat(args + 2, dy);
    atom_setlong(&rv, 0);
    object_method_typed(l, S("movesegment"), 3, args, &rv);
    return (t_kiv_err)atom_getlong(&rv);
}

KIV_API t_kiv_err jpatchercontroller_movelines(t_object* c, long save, long count, t_atom* lines,
                                               double dx, double dy)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    // err comes from the save alone, so with save at 0 the call returns 0 even if no cord was
    // found.
    t_kiv_err err = save ? jpatchercontroller_savelinemidpoints(c, count, lines) : 0;
    // The cord's method takes its distances as atoms; handed as pointers
    // they would be read as a count and an atom array.
    t_atom d[2];
    atom_setfloat(d, dx);
    atom_setfloat(d + 1, dy);
    for (long i = 0; i < count; i++)
        if (t_object* line = resolve_line(x, lines + i))
            object_method_typed(line, S("offsetmidpoints"), 2, d, nullptr);
    return err;
}

// ---- typing ----

namespace {

// Text entry can end in two ways, and which one is known only after the box has handled "enter":
// the box is replaced or it stays. savebox keeps the whole box for the first case, savetext its
// rectangles and text for the second. Both are taken in advance, and those left from an earlier
// entry are freed first.
void take_snapshots(t_ctl* x, t_atom* boxref)
{
    if (x->savebox)
        object_free(x->savebox);
    if (x->savetext)
        object_free(x->savetext);
    x->savebox = jundo_commandgroup_new("savebox");
    x->savetext = jundo_commandgroup_new("savetext");
    if (x->savebox)
        jpatchercontroller_saveboxes(self(x), &x->savebox->ob, 1, boxref);
    if (x->savetext) {
        jpatchercontroller_savebothboxrects(self(x), &x->savetext->ob, 1, boxref);
        jpatchercontroller_savetext(self(x), &x->savetext->ob, boxref);
    }
}

}  // namespace

// Has to be called before typing changes the box, so that the snapshots hold the old text. They
// stay in the controller until jpatchercontroller_entertext_imp pushes or frees them.
KIV_API t_kiv_err jpatchercontroller_beginentertext(t_object* c, t_atom* box)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !box)
        return -1;
    take_snapshots(x, box);
    return 0;
}

t_kiv_err jpatchercontroller_entertext_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (ac < 2 || !av)
        return done(rv, -1);
    t_object* box = resolve(x, av);
    if (!box)
        return done(rv, -1);
    long fixwidth = (long)atom_getlong(av + 1);
    const char* text = nullptr;
    // The text comes as a string object. If it is missing or of another class, text stays null,
    // "settext" is skipped and the box is entered with what it already holds.
    if (ac > 2 && atom_gettype(av + 2) == A_OBJ) {
        auto* o = static_cast<t_object*>(atom_getobj(av + 2));
        if (o && object_classname(o) == S("string"))
            text = string_getptr(reinterpret_cast<t_string*>(o));
    }
    t_atom boxref = av[0];
    // There is no snapshot when beginentertext was not called, as can happen with a message or a
    // replay. It is then taken here, which must come before "settext" changes the text.
    if (!x->savebox)
        take_snapshots(x, &boxref);
    jpatchercontroller_begintransaction_localized(self(x), S("typing"));
    // The log shows afterwards whether "enter" made a new object, so it has to be open before that
    // call.
    jpatcher_beginlognewobjects(x->patcher);
    if (text)
        object_method(box, S("settext"), text);
    // May free the box and make a new one from the text.
    object_method(box, S("enter"));
    auto* group = reinterpret_cast<t_jundo_commandgroup*>(top(x));
    // A logged object means that the box was replaced, so undo needs the snapshot of the whole
    // box.
    if (jpatcher_getnewobjectssize(x->patcher) > 0) {
        if (x->savebox) {
            jundo_commandgroup_push(group, &x->savebox->ob);
            // The group owns the snapshot now. Without this the cleanup at the end would free it a
            // second time.
            x->savebox = nullptr;
        }
        jpatchercontroller_processnewobjects(self(x), &group->ob, x->view, fixwidth ? 8 : 0);
    } else {
        // Nothing new was made, so the box is still the same one and its old rectangles and text
        // are enough for undo.
        if (x->savetext) {
            jundo_commandgroup_push(group, &x->savetext->ob);
            x->savetext = nullptr;
        }
        if (fixwidth)
            if (t_object* still = resolve(x, &boxref))
                jpatchercontroller_dofixwidth(still, x->view);
    }
    // The log is ended on both paths, and after processnewobjects has had its use of it.
    jpatcher_endlognewobjects(x->patcher);
    t_kiv_err err = jpatchercontroller_endtransaction(self(x));
    // Frees the snapshot that was not pushed and clears both fields, so that the next entry takes
    // fresh ones.
    if (x->savebox)
        object_free(x->savebox);
    if (x->savetext)
        object_free(x->savetext);
    x->savebox = nullptr;
    x->savetext = nullptr;
    return done(rv, err);
}

KIV_API t_kiv_err jpatchercontroller_entertext(t_object* c, t_atom* box, long fixwidth,
                                               const char* text)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !box || !resolve(x, box))
        return -1;
    // The box reference must outlive the box: "enter" may free it.
    t_object* b = resolve(x, box);
    // A symbol is used as it stands. For any other reference a moniker is made here, and it is
    // freed below once the handler is done with it.
    t_atom ref = atom_gettype(box) == A_SYM ? *box : moniker_atom(x, b);
    std::vector<t_atom> atoms{ref, long_atom(fixwidth)};
    t_string* s = text ? string_new(text) : nullptr;
    if (s)
        atoms.push_back(obj_atom(s));
    // The event context spans the handler call alone and is ended whatever err says, so begin and
    // end stay paired.
    eventcontext_begin(2, 0x301, nullptr, x->patcher);
    t_kiv_err err = call(x, jpatchercontroller_entertext_imp, "entertext", atoms);
    eventcontext_end();
    // The string and the moniker were made in this function and the atoms only refer to them, so
    // they are freed here and not before the call has returned.
    if (s)
        object_free(s);
    if (atom_gettype(&ref) == A_OBJ && atom_getobj(&ref))
        object_free(static_cast<t_object*>(atom_getobj(&ref)));
    return err;
}

// ---- the class ----

namespace {

// Frees the undo objects and the snapshots, which can still be there if typing began but was not
// finished. patcher and view are borrowed and left alone.
void controller_free(t_ctl* x)
{
    if (x->transactions)
        object_free(x->transactions);
    if (x->undo)
        object_free(x->undo);
    if (x->savebox)
        object_free(x->savebox);
    if (x->savetext)
        object_free(x->savetext);
}

void* controller_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = static_cast<t_ctl*>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // Without an object as its first argument the controller is still made, with a null patcher.
    x->patcher = ac > 0 && av && atom_gettype(av) == A_OBJ ? static_cast<t_object*>(atom_getobj(av))
                                                            : nullptr;
    x->undo = jundo_new(&x->ob);
    x->transactions = linklist_new();
    // A null snapshot field means that none is held. take_snapshots, entertext and controller_free
    // all go by that test before they free.
    x->savebox = nullptr;
    x->savetext = nullptr;
    x->view = nullptr;
    x->runningoffset[0] = x->runningoffset[1] = 0;
    x->disableoffset = 0;
    x->autoeditnextbox = 0;
    x->keepnewobjects = 0;
    x->protoname = nullptr;
    x->position[0] = x->position[1] = 0;
    x->cleanserial = 0;
    x->globalentry = 0;
    return x;
}

// Answers with one atom. The caller's own atom is used if it brought one; with a null array or a
// count below 1, one is allocated and handed back through av.
t_kiv_err get_topserial(t_ctl* x, t_object*, long* ac, t_atom** av)
{
    if (!ac || !av)
        return -1;
    if (!*av || *ac < 1) {
        *av = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom)));
        if (!*av)
            return -1;
    }
    *ac = 1;
    atom_setlong(*av, jundo_topserialnumber(x->undo, 0));
    return 0;
}

// For C functions whose arguments are not an atom list; begintransaction, for instance, takes a C
// string.
void private_method(t_class* c, method fn, const char* name)
{
    class_addmethod(c, fn, name, A_CANT, 0);
}

// A function registered here must have the handlers' form: controller, selector, ac, av and rv.
// The cast to method hides a mismatch from the compiler.
void edit_message(t_class* c, method fn, const char* name)
{
    class_addmethod(c, fn, name, A_GIMMEBACK, 0);
}

// An adapter: the message arrives with the controller record, while the C function takes the
// object inside it.
long disableoffset_msg(t_ctl* x, long flag) { return jpatchercontroller_disableoffset(&x->ob, flag); }

}  // namespace

void jpatchercontroller_initclass(void)
{
    // s_class is set as the last step below, so a repeated call after a completed setup returns at
    // once.
    if (s_class)
        return;
    // This goes first because controller_new makes its undo history with jundo_new.
    jundo_initclass();
    t_class* c = class_new("jpatchercontroller", (method)controller_new, (method)controller_free,
                           (long)sizeof(t_ctl), nullptr, A_GIMME, 0);
    if (!c)
        return;
    private_method(c, (method)jpatchercontroller_begintransaction, "begintransaction");
    private_method(c, (method)jpatchercontroller_endtransaction, "endtransaction");
    private_method(c, (method)jpatchercontroller_canceltransaction, "canceltransaction");
    private_method(c, (method)jpatchercontroller_canundo, "canundo");
    private_method(c, (method)jpatchercontroller_canredo, "canredo");
    private_method(c, (method)jpatchercontroller_topundoname, "topundoname");
    private_method(c, (method)jpatchercontroller_topredoname, "topredoname");
    private_method(c, (method)jpatchercontroller_topserialnumber, "topserialnumber");
    private_method(c, (method)jpatchercontroller_undo, "undo");
    private_method(c, (method)jpatchercontroller_redo, "redo");
    private_method(c, (method)jpatchercontroller_copyjundo, "copyjundo");
    class_addmethod(c, (method)disableoffset_msg, "disableoffset", A_LONG, 0);

    // Undo records store selectors, so these names are more than labels:
    // jpatchercontroller_newlines_imp pushes removelines and relies on finding it here. Renaming
    // one means changing the places that push or send it.
    edit_message(c, (method)jpatchercontroller_moveboxes_imp, "moveboxes");
    edit_message(c, (method)jpatchercontroller_sizeboxes_imp, "sizeboxes");
    edit_message(c, (method)jpatchercontroller_setboxrect_imp, "setboxrect");
    edit_message(c, (method)jpatchercontroller_newobjects_imp, "newobjects");
    edit_message(c, (method)jpatchercontroller_removeobjects_imp, "removeobjects");
    edit_message(c, (method)jpatchercontroller_newlines_imp, "newlines");
    edit_message(c, (method)jpatchercontroller_removelines_imp, "removelines");
    edit_message(c, (method)jpatchercontroller_completeconnection_imp, "completeconnection");
    edit_message(c, (method)jpatchercontroller_copy_imp, "copy");
    edit_message(c, (method)jpatchercontroller_cut_imp, "cut");
    edit_message(c, (method)jpatchercontroller_paste_imp, "paste");
    edit_message(c, (method)jpatchercontroller_pastereplace_imp, "pastereplace");
    edit_message(c, (method)jpatchercontroller_replace_imp, "replace");
    edit_message(c, (method)jpatchercontroller_duplicate_imp, "duplicate");
    edit_message(c, (method)jpatchercontroller_setzorder_imp, "setzorder");
    edit_message(c, (method)jpatchercontroller_bringtofront_imp, "bringtofront");
    edit_message(c, (method)jpatchercontroller_sendtoback_imp, "sendtoback");
    edit_message(c, (method)jpatchercontroller_bringforward_imp, "bringforward");
    edit_message(c, (method)jpatchercontroller_sendbackward_imp, "sendbackward");
    edit_message(c, (method)jpatchercontroller_includebg_imp, "includebg");
    edit_message(c, (method)jpatchercontroller_excludebg_imp, "excludebg");
    edit_message(c, (method)jpatchercontroller_alignlines_imp, "alignlines");
    edit_message(c, (method)jpatchercontroller_route_imp, "route");
    edit_message(c, (method)jpatchercontroller_fixwidth_imp, "fixwidth");
    edit_message(c, (method)jpatchercontroller_entertext_imp, "entertext");
    edit_message(c, (method)jpatchercontroller_hideobjects_imp, "hide");
    edit_message(c, (method)jpatchercontroller_showobjects_imp, "show");
    edit_message(c, (method)jpatchercontroller_ignoreclick_imp, "ignoreclick");
    edit_message(c, (method)jpatchercontroller_respondtoclick_imp, "respondtoclick");
    edit_message(c, (method)jpatchercontroller_addtopresentation_imp, "addtopresentation");
    edit_message(c, (method)jpatchercontroller_removefrompresentation_imp,
                 "removefrompresentation");
    edit_message(c, (method)jpatchercontroller_setattr_imp, "setattr");
    edit_message(c, (method)jpatchercontroller_setpatcherattr_imp, "setpatcherattr");
    edit_message(c, (method)jpatchercontroller_setglobalattr_imp, "setglobalattr");
    // These two calls add further handlers to the same class, and like the rest they come before
    // class_register.
    jpatchercontroller_adddependencymessages(c);
    jpatchercontroller_addarrangemessages(c);

    // The attribute cannot be set and has no field behind it: get_topserial asks the undo history
    // on each read, so the offset is 0.
    class_addattr(c, attr_offset_new("topserialnumber", S("long"), ATTR_FLAG_NOSET,
                                     (method)get_topserial, nullptr, 0));
    class_register(S("nobox"), c);
    // Assigned after the class is complete and registered, since controller_new allocates from it
    // and the guard at the top takes a set value to mean that the work is done.
    s_class = c;
}

}  // extern "C"
