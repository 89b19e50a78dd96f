// project_folder.cpp: where a project's folder is, and the default folders
// that hold projects and device projects without a folder of their own.

#include <cstdio>
#include <cstring>
#include <string>

#include "browser/project.h"
#include "kiv/fileinfo.h"
#include "kiv/fileops.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/special_folders.h"
#include "kiv/symbols.h"

namespace {

// The default folder of one kind of project, once known: its path ID and its
// full path name (a name may be known before the folder is made).
struct DefaultFolder {
    // Zero until project_setdefaultpath has made or found the folder; project_get_defaultpath
    // returns any other value without asking the disk again.
    short path = 0;
    // May be set while path is still 0. project_get_defaultpath then turns the name into a real
    // folder the first time one is needed.
    t_symbol* name = nullptr;
};
DefaultFolder s_defaults[2];  // projects, device projects

// Counts as a standard name for ordinary projects alone; device projects have no second name.
const char* const kOldProjectsName = "Kiv 6 Projects";

const char* standard_name(long isdevice) { return isdevice ? "Kiv for Navo Devices" : "Projects"; }

DefaultFolder& cache(long isdevice) { return s_defaults[isdevice ? 1 : 0]; }

bool is_standard(const char* name, long isdevice)
{
    return !strcmp(name, standard_name(isdevice)) || (!isdevice && !strcmp(name, kOldProjectsName));
}

bool is_folder(short parent, const char* name, short* out)
{
    char rest[PATH_NAME_SIZE];
    char full[PATH_NAME_SIZE];
    if (path_topathname(parent, name, full))
        return false;
    // Anything left over in rest means the name did not resolve wholly to a folder, for example
    // because it is a file. Callers read out only when this returns true.
    return !path_frompathname(full, out, rest) && !rest[0];
}

// The last component of a path name, without a final separator.
std::string last_component(const char* pathname)
{
    std::string s = pathname;
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    // "Disk:/Songs/Projects/" has lost its final slash by now, so the last separator is the one
    // before "Projects" and that word is returned. The colon covers a name directly after a
    // volume, as in "Disk:Projects".
    size_t at = s.find_last_of("/:");
    return at == std::string::npos ? s : s.substr(at + 1);
}

void reveal(short parent, const char* name)
{
    t_object* w = (t_object*)object_new(gensym("nobox"), gensym("workspace"));
    if (!w)
        return;
    object_method(w, gensym("revealinfinder"), (void*)(t_ptr_int)parent, (void*)name);
    object_free(w);
}

}  // namespace

extern "C" void project_getprojectfoldername(t_project* x, char* out)
{
    if (!out)
        return;
    // Emptied before the checks, so a caller can tell failure from name[0], as
    // project_getprojectfolder does.
    out[0] = 0;
    if (!x || !x->name)
        return;
    std::string name = x->name->name;
    if (project_is_device(x)) {
        size_t dot = name.find_last_of('.');
        // A device project named "Synth.kivd" becomes "Synth" here and "Synth Project" below. An
        // ordinary project keeps its name unchanged.
        if (dot != std::string::npos && name.compare(dot, 5, ".kivd") == 0)
            name.resize(dot);
        name += " Project";
    }
    snprintf(out, PATH_NAME_SIZE, "%s", name.c_str());
}

extern "C" short project_getprojectfolder(t_project* x)
{
    if (!x || !x->name || !x->name->name[0]) {
        object_warn(nullptr,
                    "project has invalid name (project_getprojectfolder()): what went wrong?");
        return 0;
    }
    short folder = 0;
    // Fetched even when the project has a path of its own, because the last line compares against
    // it. This call can create the default folder on disk.
    short parent = project_get_defaultpath(x);
    if (x->path != 0 && x->path != PROJECT_NOPATH) {
        folder = x->path;
    } else {
        char name[PATH_NAME_SIZE];
        project_getprojectfoldername(x, name);
        // The project's own folder is only looked up, not created, so a project whose folder has
        // not been made yet gets 0.
        if (!parent || !name[0] || !is_folder(parent, name, &folder))
            return 0;
    }
    // A project never takes the folder that holds all projects as its own.
    return folder == parent ? 0 : folder;
}

