// time_values_test.cpp: time-valued attributes of an owner class made with
// class_time_addattr: their values in any unit, scheduling by ms or by ticks
// (limited, quantized, permanent), the phase, the transport they follow,
// time-signature changes and the companion attributes.

#include "kernel/transport_test_support.h"

#include <cmath>

#include "support/post_capture.h"

namespace {

// Each test builds one owner with the flags it needs through make, sets its time attributes, then
// moves time with advance or itm_seek and checks the clock, the recorded calls or the attributes.
// The owner records into calls, so calls must outlive it: TearDown frees the owner before the
// fixture's members are destroyed.
class TimeValues : public TransportTest {
protected:
    // Runs after a failed ASSERT as well, so a test that returns early still frees its owner and
    // the clocks it set.
    void TearDown() override
    {
        if (owner)
            object_free(owner);
    }
    // Call it once per test: owner is overwritten, and TearDown frees just the last one.
    TimeOwner* make(long flags)
    {
        owner = time_owner_new(flags, &calls);
        return owner;
    }
    // Copies the attribute's atoms out, so callers have nothing to free. With a count of zero and
    // a null pointer going in, the getter allocates the array, which is released here after the
    // copy.
    std::vector<t_atom> get(const char* attr)
    {
        long ac = 0;
        t_atom* av = nullptr;
        object_attr_getvalueof(owner, gensym(attr), &ac, &av);
        // A null av gives the empty range, whatever ac says, so an attribute without a value comes
        // back as an empty vector.
        std::vector<t_atom> out(av, av + (av ? ac : 0));
        if (av)
            sysmem_freeptr(av);
        return out;
    }
    TimeOwner* owner = nullptr;
    std::vector<TaskCall> calls;
};

TEST_F(TimeValues, APermanentPositionAtOneOneZeroGoesToTickZero)
{
    make(TIME_FLAGS_LOCATION | TIME_FLAGS_USECLOCK | TIME_FLAGS_PERMANENT);
    // Bars and beats count from one, so 1.1.0 is tick zero. Setting the value is enough to place a
    // permanent clock: no schedule call follows.
    time_set(owner->interval, {S("1.1.0")});
    t_itmclock* c = owner->interval->tclock;
    EXPECT_EQ(c->itm, x);
    EXPECT_EQ(c->position, 0.0);
    EXPECT_EQ(linklist_getindex(x->permanent, 0), c);
}

TEST_F(TimeValues, LimitedSchedulingCallsAtMostOncePerInterval)
{
    make(TIME_FLAGS_USECLOCK | TIME_FLAGS_TICKFN);
    time_set(owner->interval, {L(500), S("ms")});
    EXPECT_TRUE(time_isfixedunit(owner->interval));
    // Asks every 10 ms for 2000 ms, far more often than the 500 ms interval allows. Calls at 0,
    // 500, 1000 and 1500 make the four expected at least.
    for (int i = 0; i < 200; i++) {
        time_schedule_limit(owner->interval, nullptr);
        advance(10.0);
    }
    ASSERT_GE(calls.size(), 4u);
    for (size_t i = 1; i < calls.size(); i++)
        EXPECT_GE(calls[i].ms - calls[i - 1].ms, 500.0) << i;
    // The first request goes out at once; those made from 10 ms on fold into a single call at the
    // end of the interval, at 500.
    EXPECT_EQ(calls[0].ms, 0.0);
    EXPECT_EQ(calls[1].ms, 500.0);
}

TEST_F(TimeValues, AFixedValueRunsOnItsClockATempoRelativeOneOnTheTransport)
{
    make(TIME_FLAGS_USECLOCK);
    time_set(owner->interval, {L(250), S("ms")});
    time_schedule(owner->interval, nullptr);
    // 300 ms is past the 250 ms due time but short of a second interval.
    advance(300.0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ms, 250.0) << "on the clock, stopped transport or not";

    time_set(owner->interval, {S("8n")});
    EXPECT_FALSE(time_isfixedunit(owner->interval));
    EXPECT_DOUBLE_EQ(time_getms(owner->interval), 250.0);
    itm_resume(x);
    // Read after the resume and before scheduling, because the due time counts from here: an 8n is
    // 240 ticks, or 250 ms at this tempo, so 300 ms reaches it.
    double start = itm_getticks(x);
    time_schedule(owner->interval, nullptr);
    advance(300.0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].ticks, start + 240.0);

