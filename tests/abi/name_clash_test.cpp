// name_clash_test.cpp: libkiv exports names that glibc also defines. Code
// bound to glibc's versions keeps getting glibc's, while code linked against
// libkiv gets ours.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "abi/glibc_probe.h"
#include "kiv/post.h"

TEST(NameClash, GlibcErrorStaysGlibcsForCodeBoundToIt)
{
    long ours_before = errorcount_get();
    unsigned int glibc_before = glibcprobe_error();
    unsigned int glibc_after = glibcprobe_error();
    EXPECT_EQ(glibc_after, glibc_before + 1);
    EXPECT_EQ(errorcount_get(), ours_before);
}

TEST(NameClash, CodeLinkedAgainstLibkivGetsItsError)
{
    long before = errorcount_get();
    error("%s", "name clash check");
    EXPECT_EQ(errorcount_get(), before + 1);

    void* libkiv = dlopen(KIV_LIBKIV_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(libkiv, nullptr);
    void* ours = dlvsym(libkiv, "error", "KIV_1");
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours, reinterpret_cast<void*>(&error));
    void* glibcs = dlvsym(RTLD_DEFAULT, "error", "GLIBC_2.2.5");
    ASSERT_NE(glibcs, nullptr);
    EXPECT_NE(ours, glibcs);
    dlclose(libkiv);
}

TEST(NameClash, GlibcClockGettimeAnswersTheRealTime)
{
#if KIV_SANITIZE
    GTEST_SKIP() << "AddressSanitizer intercepts clock_gettime and finds the real one by plain "
                    "name, which in a process that needs libkiv.so before the C library is ours";
#endif
    using namespace std::chrono;
    long long before = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    long long probe = glibcprobe_monotonic_ns();
    long long after = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    EXPECT_GE(probe, before);
    EXPECT_LE(probe, after);
}
