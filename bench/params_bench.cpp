// params_bench.cpp: setting the real values of 1,000 parameters through
// object_parameter_value_set (mode 1: the companion turns the value into a
// linear automation value, delivers it, writes it into the owner and reads
// it back) beside setting the same owners' values directly with
// setvalueof, timed in turns in the same run. The ratio is the figure to
// watch: the parameter path should stay within 20 times the direct one.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/memory_internal.h"
#include "kernel/creation_internal.h"
#include "kiv/pathlists.h"

#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/loader.h"
#include "kiv/parameter.h"
#include "patcher/patcher_internal.h"
#include "param_patchers.h"
#include "same_run.h"

namespace {

constexpr long kParameters = 1000;

std::string patcher_json() { return param_patcher_json(kParameters); }

std::vector<t_object*> owners_of(t_object* p)
{
    std::vector<t_object*> out;
    for (long i = 0; i < kParameters; i++) {
        char id[32];
        snprintf(id, sizeof id, "obj-%ld", i + 1);
        t_object* b = jpatcher_getboxfromid(p, gensym(id));
        if (b && jbox_get_object(b))
            out.push_back(jbox_get_object(b));
    }
    return out;
}

void BM_ParameterValueSetAgainstSetvalueof(benchmark::State& state)
{
    const std::string text = patcher_json();
    t_object* p = jpatcher_load_frombuffer(nullptr, 0, text.c_str(), (long)text.size(), 0, nullptr);
    // Read from a buffer, the patcher gets no load bang: the parameters
    // register at the one it is sent here.
    if (p)
        jpatcher_loadbang((t_jpatcher*)p);
    std::vector<t_object*> owners = p ? owners_of(p) : std::vector<t_object*>();
    bool ready = (long)owners.size() == kParameters;
    for (t_object* o : owners)
        ready = ready && object_parameter_is_initialized(o);
    if (!ready) {
        state.SkipWithError("the parameters did not register");
        if (p)
            object_free(p);
        return;
    }
    double value = 0;
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            9,
            [&] {
                value = value >= 90 ? 1 : value + 1;
                return same_run::timed([&] {
                    for (t_object* o : owners) {
                        double distance = 0, real = value;
                        object_parameter_value_set(o, PARAM_VALUE_REAL, &distance, &real, 0);
                    }
                });
            },
            [&] {
                value = value >= 90 ? 1 : value + 1;
                return same_run::timed([&] {
                    for (t_object* o : owners) {
                        t_atom a;
                        atom_setfloat(&a, value);
                        object_setvalueof(o, 1, &a);
                    }
                });
            });
    }
    object_free(p);
    state.counters["parameters"] = (double)kParameters;
    state.counters["value_set_ms"] = f.ours * 1000;
    state.counters["setvalueof_ms"] = f.reference * 1000;
    state.counters["value_set_to_setvalueof"] = f.ratio();
}
BENCHMARK(BM_ParameterValueSetAgainstSetvalueof)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// ---- parameter number boxes ----
//
// The outermost load of N number boxes with parameter_enable 1 and no names
// of their own, in a closed subpatcher, beside
// the same boxes without parameters; time and heap held per box.
//
// Time. Each box's parameter asked its patcher for a unique box name, and
// the patcher tried "number[1]", "number[2]", ... in turn against a table of
// 59 slots; each companion attached to its patcher (and its top patcher)
// through a client table of 13 slots, and every attach searched it. The
// named-box table and the client tables grow now, and the unique name
// starts where that name's numbers left off (patcher_naming.cpp). 2,000
// boxes took 3.2 s here, 1.25 s after; 500, 2,000 and 8,000 take 533, 600
// and 852 us a box. What still grows with the count is the parameter hub's
// own walks of its member list (param_hub.cpp): each member that registers
// is looked for in the list, and its name and its place by order are found
// by walking it (add_parameter), getnamesforboxpath walks it for a dead
// member of the same box, and each member freed is taken out of the list
// and out of the hub's server list by a walk (forget_member,
// object_detach_removeserver): a fifth of a 16,000-box load and its freeing,
// which only an index of the members kept beside the lists would take away.
//
// Memory (heaptrack, the small-block cache off so every block shows, 2,000
// boxes): 170 KB a box held at the peak in some 2,050 blocks, where this
// benchmark counts 1 to 2 KB held for a plain number box (the runtime shows
// the same: 840 MB for 4,000 against 144 MB). Nearly all of it is
// attributes: the value
// attribute with its 34 sub-attributes, about 110 attributes of those
// sub-attributes (label, order, style, save, default, category, enumvals,
// invisible, ...) made from atoms and 33 parsed from text, the owner's
// mirrored "_parameter_*" attributes with about 50 attributes of their own,
// and a dozen disabled states: some 250 attribute objects a box. By kind:
//   attribute objects and their values      45.8 KB  27%
//   hashtab entry objects (one per stored)  34.4 KB  20%
//   mutexes (one per attribute, one per
//     slot list)                            27.0 KB  16%
//   list elements of the entries            19.0 KB  11%
//   slot lists of the attributes' tables    16.6 KB  10%
//   obexes of attributes (a table of 3 and
//     a fast record each)                   11.6 KB   7%
//   attributes' tables of 3 slots            6.7 KB   4%
//   the rest (read dictionaries, the
//     companion, the box, registry records)  9 KB    5%
// By who asked: object_parameter_enable's attr-attrs 98 KB (57%), its
// sub-attributes 16 KB (9%), the mirrored attributes 34 KB (20%), disabled
// states 4.5 KB (3%). Each attribute is some 680 bytes with its share of
// tables, lists and locks, and every block carries a 32-byte guard footer
// and the allocator's header. Bringing a box near the plain one's cost
// would take the sub-attributes and their attr-attrs shared by every
// parameter of a kind and copied into an instance only when one of its
// attr-attrs changes (the inspector and type settings change a few), which
// the attribute code does for class attributes but not for the attributes
// of an instance's own attribute; that is more than this change took on.
//
// Now (attr_sets.cpp): the value attribute's sub-attributes with their
// attr-attrs, and the owner's mirrors with theirs, are made once for each
// kind of parameter and shared; an object moves to the set that holds a
// change it makes (its type's disabled states and modulation modes), and
// boxes that change alike come to the same set. A value attribute's buffer
// is guarded by a striped lock instead of a mutex of its own. Measured here
// with the small-block cache off (bytes_per_box): a parameter number box
// holds 14.8 KB at 500, 2,000 and 8,000 boxes alike, a plain one 6.4 to
// 6.9 KB, down from 170 KB. The runtime on gen/params.py number 8000:
// 245 MB peak against 1.54 GB, a plain 8,000 187 MB. What the 8 KB a
// parameter adds is (heaptrack, 2,000 boxes, shares of the parameter's own
// part): the companion object with its clocks and queue elements 35%,
// registering the value attribute and attaching the companion to the
// owner, the value attribute and the hub 44%, the owner's own "valueof"
// and "annotation_name" attributes with their tables and the value
// attribute's "parameter_owner" 19%. Each is a few hundred bytes of its
// own record and its table entries; no one of them is worth a change of
// its own.
//
// The runtime as a user opens gen/params.py files (/usr/bin/time -v, load
// and quit), before and after the sharing: number 2000 2.45 s / 453 MB to
// 0.97 s / 127 MB; 4000 4.75 s / 846 MB to 2.35 s / 168 MB; 8000 6.77 s /
// 1.54 GB to 6.57 s / 245 MB; 16000 named 17.0 s / 3.08 GB to 10.1 s /
// 474 MB; 16000 samename 17.9 s / 3.07 GB to 11.6 s / 492 MB. The time
// left that grows faster than the count is the hub's walks above: at 8,000
// boxes (perf, this benchmark) the copies of the member list made to walk
// it (linklist_makearray, 16%), taking a member out of it (11%), looking
// for one in it (linklist_objptr2index, 6%), param_hub_notify (5%) and
// param_hub_getnamesforboxpath (5%): over two fifths of the load and its
// freeing.
//
// Now each collection of the hub keeps, beside its list, each member's
// element, the members by name and the members whose box went
// (param_hub.cpp), in step with every change the hub makes to the list: a
// member joins, is found by name and leaves without a walk, and a new box
// looks for its path among the removed boxes' members only. A client's
// server is looked for from both ends of its list (registry.cpp), so the
// hub letting go of its members as they are freed stops at once. Here, per
// box, before and after (a machine loaded by other builds, load ~20):
// parameter boxes 500 / 2,000 / 8,000: 201 / 274 / 418 us to 200 / 208 /
// 229 us; named boxes 2,000 / 8,000: 262 / 490 us to 261 / 266 us. At
// 8,000 boxes (perf) no hub walk is left: linklist_makearray 0.06%,
// linklist_chuckobject and param_hub_getnamesforboxpath below 0.05%,
// console_forgetobject 0.2%. What is left is each box's own making and
// freeing: hashtab_lookup 13% (attribute and name lookups spread over
// object_parameter_enable_set and the box's attribute dictionary), mutex
// locking 7%, the hashtabs' bucket_find, find, store and remove_key 11%,
// allocation 8%, notify_client 2%; none of it grows with the count.
// The runtime on the same files (/usr/bin/time -v, load and quit): number
// 2000 0.97 s to 0.69 s, 4000 2.35 s to 1.17 s, 8000 6.57 s to 2.21 s
// (252 MB peak), 16000 named 10.1 s to 4.19 s (406 MB); a plain 8,000
// 0.75 s (192 MB).

