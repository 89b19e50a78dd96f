// quickmap_test.cpp: the two-way map finds either key from the other, drops
// both directions together, and is made by name with its messages.

#include <gtest/gtest.h>

#include "kiv/kernel.h"

namespace {

TEST(Quickmap, EitherKeyFindsTheOtherUntilDropped)
{
    t_quickmap* m = quickmap_new();
    ASSERT_NE(m, nullptr);
    t_symbol* a = gensym("a");
    void* one = (void*)(t_ptr_int)1;
    EXPECT_EQ(quickmap_add(m, a, one), 0);
    void* found = nullptr;
    ASSERT_EQ(quickmap_lookup_key2(m, one, &found), 0);
    EXPECT_EQ(found, (void*)a);
    ASSERT_EQ(quickmap_lookup_key1(m, a, &found), 0);
    EXPECT_EQ(found, one);

    quickmap_drop(m, a, one);
    EXPECT_NE(quickmap_lookup_key1(m, a, &found), 0);
    EXPECT_NE(quickmap_lookup_key2(m, one, &found), 0);
    object_free(m);
}

TEST(Quickmap, MadeByNameAnswersItsMessagesAndFreesNoKey)
{
    t_symbol* key = gensym("quickmap_test_key");
    t_object* m = (t_object*)object_new(gensym("nobox"), gensym("quickmap"));
    ASSERT_NE(m, nullptr);
    object_method(m, gensym("add"), key, (void*)(t_ptr_int)42);
    object_method(m, gensym("readonly"), (void*)(t_ptr_int)1);
    void* found = nullptr;
    EXPECT_EQ((t_kiv_err)(t_ptr_int)object_method(m, gensym("lookup_key1"), key, &found), 0);
    EXPECT_EQ((t_ptr_int)found, 42);
    object_free(m);
    // The key outlives the map: symbols are never the map's to free.
    EXPECT_STREQ(key->name, "quickmap_test_key");
}

}  // namespace
