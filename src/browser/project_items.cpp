// project_items.cpp: how files become a project's items, the dependencies its
// patchers bring in, copying files into the category folders, removing
// items, and the file-usage declarations a dependency scan hands a project.
// Main thread only.

#include "browser/project_items.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "browser/project.h"
#include "browser/project_zip.h"
#include "browser/relative_path.h"
#include "files/file_platform.h"
#include "files/fileformats_internal.h"
#include "files/fileref_internal.h"
#include "kiv/atoms.h"
#include "kiv/binbuf.h"
#include "kiv/classes.h"
#include "kiv/fileformats.h"
#include "kiv/fileinfo.h"
#include "kiv/filekinds.h"
#include "kiv/fileops.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/json.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "loader/dependencies_internal.h"
#include "loader/xpcoll_internal.h"
#include "object/charset_internal.h"
#include "object/class_properties.h"

namespace {

// Null until project_cx_initclass has registered the class, which also makes a second registration
// a no-op.
t_class* s_project_cx_class = nullptr;

// A name that stays inside the folder it is looked up in.
bool plain_name(const char* name)
{
    // Refuses "", ".", ".." and anything with a slash, such as "sub/drum.aif", because item names
    // are joined to folders to form paths.
    return name && *name && strcmp(name, ".") != 0 && strcmp(name, "..") != 0 &&
           !strchr(name, '/');
}

t_symbol* kind_of_file(const char* name, short folder)
{
    t_symbol* kind = nullptr;
    filekind_getname(name, folder, &kind);
    // The result is never null, so callers can go straight on to look up a category for it.
    return kind ? kind : gensym("file");
}

// Where an item is now, for the notifications: the located name and folder,
// else its own name and 0.
struct Location {
    char name[PATH_NAME_SIZE];
    // 0 means not found. PROJECT_NOPATH means the item has no file and lives in an open patcher,
    // so code that reads the disk has to test for both.
    short path;
};

Location locate(t_project* x, t_dataspec* spec, long* islocal = nullptr)
{
    Location at;
    at.path = 0;
    // islocal goes in and out: callers fill it with the item's present flag and compare
    // afterwards. On failure the name is written again from the item, so at.name is valid either
    // way.
    if (project_locate_dataspec(x, spec, at.name, &at.path, islocal) != 0) {
        strncpy_zero(at.name, spec->name->name, (long)sizeof at.name);
        at.path = 0;
    }
    return at;
}

// Where the clients are told an item is. A missing item was just looked for
// in vain: it is told by name, without a search through every folder again.
Location told_location(t_project* x, t_dataspec* spec)
{
    if (!spec->missing)
        return locate(x, spec);
    Location at;
    strncpy_zero(at.name, spec->name->name, (long)sizeof at.name);
    at.path = 0;
    return at;
}

void notify(t_project* x, const char* message, t_dataspec* spec)
{
    // The location is worked out at the moment of the call, so changes to the item's name, folder
    // or missing flag must come before it.
    Location at = told_location(x, spec);
    project_notify_item(x, gensym(message), at.name, at.path);
}

// Frees an item that never went into a list, so nobody hears of it.
void discard(t_dataspec* spec)
{
    // Unlike project_free_dataspec, this handles neither a watcher nor an open patcher, so an item
    // that has been given one must not come here.
    if (spec->parents)
        object_free(spec->parents);
    sysmem_freeptr(spec);
}

// ---- parents ----

t_linklist* parents_of(t_dataspec* spec)
{
    if (!spec->parents) {
        spec->parents = linklist_new();
        // The list only refers to the parents. They belong to the project's category lists, and
        // freeing this list must leave them alive.
        linklist_flags(spec->parents, OBJ_FLAG_REF);
    }
    return spec->parents;
}

// No list and an empty list mean the same: nothing in the project brings this item in.
bool has_parents(t_dataspec* spec) { return spec->parents && linklist_getsize(spec->parents) > 0; }

// Takes the parent out of the item's list; true when the list became empty
// by it (the list is then freed).
bool forget_parent(t_dataspec* spec, t_dataspec* parent)
{
    // An item that did not have this parent gives false, even if it has no parents at all.
    // orphan_children relies on this to pick only items that lost their last parent just now.
    if (!spec->parents || linklist_objptr2index(spec->parents, parent) < 0)
        return false;
    linklist_chuckobject(spec->parents, parent);
    if (linklist_getsize(spec->parents) > 0)
        return false;
    object_free(spec->parents);
    spec->parents = nullptr;
    return true;
}

void collect(void* item, void* into)
{
    if (item)
        static_cast<std::vector<t_dataspec*>*>(into)->push_back((t_dataspec*)item);
}

// The items of a category, or of all in table order, taken in one walk: a
// list reached by index is walked again from its head for each index.
std::vector<t_dataspec*> category_items(t_project* x, long category)
{
    // The result is a snapshot, so a caller can add, move or remove items while going through it
    // without disturbing the walk.
    std::vector<t_dataspec*> items;
    if (x->items[category])
        linklist_funall(x->items[category], collect, &items);
    return items;
}

std::vector<t_dataspec*> all_items(t_project* x)
{
    std::vector<t_dataspec*> items;
    for (long c = 0; c < PROJECT_NUMCATEGORIES; c++)
        if (x->items[c])
            linklist_funall(x->items[c], collect, &items);
    return items;
}

// Frees the items after taking them out of their lists and out of every
// remaining item's parents, so no list keeps a freed item.
void free_items(t_project* x, const std::vector<t_dataspec*>& doomed)
{
    if (doomed.empty())
        return;
    // A set, because every parent of every remaining item is tested against it below.
    std::set<t_dataspec*> gone(doomed.begin(), doomed.end());
    // All doomed items leave their lists before the next walk, so all_items returns survivors only
    // and no doomed item is edited.
    for (t_dataspec* spec : doomed)
        project_items_remove(x, spec);
    for (t_dataspec* spec : all_items(x)) {
        if (!spec->parents)
            continue;
        // With A and B doomed, an item with parents A and D keeps D, while one with only B loses
        // its list. Items orphaned this way are not freed here;
        // project_update_dependencies_forspec repeats its search for them.
        std::vector<t_dataspec*> parents, kept;
        linklist_funall(spec->parents, collect, &parents);
        for (t_dataspec* parent : parents)
            if (!gone.count(parent))
                kept.push_back(parent);
        if (kept.size() == parents.size())
            continue;
        linklist_clear(spec->parents);
        for (t_dataspec* parent : kept)
            linklist_append(spec->parents, parent);
        if (kept.empty()) {
            object_free(spec->parents);
            spec->parents = nullptr;
        }
    }
    // Freed last, when no list refers to them any more, since each free also notifies the clients,
    // who may look at the project.
    for (t_dataspec* spec : doomed)
        project_free_dataspec(x, spec);
}

// Takes the item out of every other item's parents; the implicit items left
// without parents are freed, and so on down.
void orphan_children(t_project* x, t_dataspec* parent)
{
    std::vector<t_dataspec*> orphans;
    // If a patcher brings in "voice", and "voice" brings in drum.aif, deleting the patcher orphans
    // "voice", and the recursion then orphans drum.aif. Had the user added drum.aif explicitly, it
    // would stay, without parents.
    for (t_dataspec* spec : all_items(x))
        if (spec != parent && forget_parent(spec, parent) && !spec->explicit_)
            orphans.push_back(spec);
    // All orphans leave the lists before any recursion starts. Otherwise a nested walk could reach
    // an orphan that this level is still going to free.
    for (t_dataspec* orphan : orphans)
        project_items_remove(x, orphan);
    for (t_dataspec* orphan : orphans) {
        // Comes before the free, because the recursion compares pointers to this orphan and has to
        // take it out of its children's parent lists.
        orphan_children(x, orphan);
        project_free_dataspec(x, orphan);
    }
}

std::vector<t_dataspec*> implicit_items(t_project* x, bool withoutparentsonly)
{
    std::vector<t_dataspec*> found;
    // With withoutparentsonly set this finds orphans to free; without it, everything that
    // dependencies have brought in.
    for (t_dataspec* spec : all_items(x))
        if (!spec->explicit_ && (!withoutparentsonly || !has_parents(spec)))
            found.push_back(spec);
    return found;
}

// ---- comparing and copying files ----

// The file as the system names it ("/home/me/Song/media/drum.aif").
std::string system_path(short folder, const char* name)
{
    char full[PATH_NAME_SIZE], native[PATH_NAME_SIZE];
    // When either conversion fails the bare name is returned. It still serves in a message, but as
    // a path it would be relative.
    if (path_topathname(folder, name, full) || path_nameconform(full, native, 3, 3))
        return name;
    return native;
}

// Whether the two files hold the same bytes; false when either cannot be read.
bool same_content(const std::string& a, const std::string& b)
{
    FILE* fa = fopen(a.c_str(), "rb");
    // The second file is opened only if the first could be, and both handles are closed below only
    // where they exist.
    FILE* fb = fa ? fopen(b.c_str(), "rb") : nullptr;
    bool same = fa && fb;
    char ba[8192], bb[8192];
    while (same) {
        size_t na = fread(ba, 1, sizeof ba, fa);
        size_t nb = fread(bb, 1, sizeof bb, fb);
        // Different counts mean different lengths, as fread falls short only at the end of a file
        // or on an error. ferror keeps two failed reads from passing as equal.
        if (na != nb || memcmp(ba, bb, na) != 0 || ferror(fa) || ferror(fb))
            same = false;
        else if (na == 0)
            break;
    }
    if (fa)
        fclose(fa);
    if (fb)
        fclose(fb);
    return same;
}

// The project's copy of a name stays: an identical file is the copy already,
// a different one is the user's work. Only the second is worth a word.
void keep_project_copy(t_project* x, const char* name, short folder, short sub)
{
    std::string theirs = system_path(folder, name), ours = system_path(sub, name);
    if (!same_content(theirs, ours))
        object_warn(&x->ob,
                    "%s was not copied into the project: it keeps its own %s, which differs",
                    theirs.c_str(), ours.c_str());
}

// Kept is a success for callers: the project has a file of that name, only not a new one. Failed
// alone makes copy_or_move return an error.
enum class Placed { Copied, Kept, Failed };

// The projects with an open batch of copies: depth, whether a copy was made
// meanwhile, and the names each folder copied into holds (keys of
// file_platform_namekey), listed once at its first copy.
struct Batch {
    // Batches nest, and only the end that brings this back to 0 closes the batch.
    long depth = 0;
    // Remembers that the search index must be rebuilt, so that many copies cost one rebuild at the
    // end.
    bool stale = false;
    // A folder without an entry has not been listed yet, which is different from an entry with an
    // empty set.
    std::map<short, std::unordered_set<std::string>> names;
};
std::map<t_project*, Batch>& batches()
{
    // A project has an entry only between the outermost begin and its end. A begin without its end
    // leaves the entry here, and the search index is then marked stale but not rebuilt after
    // copies.
    static std::map<t_project*, Batch> open;
    return open;
}

// The names in a folder, or false when it cannot be read.
bool list_names(short folder, std::unordered_set<std::string>* out)
{
    char full[PATH_NAME_SIZE], native[PATH_NAME_SIZE];
    // False tells the caller to ask the disk directly; an empty set with true means that the
    // folder really is empty.
    if (path_topathname(folder, "", full) || path_nameconform(full, native, 3, 3))
        return false;
    DIR* dir = opendir(native);
    if (!dir)
        return false;
    while (struct dirent* e = readdir(dir))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            out->insert(file_platform_namekey(e->d_name));
    closedir(dir);
    return true;
}

// Whether the folder holds the name in any case. Within a batch the folder
// is listed once and the batch's own copies added, so a thousand copies do
// not walk a growing folder a thousand times; an item another program puts
// there meanwhile is still never replaced, the rename refusing it.
bool folder_holds(t_project* x, short folder, const char* name)
{
    auto batch = batches().find(x);
    // Outside a batch there is no listing to keep up to date, so each question goes to the disk.
    if (batch == batches().end())
        return path_exists(folder, name);
    auto& names = batch->second.names;
    auto listed = names.find(folder);
    if (listed == names.end()) {
        std::unordered_set<std::string> found;
        // A failed listing is not stored. Storing an empty set would make every name look free;
        // this way the next call tries to list again.
        if (!list_names(folder, &found))
            return path_exists(folder, name);
        listed = names.emplace(folder, std::move(found)).first;
    }
    return listed->second.count(file_platform_namekey(name)) != 0;
}

void note_placed(t_project* x, short folder, const char* name)
{
    auto batch = batches().find(x);
    if (batch == batches().end())
        return;
    auto listed = batch->second.names.find(folder);
    // A folder that was not listed needs no note: if it is listed later, the file is already on
    // disk and is found there.
    if (listed != batch->second.names.end())
        listed->second.insert(file_platform_namekey(name));
}

// Copies or moves the file into the subfolder under its own name. Nothing
// there is ever replaced: a file of that name (in any case) that was there
// before, or that appears meanwhile, is kept.
Placed place_file(t_project* x, const char* name, short folder, short sub, bool move)
{
    // A kept file ends the work even for a move, so the source then stays where it was.
    if (folder_holds(x, sub, name)) {
        keep_project_copy(x, name, folder, sub);
        return Placed::Kept;
    }
    short err = move ? path_movenewfile(folder, name, sub, name)
                     : path_copynewfile(folder, name, sub, name);
    if (!err) {
        note_placed(x, sub, name);
        return Placed::Copied;
    }
    // Tells a name that appeared between the check and the copy from a real error. It asks the
    // disk rather than folder_holds, because a batch's listing has just said that the name is
    // free.
    if (path_exists(sub, name)) {
        note_placed(x, sub, name);
        keep_project_copy(x, name, folder, sub);
        return Placed::Kept;
    }
    object_error(&x->ob, "%s: error %d copying into the project folder", name, (int)err);
    return Placed::Failed;
}

void index_changed(t_project* x)
{
    // Inside a batch the rebuild waits for project_items_batch_end; outside one it happens after
    // each copy.
    auto found = batches().find(x);
    if (found != batches().end())
        found->second.stale = true;
    else
        project_searchpath_rebuild(x);
}

long copy_or_move(t_project* x, t_project_catref* category, const char* name, short folder,
                  short* outfolder, bool move)
{
    // Set to 0 first, so each failure below also reads as no folder. After success it is the
    // category folder, whether the file was copied, kept or already there.
    if (outfolder)
        *outfolder = 0;
    if (!x || !category || !name || !*name)
        return -1;
    // Creates the category folder if it is absent, so even a call that is refused further down can
    // leave a new folder behind.
    short sub = project_getpathforcategory(x, category);
    if (!sub)
        return -1;
    // A file already in its category folder needs no work and counts as success.
    if (folder != sub) {
        if (folder > 0 || !project_itemname_is_valid(x, name))
            return -1;
        Placed placed = place_file(x, name, folder, sub, move);
        if (placed == Placed::Failed)
            return -1;
        // A kept file changes nothing on disk, so the search index stays valid. A move does not
        // trigger a rebuild here either.
        if (placed == Placed::Copied && !move)
            index_changed(x);
    }
    if (outfolder)
        *outfolder = sub;
    return 0;
}

// ---- dependencies ----

// A string or symbol entry of a dictionary as text, normalised to composed
// UTF-8; empty when absent.
std::string dict_text(t_dictionary* d, const char* key)
{
    const char* text = nullptr;
    t_symbol* s = nullptr;
    if (dictionary_entryisstring(d, gensym(key)))
        dictionary_getstring(d, gensym(key), &text);
    else if (!dictionary_getsym(d, gensym(key), &s) && s)
        text = s->name;
    if (!text)
        return "";
    char* conformed = nullptr;
    long size = 0;
    // A result of 1 comes with a converted copy that has to be freed here. In any other case the
    // text is returned as it was stored.
    if (kivstring_conform(text, (long)strlen(text), &conformed, &size) == 1 && conformed) {
        std::string out = conformed;
        sysmem_freeptr(conformed);
        return out;
    }
    return text;
}

t_dictionary* patcher_dictionary(t_project* x, t_dataspec* spec)
{
    // Filled only because locate takes it; this function does not change the item's local flag.
    long islocal = spec->local;
    Location at = locate(x, spec, &islocal);
    if (!at.path)
        return nullptr;
    t_dictionary* d = nullptr;
    // The patcher exists only in memory, so it is asked to write itself into a new dictionary. In
    // this case as in the file case the caller owns the result and has to free it.
    if (at.path == PROJECT_NOPATH) {
        if (!spec->patcher)
            return nullptr;
        d = dictionary_new();
        if (object_method(spec->patcher, gensym("appendtodictionary"), d)) {
            object_free(d);
            return nullptr;
        }
        return d;
    }
    if (dictionary_read(at.name, at.path, &d) || !d)
        return nullptr;
    return d;
}

// Locates the item again, in the known folder when the look-up misses it;
// a found file gives the item its kind.
void relocate(t_project* x, t_dataspec* spec, short folder)
{
    long islocal = spec->local;
    Location at = locate(x, spec, &islocal);
    // The folder is only a hint, used when the normal look-up fails. It stays stored in the item
    // even if the second attempt fails too.
    if (!at.path && folder) {
        spec->path = folder;
        islocal = spec->local;
        at = locate(x, spec, &islocal);
    }
    spec->missing = at.path == 0;
    // A missing item keeps its former kind, and so its category. An item without a file has
    // nothing on disk to judge the kind by.
    if (at.path && at.path != PROJECT_NOPATH)
        spec->kind = kind_of_file(at.name, at.path);
}

void add_dependency(t_project* x, t_dataspec* parent, t_dictionary* entry)
{
    // The entry belongs to a dictionary that the caller frees afterwards, so its texts are taken
    // as copies.
    std::string name = dict_text(entry, "name");
    if (name.empty() || !project_itemname_is_valid(x, name.c_str()))
        return;
    t_symbol* type = nullptr;
    dictionary_getsym(entry, gensym("type"), &type);
    // A name without a suffix ("voice", an abstraction) takes the kind of
    // its type's first suffix.
    t_symbol* kind = nullptr;
    // Stays 0 when the entry has no type or an unknown one, and the kind then rests on the file
    // name alone.
    t_fourcc code = 0;
    if (type)
        fileformat_symtofiletype(type, &code);
    if (filekind_getname_fromfilename(name.c_str(), code, &kind) || !kind || !kind->name[0])
        kind = nullptr;
    short folder = 0;
    std::string bootpath = dict_text(entry, "bootpath");
    char file[PATH_NAME_SIZE];
    // The boot path counts only if all of it resolves to a folder. Failing that, the parent's
    // stored folder is the hint, unless the parent is a patcher without a file.
    if (bootpath.empty() || path_frompathname(bootpath.c_str(), &folder, file) || file[0])
        folder = 0;
    if (!folder)
        folder = parent->path == PROJECT_NOPATH ? 0 : parent->path;

    t_dataspec* dep = project_items_find(x, name.c_str(), nullptr);
    bool made = false;
    if (!dep) {
        t_symbol* patcher = gensym("patcher");
        // The kind passed in matters when the file cannot be found: a missing abstraction is still
        // listed as a patcher, while other missing files become plain "file" items.
        dep = project_create_dataspec(x, gensym(name.c_str()), kind == patcher ? patcher : nullptr,
                                      0, parent->local, 0, 0);
        if (!dep)
            return;
        if (dep->missing && folder)
            relocate(x, dep, folder);
        // The local flag was only borrowed from the parent, so finding the file elsewhere is not a
        // disagreement with anything the user chose.
        dep->mismatch = 0;
        made = true;
        // Found under a fuller name ("drum" as drum.aif) that is an item already.
        if (t_dataspec* same = project_items_find(x, dep->name->name, nullptr)) {
            discard(dep);
            dep = same;
            made = false;
        }
    } else {
        bool wasmissing = dep->missing != 0;
        t_symbol* waskind = dep->kind;
        relocate(x, dep, folder);
        // An item already in the project is touched only if it was found or lost, or changed kind.
        // A new kind can mean another category, and the item then goes to the end of that list.
        if ((dep->missing != 0) != wasmissing || dep->kind != waskind) {
            t_project_catref* to = project_category_for_filekind(dep->kind);
            long now = project_items_category(x, dep);
            if (to && project_category_to_index(to) != now) {
                project_items_remove(x, dep);
                project_items_append(x, project_category_to_index(to), dep);
            }
            // Clients get "add" again for an item they know, which is how they learn its new
            // state.
            notify(x, "add", dep);
        }
    }
    // An item named twice by the same patcher gets that parent once. parents_of creates the list
    // if needed, so dep->parents can be used directly on the next line.
    if (linklist_objptr2index(parents_of(dep), parent) < 0)
        linklist_append(dep->parents, parent);
    if (made) {
        // The parent is linked before the item is announced, so clients already see it as a
        // dependency. On failure no list has taken the item, and it can simply be discarded.
        if (project_add_dataspec(x, dep) < 0) {
            error("project: error adding dataspec for %s (invalid data type)", name.c_str());
            discard(dep);
            return;
        }
        // Only a newly made item is followed further, which ends cycles. If A uses B and B uses A,
        // adding A makes B, and B then finds A present and just becomes its parent.
        project_add_dependencies_forspec(x, dep);
    }
    // A missing item has no file to watch.
    if (!dep->missing)
        project_watch_dataspec_forfile(x, dep, 0);
}

// ---- adding ----

// Externals the application ships, or that refuse collectives, are no items.
bool refused_external(t_project* x, t_project_catref* category, const char* name, short folder)
{
    // Files of other categories are not asked for these properties at all. For externals, either
    // property set to "yes" posts a warning and makes project_add_file return 0.
    if (project_category_to_index(category) != PROJECT_CAT_EXTERNALS)
        return false;
    t_symbol* yes = gensym("yes");
    if (classfilename_getproperty_forfile(gensym(name), folder, gensym("wbtfactoryexternal")) ==
        yes) {
        object_warn(&x->ob, "%s: cannot add Wbt factory externals to projects", name);
        return true;
    }
    if (classfilename_getproperty_forfile(gensym(name), folder,
                                          gensym("wbtexcludefromcollectives")) == yes) {
        object_warn(&x->ob,
                    "%s: cannot add external to project since it has wbtexcludefromcollectives "
                    "property",
                    name);
        return true;
    }
    return false;
}

// Adds every file of the folder, then walks its subfolders the same way.
long add_folder(t_project* x, short folder)
{
    t_folderstate* state = path_openfolder(folder);
    if (!state)
        return -1;
    std::vector<std::string> files, folders;
    t_fourcc type = 0;
    char name[PATH_NAME_SIZE];
    // The listing is read to the end and closed before anything is added, because adding can copy
    // files into folders and the recursion would otherwise hold one open listing per level.
    while (path_foldernextfile(state, &type, name, 0))
        (type == FILEFORMAT_FOLDER ? folders : files).push_back(name);
    path_closefolder(state);
    // The result is ignored on purpose of the walk: one refused or duplicate file does not stop
    // the others.
    for (const std::string& f : files)
        project_add_file(x, gensym(f.c_str()), folder, -1, nullptr);
    for (const std::string& f : folders) {
        short sub = 0;
        // Subfolders that cannot be opened are skipped silently; -1 is returned only for the
        // folder the call began with.
        if (!path_getpath(folder, f.c_str(), &sub) && sub)
            add_folder(x, sub);
    }
    return 0;
}

// ---- messages ----

long project_add_message(t_project* x, t_symbol* name, long folder)
{
    // Turns the 1 or 0 of project_add_file into 0 or -1. A file that is already an item also gives
    // -1, even if it has just been made explicit.
    return project_add_file(x, name, (short)folder, -1, nullptr) ? 0 : -1;
}

long project_addfolder_message(t_project* x, long folder) { return add_folder(x, (short)folder); }

long project_addtoplevelpatcher_message(t_project* x, t_symbol* name, long folder)
{
    t_dataspec* spec = nullptr;
    // Returns 0 for a file that is already in the project too, and such an item is neither marked
    // as top level nor opened.
    if (!project_add_file(x, name, (short)folder, -1, &spec) || !spec)
        return 0;
    // project_add_file marks only the first patcher as top level, so the flag is set here for
    // later ones.
    spec->toplevel = 1;
    project_open_dataspec(x, spec);
    return 1;
}

long project_filewantsglobal_message(t_project* x, const char* name)
{
    return project_filewantsglobal(x, name);
}

void project_setfilewantsglobal_message(t_project* x, const char* name, long flag)
{
    project_setfilewantsglobal(x, name, flag);
}

void project_deleteitem_message(t_project* x, t_project_catref* category, long index)
{
    long c = project_category_to_index(category);
    if (c < 0 || index < 0)
        return;
    auto* spec = (t_dataspec*)linklist_getindex(x->items[c], index);
    // An item that is present only as a dependency cannot be deleted by itself; it goes when its
    // last parent goes.
    if (!spec || !spec->explicit_)
        return;
    // Without force, an explicit item that other patchers still use stays in the list as an
    // implicit one.
    project_delete_dataspec(x, spec, 0);
    project_refresh(x);
}

void project_update_message(t_project* x) { project_refresh(x); }

// "#CX" declarations of a dependency scan.
void project_addfiletype_message(t_project* x, long flags, t_symbol* name, long folder, t_symbol*)
{
    // A file found nowhere (folder 0) or inside a collective cannot be copied.
    if ((flags & 1) || !name || !name->name[0] || folder >= 0)
        return;
    t_project_catref* category =
        project_category_for_filekind(kind_of_file(name->name, (short)folder));
    if (!category)
        return;
    short sub = project_getpathforcategory(x, category);
    // A file that is already in its category folder is left alone. Any other is copied without its
    // new folder being reported back.
    if (sub && sub != (short)folder)
        project_copylocalfile(x, category, name->name, (short)folder, nullptr);
}

void project_addfile_message(t_project* x, long flags, t_symbol* name, long folder)
{
    project_addfiletype_message(x, flags, name, folder, nullptr);
}

void project_addfilename_message(t_project* x, long flags, t_symbol* name)
{
    if ((flags & 1) || !name || !name->name[0])
        return;
    char found[PATH_NAME_SIZE];
    // Worked on as a copy, because the search can replace it with the name it found, and that name
    // is the one passed on.
    strncpy_zero(found, name->name, (long)sizeof found);
    short path = 0;
    t_fourcc type = 0;
    long islocal = 0;
    if (!project_locatefile_flags(x, found, &path, &type, nullptr, 0, &islocal, 0))
        project_addfiletype_message(x, flags, gensym(found), path, nullptr);
}

// Accepts declarations that need no action here, so that a scan can send its full set of messages
// to a project.
void project_usage_nothing(t_project*) {}

// ---- the forwarding class ----

void* project_cx_new(t_project* project, t_dependencylist* list)
{
    auto* x = (t_project_cx*)object_alloc(s_project_cx_class);
    if (!x)
        return nullptr;
    // Both pointers are borrowed. project_cx_free leaves them alone, so they must outlive this
    // object, which project_copyobjectfiles ensures by freeing it before it returns.
    x->project = project;
    x->list = list;
    return x;
}

void project_cx_free(t_project_cx*) {}

void project_cx_addfile(t_project_cx* x, long flags, t_symbol* name, long folder)
{
    // Records the file in the dependency list, where the project's own "addfile" would copy it
    // into a category folder.
    dependencylist_addfile(x->list, flags, name, folder);
}

void project_cx_addfiletype(t_project_cx* x, long flags, t_symbol* name, long folder,
                            t_symbol* type)
{
    dependencylist_addfiletype(x->list, flags, name, folder, type);
}

void project_cx_addfilename(t_project_cx* x, long flags, t_symbol* name)
{
    dependencylist_addfilename(x->list, flags, name);
}

void project_cx_nothing(t_project_cx*) {}

void project_cx_initclass()
{
    if (s_project_cx_class)
        return;
    t_class* c = class_new("project_cx", (method)project_cx_new, (method)project_cx_free,
                           (long)sizeof(t_project_cx), nullptr, A_CANT, 0);
    class_addmethod(c, (method)project_cx_addfile, "addfile", A_LONG, A_SYM, A_LONG, 0);
    class_addmethod(c, (method)project_cx_addfiletype, "addfiletype", A_LONG, A_SYM, A_LONG,
                    A_DEFSYM, 0);
    class_addmethod(c, (method)project_cx_addfilename, "addfilename", A_LONG, A_SYM, 0);
    // A path name is handled like a file name here, whereas the project class ignores
    // "addpathname".
    class_addmethod(c, (method)project_cx_addfilename, "addpathname", A_LONG, A_SYM, 0);
    class_addmethod(c, (method)project_cx_nothing, "copyfolder", A_SYM, A_LONG, 0);
    class_addmethod(c, (method)project_cx_nothing, "makefolder", A_SYM, 0);
    class_register(gensym("nobox"), c);
    // Set last, so a non-null value means that the class is complete and registered.
    s_project_cx_class = c;
}

}  // namespace