// The number box's bundle found by its class name, as a patcher's box finds it.
bool number_box_setup()
{
    static bool ok = [] {
        if (path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0) != 0)
            return false;
        nametab_add(gensym("number"), gensym("tallox"), nullptr);
        return true;
    }();
    return ok;
}

// Count number boxes in a closed subpatcher, each with parameter_enable 1
// and no name of its own (each is given one) or a box name each, or plain.
std::string number_boxes_json(long count, bool parameters, bool named = false)
{
    std::string boxes;
    char box[320];
    char name[32];
    for (long i = 0; i < count; i++) {
        snprintf(name, sizeof name, ", \"varname\" : \"v%ld\"", i);
        snprintf(box, sizeof box,
                 "%s{ \"box\" : { \"id\" : \"obj-%ld\", \"kivclass\" : \"number\", "
                 "\"numinlets\" : 1, \"numoutlets\" : 2, "
                 "\"patching_rect\" : [ %ld.0, %ld.0, 50.0, 22.0 ]%s%s } }",
                 i ? ", " : "", i + 1, 10 + (i % 50) * 20, 10 + (i / 50) * 25,
                 parameters ? ", \"parameter_enable\" : 1" : "", named ? name : "");
        boxes += box;
    }
    return "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ { \"box\" : { \"id\" : "
           "\"obj-1\", \"kivclass\" : \"newobj\", \"text\" : \"p work\", \"patcher\" : { "
           "\"fileversion\" : 1, \"boxes\" : [ " +
           boxes + " ], \"lines\" : [ ] } } } ], \"lines\" : [ ] } }";
}

