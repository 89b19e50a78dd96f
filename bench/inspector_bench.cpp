// inspector_bench.cpp: an inspector made on 100 user-interface boxes, its
// "All" view selected and sorted by the name column, against reading the
// same boxes' inspectable attribute names and values in a plain loop, in
// the same run.
//
// Where the time goes: the rows are the attributes every box has, so the
// inspector asks each box about each of the first box's attributes
// (present, shown to the user, unique), as the plain loop asks each box
// for its names and values; the view then filters the rows and sorts them
// by their order and label, a few dozen rows however many boxes there are.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "dataview/inspector.h"
#include "kiv/attr_attrs.h"
#include "kiv/jpatcher.h"
#include "same_run.h"

namespace {

const int kRounds = 9;
const int kBoxes = 100;

struct t_benchbox {
    t_jbox b;
    double level;
    t_jrgba tint;
    char flag;
    t_atom_long count;
};

void* benchbox_new(t_symbol* s, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    t_class* c = class_findbyname(gensym("box"), s);
    auto* x = d && c ? (t_benchbox*)object_alloc(c) : nullptr;
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, 0, ac, av)) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void benchbox_free(t_benchbox* x) { jbox_free(&x->b); }

void benchbox_setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    t_class* c = class_new("inspbench_box", (method)benchbox_new, (method)benchbox_free,
                           (long)sizeof(t_benchbox), nullptr, A_GIMME, 0);
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_COLOR);
    class_addattr(c, attr_offset_new("level", gensym("float64"), 0, nullptr, nullptr,
                                     (long)offsetof(t_benchbox, level)));
    class_attr_addattr_parse(c, "level", "category", "symbol", 0, "Value");
    class_attr_addattr_parse(c, "level", "order", "long", 0, "1");
    class_addattr(c, attr_offset_array_new("tint", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           (long)offsetof(t_benchbox, tint)));
    class_attr_addattr_parse(c, "tint", "style", "symbol", 0, "rgba");
    class_addattr(c, attr_offset_new("flag", gensym("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_benchbox, flag)));
    class_addattr(c, attr_offset_new("count", gensym("long"), 0, nullptr, nullptr,
                                     (long)offsetof(t_benchbox, count)));
    class_register(gensym("box"), c);
}

struct Boxes {
    t_object* patcher = nullptr;
    std::vector<t_object*> boxes;
    std::vector<t_atom> atoms;

    Boxes()
    {
        jinspector_initclass();
        benchbox_setup();
        t_atom none;
        atom_setobj(&none, nullptr);
        patcher = (t_object*)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, &none);
        for (int i = 0; i < kBoxes; i++)
            boxes.push_back(newobject_sprintf(patcher, "@kivclass inspbench_box @patching_rect "
                                                       "%d 10 40 40",
                                              10 * i));
        atoms.resize(boxes.size());
        for (size_t i = 0; i < boxes.size(); i++)
            atom_setobj(&atoms[i], boxes[i]);
    }
    ~Boxes() { object_free(patcher); }
};

double time_inspector(Boxes& b)
{
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, gensym("kivclass"), gensym("inspector"));
    dictionary_appendatoms_flags(d, gensym("inspectees"), (long)b.atoms.size(), b.atoms.data(),
                                 OBJ_FLAG_REF);
    t_dictionary* w = dictionary_new();
    dictionary_appenddictionary(w, gensym("box"), (t_object*)d);
    t_jinspector* x = nullptr;
    const double t = same_run::timed([&] {
        x = (t_jinspector*)newobject_fromdictionary(b.patcher, w);
        jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
        jdataview_sort(x->dataview, gensym("name"), 1);
    });
    benchmark::DoNotOptimize(x);
    object_free(x);
    object_free(w);
    return t;
}

double time_plain(Boxes& b)
{
    long values = 0;
    const double t = same_run::timed([&] {
        for (t_object* box : b.boxes) {
            long count = 0;
            t_symbol** names = nullptr;
            object_attr_getnames(box, &count, &names);
            for (long i = 0; i < count; i++) {
                if (!object_attr_inspectable(box, names[i]))
                    continue;
                long ac = 0;
                t_atom* av = nullptr;
                if (object_attr_getvalueof(box, names[i], &ac, &av) == 0)
                    values += ac;
                if (av)
                    sysmem_freeptr(av);
            }
            if (names)
                sysmem_freeptr(names);
        }
    });
    benchmark::DoNotOptimize(values);
    return t;
}

// Target: at most 8 times the plain loop.
void BM_InspectorOnBoxesAgainstReadingTheirAttributes(benchmark::State& state)
{
    Boxes b;
    same_run::Figures fig;
    for (auto _ : state)
        fig = same_run::in_turns(kRounds, [&] { return time_inspector(b); },
                                 [&] { return time_plain(b); });
    state.counters["ours_us"] = fig.ours * 1e6;
    state.counters["plain_us"] = fig.reference * 1e6;
    state.counters["ratio"] = fig.ratio();
}

}  // namespace

BENCHMARK(BM_InspectorOnBoxesAgainstReadingTheirAttributes)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
