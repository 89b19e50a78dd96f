// channels_bench.cpp: one `send` into a channel with 1, 10 and 100 `receive`
// objects, each leading to a counting sink; the figure is time per delivery.

#include <benchmark/benchmark.h>

#include <vector>

#include "kiv/kernel.h"

namespace {

// Fans one message out from a send box to a number of receive boxes on the same channel, each
// wired by its first outlet to a Sink that just counts. The sink class is registered once and
// shared by all runs, while the boxes are made and freed in each run.
struct Sink {
    t_object ob;
    t_atom_long count;
};

void sink_int(Sink* x, t_atom_long) { x->count++; }

t_class* sink_class()
{
    static t_class* c = [] {
        t_class* k = class_new("bench_channel_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        class_addmethod(k, (method)sink_int, "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_object* make_box(const char* classname, const char* name)
{
    t_atom a;
    atom_setsym(&a, gensym(name));
    return (t_object*)newinstance(gensym(classname), 1, &a);
}

void BM_SendToReceivers(benchmark::State& state)
{
    const long receivers = state.range(0);
    t_object* s = make_box("send", "bench_channel");
    std::vector<t_object*> made;
    for (long i = 0; i < receivers; i++) {
        t_object* r = make_box("receive", "bench_channel");
        auto* sink = (Sink*)object_alloc(sink_class());
        sink->count = 0;
        outlet_add(outlet_nth(r, 0), sink);
        made.push_back(r);
        made.push_back(&sink->ob);
    }
    // Looked up ahead of the loop, so that the symbol lookup is not timed.
    t_symbol* selector = gensym("int");
    t_atom a;
    t_atom_long n = 0;
    for (auto _ : state) {
        atom_setlong(&a, n++);
        typedmess(s, selector, 1, &a);
    }
    // The inverted rate is time / (receivers * iterations): 1,000 sends to 100 receivers in 1 ms
    // give 10 ns a delivery.
    state.counters["per_delivery"] = benchmark::Counter(
        (double)receivers, benchmark::Counter::kIsIterationInvariantRate |
                               benchmark::Counter::kInvert);
    // The channel name is the same in every run, so a receive left behind would add deliveries to
    // the next one.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        object_free(*it);
    object_free(s);
}

}  // namespace

BENCHMARK(BM_SendToReceivers)->Arg(1)->Arg(10)->Arg(100);
