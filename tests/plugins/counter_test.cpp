// counter_test.cpp: the counter from its bundle: runs up, down and up and
// down with carry and underflow, the setting messages, the inlets, the
// carry flag mode, the old compatibility mode and the state listing.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugin_fixture.h"

namespace {

using Log = std::vector<std::string>;

// Works on the log that a counter's probes fill, one line for each message sent, such as "out0:
// int 3" for outlet 0. Tests compare the lines and their order, so an extra, missing or misplaced
// one fails.
class Counter : public PluginTest {
protected:
    // The counts a run of bangs sends, with the flags written in between.
    Log bangs(t_object* x, int n)
    {
        for (int i = 0; i < n; i++)
            patch.send(x, "bang", 0);
        // Taking the log also empties it, so two runs in a row don't mix, but lines logged before
        // the first bang come back as part of this run.
        return patch.take();
    }
};

// The box text that makes one counter, the messages it gets with their inlets, and everything it
// sends in answer.
struct Case {
    const char* box;
    std::vector<PluginTest::Input> inputs;
    // In sending order: the carry outlets 3 and 2 come before the count, as in "out3: int 1",
    // "out2: int 1", "out0: int 3".
    Log expected;
};

}  // namespace

// "counter 0 3" sends 0, 1 and 2; on the fourth bang the carry count and the carry flag go out
// ahead of 3, and the fifth clears the flag and wraps to 0. Counting down, outlet 1 flags the
// minimum in the same way.
TEST_F(Counter, RunsWithCarryAndUnderflow)
{
    // Two numbers are the bounds; of three, the first is the direction: 0 up, 1 down, 2 up and
    // down. So "counter 2 0 3" sends 0, 1, 2, 3, 2, 1, 0, 1, with each end sent once per turn.
    const std::vector<Case> cases = {
        {"counter 0 3",
         {{0, "bang"}, {0, "bang"}, {0, "bang"}, {0, "bang"}, {0, "bang"}},
         {"out0: int 0", "out0: int 1", "out0: int 2", "out3: int 1", "out2: int 1", "out0: int 3",
          "out2: int 0", "out0: int 0"}},
        {"counter 2 0 3",
         {{0, "bang"}, {0, "bang"}, {0, "bang"}, {0, "bang"}, {0, "bang"}, {0, "bang"},
          {0, "bang"}, {0, "bang"}},
         {"out1: int 1", "out0: int 0", "out1: int 0", "out0: int 1", "out0: int 2",
          "out3: int 1", "out2: int 1", "out0: int 3", "out2: int 0", "out0: int 2",
          "out0: int 1", "out1: int 1", "out0: int 0", "out1: int 0", "out0: int 1"}},
        {"counter 1 0 3",
         {{0, "bang"}, {0, "bang"}, {0, "bang"}, {0, "bang"}, {0, "bang"}},
         {"out0: int 3", "out0: int 2", "out0: int 1", "out1: int 1", "out0: int 0",
          "out1: int 0", "out0: int 3"}},
        // The count of an int is ignored; float and next count too.
        {"counter 3 1", {{0, "7"}, {0, "2.5"}, {0, "next"}},
         {"out0: int 1", "out0: int 2", "out3: int 1", "out2: int 1", "out0: int 3"}},
        {"counter 5", {{0, "bang"}, {0, "inc"}, {0, "inc"}, {0, "dec"}},
         {"out0: int 0", "out0: int 1", "out0: int 2", "out0: int 1"}},
        {"counter 0 3", {{0, "bang"}, {0, "set 2"}, {0, "bang"}}, {"out0: int 0", "out0: int 2"}},
        {"counter 1 0 3", {{0, "set 1"}, {0, "bang"}}, {"out0: int 1"}},
        {"counter 0 3", {{0, "set 9"}, {0, "bang"}}, {"out0: int 1"}},
        {"counter 0 3", {{0, "jam 9"}, {0, "jam 2"}, {0, "bang"}},
         {"out0: int 2", "out3: int 1", "out2: int 1", "out0: int 3"}},
        {"counter 0 3", {{0, "min 9"}, {0, "bang"}},
         {"out0: int 9", "out3: int 1", "out2: int 1", "out0: int 9"}},
        // Below the minimum counting up is no underflow; the next step climbs.
        {"counter 0 3", {{0, "setmin 2"}, {0, "max 2"}, {0, "bang"}, {0, "bang"}},
         {"out0: int 0", "out0: int 1"}},
        {"counter 0 9", {{3, "5"}, {0, "bang"}}, {"out0: int 5", "out0: int 6"}},
        {"counter 0 9", {{0, "bang"}, {2, "5"}, {0, "bang"}, {0, "bang"}},
         {"out0: int 0", "out0: int 5", "out0: int 6"}},
        {"counter 0 3", {{0, "bang"}, {1, "1"}, {0, "bang"}, {1, "0"}, {0, "bang"}},
         {"out0: int 0", "out0: int 3", "out0: int 0"}},
        {"counter 0 3", {{0, "bang"}, {0, "bang"}, {2, "bang"}, {0, "bang"}},
         {"out0: int 0", "out0: int 1", "out3: int 0", "out0: int 0"}},
        {"counter 0 3", {{0, "bang"}, {0, "bang"}, {3, "bang"}, {0, "bang"}},
         {"out0: int 0", "out0: int 1", "out3: int 0", "out0: int 0", "out0: int 1"}},
        // The output of inlet 4 leaves the first step still to come.
        {"counter 0 3", {{4, "bang"}, {4, "7"}, {0, "bang"}, {0, "bang"}},
         {"out3: int 1", "out2: int 1", "out0: int 3", "out2: int 0", "out0: int 3",
          "out0: int 4"}},
        {"counter 0 3", {{1, "bang"}, {0, "bang"}, {0, "bang"}},
         {"out1: int 1", "out0: int 0", "out1: int 0", "out0: int 3"}},
        {"counter 0 2 @carryflag 1", {{0, "bang"}, {0, "bang"}, {0, "bang"}, {0, "bang"}},
         {"out0: int 0", "out0: int 1", "out3: int 1", "out2: bang", "out0: int 2", "out0: int 0"}},
        {"counter 2 0 1", {{0, "carrybang"}, {0, "bang"}, {0, "bang"}, {0, "carryint"}, {0, "bang"}},
         {"out1: bang", "out0: int 0", "out3: int 1", "out2: bang", "out0: int 1", "out1: int 1",
          "out0: int 0"}},
        {"counter 0 9 @compatmode 1", {{2, "7"}, {0, "bang"}, {0, "min 0"}, {3, "4"}},
         {"out0: int 7", "out0: int 0", "out0: int 4"}},
        {"counter 0 9", {{0, "flags 0 1"}, {2, "7"}, {0, "down"}, {0, "bang"}, {0, "bang"}},
         {"out1: int 1", "out0: int 7", "out1: int 0", "out0: int 9"}},
    };
    for (const Case& c : cases) {
        // Each case needs a new counter, as the count, direction and flags left by the case before
        // would change its log.
        t_object* x = patch.make_probed(c.box);
        ASSERT_NE(x, nullptr) << c.box;
        // Many cases share a box text such as "counter 0 3", so a failure also prints the inputs,
        // as in " [0] bang [2] 5".
        std::string inputs;
        for (const Input& in : c.inputs)
            inputs += std::string(" [") + std::to_string(in.inlet) + "] " + in.message;
        EXPECT_EQ(run(x, c.inputs), c.expected) << c.box << ":" << inputs;
        patch.free(x);
    }
}

