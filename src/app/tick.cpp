// tick.cpp: the main thread's heartbeat. One tick serves the queues, keeps
// the heaps ready, runs the main-thread clocks and, outside overdrive, polls
// the global scheduler, so by default all timed work runs on the main thread.

#include "app/kiv_internal.h"
#include "app/startup.h"
#include "graphics/font_panel.h"
#include "kernel/memory_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"
#include "kiv/application.h"
#include "shell/menus_internal.h"
#include "shell/panels.h"

namespace {

// Main thread only. intimerproc stops re-entry from a nested loop on the
// same thread; it is no lock.
bool s_firsttime = false;
bool s_intimerproc = false;

bool tick_intraceloop(void) { return g_msg_debug.intraceloop.load(std::memory_order_relaxed); }

}  // namespace

// Written by the main thread, read by objects on any thread.
std::atomic<long> g_kiv_serialno{1};

extern "C" void kiv_tick(void)
{
    // Before the re-entry test: the first tick may arrive inside another.
    if (!s_firsttime) {
        jmenu_startup();
        s_firsttime = true;
        if (cocoa_utils_fontpanel_isvisible())
            fontpanel_refresh();
    }
    if (s_intimerproc)
        return;
    s_intimerproc = true;
    g_kiv_serialno.fetch_add(1, std::memory_order_relaxed);
    if (!tick_intraceloop())
        sched_dequeue();
    sysqelem_dequeue();
    utils_poll();
    scheduler_tickmainthread();
    if (!g_kiv_overdrive.load(std::memory_order_relaxed) && !tick_intraceloop())
        sched_poll(1);
    if (tick_intraceloop())
        msg_debug_pollautostep();
    s_intimerproc = false;
}

extern "C" KIV_API void tobra_idle(void) { kiv_tick(); }

// A tick the application timer slept through still counts: objects that do
// a thing once per tick do it once per period, as when every tick ran.
extern "C" KIV_API long serialno(void)
{
    return g_kiv_serialno.load(std::memory_order_relaxed) + sched_main_ticksskipped();
}
