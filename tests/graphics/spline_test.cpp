// spline_test.cpp: sampled B-spline curves, open and closed, of several
// degrees, and the curves that cannot be evaluated.

#include <gtest/gtest.h>

#include <vector>

#include "graphics/spline.h"

namespace {

// Builds a curve of one channel with a point for each value, in the order given. The points start
// from a null template, so their value is written here before they are appended. The caller frees
// the curve.
t_spline_curve* curve_of(const std::vector<double>& values, long degree, bool closed)
{
    t_spline_curve* c = spline_curve_new(1, degree);
    c->flags = closed ? 1 : 0;
    for (double v : values) {
        t_spline_curve_point* p = spline_curve_point_new(1, nullptr);
        p->values[0] = v;
        linklist_append(c->points, p);
    }
    return c;
}

// A null evaluation gives an empty vector, and so does a channel without samples, so the tests
// assert that the pointer is not null before they compare.
std::vector<double> samples(t_spline_curve_eval* e, long channel)
{
    std::vector<double> out;
    if (!e)
        return out;
    t_spline_curve_channel* ch = e->channels[channel];
    out.assign(ch->values, ch->values + ch->count);
    return out;
}

}  // namespace

TEST(Spline, SamplesOfOpenAndClosedCurves)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        long degree;
        bool closed;
        long segments;
        std::vector<double> expected;
    };
    // A curve of n points gives (n - 1) * (segments + 1) samples, open or closed, with each inner
    // joint present twice: four points at 1 segment give 3 * 2 = 6, five closed ones 4 * 2 = 8, a
    // single point none. Halfway between two points the cubic is at 0.875, which is 1 - 0.5 cubed,
    // where the line is at 0.5.
    const Case cases[] = {
        {"open cubic of two points", {0, 1}, 3, false, 2, {0, 0.875, 1}},
        {"open cubic of four points", {0, 1, 2, 3}, 3, false, 1,
         {0, 1.9167, 1.9167, 2.8333, 2.8333, 3}},
        {"open line", {0, 1}, 1, false, 2, {0, 0.5, 1}},
        {"equal points", {5, 5, 5}, 3, false, 2, {5, 5, 5, 5, 5, 5}},
        {"closed cubic", {0, 1, 2, 3, 4}, 3, true, 1,
         {3.5, 2.4167, 2.4167, 3, 3, 3.8333, 3.8333, 3.3333}},
        {"single point", {7}, 3, false, 4, {}},
        {"segments below one count as one", {0, 1}, 1, false, -5, {0, 1}},
    };
    for (const Case& c : cases) {
        t_spline_curve* curve = curve_of(c.values, c.degree, c.closed);
        t_spline_curve_eval* e = nullptr;
        spline_curve_evaluate(curve, c.segments, &e);
        ASSERT_NE(e, nullptr) << c.name;
        const std::vector<double> got = samples(e, 0);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        // The expected values are rounded to four places, such as 1.9167 for 1.91666..., so the
        // tolerance is half a unit of the last place.
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_NEAR(got[i], c.expected[i], 5e-5) << c.name << " sample " << i;
        spline_curve_eval_free(e);
        spline_curve_free(curve);
    }
}

TEST(Spline, ConstantChannelsHoldTheFirstPointAndEmptySplinesFail)
{
    t_spline_curve* curve = spline_curve_new(2, 0);
    EXPECT_EQ(curve->degrees[0], 3);  // a degree of 0 gives 3
    // Only the constructor turns 0 into 3; a degree of 0 written into the field afterwards makes
    // the channel constant.
    curve->degrees[1] = 0;
    t_spline_curve_eval* e = nullptr;
    spline_curve_evaluate(curve, 2, &e);
    EXPECT_EQ(e, nullptr);  // the spline channel has no points
    // With both channels constant the same empty curve evaluates, and each holds the single sample
    // 0.
    curve->degrees[0] = 0;
    spline_curve_evaluate(curve, 2, &e);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(samples(e, 0), std::vector<double>{0});
    spline_curve_eval_free(e);

    t_spline_curve_point templ = {(void*)0x1234, 2, nullptr, 0};
    double values[2] = {4, 9};
    templ.values = values;
    t_spline_curve_point* p = spline_curve_point_new(2, &templ);
    EXPECT_EQ(p->tag, (void*)0x1234);
    linklist_append(curve->points, p);
    linklist_append(curve->points, spline_curve_point_new(2, nullptr));
    curve->degrees[0] = 1;
    spline_curve_evaluate(curve, 1, &e);
    ASSERT_NE(e, nullptr);
    // One segment between the points 4 and 0 gives just the two ends. The constant channel beside
    // it has one sample, the first point's 9, and ignores the second point's 0.
    EXPECT_EQ(samples(e, 0), (std::vector<double>{4, 0}));
    EXPECT_EQ(samples(e, 1), std::vector<double>{9});
    spline_curve_eval_free(e);
    // A template with fewer values than asked for is not copied.
    t_spline_curve_point* q = spline_curve_point_new(3, &templ);
    EXPECT_EQ(q->values[0], 0.);
    EXPECT_EQ(q->tag, nullptr);
    // This point never joined the curve's list, so it is freed by itself.
    spline_curve_point_free(q);
    spline_curve_free(curve);
    // Neither call has an expectation: the test passes if they return on null.
    spline_curve_evaluate(nullptr, 1, &e);
    spline_curve_free(nullptr);
}
