// test_main.cpp: runs the start-up steps of the kernel and the object system
// once, in the order the application runs them, before any test.

#include <gtest/gtest.h>

#include "kernel/creation_internal.h"
#include "kernel/eventcontext_internal.h"
#include "kernel/memory_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kernel/proxy_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/symbols_internal.h"
#include "kernel/systhread_internal.h"
#include "files/fileformats_internal.h"
#include "files/paths_internal.h"
#include "loader/xpcoll_internal.h"
#include "kiv/pathlists.h"
#include "object/charset_internal.h"
#include "object/json_internal.h"
#include "object/object_internal.h"
#include "patcher/patcher_classes.h"
#include "patcher/patcher_internal.h"
#include "patcher/pending.h"
#include "builtins/builtin_classes.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork; "threadsafe" re-runs the binary so the child starts clean.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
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
    jpatcher_registerfileformats();
    path_getappfileref();
    path_init();
    path_initprefs();
    path_buildcache();
    xpcoll_init();
    creator_init();
    proxy_initclass();
    builtins_initclasses();
    sched_init();
    sched_midiinit();
    msg_stack_init();
    globalsymbol_initclass();
    eventreporter_init();
    eventcontext_startup();
    return RUN_ALL_TESTS();
}
