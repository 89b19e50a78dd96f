// fsref.cpp: platform references on POSIX paths. A reference keeps the item's
// (device, inode) for comparing and its real path, interned, for reaching it
// again; references are plain values and are copied freely.

#include "platform/fsref.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "files/file_platform.h"
#include "kiv/symbols.h"

namespace {

// Set only by fsref_fill, so a reference that was merely zeroed reads as unset in fsref_isvalid,
// and the functions taking one turn it down.
constexpr uint32_t kValid = 1;
// Our stand-in for alias chains: links are followed at most this deep.
constexpr int kMaxLinkDepth = 40;

static_assert(sizeof(t_fsref) == 80, "the platform reference is 80 bytes");

// Clears the whole struct first, so bytes that no assignment here covers are zero instead of stack
// leftovers. Interning the path is what lets fsref_equal compare pointers, so r_path must never
// hold an ordinary string.
void fsref_fill(t_fsref* out, const std::string& path, const struct stat& st)
{
    memset(out, 0, sizeof(*out));
    out->r_dev = (uint64_t)st.st_dev;
    out->r_ino = (uint64_t)st.st_ino;
    out->r_path = gensym(path.c_str())->name;
    out->r_mode = (uint32_t)st.st_mode;
    out->r_flags = kValid;
}

std::string path_join(const std::string& folder, const std::string& name)
{
    // The root already ends in a slash: "/" and "a" give "/a", not "//a".
    if (folder.empty() || folder.back() != '/')
        return folder + "/" + name;
    return folder + name;
}

// Rebuilds a missing path component by component, each name matched on disk
// ignoring case (exact first). Empty when a component is missing.
std::string path_matchcase(const std::string& path)
{
    // A relative path is built from the current folder, so a match for "Foo/bar" comes back as
    // "./foo/Bar".
    std::string built = path.empty() || path[0] != '/' ? std::string(".") : std::string("/");
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/')
            i++;
        size_t end = path.find('/', i);
        if (end == std::string::npos)
            end = path.size();
        // Reached only after trailing slashes, as in "/a/", where no component is left.
        if (end == i)
            break;
        std::string comp = path.substr(i, end - i);
        i = end;
        // These are kept as written, not searched for; the later realpath resolves them.
        if (comp == "." || comp == "..") {
            built = path_join(built, comp);
            continue;
        }
        std::string probe = path_join(built, comp);
        struct stat st;
        // lstat, so a link whose target is gone still counts as an existing component.
        if (lstat(probe.c_str(), &st) == 0) {
            built = probe;
            continue;
        }
        char found[NAME_MAX + 1];
        if (file_platform_findname(built.c_str(), comp.c_str(), found, sizeof found) != 0)
            return {};
        built = path_join(built, found);
    }
    return built;
}

// Splits off the last component (trailing slashes ignored): "" for "/".
void path_split(const std::string& path, std::string* folder, std::string* last)
{
    // Examples: "/a/b/" gives "/a" and "b", "/a" gives "/" and "a", and a bare "a" gives "." and
    // "a".
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
        *folder = ".";
        *last = p;
    } else if (p == "/") {
        *folder = "/";
        *last = "";
    } else {
        *folder = slash == 0 ? "/" : p.substr(0, slash);
        *last = p.substr(slash + 1);
    }
}

std::string real_path(const std::string& path, int* err)
{
    char buf[PATH_MAX];
    if (!realpath(path.c_str(), buf)) {
        *err = errno;
        return {};
    }
    return buf;
}

// Looks the path up as given, then ignoring case, and makes it real. With follow the whole path is
// resolved; without it only the folder part is, and the last name is joined back on, so a link at
// the end stays a link.
short fsref_make(const std::string& given, t_fsref* out, long follow)
{
    std::string path = given;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        // Only a missing item earns the slower search ignoring case; other failures, such as a
        // denied folder, are reported at once.
        if (errno != ENOENT)
            return file_platform_errcode(errno);
        path = path_matchcase(given);
        if (path.empty())
            return FILE_ERR_NOTFOUND;
    }
    std::string folder, last;
    path_split(path, &folder, &last);
    int err = 0;
    std::string real;
    // These endings name no entry of their own: "/a/.." must be stored as "/", or the same folder
    // would have two path texts and compare unequal.
    if (follow || last.empty() || last == "." || last == "..") {
        real = real_path(path, &err);
    } else {
        real = real_path(folder, &err);
        if (!real.empty())
            real = path_join(real, last);
    }
    if (real.empty())
        return file_platform_errcode(err);
    // Looks again because the first lstat described the path before resolving: for a followed link
    // it saw the link's mode and inode, not the target's.
    if (lstat(real.c_str(), &st) != 0)
        return file_platform_errcode(errno);
    fsref_fill(out, real, st);
    return 0;
}

}  // namespace

extern "C" short fsref_frompath(const char* posixpath, t_fsref* out, long follow)
{
    if (!posixpath || !out)
        return FILE_ERR_PARAM;
    if (!*posixpath)
        return FILE_ERR_NOTFOUND;
    return fsref_make(posixpath, out, follow);
}

extern "C" short fsref_fromstat(const char* realpath, const struct stat* st, t_fsref* out)
{
    if (!realpath || !*realpath || !st || !out)
        return FILE_ERR_PARAM;
    // The path is stored unaltered, so a trailing slash or a link in it would make this reference
    // unequal to one made by fsref_frompath.
    fsref_fill(out, realpath, *st);
    return 0;
}

