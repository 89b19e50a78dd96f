// collective_merge.cpp: comparing a collective's entries with the disk files
// of the same names and writing the chosen versions back. Nothing a merge
// replaces is lost: whatever lies at a target goes to a dated backup folder
// first, and new bytes reach a target only whole, through the one writer of
// users' files. The collective itself is only ever read.

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/collectives.h"
#include "kiv/fileinfo.h"
#include "kiv/fileops.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/locate.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/sysfile.h"
#include "kiv/systime.h"
#include "browser/project.h"
#include "files/fileref_internal.h"
#include "files/locate_internal.h"
#include "kernel/post_internal.h"
#include "loader/collective_internal.h"
#include "loader/collective_merge.h"
#include "loader/xpcoll_internal.h"

namespace {

constexpr t_fourcc kJSON = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr long kSkipByName = 0x1;

namespace fs = std::filesystem;

const char* entry_name(const t_xpcentry* e)
{
    if (e->e_name)
        return e->e_name->name;
    return e->e_lookupname ? e->e_lookupname->name : "";
}

bool is_toplevel(const t_xpcentry* e) { return (e->e_flags & XPCENTRY_FLAG_TOPLEVEL) != 0; }

bool is_lowpriority(const t_xpcentry* e) { return (e->e_flags & XPCENTRY_FLAG_LOWPRIORITY) != 0; }

// The item need not exist yet: the folder's name and the item's are joined.
std::string full_name(short path, const char* name)
{
    char text[PATH_NAME_SIZE] = "";
    if (path_topathname(path, "", text))
        return name ? name : "";
    std::string out = text;
    if (name && name[0]) {
        if (!out.empty() && out.back() != '/')
            out += '/';
        out += name;
    }
    return out;
}

// The real folder of a path ID, with links resolved, for comparing places.
bool real_folder(short path, std::string* out)
{
    std::string folder;
    if (!path || !xpcoll_folder_path(path, &folder))
        return false;
    std::error_code err;
    fs::path real = fs::canonical(folder, err);
    if (err)
        return false;
    *out = real.string();
    return true;
}

bool exists_in(short folder, const char* name)
{
    std::string where;
    if (!xpcoll_folder_path(folder, &where))
        return false;
    std::error_code err;
    return fs::exists(fs::symlink_status(where + "/" + name, err));
}

short folder_id(const std::string& posix)
{
    short id = 0;
    char rest[PATH_NAME_SIZE] = "";
    if (path_frompathname(posix.c_str(), &id, rest) || rest[0])
        return 0;
    return id;
}

// Puts an open entry in place of the file of that name in the folder through
// the one writer of users' files, then gives it the entry's date: 0, or -1,
// with the target as it was unless only the date could not be set. Anything
// short of the entry's whole size counts as a failed write.
short write_entry_file(t_filehandle src, const char* name, short folder, uint32_t date,
                       uint32_t size)
{
    std::string where;
    if (!xpcoll_folder_path(folder, &where))
        return -1;
    t_filehandle out = nullptr;
    if (path_openreplacement(&out))
        return -1;
    short err = sysfile_setpos(src, SYSFILE_FROMSTART, 0) ? (short)-1 : (short)0;
    if (!err && size)
        err = (short)sysfile_spoolcopy(src, out, (long)size);
    long written = 0;
    if (!err && (sysfile_geteof(out, &written) || written != (long)size))
        err = -1;
    // A link found at the target is replaced, never followed: a merge writes
    // only into the folders it compared, and a link that came since would
    // take the collective's bytes elsewhere. The writer follows links, so the
    // link is moved aside while the file is written, and back if that fails.
    const fs::path target = fs::path(where) / name;
    std::string aside;
    std::error_code ec;
    if (!err && fs::is_symlink(fs::symlink_status(target, ec))) {
        std::string made = where + "/.kivmerge.XXXXXX";
        int fd = mkstemp(made.data());
        if (fd >= 0) {
            ::close(fd);
            fs::rename(target, made, ec);
            if (ec)
                fs::remove(made, ec);
            else
                aside = made;
        }
        if (aside.empty())
            err = -1;
    }
    err = path_closereplacement(out, err, name, folder, 0);
    if (!aside.empty()) {
        if (err)
            fs::rename(aside, target, ec);
        else
            fs::remove(aside, ec);
    }
    if (err)
        return -1;
    return date && path_setfilemoddate(name, folder, (int64_t)date) ? (short)-1 : (short)0;
}

// The renames in a folder last only once the folder itself is on disk.
void sync_folder(const std::string& where)
{
    int fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Rebuilds a stored external in a temporary folder beside the target and
// swaps it in whole: the old bundle goes only once the new one is complete.
// A bundle is a folder, which the writer of files cannot put in place: its
// files go into the new folder through that writer, and the folder is
// swapped in by renames.
short write_entry_bundle(t_xpcoll* x, t_xpcentry* e, const char* name, short folder)
{
    std::string where;
    if (!xpcoll_folder_path(folder, &where))
        return -1;
    std::string temp = where + "/.kivmerge.XXXXXX";
    if (!mkdtemp(temp.data()))
        return -1;
    std::error_code err;
    short tempid = folder_id(temp);
    bool ok = tempid && !xpcoll_writemachoextern(x, e, entry_name(e), name, tempid, 1);
    fs::path built = fs::path(temp) / name;
    fs::path target = fs::path(where) / name;
    fs::path old = fs::path(temp) / ".old";
    bool moved = false;
    if (ok && fs::exists(fs::symlink_status(target, err))) {
        fs::rename(target, old, err);
        ok = !err;
        moved = ok;
    }
    if (ok) {
        fs::rename(built, target, err);
        if (err) {
            ok = false;
            if (moved)
                fs::rename(old, target, err);
        }
    }
    fs::remove_all(temp, err);
    if (ok)
        sync_folder(where);
    return ok ? 0 : -1;
}

short write_entry(t_xpcoll* x, t_xpcentry* e, t_filehandle fh, const char* name, short folder)
{
    if (!folder)
        return -1;
    if (e->e_type == XPC_TYPE_EXTERNAL)
        return write_entry_bundle(x, e, name, folder);
    return write_entry_file(fh, name, folder, e->e_moddate, e->e_size);
}

// Backs the item of that name in the folder up into the discarded folder.
bool backup(t_xpcentrymerge* m, t_xpcentry* e, short from, const char* name)
{
    std::string source = full_name(from, name);
    short discarded = xpcentrymerge_creatediscardedfilesfolder(m);
    std::string dest = discarded ? full_name(discarded, name) : std::string(name);
    bool ok = false;
    if (discarded) {
        if (e->e_type == XPC_TYPE_EXTERNAL)
            ok = xpcoll_copymachoextern(m->m_coll, e, discarded) == 0;
        else
            ok = path_copyfile(from, name, discarded, name) == 0;
    }
    if (ok)
        post("copied original disk file from %s to %s\n", source.c_str(), dest.c_str());
    else
        error("error copying original disk file from %s to %s\n", source.c_str(), dest.c_str());
    return ok;
}

short destination(t_xpcentrymerge* m, t_xpcentry* e)
{
    short device = m->m_device;
    if (!e->e_diskpath)
        return device;
    if (!(m->m_flags & 2))
        return e->e_diskpath;
    std::string disk, inside;
    if (device && real_folder(e->e_diskpath, &disk) && real_folder(device, &inside) &&
        (disk == inside || disk.compare(0, inside.size() + 1, inside + "/") == 0))
        return e->e_diskpath;
    return device;
}

void use_collective(t_xpcentrymerge* m, t_xpcentry* e, t_filehandle fh, const char* name)
{
    bool backed = false;
    if (e->e_diskpath < 0)
        backed = backup(m, e, e->e_diskpath, name);
    xpcentrymerge_createdevicefilesfolder(m);
    short dest = destination(m, e);
    std::string written = dest ? full_name(dest, name) : std::string(name);
    if (!dest) {
        // No folder to write into: the default path is no place for it.
        error("error writing file to %s\n", written.c_str());
        return;
    }
    if (exists_in(dest, name) && !(backed && dest == e->e_diskpath)) {
        // Whatever lies at the target is kept before it is replaced.
        if (dest == e->e_diskpath || !backup(m, e, dest, name)) {
            error("error writing file to %s\n", written.c_str());
            return;
        }
    }
    if (write_entry(m->m_coll, e, fh, name, dest)) {
        error("error writing file to %s\n", written.c_str());
        return;
    }
    post("file written to %s\n", written.c_str());
    if (e->e_type == kJSON)
        jpatcher_dopupdate(gensym(name));
    if (t_object* project = event_getproject())
        object_method(project, gensym("setfilewantsglobal"), name, (void*)0);
}

void use_disk(t_xpcentrymerge* m, t_xpcentry* e, t_filehandle fh, const char* name)
{
    if (e->e_type == kJSON && m->m_object) {
        long flags = m->m_coll->c_flags;
        m->m_coll->c_flags |= kSkipByName;
        object_method(m->m_object, gensym("classupdate"), gensym(name));
        m->m_coll->c_flags = flags;
    }
    short discarded = xpcentrymerge_creatediscardedfilesfolder(m);
    if (!discarded)
        return;
    std::string where = full_name(discarded, name);
    post("backing up file: %s\n", where.c_str());
    if (write_entry(m->m_coll, e, fh, name, discarded))
        error("unable to open file for writing: %s\n", where.c_str());
}

t_symbol* attr_name(t_object* obj, const char* attr)
{
    t_symbol* s = obj ? object_attr_getsym(obj, gensym(attr)) : nullptr;
    return s && s->name[0] ? s : nullptr;
}

t_symbol* device_name(t_xpcoll* x, t_object* obj)
{
    for (long i = 0, n = x->c_entries ? (long)linklist_getsize(x->c_entries) : 0; i < n; i++) {
        auto* e = static_cast<t_xpcentry*>(linklist_getindex(x->c_entries, i));
        if (e && is_toplevel(e) && e->e_name && e->e_name->name[0])
            return e->e_name;
    }
    for (const char* attr : {"filename", "name", "title"})
        if (t_symbol* s = attr_name(obj, attr))
            return s;
    return symbol_unique();
}

struct Counts {
    long conflicts = 0;
    long unresolved = 0;
    long action = 0;
    long matching = 0;
};

t_xpcentry* entry_at(t_xpcoll* x, long i)
{
    return static_cast<t_xpcentry*>(linklist_getindex(x->c_entries, i));
}

long entry_count(t_xpcoll* x)
{
    return x && x->c_entries ? (long)linklist_getsize(x->c_entries) : 0;
}

// ---- messages ----

long coll_initmerge(t_xpcoll* x, long flags) { return xpcoll_initmerge(x, flags); }
long coll_merge(t_xpcoll* x, t_object* obj, long parent, const char* folder, long flags)
{
    return xpcoll_merge(x, obj, (short)parent, folder, flags);
}

}  // namespace

extern "C" long xpcentry_ismachosubfile(t_xpcentry* e)
{
    if (!e)
        return 0;
    const char* name = entry_name(e);
    for (const char* piece : {"/zipfile", "/plist", "/resfile", "/resource", "/executable"})
        if (strstr(name, piece))
            return 1;
    return 0;
}

extern "C" long xpcentry_mergestate(t_xpcentry* e)
{
    if (!e->e_diskmoddate)
        return XPCENTRY_MERGE_NOTONDISK;
    if (e->e_diskmoddate > e->e_moddate)
        return XPCENTRY_MERGE_DISKNEWER;
    if (e->e_moddate > e->e_diskmoddate)
        return XPCENTRY_MERGE_COLLECTIVENEWER;
    if (e->e_type == XPC_TYPE_EXTERNAL || e->e_disksize == e->e_size)
        return XPCENTRY_MERGE_SAME;
    return XPCENTRY_MERGE_OTHERSIZE;
}

extern "C" long xpcentry_isconflict(t_xpcentry* e)
{
    long state = e ? xpcentry_mergestate(e) : 0;
    return state == XPCENTRY_MERGE_COLLECTIVENEWER || state == XPCENTRY_MERGE_DISKNEWER ||
                   state == XPCENTRY_MERGE_OTHERSIZE
               ? 1
               : 0;
}

extern "C" long xpcentry_isunresolvedconflict(t_xpcentry* e)
{
    return e && e->e_mergeaction == XPCENTRY_ACTION_NONE && xpcentry_isconflict(e) ? 1 : 0;
}

extern "C" long xpcentry_mergeaction(t_xpcentry* e) { return e ? e->e_mergeaction : 0; }

extern "C" void xpcentry_setmergeaction(t_xpcentry* e, long action)
{
    if (!e)
        return;
    e->e_mergeaction = action;
    if (e->e_coll)
        xpcoll_dirtynumconflicts(e->e_coll);
}

extern "C" long xpcentry_initmerge(t_xpcentry* e, t_xpcentrymerge* m)
{
    if (is_toplevel(e) && !(m->m_flags & 1)) {
        e->e_mergeaction = XPCENTRY_ACTION_LEAVE;
        return 0;
    }
    long result = is_lowpriority(e) ? 1 : 0;
    char name[PATH_NAME_SIZE];
    strncpy_zero(name, entry_name(e), (long)sizeof name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended_flags(name, &path, &type, &e->e_type, 1, LOCATE_NOCOLLECTIVES)) {
        e->e_diskpath = 0;
        e->e_diskmoddate = 0;
        e->e_mergeaction = XPCENTRY_ACTION_USECOLLECTIVE;
        if (is_lowpriority(e))
            result |= 2;
    } else {
        int64_t mod = 0, size = 0;
        path_getfiledatesandsize(name, path, nullptr, &mod, nullptr, &size);
        long proposed = XPCENTRY_ACTION_USECOLLECTIVE;
        t_object* project = event_getproject();
        if (project && object_method(project, gensym("filewantsglobal"), name))
            proposed = XPCENTRY_ACTION_USEDISK;
        bool changed = (uint32_t)mod != e->e_diskmoddate || (uint32_t)size != e->e_disksize;
        e->e_diskmoddate = (uint32_t)mod;
        e->e_disksize = (uint32_t)size;
        e->e_diskpath = path;
        // A choice made since the last comparison stands while the disk file
        // stays as it was.
        if (changed)
            e->e_mergeaction = is_lowpriority(e) ? (long)XPCENTRY_ACTION_LEAVE : proposed;
    }
    long state = xpcentry_mergestate(e);
    if (state == XPCENTRY_MERGE_NOTONDISK)
        e->e_mergeaction = XPCENTRY_ACTION_USECOLLECTIVE;
    else if (state == XPCENTRY_MERGE_SAME)
        e->e_mergeaction = XPCENTRY_ACTION_LEAVE;
    return result;
}

extern "C" long xpcoll_initmerge(t_xpcoll* x, long flags)
{
    if (!x)
        return 0;
    xpcoll_dirtynumconflicts(x);
    t_xpcentrymerge m{};
    m.m_coll = x;
    m.m_flags = flags;
    long result = 0;
    for (long i = 0, n = entry_count(x); i < n; i++)
        if (t_xpcentry* e = entry_at(x, i))
            result |= xpcentry_initmerge(e, &m);
    return result;
}

extern "C" long xpcentry_countconflicts(t_xpcentry* e, void* counts)
{
    auto* c = static_cast<Counts*>(counts);
    if (xpcentry_isconflict(e))
        c->conflicts++;
    if (xpcentry_isunresolvedconflict(e))
        c->unresolved++;
    return 0;
}

extern "C" void xpcoll_updatenumconflicts(t_xpcoll* x)
{
    if (!x)
        return;
    Counts c;
    for (long i = 0, n = entry_count(x); i < n; i++)
        xpcentry_countconflicts(entry_at(x, i), &c);
    x->c_conflicts = c.conflicts;
    x->c_unresolvedconflicts = c.unresolved;
    x->c_countsdirty = 0;
}

extern "C" void xpcoll_dirtynumconflicts(t_xpcoll* x)
{
    if (x)
        x->c_countsdirty = 1;
}

extern "C" long xpcoll_numconflicts(t_xpcoll* x)
{
    if (!x)
        return 0;
    if (x->c_countsdirty)
        xpcoll_updatenumconflicts(x);
    return x->c_conflicts;
}

extern "C" long xpcoll_numunresolvedconflicts(t_xpcoll* x)
{
    if (!x)
        return 0;
    if (x->c_countsdirty)
        xpcoll_updatenumconflicts(x);
    return x->c_unresolvedconflicts;
}

extern "C" long xpcentry_countmergeaction(t_xpcentry* e, void* counts)
{
    auto* c = static_cast<Counts*>(counts);
    if (e && e->e_mergeaction == c->action)
        c->matching++;
    return 0;
}

extern "C" long xpcoll_nummergeaction(t_xpcoll* x, long action)
{
    Counts c;
    c.action = action;
    for (long i = 0, n = entry_count(x); i < n; i++)
        xpcentry_countmergeaction(entry_at(x, i), &c);
    return c.matching;
}

extern "C" long xpcoll_nummergeactionusecollective(t_xpcoll* x)
{
    return xpcoll_nummergeaction(x, XPCENTRY_ACTION_USECOLLECTIVE);
}

extern "C" long xpcoll_nummergeactionusedisk(t_xpcoll* x)
{
    return xpcoll_nummergeaction(x, XPCENTRY_ACTION_USEDISK);
}

extern "C" short xpcentrymerge_createdevicefilesfolder(t_xpcentrymerge* m)
{
    if (m->m_device || !m->m_folder || !m->m_folder[0])
        return m->m_device;
    // Both names become folders on disk: only plain names are taken.
    if (!xpcoll_nameissafe(m->m_folder)) {
        error("xpcoll_merge: folder name '%s' is not a plain file name", m->m_folder);
        return 0;
    }
    t_symbol* device = m->m_devicename;
    bool own = device && device->name[0];
    if (own && !xpcoll_nameissafe(device->name)) {
        error("xpcoll_merge: device name '%s' is not a plain file name", device->name);
        return 0;
    }
    short outer = 0;
    if (path_createfolder(m->m_parent, m->m_folder, &outer) || !outer)
        return 0;
    m->m_outer = outer;
    if (!own) {
        m->m_device = outer;
    } else {
        short made = 0;
        if (!path_createfolder(outer, device->name, &made))
            m->m_device = made;
    }
    return m->m_device;
}

// A second merge in the same second gets a folder of its own, numbered, so
// no merge's backups ever land over another's.
extern "C" short xpcentrymerge_creatediscardedfilesfolder(t_xpcentrymerge* m)
{
    if (m->m_discarded)
        return m->m_discarded;
    short device = xpcentrymerge_createdevicefilesfolder(m);
    if (!device)
        return 0;
    short discarded = 0;
    if (path_createfolder(device, "discarded", &discarded) || !discarded)
        return 0;
    t_datetime now{};
    systime_datetime(&now);
    char base[128];
    snprintf(base, sizeof base, "discarded_%.4d-%.2d-%.2d_%.2d-%.2d-%.2d", (int)now.year,
             (int)now.month, (int)now.day, (int)now.hour, (int)now.minute, (int)now.second);
    std::string name = base;
    for (int i = 2; exists_in(discarded, name.c_str()) && i < 10000; i++)
        name = std::string(base) + "_" + std::to_string(i);
    if (exists_in(discarded, name.c_str()))
        return 0;
    short made = 0;
    if (path_createfolder(discarded, name.c_str(), &made))
        return 0;
    m->m_discarded = made;
    return made;
}

extern "C" void xpcentrymerge_adddevicefilesfoldertosearchpath(t_xpcentrymerge* m)
{
    if (!m->m_outer || !m->m_device)
        return;
    std::string name = full_name(m->m_device, "");
    if (!name.empty())
        path_addnamed(1, name.c_str(), 0, 0);
}

extern "C" short xpcoll_copymachoextern(t_xpcoll*, t_xpcentry* e, short dest)
{
    if (!e || !e->e_diskpath)
        return -1;
    const char* name = entry_name(e);
    short bundle = 0;
    if (!xpcoll_nameissafe(name) || path_getpath(e->e_diskpath, name, &bundle) || !bundle)
        return -1;
    short copied = 0;
    return path_copyfolder(bundle, dest, name, 1, &copied) ? -1 : 0;
}

extern "C" void xpcentry_merge(t_xpcentry* e, t_xpcentrymerge* m)
{
    if ((is_toplevel(e) && !(m->m_flags & 1)) || xpcentry_ismachosubfile(e))
        return;
    const char* name = entry_name(e);
    t_filehandle fh = nullptr;
    if (xpcoll_openentry(m->m_coll, e, &fh)) {
        error("xpcentry_merge: can't open entry %s\n", name);
        return;
    }
    if (e->e_mergeaction == XPCENTRY_ACTION_NONE) {
        bug("xpcentry_merge: mergeaction is unknown\n");
    } else if (e->e_mergeaction == XPCENTRY_ACTION_USECOLLECTIVE ||
               e->e_mergeaction == XPCENTRY_ACTION_USEDISK) {
        // Entry names come from the file: one plain name or nothing is written.
        if (!xpcoll_nameissafe(name))
            error("xpcentry_merge: entry name '%s' is not a plain file name: not written", name);
        else if (e->e_mergeaction == XPCENTRY_ACTION_USECOLLECTIVE)
            use_collective(m, e, fh, name);
        else
            use_disk(m, e, fh, name);
    }
    sysfile_close(fh);
}

extern "C" long xpcoll_merge(t_xpcoll* x, t_object* obj, short parent, const char* folder,
                             long flags)
{
    if (!x)
        return 0;
    t_xpcentrymerge m{};
    m.m_coll = x;
    m.m_object = obj;
    m.m_flags = flags;
    m.m_devicename = device_name(x, obj);
    m.m_parent = parent;
    m.m_folder = folder;
    // Closing an entry handle drops a reference: the collective must outlive
    // the merge even when nothing else holds it.
    x->c_refcount++;
    for (long i = 0, n = entry_count(x); i < n; i++)
        if (t_xpcentry* e = entry_at(x, i))
            xpcentry_merge(e, &m);
    x->c_refcount--;
    xpcentrymerge_adddevicefilesfoldertosearchpath(&m);
    return 0;
}

extern "C" void xpcoll_addmergemethods(t_class* c)
{
    class_addmethod(c, (method)coll_initmerge, "initmerge", A_CANT, 0);
    class_addmethod(c, (method)xpcoll_numconflicts, "numconflicts", A_CANT, 0);
    class_addmethod(c, (method)xpcoll_numunresolvedconflicts, "numunresolvedconflicts", A_CANT, 0);
    class_addmethod(c, (method)xpcoll_nummergeaction, "nummergeaction", A_CANT, 0);
    class_addmethod(c, (method)xpcoll_nummergeactionusecollective, "nummergeactionusecollective",
                    A_CANT, 0);
    class_addmethod(c, (method)xpcoll_nummergeactionusedisk, "nummergeactionusedisk", A_CANT, 0);
    class_addmethod(c, (method)coll_merge, "merge", A_CANT, 0);
}
