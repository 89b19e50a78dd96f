// external_load.cpp: loading external bundles (NAME.kvo/Contents/Linux/*.so)
// and calling their main inside an install context. Bundles that fail are
// remembered until the low-priority queue next runs, so a patcher full of one
// broken external complains once; what the dynamic loader writes to the
// standard error stream while loading is shown in the console.

#include "loader/loader_internal.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/kiv_internal.h"
#include "files/fileformats_internal.h"
#include "kernel/old_classes_internal.h"
#include "kernel/post_internal.h"
#include "kiv/bundle.h"
#include "kiv/classes.h"
#include "kiv/fileops.h"
#include "kiv/hashtab.h"
#include "kiv/kernel.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/special_folders.h"
#include "loader/collective_internal.h"
#include "loader/xpcoll_internal.h"
#include "object/class_properties.h"
#include "object/object_internal.h"
#include "platform/fsref.h"
#include "platform/plist.h"

namespace {

t_hashtab* external_loadfailhash = nullptr;

// The capture file: made with mkstemp on first need and kept open, so it is
// never reopened by a name someone else could have replaced.
char s_install_filepath[1024] = "";
int s_capture_fd = -1;
int s_saved_stderr = -1;
bool s_capturing = false;

t_symbol* full_pathname(short path, const char* filename)
{
    char name[PATH_NAME_SIZE];
    if (path_topathname(path, filename, name))
        return nullptr;
    return gensym(name);
}

void loadfail_clear(t_object*, t_symbol*, short, t_atom*)
{
    if (external_loadfailhash)
        hashtab_clear(external_loadfailhash);
}

bool loadfail_known(short path, const char* filename)
{
    if (!external_loadfailhash)
        return false;
    t_symbol* name = full_pathname(path, filename);
    t_atom_long value = 0;
    return name && !hashtab_lookuplong(external_loadfailhash, name, &value);
}

void loadfail_record(short path, const char* filename)
{
    if (!external_loadfailhash) {
        if (!(external_loadfailhash = hashtab_new(0)))
            return;
        hashtab_flags(external_loadfailhash, OBJ_FLAG_DATA);
    }
    t_symbol* name = full_pathname(path, filename);
    if (!name)
        return;
    hashtab_storelong(external_loadfailhash, name, 1);
    defer_low(nullptr, loadfail_clear, nullptr, 0, nullptr);
}

bool capture_makefile()
{
    if (s_capture_fd >= 0)
        return true;
    t_fsref folder = {};
    if (path_tofsref(path_tempfolder(), "", &folder) || !fsref_path(&folder) ||
        !*fsref_path(&folder))
        return false;
    int n = snprintf(s_install_filepath, sizeof s_install_filepath, "%s/kivinstallXXXXXX",
                     fsref_path(&folder));
    if (n < 0 || n >= (int)sizeof s_install_filepath) {
        s_install_filepath[0] = 0;
        return false;
    }
    // Not inherited by programs the process starts.
    s_capture_fd = mkostemp(s_install_filepath, O_CLOEXEC);
    if (s_capture_fd < 0) {
        s_install_filepath[0] = 0;
        return false;
    }
    return true;
}

void capture_begin()
{
    if (s_capturing || !capture_makefile())
        return;
    fflush(stderr);
    s_saved_stderr = dup(STDERR_FILENO);
    if (s_saved_stderr < 0)
        return;
    if (ftruncate(s_capture_fd, 0) || lseek(s_capture_fd, 0, SEEK_SET) < 0 ||
        dup2(s_capture_fd, STDERR_FILENO) < 0) {
        close(s_saved_stderr);
        s_saved_stderr = -1;
        return;
    }
    s_capturing = true;
}

void capture_end()
{
    if (!s_capturing)
        return;
    fflush(stderr);
    dup2(s_saved_stderr, STDERR_FILENO);
    close(s_saved_stderr);
    s_saved_stderr = -1;
    s_capturing = false;
}

void capture_post()
{
    if (s_capture_fd < 0)
        return;
    int fd = dup(s_capture_fd);
    FILE* f = fd < 0 || lseek(fd, 0, SEEK_SET) < 0 ? nullptr : fdopen(fd, "r");
    if (!f) {
        if (fd >= 0)
            close(fd);
        return;
    }
    char line[256];
    while (fgets(line, sizeof line, f)) {
        line[strcspn(line, "\n")] = 0;
        // The newline that ends a line longer than the buffer arrives alone.
        if (line[0])
            post(" %s", line);
    }
    fclose(f);
    unlink(s_install_filepath);
    close(s_capture_fd);
    s_capture_fd = -1;
    s_install_filepath[0] = 0;
}

// main must come from the bundle itself: a lookup through the handle also
// searches its dependencies, which would answer with the host's own main.
bool lies_in(void* fn, const std::string& executable)
{
    Dl_info info = {};
    if (!fn || !dladdr(fn, &info) || !info.dli_fname)
        return false;
    char a[PATH_MAX];
    char b[PATH_MAX];
    return realpath(info.dli_fname, a) && realpath(executable.c_str(), b) && !strcmp(a, b);
}

}  // namespace

