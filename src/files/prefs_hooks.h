// prefs_hooks.h: the application's preferences and settings as the files
// room reads and writes them (src/app, src/tools): the preferences folder and
// its text preference files, the settings files' reader and writer, the
// switches for the file database, the path cache and alias resolving,
// standalone mode, the dialogs' remembered folders, and the updates that
// follow a change of the search path.
// Registered by kiv_rooms_connect() (app/room_hooks.cpp) before the start-up
// sequence's first step; see platform/hook_point.h. While nothing is
// registered there is no preferences folder (-1), nothing is written or read
// there, the database and the path cache are off, the process is not
// standalone and the switches are the room's own, all clear.
#pragma once

#include <atomic>
#include <cstddef>

#include "kiv/kernel.h"
#include "platform/hook_point.h"

struct _dictionary;

#define KIV_PREFS_HOOKS(F, V)                                                                 \
    F(short, preferences_path, (const char* name, short create, short* path),                 \
      (name, create, path), -1)                                                               \
    F(void*, textpreferences_open, (void), (), nullptr)                                       \
    F(void, textpreferences_addsymbols,                                                       \
      (void* b, t_symbol* first, t_symbol* second, t_symbol* third),                          \
      (b, first, second, third), (void)0)                                                     \
    F(short, textpreferences_close, (void* b, const char* filename, short path),              \
      (b, filename, path), -1)                                                                \
    F(short, textpreferences_read, (const char* filename, short path, short complain),        \
      (filename, path, complain), -1)                                                         \
    F(long, prefs_writefile, (short path, const char* name, const char* text, size_t length), \
      (path, name, text, length), -1)                                                         \
    F(long, prefs_writedictionary, (struct _dictionary * d, const char* name, short path),    \
      (d, name, path), -1)                                                                    \
    F(t_kiv_err, prefs_readstore, (const char* name, short path, struct _dictionary** d),     \
      (name, path, d), -1)                                                                    \
    F(void, prefs_setunreadable, (const char* name, short path, long unreadable),             \
      (name, path, unreadable), (void)0)                                                      \
    F(long, kiv_getenabledatabase, (void), (), 0)                                             \
    F(long, kiv_getenablepathcache, (void), (), 0)                                            \
    F(short, kiv_getstandalone, (void), (), 0)                                                \
    F(void, kiv_setstandalone, (short flag), (flag), (void)0)                                 \
    F(short, single_check, (void), (), 0)                                                     \
    F(void, extras_update, (void), (), (void)0)                                               \
    F(void, filepreferences_update, (void), (), (void)0)                                      \
    V(std::atomic<char>, g_kiv_resolvealias)                                                  \
    V(char, g_kiv_setdlgtofilepath)                                                           \
    V(long, g_kiv_testing_dialogsuppress)                                                     \
    V(short, g_kiv_prefresfile)

KIV_HOOK_POINT(prefs_hooks, KIV_PREFS_HOOKS)
