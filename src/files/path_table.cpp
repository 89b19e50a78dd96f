// path_table.cpp: path IDs and the folder table, folder records, and the file
// layer's start-up: the application, Contents and maker folders and the hooks
// other modules find by symbol. A registered record is never freed or moved,
// so a pointer read under the table mutex stays good after it is released.

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

#include "files/file_platform.h"
#include "files/fileref_internal.h"
#include "files/locate_internal.h"
#include "files/pathlists_internal.h"
#include "files/paths_internal.h"
#include "files/prefs_hooks.h"
#include "files/remote_pathsync_internal.h"
#include "kiv/memory.h"
#include "kiv/pathlists.h"
#include "kiv/post.h"
#include "kiv/special_folders.h"
#include "kiv/strings.h"
#include "kiv/systhread.h"
#include "platform/fsref.h"

namespace {

// The table starts with slots 0 to 1023, so 1023 folders fit before it has to grow.
constexpr long kFirstCapacity = 1024;
constexpr long kGrowth = 512;
// The largest magnitude of a negative 16-bit ID.
constexpr long kMostFolders = 32767;

// Guards s_path_table, s_path_capacity and s_path_highest. The ceiling is atomic instead, since
// path_setidceiling stores it without the lock.
t_systhread_mutex s_path_mutex;
std::once_flag s_path_once;
t_pathobject** s_path_table;     // slot 0 is never used
long s_path_capacity;
// Highest slot in use. Records stay for good and the lowest free slot is taken first, so slots 1
// to this one are all filled and searches can stop here.
long s_path_highest;
std::atomic<long> s_path_ceiling{kMostFolders};

// Start-up state; written on the main thread during start-up.
t_fsref s_app_fsref;             // the application bundle (or the executable outside one)
// s_app_fsref holds a usable reference only while this is true.
bool s_app_found;
// Kept even when the lookup of the application item fails; the Contents folder is worked out from
// this text and not from s_app_fsref.
std::string s_app_executable;
t_pathobject s_app_folder;
short s_app_path;
t_pathobject s_contents_folder;
bool s_contents_found;
// Stays 0 until path_contentspath is first asked and registers the folder.
short s_contents_path;
short s_support_path;
std::atomic<bool> s_path_started{false};

// Under the mutex. Keeps the existing slots; the new ones are empty.
bool path_allocate_internal(long count)
{
    // The count must not be below the present capacity, because the whole old table is copied. The
    // memory must come cleared, as a null slot is what marks a free one. When it fails, the old
    // table and capacity stay in use.
    t_pathobject** grown = (t_pathobject**)sysmem_newptrclear((unsigned long)count * sizeof(t_pathobject*));
    if (!grown)
        return false;
    if (s_path_table) {
        memcpy(grown, s_path_table, (size_t)s_path_capacity * sizeof(t_pathobject*));
        sysmem_freeptr(s_path_table);
    }
    s_path_table = grown;
    s_path_capacity = count;
    return true;
}

// The table and its mutex come together, whichever thread asks first.
void path_table_make()
{
    // If the first allocation fails, the capacity stays 0: lookups then find nothing, and
    // path_freeslot tries to allocate again when a folder is registered.
    std::call_once(s_path_once, [] {
        systhread_mutex_new(&s_path_mutex, 0);
        systhread_mutex_lock(s_path_mutex);
        path_allocate_internal(kFirstCapacity);
        systhread_mutex_unlock(s_path_mutex);
    });
}

// Taking the lock also makes the table, so the functions that use it work even before path_init.
// path_freeslot and path_allocate_internal take no lock themselves and rely on the caller holding
// this one.
struct PathLock {
    PathLock() { path_table_make(); systhread_mutex_lock(s_path_mutex); }
    ~PathLock() { systhread_mutex_unlock(s_path_mutex); }
};

// Under the mutex: the first free slot below the capacity, growing when there
// is none; 0 when the ceiling is reached or memory is short.
long path_freeslot()
{
    // The first pass searches the table as it is, the second the grown one. With slots 1 to 1023
    // filled, the table grows from 1024 to 1536 and the second pass answers 1024.
    for (int pass = 0; pass < 2; pass++) {
        // Slot 0 is passed over because ID 0 stands for the default folder. The first free slot is
        // the lowest, so when it lies above the ceiling there is no other to try.
        for (long i = 1; i < s_path_capacity; i++)
            if (!s_path_table[i])
                return i <= s_path_ceiling.load() ? i : 0;
        // The last slot is the capacity less one, so a capacity above the ceiling already covers
        // every ID allowed. In steps of 512 from 1024 the table ends at 32768 slots, the last
        // being 32767.
        if (s_path_capacity > s_path_ceiling.load() || !path_allocate_internal(s_path_capacity + kGrowth))
            return 0;
    }
    return 0;
}

// The bundle folder when the executable runs from NAME.app/Contents/Linux/.
bool path_bundlefromexe(const std::string& exe, std::string* bundle)
{
    // Peels the path from its end: /opt/X.app/Contents/Linux/x gives /opt/X.app/Contents/Linux,
    // then /opt/X.app/Contents, then /opt/X.app. Each folder name must match exactly, case
    // included, and the result is written only when all of them do.
    size_t a = exe.rfind('/');
    if (a == std::string::npos || a == 0)
        return false;
    std::string linux_dir = exe.substr(0, a);
    size_t b = linux_dir.rfind('/');
    if (b == std::string::npos || linux_dir.substr(b + 1) != "Linux")
        return false;
    std::string contents = linux_dir.substr(0, b);
    size_t c = contents.rfind('/');
    if (c == std::string::npos || contents.substr(c + 1) != "Contents")
        return false;
    std::string app = contents.substr(0, c);
    if (app.size() < 5 || app.compare(app.size() - 4, 4, ".app") != 0)
        return false;
    *bundle = app;
    return true;
}

}  // namespace

