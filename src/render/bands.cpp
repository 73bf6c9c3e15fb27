#include <sched.h>

#include <algorithm>
#include <array>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "render.hpp"

namespace vornakel::render {

unsigned available_threads() {
    // The affinity mask is what this process may actually run on.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return static_cast<unsigned>(n);
    }
    const unsigned hw = std::thread::hardware_concurrency();
    return hw == 0 ? 1 : hw;
}

BandPlan plan_bands(std::size_t len, std::size_t row_len, unsigned threads) {
    BandPlan plan;
    plan.rows = len / std::max<std::size_t>(row_len, 1);
    const std::size_t t = std::clamp<unsigned>(threads, 1, MAX_BAND_THREADS);
    plan.bands = std::min(plan.rows / MIN_BAND_ROWS, t);
    plan.band_rows = plan.bands <= 1 ? plan.rows : (plan.rows + plan.bands - 1) / plan.bands;
    return plan;
}

void par_bands_on(unsigned threads, std::span<std::uint32_t> pixels, std::size_t row_len, BandFn fn) {
    const BandPlan plan = plan_bands(pixels.size(), row_len, threads);
    if (plan.bands <= 1) {
        fn(0, pixels);
        return;
    }
    // A row length of 0 counts as 1, as in the row count.
    const std::size_t piece_len = plan.band_rows * std::max<std::size_t>(row_len, 1);
    std::array<std::exception_ptr, MAX_BAND_THREADS> failures{};
    const auto run = [&](std::size_t i, std::span<std::uint32_t> band) {
        try {
            fn(i * plan.band_rows, band);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> workers;
        workers.reserve(plan.bands);
        for (std::size_t i = 0; i < plan.bands; ++i) {
            if (i * plan.band_rows >= plan.rows)
                break;
            const std::size_t start = i * piece_len;
            // The last piece takes what is left, pixels past the last whole row included.
            const bool last = (i + 1) * plan.band_rows >= plan.rows || i + 1 == plan.bands;
            const std::span<std::uint32_t> band =
                last ? pixels.subspan(start) : pixels.subspan(start, piece_len);
            try {
                workers.emplace_back(run, i, band);
            } catch (const std::system_error&) {
                // No thread to be had: the band still gets drawn, on this thread.
                run(i, band);
            }
        }
    }  // jthreads join here, before any failure is passed on
    for (const std::exception_ptr& f : failures)
        if (f)
            std::rethrow_exception(f);
}

void par_bands(std::span<std::uint32_t> pixels, std::size_t row_len, BandFn fn) {
    par_bands_on(available_threads(), pixels, row_len, fn);
}

}  // namespace vornakel::render