extern "C" short external_load(const char* filename, short path, t_symbol* classname)
{
    if (!filename || !classname)
        return -1;
    if (path >= 0 && !xpcoll_extload(filename, classname, path))
        return 0;
    char suffix[PATH_NAME_SIZE] = "";
    t_fourcc type = 0;
    if (fileformat_ispkg(filename, path, suffix, &type)) {
        if (type == KIV_FOURCC('i', 'L', 'a', 'X') || !strcasecmp(suffix, ".kvo"))
            return external_bundleload(nullptr, filename, classname->name, path);
        return -1;
    }
    // No resource forks exist here, so this fails as for a file without
    // one; were one ever opened, it could hold no code fragment we run.
    if (short err = path_openresfile(filename, path, nullptr, READ_PERM))
        return err;
    error("%s: unknown external object type", filename);
    return -1;
}

extern "C" short external_fragload(void*, const char* filename, const char*, short path)
{
    if (g_kiv_disablecfmobjects.load()) {
        char name[PATH_NAME_SIZE];
        const char* shown = filename ? filename : "";
        if (path <= 0 && !path_topathname(path, shown, name))
            shown = name;
        error("%s: loading old CFM externals disabled", shown);
    }
    // Nothing was loaded, so callers must not go on as if a class existed.
    return -1;
}

extern "C" short external_bundleload(void* image, const char* filename, const char* classname,
                                     short path)
{
    if (!filename || !classname)
        return -1;
    if (image) {
        error("can't load extern %s from memory", filename);
        return -1;
    }
    if (loadfail_known(path, filename))
        return -1;
    t_fsref ref = {};
    if (short err = path_tofsref(path, filename, &ref))
        return err;
    const char* location = fsref_path(&ref);
    if (!location || !*location)
        return -1;
    std::string bundle = location;
    if (!fsref_isfolder(&ref)) {
        error("%s: unable to create object bundle", classname);
        loadfail_record(path, filename);
        return -1;
    }
    std::string executable = plist_bundleexecutable(bundle);

    capture_begin();
    void* handle = dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // The dynamic loader's reason belongs with what the loading wrote.
        const char* why = dlerror();
        if (s_capturing && why)
            fprintf(stderr, "%s\n", why);
    }
    capture_end();
    if (!handle) {
        error("%s: unable to load object bundle executable", classname);
        capture_post();
        loadfail_record(path, filename);
        return -1;
    }

    void* entry = dlsym(handle, "main");
    if (!lies_in(entry, executable)) {
        error("%s: unable to load extern, object has no 'main' function", classname);
        loadfail_record(path, filename);
        return -1;
    }

    t_symbol* name = gensym(classname);
    t_symbol* ps_install = gensym("#I");
    auto* loader_entry = (t_messlist*)sysmem_newptrclear(sizeof(t_messlist));
    if (!loader_entry)
        return -1;
    loader_entry->sel = name;
    ps_install->thing = (t_object*)name;
    c_setup(loader_entry, name, path, gensym(filename));
    ((t_bundle_main)entry)(handle);
    c_install(nullptr);
    ps_install->thing = nullptr;
    sysmem_freeptr(loader_entry);

    classfilename_verify_version(filename, path, classname, 1);
    return 0;
}

extern "C" KIV_API long force_install(void)
{
    bug("force_install: no longer supported");
    return 0;
}

extern "C" void Install(void) {}

extern "C" void external_close(short)
{
    // No resource file is ever opened here (there are no resource forks), and
    // one an open collective owns would stay open for the collective anyway.
}

extern "C" short IsExternal(t_symbol* classname)
{
    return classname && classname_isexternal(classname) ? 1 : 0;
}

extern "C" short external_vol(t_symbol* classname)
{
    return classname ? classname_getpath(classname) : 0;
}
