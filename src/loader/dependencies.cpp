// dependencies.cpp: the files a patcher needs to run somewhere else. A walk of
// the patcher's boxes and subpatchers gathers the externals they are made
// from, the abstractions inside, the files objects declare, the files and
// folders its user listed, and, recursively, what listed patcher files need.
// A refresh keeps the last scan as a cache so unchanged patcher files are not
// loaded again.

#include <cstring>
#include <string>
#include <new>
#include <unordered_map>
#include <vector>

#include "kernel/creation_internal.h"
#include "kiv/kernel.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/binbuf.h"
#include "kiv/classes.h"
#include "kiv/creation.h"
#include "kiv/fileformats.h"
#include "kiv/fileinfo.h"
#include "kiv/filekinds.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_traverse.h"
#include "kiv/linklist.h"
#include "kiv/loader.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/systime.h"
#include "app/app_services.h"
#include "builtins/loadbang_internal.h"
#include "loader/collective_internal.h"
#include "loader/dependencies_internal.h"
#include "loader/loader_internal.h"
#include "loader/xpcoll_internal.h"
#include "object/class_properties.h"
#include "object/object_internal.h"
#include "patcher/patcher_internal.h"

extern "C" {
KIV_API long jpatcher_getnumdependencies(t_object* p);
KIV_API long jpatcher_getdependencyat(t_object* p, long index, t_symbol** name, t_fourcc* type);
}

// Declarations are credited to the declaring object's file, not to the
// patcher file that holds the object; a patcher carried over from the last
// scan brings its objects' declarations through this record.
struct dependency_declarers {
    // Maps a patcher file's name to the file names its objects' declarations were credited to.
    // Those names are the sources to look for in the old list when the patcher is not loaded
    // again.
    std::unordered_map<t_symbol*, std::vector<t_symbol*>> by_patcher;
};

