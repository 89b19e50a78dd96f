// project_device.cpp: device projects, which live inside their device patcher
// in the host edition, and new projects, each made in a folder of its own.

#include "browser/project_device.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "browser/project.h"
#include "browser/project_organize.h"
#include "browser/project_zip.h"
#include "kiv/attr_access.h"
#include "kiv/filedialogs.h"
#include "kiv/fileops.h"
#include "kiv/locate.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/recent.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "params/parameter_system.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

t_project* make_project(t_symbol* name, short path, long noautoopen)
{
    return (t_project*)object_new(S("nobox"), S("project"), name, (long)path, noautoopen);
}

// The project is looked up again by its registered name when the call runs:
// it may have been freed (its patcher closed) before the queue got to it.
void openactions_task(t_object*, t_symbol* registered, short, t_atom*)
{
    auto* x = (t_project*)object_findregistered(S("nobox"), registered);
    if (x && object_classname(&x->ob) == S("project"))
        project_openactions_read(x);
}

void read_openactions_later(t_project* x)
{
    t_symbol* space = nullptr;
    t_symbol* registered = nullptr;
    if (!object_findregisteredbyptr(&space, &registered, x) && registered)
        defer_low(nullptr, (t_deferfn)openactions_task, registered, 0, nullptr);
}

// What stands under a name in a folder.
enum class Entry { none, empty_folder, full_folder, other };

// The entry's name as the system names it, or empty.
std::filesystem::path system_path(short folder, const char* name)
{
    char full[PATH_NAME_SIZE];
    char native[PATH_NAME_SIZE] = "";
    if (path_topathname(folder, "", full) || path_nameconform(full, native, 3, 3) || !native[0])
        return {};
    return std::filesystem::path(native) / name;
}

Entry entry_in(short folder, const char* name)
{
    std::filesystem::path at = system_path(folder, name);
    if (at.empty())
        return Entry::other;
    std::error_code ec;
    // A link is never taken for the folder it leads to.
    std::filesystem::file_status st = std::filesystem::symlink_status(at, ec);
    if (st.type() == std::filesystem::file_type::not_found)
        return Entry::none;
    if (ec || st.type() != std::filesystem::file_type::directory)
        return Entry::other;
    // Anything at all inside, hidden files too, is content to keep.
    bool empty = std::filesystem::is_empty(at, ec);
    if (ec)
        return Entry::other;
    return empty ? Entry::empty_folder : Entry::full_folder;
}

}  // namespace

// ---- device projects ----

extern "C" t_object* project_newfromdevice(t_symbol* name, t_object* patcher)
{
    if (!param_host_is_navo9())
        return nullptr;
    t_project* x = make_project(name, PROJECT_NOPATH, 1);
    if (!x)
        return nullptr;
    x->hideprojectwindow = 1;
    x->devicepatcher = patcher;
    project_embed_in_existing_patcher(x, patcher);
    return &x->ob;
}

extern "C" t_object* project_newfrompatcherdictionary(t_object* patcher, t_dictionary* d)
{
    if (!param_host_is_navo9() || !patcher || !d)
        return nullptr;
    t_symbol* device = nullptr;
    if (object_obex_lookupsym(patcher, S("##devicename##"), &device) || !device ||
        !device->name[0]) {
        object_warn(nullptr, "device project: device patcher has no name!");
        return nullptr;
    }
    t_project* x = make_project(device, PROJECT_NOPATH, 1);
    if (!x)
        return nullptr;
    x->devicepatcher = patcher;
    project_clear(x);
    project_deserialize(x, d);
    project_refresh(x);
    project_embed_in_existing_patcher(x, patcher);
    read_openactions_later(x);
    return &x->ob;
}

