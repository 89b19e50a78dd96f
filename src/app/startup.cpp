// startup.cpp: the start-up and shutdown sequences. Their order is fixed:
// every later step may rely on what the earlier ones made, and the system
// log names each step so a start-up that stops can be placed.

#include "app/startup.h"

#include "app/app_services.h"
#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "app/standalone.h"
#include "app/sysinfo.h"
#include "builtins/builtin_classes.h"
#include "builtins/patcher_control.h"
#include "files/file_dialogs_internal.h"
#include "files/filedb_internal.h"
#include "files/fileformats_internal.h"
#include "files/paths_internal.h"
#include "files/recent_internal.h"
#include "files/userhistory_internal.h"
#include "graphics/colour_selector.h"
#include "graphics/font_numbers.h"
#include "graphics/font_panel.h"
#include "graphics/graphics_init.h"
#include "kernel/creation_internal.h"
#include "kernel/eventcontext_internal.h"
#include "kernel/memory_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kernel/old_classes_internal.h"
#include "kernel/proxy_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/symbols_internal.h"
#include "kernel/systhread_internal.h"
#include "kiv/application.h"
#include "kiv/kernel.h"
#include "loader/machoglue_internal.h"
#include "loader/xpcoll_internal.h"
#include "object/charset_internal.h"
#include "object/json_internal.h"
#include "object/kivpcre_internal.h"
#include "object/object_internal.h"
#include "patcher/patcher_classes.h"
#include "shell/jwind.h"
#include "shell/menus_internal.h"
#include "tools/clue.h"
#include "tools/file_preferences.h"

// Hidden as well as weak: a class not built yet resolves to null when libkiv
// is linked, so no plug-in's name of the same spelling can stand in for it.
#define KIV_WEAK_CLASS __attribute__((weak, visibility("hidden")))

extern "C" {
// The arithmetic and logic operator classes (builtins/operators.cpp).
void obj2_init(void);
// The built-in classes. Those not built yet are weak: left null, they are
// skipped, and each takes its place in the order once it exists.
void loadbang_initclass(void);
void send_initclass(void);
void receive_initclass(void);
void value_initclass(void);
void print_initclass(void);
void through_initclass(void);
void absval_initclass(void);
void accum_initclass(void);
void active_initclass(void);
void bag_initclass(void);
void bangbang_initclass(void);
void change_initclass(void);
void closebang_initclass(void);
void error_initclass(void);
void expr_initclass(void);
void freebang_initclass(void);
void gate_initclass(void);
void ifthen_initclass(void);
void integer_initclass(void);
void pack_initclass(void);
void unpack_initclass(void);
void trigger_initclass(void);
void route_initclass(void);
void switch_initclass(void);
void random_initclass(void);
void messfilt_initclass(void);
void toolfile_initclass(void);
void menubar_initclass(void);
void follow_initclass(void);
void bendin_initclass(void);
void bendout_initclass(void);
void ctlin_initclass(void);
void ctlout_initclass(void);
void midiformat_initclass(void);
void midiin_initclass(void);
void notein_initclass(void);
void noteout_initclass(void);
void midiparse_initclass(void);
void midiout_initclass(void);
void pgmin_initclass(void);
void pgmout_initclass(void);
void polyin_initclass(void);
void polyout_initclass(void);
void rtin_initclass(void);
void sysexin_initclass(void);
void touchin_initclass(void);
void touchout_initclass(void);
void stripnote_initclass(void);
}

// The resource file current at start-up; Linux has none, so 0.
short g_kiv_resnum = 0;

namespace {

void startup_log(const char* step) { cpost("startup call: %s\n", step); }

// Registers the application's signature as its own Gestalt selector and
// notes the resource file. Neither exists on Linux; the resource number
// stays 0, which is what callers read as "the application's own".
void startup_registersignature(void) { g_kiv_resnum = 0; }

// The hook a host component may publish to learn the plug-in search path.
void startup_setplugpath(void)
{
    t_symbol* s = gensym("##setplugpath##");
    if (auto fn = reinterpret_cast<void (*)(long)>(s->thing))
        fn(0);
}

// key and keyup are registered at steps 37-38 and named again among the
// built-ins; a second registration would make a second class of that name.
void startup_keyclass(void)
{
    if (!class_findbyname(gensym("box"), gensym("key")))
        key_initclass();
}

void startup_keyupclass(void)
{
    if (!class_findbyname(gensym("box"), gensym("keyup")))
        keyup_initclass();
}

void startup_checkappforfiles(t_object*, t_symbol*, short, t_atom*) { single_checkappforfiles(); }

}  // namespace

