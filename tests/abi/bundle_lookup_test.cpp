// bundle_lookup_test.cpp: the real libkiv.so lies in the application bundle
// the build lays out, and finds it from its own code; this test program
// lies in none.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "kiv/loader.h"
#include "kiv/post.h"

namespace {

// The bundles stay with the process: their release is not part of the
// interface.
struct cfbundle* s_kept[2];

}  // namespace

TEST(BundleLookup, TheLibraryIsInTheApplicationBundleAndThisProgramIsNot)
{
    // The bundle is the folder above libkiv's Contents/Linux.
    Dl_info where{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&GetCurrentlyExecutingBundle), &where), 0);
    char real[PATH_MAX];
    ASSERT_NE(realpath(where.dli_fname, real), nullptr);
    const std::string library = real;
    const std::string tail = ".app/Contents/Linux/libkiv.so";
    ASSERT_GT(library.size(), tail.size());
    EXPECT_EQ(library.substr(library.size() - tail.size()), tail);

    s_kept[0] = GetCurrentlyExecutingBundle();
    EXPECT_NE(s_kept[0], nullptr);
    s_kept[1] = GetCurrentlyExecutingBundleOfFunction(reinterpret_cast<const void*>(&post));
    EXPECT_NE(s_kept[1], nullptr);

    static int here;
    EXPECT_EQ(GetCurrentlyExecutingBundleOfFunction(&here), nullptr);
}
