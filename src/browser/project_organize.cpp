// project_organize.cpp: a project's files kept in its folder: organising
// them into the category subfolders, consolidating every item into the
// folder, deconsolidating to the global search path, and snapshots. No file
// is lost on the way: moves go to a name of their own first and are then
// renamed, and a taken name gets "-1", "-2" ... rather than being replaced.
// Main thread only.

#include "browser/project_organize.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "browser/project.h"
#include "browser/project_zip.h"
#include "browser/project_items.h"
#include "browser/project_searchpath.h"
#include "browser/relative_path.h"
#include "files/file_platform.h"
#include "kiv/attr_attrs.h"
#include "kiv/classes.h"
#include "kiv/eventcontext.h"
#include "kiv/fileformats.h"
#include "kiv/filedialogs.h"
#include "kiv/fileinfo.h"
#include "kiv/filekinds.h"
#include "kiv/fileops.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/special_folders.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"

namespace {

const char* const kTempFolder = "_ConsolidateTemp";
const char* const kDeletedFolder = "_DeletedItems";
const char* const kDuplicatesFolder = "duplicates";

const char* pname(t_project* x) { return x->name ? x->name->name : ""; }

// ---- the folder ----

struct Entry {
    std::string name;
    bool folder;
};

// The folder's entries, read before any of them is moved.
std::vector<Entry> entries_of(short folder)
{
    std::vector<Entry> out;
    t_folderstate* s = folder ? path_openfolder(folder) : nullptr;
    if (!s)
        return out;
    t_fourcc type = 0;
    char name[PATH_NAME_SIZE];
    while (path_foldernextfile(s, &type, name, PATH_REPORTPACKAGEASFOLDER | PATH_NOALIASRESOLUTION))
        out.push_back({name, type == FILEFORMAT_FOLDER});
    path_closefolder(s);
    return out;
}

// Files that stay where they are: hidden ones, the open actions and the
// project file itself.
bool never_moved(const std::string& name)
{
    return name.empty() || name[0] == '.' || name == "openactions.txt" ||
           name.find(".kivproj") != std::string::npos;
}

bool never_walked(const std::string& name)
{
    return path_project_excludedfolder(name.c_str()) || name == kTempFolder;
}

std::string folder_name(short folder)
{
    char full[PATH_NAME_SIZE];
    return folder && path_topathname(folder, "", full) == 0 ? full : "";
}

// The name as the system spells it; the file need not exist yet.
std::string native_name(short folder, const char* name)
{
    char full[PATH_NAME_SIZE], native[PATH_NAME_SIZE];
    if (path_topotentialname(folder, name, full, 0) || path_nameconform(full, native, 3, 3))
        return "";
    return native;
}

// Whether `folder` is `top` or lies below it.
bool folder_within(short folder, short top)
{
    std::string f = folder_name(folder), t = folder_name(top);
    if (f.empty() || t.empty())
        return false;
    if (!t.empty() && t.back() == '/')
        t.pop_back();
    return f == t || f.compare(0, t.size() + 1, t + "/") == 0;
}

short subfolder(short folder, const char* name)
{
    short sub = 0;
    if (path_getpath(folder, name, &sub) || !sub)
        return 0;
    return path_namesfolder(folder, name, 1) ? sub : 0;
}

short made_subfolder(short folder, const char* name)
{
    if (short sub = subfolder(folder, name))
        return sub;
    short sub = 0;
    return path_createfolder(folder, name, &sub) == 0 ? sub : 0;
}

// The n-th name that keeps a taken one: "a.txt", "a-1.txt", "a-2.txt" ...
// (a folder's or an extensionless name gets the number at its end).
std::string numbered(const std::string& name, long n, bool folder)
{
    if (n == 0)
        return name;
    std::string number = "-" + std::to_string(n);
    size_t dot = folder ? std::string::npos : name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return name + number;
    return name.substr(0, dot) + number + name.substr(dot);
}

// Moves the entry into dest under `wanted`, or the first free numbered form
// of it: the move goes to a name of its own, and the rename never replaces
// anything. 0 with the name it got in placed; else the entry is where it was.
short move_keeping(short from, const std::string& name, short dest, const std::string& wanted,
                   bool folder, std::string* placed = nullptr)
{
    static long s_count = 0;
    char temp[64];
    do
        snprintf(temp, sizeof temp, ".kivmove-%ld-%ld", (long)getpid(), ++s_count);
    while (path_exists(dest, temp));
    short err = path_movefile(from, name.c_str(), dest, temp);
    if (err)
        return err;
    for (long n = 0;; n++) {
        std::string candidate = numbered(wanted, n, folder);
        err = path_renamefile(temp, dest, candidate.c_str());
        if (!err) {
            if (placed)
                *placed = candidate;
            return 0;
        }
        if (err != FILE_ERR_EXISTS || n >= 100000)
            break;
    }
    path_movefile(dest, temp, from, name.c_str());
    return err;
}

// Whether the two files hold the same bytes; false when either cannot be read.
bool same_bytes(short fa, const char* a, short fb, const char* b)
{
    std::string pa = native_name(fa, a), pb = native_name(fb, b);
    FILE* f1 = pa.empty() ? nullptr : fopen(pa.c_str(), "rb");
    FILE* f2 = f1 && !pb.empty() ? fopen(pb.c_str(), "rb") : nullptr;
    bool same = f1 && f2;
    char b1[8192], b2[8192];
    while (same) {
        size_t n1 = fread(b1, 1, sizeof b1, f1);
        size_t n2 = fread(b2, 1, sizeof b2, f2);
        if (n1 != n2 || memcmp(b1, b2, n1) != 0 || ferror(f1) || ferror(f2))
            same = false;
        else if (n1 == 0)
            break;
    }
    if (f1)
        fclose(f1);
    if (f2)
        fclose(f2);
    return same;
}

// Moves the folder `name` of `from` into dest, merged into a folder of the
// same name there (what is there stays; a taken name gets a number).
void merge_folder(short from, const std::string& name, short dest)
{
    short src = subfolder(from, name.c_str());
    short there = subfolder(dest, name.c_str());
    if (!src)
        return;
    if (!there) {
        move_keeping(from, name, dest, name, true);
        return;
    }
    for (const Entry& e : entries_of(src)) {
        if (e.folder)
            merge_folder(src, e.name, there);
        else
            move_keeping(src, e.name, there, e.name, false);
    }
    // Only an emptied folder goes: whatever could not be moved stays in it.
    path_deletefile(name.c_str(), from);
}

// ---- closing the items' patchers ----

// Hears whether a patcher is freed while it is asked to close.
struct t_closewatch {
    t_object ob;
    char freed;
};

t_class* s_closewatch_class = nullptr;

t_kiv_err closewatch_notify(t_closewatch* x, t_symbol*, t_symbol* msg, void*, void*)
{
    if (msg == gensym("free"))
        x->freed = 1;
    return 0;
}

// Closes the item's open patcher: false when it is still open afterwards
// (the user kept it), attached to the project again.
bool close_patcher(t_project* x, t_dataspec* spec)
{
    t_object* p = spec->openpatcher;
    if (spec->path == PROJECT_NOPATH) {
        // An embedded device patcher has no file of its own to reopen from.
        if (jpatcher_get_dirty(p))
            if (t_object* view = jpatcher_get_firstview(p))
                object_method(view, gensym("rawsave"));
        return true;
    }
    auto* watch = s_closewatch_class ? (t_closewatch*)object_alloc(s_closewatch_class) : nullptr;
    if (watch)
        object_attach_byptr_register(watch, p, gensym("nobox"));
    object_detach_byptr(x, p);
    object_method(p, gensym("wclose"));
    bool closed = watch && watch->freed;
    if (!closed) {
        if (watch)
            object_detach_byptr(watch, p);
        object_attach_byptr_register(x, p, gensym("nobox"));
    }
    if (watch)
        object_free(watch);
    if (!closed)
        return false;
    spec->openpatcher = nullptr;
    spec->reopen = 1;
    if (x->openpatchers > 0)
        x->openpatchers--;
    return true;
}

// Reopens an item after the current event, unless its project is gone by
// then: it hears of the project's end.
struct t_reopener {
    t_object ob;
    t_project* project;
};

t_class* s_reopener_class = nullptr;

t_kiv_err reopener_notify(t_reopener* x, t_symbol*, t_symbol* msg, void* sender, void*)
{
    if (msg == gensym("free") && sender == x->project)
        x->project = nullptr;
    return 0;
}

void reopen_deferred(t_reopener* r, t_symbol* name, short, t_atom*)
{
    if (t_project* x = r->project) {
        object_detach_byptr(r, x);
        if (t_dataspec* spec = project_items_find(x, name->name, nullptr))
            project_open_dataspec(x, spec);
    }
    object_free(&r->ob);
}

void reopen_later(t_project* x, t_dataspec* spec)
{
    auto* r = s_reopener_class ? (t_reopener*)object_alloc(s_reopener_class) : nullptr;
    if (!r)
        return;
    r->project = x;
    object_attach_byptr_register(r, x, gensym("nobox"));
    defer_low(&r->ob, (t_deferfn)reopen_deferred, spec->name, 0, nullptr);
}

std::vector<t_dataspec*> items_in_order(t_project* x)
{
    std::vector<t_dataspec*> out;
    project_iterate_specs(
        x,
        [](t_project*, t_dataspec* spec, void* arg) -> long {
            static_cast<std::vector<t_dataspec*>*>(arg)->push_back(spec);
            return PROJECT_ITER_CONTINUE;
        },
        &out);
    return out;
}

// Every item let go of its file: false when a patcher stays open.
bool prepare_items(t_project* x)
{
    for (t_dataspec* spec : items_in_order(x)) {
        if (spec->openpatcher && !close_patcher(x, spec))
            return false;
        project_update_dependencies_forspec(x, spec);
    }
    for (t_dataspec* spec : items_in_order(x))
        if (spec->watcher) {
            object_free((t_object*)spec->watcher);
            spec->watcher = nullptr;
        }
    return true;
}

// The items that have a folder again, watched once all files are in place so
// that no watcher hears the consolidation's own copies.
typedef std::vector<std::pair<t_dataspec*, short>> t_settled;

// The item has a folder again: watched there, and reopened when it was open.
void settle_item(t_project* x, t_dataspec* spec, short folder)
{
    if (!folder)
        return;
    project_watch_dataspec_forfile(x, spec, folder);
    if (spec->reopen) {
        spec->reopen = 0;
        reopen_later(x, spec);
    }
}

t_project_catref* category_of(t_project* x, t_dataspec* spec)
{
    return project_getcatref(project_items_category(x, spec));
}

// The copy of the item's file at or below the temporary folder, or 0. An
// empty temporary folder stays empty while items are gathered (they only
// leave it), so it is not searched once per item.
short copy_in_temp(const char* name, short found, short temp, bool temp_empty)
{
    if (found && folder_within(found, temp))
        return found;
    if (temp_empty)
        return 0;
    short below = 0;
    char n[PATH_NAME_SIZE];
    strncpy_zero(n, name, sizeof n);
    return path_resolvefile_recursive(n, temp, &below) == 0 ? below : 0;
}

void consolidate_items(t_project* x, short temp, t_settled& settled)
{
    project_searchpath_rebuild(x);
    const bool temp_empty = entries_of(temp).empty();
    for (t_dataspec* spec : items_in_order(x)) {
        if (spec->path == PROJECT_NOPATH)
            continue;
        char name[PATH_NAME_SIZE];
        short found = 0;
        long islocal = 0;
        if (project_locate_dataspec(x, spec, name, &found, &islocal) || !found)
            continue;
        t_project_catref* cat = category_of(x, spec);
        short placed = 0;
        if (short copy = copy_in_temp(name, found, temp, temp_empty))
            project_movelocalfile(x, cat, name, copy, &placed);
        else
            project_copylocalfile(x, cat, name, found, &placed);
        if (placed)
            settled.push_back({spec, placed});
        spec->local = 1;
        spec->mismatch = 0;
        spec->path = 0;
    }
}

long self_entry(t_project* x)
{
    for (long i = 0; t_project_searchentry* e = project_searchpath_entry(x, i); i++)
        if (e->self)
            return i;
    return -1;
}

void deconsolidate_items(t_project* x, short temp, t_settled& settled)
{
    long self = self_entry(x);
    project_searchpath_forceenable_nosave(x, self, 0);
    project_searchpath_rebuild(x);
    // Looked up as from the application folder, not from whatever folder the
    // last file came from; the default folder is put back afterwards.
    short wasdefault = path_getdefault();
    path_setdefault(path_getapppath(), 0);
    const bool temp_empty = entries_of(temp).empty();
    for (t_dataspec* spec : items_in_order(x)) {
        if (spec->path == PROJECT_NOPATH)
            continue;
        char name[PATH_NAME_SIZE];
        strncpy_zero(name, spec->name->name, sizeof name);
        short found = 0;
        long islocal = 0;
        short folder = 0;
        if (project_locatefile_flags(x, name, &found, nullptr, nullptr, 0, &islocal, 0) == 0 &&
            found && !folder_within(found, temp)) {
            spec->local = islocal ? 1 : 0;
            spec->path = 0;
            folder = found;
        } else if (short copy = copy_in_temp(spec->name->name, 0, temp, temp_empty)) {
            // Moved rather than copied and deleted: a file already in the
            // category folder keeps the temporary copy, which goes to the
            // deleted items.
            strncpy_zero(name, spec->name->name, sizeof name);
            project_movelocalfile(x, category_of(x, spec), name, copy, &folder);
            spec->local = 1;
            spec->path = 0;
        }
        if (folder)
            settled.push_back({spec, folder});
        spec->mismatch = 0;
    }
    if (wasdefault)
        path_restoredefault(wasdefault);
    else
        path_setdefaultlist(nullptr);
    project_searchpath_forceenable_nosave(x, self, 1);
}

// What is left in the temporary folder goes to the deleted items.
void clear_temp(t_project* x, short project, short temp)
{
    short deleted = 0;
    for (const Entry& e : entries_of(temp)) {
        short sub = e.folder ? subfolder(temp, e.name.c_str()) : 0;
        if (e.folder && sub && entries_of(sub).empty()) {
            path_deletefile(e.name.c_str(), temp);
            continue;
        }
        if (!deleted && !(deleted = made_subfolder(project, kDeletedFolder)))
            break;
        if (e.folder)
            merge_folder(temp, e.name, deleted);
        else
            move_keeping(temp, e.name, deleted, e.name, false);
    }
    if (path_deletefile(kTempFolder, project))
        object_error(&x->ob, "%s: some files could not be moved out of %s", pname(x),
                     kTempFolder);
}

void update_open_patchers(t_project* x)
{
    for (t_dataspec* spec : items_in_order(x)) {
        if (!project_spec_ispatcher(spec) || !spec->openpatcher)
            continue;
        eventcontext_begin(class_unknown, variant_none, nullptr, &x->ob);
        object_method(spec->openpatcher, gensym("updatepathids"));
        eventcontext_end();
    }
}

long consolidate(t_project* x, long collect)
{
    short project = project_getprojectfolder(x);
    if (!project)
        return 0;
    if (!prepare_items(x))
        return 0;
    char organized = x->autoorganize;
    if (organized) {
        x->autoorganize = 0;
        project_filewatchers_free(x);
    }
    short temp = made_subfolder(project, kTempFolder);
    if (temp) {
        for (const Entry& e : entries_of(project)) {
            if (e.folder ? never_walked(e.name) : never_moved(e.name))
                continue;
            if (e.folder && e.name[0] == '.')
                continue;
            move_keeping(project, e.name, temp, e.name, e.folder);
        }
        // The copies leave the index as it was: it is freed once they are
        // done and rebuilt after the temporary folder is cleared.
        project_items_batch_begin(x);
        t_settled settled;
        if (collect)
            consolidate_items(x, temp, settled);
        else
            deconsolidate_items(x, temp, settled);
        project_searchpath_free(x);
        project_items_batch_end(x);
        for (const auto& item : settled)
            settle_item(x, item.first, item.second);
        clear_temp(x, project, temp);
    } else {
        object_error(&x->ob, "%s: could not make %s", pname(x), kTempFolder);
    }
    project_searchpath_rebuild(x);
    update_open_patchers(x);
    if (organized) {
        x->autoorganize = 1;
        project_organize_setup(x, 0);
    }
    project_refresh(x);
    return 0;
}

// ---- snapshots ----

bool ends_with(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

long snapshot(t_project* x)
{
    bool device = project_is_device(x) != 0;
    t_datetime now;
    systime_datetime(&now);
    char name[PATH_NAME_SIZE];
    project_snapshot_name(x, &now, name);
    t_fourcc type = device ? KIV_FOURCC('z', 'i', 'p', ' ') : KIV_FOURCC('m', 'Z', 'i', 'p');
    const t_fourcc types[] = {type};
    short folder = 0;
    saveas_setselectedtype(type);
    if (saveasdialog_extended(name, &folder, &type, types, 1))
        return 0;
    return project_snapshot_write(x, name, folder);
}

}  // namespace

extern "C" long project_snapshot_write(t_project* x, const char* name, short folder)
{
    if (!x || !name || !project_has_path(x))
        return 0;
    bool device = project_is_device(x) != 0;
    std::string chosen = name;
    const std::string suffix = device ? ".zip" : ".kivzip";
    if (!ends_with(chosen, suffix))
        chosen += suffix;
    std::string base = chosen.substr(0, chosen.size() - suffix.size());
    if (device) {
        object_error(&x->ob, "%s: could not create device project snapshot", pname(x));
        return -1;
    }
    if (base.empty() || chosen.size() >= PATH_NAME_SIZE)
        return 0;
    t_project* clone = project_clone(x, gensym(base.c_str()), path_tempfolder());
    if (!clone) {
        object_error(&x->ob, "%s: could not copy the project for its snapshot", pname(x));
        return 0;
    }
    short clonefolder = project_getprojectfolder(clone);
    std::string source = native_name(clonefolder, "");
    project_consolidate(clone, 1, 0);
    object_free(&clone->ob);
    if (source.size() > 1 && source.back() == '/')
        source.pop_back();
    t_object* zip = (t_object*)object_new(gensym("nobox"), gensym("kivzlib"));
    if (!zip) {
        object_error(&x->ob, "%s: could not make the snapshot archive", pname(x));
        return 0;
    }
    std::string archive = native_name(folder, chosen.c_str());
    if (archive.empty()) {
        object_error(&x->ob, "%s: can't name the snapshot %s", pname(x), chosen.c_str());
        object_free(zip);
        return 0;
    }
    long err = (long)(t_ptr_int)object_method(zip, gensym("kivzip"), source.c_str(),
                                              archive.c_str());
    if (err == 0)
        path_deletefolder(path_tempfolder(), base.c_str());
    object_free(zip);
    return 0;
}

namespace {

// ---- organising ----

struct Organizer {
    t_project* x;
    short project;
    bool allfiles;
    std::string duplicates;  // this run's folder inside "duplicates"
    bool moved = false;
};

struct QueuedFile {
    short from;
    std::string name;
    t_project_catref* cat;
};

// Files have the same date and size: worth comparing their bytes.
bool same_date_and_size(short fa, const char* a, short fb, const char* b)
{
    int64_t da = 0, db = 0, sa = -1, sb = -2;
    return path_getfilemoddate(a, fa, &da) == 0 && path_getfilemoddate(b, fb, &db) == 0 &&
           path_getfilesize(a, fa, &sa) == 0 && path_getfilesize(b, fb, &sb) == 0 && da == db &&
           sa == sb;
}

void move_queued(Organizer& o, const QueuedFile& q)
{
    t_project* x = o.x;
    const char* name = q.name.c_str();
    t_dataspec* spec = project_items_find(x, name, nullptr);
    if (spec && spec->watcher) {
        object_free((t_object*)spec->watcher);
        spec->watcher = nullptr;
    }
    char catname[PATH_NAME_SIZE];
    string_tolower(q.cat->name->name, catname, (long)sizeof catname);
    short dest = made_subfolder(o.project, catname);
    if (!dest)
        return;
    if (path_exists(dest, name)) {
        if (same_date_and_size(q.from, name, dest, name) && same_bytes(q.from, name, dest, name)) {
            // The one there is this file already: the second copy goes.
            object_warn(&x->ob,
                        "Multiple identical files named %s were found in the project folder. "
                        "Merged to %s.",
                        name, catname);
            if (path_deletefile(name, q.from) == 0)
                o.moved = true;
        } else if (q.from == o.project) {
            short dups = made_subfolder(o.project, kDuplicatesFolder);
            short run = dups ? made_subfolder(dups, o.duplicates.c_str()) : 0;
            if (run && move_keeping(q.from, q.name, run, q.name, false) == 0) {
                o.moved = true;
                object_warn(&x->ob,
                            "Multiple files named %s were found in the project folder. The copy "
                            "in the root was disabled to %s.",
                            name, o.duplicates.c_str());
            }
        } else {
            object_bug(&x->ob,
                       "Multiple files named %s were found in the project folder (this one in "
                       "%s). Please remove or rename any unused copies.",
                       name, catname);
        }
    } else if (move_keeping(q.from, q.name, dest, q.name, false) == 0) {
        o.moved = true;
    }
    if (spec) {
        spec->path = 0;
        project_watch_dataspec_forfile(x, spec, dest);
    }
}

bool category_name(const std::string& name)
{
    return project_category_byname(name.c_str()) != nullptr;
}

// One folder of the organising walk: its entries, read before any of them
// is moved, where the walk stands among them, and what is done in it once
// its subfolders are.
struct OrganizeLevel {
    short folder;
    std::string current;
    std::vector<Entry> entries;
    size_t next;
    std::vector<std::string> folders;  // subfolders left empty, deleted afterwards
    std::vector<QueuedFile> files;
};

// Organises a folder, each subfolder before the folder itself: whether it is
// empty afterwards. The folders being walked are kept on the heap, so a tree
// of any depth takes no stack frame a level.
bool organize_folder(Organizer& o, short top, const std::string& name)
{
    std::vector<OrganizeLevel> walk;
    walk.push_back({top, name, entries_of(top), 0, {}, {}});
    bool empty = false;
    while (!walk.empty()) {
        OrganizeLevel& l = walk.back();
        if (l.next < l.entries.size()) {
            const Entry& e = l.entries[l.next++];
            if (e.folder) {
                if (never_walked(e.name) || e.name[0] == '.')
                    continue;
                if (short sub = subfolder(l.folder, e.name.c_str())) {
                    std::string subname = e.name;  // l moves as the walk grows
                    walk.push_back({sub, subname, entries_of(sub), 0, {}, {}});
                }
                continue;
            }
            if (never_moved(e.name))
                continue;
            if (!o.allfiles && !project_items_find(o.x, e.name.c_str(), nullptr))
                continue;
            t_symbol* kind = nullptr;
            filekind_getname(e.name.c_str(), l.folder, &kind);
            t_project_catref* cat = kind ? project_category_for_filekind(kind) : nullptr;
            if (!cat)
                continue;
            char catname[PATH_NAME_SIZE];
            string_tolower(cat->name->name, catname, (long)sizeof catname);
            if (l.current != catname)
                l.files.push_back({l.folder, e.name, cat});
            continue;
        }
        for (const std::string& f : l.folders)
            if (short sub = subfolder(l.folder, f.c_str()))
                if (entries_of(sub).empty() && path_deletefile(f.c_str(), l.folder) == 0)
                    o.moved = true;
        for (const QueuedFile& q : l.files)
            move_queued(o, q);
        empty = entries_of(l.folder).empty();
        std::string done = std::move(l.current);
        walk.pop_back();
        if (!walk.empty() && empty && category_name(done))
            walk.back().folders.push_back(done);
    }
    return empty;
}

// ---- commands ----

long cmd_consolidate(t_project* x) { return project_consolidate(x, 1, 0); }
long cmd_deconsolidate(t_project* x) { return project_consolidate(x, 0, 0); }
long cmd_snapshot(t_project* x) { return project_consolidate(x, 1, 1); }
long en_haspath(t_project* x) { return project_has_path(x) ? 1 : 0; }

}  // namespace

extern "C" void project_organize_classinit(t_class* c)
{
    if (!s_closewatch_class) {
        t_class* w = class_new("project_closewatch", nullptr, nullptr, (long)sizeof(t_closewatch),
                               nullptr, 0);
        class_addmethod(w, (method)closewatch_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), w);
        s_closewatch_class = w;
        t_class* r = class_new("project_reopener", nullptr, nullptr, (long)sizeof(t_reopener),
                               nullptr, 0);
        class_addmethod(r, (method)reopener_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), r);
        s_reopener_class = r;
    }
    class_addcommand(c, (method)cmd_consolidate, (method)en_haspath, nullptr, "consolidate");
    class_addcommand(c, (method)cmd_deconsolidate, (method)en_haspath, nullptr, "deconsolidate");
    class_addcommand(c, (method)cmd_snapshot, (method)en_haspath, nullptr, "snapshot");
}