extern "C" short fsref_child(const t_fsref* folder, const char* name, t_fsref* out, long follow)
{
    if (!fsref_isvalid(folder) || !name || !*name || !out)
        return FILE_ERR_PARAM;
    // An unresolved link to a folder fails here too, since its stored mode is the link's.
    if (!fsref_isfolder(folder))
        return FILE_ERR_NOTFOUND;
    std::string probe = path_join(folder->r_path, name);
    struct stat st;
    if (lstat(probe.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return file_platform_errcode(errno);
        char found[NAME_MAX + 1];
        if (short err = file_platform_findname(folder->r_path, name, found, sizeof found))
            return err;
        // st was not filled by the failed lstat, so the found name goes through fsref_make to be
        // looked at anew.
        probe = path_join(folder->r_path, found);
        return fsref_make(probe, out, follow);
    }
    // A folder's reference holds its resolved path, so a plain name in it
    // that is no link to follow is resolved already: no second walk.
    bool plain = std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
                 std::strcmp(name, "..") != 0;
    if (plain && (!follow || !S_ISLNK(st.st_mode))) {
        fsref_fill(out, probe, st);
        return 0;
    }
    return fsref_make(probe, out, follow);
}

extern "C" short fsref_parent(const t_fsref* ref, t_fsref* out)
{
    if (!fsref_isvalid(ref) || !out)
        return FILE_ERR_PARAM;
    // The root splits into "/" and "", so its parent is itself. The path is copied before out is
    // written, so ref and out may be the same.
    std::string folder, last;
    path_split(ref->r_path, &folder, &last);
    return fsref_make(folder, out, 1);
}

extern "C" short fsref_resolvealias(t_fsref* ref, long chains, long* isfolder, long* wasalias)
{
    if (wasalias)
        *wasalias = 0;
    if (isfolder)
        *isfolder = 0;
    if (!fsref_isvalid(ref))
        return FILE_ERR_PARAM;
    // Works on a copy: on failure *ref is unchanged, though *wasalias may already be 1 if an
    // earlier hop succeeded.
    t_fsref cur = *ref;
    for (int depth = 0; fsref_isalias(&cur); depth++) {
        // Forty hops are allowed; if the result is still a link, the chain is given up. This is
        // what ends a loop such as a to b to a.
        if (depth >= kMaxLinkDepth)
            return FILE_ERR_NOTFOUND;
        char target[PATH_MAX];
        // readlink adds no terminator, so one byte is held back for the zero written below.
        ssize_t n = readlink(cur.r_path, target, sizeof target - 1);
        if (n < 0)
            return file_platform_errcode(errno);
        target[n] = 0;
        std::string next = target;
        // A relative target counts from the link's own folder: "/a/link" pointing to "../b"
        // becomes "/a/../b", which fsref_make stores as "/b".
        if (next.empty() || next[0] != '/') {
            std::string folder, last;
            path_split(cur.r_path, &folder, &last);
            next = path_join(folder, next);
        }
        t_fsref hop;
        // No following here, so each pass takes one link and a call without chains can stop after
        // the first.
        if (short err = fsref_make(next, &hop, 0))
            return err;
        cur = hop;
        if (wasalias)
            *wasalias = 1;
        if (!chains)
            break;
    }
    *ref = cur;
    if (isfolder)
        *isfolder = fsref_isfolder(ref);
    return 0;
}

extern "C" long fsref_isvalid(const t_fsref* ref)
{
    return ref && (ref->r_flags & kValid) && ref->r_path;
}

extern "C" long fsref_equal(const t_fsref* a, const t_fsref* b)
{
    // Inodes are reused as soon as an item is deleted, so the real path
    // (interned: one pointer per text) must agree too.
    return fsref_isvalid(a) && fsref_isvalid(b) && a->r_dev == b->r_dev && a->r_ino == b->r_ino &&
           a->r_path == b->r_path;
}

extern "C" long fsref_isfolder(const t_fsref* ref)
{
    // The mode is the one recorded when the reference was made; fsref_stat asks the disk again.
    return fsref_isvalid(ref) && S_ISDIR(ref->r_mode);
}

extern "C" long fsref_isalias(const t_fsref* ref)
{
    return fsref_isvalid(ref) && S_ISLNK(ref->r_mode);
}

extern "C" long fsref_isroot(const t_fsref* ref)
{
    if (!fsref_isfolder(ref))
        return 0;
    struct stat up;
    std::string parent = path_join(ref->r_path, "..");
    // Both numbers are needed: the top folder of a mounted volume can share its parent's inode
    // number but differs in device, so it is not taken for the root.
    return stat(parent.c_str(), &up) == 0 && (uint64_t)up.st_dev == ref->r_dev &&
           (uint64_t)up.st_ino == ref->r_ino;
}

extern "C" const char* fsref_path(const t_fsref* ref)
{
    return fsref_isvalid(ref) ? ref->r_path : "";
}

extern "C" short fsref_getpath(const t_fsref* ref, char* out, long size)
{
    if (!out || size <= 0)
        return -1;
    // Emptied before the check, so an unset reference leaves "" in the buffer along with the -1.
    out[0] = 0;
    if (!fsref_isvalid(ref))
        return -1;
    return file_platform_composed(ref->r_path, out, size);
}

extern "C" short fsref_getname(const t_fsref* ref, char* out, long size)
{
    if (!out || size <= 0)
        return -1;
    out[0] = 0;
    if (!fsref_isvalid(ref))
        return -1;
    std::string folder, last;
    path_split(ref->r_path, &folder, &last);
    return file_platform_composed(last.c_str(), out, size);
}

extern "C" short fsref_stat(const t_fsref* ref, struct stat* st)
{
    if (!fsref_isvalid(ref) || !st)
        return FILE_ERR_PARAM;
    // The result goes to st alone; the mode and inode kept in the reference are not updated.
    return lstat(ref->r_path, st) == 0 ? 0 : file_platform_errcode(errno);
}
