// memory_test.cpp: plain blocks and their footer, the page-aligned debugging
// mode, guard-page blocks and page protection.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kernel/memory_internal.h"
#include "kiv_build_settings.h"
#include "support/syslog_capture.h"

namespace {

// Each byte depends on its index alone: 1, 8, 15 and so on, modulo 256. As 7 is odd, the pattern
// repeats only every 256 bytes, so contents shifted by a few bytes do not pass for the original.
void fill(char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<char>(i * 7 + 1);
}

// Must use the same formula as fill. Any prefix of a filled block passes, which lets the resize
// tests check just the bytes that had to survive.
bool filled(const char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != static_cast<char>(i * 7 + 1))
            return false;
    }
    return true;
}

bool all_zero(const char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

// Sizes below, at and just above 16, then 4096 and one far beyond it. All are nonzero, as a size
// of 0 gives null.
const unsigned long kSizes[] = {1, 7, 10, 16, 24, 100, 4096, 200000};

}  // namespace

TEST(SysmemNewptr, ZeroSizeGivesNullAndLogsNothing)
{
    SyslogCapture log;
    EXPECT_EQ(sysmem_newptr(0), nullptr);
    EXPECT_EQ(sysmem_newptrclear(0), nullptr);
    EXPECT_EQ(getbytes(0), nullptr);
    EXPECT_EQ(log.text(), "");
}

TEST(SysmemNewptr, ExhaustedMemoryGivesNullAndLogsTheSize)
{
    SyslogCapture log;
    // Just 8 below the largest value, so adding 9 or more bytes of bookkeeping would wrap round to
    // a tiny size. The request must fail instead, and the log must name the size as asked.
    unsigned long huge = ULONG_MAX - 8;
    EXPECT_EQ(sysmem_newptr(huge), nullptr);
    EXPECT_EQ(log.text(),
              "sysmem_newptr: unable to allocate block of size " + std::to_string(huge) + "!\n");
}

TEST(SysmemPtrsize, IsTheSizeAskedForNotTheAllocatorsSize)
{
    for (unsigned long n : kSizes) {
        char* p = sysmem_newptr(n);
        ASSERT_NE(p, nullptr) << n;
        fill(p, n);
        // Sizes such as 7 and 10 would come back larger if the allocator's rounded size were
        // reported.
        EXPECT_EQ(sysmem_ptrsize(p), static_cast<long>(n)) << n;
        EXPECT_EQ(sysmem_freeptr(p), 0);
    }
    EXPECT_EQ(sysmem_ptrsize(nullptr), 0);
    EXPECT_EQ(sysmem_freeptr(nullptr), 0);
}

TEST(SysmemNewptrclear, ClearsEveryByte)
{
    for (unsigned long n : kSizes) {
        char* p = sysmem_newptrclear(n);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(all_zero(p, n)) << n;
        sysmem_freeptr(p);
    }
}

struct ResizeCase {
    unsigned long from;
    unsigned long to;
};

TEST(SysmemResizeptr, KeepsTheContentsUpToTheSmallerSize)
{
    // Growing, shrinking and an unchanged size, with a large step each way. For 5000 to 1 a single
    // byte is compared, for 1 to 5000 also just one.
    const ResizeCase cases[] = {{10, 20}, {20, 10}, {16, 16}, {1, 5000}, {5000, 1}};
    for (const auto& c : cases) {
        char* p = sysmem_newptr(c.from);
        fill(p, c.from);
        char* q = sysmem_resizeptr(p, c.to);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(sysmem_ptrsize(q), static_cast<long>(c.to));
        EXPECT_TRUE(filled(q, std::min(c.from, c.to))) << c.from << " -> " << c.to;
        sysmem_freeptr(q);
    }
}

TEST(SysmemResizeptr, OfNullIsANewBlock)
{
    char* p = sysmem_resizeptr(nullptr, 20);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sysmem_ptrsize(p), 20);
    sysmem_freeptr(p);

    p = sysmem_resizeptrclear(nullptr, 20);
    ASSERT_NE(p, nullptr);
    // With no old block the old size counts as 0, so all 20 bytes have to be cleared.
    EXPECT_TRUE(all_zero(p, 20));
    sysmem_freeptr(p);
}

