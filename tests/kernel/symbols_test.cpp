// symbols_test.cpp: interning, the static table, three-dash rewriting, long
// names and the counting diagnostics.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kernel/symbols_internal.h"
#include "kiv/symbols.h"
#include "support/post_capture.h"

namespace {

// Rewriting is process-wide; every test that turns it on turns it off again.
struct ContextRewriting {
    // Sets the context before switching rewriting on, and keeps the earlier switch setting for the
    // destructor to put back.
    explicit ContextRewriting(long context)
    {
        utils_setcontext(nullptr, context);
        previous = utils_usecontext(1);
    }
    ~ContextRewriting()
    {
        utils_usecontext(static_cast<short>(previous));
        utils_setcontext(nullptr, 0);
    }
    long previous;
};

}  // namespace

// These are pointer comparisons: the ps_ names must be the addresses of records in __st, so gensym
// may not make a second symbol for a compiled-in name.
TEST(Symbols, StaticNamesAreTheCompiledInRecords)
{
    EXPECT_EQ(gensym(""), ps_);
    EXPECT_EQ(gensym("int"), ps_int);
    EXPECT_EQ(gensym("bang"), ps_bang);
    EXPECT_EQ(gensym("monitor"), ps_monitor);
    EXPECT_EQ(std::string(__st[0].name), "kiv");
    // The record of the empty name sits last in the table, so it marks the end as well as being a
    // symbol.
    EXPECT_EQ(&__st[kiv_static_symbol_count - 1], ps_);
    EXPECT_EQ(kiv_static_symbol_count, 532);
    // Every static record is found as itself.
    for (long i = 0; i < kiv_static_symbol_count; ++i)
        ASSERT_EQ(gensym(__st[i].name), &__st[i]) << __st[i].name;
}

TEST(Symbols, SecondInternReturnsTheSamePointer)
{
    t_symbol* a = gensym("symbols_test_name");
    EXPECT_EQ(gensym("symbols_test_name"), a);
    EXPECT_EQ(std::string(a->name), "symbols_test_name");
    // A freshly interned symbol has nothing bound to it yet.
    EXPECT_EQ(a->thing, nullptr);
}

TEST(Symbols, NamesSharingEightCharactersAreToldApart)
{
    unsigned long bucket_a = 0, bucket_b = 0;
    // Looking up first proves that both names are still absent. The buckets are not compared,
    // because two different names may share a chain by chance.
    EXPECT_EQ(lookupsym("abcdefgh_first", &bucket_a), nullptr);
    EXPECT_EQ(lookupsym("abcdefgh_second", &bucket_b), nullptr);
    t_symbol* a = gensym("abcdefgh_first");
    t_symbol* b = gensym("abcdefgh_second");
    EXPECT_NE(a, b);
    EXPECT_EQ(lookupsym("abcdefgh_first", nullptr), a);
    EXPECT_EQ(lookupsym("abcdefgh_second", nullptr), b);
}

// Paths share long prefixes: were only the first characters hashed, every
// file of a folder would land in one chain.
TEST(Symbols, NamesSharingALongPrefixSpreadOverTheChains)
{
    std::set<unsigned long> buckets;
    for (int i = 0; i < 1000; i++) {
        std::string path = "/home/someone/Documents/Kiv/Library/patches/file" + std::to_string(i);
        unsigned long bucket = 0;
        // Looking up instead of interning yields the bucket without adding a thousand symbols to
        // the table.
        EXPECT_EQ(lookupsym(path.c_str(), &bucket), nullptr);
        buckets.insert(bucket);
    }
    // An even spread of 1000 names over 32749 chains gives about 15 collisions, roughly 985
    // different buckets, so 900 leaves a wide margin.
    EXPECT_GT(buckets.size(), 900u);
}

TEST(Symbols, LookupDoesNotCreate)
{
    // The starting value lies outside the valid range, so the check below fails unless the bucket
    // is filled in even for a name that is not found.
    unsigned long bucket = 99999;
    EXPECT_EQ(lookupsym("symbols_test_never_made", &bucket), nullptr);
    EXPECT_LT(bucket, 32749u);
    EXPECT_EQ(lookupsym("symbols_test_never_made", nullptr), nullptr);
}

