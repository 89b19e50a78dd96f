// json_bench.cpp: reading and writing a patcher-sized JSON text, beside
// RapidJSON doing the same with the same text. BM_json_read_against_rapidjson
// takes our read and RapidJSON's DOM parse in turns and reports "ratio".
//
// Where the time went (perf, BM_json_read): half is the reader (the table
// automaton, keys interned, entries appended to their dictionaries and
// strings made as objects), nearly two fifths the freeing of what it made,
// each dictionary entry, atom array, list element and string going through
// the full object free and the guarded allocator. RapidJSON parses into one
// pool and frees it whole; the data model here holds an object per entry and
// string, so closing the gap means obtaining those from a per-read arena.
//
// Now they are: while the reader runs, its small blocks are cut one after
// the other from 32 KB chunks (sysmem_arena_enter), each still freed alone
// and counted off its chunk, and emptied chunks wait for the next read
// instead of being faulted in again. malloc and free left the profile
// (about a quarter of it); what remains is the automaton (a sixth), the
// object free of every entry, element and string, and walking the lists to
// free them. Ratio 7.4-7.8 before, 6.2-6.5 after (three runs of each
// binary, one after the other): the blocks are as many as before, and
// touching them is most of the rest.
//
// Measured again (perf, dwarf call graphs): a seventh of the read was still
// page faults. One read of this text takes some 1,500 chunks (48 MB), and
// only 16 MB of emptied chunks waited for the next read: the rest went back
// to the allocator, which gave their pages back to the system, so every read
// faulted two thirds of its chunks in anew. The spares now hold 64 MB, and
// the faults left the profile. Ratio 5.9-6.1 before (ours 81-83 ms,
// RapidJSON 13.5-13.8 ms), 5.3-5.4 after (ours 62-64 ms; RapidJSON gains
// too, 11.5-12.0 ms, as the heap it shares is churned less). What is left
// is the automaton (an eighth), freeing the tree item by item (a third,
// mostly waiting on each entry's first touch) and making its objects: the
// count of blocks the data model holds, which only fewer objects per entry,
// element and string would close.
//
// Measured again (perf, dwarf call graphs, BM_json_read for four seconds):
// the automaton is a fifth, making the objects (blocks, entries appended,
// keys interned) about a third, and freeing them two fifths, most of that
// waiting on the first touch of each block: one read of this text makes
// some 48 MB of them, far past the caches, and the free walks them all once
// more. The two locked updates of the count of frees in progress looked
// costly in the profile; with plain stores instead (tried, not kept) nothing
// moved, so the free is bound by memory rather than by its own steps.
// Nothing was cut here. Ratio 5.5-5.6 (ours 65-66 ms, RapidJSON 11.6-11.8
// ms) before, 5.5-5.8 after on a busier machine. The target of 3 needs
// fewer or smaller blocks per entry, element and string (each an object
// with its header and guard words) than the data model holds.
//
// Measured again (perf, dwarf call graphs; the read timed in its two
// halves): the parse is two thirds (37 ms), the free one third (20 ms). The
// automaton is a quarter of the read; the rest of the parse is making the
// objects, stalled on the first touch of each fresh line, and the free
// stalls on the first load of each list element. Both follow the bytes the
// tree holds, and a sixth of those were the second guard word on each side
// of every arena block: blocks now carry the mark with the size in one word
// before them and the magic with the size in one word after, so the tree of
// this text takes 1,220 chunks (39 MB) instead of 1,520 (48 MB). Keys also
// keep their symbols in a small table of the reader's, so that each key is
// not interned again (gensym was a twentieth of the read). Tried, not kept,
// as none moved the figures: taking runs of digits and of line feeds at
// once; counting the blocks cut from a chunk in a plain word instead of a
// locked add for each (the profile put a third of sysmem_newptr on that
// add, but the stall is the fresh line, not the add); prefetching the lines
// ahead of the arena's cut. Ratio 5.80-5.85 (ours 60.9-61.5
// ms, RapidJSON 10.5 ms) before, 5.03-5.07 (ours 54.7-55.3 ms, RapidJSON
// 10.8-11.0 ms) after, three runs of each binary in turns. What is left is
// the count of objects the data model holds per entry, element and string.
//
// Measured again (perf; the read timed in its two halves): parse 38 ms,
// free 20 ms. Of the free, half was the generic object free's own steps for
// each entry, string, atom array and list (creator list, extended header,
// registry, scheduler, the two counted updates), which find nothing to do
// for the containers' own children: the containers now free those of their
// own classes with the class's free, the connection check and the block,
// and anything with an extended header, a registration or a creator list
// still through the generic free. The release of a list loads the next
// element and item while it frees the one before. A dictionary entry now
// carries its own list element, and a string of up to 15 bytes holds its
// text in its own object: some 8% fewer bytes for this tree (1,125 chunks
// against 1,220). In the reader: the stack's top is kept at hand, string
// bodies are scanned sixteen bytes at a time, numbers are stepped through
// in a tight loop and copied once, line breaks join the run of blanks,
// short decimals are one exact division rather than from_chars, and keys
// at hand are matched by their first and last words without a call. Tried,
// not kept: blanks sixteen bytes at a time (most runs are a byte or none,
// and it cost more than it saved), counting the indent after a line break
// at once, copying atoms field by field, prefetching two elements ahead.
// Ratio 5.20-5.24 (ours 61.8-62.1 ms, RapidJSON 11.9 ms) before, 3.98-4.02
// (ours 46.3-46.8 ms, RapidJSON 11.6-11.7 ms) after, three runs of each
// binary in turns; the patcher load and the writer gained a little too. The
// free is now 12.5 ms and the parse 35 ms; what is left is making and
// touching some 600,000 blocks (the object allocation and the arena's
// words) and the automaton's step per structural byte.
//
// Measured again (perf, BM_json_read): the reader's own loop is under a
// third (the run of blanks after each line break and the action switch the
// most of it), appending entries 7%, releasing the lists a tenth, and the
// object allocation with its zeroing, the block cut and the class lookups
// some 15%. An atom array of up to four atoms (a rectangle, the outlet
// types, a cord's end) now holds them in its own block: two blocks fewer a
// box and a cord. The read did not move (ratio 4.02-4.04 before, 3.97-4.09
// after, three runs of each binary in turns; the patcher load gained, 30.4-
// 31.2 before, 28.7-29.2 after): the bytes touched are about the same, as
// the array's block grows by what the atoms' block held and is zeroed
// whole. Tried, not kept: a string's own room of 48 bytes instead of 16,
// which takes a box's text into its object (ratio 4.03-4.08 against 4.01-
// 4.12): again a block fewer, the same bytes. So the count of blocks alone
// is not what is left; the bytes each entry, list and string object holds
// (header, element and guard words) and the automaton are.
//
// Measured again (perf annotate, BM_json_read): the reader's own function is
// a quarter of the read; of its samples the run of blanks a sixth, the class
// lookup after it a tenth and the action switch's jump a fourteenth. This
// machine gives perf no hardware counters, so samples land on the
// instruction after a stall, and those three sit right after loads. Tried,
// not kept, as neither moved the figures: the indent after a line break
// counted eight tabs at a time (ratio 4.07-4.10, ours 47.1-47.4 ms, before;
// 3.94-4.13, ours 46.0-48.0 ms, after), and on top of it the quote, colon
// and comma after blanks and the closing quote after a string body taken
// without the class and state lookups and the switch (4.00-4.09 before,
// 4.08-4.14 after; BM_json_read 47.2-47.5 ms against 47.0-47.8 ms). So the
// loop's steps per structural byte are not what holds the read: the stalls
// they show are the loads of fresh text and of the blocks being made. The
// text (5 MB) does not stay in the caches while its tree (some 39 MB) is
// made, but asking for it 1 KB ahead at each run of blanks (tried, not kept)
// gained half a millisecond at most (ours 45.8-47.0 ms against 47.0-47.4),
// within the noise of this machine.

