// toolkit_hooks.h: what the layers on the toolkit ask of the rooms above
// them: translated texts and the replace question (app, shell), and images
// read from data as drawing surfaces (graphics). Registered by
// kiv_rooms_connect() (app/room_hooks.cpp) before the start-up sequence's
// first step; see platform/hook_point.h. While nothing is registered texts
// stay as written, a formatted one is empty, the question answers its first
// button and no image is read.
#pragma once

#include "kiv/jgraphics.h"
#include "platform/hook_point.h"

#define KIV_TOOLKIT_HOOKS(F, V)                                                              \
    F(const char*, str_tr, (const char* text), (text), text)                                  \
    F(void, sprintf_tr_text, (char* out, const char* format, const char* text),               \
      (out, format, text), (void)(*out = 0))                                                  \
    F(short, advise_explain,                                                                  \
      (const char* message, const char* explanation, const char* first, const char* second,  \
       const char* third),                                                                    \
      (message, explanation, first, second, third), 1)                                        \
    F(t_jsurface*, jgraphics_image_surface_create_from_filedata, (const void* data, long size), \
      (data, size), nullptr)

KIV_HOOK_POINT(toolkit_hooks, KIV_TOOLKIT_HOOKS)