extern "C" void project_copyobjectfiles(t_project* x, t_dependencylist* list, void* usage)
{
    if (!x || !list || !usage)
        return;
    // Despite the function's name, nothing is copied here: the usage declarations are replayed to
    // a forwarding object, which adds them to the list.
    auto* cx = (t_object*)object_new(gensym("nobox"), gensym("project_cx"), x, list);
    if (!cx)
        return;
    t_symbol* bound = gensym("#CX");
    // The symbol may already be bound, for example by an outer scan, so its object is kept and put
    // back after the replay.
    t_object* held = bound->thing;
    bound->thing = cx;
    binbuf_eval(usage, 0, nullptr, nullptr);
    // Restored before the forwarder is freed, so "#CX" does not point at a freed object.
    bound->thing = held;
    object_free(cx);
}

// ---- the class's share ----

extern "C" void project_items_classinit(t_class* c)
{
    // A_CANT methods are called from C with untyped arguments, and messages cannot reach them. The
    // usage declarations below carry argument types because they arrive as messages.
    class_addmethod(c, (method)project_add_message, "add", A_CANT, 0);
    class_addmethod(c, (method)project_addfolder_message, "addfolder", A_CANT, 0);
    class_addmethod(c, (method)project_addtoplevelpatcher_message, "addtoplevelpatcher", A_CANT,
                    0);
    class_addmethod(c, (method)project_setfilewantsglobal_message, "setfilewantsglobal", A_CANT,
                    0);
    class_addmethod(c, (method)project_filewantsglobal_message, "filewantsglobal", A_CANT, 0);
    class_addmethod(c, (method)project_deleteitem_message, "deleteitem", A_CANT, 0);
    class_addmethod(c, (method)project_update_message, "update", A_CANT, 0);
    // A scan's "addfiletype" carries the file's type as well; it is not needed here.
    class_addmethod(c, (method)project_addfile_message, "addfile", A_LONG, A_SYM, A_LONG, 0);
    class_addmethod(c, (method)project_addfiletype_message, "addfiletype", A_LONG, A_SYM, A_LONG,
                    A_DEFSYM, 0);
    class_addmethod(c, (method)project_addfilename_message, "addfilename", A_LONG, A_SYM, 0);
    class_addmethod(c, (method)project_usage_nothing, "addpathname", A_LONG, A_SYM, 0);
    class_addmethod(c, (method)project_usage_nothing, "copyfolder", A_SYM, A_LONG, 0);
    class_addmethod(c, (method)project_usage_nothing, "makefolder", A_SYM, 0);
    project_cx_initclass();
}

