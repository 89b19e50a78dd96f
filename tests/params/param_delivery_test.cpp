// param_delivery_test.cpp: values reaching the owner: ramps advanced by
// ticks at chosen times, the speed limit and its clock on the patcher's own
// scheduler, deferred deliveries, the modulation modes, the value attribute's
// reading, and the exported value functions with the host's gestures.

#include <thread>

#include "params/params_fixture.h"
#include "patcher/test_patcher.h"
#include "support/param_host.h"

namespace {

// A patcher on a scheduler of its own, so a test moves its time, with a
// registered tester whose companion takes the settings.
struct ScheduledTester {
    // The scheduler is stored under "#S" before the box is made, so the tester exists from the
    // start in a patcher that has it. The companion is fetched after parameter_enable is set, and
    // the queue is drained at the end so that work deferred by these settings does not run in the
    // middle of a test.
    explicit ScheduledTester(const std::vector<std::pair<const char*, const char*>>& settings)
    {
        sched = scheduler_new();
        object_obex_store(patcher.obj, gensym("#S"), sched);
        owner = jbox_get_object(patcher.box("obj-1", "param_tester"));
        object_attr_setlong(owner, gensym("parameter_enable"), 1);
        x = param_object_of(owner);
        for (const auto& s : settings)
            attr_set(x, s.first, s.second);
        attr_set(x, "parameter_longname", "t");
        drain_queue();
    }
    // The patcher goes first and the scheduler last, with the queue drained in between, so
    // leftover deferred work runs while the scheduler it may use still exists. The pointer is
    // cleared because the TestPatcher member is destroyed after this body.
    ~ScheduledTester()
    {
        object_free(patcher.obj);
        patcher.obj = nullptr;
        drain_queue();
        object_free(sched);
    }
    // The tester's own value.
    double value() const
    {
        // Asks the owner itself and not the companion, so it shows what was really delivered. It
        // gives -1 when there is no value, and it frees the atoms the call allocated.
        long ac = 0;
        t_atom* av = nullptr;
        double v = -1;
        if (!object_getvalueof(owner, &ac, &av) && ac > 0)
            v = atom_getfloat(av);
        if (av)
            sysmem_freeptr(av);
        return v;
    }
    void at(double t) { scheduler_settime(sched, t); }
    // An automation target with a ramp, as the hub sets one.
    void ramp(double target, double ms, double time)
    {
        // The distance is measured from the present automation value, so tests set that value
        // before they call this. From 20 to 30 over 100 ms the rate is 0.1 per millisecond; with 0
        // ms the rate holds the whole step of 10.
        double diff = target - x->parameter_automation_value.load();
        x->automation_rate = ms > 0 ? diff / ms : diff;
        x->automation_remaining = ms;
        x->automation_time = time;
    }

