// collective_write.cpp: writing a collective in one pass. The header goes
// first with a directory offset of 0, each entry's data is appended as it is
// added, and the directory is written at the end. A collective written by
// name is built in memory and put in place of the target by the one writer
// of users' files only when every write succeeded, so a failed write never
// leaves a file that looks like a finished collective, and never touches the
// old one.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "files/file_platform.h"
#include "files/fileref_internal.h"
#include "files/sysfile_internal.h"
#include "loader/collective_internal.h"
#include "loader/xpcoll_internal.h"
#include "kiv/fileformats.h"
#include "kiv/fileinfo.h"
#include "kiv/fileops.h"
#include "kiv/kernel.h"
#include "kiv/locate.h"
#include "kiv/paths.h"
#include "kiv/special_folders.h"
#include "platform/fsref.h"

namespace {

// What a write in progress needs beyond the collective record: the first
// error met, and where the finished file goes.
struct write_state {
    t_xpcoll* coll;
    short error;
    bool replaces;  // built in memory, to be put in place of the target
    short folder;
    std::string target;
};

std::mutex s_writes_lock;
std::vector<write_state> s_writes;

write_state* state_of(t_xpcoll* x)
{
    for (auto& w : s_writes)
        if (w.coll == x)
            return &w;
    return nullptr;
}

void state_begin(t_xpcoll* x)
{
    std::lock_guard<std::mutex> g(s_writes_lock);
    // A record freed without an end may have left its address behind.
    if (write_state* w = state_of(x)) {
        *w = write_state{x, 0, false, 0, {}};
        return;
    }
    s_writes.push_back(write_state{x, 0, false, 0, {}});
}

// Remembers the first error of the write; later ones follow from it.
short note_error(t_xpcoll* x, short err)
{
    if (!err)
        return 0;
    std::lock_guard<std::mutex> g(s_writes_lock);
    if (write_state* w = state_of(x))
        if (!w->error)
            w->error = err;
    return err;
}

bool state_take(t_xpcoll* x, write_state* out)
{
    std::lock_guard<std::mutex> g(s_writes_lock);
    for (size_t i = 0; i < s_writes.size(); i++)
        if (s_writes[i].coll == x) {
            *out = s_writes[i];
            s_writes.erase(s_writes.begin() + (long)i);
            return true;
        }
    return false;
}

const t_fourcc k_external_types[] = {XPC_TYPE_EXTERNAL};


// A lookup name must fit the readers' 512-byte buffers.
bool name_fits(const char* name)
{
    return !name || strlen(name) <= XPC_TEXT_MAX;
}

t_xpcentry* append_entry(t_xpcoll* x, const char* name, uint32_t offset, uint32_t size,
                         t_fourcc type, uint32_t moddate, long flags)
{
    t_xpcentry* e = xpcentry_new(x);
    if (!e)
        return nullptr;
    e->e_offset = offset;
    e->e_size = size;
    e->e_type = type;
    e->e_moddate = moddate;
    e->e_flags = flags;
    if (name) {
        e->e_name = gensym(name);
        e->e_lookupname = xpcentry_lookupname(name);
    }
    linklist_append(x->c_entries, e);
    xpcoll_indexentry(x, e);
    return e;
}

// The position new data starts at, checked against the bound of signed
// 32-bit offsets; 0, or an error (-1 for data that would pass the bound).
short data_start(t_xpcoll* x, long size, long* at, const char* name)
{
    if (!x || !x->c_fh || !x->c_entries)
        return -1;
    if (sysfile_getpos(x->c_fh, at))
        return -1;
    if (size < 0 || *at > (long)XPC_DATA_LIMIT || size > (long)XPC_DATA_LIMIT - *at) {
        error("%s: too large for a collective", name ? name : "entry");
        return -1;
    }
    return 0;
}

}  // namespace

// The bundle name without its external suffix.
std::string xpcoll_external_base(const char* bundlename)
{
    char base[PATH_NAME_SIZE];
    strncpy_zero(base, bundlename, sizeof base);
    fileformat_stripsuffix(base, k_external_types, 1);
    return base;
}

// The real folder of a path ID, for the calls the file layer has no form of
// (the zip class works on system paths).
bool xpcoll_folder_path(short path, std::string* out)
{
    t_fsref ref;
    if (path_tofsref(path, "", &ref) || !fsref_isvalid(&ref) || !fsref_path(&ref))
        return false;
    *out = fsref_path(&ref);
    return !out->empty();
}

// ---- beginning and ending ----

