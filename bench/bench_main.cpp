// bench_main.cpp: the start-up of the kernel, the object system, the patcher
// model and the built-in objects, then the benchmarks.

#include <benchmark/benchmark.h>

#include "app/startup.h"

int main(int argc, char** argv)
{
    kiv_startup_headless();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
