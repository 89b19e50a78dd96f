// patcher_load_bench.cpp: a generated patcher of 10,000 object boxes and
// 10,000 cords read from its JSON text, as a patcher file is loaded; beside
// it the same objects and connections made directly through the C interface,
// which is the floor that the boxes, cords and dictionary reading add to,
// and the patcher written back to a dictionary, as copy, undo and the
// clipboard write it. BM_PatcherLoadAgainstDirect takes the outermost load
// and the direct making in turns and reports "ratio", one over the other.
//
// Where the time went (perf, outermost load): the JSON read is about a tenth;
// a sixth is freeing the read dictionaries afterwards; nearly half is the
// boxes' making, spread thin: every box dictionary takes in its class's
// prototype defaults (one entry each, cloned values) and each entry becomes an
// attribute setting, the text is parsed to atoms and written back for the
// text field, and some forty names were looked up in the symbol table per box
// (now interned once). No function holds more than a few per cent; the rest
// is the data model's own work per entry, element and string (an allocation
// with guard words and a full object free each), which is where a cut of
// the size asked would have to come from: entries and strings of a read
// patcher obtained from an arena freed with it.
//
// The JSON read now cuts its blocks from an arena (see json_bench.cpp). The
// load gains more than the read alone: the read dictionaries lie together,
// so the boxes' walks over them and their freeing afterwards miss the
// cache less. And a box's read dictionary, seventeen entries once its
// class's defaults are in, no longer makes a key table of 59 slots with an
// entry object per key (a read dictionary makes one at thirty-two entries
// now). Ratio 53-57 before, 40-42 after (three runs of each binary, one
// after the other). The boxes themselves still take their blocks from the
// allocator: they live as long as the patcher and would hold an arena's
// chunks for as long. What is left is flat: attribute lookups (the object's
// table, the class's, then the box's hook, each a locked hashtab walk),
// the defaults' cloned values, and freeing it all.
//
// Measured again (perf, dwarf call graphs, outermost load): the box-id table
// already grows with the patcher; a tenth of the load was still gensym,
// spread over a dozen callers. The largest were the defaults, which joined
// class and attribute into a std::string and interned it for every default
// of every box, twice when the patcher had its own defaults, and the object
// box's and the cord's literal names, interned anew at every box and cord.
// The defaults now keep their joined names per thread, and those literals
// are interned once where they are named. Load 339-345 ms before, 310-325
// ms after (ratio 42.0-42.1 before, 39.5-41.0 after, three runs of each; the
// runs after shared the machine with a sanitizer build). The read's arena
// keeping all of its emptied chunks (see json_bench.cpp) took the load to
// 294-309 ms, ratio 36.8-37.3. Still left, and
// flat: the class tables' hashtab walks (an entry object per element, the
// slot's lock), the read dictionaries' entries and their freeing, the text
// parsed into atoms and back for the text field. The target of 15 would
// need the boxes' own dictionaries and attribute values from an arena freed
// with the patcher, which is more than this change could take on.
//
// Measured again (perf, dwarf call graphs): the largest single item was the
// hashtab lookups, a seventh of the load (the object's and the class's
// attribute tables, the class's method table), each taking its slot's lock
// and dividing the key by the slot count, a 64-bit division of tens of
// cycles on this processor. Tables of the default count now take the
// remainder by a constant (a lookup in BM_HashtabLookup/59 went from 45 to
// 42 ns); the load did not move beyond noise. Tried and not kept: the
// boxes' and cords' blocks cut from an arena while a patcher is pasted,
// which took a tenth off the load, but a loaded 10,000-box patcher then
// held some 2,200 chunks (70 MB) until it was freed: the load's passing
// blocks leave holes that a chunk never reuses. Ratio 36.0-37.2 before
// (load 296-303 ms, direct 8.1-8.3 ms), 35.7-36.6 after. The target of 15
// is not reached: what is left is flat, no function above a few per cent,
// and comes from the count of objects the data model makes and sets per
// box (some forty attribute settings, each a lookup chain and an atom
// copy), which only obtaining a box's dictionaries and values in bulk
// would close, with a store that gives the holes back.
//
// Measured again (perf, dwarf call graphs, outermost load): the boxes are
// still about half, the read dictionaries' freeing an eighth, the JSON read
// and the cords a tenth each. Inside the boxes, work that need not be done
// at all: a box asked its dictionary for some thirty names, two thirds of
// them absent, each miss walking all seventeen entries and then the class
// prototype's; each setting looked its attribute up twice (to see that it
// exists, then again in the setter); every setting and the dictionary walk
// asked the attribute for its accessor and flags through the untyped send;
// and the text field's and a dozen other hot names were still interned at
// every use. A box now lists its dictionary's keys in one walk and skips
// the names in neither it nor the prototype without looking their
// attributes up, a setting reuses the attribute it found, the attribute
// classes' accessors and flags are called directly, and those names are
// interned once. Ratio 36.5-38.6 before, 34.3-35.6 after (load 298-302 ms
// before, 273-276 ms after; three runs of each binary in turns). What is
// left is the same flat remainder: the prototype defaults copied and cloned
// into every box dictionary, the box's own instance attribute and text
// field, the hashtab walks of the attribute tables and the box ids, and the
// read dictionaries' freeing and the read itself, which alone take some 70
// ms, nine times the direct making. A ratio of 15 needs those dictionaries
// and the boxes' values obtained and freed in bulk.
//
// Measured again (perf, dwarf call graphs, the load alone): the boxes 46%,
// the read dictionaries' freeing 13%, the JSON read 12%, the cords 11%, the
// load bangs 5%. Still flat: no function of the boxes above a few per cent.
// Cut: every attribute setting and every entry of a creation dictionary
// asked its attribute for its setter and flags through a method lookup of
// the attribute's class (a locked table walk each); the attribute classes'
// own answers are now called directly for as long as nobody has replaced
// them on those classes. And some forty names were still interned per box;
// the dictionary class's name, asked of every box and cord entry, and a few
// of the object box's are now interned once (32 per box left, most outside
// the boxes: the reader's strings, the loader, the inlets). Ratio 33.6-34.2
// before, 32.3-33.3 after (load 265-270 ms before, 254-259 ms after; three
// runs of each binary in turns). Tried and not kept: reading a box's values
// through the entries of its one key walk, and the prototype's keys walked
// once instead of asked name by name: no change beyond noise.
// What is left is the data model's count of objects (counted over a load
// and its freeing, per box with its cord: 65 object allocations, 110 table
// lookups, 87 dictionary key searches): the class's eleven defaults copied (four cloned arrays) into
// every read box dictionary, then freed with it, and walked again by the
// creation dictionary's pass (a third of the table lookups), about a sixth
// of the load together; the dictionaries' linear key walks (find_entry 8%
// self); and the read and its freeing, a quarter, which belong to the
// dictionaries and the reader. The target of 15 is not reached.
//
// Measured again (perf, dwarf call graphs, outermost load, shares of the run):
// the boxes 40% (jbox_new 24%, the creation dictionary's pass 7%, the text's
// evaluation 3%), the defaults' copy 7%, the cords 10%, the JSON read 11%,
// the read dictionaries' freeing 6%, the load bangs 3%. Flat leaves: the
// hashtab walks 8% self and their slots' locks 7% (the attribute tables,
// the box ids, the class table by name), the dictionaries' key walks 7%. Cut:
// each default asked whether the box dictionary already held its key, a
// walk of all its entries each; the keys are now read once before the copy.
// And the cord check's method name is interned once. Ratio 29.9-31.0 before,
// 30.0-31.4 after (load 211-221 ms before, 212-217 ms after, three runs of
// each binary in turns): below the noise. Tried and not kept: the box-id
// table grown at one id a slot instead of two, no change. What is left
// needs the containers: an append that skips the duplicate search when the
// key is known absent, and lookups that take no lock where no writer can
// run; and the data model's count of objects per box, as above.
//
// Measured again (perf, dwarf call graphs, outermost load, shares of the
// run): small items of work per box and cord. Asking an object for its
// scheduler (every cord made or cut, every box freed) interned "#P" and
// "#S" and took three obex lookups, 2.1%; it now reads the obex's fast
// record with the names interned once, 0.6%. That path is shared with the
// direct making (outlet_add asks it too), so the reference gained as much.
// A box's font change read its preference through a string walk, 0.5%; and
// every box notification asked the cord list's size, under its lock, for
// messages that never touch cords. Load 210.6-211.9 ms before, 206.8-211.5
// after; direct 7.0-7.2 ms before, 6.6-6.8 after; ratio 29.4-30.1 before,
// 30.4-31.5 after (three runs of each binary in turns). Left alone: the
// cords' ends and the boxes' ids are converted from strings once, in place
// (the interning is what the id lookup needs); a box hears its own
// attribute notifications, which is observable; the view list's size, read
// per notification and redraw, needs the list's lock. Tried and dropped: a
// view count kept beside the list, since callers change that list directly.
//
// Measured again (perf, dwarf call graphs): a third of the dictionaries' key
// walks (find_entry, 7% self) and part of the paste's own lookups waited on
// the first touch of the read tree, which the boxes reach long after the
// reader made it and far past the caches. A box's dictionaries, entries and
// values were cut one after another from the reader's arena, so the paste
// now asks for the 2 KB after the dictionary of the box (or cord) four
// ahead while it builds the one at hand: find_entry fell to 4% self. Load
// 207.5-211.0 ms before, 203.4-204.5 after (ratio 30.2-31.0 before,
// 29.0-30.0 after; three runs of each binary in turns). Tried and not
// kept, as the figures moved by less than this machine's noise, or the
// wrong way in one of two sets of runs: the class defaults whose keys the
// box dictionary is known to lack appended without the search for an entry
// to replace (load 1-2% faster, the JSON read 2% slower, though its path
// did not change); a hashtab entry holding its slot's list element in its
// own block, a block fewer a stored key (load 199-202 ms against 200-204,
// the hashtab benchmarks level); and the read tree's arrays asking ahead
// in the same way while they are freed (the JSON read 2-4% faster in one
// set of runs, 1-2% slower in the next, the load 2-4% slower).

