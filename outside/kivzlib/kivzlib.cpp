// kivzlib.cpp: the outside class "kivzlib". "zip" (also "kivzip") packs a
// folder into an archive under the folder's own name; "unzip" restores it
// inside another folder; "unkivzip" unpacks a zipped project into a new folder
// of the projects folder. All answer null on success. Archives may come from anywhere, so
// every member is checked before anything is written: no absolute names, no
// "." or "..", nothing that could land outside the destination, no links, no
// more members or bytes than the bounds allow, and nothing in the destination
// is ever replaced.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <atomic>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

#include "kiv/bundle.h"
#include "kiv/classes.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "kivzlib_class.h"
#include "kivzlib_limits.h"

namespace {

struct t_kivzlib {
    t_object z_ob;
};

t_class* s_kivzlib_class = nullptr;

void* const k_failed = (void*)(intptr_t)-1;

void* kivzlib_new(void) { return object_alloc(s_kivzlib_class); }

// ---- packing ----

bool pack_folder(t_kivzlib* x, zip_t* za, const std::string& folder, const std::string& member)
{
    if (zip_dir_add(za, member.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
        object_error(&x->z_ob, "zip: can't add %s: %s", member.c_str(), zip_strerror(za));
        return false;
    }
    DIR* d = opendir(folder.c_str());
    if (!d) {
        object_error(&x->z_ob, "zip: can't read %s: %s", folder.c_str(), strerror(errno));
        return false;
    }
    std::vector<std::string> names;
    while (dirent* ent = readdir(d))
        if (strcmp(ent->d_name, ".") && strcmp(ent->d_name, ".."))
            names.push_back(ent->d_name);
    closedir(d);
    // Sorted, so the same folder always packs to the same archive.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = folder + "/" + name;
        std::string inner = member + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st)) {
            object_error(&x->z_ob, "zip: can't read %s: %s", path.c_str(), strerror(errno));
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!pack_folder(x, za, path, inner))
                return false;
            continue;
        }
        // A link would unpack as a way out of the destination folder.
        if (!S_ISREG(st.st_mode)) {
            object_error(&x->z_ob, "zip: %s is not a plain file", path.c_str());
            return false;
        }
        zip_source_t* src = zip_source_file(za, path.c_str(), 0, -1);
        zip_int64_t index = src ? zip_file_add(za, inner.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (src)
                zip_source_free(src);
            object_error(&x->z_ob, "zip: can't add %s: %s", path.c_str(), zip_strerror(za));
            return false;
        }
        // The mode travels with the file: the executable of a bundle stays one.
        zip_file_set_external_attributes(za, (zip_uint64_t)index, 0, ZIP_OPSYS_UNIX,
                                         ((zip_uint32_t)(st.st_mode & 07777) | S_IFREG) << 16);
    }
    return true;
}

void* kivzlib_zip(t_kivzlib* x, const char* folder, const char* archive)
{
    if (!folder || !archive || !*folder || !*archive)
        return k_failed;
    std::string source(folder);
    while (source.size() > 1 && source.back() == '/')
        source.pop_back();
    size_t slash = source.rfind('/');
    std::string top = slash == std::string::npos ? source : source.substr(slash + 1);
    struct stat st;
    if (top.empty() || top == "." || top == ".." || lstat(source.c_str(), &st) || !S_ISDIR(st.st_mode)) {
        object_error(&x->z_ob, "zip: %s is not a folder", folder);
        return k_failed;
    }
    int err = 0;
    zip_t* za = zip_open(archive, ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        object_error(&x->z_ob, "zip: can't create %s: %s", archive, zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return k_failed;
    }
    if (!pack_folder(x, za, source, top)) {
        zip_discard(za);
        unlink(archive);
        return k_failed;
    }
    // The archive is written only here; a failure leaves none behind.
    if (zip_close(za) < 0) {
        object_error(&x->z_ob, "zip: can't write %s: %s", archive, zip_strerror(za));
        zip_discard(za);
        unlink(archive);
        return k_failed;
    }
    return nullptr;
}

// ---- unpacking ----

// One member as the checks before writing found it.
struct t_member {
    std::vector<std::string> parts;
    bool isfolder = false;
    zip_uint64_t size = 0;  // unpacked, as the archive states it
};

// Splits a member name into plain names; false for any name that is not a
// relative path made of plain names.
bool member_parts(const char* name, std::vector<std::string>* parts, bool* isfolder)
{
    parts->clear();
    if (!name || !*name || name[0] == '/' || strchr(name, '\\'))
        return false;
    std::string text(name);
    *isfolder = text.back() == '/';
    if (*isfolder)
        text.pop_back();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        parts->push_back(part);
        start = end + 1;
    }
    return !parts->empty();
}

