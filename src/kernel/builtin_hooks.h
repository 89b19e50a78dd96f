// builtin_hooks.h: the built-in classes the kernel reaches by name: the
// constructors the creator "#N" lists for old patcher text (src/builtins,
// src/midi, src/params, src/patcher, src/loader), and the setclock objects
// that time values schedule on. Registered by kiv_rooms_connect()
// (app/room_hooks.cpp) before the start-up sequence's first step; see
// platform/hook_point.h. While nothing is registered the creator lists only
// "vtable", which makes nothing, and a time value on a setclock never fires.
#pragma once

#include "kiv/kernel.h"
#include "platform/hook_point.h"

#define KIV_BUILTIN_HOOKS(F, V)                                                               \
    F(void*, newload, (t_symbol * classname, long ac, t_atom* av), (classname, ac, av), nullptr) \
    F(void*, vpatcher_new, (long left, long top, long right, long bottom),                    \
      (left, top, right, bottom), nullptr)                                                    \
    F(void*, vpreset_new, (long count), (count), nullptr)                                     \
    F(void*, qpicture_new, (t_symbol * s, long ac, t_atom* av), (s, ac, av), nullptr)         \
    F(void*, comlet_new, (t_symbol * s, long ac, t_atom* av), (s, ac, av), nullptr)           \
    F(void*, real_new, (double value), (value), nullptr)                                      \
    F(void*, unpack_new, (t_symbol * s, long ac, t_atom* av), (s, ac, av), nullptr)           \
    F(void*, swap_new, (t_symbol * s, long ac, t_atom* av), (s, ac, av), nullptr)             \
    F(void*, fswap_new, (t_symbol * s, long ac, t_atom* av), (s, ac, av), nullptr)            \
    F(void*, select_new, (t_symbol * s, long ac, t_atom* av), (s, ac, av), nullptr)           \
    F(void*, midiseq_new, (t_symbol * s, long ac, t_atom* av), (s, ac, av), nullptr)          \
    F(void*, stripnote_new, (void), (), nullptr)                                              \
    F(void*, setclock_new, (t_symbol * s, long ac, t_atom* av), (s, ac, av), nullptr)         \
    F(void*, opened_new, (t_symbol * type, t_symbol* patchername), (type, patchername), nullptr) \
    F(void, setclock_fdelay, (struct object * x, void* clock, double delay), (x, clock, delay), \
      (void)0)                                                                                \
    F(void, setclock_unset, (struct object * x, void* clock), (x, clock), (void)0)            \
    F(t_atom_long, setclock_gettime, (struct object * x), (x), 0)

KIV_HOOK_POINT(builtin_hooks, KIV_BUILTIN_HOOKS)
