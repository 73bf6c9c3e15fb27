// Asset cache: a full rebuild of a synthetic installation (5,000 files, 500 MB) next to a plain
// copy of the same bytes, and the start-up check of a complete cache.
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "asset_cache.hpp"
#include "core/files.hpp"
#include "fixtures/asset_fixtures.hpp"
#include "fixtures/storage.hpp"
#include "fixtures/temp_dir.hpp"

namespace {

using namespace vornakel;
namespace fs = std::filesystem;
namespace fx = vornakel::fixtures;

constexpr std::size_t MAPS = 30;
constexpr std::size_t SOUNDS_PER_MAP = 150;  // 471 listed files + 30 maps + 4,500 sounds
// Listed files take 471 × 655,360 bytes, about 309 MB, and the sounds 4,500 × 45,056 bytes, about
// 203 MB: some 511 MB together.
constexpr std::size_t LISTED_FILE_SIZE = 640 * 1024;
constexpr std::size_t SOUND_SIZE = 44 * 1024;

// Members are initialised in declaration order, so dir must stay above root and reference, whose
// paths are made from it. The constructor body then fills install and built.
struct BigInstall {
    fx::TempDir dir;
    fs::path root = dir.path() / "install";
    std::optional<RetailInstall> install;
    std::vector<fs::path> built;  // files of one finished cache, for the plain copy
    fs::path reference = dir.path() / "reference";

    BigInstall() {
        fx::FakeInstall storage;
        fx::AssetFixtureOptions o;
        o.size = [](std::string_view) { return LISTED_FILE_SIZE; };
        // Half of the storage compressed, half stored, as in a real one.
        o.form = fx::BlteForm::SingleZlib;
        fx::add_asset_files(storage, o);
        // The storage and the map archives below have to be on disk before RetailInstall::open
        // looks at root.
        storage.write(root);
        for (std::size_t m = 0; m < MAPS; ++m) {
            std::vector<fx::FixtureMapSound> sounds;
            for (std::size_t s = 0; s < SOUNDS_PER_MAP; ++s) {
                // Map and sound number together keep all 4,500 names distinct: m = 2 and s = 5
                // give m2s5.wav.
                std::string name = "staredit\\wav\\m" + std::to_string(m) + "s" + std::to_string(s) + ".wav";
                sounds.push_back({name, fx::asset_bytes(name, SOUND_SIZE)});
            }
            // The maps are spread over three folders, ten in each; map 7 lands in set1/map7.qmx.
            fx::write_map_archive(root, "set" + std::to_string(m % 3) + "/map" + std::to_string(m) + ".qmx",
                                  sounds);
        }
        auto opened = RetailInstall::open(root);
        if (!opened) {
            std::fprintf(stderr, "open: %s\n", opened.error().message().c_str());
            // There is no benchmark state here to report a failure through, and none of the
            // benchmarks can run without the installation, so the process ends.
            std::abort();
        }
        install.emplace(std::move(*opened));
        if (!install->materialize(reference)) {
            std::fprintf(stderr, "reference build failed\n");
            std::abort();
        }
        // Paths are kept relative so that one list names both the source under reference and the
        // target under each round's folder. It is taken once, so a stamp written to reference
        // later does not lengthen it.
        for (const auto& e : fs::recursive_directory_iterator(reference))
            if (e.is_regular_file())
                built.push_back(fs::relative(e.path(), reference));
    }
};

// Built on the first call and shared by all three benchmarks. Each calls it before its timed loop,
// so the set-up never counts.
BigInstall& big() {
    static BigInstall b;
    return b;
}

void BM_Rebuild(benchmark::State& state) {
    BigInstall& b = big();
    AssetReport last;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new folder each round, so that no round writes over the files of the one before.
        fs::path out = b.dir.path() / ("rebuild" + std::to_string(round++));
        state.ResumeTiming();
        auto report = b.install->materialize(out);
        if (!report) {
            state.SkipWithError(report.error().message().c_str());
            return;
        }
        last = std::move(*report);
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    double files = static_cast<double>(last.files + last.maps);
    double mb = static_cast<double>(last.bytes) / 1e6;
    state.counters["files"] = files;
    state.counters["MB"] = mb;
    // The value is for one iteration; the library multiplies it by the iteration count and divides
    // by the time. With 500 MB and three rounds in 6 s, MB/s reads 250.
    state.counters["files/s"] = benchmark::Counter(files, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB/s"] = benchmark::Counter(mb, benchmark::Counter::kIsIterationInvariantRate);
}
// Wall time, because CPU time would leave out waits for the disk.
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same files, read from a plain folder and written to a new one.
void BM_PlainCopy(benchmark::State& state) {
    BigInstall& b = big();
    std::uint64_t bytes = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::path out = b.dir.path() / ("copy" + std::to_string(round++));
        state.ResumeTiming();
        // Reset each round, so the total left after the loop is one round's, as the rate counters
        // expect.
        bytes = 0;
        for (const fs::path& rel : b.built) {
            auto data = read_file(b.reference / rel);
            if (!data || !retail::write_file(out / rel, *data)) {
                state.SkipWithError("plain copy failed");
                return;
            }
            bytes += data->size();
        }
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    double files = static_cast<double>(b.built.size());
    double mb = static_cast<double>(bytes) / 1e6;
    state.counters["files"] = files;
    state.counters["MB"] = mb;
    state.counters["files/s"] = benchmark::Counter(files, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB/s"] = benchmark::Counter(mb, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Start-up over a complete cache: folder choice, stamp read and compare, the one line.
void BM_CompleteCacheCheck(benchmark::State& state) {
    BigInstall& b = big();
    // The stamp carries this installation's own locale and build key, so the comparison in the
    // loop finds a match.
    if (!retail::write_cache_stamp(b.reference, b.install->locale, b.install->build_key)) {
        state.SkipWithError("stamp");
        return;
    }
    auto env = Env::from({});
    for (auto _ : state) {
        std::ostringstream err;
        auto dir = retail::setup_asset_cache(*b.install, b.reference.string(), env, err, false);
        // The word "built" in the output means that the cache was made anew, and the loop would
        // then be timing a rebuild.
        if (!dir || err.str().find("built") != std::string::npos) {
            state.SkipWithError("cache was not complete");
            return;
        }
        benchmark::DoNotOptimize(dir);
    }
}
BENCHMARK(BM_CompleteCacheCheck)->Unit(benchmark::kMicrosecond);

}  // namespace