extern "C" short xpcoll_beginwrite(const char* name, short path, t_xpcoll** out)
{
    if (out)
        *out = nullptr;
    if (!name || !*name || !out)
        return -1;
    // Built in memory, the collective reaches its folder only at the end: a
    // folder that is not there, or takes no new file while no file of that
    // name may be written, is said now, before any work.
    std::string folder;
    t_filehandle fh = nullptr;
    if (!xpcoll_folder_path(path, &folder)) {
        error("%s: can't create file error %d", name, -1);
        return -1;
    }
    const std::string target = folder + "/" + name;
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno != ENOENT || faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)) {
        error("%s: can't create file error %d", name, (int)file_platform_errcode(errno));
        return -1;
    }
    if (short err = path_openreplacement(&fh)) {
        error("%s: can't create file error %d", name, (int)err);
        return -1;
    }
    if (xpcoll_beginwritetofilehandle(name, path, fh, out)) {
        path_closereplacement(fh, -1, name, path, XPCOLL_FILETYPE);
        error("%s: can't create file error %d", name, -1);
        return -1;
    }
    std::lock_guard<std::mutex> g(s_writes_lock);
    if (write_state* w = state_of(*out)) {
        w->replaces = true;
        w->folder = path;
        w->target = name;
    }
    return 0;
}

extern "C" short xpcoll_beginwritetofilehandle(const char* name, short path, t_filehandle fh,
                                              t_xpcoll** out)
{
    if (out)
        *out = nullptr;
    if (!fh || !out)
        return -1;
    if (sysfile_seteof(fh, 0) || sysfile_setpos(fh, SYSFILE_FROMSTART, 0))
        return -1;
    t_xpcoll* x = xpcoll_new(gensym(name ? name : ""), path, fh, 0);
    if (!x)
        return -1;
    state_begin(x);
    if (xpcoll_writeheader(x, 0)) {
        // The handle stays the caller's when the write cannot begin.
        x->c_fh = nullptr;
        write_state w;
        state_take(x, &w);
        freeobject((t_object*)x);
        return -1;
    }
    *out = x;
    return 0;
}

extern "C" short xpcoll_writeerror(t_xpcoll* x)
{
    std::lock_guard<std::mutex> g(s_writes_lock);
    write_state* w = state_of(x);
    return w ? w->error : 0;
}

extern "C" short xpcoll_endwrite(t_xpcoll* x)
{
    if (!x)
        return -1;
    write_state w{x, 0, false, 0, {}};
    bool tracked = state_take(x, &w);
    short err = w.error;
    if (!err)
        err = x->c_fh ? xpcoll_writedirectory(x) : -1;
    if (!tracked || !w.replaces) {
        xpcoll_closefile(x);
        if (err)
            error("%s: error %d writing collective", x->c_name ? x->c_name->name : "", (int)err);
        return err;
    }
    // The memory the collective was built in goes to the writer, which puts
    // it in place of the target only when nothing failed, and frees it.
    t_filehandle built = x->c_fh;
    x->c_fh = nullptr;
    xpcoll_closefile(x);
    err = built ? path_closereplacement(built, err, w.target.c_str(), w.folder, XPCOLL_FILETYPE) : (short)-1;
    if (err)
        error("%s: error %d writing collective", w.target.c_str(), (int)err);
    return err;
}

// ---- adding entries ----

extern "C" t_xpcentry* xpcoll_addfilehandle(t_xpcoll* x, const char* entryname, t_filehandle src,
                                           t_fourcc type, uint32_t moddate, long flags)
{
    if (!x || !src)
        return nullptr;
    if (!name_fits(entryname)) {
        error("%.64s...: name too long for a collective", entryname);
        return nullptr;
    }
    long from = 0, eof = 0;
    if (sysfile_getpos(src, &from) || sysfile_geteof(src, &eof) || eof < from) {
        note_error(x, -1);
        return nullptr;
    }
    long size = eof - from;
    long at = 0;
    if (short err = data_start(x, size, &at, entryname)) {
        // Refused before anything was written: the rest of the write stands.
        (void)err;
        return nullptr;
    }
    if (size > 0) {
        t_kiv_err err = sysfile_spoolcopy(src, x->c_fh, size);
        long end = 0;
        if (!err && (sysfile_getpos(x->c_fh, &end) || end != at + size))
            err = FILE_ERR_IO;
        if (err) {
            note_error(x, (short)err);
            return nullptr;
        }
    }
    if (t_kiv_err err = sysfile_seteof(x->c_fh, at + size)) {
        note_error(x, (short)err);
        return nullptr;
    }
    t_xpcentry* e = append_entry(x, entryname, (uint32_t)at, (uint32_t)size, type, moddate, flags);
    if (!e)
        note_error(x, FILE_ERR_MEMORY);
    return e;
}

