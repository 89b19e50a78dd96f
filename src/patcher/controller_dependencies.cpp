// controller_dependencies.cpp: the editing controller's dependency edits.
// Each changes the patcher's dependency list first and records the reverse
// only when the change was made, so a refused edit leaves no undo step.

#include <vector>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/fileformats.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "patcher/controller_internal.h"
#include "patcher/patcher_internal.h"

extern "C" {
// Edits a patcher's list of dependencies, pairs of a symbol and a file type, so that the edits can
// be undone. An entry point finds the controller's record, turns its arguments into atoms with
// name_type and goes through call to a handler. The handler works on the patcher through the
// jpatcher_ functions declared here and, for a single entry, leaves the inverse message with
// record. Whole-list changes work the other way round: a dictionary snapshot goes into the open
// transaction before the list is touched. The handlers are bound to selectors at the end.
KIV_API long jpatcher_adddependency(t_object* p, t_symbol* name, t_fourcc type);
KIV_API long jpatcher_removedependencyat(t_object* p, long index);
KIV_API long jpatcher_getdependencyindex(t_object* p, t_symbol* name, t_fourcc type);
KIV_API long jpatcher_getdependencyat(t_object* p, long index, t_symbol** name, t_fourcc* type);
KIV_API long jpatcher_setdependencyat(t_object* p, long index, t_symbol* name, t_fourcc type);
KIV_API void jpatcher_cleardependencies(t_object* p);
KIV_API t_kiv_err jpatcher_savedependencies(t_object* p, t_dictionary* d);
KIV_API t_kiv_err jpatcher_restoredependencies(t_object* p, t_dictionary* d);
KIV_API t_kiv_err jpatchercontroller_adddependency(t_object* c, t_symbol* name, t_fourcc type);
KIV_API t_kiv_err jpatchercontroller_removedependencyat(t_object* c, long index);
KIV_API t_kiv_err jpatchercontroller_setdependencyat(t_object* c, long index, t_symbol* name,
                                                     t_fourcc type);
KIV_API t_kiv_err jpatchercontroller_cleardependencies(t_object* c);
KIV_API t_kiv_err jpatchercontroller_savedependencies(t_object* c, t_object* group);
}

namespace {

typedef t_jpatchercontroller t_ctl;

// Gives the code twice, as the return value and in rv for message callers. rv may be null, and
// then the code is just returned.
t_kiv_err done(t_atom* rv, t_kiv_err err)
{
    if (rv)
        atom_setlong(rv, err);
    return err;
}

// s starts as null, so a type for which the conversion writes nothing becomes the empty symbol and
// not a null pointer. type_of reads the empty symbol as 0, so type 0 survives the round trip even
// without a symbol of its own.
t_symbol* type_sym(t_fourcc type)
{
    t_symbol* s = nullptr;
    fileformat_filetypetosym(type, &s);
    return s ? s : gensym("");
}

// Takes the type as a number or as a symbol: atoms made by name_type carry symbols, while a sent
// message may carry the number. An empty symbol or another kind of atom gives 0.
t_fourcc type_of(const t_atom* a)
{
    if (atom_gettype(a) == A_LONG)
        return (t_fourcc)atom_getlong(a);
    t_fourcc type = 0;
    if (atom_gettype(a) == A_SYM && atom_getsym(a)->name[0])
        fileformat_symtofiletype(atom_getsym(a), &type);
    return type;
}

// One reversing command in its own transaction.
void record(t_ctl* x, const char* key, const char* name, const char* message,
            std::vector<t_atom> atoms)
{
    // The transaction has to be open first, because the next line asks for the top one and must
    // get the group this command belongs in.
    jpatchercontroller_begintransaction_localized(&x->ob, gensym(key));
    jpatchercontroller_pushcommand(jpatchercontroller_toptransaction(&x->ob), str_tr(name),
                                   gensym(message), (long)atoms.size(), atoms.data());
    jpatchercontroller_endtransaction(&x->ob);
}

std::vector<t_atom> name_type(t_symbol* name, t_fourcc type)
{
    std::vector<t_atom> a(2);
    atom_setsym(&a[0], name);
    atom_setsym(&a[1], type_sym(type));
    return a;
}

// The type atom is optional and counts as 0 when left out. A missing or empty name is refused with
// -1 before the patcher is asked, while the patcher's own refusal is passed back with its code.
t_kiv_err adddependency_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (ac < 1 || !av || atom_gettype(av) != A_SYM || !atom_getsym(av)->name[0])
        return done(rv, -1);
    t_symbol* name = atom_getsym(av);
    t_fourcc type = ac > 1 ? type_of(av + 1) : 0;
    long err = jpatcher_adddependency(x->patcher, name, type);
    if (err)
        return done(rv, err);
    record(x, "adddependency", "Add Dependency", "removedependency", name_type(name, type));
    return done(rv, 0);
}

