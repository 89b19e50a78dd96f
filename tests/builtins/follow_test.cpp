// follow_test.cpp: the score follower over a recorded score.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/scheduler_internal.h"
#include "kiv/kernel.h"
#include "support/patch_fixture.h"

namespace {

using Log = std::vector<std::string>;

// The end time is counted from the scheduler's present time, so successive calls add up: two calls
// with 100 end 200 ms after the first began.
void run_for(double ms)
{
    double t = 0;
    t_object* s = scheduler_getglobal(0);
    scheduler_gettime(s, &t);
    scheduler_run(s, t + ms);
}

// Records the pitches 100 ms apart as the score.
t_object* scored(Patch& p, const char* text, std::vector<int> pitches)
{
    t_object* f = p.make_probed(text);
    p.send(f, "record");
    for (size_t i = 0; i < pitches.size(); i++) {
        // There is no wait before the first pitch, so the notes lie at 0, 100, 200 ms and so on: n
        // pitches span (n - 1) * 100 ms. The window tests depend on these distances.
        if (i)
            run_for(100);
        p.send(f, std::to_string(pitches[i]).c_str());
    }
    p.send(f, "stop");
    // Empties the log, so that a test's first expectation holds nothing from the recording.
    p.take();
    return f;
}

const int C = 60, D = 62, E = 64, F = 65, G = 67;

}  // namespace

TEST(Follow, SkippedNotesAreRememberedWithinTheWindow)
{
    Patch p;
    t_object* f = scored(p, "follow", {C, D, E, F});
    p.send(f, "follow");
    // Starting to follow reports position 0 at once, before a note has been matched.
    EXPECT_EQ(p.take(), (Log{"out0: int 0"}));
    // E is the third note. Matching it reports each number from the old place up to the new one,
    // so the skipped D shows up as 2.
    p.send(f, std::to_string(E).c_str());
    EXPECT_EQ(p.take(), (Log{"out0: int 1", "out0: int 2", "out0: int 3"}));
    p.send(f, std::to_string(D).c_str());  // passed over, still remembered: consumed
    p.send(f, std::to_string(C).c_str());  // 200 ms before E: forgotten, and not ahead either
    EXPECT_TRUE(p.take().empty());
    // Neither late note moved the place from 3, so F gives 4 alone.
    p.send(f, std::to_string(F).c_str());
    EXPECT_EQ(p.take(), (Log{"out0: int 4"}));
}

TEST(Follow, APitchBeyondTheWindowIsNotMatchedAndThePlaceKept)
{
    Patch p;
    t_object* f = scored(p, "follow", {C, D, E, F, G});
    p.send(f, "follow 0");
    p.take();
    // From the start of the score G lies 400 ms ahead and out of reach, while D at 100 ms is
    // within it. The miss leaves the place at 0, so D then reports 1 and 2.
    p.send(f, std::to_string(G).c_str());
    EXPECT_TRUE(p.take().empty());
    p.send(f, std::to_string(D).c_str());
    EXPECT_EQ(p.take(), (Log{"out0: int 1", "out0: int 2"}));
}

TEST(Follow, OctavesNextAndNegativeCounts)
{
    Patch p;
    t_object* f = scored(p, "follow -o", {C, D});
    // A negative count starts at 0, just as no count does.
    p.send(f, "follow -3");
    EXPECT_EQ(p.take(), (Log{"out0: int 0"}));
    // With -o in the box text, 72 matches the recorded 60.
    p.send(f, std::to_string(C + 12).c_str());
    EXPECT_EQ(p.take(), (Log{"out0: int 1"}));
    // The pitch leaves the right outlet before the note number leaves the left one.
    p.send(f, "next");
    EXPECT_EQ(p.take(), (Log{"out1: int 62", "out0: int 2"}));
    p.clear_console();
    // Both notes are used up: the number 2 is repeated without a pitch, and the console tells why.
    p.send(f, "next");
    EXPECT_EQ(p.take(), (Log{"out0: int 2"}));
    EXPECT_EQ(p.console(), (Log{"post follow: end of score"}));
    p.send(f, "stop");
    p.clear_console();
    p.send(f, "next");
    EXPECT_EQ(p.console(), (Log{"error follow: next: need to turn on follow"}));
}

TEST(Follow, PlayingTheScoreSendsItsPitches)
{
    Patch p;
    t_object* f = scored(p, "follow", {C, E});
    p.send(f, "start");
    // The second note is due at 100 ms, so 200 ms covers the whole score. Playing sends pitches
    // only, no note numbers.
    run_for(200);
    EXPECT_EQ(p.take(), (Log{"out1: int 60", "out1: int 64"}));
    EXPECT_EQ(Patch::assist(f, 2, 0), " Number of Note In Score");
    EXPECT_EQ(Patch::assist(f, 2, 1), " MIDI Pitch Output");
}

TEST(Follow, ArgumentErrorsDoNotStopCreation)
{
    Patch p;
    EXPECT_TRUE(p.make("follow 5"));
    EXPECT_TRUE(p.make("follow nosuchscore.txt x y"));
    // Both boxes write to the same console: the first line comes from "follow 5", the other three
    // from the second box, in the order of its arguments.
    EXPECT_EQ(p.console(), (Log{"error follow: bad filename", "error follow: couldn't read nosuchscore.txt",
                                "error follow: third arg needs an integer",
                                "error follow: fourth arg needs an integer"}));
}
