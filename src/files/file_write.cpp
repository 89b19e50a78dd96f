// file_write.cpp: the one writer of a user's file. The path is walked once,
// by descriptors, and the temporary, the checks and the rename all happen
// inside the last folder's descriptor, so another user who swaps a name for
// a link (or a folder on the way for a link to someone else's folder) while
// a save runs changes nothing but their own files.

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "files/file_platform.h"
#include "files/fileref_internal.h"
#include "kiv/post.h"
#include "platform/printable.h"

int g_kiv_testing_replacefail = 0;
t_file_writeshim g_kiv_testing_writeshim = {nullptr, nullptr};

namespace {

short errcode() { return file_platform_errcode(errno); }

// A descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void reset(int f = -1)
    {
        if (fd >= 0)
            close(fd);
        fd = f;
    }
    int release()
    {
        int f = fd;
        fd = -1;
        return f;
    }
};

// The item of that name in the folder, held without being opened or followed.
int hold(int folder, const char* name) { return openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC); }

int hold_root() { return open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); }

bool same_item(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

// The held item by a name the kernel resolves to it alone, for calls that
// take no descriptor of this kind.
std::string held_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

void file_writeplace::clear()
{
    if (folder >= 0)
        close(folder);
    if (item >= 0)
        close(item);
    folder = item = -1;
    folder_path.clear();
    name.clear();
}

std::string file_writeplace::path() const { return name.empty() ? folder_path : file_joinpath(folder_path, name); }

short file_walkforwrite(const std::string& given, file_writeplace* out, long flags, bool* refused)
{
    if (refused)
        *refused = false;
    out->clear();
    if (given.empty())
        return FILE_ERR_NOTFOUND;
    std::string start = given;
    if (start[0] != '/') {
        std::vector<char> cwd(PATH_MAX);
        if (!getcwd(cwd.data(), cwd.size()))
            return errcode();
        start = file_joinpath(cwd.data(), start);
    }
    // The components still to walk, the next one last, each with whether a
    // link's text gave it.
    std::vector<std::pair<std::string, bool>> rest;
    auto push = [&rest](const std::string& text, bool linked) {
        for (size_t end = text.size(); end > 0;) {
            size_t slash = text.rfind('/', end - 1);
            size_t from = slash == std::string::npos ? 0 : slash + 1;
            if (end > from)
                rest.emplace_back(text.substr(from, end - from), linked);
            if (slash == std::string::npos)
                break;
            end = slash;
        }
    };
    push(start, false);
    Fd folder(hold_root());
    struct stat folder_st;
    if (folder.fd < 0 || fstat(folder.fd, &folder_st) != 0)
        return errcode();
    std::string built = "/";
    int links = 0;
    auto place = [&](std::string name, int item, const struct stat* st) {
        out->folder = folder.release();
        out->folder_st = folder_st;
        out->folder_path = built;
        out->name = std::move(name);
        out->item = item;
        if (st)
            out->st = *st;
        return (short)0;
    };
    while (!rest.empty()) {
        std::string comp = rest.back().first;
        const bool linked = rest.back().second;
        rest.pop_back();
        const bool last = rest.empty();
        if (comp == ".")
            continue;
        // What is built holds no link, so its parent is its text's.
        if (comp == "..") {
            Fd up(openat(folder.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (up.fd < 0 || fstat(up.fd, &folder_st) != 0)
                return errcode();
            folder.reset(up.release());
            built = file_folderof(built);
            continue;
        }
        if (built.size() + comp.size() + 1 >= PATH_MAX)
            return file_platform_errcode(ENAMETOOLONG);
        Fd item(hold(folder.fd, comp.c_str()));
        if (item.fd < 0 && errno == ENOENT && !last) {
            // A folder on the way is found ignoring case, an exact match first.
            char found[NAME_MAX + 1];
            if (file_platform_findname(built.c_str(), comp.c_str(), found, sizeof found) == 0) {
                comp = found;
                item.reset(hold(folder.fd, found));
            } else {
                errno = ENOENT;
            }
        }
        if (item.fd < 0) {
            // A new file, but never one a link's text names.
            if (errno == ENOENT && last && !linked)
                return place(comp, -1, nullptr);
            return errcode();
        }
        struct stat st;
        if (fstat(item.fd, &st) != 0)
            return errcode();
        if (S_ISLNK(st.st_mode)) {
            if (last && !linked && (flags & FILE_WALK_KEEPLASTLINK))
                return place(comp, item.release(), &st);
            if (++links > 40)
                return file_platform_errcode(ELOOP);
            const bool shared = (folder_st.st_mode & S_ISVTX) && (folder_st.st_mode & S_IWOTH);
            if (shared && st.st_uid != geteuid() && st.st_uid != folder_st.st_uid) {
                if (!(flags & FILE_WALK_QUIET))
                    error("%s is another user's link in a folder anyone may write: not followed, nothing "
                          "written",
                          printable_text(file_joinpath(built, comp).c_str()).c_str());
                if (refused)
                    *refused = true;
                return file_platform_errcode(EACCES);
            }
            // Read through the link's own descriptor: the text is that of the
            // link whose owner was just checked.
            std::vector<char> text(PATH_MAX + 1);
            ssize_t n = readlinkat(item.fd, "", text.data(), PATH_MAX);
            if (n < 0)
                return errcode();
            if (n == 0)
                return file_platform_errcode(ENOENT);
            if (text[0] == '/') {
                folder.reset(hold_root());
                if (folder.fd < 0 || fstat(folder.fd, &folder_st) != 0)
                    return errcode();
                built = "/";
            }
            push(std::string(text.data(), (size_t)n), true);
            continue;
        }
        if (last)
            return place(comp, item.release(), &st);
        if (!S_ISDIR(st.st_mode))
            return file_platform_errcode(ENOTDIR);
        folder.reset(item.release());
        folder_st = st;
        built = file_joinpath(built, comp);
    }
    // The path names a folder itself: "/", or one that ends in "..".
    return place("", -1, nullptr);
}

namespace {

// The umask as it stands, read without setting it: setting it to read it
// would open a window in which other threads' new files get none.
mode_t current_umask()
{
    mode_t mask = 022;
    FILE* f = fopen("/proc/self/status", "re");
    if (!f)
        return mask;
    char line[256];
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "Umask:", 6) == 0) {
            mask = (mode_t)strtol(line + 6, nullptr, 8);
            break;
        }
    fclose(f);
    return mask & 0777;
}

ssize_t write_at(int fd, const void* data, size_t size, off_t offset)
{
    if (g_kiv_testing_writeshim.pwrite)
        return g_kiv_testing_writeshim.pwrite(fd, data, size, offset);
    return pwrite(fd, data, size, offset);
}

// The bytes at the offset, every write checked; `written`, where given,
// counts what reached the file. `content` marks the new content, which the
// tests' failing step stands in for.
short write_all_at(int fd, const char* data, size_t size, off_t offset, bool content = true,
                   size_t* written = nullptr)
{
    const bool fail = content && g_kiv_testing_replacefail == 1;
    size_t done = 0;
    short err = 0;
    while (!err && done < size) {
        ssize_t n = fail ? (errno = EIO, -1) : write_at(fd, data + done, size - done, offset + (off_t)done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            err = n < 0 ? errcode() : (short)FILE_ERR_IO;
        else
            done += (size_t)n;
    }
    if (written)
        *written = done;
    return !err && fail ? (short)file_platform_errcode(EIO) : err;
}

// A device takes the bytes in order, as a stream.
short write_stream(int fd, const char* data, size_t size)
{
    for (size_t done = 0; done < size;) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errcode() : (short)FILE_ERR_IO;
        done += (size_t)n;
    }
    return 0;
}

int take_room(int fd, off_t size)
{
    if (g_kiv_testing_writeshim.fallocate)
        return g_kiv_testing_writeshim.fallocate(fd, 0, 0, size);
    return fallocate(fd, 0, 0, size);
}

// Opens the held item for writing by its name in the held folder, without
// following a link or waiting on a pipe, and only while it is still the
// item the walk saw.
int open_held(const file_writeplace& at, int how, short* err)
{
    int fd = openat(at.folder, at.name.c_str(), how | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *err = errno == ELOOP || errno == ENXIO ? (short)FILE_ERR_NOTAFILE : errcode();
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !same_item(st, at.st)) {
        *err = FILE_ERR_NOTAFILE;
        close(fd);
        return -1;
    }
    // Waiting is what a device may need; the open was kept from it only.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *err = 0;
    return fd;
}

short write_device(const file_writeplace& at, const char* data, size_t size)
{
    short err = 0;
    int fd = open_held(at, O_WRONLY, &err);
    if (fd < 0)
        return err;
    err = write_stream(fd, data, size);
    if (close(fd) != 0 && !err)
        err = errcode();
    return err;
}

// The old file's extended attributes onto the new one. A file system
// without them has none to keep; one that cannot be carried over (one the
// writer may not read or set, or the list cannot be had) clears `kept`,
// and the file is then written in place, which keeps them all.
short copy_xattrs(int from, int to, bool* kept)
{
    const std::string source = held_name(from);
    std::vector<char> names;
    for (;;) {
        ssize_t n = listxattr(source.c_str(), nullptr, 0);
        if (n < 0 && errno == ENOTSUP)
            return 0;
        if (n < 0) {
            *kept = false;
            return 0;
        }
        names.resize((size_t)n);
        n = n ? listxattr(source.c_str(), names.data(), names.size()) : 0;
        if (n >= 0) {
            names.resize((size_t)n);
            break;
        }
        if (errno != ERANGE) {
            *kept = false;
            return 0;
        }
    }
    std::vector<char> value;
    for (size_t at = 0; at < names.size(); at += strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        // The kernel drops a file's capabilities when it is written; so
        // does a save.
        if (strcmp(name, "security.capability") == 0)
            continue;
        ssize_t n;
        do {
            n = getxattr(source.c_str(), name, nullptr, 0);
            if (n <= 0)
                break;
            value.resize((size_t)n);
            n = getxattr(source.c_str(), name, value.data(), value.size());
        } while (n < 0 && errno == ERANGE);
        if (n < 0 && errno == ENODATA)
            continue;   // gone meanwhile
        if (n < 0 || fsetxattr(to, name, value.data(), (size_t)n, 0) != 0) {
            *kept = false;
            return 0;
        }
    }
    return 0;
}

// The old file's owner, group, mode and extended attributes onto the new
// one. Where the writer may not give it the owner or the group, `kept` is
// cleared and nothing else is done.
short keep_identity(int fd, const file_writeplace& at, bool* kept)
{
    const struct stat& st = at.st;
    struct stat made;
    if (fstat(fd, &made) != 0)
        return errcode();
    if ((made.st_uid != st.st_uid || made.st_gid != st.st_gid) && fchown(fd, st.st_uid, st.st_gid) != 0) {
        if (errno != EPERM)
            return errcode();
        *kept = false;
        return 0;
    }
    // After the owner, which clears the set-ID bits; before the attributes,
    // since an access list set after would be changed by it.
    if (fchmod(fd, st.st_mode & 07777) != 0)
        return errcode();
    return copy_xattrs(at.item, fd, kept);
}

// The whole file into memory, or false where it cannot be read.
bool read_whole(int fd, std::string* out)
{
    out->clear();
    std::vector<char> buf(1 << 16);
    for (off_t offset = 0;;) {
        ssize_t n = pread(fd, buf.data(), buf.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out->append(buf.data(), (size_t)n);
        offset += n;
    }
}

// Changes the file where it is: for a file the writer may write in a folder
// it may not, and for one whose owner or other names a new file would not
// keep. The new content is whole in memory already, and so is the old: room
// for the new is taken first, so a full disk fails before the file is
// touched, and a write that fails later puts the old content back.
short write_in_place(const file_writeplace& at, const char* data, size_t size)
{
    short err = 0;
    int fd = open_held(at, O_RDWR, &err);
    // A file the writer may write but not read: its old content cannot be
    // kept, and a failure says so.
    const bool readable = fd >= 0;
    if (fd < 0 && err == FILE_ERR_READONLY)
        fd = open_held(at, O_WRONLY, &err);
    if (fd < 0)
        return err;
    struct stat st;
    std::string old;
    if (fstat(fd, &st) != 0)
        err = errcode();
    else if (!S_ISREG(st.st_mode))
        err = FILE_ERR_NOTAFILE;
    else if (readable && !read_whole(fd, &old))
        err = errcode();
    const off_t old_size = readable ? (off_t)old.size() : st.st_size;
    // Whether the file differs from its old self: room taken lengthens it.
    bool touched = false;
    if (!err && (off_t)size > old_size) {
        if (take_room(fd, (off_t)size) == 0)
            touched = true;
        else if (errno != EOPNOTSUPP && errno != ENOSYS)
            err = errcode();
    }
    size_t written = 0;
    if (!err) {
        err = write_all_at(fd, data, size, 0, true, &written);
        touched = touched || written > 0;
        if (!err) {
            // The new content is in; what fails now may leave it cut or unsynced.
            touched = true;
            if (ftruncate(fd, (off_t)size) != 0 || fsync(fd) != 0)
                err = errcode();
        }
    }
    if (err && touched) {
        // Room taken alone is given back even where the old content could not be read.
        const bool back = (readable ? write_all_at(fd, old.data(), old.size(), 0, false) == 0 : written == 0) &&
                          ftruncate(fd, old_size) == 0 && fsync(fd) == 0;
        if (!back)
            error("%s: the save failed partway and the old content could not be written back: the file may "
                  "hold part of each",
                  printable_text(at.path().c_str()).c_str());
    }
    if (close(fd) != 0 && !err)
        err = errcode();
    return err;
}

// A new file in the held folder under a hidden name nobody can guess, made
// exclusively, so that neither a file left by an earlier write nor a link
// planted there is written through.
int make_temporary(const file_writeplace& at, std::string* name)
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<unsigned long> counter{0};
    const std::string stem = "." + at.name.substr(0, 200) + ".";
    for (int attempt = 0; attempt < 100; attempt++) {
        uint64_t random = 0;
        if (getrandom(&random, sizeof random, GRND_NONBLOCK) != (ssize_t)sizeof random)
            random = ((uint64_t)getpid() << 32) ^ (uint64_t)clock() ^ counter++ * 0x9E3779B97F4A7C15ull;
        *name = stem;
        for (int i = 0; i < 10; i++, random /= sizeof digits - 1)
            name->push_back(digits[random % (sizeof digits - 1)]);
        int fd = openat(at.folder, name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

short replace_at(const file_writeplace& at, const char* bytes, size_t size, long newmode)
{
    if (at.name.empty())
        return FILE_ERR_NOTAFILE;
    const bool exists = at.item >= 0;
    if (exists) {
        const mode_t kind = at.st.st_mode & S_IFMT;
        if (kind == S_IFDIR)
            return FILE_ERR_NOTAFILE;
        // Nobody reads a pipe's content back, and opening one can wait for
        // good: it is no file to save into.
        if (kind == S_IFIFO || kind == S_IFSOCK) {
            error("%s is a pipe or a socket, not a file: nothing written", printable_text(at.path().c_str()).c_str());
            return FILE_ERR_NOTAFILE;
        }
        // A device is no file to keep: it is written as it is, never
        // replaced by a plain file.
        if (kind != S_IFREG)
            return write_device(at, bytes, size);
        // A rename would replace a file its owner made read-only.
        if (faccessat(at.folder, at.name.c_str(), W_OK, AT_EACCESS) != 0)
            return errcode();
        // Its other names must see the new content.
        if (at.st.st_nlink > 1)
            return write_in_place(at, bytes, size);
    }
    std::string temp;
    int fd = make_temporary(at, &temp);
    if (fd < 0) {
        // The writer may write the file but not its folder.
        if (exists && (errno == EACCES || errno == EPERM))
            return write_in_place(at, bytes, size);
        return errcode();
    }
    bool kept = true;
    short err = 0;
    if (exists)
        err = keep_identity(fd, at, &kept);
    else if (fchmod(fd, (mode_t)newmode & 0777 & ~current_umask()) != 0)
        err = errcode();
    if (!err && !kept) {
        close(fd);
        unlinkat(at.folder, temp.c_str(), 0);
        return write_in_place(at, bytes, size);
    }
    if (!err)
        err = write_all_at(fd, bytes, size, 0);
    if (!err && fsync(fd) != 0)
        err = errcode();
    if (close(fd) != 0 && !err)
        err = errcode();
    // Within the one folder: whatever now holds the name is replaced, never
    // followed.
    if (!err && (g_kiv_testing_replacefail == 2 ? (errno = EACCES, -1)
                                                : renameat(at.folder, temp.c_str(), at.folder, at.name.c_str())) != 0)
        err = errcode();
    if (err) {
        unlinkat(at.folder, temp.c_str(), 0);
        return err;
    }
    // The rename itself reaches the disk with the folder.
    Fd dir(openat(at.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0)
        fsync(dir.fd);
    return 0;
}

}  // namespace

extern "C" short file_replacecontent(const char* fullpath, const void* data, size_t size, long newmode)
{
    if (!fullpath || !*fullpath || (size && !data))
        return -1;
    // A link stays a link: the file it names gets the new content, in its
    // own folder.
    file_writeplace at;
    if (short err = file_walkforwrite(fullpath, &at, 0, nullptr))
        return err;
    return replace_at(at, (const char*)data, size, newmode);
}
