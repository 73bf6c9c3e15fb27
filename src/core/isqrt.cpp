#include "core/isqrt.hpp"

namespace vornakel::sim {

std::int64_t isqrt(std::int64_t n) {
    if (n < 1)
        return 0;
    // Newton's method from (n + 1) / 2, stopping when the estimate stops decreasing. Unsigned so
    // that n + 1 cannot overflow at the top of the range.
    auto un = static_cast<std::uint64_t>(n);
    std::uint64_t x = (un + 1) / 2;
    if (x == 0)
        return 0;
    for (;;) {
        std::uint64_t y = (un / x + x) / 2;
        if (y >= x)
            return static_cast<std::int64_t>(x);
        x = y;
    }
}

std::int64_t distance(std::int64_t dx, std::int64_t dy) {
    auto sq = [](std::int64_t v) -> std::uint64_t {
        std::uint64_t a = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        if (a > 0xB504F333ull)  // would exceed the i64 range when squared
            return UINT64_MAX;
        return a * a;
    };
    std::uint64_t s = sq(dx);
    std::uint64_t t = sq(dy);
    std::uint64_t sum = (s > static_cast<std::uint64_t>(INT64_MAX) - t) ? INT64_MAX : s + t;
    if (sum > static_cast<std::uint64_t>(INT64_MAX))
        sum = INT64_MAX;
    return isqrt(static_cast<std::int64_t>(sum));
}

}  // namespace vornakel::sim
