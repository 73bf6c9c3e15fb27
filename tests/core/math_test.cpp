#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "core/channel.hpp"
#include "core/det_math.hpp"
#include "core/isqrt.hpp"
#include "core/rng.hpp"
#include "core/saturating.hpp"

namespace vornakel {
namespace {

TEST(Lcg, GoldenDraws) {
    // state1 = 0 * a + c; the draws are the high halves of successive states.
    Lcg rng{0};
    const std::uint64_t a = 6364136223846793005ull, c = 1442695040888963407ull;
    std::uint64_t s = 0;
    for (int i = 0; i < 5; ++i) {
        s = s * a + c;
        EXPECT_EQ(rng.next(), static_cast<std::uint32_t>(s >> 32)) << i;
    }
    Lcg g{0};
    EXPECT_EQ(g.next(), 0x14057B7Eu);
    EXPECT_EQ(g.next(), 0x1A08EE11u);
    EXPECT_EQ(g.next(), 0x9AF67822u);
    Lcg r{0};
    EXPECT_EQ(r.roll(), 0x7E);  // low byte of the draw: bits 32-39 of the state
    EXPECT_EQ(r.state, 0x14057B7EF767814Full);
}

TEST(Isqrt, FloorOfTheRoot) {
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {-5, 0}, {0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {15, 3}, {16, 4}, {17, 4},
        {99, 9}, {100, 10}, {(1ll << 32) - 1, 65535}, {1ll << 32, 65536},
        {INT64_MAX, 3037000499}, {3037000499ll * 3037000499ll, 3037000499},
        {3037000499ll * 3037000499ll - 1, 3037000498},
    };
    for (auto [n, root] : cases)
        EXPECT_EQ(sim::isqrt(n), root) << n;
}

TEST(Isqrt, AgreesWithExactCheckOverARange) {
    for (std::int64_t n = 0; n < 200000; n += 7) {
        std::int64_t r = sim::isqrt(n);
        EXPECT_LE(r * r, n);
        EXPECT_GT((r + 1) * (r + 1), n);
    }
}

// Large squares and their neighbours, where a root taken through doubles rounds to the wrong
// whole number unless it is checked.
TEST(Isqrt, ExactBesideLargeSquares) {
    std::vector<std::int64_t> roots;
    for (std::int64_t k = 67108864; k <= 3037000499; k += 7919 * 1543) roots.push_back(k);
    for (std::int64_t k : {94906265ll, 94906266ll, 134217727ll, 1518500249ll, 3037000498ll, 3037000499ll})
        roots.push_back(k);
    for (std::int64_t k : roots) {
        const std::int64_t sq = k * k;
        EXPECT_EQ(sim::isqrt(sq), k) << k;
        EXPECT_EQ(sim::isqrt(sq - 1), k - 1) << k;
        if (k < 3037000499) {
            EXPECT_EQ(sim::isqrt(sq + 2 * k), k) << k;  // (k + 1)^2 - 1
            EXPECT_EQ(sim::isqrt(sq + 2 * k + 1), k + 1) << k;
        }
    }
}

TEST(Isqrt, DistanceUsesBothAxesAndSaturates) {
    EXPECT_EQ(sim::distance(3, 4), 5);
    EXPECT_EQ(sim::distance(-3 * 256, 4 * 256), 5 * 256);
    EXPECT_EQ(sim::distance(1, 1), 1);
    EXPECT_EQ(sim::distance(INT64_MIN, INT64_MIN), 3037000499);
}

// Below 2^24 on both axes the distance is the floor of the hardware root: at sums one below a
// square, where a rounded root comes closest to the next whole number, it is the whole-number
// answer, and so at random and at the edges of that range.
TEST(Isqrt, DistanceFromTheRootIsTheWholeNumberAnswer) {
    const std::int64_t near = (std::int64_t{1} << 24) - 1;
    // dx = m^2 / 2, dy = m: dx^2 + dy^2 = (m^2 / 2 + 1)^2 - 1, up to dx near 2^28, past the
    // quick range into sums (above 2^52) where a rounded root does reach the next whole number.
    for (std::int64_t m = 2; m * m / 2 < (std::int64_t{1} << 28); m += 2) {
        const std::int64_t dx = m * m / 2, k = dx + 1;
        ASSERT_EQ(sim::distance(dx, m), k - 1) << m;
        ASSERT_EQ(sim::distance(-m, -dx), k - 1) << m;
        ASSERT_EQ(sim::distance(dx + 1, m), k) << m;  // k^2 + 2k: still k
    }
    Lcg rng{99};
    for (int i = 0; i < 200'000; ++i) {
        const auto dx = static_cast<std::int64_t>(rng.next() % (2 * near + 1)) - near;
        const auto dy = static_cast<std::int64_t>(rng.next() >> (rng.next() % 32)) % (near + 1);
        ASSERT_EQ(sim::distance(dx, dy), sim::distance_wide(dx, dy)) << dx << "," << dy;
    }
    for (std::int64_t v : {near - 1, near, near + 1, near + 2}) {
        EXPECT_EQ(sim::distance(v, v), sim::distance_wide(v, v)) << v;
        EXPECT_EQ(sim::distance(-v, near), sim::distance_wide(-v, near)) << v;
    }
}

TEST(Saturating, AddsWithinTheI32Range) {
    constexpr std::int32_t MAX = INT32_MAX, MIN = INT32_MIN;
    const struct {
        std::int32_t a;
        std::int64_t b;
        std::int32_t want;
    } cases[] = {
        {5, -7, -2},        {MAX - 1, 1, MAX},   {MAX, 1, MAX},          {MIN + 1, -1, MIN},
        {MIN, -1, MIN},     {0, INT64_MAX, MAX}, {0, INT64_MIN, MIN},    {MAX, INT64_MIN, MIN},
        {MIN, INT64_MAX, MAX}, {-10, std::int64_t{MAX} + 10, MAX}, {1, INT64_MAX, MAX},
        {-1, INT64_MIN, MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(saturating_add(c.a, c.b), c.want) << c.a << " + " << c.b;
    EXPECT_EQ(saturate_i32(std::int64_t{1} << 40), MAX);
    EXPECT_EQ(saturate_i32(-(std::int64_t{1} << 40)), MIN);
    EXPECT_EQ(saturate_i32(-7), -7);
}

TEST(DetAtan2, CloseToTheLibraryAndExactAtTheAxes) {
    EXPECT_EQ(det_atan2f(0.0f, 1.0f), 0.0f);
    EXPECT_EQ(det_atan2f(1.0f, 0.0f), static_cast<float>(M_PI / 2));
    EXPECT_EQ(det_atan2f(0.0f, -1.0f), static_cast<float>(M_PI));
    EXPECT_EQ(det_atan2f(-0.0f, -1.0f), -static_cast<float>(M_PI));
    EXPECT_TRUE(std::isnan(det_atan2f(NAN, 1.0f)));
    for (int y = -40; y <= 40; ++y)
        for (int x = -40; x <= 40; ++x) {
            float a = det_atan2f(static_cast<float>(y) * 0.37f, static_cast<float>(x) * 1.9f);
            double ref = std::atan2(static_cast<double>(static_cast<float>(y) * 0.37f),
                                    static_cast<double>(static_cast<float>(x) * 1.9f));
            EXPECT_NEAR(a, ref, 2e-7) << y << "," << x;
        }
}

// The arctangent as first written, a division per term: the table of terms must give its bits.
double reference_atan_small(double u) {
    double u2 = u * u;
    double sum = 0.0;
    for (int k = 23; k >= 0; --k) {
        double term = 1.0 / static_cast<double>(2 * k + 1);
        sum = (k % 2 == 0 ? term : -term) + u2 * sum;
    }
    return u * sum;
}

float reference_atan2f(float y, float x) {
    constexpr double PI = 3.14159265358979323846;
    constexpr double TAN_PI_8 = 0.41421356237309504880;
    const auto atan_unit = [](double t) {
        return t > TAN_PI_8 ? PI / 4 + reference_atan_small((t - 1.0) / (t + 1.0)) : reference_atan_small(t);
    };
    if (std::isnan(y) || std::isnan(x)) return std::numeric_limits<float>::quiet_NaN();
    const bool yneg = std::signbit(y), xneg = std::signbit(x);
    double r;
    if (y == 0.0f) {
        r = xneg ? PI : 0.0;
    } else if (x == 0.0f) {
        r = PI / 2;
    } else if (std::isinf(x) || std::isinf(y)) {
        if (std::isinf(x) && std::isinf(y)) r = xneg ? 3 * PI / 4 : PI / 4;
        else if (std::isinf(x)) r = xneg ? PI : 0.0;
        else r = PI / 2;
    } else {
        const double ax = std::fabs(static_cast<double>(x)), ay = std::fabs(static_cast<double>(y));
        r = ay <= ax ? atan_unit(ay / ax) : PI / 2 - atan_unit(ax / ay);
        if (xneg) r = PI - r;
    }
    return static_cast<float>(yneg ? -r : r);
}

TEST(DetAtan2, SameBitsAsTheFirstFormOverADenseTable) {
    const auto same = [](float y, float x) {
        return std::bit_cast<std::uint32_t>(det_atan2f(y, x)) ==
               std::bit_cast<std::uint32_t>(reference_atan2f(y, x));
    };
    std::size_t differ = 0;
    // Every 127th float of [0, 1] as the ratio, on both sides of the diagonal.
    for (std::uint32_t b = 0; b <= std::bit_cast<std::uint32_t>(1.0f); b += 127) {
        const float t = std::bit_cast<float>(b);
        differ += same(t, 1.0f) ? 0 : 1;
        differ += same(-1.0f, -t) ? 0 : 1;
    }
    // Random bit patterns of every sign and exponent, infinities and NaNs among them.
    Lcg rng{12345};
    for (int i = 0; i < 2'000'000; ++i) {
        const auto y = std::bit_cast<float>(rng.next());
        const auto x = std::bit_cast<float>(rng.next());
        const float ry = det_atan2f(y, x), rr = reference_atan2f(y, x);
        if (std::isnan(rr)) differ += std::isnan(ry) ? 0 : 1;
        else differ += same(y, x) ? 0 : 1;
    }
    // The simulation's own inputs: whole deltas in 1/256 px.
    for (int dy = -700; dy <= 700; dy += 3)
        for (int dx = -700; dx <= 700; ++dx) differ += same(static_cast<float>(dx), static_cast<float>(-dy)) ? 0 : 1;
    EXPECT_EQ(differ, 0u);
}

// The facing byte as first written: the full arctangent, then the float steps.
std::uint8_t reference_facing(float dx, float dy) {
    const float a = reference_atan2f(dx, -dy);
    const float v = a * 256.0f / (2.0f * static_cast<float>(3.14159265358979323846));
    if (std::isnan(v)) return 0;
    const float r = v < 0 ? -static_cast<float>(static_cast<std::int64_t>(-v + 0.5f))
                          : static_cast<float>(static_cast<std::int64_t>(v + 0.5f));
    const std::int32_t i = r >= 2147483648.0f    ? INT32_MAX
                           : r <= -2147483648.0f ? INT32_MIN
                                                 : static_cast<std::int32_t>(r);
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(i) & 0xFF);
}

// The facing takes a quick path away from rounding boundaries: every byte must be the full
// path's, on the boundaries too.
TEST(DetAtan2, FacingBytesAsTheFirstFormOverADenseTable) {
    std::size_t differ = 0, checked = 0;
    const auto check = [&](float dx, float dy) {
        ++checked;
        differ += facing_from_delta(dx, dy) == reference_facing(dx, dy) ? 0 : 1;
    };
    // Whole deltas, as the simulation passes them (1/256 px), near and far.
    for (int dy = -600; dy <= 600; ++dy)
        for (int dx = -600; dx <= 600; dx += 2) check(static_cast<float>(dx), static_cast<float>(dy));
    for (int dy = -300; dy <= 300; ++dy)
        for (int dx = -300; dx <= 300; dx += 3)
            check(static_cast<float>(dx * 4099 + 7), static_cast<float>(dy * 3571 - 11));
    // Directions right at the boundaries between two facings, where the quick path steps aside.
    for (int f = 0; f < 256; ++f) {
        const double angle = (f + 0.5) * 2 * 3.14159265358979323846 / 256;  // halfway between two
        for (float len : {100.0f, 4096.0f, 65536.0f, 1.0e7f}) {
            const auto dx = static_cast<float>(len * std::sin(angle));
            const auto dy = static_cast<float>(-len * std::cos(angle));
            for (int nudge = -3; nudge <= 3; ++nudge)
                check(std::nextafter(dx, nudge < 0 ? -INFINITY : INFINITY), dy + static_cast<float>(nudge));
        }
        // Across the boundary in whole steps, far out: the float arctangent moves in stairs
        // there, and some steps fall on the other side of the boundary than the exact angle.
        for (double len : {1.0e6, 1.0e7}) {
            const double dx = std::round(len * std::sin(angle)), dy = std::round(-len * std::cos(angle));
            for (int k = -60; k <= 60; ++k) check(static_cast<float>(dx + k), static_cast<float>(dy));
        }
    }
    // Random bit patterns: every sign and exponent, zeros, infinities and NaNs among them.
    Lcg rng{777};
    for (int i = 0; i < 1'000'000; ++i) check(std::bit_cast<float>(rng.next()), std::bit_cast<float>(rng.next()));
    EXPECT_GT(checked, 1'000'000u);
    EXPECT_EQ(differ, 0u);
}

// The near form answers from the guessed facing's cone when the direction lies well inside it:
// whatever the guess, the byte must be the full path's, across every boundary and at any size.
TEST(DetAtan2, TheNearFacingIsTheFullOneForAnyGuess) {
    std::size_t differ = 0, checked = 0;
    const auto check = [&](std::int64_t dx, std::int64_t dy, std::uint8_t guess) {
        ++checked;
        const std::uint8_t full = facing_from_delta(static_cast<float>(dx), static_cast<float>(dy));
        differ += facing_from_delta_near(dx, dy, guess) == full ? 0 : 1;
    };
    const auto around = [&](std::int64_t dx, std::int64_t dy) {
        const std::uint8_t f = facing_from_delta(static_cast<float>(dx), static_cast<float>(dy));
        for (const int g : {0, -1, 1, 128}) check(dx, dy, static_cast<std::uint8_t>(f + g));
    };
    // Whole deltas near the unit, and the zero delta.
    for (int dy = -300; dy <= 300; ++dy)
        for (int dx = -300; dx <= 300; dx += 3) around(dx, dy);
    // Across every boundary between two facings, in whole steps, from 1 px to far beyond the map
    // (the floats round there) and past the 2^31 limit of the cone test.
    for (int f = 0; f < 256; ++f) {
        const double angle = (f + 0.5) * 2 * 3.14159265358979323846 / 256;
        for (double len : {256.0, 4096.0, 65536.0, 1.0e6, 3.0e7, 1.0e9, 4.0e9}) {
            const double x = std::round(len * std::sin(angle)), y = std::round(-len * std::cos(angle));
            for (int k = -40; k <= 40; ++k) {
                around(static_cast<std::int64_t>(x) + k, static_cast<std::int64_t>(y));
                around(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y) + k);
            }
        }
    }
    // Random deltas of every size with random guesses.
    Lcg rng{4242};
    for (int i = 0; i < 1'000'000; ++i) {
        const int shift = static_cast<int>(rng.next() % 40);
        const auto dx = static_cast<std::int64_t>(static_cast<std::int32_t>(rng.next())) >> (shift % 24);
        const auto dy = static_cast<std::int64_t>(static_cast<std::int32_t>(rng.next())) << (shift / 24 * 8);
        check(dx, dy, static_cast<std::uint8_t>(rng.next()));
        around(dx, dy);
    }
    for (const std::int64_t big : {std::int64_t{1} << 40, INT64_MAX, INT64_MIN}) around(big, -big / 3);
    EXPECT_GT(checked, 5'000'000u);
    EXPECT_EQ(differ, 0u);
}

// Below 2^24 the near form takes the deltas as they are, above it as their floats: on both sides
// of that edge, where the floats start to round, each delta against every kind of other delta.
TEST(DetAtan2, TheNearFacingIsTheFullOneAtTheEdgeOfExactFloats) {
    constexpr std::int64_t EDGE = std::int64_t{1} << 24;
    const std::int64_t edges[] = {EDGE - 2, EDGE - 1, EDGE, EDGE + 1, EDGE + 2, EDGE + 3};
    const std::int64_t others[] = {0, 1, 7, 4095, EDGE / 2 + 1, EDGE - 1, EDGE, EDGE + 1, 3 * EDGE + 1};
    for (const std::int64_t e : edges) {
        for (const std::int64_t o : others) {
            for (const std::int64_t sx : {1, -1}) {
                for (const std::int64_t sy : {1, -1}) {
                    for (const auto& [dx, dy] : {std::pair{sx * e, sy * o}, std::pair{sx * o, sy * e}}) {
                        const std::uint8_t full =
                            facing_from_delta(static_cast<float>(dx), static_cast<float>(dy));
                        for (const int g : {0, -1, 1, 2, 128}) {
                            const auto guess = static_cast<std::uint8_t>(full + g);
                            EXPECT_EQ(facing_from_delta_near(dx, dy, guess), full)
                                << dx << ", " << dy << " guess " << int{guess};
                        }
                    }
                }
            }
        }
    }
}

TEST(DetAtan2, FacingBytes) {
    struct Case {
        float dx, dy;
        std::uint8_t facing;
    };
    const Case cases[] = {
        {0, -10, 0}, {10, 0, 64}, {0, 10, 128}, {-10, 0, 192}, {10, -10, 32},
        {-10, -10, 224}, {10, 10, 96}, {1, -1000, 0},
        {0, 0, 128},  // atan2(+0, -0) is pi, as in the C library
    };
    for (auto c : cases)
        EXPECT_EQ(facing_from_delta(c.dx, c.dy), c.facing) << c.dx << "," << c.dy;
}

TEST(Channel, BoundedHandOverBetweenThreads) {
    Channel<int> ch(4);
    EXPECT_TRUE(ch.try_send(1));
    EXPECT_TRUE(ch.try_send(2));
    EXPECT_TRUE(ch.try_send(3));
    EXPECT_TRUE(ch.try_send(4));
    EXPECT_FALSE(ch.try_send(5));  // full
    EXPECT_EQ(ch.try_recv(), 1);

    Channel<int> work(2);
    StopFlag stop;
    std::vector<std::thread> producers;
    for (int p = 0; p < 3; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < 1000; ++i)
                work.send(p * 1000 + i);
        });
    long sum = 0;
    for (int i = 0; i < 3000; ++i)
        sum += *work.recv();
    for (auto& t : producers)
        t.join();
    EXPECT_EQ(sum, 3000L * 2999 / 2);

    std::thread waiter([&] {
        while (!stop.stop_requested())
            std::this_thread::yield();
        work.close();
    });
    stop.request_stop();
    EXPECT_EQ(work.recv(), std::nullopt);  // closed and drained
    waiter.join();
    EXPECT_FALSE(work.send(1));
}

}  // namespace
}  // namespace vornakel