namespace {

constexpr t_fourcc kFolder = FILEFORMAT_FOLDER;
constexpr t_fourcc kJSON = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc kTEXT = KIV_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc kKivb = KIV_FOURCC('k', 'i', 'v', 'b');
constexpr t_fourcc kAPPL = KIV_FOURCC('A', 'P', 'P', 'L');
constexpr t_fourcc kMarkerType = KIV_FOURCC('b', 'J', 'A', 'M');
constexpr size_t kNameBytes = 512;
constexpr size_t kPathBytes = 2048;

t_class* s_dependency_class = nullptr;
t_class* s_dependencylist_class = nullptr;
// The low-priority marker's bytes, shared by every build for the process.
t_handle s_marker = nullptr;

struct Syms {
    t_symbol* makecollective;
    t_symbol* fileusage;
    t_symbol* factory;
    t_symbol* exclude;
    t_symbol* yes;
    t_symbol* cx;
    t_symbol* box;
    t_symbol* empty;
};
Syms s;

void intern()
{
    // s.cx stands for the whole set: once it is there, the other symbols are not looked up again.
    // This makes the call cheap enough to repeat at each entry point.
    if (s.cx)
        return;
    s.makecollective = gensym("makecollective");
    s.fileusage = gensym("fileusage");
    s.factory = gensym("wbtfactoryexternal");
    s.exclude = gensym("wbtexcludefromcollectives");
    s.yes = gensym("yes");
    s.cx = gensym("#CX");
    s.box = gensym("box");
    s.empty = gensym("");
}

struct TypeList {
    t_fourcc types[32];
    short count = 0;
};

// Returns the list by value, so a caller can pass t.types on for as long as its own local lives.
TypeList make_types(long flags)
{
    TypeList t;
    typelist_make(t.types, flags, &t.count);
    return t;
}

bool is_external_type(t_fourcc type)
{
    TypeList ext = make_types(TYPELIST_EXTERNALS);
    return typelist_included(type, ext.types, ext.count) != 0;
}

// Lets a missing name be used as the empty symbol, so it can be stored, compared or printed
// without a null test.
t_symbol* or_empty(t_symbol* name) { return name ? name : gensym(""); }

bool is_empty(t_symbol* name) { return !name || !name->name[0]; }

// Restores the default path remembered before a walk or a load changed it.
void restore_default(short path)
{
    // A default of 0 means that no single folder was set, so the default list is put back instead
    // of a folder.
    if (path)
        path_setdefault(path, 0);
    else
        path_setdefaultlist(nullptr);
}

// ---- matching ----

bool name_matches(t_symbol* have, t_symbol* want, const t_fourcc* types, short ntypes)
{
    // Symbols are unique for their text, so equal pointers mean equal names. This case needs no
    // types.
    if (have == want)
        return true;
    if (!have || !want || ntypes <= 0)
        return false;
    size_t wl = strnlen(want->name, kPathBytes);
    // The wanted name may lack its suffix, the stored one may not. For "voice" against
    // "voice.json", wl is 5 and the character there is a dot, so ".json" goes on to the suffix
    // test. "voices.json" fails here.
    if (strncmp(have->name, want->name, wl) || have->name[wl] != '.')
        return false;
    const char* rest = have->name + wl;
    for (short i = 0; i < ntypes; i++) {
        t_symbol* suffixes[FILEFORMAT_MAXSUFFIXES];
        short n = 0;
        fileformat_typetosuffix(types[i], suffixes, &n);
        // The whole rest has to equal a suffix, dot included. "voice.old.json" is therefore no
        // match for "voice" through ".json", because its rest is ".old.json".
        for (short k = 0; k < n && k < FILEFORMAT_MAXSUFFIXES; k++)
            if (suffixes[k] && !strcmp(rest, suffixes[k]->name))
                return true;
    }
    return false;
}

// Returns the first entry whose name matches. Folders are not compared, so within one list a name
// stands for one file wherever it was found.
t_dependency* find_in(t_linklist* list, t_symbol* name, const t_fourcc* types, short ntypes)
{
    if (!list || !name)
        return nullptr;
    for (long i = 0, n = (long)linklist_getsize(list); i < n; i++) {
        auto* d = static_cast<t_dependency*>(linklist_getindex(list, i));
        if (d && name_matches(d->d_name, name, types, ntypes))
            return d;
    }
    return nullptr;
}

// ---- the dependency record ----

void dependency_free(t_dependency* d)
{
    // The sources array belongs to the record; the name is a symbol and is not released.
    if (d->d_sources)
        object_free(d->d_sources);
    d->d_sources = nullptr;
}

// "sources": the caller's buffer when it is big enough, else a new one.
t_kiv_err dependency_getsources(t_dependency* d, t_object*, long* ac, t_atom** av)
{
    long n = d->d_sources ? (long)atomarray_getsize(d->d_sources) : 0;
    // A non-zero count with a buffer means the caller brought its own, and too little room is an
    // error. Otherwise an array is allocated for the caller to free; with no sources it is null,
    // the count is 0 and the call succeeds.
    if (*ac && *av) {
        if (*ac < n)
            return -1;
    } else {
        *av = n ? reinterpret_cast<t_atom*>(sysmem_newptr(n * (long)sizeof(t_atom))) : nullptr;
        if (n && !*av)
            return -1;
    }
    for (long i = 0; i < n; i++)
        atomarray_getindex(d->d_sources, i, *av + i);
    *ac = n;
    return 0;
}

void add_attr(t_class* c, const char* name, const char* type, long offset)
{
    class_addattr(c, attr_offset_new(name, gensym(type), 0, nullptr, nullptr, offset));
}

// ---- walking ----

void appendpatcher(t_dependencylist* x, t_object* p, t_symbol* source);

void investigatepatcher(t_dependencylist* x, t_dependency* d);
void investigatefolder(t_dependencylist* x, t_dependency* d);
void copysource(t_dependencylist* x, t_symbol* name);

void investigate(t_dependencylist* x, t_dependency* d)
{
    if (d->d_type == kJSON || d->d_type == kTEXT || d->d_type == kKivb) {
        t_symbol* kind = nullptr;
        // These types can hold other things than patchers, so the kind of the file decides. Only a
        // patcher is loaded and walked.
        if (!filekind_getname(d->d_name->name, d->d_path, &kind) && kind == gensym("patcher"))
            investigatepatcher(x, d);
    } else if (d->d_type == kFolder) {
        investigatefolder(x, d);
    }
}

// An inspected patcher runs none of its start-up code: its load bangs are
// held back and then dropped, before anything of it is freed.
void investigatepatcher(t_dependencylist* x, t_dependency* d)
{
    if (x->l_previous) {
        t_dependency* before = find_in(x->l_previous, d->d_name, &d->d_type, 1);
        // A time of 0 means that it could not be read, so such a file doesn't count as unchanged.
        // A match lets copysource take the old results instead of loading the file.
        if (before && before->d_modtime && before->d_modtime == d->d_modtime) {
            copysource(x, d->d_name);
            return;
        }
    }
    char name[kPathBytes + 1];
    // The loader gets a local copy, so the symbol's text, which is shared by everyone using that
    // name, can't be altered through it.
    strncpy_zero(name, d->d_name->name, (long)sizeof name);
    // Loading may move the default folder, and the walk of the enclosing patcher still needs the
    // old one to locate its files.
    short defpath = path_getdefault();
    loadbang_suspend();
    auto* p = static_cast<t_object*>(primload(name, d->d_path));
    loadbang_clearqueue();
    restore_default(defpath);
    // A file that can't be loaded stays in the list without further entries. Load bangs are
    // resumed on this way out too.
    if (p) {
        // This can come back here for patchers inside this one. The recursion ends because
        // dependencylist_adddependency lists a file before it looks into it.
        appendpatcher(x, p, d->d_name);
        object_free(p);
    }
    loadbang_clearqueue();
    loadbang_resume();
}

void investigatefolder(t_dependencylist* x, t_dependency* d)
{
    char name[kPathBytes + 1];
    strncpy_zero(name, d->d_name->name, (long)sizeof name);
    short folder = 0;
    // A non-zero result means that the folder was not found; its entry then stays without
    // contents.
    if (nameinpath(name, &folder) || !folder)
        return;
    t_folderstate* f = path_openfolder(folder);
    if (!f)
        return;
    char file[PATH_NAME_SIZE];
    t_fourcc type = 0;
    while (path_foldernextfile(f, &type, file, 0)) {
        // Applications, subfolders and names starting with a dot are passed over, so only the
        // files directly in the folder are added.
        if (type == kAPPL || type == kFolder || file[0] == '.')
            continue;
        long mode = x->l_foldermode;
        // Folder mode stays on while the file is investigated, so what a patcher in the folder
        // needs is marked as coming from the folder too. The old value is put back because folders
        // and patchers can nest.
        x->l_foldermode = 1;
        dependencylist_adddependency(x, gensym(file), folder, &type, 1, 0, d->d_name, 0);
        x->l_foldermode = mode;
    }
    path_closefolder(f);
}

void note_declarer(t_dependency_declarers* table, t_symbol* patcher, t_symbol* declarer)
{
    // The table is null when refresh could not allocate it; the scan then goes on without the
    // record.
    if (!table || !patcher || !declarer)
        return;
    std::vector<t_symbol*>& list = table->by_patcher[patcher];
    // Each declarer is kept once per patcher, since many boxes of one class credit the same file.
    for (t_symbol* s : list)
        if (s == declarer)
            return;
    list.push_back(declarer);
}

void copyentries(t_dependencylist* x, t_symbol* name, bool follow);

// Carries entries of the last scan over for a patcher file that has not
// changed, with what its objects declared. Only entries added here for the
// first time are followed further, so files that refer to each other end.
void copysource(t_dependencylist* x, t_symbol* name)
{
    if (!x->l_previous)
        return;
    copyentries(x, name, true);
    if (!x->l_prevdeclarers)
        return;
    // The old record is keyed by patcher file. Each declarer found is also noted in the new table,
    // so the next refresh can carry it on again.
    auto found = x->l_prevdeclarers->by_patcher.find(name);
    if (found == x->l_prevdeclarers->by_patcher.end())
        return;
    const std::vector<t_symbol*> declarers = found->second;
    for (t_symbol* declarer : declarers) {
        note_declarer(x->l_declarers, name, declarer);
        // Entries credited to a declarer are copied without following them further, unlike those
        // credited to the patcher itself.
        copyentries(x, declarer, false);
    }
}

void copyentries(t_dependencylist* x, t_symbol* name, bool follow)
{
    for (long i = 0, n = (long)linklist_getsize(x->l_previous); i < n; i++) {
        auto* e = static_cast<t_dependency*>(linklist_getindex(x->l_previous, i));
        if (!e || !dependency_hassource(e, name))
            continue;
        int64_t mod = 0, size = 0;
        // The file is checked on disk again, because an unchanged patcher can refer to a file that
        // has changed. Folders have no stored time, so they don't count as unchanged and are
        // listed anew.
        bool readable =
            !path_getfiledatesandsize(e->d_name->name, e->d_path, nullptr, &mod, nullptr, &size);
        bool unchanged = readable && e->d_modtime && e->d_modtime == (uint64_t)mod;
        // Has to be asked before the entry is added; afterwards the search would find it every
        // time.
        bool known = find_in(x->l_list, e->d_name, &e->d_type, 1) != nullptr;
        // An unchanged file is added without being loaded. A changed one is investigated inside
        // this call, which is why the step below follows unchanged files only.
        dependencylist_adddependency(x, e->d_name, e->d_path, &e->d_type, 1, 0, name,
                                     unchanged ? 1 : 0);
        if (follow && unchanged && !known && e->d_type == kJSON)
            copysource(x, e->d_name);
    }
}

// Null when the name is too long to name a file.
t_symbol* registered_filename(t_symbol* classname)
{
    char file[kNameBytes];
    if (nametab_filename_whole(file, classname) < 0)
        return nullptr;
    return gensym(file);
}

void appendbox(t_dependencylist* x, t_object* box)
{
    t_object* obj = jbox_get_object(box);
    if (!obj)
        return;
    t_symbol* cname = object_classname(obj);
    t_symbol* source = x->l_source;
    TypeList ext = make_types(TYPELIST_EXTERNALS);
    // Only classes that come from an external file have one to list. It is located by name, as no
    // folder is given.
    if (cname && classname_isexternal(cname))
        if (t_symbol* file = registered_filename(cname))
            dependencylist_adddependency(x, file, 0, ext.types, ext.count, 0, source, 0);
    // The object is asked for the method first, so the message goes only to those that have it.
    if (zgetfn(obj, s.makecollective))
        object_method(obj, s.makecollective);
    // The object writes its files as messages into a binbuf. Evaluating it with "#CX" bound to
    // this list sends them to addfile, addfiletype and the other typed methods of the class.
    if (zgetfn(obj, s.fileusage)) {
        void* b = binbuf_new();
        if (b) {
            object_method(obj, s.fileusage, b);
            t_symbol* named = cname ? registered_filename(cname) : nullptr;
            if (!named)
                named = s.empty;
            // Declarations of an external are credited to its bundle's name.
            if (t_dependency* known = dependencylist_getnamed(x, named, ext.types, ext.count))
                named = known->d_name;
            note_declarer(x->l_declarers, or_empty(source), named);
            t_symbol* saved = x->l_source;
            // The add methods credit files to l_source, so it names the declarer during the
            // evaluation. It and the "#CX" binding are put back afterwards, because evaluations
            // can nest when a declared patcher is investigated.
            x->l_source = named;
            t_object* held = s.cx->thing;
            s.cx->thing = &x->l_ob;
            binbuf_eval(b, 0, nullptr, nullptr);
            s.cx->thing = held;
            x->l_source = saved;
            freeobject(static_cast<t_object*>(b));
        }
    }
    TypeList docs = make_types(TYPELIST_DOCUMENTS);
    long index = 0;
    while (t_object* sub = object_subpatcher(obj, &index, nullptr)) {
        t_symbol* file = object_attr_getsym(sub, gensym("filename"));
        // A patcher that was imported may have no file name of its own, so the imported one is
        // used.
        if (is_empty(file) && jpatcher_is_patcher(sub))
            file = reinterpret_cast<t_jpatcher*>(sub)->importedfilename;
        if (!is_empty(file)) {
            std::string joined = or_empty(object_attr_getsym(sub, gensym("pathname")))->name;
            joined += "/";
            joined += file->name;
            if (joined.size() > kPathBytes)
                joined.resize(kPathBytes);
            short folder = 0;
            char last[PATH_NAME_SIZE] = "";
            t_symbol* name = file;
            // Splits the joined path into folder and name: "/a/b" and "c.json" give the folder for
            // "/a/b" and "c.json". If that fails, the folder is 0 and the plain name is searched
            // for.
            if (!path_frompathname(joined.c_str(), &folder, last) && last[0])
                name = gensym(last);
            else
                folder = 0;
            // The 1 keeps the file from being loaded: the subpatcher is already in memory and is
            // walked on the next line.
            dependencylist_adddependency(x, name, folder, docs.types, docs.count, 0, source, 1);
            appendpatcher(x, sub, file);
        } else {
            // A subpatcher without a file is part of the file around it, so its contents are
            // credited to the same source.
            appendpatcher(x, sub, source);
        }
    }
}

long appendbox_fn(void* data, t_object* box)
{
    appendbox(static_cast<t_dependencylist*>(data), box);
    return 0;
}

void appendpatcher(t_dependencylist* x, t_object* p, t_symbol* source)
{
    if (!p)
        return;
    short defpath = path_getdefault();
    // Patchers whose boxes belong to another class namespace are left out, with everything in
    // them. This return comes before the default folder or the source is changed.
    if (object_attr_getsym(p, gensym("classnamespace")) != s.box)
        return;
    long path = jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p)->path : 0;
    // A patcher with a folder is credited by its own file name, then by the source passed in, then
    // by the current one. Its folder becomes the default, so that names in it are located as they
    // would be when it runs.
    if (path) {
        t_symbol* file = object_attr_getsym(p, gensym("filename"));
        if (!is_empty(file))
            source = file;
        if (is_empty(source))
            source = x->l_source;
        path_setdefault((short)path, 0);
    }
    t_symbol* saved = x->l_source;
    x->l_source = source;
    for (long i = 0, n = jpatcher_getnumdependencies(p); i < n; i++) {
        t_symbol* name = nullptr;
        t_fourcc type = 0;
        if (jpatcher_getdependencyat(p, i, &name, &type) || !name)
            continue;
        // A listed file may have no stored type; its name is then asked. If that gives none
        // either, no type is passed and only an equal name matches an existing entry.
        if (!type)
            fileformat_type(name->name, &type);
        // Only files listed in the patcher being scanned count as explicit. The same listing in an
        // abstraction is an ordinary need.
        dependencylist_adddependency(x, name, 0, &type, type ? 1 : 0,
                                     p == x->l_patcher ? DEPENDENCY_FLAG_EXPLICIT : 0, source, 0);
    }
    t_object* stopped = nullptr;
    jpatcher_iterate(p, appendbox_fn, x, JPATCHER_ITERATE_BOXES, &stopped);
    x->l_source = saved;
    restore_default(defpath);
}

