/*
 * Checks the conversions from floating point to whole numbers in two ways: against the standard
 * library over a sweep and chosen edge values, and against a table of written-out results for NaN,
 * infinities and values past the integer ranges. Out-of-range input must clamp to the nearest end
 * of the target type and NaN must become zero, where a bare cast would be undefined.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/pixel_math.hpp"

namespace vornakel {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// The quick byte rounding and floor agree with the library's round and floor on a fine sweep and
// at the halves, ends and out-of-range values.
TEST(PixelMath, QuickRoundingMatchesTheLibrary) {
    // The step 1/128 is exact in binary, so the sweep lands on every half, and it runs past both
    // ends of the byte range.
    for (float v = -3.0f; v <= 260.0f; v += 1.0f / 128) {
        const float r = std::round(v);
        // Clamped before the cast, since casting a negative float below -1 to an unsigned type is
        // undefined.
        const std::uint32_t want = r <= 0 ? 0u : r >= 255 ? 255u : static_cast<std::uint32_t>(r);
        ASSERT_EQ(round_byte(v), want) << v;
        ASSERT_EQ(floor_i32(v), static_cast<std::int32_t>(std::floor(v))) << v;
        ASSERT_EQ(floor_i32(-v), static_cast<std::int32_t>(std::floor(-v))) << -v;
    }
    // 0.49999997f catches rounding done by adding 0.5 and truncating: the float sum becomes 1.0,
    // though the answer is 0. 2.5 must give 3, not the even 2.
    for (const float v : {0.49999997f, 0.5f, 1.5f, 2.5f, 254.49998f, 254.5f, 1e-30f, -0.5f})
        EXPECT_EQ(round_byte(v), v <= 0 ? 0u : static_cast<std::uint32_t>(std::min(std::round(v), 255.0f))) << v;
    // 8388607.5 is just under 2^23, beyond which floats have no fraction; 2147483520 is the
    // largest float below 2^31.
    for (const float v : {8388607.5f, -8388607.5f, 16777217.0f, -2147483520.0f, 2147483520.0f})
        EXPECT_EQ(floor_i32(v), static_cast<std::int32_t>(std::floor(v))) << v;
}

TEST(PixelMath, ConversionsSaturateAndNaNGivesZero) {
    constexpr std::int32_t I32_MIN = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t I32_MAX = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t I64_MIN = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t I64_MAX = std::numeric_limits<std::int64_t>::max();
    // The plain columns truncate toward zero and the rounding ones send halves away from it: -2.5
    // gives -2 truncated, -3 rounded, -3 for the floor and -2 for the ceiling.
    const struct {
        float v;
        std::int32_t i32, round32, floor32, ceil32;
        std::uint32_t u32, byte, trunc;
        std::int64_t i64;
    } cases[] = {
        {NaN, 0, 0, 0, 0, 0, 0, 0, 0},
        {INF, I32_MAX, I32_MAX, I32_MAX, I32_MAX, 0xFFFFFFFF, 255, 255, I64_MAX},
        {-INF, I32_MIN, I32_MIN, I32_MIN, I32_MIN, 0, 0, 0, I64_MIN},
        {2147483648.0f, I32_MAX, I32_MAX, I32_MAX, I32_MAX, 2147483648u, 255, 255, 2147483648ll},
        {-2147483648.0f, I32_MIN, I32_MIN, I32_MIN, I32_MIN, 0, 0, 0, -2147483648ll},
        {4294967296.0f, I32_MAX, I32_MAX, I32_MAX, I32_MAX, 0xFFFFFFFF, 255, 255, 4294967296ll},
        {1e19f, I32_MAX, I32_MAX, I32_MAX, I32_MAX, 0xFFFFFFFF, 255, 255, I64_MAX},
        {-1e19f, I32_MIN, I32_MIN, I32_MIN, I32_MIN, 0, 0, 0, I64_MIN},
        {2.5f, 2, 3, 2, 3, 2, 3, 2, 2},
        {-2.5f, -2, -3, -3, -2, 0, 0, 0, -2},
        {254.7f, 254, 255, 254, 255, 254, 255, 254, 254},
        {-0.25f, 0, 0, -1, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sat_i32(c.v), c.i32) << c.v;
        EXPECT_EQ(round_i32(c.v), c.round32) << c.v;
        EXPECT_EQ(floor_i32(c.v), c.floor32) << c.v;
        EXPECT_EQ(ceil_i32(c.v), c.ceil32) << c.v;
        EXPECT_EQ(sat_u32(c.v), c.u32) << c.v;
        // The u32 column holds the truncated value, so 254.7 is 254 there but must round to 255.
        // NaN fails both comparisons and falls back to the column's 0.
        EXPECT_EQ(round_u32(c.v), c.v > 0 && c.v < 4294967296.0f ? static_cast<std::uint32_t>(std::round(c.v)) : c.u32)
            << c.v;
        EXPECT_EQ(round_byte(c.v), c.byte) << c.v;
        EXPECT_EQ(trunc_byte(c.v), c.trunc) << c.v;
        EXPECT_EQ(sat_i64(c.v), c.i64) << c.v;
    }
    // Doubles can hold halves next to the 32-bit limits: 2147483646.5 truncates to 2147483646 but
    // rounds up to exactly the maximum.
    const struct {
        double v;
        std::int32_t trunc, round;
    } wide[] = {{std::nan(""), 0, 0},        {2147483646.5, 2147483646, I32_MAX}, {2147483647.0, I32_MAX, I32_MAX},
                {-2147483648.5, I32_MIN, I32_MIN}, {-2.5, -2, -3},              {1e300, I32_MAX, I32_MAX}};
    for (const auto& c : wide) {
        EXPECT_EQ(sat_i32_f64(c.v), c.trunc) << c.v;
        EXPECT_EQ(round_i32_f64(c.v), c.round) << c.v;
    }
}

}  // namespace
}  // namespace vornakel
