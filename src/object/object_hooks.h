// object_hooks.h: the steps a class's and an object's life runs in the rooms
// above the object system: a box class gets its parameter attributes and its
// reference page's class information (params, docs), a new object its
// parameter, a freed object is forgotten by the console (tools); attribute
// defaults come from the defaults object (app), dictionaries count their
// instances for the debugging recorder (app), and a dictionary editor asks
// its window about a text that does not parse (shell). Registered by
// kiv_rooms_connect() (app/room_hooks.cpp) before the start-up sequence's
// first step; see platform/hook_point.h. While nothing is registered none of
// these steps run: no parameters, no reference pages, no defaults (lookups
// fail), no counts, and the question answers its first button.
#pragma once

#include "kiv/kernel.h"
#include "platform/hook_point.h"

#define KIV_OBJECT_HOOKS(F, V)                                                                \
    F(t_kiv_err, class_parameter_init, (t_class * c), (c), 0)                                 \
    F(t_dictionary*, object_refpage_get_class_info_fromclassname, (t_symbol * classname),     \
      (classname), nullptr)                                                                   \
    F(t_kiv_err, object_parameter_alloc, (t_object * x), (x), 0)                              \
    F(void, console_forgetobject, (t_object * obj), (obj), (void)0)                           \
    F(long, defaults_getatom,                                                                 \
      (struct object * defaults, t_symbol* classname, t_symbol* key, struct atom* out),       \
      (defaults, classname, key, out), -1)                                                    \
    F(struct object*, defaults_getinstance, (void), (), nullptr)                              \
    F(void, defaults_register, (t_class * c, t_object* attr), (c, attr), (void)0)             \
    F(void, kivdebug_setcount, (t_symbol * name, long count), (name, count), (void)0)         \
    F(short, wind_advise_explain,                                                             \
      (t_object * w, const char* message, const char* explanation, const char* first,         \
       const char* second, const char* third),                                                \
      (w, message, explanation, first, second, third), 1)

KIV_HOOK_POINT(object_hooks, KIV_OBJECT_HOOKS)
