// pending.cpp: stands in for the application shell until it is built.

#include "shell/pending.h"

#include "platform/syslog.h"

extern "C" void cocoa_utils_outputdebugstring(const char* text) { syslog_write(text); }

// ---- alerts ----

#include <cstdarg>
#include <cstdio>

extern "C" void ouchstring(const char* format, ...)
{
    char text[2048];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    syslog_write(text);
}

// ---- application class: the millisecond counter (message-stack debugger) ----
#include <chrono>

#include "kiv/kernel.h"

extern "C" unsigned long systime_ms(void)
{
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return (unsigned long)(uint32_t)ms;
}

// ---- the tick counter (list processor seeding) ----
#include "kiv/systime.h"

extern "C" KIV_API unsigned long systime_ticks(void)
{
    return (unsigned long)((double)systime_ms() * 0.06);
}

// ---- Command-period and the start-up window (scheduler poll) ----
extern "C" short CmdPeriodDown(void) { return 0; }

extern "C" void sysabout_post(const char*, ...) {}

// ---- the tick count (random seeding) (builtins: random) ----
#include <atomic>

extern "C" long UniqueTickCount(void)
{
    static std::atomic<long> last{0};
    using namespace std::chrono;
    long now = (long)(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count() *
                      60 / 1000000);
    // Two calls within one tick still get distinct counts.
    long seen = last.load(std::memory_order_relaxed);
    long next;
    do {
        next = now > seen ? now : seen + 1;
    } while (!last.compare_exchange_weak(seen, next, std::memory_order_relaxed));
    return next;
}

// ---- the font panel (main-thread tick) ----
extern "C" long cocoa_utils_fontpanel_isvisible(void) { return 0; }

// ---- the name-and-password dialog and the version text (application object) ----
#include <cstdio>

#include "kiv_build_settings.h"

extern "C" const char* sysabout_getversion(char* text)
{
    if (text)
        snprintf(text, 256, "Version %s", KIV_VERSION_TEXT);
    return text;
}

// ---- window activation, the welcome screen and explained alerts (application class, quitting) ----
extern "C" short advise_explain(const char* message, const char* explanation, const char*,
                                const char*, const char*)
{
    if (!message)
        return 0;
    syslog_write(message);
    if (explanation && *explanation)
        syslog_write(explanation);
    return 1;
}

// ---- the pointer (application object) ----
namespace {
long s_pending_cursorpos = 0;
}  // namespace
extern "C" void movecursor(long packed) { s_pending_cursorpos = packed; }
extern "C" long movecursor_last(void) { return s_pending_cursorpos; }

// ---- the about box, templates and preference editors (menu commands) ----
extern "C" void* sysabout_show(long) { return nullptr; }
extern "C" void templates_enumerate(struct object*, struct object*) {}
extern "C" void prefeditors_enumerate(struct object*, struct object*) {}
extern "C" void prefeditors_fromcmd(t_atom_long) {}
