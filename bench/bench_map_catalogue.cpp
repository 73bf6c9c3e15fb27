// The melee scan of the map list: 300 maps of 128 x 128 tiles with 200 units each, every one read
// and parsed, as start-up does twice.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fixtures/chk.hpp"
#include "fixtures/temp_dir.hpp"
#include "map_catalogue.hpp"

namespace {

using namespace vornakel;

// The number n goes into both the tile and the title, so no two of the 300 maps have the same
// content.
vornakel::Bytes melee_map(std::size_t n) {
    fixtures::SimpleMap m;
    m.width = 128;
    m.height = 128;
    m.tile = static_cast<std::uint16_t>(n);
    for (std::size_t i = 0; i < 4; ++i)
        m.owners[i] = 6;
    for (std::size_t i = 0; i < 200; ++i) {
        map::MapUnit u;
        u.serial = static_cast<std::uint32_t>(i);
        // The first four units are start locations, and i % 4 gives owners 0 to 3 one each.
        u.unit_type = i < 4 ? map::START_LOCATION_TYPE : static_cast<std::uint16_t>(i % 100);
        u.owner = static_cast<std::uint8_t>(i % 4);
        // The remainder is taken before 32 is added, so both coordinates stay within 32 to 4031:
        // unit 199 has y = 5771 % 4000 + 32 = 1803.
        u.x = static_cast<std::uint32_t>(32 + i * 17 % 4000);
        u.y = static_cast<std::uint32_t>(32 + i * 29 % 4000);
        m.units.push_back(u);
    }
    m.strings = {"Melee map " + std::to_string(n), "Four players.", "- Destroy all enemies."};
    return fixtures::simple_chk(m);
}

void BM_ScanMaps300(benchmark::State& state) {
    fixtures::TempDir dir;
    // 7919 shares no factor with 300, so the numbers are a shuffled 0 to 299 without repeats: n =
    // 1 writes "sub/(2)119.chk", n = 3 writes "(4)57.chk". A third of the maps lie at the top, the
    // rest in "sub".
    for (std::size_t n = 0; n < 300; ++n)
        dir.write("maps/" + std::string(n % 3 == 0 ? "(4)" : "sub/(2)") + std::to_string(n * 7919 % 300) + ".chk",
                  melee_map(n));
    for (auto _ : state) {
        const auto maps = qm_view::scan_maps(dir.path() / "maps");
        if (maps.size() != 300)
            state.SkipWithError("not every map was found");
        benchmark::DoNotOptimize(maps.data());
    }
}
BENCHMARK(BM_ScanMaps300)->Unit(benchmark::kMillisecond);

}  // namespace
