// fifo_test.cpp: the bounded list keeps the newest items first, pushes out
// the oldest, moves a repeated item to the front, and keeps its symbols in
// a dictionary file.

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "object/container_test_support.h"
#include "object/fifo_internal.h"

namespace {

std::string held(t_fifo* f)
{
    std::string out;
    for (long i = 0; i < fifo_getitemcount(f); i++)
        out += ((t_symbol*)fifo_getindex_newestfirst(f, i))->name;
    return out;
}

class Fifo : public ::testing::Test {
protected:
    void SetUp() override { fifo = fifo_new(3); ASSERT_NE(fifo, nullptr); }
    void TearDown() override { object_free(fifo); }
    void add(const char* names)
    {
        for (const char* p = names; *p; p++) {
            char text[2] = {*p, 0};
            last = fifo_add(fifo, gensym(text));
        }
    }
    t_fifo* fifo = nullptr;
    void* last = nullptr;
};

TEST_F(Fifo, TheFourthAddPushesOutTheOldest)
{
    add("abc");
    EXPECT_EQ(last, nullptr);
    add("d");
    EXPECT_EQ(last, gensym("a"));
    EXPECT_EQ(held(fifo), "dcb");
    EXPECT_EQ(fifo_getindex_oldestfirst(fifo, 0), gensym("b"));
    EXPECT_EQ(fifo_getindex_oldestfirst(fifo, 3), nullptr);
    EXPECT_EQ(fifo_getavailablespace(fifo), 0);
}

TEST_F(Fifo, AddUniqueMovesAHeldItemToTheFront)
{
    add("bcd");
    EXPECT_EQ(fifo_add_unique(fifo, gensym("b")), nullptr);
    EXPECT_EQ(held(fifo), "bdc");
    EXPECT_EQ(fifo_add_unique(fifo, gensym("b")), nullptr);
    EXPECT_EQ(held(fifo), "bdc") << "already the newest: no change";
}

TEST_F(Fifo, SymbolsFromAtomsLastFirstUnlessForward)
{
    struct Case {
        long flags;
        const char* expected;
    };
    const Case cases[] = {{0, "xyz"}, {FIFO_SYMBOLS_FORWARD, "zyx"}};
    for (const Case& c : cases) {
        t_fifo* f = fifo_new(10);
        t_atom av[3];
        atom_setsym(av, gensym("x"));
        atom_setsym(av + 1, gensym("y"));
        atom_setsym(av + 2, gensym("z"));
        fifo_symbols_fromatoms(f, 3, av, c.flags);
        EXPECT_EQ(held(f), c.expected) << c.flags;
        object_free(f);
    }
}

TEST_F(Fifo, AnOwningFifoFreesWhatItRemovesAndAnswersNull)
{
    long before = counted_frees();
    fifo_setflags(fifo, 0);
    for (long i = 0; i < 4; i++)
        EXPECT_EQ(fifo_add(fifo, counted_new(i)), nullptr);
    EXPECT_EQ(counted_frees() - before, 1);
    EXPECT_EQ(fifo_remove_newest(fifo), nullptr);
    EXPECT_EQ(counted_frees() - before, 2);
    object_free(fifo);
    fifo = fifo_new(1);
    EXPECT_EQ(counted_frees() - before, 4) << "freeing the fifo frees what it held";
}

class FifoFiles : public Fifo {
protected:
    void SetUp() override
    {
        Fifo::SetUp();
        char tmpl[] = "/tmp/kiv_fifo_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        file = dir + "/recent.json";
    }
    void TearDown() override
    {
        unlink(file.c_str());
        rmdir(dir.c_str());
        Fifo::TearDown();
    }
    bool exists() const
    {
        struct stat st;
        return stat(file.c_str(), &st) == 0;
    }
    std::string dir, file;
};

TEST_F(FifoFiles, SymbolsSurviveADictionaryFileInOrder)
{
    add("abc");
    ASSERT_EQ(fifo_symbols_writedictionary(fifo, gensym("recent"), file.c_str(), 0), 0);
    ASSERT_TRUE(exists());

    t_fifo* back = fifo_new(3);
    fifo_add(back, gensym("z"));
    ASSERT_EQ(fifo_symbols_readdictionary(back, gensym("recent"), file.c_str(), 0, 0), 0);
    EXPECT_EQ(held(back), "cba");
    object_free(back);
}

TEST_F(FifoFiles, AnEmptyFifoWritesNothing)
{
    EXPECT_EQ(fifo_symbols_writedictionary(fifo, gensym("recent"), file.c_str(), 0), 0);
    EXPECT_FALSE(exists());
    long ac = 0;
    t_atom* av = nullptr;
    fifo_symbols_toatoms_newestfirst(fifo, &ac, &av);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
}

}  // namespace