// ---- start-up ----

extern "C" void path_findappfolders(void)
{
    // Cleared first, so that a second call does not keep folders found by an earlier one. The
    // application path stays 0 when the application or its parent folder cannot be found.
    s_app_path = 0;
    s_contents_found = false;
    s_contents_path = 0;
    t_fsref folder;
    if (s_app_found && fsref_parent(&s_app_fsref, &folder) == 0 &&
        pathobject_fromfsref(&s_app_folder, &folder) == 0)
        s_app_path = pathobject_genpath(&s_app_folder);
    // Only the record is filled in here; the folder gets its ID when path_contentspath is called.
    s_contents_found = path_getcontentspathobject(&s_contents_folder) == 0;
}

// Outside a bundle (the test binaries) the executable stands for the bundle,
// so the application folder is the executable's own folder.
extern "C" void path_getappfileref_from(const char* exe)
{
    s_app_found = false;
    s_app_executable = exe ? exe : "";
    if (s_app_executable.empty())
        return;
    std::string bundle;
    // A bundle is treated as one item, so the parent that path_findappfolders takes is the folder
    // holding the .app and not the one holding the executable.
    const std::string& item = path_bundlefromexe(s_app_executable, &bundle) ? bundle : s_app_executable;
    t_fsref ref;
    if (fsref_frompath(item.c_str(), &ref, 0) != 0)
        return;
    if (prefs_hooks::g_kiv_resolvealias().load() && fsref_resolvealias(&ref, 1, nullptr, nullptr) != 0)
        return;
    // Stored only after the lookup and any alias resolution have succeeded, so a failure leaves
    // s_app_found false.
    s_app_fsref = ref;
    s_app_found = true;
}

extern "C" void path_getappfileref(void)
{
    char exe[PATH_MAX];
    // readlink does not terminate its result, so one byte is kept back for the zero added below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        path_getappfileref_from(nullptr);
        return;
    }
    exe[n] = 0;
    path_getappfileref_from(exe);
}

extern "C" short path_getappfsref(t_fsref* out)
{
    if (!out || !s_app_found)
        return -1;
    *out = s_app_fsref;
    return 0;
}

