// control_test.cpp: `thispatcher`, `key`, `keyup` and `opened`.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builtins/patcher_control.h"
#include "kernel/qelem_internal.h"
#include "kiv/kernel.h"
#include "support/patch_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

TEST(Thispatcher, WindowSizeOfAPatcherWithoutViewAnswersThroughTheLeftOutlet)
{
    t_atom r[4];
    // Left, top, width and height. The answer gives corners instead: 10 + 300 = 310 and 20 + 400 =
    // 420.
    const double rect[4] = {10, 20, 300, 400};
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, rect[i]);
    auto* patcher = static_cast<t_object*>(object_new_typed(S("nobox"), S("jpatcher"), 4, r));
    ASSERT_NE(patcher, nullptr);
    {
        // This inner scope frees the thispatcher with its Patch before the patcher it refers to is
        // freed below.
        Patch p;
        t_object* outer = gensym("#P")->thing;
        // The new object takes its patcher from #P, so the binding is swapped just around make.
        gensym("#P")->thing = patcher;
        t_object* tp = p.make("thispatcher");
        gensym("#P")->thing = outer;
        ASSERT_NE(tp, nullptr);
        p.connect(tp, 0, p.probe("info"));
        p.send(tp, "window getsize");
        EXPECT_EQ(p.take(), (std::vector<std::string>{"info: window size 10 20 310 420"}));
        EXPECT_EQ(g_thispatcher_out, nullptr);
        EXPECT_EQ(Patch::assist(tp, 2, 1), " Pathname If patcher Is a File");
    }
    EXPECT_EQ(gensym("#Q")->thing, nullptr);   // a freed thispatcher is unbound
    object_free(patcher);
}

TEST(Key, EveryKeyObjectGetsEveryKeyAndAFreedOneLeavesTheOthers)
{
    Patch p;
    t_object* a = p.make("key");
    t_object* b = p.make("key");
    t_object* up = p.make("keyup");
    // Wired before b, so on the shared left outlet b is reached first. The outlets themselves fire
    // from right to left, a3 down to a0.
    p.probe_outlets(a, "a");
    p.connect(b, 0, p.probe("b"));
    p.connect(up, 0, p.probe("up"));
    key_sendshared(0, 97, 0, 0, 97);
    std::vector<std::string> got = p.take();
    EXPECT_EQ(got, (std::vector<std::string>{"a3: int 97", "a2: int 0", "a1: int 0", "b: int 97",
                                             "a0: int 97"}))
        << "order of the shared outlets' receivers";
    // Freeing one key object must take away just its own wires from the shared outlets; b keeps
    // receiving.
    p.free(a);
    key_sendshared(0, 98, 0, 0, 98);
    EXPECT_EQ(p.take(), (std::vector<std::string>{"b: int 98"}));
    // A first argument of 1 reports a release, which reaches keyup and not key.
    key_sendshared(1, 99, 0, 0, 99);
    EXPECT_EQ(p.take(), (std::vector<std::string>{"up: int 99"}));
    EXPECT_EQ(Patch::assist(up, 2, 0), "ASCII Code of Key Released");
}

TEST(Opened, TypeFilterAndReportOrder)
{
    Patch p;
    t_object* text = p.make("opened TEXT");
    t_object* any = p.make("opened");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(any, nullptr);
    p.probe_outlets(text, "text");
    p.probe_outlets(any, "any");
    // JSON does not match the TEXT filter, so that object stays silent and the unfiltered one
    // reports.
    EXPECT_EQ(opened_load("x.json", 0, KIV_FOURCC('J', 'S', 'O', 'N')), 1);
    // Runs the queued work, after which the reports are in the log.
    sched_dequeue();
    EXPECT_EQ(p.take(), (std::vector<std::string>{"any2: symbol JSON", "any1: symbol x.json",
                                                  "any0: symbol x.json"}));
}

}  // namespace