t_kiv_err removedependency_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (ac < 2 || !av || atom_gettype(av) != A_SYM)
        return done(rv, -1);
    t_symbol* name = atom_getsym(av);
    t_fourcc type = type_of(av + 1);
    long index = jpatcher_getdependencyindex(x->patcher, name, type);
    // The stored pair is read before the removal, since the index no longer stands for it
    // afterwards. The undo step is built from this pair and not from the incoming atoms.
    t_symbol* stored = nullptr;
    t_fourcc storedtype = 0;
    // The tests run left to right and stop at the first failure, so nothing is removed when the
    // entry is not found or cannot be read.
    if (index < 0 || jpatcher_getdependencyat(x->patcher, index, &stored, &storedtype) ||
        jpatcher_removedependencyat(x->patcher, index))
        return done(rv, -1);
    record(x, "removedependency", "Add Dependency", "adddependency",
           name_type(stored, storedtype));
    return done(rv, 0);
}

// Takes four atoms: old name, old type, new name, new type. The entry is found by its old pair and
// written at that same index.
t_kiv_err setdependency_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (ac <= 3 || !av || atom_gettype(av) != A_SYM || atom_gettype(av + 2) != A_SYM)
        return done(rv, -1);
    t_symbol* oldname = atom_getsym(av);
    t_fourcc oldtype = type_of(av + 1);
    t_symbol* newname = atom_getsym(av + 2);
    t_fourcc newtype = type_of(av + 3);
    long index = jpatcher_getdependencyindex(x->patcher, oldname, oldtype);
    if (index < 0 || jpatcher_setdependencyat(x->patcher, index, newname, newtype))
        return done(rv, -1);
    // The reverse swaps the halves. Changing (a, T1) to (b, T2) records b, T2, a, T1; replayed
    // through this handler, that finds b and writes a back.
    std::vector<t_atom> reverse = name_type(newname, newtype);
    std::vector<t_atom> old = name_type(oldname, oldtype);
    reverse.insert(reverse.end(), old.begin(), old.end());
    record(x, "setdependency", "Set Dependency", "setdependency", reverse);
    return done(rv, 0);
}

t_kiv_err restoredependencies_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (ac < 1 || !av || atom_gettype(av) != A_OBJ)
        return done(rv, -1);
    auto* d = static_cast<t_object*>(atom_getobj(av));
    // The class is checked because the object is cast to t_dictionary below, and any other object
    // would be misread.
    if (!d || object_classname(d) != gensym("dictionary"))
        return done(rv, -1);
    // The present list is saved before the restore replaces it, so the replay of a snapshot leaves
    // a way back of its own.
    jpatchercontroller_begintransaction_localized(&x->ob, gensym("restoredependencies"));
    jpatchercontroller_savedependencies(&x->ob, jpatchercontroller_toptransaction(&x->ob));
    jpatchercontroller_endtransaction(&x->ob);
    return done(rv, jpatcher_restoredependencies(x->patcher, reinterpret_cast<t_dictionary*>(d)));
}

