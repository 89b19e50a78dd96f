// processes.cpp: launching application bundles, finding and watching
// processes. A bundle's executable (Contents/Linux/ and the name its
// property list gives) is started by absolute path, with no shell and no
// search of PATH. Processes are told apart by ID and start time, read from
// /proc, so an ID the system hands out again is not taken for the process
// that had it; our own children are reaped, so a dead one never looks alive.

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/sysprocess.h"
#include "kernel/processes_internal.h"
#include "platform/fsref.h"
#include "platform/plist.h"

extern char** environ;

namespace {

constexpr size_t kExecutableMax = 2048;
constexpr size_t kAppPathMax = 512;
constexpr int kMaxWords = 8;

// Process ID -> its start time, for the processes launched here. Guarded
// by its own lock: watchers read it from their threads.
std::mutex s_launch_lock;
std::unordered_map<long, unsigned long long>* s_sysprocess_pid2psn = nullptr;

struct ProcStat {
    char state = 0;
    unsigned long long starttime = 0;
};

// The state and start time of a process, from /proc/PID/stat.
bool proc_stat(long pid, ProcStat* out)
{
    char name[64];
    snprintf(name, sizeof name, "/proc/%ld/stat", pid);
    FILE* f = fopen(name, "re");
    if (!f)
        return false;
    char buf[1024];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    // The command name may hold blanks and parentheses: the fields start
    // after its last closing parenthesis.
    char* p = strrchr(buf, ')');
    if (!p)
        return false;
    p++;
    int field = 2;
    char* save = nullptr;
    for (char* tok = strtok_r(p, " ", &save); tok; tok = strtok_r(nullptr, " ", &save)) {
        field++;
        if (field == 3)
            out->state = tok[0];
        if (field == 22) {
            out->starttime = strtoull(tok, nullptr, 10);
            return true;
        }
    }
    return false;
}

bool exe_path(long pid, std::string* out)
{
    char name[64], target[PATH_MAX];
    snprintf(name, sizeof name, "/proc/%ld/exe", pid);
    ssize_t n = readlink(name, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = 0;
    *out = target;
    return true;
}

// The application bundle of an executable's path: the path cut at its
// first "/Contents".
std::string app_of(std::string path)
{
    size_t cut = path.find("/Contents");
    if (cut != std::string::npos)
        path.erase(cut);
    if (path.size() > kAppPathMax)
        path.erase(kAppPathMax);
    return path;
}

// The executable of a bundle folder: Contents/Linux/ and the name its
// property list gives, else the folder's base name. Empty when there is
// no such executable file.
std::string bundle_executable(const char* bundlepath)
{
    char real[PATH_MAX];
    struct stat st;
    if (!bundlepath || !realpath(bundlepath, real) || stat(real, &st) || !S_ISDIR(st.st_mode))
        return {};
    std::string folder = real;
    std::string name = plist_string(folder + "/Contents/Info.plist", "CFBundleExecutable");
    // A name with a path in it could point outside the bundle.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        size_t slash = folder.rfind('/');
        name = folder.substr(slash + 1);
        size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0)
            name.erase(dot);
    }
    std::string exe = folder + "/Contents/Linux/" + name;
    if (exe.size() >= kExecutableMax || stat(exe.c_str(), &st) || !S_ISREG(st.st_mode) ||
        access(exe.c_str(), X_OK))
        return {};
    return exe;
}

// Splits at blanks, runs of blanks skipped; the words past the eighth are
// left in rest.
std::vector<std::string> split_words(const char* text, std::string* rest)
{
    std::vector<std::string> words;
    const char* p = text ? text : "";
    while (*p) {
        while (*p == ' ')
            p++;
        if (!*p)
            break;
        if ((int)words.size() == kMaxWords) {
            *rest = p;
            break;
        }
        const char* end = strchr(p, ' ');
        if (!end)
            end = p + strlen(p);
        words.emplace_back(p, (size_t)(end - p));
        p = end;
    }
    return words;
}

void table_store(long pid, unsigned long long starttime)
{
    std::lock_guard<std::mutex> g(s_launch_lock);
    if (!s_sysprocess_pid2psn)
        s_sysprocess_pid2psn = new std::unordered_map<long, unsigned long long>;
    (*s_sysprocess_pid2psn)[pid] = starttime;
}

bool table_lookup(long pid, unsigned long long* starttime)
{
    std::lock_guard<std::mutex> g(s_launch_lock);
    if (!s_sysprocess_pid2psn)
        return false;
    auto it = s_sysprocess_pid2psn->find(pid);
    if (it == s_sysprocess_pid2psn->end())
        return false;
    *starttime = it->second;
    return true;
}

void table_remove(long pid)
{
    std::lock_guard<std::mutex> g(s_launch_lock);
    if (s_sysprocess_pid2psn)
        s_sysprocess_pid2psn->erase(pid);
}

// ---- the watcher ----

struct t_sysprocesswatcher {
    t_object ob;
    long stop;  // read and written atomically
    long pid;
    method fn;
    void* data;
    t_systhread thread;
    long started;
};

t_class* s_watcher_class = nullptr;
std::once_flag s_watcher_once;

void* sysprocesswatcher_threadproc(void* arg)
{
    auto* x = (t_sysprocesswatcher*)arg;
    for (;;) {
        if (__atomic_load_n(&x->stop, __ATOMIC_ACQUIRE))
            return nullptr;
        if (!sysprocess_isrunning(x->pid)) {
            if (x->fn)
                ((void (*)(void*))x->fn)(x->data);
            return nullptr;
        }
        // 100 ms between looks, in slices, so freeing need not wait long.
        for (int i = 0; i < 10 && !__atomic_load_n(&x->stop, __ATOMIC_ACQUIRE); i++)
            systhread_sleep(10);
    }
}

}  // namespace

