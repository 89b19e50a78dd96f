// startup_hooks.h: the start-up and shutdown steps of higher rooms that the
// object system's own start-up (obex_init) and shutdown run at their places
// in its sequence: the drawing layer (graphics), the reference pages (docs),
// the parameter system (params) and projects (browser). Registered by
// kiv_rooms_connect() (app/room_hooks.cpp) before the start-up sequence's
// first step; see platform/hook_point.h. While nothing is registered
// obex_init brings up the object system alone.
#pragma once

#include "platform/hook_point.h"

#define KIV_STARTUP_HOOKS(F, V)                                                               \
    F(void, sketch_init, (void), (), (void)0)                                                 \
    F(void, object_refpage_init, (void), (), (void)0)                                         \
    F(void*, parameter_init, (void), (), nullptr)                                             \
    F(long, project_init, (void), (), 0)                                                      \
    F(void, object_refpage_free, (void), (), (void)0)                                         \
    F(void, parameter_free, (void), (), (void)0)                                              \
    F(long, project_shutdown, (void), (), 0)

KIV_HOOK_POINT(startup_hooks, KIV_STARTUP_HOOKS)
