// replaced_file.h: what a test of a writer of users' files looks at. A
// reader holds the old file open while the writer replaces it: a file put in
// place whole leaves the reader its old bytes, one written in place shows it
// the new ones, or a part of them. Beside it, the file's permissions and the
// names its folder holds, so a temporary left behind shows.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

class HeldFile {
public:
    explicit HeldFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~HeldFile()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return fd_ >= 0; }
    // What the reader sees now, from the start.
    std::string bytes() const
    {
        std::string out;
        char buf[4096];
        for (off_t at = 0;;) {
            ssize_t n = pread(fd_, buf, sizeof buf, at);
            if (n <= 0)
                return out;
            out.append(buf, (size_t)n);
            at += n;
        }
    }

private:
    int fd_;
};

// The bytes of the file (a link's target), or "<missing>" when there is none.
inline std::string file_content(const std::string& path)
{
    std::string out;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, (size_t)n);
    close(fd);
    return out;
}

// The permission bits of a file (a link's target), or 0 when it is not there.
inline mode_t permissions_of(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The names a folder holds, sorted.
inline std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}
