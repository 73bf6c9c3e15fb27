// Float-to-integer conversions of the drawing code: every conversion saturates to the target
// type and not-a-number gives 0; rounding is half away from zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vornakel {

namespace pixel_math_detail {
template <class F>
std::int32_t sat_i32(F v) {
    if (!(v == v))
        return 0;
    if (v <= F(-2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    if (v >= F(2147483648.0))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}
}  // namespace pixel_math_detail

inline std::int32_t sat_i32(float v) { return pixel_math_detail::sat_i32(v); }
// The same from double precision, for geometry computed in doubles.
inline std::int32_t sat_i32_f64(double v) { return pixel_math_detail::sat_i32(v); }

inline std::uint32_t sat_u32(float v) {
    if (!(v > 0.0f))
        return 0;
    if (v >= 4294967296.0f)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

inline std::int64_t sat_i64(float v) {
    if (!(v == v))
        return 0;
    if (v <= -9.2e18f)
        return std::numeric_limits<std::int64_t>::min();
    if (v >= 9.2e18f)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(v);
}

inline std::int32_t round_i32(float v) { return sat_i32(std::round(v)); }
inline std::uint32_t round_u32(float v) { return sat_u32(std::round(v)); }
inline std::int32_t ceil_i32(float v) { return sat_i32(std::ceil(v)); }
inline std::int32_t round_i32_f64(double v) { return sat_i32_f64(std::round(v)); }

// floor(v) as i32, without a library call: per-pixel loops use it.
inline std::int32_t floor_i32(float v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    const auto t = static_cast<std::int32_t>(v);
    return static_cast<float>(t) > v ? t - 1 : t;
}

// round(v) clamped to 0..255, without a library call: adding 0.5 in double is exact for a float,
// so truncating the sum rounds halves up, which is away from zero for these positive values.
inline std::uint32_t round_byte(float v) {
    if (!(v >= 0.5f))
        return 0;
    if (v >= 254.5f)
        return 255;
    return static_cast<std::uint32_t>(static_cast<double>(v) + 0.5);
}

// v truncated and clamped to 0..255.
inline std::uint32_t trunc_byte(float v) {
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255u : static_cast<std::uint32_t>(v);
}

}  // namespace vornakel