t_linklist* new_list()
{
    // The list owns its dependencies: freeing it frees them.
    return linklist_new();
}

// ---- the list's messages ----

long list_getsize(t_dependencylist* x) { return dependencylist_getsize(x); }
void* list_getindex(t_dependencylist* x, long i) { return dependencylist_getindex(x, i); }
void* list_getnamed(t_dependencylist* x, t_symbol* name, const t_fourcc* types, long n)
{
    return dependencylist_getnamed(x, name, types, (short)n);
}
long list_filteredsize(t_dependencylist* x, long flags)
{
    return dependencylist_getfilteredsize(x, flags);
}
long list_build(t_dependencylist* x, t_xpcoll* coll, long flags)
{
    return dependencylist_buildcollective(x, coll, flags);
}
void list_pathname(t_dependencylist* x, long flags, t_symbol* name)
{
    dependencylist_addfilename(x, flags, name);
}
// Takes "copyfolder" and "makefolder" from declared file lists and does nothing, since neither
// names a file to add.
void list_nothing(t_dependencylist*) {}

void* dependencylist_alloc(t_object* patcher)
{
    auto* x = static_cast<t_dependencylist*>(object_alloc(s_dependencylist_class));
    if (!x)
        return nullptr;
    x->l_patcher = patcher;
    // refresh reads and frees the old lists and tables, so the fields must be null before the
    // first call.
    x->l_list = nullptr;
    x->l_source = nullptr;
    x->l_foldermode = 0;
    x->l_previous = nullptr;
    x->l_declarers = nullptr;
    x->l_prevdeclarers = nullptr;
    // The first scan runs during construction, so a new list is already filled. Without a patcher
    // refresh returns early, l_list stays null and the size is 0.
    dependencylist_refresh(x);
    return x;
}