extern "C" long path_getcontentspathobject(t_pathobject* out)
{
    if (!out || s_app_executable.empty())
        return -1;
    t_fsref exe, folder;
    // Outside a bundle, the executable's own folder serves as the Contents folder.
    if (fsref_frompath(s_app_executable.c_str(), &exe, 1) || fsref_parent(&exe, &folder))
        return -1;
    std::string bundle;
    // In a bundle the executable's folder is Contents/Linux, so one step further up gives
    // Contents.
    if (path_bundlefromexe(s_app_executable, &bundle)) {
        t_fsref contents;
        if (fsref_parent(&folder, &contents))
            return -1;
        folder = contents;
    }
    return pathobject_fromfsref(out, &folder);
}

extern "C" void path_getplugpaths(void)
{
    t_pathobject maker;
    // The support folder falls back to the application folder when there is no such subfolder.
    // With no application folder either, it is 0.
    if (s_app_path && pathobject_subfolder(&s_app_folder, "Vostrel", &maker) == 0)
        s_support_path = pathobject_genpath(&maker);
    else
        s_support_path = s_app_path;
    path_addtoskiplist(gensym("docs"));
    path_addtoskiplist(gensym("examples"));
    path_addtoskiplist(gensym("translations"));
    // Switched on for this one build only. path_init calls path_getapppaths afterwards, and its
    // builds run with the list off again.
    path_enableskiplist(1);
    path_build(&g_pathlist_search, s_support_path, 1);
    path_enableskiplist(0);
}

extern "C" void path_getapppaths(void)
{
    short standalone = prefs_hooks::kiv_getstandalone();
    // An application folder at the root is not added, since the whole file system lies below it.
    if (s_app_path && !path_isroot(s_app_path))
        path_build(&g_pathlist_search, s_app_path, standalone ? 0 : 1);
    if (standalone) {
        short contents = path_contentspath();
        path_build(&g_pathlist_search, contents, 1);
        path_build(&g_pathlist_support, contents, 1);
    }
}

extern "C" void path_init(void)
{
    bool expected = false;
    // Only the first call gets past this. The flag is set before the work is done, so a second
    // caller returns at once without waiting for start-up to end.
    if (!s_path_started.compare_exchange_strong(expected, true))
        return;
    remotekivpathsync_initclass();
    gensym("addpath");
    gensym("removepath");
    gensym("<none>");
    // Other modules fetch the function through the symbol and must cast it back to its real type
    // before calling it.
    gensym("##temppath##")->thing = (t_object*)(void*)path_tempfolder;
    path_getboot();
    s_support_path = 0;
    path_setexistingfile(nullptr, 0);
    path_table_make();
    // Skipped when path_getappfileref_from has already found an application, so that a chosen
    // executable is not replaced by the running one.
    if (!s_app_found)
        path_getappfileref();
    // Must follow the application lookup and come before path_setdefault and the path builds,
    // which read s_app_path.
    path_findappfolders();
    path_setdefault(s_app_path, 0);
    short standalone = prefs_hooks::single_check();
    // Stored before path_getapppaths, which reads it back to choose its folders.
    prefs_hooks::kiv_setstandalone(standalone);
    // A standalone skips this step, so its support path stays 0.
    if (!standalone) {
        cpost("startup call: %s\n", "path_getplugpaths");
        path_getplugpaths();
    }
    cpost("startup call: %s\n", "path_getapppaths");
    path_getapppaths();
    // The address of the variable is published and not its present value, so whoever holds it sees
    // later changes.
    gensym("__pathlist_search__")->thing = (t_object*)(void*)&g_pathlist_search;
    gensym("__pathlist_startup__")->thing = (t_object*)(void*)&g_pathlist_startup;
    gensym("__pathlist_help__")->thing = (t_object*)(void*)&g_pathlist_help;
    gensym("__pathlist_default__")->thing = (t_object*)(void*)&g_pathlist_default;
    gensym("__pref_resfile__")->thing = (t_object*)(void*)&prefs_hooks::g_kiv_prefresfile();
    gensym("__locatefile_extended_flags__")->thing = (t_object*)(void*)locatefile_extended_flags;
    gensym("__path_getsearchpath_forcontext__")->thing = (t_object*)(void*)path_getsearchpath_forcontext;
}

