// console_queue_test.cpp: posted lines on their way to console rows: the
// ring and its overflow report, joining fragments, the list kept before the
// console exists, posting threads and posters freed while lines wait.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/startup.h"
#include "kernel/msg_stack_internal.h"
#include "kernel/qelem_internal.h"
#include "kiv/classes.h"
#include "kiv/jdataview.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "kiv/systhread.h"
#include "toolkit/event_loop.h"
#include "tools/console.h"
#include "tools/console_fixture.h"

namespace {

// The console's report has to open with exactly this text, and the number follows straight after
// the last space. If the console's wording changes, dropped_in takes reports for ordinary rows and
// the counts below no longer add up.
const char* kOverflowLead =
    "Too many lines (more than 10000) were posted to the Kiv Window at once; output truncated: ";

// The number of lines an overflow report counts, or -1 for another row.
long dropped_in(const ConsoleRow& r)
{
    const size_t lead = std::strlen(kOverflowLead);
    // A text shorter than the lead compares unequal rather than reading past its end, so rows of
    // any length may be passed.
    if (r.kind != 1 || r.text.compare(0, lead, kOverflowLead) != 0)
        return -1;
    // atol stops at the first character that is no digit, so words after the number do no harm.
    return std::atol(r.text.c_str() + lead);
}

// Thread body for systhread_create. The poster is only borrowed: the test frees it after joining
// the thread and reading the rows.
void* post_hellos(void* poster)
{
    for (int i = 0; i < 3; i++)
        object_post((t_object*)poster, "hello %d", i);
    return nullptr;
}

}  // namespace

TEST_F(ConsoleTest, LinesPostedOnAnotherThreadBecomeRowsThatCopyAsText)
{
    t_object* tester = tester_new();
    t_systhread thread = 0;
    ASSERT_EQ(systhread_create(post_hellos, tester, 0, 0, 0, &thread), 0);
    // Joining first means all three lines are posted before the window is shown and the wait for
    // rows begins.
    systhread_join(thread, nullptr);
    jkivwindow_show();
    ASSERT_TRUE(console_until([] { return console_rows().size() == 3; }));
    const std::vector<ConsoleRow> rows = console_rows();
    for (long i = 0; i < 3; i++) {
        EXPECT_EQ(rows[i].name, "tester");
        EXPECT_EQ(rows[i].kind, 0);
        EXPECT_EQ(rows[i].order, i);
        // The orders count from 0 because SetUp cleared the console.
        EXPECT_EQ(rows[i].text, "hello " + std::to_string(i));
    }
    command("selectall");
    // Empties the clipboard so that text left there earlier cannot make the comparison below
    // succeed.
    juce::SystemClipboard::copyTextToClipboard("");
    EXPECT_EQ(command("copy"), 1);
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard().toStdString(),
              "tester: hello 0\ntester: hello 1\ntester: hello 2\n");
    object_free(tester);
}

TEST_F(ConsoleTest, AFullRingDropsLinesAndReportsHowManyAfterTheLastKept)
{
    // The bound is inclusive: 10001 lines, "0" to "10000", one more than the ring holds. Nothing
    // in the loop runs the tick, so the ring is not emptied between posts.
    for (int i = 0; i <= 10000; i++)
        object_poststring(nullptr, 0, 7, std::to_string(i).c_str());
    ASSERT_TRUE(console_settle());
    const std::vector<ConsoleRow> rows = console_rows();
    // 10000 kept lines and the report. The line lost is the newest, "10000", so index 9999 still
    // holds "9999" and the report follows it.
    ASSERT_EQ(rows.size(), 10001u);
    EXPECT_EQ(rows[9999].text, "9999");
    EXPECT_EQ(dropped_in(rows[10000]), 1) << rows[10000].text;
}

