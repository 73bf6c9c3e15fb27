// Retail storage: opening a large storage, and BLTE decoding against raw inflate of the same frames.
#include <libdeflate.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "core/rng.hpp"
#include "fixtures/storage.hpp"
#include "fixtures/temp_dir.hpp"
#include "retail.hpp"

namespace {

using namespace vornakel;

// Resident and peak resident memory of this process, in bytes.
std::uint64_t status_field(const char* name) {
    // Matches a line such as "VmRSS:     1234 kB" by its prefix. The name must carry the colon,
    // since the number is parsed right behind it: stoull skips the blanks and stops at " kB", and
    // the factor 1024 turns 1234 into 1263616 bytes.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(name))
            return std::stoull(line.substr(std::string_view(name).size())) * 1024;
    // Reached when the file does not open or has no such line, so an absent field reads as 0
    // instead of throwing.
    return 0;
}

void reset_peak() {
    // Writing 5 to clear_refs makes Linux set the peak (VmHWM) back to the current resident size.
    // Without it the peak would still hold the memory used to build the storage.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Storage of 16 index files with 2 M entries, a 1 MiB ENCODING manifest and a 100k-line ROOT.
struct BigStorage {
    fixtures::TempDir dir;
    // Number of index entries an opened storage must report; BM_RetailOpen compares against it.
    std::size_t index_entries = 0;
    std::size_t encoding_bytes = 0;

    BigStorage() {
        fixtures::FakeInstall f;
        // Fixed non-zero start of an xorshift generator, so every run writes the same storage. A
        // zero state would stay zero for ever.
        std::uint64_t x = 0x9E3779B97F4A7C15ull;
        auto next = [&] {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            return x;
        };
        // Sixteen key bytes from two draws: a fills bytes 0 to 7 and b bytes 8 to 15, lowest byte
        // first.
        auto random_key = [&] {
            fixtures::StorageKey k;
            std::uint64_t a = next(), b = next();
            for (int i = 0; i < 8; ++i) {
                k[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(a >> (8 * i));
                k[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(b >> (8 * i));
            }
            return k;
        };
        // 107 one-key entries fill a 4 KiB page; 256 pages make 1 MiB.
        const std::size_t encoding_entries = 107 * 256 - 1;  // the ROOT manifest's entry completes it
        for (std::size_t i = 0; i < encoding_entries; ++i)
            f.extra_encoding.push_back({random_key(), 1000, {random_key()}});
        // More paths than content keys, so keys repeat: file 27391 shares the key of file 0. The
        // modulo keeps each line pointing at a key that ENCODING knows, and the number in the name
        // keeps the paths distinct.
        for (std::size_t i = 0; i < 100000; ++i) {
            std::string path = "unit/folder" + std::to_string(i % 97) + "/file" + std::to_string(i) + ".dat";
            f.extra_root.push_back({std::move(path), f.extra_encoding[i % encoding_entries].ckey});
        }
        // The braced values are evaluated left to right, which fixes the order of the random
        // draws. Two entries are left out here and counted back in below, for a total of
        // 2,000,000.
        for (std::size_t i = 0; i < 2000000 - 2; ++i)
            f.extra_index_entries.push_back(
                {fixtures::key_prefix(random_key()), static_cast<std::uint16_t>(next() % 64), next() % (1u << 30),
                 static_cast<std::uint32_t>(next() % 100000)});
        f.write(dir.path());
        index_entries = f.extra_index_entries.size() + 2;
        encoding_bytes = 22 + 7 + 32 * 256 + 4096 * 256;
    }
};

// Built on the first call and then shared, so repeated runs open the same folder. The caller
// fetches it before its timed loop, which keeps the building out of the result.
BigStorage& big_storage() {
    static BigStorage s;
    return s;
}

void BM_RetailOpen(benchmark::State& state) {
    auto& s = big_storage();
    // Hands free heap pages left from building the storage back to the system before the baseline
    // is read. Otherwise the open could refill pages already counted in the baseline and seem to
    // need less memory.
    malloc_trim(0);
    std::uint64_t base = status_field("VmRSS:");
    reset_peak();
    std::uint64_t peak = 0, held = 0;
    for (auto _ : state) {
        auto install = RetailInstall::open(s.dir.path());
        if (!install) {
            state.SkipWithError(install.error().message().c_str());
            return;
        }
        benchmark::DoNotOptimize(install->index.size());
        state.PauseTiming();
        // Read while install is still alive, with the clock stopped. The held size is that of the
        // last iteration, while the peak is the largest seen.
        held = status_field("VmRSS:") - base;
        peak = std::max(peak, status_field("VmHWM:") - base);
        if (install->index.size() != s.index_entries || install->paths.size() != 100000)
            state.SkipWithError("storage not read whole");
        // install is destroyed at the end of the loop body, after the clock restarts, so the time
        // includes tearing it down.
        state.ResumeTiming();
    }
    state.counters["held_MB"] = static_cast<double>(held) / (1 << 20);
    state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["index"] = static_cast<double>(s.index_entries);
}
BENCHMARK(BM_RetailOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// 64 MiB of text-like bytes in 256 KiB zlib frames.
struct Frames {
    // TOTAL is a whole multiple of FRAME, 256 frames in all, so each slice taken below is a full
    // one.
    static constexpr std::size_t TOTAL = 64u << 20;
    static constexpr std::size_t FRAME = 256u << 10;
    Bytes plain;
    Bytes container;
    std::vector<Bytes> zlib;  // the same frames' zlib streams

    Frames() {
        plain.resize(TOTAL);
        static const char* words[] = {"zergling ", "marine ", "probe ", "mineral ", "vespene ", "overlord ",
                                      "\n", "battlecruiser ", "0x1F ", "carrier "};
        Lcg rng{7};
        std::size_t i = 0;
        while (i < TOTAL) {
            std::string_view w = words[rng.next() % 10];
            for (char c : w) {
                // Cuts the last word at the end of the buffer; without this the write below could
                // run past it.
                if (i == TOTAL)
                    break;
                // About one byte in 53 becomes the low byte of another draw, which breaks up the
                // repeated words so that they do not compress as pure repeats.
                plain[i++] = static_cast<std::uint8_t>(rng.next() % 53 == 0 ? rng.next() : static_cast<std::uint32_t>(c));
            }
        }
        // The container and the separate streams are cut from the same bytes at the same frame
        // size, which is what makes the decoding benchmarks comparable.
        container = fixtures::blte_frames(plain, FRAME, "Z");
        for (std::size_t pos = 0; pos < TOTAL; pos += FRAME)
            zlib.push_back(fixtures::zlib_compress(ByteSpan(plain).subspan(pos, FRAME)));
    }
};

Frames& frames() {
    static Frames f;
    return f;
}

void BM_BlteDecode64MiB(benchmark::State& state) {
    auto& f = frames();
    for (auto _ : state) {
        auto out = retail::blte_decode(f.container);
        // The size is checked too, so a decode that stops short cannot pass as a fast one.
        if (!out || out->size() != Frames::TOTAL) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(out->data());
    }
    // Counts decoded bytes, not compressed ones, as the raw inflate runs do, so the three rates
    // compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Frames::TOTAL));
    state.counters["ratio"] = static_cast<double>(Frames::TOTAL) / static_cast<double>(f.container.size());
}
BENCHMARK(BM_BlteDecode64MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The baseline: libdeflate inflating the same frames into one output of the final size.
void BM_RawInflate64MiB(benchmark::State& state) {
    auto& f = frames();
    // One decompressor serves all frames and iterations, so its allocation is not timed. The
    // deleter also frees it on the early return.
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(libdeflate_alloc_decompressor(),
                                                                                   libdeflate_free_decompressor);
    for (auto _ : state) {
        // Created inside the loop, so getting the memory is timed along with the inflating.
        Bytes out(Frames::TOTAL);
        std::size_t pos = 0;
        for (const auto& z : f.zlib) {
            std::size_t got = 0;
            // Passing &got lets libdeflate accept a frame shorter than the room offered and report
            // its real length. Full frames move pos on by FRAME, so the last one ends exactly at
            // TOTAL.
            if (libdeflate_zlib_decompress(d.get(), z.data(), z.size(), out.data() + pos, Frames::FRAME, &got) !=
                LIBDEFLATE_SUCCESS) {
                state.SkipWithError("inflate failed");
                return;
            }
            pos += got;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Frames::TOTAL));
}
BENCHMARK(BM_RawInflate64MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The strictest baseline: one output buffer allocated once and reused (no page faults).
void BM_RawInflate64MiBReusedBuffer(benchmark::State& state) {
    auto& f = frames();
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(libdeflate_alloc_decompressor(),
                                                                                   libdeflate_free_decompressor);
    Bytes out(Frames::TOTAL);
    for (auto _ : state) {
        // Starts again at the front, so each iteration overwrites the same 64 MiB.
        std::size_t pos = 0;
        for (const auto& z : f.zlib) {
            std::size_t got = 0;
            if (libdeflate_zlib_decompress(d.get(), z.data(), z.size(), out.data() + pos, Frames::FRAME, &got) !=
                LIBDEFLATE_SUCCESS) {
                state.SkipWithError("inflate failed");
                return;
            }
            pos += got;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Frames::TOTAL));
}
BENCHMARK(BM_RawInflate64MiBReusedBuffer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
