// bitwrap_test.cpp: the filtered resampler: exact reproduction at equal
// size, the means of an enlargement, the bitmaps it refuses, and the
// filters' values.

#include <gtest/gtest.h>

#include <vector>

#include "graphics/graphics_init.h"
#include "kiv/bitwrap.h"
#include "support/post_capture.h"

namespace {

// Feeds small in-memory bitmaps to the resampler and checks the bytes and return codes that come
// back. A Bitmap pairs a zeroed pixel vector with the t_bitwrap that points into it, so a test
// writes samples through the vector, passes b to bitwrap_interp and reads the result from the
// destination's vector. The Bitwrap fixture runs bitwrap_init once, ahead of the suite's first
// test.
struct Bitmap {
    // Owns the memory b points into. Moving a Bitmap keeps the vector's buffer and so the pointer,
    // but a copy's b would still point at the original's pixels.
    std::vector<unsigned char> pixels;
    t_bitwrap b;
    Bitmap(int w, int h, int planes = 4, int rowbytes = 0)
        : pixels((size_t)(rowbytes ? rowbytes : w * planes) * (size_t)h, 0)
    {
        // A rowbytes of 0 means tightly packed rows: 4 pixels of 4 planes give 16 bytes.
        b = {pixels.data(), w, h, rowbytes ? rowbytes : w * planes, planes, 8, {0, 0}};
    }
};

class Bitwrap : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bitwrap_init(); }
};

}  // namespace

TEST_F(Bitwrap, TheTriangleFilterAtEqualSizeReproducesTheSource)
{
    Bitmap src(4, 4), dst(4, 4);
    // The cast wraps modulo 256 (i = 7 gives 270, stored as 14). As 37 is odd, all 64 bytes
    // differ, so a shifted pixel or swapped plane shows.
    for (size_t i = 0; i < src.pixels.size(); i++)
        src.pixels[i] = (unsigned char)(i * 37 + 11);
    EXPECT_EQ(bitwrap_interp(&src.b, &dst.b, bitwrap_triangle_filter, 0), 0);
    EXPECT_EQ(dst.pixels, src.pixels);
}

TEST_F(Bitwrap, EnlargingPutsTheMeanBetweenNeighbours)
{
    Bitmap src(2, 2), dst(3, 3);
    const unsigned char values[4] = {0, 100, 51, 255};  // one plane per pixel varies
    for (int i = 0; i < 4; i++)
        src.pixels[(size_t)i * 4] = values[i];
    ASSERT_EQ(bitwrap_interp(&src.b, &dst.b, bitwrap_triangle_filter, 0), 0);
    // Reads the first plane, the one the source values were put in; pixel (2, 2) starts at byte
    // 32.
    auto at = [&](int x, int y) { return (int)dst.pixels[(size_t)(y * 3 + x) * 4]; };
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(1, 0), 50);
    EXPECT_EQ(at(2, 0), 100);
    EXPECT_EQ(at(0, 1), 26);   // (0 + 51) / 2 + 0.5
    EXPECT_EQ(at(1, 1), 102);  // (0 + 100 + 51 + 255) / 4 + 0.5
    EXPECT_EQ(at(2, 2), 255);
}

