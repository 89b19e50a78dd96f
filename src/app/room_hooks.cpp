// room_hooks.cpp: connects the rooms above the foundation to the registration
// points the foundation declares (platform/hook_point.h and the *_hooks.h
// headers in src/platform, src/kernel, src/object and src/files). Each table
// is a constant, so it exists before any code runs; kiv_rooms_connect() only
// hands the foundation their addresses. kiv_startup and kiv_startup_headless
// call it before their first step, so the application, the tests, the
// benchmarks and the fuzz targets all run with the same tables.

#include "app/app_services.h"
#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "app/standalone.h"
#include "app/startup.h"
#include "browser/project.h"
#include "builtins/error_dispatch.h"
#include "builtins/legacy_entries.h"
#include "builtins/loadbang_internal.h"
#include "builtins/midiseq.h"
#include "builtins/patcher_control.h"
#include "builtins/route_select.h"
#include "builtins/setclock_internal.h"
#include "builtins/storage_constructors.h"
#include "docs/refpage.h"
#include "files/lookup_hooks.h"
#include "files/prefs_hooks.h"
#include "files/ui_hooks.h"
#include "graphics/graphics_init.h"
#include "graphics/graphics_internal.h"
#include "kernel/app_hooks.h"
#include "kernel/builtin_hooks.h"
#include "kernel/loader_hooks.h"
#include "kernel/midi_hooks.h"
#include "kernel/patcher_hooks.h"
#include "kernel/post_hooks.h"
#include "kiv/alerts.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jwind.h"
#include "kiv/loadbang.h"
#include "kiv/menus.h"
#include "kiv/midi.h"
#include "kiv/parameter.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/refpage.h"
#include "kiv/remote.h"
#include "kiv/setclock.h"
#include "kiv/systime.h"
#include "kiv/tables.h"
#include "kiv/translation.h"
#include "loader/loader_internal.h"
#include "loader/xpcoll_internal.h"
#include "midi/midi_internal.h"
#include "object/object_hooks.h"
#include "object/startup_hooks.h"
#include "params/parameter_system.h"
#include "params/preset.h"
#include "patcher/messagebox_internal.h"
#include "patcher/patcher_services.h"
#include "platform/platform_hooks.h"
#include "shell/about_box.h"
#include "shell/input_queries.h"
#include "shell/jdialog.h"
#include "shell/kiv_application_state.h"
#include "toolkit/front.h"
#include "toolkit/toolkit_hooks.h"
#include "tools/console.h"
#include "tools/file_preferences.h"

// The application object's "db.enable" setting (kiv_db.cpp).
extern "C" long kiv_getenabledatabase(void);

// The variadic entries, with the one form the foundation uses each.
static void ouchstring_text(const char* text) { ouchstring("%s", text); }
static void sysabout_text(const char* text) { sysabout_post("%s", text); }
static void kivdebug_setcount(t_symbol* name, long count) { kivdebug_setformat(name, "l", count); }
static void textpreferences_addsymbols(void* b, t_symbol* first, t_symbol* second, t_symbol* third)
{
    textpreferences_add(b, "sss", first, second, third);
}
static void sprintf_tr_text(char* out, const char* format, const char* text)
{
    sprintf_tr(out, format, text);
}

namespace {

const t_post_hooks s_post = KIV_HOOK_TABLE(KIV_POST_HOOKS);
const t_app_hooks s_app = KIV_HOOK_TABLE(KIV_APP_HOOKS);
const t_midi_hooks s_midi = KIV_HOOK_TABLE(KIV_MIDI_HOOKS);
const t_patcher_hooks s_patcher = KIV_HOOK_TABLE(KIV_PATCHER_HOOKS);
const t_loader_hooks s_loader = KIV_HOOK_TABLE(KIV_LOADER_HOOKS);
const t_builtin_hooks s_builtin = KIV_HOOK_TABLE(KIV_BUILTIN_HOOKS);
const t_object_hooks s_object = KIV_HOOK_TABLE(KIV_OBJECT_HOOKS);
const t_startup_hooks s_startup = KIV_HOOK_TABLE(KIV_STARTUP_HOOKS);
const t_prefs_hooks s_prefs = KIV_HOOK_TABLE(KIV_PREFS_HOOKS);
const t_ui_hooks s_ui = KIV_HOOK_TABLE(KIV_UI_HOOKS);
const t_lookup_hooks s_lookup = KIV_HOOK_TABLE(KIV_LOOKUP_HOOKS);
const t_platform_hooks s_platform = KIV_HOOK_TABLE(KIV_PLATFORM_HOOKS);
const t_toolkit_hooks s_toolkit = KIV_HOOK_TABLE(KIV_TOOLKIT_HOOKS);

}  // namespace

extern "C" void kiv_rooms_connect(void)
{
    post_hooks::set(&s_post);
    app_hooks::set(&s_app);
    midi_hooks::set(&s_midi);
    patcher_hooks::set(&s_patcher);
    loader_hooks::set(&s_loader);
    builtin_hooks::set(&s_builtin);
    object_hooks::set(&s_object);
    startup_hooks::set(&s_startup);
    prefs_hooks::set(&s_prefs);
    ui_hooks::set(&s_ui);
    lookup_hooks::set(&s_lookup);
    platform_hooks::set(&s_platform);
    toolkit_hooks::set(&s_toolkit);
}