// ---- making an item ----

extern "C" long project_itemname_is_valid(t_project* x, const char* name)
{
    if (plain_name(name))
        return 1;
    // A refused name posts a warning, so this is not a silent test. Both x and name may be null.
    object_warn(x ? &x->ob : nullptr, "\"%s\" cannot be a project item: it is no file name",
                name ? name : "");
    return 0;
}

extern "C" t_dataspec* project_init_dataspec(t_project* x, t_symbol* name, t_symbol* kind,
                                             long explicit_, long local, long toplevel,
                                             short folder)
{
    if (!name || !project_itemname_is_valid(x, name->name))
        return nullptr;
    // Cleared memory gives the fields not set below a defined start: no parents, no watcher, no
    // open patcher, not missing.
    auto* spec = (t_dataspec*)sysmem_newptrclear(sizeof(t_dataspec));
    if (!spec)
        return nullptr;
    if (!kind || !kind->name[0]) {
        // Without a given kind the file name decides, with "file" as the last resort. The disk is
        // not consulted here.
        kind = nullptr;
        if (filekind_getname_fromfilename(name->name, 0, &kind) || !kind || !kind->name[0])
            kind = gensym("file");
    }
    spec->name = name;
    spec->kind = kind;
    spec->explicit_ = explicit_ != 0;
    spec->local = local != 0;
    spec->toplevel = toplevel != 0;
    spec->path = folder;
    return spec;
}