extern "C" void internals_initclass(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    void (*const order[])(void) = {
        proxy_initclass,     menubar_initclass,   loadbang_initclass,  send_initclass,
        receive_initclass,   value_initclass,     print_initclass,     through_initclass,
        absval_initclass,    accum_initclass,     active_initclass,    bag_initclass,
        bangbang_initclass,  change_initclass,    closebang_initclass, error_initclass,
        expr_initclass,      follow_initclass,    freebang_initclass,  gate_initclass,
        grab_initclass,      ifthen_initclass,    integer_initclass,   startup_keyclass,
        startup_keyupclass,  bendin_initclass,    bendout_initclass,   ctlin_initclass,
        ctlout_initclass,    midiformat_initclass, midiin_initclass,   notein_initclass,
        noteout_initclass,   midiparse_initclass, midiout_initclass,   pgmin_initclass,
        pgmout_initclass,    polyin_initclass,    polyout_initclass,   rtin_initclass,
        sysexin_initclass,   touchin_initclass,   touchout_initclass,  pack_initclass,
        pcontrol_initclass,  pvar_initclass,      unpack_initclass,    trigger_initclass,
        thispatcher_initclass, toolfile_initclass, route_initclass,    switch_initclass,
        stripnote_initclass, random_initclass,
    };
    static_assert(sizeof order / sizeof order[0] == 54, "the built-in classes in their order");
    for (auto fn : order)
        if (fn)
            fn();
    // A built-in the list does not name but patchers use: the message filter.
    messfilt_initclass();
}

