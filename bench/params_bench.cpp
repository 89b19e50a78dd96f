// params_bench.cpp: setting the real values of 1,000 parameters through
// object_parameter_value_set (mode 1: the companion turns the value into a
// linear automation value, delivers it, writes it into the owner and reads
// it back) beside setting the same owners' values directly with
// setvalueof, timed in turns in the same run. The ratio is the figure to
// watch: the parameter path should stay within 20 times the direct one.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

}  // namespace
