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

// ---- the system's scroll-bar preference (look and feel) ----
// Linux desktops differ and JUCE asks none of them: classic bars.
extern "C" long cocoa_utils_getscrollbarpreference(void) { return 1; }

// ---- the name-and-password dialog (application object) ----
extern "C" long jdialog_getnameandpassword(char*, char*) { return 0; }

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

// ---- the text dialog and the dialog switch (application object: testdialog) ----
long g_kiv_testing_dialogsuppress = 0;
extern "C" long jdialog_showtext(const char*, const char*, long, char** text)
{
    if (text)
        *text = nullptr;
    return 0;
}

// ---- the pointer (application object) ----
namespace {
long s_pending_cursorpos = 0;
}  // namespace
extern "C" void movecursor(long packed) { s_pending_cursorpos = packed; }
extern "C" long movecursor_last(void) { return s_pending_cursorpos; }