t_kiv_err call(t_ctl* x, t_kiv_err (*h)(t_ctl*, t_symbol*, long, t_atom*, t_atom*),
               const char* selector, std::vector<t_atom> atoms)
{
    t_atom rv;
    atom_setlong(&rv, 0);
    return h(x, gensym(selector), (long)atoms.size(), atoms.data(), &rv);
}

}  // namespace

extern "C" KIV_API t_kiv_err jpatchercontroller_savedependencies(t_object* c, t_object* group)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !group)
        return -1;
    // The snapshot is filled before the group sees it, so a failed save frees the dictionary here
    // and pushes nothing.
    t_dictionary* d = dictionary_new();
    t_kiv_err err = jpatcher_savedependencies(x->patcher, d);
    if (err) {
        object_free(d);
        return err;
    }
    // The command owns the dictionary from here.
    t_atom a;
    atom_setobj(&a, d);
    jpatchercontroller_pushcommand(group, str_tr("Restore Dependencies"),
                                   gensym("restoredependencies"), 1, &a);
    return 0;
}

extern "C" KIV_API t_kiv_err jpatchercontroller_adddependency(t_object* c, t_symbol* name,
                                                              t_fourcc type)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !name)
        return -1;
    return call(x, adddependency_imp, "adddependency", name_type(name, type));
}

// The message names an entry by name and type, so the index is first turned into the pair found
// there. An index that cannot be read gives -1.
extern "C" KIV_API t_kiv_err jpatchercontroller_removedependencyat(t_object* c, long index)
{
    t_ctl* x = jpatchercontroller_record(c);
    t_symbol* name = nullptr;
    t_fourcc type = 0;
    if (!x || jpatcher_getdependencyat(x->patcher, index, &name, &type))
        return -1;
    return call(x, removedependency_imp, "removedependency", name_type(name, type));
}

extern "C" KIV_API t_kiv_err jpatchercontroller_setdependencyat(t_object* c, long index,
                                                                t_symbol* name, t_fourcc type)
{
    t_ctl* x = jpatchercontroller_record(c);
    t_symbol* oldname = nullptr;
    t_fourcc oldtype = 0;
    if (!x || !name || jpatcher_getdependencyat(x->patcher, index, &oldname, &oldtype))
        return -1;
    // The old pair goes first and the new pair after it, the order setdependency_imp reads: atoms
    // 0 and 1 find the entry, 2 and 3 replace it.
    std::vector<t_atom> atoms = name_type(oldname, oldtype);
    std::vector<t_atom> added = name_type(name, type);
    atoms.insert(atoms.end(), added.begin(), added.end());
    return call(x, setdependency_imp, "setdependency", atoms);
}

extern "C" KIV_API t_kiv_err jpatchercontroller_cleardependencies(t_object* c)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    // The transaction is opened first so that the snapshot has a group to go into, and it is
    // closed on the failure path too. Without a snapshot the clear could not be undone, so the
    // list is then left as it is.
    jpatchercontroller_begintransaction_localized(c, gensym("cleardependencies"));
    t_kiv_err err = jpatchercontroller_savedependencies(c, jpatchercontroller_toptransaction(c));
    if (!err)
        jpatcher_cleardependencies(x->patcher);
    jpatchercontroller_endtransaction(c);
    return err;
}

// The selectors must match the ones stored in undo records, because a replay finds its handler by
// selector.
extern "C" void jpatchercontroller_adddependencymessages(t_class* c)
{
    class_addmethod(c, (method)adddependency_imp, "adddependency", A_GIMMEBACK, 0);
    class_addmethod(c, (method)removedependency_imp, "removedependency", A_GIMMEBACK, 0);
    class_addmethod(c, (method)setdependency_imp, "setdependency", A_GIMMEBACK, 0);
    class_addmethod(c, (method)restoredependencies_imp, "restoredependencies", A_GIMMEBACK, 0);
}
