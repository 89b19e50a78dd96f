// filewatcher_internal.h: the watcher record and the hooks tests use to point
// the search for the "fseventwatcher" bundle elsewhere and to run it again.
#pragma once

#include <cstdint>

#include "kiv/filewatcher.h"
#include "kiv/objects.h"
#include "kiv/paths.h"

struct t_filewatcher {
    t_object w_ob;
    t_object* w_owner;
    short w_path;
    char w_name[PATH_NAME_SIZE];
    t_atom_long w_moddate;      // "moddate": whole seconds since 1904
    void* w_clock;
    void* w_subscription;       // the fallback folder watch, or null
    t_object* w_fsevent;        // the "fseventwatcher" object, or null
    char w_started;
    // Finer than "moddate", so that saves within one second are told apart.
    int64_t w_stamp_ns;
    int64_t w_stamp_size;
};

extern "C" {

// The folder searched for fseventwatcher.kvo instead of the application's
// extensions folders; null restores those. Takes effect at the next search.
void filewatcher_setextensionsfolder(const char* folder);
// Forgets the outcome of the class search, so the next filewatcher_new
// searches again.
void filewatcher_resetclasssearch(void);
// What the search found: 1 when the class is known to be unavailable.
long filewatcher_classunavailable(void);
// What every change notice calls, from any thread: moves the update clock.
void filewatcher_notice(t_filewatcher* w);

}  // extern "C"
