/*
 * Checks that a pass over a pixel array is cut into bands of whole rows, that the bands cover the
 * array once, and that the picture does not depend on the thread count. The split is tested both
 * as plain numbers from plan_bands and as the calls par_bands_on really makes, gathered by record.
 * Later tests draw with functions that use the absolute row or add to the pixel, so a wrong first
 * row or a band drawn twice shows. They read the pixels as soon as the pass returns, relying on it
 * to wait for its bands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "render.hpp"

namespace vornakel {
namespace {

using render::BandPlan;

struct Call {
    std::size_t first_row;
    std::size_t len;
    std::size_t offset;  // of the band's first pixel in the array
    std::thread::id thread;
    bool operator<(const Call& o) const { return first_row < o.first_row; }
};

// Runs a recording band function and returns the calls in row order.
std::vector<Call> record(unsigned threads, std::vector<std::uint32_t>& pixels, std::size_t row_len) {
    std::mutex m;
    std::vector<Call> calls;
    const std::uint32_t* base = pixels.data();
    // Bands may run on several threads at once, so the push is locked. The sort below needs no
    // lock because the pass has ended by then.
    render::par_bands_on(threads, pixels, row_len, [&](std::size_t first_row, std::span<std::uint32_t> band) {
        std::lock_guard lock(m);
        calls.push_back({first_row, band.size(), static_cast<std::size_t>(band.data() - base),
                         std::this_thread::get_id()});
    });
    // Bands finish in no fixed order; sorting lets the tests compare call i with piece i.
    std::sort(calls.begin(), calls.end());
    return calls;
}

TEST(BandPlan, Splits) {
    struct Case {
        const char* name;
        std::size_t rows, row_len;
        unsigned threads;
        std::size_t want_bands, want_band_rows;
    };
    // There is one band for each full 64 rows, capped by the thread count and by 8. So 200 rows
    // give 3 bands, and 200 / 3 rounded up gives 67 rows a band; 720 rows on 16 threads stop at 8
    // bands of 90.
    const Case cases[] = {
        {"127 rows inline", 127, 100, 8, 1, 127},
        {"720 rows, 16 threads", 720, 1280, 16, 8, 90},
        {"200 rows, 8 threads", 200, 10, 8, 3, 67},
        {"130 rows, 2 threads", 130, 10, 2, 2, 65},
        {"193 rows, 3 threads", 193, 10, 3, 3, 65},
        {"one thread", 1080, 1920, 1, 1, 1080},
        {"zero threads count as one", 1080, 1920, 0, 1, 1080},
        {"128 rows, 8 threads", 128, 4, 8, 2, 64},
        {"empty", 0, 0, 8, 0, 0},
    };
    for (const Case& c : cases) {
        const BandPlan p = render::plan_bands(c.rows * c.row_len, c.row_len, c.threads);
        EXPECT_EQ(p.rows, c.rows) << c.name;
        EXPECT_EQ(p.bands, c.want_bands) << c.name;
        EXPECT_EQ(p.band_rows, c.want_band_rows) << c.name;
    }
    // Row length 0 counts as 1: every pixel is a row.
    EXPECT_EQ(render::plan_bands(640, 0, 8).rows, 640u);
}

TEST(ParBands, PiecesAndFirstRows) {
    struct Case {
        const char* name;
        std::size_t len, row_len;
        unsigned threads;
        std::vector<std::size_t> first_rows;
        std::vector<std::size_t> rows;  // per piece; the extra pixels of a partial row added below
        std::size_t extra;
    };
    // The last band takes what the rounded-up bands leave: 193 rows on 3 threads become 65, 65 and
    // 63.
    const Case cases[] = {
        {"720 rows, 16 threads", 720 * 6, 6, 16, {0, 90, 180, 270, 360, 450, 540, 630}, {90, 90, 90, 90, 90, 90, 90, 90}, 0},
        {"200 rows, 8 threads", 200 * 5, 5, 8, {0, 67, 134}, {67, 67, 66}, 0},
        {"130 rows, 2 threads", 130 * 3, 3, 2, {0, 65}, {65, 65}, 0},
        {"193 rows, 3 threads", 193 * 2, 2, 3, {0, 65, 130}, {65, 65, 63}, 0},
        {"partial last row", 130 * 4 + 3, 4, 2, {0, 65}, {65, 65}, 3},
        {"row length 0", 256, 0, 4, {0, 64, 128, 192}, {64, 64, 64, 64}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> pixels(c.len);
        const std::vector<Call> calls = record(c.threads, pixels, c.row_len);
        ASSERT_EQ(calls.size(), c.first_rows.size()) << c.name;
        const std::size_t rl = std::max<std::size_t>(c.row_len, 1);
        std::size_t offset = 0;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            // Pixels after the last whole row go to the last piece: 523 pixels in rows of 4 give
            // pieces of 260 and 263.
            const std::size_t want_len = c.rows[i] * rl + (i + 1 == calls.size() ? c.extra : 0);
            EXPECT_EQ(calls[i].first_row, c.first_rows[i]) << c.name << " piece " << i;
            EXPECT_EQ(calls[i].len, want_len) << c.name << " piece " << i;
            EXPECT_EQ(calls[i].offset, offset) << c.name << " piece " << i;
            // The running offset shows that the pieces touch without gap or overlap; this check
            // ties the row number passed in to the place of its pixels.
            EXPECT_EQ(calls[i].offset, calls[i].first_row * rl) << c.name << " piece " << i;
            EXPECT_NE(calls[i].thread, std::this_thread::get_id()) << c.name << " piece " << i;
            offset += want_len;
        }
        EXPECT_EQ(offset, c.len) << c.name;
    }
}

TEST(ParBands, SmallOrSingleThreadRunsInline) {
    struct Case {
        const char* name;
        std::size_t len, row_len;
        unsigned threads;
    };
    const Case cases[] = {
        {"127 rows", 127 * 8, 8, 8}, {"one thread", 1080 * 16, 16, 1},
        {"empty", 0, 16, 8},         {"fewer pixels than a row", 5, 16, 8},
    };
    // Inline means one call on the calling thread with the whole array. That holds even for an
    // empty array, for which plan_bands counts 0 bands, and for 5 pixels that do not fill a row of
    // 16.
    for (const Case& c : cases) {
        std::vector<std::uint32_t> pixels(c.len);
        const std::vector<Call> calls = record(c.threads, pixels, c.row_len);
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0].first_row, 0u) << c.name;
        EXPECT_EQ(calls[0].len, c.len) << c.name;
        EXPECT_EQ(calls[0].thread, std::this_thread::get_id()) << c.name;
    }
}

// A pass whose result depends on the absolute row, as the terrain and fog passes do.
void pattern(std::size_t row_len, std::size_t first_row, std::span<std::uint32_t> band) {
    for (std::size_t i = 0; i < band.size(); ++i) {
        // The index counts from the start of the band, so first_row is added to get the row in the
        // frame. row_len divides here and must not be 0.
        const std::size_t y = first_row + i / row_len;
        const std::size_t x = i % row_len;
        band[i] = static_cast<std::uint32_t>((x * 2654435761u) ^ (y * 40503u) ^ (band[i] << 3));
    }
}

TEST(ParBands, SameResultAsOneThread) {
    const struct {
        std::size_t w, h;
    } sizes[] = {{1920, 1080}, {640, 480}, {33, 517}, {1, 1000}, {7, 129}};
    for (const auto& s : sizes) {
        std::vector<std::uint32_t> want(s.w * s.h);
        for (std::size_t i = 0; i < want.size(); ++i)
            want[i] = static_cast<std::uint32_t>(i * 7);
        // Copied before pattern overwrites want, because each run below has to start from the
        // undrawn pixels.
        std::vector<std::uint32_t> start = want;
        pattern(s.w, 0, want);
        for (unsigned threads : {1u, 2u, 3u, 5u, 8u, 15u, 16u}) {
            std::vector<std::uint32_t> got = start;
            render::par_bands_on(threads, got, s.w,
                                 [&](std::size_t first_row, std::span<std::uint32_t> band) {
                                     pattern(s.w, first_row, band);
                                 });
            EXPECT_EQ(got, want) << s.w << "x" << s.h << " on " << threads;
        }
        std::vector<std::uint32_t> got = start;
        render::par_bands(got, s.w, [&](std::size_t first_row, std::span<std::uint32_t> band) {
            pattern(s.w, first_row, band);
        });
        EXPECT_EQ(got, want) << s.w << "x" << s.h << " on the platform's threads";
    }
}

TEST(ParBands, FailureReachesTheCallerAfterEveryBand) {
    const std::size_t w = 4, h = 720;
    std::vector<std::uint32_t> pixels(w * h, 0);
    try {
        render::par_bands_on(16, pixels, w, [&](std::size_t first_row, std::span<std::uint32_t> band) {
            // With 8 bands of 90 rows these are the fourth and the seventh. Whichever throws first
            // in time, the caller must get the same one on each run.
            if (first_row == 270 || first_row == 540)
                throw std::runtime_error("band " + std::to_string(first_row));
            std::fill(band.begin(), band.end(), 1u);
        });
        FAIL() << "no failure passed on";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "band 270");  // the first failing band in row order
    }
    for (std::size_t y = 0; y < h; ++y) {
        // The rows after a failed band still hold 1, which shows that a failure does not stop the
        // other bands.
        const bool failed = (y >= 270 && y < 360) || (y >= 540 && y < 630);
        EXPECT_EQ(pixels[y * w], failed ? 0u : 1u) << "row " << y;
    }
    // Inline, the failure comes straight through.
    std::vector<std::uint32_t> small(10);
    EXPECT_THROW(render::par_bands_on(8, small, 10, [](std::size_t, std::span<std::uint32_t>) {
        throw std::logic_error("inline");
    }), std::logic_error);
}

// A band that starts a pass of its own draws it inline rather than waiting on the pass it is
// part of.
TEST(ParBands, APassInsideABandRunsInline) {
    const std::size_t w = 4, h = 2048;  // bands of 256 rows, each of four inner bands
    std::vector<std::uint32_t> pixels(w * h, 0);
    render::par_bands_on(8, pixels, w, [&](std::size_t first_row, std::span<std::uint32_t> band) {
        const std::thread::id outer = std::this_thread::get_id();
        render::par_bands_on(8, band, w, [&](std::size_t inner_row, std::span<std::uint32_t> part) {
            EXPECT_EQ(std::this_thread::get_id(), outer);
            // The inner pass counts rows from the start of its own span, so the outer first_row is
            // added. In the band from row 256, inner row 64 with i = 8 gives 256 + 64 + 2 + 1 =
            // 323, the value wanted for row 322.
            for (std::size_t i = 0; i < part.size(); ++i)
                part[i] = static_cast<std::uint32_t>(first_row + inner_row + i / w + 1);
        });
    });
    for (std::size_t y = 0; y < h; ++y) EXPECT_EQ(pixels[y * w], y + 1) << "row " << y;
}

// Passes of every band count one after another, some after a pause long enough for the
// workers to sleep: each pass draws every row once and only its own bands.
TEST(ParBands, PassesOfChangingWidthsDrawEveryRowOnce) {
    const std::size_t w = 8, h = 512;
    std::vector<std::uint32_t> pixels(w * h, 0);
    std::uint32_t round = 0;
    // The band limits move from pass to pass: 8 threads cut 512 rows into bands of 64, 5 threads
    // into bands of 103 with 100 left for the last.
    for (unsigned threads : {8u, 2u, 5u, 1u, 8u, 3u, 8u, 4u, 7u, 2u}) {
        ++round;
        render::par_bands_on(threads, pixels, w, [&](std::size_t, std::span<std::uint32_t> band) {
            // Adding instead of storing leaves a missed row one behind round and puts a row drawn
            // twice one ahead.
            for (std::uint32_t& p : band) p += 1;
        });
        for (std::size_t i = 0; i < pixels.size(); i += w) ASSERT_EQ(pixels[i], round) << threads << " threads";
        if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Many passes close together, the workers taking bands in turn: every band of every pass is
// drawn once, by a band thread, before the pass returns.
TEST(ParBands, PassesInQuickSuccessionDrawEachBandOnce) {
    const std::size_t w = 2, h = 8 * 64;
    std::vector<std::uint32_t> pixels(w * h, 0);
    const std::thread::id caller = std::this_thread::get_id();
    for (std::uint32_t pass = 1; pass <= 3000; ++pass) {
        render::par_bands_on(8, pixels, w, [&](std::size_t, std::span<std::uint32_t> band) {
            EXPECT_NE(std::this_thread::get_id(), caller);
            for (std::uint32_t& p : band) p += 1;
        });
        // Reads the first pixel of each of the 8 bands. Checking after each pass catches one that
        // returns before its last band is done, which a single check at the end could miss.
        for (std::size_t y = 0; y < h; y += 64) ASSERT_EQ(pixels[y * w], pass) << "row " << y;
    }
}

TEST(ParBands, AvailableThreadsIsAtLeastOne) { EXPECT_GE(render::available_threads(), 1u); }

}  // namespace
}  // namespace vornakel
