// cfbundle.cpp: bundles and frameworks on disk. A bundle is a folder with
// Contents/Linux/NAME.so, NAME being what Contents/Info.plist names as
// "CFBundleExecutable" or else the folder's base name; its executable is
// opened with dlopen on first use and its functions found with dlsym.

#include "platform/cfbundle.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "files/paths_internal.h"
#include "kiv/memory.h"
#include "platform/fsref.h"
#include "platform/plist.h"

struct cfbundle {
    char folder[PATH_MAX];
    void* handle;
};

namespace {

std::mutex s_override_lock;
std::string s_override_frameworks;   // set by tests; "" means none

bool is_folder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ends_with(const std::string& s, const char* tail)
{
    size_t n = strlen(tail);
    return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

// The application bundle: the file layer has found it from /proc/self/exe;
// a test binary stands for itself there, so then libkiv's own file decides
// (it lies in NAME.app/Contents/Linux when the library is the real one).
bool app_bundle_folder(std::string* out)
{
    t_fsref app;
    if (path_getappfsref(&app) == 0) {
        std::string path = fsref_path(&app);
        if (ends_with(path, ".app") && is_folder(path)) {
            *out = path;
            return true;
        }
    }
    Dl_info info = {};
    char real[PATH_MAX];
    if (!dladdr((void*)&cfbundle_privateframeworksfolder, &info) || !info.dli_fname ||
        !realpath(info.dli_fname, real))
        return false;
    std::string lib = real;
    std::string folder = lib.substr(0, lib.rfind('/'));
    if (!ends_with(folder, "/Contents/Linux"))
        return false;
    std::string bundle = folder.substr(0, folder.size() - strlen("/Contents/Linux"));
    if (!ends_with(bundle, ".app"))
        return false;
    *out = bundle;
    return true;
}

}  // namespace

extern "C" short cfbundle_privateframeworksfolder(char* out, long size)
{
    if (!out || size <= 0)
        return -1;
    std::string folder;
    {
        std::lock_guard<std::mutex> hold(s_override_lock);
        folder = s_override_frameworks;
    }
    if (folder.empty()) {
        std::string bundle;
        if (!app_bundle_folder(&bundle))
            return -1;
        folder = bundle + "/Contents/Frameworks";
    }
    if ((long)folder.size() >= size)
        return -1;
    memcpy(out, folder.c_str(), folder.size() + 1);
    return 0;
}

extern "C" short cfbundle_executablesfolder(char* out, long size)
{
    std::string bundle;
    if (!out || size <= 0 || !app_bundle_folder(&bundle))
        return -1;
    const std::string folder = bundle + "/Contents/Linux";
    if ((long)folder.size() >= size)
        return -1;
    memcpy(out, folder.c_str(), folder.size() + 1);
    return 0;
}

extern "C" void cfbundle_setprivateframeworksfolder(const char* folder)
{
    std::lock_guard<std::mutex> hold(s_override_lock);
    s_override_frameworks = folder ? folder : "";
}

extern "C" t_cfbundle* cfbundle_create(const char* folder)
{
    if (!folder || !*folder || strlen(folder) >= PATH_MAX)
        return nullptr;
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!is_folder(path))
        return nullptr;
    auto* b = reinterpret_cast<t_cfbundle*>(sysmem_newptrclear(sizeof(t_cfbundle)));
    if (!b)
        return nullptr;
    memcpy(b->folder, path.c_str(), path.size() + 1);
    return b;
}

extern "C" long cfbundle_loadexecutable(t_cfbundle* b)
{
    if (!b)
        return 0;
    if (b->handle)
        return 1;
    char real[PATH_MAX];
    if (!realpath(plist_bundleexecutable(b->folder).c_str(), real))
        return 0;
    void* handle = dlopen(real, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return 0;
    b->handle = handle;
    return 1;
}

extern "C" void* cfbundle_getfunction(t_cfbundle* b, const char* name)
{
    if (!b || !name || !cfbundle_loadexecutable(b))
        return nullptr;
    void* fn = dlsym(b->handle, name);
    // dlsym also searches the executable's dependencies; a bundle answers
    // only for what it defines itself.
    Dl_info info = {};
    struct link_map* owner = nullptr;
    struct link_map* self = nullptr;
    if (!fn || !dladdr1(fn, &info, (void**)&owner, RTLD_DL_LINKMAP) ||
        dlinfo(b->handle, RTLD_DI_LINKMAP, &self) != 0 || owner != self)
        return nullptr;
    return fn;
}

extern "C" void cfbundle_unloadexecutable(t_cfbundle* b)
{
    if (!b || !b->handle)
        return;
    dlclose(b->handle);
    b->handle = nullptr;
}

extern "C" void cfbundle_release(t_cfbundle* b)
{
    if (!b)
        return;
    cfbundle_unloadexecutable(b);
    sysmem_freeptr(b);
}

extern "C" const char* cfbundle_folder(const t_cfbundle* b)
{
    return b ? b->folder : "";
}
