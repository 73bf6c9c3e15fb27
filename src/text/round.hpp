// Rounding and saturating conversions of the text paths: round is half away from zero, and
// float-to-integer conversions saturate with NaN giving 0.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vornakel::text {

inline std::int32_t sat_i32(float v) {
    if (std::isnan(v))
        return 0;
    if (v <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    if (v >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

inline std::uint32_t sat_u32(float v) {
    if (std::isnan(v) || v <= 0.0f)
        return 0;
    if (v >= 4294967296.0f)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

inline std::int32_t round_i32(float v) { return sat_i32(std::round(v)); }
inline std::uint32_t round_u32(float v) { return sat_u32(std::round(v)); }
inline std::int32_t floor_i32(float v) { return sat_i32(std::floor(v)); }
inline std::int32_t ceil_i32(float v) { return sat_i32(std::ceil(v)); }

// round(v) clamped to 0..255.
inline std::uint32_t round_byte(float v) {
    const float r = std::round(v);
    if (!(r > 0.0f))
        return 0;
    return r >= 255.0f ? 255u : static_cast<std::uint32_t>(r);
}

}  // namespace vornakel::text
