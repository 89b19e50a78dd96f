// hook_point.h: how the foundation (platform, kernel, object, files) reaches
// the rooms above it without including them. Each need has a registration
// point of its own, a header in the foundation that lists the functions (and
// the few variables) it asks for:
//
//   #define KIV_POST_HOOKS(F, V) F(void, console_show, (void), (), (void)0)
//                                V(std::atomic<short>, overdrive)
//   KIV_HOOK_POINT(post_hooks, KIV_POST_HOOKS)
//
// which declares the table type t_post_hooks, post_hooks::set(table) for the
// room above, and, in namespace post_hooks, one forwarding function per entry
// that the foundation calls: post_hooks::console_show(). A function entry
// answers its default while nothing is registered; a variable entry stands
// on a value of its own, zero at first.
//
// Who registers: kiv_rooms_connect() (app/room_hooks.cpp), with tables of
// constants, once, before the start-up sequence's first step. kiv_startup and
// kiv_startup_headless call it first thing, so tests, benchmarks and the
// application all run with the same tables; nothing depends on the order of
// static constructors. The table pointer is atomic, so a late reader on
// another thread sees either nothing or the whole table.
#pragma once

#include <atomic>

#define KIV_HOOK_FIELD(ret, name, params, args, fallback) ret(*name) params;
#define KIV_HOOK_VARFIELD(type, name) type* name;
#define KIV_HOOK_NOVAR(type, name)
#define KIV_HOOK_NOFN(ret, name, params, args, fallback)

#define KIV_HOOK_CALL(ret, name, params, args, fallback)     \
    inline ret name params                                   \
    {                                                        \
        const auto* hooks = table();                         \
        if (hooks && hooks->name)                            \
            return hooks->name args;                         \
        return fallback;                                     \
    }
#define KIV_HOOK_VARCALL(type, name)                         \
    inline type& name()                                      \
    {                                                        \
        static type own{};                                   \
        const auto* hooks = table();                         \
        return hooks && hooks->name ? *hooks->name : own;    \
    }

// Used by the registering room: the table's initialiser, entry by entry.
#define KIV_HOOK_FILL(ret, name, params, args, fallback) &::name,
#define KIV_HOOK_VARFILL(type, name) &::name,

#define KIV_HOOK_POINT(point, LIST)                                           \
    struct t_##point {                                                        \
        LIST(KIV_HOOK_FIELD, KIV_HOOK_NOVAR)                                  \
        LIST(KIV_HOOK_NOFN, KIV_HOOK_VARFIELD)                                \
    };                                                                        \
    namespace point {                                                         \
    inline std::atomic<const t_##point*>& slot()                              \
    {                                                                         \
        static std::atomic<const t_##point*> registered{nullptr};             \
        return registered;                                                    \
    }                                                                         \
    inline const t_##point* table() { return slot().load(std::memory_order_acquire); } \
    inline void set(const t_##point* hooks) { slot().store(hooks, std::memory_order_release); } \
    LIST(KIV_HOOK_CALL, KIV_HOOK_NOVAR)                                       \
    LIST(KIV_HOOK_NOFN, KIV_HOOK_VARCALL)                                     \
    }

// The registering room's table: static const t_post_hooks k = KIV_HOOK_TABLE(KIV_POST_HOOKS);
#define KIV_HOOK_TABLE(LIST) { LIST(KIV_HOOK_FILL, KIV_HOOK_NOVAR) LIST(KIV_HOOK_NOFN, KIV_HOOK_VARFILL) }
