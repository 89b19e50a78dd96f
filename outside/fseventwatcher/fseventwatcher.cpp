// fseventwatcher.cpp: the outside class "fseventwatcher". Each object watches
// one folder through the process's one inotify thread and calls its notice
// function with its argument whenever something in the folder may have
// changed. It sees the plug-in interface only.

#include <cstdio>
#include <cstring>

#include "kiv/classes.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "platform/inotify_hub.h"

namespace {

typedef void (*t_noticefn)(void* arg);

struct t_fseventwatcher {
    t_object f_ob;
    t_noticefn f_fn;
    void* f_arg;
    inotify_hub::t_watch* f_watch;
    short f_path;          // what setpath asked for, kept to watch again
    char f_first;
    bool f_haspath;
};

t_class* s_fseventwatcher_class = nullptr;

// Called on the hub's thread: the notice function only moves a clock.
void fsevent_relay(void* arg)
{
    auto* x = (t_fseventwatcher*)arg;
    if (x->f_fn)
        x->f_fn(x->f_arg);
}

void fsevent_unwatch(t_fseventwatcher* x)
{
    inotify_hub::remove(x->f_watch);
    x->f_watch = nullptr;
}

void* fsevent_new(void)
{
    auto* x = (t_fseventwatcher*)object_alloc(s_fseventwatcher_class);
    if (!x)
        return nullptr;
    x->f_fn = nullptr;
    x->f_arg = nullptr;
    x->f_watch = nullptr;
    x->f_path = 0;
    x->f_first = 0;
    x->f_haspath = false;
    return x;
}

// Freeing ends the watch; when it returns no notice is running or to come.
void fsevent_free(t_fseventwatcher* x) { fsevent_unwatch(x); }

// The folder of the path ID is watched; the first byte of the watched name
// narrows the notices to names starting with it (0: the whole folder). The
// owner compares dates, so a notice too many costs one look at the file.
void fsevent_watch(t_fseventwatcher* x)
{
    fsevent_unwatch(x);
    t_fsref ref;
    if (path_tofsref(x->f_path, "", &ref) || !ref.r_path) {
        object_error(&x->f_ob, "can't find the folder of path %d", (int)x->f_path);
        return;
    }
    int err = 0;
    x->f_watch = inotify_hub::add(ref.r_path, x->f_first, fsevent_relay, x, &err);
    if (!x->f_watch)
        object_error(&x->f_ob, "can't watch %s: %s", ref.r_path, strerror(err));
}

void fsevent_setpath(t_fseventwatcher* x, t_atom_long path, t_atom_long first)
{
    x->f_path = (short)path;
    x->f_first = (char)first;
    x->f_haspath = true;
    fsevent_watch(x);
}

void fsevent_setcallback(t_fseventwatcher* x, t_noticefn fn, void* arg)
{
    // The hub's thread reads the function: change it with no watch running,
    // then watch again what was watched.
    fsevent_unwatch(x);
    x->f_fn = fn;
    x->f_arg = arg;
    if (x->f_haspath)
        fsevent_watch(x);
}

}  // namespace

extern "C" KIV_API long fseventwatcher_initclass(void)
{
    // The loader may call in again after a fresh search: one class is enough.
    if (s_fseventwatcher_class)
        return 0;
    t_class* c = class_new("fseventwatcher", (method)fsevent_new, (method)fsevent_free,
                           (long)sizeof(t_fseventwatcher), nullptr, 0, 0);
    if (!c)
        return -1;
    class_addmethod(c, (method)fsevent_setcallback, "setcallback", A_CANT, 0);
    class_addmethod(c, (method)fsevent_setpath, "setpath", A_CANT, 0);
    if (class_register(gensym("nobox"), c))
        return -1;
    s_fseventwatcher_class = c;
    return 0;
}
