// file_ops.cpp: opening and creating files by folder and name, copying,
// moving, renaming and deleting items, folders, listing a folder and the
// parts of a bundle. Anything that replaces an item is first written beside
// it under a temporary name and renamed over it, so a failure leaves the old
// item as it was and a planted link is replaced, never followed; a write
// goes to the name exactly as given.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files/file_platform.h"
#include "files/fileref_internal.h"
#include "files/lookup_hooks.h"
#include "files/pathlists_internal.h"
#include "files/prefs_hooks.h"
#include "files/sysfile_internal.h"
#include "kiv/collectives.h"
#include "kiv/fileformats.h"
#include "kiv/fileops.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/post.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "platform/fsref.h"
#include "platform/plist.h"
#include "platform/printable.h"

namespace {

const t_fourcc k_type_folder = KIV_FOURCC('f', 'o', 'l', 'd');
const t_fourcc k_type_external = KIV_FOURCC('i', 'L', 'a', 'X');
// Item names the listing never returns.
const char* const k_hidden_names[] = {".", "..", ".DS_Store"};

std::mutex s_existing_lock;
std::string s_existing_name;
short s_existing_path;

bool resolving_aliases() { return prefs_hooks::g_kiv_resolvealias().load() != 0; }

short errcode() { return file_platform_errcode(errno); }

std::string leaf_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside the item it will replace: the same folder, hence the
// same disk, so the final rename is atomic.
std::string temp_beside(const std::string& folder, const std::string& name)
{
    static std::atomic<unsigned long> counter{0};
    char tail[64];
    snprintf(tail, sizeof tail, ".kivtmp.%ld.%lu", (long)getpid(), counter++);
    return file_joinpath(folder, "." + name.substr(0, 180) + tail);
}

bool is_plain_name(const char* name) { return name && *name && !strchr(name, '/'); }

bool exists_exact(const std::string& path, struct stat* st)
{
    return lstat(path.c_str(), st) == 0;
}

// The item a write of that name in the folder goes to: the name as given,
// or the disk's spelling of it in another Unicode form; else the name
// composed, for a new file. A name that differs only in case is another
// file here, and a write never replaces it (finding a file to read may still
// ignore case).
std::string write_target(const std::string& folder, const char* name)
{
    std::string given = file_joinpath(folder, name);
    struct stat st;
    if (exists_exact(given, &st))
        return given;
    char composed[PATH_NAME_SIZE];
    if (file_platform_composed(name, composed, sizeof composed))
        return given;
    char found[PATH_NAME_SIZE], disk[PATH_NAME_SIZE];
    if (file_platform_findname(folder.c_str(), composed, found, sizeof found) == 0 &&
        file_platform_composed(found, disk, sizeof disk) == 0 && strcmp(disk, composed) == 0)
        return file_joinpath(folder, found);
    return file_joinpath(folder, composed);
}

std::string target_in(const t_pathobject* dest, const char* name)
{
    return write_target(fsref_path(&dest->p_ref), name);
}

short copy_data(int in, int out)
{
    // The kernel copies without the bytes passing through here; a disk or
    // kernel that cannot is copied by reading and writing.
    for (bool first = true;; first = false) {
        ssize_t n = copy_file_range(in, nullptr, out, nullptr, (size_t)1 << 30, 0);
        if (n > 0)
            continue;
        if (n == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (!first || (errno != EXDEV && errno != ENOSYS && errno != EINVAL &&
                       errno != EOPNOTSUPP && errno != EBADF))
            return errcode();
        break;
    }
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errcode();
        if (n == 0)
            return 0;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf.data() + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return errcode();
            done += w;
        }
    }
}

short remove_tree(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : errcode();
    // A link is removed itself: what it points to is not ours to delete.
    if (!S_ISDIR(st.st_mode))
        return unlink(path.c_str()) == 0 ? 0 : errcode();
    DIR* d = opendir(path.c_str());
    if (!d)
        return errcode();
    short err = 0;
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
            names.push_back(e->d_name);
    closedir(d);
    for (const auto& n : names)
        if (short e = remove_tree(file_joinpath(path, n)))
            err = err ? err : e;
    if (rmdir(path.c_str()) != 0 && !err)
        err = errcode();
    return err;
}

short copy_file_data(const std::string& from, const std::string& to, const struct stat& st)
{
    int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return errcode();
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        short err = errcode();
        close(in);
        return err;
    }
    short err = copy_data(in, out);
    if (!err) {
        // A copy keeps the original's dates, as a copy in a file browser does.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
    }
    if (close(out) != 0 && !err)
        err = errcode();
    close(in);
    if (err)
        unlink(to.c_str());
    return err;
}

