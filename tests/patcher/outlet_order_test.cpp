// outlet_order_test.cpp: the order an outlet's connections are sorted into,
// held against the insertion sort it stands for: each connection taken in
// list order and put before the first one placed that lies further left.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "patcher/box_internal.h"

namespace {

// The comparison as the sort is described: at different whole-number x the
// difference of x truncated towards zero, else that of y. Only its sign
// counts: a difference past a long's range keeps it, and one that is no
// number is none.
long compare(const io_loc& a, const io_loc& b)
{
    const double d = std::trunc(a.x) != std::trunc(b.x) ? b.x - a.x : b.y - a.y;
    if (std::isnan(d) || std::fabs(d) < 1)
        return 0;
    return d > 0 ? 1 : -1;
}

std::vector<long> insertion_sort(const std::vector<io_loc>& locs)
{
    std::vector<long> sorted;
    for (long i = 0; i < (long)locs.size(); i++) {
        size_t at = 0;
        while (at < sorted.size() && compare(locs[(size_t)sorted[at]], locs[(size_t)i]) <= 0)
            at++;
        sorted.insert(sorted.begin() + (long)at, i);
    }
    return sorted;
}

std::string text_of(const std::vector<io_loc>& locs)
{
    std::string s;
    for (const io_loc& l : locs)
        s += "(" + std::to_string(l.x) + "," + std::to_string(l.y) + ") ";
    return s;
}

struct Table {
    const char* what;
    std::vector<io_loc> locs;
};

TEST(OutletOrder, IsTheInsertionSortsOrderForEveryTable)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Table tables[] = {
        {"empty", {}},
        {"one", {{10, 10}}},
        {"right to left already", {{300, 0}, {200, 0}, {100, 0}}},
        {"left to right", {{100, 0}, {200, 0}, {300, 0}}},
        {"a new one at the head of a sorted list", {{150, 0}, {300, 0}, {200, 0}, {100, 0}}},
        {"one moved in the middle", {{300, 0}, {50, 0}, {200, 0}, {100, 0}, {20, 0}}},
        {"the same place many times", {{40, 20}, {40, 20}, {40, 20}, {40, 20}}},
        {"one column, lower first", {{40, 10}, {40, 30}, {40, 20}}},
        {"within one whole x, and across one by less than 1",
         {{100.2, 10}, {100.9, 40}, {100.5, 25}, {99.8, 70}, {101.1, 5}}},
        // Sorted twice, these change again: the comparison is no order.
        {"less than 1 apart in y", {{0.9, 0}, {1.5, 0}, {0.1, 5}}},
        {"y less than 1 apart in a chain", {{5, 1.0}, {5, 1.7}, {5, 2.4}, {5, 3.1}}},
        {"either side of zero", {{-0.5, 3}, {0.5, 1}, {-1.5, 2}, {0.2, 9}, {-0.2, 4}}},
        {"far out", {{1e300, 0}, {-1e300, 0}, {0, 0}, {5e15, 1}, {-5e15, 1}}},
        {"not numbers", {{nan, 0}, {10, 0}, {inf, 0}, {-inf, nan}, {20, 5}}},
    };
    for (const Table& t : tables)
        EXPECT_EQ(jbox_insertion_order(t.locs), insertion_sort(t.locs)) << t.what;
}

TEST(OutletOrder, IsTheInsertionSortsOrderForRandomPlaces)
{
    std::mt19937 random(116);
    // Whole places on a coarse grid tie often; fractional ones meet the
    // truncations; few columns make y decide.
    struct Kind {
        double span;
        double step;
    };
    const Kind kinds[] = {{8, 1}, {500, 1}, {4, 0.25}, {3, 0.1}, {200, 0.5}, {2, 0.01}};
    for (const Kind& k : kinds)
        for (int round = 0; round < 200; round++) {
            std::uniform_int_distribution<int> count(0, 40);
            std::uniform_int_distribution<int> cell(-(int)(k.span / k.step), (int)(k.span / k.step));
            std::vector<io_loc> locs((size_t)count(random));
            for (io_loc& l : locs)
                l = {cell(random) * k.step, cell(random) * k.step};
            // Most lists that reach the sort are nearly in order already.
            if (round % 2) {
                std::vector<long> order = insertion_sort(locs);
                std::vector<io_loc> sorted;
                for (long i : order)
                    sorted.push_back(locs[(size_t)i]);
                if (!sorted.empty())
                    std::swap(sorted.front(), sorted[(size_t)round % sorted.size()]);
                locs = sorted;
            }
            ASSERT_EQ(jbox_insertion_order(locs), insertion_sort(locs)) << text_of(locs);
        }
}

}  // namespace