// Aliases were resolved when the reference was stored.
extern "C" long fileref_fromapp(struct fileref* dst)
{
    if (!dst || !s_app_found)
        return -1;
    return fileref_fromfsref_no_alias_resolution(dst, &s_app_fsref);
}

// 0 means that no application folder was registered. Passed on as an ID, 0 would select the
// default folder.
extern "C" KIV_API short path_getapppath(void) { return s_app_path; }

extern "C" KIV_API short path_contentspath(void)
{
    // A failed registration leaves the ID at 0, so the next call tries again.
    if (!s_contents_path && s_contents_found)
        s_contents_path = pathobject_genpath(&s_contents_folder);
    return s_contents_path;
}

extern "C" KIV_API short path_getsupportpath(void) { return s_support_path; }

// ---- the path table ----

extern "C" KIV_API short path_allocate(long count)
{
    // Sets the capacity to exactly the count, up or down. The count must exceed the highest slot
    // because slot 0 takes a place too: with slot 10 in use, 11 is the smallest count accepted.
    PathLock lock;
    // Fewer slots than are in use would drop registered folders.
    if (count <= s_path_highest || count <= 0)
        return -1;
    if (count == s_path_capacity)
        return 0;
    t_pathobject** sized = (t_pathobject**)sysmem_newptrclear((unsigned long)count * sizeof(t_pathobject*));
    if (!sized)
        return -1;
    // When shrinking, the slots cut off all lie above s_path_highest and are empty.
    long keep = count < s_path_capacity ? count : s_path_capacity;
    memcpy(sized, s_path_table, (size_t)keep * sizeof(t_pathobject*));
    sysmem_freeptr(s_path_table);
    s_path_table = sized;
    s_path_capacity = count;
    return 0;
}

extern "C" t_pathobject* path_indexlookup(short path)
{
    // Resolved before the lock is taken, so the default list is not asked while the mutex is held.
    // Positive IDs, and 0 with no default folder, give null.
    if (path == 0)
        path = path_defaultlist_head();
    if (path >= 0)
        return nullptr;
    // ID -5 is slot 5. Widening to long first lets -32768 become 32768, which a short cannot hold.
    long slot = -(long)path;
    PathLock lock;
    if (slot >= s_path_capacity)
        return nullptr;
    t_pathobject* p = s_path_table[slot];
    if (!p)
        cpost("path_indexlookup: NULL pointer at %ld", slot);
    return p;
}

extern "C" long pathobject_frompath(short path, t_pathobject* out)
{
    t_pathobject* p = path_indexlookup(path);
    if (!p || !out)
        return -1;
    *out = *p;
    return 0;
}

extern "C" t_pathobject* pathobject_newfrompath(short path)
{
    t_pathobject* p = path_indexlookup(path);
    if (!p)
        return nullptr;
    // The copy belongs to the caller, who must free it; the record in the table must never be
    // freed.
    t_pathobject* copy = (t_pathobject*)sysmem_newptr(sizeof(t_pathobject));
    if (copy)
        *copy = *p;
    return copy;
}

extern "C" long pathobject_equal(const t_pathobject* a, const t_pathobject* b)
{
    if (!a || !b)
        return 0;
    // Two IDs are enough to decide, because pathobject_genpath gives equal folders the same ID.
    // When either has none, the references are compared.
    if (a->p_id && b->p_id)
        return a->p_id == b->p_id;
    return fsref_equal(&a->p_ref, &b->p_ref);
}

extern "C" short pathobject_lookup(t_pathobject* p)
{
    if (!p)
        return 0;
    // Unlike pathobject_genpath this never registers anything: 0 means the folder has no ID yet. A
    // match also stores the ID in the caller's record.
    PathLock lock;
    for (long i = 1; i <= s_path_highest; i++)
        if (s_path_table[i] && pathobject_equal(s_path_table[i], p)) {
            p->p_id = s_path_table[i]->p_id;
            return p->p_id;
        }
    return 0;
}

