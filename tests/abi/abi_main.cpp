// abi_main.cpp: these tests see libkiv.so only through its interface, so the
// kernel is brought up the way the runtime brings it up.

#include <gtest/gtest.h>

#include "kiv/runtime.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The runtime's own entry runs the toolkit loop until quit.
    kiv_runtime_startup();
    return RUN_ALL_TESTS();
}
