// temp_tree.h: a folder of the test's own under the system's temporary
// folder, with helpers to lay out files, folders and links; removed after.
#pragma once

#include <climits>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kiv/paths.h"

class TempTree {
public:
    TempTree()
    {
        char pattern[] = "/tmp/kivpathXXXXXX";
        char* made = mkdtemp(pattern);
        char real[PATH_MAX];
        root_ = made && realpath(made, real) ? real : "";
    }
    ~TempTree()
    {
        if (!root_.empty())
            nftw(root_.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }
    std::string folder(const std::string& rel) const
    {
        mkdir(path(rel).c_str(), 0755);
        return path(rel);
    }
    std::string file(const std::string& rel, const std::string& text = "x") const
    {
        std::ofstream(path(rel)) << text;
        return path(rel);
    }
    std::string link(const std::string& rel, const std::string& target) const
    {
        symlink(target.c_str(), path(rel).c_str());
        return path(rel);
    }

private:
    static int remove_one(const char* p, const struct stat*, int, struct FTW*) { return remove(p); }
    std::string root_;
};

// The path ID of an existing folder given by its POSIX path; 0 when it is
// not a folder.
inline short posix_folder_id(const std::string& folder)
{
    short id = 0;
    char name[PATH_NAME_SIZE];
    if (path_frompathname(folder.c_str(), &id, name) || name[0])
        return 0;
    return id;
}