TEST(SysmemResizeptr, FailureLeavesTheOldBlockAlone)
{
    SyslogCapture log;
    char* p = sysmem_newptr(10);
    fill(p, 10);
    // The result is not assigned to p, because on failure the old block still belongs to the
    // caller, and overwriting p would lose it. The same holds for a resize to 0, which does not
    // free the block.
    EXPECT_EQ(sysmem_resizeptr(p, ULONG_MAX - 8), nullptr);
    EXPECT_EQ(sysmem_resizeptr(p, 0), nullptr);
    EXPECT_EQ(sysmem_ptrsize(p), 10);
    EXPECT_TRUE(filled(p, 10));
    sysmem_freeptr(p);
}

TEST(SysmemResizeptrclear, ClearsOnlyTheBytesBeyondTheOldSize)
{
    char* p = sysmem_newptr(10);
    fill(p, 10);
    // The old size is not passed in: it comes from the block itself, so bytes 0 to 9 keep the
    // pattern and 10 to 29 are zero.
    p = sysmem_resizeptrclear(p, 30);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(filled(p, 10));
    EXPECT_TRUE(all_zero(p + 10, 20));
    sysmem_freeptr(p);
}

TEST(SysmemCopyptr, TakesTheSourceFirstAndAllowsOverlap)
{
    char text[] = "abcdefgh";
    // Copies "abcd" two places to the right, over its own tail. A plain forward byte loop would
    // read bytes it had already replaced and give "abababgh".
    sysmem_copyptr(text, text + 2, 4);
    EXPECT_STREQ(text, "ababcdgh");
    // The overlap now runs the other way, with the source above the destination.
    sysmem_copyptr(text + 2, text, 4);
    EXPECT_STREQ(text, "abcdcdgh");
}

TEST(Getbytes, UsesPlainBlocks)
{
    char* p = getbytes(40);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sysmem_ptrsize(p), 40);
    // The block knows its own size, so a wrong one passed here has no effect.
    freebytes(p, 12345);  // the size is not used
    EXPECT_EQ(getbytes(-1), nullptr);
}

using SysmemDeathTest = ::testing::Test;

TEST(SysmemDeathTest, WritingPastTheEndStopsAtTheFree)
{
#if KIV_SANITIZE_BLOCKS
    GTEST_SKIP() << "under AddressSanitizer the write itself is reported, before any footer check";
#endif
    // The same text serves all three cases below, so a free and a resize must also report the
    // damage under the name sysmem_ptrsize.
    const std::string expected = "sysmem_ptrsize: seems like pointer 0x[0-9a-f]+ has corrupted footer\n"
                                 "kiv: please forward crash log to " KIV_SUPPORT_ADDRESS;
    // The statement runs in a child process, so its abort does not end the test run. In a 10-byte
    // block p[10] is the first byte of the footer, which directly follows the bytes asked for,
    // with no padding between.
    EXPECT_DEATH(
        {
            char* p = sysmem_newptr(10);
            p[10] = 0;
            sysmem_freeptr(p);
        },
        expected);
    EXPECT_DEATH(
        {
            char* p = sysmem_newptr(10);
            p[10] = 0;
            sysmem_ptrsize(p);
        },
        expected);
    EXPECT_DEATH(
        {
            char* p = sysmem_newptr(10);
            p[10] = 0;
            sysmem_resizeptr(p, 20);
        },
        expected);
}

TEST(SysmemDeathTest, FreeingTwiceStops)
{
#if KIV_SANITIZE_BLOCKS
    // The allocator's own bookkeeping is asked first and knows the block is gone.
    const char* expected = "AddressSanitizer";
#else
    // The first free must leave a footer that no longer passes the check, or the second would go
    // unnoticed.
    const char* expected = "has corrupted footer";
#endif
    EXPECT_DEATH(
        {
            char* p = sysmem_newptr(10);
            sysmem_freeptr(p);
            sysmem_freeptr(p);
        },
        expected);
}

#if KIV_SANITIZE_BLOCKS
// The footer is poisoned, so the first byte past the block is reported where
// it is written, and so is one well past it.
TEST(SysmemDeathTest, UnderAddressSanitizerAnOverrunIsReportedAtTheWrite)
{
    EXPECT_DEATH(
        {
            char* p = sysmem_newptr(10);
            p[10] = 0;
            sysmem_freeptr(p);
        },
        "AddressSanitizer: use-after-poison");
    // Byte 60 lies beyond the poisoned footer, outside the allocation itself, which is why the
    // report has another name than the one for byte 10.
    EXPECT_DEATH(
        {
            char* p = sysmem_newptr(10);
            p[60] = 0;
            sysmem_freeptr(p);
        },
        "AddressSanitizer: heap-buffer-overflow");
}
#endif

