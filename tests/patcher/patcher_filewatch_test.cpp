// patcher_filewatch_test.cpp: every patcher loaded from a file hears when
// the file changes on disk, through one watcher per file shared by all.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/registry.h"
#include "files/filewatcher_internal.h"
#include "files/temp_tree.h"
#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"
#include "patcher/patcher_services.h"
#include "patcher/services_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// The object that owns a patcher without a box: it logs "pupdate" and may
// open the file again while it is told, as a reload does.
struct t_holder {
    t_object ob;
    // Counts only the updates that name this holder as the owner.
    long told;
    std::vector<std::unique_ptr<TestPatcher>>* opened;  // reopen here when set
    // Collects the holders made during a notice, so that the fixture can free them.
    std::vector<t_object*>* holders;
    const char* file;
    short path;
    std::unique_ptr<TestPatcher>* dispose;  // freed while told, when set
};

// Declared ahead because the pieces form a circle: the class needs holder_pupdate, which calls
// holder_new, which needs the class.
t_class* holder_class();

t_holder* holder_new()
{
    auto* h = static_cast<t_holder*>(object_alloc(holder_class()));
    // object_alloc runs no C++ constructor, so every field the update handler tests is set here.
    h->told = 0;
    h->opened = nullptr;
    h->holders = nullptr;
    h->file = nullptr;
    h->path = 0;
    h->dispose = nullptr;
    return h;
}

// The owner is put in place before the file name, because naming the file is what starts the
// watching. The patcher keeps a plain pointer, so the owner must outlive it.
void open_file(TestPatcher& p, t_holder* owner, const char* file, short path)
{
    p->assoc = &owner->ob;
    jpatcher_filename(p.obj, file, path);
}

void holder_pupdate(t_holder* h, t_object* owner, t_object*)
{
    if (owner == &h->ob)
        h->told++;
    // Frees the patcher whose update is being handled. The holder is a separate object, so its
    // fields can still be used below.
    if (h->dispose)
        h->dispose->reset();
    if (h->opened) {
        t_holder* other = holder_new();
        // Recorded before the patcher is opened, so the new holder is freed at the end in any
        // case.
        h->holders->push_back(&other->ob);
        h->opened->push_back(std::make_unique<TestPatcher>());
        open_file(*h->opened->back(), other, h->file, h->path);
    }
}

