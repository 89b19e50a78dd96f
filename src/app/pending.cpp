// pending.cpp: stands in for the application object's options until they
// are built: they keep their defaults.

#include "app/pending.h"

extern "C" long kiv_showconsoleatstartup(void) { return 0; }

// ---- quitting and the overdrive lock (message-stack debugger) ----
std::atomic<char> g_kiv_quitting{0};

// ---- the overdrive flag and "disableschedstop" (scheduler poll) ----
std::atomic<char> g_kiv_overdrive{0};
std::atomic<char> g_kiv_disableschedstop{0};


// ---- the file layer's settings: aliases, standalone mode, preferences resource file ----
short g_kiv_prefresfile = 0;
static std::atomic<short> s_kiv_standalone{0};

extern "C" void kiv_setstandalone(short flag) { s_kiv_standalone = flag; }

extern "C" short kiv_getstandalone(void) { return s_kiv_standalone; }



