// abi_main.cpp: these tests see libkiv.so only through its interface, so the
// kernel is brought up the way the runtime brings it up.

#include <gtest/gtest.h>

#include "kiv/runtime.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests, as the build does, needs no system: it would only
    // write the start-up to the log and make folders in the real home.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // The runtime's own entry runs the toolkit loop until quit.
    kiv_runtime_startup();
    return RUN_ALL_TESTS();
}
