// patcher_tabs_test.cpp: the tab bar model: which subpatchers are tabs of a
// patcher, their order by box position, the root tab and the tab names.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "patcher/patcher_services.h"
#include "patcher/services_support.h"

namespace {

// Each test gets a patcher p with one listening view, which adds what it hears to heard_, and
// changes() counts the "tabschanged" entries there. The view has to be freed in TearDown because p
// is a member and is destroyed only after TearDown has run.
class Tabs : public ::testing::Test {
protected:
    void SetUp() override { view_ = view_new(p.obj, &heard_); }
    void TearDown() override { view_free(p.obj, view_); }

    // Hands back the subpatcher, not the box that holds it. Tests that move or free the box ask
    // for it through the last argument.
    t_object* sub(const char* id, const char* text, double x, double y, t_object** box = nullptr)
    {
        t_object* b = p.box(id, text, x, y);
        if (box)
            *box = b;
        return jpatcher_subpatcherfrombox(b);
    }

    static void show(t_object* patcher, long flag)
    {
        object_attr_setlong(patcher, gensym("showontab"), flag);
    }

    // The tab bar as tab names.
    std::vector<std::string> bar() const
    {
        std::vector<std::string> names;
        // A null list and an empty list both give no names here, so tests that care about the
        // difference look at p->tabs directly.
        if (!p->tabs)
            return names;
        for (t_object* t : ListWalk(p->tabs))
            names.push_back(object_attr_getsym(t, gensym("tabname"))->name);
        return names;
    }

    long changes() const { return (long)std::count(heard_.begin(), heard_.end(), "tabschanged"); }

    ServicePatcher p;
    t_testview* view_ = nullptr;
    std::vector<std::string> heard_;
};

using Names = std::vector<std::string>;

void set_title(t_object* patcher, const char* title)
{
    object_attr_setsym(patcher, gensym("title"), gensym(title));
}

}  // namespace

TEST_F(Tabs, TheFirstTabBringsTheRootTabFirst)
{
    t_object* a = sub("obj-1", "p a", 100, 10);
    ASSERT_NE(a, nullptr);
    set_title(a, "alpha");
    EXPECT_EQ(object_attr_getlong(a, gensym("showontab")), 0);
    show(a, 1);
    EXPECT_EQ(object_attr_getlong(a, gensym("showontab")), 1);
    EXPECT_EQ(bar(), (Names{"unnamed (root)", "alpha"}));
    EXPECT_GE(changes(), 1);
}

TEST_F(Tabs, BoxesOnOneLeftEdgeSortTopToBottomAndMovesReSort)
{
    t_object* lowbox = nullptr;
    t_object* low = sub("obj-1", "p low", 100, 80, &lowbox);
    t_object* high = sub("obj-2", "p high", 100, 10);
    set_title(low, "low");
    set_title(high, "high");
    // The lower box is shown first, so the expected order can only come from the tops, 10 before
    // 80, not from the order of showing.
    show(low, 1);
    show(high, 1);
    EXPECT_EQ(bar(), (Names{"unnamed (root)", "high", "low"}));

    heard_.clear();
    t_atom r[4];
    // The new left edge is 20, against 100 for the other box. The left edge outweighs the top, so
    // "low" leads although it still sits at 80.
    atom_setfloat(r, 20);
    atom_setfloat(r + 1, 80);
    atom_setfloat(r + 2, 60);
    atom_setfloat(r + 3, 22);
    object_attr_setvalueof(lowbox, gensym("patching_rect"), 4, r);
    EXPECT_EQ(bar(), (Names{"unnamed (root)", "low", "high"}));
    EXPECT_EQ(changes(), 1);

    // A move that keeps the order says nothing.
    heard_.clear();
    // Only the top changes, from 80 to 90. The left edge stays at 20, still left of 100, so no
    // notification is due.
    atom_setfloat(r + 1, 90);
    object_attr_setvalueof(lowbox, gensym("patching_rect"), 4, r);
    EXPECT_EQ(changes(), 0);
}

TEST_F(Tabs, TurningOffTheLastTabTakesTheRootTabAndTheList)
{
    t_object* a = sub("obj-1", "p a", 100, 10);
    show(a, 1);
    ASSERT_NE(p->tabs, nullptr);
    show(a, 0);
    EXPECT_EQ(p->tabs, nullptr);
    EXPECT_EQ(p->tab, nullptr);

    // Without the root tab the emptied list stays.
    object_attr_setlong(p.obj, gensym("showrootpatcherontab"), 0);
    EXPECT_EQ(object_attr_getlong(p.obj, gensym("showrootpatcherontab")), 0);
    // With the root tab switched off, the bar holds the subpatcher alone, named after its box text
    // since it has no title.
    show(a, 1);
    EXPECT_EQ(bar(), (Names{"a"}));
    show(a, 0);
    ASSERT_NE(p->tabs, nullptr);
    EXPECT_EQ(linklist_getsize(p->tabs), 0);
}

TEST_F(Tabs, NamesComeFromTheTitleElseTheNameElseUnnamed)
{
    t_object* a = sub("obj-1", "p", 10, 10);
    t_object* b = sub("obj-2", "p b", 200, 10);
    set_title(b, "bee");
    show(a, 1);
    show(b, 1);
    EXPECT_EQ(bar(), (Names{"unnamed (root)", "unnamed", "bee"}));
    object_attr_setsym(b, gensym("title"), gensym(""));
    EXPECT_EQ(bar(), (Names{"unnamed (root)", "unnamed", "b"}));
    set_title(b, "bee");
    // Cleared after the title is back to "bee", so that only the change to "bumble" is counted.
    heard_.clear();
    set_title(b, "bumble");
    EXPECT_EQ(bar(), (Names{"unnamed (root)", "unnamed", "bumble"}));
    EXPECT_EQ(changes(), 1);
}

TEST_F(Tabs, FreeingTabbedSubpatchersLeavesTheBarConsistent)
{
    t_object* abox = nullptr;
    t_object* a = sub("obj-1", "p a", 10, 10, &abox);
    t_object* b = sub("obj-2", "p b", 200, 10);
    show(a, 1);
    show(b, 1);
    // Freeing the box takes its subpatcher along, and the tab must go too. Turning off b
    // afterwards shows that b then counts as the last tab.
    object_free(abox);
    EXPECT_EQ(bar(), (Names{"unnamed (root)", "b"}));
    show(b, 0);
    EXPECT_EQ(p->tabs, nullptr);
}
