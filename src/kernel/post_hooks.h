// post_hooks.h: where the lines the kernel posts go. The console (tools) takes
// every line, error objects (builtins) hear every error, the patcher model
// places obtrusive errors in the box's patcher, and the application says
// whether the console shows at start-up and gives the string resources.
// Registered by kiv_rooms_connect() (app/room_hooks.cpp) before the start-up
// sequence's first step; see platform/hook_point.h. While nothing is
// registered a line reaches only the post observer, obtrusive errors post as
// plain errors, showing the console does nothing and a string resource reads
// as an empty text.
#pragma once

#include "platform/hook_point.h"
#include "kiv/kernel.h"

#define KIV_POST_HOOKS(F, V)                                                                  \
    F(void, object_poststring, (t_object * obj, long kind, long flags, const char* text),    \
      (obj, kind, flags, text), (void)0)                                                      \
    F(void, error_dispatch, (t_object * obj, const char* text), (obj, text), (void)0)         \
    F(t_object*, jbox_get_patcher, (t_object * box), (box), nullptr)                          \
    F(void, jpatcher_error_obtrusive,                                                         \
      (t_object * p, t_object * obj, const char* text, const char* linktext,                  \
       const char* hyperlink, t_symbol* dontshowid),                                          \
      (p, obj, text, linktext, hyperlink, dontshowid), (void)0)                               \
    F(void, jkivwindow_show, (void), (), (void)0)                                             \
    F(long, kiv_showconsoleatstartup, (void), (), 0)                                          \
    F(long, sysres_getstring, (short resource_id, long number, char* out),                    \
      (resource_id, number, out), (out ? (void)(*out = 0) : (void)0, -1L))

KIV_HOOK_POINT(post_hooks, KIV_POST_HOOKS)
