// watch_search_test.cpp: the fast cache follows its folders through their
// watchers: a file made in a search folder is found without a rescan of the
// search path.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "files/fileformats_internal.h"
#include "files/locate_internal.h"
#include "files/pathlists_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"
#include "kiv/locate.h"
#include "kiv/pathlists.h"
#include "temp_tree.h"

namespace {

using Clock = std::chrono::steady_clock;

// The main tick's two scheduler steps: the global scheduler's poll moves the
// time on, the main-thread scheduler runs the watchers' updates.
void tick()
{
    sched_poll(1);
    scheduler_tickmainthread();
}

const t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');

class WatchedSearchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(tree_.root().empty());
        path_init();
        fileformat_init();   // the start-up step of file formats: ".txt" is 'TEXT'
        char name[PATH_NAME_SIZE];
        ASSERT_EQ(path_frompathname(tree_.folder("search").c_str(), &folder_, name), 0);
        tree_.file("search/old.txt", "old");
        saved_search_ = g_pathlist_search;
        saved_default_ = g_pathlist_default;
        saved_slow_ = locate_getslowbutcomplete();
        g_pathlist_default = nullptr;
        g_pathlist_search = pathlink_new(folder_, folder_, 0, 0);
        // Only the cache answers: the folder-by-folder search would find the
        // file whether or not the watcher told the cache.
        locate_setslowbutcomplete(0);
        path_buildcache();
        sched_start();
    }
    void TearDown() override
    {
        path_freelist(g_pathlist_search);
        g_pathlist_search = nullptr;
        path_buildcache();   // drops the cache's watcher on our folder
        g_pathlist_search = saved_search_;
        g_pathlist_default = saved_default_;
        locate_setslowbutcomplete(saved_slow_);
        systimer_stop();
    }

    bool found(const char* name)
    {
        char buf[PATH_NAME_SIZE];
        strcpy(buf, name);
        short path = 0;
        t_fourcc type = 0;
        return locatefile_extended(buf, &path, &type, &kText, 1) == 0 && path == folder_;
    }
    // Polls the main-thread scheduler until the answer is the one wanted;
    // the deadline only keeps a broken build from hanging.
    bool poll_until_found(const char* name, bool wanted)
    {
        auto end = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < end) {
            tick();
            if (found(name) == wanted)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    TempTree tree_;
    short folder_ = 0;
    t_pathlink* saved_search_ = nullptr;
    t_pathlink* saved_default_ = nullptr;
    long saved_slow_ = 0;
};

TEST_F(WatchedSearchFolder, ANewFileIsFoundWithoutARescan)
{
    ASSERT_TRUE(found("old.txt"));
    ASSERT_FALSE(found("new.txt"));
    tree_.file("search/new.txt", "new");
    EXPECT_TRUE(poll_until_found("new.txt", true));
}

}  // namespace
