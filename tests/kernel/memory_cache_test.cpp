// memory_cache_test.cpp: small blocks from the per-thread cache: their sizes
// at the class edges, reuse, blocks freed on other threads, threads ending
// while their slabs hold live blocks, slabs given back, and the stops for
// overruns and second frees.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/memory_internal.h"
#include "kiv_build_settings.h"

namespace {

void fill(char* p, size_t n, int seed)
{
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<char>(i * 7 + seed);
}

bool filled(const char* p, size_t n, int seed)
{
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != static_cast<char>(i * 7 + seed))
            return false;
    }
    return true;
}

// Each side of every class edge, the largest size the cache serves and the
// first one past it.
const unsigned long kEdgeSizes[] = {1,   8,   15,  16,  17,  32,  33,  112, 113, 128, 129,
                                    240, 241, 304, 305, 432, 433, 495, 496, 497, 1000};

const std::string kFooterStop = "sysmem_ptrsize: seems like pointer 0x[0-9a-f]+ has corrupted "
                                "footer\nkiv: please forward crash log to " KIV_SUPPORT_ADDRESS;

// A thread that runs one job at a time, each to its end, while the test
// waits, so that blocks are made, kept and freed on threads that live on
// or have ended, in an order the test sets.
class Worker {
public:
    Worker() : thread_([this] { serve(); }) {}
    ~Worker() { end(); }

    void run(std::function<void()> job)
    {
        std::unique_lock<std::mutex> hold(lock_);
        job_ = std::move(job);
        changed_.notify_all();
        changed_.wait(hold, [&] { return !job_; });
    }

    // Ends the thread, and its cache with it.
    void end()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    void serve()
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            changed_.wait(hold, [&] { return job_ || stop_; });
            if (!job_)
                return;
            job_();
            job_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool stop_ = false;
    std::thread thread_;  // last, so it starts once the rest is set up
};

// The sanitizer build keeps the cache off for the rest of the system; these
// tests are about the cache, so they have it on in every build.
class SysmemCache : public ::testing::Test {
protected:
    void SetUp() override { was_ = sysmem_cache_use(1); }
    void TearDown() override { sysmem_cache_use(was_); }

private:
    long was_ = 0;
};

}  // namespace

TEST_F(SysmemCache, SizesAtTheClassEdgesKeepTheirBytesBesideTheirNeighbours)
{
    // Many of each, so neighbouring slots are all live and written: a slot
    // too small for its size would spoil its neighbour's bytes or footer.
    std::vector<char*> blocks;
    for (int round = 0; round < 40; ++round) {
        for (unsigned long n : kEdgeSizes) {
            char* p = sysmem_newptr(n);
            ASSERT_NE(p, nullptr) << n;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
            fill(p, n, static_cast<int>(blocks.size()));
            blocks.push_back(p);
        }
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        unsigned long n = kEdgeSizes[i % (sizeof kEdgeSizes / sizeof kEdgeSizes[0])];
        ASSERT_EQ(sysmem_ptrsize(blocks[i]), static_cast<long>(n));
        ASSERT_TRUE(filled(blocks[i], n, static_cast<int>(i))) << n;
    }
    for (char* p : blocks)
        EXPECT_EQ(sysmem_freeptr(p), 0);
}

TEST_F(SysmemCache, AFreedBlockIsTheNextOfItsClass)
{
    char* p = sysmem_newptr(40);
    sysmem_freeptr(p);
    // 33 to 32 + 16 share a class with 40; a size of another class does not
    // take the slot.
    char* other = sysmem_newptr(200);
    EXPECT_NE(other, p);
    char* q = sysmem_newptr(33);
    EXPECT_EQ(q, p);
    EXPECT_EQ(sysmem_ptrsize(q), 33);
    sysmem_freeptr(q);
    sysmem_freeptr(other);
}

