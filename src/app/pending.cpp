// pending.cpp: stands in for the application object until it is built: its
// settings keep their defaults and there are no string resources.

#include "app/pending.h"

std::atomic<char> g_kiv_mirrortoconsole{0};

extern "C" long sysres_getstring(short resource_id, long number, char* out)
{
    if (out)
        out[0] = 0;
    return -1;
}

extern "C" long kiv_debugsetting(void) { return 0; }

extern "C" long kiv_showconsoleatstartup(void) { return 0; }

extern "C" long isnewex(void*) { return 0; }

// ---- Object Defaults (attribute dispatch) ----
extern "C" void defaults_register(struct kivclass*, struct object*) {}

// ---- creation table ----
extern "C" void* vpatcher_new(long, long, long, long) { return nullptr; }

// ---- quitting and the overdrive lock (message-stack debugger) ----
std::atomic<char> g_kiv_quitting{0};

extern "C" void kiv_unlockoverdrive(void*, long) {}

// ---- the application's version word (compatibility entry points) ----
extern "C" unsigned short kiv_getversionword(void) { return 0; }

// ---- the overdrive flag and "disableschedstop" (scheduler poll) ----
std::atomic<char> g_kiv_overdrive{0};
std::atomic<char> g_kiv_disableschedstop{0};

// ---- the refresh interval (system queue elements) ----
extern "C" double kiv_getrefreshinterval(void) { return 1000.0 / 30.0; }
