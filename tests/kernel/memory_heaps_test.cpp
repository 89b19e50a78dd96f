// memory_heaps_test.cpp: the small-block heaps: size classes, reuse through
// the free lists, region changes, the report and the 16-byte heap.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kernel/memory_internal.h"
#include "support/post_capture.h"

namespace {

// A heap of its own for each test, so the counts are the test's.
class MemoryHeap : public ::testing::Test {
protected:
    // Regions of 262,144 bytes, a granule of 8 bytes, 2048 size classes and a shift of 3, where 1
    // << 3 must equal the granule.
    void SetUp() override { heap = memoryheap_new(262144, 8, 2048, 3); }
    void TearDown() override { memoryheap_dispose(heap); }
    t_memoryheap* heap = nullptr;
};

}  // namespace

TEST_F(MemoryHeap, FreedBlockIsReusedForItsSizeClass)
{
    ASSERT_NE(heap, nullptr);
    // Sizes 17 to 24 all round up to three granules, so each of these requests may take the block
    // that was freed as 20 bytes.
    for (long again : {17L, 20L, 24L}) {
        void* p = memoryheap_getbytes(heap, 20);
        ASSERT_NE(p, nullptr);
        memoryheap_freebytes(heap, p, 20);
        EXPECT_EQ(memoryheap_total(heap), 24);  // class 3, one block of 24 bytes
        void* q = memoryheap_getbytes(heap, again);
        EXPECT_EQ(q, p) << again;
        // The total counts bytes waiting on the free lists, so it falls back to 0 as soon as the
        // block is handed out again.
        EXPECT_EQ(memoryheap_total(heap), 0);
        memoryheap_freebytes(heap, q, again);
    }
}

TEST_F(MemoryHeap, OtherClassesDoNotReuseTheBlock)
{
    void* p = memoryheap_getbytes(heap, 20);
    memoryheap_freebytes(heap, p, 20);
    // These round to 1, 2, 4 and 4 granules, on both sides of class 3, so the freed block must
    // stay where it is.
    for (long size : {8L, 16L, 25L, 32L}) {
        void* q = memoryheap_getbytes(heap, size);
        EXPECT_NE(q, p) << size;
    }
}

TEST_F(MemoryHeap, CarvedBlocksDoNotOverlapAndAreAligned)
{
    std::map<uintptr_t, uintptr_t> ends;  // start -> end of each block
    for (long size = 1; size < 200; ++size) {
        auto at = reinterpret_cast<uintptr_t>(memoryheap_getbytes(heap, size));
        ASSERT_NE(at, 0u);
        EXPECT_EQ(at % 8, 0u);
        // The end is the size rounded up to a multiple of 8: 1 gives 8, 17 gives 24 and 199 gives
        // 200.
        ends[at] = at + static_cast<uintptr_t>((size + 7) & ~7L);
    }
    // The map is keyed by start address, so 199 entries for 199 requests means that no address was
    // handed out twice.
    ASSERT_EQ(ends.size(), 199u);
    uintptr_t last_end = 0;
    // The map yields the blocks in address order, so comparing each start with the end before it
    // is enough to find an overlap.
    for (const auto& [start, end] : ends) {
        EXPECT_GE(start, last_end);
        last_end = end;
    }
}

TEST_F(MemoryHeap, LargeSizesArePlainBlocks)
{
    // 16,376 is the largest size the heap serves itself.
    void* served = memoryheap_getbytes(heap, 16376);
    memoryheap_freebytes(heap, served, 16376);
    EXPECT_EQ(memoryheap_total(heap), 16376);

    // One byte more rounds up to 16,384, which is 2048 granules and past the last class, 2047. The
    // block then comes from sysmem_newptr with the rounded size, and freeing it leaves the heap's
    // total unchanged.
    char* plain = static_cast<char*>(memoryheap_getbytes(heap, 16377));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(sysmem_ptrsize(plain), 16384);
    memoryheap_freebytes(heap, plain, 16377);
    EXPECT_EQ(memoryheap_total(heap), 16376);
}