TEST_F(SysmemCache, ResizingAcrossClassesKeepsTheBytes)
{
    const unsigned long steps[] = {16, 17, 128, 129, 496, 497, 4000, 496, 100, 1, 33};
    unsigned long old = 10;
    char* p = sysmem_newptr(old);
    fill(p, old, 3);
    for (unsigned long to : steps) {
        p = sysmem_resizeptrclear(p, to);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(sysmem_ptrsize(p), static_cast<long>(to));
        ASSERT_TRUE(filled(p, old < to ? old : to, 3)) << old << " -> " << to;
        for (unsigned long i = old; i < to; ++i)
            ASSERT_EQ(p[i], 0) << old << " -> " << to << " at " << i;
        fill(p, to, 3);
        old = to;
    }
    sysmem_freeptr(p);
}

TEST_F(SysmemCache, BlocksFreedOnAnotherThreadGoBackAndTheirSlabsWithThem)
{
    const long before = sysmem_cache_slabs();
    std::vector<char*> blocks;
    // Made on one thread, freed on another, then both threads end: every
    // slab the blocks took is given back, none twice.
    std::thread maker([&] {
        for (int i = 0; i < 20000; ++i) {
            size_t n = 1 + static_cast<size_t>(i * 37) % 496;
            char* p = sysmem_newptr(static_cast<unsigned long>(n));
            ASSERT_NE(p, nullptr);
            fill(p, n, i);
            blocks.push_back(p);
        }
    });
    maker.join();
    EXPECT_GT(sysmem_cache_slabs(), before);
    std::thread freer([&] {
        for (size_t i = 0; i < blocks.size(); ++i) {
            size_t n = 1 + (i * 37) % 496;
            ASSERT_TRUE(filled(blocks[i], n, static_cast<int>(i)));
            sysmem_freeptr(blocks[i]);
        }
    });
    freer.join();
    EXPECT_EQ(sysmem_cache_slabs(), before);
}

TEST_F(SysmemCache, ThreadsMakingAndFreingEachOthersBlocksAtOnceLoseNone)
{
    // Two threads hand blocks to each other while both make more: the slabs'
    // counts are kept under their class's lock, and each block is seen by
    // exactly one free.
    const long before = sysmem_cache_slabs();
    constexpr int kRounds = 20000;
    std::vector<char*> a_to_b(kRounds), b_to_a(kRounds);
    std::atomic<int> a_made{0}, b_made{0};
    auto worker = [&](std::vector<char*>& mine, std::atomic<int>& made, std::vector<char*>& theirs,
                      std::atomic<int>& theirs_made, int seed) {
        int freed = 0;
        for (int i = 0; i < kRounds; ++i) {
            char* p = sysmem_newptr(24);
            fill(p, 24, seed);
            mine[i] = p;
            made.store(i + 1, std::memory_order_release);
            while (freed < theirs_made.load(std::memory_order_acquire)) {
                EXPECT_TRUE(filled(theirs[freed], 24, 1 - seed + 2));
                sysmem_freeptr(theirs[freed++]);
            }
        }
        while (freed < kRounds) {
            if (freed < theirs_made.load(std::memory_order_acquire)) {
                EXPECT_TRUE(filled(theirs[freed], 24, 1 - seed + 2));
                sysmem_freeptr(theirs[freed++]);
            }
        }
    };
    std::thread a(worker, std::ref(a_to_b), std::ref(a_made), std::ref(b_to_a), std::ref(b_made), 2);
    std::thread b(worker, std::ref(b_to_a), std::ref(b_made), std::ref(a_to_b), std::ref(a_made), 1);
    a.join();
    b.join();
    EXPECT_EQ(sysmem_cache_slabs(), before);
}

