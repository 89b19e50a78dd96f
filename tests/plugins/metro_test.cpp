// metro_test.cpp: the metronome from its bundle on logical time: the global
// scheduler is run to chosen times, never the wall clock. qmetro's output
// goes through the low-priority queue; clocker sends the elapsed time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/scheduler_internal.h"
#include "plugin_fixture.h"
#include "support/queue_drain.h"

namespace {

using Log = std::vector<std::string>;

std::string attr_text(t_object* x, const char* name)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (object_attr_getvalueof(x, gensym(name), &ac, &av))
        return "<none>";
    std::string text = Patch::atoms_text(ac, av);
    sysmem_freeptr(av);
    return text;
}

class Metro : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        drain_queue();
        sched = scheduler_getglobal(0);
        ASSERT_NE(sched, nullptr);
        scheduler_gettime(sched, &origin);
        now = 0.0;
    }
    void TearDown() override
    {
        drain_queue();
        PluginTest::TearDown();
    }
    // Runs the scheduler a millisecond at a time up to `until` (ms after the
    // test began, the current time first), marking what each step sent
    // with its time. The queue is emptied after every step unless `hold`.
    Log run_to(double until, bool hold = false)
    {
        Log out;
        for (;;) {
            scheduler_run(sched, origin + now);
            if (!hold)
                drain_queue();
            for (const std::string& line : patch.take())
                out.push_back(std::to_string((long)now) + " " + line);
            if (now + 1.0 > until)
                break;
            now += 1.0;
        }
        return out;
    }
    t_object* sched = nullptr;
    double origin = 0.0;
    double now = 0.0;
};

}  // namespace

TEST_F(Metro, ABareMetroTicksEveryFiveMilliseconds)
{
    t_object* x = patch.make_probed("metro");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(run_to(20), Log{});
    patch.send(x, "bang", 0);
    EXPECT_EQ(run_to(36), (Log{"20 out0: bang", "25 out0: bang", "30 out0: bang", "35 out0: bang"}));
    patch.send(x, "stop", 0);
    EXPECT_EQ(run_to(60), Log{});
}

TEST_F(Metro, StartsAtOnceAndABangRestartsThePhase)
{
    t_object* x = patch.make_probed("metro 500");
    ASSERT_NE(x, nullptr);
    patch.send(x, "bang", 0);
    EXPECT_EQ(run_to(1200), (Log{"0 out0: bang", "500 out0: bang", "1000 out0: bang"}));
    patch.send(x, "bang", 0);
    EXPECT_EQ(run_to(2300), (Log{"1200 out0: bang", "1700 out0: bang", "2200 out0: bang"}));
    patch.send(x, "0", 0);
    EXPECT_EQ(run_to(3000), Log{});
    patch.send(x, "0.5", 0);
    EXPECT_EQ(run_to(3600), (Log{"3000 out0: bang", "3500 out0: bang"}));
    // A bang into the right inlet does nothing; stop ends it.
    patch.send(x, "bang", 1);
    patch.send(x, "stop", 0);
    EXPECT_EQ(run_to(4500), Log{});
}

TEST_F(Metro, TheRightInletChangesTheIntervalWithoutRestarting)
{
    t_object* x = patch.make_probed("metro 500");
    ASSERT_NE(x, nullptr);
    patch.send(x, "bang", 0);
    EXPECT_EQ(run_to(100), Log{"0 out0: bang"});
    patch.send(x, "200", 1);
    EXPECT_EQ(run_to(950), (Log{"500 out0: bang", "700 out0: bang", "900 out0: bang"}));
    // Units come with a message: 100 ms and a list alike.
    patch.send(x, "100 ms", 1);
    EXPECT_EQ(run_to(1250), (Log{"1100 out0: bang", "1200 out0: bang"}));
    patch.send(x, "4n", 1);
    EXPECT_EQ(attr_text(x, "interval"), "4n notevalues");
    patch.send(x, "frob", 0);
    patch.send(x, "7 8", 0);
    EXPECT_EQ(object_attr_getlong(x, gensym("active")), 1);
}

// The interval reads as a number, and a unit may lead a message into the
// right inlet as it may follow a number.
TEST_F(Metro, TheIntervalReadsAsANumberAndAUnitMayComeFirst)
{
    t_object* x = patch.make_probed("metro 500");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_getfloat(x, gensym("interval")), 500.0);
    patch.send(x, "ms 50", 1);
    EXPECT_EQ(attr_text(x, "interval"), "50 ms");
    EXPECT_EQ(object_attr_getfloat(x, gensym("interval")), 50.0);
    patch.send(x, "bang", 0);
    EXPECT_EQ(run_to(120), (Log{"0 out0: bang", "50 out0: bang", "100 out0: bang"}));
    patch.send(x, "hz 10", 1);
    EXPECT_EQ(object_attr_getfloat(x, gensym("interval")), 10.0);
    EXPECT_EQ(run_to(350), (Log{"150 out0: bang", "250 out0: bang", "350 out0: bang"}));
}

TEST_F(Metro, QmetroGoesThroughTheLowPriorityQueue)
{
    t_object* x = patch.make_probed("qmetro 10");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_getlong(x, gensym("defer")), 1);
    patch.send(x, "bang", 0);
    // Nothing leaves while the queue is held; the late ticks merge.
    EXPECT_EQ(run_to(35, true), Log{});
    drain_queue();
    EXPECT_EQ(patch.take(), Log{"out0: bang"});
    EXPECT_EQ(run_to(50), (Log{"40 out0: bang", "50 out0: bang"}));
}

TEST_F(Metro, ClockerSendsTheElapsedMilliseconds)
{
    t_object* x = patch.make_probed("clocker 100");
    ASSERT_NE(x, nullptr);
    run_to(30);
    patch.send(x, "bang", 0);
    EXPECT_EQ(run_to(240), (Log{"30 out0: float 0", "130 out0: float 100", "230 out0: float 200"}));
    patch.send(x, "reset", 0);
    EXPECT_EQ(run_to(340), Log{"330 out0: float 90"});
    // Running already, a bang restarts the count.
    patch.send(x, "bang", 0);
    EXPECT_EQ(run_to(440), (Log{"340 out0: float 0", "440 out0: float 100"}));
}

TEST_F(Metro, HelpTextsAndNames)
{
    t_object* x = patch.make("metro");
    t_object* q = patch.make("qmetro");
    ASSERT_TRUE(x && q);
    EXPECT_EQ(Patch::assist(x, 1, 0), "Start/Stop Metronome");
    EXPECT_EQ(Patch::assist(x, 1, 1), "Set Metronome Time Interval");
    EXPECT_EQ(Patch::assist(x, 2, 0), "Output Ticks of Metronome");
    char name[256] = "";
    object_method(q, gensym("helpname"), name);
    EXPECT_STREQ(name, "qmetro");
    EXPECT_EQ(attr_text(x, "interval"), "5 ms");
}