//
// Measured again, on an AMD EPYC machine whose timings swing by half from
// one process to the next (RapidJSON's with ours: 11.7 against 19.6 ms), so
// by instruction counts (callgrind) first and the best of several runs in
// turns second. The parse of this text is some 272 million instructions and
// its free some 76; the parse is bound by them (over three a cycle), and
// blanks are seven tenths of the text's bytes, most of them the indent after
// each line break, which the loop took a byte at a time at some ten
// instructions each. That indent is now taken sixteen bytes at a time: 263
// million for the parse. Four runs of each binary in turns, the machine in
// its fast mode: ours 34.5-35.2 ms before, 33.7-35.3 after (ratio 3.11-3.16
// before); in its slow mode, three runs each, ratio 3.25-3.53 before and
// 3.48-3.52 after, so the gain is below what this machine can show. Tried,
// not kept:
// the arena's count of the blocks cut from a chunk kept in a plain word and
// settled when the arena moves on, with the blocks a thread frees from one
// chunk taken off its count together, which takes a locked add or
// subtraction off every block: best of five 35.8 ms before, 37.1 after, so
// the locked updates are not what holds the read on this processor either;
// and the library compiled so that exported functions inline within their
// own files (-fno-semantic-interposition), 0.7% fewer instructions in the
// patcher load but the read 4% slower in turns, by where its code landed.
// What is left is as before: the count and size of the blocks the data model
// holds (an entry is 96 bytes and its block 112, a fifth of the tree's
// bytes are the blocks' marks and footers), and the automaton's step per
// structural byte.
//
// Counted again: freeing the read tree is 71 million instructions, and a
// fifth of them were the question every freed object asks, whether a
// connection leads to it, through a call with a frame of its own. The two
// tables that answer it are now read inline at each free, which halves that
// share: 63.9 million for the free, 329.6 million for the whole read. Then
// the steps every value takes: appending to the reader's entry was a call,
// its growing now out of line and the rest inline; the stack's head linked
// through two calls into the list module, now inline; the containers' free
// asked the free depth and the registry's count through a call each; and
// the loop over blanks tested a token's first byte against four blanks
// before leaving, where one test against the space now does. 247.3 million
// for the parse and 61.4 for the free, 308.7 in all (8.3% fewer than this
// session's 336.6). Ours 33.4-34.7 ms before, 30.1-32.0 after, against
// RapidJSON's 11.0-11.6 (ratio 2.96-3.04 before, 2.70-2.88 after; three
// and four runs of each binary in turns, the machine in its fast mode).
// Tried, not kept: linking at the stack's head through the list's general
// insert before an element, one definition for both: 0.3% more
// instructions and the read 5% slower in turns (four runs of each).

