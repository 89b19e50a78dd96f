// message_chain_bench.cpp: a chain of 100 objects, each adding 1 to an int
// and sending it on through its outlet; the time per hop, through typed
// outlets (the connection's cached method) and untyped ones (a method scan).
// Beside the typed chain, its floor in the same run: 100 plain structs, each
// adding 1 and calling the next through a stored function pointer that the
// compiler cannot see through; "ratio" is ours over that floor. The
// compiler turns that call into a jump, so the floor never returns; a send
// has to (the sender answers whether it delivered, and the outermost one
// settles what waited for it), so the same chain whose links return a value
// is measured too, as "returning_ratio", to show what returning costs.
//
// Where the time went (perf, on a typed hop): each hop raised and lowered one
// depth counter in the thread's send record, so every store waited on the one
// before; the common case shared its function with the debugger's, the
// overflow's and the first send's paths, so it saved six registers and kept a
// 144-byte frame, a hundred of them deep; and it waited for three loads in a
// row (outlet, connection record, receiver). Now only the outermost send
// marks the record, every way off the short road is a jump so the road keeps
// a 16-byte frame, and a typed outlet keeps its one plain connection's
// receiver and method, checked against the record at every send, so the next
// hop need not wait for the record. What is left per hop: the gate's tests
// (overflow, tracing, the stack guard), two dependent loads where the floor
// has one, the check of the kept receiver, and the return the floor never
// makes. The ratio rises with the machine's load (about 3 on a quiet one,
// 4.5 to 5 under six other builds): ours touches three allocations per hop
// (object, outlet, connection, each with its guard words) where the floor's
// structs fit in a few cache lines, so ours is the first to lose them.
// Measured again beside other builds: 3.4-4.5 (floor 1.57 ns a hop, ours
// 5.5-7.1 ns).
//
// Profiled again (perf annotate of outlet_int): a third of the hop's samples
// waited on the connection record, read only to vouch for the receiver and
// method the outlet kept. The outlet now keeps that connection too, set
// under the outlet's region by every change to its list or to a listed
// connection's flags and cleared while the list is not one plain
// connection; a send that finds it still at the list's head calls the kept
// pair without touching the record, so a hop reads the object and its
// outlet and nothing else. What is left on the hop's path is those two
// dependent loads where the floor has one, and the return. Ratio 3.8-4.3
// before, 2.4-2.6 after (three runs each, the machine busy); on a quieter
// one, run alternately, 2.6-3.4 before and 2.3-2.5 after (ours 3.7-3.8 ns
// a hop).
//
// Run after the other benchmarks, as the whole binary runs them, the ratio
// is 3.5 (4.7 before): the ones that scan folders (the dependency and file
// database benchmarks) leave the heap in pieces, so the chain's hundred
// objects and outlets come from blocks scattered over a megabyte, two pages
// a hop, where the floor's structs lie in one array. The address printed for
// each link showed it; the hop's own instructions are the same. Only placing
// an object's outlets beside it would close that, which the allocator
// cannot promise.
//
// Profiled again (perf annotate, cpu-clock): a third of a hop's samples wait
// on the outlet's first field, the load that follows the object's outlet
// pointer, and the rest is spread over the hop's instructions, so the two
// dependent loads set a floor near twice the plain chain's and every
// instruction beyond them shows. The hop read the thread's record through
// a pointer (a load, then its fields) and tested it for null; it folded the
// overflow and tracing flags into one value (seven instructions where two
// branches take four); and the kept pair's call returned through a jump to
// a return shared with the other cases. The record now lies in the
// thread's own storage, its fields read straight off the thread pointer,
// and a thread's first send is told by an unmeasured stack limit, which
// fails the stack test anyway; each test is its own branch; and every case
// off the kept pair is a jump, so the hop is one straight line ending in its
// own return: 36 instructions, 11 loads, no taken branch but the call. The
// untyped outlet's one plain connection keeps its method scan inline.
// Ratio, three runs each, alternately: with the filter 2.54-2.95 before and
// 2.41-2.44 after (load 3), 2.50-2.59 and 2.48-2.54 (load 11); in the whole
// binary's order 2.77-3.42 before and 2.54-2.76 after (load 3-9), where the
// scattered heap still adds its misses. The untyped hop went from 6.3-6.7 ns
// to 5.8-5.9.
//
// Small blocks now come from slabs of one size class, cut in order, so the
// chain's objects lie near each other and so do their outlets, whatever the
// benchmarks before it left behind. Runs one after the other: with the
// filter 2.55-3.62 before and 2.48-2.55 after (three each); in the whole
// binary's order, or with every benchmark before this one run first,
// 2.53-3.95 before and 2.48-2.97 after (six each; ours 3.9-4.7 ns a hop,
// floor 1.57), the machine busy with other builds. The chain's hundred
// objects now lie in 13 pages and their outlets in 6; what spread remains
// comes from the blocks freed just before, which each thread reuses first.
//
// Tried and dropped: making each class's blocks from one slab at a time, the
// thread's own, its free blocks and uncut slots before any other slab, with
// blocks freed on other threads sent back to their slab's owner, so that
// blocks made one after the other come from as few slabs as possible. The
// chain's objects then lay in 2-3 pages instead of 3-6 after the JSON read,
// and in 3 instead of 10 in the whole binary's order (outlets 6 and 6, 5
// and 7), but the hop did not move. Three runs each, one after the other:
// after the JSON read 2.46-2.51 before and 2.48-2.52 after, alone 2.41-2.48
// and 2.41-2.47, in the whole binary 2.45-2.71 and 2.47-2.59 (floor
// 1.57-1.60 ns). Ten pages sit well inside the data TLB and the chain's
// lines stay cached either way, so the spread left costs nothing that
// shows; the JSON read was 4% slower with it and a block's make and free
// half a nanosecond slower (memory_bench.cpp).
//
// Tried and dropped: calling the kept method through its own form for an
// int (void (*)(void*, t_atom_long)) rather than the untyped one, which
// saves the hop the instruction that tells a "..." receiver how many vector
// registers it was passed. The first build gave 3.70-3.81 ns a hop against
// 3.85-4.18 (four runs each, in turns); the same change written through a
// shared helper gave 3.75-4.20 against 3.84-3.89 and slowed the untyped hop
// from 5.0-5.4 to 5.5-6.1. The hop moves by more with where its code lands
// than with one instruction.
//
// The hop's first tests read two process-wide words, the overflow count and
// the debugger's tracing flag, and branched on each; both now live in one
// word (tracing in its top bit), tested once, and taken straight off the
// instruction pointer. Five runs of each binary in turns, filtered: 3.91-
// 3.97 ns a hop before (ratio 2.47-2.50), 3.82-3.88 after (2.41-2.46). In the
// whole binary's order, three runs each: 2.49-2.91 before, 2.49-2.54 after,
// where the spread of the machine is larger than the gain. What is left is
// the object's outlet pointer and the outlet's kept pair: two dependent
// loads a hop where the floor has one, which sets the ratio's floor near 2,
// and the return the floor never makes (returning_ratio 1.7-1.8).

