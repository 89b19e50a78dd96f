// message_chain_bench.cpp: a chain of 100 objects, each adding 1 to an int
// and sending it on through its outlet; the time per hop, through typed
// outlets (the connection's cached method) and untyped ones (a method scan).

#include <benchmark/benchmark.h>

#include <vector>

#include "kiv/inlets.h"
#include "kiv/kernel.h"
#include "kiv/outlets.h"

namespace {

constexpr int kChainLength = 100;

struct Link {
    t_object ob;
    void* out;
    t_atom_long last;
};

void link_int(Link* x, t_atom_long n)
{
    x->last = n + 1;
    outlet_int(x->out, n + 1);
}

t_class* link_class()
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("bench_chain_link", nullptr, nullptr, sizeof(Link), nullptr, 0);
        class_addmethod(c, (method)link_int, "int", A_LONG, 0);
        class_register(gensym("nobox"), c);
    }
    return c;
}

void BM_MessageChain(benchmark::State& state)
{
    t_symbol* type = state.range(0) ? gensym("int") : nullptr;
    std::vector<Link*> chain;
    for (int i = 0; i < kChainLength; ++i) {
        Link* x = (Link*)object_alloc(link_class());
        x->out = outlet_append((t_object*)x, nullptr, type);
        if (!chain.empty())
            outlet_add((struct outlet*)chain.back()->out, x);
        chain.push_back(x);
    }
    for (auto _ : state) {
        link_int(chain.front(), 0);
        benchmark::DoNotOptimize(chain.back()->last);
    }
    if (chain.back()->last != kChainLength)
        state.SkipWithError("the chain did not reach its end");
    // One hop is one send through an outlet into the next object's method.
    state.counters["per_hop"] = benchmark::Counter(
        (double)state.iterations() * kChainLength,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        object_free(*it);
}

}  // namespace

BENCHMARK(BM_MessageChain)->ArgName("typed")->Arg(1)->Arg(0)->Iterations(200000);
