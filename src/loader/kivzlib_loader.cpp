// kivzlib_loader.cpp: finds the outside "kivzlib" class. Its bundle lies in
// the application's extensions folder; until classes load by name, the
// collective code loads that one bundle itself and runs its main once.

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>

#include "loader/collective_internal.h"
#include "kiv/bundle.h"
#include "kiv/kernel.h"
#include "kiv/paths.h"
#include "platform/fsref.h"

namespace {

const char* const k_bundle = "kivzlib.kvo";
const char* const k_executable = "/Contents/Linux/kivzlib.so";

std::mutex s_lock;
bool s_tried = false;
bool s_has_override = false;
std::string s_override;

bool class_present(void)
{
    return class_findbyname(gensym("nobox"), gensym("kivzlib")) != nullptr;
}

bool folder_of(short path, std::string* out)
{
    t_fsref ref;
    if (path_tofsref(path, "", &ref) || !fsref_isvalid(&ref) || !fsref_path(&ref))
        return false;
    *out = fsref_path(&ref);
    return true;
}

// The executable of the first bundle found: the maker folder's extensions,
// then the ones inside the application bundle.
bool find_executable(std::string* exe)
{
    std::string folders[2];
    int count = 0;
    if (s_has_override) {
        folders[count++] = s_override;
    } else {
        std::string f;
        if (folder_of(path_getsupportpath(), &f))
            folders[count++] = f + "/extensions";
        if (folder_of(path_contentspath(), &f))
            folders[count++] = f + "/support/extensions";
    }
    for (int i = 0; i < count; i++) {
        std::string candidate = folders[i] + "/" + k_bundle + k_executable;
        t_fsref ref;
        if (fsref_frompath(candidate.c_str(), &ref, 1) == 0) {
            *exe = candidate;
            return true;
        }
    }
    return false;
}

void load_bundle(void)
{
    std::string exe;
    if (!find_executable(&exe))
        return;
    void* handle = dlopen(exe.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error("kivzlib: can't load %s: %s", exe.c_str(), why ? why : "");
        return;
    }
    // dlsym on a handle searches the bundle's dependencies too: only a main
    // that lies in the bundle's own file counts.
    void* entry = dlsym(handle, "main");
    Dl_info info;
    char found[PATH_MAX], wanted[PATH_MAX];
    if (!entry || !dladdr(entry, &info) || !info.dli_fname || !realpath(info.dli_fname, found) ||
        !realpath(exe.c_str(), wanted) || strcmp(found, wanted) != 0) {
        error("kivzlib: %s has no main", exe.c_str());
        return;
    }
    ((t_bundle_main)entry)(handle);
}

}  // namespace

extern "C" short kivzlib_load(void)
{
    std::lock_guard<std::mutex> g(s_lock);
    if (class_present())
        return 0;
    if (!s_tried) {
        s_tried = true;
        load_bundle();
    }
    return class_present() ? 0 : -1;
}

extern "C" void kivzlib_setextensionsfolder(const char* folder)
{
    std::lock_guard<std::mutex> g(s_lock);
    s_has_override = folder != nullptr;
    s_override = folder ? folder : "";
    s_tried = false;
}