extern "C" void project_embed_in_existing_patcher(t_project* x, t_object* patcher)
{
    if (!param_host_is_navo9() || !x || !patcher)
        return;
    t_object* existing = object_attr_getobj(patcher, S("project"));
    if (existing && existing != &x->ob) {
        // The patcher lets go of it first, so nothing reaches it through the
        // patcher while it is freed.
        object_attr_setobj(patcher, S("project"), nullptr);
        object_method(patcher, S("embedproject"), nullptr);
        // Only the patcher's own device project is freed: a project it merely
        // belongs to has other patchers and stays loaded.
        if (object_classname(existing) == S("project") &&
            ((t_project*)existing)->devicepatcher == patcher) {
            cpost("existing project found while embedding project in patcher. freeing, but this "
                  "should be investigated.\n");
            object_free(existing);
        }
    }
    object_method(patcher, S("embedproject"), &x->ob);
    if (t_dataspec* spec = project_create_dataspec_forjpatcher(x, patcher))
        project_add_dataspec(x, spec);
}

// ---- new projects ----

extern "C" t_project* project_newatpath(char* name, short folder, long noautoopen, long replace)
{
    if (!name || !name[0] || !folder)
        return nullptr;
    if (strchr(name, '/') || !strcmp(name, ".") || !strcmp(name, "..")) {
        object_error(nullptr, "%s cannot name a project folder", name);
        return nullptr;
    }
    Entry there = entry_in(folder, name);
    if (there != Entry::none && replace) {
        // Replacing never deletes: only an empty folder can stand in for a
        // new one.
        if (there != Entry::empty_folder) {
            object_error(nullptr, "A new project cannot replace %s: only an empty folder is reused",
                         name);
            return nullptr;
        }
    } else if (there != Entry::none) {
        char taken[PATH_NAME_SIZE];
        for (long n = 1;; n++) {
            snprintf(taken, sizeof taken, "%s-%ld", name, n);
            if (entry_in(folder, taken) == Entry::none)
                break;
        }
        object_warn(nullptr, "The project %s already exists. Using the name %s instead", name,
                    taken);
        strncpy_zero(name, taken, PATH_NAME_SIZE);
    }
    short made = 0;
    if (path_createfolder(folder, name, &made) || !made) {
        object_error(nullptr, "could not create the project folder %s", name);
        return nullptr;
    }
    t_project* x = make_project(S(name), made, noautoopen);
    if (!x) {
        // A folder made here goes again; removing a folder only ever takes
        // an empty one.
        if (!(replace && there == Entry::empty_folder)) {
            std::error_code ec;
            std::filesystem::path at = system_path(folder, name);
            if (!at.empty() && std::filesystem::is_empty(at, ec) && !ec)
                std::filesystem::remove(at, ec);
        }
        return nullptr;
    }
    project_organize_setup(x, 0);
    project_register_loaded(x);
    char file[PATH_NAME_SIZE];
    snprintf(file, sizeof file, "%s.kivproj", name);
    recent_add(file, made, KIV_FOURCC('m', 'P', 'r', 'j'), 0);
    return x;
}

extern "C" t_project* project_newfrommenu(void)
{
    char name[PATH_NAME_SIZE] = "New Project";
    short folder = project_get_defaultpath(nullptr);
    if (folder)
        saveasdialog_pathset(folder, 1);
    t_fourcc type = KIV_FOURCC('f', 'o', 'l', 'd');
    const t_fourcc types[] = {KIV_FOURCC('f', 'o', 'l', 'd')};
    if (saveasdialog_extended(name, &folder, &type, types, 1))
        return nullptr;
    if (!name[0]) {
        short parent = 0;
        if (path_getname(folder, name, &parent) || !parent)
            name[0] = 0;
        folder = parent;
    }
    if (!name[0] || !folder)
        return nullptr;
    return project_newatpath(name, folder, 0, 1);
}

extern "C" t_project* project_newfrompatcher(t_object* patcher)
{
    if (!patcher)
        return nullptr;
    // Its patchers would have to be saved into the new folder, and no patcher
    // is saved in this edition.
    object_error(nullptr, "a project cannot be made from a patcher: patchers are not saved in "
                          "this edition");
    return nullptr;
}
