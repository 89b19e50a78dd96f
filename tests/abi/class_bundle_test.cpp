// class_bundle_test.cpp: a class defined by a bundle's main is made and
// answers messages through the running library.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "kiv/kernel.h"

TEST(ClassBundle, ClassRegisteredByMainAnswersMessages)
{
    std::string file = std::string(KIV_TESTCLASS_BUNDLE) + "/Contents/Linux/testclass.so";
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<t_bundle_main>(dlsym(handle, "main"));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry(nullptr), 0);

    void* x = object_new(gensym("nobox"), gensym("testcounter"), (void*)5);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_classname(x), gensym("testcounter"));
    EXPECT_EQ((t_ptr_int)object_method(x, gensym("add"), (void*)3), 8);
    EXPECT_EQ(object_free(x), 0);
    // The class stays registered for the life of the process, so the bundle
    // stays loaded.
}
