// patcher_dependencies.cpp: the files a patcher depends on that its user
// named, kept in its file under "dependencies", and the patcher's
// "dependency" message. Edits made by the message go through the editing
// controller so they can be undone.

#include <cstring>
#include <string>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/filedialogs.h"
#include "kiv/fileformats.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/systime.h"
#include "kiv/attr_access.h"
#include "kiv/object_attributes.h"
#include "shell/systime_internal.h"
#include "loader/collective_internal.h"
#include "loader/dependencies_internal.h"
#include "loader/loader_internal.h"
#include "patcher/patcher_internal.h"

extern "C" {
// A patcher holds two lists: `dependencies`, the entries named by the user, which these calls
// edit, save and restore, and `dependencylist`, built by walking the patcher and made on first
// request. A change to the first marks the second stale through jpatcher_updatedependencies, so
// the next reader sets off a new walk. The jpatcher_ edits act on the list at once; the
// "dependency" message uses the three jpatchercontroller_ calls instead.
KIV_API long jpatcher_adddependency(t_object* p, t_symbol* name, t_fourcc type);
KIV_API long jpatcher_removedependency(t_object* p, t_symbol* name, t_fourcc type);
KIV_API long jpatcher_removedependencyat(t_object* p, long index);
KIV_API long jpatcher_getdependencyindex(t_object* p, t_symbol* name, t_fourcc type);
KIV_API long jpatcher_getdependencyat(t_object* p, long index, t_symbol** name, t_fourcc* type);
KIV_API long jpatcher_setdependencyat(t_object* p, long index, t_symbol* name, t_fourcc type);
KIV_API long jpatcher_getnumdependencies(t_object* p);
KIV_API void jpatcher_cleardependencies(t_object* p);
KIV_API void jpatcher_cleardependencylist(t_object* p);
KIV_API t_object* jpatcher_getdependencylist(t_object* p);
KIV_API void jpatcher_updatedependencies(t_object* p);
KIV_API t_kiv_err jpatcher_savedependencies(t_object* p, t_dictionary* d);
KIV_API t_kiv_err jpatcher_restoredependencies(t_object* p, t_dictionary* d);
KIV_API t_kiv_err jpatchercontroller_adddependency(t_object* c, t_symbol* name, t_fourcc type);
KIV_API t_kiv_err jpatchercontroller_removedependencyat(t_object* c, long index);
KIV_API t_kiv_err jpatchercontroller_cleardependencies(t_object* c);
}