void dependencylist_free(t_dependencylist* x)
{
    // The lists and declarer tables belong to the object. The patcher does not and is left alone.
    if (x->l_list)
        object_free(x->l_list);
    if (x->l_previous)
        object_free(x->l_previous);
    x->l_list = x->l_previous = nullptr;
    delete x->l_declarers;
    delete x->l_prevdeclarers;
    x->l_declarers = x->l_prevdeclarers = nullptr;
}

}  // namespace

// ---- dependencies ----

extern "C" void dependency_initclass(void)
{
    intern();
    if (s_dependency_class)
        return;
    t_class* c = class_new("dependency", (method)dependency_new, (method)dependency_free,
                           (long)sizeof(t_dependency), nullptr, A_CANT, 0);
    add_attr(c, "name", "symbol", (long)offsetof(t_dependency, d_name));
    add_attr(c, "type", "int32", (long)offsetof(t_dependency, d_type));
    add_attr(c, "flags", "long", (long)offsetof(t_dependency, d_flags));
    add_attr(c, "path", "filepath", (long)offsetof(t_dependency, d_path));
    // Sources are read through a getter because they are in an array object, not in a plain field,
    // and the attribute can't be set.
    class_addattr(c, attr_offset_new("sources", gensym("symbol"),
                                     ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     (method)dependency_getsources, nullptr, 0));
    class_register(gensym("nobox"), c);
    s_dependency_class = c;
}

