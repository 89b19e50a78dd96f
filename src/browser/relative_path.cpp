// relative_path.cpp: the relative path from one path name to another. Both
// are compared in their rooted form; names of folders that exist end in "/",
// so that a folder and a file of the same name are told apart.

#include "browser/relative_path.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kiv/paths.h"

namespace {

constexpr long kSlashStyle = 3;
constexpr long kBootKind = 3;
constexpr long kAbsoluteKind = 1;

// The name in the boot volume's rooted form, else its absolute form.
std::string converted(const char* name)
{
    char out[PATH_NAME_SIZE] = "";
    if (path_nameconform(name, out, kSlashStyle, kBootKind) == 0 && out[0])
        return out;
    out[0] = 0;
    if (path_nameconform(name, out, kSlashStyle, kAbsoluteKind) == 0 && out[0])
        return out;
    return {};
}

// The volume an absolute path name begins with ("root" for the boot
// volume), "" when it cannot be converted.
std::string volume(const char* name)
{
    char out[PATH_NAME_SIZE] = "";
    if (path_nameconform(name, out, kSlashStyle, kAbsoluteKind) || !out[0])
        return {};
    const char* colon = std::strchr(out, ':');
    return colon ? std::string(out, (size_t)(colon - out)) : std::string();
}

bool names_folder(const std::string& name)
{
    char leaf[PATH_NAME_SIZE];
    short path = 0;
    return path_frompotentialpathname(name.c_str(), &path, leaf) == 0 && path && !leaf[0];
}

void put(char* out, const std::string& text)
{
    const size_t n = text.size() < PATH_NAME_SIZE ? text.size() : PATH_NAME_SIZE - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

}  // namespace

extern "C" short path_torelativepath(const char* source, const char* target, char* out)
{
    if (!out)
        return -1;
    out[0] = 0;
    if (!source || !target)
        return -1;
    std::string from = converted(source), to = converted(target);
    if (from.empty() || to.empty())
        return -1;
    // The rooted form names every volume from "/" (the others below
    // /Volumes), so the volumes are told apart by the absolute forms.
    if (volume(source) != volume(target)) {
        put(out, target);
        return -1;
    }
    if (from[0] != '/' || to[0] != '/') {
        from.erase(0, std::min(from.find('/'), from.size()));
        to.erase(0, std::min(to.find('/'), to.size()));
    }
    if (names_folder(from) && from.back() != '/')
        from += '/';
    if (names_folder(to) && to.back() != '/')
        to += '/';

    // Components match when they hold the same characters and both end in
    // "/" at the same place.
    size_t i = 0, matched = 0;
    while (i < from.size() && i < to.size() && from[i] == to[i]) {
        if (from[i] == '/')
            matched = i + 1;
        ++i;
    }
    std::string result;
    if (i == from.size() && i == to.size()) {
        result = ".";
    } else if (i == from.size() && matched == i) {
        result = "./" + to.substr(matched);
    } else {
        long up = 0;
        for (size_t k = matched; k < from.size(); ++k)
            if (from[k] == '/')
                up++;
        if (up == 0)
            result = "./";
        for (long k = 0; k < up; ++k)
            result += "../";
        result += to.substr(matched);
    }
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    if (result.size() >= PATH_NAME_SIZE)
        return -1;
    put(out, result);
    return 0;
}
