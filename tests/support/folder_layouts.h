// folder_layouts.h: the ways a folder the program keeps its own files in
// can be found, laid out in a folder anyone may write (a shared config or
// data home), with the fault the program names for each (null: it is used).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

struct FolderLayout {
    const char* what;
    bool needs_root;  // gives files to another user
    // Lays the folder out at `folder`, beside a folder of the user's own
    // (`mine`); false where it could not.
    std::function<bool(const std::string& folder, const std::string& mine)> lay;
    const char* fault;
};

constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

// The layouts every such folder meets; a caller adds those of its own.
inline std::vector<FolderLayout> own_folder_layouts()
{
    return {
        {"missing, made the user's own", false, [](const std::string&, const std::string&) { return true; },
         nullptr},
        {"the user's own, open to read", false,
         [](const std::string& f, const std::string&) { return mkdir(f.c_str(), 0755) == 0; }, nullptr},
        {"the user's own, writable by its group", false,
         [](const std::string& f, const std::string&) {
             return mkdir(f.c_str(), 0700) == 0 && chmod(f.c_str(), 0770) == 0;
         },
         " has mode 0770, which lets other users write it"},
        {"the user's own, writable by all", false,
         [](const std::string& f, const std::string&) {
             return mkdir(f.c_str(), 0700) == 0 && chmod(f.c_str(), 0777) == 0;
         },
         " has mode 0777, which lets other users write it"},
        {"a link to a folder of the user's", false,
         [](const std::string& f, const std::string& mine) {
             const std::string real = mine + "/real";
             return mkdir(real.c_str(), 0700) == 0 && symlink(real.c_str(), f.c_str()) == 0;
         },
         " is a link"},
        {"another user's", true,
         [](const std::string& f, const std::string&) {
             return mkdir(f.c_str(), 0700) == 0 && chown(f.c_str(), kOtherUser, kOtherGroup) == 0;
         },
         " belongs to another user"},
    };
}
