// memory_handles_test.cpp: relocatable handles: sizes, locking, and the
// append and insert helpers that other modules build text with.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kernel/memory_internal.h"

namespace {

// Copies by the handle's recorded size instead of stopping at a zero, so embedded and trailing
// zero bytes take part in every comparison. It reads *h afresh on each call, which keeps it usable
// after a resize has moved the data.
std::string contents(t_handle h) { return std::string(*h, static_cast<size_t>(sysmem_handlesize(h))); }

// The handle gets exactly the bytes of the string and no terminator, which the append tests rely
// on. It must be released with sysmem_freehandle by the caller.
t_handle handle_of(const std::string& bytes)
{
    t_handle h = sysmem_newhandle(static_cast<long>(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

}  // namespace

TEST(SysmemHandle, HasItsSizeAndAMasterPointerEvenWhenEmpty)
{
    for (long n : {0L, 1L, 100L, 70000L}) {
        t_handle h = sysmem_newhandle(n);
        ASSERT_NE(h, nullptr);
        EXPECT_NE(*h, nullptr);
        EXPECT_EQ(sysmem_handlesize(h), n);
        sysmem_freehandle(h);
    }
    // Zero is a valid size with a real handle, while a negative size yields no handle at all.
    EXPECT_EQ(sysmem_newhandle(-1), nullptr);
    EXPECT_EQ(sysmem_handlesize(nullptr), 0);
    sysmem_freehandle(nullptr);
}

TEST(SysmemHandle, ClearedHandleIsZeroAndUnlocked)
{
    t_handle h = sysmem_newhandleclear(300);
    ASSERT_NE(h, nullptr);
    // Comparing with a counted string of 300 zeros checks the size and the bytes in one step.
    EXPECT_EQ(contents(h), std::string(300, '\0'));
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0);
    sysmem_freehandle(h);
}

TEST(SysmemLockhandle, ReturnsThePreviousLockBit)
{
    t_handle h = sysmem_newhandle(8);
    EXPECT_EQ(sysmem_lockhandle(h, 1), 0);
    // The lock is a single bit, not a count: two locks in a row are undone by the one unlock
    // below, after which the old state reads 0 again.
    EXPECT_EQ(sysmem_lockhandle(h, 1), 0x80);
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0x80);
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0);
    sysmem_hlock(h);
    // The answer 0x80 shows that sysmem_hlock sets the same bit that sysmem_lockhandle reports.
    EXPECT_EQ(sysmem_lockhandle(h, 1), 0x80);
    sysmem_hunlock(h);
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0);
    sysmem_freehandle(h);
}

TEST(SysmemResizehandle, KeepsContentsAndReportsErrors)
{
    t_handle h = handle_of("abcdef");
    EXPECT_EQ(sysmem_resizehandle(h, 100000), 0);
    EXPECT_EQ(sysmem_handlesize(h), 100000);
    // Compares just the six original bytes, because nothing is promised here about the other
    // 99,994.
    EXPECT_EQ(std::string(*h, 6), "abcdef");
    EXPECT_EQ(sysmem_resizehandle(h, 3), 0);
    EXPECT_EQ(contents(h), "abc");
    // A refused size must leave both the size and the bytes as they were, which the next check
    // confirms.
    EXPECT_EQ(sysmem_resizehandle(h, -1), -50);
    EXPECT_EQ(contents(h), "abc");
    EXPECT_EQ(sysmem_resizehandle(nullptr, 10), -109);
    sysmem_freehandle(h);
}

TEST(SysmemResizehandle, LockedHandleNeverMoves)
{
    t_handle h = handle_of("abcdef");
    sysmem_hlock(h);
    char* data = *h;
    // Shrinking to 2 and growing back to 6 both fit in the block already held, so they succeed
    // under the lock, and "cdef" is still there afterwards.
    EXPECT_EQ(sysmem_resizehandle(h, 2), 0);
    EXPECT_EQ(sysmem_resizehandle(h, 6), 0);
    EXPECT_EQ(contents(h), "abcdef");
    // 1,048,576 bytes cannot be had without moving the data, so the locked handle reports -108 and
    // keeps its address and contents. The same request succeeds once it is unlocked.
    EXPECT_EQ(sysmem_resizehandle(h, 1 << 20), -108);
    EXPECT_EQ(*h, data);
    EXPECT_EQ(contents(h), "abcdef");
    sysmem_hunlock(h);
    EXPECT_EQ(sysmem_resizehandle(h, 1 << 20), 0);
    EXPECT_EQ(std::string(*h, 6), "abcdef");
    sysmem_freehandle(h);
}

struct TerminateCase {
    std::string before;
    std::string after;
};