extern "C" t_dataspec* project_create_dataspec(t_project* x, t_symbol* name, t_symbol* kind,
                                               long explicit_, long local, long toplevel,
                                               short folder)
{
    t_dataspec* spec = project_init_dataspec(x, name, kind, explicit_, local, toplevel, folder);
    if (!spec)
        return nullptr;
    char found[PATH_NAME_SIZE];
    short path = 0;
    long islocal = spec->local;
    // A file that cannot be found still gives an item, marked as missing. Null is returned only
    // for a bad name, failed memory, or the folder refused below.
    if (project_locate_dataspec(x, spec, found, &path, &islocal) != 0 || !path) {
        // Replaces the kind guessed from the suffix, so a missing file is a plain "file" unless
        // the caller named a kind.
        spec->kind = kind && kind->name[0] ? kind : gensym("file");
        spec->missing = 1;
        return spec;
    }
    // Items found under a positive path ID are accepted for device projects only.
    if (path > 0 && path != PROJECT_NOPATH && !project_is_device(x)) {
        discard(spec);
        return nullptr;
    }
    // The stored folder proved wrong, as the file was found elsewhere. Without it, later look-ups
    // depend on the search alone.
    if (spec->path && spec->path != path)
        spec->path = 0;
    // The search may find a fuller name, such as drum.aif for "drum". The caller then has to check
    // again for an item of that name, as add_dependency and project_add_file do.
    if (strcmp(found, spec->name->name) != 0 && plain_name(found))
        spec->name = gensym(found);
    if (path != PROJECT_NOPATH)
        spec->kind = kind_of_file(spec->name->name, path);
    if ((islocal != 0) != (spec->local != 0)) {
        // Records that the stored flag disagreed with where the file was found; the finding then
        // wins.
        spec->mismatch = 1;
        spec->local = islocal != 0;
    }
    spec->missing = 0;
    return spec;
}