t_class* holder_class()
{
    // One class for the whole process, built on first use.
    static t_class* c = [] {
        t_class* k = class_new("pupdateholder", nullptr, nullptr, sizeof(t_holder), nullptr, 0);
        class_addmethod(k, (method)holder_pupdate, "pupdate", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Hears what a patcher tells its clients.
struct t_listener {
    t_object ob;
    void* obex;
    std::vector<std::string>* heard;
};

// Logs the name of each notice and ignores who sent it and its data.
t_kiv_err listener_notify(t_listener* x, t_symbol*, t_symbol* msg, void*, void*)
{
    x->heard->push_back(msg->name);
    return 0;
}

t_listener* listener_new(std::vector<std::string>* heard)
{
    static t_class* c = [] {
        t_class* k = class_new("pupdatelistener", nullptr, nullptr, sizeof(t_listener), nullptr, 0);
        class_obexoffset_set(k, (long)offsetof(t_listener, obex));
        class_addmethod(k, (method)listener_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto* x = static_cast<t_listener*>(object_alloc(c));
    x->heard = heard;
    return x;
}

class Watching : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(tree_.root().empty());
        // Notices come from the folder watch of the files layer, which needs
        // no outside bundle.
        filewatcher_setextensionsfolder(tree_.folder("noextensions").c_str());
        filewatcher_resetclasssearch();
        // The file has to exist before a test opens and watches it.
        tree_.file("abs.kivpat", "{}");
        char name[PATH_NAME_SIZE];
        ASSERT_EQ(path_frompathname(tree_.root().c_str(), &folder_, name), 0);
        ASSERT_TRUE(folder_ & 0x8000) << "a folder's path ID has bit 15 set";
        // Managers may already exist when a test starts, so the tests compare against this count
        // and not against zero.
        baseline_ = filewatchermanager_count();
        sched_start();
        a_ = holder_new();
        b_ = holder_new();
    }
    void TearDown() override
    {
        // Patchers go first, because each one points to its holder through assoc. Freeing the
        // holders earlier would leave those pointers dangling.
        p1_.reset();
        p2_.reset();
        opened_.clear();
        object_free(a_);
        object_free(b_);
        for (t_object* h : holders_)
            object_free(h);
        systimer_stop();
        // Undoes the process-wide folder setting made in SetUp, so it does not carry over into
        // later tests.
        filewatcher_setextensionsfolder(nullptr);
        filewatcher_resetclasssearch();
    }

    // Opens the same file twice, under two different owners.
    void open_both()
    {
        p1_ = std::make_unique<TestPatcher>();
        p2_ = std::make_unique<TestPatcher>();
        open_file(*p1_, a_, "abs.kivpat", folder_);
        open_file(*p2_, b_, "abs.kivpat", folder_);
    }

    // Runs one round by hand, scheduler first and then the main thread. The test thread itself
    // must keep calling this while it waits for a notice.
    static void tick()
    {
        sched_poll(1);
        scheduler_tickmainthread();
    }
    // Polls until both owners were told; the deadline only keeps a broken
    // build from hanging. Then long enough for a second notice to show.
    void poll_until_both_told()
    {
        auto end = Clock::now() + std::chrono::seconds(6);
        while (Clock::now() < end && (a_->told < 1 || b_->told < 1)) {
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Keeps ticking for another 1.6 seconds after both were told. A duplicate notice in that
        // time would raise a count to 2 and fail the test.
        auto settle = Clock::now() + std::chrono::milliseconds(1600);
        while (Clock::now() < settle) {
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    TempTree tree_;
    short folder_ = 0;
    long baseline_ = 0;
    t_holder* a_ = nullptr;
    t_holder* b_ = nullptr;
    std::unique_ptr<TestPatcher> p1_, p2_;
    std::vector<std::unique_ptr<TestPatcher>> opened_;
    // Plain pointers owned by the fixture; TearDown frees them after the patchers in opened_.
    std::vector<t_object*> holders_;
};

}  // namespace

// Each patcher has a client of its own, but both clients lead to one manager, so the count rises
// by one and not by two.
TEST_F(Watching, TwoInstancesShareOneManagerAndHearARewriteOnce)
{
    open_both();
    t_object* c1 = (*p1_)->filewatcher;
    t_object* c2 = (*p2_)->filewatcher;
    ASSERT_NE(c1, nullptr);
    ASSERT_NE(c2, nullptr);
    EXPECT_NE(c1, c2);
    t_object* manager = filewatcherclient_getmanager(c1);
    EXPECT_EQ(filewatcherclient_getmanager(c2), manager);
    EXPECT_EQ(filewatchermanager_count(), baseline_ + 1);
    void* watcher = filewatchermanager_getwatcher(manager);
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(object_attr_getlong(watcher, gensym("started")), 1);

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The temporary stream is closed at the end of this statement, so the whole new text is
    // written before polling starts.
    std::ofstream(tree_.path("abs.kivpat"), std::ios::trunc) << "{ \"patcher\": {} }";
    poll_until_both_told();
    EXPECT_EQ(a_->told, 1);
    EXPECT_EQ(b_->told, 1);

    // The manager lives as long as one client is left: it stays when the first patcher goes and
    // disappears with the second.
    p1_.reset();
    EXPECT_EQ(filewatchermanager_count(), baseline_ + 1);
    p2_.reset();
    EXPECT_EQ(filewatchermanager_count(), baseline_);
}

TEST_F(Watching, ClientsMadeDuringANoticeHearOnlyTheNextOne)
{
    open_both();
    // From here on, the first owner opens the file again each time it is told.
    a_->opened = &opened_;
    a_->holders = &holders_;
    a_->file = "abs.kivpat";
    a_->path = folder_;
    t_object* manager = filewatcherclient_getmanager((*p1_)->filewatcher);
    // Called directly, so the notice is delivered before the call returns, with no disk change or
    // polling involved.
    filewatchermanager_filechanged(manager);
    EXPECT_EQ(a_->told, 1);
    EXPECT_EQ(b_->told, 1);
    ASSERT_EQ(opened_.size(), 1u);
    // The cast back is valid because ob is the first member of the holder.
    auto* reopened = reinterpret_cast<t_holder*>(holders_[0]);
    // The new client joined the same manager in the middle of the round, yet was not told in that
    // round. Telling it would let every reload trigger another.
    EXPECT_EQ(reopened->told, 0);
    EXPECT_EQ(filewatcherclient_getmanager((*opened_[0])->filewatcher), manager);

    // Stops the reopening, so the second round adds no further patchers.
    a_->opened = nullptr;
    filewatchermanager_filechanged(manager);
    EXPECT_EQ(reopened->told, 1);
    EXPECT_EQ(a_->told, 2);
}

// The sender's owner stays at 0 while the other one hears the change once.
TEST_F(Watching, NotifyingTheOthersSkipsTheSender)
{
    open_both();
    filewatcherclient_notifyotherclients((*p1_)->filewatcher);
    EXPECT_EQ(a_->told, 0);
    EXPECT_EQ(b_->told, 1);
}

TEST_F(Watching, OnlyFoldersOfTheSearchPathAreWatched)
{
    TestPatcher p;
    // Path 0 names no folder to watch, so the patcher gets no client.
    jpatcher_filename(p.obj, "abs.kivpat", 0);
    EXPECT_EQ(p->filewatcher, nullptr);
    jpatcher_filename(p.obj, "abs.kivpat", folder_);
    t_object* first = p->filewatcher;
    ASSERT_NE(first, nullptr);
    // The same file keeps its client; another file gets a new one.
    jpatcher_filename(p.obj, "abs.kivpat", folder_);
    EXPECT_EQ(p->filewatcher, first);
    tree_.file("other.kivpat", "{}");
    jpatcher_filename(p.obj, "other.kivpat", folder_);
    ASSERT_NE(p->filewatcher, nullptr);
    EXPECT_NE(filewatcherclient_getmanager(p->filewatcher), nullptr);
    // Still one above the start: changing to the other file released the first client, and its
    // manager went with it.
    EXPECT_EQ(filewatchermanager_count(), baseline_ + 1);
}

// With neither box nor owner there is nobody to reload the patcher, so its clients hear nothing
// either. Setting assoc is enough to change that.
TEST_F(Watching, APatcherWithoutBoxOrOwnerIgnoresTheChange)
{
    std::vector<std::string> heard;
    t_listener* l = listener_new(&heard);
    {
        TestPatcher bare;
        object_attach_byptr_register(l, bare.obj, gensym("nobox"));
        object_method(bare.obj, gensym("filechanged"));
        EXPECT_TRUE(heard.empty());

        bare->assoc = &a_->ob;
        object_method(bare.obj, gensym("filechanged"));
        EXPECT_EQ(a_->told, 1);
        // Searched for rather than compared as a whole list, since other notices may be logged as
        // well.
        EXPECT_NE(std::find(heard.begin(), heard.end(), "pupdate"), heard.end());
        // Detached while both objects exist, because the patcher is destroyed at the end of this
        // block and the listener only after it.
        object_detach_byptr(l, bare.obj);
    }
    object_free(l);
}

TEST_F(Watching, AnOwnerMayFreeItsPatcherWhileItReloads)
{
    open_both();
    a_->dispose = &p1_;
    // Taken before the call, because p1_ is emptied during it. The pointer must not be used
    // afterwards.
    t_object* p1 = p1_->obj;
    // The owner destroys the patcher while this very method is still running on it, so the method
    // has to cope with its object vanishing.
    object_method(p1, gensym("filechanged"));
    EXPECT_EQ(a_->told, 1);
    EXPECT_EQ(p1_, nullptr);
    // The second patcher still watches the file and keeps the manager alive.
    EXPECT_EQ(filewatchermanager_count(), baseline_ + 1);
}
