#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <exception>
#include <thread>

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

namespace {

// Band threads get 2 MiB stacks: ample for a pixel loop, and eight of them stay within the C
// library's cache of thread stacks, so a call neither maps nor unmaps stack memory (unmapping
// costs a TLB flush on every core, which dominated thread start-up on virtual machines).
constexpr std::size_t BAND_STACK_BYTES = std::size_t{2} << 20;

struct BandTask {
    std::size_t index = 0;
    std::span<std::uint32_t> band;
    const BandPlan* plan = nullptr;
    const BandFn* fn = nullptr;
    std::exception_ptr failure;
};

void run_band(BandTask& t) {
    try {
        (*t.fn)(t.index * t.plan->band_rows, t.band);
    } catch (...) {
        t.failure = std::current_exception();
    }
}

extern "C" void* band_thread(void* arg) {
    run_band(*static_cast<BandTask*>(arg));
    return nullptr;
}

}  // namespace

void par_bands_on(unsigned threads, std::span<std::uint32_t> pixels, std::size_t row_len, BandFn fn) {
    const BandPlan plan = plan_bands(pixels.size(), row_len, threads);
    if (plan.bands <= 1) {
        fn(0, pixels);
        return;
    }
    // A row length of 0 counts as 1, as in the row count.
    const std::size_t piece_len = plan.band_rows * std::max<std::size_t>(row_len, 1);
    std::array<BandTask, MAX_BAND_THREADS> tasks{};
    std::array<pthread_t, MAX_BAND_THREADS> ids{};
    std::array<bool, MAX_BAND_THREADS> started{};
    pthread_attr_t attr;
    const bool have_attr = pthread_attr_init(&attr) == 0;
    if (have_attr)
        pthread_attr_setstacksize(&attr, BAND_STACK_BYTES);
    for (std::size_t i = 0; i < plan.bands; ++i) {
        if (i * plan.band_rows >= plan.rows)
            break;
        const std::size_t start = i * piece_len;
        // The last piece takes what is left, pixels past the last whole row included.
        const bool last = (i + 1) * plan.band_rows >= plan.rows || i + 1 == plan.bands;
        tasks[i] = BandTask{i, last ? pixels.subspan(start) : pixels.subspan(start, piece_len), &plan, &fn, {}};
        started[i] = pthread_create(&ids[i], have_attr ? &attr : nullptr, band_thread, &tasks[i]) == 0;
        if (!started[i])
            run_band(tasks[i]);  // no thread to be had: the band still gets drawn, on this thread
    }
    if (have_attr)
        pthread_attr_destroy(&attr);
    // Every band is joined before any failure is passed on.
    for (std::size_t i = 0; i < plan.bands; ++i)
        if (started[i])
            pthread_join(ids[i], nullptr);
    for (const BandTask& t : tasks)
        if (t.failure)
            std::rethrow_exception(t.failure);
}

void par_bands(std::span<std::uint32_t> pixels, std::size_t row_len, BandFn fn) {
    par_bands_on(available_threads(), pixels, row_len, fn);
}

}  // namespace vornakel::render
