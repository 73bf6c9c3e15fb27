// The yardstick of the frame-copy benchmarks: one memcpy of a w x h frame's bytes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "render.hpp"

namespace bench {

inline void memcpy_yardstick(benchmark::State& state, std::uint32_t w, std::uint32_t h) {
    vornakel::Framebuffer src(w, h), fb(w, h);
    for (auto _ : state) {
        std::memcpy(fb.pixels.data(), src.pixels.data(), fb.pixels.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * w * h * 4);
}

}  // namespace bench
