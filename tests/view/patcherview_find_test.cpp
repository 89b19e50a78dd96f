// patcherview_find_test.cpp: searching a patcher from its view, stepping
// through the matches and handing the bar to a locked view's find master.

#include <gtest/gtest.h>

#include <string>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/patcher_services.h"
#include "support/queue_drain.h"
#include "view/patcherview_find.h"
#include "view/view_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// A find master that shows the bar when asked and notes what the bar reports.
struct t_master {
    t_object ob;
    long show;
    long reports;
};
t_class* s_master = nullptr;

void master_showfind(t_master* x, t_object** result)
{
    if (x->show)
        *result = (t_object*)x;
}
void master_findtextchanged(t_master* x) { x->reports++; }

t_master* master_new(long show)
{
    if (!s_master) {
        s_master = class_new("findtestmaster", nullptr, nullptr, (long)sizeof(t_master), nullptr, 0);
        class_addmethod(s_master, (method)master_showfind, "showfind", A_CANT, 0);
        class_addmethod(s_master, (method)master_findtextchanged, "findtextchanged", A_CANT, 0);
        class_register(S("nobox"), s_master);
    }
    auto* x = (t_master*)object_alloc(s_master);
    x->show = show;
    x->reports = 0;
    return x;
}

struct Find : ::testing::Test {
    ViewPatcher p;
    t_object* view = nullptr;
    void SetUp() override { drain_queue(); }
    void TearDown() override
    {
        if (view)
            object_free(view);
        patcherview_test_startunlocked(0);
        drain_queue();
    }
    void open(bool unlocked)
    {
        patcherview_test_startunlocked(unlocked ? 1 : 0);
        view = p.view();
        patcherview_test_startunlocked(0);
        ASSERT_NE(view, nullptr);
    }
    t_findbar_state bar()
    {
        t_findbar_state s{};
        patcherview_findbar_state(view, &s);
        return s;
    }
    void search(const char* text)
    {
        object_method(view, S("setfindflags"), (void*)(long)JPATCHER_FIND_CLASSNAME);
        object_method(view, S("setfindtext"), (void*)text);
        object_method(view, S("findtextchanged"));
        drain_queue();
    }
    t_object* selected()
    {
        PatcherComponent* c = rec(view)->canvas;
        return c->boxSelection.getNumSelected() == 1 ? c->boxSelection.getSelectedItem(0)->getObject()
                                                     : nullptr;
    }
};

TEST_F(Find, OneMatchIsCountedAndSteppingKeepsIt)
{
    t_object* a = p.box("a", 20, 20, 60, 30, juce::Colours::red);
    open(true);
    search("viewtest");
    EXPECT_STREQ(bar().result1, "1 match");
    EXPECT_STREQ(bar().result2, "");
    EXPECT_TRUE(bar().enabled);
    for (const char* click : {"findnextclicked", "findprevclicked", "findnextclicked"}) {
        object_method(view, S(click));
        EXPECT_EQ(selected(), a) << click;
    }
}

TEST_F(Find, SeveralMatchesStepAndWrapAndSelectAll)
{
    p.box("a", 20, 20, 60, 30, juce::Colours::red);
    p.box("b", 120, 20, 60, 30, juce::Colours::red);
    p.box("c", 20, 120, 60, 30, juce::Colours::red);
    open(true);
    search("VIEWTEST");
    EXPECT_STREQ(bar().result1, "3 matches");
    object_method(view, S("findprevclicked"));
    EXPECT_EQ(rec(view)->findindex, 2);
    object_method(view, S("findnextclicked"));
    EXPECT_EQ(rec(view)->findindex, 0);
    EXPECT_NE(selected(), nullptr);
    object_method(view, S("findselectallclicked"));
    EXPECT_EQ(rec(view)->canvas->boxSelection.getNumSelected(), 3);
}

TEST_F(Find, NoMatchesSelectNothingAndDisableTheButtons)
{
    p.box("a", 20, 20, 60, 30, juce::Colours::red);
    open(true);
    search("nothing like it");
    EXPECT_STREQ(bar().result1, "0 matches");
    EXPECT_FALSE(bar().enabled);
    object_method(view, S("findnextclicked"));
    EXPECT_EQ(rec(view)->findindex, 0);
    EXPECT_EQ(selected(), nullptr);
}

TEST_F(Find, RequestsInOneTickSearchOnce)
{
    p.box("a", 20, 20, 60, 30, juce::Colours::red);
    open(true);
    object_method(view, S("setfindflags"), (void*)(long)JPATCHER_FIND_CLASSNAME);
    object_method(view, S("setfindtext"), (void*)"viewtest");
    long before = qelem_queue_count();
    for (int i = 0; i < 3; i++)
        object_method(view, S("findtextchanged"));
    EXPECT_EQ(qelem_queue_count(), before + 1);
    drain_queue();
    EXPECT_STREQ(bar().result1, "1 match");
}

TEST_F(Find, ALockedViewSearchesNothingAndHandsTheBarToItsMaster)
{
    p.box("a", 20, 20, 60, 30, juce::Colours::red);
    open(false);
    search("viewtest");
    EXPECT_EQ(bar().count, 0);
    patcherview_find(rec(view));
    EXPECT_FALSE(bar().visible);
    t_master* refusing = master_new(0);
    object_attr_setobj(view, S("findmaster"), (t_object*)refusing);
    patcherview_find(rec(view));
    EXPECT_FALSE(bar().visible);
    t_master* m = master_new(1);
    object_attr_setobj(view, S("findmaster"), (t_object*)m);
    patcherview_find(rec(view));
    EXPECT_TRUE(bar().visible);
    EXPECT_EQ(bar().master, (t_object*)m);
    patcherview_findbar_type(view, "x");
    EXPECT_EQ(m->reports, 1);
    object_method(view, S("finddoneclicked"));
    EXPECT_FALSE(bar().visible);
    object_attr_setobj(view, S("findmaster"), nullptr);
    object_free(m);
    object_free(refusing);
}

TEST_F(Find, TheFindTextComesBackAsACopy)
{
    open(true);
    object_method(view, S("executefind"), (void*)"osc");
    EXPECT_TRUE(bar().visible);
    char* text = nullptr;
    object_method(view, S("getfindtext"), &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "osc");
    sysmem_freeptr(text);
}

}  // namespace
