#include "core/det_math.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

namespace vornakel {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double TAN_PI_8 = 0.41421356237309504880;

bool is_nan(float v) { return v != v; }
bool is_inf(float v) { return v == std::numeric_limits<float>::infinity() || v == -std::numeric_limits<float>::infinity(); }
bool sign_bit(float v) { return (std::bit_cast<std::uint32_t>(v) >> 31) != 0; }

// The series' coefficients (-1)^k / (2k + 1), rounded as the division rounds them at run time.
constexpr std::array<double, 24> ATAN_TERMS = [] {
    std::array<double, 24> t{};
    for (int k = 0; k < 24; ++k) {
        const double term = 1.0 / static_cast<double>(2 * k + 1);
        t[static_cast<std::size_t>(k)] = k % 2 == 0 ? term : -term;
    }
    return t;
}();

// atan(u) for |u| <= tan(pi/8) by its Taylor series; 24 terms are far below double's precision
// there (u^2 <= 0.1716).
double atan_small(double u) {
    const double u2 = u * u;
    double sum = 0.0;
    for (int k = 23; k >= 0; --k) sum = ATAN_TERMS[static_cast<std::size_t>(k)] + u2 * sum;
    return u * sum;
}

// atan(t) for 0 <= t <= 1.
double atan_unit(double t) {
    if (t > TAN_PI_8)
        return PI / 4 + atan_small((t - 1.0) / (t + 1.0));
    return atan_small(t);
}

// The facing's quick answer, where its rounding is decided without the full series: the first
// 7 terms leave less than 1.3e-7 rad (5e-6 of a facing step), the float steps of the full path
// move the facing value by less than 3e-5, and the one division below differs from the full
// path's two by a few ulps, so a value more than 1e-4 from a rounding boundary rounds as the
// full path rounds it. Nothing for zeros, infinities, NaNs and values near a boundary.
constexpr int QUICK_TERMS = 7;
constexpr double QUICK_MARGIN = 1e-4;

double atan_small_quick(double u) {
    const double u2 = u * u;
    double sum = 0.0;
    for (int k = QUICK_TERMS - 1; k >= 0; --k) sum = ATAN_TERMS[static_cast<std::size_t>(k)] + u2 * sum;
    return u * sum;
}

std::optional<std::uint8_t> facing_quick(float dx, float dy) {
    const float y = dx, x = -dy;
    if (is_nan(y) || is_nan(x) || is_inf(y) || is_inf(x) || y == 0.0f || x == 0.0f)
        return std::nullopt;
    const bool yneg = sign_bit(y);
    const bool xneg = sign_bit(x);
    const double ax = xneg ? -static_cast<double>(x) : static_cast<double>(x);
    const double ay = yneg ? -static_cast<double>(y) : static_cast<double>(y);
    // atan(lo / hi) in [0, pi/4], above tan(pi/8) through atan((lo - hi) / (lo + hi)) + pi/4: one
    // division either way.
    const double lo = ay <= ax ? ay : ax, hi = ay <= ax ? ax : ay;
    const double a = lo > TAN_PI_8 * hi ? PI / 4 + atan_small_quick((lo - hi) / (lo + hi))
                                        : atan_small_quick(lo / hi);
    double r = ay <= ax ? a : PI / 2 - a;
    if (xneg)
        r = PI - r;
    const double m = r * 256.0 / (2.0 * PI);  // the facing value's size; its sign is yneg
    const double frac = m - static_cast<double>(static_cast<std::int64_t>(m));
    if (frac > 0.5 - QUICK_MARGIN && frac < 0.5 + QUICK_MARGIN)
        return std::nullopt;
    const auto n = static_cast<std::int64_t>(m + 0.5);
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(yneg ? -n : n) & 0xFF);
}

