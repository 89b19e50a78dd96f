// byteorder_test.cpp: byte reversal, big-endian reads and rounding.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kernel/strings_internal.h"

namespace {

// Checks byte swapping, big-endian float reads and rounding against results that can be worked out
// by hand. kBytes feeds the swap tests: a guard byte, then eight bytes numbered 1 to 8, so the
// reverse of any width follows from the index alone. Tables pair each swap with its width, and one
// loop serves all three sizes.
const unsigned char kBytes[9] = {0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

TEST(ByteOrder, SwapsReverseInPlaceAtAnyAlignment)
{
    struct Case {
        void (*swap)(void*);
        size_t width;
    };
    const Case cases[] = {
        {byteorder_swap_pointer_16, 2},
        {byteorder_swap_pointer_32, 4},
        {byteorder_swap_pointer_64, 8},
    };
    for (const auto& c : cases) {
        unsigned char buffer[9];
        std::memcpy(buffer, kBytes, sizeof buffer);
        c.swap(buffer + 1);  // deliberately unaligned
        EXPECT_EQ(buffer[0], 0xAA);
        // For width 4, byte 0 must be kBytes[4], which is 0x04, and byte 3 must be kBytes[1],
        // which is 0x01.
        for (size_t i = 0; i < c.width; i++)
            EXPECT_EQ(buffer[1 + i], kBytes[c.width - i]) << c.width << " byte " << i;
        // The bytes after the swapped ones must be untouched; at width 8 none are left and the
        // comparison covers zero bytes.
        EXPECT_EQ(std::memcmp(buffer + 1 + c.width, kBytes + 1 + c.width, 8 - c.width), 0);
        c.swap(buffer + 1);
        EXPECT_EQ(std::memcmp(buffer, kBytes, sizeof buffer), 0) << c.width;
    }
}

TEST(ByteOrder, CopySwapsLeaveTheSourceAndMayWorkInPlace)
{
    struct Case {
        void (*copy)(const void*, void*);
        size_t width;
    };
    const Case cases[] = {
        {byteorder_swap_pointer_16_copy, 2},
        {byteorder_swap_pointer_32_copy, 4},
        {byteorder_swap_pointer_64_copy, 8},
    };
    for (const auto& c : cases) {
        unsigned char dst[8] = {};
        c.copy(kBytes + 1, dst);
        for (size_t i = 0; i < c.width; i++)
            EXPECT_EQ(dst[i], kBytes[c.width - i]) << c.width << " byte " << i;

        unsigned char same[8];
        std::memcpy(same, kBytes + 1, 8);
        // With source and target the same, the value must be read whole before the first byte is
        // written. The earlier copy in dst is the reference.
        c.copy(same, same);
        EXPECT_EQ(std::memcmp(same, dst, c.width), 0) << c.width;
    }
}

TEST(ByteOrder, BigEndianFloatsReadMostSignificantFirst)
{
    // In IEEE 754 single precision 1.0 has the bits 0x3F800000, stored here with the highest byte
    // first.
    const unsigned char one32[] = {0x3F, 0x80, 0x00, 0x00};
    const unsigned char minus_two32[] = {0xC0, 0x00, 0x00, 0x00};
    EXPECT_EQ(byteorder_swap_pointer_32_to_float32(one32), 1.0f);
    EXPECT_EQ(byteorder_swap_pointer_32_to_float32(minus_two32), -2.0f);

    const unsigned char one64[] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
    const unsigned char pi64[] = {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18};
    EXPECT_EQ(byteorder_swap_pointer_64_to_float64(one64), 1.0);
    EXPECT_EQ(byteorder_swap_pointer_64_to_float64(pi64), M_PI);
}

TEST(ByteOrder, SwappedFloatsRoundTrip)
{
    float f = swapf32(1.0f);
    uint32_t fbits;
    // The swapped value is only a bit pattern, so it is compared as an integer. memcpy gets at the
    // bits without breaking the aliasing rules.
    std::memcpy(&fbits, &f, sizeof f);
    EXPECT_EQ(fbits, __builtin_bswap32(0x3F800000u));
    EXPECT_EQ(swapf32(f), 1.0f);

    double d = swapf64(-0.1);
    EXPECT_EQ(swapf64(d), -0.1);
    uint64_t dbits, orig;
    double minus_tenth = -0.1;
    std::memcpy(&dbits, &d, sizeof d);
    std::memcpy(&orig, &minus_tenth, sizeof orig);
    EXPECT_EQ(dbits, __builtin_bswap64(orig));
}

TEST(Rounding, RoundTakesHalvesAwayFromZeroAndTruncGoesTowardZero)
{
    struct Case {
        double value;
        double rounded;
        double truncated;
    };
    // 2.5 must give 3, where rounding halves to even would give 2. 1e300 exceeds every integer
    // type, so going through an integer cast would fail. Since -0 equals 0, the sign of a zero
    // result is not tested.
    const Case cases[] = {
        {2.5, 3, 2},    {-2.5, -3, -2}, {0.5, 1, 0},     {-0.5, -1, -0}, {1.5, 2, 1},
        {0.49999, 0, 0}, {-2.7, -3, -2}, {2.7, 3, 2},     {1e300, 1e300, 1e300},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kiv_round(c.value), c.rounded) << c.value;
        EXPECT_EQ(kiv_trunc(c.value), c.truncated) << c.value;
    }
}

}  // namespace
