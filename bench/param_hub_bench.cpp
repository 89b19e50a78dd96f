// param_hub_bench.cpp: the host's side of 1,000 automated parameters,
// timed in turns in the same run. Automation: a host thread setting every
// parameter through the hub's setautomationvalue and running one tick per
// block, beside a thread setting the same owners' values directly with
// setvalueof (the figure to watch stays within 20 times). Save and restore:
// the hub's JSON save and restore beside the JSON writer and reader alone
// on the same dictionary (the aim was 3 times). Measured on a shared
// machine, debug build: automation 4.1 times (14 ms against 3.4 ms); save
// and restore 20 times (10 ms against 0.5 ms), of which the save is 0.5 ms:
// the restore delivers every one of the 1,000 values into its owner, as
// setvalueof on each would (about 3.4 ms alone), which no text reader does.
//
// Where the restore's time goes (1,000 values, about 9.6 ms, timed piece by
// piece in one run and profiled; the RelWithDebInfo build): the JSON reader
// 0.4 ms; beginrestore and collecting the clipped values 0.6 ms; endrestore
// 8.2 ms, nearly all of it delivering each value:
// - the owner's "valueof" set, 4.9 ms: the owner's own setvalueof 2.4 ms
//   (what setvalueof on the owners costs alone), and 2.5 ms around it,
//   finding the attribute by name and the companion in the owner's obex
//   (1.3 ms for one round of both over the 1,000, and a value does them
//   more than once) and the "attr_modified" the owner's box hears;
// - the companion's "attr_modified" of parameter_lval and parameter_mval,
//   3.4 ms: each reaches the hub through the registry's client lists, and
//   the hub passes it on as "param_modify" (no window listens here; 4.2 ms
//   while the hub also looked up its name table for every one);
// - the restore table's lookups and freeing, about 0.3 ms.
// No one of these goes without changing what owners, windows or the host
// hear, so the 3 times is not reached.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/parameter.h"
#include "object/dictionary_internal.h"
#include "object/json_internal.h"
#include "params/params_internal.h"
#include "patcher/patcher_internal.h"
#include "param_patchers.h"
#include "same_run.h"

namespace {

constexpr long kParameters = 1000;

std::string patcher_json() { return param_patcher_json(kParameters); }

template <typename R = t_kiv_err, typename... A>
R call(t_param_hub* hub, const char* name, A... args)
{
    method m = zgetfn((t_object*)hub, gensym(name));
    return m ? ((R(*)(t_param_hub*, A...))m)(hub, args...) : R();
}

// The patcher, on a scheduler of its own whose time each block moves on,
// with its parameters gathered and indexed.
struct Hosted {
    Hosted()
    {
        const std::string text = patcher_json();
        patcher = jpatcher_load_frombuffer(nullptr, 0, text.c_str(), (long)text.size(), 0,
                                           nullptr);
        if (!patcher)
            return;
        sched = scheduler_new();
        object_obex_store(patcher, gensym("#S"), sched);
        jpatcher_loadbang((t_jpatcher*)patcher);
        hub = (t_param_hub*)parameter_get_hub_for_patcher(patcher, 0);
        if (!hub)
            return;
        call(hub, "gather", 0L);
        call(hub, "swap");
        for (long i = 0; i < kParameters; i++) {
            char id[32];
            snprintf(id, sizeof id, "obj-%ld", i + 1);
            t_object* b = jpatcher_getboxfromid(patcher, gensym(id));
            if (b && jbox_get_object(b))
                owners.push_back(jbox_get_object(b));
        }
    }
    ~Hosted()
    {
        if (patcher)
            object_free(patcher);
        if (sched)
            object_free(sched);
    }
    bool ready() const
    {
        t_atom_long n = 0;
        if (hub)
            call(hub, "getparamcount", &n);
        return n == kParameters && (long)owners.size() == kParameters;
    }
    double value(long i) const
    {
        long ac = 0;
        t_atom* av = nullptr;
        double v = -1;
        if (!object_getvalueof(owners[(size_t)i], &ac, &av) && ac > 0)
            v = atom_getfloat(av);
        if (av)
            sysmem_freeptr(av);
        return v;
    }

