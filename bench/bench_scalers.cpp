// The four frame placement routines at window sizes, against a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "panewick/scalers.hpp"

namespace {

using u32 = std::uint32_t;

// Unscoped, because the values travel as plain integers through the benchmark arguments and are
// cast back in BM_scale. Their order sets the routine number in the run names, with Copy as 4.
enum Routine { Stretch, Aspect, Centre, TopLeft, Copy };

void BM_scale(benchmark::State& state) {
    const auto routine = static_cast<Routine>(state.range(0));
    const u32 sw = static_cast<u32>(state.range(1)), sh = static_cast<u32>(state.range(2));
    const u32 dw = static_cast<u32>(state.range(3)), dh = static_cast<u32>(state.range(4));
    std::vector<u32> src(std::size_t{sw} * sh);
    // Spreads the index over 32 bits and drops the low 8, leaving the top byte zero: pixel 1
    // becomes 0x9E3779.
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<u32>(i * 2654435761u) >> 8;
    std::vector<u32> dst(std::size_t{dw} * dh);
    for (auto _ : state) {
        switch (routine) {
        case Stretch: panewick::image_resize_linear(dst, dw, dh, src, sw, sh, sw); break;
        case Aspect: panewick::image_resize_linear_aspect_fill(dst, dw, dh, src, sw, sh, sw, 0); break;
        case Centre: panewick::image_center(dst, dw, dh, src, sw, sh, sw, 0); break;
        case TopLeft: panewick::image_upper_left(dst, dw, dh, src, sw, sh, sw, 0); break;
        // The smaller of the two sizes bounds the copy, so it stays inside both buffers whatever
        // arguments are given.
        case Copy:
            // The window-sized copy every routine is measured against.
            std::memcpy(dst.data(), src.data(), std::min(src.size(), dst.size()) * sizeof(u32));
            break;
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    // Counts destination bytes for every routine, whatever the source size: 8,294,400 per
    // iteration at 1920 x 1080. The cast comes first, so the whole product is worked out in 64
    // bits.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * dw * dh * 4);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"routine", "sw", "sh", "dw", "dh"});
    for (int r : {Stretch, Aspect, Centre, TopLeft}) {
        // The first pair enlarges 1.5 times and keeps the shape; the second goes from 4:3 to 16:9,
        // 6 times across but 4.5 times down.
        b->Args({r, 1280, 720, 1920, 1080});
        b->Args({r, 640, 480, 3840, 2160});
    }
    // memcpy of the destination's bytes: a source as large as the window.
    b->Args({Copy, 1920, 1080, 1920, 1080});
    b->Args({Copy, 3840, 2160, 3840, 2160});
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_scale)->Apply(sizes);

}  // namespace