#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <string>

#include "kiv/atomarray.h"
#include "kiv/dictionary.h"
#include "kiv/kernel.h"
#include "object/json_internal.h"
#include "same_run.h"

namespace {

t_dictionary* make_box(long id, long depth);

t_dictionary* make_patcher(long boxes, long depth)
{
    t_dictionary* p = dictionary_new();
    dictionary_appendlong(p, gensym("fileversion"), 1);
    t_atom rect[4];
    atom_setfloat(&rect[0], 34.0);
    atom_setfloat(&rect[1], 87.0);
    atom_setfloat(&rect[2], 1212.5);
    atom_setfloat(&rect[3], 779.25);
    dictionary_appendatoms(p, gensym("rect"), 4, rect);
    dictionary_appendsym(p, gensym("classnamespace"), gensym("box"));
    dictionary_appendfloat(p, gensym("default_fontsize"), 12.0);
    dictionary_appendstring(p, gensym("description"), "a \"patcher\" for timing");
    t_atomarray* list = atomarray_new(0, nullptr);
    atomarray_flags(list, ATOMARRAY_FLAG_FREECHILDREN);
    for (long i = 0; i < boxes; i++) {
        t_atom a;
        atom_setobj(&a, make_box(i + 1, depth));
        atomarray_appendatom(list, &a);
    }
    dictionary_appendatomarray(p, gensym("boxes"), reinterpret_cast<t_object*>(list));
    t_atomarray* lines = atomarray_new(0, nullptr);
    atomarray_flags(lines, ATOMARRAY_FLAG_FREECHILDREN);
    char id[32];
    for (long i = 1; i < boxes; i++) {
        t_dictionary* line = dictionary_new();
        t_atom ends[2];
        snprintf(id, sizeof id, "obj-%ld", i);
        atom_setsym(&ends[0], gensym(id));
        atom_setlong(&ends[1], 0);
        dictionary_appendatoms(line, gensym("source"), 2, ends);
        snprintf(id, sizeof id, "obj-%ld", i + 1);
        atom_setsym(&ends[0], gensym(id));
        atom_setlong(&ends[1], i % 2);
        dictionary_appendatoms(line, gensym("destination"), 2, ends);
        t_dictionary* holder = dictionary_new();
        dictionary_appenddictionary(holder, gensym("patchline"), reinterpret_cast<t_object*>(line));
        t_atom a;
        atom_setobj(&a, holder);
        atomarray_appendatom(lines, &a);
    }
    dictionary_appendatomarray(p, gensym("lines"), reinterpret_cast<t_object*>(lines));
    return p;
}

t_dictionary* make_box(long n, long depth)
{
    t_dictionary* box = dictionary_new();
    char id[32];
    snprintf(id, sizeof id, "obj-%ld", n);
    dictionary_appendsym(box, gensym("id"), gensym(id));
    dictionary_appendsym(box, gensym("kivclass"), gensym(n % 3 ? "newobject" : "message"));
    dictionary_appendlong(box, gensym("numinlets"), 2);
    dictionary_appendlong(box, gensym("numoutlets"), 1 + n % 3);
    t_atom types[2];
    atom_setsym(&types[0], gensym(""));
    atom_setsym(&types[1], gensym("bang"));
    dictionary_appendatoms(box, gensym("outlettype"), 2, types);
    t_atom rect[4];
    atom_setfloat(&rect[0], 100.0 + (double)(n % 40) * 15.5);
    atom_setfloat(&rect[1], 120.0 + (double)(n / 40) * 22.25);
    atom_setfloat(&rect[2], 117.0);
    atom_setfloat(&rect[3], 22.0);
    dictionary_appendatoms(box, gensym("patching_rect"), 4, rect);
    char text[96];
    snprintf(text, sizeof text, "metro %ld @active 1 @interval %ld.5 \\ \"q\" \xC3\xA9", n, n % 97);
    dictionary_appendstring(box, gensym("text"), text);
    dictionary_appendfloat(box, gensym("fontsize"), 12.0);
    if (depth > 0 && n % 40 == 0)
        dictionary_appenddictionary(box, gensym("patcher"),
                                    reinterpret_cast<t_object*>(make_patcher(30, depth - 1)));
    t_dictionary* holder = dictionary_new();
    dictionary_appenddictionary(holder, gensym("box"), reinterpret_cast<t_object*>(box));
    return holder;
}

// The text, and the dictionary a patcher load makes of it: the one the
// writer meets when a loaded patcher is saved.
struct Fixture {
    t_dictionary* dictionary = nullptr;
    std::string text;

