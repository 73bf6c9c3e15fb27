// Reading 1,000 files out of one archive of 16 MiB of file data, for each way files are packed.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/rng.hpp"
#include "fixtures/mpq.hpp"
#include "fixtures/temp_dir.hpp"
#include "mpq.hpp"

namespace {

namespace fx = vornakel::fixtures;
using vornakel::Bytes;

constexpr int FILES = 1000;
// 17,161 bytes is four blocks of 4 KiB and 777 bytes over, so a file never ends on a 4 KiB
// boundary. A thousand of them make about 16.4 MiB.
constexpr std::size_t FILE_SIZE = 16 * 1024 + 777;

// Map-like data: runs of records and text with noise between them.
Bytes file_data(std::uint64_t seed) {
    // The seed alone decides the bytes, so every run packs the same data, and files with different
    // seeds get different streams.
    vornakel::Lcg rng{seed};
    Bytes out;
    while (out.size() < FILE_SIZE) {
        std::uint32_t r = rng.next();
        // About one piece in three is 24 bytes of noise, the rest are text records. r = 5000
        // leaves remainder 2 and gives "unit 212 at 904,1 owner 0; ".
        if (r % 3 == 0) {
            for (int i = 0; i < 24; ++i)
                out.push_back(static_cast<std::uint8_t>(rng.next() >> 24));
        } else {
            std::string rec = fmt::format("unit {} at {},{} owner {}; ", r % 228, r % 4096, (r >> 12) % 4096,
                                          r % 8);
            out.insert(out.end(), rec.begin(), rec.end());
        }
    }
    // The loop adds whole pieces and usually overshoots; the cut to the exact size is what lets
    // read_all check its total by multiplication.
    out.resize(FILE_SIZE);
    return out;
}

struct Fixture {
    fx::TempDir dir;
    std::filesystem::path path;
    std::vector<std::string> names;
    std::size_t archive_size = 0;
};

const Fixture& fixture(fx::MpqPacking packing) {
    // One archive per packing, kept until the program ends. The library may call a benchmark
    // function several times while it settles the iteration count, and later calls find the
    // archive already written.
    static std::map<int, std::unique_ptr<Fixture>> made;
    auto& slot = made[static_cast<int>(packing)];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        std::vector<fx::MpqFile> files;
        for (int i = 0; i < FILES; ++i) {
            fx::MpqFile f;
            f.name = fmt::format("staredit\\wav\\sound{:04}.wav", i);
            f.data = file_data(static_cast<std::uint64_t>(i) + 1);
            f.packing = packing;
            // Files go in cycles of four: the first is encrypted with an adjusted key, the third
            // encrypted without one, the second and fourth not encrypted. An adjusted key thus
            // only occurs together with encryption.
            f.encrypted = i % 2 == 0;
            f.adjusted_key = i % 4 == 0;
            files.push_back(std::move(f));
            // The name is taken from the stored element because f has just been moved from.
            slot->names.push_back(files.back().name);
        }
        fx::MpqLayout layout;
        // The hash table size in an MPQ is a power of two; 2048 slots leave it a little under half
        // full with 1,000 files.
        layout.hash_slots = 2048;
        Bytes archive = fx::write_mpq(files, layout);
        slot->archive_size = archive.size();
        slot->path = slot->dir.write("big.qmm", archive);
    }
    return *slot;
}

void read_all(benchmark::State& state, fx::MpqPacking packing, bool include_open) {
    const Fixture& f = fixture(packing);
    // Opened before the timing in both modes, so an archive that cannot be opened is reported here
    // and the loop is not entered.
    auto archive = vornakel::retail::MpqArchive::open(f.path);
    if (!archive) {
        state.SkipWithError(archive.error().message().c_str());
        return;
    }
    for (auto _ : state) {
        std::size_t total = 0;
        if (include_open) {
            auto a = vornakel::retail::MpqArchive::open(f.path);
            for (const std::string& name : f.names)
                total += a->read_file(name).value_or(Bytes{}).size();
        } else {
            for (const std::string& name : f.names)
                total += archive->read_file(name).value_or(Bytes{}).size();
        }
        // A file that fails to read counts as zero bytes, so a single failure leaves the total
        // 17,161 short and marks the run as an error.
        if (total != FILES * FILE_SIZE)
            state.SkipWithError("a file did not read back");
        benchmark::DoNotOptimize(total);
    }
    state.counters["archive_MiB"] = static_cast<double>(f.archive_size) / (1 << 20);
    // Counts unpacked bytes, whatever the archive's size on disk, so the rates of the different
    // packings can be compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * FILES * FILE_SIZE);
}

void BM_read_1000_zlib(benchmark::State& s) { read_all(s, fx::MpqPacking::Zlib, false); }
void BM_read_1000_implode(benchmark::State& s) { read_all(s, fx::MpqPacking::Implode, false); }
void BM_read_1000_plain(benchmark::State& s) { read_all(s, fx::MpqPacking::Plain, false); }
void BM_open_and_read_1000_plain(benchmark::State& s) { read_all(s, fx::MpqPacking::Plain, true); }
void BM_open_and_read_1000_implode(benchmark::State& s) { read_all(s, fx::MpqPacking::Implode, true); }
BENCHMARK(BM_read_1000_zlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_1000_implode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_1000_plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_and_read_1000_plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_and_read_1000_implode)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// One 4 KiB sector of map-like data, exploded again and again.
void BM_explode_sector(benchmark::State& state) {
    Bytes plain = file_data(77);
    plain.resize(4096);
    // The argument only switches implode's flag; both runs unpack to the same 4,096 bytes.
    Bytes packed = fx::implode(plain, state.range(0) != 0);
    for (auto _ : state) {
        // A new buffer each time, so its allocation is part of the measured time.
        Bytes out;
        bool ok = vornakel::retail::explode_sector(packed, plain.size(), out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_explode_sector)->Arg(0)->Arg(1);

}  // namespace
