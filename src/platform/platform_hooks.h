// platform_hooks.h: what the X-server layers ask of the toolkit above them:
// whether it knows, without asking the server, that no window of ours is in
// front. Registered by kiv_rooms_connect() (app/room_hooks.cpp) before the
// start-up sequence's first step; see platform/hook_point.h. While nothing
// is registered there is no toolkit, so no window of ours to be in front.
#pragma once

#include "platform/hook_point.h"

#define KIV_PLATFORM_HOOKS(F, V) F(long, toolkit_behind, (void), (), 1)

KIV_HOOK_POINT(platform_hooks, KIV_PLATFORM_HOOKS)
