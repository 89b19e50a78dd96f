// asyncfile_test.cpp: requests carried out in order on the worker, the
// refusals (a full ring, a terminate begun, a wait from the worker), and
// sizes that agree with the file handle's.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/asyncfile_internal.h"
#include "files/temp_tree.h"
#include "kiv/fileops.h"

namespace {

// Holds the worker inside a callback until the test lets it go.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    // Two flags for two directions: entered tells the test that the worker is inside the callback,
    // open lets the worker out. Both are kept under m and tested by the waits, so a notify that
    // comes before the wait is not lost.
    bool entered = false, open = false;

    void hold()
    {
        std::unique_lock<std::mutex> lock(m);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }
    void wait_entered()
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return entered; });
    }
    // open is not set back, so a gate works once; a later hold() would pass straight through.
    void release()
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

struct Record {
    std::mutex m;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
};

void record_done(t_asyncfile_params* p)
{
    // context points to an array of two pointers: the Record, then a small number stored as a
    // pointer, hence the cast through intptr_t. The array must live until the callback has run.
    auto* r = (Record*)((void**)p->context)[0];
    std::lock_guard<std::mutex> lock(r->m);
    r->order.push_back((int)(intptr_t)((void**)p->context)[1]);
    r->threads.push_back(std::this_thread::get_id());
}

void gate_hold(t_asyncfile_params* p) { ((Gate*)p->context)->hold(); }

struct AsyncFiles : ::testing::Test {
    TempTree tree;
    short folder = 0;
    t_asyncfile* file = nullptr;

    void SetUp() override
    {
        asyncfile_reset();
        folder = posix_folder_id(tree.root());
        tree.file("data.bin", "0123456789");
        ASSERT_EQ(asyncfile_create("data.bin", folder, READ_PERM, 0, &file, 0), 0);
    }
    void TearDown() override
    {
        asyncfile_close(file);
        asyncfile_reset();
    }

    // A waiting request: by the time it returns every earlier one is done.
    // Retried while the ring is full.
    void drain()
    {
        // p can live on the stack because the call returns after the request is done. Once
        // asyncfile_terminate() has begun requests are refused too, and this loop would not end;
        // the terminate test joins its thread instead.
        t_asyncfile_params p{};
        p.file = file;
        p.flags = ASYNCFILE_FLAG_WAIT;
        while (asyncfile_read(&p) != 0)
            std::this_thread::yield();
    }
};

TEST_F(AsyncFiles, ReadsCompleteInOrderOnTheWorker)
{
    Record rec;
    char a[4] = {}, b[4] = {};
    void* ctx1[2] = {&rec, (void*)1};
    void* ctx2[2] = {&rec, (void*)2};
    t_asyncfile_params p1{}, p2{};
    // The 4 is the count wanted, a the buffer and the 0 after it the position. p2 reads from
    // position 6, so b gets "6789".
    p1 = {file, 0, 0, 4, 0, a, 0, record_done, ctx1, 0};
    p2 = {file, 0, 0, 4, 0, b, 6, record_done, ctx2, 0};
    ASSERT_EQ(asyncfile_read(&p1), 0);
    ASSERT_EQ(asyncfile_read(&p2), 0);
    drain();
    EXPECT_EQ(rec.order, (std::vector<int>{1, 2}));
    ASSERT_EQ(rec.threads.size(), 2u);
    EXPECT_NE(rec.threads[0], std::this_thread::get_id());
    EXPECT_EQ(std::string(a, 4), "0123");
    EXPECT_EQ(std::string(b, 4), "6789");
    EXPECT_EQ(p1.done, 4u);
    EXPECT_EQ(p1.result, 0);
}

TEST_F(AsyncFiles, AReadAtTheEndMovesNothing)
{
    char buf[4];
    t_asyncfile_params p{};
    p.file = file;
    p.flags = ASYNCFILE_FLAG_WAIT;
    p.requested = 4;
    p.buffer = buf;
    p.position = 10;
    // The request itself is accepted, hence 0. That nothing could be read shows in done and
    // result, which the wait flag makes ready on return.
    ASSERT_EQ(asyncfile_read(&p), 0);
    EXPECT_EQ(p.done, 0u);
    EXPECT_EQ(p.result, -39);
}

