// astar_test.cpp: paths over the grid with the default costs and with a
// client's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "kiv/kernel.h"
#include "object/astar_internal.h"

namespace {

// Each search here follows the same path: a Search object owns the t_astar, the test may change
// fields such as orthogonal or timelimit, astar_process runs between two cells, and path_of turns
// the result into coordinate pairs. The fields have to be set before astar_process runs, and
// path_of has something to return only after a search succeeds. The expected paths rest on step
// counts, or on a client whose own cost method steers the search.
std::vector<std::pair<long, long>> path_of(t_astar* s)
{
    // Both outputs are preset because the return code is ignored: when no path exists, cells keeps
    // its null and the free below is skipped.
    long count = 0;
    long* cells = nullptr;
    astar_getpath(s, &count, &cells);
    std::vector<std::pair<long, long>> out;
    // count is in cells while the array holds two longs for each, x then y, so 3 cells fill
    // indexes 0 to 5.
    for (long i = 0; i < count; i++)
        out.emplace_back(cells[2 * i], cells[2 * i + 1]);
    if (cells)
        sysmem_freeptr(cells);
    return out;
}

struct Search {
    t_astar* s;
    explicit Search(t_object* client = nullptr) : s(astar_new(client, 1500)) {}
    ~Search() { astar_free(s); }
};

TEST(AStar, OrthogonalPathMakesOnlyStraightSteps)
{
    Search k;
    k.s->orthogonal = 1;
    ASSERT_EQ(astar_process(k.s, 0, 0, 3, 2), 0);
    auto path = path_of(k.s);
    // Three steps in x, two in y and the starting cell itself make 3 + 2 + 1 = 6 cells.
    ASSERT_EQ(path.size(), 6u);
    EXPECT_EQ(path.front(), std::make_pair(0L, 0L));
    EXPECT_EQ(path.back(), std::make_pair(3L, 2L));
    for (size_t i = 1; i < path.size(); i++)
        EXPECT_EQ(labs(path[i].first - path[i - 1].first) + labs(path[i].second - path[i - 1].second), 1);
}

TEST(AStar, EightDirectionsTakeTheDiagonal)
{
    Search k;
    ASSERT_EQ(astar_process(k.s, 0, 0, 3, 3), 0);
    auto path = path_of(k.s);
    ASSERT_EQ(path.size(), 4u);
    for (long i = 0; i < 4; i++)
        EXPECT_EQ(path[(size_t)i], std::make_pair(i, i));
}

TEST(AStar, FromACellToItselfIsOneCell)
{
    Search k;
    ASSERT_EQ(astar_process(k.s, 5, -7, 5, -7), 0);
    EXPECT_EQ(path_of(k.s), (std::vector<std::pair<long, long>>{{5, -7}}));
}

TEST(AStar, NoPathBeforeASearchGivesACountOfZero)
{
    Search k;
    long count = 99;
    // A marker that is never dereferenced: it shows that a failed call zeroes the count but leaves
    // the caller's pointer alone.
    long* cells = (long*)0x1;
    EXPECT_EQ(astar_getpath(k.s, &count, &cells), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(cells, (long*)0x1);
}

TEST(AStar, CellKeysHoldBothWholeCoordinates)
{
    // -1 and 65535 share their low 16 bits, so a key built from those alone would merge the two
    // cells.
    EXPECT_NE(astar_getnodeid(-1, 0), astar_getnodeid(65535, 0));
    // With x spilling into y at bit 16, x = 65536 would look like y = 1.
    EXPECT_NE(astar_getnodeid(0, 1), astar_getnodeid(65536, 0));
    EXPECT_NE(astar_getnodeid(0, -1), astar_getnodeid(0, 65535));
    // A search that passes both cells keeps them apart.
    Search k;
    k.s->orthogonal = 1;
    ASSERT_EQ(astar_process(k.s, -1, 0, 1, 0), 0);
    EXPECT_EQ(path_of(k.s).size(), 3u);
    EXPECT_EQ(astar_getclosednode(k.s, 65535, 0), nullptr);
}

// A client whose step cost makes every neighbour of the start dear, and
// cells with x < 0 dearer still.
struct Walls {
    t_object ob;
};

long walls_movementcost(Walls*, t_astar* s, t_astarnode* node, long x, long y, long)
{
    long base = astar_movementcost(s, node, x, y);
    if (node->x == s->startx && node->y == s->starty)
        base *= 1000;
    // If the default cost is b, a step from the start to x = -1 costs b * 1000 * 50, against b *
    // 1000 for a step up.
    return x < 0 ? base * 50 : base;
}

TEST(AStar, ClientCostsReplaceTheDefaults)
{
    // The static keeps the class registered once even when the test is repeated in one process.
    static t_class* c = [] {
        t_class* k = class_new("astar_walls", nullptr, nullptr, (long)sizeof(Walls), nullptr, 0);
        class_addmethod(k, (method)walls_movementcost, "movementcost", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto* client = (Walls*)object_alloc(c);
    {
        // The inner block ends the search before the client it was given is freed.
        Search k(&client->ob);
        k.s->orthogonal = 1;
        ASSERT_EQ(astar_process(k.s, 0, 0, 0, 4), 0);
        auto path = path_of(k.s);
        // Four steps up need 5 cells, but a detour through x > 0 is also accepted, hence a lower
        // bound.
        ASSERT_GE(path.size(), 5u);
        for (auto& cell : path)
            EXPECT_GE(cell.first, 0);
    }
    object_free(client);
}

TEST(AStar, ASearchOutOfTimeFindsNothing)
{
    Search k;
    k.s->timelimit = -1;
    EXPECT_EQ(astar_process(k.s, 0, 0, 40, 40), -1);
    long count = 7;
    long* cells = nullptr;
    astar_getpath(k.s, &count, &cells);
    EXPECT_EQ(count, 0);
}

}  // namespace
