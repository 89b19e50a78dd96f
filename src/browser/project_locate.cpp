// project_locate.cpp: finding a file by name through a project. While an
// event belongs to a project the file layer hands it the whole look-up and
// takes its answer as final, so the project asks, in turn, its items, its
// own index, the standard search and the current default folder. The
// standard search here never goes through locatefile_extended, which would
// hand the look-up straight back to the project.

#include <cstring>

#include "browser/project_searchpath.h"
#include "files/locate_internal.h"
#include "files/path_cache_internal.h"
#include "files/pathlists_internal.h"
#include "kiv/collectives.h"
#include "kiv/fileformats.h"
#include "kiv/fileinfo.h"
#include "kiv/filekinds.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/attr_access.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"

namespace {

// The index lookup keeps its names this long.
enum { kIndexName = 512 };

// Whether the file layer determines the file's type (suffix, package,
// folder or its data); the type goes to `type` when asked.
bool type_determined(const char* name, short folder, const t_fourcc* typelist, short numtypes,
                     t_fourcc* type)
{
    // The type goes into a local first, so a failed check leaves the caller's variable as it was.
    t_fourcc found = 0;
    if (!fileformat_filetype(name, folder, &found, typelist, numtypes, 1))
        return false;
    if (type)
        *type = found;
    return true;
}

// Asks the file layer which suffix of the listed types the name carries; an empty answer means
// none. Without a type list the answer is always no.
bool has_listed_suffix(const char* name, const t_fourcc* typelist, short numtypes)
{
    if (numtypes <= 0)
        return false;
    char suffix[PATH_NAME_SIZE];
    fileformat_typesuffix(name, suffix, typelist, numtypes);
    return suffix[0] != 0;
}

// The device patcher's collective, when the project is frozen.
t_object* frozen_collective(t_project* x)
{
    if (!project_is_device(x) || !x->devicepatcher)
        return nullptr;
    return jpatcher_get_collective(x->devicepatcher);
}

// The index look-up: the name (replaced by the disk's spelling when found)
// in the frozen device's collective, the project's index, the device
// patcher's folder.
short doresolvefile(t_project* x, char* name, short* outpath, bool collectives)
{
    *outpath = 0;
    // The folder is already 0 here, so a miss at this or a later step hands back folder 0.
    if (!name[0])
        return -1;
    if (collectives) {
        if (t_object* coll = frozen_collective(x)) {
            short vol = xpcoll_getvol((t_xpcoll*)coll);
            short found = 0;
            // A hit answers with the collective's own id, vol; the folder that path_findfile puts
            // into found is not used.
            if (vol && path_findfile(name, vol, &found, nullptr, nullptr, 0, 0, 1) == 0) {
                *outpath = vol;
                return 0;
            }
        }
    }
    short result = -1;
    if (x->searchindex) {
        char key[kIndexName];
        strncpy_zero(key, name, sizeof key);
        short found = 0;
        t_fourcc type = 0;
        // key holds at most 511 characters. A longer name was cut to fit and could match a
        // different file, so it skips the index and goes on to the device patcher's folder.
        if (strlen(name) < sizeof key &&
            pathcache_fast_locatefile(x->searchindex, key, &found, &type, nullptr, 0) == 0) {
            strncpy_zero(name, key, PATH_NAME_SIZE);
            *outpath = found;
            return 0;
        }
    }
    if (project_is_device(x) && x->devicepatcher) {
        short vol = (short)object_attr_getlong(x->devicepatcher, gensym("vol"));
        if (vol) {
            short found = 0;
            result = path_resolvefile(name, vol, &found);
            if (result == 0)
                *outpath = found;
        }
    }
    // This can be path_resolvefile's own error code, so callers must test for 0 rather than for
    // -1.
    return result;
}

// The index look-up of the name with each registered suffix of the listed
// types; a name carrying one of them loses it first.
short resolvefile_extended(t_project* x, char* name, short* outpath, const t_fourcc* typelist,
                           short numtypes, bool collectives)
{
    if (numtypes <= 0)
        return -1;
    char base[PATH_NAME_SIZE];
    strncpy_zero(base, name, sizeof base);
    // With a listed suffix ".wav", "kick.wav" becomes "kick" and is then tried with the registered
    // suffixes in turn. Only the last dot is cut, so "kick.old.wav" keeps "kick.old".
    if (has_listed_suffix(base, typelist, numtypes))
        if (char* dot = strrchr(base, '.'))
            *dot = 0;
    short found = 0;
    if (locate_each_suffix(base, typelist, numtypes, [&](char* trial) {
            return doresolvefile(x, trial, &found, collectives);
        }))
        return -1;
    // base now holds the spelling that was found. A miss returns earlier and leaves both name and
    // outpath untouched.
    strncpy_zero(name, base, PATH_NAME_SIZE);
    *outpath = found;
    return 0;
}

// The item look-up: the item of that name (or of the name with a suffix of
// a listed type), then where its file is.
short docontainsfile(t_project* x, char* name, short* outpath, const t_fourcc* typelist,
                     short numtypes, t_dataspec** item, bool collectives)
{
    *outpath = 0;
    if (item)
        *item = nullptr;
    t_dataspec* spec = project_items_find(x, name, nullptr);
    if (!spec) {
        // A name that already carries a listed suffix was meant exactly, so no second suffix is
        // tried on it.
        if (has_listed_suffix(name, typelist, numtypes))
            return -1;
        char trial[PATH_NAME_SIZE];
        strncpy_zero(trial, name, sizeof trial);
        if (locate_each_suffix(trial, typelist, numtypes, [&](char* t) {
                spec = project_items_find(x, t, nullptr);
                return spec ? (short)0 : (short)-1;
            }))
            return -1;
    }
    // The item is handed out before its file is looked for, so a failing return can still come
    // with an item: the project knows the name but the file was not found.
    if (item)
        *item = spec;
    strncpy_zero(name, spec->name->name, PATH_NAME_SIZE);
    // An item that is not local is looked up by the standard search each time; its stored folder
    // is not consulted here.
    if (!spec->local) {
        t_fourcc type = 0;
        return project_locatefile_extended(name, outpath, &type, typelist, numtypes,
                                           collectives ? 0 : LOCATE_NOCOLLECTIVES)
                   ? -1
                   : 0;
    }
    if (!spec->path)
        return doresolvefile(x, name, outpath, collectives);
    // A stored folder counts only while the file is there: an item whose
    // file has gone is not reported found in its old place.
    if (spec->path != PROJECT_NOPATH && !path_exists(spec->path, name))
        return -1;
    *outpath = spec->path;
    // PROJECT_NOPATH passes the check above untested and is handed out as the folder, so callers
    // must be ready for an id that names no place on disk.
    return 0;
}

// Works on a copy of the name and writes name and outpath only once the type is determined too, so
// a miss changes neither.
short default_folder_lookup(char* name, short* outpath, t_fourcc* outtype, const t_fourcc* typelist,
                            short numtypes, bool disk_only)
{
    short folder = path_getdefault();
    if (!folder)
        return -1;
    char leaf[PATH_NAME_SIZE];
    strncpy_zero(leaf, name, sizeof leaf);
    short found = 0;
    // With disk_only, a folder id of 0 or above counts as a miss; the look-up without collectives
    // asks for this.
    if (path_resolvefile(leaf, folder, &found) != 0 || (disk_only && found >= 0))
        return -1;
    if (!type_determined(leaf, found, typelist, numtypes, outtype))
        return -1;
    strncpy_zero(name, leaf, PATH_NAME_SIZE);
    *outpath = found;
    return 0;
}

void set_local(long* islocal, long value)
{
    if (islocal)
        *islocal = value;
}

// The shorter look-up for callers that refuse collectives: item, index, standard search, default
// folder. Unlike the full one it takes an item whatever locality was wished for, and it does not
// try suffixes on the index.
short locatefile_flags_nocollectives(t_project* x, char* name, short* outpath, t_fourcc* outtype,
                                     const t_fourcc* typelist, short numtypes, long* islocal,
                                     long flags)
{
    t_dataspec* spec = nullptr;
    short folder = 0;
    if (docontainsfile(x, name, &folder, typelist, numtypes, &spec, false) == 0 && spec) {
        set_local(islocal, spec->local);
        *outpath = folder;
        // The type is a bonus here: when it can't be determined the item still counts as found and
        // outtype keeps its old value.
        if (outtype)
            type_determined(name, folder, typelist, numtypes, outtype);
        return 0;
    }
    // When an item matched but its file did not, name already carries the item's spelling, and the
    // index is asked for that one.
    if (doresolvefile(x, name, &folder, false) == 0 &&
        type_determined(name, folder, typelist, numtypes, outtype)) {
        set_local(islocal, 1);
        *outpath = folder;
        return 0;
    }
    if (project_locatefile_extended(name, outpath, outtype, typelist, numtypes, flags) == 0) {
        set_local(islocal, 0);
        return 0;
    }
    if (default_folder_lookup(name, outpath, outtype, typelist, numtypes, true) == 0) {
        set_local(islocal, 1);
        return 0;
    }
    return -1;
}

}  // namespace

