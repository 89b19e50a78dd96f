// loader_hooks.h: the loader (src/loader) as the kernel and the object
// system use it: its flags for a patcher load under way, for hidden loads
// and for files whose objects stay locked, and loading a bundle by file.
// Registered by kiv_rooms_connect() (app/room_hooks.cpp) before the start-up
// sequence's first step; see platform/hook_point.h. While nothing is
// registered every load is an outermost one, the flags read clear and no
// bundle loads.
#pragma once

#include "platform/hook_point.h"
#include "kiv/kernel.h"

#define KIV_LOADER_HOOKS(F, V)                                                                \
    F(short, loader_getnounlock, (void), (), 0)                                               \
    F(void, loader_setnounlock, (short flag), (flag), (void)0)                                \
    F(void, loader_sethide, (long hide), (hide), (void)0)                                     \
    F(long, loader_loadunderway, (void), (), 0)                                               \
    F(void, loader_setloadunderway, (long underway), (underway), (void)0)                     \
    F(short, external_load, (const char* filename, short path, t_symbol* classname),          \
      (filename, path, classname), -1)

KIV_HOOK_POINT(loader_hooks, KIV_LOADER_HOOKS)
