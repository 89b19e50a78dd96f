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

// ---- object debugging and Object Defaults (dictionary) ----
// Object debugging is off until the application object exists.
extern "C" long kivdebug_setformat(struct symbol*, const char*, ...) { return 0; }

extern "C" struct object* defaults_getinstance(void) { return nullptr; }

extern "C" long defaults_getatom(struct object*, struct symbol*, struct symbol*, struct atom*)
{
    return -1;
}

// ---- the file layer's settings: aliases, standalone mode, preferences resource file ----
std::atomic<char> g_kiv_resolvealias{0};
short g_kiv_prefresfile = 0;
static std::atomic<short> s_kiv_standalone{0};

extern "C" short single_check(void) { return 0; }

extern "C" void kiv_setstandalone(short flag) { s_kiv_standalone = flag; }

extern "C" short kiv_getstandalone(void) { return s_kiv_standalone; }
