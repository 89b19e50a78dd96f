// ovk_bench.cpp: the list processor's sort and set modes on 32,767-atom
// lists, each against the same result built with the standard library in
// the same run: std::sort of the same atoms in the same order, and
// std::set indexes for the intersection, union and difference. The object
// comes from its bundle, found by name as a box finds it; its time
// includes taking the list in and copying the results out.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "same_run.h"

namespace {

const long kAtoms = 32767;
const int kRounds = 9;

std::vector<t_atom> random_atoms(unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<t_symbol*> names;
    for (int i = 0; i < 1000; i++)
        names.push_back(gensym(("name" + std::to_string(i)).c_str()));
    std::vector<t_atom> out((size_t)kAtoms);
    for (t_atom& a : out) {
        switch (gen() % 3) {
        case 0: atom_setlong(&a, (t_atom_long)(gen() % 50000)); break;
        case 1: atom_setfloat(&a, (double)(gen() % 50000) * 0.5); break;
        default: atom_setsym(&a, names[gen() % names.size()]); break;
        }
    }
    return out;
}

// The sort's order: numbers by value before symbols by their names.
bool before(const t_atom& a, const t_atom& b)
{
    bool na = a.type != A_SYM, nb = b.type != A_SYM;
    if (na != nb)
        return na;
    if (na)
        return atom_getfloat(&a) < atom_getfloat(&b);
    return std::strcmp(a.value.w_sym->name, b.value.w_sym->name) < 0;
}

// The modes' equality as an order: type first, then value (floats by value,
// integers and symbols by word).
struct EqualityOrder {
    bool operator()(const t_atom& a, const t_atom& b) const
    {
        if (a.type != b.type)
            return a.type < b.type;
        if (a.type == A_FLOAT)
            return a.value.w_float < b.value.w_float;
        return a.value.w_long < b.value.w_long;
    }
};
using AtomSet = std::set<t_atom, EqualityOrder>;

t_object* make_ovk(const char* mode)
{
    static bool on_path = path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0) == 0;
    if (!on_path)
        return nullptr;
    t_atom args[2];
    atom_setlong(&args[0], kAtoms);
    atom_setsym(&args[1], gensym(mode));
    return (t_object*)newinstance(gensym("ovk"), 2, args);
}

void send_list(t_object* x, std::vector<t_atom>& atoms, long inlet)
{
    void* target = inlet ? inlet_nth(x, inlet) : x;
    typedmess((t_object*)target, gensym("list"), (short)atoms.size(), atoms.data());
}

void report(benchmark::State& state, const same_run::Figures& f, const char* reference)
{
    state.counters["ours_ms"] = f.ours * 1e3;
    state.counters[reference] = f.reference * 1e3;
    state.counters["ratio"] = f.ratio();
}

void sort_against_std(benchmark::State& state, bool presorted)
{
    t_object* x = make_ovk("sort");
    if (!x) {
        state.SkipWithError("no ovk bundle");
        return;
    }
    std::vector<t_atom> atoms = random_atoms(1);
    if (presorted)
        std::sort(atoms.begin(), atoms.end(), before);
    std::vector<t_atom> work;
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            kRounds, [&] { return same_run::timed([&] { send_list(x, atoms, 0); }); },
            [&] {
                return same_run::timed([&] {
                    work = atoms;
                    std::sort(work.begin(), work.end(), before);
                    benchmark::DoNotOptimize(work.data());
                });
            });
    }
    report(state, f, "std_sort_ms");
    object_free(x);
}

void BM_Ovk_SortRandom(benchmark::State& state) { sort_against_std(state, false); }
BENCHMARK(BM_Ovk_SortRandom)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Ovk_SortSorted(benchmark::State& state) { sort_against_std(state, true); }
BENCHMARK(BM_Ovk_SortSorted)->Iterations(1)->Unit(benchmark::kMillisecond);

// One set mode: the right list stored first, then the left list sent; the
// reference builds its index and the result the mode defines.
template <class Reference>
void set_against_std(benchmark::State& state, const char* mode, Reference reference,
                     size_t leftcount = (size_t)kAtoms)
{
    t_object* x = make_ovk(mode);
    if (!x) {
        state.SkipWithError("no ovk bundle");
        return;
    }
    std::vector<t_atom> left = random_atoms(2), right = random_atoms(3);
    left.resize(leftcount);
    send_list(x, right, 1);
    std::vector<t_atom> result;
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            kRounds, [&] { return same_run::timed([&] { send_list(x, left, 0); }); },
            [&] {
                return same_run::timed([&] {
                    result.clear();
                    reference(left, right, result);
                    benchmark::DoNotOptimize(result.data());
                });
            });
    }
    state.counters["result_atoms"] = (double)result.size();
    report(state, f, "std_set_ms");
    object_free(x);
}

void BM_Ovk_Sect(benchmark::State& state)
{
    set_against_std(state, "sect",
                    [](const std::vector<t_atom>& l, const std::vector<t_atom>& r,
                       std::vector<t_atom>& out) {
                        AtomSet inright(r.begin(), r.end()), taken;
                        for (const t_atom& a : l)
                            if (inright.count(a) && taken.insert(a).second)
                                out.push_back(a);
                    });
}
BENCHMARK(BM_Ovk_Sect)->Iterations(1)->Unit(benchmark::kMillisecond);

void union_reference(const std::vector<t_atom>& l, const std::vector<t_atom>& r,
                     std::vector<t_atom>& out)
{
    AtomSet inleft(l.begin(), l.end());
    out = l;
    for (const t_atom& a : r)
        if (out.size() < (size_t)kAtoms && !inleft.count(a))
            out.push_back(a);
}

// Two full lists: the left one already fills the maximum size.
void BM_Ovk_Union(benchmark::State& state) { set_against_std(state, "union", union_reference); }
BENCHMARK(BM_Ovk_Union)->Iterations(1)->Unit(benchmark::kMillisecond);

// A left list of half the size, so that the right list's atoms are looked
// up and appended.
void BM_Ovk_UnionHalfLeft(benchmark::State& state)
{
    set_against_std(state, "union", union_reference, (size_t)kAtoms / 2);
}
BENCHMARK(BM_Ovk_UnionHalfLeft)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Ovk_Unique(benchmark::State& state)
{
    set_against_std(state, "unique",
                    [](const std::vector<t_atom>& l, const std::vector<t_atom>& r,
                       std::vector<t_atom>& out) {
                        AtomSet inright(r.begin(), r.end());
                        for (const t_atom& a : l)
                            if (!inright.count(a))
                                out.push_back(a);
                    });
}
BENCHMARK(BM_Ovk_Unique)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
