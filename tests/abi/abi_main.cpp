// abi_main.cpp: these tests see libkiv.so only through its interface, so the
// kernel is brought up the way the runtime brings it up.

#include <gtest/gtest.h>

#include "kiv/runtime.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    char name[] = "abi_tests";
    char* args[] = {name, nullptr};
    kiv_runtime_main(1, args);
    return RUN_ALL_TESTS();
}