// Sine and cosine by their series, for the table below only (built at compile time, so it is the
// same on every machine); 40 terms are far below double's precision for |x| <= 2 pi.
constexpr double series_sin(double x) {
    double term = x, sum = x;
    for (int n = 1; n < 40; ++n) {
        term *= -x * x / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}
constexpr double series_cos(double x) {
    double term = 1.0, sum = 1.0;
    for (int n = 1; n < 40; ++n) {
        term *= -x * x / static_cast<double>((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}
constexpr std::int64_t round_whole(double v) {
    return v < 0 ? -static_cast<std::int64_t>(-v + 0.5) : static_cast<std::int64_t>(v + 0.5);
}

// The directions whose facing value lies more than CONE_MARGIN inside a facing's band: between
// the whole vectors at (f - 0.5 + margin) and (f + 0.5 - margin) facing steps. Rounding the
// vectors to whole numbers moves their angle by under 1e-7 of a step, and the full path's float
// steps move the facing value by less than 3e-5, so every direction strictly between them gets f.
constexpr double CONE_MARGIN = 1e-3;
constexpr double CONE_LENGTH = 16777216.0;  // 2^24
struct Cone {
    std::int32_t lx, ly, ux, uy;  // the band's lower and upper edge directions
};
constexpr std::array<Cone, 256> CONES = [] {
    std::array<Cone, 256> c{};
    for (int f = 0; f < 256; ++f) {
        const double lo = (f - 0.5 + CONE_MARGIN) * 2.0 * PI / 256.0;
        const double hi = (f + 0.5 - CONE_MARGIN) * 2.0 * PI / 256.0;
        // The facing's angle a points along (sin a, -cos a).
        const auto whole = [](double v) {
            return static_cast<std::int32_t>(round_whole(CONE_LENGTH * v));
        };
        c[static_cast<std::size_t>(f)] = {whole(series_sin(lo)), whole(-series_cos(lo)),
                                          whole(series_sin(hi)), whole(-series_cos(hi))};
    }
    return c;
}();

// Whether (x, y) lies strictly inside facing f's cone: (x, y) turns clockwise from the lower
// edge and the upper edge turns clockwise from it (the band is far narrower than half a turn).
bool in_cone(std::int64_t x, std::int64_t y, std::uint8_t f) {
    const Cone& c = CONES[f];
    return std::int64_t{c.lx} * y - std::int64_t{c.ly} * x > 0 &&
           x * std::int64_t{c.uy} - y * std::int64_t{c.ux} > 0;
}

}  // namespace

float det_atan2f(float y, float x) {
    if (is_nan(y) || is_nan(x))
        return std::numeric_limits<float>::quiet_NaN();
    const bool yneg = sign_bit(y);
    const bool xneg = sign_bit(x);
    double r;
    if (y == 0.0f) {
        r = xneg ? PI : 0.0;
    } else if (x == 0.0f) {
        r = PI / 2;
    } else if (is_inf(x) || is_inf(y)) {
        if (is_inf(x) && is_inf(y))
            r = xneg ? 3 * PI / 4 : PI / 4;
        else if (is_inf(x))
            r = xneg ? PI : 0.0;
        else
            r = PI / 2;
    } else {
        double ax = xneg ? -static_cast<double>(x) : static_cast<double>(x);
        double ay = yneg ? -static_cast<double>(y) : static_cast<double>(y);
        if (ay <= ax)
            r = atan_unit(ay / ax);
        else
            r = PI / 2 - atan_unit(ax / ay);
        if (xneg)
            r = PI - r;
    }
    return static_cast<float>(yneg ? -r : r);
}

std::uint8_t facing_from_delta(float dx, float dy) {
    if (const auto quick = facing_quick(dx, dy))
        return *quick;
    float a = det_atan2f(dx, -dy);
    float v = a * 256.0f / (2.0f * static_cast<float>(PI));
    if (is_nan(v))
        return 0;
    // Round to nearest, halves away from zero.
    float r = v < 0 ? -static_cast<float>(static_cast<std::int64_t>(-v + 0.5f))
                    : static_cast<float>(static_cast<std::int64_t>(v + 0.5f));
    std::int32_t i;
    if (r >= 2147483648.0f)
        i = INT32_MAX;
    else if (r <= -2147483648.0f)
        i = INT32_MIN;
    else
        i = static_cast<std::int32_t>(r);
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(i) & 0xFF);
}

std::uint8_t facing_from_delta_near(std::int64_t dx, std::int64_t dy, std::uint8_t guess) {
    // A unit that turns or passes a waypoint often ends one facing on either side.
    const auto near_cones = [guess](std::int64_t x, std::int64_t y) -> std::optional<std::uint8_t> {
        const auto after = static_cast<std::uint8_t>(guess + 1);
        const auto before = static_cast<std::uint8_t>(guess - 1);
        for (const std::uint8_t f : {guess, after, before}) {
            if (in_cone(x, y, f)) return f;
        }
        return std::nullopt;
    };
    // Below 2^24 the deltas are floats exactly: the cones take them without the round trip.
    constexpr std::int64_t EXACT = std::int64_t{1} << 24;
    if (dx > -EXACT && dx < EXACT && dy > -EXACT && dy < EXACT) {
        if (const auto f = near_cones(dx, dy)) return *f;
        return facing_from_delta(static_cast<float>(dx), static_cast<float>(dy));
    }
    const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    // The floats are whole numbers; below 2^31 the cross products stay exact in 64 bits.
    constexpr float LIMIT = 2147483648.0f;
    if (fx > -LIMIT && fx < LIMIT && fy > -LIMIT && fy < LIMIT) {
        const auto x = static_cast<std::int64_t>(fx), y = static_cast<std::int64_t>(fy);
        if (const auto f = near_cones(x, y)) return *f;
    }
    return facing_from_delta(fx, fy);
}

std::uint8_t facing_toward(std::int32_t x, std::int32_t y, std::int32_t tx, std::int32_t ty) {
    return facing_from_delta(static_cast<float>(std::int64_t{tx} - x),
                             static_cast<float>(std::int64_t{ty} - y));
}

}  // namespace vornakel