    time_schedule(owner->interval, nullptr);
    // Stopping takes back the pending call, so the count stays at the two from before.
    time_stop(owner->interval);
    advance(300.0);
    EXPECT_EQ(calls.size(), 2u) << "stopped";
}

TEST_F(TimeValues, TimeNowOnAGridGoesToTheNextGridPoint)
{
    make(TIME_FLAGS_USECLOCK);
    time_set(owner->interval, {S("4n")});
    time_set(owner->quantize, {S("2n")});
    itm_resume(x);
    itm_seek(x, itm_getticks(x), 100.0, 0);
    // From tick 100 the next multiple of a 2n, 960 ticks, is 960 itself. The 4n value plays no
    // part in the result.
    time_now(owner->interval, owner->quantize);
    EXPECT_EQ(owner->interval->tclock->position, 960.0);
    // Without a grid the clock is placed at the current position, and the earlier 960 is replaced.
    time_now(owner->interval, nullptr);
    EXPECT_EQ(owner->interval->tclock->position, 100.0);
}

TEST_F(TimeValues, SwitchingToTheCurrentTransportKeepsItsCount)
{
    make(TIME_FLAGS_USECLOCK | TIME_FLAGS_TRANSPORT);
    EXPECT_EQ(time_getitm(owner->interval), x);
    // Taken once the owner exists, so it already includes the reference its time object holds.
    t_atom_long before = x->refcount.load();
    // The name resolves to the transport already in use, so no reference may be lost or gained and
    // no reschedule sent.
    object_attr_setsym(owner, gensym("transport"), gensym("internal"));
    EXPECT_EQ(x->refcount.load(), before);
    EXPECT_EQ(owner->reschedules, 0);

    object_attr_setsym(owner, gensym("transport"), gensym("time_values_test_other"));
    t_itm* other = time_getitm(owner->interval);
    ASSERT_NE(other, x);
    EXPECT_EQ(itm_getname(other), gensym("time_values_test_other"));
    // The one reference is the time object's own; the transport it left drops by one in the same
    // switch.
    EXPECT_EQ(other->refcount.load(), 1);
    EXPECT_EQ(x->refcount.load(), before - 1);
    EXPECT_EQ(owner->reschedules, 1) << "the time object with clocks is rescheduled";
    EXPECT_EQ(object_attr_getsym(owner, gensym("transport")), gensym("time_values_test_other"));
}

TEST_F(TimeValues, PhaseIsTheFractionOfTheIntervalPassed)
{
    make(TIME_FLAGS_USECLOCK);
    time_set(owner->interval, {S("4n")});
    itm_resume(x);
    itm_seek(x, itm_getticks(x), 720.0, 0);
    double phase = -1, slope = -1, ticks = -1;
    // 720 ticks into intervals of 480 is one whole interval and 240 more, and 240 / 480 = 0.5. The
    // slope is phase per sample: 500 ms is 22050 samples at 44100 Hz.
    time_getphase(owner->interval, &phase, &slope, &ticks);
    EXPECT_DOUBLE_EQ(phase, 0.5);
    EXPECT_DOUBLE_EQ(ticks, 720.0);
    EXPECT_DOUBLE_EQ(slope, 1.0 / 22050.0);

    time_set(owner->interval, {L(0), S("ticks")});
    time_getphase(owner->interval, &phase, &slope, &ticks);
    EXPECT_EQ(phase, 0.0);
    EXPECT_EQ(slope, 0.0) << "no interval, no slope";

    // At about 46 samples a tick, 0.001 ticks is some 0.05 of a sample, so dividing by it would
    // give a huge slope; zero is expected instead.
    time_set(owner->interval, {F(0.001), S("ticks")});
    time_getphase(owner->interval, &phase, &slope, &ticks);
    EXPECT_EQ(slope, 0.0) << "an interval of no whole sample";

    time_set(owner->interval, {L(100), S("ms")});
    // Reset to -1, a value the function would not produce here, to tell outputs left alone from
    // outputs set to zero.
    phase = slope = ticks = -1;
    time_getphase(owner->interval, &phase, &slope, &ticks);
    EXPECT_EQ(phase, 0.0);
    EXPECT_EQ(slope, -1.0) << "a fixed value writes the phase alone";
    EXPECT_EQ(ticks, -1.0);
}