namespace {

// Name and type together identify an entry. The symbol is only pointed to, so releasing the block
// is all the disposal a record needs.
struct Dependency {
    t_symbol* name;
    t_fourcc type;
};

constexpr t_fourcc kFolder = KIV_FOURCC('f', 'o', 'l', 'd');
constexpr t_fourcc kCollective = KIV_FOURCC('k', 'v', '@', 'c');
constexpr t_fourcc kApplication = KIV_FOURCC('A', 'P', 'P', 'L');
constexpr t_fourcc kBuildKey = KIV_FOURCC('c', 'b', 'l', 'd');

t_jpatcher* as_patcher(t_object* p)
{
    return p && jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

bool is_empty(t_symbol* s) { return !s || !s->name[0]; }

// The range check for an index that comes in from outside: below 0, past the end, or with no list
// yet, the answer is null, which the public callers turn into -1. With two entries, 0 and 1 are
// valid and 2 is not.
Dependency* entry_at(t_jpatcher* x, long index)
{
    if (!x->dependencies || index < 0 || index >= (long)linklist_getsize(x->dependencies))
        return nullptr;
    return static_cast<Dependency*>(linklist_getindex(x->dependencies, index));
}

// Type 0 in a query matches any type.
long find(t_jpatcher* x, t_symbol* name, t_fourcc type)
{
    // Returns the first match, comparing names by address, which works because equal text gives
    // the same symbol. If a name is stored with two types, a query with type 0 finds the one with
    // the lower index.
    for (long i = 0; x->dependencies && i < (long)linklist_getsize(x->dependencies); i++) {
        Dependency* d = entry_at(x, i);
        if (d && d->name == name && (!type || d->type == type))
            return i;
    }
    return -1;
}

// Gives the empty symbol for a type without a name, so callers can use the result's text without a
// null check.
t_symbol* type_symbol(t_fourcc type)
{
    t_symbol* s = nullptr;
    fileformat_filetypetosym(type, &s);
    return s ? s : gensym("");
}

}  // namespace

extern "C" KIV_API long jpatcher_adddependency(t_object* p, t_symbol* name, t_fourcc type)
{
    t_jpatcher* x = as_patcher(p);
    // A repeat is refused with -1, and a type of 0 makes the test wider: with a name already
    // stored under some type, adding it with type 0 fails, while adding it with a different
    // non-zero type makes a second entry.
    if (!x || !name || find(x, name, type) >= 0)
        return -1;
    if (!x->dependencies) {
        x->dependencies = linklist_new();
        if (!x->dependencies)
            return -1;
        // The records are plain sysmem blocks without an object header, and the list must know
        // this to release them properly when one is deleted or the whole list is freed.
        linklist_flags(x->dependencies, OBJ_FLAG_MEMORY);
    }
    auto* d = reinterpret_cast<Dependency*>(sysmem_newptr(sizeof(Dependency)));
    if (!d)
        return -1;
    *d = Dependency{name, type};
    linklist_append(x->dependencies, d);
    jpatcher_updatedependencies(p);
    return 0;
}

extern "C" KIV_API long jpatcher_removedependency(t_object* p, t_symbol* name, t_fourcc type)
{
    t_jpatcher* x = as_patcher(p);
    long i = x ? find(x, name, type) : -1;
    return i < 0 ? -1 : jpatcher_removedependencyat(p, i);
}

extern "C" KIV_API long jpatcher_removedependencyat(t_object* p, long index)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !entry_at(x, index))
        return -1;
    // The list was created with OBJ_FLAG_MEMORY, so deleting the index also releases the record; a
    // pointer got from entry_at is dead from here on, and later entries move down by one.
    linklist_deleteindex(x->dependencies, index);
    jpatcher_updatedependencies(p);
    return 0;
}

extern "C" KIV_API long jpatcher_getdependencyindex(t_object* p, t_symbol* name, t_fourcc type)
{
    t_jpatcher* x = as_patcher(p);
    return x ? find(x, name, type) : -1;
}

extern "C" KIV_API long jpatcher_getdependencyat(t_object* p, long index, t_symbol** name,
                                                 t_fourcc* type)
{
    // The outputs are cleared before any check, so a caller that ignores the -1 still reads a null
    // name and type 0. Either pointer may be null.
    if (name)
        *name = nullptr;
    if (type)
        *type = 0;
    t_jpatcher* x = as_patcher(p);
    Dependency* d = x ? entry_at(x, index) : nullptr;
    if (!d)
        return -1;
    if (name)
        *name = d->name;
    if (type)
        *type = d->type;
    return 0;
}

extern "C" KIV_API long jpatcher_setdependencyat(t_object* p, long index, t_symbol* name,
                                                 t_fourcc type)
{
    t_jpatcher* x = as_patcher(p);
    Dependency* d = x ? entry_at(x, index) : nullptr;
    // A null name is refused because the dump reads the name's text unchecked. Overwriting the
    // record in place keeps its index, so the entries around it don't move.
    if (!d || !name)
        return -1;
    *d = Dependency{name, type};
    jpatcher_updatedependencies(p);
    return 0;
}

extern "C" KIV_API long jpatcher_getnumdependencies(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    return x && x->dependencies ? (long)linklist_getsize(x->dependencies) : 0;
}

extern "C" KIV_API void jpatcher_cleardependencies(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !x->dependencies)
        return;
    // The pointer is cleared before anyone is told, so a reader called from the announcement finds
    // no entries instead of a freed list. The next add makes a new list.
    object_free(x->dependencies);
    x->dependencies = nullptr;
    jpatcher_updatedependencies(p);
}

