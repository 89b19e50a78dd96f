// special_folders.cpp: folders known by role (home, Desktop, Documents, the
// user's Kiv folder, the application's Resources, the temporary folder),
// support folders found by name along the search list, and temporary copies
// of files deleted at quit. The temporary folder is private to the process:
// each running instance makes its own inside the shared temporary area, so
// two instances never clear each other's files.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "files/pathlists_internal.h"
#include "files/prefs_hooks.h"
#include "kiv/dispatch.h"
#include "kiv/fileinfo.h"
#include "kiv/fileops.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/sysfile.h"
#include "platform/fsref.h"
#include "platform/own_folder.h"
#include "platform/printable.h"
#include "platform/plist.h"

namespace {

// The word used when the bundle has no identifier.
const char* const kNoIdentifierWord = "Zentoramic";

std::mutex s_temp_mutex;
bool s_temp_made;                // the first request of the run has been served
std::string s_temp_folder;       // this process's own folder inside the area
std::set<std::string> s_temp_refused;   // areas the console was told are not used
bool s_identifier_set;           // tests replace the bundle's identifier
std::string s_identifier;

tempfile_record* s_tempfiles;
long s_tempcount;

// The application bundle's own identifier; "" outside a bundle.
std::string bundle_identifier()
{
    t_fsref app;
    if (path_getappfsref(&app) || !fsref_isfolder(&app) || !fsref_path(&app))
        return {};
    return plist_string(std::string(fsref_path(&app)) + "/Contents/Info.plist", "CFBundleIdentifier");
}

long record_frompath(const std::string& posix, t_pathobject* out)
{
    t_fsref ref;
    if (posix.empty() || !out || fsref_frompath(posix.c_str(), &ref, 1))
        return -1;
    if (pathobject_fromfsref(out, &ref) || !pathobject_genpath(out))
        return -1;
    return 0;
}

short id_of(long (*get)(t_pathobject*))
{
    t_pathobject p;
    return get(&p) == 0 ? p.p_id : 0;
}

std::string home_folder()
{
    const char* home = getenv("HOME");
    if (home && home[0] == '/')
        return home;
    struct passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

// An XDG user folder: user-dirs.dirs, else the default under the home
// folder. Not made when missing: a home without a desktop (a server, a
// build machine) should not get one because a name was converted.
std::string user_dir(const char* key, const char* fallback)
{
    std::string home = home_folder();
    if (home.empty())
        return {};
    std::string found;
    const char* config = getenv("XDG_CONFIG_HOME");
    std::string dirs = (config && config[0] == '/' ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    if (FILE* f = fopen(dirs.c_str(), "r")) {
        char line[4096];
        size_t keylen = strlen(key);
        while (fgets(line, sizeof line, f)) {
            if (strncmp(line, key, keylen) != 0 || line[keylen] != '=')
                continue;
            std::string value = line + keylen + 1;
            while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
                value.pop_back();
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (value.compare(0, 5, "$HOME") == 0)
                value = home + value.substr(5);
            // The format allows only paths below $HOME or absolute ones.
            if (!value.empty() && value[0] == '/')
                found = value;
        }
        fclose(f);
    }
    if (found.empty() || found == home || found == home + "/")
        found = home + "/" + fallback;
    return found;
}

// Removes a tree without following links out of it.
void remove_tree(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* d = opendir(path.c_str())) {
            while (struct dirent* e = readdir(d))
                if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
                    remove_tree(path + "/" + e->d_name);
            closedir(d);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// Folders of instances that are no longer running; a live instance's folder
// is never touched. Names are "<pid>-XXXXXX".
void remove_stale_instances(const std::string& area)
{
    DIR* d = opendir(area.c_str());
    if (!d)
        return;
    while (struct dirent* e = readdir(d)) {
        char* end = nullptr;
        long pid = strtol(e->d_name, &end, 10);
        if (pid <= 0 || !end || *end != '-' || pid == (long)getpid())
            continue;
        if (kill((pid_t)pid, 0) == 0 || errno != ESRCH)
            continue;
        remove_tree(area + "/" + e->d_name);
    }
    closedir(d);
}

bool is_folder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The suffix of a name from its last dot, without leading dots; "" without one.
std::string suffix_of(const char* name)
{
    const char* dot = name ? strrchr(name, '.') : nullptr;
    if (!dot)
        return {};
    while (*dot == '.')
        dot++;
    return dot;
}

}  // namespace

// ---- the temporary folder's name ----

extern "C" void path_settempidentifier(const char* identifier)
{
    std::lock_guard<std::mutex> lock(s_temp_mutex);
    s_identifier_set = identifier != nullptr;
    s_identifier = identifier ? identifier : "";
    // Another name is another area: the next request makes it as the run's first.
    s_temp_made = false;
    s_temp_folder.clear();
}

extern "C" void path_tempfoldername(const char* identifier, char* out)
{
    if (!out)
        return;
    std::string word = identifier ? identifier : "";
    size_t dot = word.rfind('.');
    if (dot != std::string::npos)
        word = word.substr(dot + 1);
    if (word.empty())
        word = kNoIdentifierWord;
    // Composed form, so the same word typed either way names one folder.
    char composed[512];
    strncpy_zero(composed, word.c_str(), sizeof composed);
    locatefile_conformname(composed);
    word = composed;
    if (word.size() >= 21) {
        // Cut at 19 bytes, backing off so no character is split in two.
        size_t cut = 19;
        while (cut > 0 && ((unsigned char)word[cut] & 0xC0) == 0x80)
            cut--;
        word.resize(cut);
    }
    snprintf(out, 256, "temp64-%s", word.c_str());
}

// ---- folders by role ----

extern "C" long pathobject_userfolder(t_pathobject* out) { return record_frompath(home_folder(), out); }

extern "C" long pathobject_desktopfolder(t_pathobject* out)
{
    return record_frompath(user_dir("XDG_DESKTOP_DIR", "Desktop"), out);
}

extern "C" long pathobject_getappresources(t_pathobject* out)
{
    t_pathobject contents;
    if (!out || path_getcontentspathobject(&contents) || pathobject_subfolder(&contents, "Resources", out) ||
        !pathobject_genpath(out))
        return -1;
    return 0;
}

extern "C" long pathobject_tempfolder(t_pathobject* out)
{
    if (!out)
        return -1;
    std::string identifier = bundle_identifier();
    std::lock_guard<std::mutex> lock(s_temp_mutex);
    if (!s_temp_folder.empty() && is_folder(s_temp_folder))
        return record_frompath(s_temp_folder, out);
    short prefs = 0;
    t_pathobject* folder = prefs_hooks::preferences_path("", 1, &prefs) ? nullptr : path_indexlookup(prefs);
    if (!folder || !fsref_path(&folder->p_ref))
        return -1;
    char name[256];
    path_tempfoldername(s_identifier_set ? s_identifier.c_str() : identifier.c_str(), name);
    std::string area = std::string(fsref_path(&folder->p_ref)) + "/" + name;
    // The user's own, as the settings folder around it is: a link or a
    // folder another user may write would let them plant or read the files.
    if (mkdir(area.c_str(), 0700) != 0 && errno != EEXIST)
        return -1;
    const std::string fault = own_folder_fault(area);
    if (!fault.empty()) {
        if (s_temp_refused.insert(area).second)
            error("%s: temporary files are not kept there", printable_text(fault.c_str()).c_str());
        return -1;
    }
    // The first request of the run clears what earlier runs left, but only
    // theirs: folders of instances still running stay.
    if (!s_temp_made) {
        remove_stale_instances(area);
        s_temp_made = true;
    }
    std::string pattern = area + "/" + std::to_string((long)getpid()) + "-XXXXXX";
    std::string made(pattern);
    if (!mkdtemp(&made[0]))
        return -1;
    chmod(made.c_str(), 0700);
    s_temp_folder = made;
    return record_frompath(s_temp_folder, out);
}

extern "C" KIV_API short path_getappresourcespath(short* out)
{
    t_pathobject p;
    if (!out || pathobject_getappresources(&p))
        return -1;
    *out = p.p_id;
    return 0;
}

extern "C" KIV_API short path_userfolder(void) { return id_of(pathobject_userfolder); }

extern "C" KIV_API short path_desktopfolder(void) { return id_of(pathobject_desktopfolder); }

extern "C" KIV_API short path_userdocfolder(void)
{
    t_pathobject p;
    return record_frompath(user_dir("XDG_DOCUMENTS_DIR", "Documents"), &p) == 0 ? p.p_id : 0;
}

extern "C" KIV_API short path_userkivfolder(void)
{
    // The user's Kiv folder is ours to make, and with it Documents if need be.
    short docs = path_userdocfolder();
    if (!docs) {
        std::string folder = user_dir("XDG_DOCUMENTS_DIR", "Documents");
        if (folder.empty() || (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) || !(docs = path_userdocfolder()))
            return 0;
    }
    short kiv = 0;
    if (path_getpath(docs, "Kiv", &kiv) == 0)
        return kiv;
    if (short err = path_createfolder(docs, "Kiv", &kiv)) {
        error("could not create 'Kiv' folder in the documents folder (%i)", (int)err);
        return 0;
    }
    return kiv;
}

extern "C" KIV_API short path_tempfolder(void) { return id_of(pathobject_tempfolder); }

extern "C" short path_tempresfile(void) { return 0; }

// ---- temporary files ----

extern "C" KIV_API short path_tempfilename(const char* suffix, char* name, short* path)
{
    short folder = path_tempfolder();
    if (path)
        *path = folder;
    if (!name)
        return -1;
    const char* bare = suffix ? suffix : "";
    while (*bare == '.')
        bare++;
    // Unique names are pooled and handed out again once their owner lets go;
    // a name whose file is still here would be written over, so take another.
    std::string made;
    for (int tries = 0; tries < 64; tries++) {
        made = std::string(symbol_unique()->name) + "." + bare;
        if (!folder || !path_exists(folder, made.c_str()))
            break;
    }
    strncpy_zero(name, made.c_str(), 256);
    // No folder to put it in is a failure, not a name to write to.
    return folder ? 0 : -1;
}

extern "C" KIV_API short path_copytotempfile(short path, char* name, short* outpath, char* outname)
{
    char made[256];
    short folder = 0;
    std::string suffix = suffix_of(name);
    short err = path_tempfilename(suffix.c_str(), made, &folder);
    if (outpath)
        *outpath = folder;
    if (err || !name || !outname)
        return -1;
    t_fourcc type = 0;
    path_getkivfiletype(name, path, &type);
    t_filehandle src = nullptr, dst = nullptr;
    if (path_opensysfile(name, path, &src, READ_PERM) == 0 && path_createsysfile(made, folder, type, &dst) == 0) {
        t_kiv_err copied = sysfile_spoolcopy(src, dst, 0);
        sysfile_close(src);
        sysfile_close(dst);
        // A copy cut short is no copy: it goes at once rather than at quit.
        if (copied) {
            path_deletefile(made, folder);
            return -1;
        }
        strncpy_zero(outname, made, 256);
        path_appendtempfile(folder, made);
        return 0;
    }
    if (src)
        sysfile_close(src);
    if (dst)
        sysfile_close(dst);
    return -1;
}

extern "C" KIV_API void path_appendtempfile(short path, const char* name)
{
    if (!name)
        return;
    tempfile_record* grown = (tempfile_record*)(s_tempfiles
        ? sysmem_resizeptr(s_tempfiles, (unsigned long)(s_tempcount + 1) * sizeof(tempfile_record))
        : sysmem_newptr(sizeof(tempfile_record)));
    if (!grown)
        return;
    s_tempfiles = grown;
    tempfile_record* r = &s_tempfiles[s_tempcount++];
    strncpy_zero(r->t_name, name, sizeof r->t_name);
    r->t_path = path;
}

extern "C" short path_deltempfile(tempfile_record* record)
{
    return record ? path_deletefile(record->t_name, record->t_path) : -1;
}

extern "C" KIV_API void path_deletetempfiles(void)
{
    for (long i = 0; i < s_tempcount; i++)
        path_deltempfile(&s_tempfiles[i]);
    if (s_tempfiles)
        sysmem_freeptr(s_tempfiles);
    s_tempfiles = nullptr;
    s_tempcount = 0;
}

// ---- support folders by name ----

extern "C" KIV_API short path_sysnameinpath(const char* name, short* path)
{
    if (!name || !*name)
        return -1;
    short app = path_getapppath();
    if (app && path_nameinpath(name, app, path) == 0)
        return 0;
    short contents = path_contentspath();
    short support = 0;
    if (contents && path_getpath(contents, "support", &support) == 0 && path_nameinpath(name, support, path) == 0)
        return 0;
    short maker = path_getsupportpath();
    if (maker && path_nameinpath(name, maker, path) == 0)
        return 0;
    return nameinpath(name, path);
}

extern "C" KIV_API void path_printnamed(const char* name)
{
    short folder = 0;
    char pathname[PATH_NAME_SIZE];
    if (path_sysnameinpath(name, &folder) == 0 && path_topathname(folder, "", pathname) == 0)
        post(" %s", pathname);
    else
        post(" <no named path>");
}

extern "C" KIV_API void path_sendapppath(t_symbol* receiver)
{
    if (!receiver || !receiver->thing)
        return;
    char pathname[PATH_NAME_SIZE];
    if (path_topathname(path_getapppath(), "", pathname))
        return;
    path_finalseparator(pathname, 1);
    typedmess(receiver->thing, gensym(pathname), 0, nullptr);
}

extern "C" long path_tobra_apppath(t_pathobject* out)
{
    Dl_info info;
    if (!out || !dladdr((void*)&path_tobra_apppath, &info) || !info.dli_fname)
        return -1;
    char real[PATH_MAX];
    if (!realpath(info.dli_fname, real))
        return -1;
    // NAME.app/Contents/Linux/libkiv.so lies in the bundle NAME.app;
    // outside a bundle the library file stands for it.
    std::string item = real;
    std::string folder = item.substr(0, item.rfind('/'));
    const std::string tail = "/Contents/Linux";
    if (folder.size() > tail.size() && folder.compare(folder.size() - tail.size(), tail.size(), tail) == 0)
        item = folder.substr(0, folder.size() - tail.size());
    std::string holder = item.substr(0, item.rfind('/'));
    if (holder.empty())
        holder = "/";
    size_t support = holder.find("support");
    if (!is_folder(holder + "/Vostrel") && support != std::string::npos) {
        std::string before = holder.substr(0, support);
        while (before.size() > 1 && before.back() == '/')
            before.pop_back();
        if (!before.empty())
            holder = before;
    }
    return record_frompath(holder, out);
}