//
// Measured again by instruction counts (callgrind, this patcher at 1,000
// boxes and cords, one outermost load), as this machine's timings swing by
// half from run to run: 113.6 million instructions, some 114,000 a box with
// its cord, at about three a cycle, so the load is bound by its instructions
// rather than by memory; at 1,000 boxes it takes as long a box as at 10,000.
// Some 100 table lookups a box each took a slot's lock through three calls
// of wrapping (the list's lock, the mutex's lazy making, the thread module's
// lock) before the mutex's own: 7% of the instructions with the mutex. Once
// the slot's mutex exists it is now locked directly: 110.4 million. Load
// 189-196 ms before, 187-198 ms after (direct 5.7-6.5 ms, four runs of each
// binary in turns, the machine in its fast mode): inside the noise; in its
// slow mode the load takes 260-420 ms either way. What is left is spread as
// before: some forty attribute lookups a box (object_attr_get, a tenth of
// the instructions: the object's own table and the class's, a locked walk
// each), the defaults copied into every box dictionary, the creation
// dictionary's second pass, and the read tree's making and freeing.
//
// Then the glue around those lookups, by the same counts: the table's shared
// lookup was a call of its own from each lookup function (now inlined, 2.7%
// of the instructions); an object's class and its extended header were
// calls from every file but their own (object_class, object_obex_get; now
// read inline on the object system's hot paths, 1.7%), and an attribute
// lookup found the object's own table through the general lookup by key
// rather than the header's fast record (with the class read inline, 2.4%);
// a class default the box dictionary was just found to lack was appended
// through the search for an entry to replace (1%); asking whether an atom
// is a string looked at the class name before the atom's type (0.4%). In
// all 113.6 million instructions before this session's cuts, 101.7 million
// after, 10.5% fewer. The ratio's target of 15 would take more than half of
// them away: the data model's objects and lookups per box are most of it.
//
// Measured again by time (perf, cpu-clock samples, 10,000 boxes), beside the
// instruction counts: a load takes about half again as many cycles per
// instruction as the direct making, and the difference sat in the
// lookups. The box ids were a seventh of the hashtab lookups' samples, 3.4%
// of the load for 0.2% of its instructions: at 10,000 boxes every lookup by
// id (the box checking that its id is free, each cord finding its two ends)
// waited on the id table's slot, its list, its lock and its entry object,
// far apart. The ids now have an index of their own, one probe into a flat
// array of id and box pairs (src/patcher/boxid_index.cpp): 100.9 million
// instructions before, 99.0 million after (1,000 boxes), and the load 158.9-
// 162.4 ms before, 146.9-156.6 ms after (ratio 30.6-33.6 before, 29.0-32.6
// after; three runs of each binary in turns). And every freed object asked
// the incoming-connection tables through a call with a frame of its own;
// the tables are now read inline at each free, and only an object they
// cannot rule out goes to the outlet module (0.7% of the instructions).
// Reading a box's text into atoms made a 32 KB token buffer and a 64 KB
// batch of atoms from the allocator at every box (1.1%); the thread now
// keeps both. The containers' free reads the free depth and the registry's
// count inline, and the lists' head and tail are linked inline. In all,
// 101.6 million instructions at this session's start, 96.5 million after
// (5.1% fewer); the load 161.0-166.2 ms before, 140.9-146.3 ms after (ratio
// 31.3-34.3 before, 29.3-29.8 after; three runs of each binary in turns).
// What the samples show next: the attribute lookups, a twentieth of the
// load (the object's own table through its extended header and the class's
// table behind its slot's lock); the load-bang pass's three walks over
// every box, 6%, each box and object far past the caches by then; and the
// class defaults copied into every box dictionary, 8%.
//
// Measured again, as a budget: a box with its cord takes 96,000
// instructions (callgrind, 1,000 boxes), at about two a cycle, where the
// direct making takes 4,550 at nearly three. Of them the JSON read and its tree's
// freeing take some 28,000; the box dictionary's class defaults, copied and
// then applied by the creation dictionary's pass, some 16,000; the box's own
// making and attribute settings some 28,000; the cord 7,000. A ratio of 15
// needs the whole load near 46,000 a box, so the boxes and cords would have
// to lose nearly three quarters of theirs: more than any cut of the paths
// they take, short of making a box from its dictionary in bulk. Work shared
// with the direct making (the objects' own constructors, their inlets) does
// not count: cutting it makes the reference faster too, and the ratio worse.
// Where the time beyond the instructions goes, a cache simulation with this
// processor's second level (512 KB) told: 178 misses a box with its cord,
// two fifths of them in freeing the read tree at the end of the load (its
// lists, entries and blocks, untouched since the boxes were made from
// them), a fifth in reading the box dictionaries (which the paste asks for
// ahead; the simulation does not count that). The attribute lookups take
// a fifth of the first level's misses, but hit the second. Tried and not
// kept: a flat copy of each read-only class table (attributes, extras,
// methods), one probe into one array instead of the slot, its list, the
// element and the entry: the load took 141-147 ms against 139-147 before.
//
// How far cuts to the boxes could go, measured by taking work away in a
// throwaway build (two runs each, pinned, in turns): with no class
// defaults copied into the box dictionaries the load took 121 ms against
// 146-149 (ratio 24 against 29-30); with no attribute set from the
// dictionaries either, by the box or by the creation dictionary's pass, 97-101
// ms (ratio 20-21), the boxes then lacking their rectangles, fonts and
// colours. The JSON read of this patcher and the freeing of its tree alone
// take 22-26 ms, five times the direct making. So a ratio of 15 leaves the
// boxes and cords about ten times the direct making, where boxes and cords
// with none of their settings already take some fifteen: the box, its text
// field, its inner object's evaluation and the cords as objects of their
// own, each made, registered with its patcher and notified as the data
// model has them.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "kiv/atoms.h"
#include "kiv/binbuf.h"
#include "kiv/compat.h"
#include "kiv/dictionary.h"
#include "kiv/inlets.h"
#include "kiv/kernel.h"
#include "kiv/linklist.h"
#include "kiv/loader.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kernel/binbuf_internal.h"
#include "kernel/memory_internal.h"
#include "kernel/message_text_internal.h"
#include "patcher/box_internal.h"
#include "patcher/objectbox_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/textfield_internal.h"
#include "same_run.h"
#include "view_patchers.h"

