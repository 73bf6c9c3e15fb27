// Saturating integer arithmetic for counters and resources that must stay within i32 however
// large the inputs a map or a long match feeds them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vornakel {

// v kept within the i32 range.
constexpr std::int32_t saturate_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// a + b kept within the i32 range; b may be negative.
constexpr std::int32_t saturating_add(std::int32_t a, std::int64_t b) {
    // |b| beyond 2^62 cannot bring the sum back into range, and clamping it first keeps the
    // addition itself from overflowing.
    constexpr std::int64_t far = std::int64_t{1} << 62;
    return saturate_i32(std::int64_t{a} + std::clamp(b, -far, far));
}

// A real truncated toward zero into the i32 range; NaN gives 0.
constexpr std::int32_t trunc_to_i32(float v) {
    if (v != v)
        return 0;
    if (v >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// A non-negative real truncated to a u64: 0 for negatives and NaN, the largest u64 above it.
constexpr std::uint64_t saturate_u64(double v) {
    if (!(v > 0.0))
        return 0;
    if (v >= 18446744073709551615.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

// A real truncated toward zero into the i64 range; NaN gives 0.
constexpr std::int64_t saturate_i64(double v) {
    if (v != v)
        return 0;
    if (v >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

}  // namespace vornakel