// Bounds given as 5 2 are put in order, so the run starts at 2 and wraps after 5. A first number
// of 7 is no direction, and that counter runs up from 0, as one without arguments does.
TEST_F(Counter, ArgumentsOrderTheBoundsAndCheckTheDirection)
{
    t_object* swapped = patch.make_probed("counter 5 2");
    t_object* baddir = patch.make_probed("counter 7 0 2");
    t_object* plain = patch.make_probed("counter");
    ASSERT_TRUE(swapped && baddir && plain);
    // The three counters log under the same outlet names, so the log of one must be taken before
    // the next is banged.
    EXPECT_EQ(bangs(swapped, 5), (Log{"out0: int 2", "out0: int 3", "out0: int 4", "out3: int 1",
                                      "out2: int 1", "out0: int 5", "out2: int 0", "out0: int 2"}));
    EXPECT_EQ(bangs(baddir, 2), (Log{"out0: int 0", "out0: int 1"}));
    EXPECT_EQ(bangs(plain, 2), (Log{"out0: int 0", "out0: int 1"}));
}

TEST_F(Counter, StatePostsItsHeadingAndTwelveFields)
{
    t_object* x = patch.make("counter 2 1 4");
    ASSERT_NE(x, nullptr);
    // The whole console is compared below, so anything posted while the box was made has to go
    // first.
    patch.clear_console();
    patch.send(x, "state", 0);
    EXPECT_EQ(patch.console(), (Log{
                                   "post counter: -=\xE2\x80\xA2 CounterState \xE2\x80\xA2=-",
                                   "post counter:      x_mincount  : 1",
                                   "post counter:      x_maxcount  : 4",
                                   "post counter:      x_direction : 2",
                                   "post counter:      x_curcount  : 1",
                                   "post counter:      x_curdir    : 2",
                                   "post counter:      x_carrycount: 0",
                                   "post counter:      x_carry     : 0",
                                   "post counter:      x_under     : 0",
                                   "post counter:      x_carrymode : 0",
                                   "post counter:      x_compat    : 0",
                                   "post counter:      x_startup   : 1",
                                   "post counter:      x_inletnum  : 0",
                               }));
}

