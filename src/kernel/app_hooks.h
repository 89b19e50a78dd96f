// app_hooks.h: what the foundation asks of the application above it (app
// and shell): the debugging switch, the refresh interval, the version word,
// running and quitting, the command-period keys, alerts and the about box,
// the debugger's stepping, translation, the system clock and calendar, and the overdrive,
// quitting and scheduler-stop flags. Registered by kiv_rooms_connect()
// (app/room_hooks.cpp) before the start-up sequence's first step; see
// platform/hook_point.h. While nothing is registered: debugging is off, the
// refresh interval is the default 30 per second, alerts and the about box
// say nothing, texts stay untranslated, the clock reads 0 and the flags are the foundation's own,
// all clear.
#pragma once

#include <atomic>

#include "platform/hook_point.h"
#include "kiv/kernel.h"
#include "kiv/systime.h"

#define KIV_APP_HOOKS(F, V)                                                                   \
    F(long, kiv_debugsetting, (void), (), 0)                                                  \
    F(double, kiv_getrefreshinterval, (void), (), 1000.0 / 30.0)                              \
    F(unsigned short, kiv_getversionword, (void), (), 0)                                      \
    F(void, kivapplication_sendrun, (void), (), (void)0)                                      \
    F(void, kivapplication_sendquit, (void), (), (void)0)                                     \
    F(short, CmdPeriodDown, (void), (), 0)                                                    \
    F(void, ouchstring_text, (const char* text), (text), (void)0)                             \
    F(void, sysabout_text, (const char* text), (text), (void)0)                               \
    F(void, trace_autocontinue_ended, (void), (), (void)0)                                    \
    F(void*, object_reveal, (t_object * obj, long open), (obj, open), nullptr)                \
    F(long, wiretap_get_id, (t_object * wiretap), (wiretap), 0)                               \
    F(t_symbol*, gensym_tr, (const char* text), (text), gensym(text))                         \
    F(const char*, str_tr, (const char* text), (text), text)                                  \
    F(unsigned long, systime_ms, (void), (), 0)                                               \
    F(unsigned long, systime_seconds, (void), (), 0)                                          \
    F(unsigned long, systime_datetoseconds, (const t_datetime* date), (date), 0)              \
    F(void, systime_secondstodate, (unsigned long seconds, t_datetime* date), (seconds, date), \
      (void)0)                                                                                \
    V(std::atomic<char>, g_kiv_overdrive)                                                     \
    V(std::atomic<char>, g_kiv_quitting)                                                      \
    V(std::atomic<char>, g_kiv_disableschedstop)

KIV_HOOK_POINT(app_hooks, KIV_APP_HOOKS)
