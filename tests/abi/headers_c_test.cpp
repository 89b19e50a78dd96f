// headers_c_test.cpp: plug-ins written in C and in C++ see the same records.

#include <gtest/gtest.h>

#include "kiv/kernel.h"

extern "C" size_t headers_c_record_size(int which);

TEST(HeadersInC, RecordsHaveTheSameSizeInBothLanguages)
{
    const size_t cpp_sizes[] = {sizeof(t_class), sizeof(t_linklist), sizeof(t_hashtab),
                                sizeof(t_hashtab_entry), sizeof(t_method_object)};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(headers_c_record_size(i), cpp_sizes[i]) << i;
}
