// process_entry.cpp: the runtime's process entry inside libkiv. The runtime
// executable is only a thin caller, so the whole application lives in the
// library that plug-ins bind to. For now it brings up the kernel's base and
// the object system, says so and returns; the application class takes over
// here once it exists.

#include <cstdio>

#include "builtins/builtin_classes.h"
#include "kernel/creation_internal.h"
#include "kernel/eventcontext_internal.h"
#include "kernel/memory_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kernel/proxy_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/symbols_internal.h"
#include "kernel/systhread_internal.h"
#include "kiv/kernel.h"
#include "kiv/runtime.h"
#include "kiv_build_settings.h"
#include "files/fileformats_internal.h"
#include "files/paths_internal.h"
#include "loader/xpcoll_internal.h"
#include "object/charset_internal.h"
#include "object/json_internal.h"
#include "object/object_internal.h"
#include "patcher/patcher_classes.h"
#include "patcher/patcher_internal.h"
#include "patcher/pending.h"

extern "C" KIV_API int kiv_runtime_main(int argc, char** argv)
{
    cpost("startup call: %s", "threads");
    systhread_init();
    cpost("startup call: %s", "symbols");
    mess_init();
    cpost("startup call: %s", "utilities");
    utils_init();
    cpost("startup call: %s", "deferred calls");
    defer_init();
    cpost("startup call: %s", "object system");
    if (obex_init() != 0)
        return 1;
    charset_init();
    jsonreader_initclass();
    jsonwriter_initclass();
    jpatcher_initclasses();
    fileformat_init();
    jpatcher_registerfileformats();
    path_getappfileref();
    path_init();
    path_initprefs();
    path_buildcache();
    xpcoll_init();
    cpost("startup call: %s", "creation table");
    creator_init();
    proxy_initclass();
    builtins_initclasses();
    cpost("startup call: %s", "scheduler");
    sched_init();
    sched_midiinit();
    cpost("startup call: %s", "message stack");
    msg_stack_init();
    globalsymbol_initclass();
    eventreporter_init();
    eventcontext_startup();
    // What start-up does from here on runs in the start-up context.
    eventcontext_begin(class_startup, variant_none, nullptr, nullptr);

    post("Kiv %s runtime started", KIV_VERSION_TEXT);
    long symbols = symtab_total();
    std::printf("Kiv %s runtime started (%ld symbols)\n", KIV_VERSION_TEXT, symbols);
    if (argc > 1)
        std::printf("documents are not opened yet: %s\n", argv[1]);
    eventcontext_end();
    return 0;
}