namespace {

// The patcher whose freshly walked list is being announced.
t_object* s_announcing = nullptr;

// Tells the patcher's Dependencies window, when one shows, to read the list
// again.
void announce(t_object* p)
{
    // object_obex_lookup returns 0 when it finds the key. The call to the editor runs at once, so
    // it can come back into these functions before announce returns; s_announcing exists for that
    // case.
    t_object* editor = nullptr;
    if (!object_obex_lookup(p, gensym("dependencies_editor"), &editor) && editor)
        object_method(editor, gensym("updatedependencies"));
}

}  // namespace

// Whoever shows the list's records hears at once that they are gone.
extern "C" KIV_API void jpatcher_cleardependencylist(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (x && x->dependencylist) {
        // Clearing the pointer before the announcement means a window that reacts by asking again
        // gets a list walked from the start. Nothing is announced when there was no list.
        object_free(x->dependencylist);
        x->dependencylist = nullptr;
        x->dependencystale = 0;
        announce(p);
    }
}

// Made on first use; a patcher edited since, or whose own list changed, is
// walked again, and whoever shows the old records hears of it before the
// caller reads the new ones. A reader who asks again while it hears is given
// the list as it is.
extern "C" KIV_API t_object* jpatcher_getdependencylist(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return nullptr;
    if (!x->dependencylist) {
        x->dependencylist = reinterpret_cast<t_object*>(dependencylist_new(p));
        x->dependencystale = 0;
    } else if ((jpatcher_getdirty(p) || x->dependencystale) && s_announcing != p) {
        // Refreshing does not clear the patcher's dirty state here, so a patcher that stays dirty
        // is walked again on each request. That is why the test on s_announcing matters: without
        // it a window asking for the list from inside announce would start another walk and
        // another announcement, without end.
        dependencylist_refresh(reinterpret_cast<t_dependencylist*>(x->dependencylist));
        x->dependencystale = 0;
        // Kept for nesting: if a listener for one patcher asks for another patcher's list, the
        // inner round puts the first patcher back when it ends, so its guard holds until its own
        // announcement is over.
        t_object* outer = s_announcing;
        s_announcing = p;
        announce(p);
        s_announcing = outer;
    }
    return x->dependencylist;
}

// The own list changed, or someone asks: the next reader walks the patcher
// again, unless the list was walked for this very announcement.
extern "C" KIV_API void jpatcher_updatedependencies(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    if (x->dependencylist && s_announcing != p)
        x->dependencystale = 1;
    announce(p);
}

extern "C" KIV_API t_kiv_err jpatcher_savedependencies(t_object* p, t_dictionary* d)
{
    t_jpatcher* x = as_patcher(p);
    // The -1 also covers the ordinary case of nothing to write; jpatcher_appendtodictionary
    // ignores the result. A patcher with a project is left out as well, matching restore, which
    // passes entries to the project instead of the list.
    if (!x || !d || x->project || !jpatcher_getnumdependencies(p))
        return -1;
    long n = jpatcher_getnumdependencies(p);
    t_atom* entries = reinterpret_cast<t_atom*>(sysmem_newptr(n * (long)sizeof(t_atom)));
    if (!entries)
        return -1;
    for (long i = 0; i < n; i++) {
        Dependency* e = entry_at(x, i);
        t_dictionary* one = dictionary_new();
        dictionary_appendsym(one, gensym("name"), e->name);
        dictionary_appendsym(one, gensym("type"), type_symbol(e->type));
        atom_setobj(entries + i, one);
    }
    dictionary_deleteentry(d, gensym("dependencies"));
    t_kiv_err err = dictionary_appendatoms(d, gensym("dependencies"), n, entries);
    sysmem_freeptr(entries);
    return err;
}

