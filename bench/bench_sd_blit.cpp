// The classic scaler's band worker: the 853 x 345 world buffer of a 1920 x 1080 window into its
// 1920 x 776 battlefield rows, nearest and smooth, on 1 and 8 threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "render/sd_blit.hpp"

namespace {

using namespace vornakel::sd_blit;

void run(benchmark::State& state, std::uint8_t mode) {
    const std::size_t sw = 853, sh = 345, ww = 1920, wh = 776;
    const float scale = 2.25f;
    std::vector<std::uint32_t> src(sw * sh);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    std::vector<Column> cols(ww);
    for (std::size_t i = 0; i < ww; ++i) {
        // Maps the centre of output column i to a source position. Column 10 gives 10.5 / 2.25 -
        // 0.5 = 4.17, so it blends columns 4 and 5 with weight 42 of 256. Column 0 would give
        // -0.28 and is raised to 0; column 1919 gives 852.61, where the right neighbour is held at
        // 852, the last column.
        const float fx = std::max(0.0f, (i + 0.5f) / scale - 0.5f);
        const auto x0 = std::min<std::size_t>(static_cast<std::size_t>(fx), sw - 1);
        cols[i] = {i, x0, std::min(x0 + 1, sw - 1), static_cast<std::uint32_t>((fx - x0) * 256)};
    }
    const BlitParams p{.row_width = ww, .mode = mode, .scale = scale, .last_row = sh - 1.0f, .stride = sw,
                       .columns = cols, .last_column = sw - 1.0f, .source = src, .source_rows = sh};
    // The parameters carry no output height; the 776 rows are given only by the size of this
    // buffer.
    std::vector<std::uint32_t> out(ww * wh);
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        if (!blit_scaled_at(out, p, threads))
            state.SkipWithError("blit failed");
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_BlitNearest(benchmark::State& state) { run(state, NEAREST); }
void BM_BlitSmooth(benchmark::State& state) { run(state, 0); }
// Measured by wall clock, since the CPU time of the calling thread alone would leave out work done
// on other threads.
BENCHMARK(BM_BlitNearest)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BlitSmooth)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
