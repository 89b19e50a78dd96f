// filewatcher.cpp: file watchers. Change notices come from an "fseventwatcher"
// object when its bundle can be loaded, else from a folder watch of our own;
// either way a notice only moves the watcher's update clock, so a burst of
// changes reaches the owner once, on the main thread, a second after the last.

#include "files/filewatcher_internal.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/clocks.h"
#include "kiv/fileinfo.h"
#include "kiv/object_attributes.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "platform/fsref.h"
#include "platform/inotify_hub.h"

namespace {

// Notices are gathered for this long after the last one.
const double k_settle_ms = 1000.0;

const char* const k_bundle_name = "fseventwatcher.kvo";
const char* const k_bundle_executable = "/Contents/Linux/fseventwatcher.so";

t_class* s_filewatcher_class = nullptr;

// The class search runs once per process; its outcome holds for every watcher.
std::mutex s_search_lock;
bool s_class_searched = false;
bool s_class_unavailable = false;
std::string s_extensions_override;
bool s_has_override = false;

bool is_collective(short path) { return path > 0; }

// The real path of a registered folder, for the system calls.
bool folder_native(short path, std::string* out)
{
    t_fsref ref;
    if (path_tofsref(path, "", &ref) || !fsref_isvalid(&ref))
        return false;
    *out = fsref_path(&ref);
    return !out->empty();
}

// Looks for the bundle in one folder: 1 found (its folder path in *bundle).
bool bundle_in(const std::string& folder, std::string* bundle)
{
    std::string candidate = folder + "/" + k_bundle_name;
    t_fsref ref;
    if (fsref_frompath(candidate.c_str(), &ref, 1))
        return false;
    *bundle = candidate;
    return true;
}

// The application's extensions folder (beside Kiv.app), then the one inside
// the application bundle; tests name their own.
bool find_bundle(std::string* bundle)
{
    if (s_has_override)
        return bundle_in(s_extensions_override, bundle);
    std::string folder;
    if (folder_native(path_getsupportpath(), &folder) && bundle_in(folder + "/extensions", bundle))
        return true;
    return folder_native(path_contentspath(), &folder) &&
           bundle_in(folder + "/support/extensions", bundle);
}

void search_class(void)
{
    std::string bundle;
    if (!find_bundle(&bundle)) {
        s_class_unavailable = true;
        return;
    }
    // A bundle that does not load, or lacks the entry, leaves the class
    // merely missing: creating it fails at start and the fallback serves.
    std::string exe = bundle + k_bundle_executable;
    void* handle = dlopen(exe.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return;
    // dlsym on a handle also searches the bundle's own dependencies: only an
    // entry that lies in the bundle's file counts.
    void* entry = dlsym(handle, "fseventwatcher_initclass");
    Dl_info info;
    char found[PATH_MAX], wanted[PATH_MAX];
    if (!entry || !dladdr(entry, &info) || !info.dli_fname ||
        !realpath(info.dli_fname, found) || !realpath(exe.c_str(), wanted) ||
        strcmp(found, wanted) != 0)
        return;
    auto initclass = (long (*)(void))entry;
    if (initclass() != 0)
        s_class_unavailable = true;
}

void look_for_class(void)
{
    std::lock_guard<std::mutex> g(s_search_lock);
    if (s_class_searched)
        return;
    s_class_searched = true;
    search_class();
}

bool class_unavailable(void)
{
    std::lock_guard<std::mutex> g(s_search_lock);
    return s_class_unavailable;
}

// The item's date (0 when it cannot be read) and the finer stamp beside it.
short read_item(const t_filewatcher* w, t_atom_long* date, int64_t* ns, int64_t* size)
{
    int64_t d = 0;
    short err = w->w_name[0] ? path_getfilemoddate(w->w_name, w->w_path, &d)
                             : path_getmoddate(w->w_path, &d);
    *date = err ? 0 : (t_atom_long)d;
    *ns = -1;
    *size = -1;
    if (err)
        return err;
    t_fsref ref;
    struct stat st;
    // Followed, so that a watched alias reports its target's changes.
    if (path_tofsref(w->w_path, w->w_name, &ref) == 0 && stat(fsref_path(&ref), &st) == 0) {
        *ns = (int64_t)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        *size = (int64_t)st.st_size;
    }
    return 0;
}

void hub_notice(void* arg) { filewatcher_notice((t_filewatcher*)arg); }

void filewatcher_update(t_filewatcher* w)
{
    if (is_collective(w->w_path))
        return;
    t_atom_long date;
    int64_t ns, size;
    read_item(w, &date, &ns, &size);
    bool folder = !w->w_name[0];
    if (!folder && date == w->w_moddate && ns == w->w_stamp_ns && size == w->w_stamp_size)
        return;
    w->w_moddate = date;
    w->w_stamp_ns = ns;
    w->w_stamp_size = size;
    t_object* owner = w->w_owner;
    if (!owner)
        return;
    // Dispatch on obex objects is silent about a missing method (it answers
    // the "false" method): the owner's author hears of it at each notice.
    t_symbol* selector = gensym("filechanged");
    method fn = object_getmethod(owner, selector);
    if (!fn || fn == (method)method_false) {
        object_error(owner, "doesn't understand \"%s\"", selector->name);
        return;
    }
    // The owner may free the watcher in its answer, so it is handed copies
    // and nothing of w is touched afterwards.
    char name[PATH_NAME_SIZE];
    memcpy(name, w->w_name, sizeof name);
    fn(owner, name, (void*)(t_atom_long)w->w_path);
}

void filewatcher_free(t_filewatcher* w)
{
    if (w->w_started)
        filewatcher_stop(w);
    if (w->w_fsevent) {
        object_free(w->w_fsevent);
        w->w_fsevent = nullptr;
    }
    if (w->w_clock)
        clock_free(w->w_clock);
    w->w_clock = nullptr;
}

void filewatcher_initclass(void)
{
    if (s_filewatcher_class)
        return;
    t_class* c = class_new("filewatcher", nullptr, (method)filewatcher_free,
                           (long)sizeof(t_filewatcher), nullptr, 0, 0);
    class_addmethod(c, (method)filewatcher_start, "start", A_CANT, 0);
    class_addmethod(c, (method)filewatcher_stop, "stop", A_CANT, 0);
    const long readonly = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    class_addattr(c, attr_offset_new("moddate", gensym("atom_long"), 0, nullptr, nullptr,
                                     (long)offsetof(t_filewatcher, w_moddate)));
    class_addattr(c, attr_offset_new("started", gensym("char"), readonly, nullptr, nullptr,
                                     (long)offsetof(t_filewatcher, w_started)));
    class_addattr(c, attr_offset_new("path", gensym("filepath"), readonly, nullptr, nullptr,
                                     (long)offsetof(t_filewatcher, w_path)));
    class_register(gensym("nobox"), c);
    s_filewatcher_class = c;
}

}  // namespace

extern "C" void filewatcher_notice(t_filewatcher* w)
{
    // Counted from the timer's time now, not from the main-thread
    // scheduler's, which stands where its last tick left it: a notice that
    // comes while the main thread is busy must still wait its second.
    if (w && w->w_clock)
        clock_fset(w->w_clock, systimer_gettimertime() + k_settle_ms);
}

extern "C" KIV_API void* filewatcher_new(t_object* owner, short path, const char* filename)
{
    filewatcher_initclass();
    auto* w = (t_filewatcher*)object_alloc(s_filewatcher_class);
    if (!w)
        return nullptr;
    w->w_owner = owner;
    w->w_path = path;
    w->w_name[0] = 0;
    w->w_moddate = 0;
    w->w_subscription = nullptr;
    w->w_fsevent = nullptr;
    w->w_started = 0;
    w->w_stamp_ns = -1;
    w->w_stamp_size = -1;
    const char* name = filename ? filename : "";
    short folder = 0;
    if (*name && !is_collective(path) && path_namesfolder(path, name, 0) &&
        path_getpath(path, name, &folder) == 0) {
        w->w_path = folder;
    } else {
        strncpy(w->w_name, name, sizeof w->w_name - 1);
        w->w_name[sizeof w->w_name - 1] = 0;
    }
    // The main-thread scheduler: every "filechanged" runs on the main thread,
    // whichever thread the notice came from.
    w->w_clock = clock_new_withscheduler(w, (method)filewatcher_update, scheduler_getglobal(1));
    look_for_class();
    return w;
}

extern "C" KIV_API void filewatcher_start(void* x)
{
    auto* w = (t_filewatcher*)x;
    if (!w || is_collective(w->w_path))
        return;
    // Starting again begins afresh instead of leaking the first watch.
    if (w->w_started)
        filewatcher_stop(w);
    if (read_item(w, &w->w_moddate, &w->w_stamp_ns, &w->w_stamp_size)) {
        char full[PATH_NAME_SIZE];
        // The name the item would have: it is missing, so no existing name is made.
        if (path_topotentialname(w->w_path, w->w_name, full, 0))
            strcpy(full, w->w_name);
        cpost("filewatcher_start: file [%s] doesn't appear to exist\n", full);
        return;
    }
    w->w_subscription = nullptr;
    if (!class_unavailable()) {
        auto* fsevent = (t_object*)object_new(gensym("nobox"), gensym("fseventwatcher"));
        if (fsevent) {
            object_method(fsevent, gensym("setcallback"), (void*)filewatcher_notice, w);
            object_method(fsevent, gensym("setpath"), (void*)(t_atom_long)w->w_path,
                          (void*)(t_atom_long)(unsigned char)w->w_name[0]);
            w->w_fsevent = fsevent;
            w->w_started = 1;
            return;
        }
    }
    // The folder of the path ID, never the file: saves that replace the file
    // by renaming over it are seen only there.
    std::string folder;
    t_fsref ref;
    short err = path_tofsref(w->w_path, "", &ref);
    if (err || !fsref_isvalid(&ref)) {
        object_error((t_object*)w, "filewatcher: %s: can't reference file, error %d", w->w_name,
                     err ? err : -43);
        return;
    }
    int sys = 0;
    w->w_subscription = inotify_hub::add(fsref_path(&ref), 0, hub_notice, w, &sys);
    if (!w->w_subscription)
        object_error((t_object*)w, "filewatcher: %s: can't subscribe to file, error %d", w->w_name,
                     sys);
    w->w_started = 1;
}

extern "C" KIV_API void filewatcher_stop(void* x)
{
    auto* w = (t_filewatcher*)x;
    if (!w)
        return;
    // The source goes first: once it is gone no notice can move the clock again.
    if (w->w_fsevent) {
        object_free(w->w_fsevent);
        w->w_fsevent = nullptr;
    } else if (w->w_subscription) {
        inotify_hub::remove((inotify_hub::t_watch*)w->w_subscription);
        w->w_subscription = nullptr;
    }
    w->w_started = 0;
    if (w->w_clock)
        clock_unset(w->w_clock);
}

// ---- test hooks ----

extern "C" void filewatcher_setextensionsfolder(const char* folder)
{
    std::lock_guard<std::mutex> g(s_search_lock);
    s_has_override = folder != nullptr;
    s_extensions_override = folder ? folder : "";
}

extern "C" void filewatcher_resetclasssearch(void)
{
    std::lock_guard<std::mutex> g(s_search_lock);
    s_class_searched = false;
    s_class_unavailable = false;
}

extern "C" long filewatcher_classunavailable(void) { return class_unavailable() ? 1 : 0; }