// Copies an item to a path that does not exist yet. Links are copied as
// links, so a copy never reaches out of the tree it copies. The folders
// being copied are kept on the heap, so a tree of any depth takes no stack
// frame a level; each gets its own mode once its contents are in.
short copy_tree(const std::string& from, const std::string& to)
{
    struct Folder {
        std::string from, to;
        mode_t mode;
        std::vector<std::string> names;
        size_t next;
    };
    std::vector<Folder> walk;
    // One item; a folder is made empty and joins the walk.
    auto copy_item = [&walk](const std::string& src, const std::string& dst) -> short {
        struct stat st;
        if (lstat(src.c_str(), &st) != 0)
            return errcode();
        if (S_ISLNK(st.st_mode)) {
            std::vector<char> target(PATH_MAX + 1);
            ssize_t n = readlink(src.c_str(), target.data(), PATH_MAX);
            if (n < 0)
                return errcode();
            target[n] = 0;
            return symlink(target.data(), dst.c_str()) == 0 ? 0 : errcode();
        }
        if (S_ISREG(st.st_mode))
            return copy_file_data(src, dst, st);
        if (!S_ISDIR(st.st_mode))
            return FILE_ERR_NOTAFILE;
        if (mkdir(dst.c_str(), 0700) != 0)
            return errcode();
        DIR* d = opendir(src.c_str());
        if (!d) {
            short err = errcode();
            rmdir(dst.c_str());
            return err;
        }
        Folder f{src, dst, st.st_mode, {}, 0};
        while (struct dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
                f.names.push_back(e->d_name);
        closedir(d);
        walk.push_back(std::move(f));
        return 0;
    };
    short err = copy_item(from, to);
    const bool folder = !err && !walk.empty();
    while (!err && !walk.empty()) {
        Folder& f = walk.back();
        if (f.next == f.names.size()) {
            chmod(f.to.c_str(), f.mode & 07777);
            walk.pop_back();
            continue;
        }
        const std::string& n = f.names[f.next++];
        std::string src = file_joinpath(f.from, n), dst = file_joinpath(f.to, n);
        struct stat cs;
        if (lstat(src.c_str(), &cs) != 0)
            continue;   // gone meanwhile
        // Devices, pipes and sockets are no content to copy.
        if (!S_ISDIR(cs.st_mode) && !S_ISREG(cs.st_mode) && !S_ISLNK(cs.st_mode))
            continue;
        err = copy_item(src, dst);
    }
    if (err && folder)
        remove_tree(to);
    return err;
}

// Puts the finished item in place of the target, whatever kind the target is.
short replace_with(const std::string& temp, const std::string& target)
{
    if (rename(temp.c_str(), target.c_str()) == 0)
        return 0;
    if (errno != EISDIR && errno != ENOTDIR && errno != ENOTEMPTY && errno != EEXIST)
        return errcode();
    std::string aside = temp_beside(file_folderof(target), leaf_of(target));
    if (rename(target.c_str(), aside.c_str()) != 0)
        return errcode();
    if (rename(temp.c_str(), target.c_str()) != 0) {
        short err = errcode();
        rename(aside.c_str(), target.c_str());
        return err;
    }
    remove_tree(aside);
    return 0;
}

// Renames onto a name only while nothing holds it.
short rename_noreplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errcode();
    // A disk without the flag: checked first, as close to the rename as can be.
    struct stat st;
    if (exists_exact(to, &st))
        return FILE_ERR_EXISTS;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errcode();
}

bool inside(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return true;
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

short open_path(const char* path, short perm, t_filehandle* fh, int more = 0)
{
    int flags = perm == WRITE_PERM ? O_WRONLY : perm == READWRITE_PERM ? O_RDWR : O_RDONLY;
    int fd = open(path, flags | O_CLOEXEC | more);
    if (fd < 0)
        return errcode();
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return FILE_ERR_NOTAFILE;
    }
    if (short err = sysfile_openfd(fd, fh)) {
        close(fd);
        return err;
    }
    return 0;
}

short open_ref(const t_fsref* ref, short perm, t_filehandle* fh, int more = 0)
{
    return open_path(fsref_path(ref), perm, fh, more);
}

// The remembered existing file's dates go to the new file; later writes
// still move its modification date on.
void take_existing_dates(int fd)
{
    std::string name;
    short path;
    {
        std::lock_guard<std::mutex> lock(s_existing_lock);
        name = s_existing_name;
        path = s_existing_path;
    }
    t_pathobject* p = name.empty() ? nullptr : path_indexlookup(path);
    t_fsref ref;
    struct stat st;
    if (!p || fsref_child(&p->p_ref, name.c_str(), &ref, 1) || stat(fsref_path(&ref), &st) != 0)
        return;
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(fd, times);
}

}  // namespace

// ---- opening and creating ----

extern "C" short pathobject_openfile(const t_pathobject* p, const char* name, t_filehandle* fh, short perm)
{
    if (fh)
        *fh = nullptr;
    t_fsref ref;
    if (!p || !fh || !name || !*name)
        return -1;
    if (short err = fsref_child(&p->p_ref, name, &ref, resolving_aliases() ? 1 : 0))
        return err;
    return open_ref(&ref, perm, fh);
}

extern "C" KIV_API short path_opensysfile(const char* name, short path, t_filehandle* fh, short perm)
{
    if (fh)
        *fh = nullptr;
    if (!fh)
        return -1;
    if (path > 0) {
        auto* h = (struct filehandle*)sysmem_newptrclear(sizeof(struct filehandle));
        if (!h)
            return -1;
        if (lookup_hooks::xpcoll_openfile(name, path, h, perm)) {
            sysmem_freeptr(h);
            return -1;
        }
        *fh = h;
        return 0;
    }
    t_pathobject* p = path_indexlookup(path);
    if (!p)
        return -1;
    return pathobject_openfile(p, name, fh, perm);
}