extern "C" t_dataspec* project_create_dataspec_forfile(t_project* x, t_symbol* name, short folder,
                                                       long explicit_, long local, long toplevel,
                                                       short storedfolder)
{
    if (folder > 0 || !name)
        return nullptr;
    // Folder 0 means the location is unknown, so the item is searched for and may come back as
    // missing. With a folder given, the file must exist there and no search is made.
    if (!folder)
        return project_create_dataspec(x, name, nullptr, explicit_, local, toplevel, storedfolder);
    if (!project_itemname_is_valid(x, name->name) || !path_exists(folder, name->name))
        return nullptr;
    return project_init_dataspec(x, name, kind_of_file(name->name, folder), explicit_, local,
                                 toplevel, storedfolder);
}

extern "C" t_dataspec* project_create_dataspec_forjpatcher(t_project* x, t_object* patcher)
{
    if (!x || !patcher)
        return nullptr;
    // The item takes the project's own name and PROJECT_NOPATH, as there is no file behind it.
    t_dataspec* spec =
        project_init_dataspec(x, x->name, gensym("patcher"), 1, 1, 1, PROJECT_NOPATH);
    if (!spec)
        return nullptr;
    spec->patcher = patcher;
    // Having both pointers equal is what later keeps project_free_dataspec from closing this
    // window.
    spec->openpatcher = patcher;
    // Balanced by the decrement in project_free_dataspec.
    x->openpatchers++;
    return spec;
}