// ---- the standard search ----

extern "C" short project_locatefile_extended(char* name, short* outpath, t_fourcc* outtype,
                                             const t_fourcc* typelist, short numtypes, long flags)
{
    if (!name)
        return -1;
    // The default list as it was, recursion included, comes back afterwards.
    t_pathlink* saved = nullptr;
    path_copylist(g_pathlist_default, &saved);
    // With the application folder as default, the result does not depend on the folder the last
    // file came from.
    path_setdefault(path_getapppath(), 0);
    short result =
        locatefile_extended_flags_internal(name, outpath, outtype, typelist, numtypes, flags);
    // Reached on a hit and on a miss alike; a return placed before this would leave the
    // application folder as the default.
    path_setdefaultlist(saved);
    path_freelist(saved);
    return result ? -1 : 0;
}

// ---- the project look-up ----

extern "C" short project_locatefile_flags(t_project* x, char* name, short* outpath,
                                          t_fourcc* outtype, const t_fourcc* typelist,
                                          short numtypes, long* islocal, long flags)
{
    if (!x || !name || !name[0])
        return -1;
    short scratch = 0;
    if (!outpath)
        outpath = &scratch;
    // name is both input and output and must have room for PATH_NAME_SIZE characters. The steps
    // below rewrite it, so this copy is what a failed look-up puts back.
    char original[PATH_NAME_SIZE];
    strncpy_zero(original, name, sizeof original);
    // A plain name is no folder part: the split would call it one.
    char folderpart[PATH_NAME_SIZE] = "";
    char filepart[PATH_NAME_SIZE] = "";
    if (path_namehasseparators(name, nullptr))
        path_splitnames(name, folderpart, filepart);
    // islocal carries a wish in and the answer out: 0 asks for a global file, nonzero for a local
    // one, null for either. The wish is kept here because the variable is overwritten before the
    // last steps read it.
    const bool wantsglobal = islocal && *islocal == 0;
    // A name with a folder part is first tried whole: "drums/kick.wav" goes to the standard search
    // as it stands, and after a miss the project is asked for "kick.wav".
    if (wantsglobal || folderpart[0]) {
        if (project_locatefile_extended(name, outpath, outtype, typelist, numtypes, flags) == 0) {
            set_local(islocal, 0);
            return 0;
        }
        strncpy_zero(name, original, PATH_NAME_SIZE);
    }
    if (folderpart[0])
        strncpy_zero(name, filepart, PATH_NAME_SIZE);
    if (!name[0]) {
        strncpy_zero(name, original, PATH_NAME_SIZE);
        return -1;
    }
    if (flags & LOCATE_NOCOLLECTIVES) {
        short r = locatefile_flags_nocollectives(x, name, outpath, outtype, typelist, numtypes,
                                                 islocal, flags);
        if (r)
            strncpy_zero(name, original, PATH_NAME_SIZE);
        return r;
    }

    t_dataspec* spec = nullptr;
    short itemfolder = 0;
    // The result is ignored on purpose: spec and itemfolder tell what was found, and both are
    // needed again after the index look-up.
    docontainsfile(x, name, &itemfolder, typelist, numtypes, &spec, true);
    // An item whose locality differs from the wish has to wait. With a wish of 0 and a local item
    // the comparison is true == false, so the index goes first and the item gets its second chance
    // below.
    if (spec && itemfolder && (!islocal || (spec->local != 0) == (*islocal != 0)) &&
        type_determined(name, itemfolder, typelist, numtypes, outtype)) {
        set_local(islocal, spec->local);
        *outpath = itemfolder;
        return 0;
    }

    char trial[PATH_NAME_SIZE];
    strncpy_zero(trial, name, sizeof trial);
    short folder = 0;
    // Suffixes are tried only when the plain name is not in the index. A plain hit whose type
    // can't be determined fails the whole step without trying them.
    if ((doresolvefile(x, trial, &folder, true) == 0 ||
         resolvefile_extended(x, trial, &folder, typelist, numtypes, true) == 0) &&
        type_determined(trial, folder, typelist, numtypes, outtype)) {
        strncpy_zero(name, trial, PATH_NAME_SIZE);
        set_local(islocal, 1);
        *outpath = folder;
        return 0;
    }

    // The item passed over for its locality is still better than a search outside the project.
    // name is unchanged since the item look-up, because the index worked on trial.
    if (spec && itemfolder && type_determined(name, itemfolder, typelist, numtypes, outtype)) {
        set_local(islocal, spec->local);
        *outpath = itemfolder;
        return 0;
    }

    // From here on the wish is lost, and a look-up that fails altogether leaves 0 in islocal.
    set_local(islocal, 0);
    // A global wish has had its standard search at the top. A name with a folder part and no such
    // wish is searched a second time, now by its bare file name.
    if (!wantsglobal) {
        strncpy_zero(trial, name, sizeof trial);
        if (project_locatefile_extended(trial, outpath, outtype, typelist, numtypes, flags) == 0) {
            strncpy_zero(name, trial, PATH_NAME_SIZE);
            return 0;
        }
    }
    // Collectives are allowed here, so any folder id will do, and a hit counts as local.
    if (default_folder_lookup(name, outpath, outtype, typelist, numtypes, false) == 0) {
        set_local(islocal, 1);
        return 0;
    }
    strncpy_zero(name, original, PATH_NAME_SIZE);
    return -1;
}