extern "C" KIV_API t_kiv_err jpatcher_restoredependencies(t_object* p, t_dictionary* d)
{
    t_jpatcher* x = as_patcher(p);
    long ac = 0;
    t_atom* av = nullptr;
    t_kiv_err err = d ? dictionary_getatoms(d, gensym("dependencies"), &ac, &av) : -1;
    // A dictionary without the key means the patcher has no named dependencies, so leftovers from
    // an earlier read are dropped and the lookup's error is returned.
    if (err) {
        if (x)
            jpatcher_cleardependencies(p);
        return err;
    }
    if (!x)
        return -1;
    // Unusable elements are skipped one by one: a non-object, an object of another class, or an
    // entry without a name costs only itself. A missing type leaves 0.
    for (long i = 0; i < ac; i++) {
        if (atom_gettype(av + i) != A_OBJ)
            continue;
        auto* o = static_cast<t_object*>(atom_getobj(av + i));
        if (!o || object_classname(o) != gensym("dictionary"))
            continue;
        auto* e = reinterpret_cast<t_dictionary*>(o);
        t_symbol* name = nullptr;
        t_symbol* typesym = nullptr;
        if (dictionary_getsym(e, gensym("name"), &name) || !name)
            continue;
        dictionary_getsym(e, gensym("type"), &typesym);
        t_fourcc type = 0;
        if (typesym)
            fileformat_symtofiletype(typesym, &type);
        if (!x->project) {
            jpatcher_adddependency(p, name, type);
            continue;
        }
        short path = 0;
        char file[PATH_NAME_SIZE] = "";
        if (type == kFolder) {
            if (!path_frompathname(name->name, &path, file))
                object_method(x->project, gensym("addfolder"), (void*)(t_ptr_int)path);
        } else if (!path_frompathname(name->name, &path, file) && file[0]) {
            object_method(x->project, gensym("add"), gensym(file), (void*)(t_ptr_int)path);
        }
    }
    if (x->project)
        object_method(x->project, gensym("update"));
    return 0;
}