//
// On an AMD EPYC machine the ratio is 3.4-3.7 with the filter (floor 1.3-1.4
// ns a hop, ours 4.7-5.0 ns), where the earlier machine gave 2.4-2.5: this
// processor runs the floor's one load and jump in about four cycles and ours
// in about fourteen, the two dependent loads (the outlet's kept receiver,
// then that object's outlet) with the call and return between them. Tried
// and dropped: the hop reading only words the outlet keeps beside the pair
// (the kept connection, and a copy of the outlet's type), not the record's
// list head and type on the line before, with every grab that lends an
// outlet another's list keeping them again: 3.54-3.68 against 2.95-3.70
// before, three runs each in turns, no change.
//
// Beside it now, the least any send of this shape costs ("shape_ratio" is
// ours over it): links that keep a pointer to an outlet record of their own,
// which keeps the receiver and its method, and a send that answers once the
// receiver returns, with no test at all, the links in one array and the
// outlets in another. On this processor that chain takes 3.26 ns a hop
// against the floor's 1.16, 2.8 times the floor by itself; ours takes
// 3.4-3.7 ns, 1.09-1.17 times the shape (three runs, filtered). With the
// links and outlets a block each, scattered over the heap as the whole
// binary's order leaves it, the shape took longer than ours. A stand-alone
// copy of it told the two costs apart: the same links whose send jumps to
// the receiver instead of calling it (so nothing returns) take 2.55 ns a
// hop, the two dependent loads alone; the call and its return add 1.0 ns a
// hop, whether the chain is 20 deep or 100, so it is not the return stack
// overflowing.
// A ratio of 2.5 is below what a send that must answer can reach here; on
// the earlier machine, where the two loads and the return cost less against
// the floor's one load, ours gave 2.4-2.5.

#include <benchmark/benchmark.h>

#include <vector>

#include "same_run.h"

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

// The references' functions start on a line of their own, so that where an
// edit elsewhere moves them does not move their figures: on this processor
// the same code ran 16% slower 32 bytes further along.
//
// The floor: what one hop costs at the least, a call through a pointer.
struct PlainLink {
    void (*fn)(PlainLink*, t_atom_long);
    PlainLink* next;
    t_atom_long last;
};

__attribute__((noinline, aligned(64))) void plain_int(PlainLink* x, t_atom_long n)
{
    x->last = n + 1;
    if (PlainLink* y = x->next)
        y->fn(y, n + 1);
}

// The floor with a link that answers, as a send does: a real call per hop.
struct ReturningLink {
    void* (*fn)(ReturningLink*, t_atom_long);
    ReturningLink* next;
    t_atom_long last;
};

__attribute__((noinline, aligned(64))) void* returning_int(ReturningLink* x, t_atom_long n)
{
    x->last = n + 1;
    if (ReturningLink* y = x->next)
        benchmark::DoNotOptimize(y->fn(y, n + 1));
    return (void*)1;
}

