#include "core/isqrt.hpp"

#include <cmath>

namespace vornakel::sim {

std::int64_t isqrt(std::int64_t n) {
    if (n < 1)
        return 0;
    // A first guess from the hardware root, then whole-number steps until r * r <= n < (r + 1)^2:
    // the integer checks decide the result, so the guess only saves time (Newton's method from
    // n / 2 took a division per halving, a quarter of an armed step).
    const auto un = static_cast<std::uint64_t>(n);
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(un)));
    constexpr std::uint64_t ROOT_MAX = 3037000499ull;  // floor(sqrt(INT64_MAX))
    if (r > ROOT_MAX)
        r = ROOT_MAX;
    while (r * r > un)
        --r;
    while (r < ROOT_MAX && (r + 1) * (r + 1) <= un)
        ++r;
    return static_cast<std::int64_t>(r);
}

std::int64_t distance_wide(std::int64_t dx, std::int64_t dy) {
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