TEST_F(MemoryHeap, MovesToTheSpareRegionWhenTheRegionIsFull)
{
    // Two regions' worth of the largest blocks the heap serves.
    std::vector<char*> blocks;
    // 40 blocks of 16,000 bytes are 640,000 bytes, while one region of 262,144 holds at most 16 of
    // them, so the heap has to change regions more than once.
    for (int i = 0; i < 40; ++i) {
        char* p = static_cast<char*>(memoryheap_getbytes(heap, 16000));
        ASSERT_NE(p, nullptr) << i;
        std::memset(p, i, 16000);
        blocks.push_back(p);
    }
    // Checked after the last allocation, so a later region laid over an earlier one would show as
    // a wrong first or last byte.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(blocks[static_cast<size_t>(i)][0], static_cast<char>(i));
        EXPECT_EQ(blocks[static_cast<size_t>(i)][15999], static_cast<char>(i));
    }
}

TEST_F(MemoryHeap, NoBytesAndBadShapesGiveNull)
{
    EXPECT_EQ(memoryheap_getbytes(heap, 0), nullptr);
    EXPECT_EQ(memoryheap_getbytes(heap, -8), nullptr);
    EXPECT_EQ(memoryheap_getbytes(nullptr, 8), nullptr);
    // Each bad call changes one thing about the shape; here a shift of 4 would mean a granule of
    // 16, not 8.
    EXPECT_EQ(memoryheap_new(262144, 8, 2048, 4), nullptr);  // granule is not 1 << shift
    EXPECT_EQ(memoryheap_new(262144, 4, 2048, 2), nullptr);  // too small to link free blocks
    EXPECT_EQ(memoryheap_new(1024, 8, 2048, 3), nullptr);    // region smaller than a class
    EXPECT_EQ(memoryheap_new(262144, 8, 0, 3), nullptr);
}

TEST_F(MemoryHeap, IsSafeFromManyThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            std::vector<unsigned char*> blocks;
            for (int round = 0; round < 50; ++round) {
                for (long size = 8; size <= 256; size += 8) {
                    auto* p = static_cast<unsigned char*>(memoryheap_getbytes(heap, size));
                    ASSERT_NE(p, nullptr);
                    // Each thread writes its own number, 1 to 4, so a block handed to two threads
                    // at once shows up in the check below.
                    std::memset(p, t + 1, static_cast<size_t>(size));
                    blocks.push_back(p);
                }
                // The free needs the size the block was requested with. Blocks were stored in
                // order of size, so restarting at 8 and adding 8 per block gives it back.
                long size = 8;
                for (unsigned char* p : blocks) {
                    for (long i = 0; i < size; ++i)
                        ASSERT_EQ(p[i], t + 1);
                    memoryheap_freebytes(heap, p, size);
                    size += 8;
                }
                blocks.clear();
            }
        });
    }
    for (auto& t : threads)
        t.join();
}

TEST(Getbytes16, BlocksAreSixteenByteAligned)
{
    // The sizes sit around multiples of 16: 16 fills one unit and 17 needs two, 8176 is 511 units
    // and 8177 needs a 512th.
    for (long size : {1L, 15L, 16L, 17L, 100L, 8176L, 8177L}) {
        char* p = getbytes16(size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
        freebytes16(p, size);
    }
}

TEST(UtilsReport, PostsBothHeapsTotals)
{
    // The counters outlive a single test, so they are reset before anything is counted.
    utils_resetcount();
    char* p = getbytes16(20);
    freebytes16(p, 20);
    PostCapture cap;
    utils_report();
    // The 20 bytes are counted as 32, the size rounded up to a multiple of 16, both when taken and
    // when freed. The other heap is not used here and stays at 0.
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"s_util_heap_kiv_mem: gb 0, fb 0",
                                                     "s_util_heap_kiv_16mem: gb 32, fb 32"}));
    cap.clear();
    utils_resetcount();
    utils_report();
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"s_util_heap_kiv_mem: gb 0, fb 0",
                                                     "s_util_heap_kiv_16mem: gb 0, fb 0"}));
}

TEST(FreelistTotal, CountsBothHeaps)
{
    // The 16-byte heap is shared with other tests, so the checks work on the difference. They need
    // the 48-byte class to have no free block at this point: one already there would be counted in
    // before, and the total would merely return to it.
    long before = freelist_total();
    char* p = getbytes16(40);
    freebytes16(p, 40);
    EXPECT_EQ(freelist_total(), before + 48);
    // 33 and 40 both round up to 48, so the same block comes back and leaves the free list.
    EXPECT_EQ(getbytes16(33), p);
    EXPECT_EQ(freelist_total(), before);
    freebytes16(p, 33);
    // Polling must not change what is on the free lists.
    utils_poll();
    EXPECT_EQ(freelist_total(), before + 48);
}
