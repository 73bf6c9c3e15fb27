// Loading a render calibration fixture of 2560 x 1440 pixels with 16-bit samples from disk: the
// read, the digest, the inflation and the widening; and the parse of bytes already read.
#include <benchmark/benchmark.h>

#include "calibration.hpp"
#include "core/files.hpp"
#include "fixtures/calibration.hpp"
#include "fixtures/temp_dir.hpp"

namespace {

namespace fx = vornakel::fixtures;

constexpr std::uint32_t W = 2560, H = 1440;

// Small corrections that vary from pixel to pixel, as a measured correction does.
fx::VkalFile kind2_fixture() {
    fx::VkalFile f;
    f.kind = 2;
    f.width = W;
    f.height = H;
    f.samples.reserve(std::size_t{W} * H * 3);
    std::uint32_t r = 12345;
    for (std::size_t i = 0; i < std::size_t{W} * H * 3; ++i) {
        r = r * 1103515245 + 12345;
        f.samples.push_back(static_cast<std::int16_t>(static_cast<int>((r >> 16) % 21) - 10));
    }
    return f;
}

void BM_calibration_load_kind2_2560x1440(benchmark::State& state) {
    fx::TempDir dir;
    const auto path = fx::write_vkal(dir.path(), "130637", kind2_fixture());
    for (auto _ : state) {
        auto f = vornakel::calibration::load_from(dir.path(), "130637");
        if (!f) {
            state.SkipWithError("fixture refused");
            break;
        }
        benchmark::DoNotOptimize(f->samples.data());
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_calibration_load_kind2_2560x1440)->Unit(benchmark::kMillisecond);

void BM_calibration_parse_kind2_2560x1440(benchmark::State& state) {
    const vornakel::Bytes bytes = fx::vkal_bytes(kind2_fixture());
    for (auto _ : state) {
        auto f = vornakel::calibration::parse(bytes);
        if (!f) {
            state.SkipWithError("fixture refused");
            break;
        }
        benchmark::DoNotOptimize(f->samples.data());
    }
}
BENCHMARK(BM_calibration_parse_kind2_2560x1440)->Unit(benchmark::kMillisecond);

}  // namespace