extern "C" long project_consolidate(t_project* x, long collect, long snap)
{
    if (!x || !project_has_path(x))
        return 0;
    return snap ? snapshot(x) : consolidate(x, collect);
}

extern "C" long project_organize(t_project* x, long allfiles)
{
    if (!x || !project_has_path(x))
        return 0;
    short project = project_getprojectfolder(x);
    if (!project)
        return 0;
    project_filewatchers_stop(x);
    t_datetime now;
    systime_datetime(&now);
    char dups[64];
    snprintf(dups, sizeof dups, "duplicates_%.4u-%.2u-%.2u_%.2u-%.2u-%.2u", (unsigned)now.year,
             (unsigned)now.month, (unsigned)now.day, (unsigned)now.hour, (unsigned)now.minute,
             (unsigned)now.second);
    Organizer o{x, project, allfiles != 0, dups};
    organize_folder(o, project, pname(x));
    if (o.moved)
        project_searchpath_rebuild(x);
    project_filewatchers_start(x);
    return o.moved ? 1 : 0;
}

extern "C" long project_organize_setup(t_project* x, long allfiles)
{
    if (!x)
        return 0;
    if (x->autoorganize)
        return project_organize(x, allfiles);
    project_filewatchers_free(x);
    return 0;
}

extern "C" void project_snapshot_name(t_project* x, const t_datetime* when, char* out)
{
    std::string name = x && x->name ? x->name->name : "";
    bool device = x && project_is_device(x);
    if (device && ends_with(name, ".kivd"))
        name.resize(name.size() - 5);
    snprintf(out, PATH_NAME_SIZE, "%s_%4d%02d%02d_%02d%02d%02d%s%s", name.c_str(),
             (int)when->year, (int)when->month, (int)when->day, (int)when->hour,
             (int)when->minute, (int)when->second, device ? ".kivd" : "",
             device ? ".zip" : ".kivzip");
}
