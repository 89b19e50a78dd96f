// setclock_test.cpp: named user clocks and the kernel clocks set on them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kernel/scheduler_internal.h"
#include "kiv/kernel.h"
#include "kiv/setclock.h"
#include "support/patch_fixture.h"

namespace {

using Log = std::vector<std::string>;

// Reads the global scheduler, the same one run_for advances. Tests compare differences from this
// value because nothing here resets the scheduler to zero between them.
double now()
{
    double t = 0;
    scheduler_gettime(scheduler_getglobal(0), &t);
    return t;
}

// In steps of a millisecond: one run serves only so many clocks.
void run_for(double ms)
{
    double end = now() + ms;
    // The loop stops short of end and the last call lands on it exactly, so a fraction still
    // counts: run_for(2.5) from time 0 runs to 1, 2 and then 2.5.
    for (double t = now() + 1; t < end; t += 1)
        scheduler_run(scheduler_getglobal(0), t);
    scheduler_run(scheduler_getglobal(0), end);
}

// A kernel clock that notes, when it fires, its name and the setclock's time.
struct Probe {
    t_object* setclock;
    const char* name;
    std::vector<std::pair<std::string, double>>* fired;
    void* clock;
};

// The time is read inside the callback, so the log holds what the setclock said at the moment of
// firing, not after the whole message was handled.
void probe_fire(Probe* p) { p->fired->push_back({p->name, setclock_fgettime(p->setclock)}); }

class Clocks {
public:
    explicit Clocks(t_object* sc) : sc_(sc) {}
    // Each kernel clock points into probes_, so the clocks go first. Declare a Clocks after its
    // Patch, so that it is destroyed while the setclock still exists.
    ~Clocks()
    {
        for (Probe& p : probes_)
            clock_free(p.clock);
    }
    void set(const char* name, double delay)
    {
        // Clocks keep the address of their Probe, and a growing vector would move the probes.
        // Reserving up front keeps the addresses fixed for up to eight clocks per object.
        probes_.reserve(8);
        probes_.push_back({sc_, name, &fired, nullptr});
        Probe& p = probes_.back();
        p.clock = clock_new(&p, (method)probe_fire);
        setclock_fdelay(sc_, p.clock, delay);
    }
    std::vector<std::pair<std::string, double>> fired;

private:
    t_object* sc_;
    std::vector<Probe> probes_;
};

}  // namespace

TEST(Setclock, PassFiresClocksAsItsTimePassesTheirs)
{
    Patch p;
    t_object* sc = p.make("setclock pc pass");
    ASSERT_TRUE(sc);
    Clocks c(sc);
    c.set("ten", 10);
    c.set("twenty", 20);
    c.set("twenty again", 20);
    // The scheduler runs far past every delay, yet nothing fires: in pass mode only the numbers
    // sent move the time.
    run_for(100);
    EXPECT_TRUE(c.fired.empty());
    p.send(sc, "15");
    ASSERT_EQ(c.fired.size(), 1u);
    EXPECT_EQ(c.fired[0], std::make_pair(std::string("ten"), 10.0));
    p.send(sc, "25");
    // Going from 15 to 25 passes both clocks due at 20. They fire in the order they were set, and
    // each sees 20, not 25.
    ASSERT_EQ(c.fired.size(), 3u);
    EXPECT_EQ(c.fired[1], std::make_pair(std::string("twenty"), 20.0));
    EXPECT_EQ(c.fired[2], std::make_pair(std::string("twenty again"), 20.0));
    EXPECT_EQ(setclock_gettime(sc), 25);
    // A null setclock is the scheduler.
    EXPECT_EQ(setclock_fgettime(nullptr), now());
}

TEST(Setclock, ShadowsShareTheMasterAndInheritIt)
{
    Patch p;
    t_object* first = p.make("setclock sh add");
    t_object* second = p.make_probed("setclock sh add");
    p.send(first, "40");
    p.send(second, "2");  // passed on to the master
    p.send(second, "bang");
    EXPECT_EQ(p.take(), (Log{"out0: float 42"}));
    p.free(first);
    // The heir starts from its own time, in its own mode.
    EXPECT_EQ(gensym("sh")->thing, second);
    // 5 + 5 gives 10: the heir still adds, and the 42 went with the old master.
    p.send(second, "5");
    p.send(second, "5");
    p.send(second, "bang");
    EXPECT_EQ(p.take(), (Log{"out0: float 10"}));
    p.free(second);
    EXPECT_EQ(gensym("sh")->thing, nullptr);
}

TEST(Setclock, MulRunsAtAFractionOfTheScheduler)
{
    Patch p;
    t_object* sc = p.make("setclock half mul 2");
    double start = setclock_fgettime(sc);
    run_for(1000);
    EXPECT_NEAR(setclock_fgettime(sc) - start, 500, 5);
    Clocks c(sc);
    // A delay of 100 in setclock time is 200 scheduler milliseconds at half speed, so 150 is too
    // early and 150 + 60 = 210 is enough.
    c.set("later", 100);
    run_for(150);
    EXPECT_TRUE(c.fired.empty());
    run_for(60);
    EXPECT_EQ(c.fired.size(), 1u);
}

TEST(Setclock, CreationErrors)
{
    Patch p;
    EXPECT_FALSE(p.make("setclock"));
    EXPECT_FALSE(p.make("setclock 5"));
    // An unknown mode still makes a box, but one that stays silent on bang.
    t_object* bad = p.make_probed("setclock bm bogus");
    ASSERT_TRUE(bad);
    p.send(bad, "bang");
    EXPECT_TRUE(p.take().empty());
    gensym("taken")->thing = p.probe("holder");
    t_object* inuse = p.make_probed("setclock taken");
    ASSERT_TRUE(inuse);
    p.send(inuse, "bang");
    EXPECT_TRUE(p.take().empty());
    // The symbol outlives the test, so the name is cleared before the patch and its probe go.
    gensym("taken")->thing = nullptr;
    Log got = p.console();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_NE(got[0].find("setclock: bad arguments"), std::string::npos);
    EXPECT_NE(got[1].find("setclock: bad arguments"), std::string::npos);
    EXPECT_NE(got[2].find("setclock: no mode bogus"), std::string::npos);
    EXPECT_NE(got[3].find("taken in use"), std::string::npos);
}

TEST(Setclock, InterpSpreadsEachNumberOverTheSpacingSeen)
{
    Patch p;
    t_object* sc = p.make_probed("setclock ip interp");
    // Two numbers 1000 ms apart set the spacing. The second 100 is then spread from 100 to 200
    // over the next 1000 ms, so halfway the time reads 100 + 100 * 500 / 1000 = 150.
    p.send(sc, "100");
    run_for(1000);
    p.send(sc, "100");
    p.take();
    run_for(500);
    p.send(sc, "bang");
    run_for(600);
    p.send(sc, "bang");  // held one below the boundary the next number sets
    p.send(sc, "100");
    p.send(sc, "bang");
    Log got = p.take();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NEAR(std::stod(got[0].substr(got[0].rfind(' '))), 150, 1);
    EXPECT_EQ(got[1], "out0: float 199");
    EXPECT_EQ(got[2], "out0: float 200");
}