    Fixture()
    {
        t_dictionary* patcher = make_patcher(6500, 2);
        t_dictionary* built = dictionary_new();
        dictionary_appenddictionary(built, gensym("patcher"), reinterpret_cast<t_object*>(patcher));
        t_jsonwriter* w = jsonwriter_new();
        jsonwriter_writedictionary(w, reinterpret_cast<t_object*>(built));
        t_handle h = nullptr;
        jsonwriter_getoutput(w, &h);
        text.assign(*h, static_cast<size_t>(w->length));
        object_free(w);
        object_free(built);
        t_jsonreader* r = jsonreader_new();
        t_atom a;
        if (jsonreader_parse(r, text.c_str(), &a) == 0)
            dictionary = reinterpret_cast<t_dictionary*>(a.value.w_obj);
        object_free(r);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_json_read(benchmark::State& state)
{
    const std::string& text = fixture().text;
    t_jsonreader* r = jsonreader_new();
    for (auto _ : state) {
        t_atom a;
        if (jsonreader_parse_len(r, text.data(), static_cast<t_atom_long>(text.size()), &a)) {
            state.SkipWithError("parse failed");
            break;
        }
        object_free(a.value.w_obj);
    }
    object_free(r);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_json_read)->Unit(benchmark::kMillisecond);

void BM_json_write(benchmark::State& state)
{
    Fixture& f = fixture();
    size_t bytes = 0;
    for (auto _ : state) {
        t_jsonwriter* w = jsonwriter_new();
        jsonwriter_writedictionary(w, reinterpret_cast<t_object*>(f.dictionary));
        bytes = static_cast<size_t>(w->length);
        object_free(w);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_json_write)->Unit(benchmark::kMillisecond);

void BM_rapidjson_parse_dom(benchmark::State& state)
{
    const std::string& text = fixture().text;
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(text.data(), text.size());
        if (doc.HasParseError()) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_rapidjson_parse_dom)->Unit(benchmark::kMillisecond);

void BM_json_read_against_rapidjson(benchmark::State& state)
{
    const std::string& text = fixture().text;
    t_jsonreader* r = jsonreader_new();
    bool ok = true;
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            15,
            // Both sides free what they read, as the two benchmarks above do.
            [&] {
                return same_run::timed([&] {
                    t_atom a;
                    if (jsonreader_parse_len(r, text.data(), static_cast<t_atom_long>(text.size()),
                                             &a))
                        ok = false;
                    else
                        object_free(a.value.w_obj);
                });
            },
            [&] {
                return same_run::timed([&] {
                    rapidjson::Document doc;
                    doc.Parse(text.data(), text.size());
                    ok = ok && !doc.HasParseError();
                });
            });
    }
    object_free(r);
    if (!ok)
        state.SkipWithError("parse failed");
    state.counters["ours_ms"] = f.ours * 1e3;
    state.counters["rapidjson_ms"] = f.reference * 1e3;
    state.counters["ratio"] = f.ratio();
}
BENCHMARK(BM_json_read_against_rapidjson)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_rapidjson_write(benchmark::State& state)
{
    const std::string& text = fixture().text;
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    size_t bytes = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer out;
        rapidjson::Writer<rapidjson::StringBuffer> writer(out);
        doc.Accept(writer);
        bytes = out.GetSize();
        benchmark::DoNotOptimize(out.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_rapidjson_write)->Unit(benchmark::kMillisecond);

}  // namespace