// The same look-up for callers that hold the project as a plain object. It is cast unchecked, so
// it must be a project; null is refused further on.
extern "C" short project_object_locatefile(t_object* project, char* name, short* outpath,
                                           t_fourcc* outtype, const t_fourcc* typelist,
                                           short numtypes, long flags)
{
    return project_locatefile_flags((t_project*)project, name, outpath, outtype, typelist, numtypes,
                                    nullptr, flags);
}

extern "C" short project_locatefile(t_project* x, char* name, short* outpath, t_fourcc* outtype,
                                    const t_fourcc* typelist, short numtypes)
{
    return project_locatefile_flags(x, name, outpath, outtype, typelist, numtypes, nullptr, 0);
}

// Answers 0 when the file is found and -1 otherwise; folder and type are dropped. A nonzero global
// becomes a wish of 0, which puts the standard search first.
extern "C" long project_locatefile_message(t_project* x, t_symbol* name, long global)
{
    if (!x || !name)
        return -1;
    // The look-up rewrites its name buffer, and a symbol's text is shared, so it works on a copy.
    char buf[PATH_NAME_SIZE];
    strncpy_zero(buf, name->name, sizeof buf);
    short path = 0;
    t_fourcc type = 0;
    long wish = 0;
    return project_locatefile_flags(x, buf, &path, &type, nullptr, 0, global ? &wish : nullptr, 0);
}

