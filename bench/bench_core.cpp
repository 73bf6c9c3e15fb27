/*
 * Times the integer square root on a steadily growing argument, and little-endian 32-bit reads
 * through a 64 KiB buffer.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/bytes.hpp"
#include "core/isqrt.hpp"

namespace {

void BM_isqrt(benchmark::State& state) {
    std::int64_t n = 123456789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vornakel::sim::isqrt(n));
        n += 977;
    }
}
BENCHMARK(BM_isqrt);

void BM_byte_reader_u32le(benchmark::State& state) {
    std::vector<std::uint8_t> buf(1 << 16, 0x5A);
    for (auto _ : state) {
        vornakel::ByteReader r(buf);
        std::uint32_t sum = 0;
        // The reader yields an empty value once the buffer is used up, after 65,536 / 4 = 16,384
        // reads.
        while (auto v = r.u32le())
            sum += *v;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1 << 16));
}
BENCHMARK(BM_byte_reader_u32le);

}  // namespace
