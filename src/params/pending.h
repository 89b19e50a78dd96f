// pending.h: what the built modules need of the parts of the parameter
// system not built yet.
#pragma once

#include "kiv/kernel.h"
#include "kiv/parameters.h"
#include "params/parameter_system.h"

// ---- parameter context menus and colours (box context menu) ----
extern "C" {
// The parameter items of the object's context menu: appends up to max item
// texts (null: a separator) with their enabled flags; the count added. None
// while there is no parameter system.
long object_parameter_getcontextmenuitems(t_object* obj, long max, const char** items,
                                          char* enabled);
// Carries out parameter item n (from 0); nothing meanwhile.
void object_parameter_contextaction(t_object* obj, long n);
// ---- remote objects (remote path synchronisation) ----
extern "C" {
// The peer URL the remote-object server recorded: null, since no server runs.
const char* kivserver_getremoteurl(void);
// A handle of the peer's object bound by the id; null without a peer.
void* remote_object_get(const char* url, t_symbol* id, void* unused1, void* unused2);
// Sends the message to the peer's object: -1 without a peer.
t_kiv_err remote_object_method_typed(void* handle, t_symbol* s, long ac, t_atom* av, t_atom* rv,
                                     void* unused1, void* unused2);

// A peer that tests stand in for the server's: its URL and what the calls
// above hand on to it. Null takes it away. Main thread only.
typedef struct remote_peer {
    const char* url;
    void* (*get)(const char* url, t_symbol* id);
    t_kiv_err (*send)(void* handle, t_symbol* s, long ac, t_atom* av, t_atom* rv);
} t_remote_peer;
void remote_setpeer(const t_remote_peer* peer);
}  // extern "C"
// ---- the remote-object server (application object: startkivserver) ----
extern "C" {
// Not built: makes no server, so nothing listens. When built it listens on
// the loopback address or a 0700 UNIX socket and checks its peer.
void* kivserver_new(void);
void kivserver_start(void* server, long ac, t_atom* av);
void kivserver_free(void* server);
// The "debugipc" switch: the server may log sizes and selectors, never
// payloads, names or passwords.
extern char g_kivremote_cpost_enable;
}  // extern "C"