// ---- the index and the items alone ----

extern "C" short project_resolvefile(t_project* x, const char* name, short* outpath)
{
    if (!x || !name || !outpath)
        return -1;
    // The caller's name is const, so the disk's spelling stays in this copy and only the folder is
    // reported.
    char buf[PATH_NAME_SIZE];
    strncpy_zero(buf, name, sizeof buf);
    return doresolvefile(x, buf, outpath, true);
}

// Leaves out the frozen device's collective; the index and the device patcher's folder are still
// asked.
extern "C" short project_resolvefile_nocollectives(t_project* x, const char* name, short* outpath)
{
    if (!x || !name || !outpath)
        return -1;
    char buf[PATH_NAME_SIZE];
    strncpy_zero(buf, name, sizeof buf);
    return doresolvefile(x, buf, outpath, false);
}

// Here name is rewritten with the item's spelling, so it needs PATH_NAME_SIZE characters. item may
// be set even when the return is not 0.
extern "C" short project_containsfile(t_project* x, char* name, short* outpath,
                                      const t_fourcc* typelist, short numtypes, t_dataspec** item)
{
    if (!x || !name || !outpath)
        return -1;
    return docontainsfile(x, name, outpath, typelist, numtypes, item, true);
}

extern "C" short project_containsfile_nocollectives(t_project* x, char* name, short* outpath,
                                                    const t_fourcc* typelist, short numtypes,
                                                    t_dataspec** item)
{
    if (!x || !name || !outpath)
        return -1;
    return docontainsfile(x, name, outpath, typelist, numtypes, item, false);
}