// The least a send of this shape can cost: each link keeps a pointer to an
// outlet record of its own, which keeps the receiver and its method, and the
// send answers a value once the receiver returns. Two dependent loads a hop
// (the link's outlet, then the outlet's receiver) and a real call, where the
// floor has one load and a jump; no test, no record, no monitor. The send is
// kept whole (noipa): otherwise the compiler sees that no caller reads its
// answer and turns its call into a jump, which a real send cannot do.
struct ShapeLink;
struct ShapeOutlet {
    ShapeLink* receiver;
    void (*fn)(ShapeLink*, t_atom_long);
};
struct ShapeLink {
    ShapeOutlet* out;
    t_atom_long last;
};

__attribute__((noipa, aligned(64))) void* shape_send(ShapeOutlet* o, t_atom_long n)
{
    o->fn(o->receiver, n);
    return (void*)1;
}

__attribute__((noinline, aligned(64))) void shape_int(ShapeLink* x, t_atom_long n)
{
    x->last = n + 1;
    shape_send(x->out, n + 1);
}

__attribute__((noinline)) void shape_end(ShapeLink* x, t_atom_long n) { x->last = n; }

// The sends of one round: a turn kTurn times over.
constexpr int kTurn = 20000;

template <class Turn>
double round_of(Turn&& turn)
{
    return same_run::timed([&] {
        for (int i = 0; i < kTurn; i++)
            turn();
    });
}

// Our chain against a reference, round after round in turns; `turn` sends
// once down the reference.
template <class Turn>
same_run::Figures against_ours(const std::vector<Link*>& chain, Turn turn)
{
    return same_run::in_turns(
        15,
        [&] {
            return round_of([&] {
                link_int(chain.front(), 0);
                benchmark::DoNotOptimize(chain.back()->last);
            });
        },
        [&] { return round_of(turn); });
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
    if (type) {
        std::vector<PlainLink> plain((size_t)kChainLength);
        for (size_t i = 0; i < plain.size(); i++) {
            plain[i].fn = plain_int;
            plain[i].next = i + 1 < plain.size() ? &plain[i + 1] : nullptr;
            plain[i].last = 0;
        }
        PlainLink* head = plain.data();
        benchmark::DoNotOptimize(head);
        same_run::Figures f = against_ours(chain, [&] {
            head->fn(head, 0);
            benchmark::DoNotOptimize(plain.back().last);
        });
        if (plain.back().last != kChainLength)
            state.SkipWithError("the plain chain did not reach its end");
        state.counters["floor_per_hop_ns"] = f.reference / kTurn / kChainLength * 1e9;
        state.counters["ratio"] = f.ratio();

        std::vector<ReturningLink> answering((size_t)kChainLength);
        for (size_t i = 0; i < answering.size(); i++) {
            answering[i].fn = returning_int;
            answering[i].next = i + 1 < answering.size() ? &answering[i + 1] : nullptr;
            answering[i].last = 0;
        }
        ReturningLink* first = answering.data();
        benchmark::DoNotOptimize(first);
        same_run::Figures g = against_ours(chain, [&] {
            benchmark::DoNotOptimize(first->fn(first, 0));
            benchmark::DoNotOptimize(answering.back().last);
        });
        if (answering.back().last != kChainLength)
            state.SkipWithError("the returning chain did not reach its end");
        state.counters["returning_per_hop_ns"] = g.reference / kTurn / kChainLength * 1e9;
        state.counters["returning_ratio"] = g.ratio();

        // The links in one array and their outlets in another, as the slabs
        // lay out ours: blocks of their own would scatter over whatever the
        // benchmarks before left of the heap.
        std::vector<ShapeLink> shape_links((size_t)kChainLength);
        std::vector<ShapeOutlet> shape_outlets((size_t)kChainLength);
        for (size_t i = 0; i < shape_links.size(); i++) {
            const bool end = i + 1 == shape_links.size();
            shape_links[i].out = &shape_outlets[i];
            shape_links[i].last = 0;
            shape_outlets[i].receiver = &shape_links[end ? 0 : i + 1];
            shape_outlets[i].fn = end ? shape_end : shape_int;
        }
        ShapeLink* shape_head = shape_links.data();
        benchmark::DoNotOptimize(shape_head);
        same_run::Figures h = against_ours(chain, [&] {
            shape_int(shape_head, 0);
            benchmark::DoNotOptimize(shape_links.back().last);
        });
        if (shape_links.back().last != kChainLength)
            state.SkipWithError("the outlet-shaped chain did not reach its end");
        state.counters["shape_per_hop_ns"] = h.reference / kTurn / kChainLength * 1e9;
        state.counters["shape_ratio"] = h.ratio();
    }
    // One hop is one send through an outlet into the next object's method.
    state.counters["per_hop"] = benchmark::Counter(
        (double)state.iterations() * kChainLength,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        object_free(*it);
}

}  // namespace

BENCHMARK(BM_MessageChain)->ArgName("typed")->Arg(1)->Arg(0)->Iterations(200000);
