// name_clash_test.cpp: libkiv exports names that glibc also defines. Code
// bound to glibc's versions keeps getting glibc's, while code linked against
// libkiv gets ours.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "abi/glibc_probe.h"
#include "kiv/atoms.h"
#include "kiv/clocks.h"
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
    using namespace std::chrono;
    long long before = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    long long probe = glibcprobe_monotonic_ns();
    long long after = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    EXPECT_GE(probe, before);
    EXPECT_LE(probe, after);
}

// clock_getftime reads the scheduler's time through the library's own
// clock_gettime; that call must never leave the library for another
// definition of the name, such as a preloaded time tool's or a sanitizer's
// stand-in for glibc's.
TEST(NameClash, LibkivsOwnCallsReachItsClock)
{
    t_object* sched = scheduler_get();
    double saved = 0.0;
    scheduler_gettime(sched, &saved);
    scheduler_settime(sched, 1234.5);
    // A call gone astray returns whatever the float register last held;
    // make that another value than the one looked for.
    t_atom other;
    atom_setfloat(&other, 7.0);
    volatile double decoy = atom_getfloat(&other);
    double now = -1.0;
    clock_getftime(&now);
    scheduler_settime(sched, saved);
    EXPECT_EQ(decoy, 7.0);
    EXPECT_EQ(now, 1234.5);
}

// A bundle's call to the interface's clock_gettime goes to libkiv's function
// too, whatever else in the process defines the name.
TEST(NameClash, BundlesReachTheLibrarysClock)
{
    void* handle = dlopen(KIV_TESTCLOCK_BUNDLE "/Contents/Linux/testclock.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto read = reinterpret_cast<double (*)(int, void*, double)>(dlsym(handle, "testclock_read"));
    ASSERT_NE(read, nullptr);
    t_object* sched = scheduler_get();
    double saved = 0.0;
    scheduler_gettime(sched, &saved);
    scheduler_settime(sched, 1234.5);
    double now = read(-1, nullptr, 7.0);
    scheduler_settime(sched, saved);
    EXPECT_EQ(now, 1234.5);
    dlclose(handle);
}