// ---- an item ----

extern "C" short project_locate_dataspec(t_project* x, t_dataspec* spec, char* name, short* outpath,
                                         long* islocal)
{
    if (!x || !spec || !spec->name || !name || !outpath)
        return -1;
    strncpy_zero(name, spec->name->name, PATH_NAME_SIZE);
    *outpath = 0;
    // An embedded patcher has no file: PROJECT_NOPATH as the folder tells the caller to use
    // spec->patcher, and without that patcher the item can't be located.
    if (spec->path == PROJECT_NOPATH) {
        if (!spec->patcher)
            return -1;
        *outpath = PROJECT_NOPATH;
        return 0;
    }
    // islocal is not written on this way out, nor for an embedded patcher or an index hit, so the
    // caller must give it a value beforehand.
    if (spec->path && path_exists(spec->path, name)) {
        *outpath = spec->path;
        return 0;
    }
    t_fourcc* types = nullptr;
    long count = 0;
    char allocated = 0;
    // The kind "file" names no particular types, so it searches without a type list, as does a
    // kind whose types can't be read.
    if (spec->kind && strcmp(spec->kind->name, "file") != 0 &&
        filekind_getfiletypes(spec->kind, &count, &types, &allocated) != 0) {
        types = nullptr;
        count = 0;
    }
    short result = 0;
    if (spec->local) {
        short found = 0;
        char trial[PATH_NAME_SIZE];
        strncpy_zero(trial, name, sizeof trial);
        if (doresolvefile(x, trial, &found, true) == 0) {
            // The stored folder no longer has the file. With 0 the next look-up by name goes
            // through the index instead.
            spec->path = 0;
            strncpy_zero(name, trial, PATH_NAME_SIZE);
            *outpath = found;
        } else {
            long word = 1;
            // The caller's islocal doubles as the wish, so a 0 in it puts the standard search
            // first; with null a local file is asked for.
            long* wish = islocal ? islocal : &word;
            if (project_locatefile_flags(x, name, &found, nullptr, types, (short)count, wish, 0))
                result = 1;
            else {
                // The wish has been replaced by the answer: a file found as local has its folder
                // stored, one found globally leaves 0.
                spec->path = *wish ? found : 0;
                *outpath = found;
            }
        }
    } else {
        // Sets the wish to global so that the standard search comes first; with a null islocal the
        // item's own entry does.
        set_local(islocal, 0);
        short found = 0;
        result =
            project_locatefile_flags(x, name, &found, nullptr, types, (short)count, islocal, 0);
        if (result == 0)
            *outpath = found;
    }
    // The type list is freed only when filekind_getfiletypes reported that it was allocated for
    // this call.
    if (allocated && types)
        sysmem_freeptr(types);
    return result;
}
