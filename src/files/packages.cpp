// packages.cpp: package folders. Every folder inside a package root is a
// package; its standard content folders join the search list, its
// "package-info.json" is kept, and other modules ask which folders of a
// given name the packages have. The roots are found once and watched; a
// change in a root rebuilds. Main thread only.

#include "files/packages_internal.h"

#include <cstring>

#include "files/pathlists_internal.h"
#include "files/prefs_hooks.h"
#include "kernel/post_internal.h"
#include "kiv/atomarray.h"
#include "kiv/classes.h"
#include "kiv/fileops.h"
#include "kiv/filewatcher.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "kiv/sysfile.h"
#include "object/dictionary_internal.h"

namespace {

constexpr int kMaxRoots = 16;

// The roots in search order; the used entries come first and the first
// entry doubles as the mark that the table has been filled.
short s_package_paths[kMaxRoots];

// The package folders joined to the search list, in this order.
const char* const kSearchPaths[] = {
    "examples", "externals", "patchers", "help",  "java-classes", "jsextensions", "jsui",
    "media",    "misc",      "docs",     "clippings", "javascript", "code",      "extras",
};

t_dictionary* s_package_infos = nullptr;

t_class* s_packages_class = nullptr;
t_class* s_packagewatcher_class = nullptr;

struct t_packagewatcher {
    t_object w_ob;
    void* w_watchers[kMaxRoots];   // one per root in table order, the rest null
};

t_packagewatcher* s_package_watcher = nullptr;

const t_fourcc kFolderType = KIV_FOURCC('f', 'o', 'l', 'd');

long root_count()
{
    long n = 0;
    while (n < kMaxRoots && s_package_paths[n])
        n++;
    return n;
}

// Enters a root unless the table is full or already holds it: a folder
// named twice would have its packages listed, loaded and watched twice.
void root_add(short path)
{
    long n = root_count();
    if (!path || n >= kMaxRoots)
        return;
    for (long i = 0; i < n; i++)
        if (s_package_paths[i] == path)
            return;
    s_package_paths[n] = path;
}

// The folder that a path name names, or 0 (a file, a bundle, nothing).
short folder_named(const char* pathname)
{
    short path = 0;
    char leaf[PATH_NAME_SIZE];
    if (!pathname || !*pathname || path_frompathname(pathname, &path, leaf) || leaf[0])
        return 0;
    return path;
}

// Entries of "packages.txt": the text before each ';', the line breaks
// after it skipped; the text after the last ';' is no entry.
void roots_fromtext(const char* text)
{
    const char* at = text;
    while (root_count() < kMaxRoots) {
        // One pass over the text however many entries it holds.
        const char* semi = at;
        while (*semi && *semi != ';')
            semi++;
        if (!*semi)
            return;
        size_t length = (size_t)(semi - at);
        // A longer entry cannot be a path name.
        if (length > 0 && length < PATH_NAME_SIZE) {
            char entry[PATH_NAME_SIZE];
            memcpy(entry, at, length);
            entry[length] = 0;
            root_add(folder_named(entry));
        }
        at = semi + 1;
        while (*at == '\r' || *at == '\n')
            at++;
    }
}

void roots_fromfile()
{
    short app = path_getapppath();
    t_filehandle fh = nullptr;
    if (!app || path_opensysfile("packages.txt", app, &fh, READ_PERM))
        return;
    t_handle text = sysmem_newhandle(0);
    // Read as zero-terminated text: a zero byte inside ends it.
    if (text && sysfile_readtextfile(fh, text, 0, SYSFILE_TEXT_TERMINATE) == 0 &&
        sysmem_handlesize(text) > 0) {
        sysmem_lockhandle(text, 1);
        roots_fromtext(*text);
    }
    if (text)
        sysmem_freehandle(text);
    sysfile_close(fh);
}

void packagewatcher_filechanged(t_packagewatcher*, const char*, t_atom_long)
{
    packages_path_build();
    prefs_hooks::extras_update();
}

void packagewatcher_free(t_packagewatcher* x)
{
    for (int i = 0; i < kMaxRoots && x->w_watchers[i]; i++) {
        filewatcher_stop(x->w_watchers[i]);
        object_free(x->w_watchers[i]);
        x->w_watchers[i] = nullptr;
    }
}

void* packagewatcher_new(void)
{
    auto* x = (t_packagewatcher*)object_alloc(s_packagewatcher_class);
    if (x)
        for (int i = 0; i < kMaxRoots; i++)
            x->w_watchers[i] = nullptr;
    return x;
}

void packagewatcher_quittask(void*)
{
    if (s_package_watcher)
        object_free(s_package_watcher);
    s_package_watcher = nullptr;
}

void packagewatcher_initclass()
{
    if (s_packagewatcher_class)
        return;
    t_class* c = class_new("packagewatcher", (method)packagewatcher_new, (method)packagewatcher_free,
                           (long)sizeof(t_packagewatcher), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, (method)packagewatcher_filechanged, "filechanged", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_packagewatcher_class = c;
    quittask_install((method)packagewatcher_quittask, nullptr);
}

void packages_watchroots()
{
    packagewatcher_initclass();
    if (!s_packagewatcher_class || s_package_watcher)
        return;
    s_package_watcher = (t_packagewatcher*)packagewatcher_new();
    if (!s_package_watcher)
        return;
    int made = 0;
    for (long i = 0; i < root_count(); i++) {
        void* w = filewatcher_new(&s_package_watcher->w_ob, s_package_paths[i], "");
        if (!w)
            continue;
        filewatcher_start(w);
        s_package_watcher->w_watchers[made++] = w;
    }
}

void packages_fillroots()
{
    packages_initclass();
    root_add(folder_named("./packages/"));
    // The user's Packages folder is ours to make.
    if (short kiv = path_userkivfolder()) {
        short user = 0;
        if (path_getpath(kiv, "Packages", &user) == 0 || path_createfolder(kiv, "Packages", &user) == 0)
            root_add(user);
    }
    roots_fromfile();
    // A table left empty is looked for again at the next call; a watcher
    // made for it would watch nothing and be made again each time.
    if (root_count())
        packages_watchroots();
}

// Calls fn with every package folder (root order, then folder order) and
// its name; a non-zero answer stops the walk.
template <typename Fn>
void packages_each(Fn fn)
{
    char* name = (char*)sysmem_newptr(PATH_NAME_SIZE);
    if (!name)
        return;
    for (long i = 0; i < root_count(); i++) {
        t_folderstate* state = path_openfolder(s_package_paths[i]);
        if (!state)
            continue;
        t_fourcc type = 0;
        bool stop = false;
        while (!stop && path_foldernextfile(state, &type, name, 0)) {
            // A bundle reports its own type: it is no package.
            short package = 0;
            if (type == kFolderType && path_getpath(s_package_paths[i], name, &package) == 0)
                stop = fn(package, name);
        }
        path_closefolder(state);
        if (stop)
            break;
    }
    sysmem_freeptr(name);
}

void list_append(t_linklist* list, short path) { linklist_append(list, (void*)(t_ptr_int)path); }

short list_item(t_linklist* list, long index) { return (short)(t_ptr_int)linklist_getindex(list, index); }

// The first byte of a name, lower-cased, as a signed byte.
signed char first_letter(t_symbol* name)
{
    unsigned char c = name && name->name ? (unsigned char)name->name[0] : 0;
    if (c >= 'A' && c <= 'Z')
        c = (unsigned char)(c - 'A' + 'a');
    return (signed char)c;
}

long package_entry_alphabetical_cmpfn(void* a, void* b)
{
    auto* ea = (t_dictionary_entry*)a;
    auto* eb = (t_dictionary_entry*)b;
    return package_file_alphabetical_cmpfn((t_package_file*)ea->de_value.value.w_obj,
                                           (t_package_file*)eb->de_value.value.w_obj);
}

// Frees the records and then the dictionary.
void names_free(t_dictionary* names)
{
    for (long i = 0; i < linklist_getsize(names->d_order); i++) {
        auto* e = (t_dictionary_entry*)linklist_getindex(names->d_order, i);
        auto* record = (t_package_file*)e->de_value.value.w_obj;
        package_file_free(&record);
    }
    object_free(names);
}

void* packages_new(void) { return s_packages_class ? object_alloc(s_packages_class) : nullptr; }

t_kiv_err packages_getsubpaths(t_object*, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (ac < 1 || !av || atom_gettype(av) != A_SYM)
        return -1;
    short path = ac > 1 ? (short)atom_getlong(av + 1) : 0;
    t_linklist* list = packages_createsubpathlist(atom_getsym(av)->name, path);
    if (!list)
        return 0;
    long n = (long)linklist_getsize(list);
    if (n > 0 && rv) {
        t_atom* names = (t_atom*)sysmem_newptr((unsigned long)n * sizeof(t_atom));
        if (names) {
            long count = 0;
            char pathname[PATH_NAME_SIZE];
            for (long i = 0; i < n; i++)
                if (path_topathname(list_item(list, i), "", pathname) == 0)
                    atom_setsym(&names[count++], gensym(pathname));
            if (count)
                if (void* array = object_new(gensym("nobox"), gensym("atomarray"), (void*)(t_ptr_int)count, names))
                    atom_setobj(rv, array);
            sysmem_freeptr(names);
        }
    }
    object_free(list);
    return 0;
}

}  // namespace

// ---- the class ----

extern "C" void packages_initclass(void)
{
    if (s_packages_class)
        return;
    t_class* c = class_new("packages", (method)packages_new, nullptr, (long)sizeof(t_object), nullptr, 0);
    if (!c)
        return;
    c->c_flags |= 2;
    class_addmethod(c, (method)packages_getsubpaths, "getsubpaths", A_GIMMEBACK, 0);
    class_register(gensym("nobox"), c);
    s_packages_class = c;
}

extern "C" void packages_initsupportfolder(void) {}

// ---- sub-path lists ----

extern "C" KIV_API t_linklist* packages_createsubpathlist(const char* name, short path)
{
    t_linklist* list = linklist_new();
    if (!list)
        return nullptr;
    linklist_flags(list, OBJ_FLAG_DATA);
    if (!name)
        name = "";
    short support = 0;
    if (path < 0)
        list_append(list, path);
    else if (path > 0 && *name && path_sysnameinpath(name, &support) == 0)
        list_append(list, support);
    if (!s_package_paths[0])
        packages_fillroots();
    if (!*name)
        return list;
    bool self = strcmp(name, ".") == 0;
    packages_each([&](short package, const char*) {
        short sub = 0;
        if (self)
            list_append(list, package);
        else if (path_getpath(package, name, &sub) == 0)
            list_append(list, sub);
        return false;
    });
    return list;
}

// ---- the search list and the information dictionary ----

extern "C" short packages_path_build(void)
{
    for (const char* name : kSearchPaths) {
        t_linklist* list = packages_createsubpathlist(name, 0);
        if (!list)
            continue;
        for (long i = 0; i < linklist_getsize(list); i++)
            path_build(&g_pathlist_search, list_item(list, i), 1);
        object_free(list);
    }
    if (!s_package_infos)
        s_package_infos = dictionary_new();
    if (!s_package_infos)
        return 0;
    packages_each([](short package, const char* folder) {
        t_dictionary* info = nullptr;
        if (dictionary_read("package-info.json", package, &info) || !info) {
            info = dictionary_new();
            if (info)
                dictionary_appendstring(info, gensym("name"), folder);
        }
        if (info && dictionary_appenddictionary(s_package_infos, gensym(folder), (t_object*)info))
            object_free(info);
        return false;
    });
    return 0;
}

extern "C" t_dictionary* packages_cloneinfo(void)
{
    return s_package_infos ? dictionary_clone(s_package_infos) : dictionary_new();
}

// ---- files of one kind ----

extern "C" t_package_file* package_file_new(short path, t_symbol* filename, t_symbol* basename)
{
    auto* record = (t_package_file*)sysmem_newptr(sizeof(t_package_file));
    if (!record)
        return nullptr;
    record->pf_name = filename;
    record->pf_basename = basename;
    record->pf_path = path;
    return record;
}

extern "C" void package_file_free(t_package_file** record)
{
    if (!record || !*record)
        return;
    sysmem_freeptr(*record);
    *record = nullptr;
}

extern "C" long package_file_alphabetical_cmpfn(t_package_file* a, t_package_file* b)
{
    if (!a || !b)
        return 0;
    return first_letter(a->pf_name) < first_letter(b->pf_name);
}

extern "C" KIV_API short packages_getsubpathcontents(const char* subfoldername, const char* suffix, short path,
                                                     t_linklist** subpathlist, t_dictionary** names)
{
    if (subpathlist)
        *subpathlist = nullptr;
    if (names)
        *names = nullptr;
    t_linklist* list = packages_createsubpathlist(subfoldername, path);
    t_dictionary* found = dictionary_new();
    char* entry = (char*)sysmem_newptr(PATH_NAME_SIZE);
    const char* wanted = suffix ? suffix : "";
    for (long i = 0; list && found && entry && i < linklist_getsize(list); i++) {
        t_folderstate* state = path_openfolder(list_item(list, i));
        if (!state)
            continue;
        t_fourcc type = 0;
        while (path_foldernextfile(state, &type, entry, 0)) {
            char* dot = strrchr(entry, '.');
            if (!dot || strcmp(dot, wanted) != 0)
                continue;
            t_symbol* filename = gensym(entry);
            *dot = 0;
            t_symbol* base = gensym(entry);
            if (dictionary_hasentry(found, base)) {
                warn("multiple %s files named '%s', only the first one will be used",
                     subfoldername ? subfoldername : "", base->name);
                continue;
            }
            t_package_file* record = package_file_new(list_item(list, i), filename, base);
            if (record && dictionary_appendobject_flags(found, base, (t_object*)record, OBJ_FLAG_DATA))
                package_file_free(&record);
        }
        path_closefolder(state);
    }
    if (entry)
        sysmem_freeptr(entry);
    if (found) {
        if (names) {
            linklist_sort(found->d_order, package_entry_alphabetical_cmpfn);
            *names = found;
        } else {
            names_free(found);
        }
    }
    if (list) {
        if (subpathlist)
            *subpathlist = list;
        else
            object_free(list);
    }
    return 0;
}

// ---- packages by name ----

extern "C" KIV_API short packages_getpackagepath(const char* packagename)
{
    if (!packagename)
        return 0;
    t_linklist* list = packages_createsubpathlist(".", 0);
    if (!list)
        return 0;
    short found = 0;
    char pathname[PATH_NAME_SIZE];
    for (long i = 0; !found && i < linklist_getsize(list); i++) {
        short package = list_item(list, i);
        if (path_topathname(package, "", pathname))
            continue;
        const char* slash = strrchr(pathname, '/');
        if (strcmp(slash ? slash + 1 : pathname, packagename) == 0)
            found = package;
    }
    object_free(list);
    return found;
}

// ---- test hooks ----

extern "C" void packages_reset(void)
{
    packagewatcher_quittask(nullptr);
    for (short& root : s_package_paths)
        root = 0;
    if (s_package_infos)
        object_free(s_package_infos);
    s_package_infos = nullptr;
}

extern "C" long packages_getroots(short* roots)
{
    long n = root_count();
    for (long i = 0; roots && i < n; i++)
        roots[i] = s_package_paths[i];
    return n;
}

extern "C" t_dictionary* packages_getinfo(void) { return s_package_infos; }

extern "C" long packages_watchedroots(void)
{
    if (!s_package_watcher)
        return -1;
    long n = 0;
    while (n < kMaxRoots && s_package_watcher->w_watchers[n])
        n++;
    return n;
}
