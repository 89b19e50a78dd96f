// indexmap_test.cpp: rows keep their indexes equal to their places through
// deletes (one or many), moves, growth and sorting, and every row stays
// reachable by index and by data.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/indexmap_internal.h"

namespace {

class Indexmap : public ::testing::Test {
protected:
    void SetUp() override
    {
        map = indexmap_new();
        ASSERT_NE(map, nullptr);
        // A row's data is the address of a letter in names, so rows are told apart by address and
        // the map holds nothing that needs freeing.
        for (char& c : names)
            indexmap_append(map, &c);
    }
    void TearDown() override { object_free(map); }
    // The rows as letters, checking on the way that each row's data finds
    // that row again.
    std::string rows()
    {
        std::string out;
        for (long i = 0; i < indexmap_getsize(map); i++) {
            char* c = (char*)indexmap_datafromindex(map, i);
            long index = -1;
            EXPECT_EQ(indexmap_indexfromdata(map, c, &index), 0);
            EXPECT_EQ(index, i) << *c;
            out += *c;
        }
        return out;
    }
    char* row(char letter) { return &names[letter - 'A']; }
    t_indexmap* map = nullptr;
    char names[4] = {'A', 'B', 'C', 'D'};
};

TEST_F(Indexmap, DeletesAndMovesKeepIndexesInPlace)
{
    EXPECT_EQ(indexmap_delete(map, row('B')), 0);
    EXPECT_EQ(rows(), "ACD");
    EXPECT_EQ(indexmap_delete(map, row('B')), -1) << "no longer held";

    indexmap_clear(map);
    for (char& c : names)
        indexmap_append(map, &c);
    void* gone[] = {row('B'), row('D')};
    EXPECT_EQ(indexmap_delete_multi(map, 2, gone), 0);
    EXPECT_EQ(rows(), "AC");

    indexmap_clear(map);
    for (char& c : names)
        indexmap_append(map, &c);
    // D leaves the end and lands at index 1, which pushes B and C back by one.
    EXPECT_EQ(indexmap_move(map, row('D'), 1), 0);
    EXPECT_EQ(rows(), "ADBC");
    // The indexes mean the rows as they stand before the call: 0 is A and 3 is C in ADBC. Taken
    // one after another, 3 would already be past the end once A had gone. The 7 matches no row and
    // does not make the call fail.
    long indexes[] = {0, 3, 7};
    EXPECT_EQ(indexmap_delete_index_multi(map, 3, indexes), 0);
    EXPECT_EQ(rows(), "DB");
}

TEST_F(Indexmap, IndexesOutOfRangeFindNothing)
{
    // With four rows the valid indexes are 0 to 3, so these are the nearest ones outside on either
    // side.
    for (long index : {-1L, 4L}) {
        EXPECT_EQ(indexmap_datafromindex(map, index), nullptr) << index;
        EXPECT_EQ(indexmap_delete_index(map, index), -1) << index;
    }
    char other = 'X';
    long index = 0;
    EXPECT_NE(indexmap_indexfromdata(map, &other, &index), 0);
    EXPECT_NE(indexmap_move(map, &other, 0), 0);
}

TEST_F(Indexmap, TheHundredAndFirstRowGrowsTheArray)
{
    indexmap_clear(map);
    // Sized at once, so the addresses given to the map do not move while rows are added.
    std::vector<int> data(101);
    for (int& d : data)
        indexmap_append(map, &d);
    EXPECT_EQ(map->capacity, 200);
    ASSERT_EQ(indexmap_getsize(map), 101);
    for (long i = 0; i < 101; i++) {
        EXPECT_EQ(indexmap_datafromindex(map, i), &data[(size_t)i]);
        long index = -1;
        EXPECT_EQ(indexmap_indexfromdata(map, &data[(size_t)i], &index), 0);
        EXPECT_EQ(index, i);
    }
}

// A nonzero result puts a before b, which sorts the letters from D down to A.
long by_letter_descending(void* a, void* b) { return *(char*)a > *(char*)b; }

TEST_F(Indexmap, SortingRenumbersTheRows)
{
    indexmap_sort(map, by_letter_descending);
    EXPECT_EQ(rows(), "DCBA");
}

}  // namespace