TEST_F(TimeValues, ASignatureChangeWorksOutABarsBeatsUnitsValueAgain)
{
    make(TIME_FLAGS_LOCATION | TIME_FLAGS_USECLOCK | TIME_FLAGS_PERMANENT);
    time_set(owner->interval, {S("2.1.0")});
    // 2.1.0 lies one bar in: 4 beats of 480 ticks make 1920. In 3/4 the same bar is 3 beats, 1440
    // ticks, so ticks must be worked out again from the bars and beats.
    EXPECT_EQ(time_getticks(owner->interval), 1920.0);
    itm_settimesignature(x, 3, 4);
    EXPECT_EQ(time_getticks(owner->interval), 1440.0);
    EXPECT_EQ(owner->interval->tclock->position, 1440.0) << "and the permanent clock moves";
    // The value is still held as bars and beats, bar first: the bar reads 2 though its ticks
    // changed.
    EXPECT_EQ(get("interval").size(), 4u);
    EXPECT_EQ(atom_getlong(&get("interval")[0]), 2);
}

TEST_F(TimeValues, AListeningValueMirrorsItsMsIntoTheOwnerAndFollowsTheTempo)
{
    make(TIME_FLAGS_USECLOCK | TIME_FLAGS_LOOKAHEAD);
    time_set(owner->interval, {S("4n")});
    // From here the owner's lookahead follows the value in ms without another call: 4n is 500 at
    // the starting tempo and 1000 at 60, and an 8n at 60 is 500 again.
    time_listen(owner->interval, gensym("lookahead"), 0);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(owner, gensym("lookahead")), 500.0);
    object_attr_setfloat(x, gensym("tempo"), 60.0);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(owner, gensym("lookahead")), 1000.0);
    time_set(owner->interval, {S("8n")});
    EXPECT_DOUBLE_EQ(object_attr_getfloat(owner, gensym("lookahead")), 500.0);
}

TEST_F(TimeValues, CompanionAttributesReadTheirTimeObject)
{
    make(TIME_FLAGS_LOOKAHEAD | TIME_FLAGS_TICKFN | TIME_FLAGS_TRANSPORT | TIME_FLAGS_EVENTLIST);
    t_symbol* lookahead = gensym("lookahead");
    object_attr_setfloat(owner, lookahead, 5.0);
    EXPECT_EQ(object_attr_getfloat(owner, lookahead), 5.0);
    // The time object keeps the lookahead negated, while the attribute reads back positive.
    EXPECT_EQ(owner->interval->neglookahead, -5.0);
    object_attr_setlong(owner, gensym("defer"), 1);
    EXPECT_EQ(object_attr_getlong(owner, gensym("defer")), 1);
    EXPECT_EQ(owner->interval->defer, 1);
    object_attr_setsym(owner, gensym("eventlist"), gensym("verse"));
    EXPECT_EQ(object_attr_getsym(owner, gensym("eventlist")), gensym("verse"));
    EXPECT_EQ(object_attr_getsym(owner, gensym("transport")), gensym("internal"));

    // Without its time object a companion reads as nothing.
    object_free(owner->interval);
    // Freeing leaves the pointer dangling, and the getters below go through it, so it must be
    // cleared first.
    owner->interval = nullptr;
    EXPECT_EQ(object_attr_getfloat(owner, lookahead), 0.0);
    EXPECT_EQ(object_attr_getsym(owner, gensym("eventlist")), gensym(""));
    EXPECT_TRUE(get("interval").empty());

    // These attributes belong to the class, not to the owner, so they can still be read with the
    // time object gone.
    t_class* c = object_class(owner);
    t_object* units = class_attr_attr_get(c, gensym("interval"), gensym("units"));
    ASSERT_NE(units, nullptr);
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(class_attr_get(c, gensym("interval")), gensym("units"), &ac, &av);
    EXPECT_EQ(ac, 7);
    if (av)
        sysmem_freeptr(av);
    EXPECT_EQ(object_attr_getsym(class_attr_get(c, gensym("interval")), gensym("style")),
              gensym("time"));
    EXPECT_EQ(object_attr_getsym(class_attr_get(c, gensym("interval")), gensym("category")),
              gensym("Timing"));
    EXPECT_EQ(object_attr_getsym(class_attr_get(c, gensym("defer")), gensym("style")),
              gensym("onoff"));
    EXPECT_EQ(object_attr_getsym(class_attr_get(c, gensym("lookahead")), gensym("timeobj")),
              gensym("interval"));
}

TEST_F(TimeValues, TheValueAttributeFormatsInItsUnit)
{
    make(0);
    t_atom in[2] = {L(2), S("hz")};
    // 2 hz is a period of 1000 / 2 = 500 ms, yet the value reads back as 2 with its unit, not as
    // ms.
    object_attr_setvalueof(owner, gensym("interval"), 2, in);
    std::vector<t_atom> out = get("interval");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(atom_getfloat(&out[0]), 2.0);
    EXPECT_EQ(atom_getsym(&out[1]), gensym("hz"));
    EXPECT_EQ(time_getms(owner->interval), 500.0);
}

