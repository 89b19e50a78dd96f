// typedmess_bench.cpp: typed dispatch, with its lookup and atom conversion, to
// a method of two long arguments and to the setter of an offset attribute,
// each against a direct call doing the same work in the same run.

#include <benchmark/benchmark.h>

#include <cstddef>

#include "kiv/kernel.h"

namespace {

struct Adder {
    t_object ob;
    t_atom_long total;
    t_atom_long value;
};

void* adder_add(Adder* x, t_atom_long a, t_atom_long b)
{
    x->total += a + b;
    return x;
}

void* adder_store(Adder* x, t_atom_long v)
{
    x->value = v;
    return x;
}

// Made and registered once: the runner calls each benchmark several times.
t_class* adder_class()
{
    static t_class* c = [] {
        t_class* k = class_new("bench_typed_adder", nullptr, nullptr, sizeof(Adder), nullptr, 0);
        class_addmethod(k, (method)(void (*)(void))adder_add, "add", A_LONG, A_LONG, 0);
        class_addattr(k, attr_offset_new("value", gensym("long"), 0, nullptr, nullptr,
                                         offsetof(Adder, value)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

void BM_TypedmessTwoLongs(benchmark::State& state)
{
    auto* x = (t_object*)object_alloc(adder_class());
    t_symbol* add = gensym("add");
    t_atom av[2];
    atom_setlong(&av[0], 3);
    atom_setlong(&av[1], 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(typedmess(x, add, 2, av));
    object_free(x);
}

void BM_DirectTwoLongs(benchmark::State& state)
{
    auto* x = (Adder*)object_alloc(adder_class());
    void* (*volatile fn)(Adder*, t_atom_long, t_atom_long) = adder_add;
    t_atom av[2];
    atom_setlong(&av[0], 3);
    atom_setlong(&av[1], 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(fn(x, atom_getlong(&av[0]), atom_getlong(&av[1])));
    object_free(x);
}

void BM_TypedmessAttributeSetter(benchmark::State& state)
{
    auto* x = (t_object*)object_alloc(adder_class());
    t_symbol* value = gensym("value");
    t_atom av[1];
    atom_setlong(&av[0], 9);
    for (auto _ : state)
        benchmark::DoNotOptimize(typedmess(x, value, 1, av));
    object_free(x);
}

void BM_DirectAttributeStore(benchmark::State& state)
{
    auto* x = (Adder*)object_alloc(adder_class());
    void* (*volatile fn)(Adder*, t_atom_long) = adder_store;
    t_atom av[1];
    atom_setlong(&av[0], 9);
    for (auto _ : state)
        benchmark::DoNotOptimize(fn(x, atom_getlong(&av[0])));
    object_free(x);
}

}  // namespace

BENCHMARK(BM_TypedmessTwoLongs);
BENCHMARK(BM_DirectTwoLongs);
BENCHMARK(BM_TypedmessAttributeSetter);
BENCHMARK(BM_DirectAttributeStore);
