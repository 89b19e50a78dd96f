// folder_names.cpp: the names a folder holds, read once and kept until the
// folder changes. Every box of an unknown class and every abstraction looks
// its name up under several suffixes, and each lookup that missed read the
// whole folder: 500 unknown boxes beside 8,000 files took 26 s.
//
// A kept folder is watched through an inotify descriptor of this module's
// own, read at every lookup before anything is answered. The kernel queues
// an event in the very call that creates, removes or renames a name, so a
// change that has returned, in this process or any other, is known before
// the lookup that follows it; modification times, which two changes within
// one tick of the clock share, decide nothing alone. The folder's identity
// and times are compared as well, which catches a folder replaced at its
// path and a file system that sends no events. Without a descriptor or a
// watch (the system's limits), folders are read at every lookup, as before.

#include "files/folder_names.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>

#include "files/file_platform.h"

namespace {

// Folders kept at once; the one used longest ago goes first.
constexpr size_t kMostFolders = 256;
constexpr uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

struct Kept {
    std::string path;
    int wd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime = {0, 0};
    struct timespec ctime = {0, 0};
    bool current = false;  // the names below are the folder's
    std::unordered_map<std::string, std::vector<std::string>> bykey;
};

struct Cache {
    std::mutex lock;
    int fd = -1;
    bool tried = false;
    std::list<Kept> folders;  // most recently used first
    std::unordered_map<std::string, std::list<Kept>::iterator> bypath;
    std::unordered_map<int, std::list<Kept>::iterator> bywd;
};

// Never destroyed: lookups may run from static destructors.
Cache& cache()
{
    static Cache* c = new Cache;
    return *c;
}

bool same_time(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void forget_one(Cache& c, std::list<Kept>::iterator it)
{
    if (it->wd >= 0) {
        c.bywd.erase(it->wd);
        inotify_rm_watch(c.fd, it->wd);
    }
    c.bypath.erase(it->path);
    c.folders.erase(it);
}

// Takes in the events queued so far: each folder that changed reads its
// names again at its next lookup.
void drain(Cache& c)
{
    if (c.fd < 0)
        return;
    alignas(struct inotify_event) char buf[8192];
    for (;;) {
        ssize_t n = read(c.fd, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const struct inotify_event*>(p);
            p += sizeof(struct inotify_event) + e->len;
            if (e->mask & IN_Q_OVERFLOW) {
                // Events were lost: any folder may have changed.
                for (Kept& k : c.folders)
                    k.current = false;
                continue;
            }
            auto it = c.bywd.find(e->wd);
            if (it == c.bywd.end())
                continue;
            it->second->current = false;
            if (e->mask & IN_IGNORED) {
                // The kernel dropped the watch; its number may come back for
                // another folder.
                it->second->wd = -1;
                c.bywd.erase(it);
            }
        }
    }
}

// Every name the folder holds, by key; false with errno when it cannot be read.
bool read_names(const std::string& path, std::unordered_map<std::string, std::vector<std::string>>* out)
{
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return false;
    out->clear();
    while (struct dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        (*out)[file_platform_namekey(e->d_name)].emplace_back(e->d_name);
    }
    closedir(dir);
    return true;
}

void give(const std::unordered_map<std::string, std::vector<std::string>>& bykey, const std::string& key,
          std::vector<std::string>* out)
{
    auto it = bykey.find(key);
    if (it != bykey.end())
        *out = it->second;
}

}  // namespace

short folder_names_matching(const char* folder, const std::string& key, std::vector<std::string>* out)
{
    out->clear();
    const std::string path = folder && *folder ? folder : "/";
    Cache& c = cache();
    std::lock_guard<std::mutex> hold(c.lock);
    if (!c.tried) {
        c.tried = true;
        c.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    drain(c);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        int err = errno;
        auto gone = c.bypath.find(path);
        if (gone != c.bypath.end())
            forget_one(c, gone->second);
        return file_platform_errcode(err);
    }
    auto found = c.bypath.find(path);
    if (found != c.bypath.end()) {
        Kept& k = *found->second;
        if (k.current && k.wd >= 0 && k.dev == st.st_dev && k.ino == st.st_ino &&
            same_time(k.mtime, st.st_mtim) && same_time(k.ctime, st.st_ctim)) {
            c.folders.splice(c.folders.begin(), c.folders, found->second);
            give(k.bykey, key, out);
            return 0;
        }
    }
    // The watch comes before the read: a change during the read is then an
    // event, and the next lookup reads the folder again.
    int wd = c.fd >= 0 ? inotify_add_watch(c.fd, path.c_str(), kWatchMask) : -1;
    std::unordered_map<std::string, std::vector<std::string>> names;
    if (!read_names(path, &names)) {
        int err = errno;
        if (found != c.bypath.end())
            forget_one(c, found->second);
        return file_platform_errcode(err);
    }
    give(names, key, out);
    if (wd < 0) {
        if (found != c.bypath.end())
            forget_one(c, found->second);
        return 0;
    }
    if (found == c.bypath.end()) {
        if (c.folders.size() >= kMostFolders)
            forget_one(c, std::prev(c.folders.end()));
        c.folders.emplace_front();
        c.folders.front().path = path;
        found = c.bypath.emplace(path, c.folders.begin()).first;
    } else {
        c.folders.splice(c.folders.begin(), c.folders, found->second);
    }
    Kept& k = *found->second;
    // The path may name another folder than the one watched before.
    if (k.wd >= 0 && k.wd != wd) {
        c.bywd.erase(k.wd);
        inotify_rm_watch(c.fd, k.wd);
    }
    auto other = c.bywd.find(wd);
    if (other != c.bywd.end() && other->second != found->second) {
        // Two paths of one folder (a link): the watch is this one's now.
        other->second->wd = -1;
        other->second->current = false;
    }
    c.bywd[wd] = found->second;
    k.wd = wd;
    k.dev = st.st_dev;
    k.ino = st.st_ino;
    k.mtime = st.st_mtim;
    k.ctime = st.st_ctim;
    k.bykey = std::move(names);
    k.current = true;
    return 0;
}

void folder_names_forget(void)
{
    Cache& c = cache();
    std::lock_guard<std::mutex> hold(c.lock);
    while (!c.folders.empty())
        forget_one(c, c.folders.begin());
}