TEST_F(ConsoleTest, LinesPostedBeforeTheConsoleKeepTheirOrderAndCountWhatTheListDrops)
{
    // The lines must be posted while no console exists, so the one SetUp made goes first. The
    // fixture's pointer is stale from here until it is fetched again after the loop.
    jkivwindow_shutdown();
    for (int i = 0; i <= 10000; i++)
        object_poststring(nullptr, 0, 7, ("early " + std::to_string(i)).c_str());
    console = (t_jkivwindow*)jkivwindow_getinstance();
    ASSERT_TRUE(console_settle());
    const std::vector<ConsoleRow> rows = console_rows();
    ASSERT_EQ(rows.size(), 10001u);
    // ASSERT stops at the first row out of place, where EXPECT could report thousands.
    for (long i = 0; i < 10000; i++)
        ASSERT_EQ(rows[i].text, "early " + std::to_string(i));
    EXPECT_EQ(dropped_in(rows[10000]), 1) << rows[10000].text;
}

// One post: the object (an index into the test's posters, -1 for none), its
// flags and its text.
struct Post {
    // 0 is the object of class "tester" and 1 that of class "prober", so a row's name tells whose
    // post began it.
    int poster;
    long flags;
    const char* text;
};
struct Joined {
    const char* what;
    std::vector<Post> posts;
    std::vector<std::pair<std::string, std::string>> rows;  // name, text
};