TEST(SysmemDeathTest, PointerBelow256IsABadPointer)
{
    // The address is 16, below the limit of 256, so it has to be refused by its value before any
    // footer near it is read.
    EXPECT_DEATH(sysmem_freeptr(reinterpret_cast<void*>(0x10)),
                 "sysmem_freeptr: this seems like a bad ptr 0x10\n"
                 "kiv: please forward crash log to " KIV_SUPPORT_ADDRESS);
}

// --- page-aligned mode -------------------------------------------------------

class PageAlignedMode : public ::testing::Test {
protected:
    // The mode is a setting for the whole process, so TearDown has to switch it off or later tests
    // would get page-aligned blocks as well.
    void SetUp() override { sysmem_setpagealign(1); }
    void TearDown() override { sysmem_setpagealign(0); }
};

TEST_F(PageAlignedMode, BlocksHaveTheirSizeAndKeepTheirContents)
{
    for (unsigned long n : kSizes) {
        char* p = sysmem_newptr(n);
        ASSERT_NE(p, nullptr);
        fill(p, n);
        EXPECT_EQ(sysmem_ptrsize(p), static_cast<long>(n));
        // The extra 50 bytes take 4096 to 4146, past a 4096-byte boundary, while the first n bytes
        // keep their pattern.
        p = sysmem_resizeptr(p, n + 50);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(sysmem_ptrsize(p), static_cast<long>(n + 50));
        EXPECT_TRUE(filled(p, n));
        sysmem_freeptr(p);
    }
}

TEST_F(PageAlignedMode, BlocksOutliveTheModeEitherWay)
{
    // Leaves the mode the fixture set, so that one block is made in each mode and then measured
    // and freed in the other. The calls must tell the kind from the block, not from the current
    // setting.
    sysmem_setpagealign(0);
    char* plain = sysmem_newptr(30);
    sysmem_setpagealign(1);
    char* aligned = sysmem_newptr(30);
    EXPECT_EQ(sysmem_ptrsize(plain), 30);
    sysmem_freeptr(plain);
    sysmem_setpagealign(0);
    EXPECT_EQ(sysmem_ptrsize(aligned), 30);
    sysmem_freeptr(aligned);
}

TEST_F(PageAlignedMode, IsSafeFromManyThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            std::vector<char*> blocks;
            // Each thread holds 200 blocks at once, so up to 800 are live together. The block of
            // size i sits at index i - 1, which the second loop uses to find the size to expect.
            for (unsigned long i = 1; i <= 200; ++i) {
                blocks.push_back(sysmem_newptr(i));
                fill(blocks.back(), i);
            }
            for (unsigned long i = 1; i <= 200; ++i) {
                char* p = blocks[i - 1];
                EXPECT_EQ(sysmem_ptrsize(p), static_cast<long>(i));
                EXPECT_TRUE(filled(p, i));
                sysmem_freeptr(p);
            }
        });
    }
    for (auto& t : threads)
        t.join();
}

// --- guard-page blocks -------------------------------------------------------

TEST(SysmemProtecttail, BlocksStartOnAPageAndHoldTheirSize)
{
    const uintptr_t page = static_cast<uintptr_t>(sysmem_getpagesize());
    for (unsigned long n : kSizes) {
        char* p = sysmem_newptr_protecttail(n);
        ASSERT_NE(p, nullptr);
        // The block starts at the beginning of a page, so the bytes just before it belong to
        // another page. The fault test further down depends on this.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % page, 0u);
        fill(p, n);
        EXPECT_EQ(sysmem_ptrsize_protecttail(p), static_cast<long>(n));
        EXPECT_TRUE(filled(p, n));
        EXPECT_EQ(sysmem_freeptr_protecttail(p), 0);
    }
}

TEST(SysmemProtecttail, ResizeAndClearKeepContents)
{
    char* p = sysmem_newptrclear_protecttail(100);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(all_zero(p, 100));
    fill(p, 100);
    p = sysmem_resizeptrclear_protecttail(p, 300);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sysmem_ptrsize_protecttail(p), 300);
    EXPECT_TRUE(filled(p, 100));
    EXPECT_TRUE(all_zero(p + 100, 200));
    // Shrinks from 300 to 50 bytes, so the check covers just the first 50 of the 100 that were
    // filled.
    p = sysmem_resizeptr_protecttail(p, 50);
    EXPECT_EQ(sysmem_ptrsize_protecttail(p), 50);
    EXPECT_TRUE(filled(p, 50));
    sysmem_freeptr_protecttail(p);
    EXPECT_EQ(sysmem_newptr_protecttail(0), nullptr);
}

