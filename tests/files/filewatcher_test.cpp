// filewatcher_test.cpp: file watchers on real files, through both sources of
// notices (the "fseventwatcher" bundle and the fallback folder watch),
// driving the main-thread scheduler poll until a deadline, or on a held time
// that the test steps where it counts the watcher's second.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "files/filewatcher_internal.h"
#include "files/temp_tree.h"
#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/critical.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "support/post_capture.h"
#include "support/bundle_host.h"
#include "support/syslog_capture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The main tick's two scheduler steps: the global scheduler's poll moves the
// time on, the main-thread scheduler runs the watchers' updates.
void tick()
{
    sched_poll(1);
    scheduler_tickmainthread();
}

// The owner that is told "filechanged": it keeps what it was told.
struct t_owner {
    t_object o_ob;
    std::vector<std::string>* o_names;
    std::vector<short>* o_paths;
    void** o_free_on_notice;   // a watcher to free inside the answer, or null
};

void owner_filechanged(t_owner* x, const char* name, t_atom_long path)
{
    x->o_names->push_back(name);
    x->o_paths->push_back((short)path);
    if (x->o_free_on_notice && *x->o_free_on_notice) {
        object_free(*x->o_free_on_notice);
        *x->o_free_on_notice = nullptr;
    }
}

t_class* owner_class()
{
    static t_class* c = [] {
        t_class* k = class_new("watchowner", nullptr, nullptr, (long)sizeof(t_owner), nullptr, 0);
        class_addmethod(k, (method)owner_filechanged, "filechanged", A_CANT, 0);
        return k;
    }();
    return c;
}

enum class Source { bundle, fallback };

std::string source_name(const ::testing::TestParamInfo<Source>& info)
{
    return info.param == Source::bundle ? "Bundle" : "Fallback";
}

