// remote_pathsync_internal.h: the object that keeps a remote peer's search
// path in step with ours, and the hooks through which the search list tells
// it of its roots.
#pragma once

#include "kiv/kernel.h"

extern "C" {

// An instance, made by class name in "nobox" with the peer's object id as
// its first argument. The newest instance is the one the search list tells.
typedef struct remotekivpathsync {
    t_object r_ob;
    t_symbol* r_localobjid;    // "localobjid": bound to the instance, for the peer
    t_symbol* r_remoteobjid;   // "remoteobjid": the peer's object, or null
    void* r_remoteobject;      // its handle once bound
    t_atom_long r_busy;        // set while a peer's change is applied, so it is not sent back
} t_remotekivpathsync;

// Registers the class (path_init); a second call does nothing.
void remotekivpathsync_initclass(void);
// A root joined the search list / is about to leave it: told to the newest
// instance, which announces it to its peer; nothing without one.
void remotekivpathsync_notifypathadded(short path, long recursive);
void remotekivpathsync_notifypathwillberemoved(short path);
// The newest instance, or null.
t_remotekivpathsync* remotekivpathsync_getsingleton(void);

}  // extern "C"
