// dataview_bench.cpp: finding rows of a data view by reference
// (jdataview_row2id) and by section and index (jdataview_id2row), over
// 100,000 rows in 10 sections, against std::unordered_map::find of the same
// references in the same run; and each of them at 100,000 rows against
// itself at 1,000, the same number of lookups, so that a lookup that slows
// as sections grow shows.
//
// Where the time goes: a section's own map finds a reference through a
// table of a fixed 1,021 slots, each a list, so its lookups slow as the
// section grows. The view keeps a hash map of its own from each reference
// to its section and its record in that section's map; the record's index
// is kept current by the map, so row2id is one hash lookup and one read.
// id2row checks the section is the view's (a scan of its few sections)
// and reads the map's array.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "dataview/jdataview_internal.h"
#include "same_run.h"

namespace {

const int kRounds = 9;
const long kSections = 10;
const long kLookups = 100000;

void* ref(long i) { return (void*)(t_ptr_int)(0x10000 + i * 16); }

struct Filled {
    t_jdataview* view = nullptr;
    std::vector<t_jsection*> sections;
    std::vector<void*> order;   // every row in display order, repeated up to kLookups
    std::vector<std::pair<t_jsection*, long>> places;  // the same rows by section and index
    std::unordered_map<void*, long> map;

    explicit Filled(long rows)
    {
        view = jdataview_new();
        sections.push_back(jdataview_defaultsection(view));
        for (long s = 1; s < kSections; s++)
            sections.push_back(jdataview_newsection(view, "s", nullptr, nullptr, 1, 1));
        long per = rows / kSections;
        for (long s = 0; s < kSections; s++) {
            std::vector<void*> part;
            for (long i = 0; i < per; i++)
                part.push_back(ref(s * per + i));
            jdataview_addrowstosection(view, sections[(size_t)s], per, part.data());
            for (long i = 0; i < per; i++)
                map[part[(size_t)i]] = i;
        }
        std::vector<void*> all;
        for (long i = 0; i < per * kSections; i++)
            all.push_back(ref(i));
        for (long i = 0; i < kLookups; i++)
            order.push_back(all[(size_t)(i % (long)all.size())]);
        for (void* r : order) {
            long i = ((long)((t_ptr_int)r - 0x10000) / 16);
            places.push_back({sections[(size_t)(i / per)], i % per});
        }
    }
    ~Filled() { object_free(view); }
};

double time_row2id(Filled& f)
{
    long sum = 0;
    double t = same_run::timed([&] {
        t_jsection* s = nullptr;
        for (void* r : f.order)
            sum += jdataview_row2id(f.view, r, &s);
    });
    benchmark::DoNotOptimize(sum);
    return t;
}

double time_id2row(Filled& f)
{
    t_ptr_int sum = 0;
    double t = same_run::timed([&] {
        for (const auto& p : f.places)
            sum += (t_ptr_int)jdataview_id2row(f.view, p.first, p.second);
    });
    benchmark::DoNotOptimize(sum);
    return t;
}

double time_map(Filled& f)
{
    long sum = 0;
    double t = same_run::timed([&] {
        for (void* r : f.order) {
            auto it = f.map.find(r);
            if (it != f.map.end())
                sum += it->second;
        }
    });
    benchmark::DoNotOptimize(sum);
    return t;
}

void report(benchmark::State& state, const same_run::Figures& f, const char* reference)
{
    state.counters["ours_ns"] = f.ours * 1e9 / kLookups;
    state.counters[reference] = f.reference * 1e9 / kLookups;
    state.counters["ratio"] = f.ratio();
}

// Target: at most 3 times the map's lookup.
void BM_DataViewRow2IdAgainstMap(benchmark::State& state)
{
    Filled f(100000);
    same_run::Figures fig;
    for (auto _ : state)
        fig = same_run::in_turns(kRounds, [&] { return time_row2id(f); },
                                 [&] { return time_map(f); });
    report(state, fig, "map_ns");
}

void BM_DataViewId2RowAgainstMap(benchmark::State& state)
{
    Filled f(100000);
    same_run::Figures fig;
    for (auto _ : state)
        fig = same_run::in_turns(kRounds, [&] { return time_id2row(f); },
                                 [&] { return time_map(f); });
    report(state, fig, "map_ns");
}

// Target: within 2 times of the same lookups at 1,000 rows.
void BM_DataViewRow2IdGrowth(benchmark::State& state)
{
    Filled large(100000), small(1000);
    same_run::Figures fig;
    for (auto _ : state)
        fig = same_run::in_turns(kRounds, [&] { return time_row2id(large); },
                                 [&] { return time_row2id(small); });
    report(state, fig, "at_1000_ns");
}

void BM_DataViewId2RowGrowth(benchmark::State& state)
{
    Filled large(100000), small(1000);
    same_run::Figures fig;
    for (auto _ : state)
        fig = same_run::in_turns(kRounds, [&] { return time_id2row(large); },
                                 [&] { return time_id2row(small); });
    report(state, fig, "at_1000_ns");
}

}  // namespace

BENCHMARK(BM_DataViewRow2IdAgainstMap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataViewId2RowAgainstMap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataViewRow2IdGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataViewId2RowGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);