struct DashCase {
    const char* text;
    const char* name;
};

TEST(Symbols, ThreeDashNamesTakeTheContextPrefix)
{
    // With rewriting off a three-dash name is an ordinary name.
    EXPECT_EQ(std::string(gensym("---plain")->name), "---plain");

    ContextRewriting on(5);
    // Exactly three leading dashes are replaced by the context, padded to three digits. A fourth
    // dash or a missing one leaves the name alone, and "---" by itself becomes just the prefix.
    const DashCase cases[] = {
        {"---abc", "005abc"},
        {"----abc", "----abc"},
        {"---", "005"},
        {"--abc", "--abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(gensym(c.text)->name), c.name) << c.text;
}

TEST(Symbols, ContextPrefixIsTheLastThreeDigits)
{
    const struct {
        long context;
        const char* name;
    } cases[] = {{7, "007x"}, {12, "012x"}, {1234, "234x"}, {999, "999x"}};
    for (const auto& c : cases) {
        // The guard lives for one pass, so each row starts with rewriting off and context 0; 1234
        // then gives 234, its remainder by 1000.
        ContextRewriting on(c.context);
        EXPECT_EQ(std::string(gensym("---x")->name), c.name) << c.context;
    }
}

TEST(Symbols, UseContextReturnsThePreviousSetting)
{
    // Expects rewriting to be off on entry, which holds only while the other tests restore it, and
    // leaves it off again.
    EXPECT_EQ(utils_usecontext(1), 0);
    EXPECT_EQ(utils_usecontext(1), 1);
    EXPECT_EQ(utils_usecontext(0), 1);
    EXPECT_EQ(utils_usecontext(0), 0);
}

TEST(Symbols, LongTextIsCutAndStaysOneSymbol)
{
    // The cut keeps 32767 characters, which fill 32768 bytes with the terminator.
    std::string text(40000, 'q');
    text[0] = 'L';
    t_symbol* s = gensym(text.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->name), text.substr(0, 32767));
    // Interning the same long text again must not make a second symbol.
    EXPECT_EQ(gensym(text.c_str()), s);
    // Text already cut to the limit must meet the same symbol as the uncut text, so the cut has to
    // happen before the search.
    EXPECT_EQ(gensym(text.substr(0, 32767).c_str()), s);
    // A name that fills a block leaves no room: the next name starts a new one.
    t_symbol* next = gensym("after_the_long_name");
    // That address is the byte right after the long name's terminator, where the next name would
    // lie if it were packed into the same block.
    EXPECT_NE(next->name, s->name + 32768);
}

TEST(Symbols, TotalCountsStaticAndRunTimeSymbols)
{
    // The capture has to exist before the call, since symtab_total posts its report as well as
    // returning the count.
    PostCapture cap;
    long before = symtab_total();
    ASSERT_FALSE(cap.lines().empty());
    EXPECT_EQ(cap.texts().front(), "532 static symbols");
    gensym("symbols_test_counted_one");
    gensym("symbols_test_counted_two");
    gensym("symbols_test_counted_one");
    // Three names were interned but one was a repeat, so the total grows by 2.
    EXPECT_EQ(symtab_total(), before + 2);
}

TEST(Symbols, ThreadsInterningTheSameNamesGetOneSymbolEach)
{
    constexpr int kThreads = 8;
    constexpr int kNames = 2000;
    // Each thread writes only its own row, so the results need no lock; the one contended thing is
    // the symbol table.
    std::vector<std::vector<t_symbol*>> seen(kThreads, std::vector<t_symbol*>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kNames; ++i)
                seen[t][i] = gensym(("race_" + std::to_string(i)).c_str());
        });
    }
    for (auto& th : threads)
        th.join();
    for (int i = 0; i < kNames; ++i) {
        EXPECT_EQ(std::string(seen[0][i]->name), "race_" + std::to_string(i));
        // Every pointer is compared with the first thread's. Two threads that both missed a name
        // and both added it would show up here as different pointers.
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(seen[t][i], seen[0][i]) << i;
    }
}