    t_object* patcher = nullptr;
    t_object* sched = nullptr;
    t_param_hub* hub = nullptr;
    std::vector<t_object*> owners;
};

double on_thread(const std::function<void()>& f)
{
    double seconds = 0;
    std::thread t([&] { seconds = same_run::timed(f); });
    t.join();
    return seconds;
}

void BM_HostAutomationAgainstSetvalueof(benchmark::State& state)
{
    Hosted h;
    if (!h.ready()) {
        state.SkipWithError("the parameters did not gather");
        return;
    }
    double now = 0, value = 0;
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            9,
            [&] {
                value = value >= 90 ? 1 : value + 1;
                scheduler_settime(h.sched, now += 10);
                return on_thread([&] {
                    for (t_atom_long i = 0; i < kParameters; i++)
                        call(h.hub, "setautomationvalue", i, value, now, 0.0, 0.0);
                    call(h.hub, "tick");
                });
            },
            [&] {
                value = value >= 90 ? 1 : value + 1;
                return on_thread([&] {
                    for (t_object* o : h.owners) {
                        t_atom a;
                        atom_setfloat(&a, value);
                        object_setvalueof(o, 1, &a);
                    }
                });
            });
    }
    // One more block, checked: the host's values reach the owners.
    scheduler_settime(h.sched, now += 10);
    on_thread([&] {
        for (t_atom_long i = 0; i < kParameters; i++)
            call(h.hub, "setautomationvalue", i, 42.0, now, 0.0, 0.0);
    });
    if (h.value(kParameters - 1) != 42)
        state.SkipWithError("the automation did not reach the owners");
    state.counters["parameters"] = (double)kParameters;
    state.counters["automation_ms"] = f.ours * 1000;
    state.counters["setvalueof_ms"] = f.reference * 1000;
    state.counters["automation_to_setvalueof"] = f.ratio();
}
BENCHMARK(BM_HostAutomationAgainstSetvalueof)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_JsonSaveRestoreAgainstWriterReader(benchmark::State& state)
{
    Hosted h;
    if (!h.ready()) {
        state.SkipWithError("the parameters did not gather");
        return;
    }
    t_dictionary* d = dictionary_new();
    call(h.hub, "saveparamstodictionary", d);
    same_run::Figures f;
    std::vector<double> saves;
    for (auto _ : state) {
        f = same_run::in_turns(
            9,
            [&] {
                t_handle out = nullptr;
                double save = same_run::timed([&] { call(h.hub, "saveparamstojson", &out); });
                saves.push_back(save);
                double restore = same_run::timed([&] {
                    if (out)
                        call(h.hub, "restoreparamsfromjson", (const char*)*out);
                });
                if (out)
                    sysmem_freehandle(out);
                return save + restore;
            },
            [&] {
                return same_run::timed([&] {
                    t_jsonwriter* w = jsonwriter_new();
                    jsonwriter_writedictionary(w, (t_object*)d);
                    t_handle out = nullptr;
                    jsonwriter_getoutput(w, &out);
                    jsonwriter_detachoutput(w, 1);
                    object_free(w);
                    if (out) {
                        if (t_dictionary* back = dictionary_fromjson(*out))
                            object_free(back);
                        sysmem_freehandle(out);
                    }
                });
            });
    }
    object_free(d);
    state.counters["parameters"] = (double)kParameters;
    state.counters["hub_json_ms"] = f.ours * 1000;
    // Of which the save: the restore also delivers every value to its owner.
    state.counters["hub_save_ms"] = same_run::median(saves) * 1000;
    state.counters["writer_reader_ms"] = f.reference * 1000;
    state.counters["hub_to_writer_reader"] = f.ratio();
}
BENCHMARK(BM_JsonSaveRestoreAgainstWriterReader)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