extern "C" t_xpcentry* xpcoll_addhandle(t_xpcoll* x, t_handle h, const char* entryname,
                                       t_fourcc type, t_fourcc restype, long resid, long flags,
                                       uint32_t moddate)
{
    if (!x || !h)
        return nullptr;
    if (!name_fits(entryname)) {
        error("%.64s...: name too long for a collective", entryname);
        return nullptr;
    }
    long size = sysmem_handlesize(h);
    long at = 0;
    if (data_start(x, size, &at, entryname))
        return nullptr;
    if (size > 0) {
        long n = size;
        t_kiv_err err = sysfile_write(x->c_fh, &n, *h);
        if (err || n != size) {
            note_error(x, err ? (short)err : (short)FILE_ERR_DISKFULL);
            return nullptr;
        }
    }
    // Resources are found by type and id, never by name.
    if (restype)
        flags |= XPCENTRY_FLAG_HIDDEN;
    t_xpcentry* e = append_entry(x, entryname, (uint32_t)at, (uint32_t)size, type, moddate, flags);
    if (!e) {
        note_error(x, FILE_ERR_MEMORY);
        return nullptr;
    }
    e->e_restype = restype;
    e->e_resid = resid;
    return e;
}

extern "C" short xpcoll_addentry(t_xpcoll* x, const char* name, t_fourcc type, t_filehandle fh,
                                 uint32_t offset)
{
    if (!x || !x->c_entries || !fh || !name_fits(name))
        return -1;
    long eof = 0;
    if (sysfile_geteof(fh, &eof) || eof < 0 || eof > (long)UINT32_MAX)
        return -1;
    return append_entry(x, name, offset, (uint32_t)eof, type, 0, XPCENTRY_FLAG_LOADONOPEN) ? 0
                                                                                          : -1;
}

extern "C" short xpcoll_addfile(t_xpcoll* x, const char* filename, const char* entryname,
                                short path, t_fourcc type, uint32_t moddate, long flags)
{
    if (!x || !filename)
        return -1;
    if (type == XPC_TYPE_RESOURCE)
        return xpcoll_addresfile(x, filename, path, 0, moddate);
    if (type == XPC_TYPE_EXTERNAL) {
        short err = xpcoll_addmachoextern(x, filename, path, moddate, flags);
        std::string base = xpcoll_external_base(filename);
        xpcoll_addwinextern(x, base.c_str(), flags, XPC_TYPE_WIN32);
        xpcoll_addwinextern(x, base.c_str(), flags, XPC_TYPE_WIN64);
        return err;
    }
    t_filehandle fh = nullptr;
    if (short err = path_opensysfile(filename, path, &fh, READ_PERM))
        return err;
    t_xpcentry* e = xpcoll_addfilehandle(x, entryname, fh, type, moddate, flags);
    sysfile_close(fh);
    return e ? 0 : -1;
}

// Resource files do not exist here (no resource forks): nothing can be
// opened, which is the failure the text gives for a missing one.
extern "C" short xpcoll_addresfile(t_xpcoll*, const char* name, short, long, uint32_t)
{
    error("can't open %s", name ? name : "");
    return -1;
}

extern "C" short xpcoll_zipmachoextern(t_xpcoll* x, const char* bundlename, short path,
                                       uint32_t moddate, long flags)
{
    if (!x || !bundlename || kivzlib_load())
        return 0;
    auto* zip = (t_object*)object_new(gensym("nobox"), gensym("kivzlib"));
    if (!zip)
        return 0;
    short result = 0;
    short temp = path_tempfolder();
    std::string archive = std::string(bundlename) + ".zip";
    std::string folder, target;
    // The class works on system paths; the archive does not exist yet.
    if (temp && xpcoll_folder_path(path, &folder) && xpcoll_folder_path(temp, &target) &&
        !object_method(zip, gensym("zip"), (folder + "/" + bundlename).c_str(),
                       (target + "/" + archive).c_str())) {
        std::string entry = xpcoll_external_base(bundlename) + "/zipfile";
        if (xpcoll_addfile(x, archive.c_str(), entry.c_str(), temp, 0, moddate, flags) == 0)
            result = 1;
    }
    if (temp)
        path_deletefile(archive.c_str(), temp);
    object_free(zip);
    return result;
}

