// patcher_boxid_index_test.cpp: the patcher's index of boxes by id, where
// ids taken out must not hide those stored after them on the same probe.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "patcher/boxid_index.h"

namespace {

// Stand-ins for boxes: the index only keeps and hands back the pointers.
t_object* box_no(long i) { return reinterpret_cast<t_object*>(uintptr_t(0x1000 + 16 * i)); }

t_symbol* id_no(long i) { return gensym(("obj-" + std::to_string(i)).c_str()); }

struct BoxIdIndex : ::testing::Test {
    boxid_index* index = boxid_index_new();
    ~BoxIdIndex() override { boxid_index_free(index); }
};

TEST_F(BoxIdIndex, AStoredIdFindsItsBoxAndAStoreAgainReplacesIt)
{
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(boxid_index_lookup(index, id_no(1)), nullptr);
    ASSERT_TRUE(boxid_index_store(index, id_no(1), box_no(1)));
    EXPECT_EQ(boxid_index_lookup(index, id_no(1)), box_no(1));
    ASSERT_TRUE(boxid_index_store(index, id_no(1), box_no(2)));
    EXPECT_EQ(boxid_index_lookup(index, id_no(1)), box_no(2));
    EXPECT_EQ(boxid_index_count(index), 1);
    EXPECT_EQ(boxid_index_lookup(index, id_no(2)), nullptr);
}

TEST_F(BoxIdIndex, TakingOutForABoxLeavesAnIdThatNamesAnother)
{
    ASSERT_TRUE(boxid_index_store(index, id_no(1), box_no(2)));
    boxid_index_remove(index, id_no(1), box_no(1));
    EXPECT_EQ(boxid_index_lookup(index, id_no(1)), box_no(2));
    boxid_index_remove(index, id_no(1), box_no(2));
    EXPECT_EQ(boxid_index_lookup(index, id_no(1)), nullptr);
}

TEST_F(BoxIdIndex, ManyIdsSurviveGrowthAndTakingEveryOtherOutHidesNone)
{
    constexpr long kIds = 5000;
    for (long i = 0; i < kIds; i++)
        ASSERT_TRUE(boxid_index_store(index, id_no(i), box_no(i)));
    EXPECT_EQ(boxid_index_count(index), kIds);
    for (long i = 0; i < kIds; i += 2)
        boxid_index_remove(index, id_no(i), nullptr);
    EXPECT_EQ(boxid_index_count(index), kIds / 2);
    for (long i = 0; i < kIds; i++)
        ASSERT_EQ(boxid_index_lookup(index, id_no(i)), i % 2 ? box_no(i) : nullptr) << i;
    // Stored again, each id is held once: a count that grew past the ids
    // would show a second slot for one of them.
    for (long i = 0; i < kIds; i++)
        ASSERT_TRUE(boxid_index_store(index, id_no(i), box_no(i + kIds)));
    EXPECT_EQ(boxid_index_count(index), kIds);
    for (long i = 0; i < kIds; i++)
        ASSERT_EQ(boxid_index_lookup(index, id_no(i)), box_no(i + kIds)) << i;
}

TEST_F(BoxIdIndex, StoringAndTakingOutOverAndOverKeepsFindingWhatIsLeft)
{
    // Slots taken out pile up without any growth; the index must clear
    // them rather than run out of empty slots to end a probe on.
    ASSERT_TRUE(boxid_index_store(index, id_no(-1), box_no(7)));
    for (long i = 0; i < 20000; i++) {
        ASSERT_TRUE(boxid_index_store(index, id_no(i), box_no(i)));
        boxid_index_remove(index, id_no(i), nullptr);
    }
    EXPECT_EQ(boxid_index_count(index), 1);
    EXPECT_EQ(boxid_index_lookup(index, id_no(-1)), box_no(7));
    EXPECT_EQ(boxid_index_lookup(index, id_no(19999)), nullptr);
}

TEST(BoxIdIndexEdges, NullIndexAndNullIdAreRefused)
{
    EXPECT_FALSE(boxid_index_store(nullptr, gensym("obj-1"), box_no(1)));
    EXPECT_EQ(boxid_index_lookup(nullptr, gensym("obj-1")), nullptr);
    boxid_index_remove(nullptr, gensym("obj-1"), nullptr);
    boxid_index* index = boxid_index_new();
    ASSERT_NE(index, nullptr);
    EXPECT_FALSE(boxid_index_store(index, nullptr, box_no(1)));
    EXPECT_EQ(boxid_index_lookup(index, nullptr), nullptr);
    EXPECT_EQ(boxid_index_count(index), 0);
    boxid_index_free(index);
    boxid_index_free(nullptr);
}

}  // namespace
