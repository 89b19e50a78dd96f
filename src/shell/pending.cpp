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

// ---- check marks of menu commands (application object: tracing) ----
#include <map>
namespace {
std::map<struct symbol*, long>& pending_checkmarks()
{
    static std::map<struct symbol*, long> marks;
    return marks;
}
}  // namespace
extern "C" void jmenu_command_setstate(struct symbol* command, long state)
{
    pending_checkmarks()[command] = state;
}
extern "C" long jmenu_command_getstate(struct symbol* command)
{
    auto it = pending_checkmarks().find(command);
    return it == pending_checkmarks().end() ? 0 : it->second;
}

// ---- the text dialog and the dialog switch (application object: testdialog) ----
long g_kiv_testing_dialogsuppress = 0;
extern "C" long jdialog_showtext(const char*, const char*, long, char** text)
{
    if (text)
        *text = nullptr;
    return 0;
}

// ---- the pointer, the menu bar, redrawing and the edit menu (application object) ----
namespace {
long s_pending_cursorpos = 0;
long s_pending_menubar = 1;
long s_pending_refreshes = 0;
}  // namespace
extern "C" void movecursor(long packed) { s_pending_cursorpos = packed; }
extern "C" long movecursor_last(void) { return s_pending_cursorpos; }
extern "C" void cocoa_utils_showmenubar(long show) { s_pending_menubar = show != 0; }
extern "C" long cocoa_utils_menubarshown(void) { return s_pending_menubar; }
extern "C" void kiv_refreshall(void) { s_pending_refreshes++; }
extern "C" long kiv_refreshall_count(void) { return s_pending_refreshes; }
extern "C" void cocoa_utils_editmenustatus(void) {}
