// method_object_test.cpp: method entries held as objects.

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "object/class_test_support.h"
#include "object/object_internal.h"

namespace {

// Checks that a method_object keeps the selector, function and argument codes it is given, and
// that clones and setters carry them over. Entries are read back through the getters or from
// mo->messlist, with type_codes turning the codes into text such as "1,3". some_method is only
// stored and compared by address.
void* some_method(void*) { return nullptr; }

}  // namespace

TEST(MethodObject, HoldsTheEntryItWasMadeWith)
{
    t_method_object* mo = method_object_new((method)some_method, "foo", A_LONG, A_SYM, 0);
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(object_classname(mo), gensym("method_object"));
    EXPECT_EQ(method_object_getname(mo), gensym("foo"));
    EXPECT_EQ(method_object_getmethod(mo), (method)some_method);
    // The getter answers the entry inside the object, so the pointer is good only while mo lives.
    EXPECT_EQ(method_object_getmesslist(mo), &mo->messlist);
    EXPECT_EQ(type_codes(&mo->messlist), "1,3");
    object_free(mo);
}

TEST(MethodObject, KeepsSevenTypeCodes)
{
    // Eight codes come before the closing 0. The eighth is dropped, because the last of the eight
    // bytes must stay 0 to end the list.
    t_method_object* mo =
        method_object_new((method)some_method, "many", 1, 2, 3, 5, 6, 7, 4, 1, 0);
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(type_codes(&mo->messlist), "1,2,3,5,6,7,4");
    EXPECT_EQ(mo->messlist.argtypes[7], 0);
    object_free(mo);
}

TEST(MethodObject, WithoutMethodOrSelectorItIsEmpty)
{
    // A missing function or selector empties the whole entry: the "foo" and A_LONG of the first
    // call are not kept either. The caller still gets an object and has to free it.
    t_method_object* made[] = {
        method_object_new(nullptr, "foo", A_LONG, 0),
        method_object_new((method)some_method, nullptr),
        method_object_new_messlist(nullptr),
    };
    for (t_method_object* mo : made) {
        ASSERT_NE(mo, nullptr);
        EXPECT_EQ(mo->messlist.sel, nullptr);
        EXPECT_EQ(mo->messlist.fn, nullptr);
        EXPECT_EQ(type_codes(&mo->messlist), "");
        object_free(mo);
    }
}

TEST(MethodObject, SettersReplaceTheEntry)
{
    // The codes not named here are filled with zeros, which ends the list after A_GIMME.
    t_messlist entry = {gensym("bar"), (method)some_method, {A_GIMME}};
    t_method_object* mo = method_object_new_messlist(&entry);
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(method_object_getname(mo), gensym("bar"));
    EXPECT_EQ(type_codes(&mo->messlist), "8");

    method_object_setname(mo, gensym("baz"));
    // Changes the function alone; the name set just before must survive it.
    method_object_setmethod(mo, (method)method_true);
    EXPECT_EQ(method_object_getname(mo), gensym("baz"));
    EXPECT_EQ(method_object_getmethod(mo), (method)method_true);

    t_messlist other = {gensym("qux"), (method)method_false, {A_LONG, A_LONG}};
    method_object_setmesslist(mo, &other);
    EXPECT_EQ(method_object_getname(mo), gensym("qux"));
    EXPECT_EQ(method_object_getmethod(mo), (method)method_false);
    EXPECT_EQ(type_codes(&mo->messlist), "1,1");
    object_free(mo);

    EXPECT_EQ(method_object_getname(nullptr), nullptr);
    EXPECT_EQ(method_object_getmesslist(nullptr), nullptr);
}

TEST(MethodObject, ClassIsRegisteredInNoboxWithUncallableMethods)
{
    t_class* c = class_findbyname(gensym("nobox"), gensym("method_object"));
    ASSERT_NE(c, nullptr);
    for (const char* name : {"object_clone", "getname", "setname", "getmesslist", "setmesslist"}) {
        t_messlist* m = class_mess(c, gensym(name));
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(type_codes(m), "9") << name;
    }
    EXPECT_EQ(class_clonable(c), 1);
}

TEST(MethodObject, CloneCopiesTheEntry)
{
    t_method_object* mo = method_object_new((method)some_method, "foo", A_FLOAT, 0);
    auto* clone = (t_method_object*)object_clone((t_object*)mo);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, mo);
    EXPECT_EQ(method_object_getname(clone), gensym("foo"));
    EXPECT_EQ(method_object_getmethod(clone), (method)some_method);
    EXPECT_EQ(type_codes(&clone->messlist), "2");
    // Sends getname as a message, so the answer arrives as a void* and is compared with the symbol
    // in that form.
    EXPECT_EQ(object_method(clone, gensym("getname")), (void*)gensym("foo"));
    object_free(clone);
    object_free(mo);
}
