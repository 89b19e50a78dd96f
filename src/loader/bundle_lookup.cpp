// bundle_lookup.cpp: the platform layer's small bundle lookups: a system
// framework by name, the bundle around a piece of code, and plug-in support
// bundles in the folder the administrator names.

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "kiv_build_settings.h"
#include "loader/loader_internal.h"
#include "platform/cfbundle.h"

namespace {

// Any failure to make or load the framework's bundle.
const long kBundleError = -4960;

// The system-wide frameworks folder keeps its macOS path, as the API
// framework's does; it is never created here.
const char* const kSystemFrameworks = "/Library/Frameworks";

// Only the administrator decides where plug-in support bundles come from:
// the file counts only when root owns it and nobody else may write it.
const char* const kLocationFile = "/etc/kiv/pluginlib-location.txt";
const long kLocationOwner = 0;
const long kLocationBytes = 512;

std::mutex s_override_lock;
std::string s_frameworks_override;
std::string s_location_override;
long s_location_owner = kLocationOwner;
std::string s_default_override;

std::string overridden(const std::string& value, const char* otherwise)
{
    std::lock_guard<std::mutex> hold(s_override_lock);
    return value.empty() ? otherwise : value;
}

// The file of the image that holds the address, with links resolved. The
// main program's map has no name, and its argv[0] may be relative to a
// folder long left, so its file comes from the process itself.
bool image_file(const void* address, std::string* out)
{
    Dl_info info = {};
    struct link_map* map = nullptr;
    if (!address || !dladdr1(address, &info, (void**)&map, RTLD_DL_LINKMAP))
        return false;
    const char* file = map && map->l_name && *map->l_name ? map->l_name : nullptr;
    char real[PATH_MAX];
    if (file) {
        if (!realpath(file, real))
            return false;
    } else {
        ssize_t n = readlink("/proc/self/exe", real, sizeof real - 1);
        if (n <= 0)
            return false;
        real[n] = 0;
    }
    *out = real;
    return true;
}

t_cfbundle* bundle_in(const std::string& base, const char* name)
{
    std::string folder = base + "/" + name;
    return folder.size() < PATH_MAX ? cfbundle_create(folder.c_str()) : nullptr;
}

}  // namespace

extern "C" short bundle_folderofimage(const char* image, char* out, long size)
{
    if (!image || !out || size <= 0)
        return -1;
    out[0] = 0;
    // The last "Contents" component is the innermost bundle: a framework
    // inside an application is its own bundle, and a folder named
    // "Contents" above the application is not one.
    std::string path = image;
    size_t at = path.rfind("/Contents/");
    if (at == std::string::npos || at == 0)
        return -1;
    if ((long)at >= size)
        return -1;
    memcpy(out, path.data(), at);
    out[at] = 0;
    return 0;
}

extern "C" void loadframework_setfolder(const char* folder)
{
    std::lock_guard<std::mutex> hold(s_override_lock);
    s_frameworks_override = folder ? folder : "";
}

extern "C" void pluginlib_setlocationfile(const char* file, long owner)
{
    std::lock_guard<std::mutex> hold(s_override_lock);
    s_location_override = file ? file : "";
    s_location_owner = file ? owner : kLocationOwner;
}

extern "C" void pluginlib_setdefaultfolder(const char* folder)
{
    std::lock_guard<std::mutex> hold(s_override_lock);
    s_default_override = folder ? folder : "";
}

extern "C" KIV_API long LoadFrameworkBundle(const char* name, struct cfbundle** out)
{
    if (!out)
        return kBundleError;
    *out = nullptr;
    if (!name || !*name)
        return kBundleError;
    t_cfbundle* b = bundle_in(overridden(s_frameworks_override, kSystemFrameworks), name);
    if (!b)
        return kBundleError;
    if (!cfbundle_loadexecutable(b)) {
        cfbundle_release(b);
        return kBundleError;
    }
    *out = b;
    return 0;
}

extern "C" KIV_API struct cfbundle* GetCurrentlyExecutingBundleOfFunction(const void* address)
{
    std::string image;
    char folder[PATH_MAX];
    if (!image_file(address, &image) || bundle_folderofimage(image.c_str(), folder, sizeof folder))
        return nullptr;
    return cfbundle_create(folder);
}

extern "C" KIV_API struct cfbundle* GetCurrentlyExecutingBundle(void)
{
    return GetCurrentlyExecutingBundleOfFunction((const void*)&GetCurrentlyExecutingBundle);
}

extern "C" KIV_API long pluginlib_getlocation(char* buffer)
{
    if (!buffer)
        return 0;
    buffer[0] = 0;
    std::string file;
    long owner;
    {
        std::lock_guard<std::mutex> hold(s_override_lock);
        file = s_location_override.empty() ? kLocationFile : s_location_override;
        owner = s_location_owner;
    }
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // Checked on the open file, so a file swapped in after the check is not
    // the one read.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (long)st.st_uid != owner ||
        (st.st_mode & (S_IWGRP | S_IWOTH))) {
        close(fd);
        return 0;
    }
    char text[kLocationBytes];
    ssize_t n;
    do
        n = read(fd, text, sizeof text - 1);
    while (n < 0 && errno == EINTR);
    close(fd);
    if (n < 0)
        return 0;
    text[n] = 0;
    if (char* newline = strchr(text, '\n'))
        *newline = 0;
    memcpy(buffer, text, strlen(text) + 1);
    return 1;
}

extern "C" KIV_API struct cfbundle* pluginlib_find(const char* name)
{
    if (!name || !*name)
        return nullptr;
    const std::string fallback = overridden(s_default_override, KIV_PLUGIN_SUPPORT_DIR);
    char location[kLocationBytes];
    std::string base = pluginlib_getlocation(location) && location[0] ? location : fallback;
    t_cfbundle* b = bundle_in(base, name);
    if (!b && base != fallback)
        b = bundle_in(fallback, name);
    return b;
}
