// collective_bench.cpp: a collective of many patcher entries opened from its
// file, then every entry looked up by name once, as the boxes of a patcher
// that names them all look them up while it loads. The time per lookup
// should not grow with the count of entries.
//
// Entries were found by walking the collective's list: a collective of
// 16,000 abstractions took 13.4 s to open in the runtime, most of it in the
// walk. They are now found through an index by lookup name.
//
// What is left is memory, not time: the runtime opens the 16,000-entry file
// in 8.0 s at a peak of 1.03 GB, about 60 KB for each abstraction loaded.
// Measured with heaptrack on 2,000 entries (heap peak 146 MB): 118 MB is
// held in the small-block cache's slabs, 56 MB of it in slabs the JSON
// reader first took for its stack entries while parsing each abstraction.
// The parse frees its own blocks; the slabs stay, most likely because the
// patcher built meanwhile holds blocks in the same slabs (not yet proven). Next come the
// patchers' box images (12 MB, within the image budget), the patchers
// themselves (2.5 MB) and their box-id tables (2.1 MB). Giving the reader's
// short-lived blocks slabs of their own is the next step.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "kiv/collectives.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "loader/xpcoll_internal.h"

namespace {

std::string be32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++)
        s[(size_t)i] = (char)(v >> (24 - 8 * i));
    return s;
}

std::string chunk(const char* tag, const std::string& payload)
{
    return std::string(tag, 4) + be32((uint32_t)(8 + payload.size())) + payload;
}

std::string text_chunk(const char* tag, const std::string& s)
{
    std::string payload = s + '\0';
    while (payload.size() % 4)
        payload += '\0';
    return chunk(tag, payload);
}

// A collective file of count entries "aI.kivpat", each the same small text.
std::string collective_bytes(long count)
{
    const std::string leaf = "{ \"patcher\" : { \"boxes\" : [ ], \"lines\" : [ ] } }";
    std::string data, dir;
    for (long i = 0; i < count; i++) {
        std::string entry = chunk("type", be32(0x4A534F4E)) +
                            text_chunk("fnam", "a" + std::to_string(i) + ".kivpat") +
                            chunk("sz32", be32((uint32_t)leaf.size())) +
                            chunk("of32", be32((uint32_t)(16 + data.size()))) +
                            chunk("flag", be32(0));
        dir += chunk("dire", entry);
        data += leaf;
    }
    uint64_t at = 16 + data.size();
    return "kv@c" + be32(16) + be32((uint32_t)(at >> 32)) + be32((uint32_t)at) + data +
           chunk("dlst", dir);
}

void BM_CollectiveLookupOfEveryEntry(benchmark::State& state)
{
    const long count = state.range(0);
    char folder[] = "/tmp/kivcollbenchXXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string file = std::string(folder) + "/many.kvf";
    std::ofstream(file, std::ios::binary) << collective_bytes(count);
    short path = 0;
    char leaf[PATH_NAME_SIZE];
    path_frompathname(folder, &path, leaf);
    std::vector<t_symbol*> names;
    for (long i = 0; i < count; i++)
        names.push_back(gensym(("A" + std::to_string(i) + ".kivpat").c_str()));
    for (auto _ : state) {
        t_xpcoll* x = xpcoll_open("many.kvf", path, XPCOLL_FILETYPE, 0, 0, nullptr);
        if (!x) {
            state.SkipWithError("the collective did not open");
            break;
        }
        long found = 0;
        for (t_symbol* name : names)
            found += xpcoll_getnamedentry(x, name) != nullptr;
        if (found != count)
            state.SkipWithError("an entry was not found");
        state.PauseTiming();
        object_free(x);
        state.ResumeTiming();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * count);
    state.SetComplexityN(count);
    unlink(file.c_str());
    rmdir(folder);
}
BENCHMARK(BM_CollectiveLookupOfEveryEntry)
    ->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
