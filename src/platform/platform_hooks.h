// platform_hooks.h: what the layers in place of the operating system's
// interfaces ask of the rooms above: translated texts and the replace
// question (app, shell), and images read from data as drawing surfaces
// (graphics). Registered by kiv_rooms_connect() (app/room_hooks.cpp) before
// the start-up sequence's first step; see platform/hook_point.h. While
// nothing is registered texts stay as written, a formatted one is empty,
// the question answers its first button and no image is read.
#pragma once

#include <cstddef>

#include <juce_graphics/juce_graphics.h>

#include "kiv/jgraphics.h"
#include "platform/hook_point.h"

#define KIV_PLATFORM_HOOKS(F, V)                                                              \
    F(const char*, str_tr, (const char* text), (text), text)                                  \
    F(void, sprintf_tr_text, (char* out, const char* format, const char* text),               \
      (out, format, text), (void)(*out = 0))                                                  \
    F(short, advise_explain,                                                                  \
      (const char* message, const char* explanation, const char* first, const char* second,  \
       const char* third),                                                                    \
      (message, explanation, first, second, third), 1)                                        \
    F(juce::Image, image_decode, (const void* data, size_t size), (data, size), juce::Image()) \
    F(t_jsurface*, jgraphics_image_surface_create_from_filedata, (const void* data, long size), \
      (data, size), nullptr)

KIV_HOOK_POINT(platform_hooks, KIV_PLATFORM_HOOKS)
