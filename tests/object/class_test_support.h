// class_test_support.h: what the class tests share. Name spaces live for the
// whole process, so every class a test makes is named after the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kiv/kernel.h"

// gensym of base followed by the running test's name.
inline t_symbol* unique_sym(const char* base)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(base) + "_" + info->test_suite_name() + "_" + info->name();
    return gensym(name.c_str());
}

inline const char* unique_name(const char* base) { return unique_sym(base)->name; }

// The type codes of an entry up to its terminating 0, as "1,3,8".
inline std::string type_codes(const t_messlist* m)
{
    std::string codes;
    for (int i = 0; i < 8 && m->argtypes[i]; i++)
        codes += (codes.empty() ? "" : ",") + std::to_string(m->argtypes[i]);
    return codes;
}
