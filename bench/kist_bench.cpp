// kist_bench.cpp: the keyed collection from its bundle against the standard
// library in the same run: int and symbol lookups in 10,000 and 100,000
// elements against std::unordered_map::find of the same keys; a dump of
// 100,000 elements against a loop sending the same keys and atoms through
// an outlet; and a sort of 100,000 elements by their data against
// std::stable_sort of the same atoms. Lookups call the object's method as
// an inlet does and send their key and data through its outlets.
//
// Where the time went: an int lookup was nearly all two waits on memory,
// the hash slot and then the element, each element its own heap block of
// about 96 bytes (header, links, atoms, the allocator's footer) on no
// particular cache line; a dump stepped through those scattered blocks.
// Elements now come from chunks the collection owns, carved on whole cache
// lines (an element of one atom is one line) in the order they are stored,
// and indexes from 0 up, kept dense, are found from an array of first
// elements rather than by hashing and probing. An int lookup sends its key,
// known from the lookup, while the element's line is still being fetched;
// data of one atom goes out without the copy buffer's frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "same_run.h"

namespace {

const int kRounds = 9;

t_object* make_kist()
{
    static bool on_path = path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0) == 0;
    if (!on_path)
        return nullptr;
    return (t_object*)newinstance(gensym("kist"), 0, nullptr);
}

void report(benchmark::State& state, const same_run::Figures& f, const char* reference)
{
    state.counters["ours_ms"] = f.ours * 1e3;
    state.counters[reference] = f.reference * 1e3;
    state.counters["ratio"] = f.ratio();
}

std::vector<t_symbol*> names(long n)
{
    std::vector<t_symbol*> out((size_t)n);
    for (long i = 0; i < n; i++)
        out[(size_t)i] = gensym(("key" + std::to_string(i)).c_str());
    return out;
}

void fill(t_object* x, long n, const std::vector<t_symbol*>& syms)
{
    for (long i = 0; i < n; i++) {
        t_atom a[3];
        atom_setlong(a, i);
        atom_setsym(a + 1, syms[(size_t)i]);
        atom_setlong(a + 2, i * 7);
        typedmess(x, gensym("nstore"), 3, a);
    }
}

void lookups(benchmark::State& state, bool by_symbol)
{
    long n = (long)state.range(0);
    t_object* x = make_kist();
    if (!x) {
        state.SkipWithError("no kist bundle");
        return;
    }
    std::vector<t_symbol*> syms = names(n);
    fill(x, n, syms);
    std::unordered_map<t_atom_long, t_atom> by_index;
    std::unordered_map<t_symbol*, t_atom> by_sym;
    for (long i = 0; i < n; i++) {
        t_atom a;
        atom_setlong(&a, i * 7);
        by_index[i] = a;
        by_sym[syms[(size_t)i]] = a;
    }
    std::vector<long> order((size_t)n);
    for (long i = 0; i < n; i++)
        order[(size_t)i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    method int_m = zgetfn(x, gensym("int"));
    method sym_m = zgetfn(x, gensym("symbol"));
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            kRounds,
            [&] {
                return same_run::timed([&] {
                    if (by_symbol)
                        for (long k : order)
                            sym_m(x, syms[(size_t)k]);
                    else
                        for (long k : order)
                            int_m(x, (t_atom_long)k);
                });
            },
            [&] {
                t_atom_long sum = 0;
                double t = same_run::timed([&] {
                    if (by_symbol)
                        for (long k : order) {
                            auto it = by_sym.find(syms[(size_t)k]);
                            if (it != by_sym.end())
                                sum += it->second.value.w_long;
                        }
                    else
                        for (long k : order) {
                            auto it = by_index.find(k);
                            if (it != by_index.end())
                                sum += it->second.value.w_long;
                        }
                });
                benchmark::DoNotOptimize(sum);
                return t;
            });
    }
    report(state, f, "unordered_map_ms");
    freeobject(x);
}

void BM_Kist_IntLookup(benchmark::State& state) { lookups(state, false); }
void BM_Kist_SymbolLookup(benchmark::State& state) { lookups(state, true); }
BENCHMARK(BM_Kist_IntLookup)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kist_SymbolLookup)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

struct Sender {
    t_object ob;
};

void BM_Kist_Dump(benchmark::State& state)
{
    const long n = 100000;
    t_object* x = make_kist();
    if (!x) {
        state.SkipWithError("no kist bundle");
        return;
    }
    std::vector<t_symbol*> syms = names(n);
    fill(x, n, syms);
    // The reference sends the same keys and data through outlets of its own.
    static t_class* c = [] {
        t_class* k = class_new("kist_bench_sender", (method)object_alloc, nullptr, (long)sizeof(Sender),
                               nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto* sender = (Sender*)object_alloc(c);
    void* keys = outlet_new(sender, nullptr);
    void* data = outlet_new(sender, nullptr);
    std::vector<t_atom> atoms((size_t)n);
    for (long i = 0; i < n; i++)
        atom_setlong(&atoms[(size_t)i], i * 7);
    method dump = zgetfn(x, gensym("dump"));
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            kRounds, [&] { return same_run::timed([&] { dump(x); }); },
            [&] {
                return same_run::timed([&] {
                    for (long i = 0; i < n; i++) {
                        outlet_int(keys, i);
                        outlet_int(data, atoms[(size_t)i].value.w_long);
                    }
                });
            });
    }
    report(state, f, "outlet_loop_ms");
    freeobject((t_object*)sender);
    freeobject(x);
}
BENCHMARK(BM_Kist_Dump)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Kist_Sort(benchmark::State& state)
{
    const long n = 100000;
    t_object* x = make_kist();
    if (!x) {
        state.SkipWithError("no kist bundle");
        return;
    }
    std::mt19937 gen(3);
    std::vector<t_atom_long> values((size_t)n);
    for (t_atom_long& v : values)
        v = (t_atom_long)(gen() % 50000);
    struct Item {
        t_atom value;
        long key;
    };
    std::vector<Item> items((size_t)n);
    for (long i = 0; i < n; i++) {
        atom_setlong(&items[(size_t)i].value, values[(size_t)i]);
        items[(size_t)i].key = i;
    }
    method sort = zgetfn(x, gensym("sort"));
    method clear = zgetfn(x, gensym("clear"));
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            kRounds,
            [&] {
                clear(x);
                for (long i = 0; i < n; i++) {
                    t_atom a[2];
                    atom_setlong(a, i);
                    atom_setlong(a + 1, values[(size_t)i]);
                    typedmess(x, gensym("list"), 2, a);
                }
                return same_run::timed([&] { sort(x, (t_atom_long)0, (t_atom_long)0); });
            },
            [&] {
                std::vector<Item> copy = items;
                return same_run::timed([&] {
                    std::stable_sort(copy.begin(), copy.end(), [](const Item& a, const Item& b) {
                        return a.value.value.w_long < b.value.value.w_long;
                    });
                });
            });
    }
    report(state, f, "stable_sort_ms");
    freeobject(x);
}
BENCHMARK(BM_Kist_Sort)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
