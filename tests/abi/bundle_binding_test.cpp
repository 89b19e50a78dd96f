// bundle_binding_test.cpp: a bundle's interface names resolve at load time to
// the libkiv that is running, without any loader.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "kiv/kernel.h"

namespace {

std::string bundle_executable()
{
    return std::string(KIV_TESTPOST_BUNDLE) + "/Contents/Linux/testpost.so";
}

}  // namespace

TEST(BundleBinding, MainRunsAgainstTheRunningLibrary)
{
    void* handle = dlopen(bundle_executable().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<t_bundle_main>(dlsym(handle, "main"));
    ASSERT_NE(entry, nullptr);

    // The entry point lies in the bundle's own file.
    Dl_info where{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(entry), &where), 0);
    EXPECT_EQ(std::string(where.dli_fname), bundle_executable());

    int token = 0;
    entry(&token);
    // The bundle's gensym is ours: it bound the same symbol this process sees.
    EXPECT_EQ(gensym("testpost")->thing, reinterpret_cast<t_object*>(&token));

    // Its post resolves into libkiv.so, not into a copy of its own.
    void* bundle_post = dlsym(handle, "post");
    ASSERT_NE(bundle_post, nullptr);
    ASSERT_NE(dladdr(bundle_post, &where), 0);
    EXPECT_EQ(std::string(where.dli_fname), std::string(KIV_LIBKIV_PATH));
    EXPECT_EQ(bundle_post, reinterpret_cast<void*>(&post));
    dlclose(handle);
}
