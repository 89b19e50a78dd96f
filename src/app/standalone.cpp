// standalone.cpp: standalone mode (an application bundle that runs its own
// collective), the start-up folders "init" and "extensions", and the
// application's version word read once from its bundle.

#include "app/standalone.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/prefs_internal.h"
#include "app/sysinfo.h"
#include "kernel/creation_internal.h"
#include "kiv/collectives.h"
#include "kiv/fileformats.h"
#include "kiv/fileinfo.h"
#include "kiv/fileops.h"
#include "kiv/linklist.h"
#include "kiv/objects.h"
#include "kiv/packages.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/special_folders.h"
#include "kiv/symbols.h"
#include "loader/loader_internal.h"
#include "platform/plist.h"
#include "shell/about_box.h"

namespace {

// The word when the bundle gives no version: 4.6.0.
constexpr unsigned short kNoVersionWord = 1120;

// 0 until start-up reads the bundle.
unsigned short s_versionword = 0;
// Set once by path_init; read from the start-up steps and the loaders.
std::atomic<short> s_standalone{0};
// Null until single_open succeeds. Once set, it stops a second open and lets
// single_checkappforfiles load the contents.
t_xpcoll* s_single = nullptr;
// At most one observer; null means reports go to the system log text alone.
void (*s_observer)(const char*) = nullptr;

void startup_report(const char* text)
{
    // Passed as an argument, not as the format, so a percent sign in a file name is printed as it
    // stands.
    sysabout_post("%s", text);
    if (s_observer)
        s_observer(text);
}

// Start-up files run code with the user's rights: one that somebody else
// could have put there or changed is not run. A group that is the owner's
// own private group counts as the owner.
bool startup_writablebyothers(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    if (st.st_mode & S_IWOTH)
        return true;
    if (st.st_mode & S_IWGRP) {
        struct passwd pw;
        struct passwd* found = nullptr;
        char buf[1024];
        // An owner who cannot be looked up counts as a risk: without the account's primary group,
        // the group test below cannot be made.
        if (getpwuid_r(st.st_uid, &pw, buf, sizeof buf, &found) != 0 || !found)
            return true;
        // Mode 0664 with the owner's primary group gives false; the same mode with a different
        // group gives true.
        return found->pw_gid != st.st_gid;
    }
    return false;
}

// The file's name in the file system; empty when it has none.
std::string startup_nativepath(short path, const char* name)
{
    t_fsref ref;
    if (path_tofsref(path, "", &ref) || !ref.r_path)
        return "";
    std::string dir = ref.r_path;
    // An empty name asks for the folder itself, which is how startup_folder_trusted uses this
    // function.
    if (!name || !*name)
        return dir;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir + name;
}

// Refuses a folder without a native path silently, and one that others can write to with an error
// message.
bool startup_folder_trusted(short path)
{
    std::string native = startup_nativepath(path, "");
    const char* folder = native.c_str();
    if (native.empty())
        return false;
    if (startup_writablebyothers(folder)) {
        error("startup: %s is writable by other users; its files are not loaded", folder);
        return false;
    }
    return true;
}

}  // namespace

// A folder that cannot be opened gives the same empty list as one without items. Each name is
// copied into its own string because the buffer is reused for the next entry.
std::vector<t_folderitem> kiv_folderitems(short path)
{
    std::vector<t_folderitem> items;
    t_folderstate* f = path_openfolder(path);
    if (!f)
        return items;
    char name[PATH_NAME_SIZE];
    t_fourcc type = 0;
    while (path_foldernextfile(f, &type, name, 0))
        items.push_back({type, name});
    path_closefolder(f);
    return items;
}

// ---- the version word ----

extern "C" unsigned short kiv_versionword_fromtext(const char* text, short standalone)
{
    unsigned short word = kNoVersionWord;
    if (text) {
        int major = 0, minor = 0, fix = 0, build = 0;
        // Spaces in the format match any amount of white space, including none. Parts missing from
        // the text keep their 0, so "8.6" reads as 8.6.0. The build number is read but does not
        // enter the word.
        std::sscanf(text, "%d . %d . %d b %d", &major, &minor, &fix, &build);
        // Limits a part to one hexadecimal digit so it cannot spill into its neighbour: major 20
        // becomes 15.
        auto held = [](int n) { return n < 0 ? 0 : n > 15 ? 15 : n; };
        // Two digits do not fit the fix field's nibble.
        if (fix >= 10 || fix < 0)
            fix = 0;
        // One nibble per part: "8.6.1" gives 8 * 256 + 6 * 16 + 1 = 2145, or 0x861, and "4.12.3"
        // gives 1219, or 0x4c3.
        word = (unsigned short)(held(major) * 256 + held(minor) * 16 + fix);
    }
    // This bit lies above the three version nibbles, so the version can still be read by masking
    // it off; 4.6.0 becomes 0x4460.
    if (standalone)
        word |= 0x4000;
    return word;
}

// For "/opt/Foo.app/Contents/Linux/Foo" the file read is "/opt/Foo.app/Contents/Info.plist". A
// null path, another folder layout or a missing version text all end in the default word.
extern "C" unsigned short kiv_versionword_fromexe(const char* exe, short standalone)
{
    // The bundle that holds the running code: NAME.app/Contents/Linux/exe.
    std::string path = exe ? exe : "";
    size_t a = path.rfind('/');
    const std::string tail = "/Contents/Linux";
    if (a != std::string::npos) {
        std::string dir = path.substr(0, a);
        // The strict size test demands something before the tail, and also keeps the subtraction
        // from wrapping on a short path.
        if (dir.size() > tail.size() && dir.compare(dir.size() - tail.size(), tail.size(), tail) == 0) {
            std::string plist = dir.substr(0, dir.size() - tail.size()) + "/Contents/Info.plist";
            std::string text = plist_string(plist, "CFBundleVersion");
            if (!text.empty()) {
                text.resize(std::min<size_t>(text.size(), 255));
                return kiv_versionword_fromtext(text.c_str(), standalone);
            }
        }
    }
    return kiv_versionword_fromtext(nullptr, standalone);
}

