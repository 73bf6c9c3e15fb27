// Scenario parsing of a large padded map, and the terrain derivation of a 256 x 256 map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "fixtures/chk.hpp"
#include "map.hpp"

namespace {

using namespace vornakel;

// A xorshift generator: the same seed always gives the same bytes, and seed 1 starts with x =
// 270369, whose low byte is 33. The seed must not be 0, because zero stays zero under every shift
// and xor.
Bytes junk(std::size_t n, std::uint32_t seed) {
    Bytes b(n);
    std::uint32_t x = seed;
    for (auto& v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<std::uint8_t>(x);
    }
    return b;
}

// A 256 x 256 map with units, strings and triggers, padded with 4 MiB of unknown sections of
// `junk_size` bytes each. With `usable` false the nine conditional sections are missing, so
// every recovery scan runs over the whole file.
Bytes padded_map(std::size_t junk_size, bool usable) {
    fixtures::ChkWriter w;
    const std::size_t pad = 4u << 20;
    std::uint32_t seed = 1;
    auto pad_with = [&](std::size_t bytes) {
        // The 8 added bytes are the section's header, a four-character name and a four-byte
        // length. With 56-byte junk each section takes 64 bytes, so 2 MiB need 32,768 of them. The
        // last section may run past the target. `seed` carries on into the second call, so the
        // contents keep changing.
        for (std::size_t done = 0; done < bytes; done += junk_size + 8)
            w.section("JUNK", junk(junk_size, seed++));
    };
    // Half the padding goes in front of the real sections and half behind, so a parser has to pass
    // junk to reach them.
    pad_with(pad / 2);
    w.section("VER", fixtures::chk_u16(205));
    w.section("DIM", fixtures::chk_dim(256, 256));
    w.section("ERA", fixtures::chk_u16(4));
    std::vector<std::uint16_t> tiles(65536);
    // The product is taken before the shift, and the cast keeps its bits 16 to 31: i = 1 gives
    // 40503. This scatters the tile values instead of leaving them in runs.
    for (std::size_t i = 0; i < tiles.size(); ++i) tiles[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
    w.section("MTXM", fixtures::chk_mtxm(tiles));
    if (usable) {
        std::vector<map::MapUnit> units(1600);
        for (std::size_t i = 0; i < units.size(); ++i) {
            units[i].serial = static_cast<std::uint32_t>(i);
            units[i].unit_type = static_cast<std::uint16_t>(i % 228);
            units[i].owner = static_cast<std::uint8_t>(i % 8);
            // Positions stay below 8192, which is 256 tiles of 32 pixels. Unit 1200 gets x = 6000
            // and y = 8400 - 8192 = 208.
            units[i].x = static_cast<std::uint32_t>(i * 5 % 8192);
            units[i].y = static_cast<std::uint32_t>(i * 7 % 8192);
        }
        std::vector<std::string> strings(1024);
        for (std::size_t i = 0; i < strings.size(); ++i) strings[i] = "String number " + std::to_string(i);
        const std::array<std::uint8_t, 12> owners = {6, 6, 5, 5, 0, 0, 0, 0, 0, 0, 0, 7};
        // One byte for each of the 256 * 256 tiles.
        w.section("MASK", Bytes(65536, 0xFF));
        w.section("OWNR", ByteSpan(owners));
        w.section("SIDE", ByteSpan(owners));
        w.section("UNIT", fixtures::chk_units(units));
        w.section("MRGN", fixtures::chk_mrgn(std::vector<map::MapLocation>(255)));
        w.section("UPRP", fixtures::chk_uprp({}));
        w.section("STR", fixtures::chk_str(strings));
        w.section("TRIG", fixtures::chk_triggers(std::vector<fixtures::TrigRecord>(64)));
    }
    pad_with(pad / 2);
    return w.take();
}

// The map is built once, outside the loop. Parsing has to succeed even for the variant without the
// conditional sections; a failure there is reported as an error.
void BM_parse_padded_map(benchmark::State& state) {
    const Bytes chk = padded_map(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        auto s = map::Scenario::parse(chk);
        if (!s) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chk.size()));
}
// Junk section size; 1 = all sections usable, 0 = every recovery scan runs.
BENCHMARK(BM_parse_padded_map)->Args({56, 1})->Args({4096, 1})->Args({56, 0})->Unit(benchmark::kMillisecond);

void BM_terrain_derive(benchmark::State& state) {
    map::Scenario s;
    s.width = 256;
    s.height = 256;
    s.tiles.resize(65536);
    // Tiles spread over 1024 groups; the cv5 maps each entry to one of 2048 megatiles.
    for (std::size_t i = 0; i < s.tiles.size(); ++i)
        s.tiles[i] = static_cast<std::uint16_t>((i * 2654435761u >> 16) & 0x3FFF);
    // A tile value holds its group in the upper bits and its entry in the low four. Tile 1 is
    // 40503 & 0x3FFF = 7735, so group 483, entry 7, which the loop below maps to megatile 7735 %
    // 2048 = 1591.
    std::vector<fixtures::Cv5Group> groups(1024);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        groups[g].flags = (g % 7 == 0) ? map::CV5_UNBUILDABLE : 0;
        for (std::size_t e = 0; e < 16; ++e) groups[g].megatiles[e] = static_cast<std::uint16_t>((g * 16 + e) % 2048);
    }
    std::vector<fixtures::Vf4Megatile> megas(2048);
    for (std::size_t m = 0; m < megas.size(); ++m)
        for (std::size_t c = 0; c < 16; ++c)
            megas[m][c] = static_cast<std::uint16_t>((m % 5 == 0) ? (m + c) & 0x0F : 0x01 | ((m >> 2) & 0x06));
    const Bytes cv5 = fixtures::cv5_bytes(groups);
    const Bytes vf4 = fixtures::vf4_bytes(megas);
    for (auto _ : state) {
        // Argument 1 passes the cv5 table, 0 an empty span, so both ways of deriving the terrain
        // are timed on the same tiles.
        auto t = map::Terrain::derive(s, vf4, state.range(0) ? ByteSpan(cv5) : ByteSpan{});
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * s.tiles.size()));
}
BENCHMARK(BM_terrain_derive)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Times the lookup alone: the terrain is derived before the loop, from a map whose tiles are all 0
// and a vf4 with a single uniform megatile.
void BM_tile_height_flags(benchmark::State& state) {
    map::Scenario s;
    s.width = 256;
    s.height = 256;
    s.tiles.assign(65536, 0);
    const Bytes vf4 = fixtures::vf4_bytes(std::vector<fixtures::Vf4Megatile>{fixtures::vf4_uniform(0x05)});
    const auto t = map::Terrain::derive(s, vf4, {});
    for (auto _ : state) {
        unsigned sum = 0;
        for (std::int32_t y = 0; y < 256; ++y)
            for (std::int32_t x = 0; x < 256; ++x) sum += t.tile_height_flags(x, y);
        // Using the sum keeps the compiler from dropping the 65,536 lookups.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 65536));
}
BENCHMARK(BM_tile_height_flags)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Reference figure: only the allocation and first touch of four 1 MiB grids, the floor under
// BM_terrain_derive on this machine.
void BM_grid_allocation_baseline(benchmark::State& state) {
    for (auto _ : state) {
        // The constructor fills each vector with zeros, which is what touches the pages. 1 MiB is
        // one byte for each of 1024 * 1024 minitiles, 16 to a tile. The vectors die at the end of
        // each pass, so freeing them is timed too.
        std::vector<std::uint8_t> a(1 << 20), b(1 << 20), c(1 << 20), d(1 << 20);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        benchmark::DoNotOptimize(c.data());
        benchmark::DoNotOptimize(d.data());
    }
}
BENCHMARK(BM_grid_allocation_baseline)->Unit(benchmark::kMillisecond);

}  // namespace