extern "C" short pathobject_genpath(t_pathobject* p)
{
    if (!p)
        return 0;
    // An ID already present is trusted without a search, so code that changes p_ref must also
    // clear p_id.
    if (p->p_id)
        return p->p_id;
    // Only folders get IDs. A reference to a file, or to a folder that is gone, stops here before
    // the table is touched.
    if (!fsref_isfolder(&p->p_ref))
        return 0;
    bool full = false;
    {
        // The search and the insertion share one lock, so two threads registering the same folder
        // get the same ID.
        PathLock lock;
        for (long i = 1; i <= s_path_highest; i++)
            if (s_path_table[i] && fsref_equal(&s_path_table[i]->p_ref, &p->p_ref))
                return p->p_id = s_path_table[i]->p_id;
        long slot = path_freeslot();
        t_pathobject* record = slot ? (t_pathobject*)sysmem_newptr(sizeof(t_pathobject)) : nullptr;
        if (record) {
            *record = *p;
            // Slot 12 gives ID -12. The record is completed before it enters the table, and the
            // caller's own record gets the ID as well.
            record->p_id = (short)-slot;
            s_path_table[slot] = record;
            if (slot > s_path_highest)
                s_path_highest = slot;
            return p->p_id = record->p_id;
        }
        // Separates a table at its ceiling from a shortage of memory: both return 0, but only the
        // first is reported.
        full = !slot && s_path_highest >= s_path_ceiling.load();
    }
    // Told outside the lock: posting may take locks of its own.
    if (full)
        error("%s: no path ID left for another folder", fsref_path(&p->p_ref));
    return 0;
}

extern "C" long pathobject_fromfsref(t_pathobject* p, const t_fsref* ref)
{
    if (!p || !fsref_isfolder(ref))
        return -1;
    // Clearing the record sets its ID to 0, so pathobject_genpath searches for the new folder and
    // does not return an old ID.
    memset(p, 0, sizeof(*p));
    p->p_ref = *ref;
    return 0;
}

extern "C" long pathobject_tofsref(const t_pathobject* p, t_fsref* ref)
{
    if (!p || !ref || !fsref_isvalid(&p->p_ref))
        return -1;
    *ref = p->p_ref;
    return 0;
}

extern "C" long pathobject_fromstring(t_pathobject* p, const char* pathname)
{
    char native[PATH_NAME_SIZE];
    t_fsref ref;
    // Style 1 with kind 5 gives the native form, so root:/a/b is looked up as /a/b. A null path
    // name is refused by path_nameconform.
    if (!p || path_nameconform(pathname, native, 1, 5) || fsref_frompath(native, &ref, 1))
        return -1;
    return pathobject_fromfsref(p, &ref);
}

extern "C" t_pathobject* pathobject_newfromstring(const char* pathname)
{
    t_pathobject found;
    // Nothing is allocated until the name has proved to be a folder. The caller owns the record
    // returned.
    if (pathobject_fromstring(&found, pathname))
        return nullptr;
    t_pathobject* p = (t_pathobject*)sysmem_newptr(sizeof(t_pathobject));
    if (p)
        *p = found;
    return p;
}

extern "C" long pathobject_getparent(const t_pathobject* p, t_pathobject* parent)
{
    t_fsref up;
    if (!p || !parent || fsref_parent(&p->p_ref, &up))
        return -1;
    return pathobject_fromfsref(parent, &up);
}

extern "C" long pathobject_getparent_inplace(t_pathobject* p)
{
    // Built in a local record, so p keeps its folder on failure. On success p loses its old ID
    // along with the old folder, and the parent must be given its own by pathobject_genpath.
    t_pathobject parent;
    if (pathobject_getparent(p, &parent))
        return -1;
    *p = parent;
    return 0;
}

