// param_hub_automation_test.cpp: the host's automation by index from its own
// thread: ramps carried on by the hub's ticks, the records a user's change
// writes into the host's buffer, gesture markers, automation state bits and
// assignment texts.

#include <thread>

#include "params/hub_calls.h"
#include "params/params_fixture.h"
#include "patcher/test_patcher.h"
#include "support/param_host.h"

namespace {

// A patcher on a scheduler of its own, published to a host, with two
// Float parameters 0 to 100, "a" and "b", indexed 0 and 1.
struct HostedPair {
    // The host is attached before the parameters exist, and they are made one after the other with
    // the queue drained in between, so "a" and "b" get the indexes 0 and 1 that the tests pass to
    // the hub.
    HostedPair()
    {
        sched = scheduler_new();
        object_obex_store(patcher.obj, gensym("#S"), sched);
        host = std::make_unique<ParamHost>(patcher.obj);
        for (const char* name : {"a", "b"}) {
            t_object* o = jbox_get_object(patcher.box(name, "param_tester"));
            object_attr_setlong(o, gensym("parameter_enable"), 1);
            drain_queue();
            attr_set(param_object_of(o), "parameter_range", "0 100");
            attr_set(param_object_of(o), "parameter_longname", name);
            drain_queue();
            owners.push_back(o);
        }
        hub = hub_of_patcher(patcher.obj);
        // Collects the parameters and puts the new list in use, so that calls by index find both.
        hub_call(hub, "gather", 0L);
        hub_call(hub, "swap");
        drain_queue();
        // Tests count the host's records from zero, so whatever the set-up left in its state is
        // taken out here.
        host->state().take();
    }
    // The host lets go of the patcher while it is still alive, then the patcher is freed, the
    // queue drained and the scheduler released last.
    ~HostedPair()
    {
        host.reset();
        object_free(patcher.obj);
        patcher.obj = nullptr;
        drain_queue();
        object_free(sched);
    }
    t_param_object* x(int i) const { return param_object_of(owners[(size_t)i]); }
    // Reads the owner, so a change counts once it has been delivered; -1 stands for no value.
    double value(int i) const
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
    void at(double t) { scheduler_settime(sched, t); }

