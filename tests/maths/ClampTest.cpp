/*
 * Runs one table of inputs through both clamp rules in float and in double, then pins the two
 * inputs on which the rules part, NaN and negative zero.
 */
#include "maths/Clamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tolvar {
namespace {

template <typename T>
void checkClampRules() {
    const T nan = std::numeric_limits<T>::quiet_NaN();
    const T inf = std::numeric_limits<T>::infinity();
    const T cases[][2] = {{T(-0.5), T(0)}, {T(0.25), T(0.25)}, {T(1), T(1)}, {T(1.5), T(1)}, {-inf, T(0)}, {inf, T(1)}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(clamp01KeepNaN(in), out) << in;
        EXPECT_EQ(clamp01NaNToZero(in), out) << in;
    }
    // The two rules differ only where a value is not a number, or is -0.
    EXPECT_TRUE(std::isnan(clamp01KeepNaN(nan)));
    EXPECT_EQ(clamp01NaNToZero(nan), T(0));
    // -0 and 0 compare equal, so EXPECT_EQ could not tell them apart; the sign bit can.
    EXPECT_TRUE(std::signbit(clamp01KeepNaN(T(-0.0))));
    EXPECT_FALSE(std::signbit(clamp01NaNToZero(T(-0.0))));
}

TEST(Clamp, EachRuleKeepsItsPromiseInBothPrecisions) {
    checkClampRules<float>();
    checkClampRules<double>();
}

}  // namespace
}  // namespace tolvar
