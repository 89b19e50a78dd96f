// random_test.cpp: the minimal standard step, the shuffled draw and the
// kernel generators behind rerand.

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "kernel/strings_internal.h"

namespace {

// 2^31 - 1. States run from 1 to one less than this; 0 would step to 0 for ever.
constexpr int64_t kModulus = 2147483647;

// The draw written out plainly, in 64-bit arithmetic, to hold the kernel's
// 32-bit version against.
struct ReferenceDraw {
    int64_t state;
    int64_t table[32] = {};
    int64_t last = 0;

    explicit ReferenceDraw(int64_t seed) : state(seed) {}

    // The largest product, 2147483646 * 16807, is about 3.6e13: far too big for 32 bits but well
    // within 64.
    static int64_t step(int64_t s) { return s * 16807 % kModulus; }

    int64_t next()
    {
        // A last of 0 marks a table that was never filled, so a new generator fills it on its
        // first draw. A state of 0 becomes 1 and a negative one is negated before stepping.
        if (state <= 0 || last == 0) {
            state = state == 0 ? 1 : state < 0 ? -state : state;
            // Forty steps: those for j from 39 down to 32 are thrown away as warm-up, the other 32
            // fill the table from its end to its start.
            for (int j = 39; j >= 0; j--) {
                state = step(state);
                if (j < 32)
                    table[j] = state;
            }
            last = table[0];
        }
        state = step(state);
        // The previous result picks the slot. 67108864 is 2^26, so the largest value, 2147483646,
        // gives 31, and 1622650073 gives 24. The slot is read before the new state overwrites it.
        int j = static_cast<int>(last / 67108864);
        last = table[j];
        table[j] = state;
        return last;
    }
};

std::vector<long> draws(t_ranstate* r, int n)
{
    std::vector<long> v;
    for (int i = 0; i < n; i++)
        v.push_back(ran1s(r));
    return v;
}

std::vector<long> rerands(int n)
{
    std::vector<long> v;
    for (int i = 0; i < n; i++)
        v.push_back(rerand());
    return v;
}

TEST(Random, StepIsTheMinimalStandardGenerator)
{
    const int32_t first[] = {16807,     282475249, 1622650073, 984943658,  1144108930,
                             470211272, 101027544, 1457850878, 1458777923, 2007237709};
    int32_t s = 1;
    for (int32_t expected : first) {
        // Each result is fed back in, so one wrong step spoils all that follow; the chain of 10000
        // below relies on the same effect.
        s = rand_step(s);
        EXPECT_EQ(s, expected);
    }
    s = 1;
    for (int i = 0; i < 10000; i++)
        s = rand_step(s);
    EXPECT_EQ(s, 1043618065);  // the published check value

    // Around Schrage's split points and the top of the range.
    for (int64_t state : {127772LL, 127773LL, 127774LL, 2147483646LL, 2147480811LL})
        EXPECT_EQ(rand_step(static_cast<int32_t>(state)), state * 16807 % kModulus) << state;
}

TEST(Random, Ran1sShufflesTheStepsThroughItsTable)
{
    for (int32_t seed : {0, 1, -5, 123456789, 2147483646}) {
        // The zero last value makes the first ran1s fill the table, as in ReferenceDraw. The seeds
        // cover zero, a negative value and the top of the range.
        t_ranstate r{seed, {}, 0};
        ReferenceDraw ref(seed);
        for (int i = 0; i < 5000; i++) {
            long got = ran1s(&r);
            ASSERT_EQ(got, ref.next()) << "seed " << seed << " draw " << i;
            ASSERT_EQ(r.last, got);
        }
    }
}

TEST(Random, Ran1sStaysInRangeFromStatesThatCannotBeStepped)
{
    // 2^31 - 1 steps to 0 and sticks; INT32_MIN has no negation; a negative
    // last value would index outside the table.
    t_ranstate filled{42, {}, 0};
    // Ten draws give a properly filled table, so the negative last value set next is the only
    // thing wrong with this state.
    draws(&filled, 10);
    filled.last = -5;
    const t_ranstate starts[] = {
        {INT32_MAX, {}, 0},
        {INT32_MIN, {}, 0},
        {INT32_MAX, {5, 6, 7}, 12345},
        filled,
    };
    for (const auto& start : starts) {
        t_ranstate r = start;
        for (int i = 0; i < 1000; i++) {
            long v = ran1s(&r);
            ASSERT_GE(v, 1) << start.state << " draw " << i;
            ASSERT_LE(v, 2147483646) << start.state << " draw " << i;
        }
    }
}

TEST(Random, RerandIsReproducibleAfterSeeding)
{
    rand_setseed(1);
    std::vector<long> once = rerands(50);
    // Seeding has to equal starting from an empty table: the first 50 values of rerand match those
    // of a fresh state with the same seed.
    t_ranstate fresh{1, {}, 0};
    EXPECT_EQ(once, draws(&fresh, 50));

    // Draws before the reseed must not leak through the shuffle table.
    rerands(37);
    rand_setseed(1);
    EXPECT_EQ(rerands(50), once);

    rand_setseed(99);
    std::vector<long> other = rerands(50);
    EXPECT_NE(other, once);
    rand_setseed(99);
    EXPECT_EQ(rerands(50), other);
}

// Zero can't be taken as an ordinary seed here: ran1s would turn it into 1 both times and the two
// runs of four draws would be equal.
TEST(Random, SeedZeroDiffersFromRunToRun)
{
    rand_setseed(0);
    std::vector<long> a = rerands(4);
    rand_setseed(0);
    std::vector<long> b = rerands(4);
    EXPECT_NE(a, b);
}

// How the threads interleave isn't fixed, so only the range is checked. The threads just raise a
// flag, which is read once all have been joined.
TEST(Random, RerandFromManyThreadsStaysInRange)
{
    rand_setseed(7);
    std::atomic<bool> bad{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; i++) {
                long v = rerand();
                if (v < 1 || v > 2147483646)
                    bad = true;
            }
        });
    // Reseeds with 1 to 200 while the others draw, so a table being refilled meets draws in
    // progress.
    threads.emplace_back([] {
        for (int i = 0; i < 200; i++)
            rand_setseed(i + 1);
    });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(bad);
}

}  // namespace
