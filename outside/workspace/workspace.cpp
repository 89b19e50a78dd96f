// workspace.cpp: the outside class "workspace". "revealinfinder" (path ID,
// file name) opens the folder that holds the item in the desktop's file
// browser through xdg-open, started directly: no shell ever sees the name.

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "kiv/bundle.h"
#include "kiv/classes.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/symbols.h"

extern char** environ;

namespace {

struct t_workspace {
    t_object w_ob;
};

t_class* s_workspace_class = nullptr;

void* workspace_new(void) { return object_alloc(s_workspace_class); }

void* workspace_revealinfinder(t_workspace* x, long path, const char* name)
{
    t_fsref ref;
    if (path_tofsref((short)path, "", &ref) || !ref.r_path) {
        object_error(&x->w_ob, "revealinfinder: no such folder");
        return nullptr;
    }
    // A file is shown by opening the folder that holds it.
    std::string folder = ref.r_path;
    (void)name;
    const char* argv[] = {"xdg-open", folder.c_str(), nullptr};
    pid_t pid = 0;
    int err = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ);
    if (err) {
        object_error(&x->w_ob, "revealinfinder: can't run xdg-open: %s", strerror(err));
        return nullptr;
    }
    // Reaped in the background, so no finished child is left behind.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return nullptr;
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    if (s_workspace_class)
        return 0;
    t_class* c = class_new("workspace", (method)workspace_new, nullptr, (long)sizeof(t_workspace),
                           nullptr, 0, 0);
    if (!c)
        return -1;
    class_addmethod(c, (method)workspace_revealinfinder, "revealinfinder", A_CANT, 0);
    if (class_register(gensym("nobox"), c))
        return -1;
    s_workspace_class = c;
    return 0;
}
