// common_symbols_test.cpp: the table plug-ins index by slot: its version word,
// its fixed slot order and the symbols it shares with the symbol table.

#include <gtest/gtest.h>

#include "kernel/common_symbols_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/kernel.h"

namespace {

// The table as a plug-in reads it: word n is slot n.
t_symbol* slot(long n) { return ((t_symbol**)common_symbols_gettable())[n]; }

}  // namespace

TEST(CommonSymbols, FirstWordIsTheVersion)
{
    ASSERT_NE(common_symbols_gettable(), nullptr);
    EXPECT_EQ(common_symbols_gettable()->version, 500);
    // Reads the same number as a bare word, which pins the version to word 0 and makes the first
    // symbol slot 1.
    EXPECT_EQ(*(long*)common_symbols_gettable(), 500);
}

TEST(CommonSymbols, SlotsHoldTheirTextsInTheFixedOrder)
{
    struct Slot { long number; const char* text; };
    const Slot cases[] = {
        {1, "_preset"},   {2, "abbrev"},   {125, "<default>"}, {161, ","},
        {162, "-"},       {163, ";"},      {164, " "},         {450, "free"},
        {567, "line_loop"}, {921, ""},     {1045, "#N"},       {1404, "utf-8"},
        {1453, "zzz"},    {1454, "Sans Serif"},
    };
    for (const Slot& c : cases) {
        // Stops here on an empty slot, because the next check reads its name.
        ASSERT_NE(slot(c.number), nullptr) << c.number;
        EXPECT_STREQ(slot(c.number)->name, c.text) << c.number;
        // Compares pointers, not texts: a slot must hold the very symbol gensym returns, so that
        // code can compare symbols by address.
        EXPECT_EQ(slot(c.number), gensym(c.text)) << c.number;
    }
}

TEST(CommonSymbols, FieldsNameTheSlots)
{
    // Ties the struct's layout to the slot numbers. A field added or dropped in the middle would
    // shift the later ones and fail here.
    t_common_symbols_table* t = common_symbols_gettable();
    EXPECT_EQ(t->s__preset, slot(1));
    EXPECT_EQ(t->s_comma, slot(161));
    EXPECT_EQ(t->s_angle_none, slot(126));
    EXPECT_EQ(t->s_free, slot(450));
    EXPECT_EQ(t->s_pound_N, slot(1045));
    EXPECT_EQ(t->s_Sans_Serif, slot(1454));
}

TEST(CommonSymbols, TheEmptySlotIsTheStaticEmptySymbol)
{
    EXPECT_EQ(slot(921), ps_);
    EXPECT_EQ(common_symbols_gettable()->s_empty, ps_);
}

TEST(CommonSymbols, TextsListedTwiceShareOneSymbol)
{
    const long pairs[][2] = {{269, 270}, {569, 781}, {644, 646}};
    for (const auto& p : pairs)
        EXPECT_EQ(slot(p[0]), slot(p[1])) << p[0] << " and " << p[1];
    // The struct needs a distinct field name for the repeated text, but the symbol in it is the
    // same one.
    EXPECT_EQ(common_symbols_gettable()->s_delete_2, gensym("delete"));
}

TEST(CommonSymbols, TheTableIsBuiltOnce)
{
    t_common_symbols_table* first = common_symbols_gettable();
    // A second init must neither move nor replace the table, since callers may hold the pointer
    // from the first.
    common_symbols_init();
    EXPECT_EQ(common_symbols_gettable(), first);
    EXPECT_EQ(common_symbols, first);
}
