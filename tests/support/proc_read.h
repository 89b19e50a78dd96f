// proc_read.h: reads what /proc says of other processes. A process may end
// at any moment between listing /proc and reading its files (a busy machine
// makes that likely), and a read of one that went fails with ESRCH, or
// throws from a stream buffer: here every such read answers "not there".
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The whole of a /proc file, or false when it cannot be read (whatever the
// reason: the process went, or never was).
inline bool proc_read(const std::string& path, std::string& text)
{
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, (size_t)n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        ::close(fd);
        if (n < 0)
            text.clear();
        return n == 0;
    }
}

inline std::string proc_path(long pid, const char* file)
{
    return "/proc/" + std::to_string(pid) + "/" + file;
}

// The state letter of /proc/PID/stat and its parent, or false when the
// process is not there. The name in parentheses may hold blanks and
// parentheses, so the fields are counted from its last closing one.
inline bool proc_stat(long pid, char& state, long& parent)
{
    std::string text;
    if (!proc_read(proc_path(pid, "stat"), text))
        return false;
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    return std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) == 2;
}

// The parent of a process, or 0 when it is not there.
inline long proc_parent(long pid)
{
    char state = 0;
    long parent = 0;
    return proc_stat(pid, state, parent) ? parent : 0;
}

// Whether the process is there and not yet a zombie.
inline bool proc_running(long pid)
{
    char state = 0;
    long parent = 0;
    return proc_stat(pid, state, parent) && state != 'Z' && state != 'X';
}

// The command name of /proc/PID/comm, empty when the process is not there.
inline std::string proc_name(long pid)
{
    std::string text;
    if (!proc_read(proc_path(pid, "comm"), text))
        return {};
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The processes below pid whose command name is name (every one when name
// is empty), as they were while /proc was listed.
inline std::vector<long> proc_descendants(long pid, const std::string& name = {})
{
    std::vector<long> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long p = std::strtol(e->d_name, &end, 10);
        if (p <= 0 || *end)
            continue;
        for (long up = proc_parent(p); up > 1; up = proc_parent(up))
            if (up == pid) {
                if (name.empty() || proc_name(p) == name)
                    found.push_back(p);
                break;
            }
    }
    closedir(proc);
    return found;
}