TEST_F(Bitwrap, BitmapsItCannotResampleAreRefusedAndLeftAlone)
{
    struct Case {
        const char* name;
        Bitmap src, dst;
        t_bitwrap_filter filter;
    };
    // Growing the vector moves the cases, which leaves each b.data pointing at its own pixels.
    std::vector<Case> cases;
    cases.push_back({"three planes", Bitmap(4, 4, 3), Bitmap(4, 4), bitwrap_mitchell_filter});
    cases.push_back({"three planes out", Bitmap(4, 4), Bitmap(4, 4, 3), bitwrap_mitchell_filter});
    cases.push_back({"one pixel wide", Bitmap(1, 4), Bitmap(4, 4), bitwrap_mitchell_filter});
    cases.push_back({"one pixel high out", Bitmap(4, 4), Bitmap(4, 1), bitwrap_mitchell_filter});
    cases.push_back({"short rows", Bitmap(4, 4), Bitmap(4, 4), bitwrap_mitchell_filter});
    // One byte less than the 16 that four pixels of four planes need; the vector itself keeps its
    // full size.
    cases.back().dst.b.rowbytes = 15;
    cases.push_back({"no pixels", Bitmap(4, 4), Bitmap(4, 4), bitwrap_mitchell_filter});
    cases.back().src.b.data = nullptr;
    cases.push_back({"depths differ", Bitmap(4, 4), Bitmap(4, 4), bitwrap_mitchell_filter});
    cases.back().dst.b.bitdepth = 16;
    cases.push_back({"no filter", Bitmap(4, 4), Bitmap(4, 4), nullptr});
    for (Case& c : cases) {
        // The two fills differ, so source data written to a refused destination would be noticed.
        std::fill(c.src.pixels.begin(), c.src.pixels.end(), 200);
        std::fill(c.dst.pixels.begin(), c.dst.pixels.end(), 7);
        EXPECT_EQ(bitwrap_interp(&c.src.b, &c.dst.b, c.filter, 2), -1) << c.name;
        for (unsigned char v : c.dst.pixels)
            ASSERT_EQ(v, 7) << c.name;
    }
}

TEST_F(Bitwrap, WideFiltersOnSmallSourcesStayInsideThem)
{
    // Lanczos reaches three pixels out: past both edges of a 2-pixel source.
    Bitmap src(2, 2), dst(9, 9);
    std::fill(src.pixels.begin(), src.pixels.end(), 128);
    EXPECT_EQ(bitwrap_interp(&src.b, &dst.b, bitwrap_lanczos3_filter, 0), 0);
    // The way back reduces 9 pixels to 2. The return codes alone are checked for this pair.
    EXPECT_EQ(bitwrap_interp(&dst.b, &src.b, bitwrap_lanczos3_filter, 0), 0);
    // A filter of the caller's own takes the radius given.
    Bitmap a(4, 4), b(8, 8);
    std::fill(a.pixels.begin(), a.pixels.end(), 90);
    // The interval is half open, so a sample midway between two pixels counts one of them, not
    // both or neither.
    EXPECT_EQ(bitwrap_interp(&a.b, &b.b, [](double x) { return x > -0.5 && x <= 0.5 ? 1. : 0.; }, 0.5), 0);
    EXPECT_EQ(b.pixels[0], 90);
    EXPECT_EQ(bitwrap_interp(&a.b, &b.b, [](double) { return 1.; }, -1), -1);
}

TEST_F(Bitwrap, FilterValues)
{
    EXPECT_DOUBLE_EQ(bitwrap_mitchell_filter(0), 8. / 9.);
    EXPECT_EQ(bitwrap_box_filter(0.5), 1.);
    EXPECT_EQ(bitwrap_box_filter(-0.5), 0.);
    EXPECT_EQ(bitwrap_triangle_filter(0.25), 0.75);
    EXPECT_EQ(bitwrap_bell_filter(0), 0.75);
    EXPECT_DOUBLE_EQ(bitwrap_bspline_filter(0), 2. / 3.);
    EXPECT_EQ(bitwrap_lanczos3_filter(0), 1.);
    // The sine of a double near pi is not exactly zero, hence the tolerance.
    EXPECT_NEAR(bitwrap_lanczos3_filter(1), 0., 1e-12);
    EXPECT_EQ(bitwrap_filter_filter(0.5), 0.5);
    EXPECT_EQ(bitwrap_mitchell_filter(2), 0.);
    EXPECT_EQ(bitwrap_filter_default(nullptr, nullptr), bitwrap_mitchell_filter);
    // Must exist before the call whose message it collects.
    PostCapture posts;
    EXPECT_EQ(bitwrap_wrap_gworld(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"bitwrap_wrap_gworld: not yet supported on x64"});
}
