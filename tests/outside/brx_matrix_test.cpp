// brx_matrix_test.cpp: the video family's library stand-in: loading it by
// creating "brx.matrix", the object it binds to "brelix", its registered
// matrices and their messages.

#include <gtest/gtest.h>

#include <string>

#include "brx_matrix_info.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"
#include "support/bundle_host.h"

namespace {

const std::string kExternals = KIV_TEST_APP_DIR "/packages/brx/externals";

class BrxMatrix : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary does not answer for libkiv.so";
        on_path = path_addnamed(PATHLIST_SEARCH, kExternals.c_str(), 0, 0) == 0;
        ASSERT_TRUE(on_path);
    }
    void TearDown() override
    {
        if (on_path)
            path_removenamed(0, kExternals.c_str());
    }

    // brx.matrix name [planecount type dim0 dim1]
    t_object* make(const char* name, long planes = 0, const char* type = nullptr, long d0 = 0, long d1 = 0)
    {
        t_atom av[5];
        short ac = 0;
        atom_setsym(av + ac++, gensym(name));
        if (type) {
            atom_setlong(av + ac++, planes);
            atom_setsym(av + ac++, gensym(type));
            atom_setlong(av + ac++, d0);
            atom_setlong(av + ac++, d1);
        }
        return (t_object*)newinstance(gensym("brx.matrix"), ac, av);
    }

    bool on_path = false;
};

TEST_F(BrxMatrix, FoundAmongExternalsAndLoadedByCreation)
{
    char name[PATH_NAME_SIZE] = "brx.matrix";
    t_fourcc types[16];
    short ntypes = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &ntypes);
    short path = 0;
    t_fourcc type = 0;
    EXPECT_EQ(locatefile_extended(name, &path, &type, types, ntypes), 0);

    t_object* m = make("brxtest_a");
    ASSERT_NE(m, nullptr);
    t_object* library = gensym("brelix")->thing;
    ASSERT_NE(library, nullptr);
    // What the placeholder forwards arrives at the library's object.
    typedmess(library, gensym("brxhello"), 0, nullptr);
    EXPECT_EQ(object_method(library, gensym("lastmessage")), (void*)gensym("brxhello"));
    EXPECT_EQ(obex_brx_init(), 1);
    object_free(m);
}

TEST_F(BrxMatrix, RegisteredMatrixAnswersInfoAndDataAsFourCharPlanes)
{
    t_object* m = make("brxtest_b", 4, "char", 8, 3);
    ASSERT_NE(m, nullptr);
    t_object* library = gensym("brelix")->thing;
    auto find = (void* (*)(t_symbol*))zgetfn(library, gensym("exp_brx_object_findregistered"));
    auto call = (void* (*)(void*, t_symbol*, ...))zgetfn(library, gensym("exp_brx_object_method"));
    ASSERT_NE(find, nullptr);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(find(gensym("brxtest_b")), m);
    EXPECT_EQ(find(gensym("brxtest_none")), nullptr);

    EXPECT_EQ(call(m, gensym("lock"), (void*)1), (void*)0);
    EXPECT_EQ(call(m, gensym("lock"), (void*)0), (void*)1);
    t_brx_matrix_info info = {};
    call(m, gensym("getinfo"), &info);
    EXPECT_EQ(info.type, gensym("char"));
    EXPECT_EQ(info.planecount, 4);
    EXPECT_EQ(info.dimcount, 2);
    EXPECT_EQ(info.dim[0], 8);
    EXPECT_EQ(info.dim[1], 3);
    EXPECT_EQ(info.dimstride[1], 32);
    auto* data = (unsigned char*)call(m, gensym("getdata"));
    ASSERT_NE(data, nullptr);
    data[info.dimstride[1] * 2 + 7 * 4 + 3] = 0xff;   // the last byte is the matrix's own

    info.dim[0] = 5;
    info.dim[1] = 2;
    EXPECT_EQ(call(m, gensym("setinfo"), &info), nullptr);
    t_brx_matrix_info after = {};
    call(m, gensym("getinfo"), &after);
    EXPECT_EQ(after.dim[0], 5);
    EXPECT_EQ(after.dimstride[1], 20);
    // A type the library does not know leaves the matrix as it was.
    info.type = gensym("float16");
    EXPECT_NE(call(m, gensym("setinfo"), &info), nullptr);
    call(m, gensym("getinfo"), &after);
    EXPECT_EQ(after.type, gensym("char"));
    object_free(m);
    EXPECT_EQ(find(gensym("brxtest_b")), nullptr);
}

// A name held by another matrix, or by an object of another class, refuses
// the newcomer, which the registry has freed; the holder keeps its name and
// a single registration.
TEST_F(BrxMatrix, ATakenNameRefusesTheNewMatrixAndTheHolderKeepsIt)
{
    t_object* m = make("brxtest_taken");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(make("brxtest_taken"), nullptr);
    EXPECT_EQ(object_findregistered(gensym("brelix"), gensym("brxtest_taken")), m);
    object_free(m);
    EXPECT_EQ(object_findregistered(gensym("brelix"), gensym("brxtest_taken")), nullptr);

    t_object* other = (t_object*)object_new(gensym("nobox"), gensym("linklist"));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(object_register(gensym("brelix"), gensym("brxtest_other"), other), other);
    EXPECT_EQ(make("brxtest_other"), nullptr);
    EXPECT_EQ(object_findregistered(gensym("brelix"), gensym("brxtest_other")), other);
    object_free(other);
}

}  // namespace