namespace {

// Creates the file, or opens the one of that name: emptied unless `keep`.
// A link of that name is refused either way, never written through. The
// folder is reached by the writer's walk and the file opened inside it, so
// a folder on the way swapped for a link meanwhile takes nothing elsewhere.
short create_file(const t_pathobject* p, const char* name, t_filehandle* fh, bool keep)
{
    if (fh)
        *fh = nullptr;
    if (!p || !fh || !name || !*name)
        return -1;
    char composed[PATH_NAME_SIZE];
    if (file_platform_composed(name, composed, sizeof composed))
        return FILE_ERR_BADNAME;
    file_writeplace at;
    if (short err = file_walkforwrite(write_target(fsref_path(&p->p_ref), name), &at, FILE_WALK_KEEPLASTLINK,
                                      nullptr))
        return err;
    if (at.name.empty())
        return FILE_ERR_NOTAFILE;
    int fd = -1;
    if (at.item >= 0) {
        if (S_ISLNK(at.st.st_mode) || S_ISDIR(at.st.st_mode))
            return FILE_ERR_NOTAFILE;
        fd = openat(at.folder, at.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return errno == ELOOP ? (short)FILE_ERR_NOTAFILE : errcode();
        // Emptied only once it is known to be the file the walk saw.
        struct stat now;
        short err = fstat(fd, &now) != 0 ? errcode() : 0;
        if (!err && (now.st_dev != at.st.st_dev || now.st_ino != at.st.st_ino))
            err = FILE_ERR_NOTAFILE;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (!err && !keep && S_ISREG(now.st_mode) && ftruncate(fd, 0) != 0)
            err = errcode();
        if (err) {
            close(fd);
            return err;
        }
    } else {
        // O_EXCL with O_NOFOLLOW: a dangling link planted under the name
        // meanwhile is not followed to create a file elsewhere.
        fd = openat(at.folder, at.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
            return errcode();
        take_existing_dates(fd);
    }
    if (short err = sysfile_openfd(fd, fh)) {
        close(fd);
        return err;
    }
    return 0;
}

}  // namespace

extern "C" short pathobject_createfile_mac(const t_pathobject* p, const char* name, t_fourcc, t_filehandle* fh,
                                           long resfork)
{
    if (fh)
        *fh = nullptr;
    // No resource forks on this disk.
    if (resfork)
        return -1;
    return create_file(p, name, fh, false);
}

extern "C" short pathobject_createfile_imp(const t_pathobject* p, const char* name, t_fourcc type,
                                           t_filehandle* fh)
{
    return pathobject_createfile_mac(p, name, type, fh, 0);
}

extern "C" short pathobject_createresfile_imp(const t_pathobject* p, const char* name, t_fourcc type,
                                              t_filehandle* fh)
{
    return pathobject_createfile_mac(p, name, type, fh, 1);
}

extern "C" short pathobject_createfile(const t_pathobject* p, const char* name, t_fourcc type, t_filehandle* fh)
{
    return pathobject_createfile_imp(p, name, type, fh);
}

extern "C" short pathobject_createresfile(const t_pathobject* p, const char* name, t_fourcc type,
                                          t_filehandle* fh)
{
    return pathobject_createresfile_imp(p, name, type, fh);
}

extern "C" short pathobject_openresfile(const t_pathobject* p, const char* name, t_filehandle* fh, short)
{
    if (fh)
        *fh = nullptr;
    t_fsref ref;
    if (!p || !name || !*name)
        return -1;
    if (short err = fsref_child(&p->p_ref, name, &ref, 1))
        return err;
    return -1;
}

namespace {

short create_sysfile(const char* name, short path, t_filehandle* fh, bool keep)
{
    if (fh)
        *fh = nullptr;
    if (!name || !fh)
        return -1;
    char leaf[PATH_NAME_SIZE];
    short head = path_defaultlist_head();
    if ((path == 0 || (head && path == head)) && path_namehasseparators(name, nullptr)) {
        short resolved = 0;
        if (short err = path_frompotentialpathname_forwrite(name, &resolved, leaf)) {
            // A folder that does not exist is an error: quietly creating the
            // file somewhere else would lose it for the user.
            return err == FILE_ERR_READONLY ? err : (short)FILE_ERR_NOTFOUND;
        }
        path = resolved;
        if (leaf[0])
            name = leaf;
    }
    t_pathobject* p = path > 0 ? nullptr : path_indexlookup(path);
    if (!p)
        return -1;
    return create_file(p, name, fh, keep);
}

}  // namespace

extern "C" KIV_API short path_createsysfile(const char* name, short path, t_fourcc, t_filehandle* fh)
{
    return create_sysfile(name, path, fh, false);
}

extern "C" short path_opencreatesysfile(const char* name, short path, t_filehandle* fh)
{
    return create_sysfile(name, path, fh, true);
}

extern "C" KIV_API short path_openressysfile(const char* name, short path, t_filehandle* fh, short perm)
{
    if (fh)
        *fh = nullptr;
    // Resource-based collectives are not read here, so no volume has one.
    t_pathobject* p = path > 0 ? nullptr : path_indexlookup(path);
    return p ? pathobject_openresfile(p, name, fh, perm) : -1;
}

extern "C" KIV_API short path_createressysfile(const char* name, short path, t_fourcc type, t_filehandle* fh)
{
    if (fh)
        *fh = nullptr;
    t_pathobject* p = path > 0 ? nullptr : path_indexlookup(path);
    return p ? pathobject_createresfile(p, name, type, fh) : -1;
}

extern "C" KIV_API short path_openresfile(const char* name, short path, t_filehandle, short perm)
{
    t_filehandle unused = nullptr;
    t_pathobject* p = path > 0 ? nullptr : path_indexlookup(path);
    return p ? pathobject_openresfile(p, name, &unused, perm) : -1;
}

extern "C" KIV_API short path_opendataforkresfile(short, const char*, short* refnum)
{
    // No resource maps are read from data forks here.
    if (refnum)
        *refnum = 0;
    return -1;
}

extern "C" KIV_API void path_setexistingfile(const char* name, short path)
{
    std::lock_guard<std::mutex> lock(s_existing_lock);
    s_existing_name = name ? name : "";
    s_existing_path = s_existing_name.empty() ? 0 : path;
}

// ---- file operations ----

extern "C" short pathobject_copyfile(const t_pathobject* p, const char* name, const t_pathobject* dest,
                                     const char* destname)
{
    t_fsref src;
    if (!p || !dest || !name || !*name || !is_plain_name(destname))
        return -1;
    if (short err = fsref_child(&p->p_ref, name, &src, 0))
        return err;
    std::string from = fsref_path(&src);
    std::string folder = fsref_path(&dest->p_ref);
    std::string target = target_in(dest, destname);
    if (target == from)
        return 0;
    // A folder copied into itself would never end.
    if (fsref_isfolder(&src) && inside(folder, from))
        return -1;
    std::string temp = temp_beside(folder, destname);
    if (short err = copy_tree(from, temp))
        return err;
    if (short err = replace_with(temp, target)) {
        remove_tree(temp);
        return err;
    }
    return 0;
}

extern "C" short pathobject_movefile(const t_pathobject* p, const char* name, const t_pathobject* dest,
                                     const char* destname)
{
    t_fsref src;
    if (!p || !dest || !name || !*name || !is_plain_name(destname))
        return -1;
    if (short err = fsref_child(&p->p_ref, name, &src, 0))
        return err;
    std::string from = fsref_path(&src);
    std::string folder = fsref_path(&dest->p_ref);
    std::string target = target_in(dest, destname);
    if (target == from) {
        // The same item under another spelling: only the name changes.
        std::string exact = file_joinpath(folder, destname);
        if (exact == from)
            return 0;
        return rename(from.c_str(), exact.c_str()) == 0 ? 0 : errcode();
    }
    short err = replace_with(from, target);
    if (err != FILE_ERR_DIFFVOLUME)
        return err;
    // Another disk: copy beside the target, then remove the original.
    std::string temp = temp_beside(folder, destname);
    if ((err = copy_tree(from, temp)) != 0)
        return err;
    if ((err = replace_with(temp, target)) != 0) {
        remove_tree(temp);
        return err;
    }
    return remove_tree(from);
}

extern "C" short pathobject_renamefile(const t_pathobject* p, const char* name, const char* newname)
{
    t_fsref src;
    char composed[PATH_NAME_SIZE];
    if (!p || !name || !*name || !is_plain_name(newname))
        return -1;
    if (file_platform_composed(newname, composed, sizeof composed))
        return FILE_ERR_BADNAME;
    if (short err = fsref_child(&p->p_ref, name, &src, 0))
        return err;
    std::string from = fsref_path(&src);
    std::string to = file_joinpath(file_folderof(from), composed);
    if (to == from)
        return 0;
    // Renaming never replaces another item: that would lose it.
    return rename_noreplace(from, to);
}

extern "C" short pathobject_deletefile(const t_pathobject* p, const char* name)
{
    t_fsref ref;
    if (!p || !name || !*name)
        return -1;
    // Never resolved: deleting an alias removes the alias, not its target.
    if (short err = fsref_child(&p->p_ref, name, &ref, 0))
        return err;
    if (fsref_isroot(&ref))
        return -1;
    const char* path = fsref_path(&ref);
    int r = fsref_isfolder(&ref) ? rmdir(path) : unlink(path);
    return r == 0 ? 0 : errcode();
}

namespace {

// The source and the exact destination of a copy or move to a new name;
// a destination that is the source itself is taken.
short new_target(short path, const char* name, short destpath, const char* destname,
                 t_fsref* src, std::string* from, std::string* target)
{
    t_pathobject* p = path > 0 ? nullptr : path_indexlookup(path);
    t_pathobject* dest = destpath > 0 ? nullptr : path_indexlookup(destpath);
    char composed[PATH_NAME_SIZE];
    if (!p || !dest || !name || !*name || !is_plain_name(destname))
        return -1;
    if (file_platform_composed(destname, composed, sizeof composed))
        return FILE_ERR_BADNAME;
    if (short err = fsref_child(&p->p_ref, name, src, 0))
        return err;
    *from = fsref_path(src);
    *target = file_joinpath(fsref_path(&dest->p_ref), composed);
    return *target == *from ? FILE_ERR_EXISTS : 0;
}

// A regular file written unnamed in the destination's folder and linked in
// under its name once whole: the name never shows part of a copy, and the
// link fails rather than replace anything. False when the disk or the
// system cannot, to be done the other way.
bool copy_unnamed(const std::string& from, const std::string& target, short* err)
{
    struct stat st;
    if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    int out = open(file_folderof(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0)
        return false;
    int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    *err = in < 0 ? errcode() : copy_data(in, out);
    if (in >= 0)
        close(in);
    bool done = true;
    if (!*err) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
        char self[64];
        snprintf(self, sizeof self, "/proc/self/fd/%d", out);
        if (linkat(AT_FDCWD, self, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            // A taken name is the answer; anything else (no /proc) goes the other way.
            done = errno == EEXIST;
            *err = done ? FILE_ERR_EXISTS : 0;
        }
    }
    close(out);
    return done;
}

short copy_to_new(const std::string& from, const std::string& target)
{
    short err = 0;
    if (copy_unnamed(from, target, &err))
        return err;
    std::string temp = temp_beside(file_folderof(target), leaf_of(target));
    if (short err = copy_tree(from, temp))
        return err;
    if (short err = rename_noreplace(temp, target)) {
        remove_tree(temp);
        return err;
    }
    return 0;
}

}  // namespace

extern "C" short path_copynewfile(short path, const char* name, short destpath, const char* destname)
{
    t_fsref src;
    std::string from, target;
    if (short err = new_target(path, name, destpath, destname, &src, &from, &target))
        return err;
    // A folder copied into itself would never end.
    if (fsref_isfolder(&src) && inside(file_folderof(target), from))
        return -1;
    return copy_to_new(from, target);
}

extern "C" short path_movenewfile(short path, const char* name, short destpath, const char* destname)
{
    t_fsref src;
    std::string from, target;
    if (short err = new_target(path, name, destpath, destname, &src, &from, &target))
        return err;
    short err = rename_noreplace(from, target);
    if (err != FILE_ERR_DIFFVOLUME)
        return err;
    // Another disk: copied beside the target, then the original removed.
    if ((err = copy_to_new(from, target)) != 0)
        return err;
    return remove_tree(from);
}

extern "C" KIV_API short path_copyfile(short path, const char* name, short destpath, const char* destname)
{
    t_pathobject* p = path > 0 ? nullptr : path_indexlookup(path);
    t_pathobject* d = destpath > 0 ? nullptr : path_indexlookup(destpath);
    return p && d ? pathobject_copyfile(p, name, d, destname) : -1;
}

extern "C" KIV_API short path_movefile(short path, const char* name, short destpath, const char* destname)
{
    t_pathobject* p = path > 0 ? nullptr : path_indexlookup(path);
    t_pathobject* d = destpath > 0 ? nullptr : path_indexlookup(destpath);
    return p && d ? pathobject_movefile(p, name, d, destname) : -1;
}

extern "C" KIV_API short path_renamefile(const char* name, short path, const char* newname)
{
    t_pathobject* p = path > 0 ? nullptr : path_indexlookup(path);
    return p ? pathobject_renamefile(p, name, newname) : -1;
}

extern "C" KIV_API short path_deletefile(const char* name, short path)
{
    t_pathobject* p = path > 0 ? nullptr : path_indexlookup(path);
    return p ? pathobject_deletefile(p, name) : -1;
}

extern "C" KIV_API short path_overwritefile(const char* source, short path, const char* target, t_fourcc type)
{
    if (!source || !target)
        return -1;
    if (strcmp(source, target) == 0)
        return 0;
    t_pathobject* p = path > 0 ? nullptr : path_indexlookup(path);
    t_fsref src;
    short err = p ? fsref_child(&p->p_ref, source, &src, resolving_aliases() ? 1 : 0) : -1;
    int in = err ? -1 : open(fsref_path(&src), O_RDONLY | O_CLOEXEC);
    if (!err && in < 0)
        err = errcode();
    if (err) {
        error("%s: error %d renaming file", printable_text(source).c_str(), (int)err);
        return err;
    }
    std::string data;
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? -1 : 0;
            break;
        }
        data.append(buf.data(), (size_t)n);
    }
    close(in);
    if (err) {
        error("%s: error %d renaming file", printable_text(source).c_str(), -1);
        return -1;
    }
    // The one way of replacing a file: the target (the file a link names)
    // keeps its old content on any failure, and its mode.
    err = path_replacefilecontent(target, path, data.data(), (long)data.size(), 0);
    if (err == FILE_ERR_READONLY) {
        error("%s: file is read-only", printable_text(target).c_str());
        return err;
    }
    if (err == FILE_ERR_DISKFULL || err == FILE_ERR_IO) {
        error("%s: error %d renaming file", printable_text(source).c_str(), -1);
        return -1;
    }
    if (err) {
        error("%s: error %d creating file", printable_text(target).c_str(), (int)err);
        return err;
    }
    t_fileinfo info;
    short result = path_fileinfo(target, path, &info);
    if (result == 0) {
        info.type = type;
        path_setfileinfo(target, path, &info);
    }
    return result;
}

extern "C" KIV_API short path_replacefilecontent(const char* name, short path, const char* data, long size,
                                                 t_fourcc type)
{
    if (!name || !*name || size < 0 || (size > 0 && !data))
        return -1;
    // A path name under path 0 (or the default folder's ID) stands for its
    // own folder, as for path_createsysfile.
    char leaf[PATH_NAME_SIZE];
    short head = path_defaultlist_head();
    if ((path == 0 || (head && path == head)) && path_namehasseparators(name, nullptr)) {
        short resolved = 0;
        if (short err = path_frompotentialpathname_forwrite(name, &resolved, leaf))
            return err == FILE_ERR_READONLY ? err : (short)FILE_ERR_NOTFOUND;
        path = resolved;
        if (leaf[0])
            name = leaf;
    }
    t_pathobject* p = path > 0 ? nullptr : path_indexlookup(path);
    if (!p || !is_plain_name(name))
        return -1;
    char composed[PATH_NAME_SIZE];
    if (file_platform_composed(name, composed, sizeof composed))
        return FILE_ERR_BADNAME;
    std::string to = write_target(fsref_path(&p->p_ref), name);
    if (short err = file_replacecontent(to.c_str(), data, (size_t)size, 0666))
        return err;
    t_fileinfo info;
    if (type && path_fileinfo(name, path, &info) == 0) {
        info.type = type;
        path_setfileinfo(name, path, &info);
    }
    return 0;
}

extern "C" short path_openreplacement(t_filehandle* fh)
{
    if (!fh)
        return -1;
    *fh = nullptr;
    t_handle h = sysmem_newhandle(0);
    if (!h)
        return FILE_ERR_MEMORY;
    if (short err = (short)sysfile_openhandle(h, SYSFILE_FLAG_WRITABLE | SYSFILE_FLAG_GROWABLE, fh)) {
        sysmem_freehandle(h);
        return err;
    }
    return 0;
}

extern "C" short path_closereplacement(t_filehandle fh, short failed, const char* name, short path,
                                       t_fourcc type)
{
    if (!fh)
        return -1;
    long size = 0;
    short err = failed ? failed : (short)sysfile_geteof(fh, &size);
    t_handle h = fh->fh_mem;
    if (!err)
        err = path_replacefilecontent(name, path, h ? *h : nullptr, size, type);
    sysfile_close(fh);
    if (h)
        sysmem_freehandle(h);
    return err;
}

extern "C" KIV_API short path_setpermissions(short path, const char* name, long mode)
{
    t_pathobject* p = path > 0 ? nullptr : path_indexlookup(path);
    t_fsref ref;
    if (!p || !name)
        return -1;
    if (short err = fsref_child(&p->p_ref, name, &ref, 1))
        return err;
    return chmod(fsref_path(&ref), (mode_t)(mode & 07777)) == 0 ? 0 : errcode();
}

// ---- folders ----

extern "C" short pathobject_createfolder(const t_pathobject* p, const char* name, short* out, long replace)
{
    if (!p || !is_plain_name(name))
        return -1;
    t_fsref ref;
    if (fsref_child(&p->p_ref, name, &ref, resolving_aliases() ? 1 : 0) == 0 && fsref_isfolder(&ref)) {
        if (!replace) {
            t_pathobject folder;
            short id = pathobject_fromfsref(&folder, &ref) ? 0 : pathobject_genpath(&folder);
            if (out)
                *out = id;
            return id ? 0 : -1;
        }
        if (!p->p_id || path_deletefolder(p->p_id, name))
            return -1;
    }
    char composed[PATH_NAME_SIZE];
    if (file_platform_composed(name, composed, sizeof composed))
        return FILE_ERR_BADNAME;
    std::string path = file_joinpath(fsref_path(&p->p_ref), composed);
    if (mkdir(path.c_str(), 0777) != 0)
        return errcode();
    t_pathobject folder;
    short id = 0;
    if (fsref_frompath(path.c_str(), &ref, 0) == 0 && pathobject_fromfsref(&folder, &ref) == 0)
        id = pathobject_genpath(&folder);
    if (out)
        *out = id;
    return id ? 0 : -1;
}

extern "C" short path_docreatefolder(short path, const char* name, short* out, long replace)
{
    t_pathobject* p = path > 0 ? nullptr : path_indexlookup(path);
    return p ? pathobject_createfolder(p, name, out, replace) : -1;
}

extern "C" KIV_API short path_createfolder(short path, const char* name, short* out)
{
    return path_docreatefolder(path, name, out, 0);
}

extern "C" KIV_API short path_createnewfolder(short path, const char* name, short* out)
{
    return path_docreatefolder(path, name, out, 1);
}

extern "C" KIV_API short path_deletefolder(short path, const char* subname)
{
    t_pathobject* p = path > 0 ? nullptr : path_indexlookup(path);
    if (!p)
        return -1;
    std::string folder = fsref_path(&p->p_ref);
    if (subname && *subname) {
        t_fsref ref;
        short err = fsref_child(&p->p_ref, subname, &ref, 0);
        if (err == FILE_ERR_NOTFOUND)
            return 0;
        if (err)
            return err;
        folder = fsref_path(&ref);
    }
    if (folder.empty() || folder == "/")
        return -1;
    return remove_tree(folder);
}

extern "C" short path_do_copyfolder(short source, short destparent, const char* destname, short recursive,
                                    short* out, long merge)
{
    t_pathobject* src = source > 0 ? nullptr : path_indexlookup(source);
    t_pathobject* parent = destparent > 0 ? nullptr : path_indexlookup(destparent);
    if (!src || !parent || !is_plain_name(destname))
        return -1;
    // Replacing the source or a folder that holds it would delete what is
    // being copied.
    std::string from = fsref_path(&src->p_ref);
    t_fsref existing;
    if (fsref_child(&parent->p_ref, destname, &existing, resolving_aliases() ? 1 : 0) == 0 &&
        inside(from, fsref_path(&existing)))
        return -1;
    short dest = 0;
    if (short err = path_docreatefolder(destparent, destname, &dest, !merge))
        return err;
    t_pathobject* d = path_indexlookup(dest);
    t_folderstate* s = path_openfolder(source);
    if (!d || !s)
        return -1;
    short result = 0;
    char name[PATH_NAME_SIZE];
    while (path_foldernextfile(s, nullptr, name, PATH_REPORTPACKAGEASFOLDER | PATH_NOALIASRESOLUTION)) {
        // A destination inside the source is listed too; it is not copied into itself.
        if (fsref_equal(&s->s_ref.f_ref, &d->p_ref))
            continue;
        short err;
        if (recursive && (s->s_ref.f_flags & FILEREF_FOLDER)) {
            t_pathobject sub;
            short subid = pathobject_fromfsref(&sub, &s->s_ref.f_ref) ? 0 : pathobject_genpath(&sub);
            short unused = 0;
            err = subid ? path_do_copyfolder(subid, dest, name, recursive, &unused, merge) : -1;
        } else {
            err = pathobject_copyfile(src, name, d, name);
        }
        // One item that fails does not stop the others; the result tells.
        if (err && !result)
            result = err;
    }
    path_closefolder(s);
    if (out)
        *out = dest;
    return result;
}

extern "C" KIV_API short path_copyfolder(short source, short destparent, const char* destname, short recursive,
                                         short* out)
{
    return path_do_copyfolder(source, destparent, destname, recursive, out, 0);
}

extern "C" KIV_API short path_mergefolder(short source, short destparent, const char* destname, short recursive,
                                          short* out)
{
    return path_do_copyfolder(source, destparent, destname, recursive, out, 1);
}

// ---- folder listing ----

namespace {

struct FolderIterator {
    std::vector<std::string> names;
    // The kind of each entry as the listing gives it (DT_UNKNOWN when the
    // disk does not say), in the order of names.
    std::vector<unsigned char> kinds;
    size_t next = 0;
};

// Whether the listing says the entry is something other than a folder or a
// link that could lead to one.
bool never_a_folder(unsigned char kind)
{
    return kind == DT_REG || kind == DT_FIFO || kind == DT_SOCK || kind == DT_CHR ||
           kind == DT_BLK;
}

}  // namespace

extern "C" KIV_API t_folderstate* path_openfolder(short path)
{
    t_pathobject* p = path > 0 ? nullptr : path_indexlookup(path);
    if (!p)
        return nullptr;
    auto* s = (t_folderstate*)sysmem_newptrclear(sizeof(t_folderstate));
    if (!s)
        return nullptr;
    s->s_folder = *p;
    s->s_index = 1;
    return s;
}

extern "C" short folderstate_getfileref_next(t_folderstate* s, long flags)
{
    auto* it = s ? (FolderIterator*)s->s_iterator : nullptr;
    if (!it)
        return -1;
    while (it->next < it->names.size()) {
        size_t at = it->next++;
        if ((flags & PATH_LIST_FOLDERSONLY) && never_a_folder(it->kinds[at]))
            continue;
        const std::string& name = it->names[at];
        t_fsref ref;
        t_fileref_catinfo cat;
        // The folder's reference is resolved already: each entry is one
        // lstat in it, not a walk of the whole path again.
        if (fsref_child(&s->s_folder.p_ref, name.c_str(), &ref, 0) || fileref_readcatinfo(&ref, &cat))
            continue;   // gone since the folder was read
        long resolve = !(flags & PATH_NOALIASRESOLUTION);
        // A broken alias is still listed, as itself.
        if (fileref_fromfsref_catinfo_doit(&s->s_ref, &ref, &cat, name.c_str(), &s->s_folder, resolve) &&
            fileref_fromfsref_catinfo_doit(&s->s_ref, &ref, &cat, name.c_str(), &s->s_folder, 0))
            continue;
        return 0;
    }
    return -1;
}

extern "C" short folderstate_getfileref_first(t_folderstate* s, long flags)
{
    if (!s)
        return -1;
    DIR* d = opendir(fsref_path(&s->s_folder.p_ref));
    if (!d)
        return -1;
    auto* it = new FolderIterator;
    // The folder itself and its parent are never listed: resolving them
    // would walk their whole paths again, only for them to be skipped.
    std::vector<std::pair<std::string, unsigned char>> entries;
    while (struct dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
            entries.emplace_back(e->d_name, e->d_type);
    closedir(d);
    // Name order, so that listings repeat whatever order the disk keeps.
    std::sort(entries.begin(), entries.end());
    it->names.reserve(entries.size());
    it->kinds.reserve(entries.size());
    for (auto& e : entries) {
        it->names.push_back(std::move(e.first));
        it->kinds.push_back(e.second);
    }
    s->s_iterator = it;
    return folderstate_getfileref_next(s, flags);
}

extern "C" void folderstate_getfileref_close(t_folderstate* s)
{
    if (!s)
        return;
    delete (FolderIterator*)s->s_iterator;
    s->s_iterator = nullptr;
}

extern "C" short path_foldernextfile_imp(t_folderstate* s, t_fourcc* type, char* name, long flags)
{
    for (;;) {
        short err = s->s_iterator ? folderstate_getfileref_next(s, flags) : folderstate_getfileref_first(s, flags);
        if (err)
            return 0;
        const char* item = fileref_getname(&s->s_ref);
        if (std::any_of(std::begin(k_hidden_names), std::end(k_hidden_names),
                        [&](const char* h) { return strcmp(item, h) == 0; }))
            continue;
        bool folder = (s->s_ref.f_flags & FILEREF_FOLDER) != 0;
        bool package = folder && fileref_ispackage(&s->s_ref);
        if (folder) {
            if ((flags & PATH_REPORTPACKAGEASFOLDER) || !package)
                s->s_subfolders++;
            else
                fileref_forcepackage(&s->s_ref, 1);
        }
        if (type) {
            t_fourcc t = fileref_getfiletype(&s->s_ref, (flags & PATH_FOLDER_SNIFF) ? 1 : 0);
            *type = (package && (flags & PATH_REPORTPACKAGEASFOLDER)) ? k_type_folder : t;
        }
        if (name)
            strncpy_zero(name, item, NAME_MAX + 1);
        s->s_index++;
        return 1;
    }
}

extern "C" KIV_API short path_foldernextfile(t_folderstate* state, t_fourcc* type, char* name, long flags)
{
    if (!state)
        return 0;
    return path_foldernextfile_imp(state, type, name, flags);
}

extern "C" KIV_API void path_closefolder(t_folderstate* state)
{
    if (!state)
        return;
    folderstate_getfileref_close(state);
    sysmem_freeptr(state);
}

// ---- bundle contents ----

namespace {

// The bundle's folder, found by path ID and name (path 0: a path name).
bool bundle_folder(const char* name, short path, std::string* folder)
{
    t_fileref f;
    if (!name || fileref_frompath(&f, path, name))
        return false;
    long isfolder = 0, wasalias = 0;
    if (fileref_resolvealias(&f, 1, &isfolder, &wasalias) || !(f.f_flags & FILEREF_FOLDER))
        return false;
    *folder = fsref_path(&f.f_ref);
    return true;
}

std::string bundle_base(const std::string& folder)
{
    char base[PATH_NAME_SIZE];
    strncpy_zero(base, leaf_of(folder).c_str(), sizeof base);
    fileformat_stripsuffix(base, &k_type_external, 1);
    return base;
}

// The property list's CFBundleExecutable, or "" when it names no plain file.
std::string plist_executable(const std::string& plist)
{
    std::string value = plist_string(plist, "CFBundleExecutable");
    return value.find('/') == std::string::npos ? value : std::string();
}

// Splits an existing file's path into its registered folder and its name.
short file_location(const std::string& path, char* outname, short* outpath)
{
    t_fsref ref, up;
    t_pathobject folder;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || fsref_frompath(path.c_str(), &ref, 0) ||
        fsref_parent(&ref, &up) || pathobject_fromfsref(&folder, &up))
        return -1;
    short id = pathobject_genpath(&folder);
    if (!id)
        return -1;
    if (outname && fsref_getname(&ref, outname, PATH_NAME_SIZE))
        return -1;
    if (outpath)
        *outpath = id;
    return 0;
}

}  // namespace

extern "C" short path_getbundleexecutable(const char* name, short path, char* outname, short* outpath)
{
    std::string folder;
    if (!bundle_folder(name, path, &folder))
        return -1;
    std::string exe = plist_executable(file_joinpath(folder, "Contents/Info.plist"));
    if (exe.empty())
        exe = bundle_base(folder);
    std::string linux_folder = file_joinpath(folder, "Contents/Linux");
    for (const std::string& candidate : {exe + ".so", exe})
        if (file_location(file_joinpath(linux_folder, candidate), outname, outpath) == 0)
            return 0;
    return -1;
}

extern "C" short path_getbundleresfile(const char* name, short path, char* outname, short* outpath)
{
    std::string folder;
    if (!bundle_folder(name, path, &folder))
        return -1;
    return file_location(file_joinpath(folder, "Contents/Resources/" + bundle_base(folder) + ".rsrc"), outname, outpath);
}

extern "C" short path_getbundleplist(const char* name, short path, char* outname, short* outpath)
{
    std::string folder;
    if (!bundle_folder(name, path, &folder))
        return -1;
    return file_location(file_joinpath(folder, "Contents/Info.plist"), outname, outpath);
}

extern "C" short path_getbundlenamedresfiles(const char* name, short path, t_symbol*** names, long* count,
                                                     short* respath)
{
    if (names)
        *names = nullptr;
    if (count)
        *count = 0;
    std::string folder;
    if (!bundle_folder(name, path, &folder))
        return -1;
    char pathname[PATH_NAME_SIZE];
    short resources = 0;
    pathname[0] = 0;
    short err = path_frompathname(file_joinpath(folder, "Contents/Resources").c_str(), &resources, pathname);
    if (err || pathname[0])
        return err ? err : -1;
    std::vector<t_symbol*> found;
    if (t_folderstate* s = path_openfolder(resources)) {
        char item[PATH_NAME_SIZE];
        while (path_foldernextfile(s, nullptr, item, 0))
            if (!fileref_isfolder(&s->s_ref))
                found.push_back(gensym(item));
        path_closefolder(s);
    }
    if (respath)
        *respath = resources;
    if (!found.empty() && names) {
        *names = (t_symbol**)sysmem_newptr(found.size() * sizeof(t_symbol*));
        if (!*names)
            return FILE_ERR_MEMORY;
        std::copy(found.begin(), found.end(), *names);
    }
    if (count)
        *count = (long)found.size();
    return 0;
}