TEST(SysmemProtecttail, PlainBlocksAreTreatedAsPlain)
{
    // Comes from the plain allocator, so the protecttail calls must recognise it and hand it on
    // instead of looking for a guard page.
    char* p = sysmem_newptr(40);
    EXPECT_EQ(sysmem_ptrsize_protecttail(p), 40);
    EXPECT_EQ(sysmem_freeptr_protecttail(p), 0);
    EXPECT_EQ(sysmem_ptrsize_protecttail(nullptr), 0);
    EXPECT_EQ(sysmem_freeptr_protecttail(nullptr), 0);
}

TEST(SysmemProtecttailDeathTest, TouchingJustBeforeTheBlockFaults)
{
    // The read goes through a volatile so that the compiler keeps it although the value is not
    // used.
    EXPECT_DEATH(
        {
            char* p = sysmem_newptr_protecttail(64);
            volatile char c = p[-1];
            (void)c;
        },
        "");
}

TEST(SysmemProtectDeathTest, ReadOnlyPageRefusesWrites)
{
    char* p = sysmem_newptr_protecttail(64);
    // The page is made read-only inside the child process, so it stays writable in the parent and
    // can be freed below. Protection is set through p + 10 while the write goes to p[0], since the
    // whole page is affected.
    EXPECT_DEATH(
        {
            sysmem_protect(p + 10, 1);
            *static_cast<volatile char*>(p) = 1;
        },
        "");
    sysmem_freeptr_protecttail(p);
}

TEST(SysmemProtect, SetsThePageThatHoldsTheAddress)
{
    const long page = sysmem_getpagesize();
    EXPECT_EQ(page, sysconf(_SC_PAGESIZE));
    // One full page of data, so both p and p + 10 lie in the page whose protection changes.
    char* p = sysmem_newptr_protecttail(static_cast<unsigned long>(page));
    p[0] = 5;
    // The address need not be page-aligned; the page that contains it is used. Mode 1 still allows
    // reading, as the next line shows, and mode 2 allows writing again.
    EXPECT_EQ(sysmem_protect(p + 10, 1), 0);
    EXPECT_EQ(p[0], 5);
    EXPECT_EQ(sysmem_protect(p + 10, 2), 0);
    p[0] = 6;
    EXPECT_EQ(p[0], 6);
    // Modes outside the known range are refused with -1. The page is still writable from the last
    // valid call.
    EXPECT_EQ(sysmem_protect(p, 3), -1);
    EXPECT_EQ(sysmem_protect(p, -1), -1);
    sysmem_freeptr_protecttail(p);
}

// ---- arenas ----

namespace {

// Ties entering and leaving an arena to a C++ scope, so that a failed ASSERT, which returns early,
// still leaves it. The arena lives inside the object and must stay in place until then, as its
// address is passed to both calls.
struct ArenaScope {
    kiv_arena arena;
    ArenaScope() { sysmem_arena_enter(&arena); }
    ~ArenaScope() { sysmem_arena_leave(&arena); }
};

}  // namespace