// ---- adding ----

extern "C" long project_add_dataspec(t_project* x, t_dataspec* spec)
{
    t_project_catref* category = spec ? project_category_for_filekind(spec->kind) : nullptr;
    // On -1 the item still belongs to the caller, who has to free it; on 0 it belongs to the
    // category list.
    if (!x || !category)
        return -1;
    project_items_append(x, project_category_to_index(category), spec);
    project_watch_dataspec_forfile(x, spec, 0);
    notify(x, "add", spec);
    return 0;
}

extern "C" long project_add_file(t_project* x, t_symbol* name, short folder, long index,
                                 t_dataspec** item)
{
    if (item)
        *item = nullptr;
    if (!x || !name || folder > 0 || !project_itemname_is_valid(x, name->name))
        return 0;
    t_project_catref* category = project_category_for_filekind(kind_of_file(name->name, folder));
    if (!category || refused_external(x, category, name->name, folder))
        return 0;
    if (t_dataspec* existing = project_items_find(x, name->name, nullptr)) {
        if (!existing->missing) {
            // The user has now asked for something that was only a dependency. Making it explicit
            // keeps it when its parents go, but the function still returns 0, as nothing was
            // added.
            if (!existing->explicit_) {
                existing->explicit_ = 1;
                project_refresh(x);
            }
            return 0;
        }
        // A missing item is replaced rather than repaired. The force flag removes it even if
        // patchers still depend on it.
        project_delete_dataspec(x, existing, 1);
    }
    long local = 1;
    short stored = 0;
    if (project_has_path(x) && x->autolocalize) {
        short below = 0;
        // Copies only when no file of that name lies anywhere below the project folder. If the
        // copy fails, the item is still added from the folder given.
        if (path_resolvefile_recursive(name->name, project_getprojectfolder(x), &below) != 0)
            project_copylocalfile(x, category, name->name, folder, nullptr);
    } else {
        char found[PATH_NAME_SIZE];
        strncpy_zero(found, name->name, (long)sizeof found);
        short path = 0;
        t_fourcc type = 0;
        // The normal search finds this very file, so the item can rely on the search and is marked
        // as not local. If the project's own look-up does not lead to the folder either, the
        // folder is stored with the item.
        if (!project_locatefile_extended(found, &path, &type, nullptr, 0, 0) && path == folder)
            local = 0;
        else if (project_resolvefile(x, name->name, &path) || path != folder)
            stored = folder;
    }
    long c = project_category_to_index(category);
    // The first patcher of a project becomes its top-level patcher; later ones start without the
    // flag.
    long toplevel = c == PROJECT_CAT_PATCHERS && linklist_getsize(x->items[c]) == 0;
    t_dataspec* spec =
        project_create_dataspec_forfile(x, name, folder, 1, local, toplevel, stored);
    if (!spec)
        return 0;
    // Creation can settle on a fuller name, which the duplicate check above did not know about.
    if (spec->name != name && project_items_find(x, spec->name->name, nullptr)) {
        discard(spec);
        return 0;
    }
    // Looked up again because creation may have changed the kind since the first category was
    // chosen.
    t_project_catref* own = project_category_for_filekind(spec->kind);
    if (!own) {
        error("project: error adding dataspec for %s (invalid data type)", spec->name->name);
        discard(spec);
        return 0;
    }
    // index names the item to insert after: 2 becomes position 3. A negative index is passed on as
    // -1.
    project_items_insert(x, project_category_to_index(own), spec, index >= 0 ? index + 1 : -1);
    notify(x, "add", spec);
    // Runs after the item is in its list and announced, so clients hear of a patcher before the
    // files it brings in.
    project_add_dependencies_forspec(x, spec);
    if (item)
        *item = spec;
    return 1;
}

