// systime_test.cpp: the clock's seconds since 1904 are the file layer's own
// dates, without a time-zone offset.

#include <gtest/gtest.h>

#include <ctime>

#include "files/temp_tree.h"
#include "kiv/kernel.h"

namespace {

TEST(Systime, SecondsAreOnTheScaleOfFileDates)
{
    TempTree tree;
    const int64_t before = (int64_t)systime_seconds();
    const int64_t unixbefore = (int64_t)time(nullptr);
    tree.file("now.txt", "written between two readings of the clock");
    const int64_t unixafter = (int64_t)time(nullptr);
    const int64_t after = (int64_t)systime_seconds();

    EXPECT_GE(before, unixbefore + 2082844800LL - 1);
    EXPECT_LE(after, unixafter + 2082844800LL + 1);
    int64_t modified = 0;
    ASSERT_EQ(path_getfilemoddate("now.txt", posix_folder_id(tree.root()), &modified), 0);
    // The kernel stamps files from its coarse clock, which may lag the
    // fine one by a tick: across a second's turn that is one second less.
    EXPECT_GE(modified, before - 1);
    EXPECT_LE(modified, after);
}

}  // namespace
