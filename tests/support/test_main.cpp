// test_main.cpp: runs the start-up of the kernel, the object system, the
// patcher model, files and the built-in classes once, in the order the
// application runs them, before any test. Tests drive ticks and polls
// themselves, so no system timer runs.

#include <gtest/gtest.h>

#include "app/startup.h"
#include "support/private_home.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork; "threadsafe" re-runs the binary so the child starts clean.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Listing the tests, as the build does, needs no system: it would only
    // write the start-up to the log and make folders in the real home.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    private_home::enter();
    kiv_startup_headless();
    return RUN_ALL_TESTS();
}
