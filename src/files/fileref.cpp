// fileref.cpp: file references (what an item is, read once from the disk and
// kept), the file-info record given to callers, and the functions that read
// and change an item's type, dates and size by path ID and name.

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_platform.h"
#include "files/fileref_internal.h"
#include "files/lookup_hooks.h"
#include "files/prefs_hooks.h"
#include "files/sysfile_internal.h"
#include "kiv/classes.h"
#include "kiv/fileformats.h"
#include "kiv/fileinfo.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "platform/fsref.h"

namespace {

const t_fourcc k_type_folder = KIV_FOURCC('f', 'o', 'l', 'd');
const t_fourcc k_type_external = KIV_FOURCC('i', 'L', 'a', 'X');

// Finder flag bits: only the alias bit has a counterpart here (a symbolic
// link); nothing on this disk carries has-bundle.
const uint32_t k_finder_isalias = 0x8000;
const uint32_t k_finder_hasbundle = 0x2000;

// Read afresh at each call, so a change of the preference affects the next reference built but not
// those that exist.
bool resolving_aliases() { return prefs_hooks::g_kiv_resolvealias().load() != 0; }

// The name must be longer than the suffix: "a.kvo" matches ".kvo", while a file called just ".kvo"
// does not. Case is ignored.
bool has_suffix(const char* name, const char* suffix)
{
    size_t n = strlen(name), s = strlen(suffix);
    return n > s && strcasecmp(name + n - s, suffix) == 0;
}

// "sub/a.txt" gives "a.txt", and a name without a slash comes back whole. The result points into
// the argument, so it lives no longer than that.
const char* last_component(const char* name)
{
    const char* slash = strrchr(name, '/');
    return slash ? slash + 1 : name;
}

int64_t date_of(const struct statx_timestamp& t)
{
    struct timespec ts = {(time_t)t.tv_sec, (long)t.tv_nsec};
    return file_platform_datefromtimespec(&ts);
}

bool list_has(const t_fourcc* list, short count, t_fourcc type)
{
    for (short i = 0; i < count; i++)
        if (list[i] == type)
            return true;
    return false;
}

// Null pointers are skipped, so callers can pass the outputs they were given without testing them.
void clear_outputs(int64_t* a, int64_t* b, int64_t* c, int64_t* d)
{
    for (int64_t* p : {a, b, c, d})
        if (p)
            *p = 0;
}

}  // namespace