    TestPatcher patcher;
    t_object* sched = nullptr;
    t_object* owner = nullptr;
    t_param_object* x = nullptr;
};

const std::vector<std::pair<const char*, const char*>> kFloat100 = {
    {"parameter_type", "0"}, {"parameter_range", "0 100"}};

class ParamDelivery : public ParamsTest {};

// With no time remaining, the rate is the full step and not a speed, so the 5 ms since the ramp's
// start must not multiply it: 20 + 10 = 30. The rate is cleared afterwards, or the next tick would
// add the step again.
TEST_F(ParamDelivery, ARampOfZeroMovesTheWholeStepAtTheNextTick)
{
    ScheduledTester t(kFloat100);
    ASSERT_TRUE(t.x->registered.load());
    t.x->parameter_automation_value = 20.0;
    t.ramp(30, 0, 100);
    t.at(105);
    param_object_tick(t.x, 0, 105);
    EXPECT_EQ(t.x->parameter_automation_value.load(), 30);
    EXPECT_EQ(t.x->automation_rate.load(), 0);
    EXPECT_EQ(t.value(), 30);
}

TEST_F(ParamDelivery, ARampOf100MsEndsOnTimeWithIrregularTicks)
{
    ScheduledTester t(kFloat100);
    t.x->parameter_automation_value = 20.0;
    t.ramp(30, 100, 0);
    const struct {
        // Values follow the elapsed time and not the number of ticks: from 7 to 30 is 23 ms, which
        // adds 2.3. The tick at 150 comes 50 ms after the end and must land on 30, not on 35.
        double at, value;
    } ticks[] = {{7, 20.7}, {30, 23}, {31, 23.1}, {64, 26.4}, {99, 29.9}, {150, 30}, {170, 30}};
    for (const auto& k : ticks) {
        t.at(k.at);
        param_object_tick(t.x, 0, k.at);
        EXPECT_NEAR(t.x->parameter_automation_value.load(), k.value, 1e-9) << k.at;
        EXPECT_NEAR(t.value(), k.value, 1e-9) << k.at;
    }
    EXPECT_EQ(t.x->automation_rate.load(), 0);
}

// The limit runs from the last delivery. One at 100 with a limit of 50 holds the change made at
// 110 until 150, not until 160.
TEST_F(ParamDelivery, TheSpeedLimitDeliversAtOnceAndThenByItsClock)
{
    ScheduledTester t({{"parameter_type", "0"}, {"parameter_range", "0 100"},
                       {"parameter_speedlim", "50"}});
    t.x->parameter_automation_value = 10.0;
    t.ramp(20, 0, 100);
    t.at(100);
    param_object_tick(t.x, 0, 100);
    EXPECT_EQ(t.value(), 20);
    t.ramp(40, 0, 110);
    t.at(110);
    param_object_tick(t.x, 0, 110);
    EXPECT_EQ(t.value(), 20);
    // Just short of the deadline, so the held value must not be out yet. From here the clock makes
    // the delivery; no further tick is sent.
    scheduler_run(t.sched, 149.9);
    EXPECT_EQ(t.value(), 20);
    scheduler_run(t.sched, 150);
    EXPECT_EQ(t.value(), 40);
    EXPECT_EQ(t.x->last_delivery.load(), 150);
}

// Both ticks run on another thread, so with defer on they may change the automation value but not
// the owner. The pending flag keeps the second tick from queueing again, and the one delivery
// reads the newest value: 25, not 15.
TEST_F(ParamDelivery, DeferredTicksFromAnotherThreadQueueOneDelivery)
{
    ScheduledTester t({{"parameter_type", "0"}, {"parameter_range", "0 100"},
                       {"parameter_defer", "1"}});
    long queued = qelem_queue_count();
    std::thread scheduler_side([&] {
        t.x->parameter_automation_value = 5.0;
        t.ramp(15, 0, 10);
        param_object_tick(t.x, 0, 20);
        t.ramp(25, 0, 20);
        param_object_tick(t.x, 0, 30);
    });
    // The join makes the thread's writes visible before they are checked here.
    scheduler_side.join();
    EXPECT_EQ(t.x->defer_pending.load(), 1);
    EXPECT_EQ(qelem_queue_count(), queued + 1);
    EXPECT_EQ(t.value(), 0);
    drain_queue();
    EXPECT_EQ(t.value(), 25);
    EXPECT_EQ(t.x->defer_pending.load(), 0);
}

struct Modulation {
    long mode;
    double automation, modulation, result;
};

// Read off the table for a range of 0 to 100: mode 0 ignores the modulation. Mode 1 scales by (m +
// 1) / 2, so 40 with 0 gives 20. Mode 2 moves by a share of the distance to the nearer end: 80 +
// 0.5 * 20 = 90. Mode 3 moves by a share of half the range: 40 + 0.5 * 50 = 65. Mode 4 adds the
// amount as it is. Results are clipped, so 95 + 10 stops at 100.
TEST_F(ParamDelivery, ModulationModesShapeTheDeliveredValue)
{
    const Modulation cases[] = {
        {0, 40, 0.5, 40},  {1, 40, -1, 0},    {1, 40, 1, 40},    {1, 40, 0, 20},
        {2, 20, 0.5, 30},  {2, 20, -0.5, 10}, {2, 80, 0.5, 90},  {2, 80, 1, 100},
        {3, 40, 0.5, 65},  {3, 40, -2, 0},    {3, 90, 0.5, 100}, {4, 40, 7.5, 47.5},
        {4, 40, -50, 0},   {4, 95, 10, 100},
    };
    ScheduledTester t(kFloat100);
    double now = 1000;
    for (const Modulation& c : cases) {
        attr_set(t.x, "parameter_modmode", std::to_string(c.mode).c_str());
        t.x->parameter_automation_value = c.automation;
        t.x->parameter_modulation_value = c.modulation;
        // Time moves on before each delivery, so no two cases share a moment.
        now += 10;
        param_object_tick_finish(t.x, now);
        EXPECT_NEAR(t.value(), c.result, 1e-9) << c.mode << " " << c.automation << " "
                                               << c.modulation;
    }
}

// An int parameter cuts the fraction and does not round it: 3.7 reads as 3. Both the owner's
// attribute and the companion's give the cut value, still as a float atom.
TEST_F(ParamDelivery, AnIntReadsItsOwnersValueDown)
{
    ScheduledTester t({{"parameter_type", "1"}, {"parameter_range", "0 10"}});
    t_atom a;
    atom_setfloat(&a, 3.7);
    object_setvalueof(t.owner, 1, &a);
    EXPECT_EQ(attr_text(t.owner, "valueof"), "F3");
    EXPECT_EQ(attr_text(t.x, "parameter_mval"), "F3");
}

TEST_F(ParamDelivery, ADistanceSetsTheRealValueThroughTheCurve)
{
    ScheduledTester t({{"parameter_type", "0"}, {"parameter_range", "0 100"},
                       {"parameter_exponent", "2"}});
    t.at(5000);
    // Selector 0 makes the distance the input, and the real value is written back through the
    // pointer: 100 * 0.5^2 = 25. Starting real at -1 shows that it was filled in.
    double distance = 0.5, real = -1;
    EXPECT_EQ(object_parameter_value_set(t.owner, 0, &distance, &real, 1), 0);
    EXPECT_DOUBLE_EQ(t.value(), 25);
    EXPECT_DOUBLE_EQ(real, 25);
    EXPECT_DOUBLE_EQ(distance, 0.5);
    double read = -1;
    object_parameter_value_get(t.owner, 0, 2, &read);
    EXPECT_DOUBLE_EQ(read, 25);
    object_parameter_value_get(t.owner, 0, 0, &read);
    EXPECT_DOUBLE_EQ(read, 0.5);
}

// A blob has no range to place a distance in, so the call fails with -1, and neither the owner's
// value nor the caller's real changes.
TEST_F(ParamDelivery, ABlobTakesNoDistance)
{
    ScheduledTester t({{"parameter_type", "3"}, {"parameter_invisible", "1"}});
    t_atom a;
    atom_setlong(&a, 9);
    object_setvalueof(t.owner, 1, &a);
    double distance = 0.5, real = -1;
    EXPECT_EQ(object_parameter_value_set(t.owner, 0, &distance, &real, 1), -1);
    EXPECT_EQ(t.value(), 9);
    EXPECT_EQ(real, -1);
}

TEST_F(ParamDelivery, ASetTellsThePluggedDeviceOfOneGesture)
{
    ScheduledTester t(kFloat100);
    // The host has to be attached to the patcher before the set, since the gesture is counted in
    // its state.
    ParamHost host(t.patcher.obj);
    t.at(5000);
    double distance = 0, real = 60;
    ASSERT_EQ(object_parameter_value_set(t.owner, 1, &distance, &real, 1), 0);
    EXPECT_EQ(host.state().gestures, 1);
    EXPECT_EQ(t.value(), 60);
    EXPECT_TRUE(object_parameter_is_plugged(t.owner));
}

// The automation value is linear while valueof is real: with exponent 2, real 25 is 100 *
// sqrt(0.25) = 50. The owner keeps 25, so the way out and back does not apply the curve twice.
TEST_F(ParamDelivery, TheOwnersValueGoesOutAsTheAutomationValue)
{
    ScheduledTester t({{"parameter_type", "0"}, {"parameter_range", "0 100"},
                       {"parameter_exponent", "2"}});
    t.at(5000);
    t_atom a;
    atom_setfloat(&a, 25);
    object_attr_setvalueof(t.owner, gensym("valueof"), 1, &a);
    EXPECT_DOUBLE_EQ(t.x->parameter_automation_value.load(), 50);
    EXPECT_DOUBLE_EQ(t.x->parameter_lval.load(), 50);
    EXPECT_DOUBLE_EQ(t.value(), 25);
}

}  // namespace
