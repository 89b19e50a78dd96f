// object_method_bench.cpp: untyped dispatch against a direct call of the same
// method in the same run, for a class of 5 methods (its list is scanned) and
// one of 30 (looked up by hash once registered).

#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "kiv/kernel.h"

namespace {

struct Counter {
    t_object ob;
    t_atom_long total;
};

void* counter_add(Counter* x, t_ptr_int n)
{
    x->total += n;
    return (void*)(t_ptr_int)x->total;
}

// The runner calls a benchmark several times; each class is made and
// registered once.
t_object* counter_with_methods(int count)
{
    static std::map<int, t_class*> classes;
    t_class*& c = classes[count];
    if (!c) {
        std::string name = "bench_counter_" + std::to_string(count);
        c = class_new(name.c_str(), nullptr, nullptr, sizeof(Counter), nullptr, 0);
        for (int i = 0; i < count; ++i) {
            std::string sel = "add" + std::to_string(i);
            class_addmethod(c, (method)(void (*)(void))counter_add, sel.c_str(), A_CANT, 0);
        }
        class_register(gensym("nobox"), c);
    }
    return (t_object*)object_alloc(c);
}

// The last method added: the far end of a scan.
t_symbol* last_selector(int count) { return gensym(("add" + std::to_string(count - 1)).c_str()); }

void BM_ObjectMethod(benchmark::State& state)
{
    int count = (int)state.range(0);
    t_object* x = counter_with_methods(count);
    t_symbol* sel = last_selector(count);
    for (auto _ : state)
        benchmark::DoNotOptimize(object_method(x, sel, (void*)1));
    object_free(x);
}

void BM_DirectCall(benchmark::State& state)
{
    int count = (int)state.range(0);
    t_object* x = counter_with_methods(count);
    void* (*fn)(Counter*, t_ptr_int) = counter_add;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fn);
        benchmark::DoNotOptimize(fn((Counter*)x, 1));
    }
    object_free(x);
}

}  // namespace

BENCHMARK(BM_ObjectMethod)->Arg(5)->Arg(30);
BENCHMARK(BM_DirectCall)->Arg(5)->Arg(30);