extern "C" long pathobject_subfolder(const t_pathobject* p, const char* name, t_pathobject* out)
{
    t_fsref child;
    if (!p || !name || !*name || !out || fsref_child(&p->p_ref, name, &child, 0))
        return -1;
    // Resolved before the folder test in pathobject_fromfsref, so with the preference on, an alias
    // to a folder passes as a subfolder.
    if (prefs_hooks::g_kiv_resolvealias().load() && fsref_resolvealias(&child, 1, nullptr, nullptr))
        return -1;
    return pathobject_fromfsref(out, &child);
}

extern "C" long pathobject_subfolder_inplace(t_pathobject* p, const char* name)
{
    t_pathobject child;
    if (pathobject_subfolder(p, name, &child))
        return -1;
    *p = child;
    return 0;
}

extern "C" long pathobject_isroot(const t_pathobject* p)
{
    return p && fsref_isroot(&p->p_ref);
}

extern "C" long pathobject_getname(const t_pathobject* p, char* out)
{
    if (!p || !out)
        return -1;
    // The caller's buffer must hold PATH_NAME_SIZE bytes.
    return fsref_getname(&p->p_ref, out, PATH_NAME_SIZE);
}

extern "C" KIV_API short path_fromfsref(const t_fsref* ref)
{
    // Registers the folder if it is new. Failure is 0 here, as the result is an ID and not an
    // error code.
    t_pathobject p;
    if (pathobject_fromfsref(&p, ref))
        return 0;
    return pathobject_genpath(&p);
}

extern "C" KIV_API short path_tofsref(short path, const char* name, t_fsref* ref)
{
    t_pathobject* p = path_indexlookup(path);
    if (!p || !ref)
        return -1;
    // With no name the answer is the folder itself, taken straight from the record.
    if (!name || !*name) {
        *ref = p->p_ref;
        return 0;
    }
    // Worked on in a local reference, so the caller's is left alone when the item or its alias
    // cannot be resolved.
    t_fsref item;
    if (fsref_child(&p->p_ref, name, &item, 0))
        return -1;
    if (prefs_hooks::g_kiv_resolvealias().load() && fsref_resolvealias(&item, 1, nullptr, nullptr))
        return -1;
    *ref = item;
    return 0;
}

extern "C" KIV_API short path_getname(short path, char* name, short* parent)
{
    t_pathobject* p = path_indexlookup(path);
    if (!p)
        return -1;
    if (name && pathobject_getname(p, name))
        return -1;
    // Asking for the parent registers it, which can use up a new ID. A folder without a parent
    // gives 0 there and the call still succeeds.
    if (parent) {
        t_pathobject up;
        *parent = pathobject_getparent(p, &up) ? 0 : pathobject_genpath(&up);
    }
    return 0;
}

extern "C" KIV_API short path_getpath(short path, const char* subname, short* out)
{
    t_pathobject* p = path_indexlookup(path);
    t_pathobject sub;
    if (!p || !out || pathobject_subfolder(p, subname, &sub))
        return -1;
    short id = pathobject_genpath(&sub);
    // Without this, a full table would hand out 0, which later calls would take for the default
    // folder.
    if (!id)
        return -1;
    *out = id;
    return 0;
}

extern "C" KIV_API short path_isroot(short path)
{
    t_pathobject* p = path_indexlookup(path);
    return p && pathobject_isroot(p) ? 1 : 0;
}

// ---- test hooks ----

extern "C" void path_setidceiling(long ceiling)
{
    // A ceiling of 3 allows IDs -1 to -3 and refuses a fourth folder. Zero, negative or too large
    // values restore the full range, and folders already registered above a lower ceiling keep
    // their IDs.
    s_path_ceiling = ceiling > 0 && ceiling < kMostFolders ? ceiling : kMostFolders;
}

extern "C" long path_tablecapacity(void)
{
    PathLock lock;
    return s_path_capacity;
}

extern "C" long path_tablehighest(void)
{
    // Slots fill without gaps from 1, so this is also the number of folders registered.
    PathLock lock;
    return s_path_highest;
}