class FileWatcher : public ::testing::TestWithParam<Source> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(tree_.root().empty());
        if (GetParam() == Source::bundle) {
            if (!binary_serves_as_libkiv())
                GTEST_SKIP() << "this test binary neither exports the plug-in interface nor "
                                "answers for libkiv.so, so the fseventwatcher bundle cannot "
                                "bind to it";
            filewatcher_setextensionsfolder(KIV_TEST_APP_DIR
                                            "/Kiv.app/Contents/support/extensions");
        } else {
            filewatcher_setextensionsfolder(tree_.folder("noextensions").c_str());
        }
        filewatcher_resetclasssearch();
        char name[PATH_NAME_SIZE];
        ASSERT_EQ(path_frompathname(tree_.root().c_str(), &folder_, name), 0);
        owner_ = (t_owner*)object_alloc(owner_class());
        owner_->o_names = &names_;
        owner_->o_paths = &paths_;
        owner_->o_free_on_notice = nullptr;
        sched_start();
        poll_for(std::chrono::milliseconds(20));
    }
    void TearDown() override
    {
        if (watcher_)
            object_free(watcher_);
        if (owner_)
            object_free(owner_);
        systimer_stop();
        filewatcher_setextensionsfolder(nullptr);
        filewatcher_resetclasssearch();
    }

    void* watch(const char* name)
    {
        watcher_ = filewatcher_new(&owner_->o_ob, folder_, name);
        return watcher_;
    }
    t_filewatcher* w() const { return (t_filewatcher*)watcher_; }

    // Polls the main-thread scheduler, as the application's loop would.
    void poll_for(Clock::duration d)
    {
        auto end = Clock::now() + d;
        while (Clock::now() < end) {
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Polls until the owner has been told count times; the deadline only
    // keeps a broken build from hanging.
    bool poll_until_told(size_t count)
    {
        auto end = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < end && names_.size() < count) {
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return names_.size() >= count;
    }
    // Long enough for a pending update (one second) to have run.
    void settle() { poll_for(std::chrono::milliseconds(1600)); }

    // Stops the timer task: from now on the scheduler's time moves only by
    // step, so what the watcher counts does not depend on how fast the
    // machine runs or how long it leaves this process waiting.
    void hold_time()
    {
        systimer_stop();
        held_ = systimer_gettimertime();
        step(0);
    }
    // Moves the held time on and runs what fell due, as one main tick does.
    void step(double ms)
    {
        held_ += ms;
        systimer_settime(held_);
        tick();
    }
    // When the watcher's update is due, or -1 while it is not set. A notice
    // sets it on the source's thread, under the clock's region.
    double update_due() const
    {
        t_critical region = scheduler_get_clock_critical(scheduler_getglobal(1));
        critical_enter(region);
        auto* c = (t_clock*)w()->w_clock;
        double due = c->c_list ? c->c_time : -1.;
        critical_exit(region);
        return due;
    }
    // Waits until a notice has set the update a second after the held time;
    // the deadline only keeps a broken build from hanging.
    bool wait_for_notice() const
    {
        auto end = Clock::now() + std::chrono::seconds(10);
        while (update_due() != held_ + 1000.) {
            if (Clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Saves as editors often do, by renaming a draft over the file: one event
    // in the watched folder, so once it is noticed no later one of the same
    // save can move the update. The draft is written in a folder of its own
    // and stamped with the given time, so that saves closer together than
    // the file system's clock ticks still differ.
    void save_by_rename(const std::string& rel, const std::string& text, const timespec& stamp)
    {
        std::string draft = drafts_.path("draft");
        std::ofstream(draft, std::ios::trunc) << text;
        const timespec times[2] = {stamp, stamp};
        ASSERT_EQ(utimensat(AT_FDCWD, draft.c_str(), times, 0), 0);
        ASSERT_EQ(std::rename(draft.c_str(), tree_.path(rel).c_str()), 0);
    }

    void save(const std::string& rel, const std::string& text)
    {
        std::ofstream(tree_.path(rel), std::ios::trunc) << text;
    }

    TempTree tree_;
    TempTree drafts_;
    double held_ = 0.;
    short folder_ = 0;
    t_owner* owner_ = nullptr;
    void* watcher_ = nullptr;
    std::vector<std::string> names_;
    std::vector<short> paths_;
};

TEST_P(FileWatcher, TheSourceIsTheOneAskedFor)
{
    ASSERT_TRUE(watch(""));
    filewatcher_start(watcher_);
    EXPECT_EQ(w()->w_fsevent != nullptr, GetParam() == Source::bundle);
    EXPECT_EQ(w()->w_subscription != nullptr, GetParam() == Source::fallback);
    EXPECT_EQ(filewatcher_classunavailable(), GetParam() == Source::fallback ? 1 : 0);
}

// Saves of equal size within one second leave "moddate" as it was: only the
// finer stamp tells them apart. The time is held, so the saves land 150 ms
// apart, stamped so on disk too, and the second after the last is counted
// exactly.
TEST_P(FileWatcher, ThreeQuickSavesGiveOneNoticeAfterTheLast)
{
    tree_.file("song.txt", "aaaa");
    struct stat first;
    ASSERT_EQ(stat(tree_.path("song.txt").c_str(), &first), 0);
    ASSERT_TRUE(watch("song.txt"));
    filewatcher_start(watcher_);
    ASSERT_EQ(object_attr_getlong(watcher_, gensym("started")), 1);
    hold_time();
    timespec stamp = first.st_mtim;
    int saves = 0;
    for (const char* text : {"bbbb", "cccc", "dddd"}) {
        if (saves++)
            step(150);
        stamp.tv_nsec += 150000000;
        if (stamp.tv_nsec >= 1000000000) {
            stamp.tv_sec++;
            stamp.tv_nsec -= 1000000000;
        }
        ASSERT_NO_FATAL_FAILURE(save_by_rename("song.txt", text, stamp));
        ASSERT_TRUE(wait_for_notice()) << "save " << saves << " was never noticed";
    }
    step(999);
    EXPECT_TRUE(names_.empty()) << "told before a second had passed since the last save";
    step(1);
    EXPECT_EQ(names_, std::vector<std::string>{"song.txt"});
    EXPECT_EQ(paths_, std::vector<short>{folder_});
    step(2000);
    EXPECT_EQ(names_.size(), 1u);
}

// A notice that comes while the main thread has not ticked for a while, as
// during a long load, still waits its second: it counts from the notice.
TEST_P(FileWatcher, ANoticeWhileTheMainThreadIsBusyStillWaitsASecond)
{
    ASSERT_TRUE(watch(""));
    filewatcher_start(watcher_);
    hold_time();
    held_ += 5000.;
    systimer_settime(held_);
    filewatcher_notice(w());
    step(999);
    EXPECT_TRUE(names_.empty()) << "told before a second had passed since the notice";
    step(1);
    EXPECT_EQ(names_, std::vector<std::string>{""});
}

TEST_P(FileWatcher, ANoticeWithoutChangeTellsAFolderOwnerOnly)
{
    tree_.file("song.txt");
    ASSERT_TRUE(watch("song.txt"));
    filewatcher_start(watcher_);
    filewatcher_notice(w());
    settle();
    EXPECT_TRUE(names_.empty());

    object_free(watcher_);
    ASSERT_TRUE(watch(""));
    filewatcher_start(watcher_);
    filewatcher_notice(w());
    ASSERT_TRUE(poll_until_told(1));
    settle();
    EXPECT_EQ(names_, std::vector<std::string>{""});
}

TEST_P(FileWatcher, DeletingTheFileTellsOnceWithDateZero)
{
    tree_.file("song.txt");
    ASSERT_TRUE(watch("song.txt"));
    filewatcher_start(watcher_);
    EXPECT_NE(object_attr_getlong(watcher_, gensym("moddate")), 0);
    unlink(tree_.path("song.txt").c_str());
    ASSERT_TRUE(poll_until_told(1));
    filewatcher_notice(w());
    settle();
    EXPECT_EQ(names_.size(), 1u);
    EXPECT_EQ(object_attr_getlong(watcher_, gensym("moddate")), 0);
}

TEST_P(FileWatcher, AMissingFileIsLoggedAndStaysStopped)
{
    SyslogCapture log;
    PostCapture posts;
    ASSERT_TRUE(watch("missing.txt"));
    filewatcher_start(watcher_);
    EXPECT_EQ(log.text(), "filewatcher_start: file [root:" + tree_.root() +
                              "/missing.txt] doesn't appear to exist\n");
    EXPECT_TRUE(posts.lines().empty());
    EXPECT_EQ(object_attr_getlong(watcher_, gensym("started")), 0);
    EXPECT_EQ(w()->w_fsevent, nullptr);
    EXPECT_EQ(w()->w_subscription, nullptr);
}

TEST_P(FileWatcher, ANameThatIsAFolderWatchesThatFolder)
{
    tree_.folder("sounds");
    short sounds = 0;
    ASSERT_EQ(path_getpath(folder_, "sounds", &sounds), 0);
    ASSERT_TRUE(watch("sounds"));
    EXPECT_EQ(w()->w_name[0], 0);
    EXPECT_EQ(object_attr_getlong(watcher_, gensym("path")), sounds);
    filewatcher_start(watcher_);
    tree_.file("sounds/new.wav");
    ASSERT_TRUE(poll_until_told(1));
    EXPECT_EQ(names_[0], "");
    EXPECT_EQ(paths_[0], sounds);
}

TEST_P(FileWatcher, StopSilencesAndStartWatchesAgain)
{
    tree_.file("song.txt", "a");
    ASSERT_TRUE(watch("song.txt"));
    filewatcher_start(watcher_);
    save("song.txt", "b");
    filewatcher_stop(watcher_);
    EXPECT_EQ(object_attr_getlong(watcher_, gensym("started")), 0);
    save("song.txt", "cc");
    settle();
    EXPECT_TRUE(names_.empty());

    filewatcher_start(watcher_);
    save("song.txt", "ddd");
    ASSERT_TRUE(poll_until_told(1));
    settle();
    EXPECT_EQ(names_.size(), 1u);
}

// Freeing a started watcher while its folder churns ends every notice:
// nothing reaches the owner afterwards and nothing touches the freed record.
TEST_P(FileWatcher, FreeingAStartedWatcherEndsItsNotices)
{
    tree_.file("song.txt");
    ASSERT_TRUE(watch(""));
    filewatcher_start(watcher_);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; !done.load(); i++)
            std::ofstream(tree_.path("s" + std::to_string(i % 8))) << i;
    });
    poll_for(std::chrono::milliseconds(100));
    object_free(watcher_);
    watcher_ = nullptr;
    poll_for(std::chrono::milliseconds(100));
    done.store(true);
    writer.join();
    settle();
    EXPECT_TRUE(names_.empty());
}

TEST_P(FileWatcher, AnOwnerMayFreeTheWatcherInItsAnswer)
{
    ASSERT_TRUE(watch(""));
    owner_->o_free_on_notice = &watcher_;
    filewatcher_start(watcher_);
    tree_.file("new.txt");
    ASSERT_TRUE(poll_until_told(1));
    EXPECT_EQ(watcher_, nullptr);
}

// Many watchers of one folder share the kernel's watch: stopping one leaves
// the others told.
TEST_P(FileWatcher, WatchersOfOneFolderAreIndependent)
{
    ASSERT_TRUE(watch(""));
    void* other = filewatcher_new(&owner_->o_ob, folder_, "");
    filewatcher_start(watcher_);
    filewatcher_start(other);
    filewatcher_stop(other);
    tree_.file("new.txt");
    ASSERT_TRUE(poll_until_told(1));
    settle();
    EXPECT_EQ(names_.size(), 1u);
    object_free(other);
}

TEST_P(FileWatcher, AnOwnerWithoutTheMethodIsToldItDoesNotUnderstand)
{
    static t_class* mute =
        class_new("muteowner", nullptr, nullptr, (long)sizeof(t_object), nullptr, 0);
    auto* owner = (t_object*)object_alloc(mute);
    watcher_ = filewatcher_new(owner, folder_, "");
    filewatcher_start(watcher_);
    PostCapture posts;
    filewatcher_notice(w());
    auto end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end && posts.lines().empty()) {
        tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(posts.texts(), std::vector<std::string>{"doesn't understand \"filechanged\""});
    EXPECT_EQ(posts.lines()[0].obj, owner);
    object_free(watcher_);
    watcher_ = nullptr;
    object_free(owner);
}

INSTANTIATE_TEST_SUITE_P(Sources, FileWatcher,
                         ::testing::Values(Source::bundle, Source::fallback), source_name);

TEST(FileWatcherClass, AFolderWithoutTheBundleMakesTheClassUnavailable)
{
    TempTree tree;
    filewatcher_setextensionsfolder(tree.root().c_str());
    filewatcher_resetclasssearch();
    char name[PATH_NAME_SIZE];
    short path = 0;
    ASSERT_EQ(path_frompathname(tree.root().c_str(), &path, name), 0);
    void* w = filewatcher_new(nullptr, path, "");
    EXPECT_EQ(filewatcher_classunavailable(), 1);
    object_free(w);
    filewatcher_setextensionsfolder(nullptr);
    filewatcher_resetclasssearch();
}

TEST(FileWatcherClass, ACollectiveIsNeverWatched)
{
    TempTree tree;
    filewatcher_setextensionsfolder(tree.root().c_str());
    filewatcher_resetclasssearch();
    SyslogCapture log;
    void* w = filewatcher_new(nullptr, 12, "song.txt");
    filewatcher_start(w);
    EXPECT_EQ(object_attr_getlong(w, gensym("started")), 0);
    EXPECT_EQ(log.text(), "");
    object_free(w);
    filewatcher_setextensionsfolder(nullptr);
    filewatcher_resetclasssearch();
}

}  // namespace
