// collective_bench.cpp: a collective of many patcher entries opened from its
// file, then every entry looked up by name once, as the boxes of a patcher
// that names them all look them up while it loads. The time per lookup
// should not grow with the count of entries.
//
// Entries were found by walking the collective's list: a collective of
// 16,000 abstractions took 13.4 s to open in the runtime, most of it in the
// walk. They are now found through an index by lookup name.
//
// Memory, measured in the runtime on the generated collective (openbox,
// /usr/bin/time -v, peak resident): 8,000 entries 579 MB, 16,000 1.03 GB.
// Two causes, both mended:
// - the load kept the parse of every file it read until the outermost load
//   ended, so that later uses of a file see the same text: some 13 KB a
//   file once the defaults were copied into it. A file met once now keeps
//   its text only; its parse is kept from its second use on;
// - each small abstraction's parse was cut from a 32 KB arena chunk of its
//   own, and what was kept of it held the whole chunk. Texts under 32 KB
//   now take the ordinary blocks.
// After: 8,000 entries 410 MB in 3.6 s, 16,000 688 MB in 6.0-6.3 s (before
// 6.3-6.7 s): about 37 KB for each abstraction, three boxes and two cords.
// Where it goes, heaptrack on 2,000 entries with the small-block cache off
// (24 KB an abstraction after the load): the hash tables of the objects'
// attributes and registrations some 10 KB (entries 3.5 KB, the slots' lists
// 3 KB, the tables 2.3 KB, the lists' locks 1.5 KB), atom arrays 1.8 KB, the
// patcher 1.3 KB, dictionary entries 1.2 KB, obex 1.2 KB, the box-id index
// 1.1 KB, attributes 1.1 KB, the cords 1 KB; the rest under 0.7 KB each.
// The small-block cache adds about an eighth on top (750 MB against 852 MB
// at 16,000 before the mends). Time, perf on 8,000: loading the boxes 55%,
// spread over object creation (no function over 9% by itself: hash lookups,
// symbol lookups, locks), the window's first paint 14%, freeing it all at
// quit 13%.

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
