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

// ---- Command-period and the start-up window (scheduler poll) ----
extern "C" short CmdPeriodDown(void) { return 0; }

extern "C" void sysabout_post(const char*, ...) {}

// ---- the calendar behind printed dates (fast path cache dump) ----
#include <ctime>
#include "files/file_platform.h"
extern "C" void systime_secondstodate(unsigned long seconds, t_datetime* date)
{
    time_t t = (time_t)file_platform_unixfromdate((int64_t)seconds);
    struct tm tm {};
    localtime_r(&t, &tm);
    date->year = tm.tm_year + 1900;
    date->month = tm.tm_mon + 1;
    date->day = tm.tm_mday;
    date->hour = tm.tm_hour;
    date->minute = tm.tm_min;
    date->second = tm.tm_sec;
    date->millisecond = 0;
}

// ---- the calendar back to seconds (database wrapper) ----
extern "C" unsigned long systime_datetoseconds(const t_datetime* date)
{
    if (!date)
        return 0;
    struct tm tm {};
    tm.tm_year = (int)date->year - 1900;
    tm.tm_mon = (int)date->month - 1;
    tm.tm_mday = (int)date->day;
    tm.tm_hour = (int)date->hour;
    tm.tm_min = (int)date->minute;
    tm.tm_sec = (int)date->second;
    tm.tm_isdst = -1;  // the zone's own rule for that day decides
    time_t t = mktime(&tm);
    if (t == (time_t)-1)
        return 0;
    int64_t seconds = file_platform_datefromunix((int64_t)t);
    return seconds < 0 ? 0 : (unsigned long)seconds;
}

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

// ---- start-up steps and the first tick's menu bar (start-up sequence, main-thread tick) ----
#include <atomic>
extern "C" void sysmenu_init(void) {}
extern "C" void interface_init(void) {}
static std::atomic<long> s_jmenu_startup_count{0};
extern "C" void jmenu_startup(void) { s_jmenu_startup_count++; }
extern "C" long jmenu_startup_count(void) { return s_jmenu_startup_count; }
extern "C" long cocoa_utils_fontpanel_isvisible(void) { return 0; }

// ---- the name-and-password dialog and the version text (application object) ----
#include <cstdio>

#include "kiv_build_settings.h"

extern "C" long jdialog_getnameandpassword(char*, char*) { return 0; }

extern "C" const char* sysabout_getversion(char* text)
{
    if (text)
        snprintf(text, 256, "Version %s", KIV_VERSION_TEXT);
    return text;
}

// ---- window activation, the welcome screen and explained alerts (application class, quitting) ----
static std::atomic<long> s_cancelwelcome_count{0};
extern "C" void kiv_cancelwelcome(void) { s_cancelwelcome_count++; }
extern "C" long kiv_cancelwelcome_count(void) { return s_cancelwelcome_count; }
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

// ---- enumerated menu items (recent files and projects) ----
extern "C" void jmenu_clearenums(struct object*, struct object*) {}
static std::atomic<long> s_jmenu_addenum_count{0};
static std::atomic<long long> s_jmenu_lastitem{0};
extern "C" long long jmenu_addenum(struct object*, struct object*, const char*)
{
    s_jmenu_addenum_count++;
    return ++s_jmenu_lastitem;
}
extern "C" long jmenu_addenum_count(void) { return s_jmenu_addenum_count; }

// ---- the menu model's window target and menu-bar reports (window objects) ----
extern "C" void jmenu_cleartargetwind(struct object*) {}
extern "C" void interface_menubar_process(long) {}

// ---- commands and menus (editing controller, clipboard) ----
extern "C" struct object* jcommand_lookup(struct symbol*) { return nullptr; }
extern "C" struct object* jmenu_lookup(struct symbol*) { return nullptr; }