namespace {

constexpr long kBoxes = 10000;
constexpr long kCords = 10000;

// The box classes of the generated patcher: two inlets and one outlet each,
// so every box can take any cord.
struct Kind {
    const char* cls;
    long arg;   // -1: no argument
};
const Kind kKinds[] = {{"+", 1}, {"*", 2}, {"-", 3}, {"i", -1}};
constexpr long kKindCount = sizeof kKinds / sizeof kKinds[0];

// A chain from box 0 to the last box, one cord into each box's left inlet,
// plus cords from the start of the chain into right inlets further on,
// until there are `count`.
struct Cord {
    long from, to, inlet;
};
std::vector<Cord> cords(long boxes = kBoxes, long count = kCords)
{
    std::vector<Cord> out;
    for (long i = 1; i < boxes && (long)out.size() < count; i++)
        out.push_back({i - 1, i, 0});
    for (long i = 0; (long)out.size() < count; i++)
        out.push_back({i, (i + boxes / 2) % boxes, 1});
    return out;
}

std::string box_text(long i)
{
    const Kind& k = kKinds[i % kKindCount];
    return k.arg < 0 ? k.cls : std::string(k.cls) + " " + std::to_string(k.arg);
}

// The patcher file text in the writer's key order, boxes laid out on a grid,
// with as many cords as boxes.
std::string patcher_json(long boxes, long cordcount)
{
    std::string s;
    s.reserve((size_t)boxes * 220);
    s += "{\n\t\"patcher\" : {\n\t\t\"fileversion\" : 1,\n\t\t\"classnamespace\" : \"box\",\n"
         "\t\t\"rect\" : [ 40.0, 80.0, 1200.0, 800.0 ],\n\t\t\"boxes\" : [\n";
    char line[256];
    for (long i = 0; i < boxes; i++) {
        snprintf(line, sizeof line,
                 "%s\t\t\t{ \"box\" : { \"id\" : \"obj-%ld\", \"kivclass\" : \"newobj\", "
                 "\"numinlets\" : 2, \"numoutlets\" : 1, \"patching_rect\" : [ %ld.0, %ld.0, "
                 "40.0, 22.0 ], \"text\" : \"%s\" } }",
                 i ? ",\n" : "", i + 1, 20 + (i % 100) * 60, 20 + (i / 100) * 40,
                 box_text(i).c_str());
        s += line;
    }
    s += "\n\t\t],\n\t\t\"lines\" : [\n";
    bool first = true;
    for (const Cord& c : cords(boxes, cordcount)) {
        snprintf(line, sizeof line,
                 "%s\t\t\t{ \"patchline\" : { \"destination\" : [ \"obj-%ld\", %ld ], "
                 "\"disabled\" : 0, \"hidden\" : 0, \"midpoints\" : [  ], "
                 "\"source\" : [ \"obj-%ld\", 0 ] } }",
                 first ? "" : ",\n", c.to + 1, c.inlet, c.from + 1);
        s += line;
        first = false;
    }
    s += "\n\t\t]\n\t}\n}\n";
    return s;
}

std::string patcher_json(long boxes) { return patcher_json(boxes, boxes); }

const std::string& patcher_json()
{
    static const std::string text = patcher_json(kBoxes);
    return text;
}

long count_of(t_linklist* list) { return list ? (long)linklist_getsize(list) : 0; }

// Argument 1: as an outermost load, which ends with the load-bang pass over
// every box; 0: the patcher read from the text alone.
void BM_PatcherLoadFromJSON(benchmark::State& state)
{
    const std::string& text = patcher_json();
    const bool outermost = state.range(0) != 0;
    bool checked = false;
    for (auto _ : state) {
        t_object* p = outermost ? lowload_jpatcher_frombuffer(text.c_str(), (long)text.size())
                                : jpatcher_load_frombuffer(nullptr, 0, text.c_str(),
                                                           (long)text.size(), 0, nullptr);
        state.PauseTiming();
        if (!p) {
            state.SkipWithError("the patcher was not made");
            state.ResumeTiming();
            break;
        }
        if (!checked) {
            auto* x = reinterpret_cast<t_jpatcher*>(p);
            if (count_of(x->boxlist) != kBoxes || count_of(x->linelist) != kCords) {
                state.SkipWithError("the patcher lacks boxes or cords");
                object_free(p);
                state.ResumeTiming();
                break;
            }
            checked = true;
        }
        object_free(p);
        state.ResumeTiming();
    }
    state.counters["boxes"] = (double)kBoxes;
    state.counters["cords"] = (double)kCords;
    state.counters["json_bytes"] = (double)text.size();
}
BENCHMARK(BM_PatcherLoadFromJSON)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// One [t b] joined to n boxes ("fanned out"), or to one box n times (the same
// cord repeated, each copy warned of and connected again): every cord ends at
// the same outlet, which is sorted by its destinations' places. These loads
// grew with n³: every cord made sorted the outlet again by an insertion sort
// that walked the placed connections and looked each one's box up anew, and
// every connect walked the outlet's connections for a duplicate. At 1,000
// cords the fan took 15.0 s here (15,000 µs a cord), the repeated cord 12.2 s
// (in the runtime 12 s and 29 s). Now an outlet is sorted once after a load's
// cords where that gives the same order (at whole-number places), a sort
// finds each place once and walks only the connections out of place, and a
// connect looks for a duplicate along the outlet's list and the receiver's
// side at once, stopping with the shorter. "us_per_cord" should hardly grow
// from 1,000 to 10,000: fanned out 13-18 µs a cord at 1,000 and 13-23 at
// 10,000, repeated 2-4 µs at both (runs on a shared machine). Where the
// 10,000-cord fan goes (perf): the boxes' making two thirds, the JSON read a
// seventh, the cords a tenth, of which the sort and the duplicate search are
// a quarter; the rest is what any box costs (see the notes above).
std::string cords_json(long n, bool fanned)
{
    std::string s = "{\"patcher\":{\"fileversion\":1,\"boxes\":[{\"box\":{\"id\":\"obj-1\","
                    "\"kivclass\":\"newobj\",\"patching_rect\":[20.0,20.0,40.0,22.0],"
                    "\"text\":\"t b\"}}";
    char line[256];
    for (long i = 0; i < (fanned ? n : 1); i++) {
        snprintf(line, sizeof line,
                 ",{\"box\":{\"id\":\"obj-%ld\",\"kivclass\":\"newobj\",\"patching_rect\":"
                 "[%ld.0,%ld.0,30.0,22.0],\"text\":\"+ 1\"}}",
                 i + 2, 20 + (i % 50) * 30, 60 + (i / 50) * 30);
        s += line;
    }
    s += "],\"lines\":[";
    for (long i = 0; i < n; i++) {
        snprintf(line, sizeof line,
                 "%s{\"patchline\":{\"source\":[\"obj-1\",0],\"destination\":[\"obj-%ld\",0]}}",
                 i ? "," : "", fanned ? i + 2 : 2);
        s += line;
    }
    return s + "]}}";
}

void BM_PatcherLoadCordsOfOneOutlet(benchmark::State& state)
{
    const long n = (long)state.range(0);
    const bool fanned = state.range(1) != 0;
    const std::string text = cords_json(n, fanned);
    bool checked = false;
    double seconds = 0;
    for (auto _ : state) {
        t_object* p = nullptr;
        seconds +=
            same_run::timed([&] { p = lowload_jpatcher_frombuffer(text.c_str(), (long)text.size()); });
        state.PauseTiming();
        auto* x = reinterpret_cast<t_jpatcher*>(p);
        if (!p || (!checked && count_of(x->linelist) != n)) {
            state.SkipWithError("the patcher lacks cords");
            if (p)
                object_free(p);
            state.ResumeTiming();
            break;
        }
        checked = true;
        object_free(p);
        state.ResumeTiming();
    }
    state.SetLabel(fanned ? "fanned out" : "repeated");
    state.counters["cords"] = (double)n;
    if (state.iterations() > 0)
        state.counters["us_per_cord"] = seconds / (double)state.iterations() / (double)n * 1e6;
}
BENCHMARK(BM_PatcherLoadCordsOfOneOutlet)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The patcher of the argument's number of boxes and as many cords, read once,
// written whole to a dictionary at every turn, as a save or a copy of
// everything writes it. Two sizes show how the time grows with the count.
void BM_PatcherWriteToDictionary(benchmark::State& state)
{
    const long boxes = (long)state.range(0);
    const std::string text = patcher_json(boxes);
    t_object* p = jpatcher_load_frombuffer(nullptr, 0, text.c_str(), (long)text.size(), 0, nullptr);
    auto* x = reinterpret_cast<t_jpatcher*>(p);
    if (!p || count_of(x->boxlist) != boxes || count_of(x->linelist) != boxes) {
        state.SkipWithError("the patcher lacks boxes or cords");
        if (p)
            object_free(p);
        return;
    }
    for (auto _ : state) {
        t_dictionary* d = dictionary_new();
        jpatcher_appendtodictionary(p, d);
        state.PauseTiming();
        object_free(d);
        state.ResumeTiming();
    }
    object_free(p);
    state.counters["boxes"] = (double)boxes;
    state.counters["cords"] = (double)boxes;
}
BENCHMARK(BM_PatcherWriteToDictionary)
    ->Arg(kBoxes / 4)
    ->Arg(kBoxes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor: the boxes' objects made by name and wired outlet to inlet.
// Answers whether every object and connection was made.
bool make_directly(std::vector<t_object*>& objects, const std::vector<Cord>& wiring)
{
    long made = 0, connected = 0;
    for (long i = 0; i < kBoxes; i++) {
        const Kind& k = kKinds[i % kKindCount];
        t_atom a;
        atom_setlong(&a, k.arg);
        objects[(size_t)i] =
            static_cast<t_object*>(newinstance(gensym(k.cls), k.arg < 0 ? 0 : 1, &a));
        made += objects[(size_t)i] != nullptr;
    }
    for (const Cord& c : wiring) {
        t_object* from = objects[(size_t)c.from];
        t_object* to = objects[(size_t)c.to];
        if (!from || !to)
            continue;
        struct outlet* o = outlet_nth(from, 0);
        void* in = c.inlet ? inlet_nth(to, c.inlet) : to;
        connected += o && in && outlet_add(o, in) == 0;
    }
    return made == kBoxes && connected == kCords;
}

// Sources first: an object goes only after everything feeding it.
void free_directly(std::vector<t_object*>& objects)
{
    for (t_object*& x : objects) {
        if (x)
            object_free(x);
        x = nullptr;
    }
}

// The same patcher as old patcher text: a "#N vpatcher" line, one "#P newex"
// line a box, and cords naming boxes by their place in the box list, where
// the newest box is 0.
std::string patcher_oldtext(long boxes)
{
    std::string s = "#N vpatcher 40 80 1240 880;\n";
    s.reserve((size_t)boxes * 80);
    char line[160];
    for (long i = 0; i < boxes; i++) {
        snprintf(line, sizeof line, "#P newex %ld %ld 40 196617 %s;\n", 20 + (i % 100) * 60,
                 20 + (i / 100) * 40, box_text(i).c_str());
        s += line;
    }
    for (const Cord& c : cords(boxes, boxes)) {
        snprintf(line, sizeof line, "#P connect %ld 0 %ld %ld;\n", boxes - 1 - c.from,
                 boxes - 1 - c.to, c.inlet);
        s += line;
    }
    s += "#P pop;\n";
    return s;
}

// Old text read with the old atom reader and evaluated, as an old patcher
// file is loaded, against the JSON load of the same patcher in the same
// iteration. The time is the old text's; "json_ms" and "ratio" compare.
void BM_PatcherLoadOldTextAgainstJSON(benchmark::State& state)
{
    const std::string& json = patcher_json();
    const std::string old = patcher_oldtext(kBoxes);
    double json_total = 0, old_total = 0;
    bool checked = false;
    for (auto _ : state) {
        using clock = std::chrono::steady_clock;
        auto start = clock::now();
        t_object* pj =
            jpatcher_load_frombuffer(nullptr, 0, json.c_str(), (long)json.size(), 0, nullptr);
        auto middle = clock::now();
        void* b = binbuf_new();
        t_handle h = sysmem_newhandle((long)old.size());
        std::copy(old.begin(), old.end(), *h);
        long was = cmdlex_setoldreadatom(1);
        binbuf_text(b, h, (long)old.size());
        cmdlex_setoldreadatom(was);
        auto* po = static_cast<t_object*>(binbuf_loadeval(b, 0, nullptr, nullptr));
        auto end = clock::now();
        sysmem_freehandle(h);
        freeobject(static_cast<t_object*>(b));
        double jt = std::chrono::duration<double>(middle - start).count();
        double ot = std::chrono::duration<double>(end - middle).count();
        json_total += jt;
        old_total += ot;
        state.SetIterationTime(ot);
        if (!checked) {
            auto* x = reinterpret_cast<t_jpatcher*>(po);
            if (!pj || !po || count_of(x->boxlist) != kBoxes || count_of(x->linelist) != kCords) {
                state.SkipWithError("the old text lacks boxes or cords");
                if (pj)
                    object_free(pj);
                if (po)
                    object_free(po);
                break;
            }
            checked = true;
        }
        object_free(pj);
        object_free(po);
    }
    const double n = (double)state.iterations();
    if (n > 0 && json_total > 0) {
        state.counters["json_ms"] = json_total / n * 1000;
        state.counters["ratio"] = old_total / json_total;
    }
    state.counters["oldtext_bytes"] = (double)old.size();
}
BENCHMARK(BM_PatcherLoadOldTextAgainstJSON)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ObjectsMadeDirectly(benchmark::State& state)
{
    const std::vector<Cord> wiring = cords();
    std::vector<t_object*> objects((size_t)kBoxes, nullptr);
    for (auto _ : state) {
        bool ok = make_directly(objects, wiring);
        state.PauseTiming();
        if (!ok)
            state.SkipWithError("objects or connections were refused");
        free_directly(objects);
        state.ResumeTiming();
    }
    state.counters["objects"] = (double)kBoxes;
    state.counters["connections"] = (double)kCords;
}
BENCHMARK(BM_ObjectsMadeDirectly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PatcherLoadAgainstDirect(benchmark::State& state)
{
    const std::string& text = patcher_json();
    const std::vector<Cord> wiring = cords();
    std::vector<t_object*> objects((size_t)kBoxes, nullptr);
    bool ok = true;
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            7,
            [&] {
                t_object* p = nullptr;
                double s = same_run::timed(
                    [&] { p = lowload_jpatcher_frombuffer(text.c_str(), (long)text.size()); });
                auto* x = reinterpret_cast<t_jpatcher*>(p);
                ok = ok && p && count_of(x->boxlist) == kBoxes && count_of(x->linelist) == kCords;
                if (p)
                    object_free(p);
                return s;
            },
            [&] {
                double s = same_run::timed([&] { ok = make_directly(objects, wiring) && ok; });
                free_directly(objects);
                return s;
            });
    }
    if (!ok)
        state.SkipWithError("boxes, cords, objects or connections were missing");
    state.counters["load_ms"] = f.ours * 1e3;
    state.counters["direct_ms"] = f.reference * 1e3;
    state.counters["ratio"] = f.ratio();
}
BENCHMARK(BM_PatcherLoadAgainstDirect)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();


// ---- memory per box and cord ----
//
// Where a loaded patcher's bytes go (heaptrack, this patcher, allocations
// still held after the load; block sizes as asked, before the small-block
// cache's 16 bytes of guard words a block and its rounding to slot sizes).
// At the start: 4,869 bytes a box with its cord in the heap (box 4,216,
// cord 652), 2,981 more in a view; the runtime holding 147 MB more with the
// patcher open than without.
//
// Cut:
// - The read's emptied chunks, 30 MB after this patcher, were kept for the
//   next read for as long as the program ran; an outermost load now gives
//   them back (and the allocator's free pages to the system) once the
//   program is idle. Not in the figures below, which give them back first
//   as the idle task does; the runtime's resident size showed it.
// - The class defaults copied into every read box dictionary (ten entries,
//   four cloned arrays a box) were cut from the small-block cache between
//   the box's own blocks, and freed with the read tree at the load's end:
//   1,150 bytes a box of holes in the cache's slabs that only blocks of
//   those sizes could reuse. They now come from an arena of their own for
//   the length of the load: box 4,216 -> 2,675.
// - The box-id index was remade at four times the ids it held (a megabyte
//   of slots for 10,000 boxes, an eighth in use); now three times: 2,620.
// - The view's components kept their properties in the toolkit's array at
//   its first size of eight entries (192 bytes) for one to three entries;
//   trimmed after construction: view box 2,169 -> 1,894, cord 821 -> 693.
// Now: model 3,275 a box with its cord (box 2,620, cord 656); shown in a
// view 5,849; the runtime 77 MB over its idle size with the patcher open
// (from 147); open and close returns the heap (kept_after_free_pct 0.2).
// The load's time did not move: BM_PatcherLoadAgainstDirect's ratio 29.3-
// 31.2 before, 28.4-29.5 after (three runs of each binary in turns).
//
// What is left, per box (the same as asked sizes, in blocks):
// - extended headers, three a box (the box, its text field, its object),
//   each a table of 3 slots (72 + 24) and a fast record (104), and the text
//   field's holder in its inlet list (72): 672 in 10 blocks. Each object
//   with a header has a table of its own, and the text field has no field
//   for it, so it goes to the inlet list's head; the text field needs the
//   header for its automatic "attr_modified" notices.
// - the "boxtextinfo" instance attribute every box is made with, which the
//   view takes off at the box's first paint: the box's attribute table
//   (96), its "attributes" entry in the header's table and the attribute's
//   entry in its own (each a slot list 96, the list's lock 40, an entry
//   object 72, a list element 32: every slot of a table is a linked list of
//   entry objects, and "attributes" is held in the table as well as the
//   fast record), the attribute (112, its lock 40, its value 24): 752 in 13.
// - the box record 312, the text field record and its 32-byte text 272,
//   the text's atoms 36, the box-list element 32, the id index 52: 704.
// - the object itself with its inlet and outlets, some 210, as the direct
//   making holds.
// Per cord: the cord record 280, its midpoint array made with room for ten
// points (160), the connection 72 and its entry in the incoming table 33,
// the cord-list element 32. The guard words come to 16 bytes on each of
// some 45 blocks a box with its cord.
// The view, per box: the box component 576 and its text field's 288 (one
// toolkit component each), their properties 72 and 48 ("ZoomableComponent",
// "BoxComponent", "selected"), the mouse companion and the listener lists
// some 100, the image cache's record 48 (its image only once painted:
// width x height x 4 bytes, for every box painted), the toolkit's weak
// references 48 and the canvas's map and list entries; per cord the cord
// component 328, its properties 72, the path it caches 100, its change
// broadcaster's updater 32, and the same references and entries. The
// targets of 3 KB (model) and 5 KB (shown) are not reached: what is left
// is these records, each one a structure the patcher model or the view is
// built of, and the allocator's words on them.
//
// Resident memory, as the system sees it (smaps_rollup), beside the heap's
// count: the "rss_" counters, each taken once idle (the read's chunks and
// the heap's free pages given back, as the idle task does). This patcher:
// the model 4,085 bytes a box with its cord resident against 3,279 counted,
// shown in a view 6,384 against 5,843, and 0.1-0.3% of the resident size
// before the load still held after the close.
// The runtime itself (Xvfb, openbox, the example open beside it, /proc
// VmRSS six seconds after the window showed, on a machine shared with
// other builds): 90-91 MB with the example; 159-171 MB with this patcher in
// a window, 7.0-8.1 KB a box with its cord (some 250 MB at the first
// paint, before the idle release); 97 MB after its window is closed, 7%
// over the start. Before, the close kept 158-163 MB: a freed patcher's free
// pages went back only at the next load's trim. Now a patcher's free, like
// a load, asks the tick for the release once the program has been quiet
// for a second, which also catches what the window's first paints leave.
// Where the resident bytes above the heap's count go:
// - The heap's free space between live blocks. With the patcher open the
//   runtime's heap maps 197 MB and holds 118 MB of it free, in 2,850 free
//   chunks, 1,460 of them larger than a page (malloc_info; 0.36 MB in the
//   rest). A trim gives back the whole pages inside each chunk, not the
//   partial pages at its two ends: up to 8 KB a chunk, some 10 MB here, a
//   kilobyte a box. The chunks are mostly the gaps that aligned blocks
//   leave: every 32 KB slab of the small-block cache (about 1,210 after
//   this load) and every read chunk is cut from the allocator aligned to
//   its size, which frees the space before it. Taking the slabs and chunks
//   from regions of their own would close most of it.
// - The window's own image (1200 x 800 x 4 bytes, 3.8 MB, some 380 bytes a
//   box) and the paint's glyph and path caches, held by the toolkit.
// What is left is the model's and the view's records listed above.

// The heap's bytes in use as the allocator counts them, with its own
// rounding and headers: every block of the system comes from it, the small
// blocks' slabs and the read's chunks included.
size_t heap_in_use()
{
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Resident memory as the system sees it (/proc/self/smaps_rollup): the whole
// resident set and its anonymous part, where the heap, the thread stacks
// and the toolkit's images live; the rest is mapped files, the same with
// any patcher.
struct Resident {
    double rss = 0;
    double anon = 0;
};

Resident resident_now()
{
    Resident r;
    if (FILE* f = std::fopen("/proc/self/smaps_rollup", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            double kb = 0;
            if (std::sscanf(line, "Rss: %lf kB", &kb) == 1)
                r.rss = kb * 1024;
            else if (std::sscanf(line, "Anonymous: %lf kB", &kb) == 1)
                r.anon = kb * 1024;
        }
        std::fclose(f);
    }
    return r;
}

// What the program holds once it has been idle: the idle task after a load
// or a close gives the read's chunks and the heap's free pages back.
Resident resident_when_idle()
{
    sysmem_release_idle_memory();
    return resident_now();
}

struct Held {
    double model = 0;  // the loaded patcher, the read tree freed
    double view = 0;   // a view open on it, beyond the model
    double kept = 0;   // still held once both are freed, over the start
    // The same three as resident memory, each once idle.
    double rss_model = 0;
    double rss_view = 0;
    double rss_kept = 0;
    double rss_start = 0;
};

// The heap grown by an outermost load of the text, and by a view opened on
// it (with a display only), with the resident memory beside each. The read's
// emptied chunks are given back first, as the idle task after an outermost
// load gives them back in the program.
Held held_by(const std::string& text, bool view)
{
    Held h;
    const Resident rstart = resident_when_idle();
    const double start = (double)heap_in_use();
    h.rss_start = rstart.rss;
    t_object* p = lowload_jpatcher_frombuffer(text.c_str(), (long)text.size());
    if (!p)
        return h;
    sysmem_arena_spares_release();
    const double loaded = (double)heap_in_use();
    h.model = loaded - start;
    const Resident rloaded = resident_when_idle();
    h.rss_model = rloaded.rss - rstart.rss;
    t_object* v = nullptr;
    if (view) {
        t_atom a;
        atom_setobj(&a, p);
        v = (t_object*)object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a);
        if (v)
            object_method(v, gensym("vis"));
        h.view = (double)heap_in_use() - loaded;
        h.rss_view = resident_when_idle().rss - rloaded.rss;
    }
    if (v)
        object_free(v);
    object_free(p);
    h.kept = (double)heap_in_use() - start;
    h.rss_kept = resident_when_idle().rss - rstart.rss;
    return h;
}

// Argument 0: the model alone; 1: shown in a view as well (needs a display).
// Bytes per box come from a patcher of boxes alone, bytes per cord from the
// same boxes with 10,000 cords less that; "kept" is what stays held after
// the patcher with its cords (and view) is freed, as a share of what it held.
// The "rss_" counters are the same for resident memory once idle, and
// "rss_kept_after_close_pct" what stays resident after the close as a share
// of the resident memory before the load.
void BM_PatcherHeapPerBoxAndCord(benchmark::State& state)
{
    const bool view = state.range(0) != 0;
    if (view && !viewbench_setup()) {
        state.SkipWithError("needs a display");
        return;
    }
    const std::string boxes_only = patcher_json(kBoxes, 0);
    const std::string& full = patcher_json();
    // The first load of a kind makes what any later load shares (classes'
    // tables, symbols, the view's fonts), which is not the patcher's.
    held_by(full, view);
    Held b, f;
    for (auto _ : state) {
        b = held_by(boxes_only, view);
        f = held_by(full, view);
    }
    state.counters["box_bytes"] = b.model / kBoxes;
    state.counters["cord_bytes"] = (f.model - b.model) / kCords;
    state.counters["box_and_cord_bytes"] = f.model / kBoxes;
    state.counters["rss_box_and_cord_bytes"] = f.rss_model / kBoxes;
    if (view) {
        state.counters["view_box_bytes"] = b.view / kBoxes;
        state.counters["view_cord_bytes"] = (f.view - b.view) / kCords;
        state.counters["shown_box_and_cord_bytes"] = (f.model + f.view) / kBoxes;
        state.counters["rss_shown_box_and_cord_bytes"] = (f.rss_model + f.rss_view) / kBoxes;
    }
    state.counters["kept_after_free_pct"] = 100.0 * f.kept / (f.model + f.view);
    state.counters["rss_kept_after_close_pct"] = 100.0 * f.rss_kept / f.rss_start;
}
BENCHMARK(BM_PatcherHeapPerBoxAndCord)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