TEST_F(TimeValues, BadInputLeavesTheValueAsItWas)
{
    make(TIME_FLAGS_USECLOCK);
    time_set(owner->interval, {S("4n")});
    // A set with no value behind it, one with a unit alone, not-a-number, infinity, a bar number
    // beyond 64 bits, and no atoms at all.
    const std::vector<t_atom> bad[] = {
        {S("set")},
        {S("set"), S("ms")},
        {F(NAN), S("ms")},
        {F(INFINITY)},
        {S("99999999999999999999.1.0")},
        {},
    };
    for (const auto& atoms : bad) {
        time_set(owner->interval, atoms);
        // The value is not set again between cases, so each must leave both the 480 ticks and the
        // unit intact for the next.
        EXPECT_EQ(time_getticks(owner->interval), 480.0);
        EXPECT_EQ(owner->interval->unit, gensym("notevalues"));
    }
    // A selector in front and more atoms than fit behind it: the 63rd is
    // the last one read, so the unit there counts and the rest do not.
    std::vector<t_atom> many(100, L(1));
    // Index 62 is the 63rd atom behind the selector, the last place where a unit is still seen.
    many[62] = S("ms");
    time_setvalue(owner->interval, gensym("4n"), (long)many.size(), many.data());
    EXPECT_EQ(owner->interval->unit, gensym("ms"));
    EXPECT_DOUBLE_EQ(time_getms(owner->interval), 500.0);
}

TEST_F(TimeValues, ASelectorInFrontIsPartOfTheValue)
{
    make(0);
    t_atom ms = S("ms");
    time_setvalue(owner->interval, gensym("2n"), 1, &ms);
    // The selector 2n gives the length, 1000 ms at this tempo, and the lone atom gives just the
    // unit.
    EXPECT_DOUBLE_EQ(time_getms(owner->interval), 1000.0);
    EXPECT_EQ(owner->interval->unit, gensym("ms"));
    // A unit as the selector: the atoms behind it are the value in that unit.
    t_atom fifty = L(50);
    time_setvalue(owner->interval, gensym("ms"), 1, &fifty);
    EXPECT_DOUBLE_EQ(time_getms(owner->interval), 50.0);
    EXPECT_EQ(owner->interval->unit, gensym("ms"));
    EXPECT_EQ(owner->interval->flags & TIME_FLAGS_BBUSOURCE, 0);
}

// The single-value getters read through an array of one atom: they get the
// value's first atom, not nothing.
TEST_F(TimeValues, ASingleValueGetterReadsTheValuesFirstAtom)
{
    make(0);
    struct Case {
        std::vector<t_atom> value;
        // For 3.2.0 the first atom is the bar number, 3, not a position in ticks.
        double first;
    };
    const Case cases[] = {
        {{L(250), S("ms")}, 250.0},
        {{L(2), S("hz")}, 2.0},
        {{S("3.2.0")}, 3.0},
        {{L(90), S("ticks")}, 90.0},
    };
    for (const Case& c : cases) {
        // A copy, because the setter takes a pointer to atoms that are not const.
        std::vector<t_atom> value = c.value;
        object_attr_setvalueof(owner, gensym("interval"), (long)value.size(), value.data());
        EXPECT_EQ(object_attr_getfloat(owner, gensym("interval")), c.first);
        EXPECT_EQ(object_attr_getlong(owner, gensym("interval")), (t_atom_long)c.first);
    }
}

TEST_F(TimeValues, DisablingFollowsTheUnit)
{
    make(TIME_FLAGS_TRANSPORT);
    time_set(owner->interval, {L(100), S("ms")});
    // Called again after each time_set, since it works from the unit held at that moment: 100 ms
    // is fixed and has no use for a grid or a transport, while 4n depends on the tempo and brings
    // quantize back.
    time_enable_attributes(owner->interval);
    EXPECT_EQ(object_attr_getdisabled((t_object*)owner, gensym("quantize")), 1);
    EXPECT_EQ(object_attr_getdisabled((t_object*)owner, gensym("transport")), 1);
    time_set(owner->interval, {S("4n")});
    time_enable_attributes(owner->interval);
    EXPECT_EQ(object_attr_getdisabled((t_object*)owner, gensym("quantize")), 0);
}

}  // namespace
