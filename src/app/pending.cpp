// pending.cpp: stands in for the application object until it is built: its
// settings keep their defaults and there are no string resources.

#include "app/pending.h"

#include "kiv/atoms.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

extern "C" long sysres_getstring(short resource_id, long number, char* out)
{
    if (out)
        out[0] = 0;
    return -1;
}

extern "C" long kiv_debugsetting(void) { return 0; }

extern "C" long kiv_showconsoleatstartup(void) { return 0; }

extern "C" long isnewex(void*) { return 0; }

// ---- creation table ----
// A patcher asked for by "#PO" takes the text; otherwise a new one, locked
// and not shown.
extern "C" void* vpatcher_new(long left, long top, long right, long bottom)
{
    t_symbol* po = gensym("#PO");
    if (t_object* taken = po->thing) {
        po->thing = nullptr;
        return taken;
    }
    t_atom a[6];
    atom_setfloat(a, (double)left);
    atom_setfloat(a + 1, (double)top);
    atom_setfloat(a + 2, (double)(right - left));
    atom_setfloat(a + 3, (double)(bottom - top));
    atom_setlong(a + 4, 1);
    atom_setlong(a + 5, 0);
    return object_new_typed(gensym("nobox"), gensym("jpatcher"), 6, a);
}

// ---- quitting and the overdrive lock (message-stack debugger) ----
std::atomic<char> g_kiv_quitting{0};

// ---- the application's version word (compatibility entry points) ----
extern "C" unsigned short kiv_getversionword(void) { return 0; }

// ---- the overdrive flag and "disableschedstop" (scheduler poll) ----
std::atomic<char> g_kiv_overdrive{0};
std::atomic<char> g_kiv_disableschedstop{0};

// ---- object debugging and Object Defaults (dictionary) ----
// Object debugging is off until the application object exists.
extern "C" long kivdebug_setformat(struct symbol*, const char*, ...) { return 0; }


// ---- the file layer's settings: aliases, standalone mode, preferences resource file ----
short g_kiv_prefresfile = 0;
static std::atomic<short> s_kiv_standalone{0};

extern "C" short single_check(void) { return 0; }

extern "C" void kiv_setstandalone(short flag) { s_kiv_standalone = flag; }

extern "C" short kiv_getstandalone(void) { return s_kiv_standalone; }

// ---- the "cantclosetoplevelpatchers" option (collectives) ----
extern "C" long kiv_getcantclosetoplevelpatchers(void) { return 0; }

// ---- the "noloadbangdisable" option (loadbang objects) ----
extern "C" long kiv_getnoloadbangdisable(void) { return 0; }

// ---- start-up and shutdown steps (start-up sequence) ----
extern "C" void get_kivversion(void) {}
extern "C" void startup_load(const char*) {}
extern "C" void startup_load_from_packages(const char*) {}
extern "C" void kivupdatechecker_init(void) {}
extern "C" void single_open(void) {}
extern "C" long single_checkappforfiles(void) { return 0; }