TEST(SysmemNullterminatehandle, AddsAZeroOnlyWhenMissing)
{
    // Texts with zeros are built with an explicit length, since a plain literal would end at the
    // first one. The last byte decides: "a\0b" has a zero inside but still grows from 3 to 4
    // bytes.
    const TerminateCase cases[] = {
        {"", std::string(1, '\0')},
        {"ab", std::string("ab\0", 3)},
        {std::string("ab\0", 3), std::string("ab\0", 3)},
        {std::string("a\0b", 3), std::string("a\0b\0", 4)},
    };
    for (const auto& c : cases) {
        t_handle h = handle_of(c.before);
        EXPECT_EQ(sysmem_nullterminatehandle(h), 0);
        EXPECT_EQ(contents(h), c.after);
        sysmem_freehandle(h);
    }
    EXPECT_EQ(sysmem_nullterminatehandle(nullptr), -1);
}

TEST(SysmemAppendtextptrtohand, RepeatedAppendsBuildOneString)
{
    t_handle h = sysmem_newhandle(0);
    EXPECT_EQ(sysmem_appendtextptrtohand("ab", h), 0);
    EXPECT_EQ(sysmem_appendtextptrtohand("cd", h), 0);
    // The second append has to write over the terminator left by the first: 3 bytes "ab\0" become
    // 5 bytes "abcd\0", not "ab\0cd\0".
    EXPECT_EQ(contents(h), std::string("abcd\0", 5));
    sysmem_freehandle(h);

    // This handle has no terminator, so its last byte "y" is text and must not be overwritten.
    h = handle_of("xy");
    EXPECT_EQ(sysmem_appendtextptrtohand("z", h), 0);
    EXPECT_EQ(contents(h), std::string("xyz\0", 4));
    sysmem_freehandle(h);

    EXPECT_EQ(sysmem_appendtextptrtohand(nullptr, h), -1);
    EXPECT_EQ(sysmem_appendtextptrtohand("a", nullptr), -1);
}

TEST(SysmemAppendtextptrtohand, TextFromTheHandleItself)
{
    t_handle h = sysmem_newhandle(0);
    sysmem_appendtextptrtohand("hello", h);
    // The source lies inside the handle being grown, so a move of the data during the resize must
    // not lose it. Each pass doubles the text: six passes turn one "hello" into 64, or 320
    // characters and a terminator.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(sysmem_appendtextptrtohand(*h, h), 0);
    std::string expected;
    for (int i = 0; i < 64; ++i)
        expected += "hello";
    expected.push_back('\0');
    EXPECT_EQ(contents(h), expected);
    sysmem_freehandle(h);
}

TEST(SysmemPtrandhand, AppendsBytes)
{
    t_handle h = handle_of("ab");
    // The count decides how much is copied, so the zero in the middle goes along, and no
    // terminator is added: 2 + 3 = 5 bytes.
    EXPECT_EQ(sysmem_ptrandhand("c\0d", h, 3), 0);
    EXPECT_EQ(contents(h), std::string("abc\0d", 5));
    EXPECT_EQ(sysmem_ptrandhand("x", h, 0), -1);
    EXPECT_EQ(sysmem_ptrandhand(nullptr, h, 1), -1);
    EXPECT_EQ(sysmem_ptrandhand("x", nullptr, 1), -1);
    EXPECT_EQ(contents(h), std::string("abc\0d", 5));
    sysmem_freehandle(h);
}

TEST(SysmemPtrbeforehand, InsertsInFront)
{
    t_handle h = handle_of("cd");
    EXPECT_EQ(sysmem_ptrbeforehand("ab", h, 2), 0);
    EXPECT_EQ(contents(h), "abcd");
    // Opening the gap shifts the source bytes "cd" along with the rest, yet the bytes inserted
    // must be those seen at the call.
    EXPECT_EQ(sysmem_ptrbeforehand(*h + 2, h, 2), 0);  // bytes of the handle itself
    EXPECT_EQ(contents(h), "cdabcd");
    EXPECT_EQ(sysmem_ptrbeforehand(nullptr, h, 2), -1);
    EXPECT_EQ(sysmem_ptrbeforehand("x", nullptr, 1), -1);
    sysmem_freehandle(h);
}

TEST(OldHandleNames, BehaveAsTheirNewNames)
{
    t_handle h = newhandle(4);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(growhandle(h, 40), 0);
    EXPECT_EQ(sysmem_handlesize(h), 40);
    // The old name folds both failures into -1, where sysmem_resizehandle answers -50 for a bad
    // size and -109 for a null handle.
    EXPECT_EQ(growhandle(h, -1), -1);
    EXPECT_EQ(growhandle(nullptr, 4), -1);
    disposhandle(h);
}
