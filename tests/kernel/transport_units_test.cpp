// transport_units_test.cpp: time values parse from atoms into ticks and ms
// with a unit, format back into atoms, and bars-beats-units convert to
// ticks and back; bad input gives the documented result and nothing more.

#include "kernel/transport_test_support.h"

#include <cmath>
#include <string>

namespace {

// A row of the parsing table. A result of 0 means the atoms were accepted and -1 that they were
// refused. The flags say which of ticks and ms is wanted, and one that isn't worked out is
// expected as 0.
struct ParseCase {
    const char* what;
    std::vector<t_atom> atoms;
    t_atom_long flags;
    long result;
    double ticks;
    double ms;
    const char* unit;  // null: the unit is left as it was
};

// The numbers in these tests rest on the state the base fixture sets: 120 bpm and 4/4, where a
// quarter is 480 ticks or 500 ms and a bar is 1920 ticks.
class TimeUnits : public TransportTest {};

TEST_F(TimeUnits, ParsingTable)
{
    // A dotted 128th is 480 * 4 / 128 * 1.5 = 22.5 ticks, cut to 22. 2.1.0 as a duration is two
    // bars and a beat, 3840 + 480 = 4320; as a location it counts from bar 1 beat 1 and is one bar
    // in, 1920. The huge floats are held to 2^53 either way before they are multiplied.
    const ParseCase cases[] = {
        {"a note value", {S("4n")}, 0, 0, 480, 0, "notevalues"},
        {"a dotted 128th is a whole tick count", {S("128nd")}, TIME_FLAGS_TICKSONLY, 0, 22, 0, "notevalues"},
        {"any text with an n is a note value", {S("bang")}, 0, 0, 0, 0, "notevalues"},
        {"1:30 is hours and minutes", {S("1:30")}, 0, 0, 5184000, 5400000, "hh:mm:ss"},
        {"a clock time with ms", {S("0:0:1.250")}, TIME_FLAGS_FIXEDONLY, 0, 0, 1250, "hh:mm:ss"},
        {"the list 1 30 wanting ms is 1 minute 30", {L(1), L(30)}, TIME_FLAGS_FIXEDONLY, 0, 0, 90000, "hh:mm:ss"},
        {"2.1.0 relative at the initial origin", {S("2.1.0")}, TIME_FLAGS_LOCATION, 0, 1920, 0, "bbu"},
        {"2.1.0 as a duration", {S("2.1.0")}, 0, 0, 4320, 0, "bbu"},
        {"a list is bars beats units", {L(1), L(2), L(3)}, 0, 0, 1920 + 960 + 3, 0, "bars.beats.units"},
        {"4 hz wanting ms", {L(4), S("hz")}, TIME_FLAGS_FIXEDONLY, 0, 0, 250, "hz"},
        {"0 hz is 0 ms", {L(0), S("hz")}, 0, 0, 0, 0, "hz"},
        {"0 hz wanting ticks is 0 ticks", {L(0), S("hz")}, TIME_FLAGS_TICKSONLY, 0, 0, 0, "ticks"},
        {"ms wanting ticks", {F(500), S("ms")}, TIME_FLAGS_TICKSONLY, 0, 480, 0, "ticks"},
        {"ticks wanting ms", {L(960), S("ticks")}, TIME_FLAGS_FIXEDONLY, 0, 0, 1000, "ms"},
        {"samples", {L(44100), S("samples")}, 0, 0, 0, 1000, "samples"},
        {"a bare number is ms", {F(12.5)}, 0, 0, 0, 12.5, "ms"},
        {"a bare number wanting ticks is ticks", {L(7)}, TIME_FLAGS_TICKSONLY, 0, 7, 0, "ticks"},
        {"text with a fixed unit after it", {S("4n"), S("ms")}, 0, 0, 0, 500, "ms"},
        {"negative ms clamped", {L(-5), S("ms")}, TIME_FLAGS_POSITIVE, 0, 0, 0, "ms"},
        {"negative ms kept", {L(-5), S("ms")}, 0, 0, 0, -5, "ms"},
        {"set is not a time", {S("set")}, 0, -1, 0, 0, nullptr},
        {"the empty symbol is not a time", {S("")}, 0, -1, 0, 0, nullptr},
        {"a non-time before a unit sets nothing", {S("set"), S("ms")}, 0, 0, 0, 0, nullptr},
        {"a unit first, as a message's selector", {S("ms"), L(50)}, 0, 0, 0, 50, "ms"},
        {"hz first wanting ms", {S("hz"), L(4)}, TIME_FLAGS_FIXEDONLY, 0, 0, 250, "hz"},
        {"a unit before text", {S("ms"), S("4n")}, 0, 0, 0, 500, "ms"},
        {"a unit before a list", {S("ticks"), L(1), L(2), L(3)}, 0, 0, 1920 + 960 + 3, 0, "ticks"},
        {"an hour count past 64 bits", {S("99999999999999999999:0")}, 0, -1, 0, 0, nullptr},
        {"bars past 64 bits", {S("1.99999999999999999999.0")}, 0, -1, 0, 0, nullptr},
        {"an infinite number", {F(INFINITY), S("ms")}, 0, -1, 0, 0, nullptr},
        {"not a number", {F(NAN)}, 0, -1, 0, 0, nullptr},
        {"huge floats in a list are clamped", {F(1e300), F(-1e300), F(1e300)}, 0, 0,
         9007199254740992.0 * 1920 - 9007199254740992.0 * 480 + 9007199254740992.0, 0, "bars.beats.units"},
    };
    for (const ParseCase& c : cases) {
        std::vector<t_atom> atoms = c.atoms;
        // Starting at -1 shows up an output that isn't written: refused input has to give 0 in
        // both. The unit starts null, so a row with a null unit checks that it was left alone.
        double ticks = -1, ms = -1;
        t_symbol* unit = nullptr;
        t_itm_bbu bbu = {0, 0, 0};
        char given = 0;
        long r = itm_parse(x, (long)atoms.size(), atoms.data(), c.flags, &ticks, &ms, &unit,
                           &bbu, &given);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_DOUBLE_EQ(ticks, c.ticks) << c.what;
        EXPECT_DOUBLE_EQ(ms, c.ms) << c.what;
        EXPECT_EQ(unit, c.unit ? gensym(c.unit) : nullptr) << c.what;
    }
    double ticks = 1, ms = 1;
    // With no atoms the call fails but still clears ticks and ms, hence the 1s they start from.
    // The last three outputs may be null.
    EXPECT_EQ(itm_parse(x, 0, nullptr, 0, &ticks, &ms, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(ticks, 0.0) << "outputs are cleared first";
}

TEST_F(TimeUnits, NoteValuesFollowTheResolution)
{
    // The resolution belongs to no one transport and SetUp doesn't reset it, so it goes back to
    // 480 before the check. A quarter is as many ticks as the resolution.
    itm_setresolution(960.0);
    t_atom a = S("4n");
    double ticks = 0, ms = 0;
    itm_parse(x, 1, &a, 0, &ticks, &ms, nullptr, nullptr, nullptr);
    itm_setresolution(480.0);
    EXPECT_EQ(ticks, 960.0);
}

TEST_F(TimeUnits, BarsBeatsUnitsAreRecordedForLaterSignatures)
{
    t_atom a = S("3.2.10");
    // bbu keeps the fields as written, so that the ticks can be worked out again under another
    // signature, and given tells the caller that they were filled in.
    t_itm_bbu bbu = {0, 0, 0};
    char given = 0;
    double ticks = 0;
    itm_parse(x, 1, &a, 0, &ticks, nullptr, nullptr, &bbu, &given);
    EXPECT_EQ(given, 1);
    EXPECT_EQ(bbu.bars, 3);
    EXPECT_EQ(bbu.beats, 2);
    EXPECT_EQ(bbu.units, 10);
}

std::string formatted(t_itm* x, t_atom_long flags, const char* unit, double ms, double ticks)
{
    long ac = 0;
    // A null array asks itm_format to allocate one, which is then the caller's to free.
    t_atom* av = nullptr;
    itm_format(x, flags, gensym(unit), &ac, &av, ms, ticks);
    std::string out;
    for (long i = 0; i < ac; i++) {
        char buf[64];
        // The point added to floats tells the two number types apart: 960 comes out as "960." from
        // a float atom and as "960" from a long.
        if (av[i].type == A_LONG)
            snprintf(buf, sizeof buf, "%lld", (long long)av[i].value.w_long);
        else if (av[i].type == A_FLOAT)
            snprintf(buf, sizeof buf, "%g.", av[i].value.w_float);
        else
            snprintf(buf, sizeof buf, "%s", av[i].value.w_sym->name);
        out += (i ? " " : "") + std::string(buf);
    }
    if (av)
        sysmem_freeptr(av);
    return out;
}

TEST_F(TimeUnits, FormattingTable)
{
    struct Case {
        t_atom_long flags;
        const char* unit;
        double ms, ticks;
        const char* expected;
    };
    // 3723500 ms is 1 h 2 min 3 s and 500 ms. 200 ticks match no note value and give 0. A period
    // of 0 ms gives 0 hz rather than infinity, and an unknown unit gives 0 with its name kept.
    const Case cases[] = {
        {0, "hh:mm:ss", 3723500, 0, "1 2 3 500 hh:mm:ss"},
        {TIME_FLAGS_NOUNITS, "hh:mm:ss", 3723500, 0, "1 2 3 500"},
        {0, "notevalues", 0, 200, "0. notevalues"},
        {0, "notevalues", 0, 480, "4n notevalues"},
        {0, "bbu", 0, 4320, "2 1 0 bbu"},
        {TIME_FLAGS_LOCATION, "bars.beats.units", 0, 1920, "2 1 0 bars.beats.units"},
        {0, "ms", 12.5, 0, "12.5. ms"},
        {0, "ticks", 0, 960, "960. ticks"},
        {0, "hz", 250, 0, "4. hz"},
        {0, "hz", 0, 0, "0. hz"},
        {0, "samples", 1000, 0, "44100. samples"},
        {0, "furlongs", 1, 1, "0 furlongs"},
        // Clamped to 2^53 ms before it becomes whole numbers.
        {0, "hh:mm:ss", INFINITY, 0, "2501999792 59 0 992 hh:mm:ss"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatted(x, c.flags, c.unit, c.ms, c.ticks), c.expected) << c.unit;
}

// As the attribute getters fill a caller's array: the value's leading atoms,
// as many as the array holds, and the count of those written.
TEST_F(TimeUnits, FormattingIntoTooSmallAnArrayKeepsTheLeadingAtoms)
{
    struct Case {
        const char* unit;
        double ms, ticks;
        long room;
        const char* expected;
    };
    const Case cases[] = {
        {"ms", 12.5, 0, 1, "12.5"},
        {"hh:mm:ss", 3723500, 0, 1, "1"},
        {"hh:mm:ss", 3723500, 0, 3, "1 2 3"},
        {"bbu", 0, 4320, 2, "2 1"},
        {"ms", 12.5, 0, 4, "12.5 ms"},
    };
    for (const Case& c : cases) {
        t_atom room[4];
        // Filled with 7s so that a count larger than what was written would show in the output.
        for (t_atom& a : room)
            atom_setlong(&a, 7);
        // ac goes in as the room in the array and comes back as the number written: 4 becomes 2
        // for "12.5 ms". av has to stay on room, so there is nothing to free.
        long ac = c.room;
        t_atom* av = room;
        itm_format(x, 0, gensym(c.unit), &ac, &av, c.ms, c.ticks);
        EXPECT_EQ(av, room) << c.unit;
        std::string out;
        for (long i = 0; i < ac; i++) {
            char buf[64];
            if (av[i].type == A_SYM)
                snprintf(buf, sizeof buf, "%s", av[i].value.w_sym->name);
            else
                snprintf(buf, sizeof buf, "%g", atom_getfloat(av + i));
            out += (i ? " " : "") + std::string(buf);
        }
        EXPECT_EQ(out, c.expected) << c.unit << " into " << c.room;
    }
}

TEST_F(TimeUnits, NegativeTicksCountBackFromTheEndOfTheBar)
{
    struct Case {
        double ticks;
        t_atom_long bars, beats;
        double units;
    };
    // Tick 0 is bar 1 beat 1, and the bar before it is numbered -1. -100 is 1820 ticks into that
    // bar: beat 4 starts at 1440, leaving 380 units. -1920 reads as the end of bar -2, beat 5 with
    // no units, not as the start of bar -1.
    const Case cases[] = {{-100, -1, 4, 380}, {-1920, -2, 5, 0}, {0, 1, 1, 0}, {1920, 2, 1, 0}};
    for (const Case& c : cases) {
        t_atom_long bars = 0, beats = 0;
        double units = -1;
        itm_tickstobarbeatunits_timesig(4, 4, &bars, &beats, &units, 1, c.ticks);
        EXPECT_EQ(bars, c.bars) << c.ticks;
        EXPECT_EQ(beats, c.beats) << c.ticks;
        EXPECT_EQ(units, c.units) << c.ticks;
    }
}

TEST_F(TimeUnits, EveryWholeTickSurvivesBarsBeatsUnitsAndBack)
{
    // Beats here are 480, 240, 240 and 960 ticks and bars 1920, 1440, 1680 and 2880, so the range
    // crosses bar lines on both sides of tick 0 in all four. Negative bar lines, written as one
    // beat past the end of a bar, have to convert back too.
    const t_atom_long signatures[][2] = {{4, 4}, {6, 8}, {7, 8}, {3, 2}};
    for (const auto& sig : signatures) {
        for (long t = -5000; t <= 5000; t++) {
            t_atom_long bars = 0, beats = 0;
            double units = 0, back = 0;
            itm_tickstobarbeatunits_timesig(sig[0], sig[1], &bars, &beats, &units, 1, (double)t);
            itm_barbeatunitstoticks_timesig(sig[0], sig[1], bars, beats, units, &back, 1);
            ASSERT_EQ(back, (double)t) << sig[0] << "/" << sig[1] << " " << bars << "." << beats
                                       << "." << units;
        }
    }
}

TEST_F(TimeUnits, OddSignaturesConvertToNothing)
{
    for (t_atom_long d : {0LL, -4LL}) {
        // The 9s show that the outputs are cleared, not left alone, when the signature can't be
        // used.
        t_atom_long bars = 9, beats = 9;
        double units = 9, ticks = 9;
        itm_tickstobarbeatunits_timesig(4, d, &bars, &beats, &units, 1, 1000);
        EXPECT_EQ(bars, 0);
        EXPECT_EQ(beats, 0);
        EXPECT_EQ(units, 0.0);
        itm_barbeatunitstoticks_timesig(0, 4, 1, 1, 0, &ticks, 1);
        EXPECT_EQ(ticks, 0.0);
    }
    // A beat shorter than a tick has no whole units, but no division by zero.
    t_atom_long bars = 0, beats = 0;
    // In 4/4096 a beat is 1920 / 4096 ticks, under half a tick, so a beat length cut to a whole
    // number would be 0.
    double units = -1;
    itm_tickstobarbeatunits_timesig(4, 4096, &bars, &beats, &units, 0, 10);
    EXPECT_EQ(units, 0.0);
}

TEST_F(TimeUnits, ConversionsFollowTheTempo)
{
    // 480 ticks, 500 ms and 22050 samples are the same quarter at 120 bpm and 44100 Hz.
    EXPECT_DOUBLE_EQ(itm_tickstoms(x, 480), 500.0);
    EXPECT_DOUBLE_EQ(itm_mstoticks(x, 500), 480.0);
    EXPECT_DOUBLE_EQ(itm_mstosamps(x, 1000), 44100.0);
    EXPECT_DOUBLE_EQ(itm_sampstoms(x, 22050), 500.0);
    EXPECT_EQ(itm_tickstosamps(x, 480), 22050.0);
    EXPECT_EQ(itm_tickstosamps(x, 0), 0.0);
    // A fixed unit measures the same time at any tempo: hh:mm:ss does, bbu doesn't.
    EXPECT_EQ(itm_isunitfixed(gensym("hh:mm:ss")), 1);
    EXPECT_EQ(itm_isunitfixed(gensym("bbu")), 0);
}

}  // namespace
