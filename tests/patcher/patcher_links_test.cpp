// patcher_links_test.cpp: the search for a patcher's audio chain, its
// project, a fronted collective, and the hub and mixer owner that do not
// exist yet.

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "patcher/patcher_internal.h"
#include "patcher/test_patcher.h"

extern "C" {
void jpatcher_getdspchain(t_object* p, t_object** chain);
void jpatcher_setproject(t_object* p, t_object* project);
void jpatcher_frontcoll(t_object* p, t_object* collective, long flag);
t_object* jpatcher_gethub(t_object* p, long flag);
void jpatcher_domakemixerpatcherowner(t_object* p);
}

TEST(PatcherWindows, SubpatcherFindsItsTopLevelChain)
{
    TestPatcher top;
    t_object* sub = jbox_get_object(top.box("obj-1", "p inner"));
    ASSERT_TRUE(sub);
    t_object* chain = nullptr;
    jpatcher_getdspchain(sub, &chain);
    EXPECT_EQ(chain, nullptr);

    // Any object stands for the chain here; only the search is tested.
    t_object* stand_in = top.obj;
    top->dspchain = stand_in;
    jpatcher_getdspchain(sub, &chain);
    EXPECT_EQ(chain, stand_in);

    TestPatcher loose;
    top->dspchain = nullptr;
    reinterpret_cast<t_jpatcher*>(loose.obj)->enclosingpatcher = top.obj;
    top->dspchain = stand_in;
    gensym("__poly~__")->thing = top.obj;
    jpatcher_getdspchain(loose.obj, &chain);
    EXPECT_EQ(chain, nullptr);
    gensym("__poly~__")->thing = nullptr;
    jpatcher_getdspchain(loose.obj, &chain);
    EXPECT_EQ(chain, stand_in);
    top->dspchain = nullptr;
    reinterpret_cast<t_jpatcher*>(loose.obj)->enclosingpatcher = nullptr;
}

TEST(PatcherLinks, ProjectAndFrontedCollective)
{
    TestPatcher p;
    TestPatcher project;
    jpatcher_setproject(p.obj, project.obj);
    EXPECT_EQ(p->project, project.obj);
    EXPECT_EQ(p->toolbarid, gensym("projectpatcher"));
    jpatcher_setproject(p.obj, nullptr);
    EXPECT_EQ(p->project, nullptr);

    // Without a flag the collective is only set; the patcher is then read-only.
    jpatcher_frontcoll(p.obj, nullptr, 0);
    EXPECT_EQ(p->noedit, 1);

    // No hub and no mixer engine exist: none, and nothing made.
    EXPECT_EQ(jpatcher_gethub(p.obj, 0), nullptr);
    jpatcher_domakemixerpatcherowner(p.obj);
    EXPECT_EQ(p->mixerqelem, nullptr);
}