    TestPatcher patcher;
    t_object* sched = nullptr;
    std::unique_ptr<ParamHost> host;
    std::vector<t_object*> owners;
    t_param_hub* hub = nullptr;
};

class HubAutomation : public ParamsTest {};

TEST_F(HubAutomation, AHostRampMovesOverItsTimeOfTicks)
{
    HostedPair t;
    ASSERT_EQ(t.x(1)->parameter_index.load(), 1);
    t.at(1000);
    std::vector<double> seen;
    // Plays the host's own thread. It does no checking itself; the values are gathered in seen and
    // examined after the join, when no other thread touches them.
    std::thread host([&] {
        // From 0 to 50 in 100 ms is 0.5 per millisecond, so the ticks 10 ms apart give 5, 10 and
        // so on. The tenth, at 1100, reaches 50, and the two after it must not go past it.
        hub_call(t.hub, "setautomationvalue", (t_atom_long)1, 50.0, 1000.0, 100.0, 0.0);
        for (double ms = 1010; ms <= 1120; ms += 10) {
            t.at(ms);
            hub_call(t.hub, "tick");
            seen.push_back(t.value(1));
        }
    });
    host.join();
    ASSERT_EQ(seen.size(), 12u);
    EXPECT_DOUBLE_EQ(seen[0], 5);
    EXPECT_DOUBLE_EQ(seen[4], 25);
    EXPECT_DOUBLE_EQ(seen[9], 50);
    EXPECT_DOUBLE_EQ(seen[11], 50);
    // Done: nothing is left queued, and the host's own change wrote no record.
    EXPECT_EQ(t.hub->pending_changes, nullptr);
    EXPECT_TRUE(t.host->state().records.empty());
    EXPECT_EQ(t.value(0), 0);
}

TEST_F(HubAutomation, AUsersChangeWritesOneRecord)
{
    HostedPair t;
    // A host time far from the patcher's own 10, so the record shows which of the two clocks it
    // was stamped with.
    t.host->state().schedtime = 4321.5;
    double real = 30;
    t.at(10);
    object_parameter_value_set(t.owners[1], PARAM_VALUE_REAL, nullptr, &real, 1);
    ASSERT_EQ(t.host->state().records.size(), 1u);
    const ParamHostRecord& r = t.host->state().records[0];
    EXPECT_EQ(r.index, 1);
    EXPECT_EQ(r.value, 30.0f);
    EXPECT_EQ(r.time, 4321.5);
    EXPECT_EQ(t.value(1), 30);
}

// Markers go into the same buffer as value changes, under index 999999, with 1 for a begin and 0
// for an end. Before the binding a begin writes nothing.
TEST_F(HubAutomation, MarkersNeedTheEditionMarker)
{
    HostedPair t;
    hub_call(t.hub, "begingesture");
    EXPECT_TRUE(t.host->state().records.empty());
    ParamHost::bind_navo9(true);
    hub_call(t.hub, "begingesture");
    hub_call(t.hub, "endgesture");
    // The binding is made through a static call and not on this host, so it is undone before the
    // checks and does not carry over to other tests.
    ParamHost::bind_navo9(false);
    std::vector<std::string> got;
    for (const auto& r : t.host->state().records)
        got.push_back(std::to_string(r.index) + " " + std::to_string((int)r.value));
    EXPECT_EQ(got, (std::vector<std::string>{"999999 1", "999999 0"}));
}

// A start time equal to the present with no ramp is applied at once and leaves rate 0. An earlier
// time keeps the whole step of 40 as the rate until a tick comes. With a ramp the rate is 40 / 100
// = 0.4, and with no difference it is 0 whatever the ramp.
TEST_F(HubAutomation, StartsFollowTheirTimeAndTheirDifference)
{
    const struct {
        const char* name;
        double start;  // the automation value before
        double value, time, ramp;
        double rate;  // after the call
        double owner; // the owner's value after the call
    } cases[] = {
        {"now, no ramp: at once", 0, 40, 500, 0, 0, 40},
        {"earlier, no ramp: waits for a tick", 0, 40, 400, 0, 40, 0},
        {"the same value: no rate despite a ramp", 20, 20, 500, 100, 0, 20},
        {"a ramp: its rate per millisecond", 0, 40, 500, 100, 0.4, 0},
    };
    for (const auto& c : cases) {
        // A fresh pair for each case, so a change still pending from one case cannot be counted in
        // the next.
        HostedPair t;
        // The starting value is set one millisecond before the call under test, so the two do not
        // share a time.
        t.at(499);
        if (c.start != 0) {
            double real = c.start;
            object_parameter_value_set(t.owners[0], PARAM_VALUE_REAL, nullptr, &real, 1);
        }
        t.at(500);
        hub_call(t.hub, "setautomationvalue", (t_atom_long)0, c.value, c.time, c.ramp, 0.0);
        EXPECT_DOUBLE_EQ(t.x(0)->automation_rate.load(), c.rate) << c.name;
        EXPECT_EQ(t.value(0), c.owner) << c.name;
        // The change is listed as pending in all four cases, even where the owner already has its
        // value; no tick is sent here to clear it.
        ASSERT_NE(t.hub->pending_changes, nullptr) << c.name;
        EXPECT_EQ(linklist_getsize(t.hub->pending_changes), 1) << c.name;
    }
}

TEST_F(HubAutomation, StateBitsAndAssignmentTexts)
{
    HostedPair t;
    // The first call sets the bits of 5 (4 and 1) and the second clears bit 4, which must leave
    // the other one: 5 without 4 is 1.
    hub_call(t.hub, "paramautomationstate", (t_atom_long)0, (int32_t)5, 1L);
    hub_call(t.hub, "paramautomationstate", (t_atom_long)0, (int32_t)4, 0L);
    EXPECT_EQ(t.x(0)->parameter_automation_state.load(), 1);
    // In the expected texts the leading S marks a symbol, so "SCC 7" is the text CC 7 and a bare
    // "S" is an empty one. Kind 4 belongs to none of the three attributes, and its row checks that
    // the midi text from the first row still stands, so the order of the rows matters.
    const struct {
        int32_t kind;
        const char* text;
        const char* attr;
        const char* after;
    } cases[] = {
        {1, "CC 7", "parameter_assignment_text_midi", "SCC 7"},
        {2, nullptr, "parameter_assignment_text_key", "S"},
        {3, "M1", "parameter_assignment_text_macro", "SM1"},
        {4, "other", "parameter_assignment_text_midi", "SCC 7"},
    };
    // Gives the key text something to lose; otherwise the empty result after the null text would
    // prove nothing.
    attr_set(t.x(0), "parameter_assignment_text_key", "K");
    for (const auto& c : cases) {
        hub_call(t.hub, "assignment_changed", (t_atom_long)0, c.kind, c.text);
        EXPECT_EQ(attr_text(t.x(0), c.attr), c.after) << c.kind;
    }
    // Bad indexes do nothing.
    hub_call(t.hub, "paramautomationstate", (t_atom_long)-1, (int32_t)5, 1L);
    // An index far past the two parameters, with a kind that would otherwise change the midi text.
    // The check after it shows that the text of parameter 0 was not overwritten.
    hub_call(t.hub, "assignment_changed", (t_atom_long)1000000000, (int32_t)1, "x");
    EXPECT_EQ(attr_text(t.x(0), "parameter_assignment_text_midi"), "SCC 7");
}

}  // namespace