extern "C" t_dependency* dependency_new(t_symbol* name, t_fourcc type)
{
    dependency_initclass();
    auto* d = static_cast<t_dependency*>(object_alloc(s_dependency_class));
    if (!d)
        return nullptr;
    d->d_name = or_empty(name);
    d->d_type = type;
    d->d_sources = atomarray_new(0, nullptr);
    d->d_flags = 0;
    d->d_path = 0;
    d->d_modtime = 0;
    d->d_size = 0;
    return d;
}

extern "C" long dependency_hassource(t_dependency* d, t_symbol* name)
{
    // The array can be null if it could not be made, so this and dependency_addsource both check
    // it.
    if (!d || !d->d_sources)
        return 0;
    for (long i = 0, n = (long)atomarray_getsize(d->d_sources); i < n; i++) {
        t_atom a;
        // Compares symbols by pointer, which is enough because equal names share one symbol.
        if (!atomarray_getindex(d->d_sources, i, &a) && atom_getsym(&a) == name)
            return 1;
    }
    return 0;
}

extern "C" void dependency_addsource(t_dependency* d, t_symbol* name)
{
    // A source is stored once however many boxes need the file. The empty symbol is a valid
    // source: it stands for a patcher that has no file name.
    if (!d || !name || !d->d_sources || dependency_hassource(d, name))
        return;
    t_atom a;
    atom_setsym(&a, name);
    atomarray_appendatom(d->d_sources, &a);
}