extern "C" short project_get_defaultpath(t_project* x)
{
    // A null project is treated as an ordinary one.
    long isdevice = x && project_is_device(x);
    DefaultFolder& d = cache(isdevice);
    if (d.path)
        return d.path;
    if (d.name && d.name->name[0]) {
        short folder = 0;
        char rest[PATH_NAME_SIZE];
        // The cached name already exists as a folder. project_setdefaultpath steps up to the
        // parent if that folder has the standard name, so passing it does not nest a second one
        // inside.
        if (!path_frompathname(d.name->name, &folder, rest) && !rest[0])
            return project_setdefaultpath(folder, isdevice);
        // A folder still to be made: its parent, which is set up with the
        // standard name the cached name already ends with.
        if (!path_frompotentialpathname(d.name->name, &folder, rest) && folder)
            return project_setdefaultpath(folder, isdevice);
    }
    short user = path_userkivfolder();
    return user ? project_setdefaultpath(user, isdevice) : 0;
}

extern "C" short project_setdefaultpath(short folder, long isdevice)
{
    if (!folder)
        return 0;
    const char* standard = standard_name(isdevice);
    char own[PATH_NAME_SIZE] = "";
    short parent = 0;
    // The caller may pass the parent or the standard folder itself. For ".../Projects" the work
    // moves up to "...", so the result is not ".../Projects/Projects". A folder with the old name
    // keeps that name.
    if (!path_getname(folder, own, &parent) && parent) {
        if (!isdevice && !strcmp(own, kOldProjectsName)) {
            standard = kOldProjectsName;
            folder = parent;
        } else if (!strcmp(own, standard)) {
            folder = parent;
        }
    }
    short sub = 0;
    if (path_createfolder(folder, standard, &sub) || !sub)
        return 0;
    char full[PATH_NAME_SIZE];
    // The folder is usable but its full name is unknown, so nothing is cached and the next call
    // goes through these steps again.
    if (path_topathname(sub, "", full))
        return sub;
    DefaultFolder& d = cache(isdevice);
    d.path = sub;
    d.name = gensym(full);
    return sub;
}

extern "C" void project_getdefaultpotentialpath(char* out, long isdevice)
{
    if (!out)
        return;
    // Nothing is created on disk in this function. When no name can be formed, out is left as the
    // caller passed it.
    DefaultFolder& d = cache(isdevice);
    if (d.name) {
        snprintf(out, PATH_NAME_SIZE, "%s", d.name->name);
        return;
    }
    char full[PATH_NAME_SIZE];
    if (d.path) {
        if (!path_topathname(d.path, "", full)) {
            snprintf(out, PATH_NAME_SIZE, "%s", full);
            d.name = gensym(full);
        }
        return;
    }
    short user = project_getdefaultparentpath();
    if (user && !path_topotentialname(user, standard_name(isdevice), full, 0)) {
        snprintf(out, PATH_NAME_SIZE, "%s", full);
        // Only the name is cached; path stays 0 until project_get_defaultpath makes the folder.
        d.name = gensym(full);
    }
}

