// bench_main.cpp: the start-up of the kernel, the object system, the patcher
// model and the built-in objects, then the benchmarks.

#include <benchmark/benchmark.h>

#include "builtins/builtin_classes.h"
#include "kernel/creation_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kernel/proxy_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/memory_internal.h"
#include "kernel/symbols_internal.h"
#include "kernel/systhread_internal.h"
#include "object/charset_internal.h"
#include "object/json_internal.h"
#include "object/object_internal.h"
#include "patcher/patcher_classes.h"

int main(int argc, char** argv)
{
    systhread_init();
    mess_init();
    utils_init();
    defer_init();
    obex_init();
    charset_init();
    jsonreader_initclass();
    jsonwriter_initclass();
    jpatcher_initclasses();
    creator_init();
    proxy_initclass();
    builtins_initclasses();
    msg_stack_init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
