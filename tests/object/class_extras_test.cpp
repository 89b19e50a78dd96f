// class_extras_test.cpp: a class's named extras, sticky tables, typed wrappers
// and adornments.

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "object/class_test_support.h"
#include "object/object_internal.h"
#include "support/kept_classes.h"

namespace {

t_class* plain_class(const char* base)
{
    return test_keepclass(class_new(unique_name(base), nullptr, nullptr, sizeof(t_object), nullptr,
                                    0));
}

// Any object will do as a stored value; a small table is the cheapest.
t_object* some_object() { return (t_object*)hashtab_new(3); }

}  // namespace

TEST(ClassExtra, StoresAndLooksUpNamedValues)
{
    t_class* c = plain_class("extra");
    t_symbol* key = gensym("thing");
    EXPECT_EQ(class_extra_lookup(c, key), nullptr);
    t_object* value = some_object();
    ASSERT_EQ(class_extra_store(c, key, value), 0);
    EXPECT_EQ(class_extra_lookup(c, key), value);
    EXPECT_EQ(class_extra_lookup(c, gensym("other")), nullptr);
    EXPECT_EQ(class_extra_lookup(nullptr, key), nullptr);
    EXPECT_EQ(class_extra_lookup(c, nullptr), nullptr);
}

TEST(ClassExtra, NullArgumentsAreRefused)
{
    t_class* c = plain_class("extranull");
    t_object* value = some_object();
    EXPECT_EQ(class_extra_storeflags(nullptr, gensym("k"), value, 0), -2);
    EXPECT_EQ(class_extra_storeflags(c, nullptr, value, 0), -2);
    EXPECT_EQ(class_extra_storeflags(c, gensym("k"), nullptr, 0), -2);
    object_free(value);
}

TEST(ClassSticky, StoresUnderTheKindsTable)
{
    t_class* c = plain_class("sticky");
    t_symbol* kind = gensym("sticky_attr");
    t_object* label = some_object();
    ASSERT_EQ(class_sticky(c, kind, gensym("label"), label), 0);
    auto* table = (t_hashtab*)class_extra_lookup(c, kind);
    ASSERT_NE(table, nullptr);
    t_object* found = nullptr;
    ASSERT_EQ(hashtab_lookup(table, gensym("label"), &found), 0);
    EXPECT_EQ(found, label);
    EXPECT_EQ(class_sticky(c, kind, nullptr, label), -2);
    EXPECT_EQ(class_sticky(c, nullptr, gensym("label"), label), -2);
    EXPECT_EQ(class_sticky(nullptr, kind, gensym("label"), label), -2);
}

TEST(ClassSticky, ClearingWithNoNameOrAllDropsTheWholeTable)
{
    t_symbol* kind = gensym("sticky_attr");
    for (t_symbol* name : {(t_symbol*)nullptr, gensym("all")}) {
        t_class* c = plain_class(name ? "clearall" : "clearnull");
        class_sticky(c, kind, gensym("label"), some_object());
        class_sticky(c, kind, gensym("style"), some_object());
        EXPECT_EQ(class_sticky_clear(c, kind, name), 0);
        EXPECT_EQ(class_extra_lookup(c, kind), nullptr);
        EXPECT_EQ(class_sticky_clear(c, kind, name), -1);
    }
}

TEST(ClassSticky, ClearingOneNameKeepsTheOthers)
{
    t_class* c = plain_class("clearone");
    t_symbol* kind = gensym("sticky_method");
    class_sticky(c, kind, gensym("label"), some_object());
    class_sticky(c, kind, gensym("style"), some_object());
    EXPECT_EQ(class_sticky_clear(c, kind, gensym("label")), 0);
    auto* table = (t_hashtab*)class_extra_lookup(c, kind);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(hashtab_getsize(table), 1);
    t_object* found = nullptr;
    EXPECT_EQ(hashtab_lookup(table, gensym("style"), &found), 0);
}

TEST(ClassTypedwrapper, StoresOneEntryPerSelector)
{
    t_class* c = plain_class("wrapped");
    EXPECT_EQ(class_typedwrapper_get(c, gensym("new")), nullptr);
    ASSERT_EQ(class_addtypedwrapper(c, (method)method_true, "new", A_LONG, 0), 0);
    ASSERT_EQ(class_addtypedwrapper(c, (method)method_false, "new", 1, 2, 3, 5, 6, 7, 4, 1, 0), 0);
    t_messlist* w = class_typedwrapper_get(c, gensym("new"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->sel, gensym("new"));
    EXPECT_EQ(w->fn, (method)method_false);
    EXPECT_EQ(type_codes(w), "1,2,3,5,6,7,4");
    EXPECT_EQ(class_addtypedwrapper(nullptr, (method)method_true, "new", 0), -2);
}

namespace {

t_class* s_wrapped_class;
t_symbol* s_wrapper_saw;

void* unreachable_new(void) { return nullptr; }

void* wrapper_new(t_symbol* s, long ac, t_atom* av)
{
    s_wrapper_saw = ac == 1 && av[0].type == A_SYM ? av[0].value.w_sym : nullptr;
    return object_alloc(s_wrapped_class);
}

}  // namespace

TEST(ClassTypedwrapper, TypedCreationUsesTheNewWrapper)
{
    s_wrapped_class = test_keepclass(class_new(unique_name("typedmade"), (method)unreachable_new,
                                               nullptr, sizeof(t_object), nullptr, A_CANT, 0));
    class_addtypedwrapper(s_wrapped_class, (method)wrapper_new, "new", A_GIMME, 0);
    class_register(nullptr, s_wrapped_class);
    t_atom arg;
    atom_setsym(&arg, gensym("hello"));
    auto* x = (t_object*)object_new_typed(nullptr, s_wrapped_class->c_sym, 1, &arg);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_class(x), s_wrapped_class);
    EXPECT_EQ(s_wrapper_saw, gensym("hello"));
    object_free(x);
}

TEST(ClassAdornment, KeyedByTheAdornmentsClassName)
{
    t_class* c = plain_class("adorned");
    t_object* adornment = some_object();
    ASSERT_EQ(class_addadornment(c, adornment), 0);
    EXPECT_EQ(class_adornment_get(c, object_classname(adornment)), adornment);
    EXPECT_EQ(class_adornment_get(c, gensym("other")), nullptr);
    EXPECT_EQ(class_adornment_get(nullptr, gensym("hashtab")), nullptr);
    EXPECT_EQ(class_addadornment(c, nullptr), -2);
    EXPECT_EQ(class_addadornment(nullptr, adornment), -2);
}
