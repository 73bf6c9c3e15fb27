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

std::uint8_t facing_toward(std::int32_t x, std::int32_t y, std::int32_t tx, std::int32_t ty) {
    return facing_from_delta(static_cast<float>(std::int64_t{tx} - x),
                             static_cast<float>(std::int64_t{ty} - y));
}

}  // namespace vornakel
