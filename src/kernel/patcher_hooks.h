// patcher_hooks.h: the patcher model (src/patcher, src/builtins) as the
// kernel and the object system ask it: a patcher's top and its outlet
// switch, obtrusive errors with an owner, whether an object is an object box
// and what it holds, the load-bang queue a patcher load runs, and a table
// made from a handle. Registered by kiv_rooms_connect() (app/room_hooks.cpp)
// before the start-up sequence's first step; see platform/hook_point.h. While
// nothing is registered there are no patchers: no top, outlets never
// disabled, no object boxes, no load bangs and no tables.
#pragma once

#include "platform/hook_point.h"
#include "kiv/kernel.h"

#define KIV_PATCHER_HOOKS(F, V)                                                               \
    F(char, jpatcher_get_outletsdisabled, (t_object * p), (p), 0)                             \
    F(void, jpatcher_set_outletsdisabled, (t_object * p, char flag), (p, flag), (void)0)      \
    F(t_object*, jpatcher_get_toppatcher, (t_object * p), (p), nullptr)                       \
    F(void, jpatcher_error_obtrusive_owner,                                                   \
      (t_object * p, t_object* obj, const char* text, t_object* owner, long param,            \
       const char* linktext, const char* hyperlink, t_symbol* dontshowid),                    \
      (p, obj, text, owner, param, linktext, hyperlink, dontshowid), (void)0)                 \
    F(short, isnewex, (void* x), (x), 0)                                                      \
    F(t_object*, jbox_get_object, (t_object * box), (box), nullptr)                           \
    F(void, loadbang_clearqueue, (void), (), (void)0)                                         \
    F(void, loadbang_dequeue, (void), (), (void)0)                                            \
    F(void*, tabfromhandle, (t_handle handle, long size), (handle, size), nullptr)

KIV_HOOK_POINT(patcher_hooks, KIV_PATCHER_HOOKS)