TEST_F(ConsoleTest, FlagsJoinFragmentsIntoRows)
{
    // Flags 7 and 6 differ in bit 0: with it "b" starts a row, without it "c" joins that row after
    // a space, giving "b c". In the case without a current row, the empty post with flags 1 ends
    // the row before it and adds none, so "frag" has nothing to extend. Flags 10 are bit 3 with
    // bit 1: "same" joins "x" because the object is the same, "other" does not.
    const Joined cases[] = {
        {"one newline is cut", {{0, 7, "one\n"}}, {{"tester", "one"}}},
        {"only one", {{0, 7, "two\n\n"}}, {{"tester", "two\n"}}},
        {"flags 6 extend the last row",
         {{0, 7, "a"}, {0, 7, "b"}, {0, 6, "c"}},
         {{"tester", "a"}, {"tester", "b c"}}},
        {"a fragment after a row extends it",
         {{0, 7, "row"}, {0, 2, "frag"}, {1, 7, "next"}},
         {{"tester", "row frag"}, {"prober", "next"}}},
        {"a fragment without a current row is a row of its own",
         {{-1, 1, ""}, {0, 2, "frag"}, {1, 7, "next"}},
         {{"tester", "frag"}, {"prober", "next"}}},
        {"bit 3 starts a row when the object changes",
         {{0, 7, "x"}, {0, 10, "same"}, {1, 10, "other"}, {1, 4, ""}},
         {{"tester", "x same"}, {"prober", "other"}}},
    };
    t_object* posters[2] = {tester_new(), nullptr};
    // A static, so the class is registered once per process however often the test is repeated.
    static t_class* probe = [] {
        t_class* c = class_new("prober", nullptr, nullptr, (long)sizeof(t_object), nullptr, 0, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    posters[1] = (t_object*)object_alloc(probe);
    for (const Joined& c : cases) {
        command("kivclearall");
        // Clearing removes the rows, and this empty post ends the current one; otherwise a case
        // that opens with a fragment could extend the text of the case before.
        object_poststring(nullptr, 0, 1, "");
        for (const Post& p : c.posts)
            object_poststring(p.poster < 0 ? nullptr : posters[p.poster], 0, p.flags, p.text);
        // Ends the case's last row too, before the rows are read. It adds no row itself, as the
        // expected lists show.
        object_poststring(nullptr, 0, 1, "");
        ASSERT_TRUE(console_settle()) << c.what;
        std::vector<std::pair<std::string, std::string>> got;
        for (const ConsoleRow& r : console_rows())
            got.push_back({r.name, r.text});
        EXPECT_EQ(got, c.rows) << c.what;
    }
    object_free(posters[0]);
    object_free(posters[1]);
}

TEST_F(ConsoleTest, TheRowOfAPatcherIsNamedPatcher)
{
    t_object* p = (t_object*)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    ASSERT_NE(p, nullptr);
    object_post(p, "from a patcher");
    ASSERT_TRUE(console_settle());
    ASSERT_EQ(console_rows().size(), 1u);
    EXPECT_EQ(console_rows()[0].name, "patcher");
    object_free(p);
}

// A poster that names itself through "postname", as print and the boxes do:
// the answer goes through the argument alone, and what the method returns
// means nothing.
struct t_namedposter {
    // Must stay the first member: the object is allocated and freed as a t_object and cast to this
    // type in between.
    t_object ob;
    // Null or an empty symbol makes the row fall back to the class name.
    t_symbol* name;
};

void* namedposter_postname(t_namedposter* x, t_symbol** out)
{
    if (out)
        *out = x->name;
    // Null even when a name was given, so a console that read the return value instead of the
    // argument would fail the "mixer" case.
    return nullptr;
}

TEST_F(ConsoleTest, ARowTakesThePostersOwnNameElseItsClassName)
{
    static t_class* c = [] {
        t_class* k = class_new("namedposter", nullptr, nullptr, (long)sizeof(t_namedposter),
                               nullptr, 0);
        // A_CANT marks a method that takes raw C arguments, here the pointer to fill, not atoms.
        class_addmethod(k, (method)namedposter_postname, "postname", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    struct Case {
        const char* own;  // null: none
        const char* shown;
    };
    const Case cases[] = {{"mixer", "mixer"}, {"", "namedposter"}, {nullptr, "namedposter"}};
    for (const Case& k : cases) {
        auto* x = (t_namedposter*)object_alloc(c);
        // Two different ways to have no name: a symbol with empty text, and no symbol at all.
        x->name = k.own ? gensym(k.own) : nullptr;
        object_post(&x->ob, "named");
        ASSERT_TRUE(console_settle());
        ASSERT_FALSE(console_rows().empty());
        // Rows of the earlier cases stay in the table, so only the last one belongs to this case.
        EXPECT_EQ(console_rows().back().name, k.shown) << (k.own ? k.own : "none");
        object_free(&x->ob);
    }
}

TEST_F(ConsoleTest, APosterFreedBeforeTheRefreshLeavesItsNameOnARowWithoutObject)
{
    t_object* tester = tester_new();
    object_post(tester, "last words");
    // Proves the line still waits when its poster is freed; without this the test could pass by
    // way of a row already made.
    EXPECT_GT(console_pending(), 0);
    object_free(tester);
    ASSERT_TRUE(console_settle());
    ASSERT_EQ(console_rows().size(), 1u);
    EXPECT_EQ(console_rows()[0].name, "tester");
    EXPECT_EQ(console_rows()[0].obj, nullptr);
}

TEST_F(ConsoleTest, ARowForgetsItsObjectWhenTheObjectIsFreed)
{
    t_object* tester = tester_new();
    object_post(tester, "still here");
    ASSERT_TRUE(console_settle());
    ASSERT_EQ(console_rows().size(), 1u);
    EXPECT_EQ(console_rows()[0].obj, tester);
    object_free(tester);
    // No tick runs between the free and this check, so the row has to drop its pointer during
    // object_free itself, not at the next refresh.
    EXPECT_EQ(console_rows()[0].obj, nullptr);
    EXPECT_EQ(console_rows()[0].name, "tester");
}

TEST_F(ConsoleTest, ALongPostKeepsWhatTheLineBufferHolds)
{
    const std::string text(100000, 'x');
    object_poststring(nullptr, 0, 7, text.c_str());
    // A character of two bytes across the cut is not split.
    std::string accents = std::string(2048, 'a') + "\xc3\xa9" + "tail";
    // Up to 2049 bytes are kept. Here the first byte of the accented character would be the 2049th
    // and its second would fall outside, so the whole character goes and 2048 remain.
    object_poststring(nullptr, 0, 7, accents.c_str());
    ASSERT_TRUE(console_settle());
    ASSERT_EQ(console_rows().size(), 2u);
    EXPECT_EQ(console_rows()[0].text.size(), 2049u);
    EXPECT_EQ(console_rows()[1].text, std::string(2048, 'a'));
}

TEST_F(ConsoleTest, WhileTracingEachPostRefreshesThroughTheSystemQueue)
{
    // A process-wide switch, so it is set back below before any assertion can leave the test
    // early.
    g_msg_debug.tracing.store(1);
    object_poststring(nullptr, 0, 7, "traced");
    // The system queue alone, which the console's own queue element and
    // clock never reach; the queue serves at most every 33 ms.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // console_until would not do here: it runs kiv_tick, which could bring the row by the ordinary
    // route.
    while (console_rows().empty() && std::chrono::steady_clock::now() < end) {
        sysqelem_dequeue();
        toolkit_dispatch_until(5);
    }
    g_msg_debug.tracing.store(0);
    ASSERT_EQ(console_rows().size(), 1u);
    EXPECT_EQ(console_rows()[0].text, "traced");
}

TEST_F(ConsoleTest, PostingThreadsLoseNoLineUnreported)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 20000;
    // Starts at the full number, not at 0, so the wait below cannot end before the threads have
    // begun.
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([t, &running] {
            t_object* poster = tester_new();
            for (int i = 0; i < kLines; i++) {
                char text[64];
                std::snprintf(text, sizeof text, "t%d %d", t, i);
                object_poststring(poster, 0, 7, text);
                // Posters go while their lines wait, and new ones come.
                if (i % 5000 == 4999) {
                    // Happens at i = 4999, 9999, 14999 and 19999. The poster made at the last swap
                    // posts nothing and is freed after the loop.
                    object_free(poster);
                    poster = tester_new();
                }
            }
            object_free(poster);
            running--;
        });
    // The main thread keeps the tick going while the others post, so the ring is emptied as they
    // fill it; joining at once would leave it full and drop nearly everything.
    ASSERT_TRUE(console_until([&] { return running == 0; }));
    for (std::thread& t : threads)
        t.join();
    // Settling also waits until the dropped count is back at 0, so every loss has been reported in
    // a row before the sum is taken.
    ASSERT_TRUE(console_settle());
    long dropped = 0, kept = 0;
    std::map<int, int> last;
    for (const ConsoleRow& r : console_rows()) {
        const long d = dropped_in(r);
        if (d >= 0) {
            dropped += d;
            continue;
        }
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(r.text.c_str(), "t%d %d", &t, &i), 2) << r.text;
        auto it = last.find(t);
        if (it != last.end()) {
            // Gaps are allowed, since lines may be dropped, but a thread's numbers must rise: an
            // equal one would be a line shown twice, a smaller one a line out of order.
            EXPECT_GT(i, it->second) << "thread " << t;
        }
        last[t] = i;
        kept++;
    }
    // 8 threads of 20000 lines make 160000, each of which must be either a row or counted in a
    // report.
    EXPECT_EQ(kept + dropped, (long)kThreads * kLines);
}

// A console left open while lines come without end keeps its newest rows up
// to the row limit: the oldest go as new ones come, and the table lets go
// of the same rows. The orders go on from the rows that went, and start
// again at 0 once the console is cleared.
TEST_F(ConsoleTest, TheTableKeepsItsNewestRowsUpToTheRowLimit)
{
    constexpr long kPast = 300;
    for (long i = 0; i < kConsoleRowLimit + kPast; i++) {
        object_poststring(nullptr, 0, 7, std::to_string(i).c_str());
        // Paced, as a metro posts: the ring is taken before it fills.
        if (i % 9000 == 8999) {
            ASSERT_TRUE(console_settle());
        }
    }
    ASSERT_TRUE(console_settle());
    const std::vector<ConsoleRow> rows = console_rows();
    ASSERT_EQ((long)rows.size(), kConsoleRowLimit);
    // The viewer's list and the data view keep separate counts, and both must have let the old
    // rows go.
    EXPECT_EQ(jdataview_getnumrows(((t_kivviewer*)jkivwindow_getviewer())->dv), kConsoleRowLimit);
    // With 300 lines too many, rows 0 to 299 are gone: the first left has text "300" and order
    // 300, not an order counted anew from 0.
    EXPECT_EQ(rows.front().text, std::to_string(kPast));
    EXPECT_EQ(rows.front().order, kPast);
    EXPECT_EQ(rows.back().text, std::to_string(kConsoleRowLimit + kPast - 1));
    EXPECT_EQ(rows.back().order, kConsoleRowLimit + kPast - 1);

    command("kivclearall");
    object_poststring(nullptr, 0, 7, "again");
    ASSERT_TRUE(console_settle());
    ASSERT_EQ(console_rows().size(), 1u);
    EXPECT_EQ(console_rows()[0].order, 0);
}