extern "C" void project_setdefaultpotentialpath(char* name, long isdevice)
{
    if (!name || !name[0])
        return;
    short parent = 0;
    char last[PATH_NAME_SIZE] = "";
    // name is both input and result, and must have room for PATH_NAME_SIZE bytes. A name that
    // cannot be parsed is emptied; the later failures return with name and cache unchanged.
    if (path_frompotentialpathname(name, &parent, last)) {
        name[0] = 0;
        return;
    }
    char out[PATH_NAME_SIZE] = "";
    short folder = 0;
    char rest[PATH_NAME_SIZE];
    const char* standard = standard_name(isdevice);
    if (!path_frompathname(name, &folder, rest) && !rest[0]) {
        char own[PATH_NAME_SIZE] = "";
        short up = 0;
        path_getname(folder, own, &up);
        // An existing folder with a standard name is taken as it is; any other existing folder
        // becomes the parent of a standard one.
        if (is_standard(own, isdevice)) {
            if (path_topathname(folder, "", out))
                return;
        } else if (path_topotentialname(folder, standard, out, 0)) {
            return;
        }
    } else {
        std::string tail = last[0] ? std::string(last) : last_component(name);
        bool moved = (!isdevice && tail == kOldProjectsName) ||
                     (isdevice && tail == standard && parent == path_userdocfolder());
        // Two locations are not kept: the old name for ordinary projects, and the device folder
        // directly in the user's document folder. Both are replaced by the standard name under the
        // default parent.
        if (moved) {
            short user = project_getdefaultparentpath();
            if (!user || path_topotentialname(user, standard, out, 0))
                return;
        } else if (tail != standard) {
            if (path_topotentialname(parent, standard, out, 0))
                return;
        } else if (path_topotentialname(parent, tail.c_str(), out, 0)) {
            return;
        }
    }
    snprintf(name, PATH_NAME_SIZE, "%s", out);
    // Must run before path is reset, since it finds the previous default folder through the cached
    // path and deletes it if empty.
    project_clean_defaultpath(isdevice);
    DefaultFolder& d = cache(isdevice);
    d.path = 0;
    d.name = gensym(name);
}

extern "C" void project_clean_defaultpath(long isdevice)
{
    DefaultFolder& d = cache(isdevice);
    if (!d.path)
        return;
    t_folderstate* it = path_openfolder(d.path);
    if (!it)
        return;
    t_fourcc type = 0;
    char entry[PATH_NAME_SIZE];
    // One successful read is enough to know that the folder has contents.
    bool empty = !path_foldernextfile(it, &type, entry, 0);
    path_closefolder(it);
    if (!empty)
        return;
    char own[PATH_NAME_SIZE] = "";
    short parent = 0;
    if (path_getname(d.path, own, &parent) || !parent || !own[0])
        return;
    // The path is dropped only once the folder is really gone. The cached name stays, so
    // project_get_defaultpath can make the folder again.
    if (!path_deletefolder(parent, own))
        d.path = 0;
}

extern "C" long project_showprojectfolder(t_project* x)
{
    short folder = project_getprojectfolder(x);
    char name[PATH_NAME_SIZE] = "";
    short parent = 0;
    if (!folder || path_getname(folder, name, &parent) || !parent || !name[0])
        return 0;
    reveal(parent, name);
    return 0;
}

extern "C" void project_reveal(t_project* x)
{
    short folder = project_getprojectfolder(x);
    if (!folder)
        return;
    char file[PATH_NAME_SIZE];
    // A non-zero folder proves that x and x->name are set, so they can be read here. A project
    // "Song" gives "Song.kivproj".
    snprintf(file, sizeof file, "%s.kivproj", x->name->name);
    reveal(folder, file);
}

extern "C" void project_managefolders(t_project* x)
{
    short folder = project_getprojectfolder(x);
    if (!folder)
        return;
    for (long i = 0; i < PROJECT_NUMCATEGORIES; i++) {
        t_project_catref* ref = project_getcatref(i);
        short sub = 0;
        if (!ref || !is_folder(folder, ref->name->name, &sub))
            continue;
        t_folderstate* it = path_openfolder(sub);
        if (!it)
            continue;
        t_fourcc type = 0;
        char entry[PATH_NAME_SIZE];
        bool empty = !path_foldernextfile(it, &type, entry, 0);
        path_closefolder(it);
        // Only category folders with no entry at all go; one file or subfolder keeps them.
        if (empty)
            path_deletefolder(folder, ref->name->name);
    }
}

extern "C" long project_path_is_valid(short path)
{
    return path != 0 && path != PROJECT_NOPATH && path != cache(0).path;
}

extern "C" short project_getdefaultparentpath(void) { return path_userkivfolder(); }

extern "C" long project_clean_path(t_project*) { return 0; }

extern "C" void project_defaultpaths_forget(void)
{
    // Clears the cache alone and leaves the folders on disk; the next request starts again from
    // the user folder.
    s_defaults[0] = DefaultFolder{};
    s_defaults[1] = DefaultFolder{};
}