extern "C" short kiv_startup(void)
{
    kiv_rooms_connect();
    // The bundle's file reference names its folders by symbol here, so the
    // threads and the symbol table come up before step 1 instead of at steps
    // 4 and 5; the symbol table must be made only once.
    systhread_init();
    mess_init();
    startup_log("path_getappfileref");
    path_getappfileref();
    startup_registersignature();
    startup_log("machoglue_init");
    machoglue_init();
    plug_setoptions(1, 1, nullptr);
    startup_log("sysinfo_acquire");
    sysinfo_acquire();
    startup_log("systhread_init");
    systhread_init();
    startup_log("mess_init");   // made before step 1
    startup_log("utils_init");
    utils_init();
    startup_log("defer_init");
    defer_init();
    startup_log("obex_init");
    obex_init();
    startup_log("charset_init");
    charset_init();
    startup_log("filepreferences_initclass");
    filepreferences_initclass();
    startup_log("jsonreader_initclass");
    jsonreader_initclass();
    startup_log("jsonwriter_initclass");
    jsonwriter_initclass();
    startup_log("msg_stack_init");
    msg_stack_init();
    startup_log("obj2_init");
    obj2_init();
    startup_log("sysinfo_getappname");
    sysinfo_getappname();
    startup_log("fileformat_init");
    fileformat_init();
    startup_log("path_init");
    path_init();
    startup_log("translation_init");
    translation_init();
    // The legacy creator answers "#N" lines; m_obj_init makes it first, and
    // a second call does nothing, so it is made here too in case it has not.
    creator_init();
    startup_log("m_obj_init");
    m_obj_init();
    startup_log("preferences_preload");
    preferences_preload();
    startup_log("path_initprefs");
    path_initprefs();
    startup_log("translation_initpaths");
    translation_initpaths();
    startup_log("simpleprefs_init");
    simpleprefs_init();
    startup_log("get_kivversion");
    get_kivversion();
    startup_log("xpcoll_init");
    xpcoll_init();
    startup_log("fontinfo_init");
    fontinfo_init();
    startup_log("fontmap_init");
    fontmap_init();
    startup_log("kivpcre_init");
    kivpcre_init();
    startup_log("eventcontext_startup");
    eventcontext_startup();
    startup_log("eventcontext_begin");
    // Everything until step 62 is attributed to start-up.
    eventcontext_begin(class_startup, variant_none, nullptr, nullptr);
    startup_log("sched_init");
    sched_init();
    startup_log("fileutils_init");
    fileutils_init();
    startup_log("boxcolor_init");
    boxcolor_init();
    startup_log("jpatcher_api_init");
    jpatcher_api_init();
    startup_log("preferences_startup");
    preferences_startup();
    startup_log("onecopy_init");
    onecopy_init();
    startup_log("key_initclass");
    key_initclass();
    startup_log("keyup_initclass");
    keyup_initclass();
    startup_log("itm_initclass");
    itm_initclass();
    startup_log("startup_load(init)");
    startup_load("init");
    startup_load_from_packages("init");
    startup_log("sched_midiinit");
    sched_midiinit();
    startup_log("ad_load");
    ad_load();
    startup_log("path_buildcache");
    path_buildcache();
    startup_log("startup_load(extensions)");
    startup_load("extensions");
    startup_load_from_packages("extensions");
    startup_setplugpath();
    startup_log("defaults_startup");
    defaults_startup();
    startup_log("sched_start");
    sched_start();
    startup_log("sysmenu_init");
    sysmenu_init();
    startup_log("interface_init");
    interface_init();
    startup_log("prototype_init5");
    prototype_init5();
    startup_log("post_init");
    post_init();
    startup_log("bitwrap_init");
    bitwrap_init();
    startup_log("internals_initclass");
    internals_initclass();
    startup_log("globalsymbol_initclass");
    globalsymbol_initclass();
    if (kiv_getstandalone()) {
        startup_log("single_open");
        single_open();
    }
    startup_log("path_setdefault");
    path_setdefault(path_getdefault(), 0);
    startup_log("kernel_init");
    kernel_init();
    if (g_clue_startupwind.load()) {
        startup_log("showclue");
        if (t_object* kiv = gensym("kiv")->thing)
            object_method_typed(kiv, gensym("showclue"), 0, nullptr, nullptr);
    }
    startup_log("pathcache_new");
    pathcache_new();
    startup_log("kivupdatechecker_init");
    kivupdatechecker_init();
    startup_log("translation_getpreferredlanguage");
    t_symbol* code = gensym("");
    t_symbol* name = gensym("");
    translation_getpreferredlanguage(&code, &name);
    cpost("code: %s, name %s\n", code->name, name->name);
    startup_log("eventreporter_init");
    eventreporter_init();
    startup_log("eventcontext_end");
    eventcontext_end();
    return 0;
}

extern "C" void kiv_shutdown(void)
{
    obex_shutdown();
    preferences_shutdown();
    defaults_shutdown();
    swatches_shutdown();
    fontpanel_shutdown();
    fileutils_saveprefs();
    path_saveprefpaths();
    recent_save();
    userhistory_save();
    sched_close();
    jwind_close_temporaries();
    path_deletetempfiles();
    quittask_exec();
    xpcoll_close();
    bitwrap_quit();
    fileformat_shutdown();
    ad_unload();
    machoglue_close();
}

// In standalone mode the application's collective loads after start-up has
// returned, from the first ticks, so its patchers open under a running loop.
extern "C" void kernel_init(void)
{
    if (!kiv_getstandalone())
        return;
    defer_low(nullptr, startup_checkappforfiles, nullptr, 0, nullptr);
}

extern "C" void kiv_startup_headless(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    kiv_rooms_connect();
    systhread_init();
    mess_init();
    utils_init();
    defer_init();
    obex_init();
    charset_init();
    jsonreader_initclass();
    jsonwriter_initclass();
    jpatcher_initclasses();
    fileformat_init();
    // The patcher library registers ".json" through the application object,
    // which this start-up does not make: the registry takes it directly.
    {
        t_atom a[2];
        atom_setsym(a, gensym(".json"));
        atom_setsym(a + 1, gensym("JSON"));
        fileformat_message(nullptr, gensym("fileformat"), 2, a);
    }
    path_getappfileref();
    path_init();
    path_initprefs();
    path_buildcache();
    xpcoll_init();
    kivpcre_init();
    creator_init();
    proxy_initclass();
    builtins_initclasses();
    sched_init();
    itm_initclass();
    sched_midiinit();
    msg_stack_init();
    globalsymbol_initclass();
    eventreporter_init();
    eventcontext_startup();
}
