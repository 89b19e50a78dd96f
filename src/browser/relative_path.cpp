// relative_path.cpp: the relative path from one path name to another. Both
// are compared in their rooted form; names of folders that exist end in "/",
// so that a folder and a file of the same name are told apart.

#include "browser/relative_path.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kiv/fileinfo.h"
#include "kiv/fileops.h"
#include "kiv/paths.h"

namespace {

constexpr long kSlashStyle = 3;
constexpr long kBootKind = 3;
constexpr long kAbsoluteKind = 1;


// The volume an absolute path name begins with ("root" for the boot
// volume), "" when it cannot be converted.
std::string volume(const char* name)
{
    char out[PATH_NAME_SIZE] = "";
    if (path_nameconform(name, out, kSlashStyle, kAbsoluteKind) || !out[0])
        return {};
    // What stands before the first colon is the volume: "root:/a/b" gives "root".
    const char* colon = std::strchr(out, ':');
    return colon ? std::string(out, (size_t)(colon - out)) : std::string();
}

// True only if the name leads to an existing folder with no file name left over; a file, or a name
// that can't be found, gives false and so gets no "/" added.
bool names_folder(const std::string& name)
{
    char leaf[PATH_NAME_SIZE];
    short path = 0;
    return path_frompotentialpathname(name.c_str(), &path, leaf) == 0 && path && !leaf[0];
}

void put(char* out, const std::string& text)
{
    // At most PATH_NAME_SIZE - 1 bytes are copied, so the closing zero always fits; a longer text
    // is cut without notice.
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
    std::string from = path_bootform(source), to = path_bootform(target);
    if (from.empty() || to.empty())
        return -1;
    // The rooted form names every volume from "/" (the others below
    // /Volumes), so the volumes are told apart by the absolute forms.
    if (volume(source) != volume(target)) {
        put(out, target);
        return -1;
    }
    // If either name doesn't begin at "/", both lose what stands before their first one, so
    // "root:/a/b" becomes "/a/b" and the two can be compared character by character.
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
    // matched is the place just after the last "/" both share. For "/a/bc/" and "/a/bd" the loop
    // stops at 4 but matched is 3, so the common "b" doesn't count as a common folder.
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
        // Each "/" left in the source is one folder to climb out of. In the example "bc/" holds
        // one, which gives "../" and then "bd". A source that is a file in the same folder has
        // none left, and the result starts with "./".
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
    // Turns "../" into ".." and "./" into "."; the size test keeps at least one character.
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    if (result.size() >= PATH_NAME_SIZE)
        return -1;
    put(out, result);
    return 0;
}

extern "C" short path_fromrelativepath(short base, const char* relative, char* name, short* path)
{
    if (!name || !path)
        return -1;
    *path = 0;
    name[0] = 0;
    if (!relative)
        return -1;
    const short separator = path_getseparator(relative);
    // A name without any separator is allowed (0), but one with another separator, such as a
    // colon, is refused.
    if (separator != 0 && separator != '/' && separator != '\\')
        return -1;
    const std::string here = separator ? std::string(".") + (char)separator : std::string();
    const std::string up = separator ? std::string("..") + (char)separator : std::string();
    std::string rest = relative;
    long levels = 0;
    // These two hold no separator, so the search for "../" below would miss them.
    if (rest == "..") {
        levels = 1;
        rest.clear();
    } else if (rest == ".") {
        rest.clear();
    } else if (separator) {
        if (rest.compare(0, here.size(), here) == 0)
            rest.erase(0, here.size());
        size_t last = std::string::npos;
        // For "../../x" the finds are at 0 and 3, so levels becomes 2, and erasing up to 3 + 3
        // leaves "x".
        for (size_t at = rest.find(up); at != std::string::npos; at = rest.find(up, at + up.size())) {
            levels++;
            last = at;
        }
        if (last != std::string::npos)
            rest.erase(0, last + up.size());
        // Linux names folders with "/" only.
        std::replace(rest.begin(), rest.end(), '\\', '/');
    }
    short folder = base;
    for (long i = 0; i < levels; i++) {
        char leaf[PATH_NAME_SIZE];
        short parent = 0;
        // Climbing past a folder that has no parent is an error and doesn't stop quietly at the
        // top.
        if (path_getname(folder, leaf, &parent) != 0 || !parent)
            return -1;
        folder = parent;
    }
    char full[PATH_NAME_SIZE] = "";
    if (path_topathname(folder, "", full) != 0 || !full[0])
        return -1;
    std::string joined = full;
    if (joined.back() != '/')
        joined += '/';
    // An empty rest leaves the folder's own name with its closing "/".
    joined += rest;
    if (joined.size() >= PATH_NAME_SIZE)
        return -1;
    short result = path_frompathname(joined.c_str(), path, name);
    // The look-up may have written to the outputs before it failed, so they are emptied again.
    if (result != 0) {
        *path = 0;
        name[0] = 0;
    }
    return result;
}

extern "C" bool path_project_excludedfolder(const char* name)
{
    if (!name)
        return true;
    // The first three must match exactly, the last two only in their first 9 and 10 characters:
    // "discarded old" is left out, "discard" is not.
    return !std::strcmp(name, ".git") || !std::strcmp(name, ".svn") ||
           !std::strcmp(name, "_DeletedItems") || !std::strncmp(name, "discarded", 9) ||
           !std::strncmp(name, "duplicates", 10);
}

extern "C" short path_resolvefile_recursive(const char* name, short folder, short* path)
{
    if (!folder || !name || !name[0] || !path)
        return -1;
    char leaf[PATH_NAME_SIZE];
    // The look-up works on a copy, so the same name goes on unchanged to every subfolder.
    put(leaf, name);
    short found = 0;
    // The folder itself is tried before those below it, so a file here wins over one deeper down.
    // path is written only on success.
    short err = path_resolvefile(leaf, folder, &found);
    if (err == 0) {
        *path = found;
        return 0;
    }
    t_folderstate* state = path_openfolder(folder);
    if (!state)
        return err;
    t_fourcc type = 0;
    char entry[PATH_NAME_SIZE];
    while (path_foldernextfile(state, &type, entry, 0)) {
        if (type != KIV_FOURCC('f', 'o', 'l', 'd') || path_project_excludedfolder(entry))
            continue;
        short sub = 0;
        if (path_getpath(folder, entry, &sub) != 0 || !sub)
            continue;
        // Each subfolder overwrites err, so after a vain search the error comes from the last one
        // searched, or from this folder if there was none.
        err = path_resolvefile_recursive(name, sub, path);
        if (err == 0)
            break;
    }
    // Reached after a find as well as at the end of the folder. Each level keeps its folder open
    // while it searches below.
    path_closefolder(state);
    return err;
}

std::string path_bootform(const char* name)
{
    char out[PATH_NAME_SIZE] = "";
    if (path_nameconform(name, out, kSlashStyle, kBootKind) == 0 && out[0])
        return out;
    // Emptied again, so that remains of the first attempt can't pass for a result of the second.
    out[0] = 0;
    if (path_nameconform(name, out, kSlashStyle, kAbsoluteKind) == 0 && out[0])
        return out;
    return {};
}
