// bench_main.cpp: the start-up of the kernel and the object system, then the
// benchmarks.

#include <benchmark/benchmark.h>

#include "builtins/builtin_classes.h"
#include "kernel/creation_internal.h"
#include "kernel/memory_internal.h"
#include "kernel/symbols_internal.h"
#include "kernel/systhread_internal.h"
#include "object/object_internal.h"

int main(int argc, char** argv)
{
    systhread_init();
    mess_init();
    utils_init();
    obex_init();
    creator_init();
    builtins_initclasses();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