bool member_islink(zip_t* za, zip_uint64_t i)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) < 0)
        return false;
    return opsys == ZIP_OPSYS_UNIX && S_ISLNK((mode_t)(attributes >> 16));
}

mode_t member_mode(zip_t* za, zip_uint64_t i)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX && (attributes >> 16))
        return (mode_t)((attributes >> 16) & 0755);
    return 0644;
}

// Opens (making when missing) the folder of one plain name inside a folder,
// never following a link.
int enter_folder(int parent, const std::string& name)
{
    if (mkdirat(parent, name.c_str(), 0755) && errno != EEXIST)
        return -1;
    return openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool write_all(int fd, const char* data, zip_int64_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, data, (size_t)n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}

// Files are only ever made new (a member named twice is refused), and no
// member writes more than it states: the stated sizes were counted against
// the bound, so what the bytes themselves turn out to be stays within it.
bool unpack_member(t_kivzlib* x, zip_t* za, const char* archive, zip_uint64_t i, int root,
                   const t_member& m)
{
    const char* name = zip_get_name(za, i, 0);
    int dir = dup(root);
    size_t folders = m.isfolder ? m.parts.size() : m.parts.size() - 1;
    for (size_t k = 0; dir >= 0 && k < folders; k++) {
        int next = enter_folder(dir, m.parts[k]);
        close(dir);
        dir = next;
    }
    if (dir < 0) {
        object_error(&x->z_ob, "unzip: can't make the folder of %s: %s", name, strerror(errno));
        return false;
    }
    if (m.isfolder) {
        close(dir);
        return true;
    }
    int fd = openat(dir, m.parts.back().c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, member_mode(za, i));
    int openerr = errno;
    close(dir);
    if (fd < 0) {
        if (openerr == EEXIST)
            object_error(&x->z_ob, "unzip: %s: refused member %s named twice", archive, name);
        else
            object_error(&x->z_ob, "unzip: can't write %s: %s", name, strerror(openerr));
        return false;
    }
    bool ok = false, over = false;
    if (zip_file_t* zf = zip_fopen_index(za, i, 0)) {
        char buf[16384];
        zip_int64_t n = 0;
        zip_uint64_t room = m.size;
        ok = true;
        while (ok && (n = zip_fread(zf, buf, sizeof buf)) > 0) {
            if ((zip_uint64_t)n > room) {
                over = true;
                ok = false;
                break;
            }
            room -= (zip_uint64_t)n;
            ok = write_all(fd, buf, n);
        }
        if (n < 0)
            ok = false;
        zip_fclose(zf);
    }
    if (close(fd))
        ok = false;
    if (over)
        object_error(&x->z_ob,
                     "unzip: %s: refused member %s, which holds more than the %llu bytes it states",
                     archive, name, (unsigned long long)m.size);
    else if (!ok)
        object_error(&x->z_ob, "unzip: can't write %s", name);
    return ok;
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Removes a folder this unzip made, with everything in it; links are removed,
// never followed.
void remove_made(const std::string& path)
{
    nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// Moves one name from a folder to another, never over anything there.
int move_new(int from, const std::string& name, int to)
{
    if (renameat2(from, name.c_str(), to, name.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system that cannot refuse by itself: look first.
    struct stat st;
    if (fstatat(to, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return renameat(from, name.c_str(), to, name.c_str());
}

// Moves what was unpacked into the destination. When a name there is taken
// after all, what was moved goes back, so the destination is as it was.
bool move_into_place(t_kivzlib* x, const char* archive, const char* folder, int from, int to,
                     const std::vector<std::string>& tops)
{
    size_t moved = 0;
    while (moved < tops.size() && move_new(from, tops[moved], to) == 0)
        moved++;
    if (moved == tops.size())
        return true;
    if (errno == EEXIST)
        object_error(&x->z_ob, "unzip: %s: %s already exists in %s", archive, tops[moved].c_str(),
                     folder);
    else
        object_error(&x->z_ob, "unzip: can't move %s into %s: %s", tops[moved].c_str(), folder,
                     strerror(errno));
    while (moved-- > 0)
        move_new(to, tops[moved], from);
    return false;
}

// A member's name and kind as both unpackers refuse them: no name that
// would leave the destination, no link. The name goes to `name`.
bool member_acceptable(t_kivzlib* x, zip_t* za, zip_int64_t i, const char* archive,
                       const char* verb, t_member* m, const char** name)
{
    *name = zip_get_name(za, (zip_uint64_t)i, 0);
    if (!member_parts(*name, &m->parts, &m->isfolder)) {
        object_error(&x->z_ob, "%s: %s: refused member name %s", verb, archive,
                     *name ? *name : "(none)");
        return false;
    }
    if (member_islink(za, (zip_uint64_t)i)) {
        object_error(&x->z_ob, "%s: %s: refused link %s", verb, archive, *name);
        return false;
    }
    return true;
}

// Every member is checked before anything is written, so a hostile archive
// leaves the destination as it was: names, links, the number of members and
// their stated sizes against the bounds, and the names already in the
// destination.
bool check_members(t_kivzlib* x, zip_t* za, const char* archive, zip_int64_t count,
                   std::vector<t_member>* members, std::vector<std::string>* tops)
{
    if (count < 0 || count > k_unzip_max_members) {
        object_error(&x->z_ob, "unzip: %s: refused, it holds more than %lld members", archive,
                     k_unzip_max_members);
        return false;
    }
    members->resize((size_t)count);
    zip_uint64_t left = (zip_uint64_t)k_unzip_max_bytes;
    std::set<std::string> seen;
    for (zip_int64_t i = 0; i < count; i++) {
        t_member& m = (*members)[(size_t)i];
        const char* name = nullptr;
        if (!member_acceptable(x, za, i, archive, "unzip", &m, &name))
            return false;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, (zip_uint64_t)i, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            m.size = st.size;
        if (m.size > left) {
            object_error(&x->z_ob, "unzip: %s: refused, it unpacks to more than %lld bytes",
                         archive, k_unzip_max_bytes);
            return false;
        }
        left -= m.size;
        if (seen.insert(m.parts[0]).second)
            tops->push_back(m.parts[0]);
    }
    return true;
}

void* kivzlib_unzip(t_kivzlib* x, const char* archive, const char* folder)
{
    if (!archive || !folder || !*archive || !*folder)
        return k_failed;
    int err = 0;
    zip_t* za = zip_open(archive, ZIP_RDONLY, &err);
    if (!za) {
        object_error(&x->z_ob, "unzip: can't open %s", archive);
        return k_failed;
    }
    std::vector<t_member> members;
    std::vector<std::string> tops;
    zip_int64_t count = zip_get_num_entries(za, 0);
    if (!check_members(x, za, archive, count, &members, &tops)) {
        zip_discard(za);
        return k_failed;
    }
    int dest = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dest < 0) {
        object_error(&x->z_ob, "unzip: can't open folder %s", folder);
        zip_discard(za);
        return k_failed;
    }
    bool ok = true;
    for (const std::string& top : tops) {
        struct stat st;
        if (fstatat(dest, top.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            object_error(&x->z_ob, "unzip: %s: %s already exists in %s", archive, top.c_str(),
                         folder);
            ok = false;
            break;
        }
    }
    // Unpacked into a new folder of its own inside the destination and moved
    // into place whole, an archive refused part way leaves nothing that a
    // later load would take for a good bundle.
    std::string work = std::string(folder) + "/.kivzlib.XXXXXX";
    if (ok && !mkdtemp(work.data())) {
        object_error(&x->z_ob, "unzip: can't make a folder in %s: %s", folder, strerror(errno));
        ok = false;
    }
    if (ok) {
        int root = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ok = root >= 0;
        if (!ok)
            object_error(&x->z_ob, "unzip: can't open folder %s", work.c_str());
        for (zip_int64_t i = 0; ok && i < count; i++)
            ok = unpack_member(x, za, archive, (zip_uint64_t)i, root, members[(size_t)i]);
        if (ok)
            ok = move_into_place(x, archive, folder, root, dest, tops);
        if (root >= 0)
            close(root);
        remove_made(work);
    }
    close(dest);
    zip_discard(za);
    return ok ? nullptr : k_failed;
}

// ---- unpacking zipped projects ----

// Process-wide, so that a caller making its own object for one operation
// meets the bounds a test or a setting chose.
std::atomic<long long> s_unkivzip_max_members{k_unkivzip_max_members};
std::atomic<long long> s_unkivzip_max_bytes{k_unkivzip_max_bytes};

// "setunkivziplimits" (members, bytes): a bound of 0 or less restores its
// default.
void kivzlib_setunkivziplimits(t_kivzlib*, long members, long bytes)
{
    s_unkivzip_max_members = members > 0 ? members : k_unkivzip_max_members;
    s_unkivzip_max_bytes = bytes > 0 ? bytes : k_unkivzip_max_bytes;
}

bool ends_with_nocase(const std::string& s, const char* suffix)
{
    size_t n = strlen(suffix);
    return s.size() > n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// A zipped project is one top folder holding one project file at its top.
// Names and links are checked as "unzip" checks them; the bytes are counted
// while writing.
bool check_project_members(t_kivzlib* x, zip_t* za, const char* archive, zip_int64_t count,
                           std::vector<t_member>* members, std::string* top, std::string* project)
{
    long long most = s_unkivzip_max_members;
    if (count < 0 || count > most) {
        object_error(&x->z_ob, "unkivzip: %s: refused, it holds more than %lld members", archive,
                     most);
        return false;
    }
    members->resize((size_t)count);
    std::set<std::string> files;
    int projects = 0;
    for (zip_int64_t i = 0; i < count; i++) {
        t_member& m = (*members)[(size_t)i];
        const char* name = nullptr;
        if (!member_acceptable(x, za, i, archive, "unkivzip", &m, &name))
            return false;
        if ((top->size() && m.parts[0] != *top) || (m.parts.size() == 1 && !m.isfolder)) {
            object_error(&x->z_ob, "unkivzip: %s: refused, it does not hold one top folder",
                         archive);
            return false;
        }
        *top = m.parts[0];
        if (!m.isfolder && !files.insert(name).second) {
            object_error(&x->z_ob, "unkivzip: %s: refused member %s named twice", archive, name);
            return false;
        }
        if (!m.isfolder && m.parts.size() == 2 && ends_with_nocase(m.parts[1], ".kivproj")) {
            projects++;
            *project = m.parts[1];
        }
    }
    if (projects != 1) {
        object_error(&x->z_ob,
                     "unkivzip: %s: refused, its top folder holds %d project files, not one",
                     archive, projects);
        return false;
    }
    return true;
}

// Writes one member below the folder the project is unpacked in, taking what
// it writes from the bytes left.
bool unpack_project_member(t_kivzlib* x, zip_t* za, const char* archive, zip_uint64_t i, int root,
                           const t_member& m, long long* left)
{
    const char* name = zip_get_name(za, i, 0);
    int dir = dup(root);
    size_t folders = m.isfolder ? m.parts.size() : m.parts.size() - 1;
    for (size_t k = 0; dir >= 0 && k < folders; k++) {
        int next = enter_folder(dir, m.parts[k]);
        close(dir);
        dir = next;
    }
    if (dir < 0) {
        object_error(&x->z_ob, "unkivzip: can't make the folder of %s: %s", name,
                     strerror(errno));
        return false;
    }
    if (m.isfolder) {
        close(dir);
        return true;
    }
    int fd = openat(dir, m.parts.back().c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, member_mode(za, i));
    int openerr = errno;
    close(dir);
    if (fd < 0) {
        object_error(&x->z_ob, "unkivzip: can't write %s: %s", name, strerror(openerr));
        return false;
    }
    bool ok = false, over = false;
    if (zip_file_t* zf = zip_fopen_index(za, i, 0)) {
        char buf[65536];
        zip_int64_t n = 0;
        ok = true;
        while (ok && (n = zip_fread(zf, buf, sizeof buf)) > 0) {
            if (n > *left) {
                over = true;
                ok = false;
                break;
            }
            *left -= n;
            ok = write_all(fd, buf, n);
        }
        if (n < 0)
            ok = false;
        zip_fclose(zf);
    }
    if (close(fd))
        ok = false;
    if (over)
        object_error(&x->z_ob, "unkivzip: %s: refused, it unpacks to more than %lld bytes",
                     archive, (long long)s_unkivzip_max_bytes);
    else if (!ok)
        object_error(&x->z_ob, "unkivzip: can't write %s", name);
    return ok;
}

// Makes a folder and the folders above it that are missing, noting each one
// made so that a failure can take them away again.
bool make_folders(const std::string& path, std::vector<std::string>* made)
{
    for (size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/')
            continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) == 0)
            made->push_back(part);
        else if (errno != EEXIST)
            return false;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Claims a new name in the projects folder for the unpacked folder: the top
// folder's own name, else "-1", "-2" ... after it. An empty folder made first
// holds the name, so nothing that was there is ever replaced.
bool claim_name(int dest, const std::string& top, std::string* name)
{
    for (long n = 0; n < 100000; n++) {
        *name = n ? top + "-" + std::to_string(n) : top;
        if (mkdirat(dest, name->c_str(), 0755) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// "unkivzip" (archive, projects folder, project file name out, its folder out):
// the archive's top folder lands as a new folder of the projects folder (made
// when missing); a failure takes away everything it made.
void* kivzlib_unkivzip(t_kivzlib* x, const char* archive, const char* projects, char* nameout,
                       short* pathout)
{
    if (nameout)
        *nameout = 0;
    if (pathout)
        *pathout = 0;
    if (!archive || !projects || !*archive || projects[0] != '/')
        return k_failed;
    std::string folder(projects);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    int err = 0;
    zip_t* za = zip_open(archive, ZIP_RDONLY, &err);
    if (!za) {
        object_error(&x->z_ob, "unkivzip: can't open %s", archive);
        return k_failed;
    }
    std::vector<t_member> members;
    std::string top, project;
    zip_int64_t count = zip_get_num_entries(za, 0);
    if (!check_project_members(x, za, archive, count, &members, &top, &project)) {
        zip_discard(za);
        return k_failed;
    }
    std::vector<std::string> made;
    int dest = -1;
    if (make_folders(folder, &made))
        dest = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dest < 0) {
        object_error(&x->z_ob, "unkivzip: can't open folder %s: %s", folder.c_str(),
                     strerror(errno));
        zip_discard(za);
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            rmdir(it->c_str());
        return k_failed;
    }
    // Unpacked beside its final place first, so the folder appears whole or
    // not at all.
    std::string work = folder + "/.kivzip.XXXXXX";
    bool ok = mkdtemp(work.data()) != nullptr;
    if (!ok)
        object_error(&x->z_ob, "unkivzip: can't make a folder in %s: %s", folder.c_str(),
                     strerror(errno));
    std::string name;
    if (ok) {
        int root = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ok = root >= 0;
        long long left = s_unkivzip_max_bytes;
        for (zip_int64_t i = 0; ok && i < count; i++)
            ok = unpack_project_member(x, za, archive, (zip_uint64_t)i, root,
                                       members[(size_t)i], &left);
        if (ok && !claim_name(dest, top, &name)) {
            object_error(&x->z_ob, "unkivzip: can't make a folder in %s: %s", folder.c_str(),
                         strerror(errno));
            ok = false;
        }
        // Over the empty folder just made to hold the name, and only that.
        if (ok && renameat(root, top.c_str(), dest, name.c_str())) {
            object_error(&x->z_ob, "unkivzip: can't move %s into %s: %s", top.c_str(),
                         folder.c_str(), strerror(errno));
            unlinkat(dest, name.c_str(), AT_REMOVEDIR);
            ok = false;
        }
        if (root >= 0)
            close(root);
        remove_made(work);
    }
    close(dest);
    zip_discard(za);
    if (ok) {
        std::string file = folder + "/" + name + "/" + project;
        char leaf[PATH_NAME_SIZE] = "";
        short path = 0;
        if (path_frompathname(file.c_str(), &path, leaf) || !path) {
            object_error(&x->z_ob, "unkivzip: can't find the folder of %s", file.c_str());
            remove_made(folder + "/" + name);
            ok = false;
        } else {
            if (nameout)
                snprintf(nameout, PATH_NAME_SIZE, "%s", leaf);
            if (pathout)
                *pathout = path;
        }
    }
    if (!ok)
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            rmdir(it->c_str());
    return ok ? nullptr : k_failed;
}

}  // namespace

// Registers the class once: loaded again after a fresh search, the one class
// stays. The bundle's main calls it, and so does a program that builds this
// file in.
int kivzlib_classinit(void)
{
    if (s_kivzlib_class)
        return 0;
    t_class* c = class_new("kivzlib", (method)kivzlib_new, nullptr, (long)sizeof(t_kivzlib), nullptr, 0, 0);
    if (!c)
        return -1;
    class_addmethod(c, (method)kivzlib_zip, "zip", A_CANT, 0);
    class_addmethod(c, (method)kivzlib_zip, "kivzip", A_CANT, 0);
    class_addmethod(c, (method)kivzlib_unzip, "unzip", A_CANT, 0);
    class_addmethod(c, (method)kivzlib_unkivzip, "unkivzip", A_CANT, 0);
    class_addmethod(c, (method)kivzlib_setunkivziplimits, "setunkivziplimits", A_CANT, 0);
    if (class_register(gensym("nobox"), c))
        return -1;
    s_kivzlib_class = c;
    return 0;
}

#ifndef KIVZLIB_BUILT_IN
KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    return kivzlib_classinit();
}
#endif