// ---- lists ----

extern "C" void dependencylist_initclass(void)
{
    dependency_initclass();
    if (s_dependencylist_class)
        return;
    t_class* c = class_new("dependencylist", (method)dependencylist_alloc,
                           (method)dependencylist_free, (long)sizeof(t_dependencylist), nullptr,
                           A_CANT, 0);
    class_addmethod(c, (method)dependencylist_refresh, "refresh", A_CANT, 0);
    class_addmethod(c, (method)list_getsize, "getsize", A_CANT, 0);
    class_addmethod(c, (method)list_filteredsize, "getfilteredsize", A_CANT, 0);
    class_addmethod(c, (method)list_getindex, "getindex", A_CANT, 0);
    class_addmethod(c, (method)list_getnamed, "getnamed", A_CANT, 0);
    class_addmethod(c, (method)dependencylist_funall, "funall", A_CANT, 0);
    class_addmethod(c, (method)list_build, "buildcollective", A_CANT, 0);
    // These typed methods are the receiving end of the "fileusage" evaluation in appendbox; their
    // names and argument types define what an object may declare.
    class_addmethod(c, (method)dependencylist_addfile, "addfile", A_LONG, A_SYM, A_LONG, 0);
    class_addmethod(c, (method)dependencylist_addfilename, "addfilename", A_LONG, A_SYM, 0);
    class_addmethod(c, (method)list_pathname, "addpathname", A_LONG, A_SYM, 0);
    class_addmethod(c, (method)dependencylist_addfiletype, "addfiletype", A_LONG, A_SYM, A_LONG,
                    A_SYM, 0);
    class_addmethod(c, (method)list_nothing, "copyfolder", A_SYM, A_LONG, 0);
    class_addmethod(c, (method)list_nothing, "makefolder", A_SYM, 0);
    class_register(gensym("nobox"), c);
    s_dependencylist_class = c;
}

extern "C" t_dependencylist* dependencylist_new(t_object* patcher)
{
    dependencylist_initclass();
    return static_cast<t_dependencylist*>(dependencylist_alloc(patcher));
}

extern "C" void dependencylist_refresh(t_dependencylist* x)
{
    if (!x || !x->l_patcher)
        return;
    intern();
    if (x->l_previous)
        object_free(x->l_previous);
    // The last scan moves aside and becomes the cache that investigatepatcher and copysource read.
    // On the first call it is null, so every patcher file is loaded.
    x->l_previous = x->l_list;
    x->l_list = new_list();
    delete x->l_prevdeclarers;
    // The declarer table moves along with its list; the two must describe the same scan.
    x->l_prevdeclarers = x->l_declarers;
    x->l_declarers = new (std::nothrow) t_dependency_declarers;
    t_symbol* saved = x->l_source;
    x->l_source = s.empty;
    appendpatcher(x, x->l_patcher, s.empty);
    x->l_source = saved;
    // The cache lives only as long as the walk. Files added later by other calls are therefore
    // investigated without it.
    if (x->l_previous)
        object_free(x->l_previous);
    x->l_previous = nullptr;
    delete x->l_prevdeclarers;
    x->l_prevdeclarers = nullptr;
}