// The standalone flag goes into the word, so it must be set before this runs; kiv_startup calls
// path_init earlier for that reason.
extern "C" void get_kivversion(void)
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // readlink adds no terminator, hence the byte held back above. A failed call leaves an empty
    // path, which leads to the default word.
    exe[n > 0 ? n : 0] = 0;
    s_versionword = kiv_versionword_fromexe(exe, kiv_getstandalone());
}

extern "C" void kiv_setstandalone(short flag) { s_standalone = flag; }

extern "C" short kiv_getstandalone(void) { return s_standalone; }

extern "C" unsigned short kiv_getversionword(void) { return s_versionword; }

extern "C" void kiv_setversionword(unsigned short word) { s_versionword = word; }

// ---- standalone mode ----

extern "C" void single_filename(char* out)
{
    // The caller's buffer must hold PATH_NAME_SIZE bytes, the limit used both here and for the
    // suffix below.
    strncpy_zero(out, g_kiv_appfilename, PATH_NAME_SIZE);
    t_fourcc app = KIV_FOURCC('A', 'P', 'P', 'L');
    fileformat_stripsuffix(out, &app, 1);
    t_symbol* suffixes[FILEFORMAT_MAXSUFFIXES] = {};
    short count = 0;
    fileformat_typetosuffix(KIV_FOURCC('k', 'v', '@', 'c'), suffixes, &count);
    // The strict comparison leaves room for the terminating zero. A suffix that would not fit is
    // left off whole, never cut.
    if (count > 0 && suffixes[0] && std::strlen(out) + std::strlen(suffixes[0]->name) < PATH_NAME_SIZE)
        std::strcat(out, suffixes[0]->name);
}

extern "C" short single_check(void)
{
    char name[PATH_NAME_SIZE];
    single_filename(name);
    short contents = path_contentspath();
    return name[0] && contents && path_exists(contents, name) ? 1 : 0;
}

extern "C" void single_open(void)
{
    // Makes repeated calls harmless: an open collective is kept and not opened over.
    if (!kiv_getstandalone() || s_single)
        return;
    char name[PATH_NAME_SIZE];
    single_filename(name);
    short contents = path_contentspath();
    if (!single_check())
        return;
    s_single = xpcoll_open(name, contents, KIV_FOURCC('k', 'v', '@', 'c'), 0, 0, nullptr);
}

extern "C" long single_checkappforfiles(void)
{
    short exists = single_check();
    // Both are needed: a file that exists but was not opened is reported as 1 without loading
    // anything.
    if (exists && s_single) {
        xpcoll_load(s_single, 0, nullptr);
        return 1;
    }
    return exists;
}

// Kept in the outside framework's table; there is nothing for it to do.
extern "C" void collective_load(void) {}

// ---- start-up folders ----

extern "C" void startup_load_one(t_fourcc type, const char* name, short path)
{
    char report[PATH_NAME_SIZE + 64];
    std::string full = startup_nativepath(path, name);
    // Checked per file as well as per folder, since a file can have looser permissions than its
    // folder. This refusal goes to error() and never reaches the observer.
    if (!full.empty() && startup_writablebyothers(full.c_str())) {
        error("startup: %s is writable by other users; not loaded", full.c_str());
        return;
    }
    if (type == KIV_FOURCC('J', 'S', 'O', 'N') || type == KIV_FOURCC('T', 'E', 'X', 'T')
        || type == KIV_FOURCC('k', 'i', 'v', 'b')) {
        // The outcome is not examined, so the report names the patcher that was attempted.
        startupfile(name, path, type);
        std::snprintf(report, sizeof report, "Patcher: %s", name);
    } else if (type == KIV_FOURCC('i', 'L', 'a', 'X')) {
        t_symbol* objectname = nullptr;
        nametab_objectname(name, &objectname);
        // external_load returns zero on success; a file name that yields no object name is
        // reported as a load error too.
        if (objectname && !external_load(name, path, objectname))
            std::snprintf(report, sizeof report, "External: %s", objectname->name);
        else
            std::snprintf(report, sizeof report, "Error loading external %s", name);
    } else {
        std::snprintf(report, sizeof report, "Unknown startup file: %s", name);
    }
    startup_report(report);
}

extern "C" void startup_load_folder(short path)
{
    if (!startup_folder_trusted(path))
        return;
    // Loaded after the listing is closed: a patcher that opens may write
    // into the folder.
    for (const t_folderitem& it : kiv_folderitems(path))
        startup_load_one(it.type, it.name.c_str(), path);
}

extern "C" void startup_load(const char* foldername)
{
    short path = 0;
    // A folder that is not found is skipped without a message, so having no start-up folder is
    // normal.
    if (path_sysnameinpath(foldername, &path) || !path)
        return;
    startup_load_folder(path);
}

extern "C" void startup_load_from_packages(const char* foldername)
{
    t_linklist* list = packages_createsubpathlist(foldername, 0);
    if (!list)
        return;
    std::vector<short> folders;
    // Each list entry is a path number stored in a pointer-sized slot, not an address. The numbers
    // are copied so the list can be freed before any start-up file runs.
    for (long i = 0; i < linklist_getsize(list); i++)
        folders.push_back((short)(t_ptr_int)linklist_getindex(list, i));
    object_free(list);
    for (short p : folders)
        startup_load_folder(p);
}

extern "C" void startup_setobserver(void (*fn)(const char* report)) { s_observer = fn; }