TEST_F(SysmemCache, SlabsOfAThreadThatEndedAreTakenUpByTheNextAndReleasedWhenEmpty)
{
    const long before = sysmem_cache_slabs();
    std::vector<char*> kept;
    {
        Worker maker;
        maker.run([&] {
            std::vector<char*> made;
            for (int i = 0; i < 6000; ++i)
                made.push_back(sysmem_newptr(40));
            for (size_t i = 0; i < made.size(); ++i) {
                if (i % 2) {
                    fill(made[i], 40, static_cast<int>(i));
                    kept.push_back(made[i]);
                } else {
                    sysmem_freeptr(made[i]);
                }
            }
        });
    }
    // Its slabs outlive it, each holding live blocks and room beside them.
    const long left = sysmem_cache_slabs();
    EXPECT_GT(left, before);
    std::vector<char*> next(kept.size());
    Worker taker;
    taker.run([&] {
        for (char*& p : next) {
            p = sysmem_newptr(40);
            fill(p, 40, 7);
        }
    });
    EXPECT_LE(sysmem_cache_slabs(), left);
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_TRUE(filled(kept[i], 40, static_cast<int>(2 * i + 1))) << i;
    // Freed on a third thread, some while the taker lives and some after it
    // ended; once the third ends too, every slab is back.
    Worker freer;
    freer.run([&] {
        for (char* p : kept)
            sysmem_freeptr(p);
        for (size_t i = 0; i < next.size(); i += 2)
            sysmem_freeptr(next[i]);
    });
    taker.end();
    bool intact = true;
    freer.run([&] {
        for (size_t i = 1; i < next.size(); i += 2) {
            intact = intact && filled(next[i], 40, 7);
            sysmem_freeptr(next[i]);
        }
    });
    freer.end();
    EXPECT_TRUE(intact);
    EXPECT_EQ(sysmem_cache_slabs(), before);
}

TEST_F(SysmemCache, FreesRacingTheEndOfTheThreadThatMadeTheBlocksLoseNone)
{
    // The maker ends while the freer is still at its blocks, round after
    // round, so frees land before, during and after the maker gives up its
    // slabs, and later makers take over the records of earlier ones.
    const long before = sysmem_cache_slabs();
    constexpr int kBlocks = 3000;
    for (int round = 0; round < 20; ++round) {
        std::vector<char*> blocks(kBlocks);
        std::atomic<int> made{0};
        std::thread maker([&] {
            for (int i = 0; i < kBlocks; ++i) {
                blocks[i] = sysmem_newptr(1 + static_cast<unsigned long>(i * 37) % 200);
                made.store(i + 1, std::memory_order_release);
            }
        });
        std::thread freer([&] {
            for (int freed = 0; freed < kBlocks;) {
                if (freed < made.load(std::memory_order_acquire))
                    sysmem_freeptr(blocks[freed++]);
            }
        });
        maker.join();
        freer.join();
    }
    EXPECT_EQ(sysmem_cache_slabs(), before);
}

namespace {

// Frees, at its thread's end, blocks the thread made, and makes one more:
// made before the thread's first block, it is destroyed after the thread's
// cache has gone.
struct LateFreer {
    std::vector<char*> blocks;
    bool ok = true;
    std::atomic<bool>* done = nullptr;
    ~LateFreer()
    {
        for (size_t i = 0; i < blocks.size(); ++i) {
            ok = ok && filled(blocks[i], 64, static_cast<int>(i));
            sysmem_freeptr(blocks[i]);
        }
        char* late = sysmem_newptr(64);
        fill(late, 64, 9);
        ok = ok && late && sysmem_ptrsize(late) == 64 && filled(late, 64, 9);
        sysmem_freeptr(late);
        done->store(ok);
    }
};

thread_local LateFreer t_late_freer;

}  // namespace

TEST_F(SysmemCache, BlocksFreedAndMadeByAThreadsLastDestructorsGoBack)
{
    const long before = sysmem_cache_slabs();
    std::atomic<bool> done{false};
    std::thread t([&] {
        LateFreer& late = t_late_freer;
        late.done = &done;
        for (int i = 0; i < 3000; ++i) {
            char* p = sysmem_newptr(64);
            fill(p, 64, i);
            late.blocks.push_back(p);
        }
    });
    t.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(sysmem_cache_slabs(), before);
}