// ---- the watcher class ----

extern "C" void sysprocesswatcher_free(t_object* obj)
{
    auto* x = (t_sysprocesswatcher*)obj;
    __atomic_store_n(&x->stop, 1, __ATOMIC_RELEASE);
    if (x->started)
        systhread_join(x->thread, nullptr);
    x->started = 0;
}

extern "C" void sysprocesswatcher_initclass(void)
{
    t_class* c = class_new("sysprocesswatcher", nullptr, (method)sysprocesswatcher_free,
                           (long)sizeof(t_sysprocesswatcher), nullptr, 0);
    if (!c)
        return;
    if (t_object* attr = attr_offset_new("pid", gensym("long"), 0, nullptr, nullptr,
                                         (long)offsetof(t_sysprocesswatcher, pid)))
        class_addattr(c, attr);
    class_register(gensym("nobox"), c);
    s_watcher_class = c;
}

extern "C" KIV_API t_object* sysprocesswatcher_new(long pid, method fn, void* data)
{
    std::call_once(s_watcher_once, sysprocesswatcher_initclass);
    if (!s_watcher_class)
        return nullptr;
    auto* x = (t_sysprocesswatcher*)object_alloc(s_watcher_class);
    if (!x)
        return nullptr;
    x->pid = pid;
    x->fn = fn;
    x->data = data;
    x->stop = 0;
    if (systhread_create(sysprocesswatcher_threadproc, x, 0, 0, 0, &x->thread)) {
        object_free(x);
        return nullptr;
    }
    x->started = 1;
    return &x->ob;
}

// ---- processes ----

extern "C" KIV_API long sysprocess_launch(const char* bundlepath, const char* args)
{
    std::string exe = bundle_executable(bundlepath);
    if (exe.empty())
        return 0;
    std::string rest;
    std::vector<std::string> words = split_words(args, &rest);
    if (!rest.empty())
        error("sysprocess_launch: too many arguments, skipping %s\n", rest.c_str());
    std::vector<char*> argv;
    argv.push_back(&exe[0]);
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);

    // The child starts with the usual signal dispositions and no blocked
    // signals, whatever this process changed for itself.
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr))
        return 0;
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGQUIT})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int err = posix_spawn(&pid, exe.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (err || pid <= 0)
        return 0;
    ProcStat st;
    if (!proc_stat(pid, &st))
        return 0;
    table_store(pid, st.starttime);
    return pid;
}

extern "C" KIV_API long sysprocess_isrunning(long pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return 0;
    unsigned long long launched = 0;
    const bool ours = table_lookup(pid, &launched);
    if (ours) {
        int status = 0;
        pid_t r = waitpid((pid_t)pid, &status, WNOHANG);
        if (r == (pid_t)pid) {
            table_remove(pid);
            return 0;
        }
        if (r == 0)
            return 1;
        // Reaped elsewhere: the ID may belong to another process by now.
    }
    ProcStat st;
    if (!proc_stat(pid, &st) || st.state == 'Z' || st.state == 'X') {
        if (ours)
            table_remove(pid);
        return 0;
    }
    if (ours && st.starttime != launched) {
        table_remove(pid);
        return 0;
    }
    return 1;
}

extern "C" KIV_API long sysprocess_getid(const char* bundlepath)
{
    struct stat want;
    if (!bundlepath || stat(bundlepath, &want))
        return 0;
    DIR* d = opendir("/proc");
    if (!d)
        return 0;
    long found = 0;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long pid = strtol(e->d_name, &end, 10);
        if (pid <= 0 || !end || *end)
            continue;
        std::string exe;
        struct stat st;
        if (!exe_path(pid, &exe) || stat(app_of(exe).c_str(), &st))
            continue;
        if (st.st_dev == want.st_dev && st.st_ino == want.st_ino) {
            found = pid;
            break;
        }
    }
    closedir(d);
    return found;
}

extern "C" KIV_API t_kiv_err sysprocess_getpath(long pid, char** path)
{
    std::string exe;
    if (!path || pid <= 0 || !exe_path(pid, &exe))
        return -1;
    std::string app = app_of(exe);
    char* out = sysmem_newptr((unsigned long)app.size() + 1);
    if (!out)
        return -1;
    memcpy(out, app.c_str(), app.size() + 1);
    *path = out;
    return 0;
}

extern "C" KIV_API long sysprocess_getcurrentid(void) { return (long)getpid(); }

extern "C" KIV_API t_kiv_err sysprocess_activate(long pid)
{
    // Without a process manager there is no front process to change:
    // what is left is the answer whether the process is there.
    return sysprocess_isrunning(pid) ? 0 : -1;
}

extern "C" KIV_API long sysprocess_fitsarch(long pid)
{
    if (pid <= 0)
        return 0;
    char name[64];
    snprintf(name, sizeof name, "/proc/%ld/exe", pid);
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    unsigned char ident[EI_NIDENT];
    ssize_t n = read(fd, ident, sizeof ident);
    close(fd);
    if (n != (ssize_t)sizeof ident || memcmp(ident, ELFMAG, SELFMAG) != 0)
        return 0;
    return ident[EI_CLASS] == ELFCLASS64 ? 1 : 0;
}

extern "C" short getpsnfsref(long psn, t_fsref* ref)
{
    char* path = nullptr;
    if (!ref || sysprocess_getpath(psn, &path))
        return -1;
    fsref_frompath(path, ref, 1);
    sysmem_freeptr(path);
    return 0;
}