TEST(SysmemArena, BlocksKeepTheirSizesAndContentsAndGiveTheirChunksBack)
{
    // Chunks are counted for the whole process, so the test compares with this starting value
    // instead of 0.
    const long before = sysmem_arena_chunks();
    std::vector<char*> blocks;
    {
        ArenaScope scope;
        // Enough to fill several chunks, in every size class the arena cuts,
        // and one size past it, which is plain.
        for (int i = 0; i < 3000; ++i) {
            // Sizes run from 1 to 1100: i = 0 gives 1, i = 1 gives 38 and i = 30 gives 11. As 37
            // and 1100 share no factor, each size turns up once in the first 1100 rounds.
            size_t n = 1 + (size_t)(i * 37) % 1100;
            char* p = sysmem_newptr((unsigned long)n);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            fill(p, n);
            blocks.push_back(p);
        }
        EXPECT_GT(sysmem_arena_chunks(), before);
    }
    // The scope has ended here, so this also shows that blocks outlive the arena that was current
    // when they were made. The size is worked out again with the same formula.
    for (size_t i = 0; i < blocks.size(); ++i) {
        size_t n = 1 + (i * 37) % 1100;
        ASSERT_EQ(sysmem_ptrsize(blocks[i]), (long)n);
        ASSERT_TRUE(filled(blocks[i], n));
    }
    // A resized block keeps its bytes and its old block is freed once.
    blocks[0] = sysmem_resizeptr(blocks[0], 5000);
    ASSERT_NE(blocks[0], nullptr);
    // Block 0 was made with a size of 1, so a single byte is all there is to compare.
    EXPECT_TRUE(filled(blocks[0], 1));
    // Half freed on another thread, as a tree read on one thread may be.
    std::thread other([&] {
        for (size_t i = 0; i < blocks.size(); i += 2)
            sysmem_freeptr(blocks[i]);
    });
    // Joined before the odd blocks are freed, so the two halves do not run at the same time but
    // still come from different threads.
    other.join();
    for (size_t i = 1; i < blocks.size(); i += 2)
        sysmem_freeptr(blocks[i]);
    // Chunks are given back when their blocks are gone, not when the scope ends, so this holds
    // only after all 3000 blocks are freed, each of them once.
    EXPECT_EQ(sysmem_arena_chunks(), before);
}

TEST(SysmemArena, PausedBlocksArePlainAndScopesNest)
{
    const long before = sysmem_arena_chunks();
    char* kept = nullptr;
    {
        ArenaScope outer;
        // The returned arena has to be handed to sysmem_arena_resume; between the two calls
        // allocations are plain.
        kiv_arena* a = sysmem_arena_pause();
        kept = sysmem_newptr(24);
        sysmem_arena_resume(a);
        {
            ArenaScope inner;
            char* p = sysmem_newptr(24);
            EXPECT_GT(sysmem_arena_chunks(), before);
            sysmem_freeptr(p);
        }
        // The inner scope is over, and allocating and freeing in the outer one must still work.
        char* q = sysmem_newptr(24);
        sysmem_freeptr(q);
    }
    // The paused block holds no chunk.
    EXPECT_EQ(sysmem_arena_chunks(), before);
    sysmem_freeptr(kept);
}

TEST(SysmemDeathTest, FreeingAnArenaBlockTwiceStops)
{
    // The second block stays live so that the chunk is not given back by the first free, and the
    // second free still finds a chunk to look at. The expected text is that of a bad pointer, not
    // of a damaged footer.
    EXPECT_DEATH(
        {
            kiv_arena a;
            sysmem_arena_enter(&a);
            char* p = sysmem_newptr(10);
            char* q = sysmem_newptr(10);   // keeps the chunk
            (void)q;
            sysmem_freeptr(p);
            sysmem_freeptr(p);
        },
        "sysmem_freeptr: this seems like a bad ptr");
}

TEST(SysmemDeathTest, WritingPastAnArenaBlockIsCaught)
{
#if KIV_SANITIZE_BLOCKS
    const char* expected = "AddressSanitizer: use-after-poison";
#else
    const char* expected = "has corrupted footer";
#endif
    // Any byte of the word after the block: its magic, then its size.
    for (int past = 0; past < 8; ++past) {
        // Adding 1 changes the byte whatever it holds, where writing a fixed value could happen to
        // match it. The loop covers p[10] to p[17], and the number streamed in tells which byte
        // went unnoticed.
        EXPECT_DEATH(
            {
                kiv_arena a;
                sysmem_arena_enter(&a);
                char* p = sysmem_newptr(10);
                p[10 + past] = static_cast<char>(p[10 + past] + 1);
                sysmem_freeptr(p);
            },
            expected)
            << past;
    }
}

#if KIV_SANITIZE_BLOCKS
TEST(SysmemDeathTest, UnderAddressSanitizerAFreedArenaBlockIsPoisoned)
{
    // The chunk is kept by the second block, so the memory still exists when p[0] is read. The
    // arena itself must therefore poison a freed block for the read to be reported.
    EXPECT_DEATH(
        {
            kiv_arena a;
            sysmem_arena_enter(&a);
            char* p = sysmem_newptr(10);
            char* q = sysmem_newptr(10);   // keeps the chunk
            (void)q;
            sysmem_freeptr(p);
            volatile char c = p[0];
            (void)c;
        },
        "AddressSanitizer: use-after-poison");
}
#endif