TEST_F(SysmemCache, FreeingAPatchersWorthOfBlocksLeavesFewSlabs)
{
    // The thread keeps a bounded list of free blocks per class; the rest go
    // back to their slabs, and a slab whose blocks are all back is released.
    const long before = sysmem_cache_slabs();
    std::vector<char*> blocks;
    for (int i = 0; i < 50000; ++i)
        blocks.push_back(sysmem_newptr(1 + static_cast<unsigned long>(i * 13) % 496));
    EXPECT_GT(sysmem_cache_slabs(), before + 100);
    for (char* p : blocks)
        sysmem_freeptr(p);
    // At most some 8 KB a class stays on this thread's lists, so no more
    // slabs than the classes hold at once.
    EXPECT_LE(sysmem_cache_slabs(), before + 15 * 2);
}

TEST_F(SysmemCache, BlocksMadeEitherWayAreFreedAsTheyWereMadeWhateverTheSetting)
{
    char* cached = sysmem_newptr(40);
    sysmem_cache_use(0);
    char* plain = sysmem_newptr(40);
    fill(cached, 40, 1);
    fill(plain, 40, 2);
    EXPECT_EQ(sysmem_ptrsize(cached), 40);
    EXPECT_EQ(sysmem_ptrsize(plain), 40);
    sysmem_freeptr(cached);
    sysmem_cache_use(1);
    EXPECT_TRUE(filled(plain, 40, 2));
    sysmem_freeptr(plain);
}

class SysmemCacheDeathTest : public SysmemCache {};

TEST_F(SysmemCacheDeathTest, AnOverrunStopsAtTheSizeQueryOrTheFree)
{
#if KIV_SANITIZE_BLOCKS
    GTEST_SKIP() << "under AddressSanitizer the write itself is reported";
#endif
    // Any byte of the word after the block, at each side of a class edge,
    // found by the free and by the size query.
    const std::function<void(char*)> asks[] = {[](char* p) { sysmem_freeptr(p); },
                                               [](char* p) { sysmem_ptrsize(p); }};
    for (unsigned long n : {1ul, 16ul, 17ul, 496ul}) {
        for (unsigned long past = 0; past < 8; past += 7) {
            for (size_t ask = 0; ask < 2; ++ask) {
                EXPECT_DEATH(
                    {
                        char* p = sysmem_newptr(n);
                        p[n + past] = static_cast<char>(p[n + past] + 1);
                        asks[ask](p);
                    },
                    kFooterStop)
                    << n << " + " << past << (ask ? ", size query" : ", free");
            }
        }
    }
}

TEST_F(SysmemCacheDeathTest, ASecondFreeStopsThoughTheBlockWentBackToItsSlab)
{
    // Once on the thread's list, and once after the list gave it back.
    EXPECT_DEATH(
        {
            char* p = sysmem_newptr(10);
            sysmem_freeptr(p);
            sysmem_freeptr(p);
        },
        kFooterStop);
    EXPECT_DEATH(
        {
            char* keep = sysmem_newptr(10);  // holds the slab
            (void)keep;
            char* p = sysmem_newptr(10);
            std::vector<char*> more;
            for (int i = 0; i < 2000; ++i)
                more.push_back(sysmem_newptr(10));
            // Freed first, so it is among the older half that overflows.
            sysmem_freeptr(p);
            for (char* q : more)
                sysmem_freeptr(q);
            sysmem_freeptr(p);
        },
        kFooterStop);
    EXPECT_DEATH(
        {
            char* p = sysmem_newptr(10);
            sysmem_freeptr(p);
            sysmem_ptrsize(p);
        },
        kFooterStop);
}

#if KIV_SANITIZE_BLOCKS
TEST_F(SysmemCacheDeathTest, UnderAddressSanitizerAFreedBlockAndTheSlotsGapArePoisoned)
{
    EXPECT_DEATH(
        {
            char* p = sysmem_newptr(24);
            sysmem_freeptr(p);
            volatile char c = p[0];
            (void)c;
        },
        "AddressSanitizer: use-after-poison");
    EXPECT_DEATH(
        {
            char* p = sysmem_newptr(24);
            char* q = sysmem_newptr(24);
            (void)q;
            p[40] = 1;
        },
        "AddressSanitizer: use-after-poison");
}
#endif
