// preset_bench.cpp: recalling a preset slot of 1,000 records against the
// same 1,000 typed messages sent in a loop, timed in turns in the same run.
// A recall reads each record afresh (an object freed by an earlier message
// nulls its records) and checks each object's class, so it should stay
// within twice the plain loop. Measured: ratio 1.50-1.51 (recall 65-100 us,
// loop 43-66 us; three runs on a shared machine).

#include <benchmark/benchmark.h>

#include "same_run.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/kernel.h"
#include "params/preset.h"
#include "params/preset_internal.h"

namespace {

constexpr int kRecords = 1000;

struct Counter {
    t_jbox b;
    t_atom_long total;
};

t_class* s_counter = nullptr;

void* counter_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    auto* x = d ? (Counter*)object_alloc(s_counter) : nullptr;
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, JBOX_DRAWFIRSTIN, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = &x->b.b_ob;
    x->total = 0;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void counter_free(Counter* x) { jbox_free(&x->b); }
void counter_int(Counter* x, t_atom_long n) { x->total += n; }

t_object* make_box(t_object* patcher, const char* cls, const char* id)
{
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, gensym("kivclass"), gensym(cls));
    dictionary_appendsym(d, gensym("id"), gensym(id));
    t_atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, i < 2 ? 10.0 : 40.0);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
    t_atom a, rv;
    atom_setobj(&a, d);
    atom_setobj(&rv, nullptr);
    jpatcher_newobject(patcher, gensym("newobject"), 1, &a, &rv);
    object_free(d);
    return (t_object*)atom_getobj(&rv);
}

void BM_PresetRecallAgainstTypedLoop(benchmark::State& state)
{
    jpreset_initclass();
    if (!s_counter) {
        t_class* c = class_new("bench_preset_counter", (method)counter_new, (method)counter_free,
                               (long)sizeof(Counter), nullptr, A_GIMME, 0);
        c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(c, 0);
        class_addmethod(c, (method)counter_int, "int", A_LONG, 0);
        class_register(gensym("box"), c);
        s_counter = c;
    }
    auto* patcher = (t_object*)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    t_object* counter = patcher ? make_box(patcher, "bench_preset_counter", "c") : nullptr;
    t_object* box = patcher ? make_box(patcher, "preset", "p") : nullptr;
    if (!counter || !box) {
        state.SkipWithError("the patcher was not made");
        if (patcher)
            object_free(patcher);
        return;
    }
    auto* x = (t_jpreset*)box;
    // One slot of 1,000 "int" records, as a store of 1,000 objects leaves it.
    PresetSlot slot;
    slot.stored = 1;
    for (int i = 0; i < kRecords; i++) {
        t_atom r[5];
        atom_setlong(r, 5);
        atom_setobj(r + 1, counter);
        atom_setsym(r + 2, object_classname(counter));
        atom_setsym(r + 3, gensym("int"));
        atom_setlong(r + 4, i);
        slot.data.insert(slot.data.end(), r, r + 5);
    }
    x->slots->push_back(slot);
    t_symbol* sint = gensym("int");
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            21, [&] { return same_run::timed([&] { jpreset_execute(x, 1); }); },
            [&] {
                return same_run::timed([&] {
                    t_atom a;
                    for (int i = 0; i < kRecords; i++) {
                        atom_setlong(&a, i);
                        object_method_typed(counter, sint, 1, &a, nullptr);
                    }
                });
            });
    }
    benchmark::DoNotOptimize(((Counter*)counter)->total);
    object_free(patcher);
    state.counters["recall_us"] = f.ours * 1e6;
    state.counters["loop_us"] = f.reference * 1e6;
    state.counters["recall_to_loop"] = f.ratio();
}

}  // namespace

BENCHMARK(BM_PresetRecallAgainstTypedLoop)->Iterations(1);