namespace {

void dependency_dump(t_jpatcher* x)
{
    post("patcher dependencies:");
    for (long i = 0, n = jpatcher_getnumdependencies(&x->ob); i < n; i++) {
        Dependency* e = entry_at(x, i);
        post("  %s (%s)", e->name->name, type_symbol(e->type)->name);
    }
}

void dependency_dumpall(t_jpatcher* x)
{
    auto* list = reinterpret_cast<t_dependencylist*>(jpatcher_getdependencylist(&x->ob));
    long n = dependencylist_getsize(list);
    post("dependencies: %d total\n", (int)n);
    for (long i = 0; i < n; i++) {
        t_dependency* d = dependencylist_getindex(list, i);
        post("  name=%s\n", d->d_name->name);
        post("    type=%lld\n", (long long)d->d_type);
        std::string flags = "    flags=";
        if (d->d_flags & DEPENDENCY_FLAG_EXPLICIT)
            flags += "DEPENDENCY_FLAG_EXPLICIT";
        if (d->d_flags & DEPENDENCY_FLAG_FROMONLYFOLDER)
            flags += ", DEPENDENCY_FLAG_FROMONLYFOLDER";
        post("%s", flags.c_str());
        t_datetime date{};
        systime_secondstodate((unsigned long)d->d_modtime, &date);
        post("    diskfilemodtime=%.4d-%.2d-%.2d %.2d:%.2d:%.2d\n", (int)date.year,
             (int)date.month, (int)date.day, (int)date.hour, (int)date.minute, (int)date.second);
        post("    diskfilesize=%ld\n", (long)d->d_size);
        std::string sources = "    sources=[";
        long ac = 0;
        t_atom* av = nullptr;
        if (!object_attr_getvalueof(d, gensym("sources"), &ac, &av)) {
            for (long k = 0; k < ac; k++) {
                if (k)
                    sources += ", ";
                sources += atom_getsym(av + k)->name;
            }
            if (av)
                sysmem_freeptr(av);
        }
        sources += "]\n";
        post("%s", sources.c_str());
    }
}

// The name the build dialog offers: the patcher's own with the collective's
// suffix in place of a document suffix.
void build_name(t_jpatcher* x, char* name)
{
    t_symbol* own = !is_empty(x->filename) ? x->filename : x->title;
    strncpy_zero(name, is_empty(own) ? "Untitled" : own->name, PATH_NAME_SIZE);
    t_fourcc documents[32];
    short count = 0;
    typelist_make(documents, TYPELIST_DOCUMENTS, &count);
    fileformat_stripsuffix(name, documents, count);
    t_symbol* suffix = nullptr;
    fileformat_typetofirstsuffix(kCollective, &suffix);
    // The strict less-than leaves room for the ending zero: with lengths adding up to
    // PATH_NAME_SIZE - 1 the suffix still fits; one more and the name stays without it.
    if (suffix && strlen(name) + strlen(suffix->name) < PATH_NAME_SIZE)
        strcat(name, suffix->name);
}

// A fresh list, so the collective holds what the files are now; the writer
// reports its own failures and leaves no collective behind when it fails.
void dependency_build(t_jpatcher* x)
{
    t_dependencylist* list = dependencylist_new(&x->ob);
    if (!list)
        return;
    char name[PATH_NAME_SIZE];
    build_name(x, name);
    short path = 0;
    t_fourcc type = kCollective;
    const t_fourcc types[2] = {kCollective, kApplication};
    dialog_setkey(kBuildKey);
    saveas_autoextension(1);
    saveas_setselectedtype(kCollective);
    t_xpcoll* coll = nullptr;
    // Cancelling the dialog or failing to begin the file skips the whole block, leaving just the
    // list to free. Once begun, writing is closed by xpcoll_endwrite before the object is freed.
    if (saveasdialog_extended(name, &path, &type, types, 2) == 0 &&
        xpcoll_beginwrite(name, path, &coll) == 0) {
        dependencylist_buildcollective(list, coll, 0);
        xpcoll_endwrite(coll);
        freeobject(reinterpret_cast<t_object*>(coll));
    }
    object_free(list);
}

void patcher_dependency(t_jpatcher* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || !av || atom_gettype(av) != A_SYM)
        return;
    t_symbol* word = atom_getsym(av);
    t_object* c = x->controller;
    // Words that need an argument are tested only here, and a wrong argument type makes the
    // message do nothing. The words below take none and run even with extra atoms.
    if (ac >= 2) {
        if (word == gensym("add") && atom_gettype(av + 1) == A_SYM) {
            t_symbol* name = atom_getsym(av + 1);
            char suffix[PATH_NAME_SIZE] = "";
            // The type comes from the name's suffix; the buffer starts empty, so a name without
            // one looks up the empty suffix.
            fileformat_suffix(name->name, suffix);
            jpatchercontroller_adddependency(c, name, fileformat_suffixtotype(gensym(suffix)));
        } else if (word == gensym("addfolder") && atom_gettype(av + 1) == A_SYM) {
            jpatchercontroller_adddependency(c, atom_getsym(av + 1), kFolder);
        } else if (word == gensym("remove") && atom_gettype(av + 1) == A_SYM) {
            long i = find(x, atom_getsym(av + 1), 0);
            if (i >= 0)
                jpatchercontroller_removedependencyat(c, i);
        } else if (word == gensym("removeat") && atom_gettype(av + 1) == A_LONG) {
            jpatchercontroller_removedependencyat(c, (long)atom_getlong(av + 1));
        }
    }
    if (word == gensym("clear")) {
        jpatchercontroller_cleardependencies(c);
    } else if (word == gensym("dump")) {
        dependency_dump(x);
    } else if (word == gensym("dumpall")) {
        dependency_dumpall(x);
    } else if (word == gensym("cleardependencylist")) {
        jpatcher_cleardependencylist(&x->ob);
    } else if (word == gensym("build")) {
        dependency_build(x);
    }
}

void patcher_updatedependencies(t_jpatcher* x) { jpatcher_updatedependencies(&x->ob); }

}  // namespace

extern "C" void jpatcher_adddependencymethods(t_class* c)
{
    // A_GIMME delivers the selector, the count and the atoms, which is the signature
    // patcher_dependency has; the other two take just the object.
    class_addmethod(c, (method)patcher_dependency, "dependency", A_GIMME, 0);
    class_addmethod(c, (method)patcher_updatedependencies, "updatedependencies", 0);
    class_addmethod(c, (method)resolveconflicts_show, "resolveconflicts", 0);
}