extern "C" void xpcoll_addmachoresources(t_xpcoll* x, const char* bundlename, const char* basename,
                                         short path, uint32_t moddate, long flags)
{
    t_symbol** names = nullptr;
    long count = 0;
    short respath = 0;
    if (path_getbundlenamedresfiles(bundlename, path, &names, &count, &respath))
        return;
    for (long i = 0; i < count; i++) {
        std::string entry = std::string(basename) + "/resfile/" + names[i]->name;
        xpcoll_addfile(x, names[i]->name, entry.c_str(), respath, 0, moddate, flags);
    }
    if (names)
        sysmem_freeptr(names);
}

extern "C" short xpcoll_addmachoextern(t_xpcoll* x, const char* bundlename, short path,
                                       uint32_t moddate, long flags)
{
    if (!x || !bundlename)
        return -1;
    std::string base = xpcoll_external_base(bundlename);
    // The entry stands for the bundle; its bytes are never read back.
    if (t_handle h = sysmem_newhandleclear(4)) {
        xpcoll_addhandle(x, h, bundlename, XPC_TYPE_EXTERNAL, 0, 0, flags, moddate);
        sysmem_freehandle(h);
    } else {
        note_error(x, FILE_ERR_MEMORY);
    }
    xpcoll_zipmachoextern(x, bundlename, path, moddate, flags);
    char name[PATH_NAME_SIZE];
    short piecepath = 0;
    struct piece {
        short (*find)(const char*, short, char*, short*);
        const char* suffix;
    };
    const piece pieces[] = {{path_getbundleexecutable, "/executable"},
                            {path_getbundleplist, "/plist"},
                            {path_getbundleresfile, "/resource"}};
    // Without its executable the external could not load from the
    // collective: the answer says so, as for any file left out.
    short err = 0;
    for (const piece& p : pieces) {
        const bool executable = &p == pieces;
        if (p.find(bundlename, path, name, &piecepath) == 0) {
            short added =
                xpcoll_addfile(x, name, (base + p.suffix).c_str(), piecepath, 0, moddate, flags);
            if (executable && added)
                err = added;
        } else if (executable) {
            err = -1;
        }
    }
    xpcoll_addmachoresources(x, bundlename, base.c_str(), path, moddate, flags);
    return err;
}

extern "C" void xpcoll_addwinextern(t_xpcoll* x, const char* basename, long flags, t_fourcc type)
{
    if (!x || !basename)
        return;
    const char* suffix = type == XPC_TYPE_WIN32 ? ".kve" : type == XPC_TYPE_WIN64 ? ".kve64" : nullptr;
    if (!suffix)
        return;
    char name[PATH_NAME_SIZE];
    snprintf(name, sizeof name, "%s%s", basename, suffix);
    short path = 0;
    t_fourcc found = 0;
    if (locatefile_extended(name, &path, &found, nullptr, 0))
        return;
    post("adding Windows %s external %s to collective", type == XPC_TYPE_WIN32 ? "x86" : "x64",
         basename);
    int64_t date = 0;
    if (path_getfilemoddate(name, path, &date) || date < 0 || date > (int64_t)UINT32_MAX)
        date = 0;
    xpcoll_addfile(x, name, name, path, type, (uint32_t)date, flags);
}

extern "C" short xpcoll_copyentry(t_xpcentry* e, t_xpcoll* dest)
{
    if (!e || !e->e_coll || !dest)
        return -1;
    t_filehandle fh = nullptr;
    if (short err = xpcoll_openentry(e->e_coll, e, &fh))
        return err;
    const char* name = e->e_name ? e->e_name->name : nullptr;
    bool added = false;
    if (e->e_restype) {
        char** h = nullptr;
        if (!sysfile_readtohandle(fh, &h) && h)
            added = xpcoll_addhandle(dest, h, name, e->e_type, e->e_restype, e->e_resid,
                                     e->e_flags, e->e_moddate) != nullptr;
        if (h)
            sysmem_freehandle(h);
    } else {
        added = xpcoll_addfilehandle(dest, name, fh, e->e_type, e->e_moddate, e->e_flags) != nullptr;
    }
    short closed = (short)sysfile_close(fh);
    // A copy that did not happen is a failure whatever the close said.
    return added ? closed : -1;
}

extern "C" void xpcoll_duplicate(t_xpcoll* x, t_xpcoll* dest)
{
    if (!x || !x->c_entries)
        return;
    for (t_xpcentry* e : xpcoll_entries(x))
        xpcoll_copyentry(e, dest);
}
