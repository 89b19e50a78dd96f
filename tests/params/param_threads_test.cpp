// param_threads_test.cpp: ticks from several threads at once, as the
// scheduler and the host tick a companion each from its own thread: the
// ramp state stays whole, the owner is written one delivery at a time, and
// a ramp ends on its target whatever order the ticks arrive in.

#include <thread>

#include "params/params_fixture.h"
#include "patcher/test_patcher.h"

namespace {

class ParamThreads : public ParamsTest {};

TEST_F(ParamThreads, ARampTickedFromFourThreadsEndsOnItsTarget)
{
    t_object* sched = scheduler_new();
    {
        TestPatcher p;
        object_obex_store(p.obj, gensym("#S"), sched);
        t_object* o = jbox_get_object(p.box("obj-1", "param_tester"));
        object_attr_setlong(o, gensym("parameter_enable"), 1);
        t_param_object* x = param_object_of(o);
        attr_set(x, "parameter_type", "0");
        attr_set(x, "parameter_range", "0 1000");
        attr_set(x, "parameter_speedlim", "0");
        drain_queue();
        ASSERT_TRUE(x->registered.load());
        x->parameter_automation_value = 0.0;
        x->automation_rate = 1.0;
        x->automation_remaining = 800.0;
        x->automation_time = 0.0;
        std::vector<std::thread> tickers;
        for (int k = 0; k < 4; k++)
            tickers.emplace_back([x, k] {
                // Each thread's own times rise; the four interleave out of
                // order with each other.
                for (int i = 1; i <= 250; i++)
                    param_object_tick(x, 0, (double)(4 * i + k));
            });
        for (std::thread& t : tickers)
            t.join();
        param_object_tick(x, 1, 5000);
        EXPECT_NEAR(x->parameter_automation_value.load(), 800, 1e-6);
        EXPECT_EQ(x->automation_rate.load(), 0);
        EXPECT_EQ(x->automation_remaining.load(), 0);
        EXPECT_EQ(x->setting_count.load(), 0);
        long ac = 0;
        t_atom* av = nullptr;
        ASSERT_EQ(object_getvalueof(o, &ac, &av), 0);
        ASSERT_EQ(ac, 1);
        EXPECT_NEAR(atom_getfloat(av), 800, 1e-6);
        sysmem_freeptr(av);
    }
    drain_queue();
    object_free(sched);
}

TEST_F(ParamThreads, ALateTickAddsNothingToARampUnderWay)
{
    t_object* sched = scheduler_new();
    {
        TestPatcher p;
        object_obex_store(p.obj, gensym("#S"), sched);
        t_object* o = jbox_get_object(p.box("obj-1", "param_tester"));
        object_attr_setlong(o, gensym("parameter_enable"), 1);
        t_param_object* x = param_object_of(o);
        attr_set(x, "parameter_range", "0 100");
        drain_queue();
        x->parameter_automation_value = 0.0;
        x->automation_rate = 0.5;
        x->automation_remaining = 100.0;
        x->automation_time = 0.0;
        const struct {
            double at, value;
        } ticks[] = {{50, 25}, {40, 25}, {50, 25}, {60, 30}, {200, 50}};
        for (const auto& k : ticks) {
            param_object_tick(x, 1, k.at);
            EXPECT_NEAR(x->parameter_automation_value.load(), k.value, 1e-9) << k.at;
        }
    }
    drain_queue();
    object_free(sched);
}

}  // namespace