size_t heap_in_use()
{
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The heap one outermost load holds per box while it is open. The
// small-block cache is off for it, so every block is the allocator's and
// shows, and a slab kept from an earlier load hides nothing.
double held_per_box(const std::string& text, long count)
{
    long was = sysmem_cache_use(0);
    sysmem_release_idle_memory();
    size_t before = heap_in_use();
    t_object* p = lowload_jpatcher_frombuffer(text.c_str(), (long)text.size());
    sysmem_release_idle_memory();
    double held = p ? (double)(heap_in_use() - before) / (double)count : -1;
    if (p)
        object_free(p);
    sysmem_cache_use(was);
    return held;
}

// The outermost load of that many number boxes, as the runtime opens a
// file (with its load bang, at which the parameters register), then its
// freeing; the time per box, and the heap held per box while it is open.
void load_number_boxes(benchmark::State& state, bool parameters, bool named = false)
{
    if (!number_box_setup()) {
        state.SkipWithError("no number box bundle");
        return;
    }
    const long count = state.range(0);
    const std::string text = number_boxes_json(count, parameters, named);
    for (auto _ : state) {
        t_object* p = lowload_jpatcher_frombuffer(text.c_str(), (long)text.size());
        state.PauseTiming();
        if (!p) {
            state.SkipWithError("the patcher did not load");
            return;
        }
        state.ResumeTiming();
        object_free(p);
    }
    state.counters["bytes_per_box"] = held_per_box(text, count);
    state.counters["us_per_box"] = benchmark::Counter((double)count, benchmark::Counter::kIsIterationInvariantRate |
                                                                         benchmark::Counter::kInvert);
    state.SetComplexityN(count);
}

void BM_ParameterNumberBoxesLoad(benchmark::State& state) { load_number_boxes(state, true); }
BENCHMARK(BM_ParameterNumberBoxesLoad)
    ->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Each box named: the parameters take their boxes' names.
void BM_ParameterNamedNumberBoxesLoad(benchmark::State& state)
{
    load_number_boxes(state, true, true);
}
BENCHMARK(BM_ParameterNamedNumberBoxesLoad)
    ->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_PlainNumberBoxesLoad(benchmark::State& state) { load_number_boxes(state, false); }
BENCHMARK(BM_PlainNumberBoxesLoad)
    ->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