TEST_F(Counter, AssistanceAndColdInlets)
{
    t_object* x = patch.make("counter");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(Patch::assist(x, 1, 3), "Resets Counter to Number Immediately");
    EXPECT_EQ(Patch::assist(x, 2, 2), "Carry (Counter Hit Maximum) Flag");
    // Inlets 0 and 3 report themselves hot, the others cold. It fits the runs above: 5 into inlet
    // 3 is sent at once, while 5 into inlet 2 waits for the next bang.
    for (long i = 0; i < 5; i++) {
        char cold = 0;
        // The inlet number travels in a pointer argument, hence the cast through a pointer-sized
        // integer; the answer comes back through the address of cold.
        object_method(x, gensym("inletinfo"), nullptr, (void*)(t_ptr_int)i, &cold);
        EXPECT_EQ(cold, (i == 1 || i == 2 || i == 4) ? 1 : 0) << i;
    }
}

TEST_F(Counter, WrongTypesIntoEveryInletSendNothingStrange)
{
    t_object* x = patch.make_probed("counter 0 3");
    ASSERT_NE(x, nullptr);
    for (long inlet = 0; inlet < 5; inlet++) {
        patch.send(x, "foo 1 2", inlet);
        patch.send(x, "1 2 3", inlet);
        patch.send(x, gensym("list"), 0, nullptr, inlet);
    }
    // Searching backwards from position 0 can match only at the start of the line, so this tests
    // for a prefix.
    for (const std::string& line : patch.take())
        EXPECT_EQ(line.rfind("out", 0), 0u) << line;
    // Setting the ends of the whole range steps from beyond them.
    t_atom end;
    // Set names the count that the next bang sends, so the step before it lies outside 64 bits
    // when counting up to INT64_MIN or down to INT64_MAX.
    atom_setlong(&end, INT64_MIN);
    patch.send(x, gensym("setmin"), 1, &end, 0);
    patch.send(x, gensym("set"), 1, &end, 0);
    atom_setlong(&end, INT64_MAX);
    patch.send(x, gensym("max"), 1, &end, 0);
    // The direction must be down before the count is set to the maximum, or the step would not
    // come from above the range.
    patch.send(x, gensym("down"), 0, nullptr, 0);
    patch.send(x, gensym("set"), 1, &end, 0);
    patch.take();
    patch.send(x, "bang", 0);
    // One line and no more: starting at the maximum while counting down raises no carry.
    EXPECT_EQ(patch.take(), Log{"out0: int 9223372036854775807"});
}