extern "C" long project_filewantsglobal(t_project* x, const char* name)
{
    t_dataspec* spec = name ? project_items_find(x, name, nullptr) : nullptr;
    // A null or unknown name gives 0, the same answer as for a local item.
    return spec && !spec->local ? 1 : 0;
}

extern "C" void project_setfilewantsglobal(t_project* x, const char* name, long flag)
{
    if (t_dataspec* spec = name ? project_items_find(x, name, nullptr) : nullptr)
        spec->local = flag == 0;
}

// ---- copying into the project folder ----

extern "C" short project_getpathforcategory(t_project* x, t_project_catref* category)
{
    if (!x || !category || !project_has_path(x))
        return 0;
    short folder = project_getprojectfolder(x);
    if (!folder)
        return 0;
    char name[PATH_NAME_SIZE];
    // The folder has the category's name in lower case, so a category "Media" would use "media".
    string_tolower(category->name->name, name, (long)sizeof name);
    short sub = 0;
    if (!path_getpath(folder, name, &sub) && sub)
        return sub;
    // The watchers would report the new folder as a change of the project's own.
    project_filewatchers_stop(x);
    if (path_createfolder(folder, name, &sub))
        sub = 0;
    // The watchers are started again even when the folder could not be created.
    project_filewatchers_start(x);
    return sub;
}

extern "C" void project_items_batch_begin(t_project* x)
{
    // The first begin creates the entry with depth 0 and raises it to 1; nested ones only raise
    // the depth.
    if (x)
        batches()[x].depth++;
}

extern "C" void project_items_batch_end(t_project* x)
{
    auto found = batches().find(x);
    // An end without a begin does nothing. For two nested batches the depth runs 1, 2, 1, 0, and
    // only the last end goes on.
    if (found == batches().end() || --found->second.depth > 0)
        return;
    // Read before the erase, which makes found unusable.
    bool stale = found->second.stale;
    batches().erase(found);
    // An index freed meanwhile is made when next wanted, not here.
    if (stale && x->searchindex)
        project_searchpath_rebuild(x);
}

extern "C" long project_copylocalfile(t_project* x, t_project_catref* category, const char* name,
                                      short folder, short* outfolder)
{
    // A file already present under that name counts as success, and its folder is still reported
    // through outfolder.
    return copy_or_move(x, category, name, folder, outfolder, false);
}

extern "C" long project_movelocalfile(t_project* x, t_project_catref* category, const char* name,
                                      short folder, short* outfolder)
{
    // When the project already has a file of that name, this also returns 0 and the source is not
    // moved.
    return copy_or_move(x, category, name, folder, outfolder, true);
}

// ---- locating again ----

extern "C" void project_update_dataspecs(t_project* x)
{
    if (!x)
        return;
    for (t_dataspec* spec : all_items(x)) {
        long islocal = spec->local;
        Location at = locate(x, spec, &islocal);
        if (!at.path) {
            // The local flag of a missing item is left as it was, since a failed search says
            // nothing about it.
            spec->missing = 1;
            continue;
        }
        spec->missing = 0;
        // The mismatch mark is only ever set in this walk; finding agreement does not clear it.
        if ((islocal != 0) != (spec->local != 0))
            spec->mismatch = 1;
        spec->local = islocal != 0;
    }
    project_refresh(x);
}

// ---- removing ----

extern "C" void project_delete_dataspec(t_project* x, t_dataspec* spec, long force)
{
    if (!x || !spec)
        return;
    // Other patchers still need the item, so it stays listed as an implicit one. With force it
    // goes in spite of its parents.
    if (!force && has_parents(spec)) {
        spec->explicit_ = 0;
        orphan_children(x, spec);
        return;
    }
    // The order matters: out of the list, then out of its children's parents, and freed only when
    // nothing refers to it.
    project_items_remove(x, spec);
    orphan_children(x, spec);
    project_free_dataspec(x, spec);
}

extern "C" void project_free_dataspec(t_project* x, t_dataspec* spec)
{
    if (!spec)
        return;
    Location at;
    at.path = 0;
    strncpy_zero(at.name, spec->name ? spec->name->name : "", (long)sizeof at.name);
    // The location has to be taken now, because the notification at the end is sent when the item
    // no longer exists. Without a project there is nobody to notify.
    if (x && spec->name)
        at = told_location(x, spec);
    if (spec->watcher) {
        object_free((t_object*)spec->watcher);
        spec->watcher = nullptr;
    }
    if (spec->parents) {
        object_free(spec->parents);
        spec->parents = nullptr;
    }
    if (t_object* p = spec->openpatcher) {
        // Cleared before the patcher is closed, so code that runs during the close does not find
        // it in the item.
        spec->openpatcher = nullptr;
        if (x) {
            // Detached before the close, so the project no longer receives this patcher's
            // notifications.
            object_detach_byptr(x, p);
            if (x->openpatchers > 0)
                x->openpatchers--;
        }
        // The item of an embedded device patcher stands for the patcher that
        // owns the project: freeing the project leaves its window alone.
        if (spec->patcher != p)
            object_method(p, gensym("wclose"));
    }
    // The item must already be out of the category lists, since nothing here removes it from them.
    sysmem_freeptr(spec);
    if (x)
        project_notify_item(x, gensym("delete"), at.name, at.path);
}

