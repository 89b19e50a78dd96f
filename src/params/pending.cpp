// pending.cpp: stands in for the parts of the parameter system not built
// yet: the parameter context menus.

#include "params/pending.h"

// ---- parameter context menus and colours (box context menu) ----
extern "C" long object_parameter_getcontextmenuitems(t_object*, long, const char**, char*)
{
    return 0;
}
extern "C" void object_parameter_contextaction(t_object*, long) {}
// yet: the remote-object server.

#include "params/pending.h"

#include <cstdarg>
#include <mutex>
#include <utility>
#include <vector>

#include "app/prefs_internal.h"
#include "kiv/attributes.h"
#include "kiv/binbuf.h"
#include "kiv/dispatch.h"

// ---- remote objects (remote path synchronisation) ----
// No remote-object server runs in this edition: there is no peer URL and no
// peer object, so nothing is ever sent and no socket opens. Tests stand a
// peer in to see what would be sent.
namespace {
const t_remote_peer* s_remote_peer = nullptr;
}  // namespace

extern "C" const char* kivserver_getremoteurl(void)
{
    return s_remote_peer ? s_remote_peer->url : nullptr;
}

extern "C" void* remote_object_get(const char* url, t_symbol* id, void*, void*)
{
    if (!s_remote_peer || !s_remote_peer->get || !url || !id)
        return nullptr;
    return s_remote_peer->get(url, id);
}

extern "C" t_kiv_err remote_object_method_typed(void* handle, t_symbol* s, long ac, t_atom* av,
                                                t_atom* rv, void*, void*)
{
    if (!s_remote_peer || !s_remote_peer->send || !handle || !s)
        return -1;
    return s_remote_peer->send(handle, s, ac, av, rv);
}

extern "C" void remote_setpeer(const t_remote_peer* peer) { s_remote_peer = peer; }

// ---- the remote-object server (application object: startkivserver) ----
extern "C" void* kivserver_new(void) { return nullptr; }
extern "C" void kivserver_start(void*, long, t_atom*) {}
extern "C" void kivserver_free(void*) {}
char g_kivremote_cpost_enable = 0;