TEST_F(AsyncFiles, AFullRingRefusesTheNext)
{
    Gate gate;
    t_asyncfile_params held{};
    held.file = file;
    held.callback = gate_hold;
    held.context = &gate;
    ASSERT_EQ(asyncfile_read(&held), 0);
    // The held request has left the ring once its callback runs, so the ring is empty and takes
    // exactly 4096 more.
    gate.wait_entered();
    std::vector<t_asyncfile_params> queued(4096);
    for (auto& p : queued) {
        p.file = file;
        ASSERT_EQ(asyncfile_read(&p), 0);
    }
    t_asyncfile_params extra{};
    extra.file = file;
    EXPECT_EQ(asyncfile_read(&extra), -1);
    // Must come before drain(): with the worker held the ring stays full, and drain() would retry
    // for ever.
    gate.release();
    drain();
}

TEST_F(AsyncFiles, AfterTerminateOnlyQueuedRequestsRun)
{
    Gate gate;
    Record rec;
    void* ctx[2] = {&rec, (void*)7};
    t_asyncfile_params held{}, queued{}, late{};
    held.file = file;
    held.callback = gate_hold;
    held.context = &gate;
    queued.file = file;
    queued.callback = record_done;
    queued.context = ctx;
    late = queued;
    ASSERT_EQ(asyncfile_read(&held), 0);
    gate.wait_entered();
    ASSERT_EQ(asyncfile_read(&queued), 0);
    // On a thread of its own, because asyncfile_terminate() waits for the worker, and the worker
    // is held until release() below.
    std::thread quitting([] { asyncfile_terminate(); });
    // late must be sent after the terminate has begun, or it would be queued behind the others and
    // add a second 7.
    while (!asyncfile_isterminating())
        std::this_thread::yield();
    EXPECT_EQ(asyncfile_read(&late), -1);
    gate.release();
    quitting.join();
    EXPECT_EQ(rec.order, (std::vector<int>{7}));
    // The worker is gone: the file is closed here, in line.
    asyncfile_reset();
}

TEST_F(AsyncFiles, AWaitFromTheWorkerIsRefused)
{
    struct Probe {
        t_asyncfile* file;
        // Starts at 0, so the -1 below must come from asyncfile_geteof(), which would otherwise
        // wait for the very thread it runs on.
        t_kiv_err answer = 0;
    } probe{file};
    t_asyncfile_params p{};
    p.file = file;
    p.context = &probe;
    p.callback = [](t_asyncfile_params* q) {
        auto* pr = (Probe*)q->context;
        long size = 0;
        pr->answer = asyncfile_geteof(pr->file, &size);
    };
    ASSERT_EQ(asyncfile_read(&p), 0);
    drain();
    EXPECT_EQ(probe.answer, -1);
}

TEST_F(AsyncFiles, ClosingAFailedCreateQueuesNothing)
{
    t_asyncfile* missing = nullptr;
    EXPECT_NE(asyncfile_create("missing.bin", folder, READ_PERM, 0, &missing, 0), 0);
    // A failed create still hands out an object, with a null fh, and the caller closes it like any
    // other.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->fh, nullptr);
    unsigned long long before = asyncfile_requestcount();
    EXPECT_EQ(asyncfile_close(missing), 0);
    EXPECT_EQ(asyncfile_requestcount(), before);
}

TEST_F(AsyncFiles, SizesAgreeWithTheFileHandle)
{
    // The starting values differ, so that two calls which wrote nothing could not look equal.
    long size = -1, direct = -2;
    EXPECT_EQ(asyncfile_geteof(file, &size), 0);
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile("data.bin", folder, &fh, READ_PERM), 0);
    sysfile_geteof(fh, &direct);
    sysfile_close(fh);
    EXPECT_EQ(size, direct);

    t_asyncfile* rw = nullptr;
    ASSERT_EQ(asyncfile_create("grow.bin", folder, READWRITE_PERM, 0, &rw, 0), 0);
    EXPECT_EQ(asyncfile_seteof(rw, 100), 0);
    EXPECT_EQ(asyncfile_geteof(rw, &size), 0);
    EXPECT_EQ(size, 100);
    asyncfile_close(rw);
}

}  // namespace