extern "C" long dependencylist_getsize(t_dependencylist* x)
{
    return x && x->l_list ? (long)linklist_getsize(x->l_list) : 0;
}

extern "C" t_dependency* dependencylist_getindex(t_dependencylist* x, long index)
{
    // Checks the range itself, so callers may pass any index and get null when it is outside.
    if (!x || !x->l_list || index < 0 || index >= (long)linklist_getsize(x->l_list))
        return nullptr;
    return static_cast<t_dependency*>(linklist_getindex(x->l_list, index));
}

extern "C" t_dependency* dependencylist_getnamed(t_dependencylist* x, t_symbol* name,
                                                 const t_fourcc* types, short ntypes)
{
    return x ? find_in(x->l_list, name, types, ntypes) : nullptr;
}

extern "C" void dependencylist_funall(t_dependencylist* x, method fn, void* arg)
{
    if (!x || !x->l_list || !fn)
        return;
    using t_fn = void (*)(t_dependency*, void*);
    // The size is read once before the loop, so entries added by the callback are not visited.
    for (long i = 0, n = (long)linklist_getsize(x->l_list); i < n; i++)
        reinterpret_cast<t_fn>(fn)(dependencylist_getindex(x, i), arg);
}

extern "C" t_dependency* dependencylist_adddependency(t_dependencylist* x, t_symbol* name,
                                                      short path, const t_fourcc* types,
                                                      short ntypes, long flags, t_symbol* source,
                                                      long noinvestigate)
{
    if (!x || !name || !x->l_list)
        return nullptr;
    // A name already listed is not located or investigated again; only its flags and sources are
    // brought up to date below.
    t_dependency* d = find_in(x->l_list, name, types, ntypes);
    if (!d) {
        char found[kNameBytes];
        strncpy_zero(found, name->name, (long)sizeof found);
        t_fourcc type = 0;
        short where = path;
        // A given folder is the only place looked at. If the file isn't there, the entry is still
        // made, with type 0 and that folder.
        if (path) {
            t_fileinfo info;
            memset(&info, 0, sizeof info);
            if (!path_extendedfileinfo(found, path, &info, types, ntypes, 0))
                type = info.type;
        } else if (ntypes > 0 && typelist_included(kFolder, types, ntypes)) {
            type = kFolder;   // a folder's name: never located
        } else {
            char located[PATH_NAME_SIZE];
            strncpy_zero(located, found, (long)sizeof located);
            short outpath = 0;
            t_fourcc outtype = 0;
            if (!locatefile_extended(located, &outpath, &outtype, types, ntypes)) {
                where = outpath;
                type = outtype;
                // Locating may complete the name, for instance with a suffix, and the completed
                // name is the one stored.
                strncpy_zero(found, located, (long)sizeof found);
            }
        }
        d = dependency_new(gensym(found), type);
        if (!d)
            return nullptr;
        d->d_path = where;
        // Folders get no time here, so a refresh lists their contents each time instead of taking
        // them from the cache.
        if (where && type != kFolder) {
            int64_t mod = 0, size = 0;
            if (!path_getfiledatesandsize(found, where, nullptr, &mod, nullptr, &size)) {
                d->d_modtime = (uint64_t)mod;
                d->d_size = size;
            }
        }
        if (x->l_foldermode)
            d->d_flags = DEPENDENCY_FLAG_FROMONLYFOLDER;
        // Must come before investigate. A patcher that refers to itself, directly or through
        // others, then finds its entry and the recursion ends.
        linklist_append(x->l_list, d);
        if (!(noinvestigate & 1))
            investigate(x, d);
    }
    d->d_flags |= flags;
    // A file first met in a listed folder loses this mark once something outside folder mode needs
    // it. The order doesn't matter: if the other need came first, the mark was not set.
    if (!x->l_foldermode)
        d->d_flags &= ~(t_atom_long)DEPENDENCY_FLAG_FROMONLYFOLDER;
    dependency_addsource(d, source);
    return d;
}

extern "C" void dependencylist_addfile(t_dependencylist* x, long flags, t_symbol* name, long path)
{
    // Bit 0 of the flags makes the declaration have no effect.
    if (!x || (flags & 1))
        return;
    TypeList t = make_types(TYPELIST_EXTERNALS | TYPELIST_DOCUMENTS);
    // During a scan l_source names the declarer, which appendbox sets around the evaluation;
    // outside one the empty symbol is used.
    dependencylist_adddependency(x, name, (short)path, t.types, t.count, 0, or_empty(x->l_source),
                                 0);
}

