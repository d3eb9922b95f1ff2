#include "processor/Curves.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tolvar;

namespace {
std::vector<float> sampled(const CurvePoints& points, CurveEnds ends, int n) {
    std::vector<float> out(n);
    sampleCurve(points, ends, out);
    return out;
}
}  // namespace

TEST(SampleCurve, NoPointsOnePointAndEnds) {
    EXPECT_EQ(sampled({}, CurveEnds::Flat, 3), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(sampled({{0.3, 0.8}}, CurveEnds::Periodic, 2), (std::vector<float>{0.8f, 0.8f}));
    EXPECT_EQ(sampled({{0.3, 0.8}}, CurveEnds::Flat, 1), (std::vector<float>{0.8f}));

    // Flat ends hold the end values; a periodic curve meets itself at 0 and 1.
    const std::vector<float> flat = sampled({{0.2, 0.3}, {0.8, 0.7}}, CurveEnds::Flat, 11);
    EXPECT_FLOAT_EQ(flat[0], 0.3f);
    EXPECT_FLOAT_EQ(flat[1], 0.3f);
    EXPECT_FLOAT_EQ(flat[5], 0.5f);
    EXPECT_FLOAT_EQ(flat[10], 0.7f);
    const std::vector<float> periodic = sampled({{0.2, 0.3}, {0.8, 0.7}}, CurveEnds::Periodic, 11);
    EXPECT_FLOAT_EQ(periodic[0], periodic[10]);
    EXPECT_GT(periodic[0], 0.3f);
    EXPECT_LT(periodic[0], 0.7f);
}

TEST(SampleCurve, StaysMonotoneBetweenPointsAndWithinZeroToOne) {
    // A steep step next to flat runs: plain Catmull-Rom would overshoot here.
    const CurvePoints points = {{0.0, 0.0}, {0.45, 0.05}, {0.55, 0.95}, {1.0, 1.0}};
    const std::vector<float> samples = sampled(points, CurveEnds::Flat, 1001);
    for (size_t i = 1; i < samples.size(); ++i) EXPECT_GE(samples[i], samples[i - 1]) << i;
    EXPECT_FLOAT_EQ(samples[450], 0.05f);
    EXPECT_FLOAT_EQ(samples[550], 0.95f);
    // Out of range points are clamped on output.
    const std::vector<float> loud = sampled({{0.0, 0.0}, {0.5, 1.0}, {0.6, 0.0}, {1.0, 1.0}}, CurveEnds::Flat, 101);
    for (float v : loud) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(MonotoneTangents, ScaledBackWhereTheyWouldOvershoot) {
    // Secants 1 and 10: the average 5.5 at the middle knot lies outside the radius-3 circle of the first segment.
    HermiteCurve curve;
    curve.count = 3;
    curve.x = {0.0, 1.0, 1.1};
    curve.y = {0.0, 1.0, 2.0};
    setMonotoneTangents(curve);
    EXPECT_LE(curve.m[0] * curve.m[0] + curve.m[1] * curve.m[1], 9.0 + 1e-12);
    // Where x does not rise the secant is 0 and both tangents of the segment are 0.
    HermiteCurve vertical;
    vertical.count = 3;
    vertical.x = {0.0, 0.0, 1.0};
    vertical.y = {0.0, 1.0, 1.0};
    setMonotoneTangents(vertical);
    EXPECT_EQ(vertical.m[0], 0.0);
    EXPECT_EQ(vertical.m[1], 0.0);
    EXPECT_EQ(vertical.m[2], 0.0);
}