// Describes the item itself: a symbolic link is not followed, so a link to a folder has c_isalias
// set and c_isfolder clear. Type and creator stay 0 from the memset, since the disk supplies
// neither. A failed read gives the code made from errno, an invalid argument -1.
extern "C" short fileref_readcatinfo(const t_fsref* ref, t_fileref_catinfo* out)
{
    if (!fsref_isvalid(ref) || !out)
        return -1;
    struct statx stx;
    if (statx(AT_FDCWD, fsref_path(ref), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0)
        return file_platform_errcode(errno);
    memset(out, 0, sizeof *out);
    out->c_isfolder = S_ISDIR(stx.stx_mode);
    out->c_isalias = S_ISLNK(stx.stx_mode);
    out->c_finderflags = out->c_isalias ? k_finder_isalias : 0;
    out->c_modified = date_of(stx.stx_mtime);
    out->c_accessed = date_of(stx.stx_atime);
    // Disks without a birth time give the modification time, which is the
    // oldest date they keep; 0 would read as "not read yet".
    out->c_created = (stx.stx_mask & STATX_BTIME) ? date_of(stx.stx_btime) : out->c_modified;
    // Keeps the creation date nonzero even if a real date converts to 0, because
    // fileref_getdatesandsize takes a zero f_created to mean that the dates must be read.
    if (!out->c_created)
        out->c_created = 1;
    // A folder reports size 0, not the size of its directory entry on the disk.
    out->c_size = out->c_isfolder ? 0 : (int64_t)stx.stx_size;
    return 0;
}

// ---- building file references ----

extern "C" long fileref_fromfsref_catinfo_doit(t_fileref* f, const t_fsref* ref, const t_fileref_catinfo* cat,
                                               const char* name, const t_pathobject* folder, long resolve)
{
    if (!f || !fsref_isvalid(ref))
        return -1;
    // Zero is the "not known yet" state the readers test for: no name, parent 0, type not final.
    // The memset comes before ref is copied, so ref must not point into f itself;
    // fileref_resolvealias makes a copy for this reason.
    memset(f, 0, sizeof *f);
    f->f_ref = *ref;
    // Both the caller's wish and the preference are needed; with either off, an alias is described
    // as the link it is.
    if (resolve && resolving_aliases()) {
        long isfolder = 0, wasalias = 0;
        if (fsref_resolvealias(&f->f_ref, 1, &isfolder, &wasalias))
            return -1;
        // The catalogue given was the alias's own.
        if (wasalias)
            cat = nullptr;
    }
    t_fileref_catinfo read;
    // Reached with no catalogue either because the caller gave none or because it belonged to an
    // alias; f_ref then already names the target, so the target is what gets read.
    if (!cat) {
        if (fileref_readcatinfo(&f->f_ref, &read))
            return -1;
        cat = &read;
    }
    if (cat->c_isfolder) {
        f->f_flags = FILEREF_FOLDER;
        f->f_type = k_type_folder;
    } else {
        f->f_type = cat->c_type;
        f->f_creator = cat->c_creator;
        f->f_filelike = FILEREF_PLAINFILE;
    }
    f->f_created = cat->c_created;
    f->f_modified = cat->c_modified;
    f->f_accessed = cat->c_accessed;
    f->f_size = cat->c_size;
    // Name and parent are the ones the caller used. For a resolved alias they still belong to the
    // alias while f_ref names the target, which is why path_resolvefile_pack replaces both.
    if (name && *name)
        f->f_name = gensym(name);
    if (folder)
        f->f_parent = folder->p_id;
    return 0;
}

extern "C" long fileref_fromfsref(t_fileref* f, const t_fsref* ref)
{
    return fileref_fromfsref_catinfo_doit(f, ref, nullptr, nullptr, nullptr, 1);
}

// For callers that must reach the link itself, whatever the preference says.
extern "C" long fileref_fromfsref_no_alias_resolution(t_fileref* f, const t_fsref* ref)
{
    return fileref_fromfsref_catinfo_doit(f, ref, nullptr, nullptr, nullptr, 0);
}

extern "C" long fileref_fromfsref_catinfo(t_fileref* f, const t_fsref* ref, const t_fileref_catinfo* cat,
                                          const char* name, const t_pathobject* folder)
{
    return fileref_fromfsref_catinfo_doit(f, ref, cat, name, folder, 1);
}

extern "C" long fileref_fromfsref_catinfo_no_alias_resolution(t_fileref* f, const t_fsref* ref,
                                                              const t_fileref_catinfo* cat, const char* name,
                                                              const t_pathobject* folder)
{
    return fileref_fromfsref_catinfo_doit(f, ref, cat, name, folder, 0);
}

extern "C" long pathobject_tofileref(const t_pathobject* p, t_fileref* f)
{
    if (!p)
        return -1;
    return fileref_fromfsref_catinfo_doit(f, &p->p_ref, nullptr, nullptr, nullptr, 1);
}

extern "C" long pathobject_getfileref_name_doit(const t_pathobject* p, const char* name, t_fileref* f,
                                                long resolve)
{
    if (!p || !f)
        return -1;
    // A null or empty name means the folder of p itself; pathobject_getmoddate relies on this.
    if (!name || !*name)
        return fileref_fromfsref_catinfo_doit(f, &p->p_ref, nullptr, nullptr, nullptr, resolve);
    t_fsref ref;
    if (fsref_child(&p->p_ref, name, &ref, 0))
        return -1;
    // A name reaching into a subfolder has another parent, found on demand.
    bool plain = !strchr(name, '/');
    // Only the last component is kept as the name: "sub/a.txt" is stored as "a.txt", with f_parent
    // left 0.
    if (fileref_fromfsref_catinfo_doit(f, &ref, nullptr, last_component(name), plain ? p : nullptr, resolve))
        return -1;
    return 0;
}

extern "C" long pathobject_getfileref_name(const t_pathobject* p, const char* name, t_fileref* f)
{
    return pathobject_getfileref_name_doit(p, name, f, 1);
}

extern "C" long pathobject_getfileref_name_no_alias_resolution(const t_pathobject* p, const char* name,
                                                               t_fileref* f)
{
    return pathobject_getfileref_name_doit(p, name, f, 0);
}

// Takes a full pathname only. The tests run from left to right, and native is read only after
// path_nameconform has filled it.
extern "C" long fileref_fromstring(t_fileref* f, const char* pathname)
{
    char native[PATH_NAME_SIZE];
    t_fsref ref;
    // A bare name would be taken relative to the process's folder, which names
    // nothing of ours.
    if (!f || !pathname || path_nameconform(pathname, native, 1, 5) || native[0] != '/' ||
        fsref_frompath(native, &ref, 0))
        return -1;
    return fileref_fromfsref(f, &ref);
}

extern "C" long fileref_frompath(t_fileref* f, short path, const char* name)
{
    if (!f)
        return -1;
    // With path 0 the name has to be a complete pathname; any other ID is looked up and the name
    // is taken inside that folder.
    if (path == 0)
        return fileref_fromstring(f, name);
    t_pathobject* p = path_indexlookup(path);
    if (!p)
        return -1;
    return pathobject_getfileref_name(p, name, f);
}

// ---- reading file references ----

extern "C" const char* fileref_getname(t_fileref* f)
{
    if (!f)
        return "";
    // The name is read on first request and kept as a symbol, so the returned text does not depend
    // on the local buffer. A failed read keeps nothing, and the next call tries again.
    if (!f->f_name) {
        char name[PATH_NAME_SIZE];
        if (fsref_getname(&f->f_ref, name, sizeof name))
            return "";
        f->f_name = gensym(name);
    }
    return f->f_name->name;
}

extern "C" long fileref_getparent(t_fileref* f, t_pathobject* parent)
{
    if (!f || !parent)
        return -1;
    // A stored ID is cheaper and keeps the folder the caller came through; without one the parent
    // is worked out from f_ref.
    if (f->f_parent)
        return pathobject_frompath(f->f_parent, parent);
    t_fsref up;
    if (fsref_parent(&f->f_ref, &up))
        return -1;
    return pathobject_fromfsref(parent, &up);
}

// Stores the ID it finds, so the work is done once. 0 means failure and also "not known", so a
// failed attempt is repeated at the next call.
extern "C" short fileref_getparentpath(t_fileref* f)
{
    if (!f)
        return 0;
    if (!f->f_parent) {
        t_pathobject parent;
        if (fileref_getparent(f, &parent))
            return 0;
        f->f_parent = pathobject_genpath(&parent);
    }
    return f->f_parent;
}

// Judges by what the record already holds and does not look at the name. A package folder
// therefore still counts as a folder until fileref_ispackage has recognised it or
// fileref_forcepackage has marked it.
extern "C" long fileref_isfolder(const t_fileref* f)
{
    return f && (f->f_flags & FILEREF_FOLDER) && !(f->f_flags & FILEREF_PACKAGE) &&
           f->f_filelike != FILEREF_ISPACKAGE;
}

// Not a mere question: recognising a package also sets f_type and f_filelike, and
// fileref_getfiletype depends on that. A "no" is not recorded, so the name is examined again next
// time.
extern "C" long fileref_ispackage(t_fileref* f)
{
    if (!f)
        return 0;
    // Any nonzero f_filelike settles the matter here, before the folder flag and the name are
    // looked at.
    if ((f->f_flags & FILEREF_PACKAGE) || f->f_filelike)
        return 1;
    if (!(f->f_flags & FILEREF_FOLDER))
        return 0;
    // The item's own name: a resolved alias is a package when its target is.
    char name[PATH_NAME_SIZE];
    if (fsref_getname(&f->f_ref, name, sizeof name))
        return 0;
    if (has_suffix(name, ".kvo")) {
        f->f_type = k_type_external;
        f->f_filelike = FILEREF_ISPACKAGE;
        return 1;
    }
    // Here a folder is a package when its suffix is registered for a type
    // other than a folder.
    t_fourcc type = 0;
    if (fileformat_type(name, &type) && type && type != k_type_folder) {
        f->f_type = type;
        f->f_filelike = FILEREF_ISPACKAGE;
        return 1;
    }
    return 0;
}

// Switches only the flag. Turning it off does not undo a package recognised by its name, since
// f_filelike stays set.
extern "C" void fileref_forcepackage(t_fileref* f, long on)
{
    if (!f)
        return;
    if (on)
        f->f_flags |= FILEREF_PACKAGE;
    else
        f->f_flags &= ~(uint64_t)FILEREF_PACKAGE;
}

extern "C" t_fourcc fileref_getfiletype(t_fileref* f, long sniff)
{
    if (!f)
        return 0;
    // The first call settles the type for the life of the record, even when it is 0 and whatever
    // sniff was then; later calls return it without looking again.
    if (f->f_flags & FILEREF_TYPEFINAL)
        return f->f_type;
    if (f->f_flags & FILEREF_FOLDER) {
        // For a package nothing is assigned here, because fileref_ispackage has already put the
        // type in f_type. One that was only forced keeps the type it was built with.
        if (!fileref_ispackage(f))
            f->f_type = k_type_folder;
    } else {
        t_fourcc type = 0;
        if (!fileformat_filetype_foldertest(fileref_getname(f), fileref_getparentpath(f), &type, nullptr, 0,
                                            (short)(sniff != 0), 0))
            type = 0;
        f->f_type = type;
    }
    f->f_flags |= FILEREF_TYPEFINAL;
    return f->f_type;
}

// Outputs are cleared first, so a failure leaves zeros. The record is const, so dates read from
// the disk for this call are not kept in it.
extern "C" long fileref_getdatesandsize(const t_fileref* f, int64_t* modified, int64_t* accessed,
                                        int64_t* created, int64_t* size)
{
    clear_outputs(modified, accessed, created, size);
    if (!f)
        return -1;
    t_fileref_catinfo cat;
    // A nonzero creation date marks a record whose dates and size were filled in together; they
    // are then given as kept, without asking the disk again.
    if (f->f_created) {
        cat.c_modified = f->f_modified;
        cat.c_accessed = f->f_accessed;
        cat.c_created = f->f_created;
        cat.c_size = f->f_size;
    } else if (fileref_readcatinfo(&f->f_ref, &cat)) {
        return -1;
    }
    if (modified)
        *modified = cat.c_modified;
    if (accessed)
        *accessed = cat.c_accessed;
    if (created)
        *created = cat.c_created;
    if (size)
        *size = cat.c_size;
    return 0;
}

extern "C" long fileref_getdates(const t_fileref* f, int64_t* modified, int64_t* accessed, int64_t* created)
{
    return fileref_getdatesandsize(f, modified, accessed, created, nullptr);
}

extern "C" long fileref_getsize(const t_fileref* f, int64_t* size)
{
    return fileref_getdatesandsize(f, nullptr, nullptr, nullptr, size);
}

// A date of 0 means "leave as it is". The record itself is not updated, so fileref_getdates on the
// same record still gives the old dates.
extern "C" long fileref_setdates(const t_fileref* f, int64_t modified, int64_t accessed, int64_t created)
{
    if (!f || !fsref_isvalid(&f->f_ref))
        return -1;
    // The disk keeps no settable creation date; it is taken with the access
    // date, as the text pairs them, and dropped.
    (void)created;
    if (!modified && !accessed)
        return 0;
    struct timespec times[2];
    // utimensat expects the access time first and the modification time second. UTIME_OMIT leaves
    // a time alone, so a call that gives only a modification date does not disturb the access
    // time.
    times[0] = {0, UTIME_OMIT};
    times[1] = {0, UTIME_OMIT};
    if (accessed)
        times[0] = {(time_t)file_platform_unixfromdate(accessed), 0};
    if (modified)
        times[1] = {(time_t)file_platform_unixfromdate(modified), 0};
    // Without following links, so for an unresolved alias the dates of the link change, not those
    // of its target.
    if (utimensat(AT_FDCWD, fsref_path(&f->f_ref), times, AT_SYMLINK_NOFOLLOW) != 0)
        return file_platform_errcode(errno);
    return 0;
}

extern "C" long fileref_resolvealias(t_fileref* f, long chains, long* isfolder, long* wasalias)
{
    if (!f)
        return -1;
    long folder = 0, alias = 0;
    // Asked directly, without testing the alias preference as the building functions do.
    if (fsref_resolvealias(&f->f_ref, chains, &folder, &alias))
        return -1;
    if (alias) {
        // The record described the alias; describe the target instead.
        t_fsref target = f->f_ref;
        // The copy is needed because the rebuild clears f before reading its ref. The rebuild also
        // drops a stored name, parent and forced package flag, which belonged to the alias.
        if (fileref_fromfsref_no_alias_resolution(f, &target))
            return -1;
    }
    if (isfolder)
        *isfolder = folder;
    if (wasalias)
        *wasalias = alias;
    return 0;
}

extern "C" long fileref_tofsref(const t_fileref* f, t_fsref* ref)
{
    if (!f || !ref)
        return -1;
    *ref = f->f_ref;
    return 0;
}

extern "C" long pathobject_getfileref_potential(void) { return -1; }

// ---- file information ----

extern "C" long pathobject_getfileinfo(const t_pathobject* p, const char* name, t_fileinfo* info,
                                       const t_fourcc* typelist, short numtypes, short sniff)
{
    if (info)
        memset(info, 0, sizeof *info);
    t_fileref f;
    t_fileref_catinfo cat;
    // f_ref already names the target when an alias was resolved, so the alias flag further down
    // can appear only for an alias that was left unresolved.
    if (!info || pathobject_getfileref_name(p, name, &f) || fileref_readcatinfo(&f.f_ref, &cat))
        return -1;
    t_fourcc type = 0;
    t_fourcc creator = 0;
    if (!cat.c_isfolder) {
        type = cat.c_type;
        creator = cat.c_creator;
        // A type the caller did not ask for is dropped, which sends the search on to the lookup by
        // name.
        if (numtypes > 0 && typelist && !list_has(typelist, numtypes, type))
            type = 0;
    }
    // fileref_readcatinfo leaves the type 0, so the answer comes from here. With a list the search
    // is made anew, since the type kept in the record takes no account of lists; without one the
    // record's own answer serves.
    if (!type) {
        if (numtypes > 0 && typelist) {
            if (!fileformat_filetype_foldertest(fileref_getname(&f), fileref_getparentpath(&f), &type, typelist,
                                                numtypes, sniff, 1))
                type = 0;
        } else {
            type = fileref_getfiletype(&f, sniff);
        }
    }
    uint32_t flags = cat.c_isfolder ? PATH_FILEINFO_FOLDER : (cat.c_finderflags & k_finder_isalias) ? PATH_FILEINFO_ALIAS : 0;
    if (cat.c_finderflags & k_finder_hasbundle)
        flags |= PATH_FILEINFO_PACKAGE;
    info->type = type;
    info->creator = creator;
    info->flags = flags;
    return 0;
}

extern "C" KIV_API short path_extendedfileinfo(const char* name, short path, t_fileinfo* info,
                                               const t_fourcc* typelist, short numtypes, short sniff)
{
    if (info)
        memset(info, 0, sizeof *info);
    if (!info)
        return -1;
    // For a positive ID only the type is filled in; creator and flags stay 0 from the memset. The
    // other IDs take the path object's route below, which fills in all three.
    if (path > 0) {
        short volume = 0;
        char low = 0;
        t_fourcc type = 0;
        if (lookup_hooks::xpcoll_filesearch(name, path, &volume, &type, typelist, numtypes, &low))
            return -1;
        info->type = type;
        return 0;
    }
    t_pathobject* p = path_indexlookup(path);
    if (!p)
        return -1;
    return (short)pathobject_getfileinfo(p, name, info, typelist, numtypes, sniff);
}

extern "C" KIV_API short path_fileinfo(const char* name, short path, t_fileinfo* info)
{
    return path_extendedfileinfo(name, path, info, nullptr, 0, 0);
}

extern "C" KIV_API short path_getkivfiletype(const char* name, short path, t_fourcc* type)
{
    // The count 3 in the call below has to follow the number of entries here.
    static const t_fourcc types[] = {KIV_FOURCC('k', 'i', 'v', 'b'), KIV_FOURCC('T', 'E', 'X', 'T'),
                                     KIV_FOURCC('V', 'o', 'g', 'X')};
    t_fileinfo info;
    short err = path_extendedfileinfo(name, path, &info, types, 3, 1);
    if (type)
        *type = err ? 0 : info.type;
    return err;
}

extern "C" long pathobject_setfileinfo(const t_pathobject* p, const char* name, const t_fileinfo* info)
{
    // No Finder information on this disk: type and creator come from the
    // suffix, and an alias is a symbolic link, which a flag cannot make. The
    // item must still exist.
    t_fileref f;
    // Aliases are left unresolved, so it is the link itself that has to exist. The contents of
    // info are not used.
    if (!info || pathobject_getfileref_name_no_alias_resolution(p, name, &f))
        return -1;
    return 0;
}

extern "C" long pathobject_setfilealias(const t_pathobject* p, const char* name, long)
{
    t_fileref f;
    return pathobject_getfileref_name_no_alias_resolution(p, name, &f) ? -1 : 0;
}

extern "C" KIV_API short path_setfileinfo(const char* name, short path, const t_fileinfo* info)
{
    t_pathobject* p = path_indexlookup(path);
    return p ? (short)pathobject_setfileinfo(p, name, info) : -1;
}

extern "C" long pathobject_isfolder(const t_pathobject* p)
{
    return p && fsref_isfolder(&p->p_ref);
}

extern "C" KIV_API short path_namesfolder(short path, const char* name, short packagesarefiles)
{
    t_pathobject* p = path_indexlookup(path);
    t_fileref f;
    if (!p || pathobject_getfileref_name(p, name, &f))
        return 0;
    // The first test removes plain files. The package test comes second and only on request: for a
    // folder "Tool.kvo" the answer is 0 with packagesarefiles set and 1 without.
    if (!fileref_isfolder(&f))
        return 0;
    return !(packagesarefiles && fileref_ispackage(&f));
}

// True for folders as well as files. An empty name asks about the folder of the ID, and path 0
// takes a full pathname, as in fileref_frompath.
extern "C" KIV_API short path_exists(short path, const char* name)
{
    t_fileref f;
    return fileref_frompath(&f, path, name) == 0;
}

// Turns a place that may be an alias into folder ID and name. A link to "/b/song.txt" gives the ID
// of "/b" and "song.txt"; a link to the folder "/b/stuff" gives that folder's ID and an empty
// name. name must hold PATH_NAME_SIZE bytes, and both outputs are written only after every step
// that can fail.
extern "C" short path_resolvefile_pack(char* name, short path, short* outpath, long packagetest)
{
    t_fileref f;
    if (!name || fileref_frompath(&f, path, name))
        return -1;
    long isfolder = 0, wasalias = 0;
    // Resolves here even if the preference kept fileref_frompath from doing so, since the result
    // must name the target.
    if (fileref_resolvealias(&f, 1, &isfolder, &wasalias))
        return -1;
    char own[PATH_NAME_SIZE];
    if (fsref_getname(&f.f_ref, own, sizeof own))
        return -1;
    f.f_name = gensym(own);
    // Without packagetest a package is treated like any folder and gets its own ID.
    if ((f.f_flags & FILEREF_FOLDER) && !(packagetest && fileref_ispackage(&f))) {
        t_pathobject folder;
        if (pathobject_fromfsref(&folder, &f.f_ref))
            return -1;
        short id = pathobject_genpath(&folder);
        if (!id)
            return -1;
        if (outpath)
            *outpath = id;
        name[0] = 0;
        return 0;
    }
    // A package or a file: its folder, found from the target, not the alias.
    f.f_parent = 0;
    short parent = fileref_getparentpath(&f);
    if (!parent)
        return -1;
    if (outpath)
        *outpath = parent;
    strncpy_zero(name, own, PATH_NAME_SIZE);
    return 0;
}

// Packages count as files here: the answer is the folder that holds the package, with the
// package's name.
extern "C" KIV_API short path_resolvefile(char* name, short path, short* outpath)
{
    return path_resolvefile_pack(name, path, outpath, 1);
}

// ---- dates and sizes ----

extern "C" long pathobject_getfiledatesandsize(const t_pathobject* p, const char* name, int64_t* creation,
                                               int64_t* modification, int64_t* access, int64_t* size)
{
    t_fileref f;
    if (pathobject_getfileref_name(p, name, &f)) {
        clear_outputs(creation, modification, access, size);
        return -1;
    }
    // The order changes here: this function takes creation, modification, access, while
    // fileref_getdatesandsize takes modification, access, creation. The pointers all have one
    // type, so the compiler would not notice a mix-up.
    return fileref_getdatesandsize(&f, modification, access, creation, size);
}

extern "C" long pathobject_getfilesize(const t_pathobject* p, const char* name, int64_t* size)
{
    return pathobject_getfiledatesandsize(p, name, nullptr, nullptr, nullptr, size);
}

extern "C" long pathobject_getfilecreationdate(const t_pathobject* p, const char* name, int64_t* date)
{
    return pathobject_getfiledatesandsize(p, name, date, nullptr, nullptr, nullptr);
}

extern "C" long pathobject_getfilemoddate(const t_pathobject* p, const char* name, int64_t* date)
{
    return pathobject_getfiledatesandsize(p, name, nullptr, date, nullptr, nullptr);
}

extern "C" long pathobject_setfilemoddate(const t_pathobject* p, const char* name, int64_t date)
{
    t_fileref f;
    if (pathobject_getfileref_name(p, name, &f))
        return -1;
    // Only the modification date is passed on; the zeros leave the rest alone. A date of 0 changes
    // nothing and still succeeds.
    return fileref_setdates(&f, date, 0, 0);
}

extern "C" long pathobject_getmoddate(const t_pathobject* p, int64_t* date)
{
    // The null name selects the folder itself.
    return pathobject_getfiledatesandsize(p, nullptr, nullptr, date, nullptr, nullptr);
}

namespace {

// The record of a path ID for the date functions; outputs are cleared when
// there is none.
const t_pathobject* dated_folder(short path, int64_t* a, int64_t* b, int64_t* c, int64_t* d)
{
    const t_pathobject* p = path_indexlookup(path);
    if (!p)
        clear_outputs(a, b, c, d);
    return p;
}

}  // namespace

// An unknown ID gives -1 with the size set to 0, the same as a file that cannot be read.
extern "C" KIV_API short path_getfilesize(const char* name, short path, int64_t* size)
{
    const t_pathobject* p = dated_folder(path, size, nullptr, nullptr, nullptr);
    return p ? (short)pathobject_getfilesize(p, name, size) : -1;
}

extern "C" KIV_API short path_getfilecreationdate(const char* name, short path, int64_t* date)
{
    const t_pathobject* p = dated_folder(path, date, nullptr, nullptr, nullptr);
    return p ? (short)pathobject_getfilecreationdate(p, name, date) : -1;
}

extern "C" KIV_API short path_getfilemoddate(const char* name, short path, int64_t* date)
{
    const t_pathobject* p = dated_folder(path, date, nullptr, nullptr, nullptr);
    return p ? (short)pathobject_getfilemoddate(p, name, date) : -1;
}

extern "C" KIV_API short path_setfilemoddate(const char* name, short path, int64_t date)
{
    // A setter has no outputs to clear, so the lookup is made without dated_folder.
    const t_pathobject* p = path_indexlookup(path);
    return p ? (short)pathobject_setfilemoddate(p, name, date) : -1;
}

extern "C" KIV_API short path_getfiledatesandsize(const char* name, short path, int64_t* creation,
                                                  int64_t* modification, int64_t* access, int64_t* size)
{
    const t_pathobject* p = dated_folder(path, creation, modification, access, size);
    return p ? (short)pathobject_getfiledatesandsize(p, name, creation, modification, access, size) : -1;
}

extern "C" KIV_API short path_getmoddate(short path, int64_t* date)
{
    const t_pathobject* p = dated_folder(path, date, nullptr, nullptr, nullptr);
    return p ? (short)pathobject_getmoddate(p, date) : -1;
}

// ---- the rest ----

extern "C" KIV_API short path_infoforopensysfile(t_filehandle fh, char* name, short* path)
{
    // Descriptor 0 is refused along with negative numbers, so 0 serves as "not open".
    if (!fh || !name || !path || fh->fh_refnum <= 0)
        return -1;
    // The kernel's record of the open descriptor names the file it opened.
    char link[64], target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", (int)fh->fh_refnum);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return -1;
    // readlink does not end the text with a zero; reading at most one byte less than the buffer
    // holds leaves room for it.
    target[n] = 0;
    t_fsref ref, up;
    t_pathobject folder;
    // The name is written last in this chain, but before the ID is made. If that fails, name is
    // already changed while *path is untouched.
    if (fsref_frompath(target, &ref, 0) || fsref_parent(&ref, &up) || pathobject_fromfsref(&folder, &up) ||
        fsref_getname(&ref, name, PATH_NAME_SIZE))
        return -1;
    short id = pathobject_genpath(&folder);
    if (!id)
        return -1;
    *path = id;
    return 0;
}

// The name plays no part; the answer depends on the ID alone, and is 0 for any that is not
// positive.
extern "C" KIV_API short path_fileisresource(const char*, short path)
{
    return path > 0 ? lookup_hooks::xpcoll_fileisresource(path) : 0;
}

extern "C" KIV_API short path_extension(const char* name, t_fourcc* type, const t_fourcc* typelist,
                                        short numtypes)
{
    // A name without a dot has no suffix to compare, so the registry is not asked and *type is
    // left as it was.
    if (!name || !strchr(name, '.'))
        return 0;
    return fileformat_match(name, typelist, numtypes, nullptr, type);
}