// ---- dependencies ----

extern "C" void project_add_dependencies_forspec(t_project* x, t_dataspec* spec)
{
    // With dependencies switched off nothing is read, so callers need not test the flag
    // themselves.
    if (!x || !spec || !x->showdependencies || !project_spec_ispatcher(spec))
        return;
    t_dictionary* d = patcher_dictionary(x, spec);
    if (!d)
        return;
    t_dictionary* patcher = nullptr;
    long ac = 0;
    t_atom* av = nullptr;
    // The names sit in an atom array "dependency_cache" inside the "patcher" dictionary. A file
    // without that array brings in nothing.
    if (!dictionary_getdictionary(d, gensym("patcher"), (t_object**)&patcher) && patcher &&
        dictionary_entryisatomarray(patcher, gensym("dependency_cache")) &&
        !dictionary_getatoms(patcher, gensym("dependency_cache"), &ac, &av)) {
        for (long i = 0; i < ac; i++) {
            // Entries that are not dictionaries are skipped and do not end the loop.
            if (atom_gettype(av + i) != A_OBJ)
                continue;
            auto* o = (t_object*)atom_getobj(av + i);
            if (o && object_classname(o) == gensym("dictionary"))
                add_dependency(x, spec, (t_dictionary*)o);
        }
    }
    // Frees the nested dictionaries and the atoms in av with it, so it has to follow the loop.
    object_free(d);
}

extern "C" void project_update_dependencies_forspec(t_project* x, t_dataspec* spec)
{
    if (!x || !spec)
        return;
    // Adding dependencies gives parents and never takes them, so when this
    // walk leaves no implicit item without parents there is nothing to free:
    // a consolidation updating every item does not walk them all twice each.
    bool orphaned = false;
    for (t_dataspec* other : all_items(x)) {
        // The patcher is first taken out of all parent lists, since its new dependencies may no
        // longer include the old ones.
        forget_parent(other, spec);
        orphaned |= !other->explicit_ && !has_parents(other);
    }
    // Comes before any freeing, so a dependency that is still used gets its parent back and
    // survives. If the patcher used a and b and now uses a and c, then c is added and only b is
    // freed.
    project_add_dependencies_forspec(x, spec);
    if (!orphaned)
        return;
    // Freeing an orphaned patcher can orphan what it depended on.
    for (std::vector<t_dataspec*> orphans = implicit_items(x, true); !orphans.empty();
         orphans = implicit_items(x, true))
        free_items(x, orphans);
}

extern "C" void project_setshowdependencies(t_project* x, long flag)
{
    if (!x)
        return;
    // Switching on twice does nothing, while switching off always goes through the removal below.
    if (flag && x->showdependencies)
        return;
    // Set before the rebuild, because project_add_dependencies_forspec returns at once while the
    // flag is off.
    x->showdependencies = flag != 0;
    // All implicit items go in both cases, so switching on starts from the explicit items alone.
    free_items(x, implicit_items(x, false));
    if (flag) {
        // The snapshot leaves out patchers that the loop itself adds; those are followed by the
        // recursion in add_dependency.
        for (t_dataspec* spec : category_items(x, PROJECT_CAT_PATCHERS))
            if (project_spec_ispatcher(spec))
                project_add_dependencies_forspec(x, spec);
    }
    project_refresh(x);
}

extern "C" long project_spec_ispatcher(t_dataspec* spec)
{
    return spec && (spec->kind == gensym("patcher") || spec->kind == gensym("helpfile"));
}

extern "C" long project_itemname_is_unique(t_project* x, const char* name)
{
    return !project_items_find(x, name, nullptr);
}

extern "C" long project_compareitemname(const char* a, const char* b)
{
    char la[PATH_NAME_SIZE], lb[PATH_NAME_SIZE];
    string_tolower(a ? a : "", la, (long)sizeof la);
    string_tolower(b ? b : "", lb, (long)sizeof lb);
    // Ignores case and takes null as an empty name: "Drum.aif" and "drum.AIF" give 0, and the sign
    // orders other names.
    return strcmp(la, lb);
}

// ---- walks and collective helpers without callers ----

extern "C" long project_itfn_counttoplevel(t_project*, t_dataspec* spec, void* count)
{
    // The total is added to whatever count already holds, so the caller sets it to 0 before the
    // walk.
    if (spec && spec->toplevel && count)
        ++*(long*)count;
    return PROJECT_ITER_CONTINUE;
}

extern "C" long project_itfn_fixpatcherspecname(t_project* x, t_dataspec* spec, void* patcher)
{
    if (!x || !spec || !patcher || (spec->patcher != patcher && spec->openpatcher != patcher))
        return PROJECT_ITER_CONTINUE;
    t_symbol* file = jpatcher_get_filename((t_object*)patcher);
    if (file && plain_name(file->name) && file != spec->name) {
        long c = project_items_category(x, spec);
        // Noted before the removal, so the renamed item can return to the position it left.
        long index = c >= 0 ? (long)linklist_objptr2index(x->items[c], spec) : -1;
        // The name changes only while the item is out of its list. If the removal fails, the old
        // name stays.
        if (c >= 0 && !project_items_remove(x, spec)) {
            spec->name = file;
            project_items_insert(x, c, spec, index);
        }
    }
    // Done even when the name is unchanged, since the patcher's contents may name other files now.
    project_update_dependencies_forspec(x, spec);
    return PROJECT_ITER_STOP;
}

extern "C" long project_itfn_setxpcolltlp(t_project*, t_dataspec* spec, void* collective)
{
    if (spec && spec->toplevel && collective && spec->name) {
        auto* coll = (t_xpcoll*)collective;
        // The flags are combined with those already set, so the entry loses none of them.
        xpcoll_setentryflags(coll, spec->name, xpcoll_getentryflags(coll, spec->name) | 0x11);
    }
    return PROJECT_ITER_CONTINUE;
}

extern "C" long project_add_spec_to_dependencylist(t_project*, t_dataspec*, void*) { return 0; }

extern "C" void* project_getdependencylist(t_project*) { return nullptr; }

extern "C" long project_do_buildcollective(t_project*, t_symbol*, short) { return 0; }