extern "C" void dependencylist_addfilename(t_dependencylist* x, long flags, t_symbol* name)
{
    dependencylist_addfile(x, flags, name, 0);
}

extern "C" void dependencylist_addfiletype(t_dependencylist* x, long flags, t_symbol* name,
                                           long path, t_symbol* type)
{
    if (!x || (flags & 1))
        return;
    t_fourcc code = 0;
    // The type is given as a symbol and turned into a code, which limits the search to that single
    // type.
    if (type)
        fileformat_symtofiletype(type, &code);
    dependencylist_adddependency(x, name, (short)path, &code, 1, 0, or_empty(x->l_source), 0);
}

extern "C" long dependencylist_isexcludedfromcollective(t_dependency* d)
{
    if (!d)
        return 0;
    intern();
    // Either property set to "yes" leaves the file out. They are looked up by file name, so the
    // external needn't be loaded for this.
    if (classfilename_getproperty(d->d_name, s.factory) == s.yes)
        return 1;
    return classfilename_getproperty(d->d_name, s.exclude) == s.yes ? 1 : 0;
}

extern "C" long dependencylist_getfilteredsize(t_dependencylist* x, long flags)
{
    long count = 0;
    for (long i = 0, n = dependencylist_getsize(x); i < n; i++) {
        t_dependency* d = dependencylist_getindex(x, i);
        // These two tests must stay the same as in dependencylist_buildcollective, so the count
        // agrees with the entries it tries to add. The patcher itself is not in the count.
        if ((flags & 1) && is_external_type(d->d_type) && dependencylist_isexcludedfromcollective(d))
            continue;
        if (d->d_path && d->d_type == kFolder)
            continue;
        count++;
    }
    return count;
}

extern "C" long dependencylist_buildcollective(t_dependencylist* x, t_xpcoll* coll, long flags)
{
    if (!x || !coll)
        return 0;
    intern();
    if (x->l_patcher) {
        // The patcher's entry needs a name even if it was not saved: file name first, then "name",
        // then "title".
        t_symbol* name = object_attr_getsym(x->l_patcher, gensym("filename"));
        if (is_empty(name))
            name = object_attr_getsym(x->l_patcher, gensym("name"));
        if (is_empty(name))
            name = object_attr_getsym(x->l_patcher, gensym("title"));
        t_handle saved = nullptr;
        // A collective without its patcher is reported like any file left out.
        if (jpatcher_savetohandle(x->l_patcher, &saved) || !saved ||
            !xpcoll_addhandle(coll, saved, or_empty(name)->name, kJSON, 0, 0,
                              XPCENTRY_FLAG_LOADONOPEN | XPCENTRY_FLAG_TOPLEVEL,
                              (uint32_t)systime_seconds()))
            post("Unable to add %s!\n", or_empty(name)->name);
        // The handle was made for this call and is released whether or not the entry could be
        // added.
        if (saved)
            sysmem_freehandle(saved);
    }
    for (long i = 0, n = dependencylist_getsize(x); i < n; i++) {
        t_dependency* d = dependencylist_getindex(x, i);
        if ((flags & 1) && is_external_type(d->d_type) && dependencylist_isexcludedfromcollective(d))
            continue;
        if (d->d_path && d->d_type == kFolder)
            continue;
        if (d->d_path) {
            post("Adding file %s\n", d->d_name->name);
            // 0 means that the file went in, so the loop moves on. A failure, like a file without
            // a folder, falls through to the message below.
            if (!xpcoll_addfile(coll, d->d_name->name, d->d_name->name, d->d_path, d->d_type,
                                (uint32_t)d->d_modtime,
                                (flags & 2) ? XPCENTRY_FLAG_LOWPRIORITY : 0))
                continue;
        }
        post("Unable to add %s!\n", d->d_name->name);
    }
    // Bit 1 asks for low-priority entries. The marker is added only if the files above left none
    // in the collective, for instance when the list was empty.
    if ((flags & 2) && !xpcoll_haslowpriority(coll)) {
        cpost("adding the fake data thingie\n");
        if (!s_marker)
            s_marker = sysmem_newhandleclear(16);
        if (s_marker)
            xpcoll_addhandle(coll, s_marker, "fff888aaakkkeee", kMarkerType, 0, 0,
                             XPCENTRY_FLAG_LOWPRIORITY, (uint32_t)systime_seconds());
    }
    return 0;
}
