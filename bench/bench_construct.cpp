// World construction from a parsed 256 x 256 scenario: 1,000 placed units with add-on and
// wormway links and triggers, and the start-unit path with creep for eight vare players.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "fixtures/chk.hpp"
#include "fixtures/game_data_builder.hpp"
#include "map.hpp"
#include "sim/world.hpp"

namespace {

using namespace vornakel;

constexpr std::uint16_t SIZE = 256;

SharedGameData tables() {
    fixtures::GameDataBuilder b;
    // The range takes in every type placed_map() uses except type 0, so the resource types 176 and
    // 188 carry the building flag too.
    for (std::uint16_t t = 106; t <= 201; ++t) b.unit(t).flags |= unit_flags::BUILDING;
    for (std::uint16_t t = 0; t < UNIT_TYPE_COUNT; ++t) b.unit(t).hit_points = 100 * 256;
    // Neither map places type 131, yet it alone gets a box and a placement size here; 128 x 96
    // pixels is four by three tiles of 32.
    b.unit(131).extent_left = 49;
    b.unit(131).extent_up = 32;
    b.unit(131).extent_right = 49;
    b.unit(131).extent_down = 32;
    b.unit(131).placement_width = 128;
    b.unit(131).placement_height = 96;
    return b.build();
}

// Varied walkable and unwalkable megatiles, so the region map has real work.
Bytes tileset_vf4() {
    // Sixteen megatiles start walkable, then three are overwritten. tiles() emits groups 0, 3 and
    // 7 only, so neither map asks for the middle height of 11.
    std::vector<fixtures::Vf4Megatile> m(16, fixtures::vf4_uniform(map::VF4_WALKABLE));
    m[3] = fixtures::vf4_uniform(0);
    m[7] = fixtures::vf4_uniform(map::VF4_WALKABLE | map::VF4_HIGH);
    m[11] = fixtures::vf4_uniform(map::VF4_WALKABLE | map::VF4_MIDDLE);
    return fixtures::vf4_bytes(m);
}

std::vector<std::uint16_t> tiles() {
    std::vector<std::uint16_t> t(std::size_t{SIZE} * SIZE);
    for (std::size_t y = 0; y < SIZE; ++y) {
        for (std::size_t x = 0; x < SIZE; ++x) {
            // Plateaus of 16 x 16 tiles with a few blocked tiles scattered.
            std::size_t group = ((x / 16 + y / 16) % 3 == 0) ? 7 : 0;
            // Tested last, so a blocked tile wins over a plateau: tile (0, 0) passes both tests
            // and ends as group 3, stored as 3 << 4 = 48. Tile (16, 32) has 1 + 2 = 3, a plateau,
            // and 112 + 416 = 528 leaves 40 on division by 61, so it stays group 7.
            if ((x * 7 + y * 13) % 61 == 0) group = 3;
            t[y * SIZE + x] = static_cast<std::uint16_t>(group << 4);
        }
    }
    return t;
}

// 1,000 units of eight players: pairs of command centers and comsats linked by serial,
// factories with loose machine shops, wormway pairs, marines and resources.
map::Scenario placed_map() {
    std::vector<map::MapUnit> units;
    // Serials start at 1 because a related serial of 0, the default of add(), marks a unit without
    // a link.
    std::uint32_t serial = 1;
    auto add = [&](std::uint16_t type, std::uint8_t owner, std::uint32_t x, std::uint32_t y,
                   std::uint32_t related = 0) {
        map::MapUnit u;
        u.serial = serial++;
        u.unit_type = type;
        u.owner = owner;
        u.x = x;
        u.y = y;
        u.related_serial = related;
        u.valid_elements = 0x2;
        u.hit_points = 80;
        units.push_back(u);
    };
    // The size is checked only between passes. Six passes add 12 units, so 83 rounds give 996 and
    // the next two passes reach 1,000 exactly; the resize below keeps that count if the mix
    // changes.
    for (std::uint32_t i = 0; units.size() < 1000; ++i) {
        // Both 8 and 6 are even, so the even cases below meet only even owners and the odd cases
        // only odd ones.
        const auto owner = static_cast<std::uint8_t>(i % 8);
        // Positions run from 64 to 8063, which leaves room for the offsets of up to 60 added below
        // inside the map's 256 * 32 = 8192 pixels.
        const std::uint32_t x = 64 + (i * 97) % 8000;
        const std::uint32_t y = 64 + (i * 61) % 8000;
        switch (i % 6) {
            case 0:
                add(106, owner, x, y);
                // The argument is computed before add() takes its own serial, so it names the unit
                // just added: in the first pass 106 gets serial 1, serial becomes 2, and 107 links
                // to 1.
                add(107, owner, x + 60, y + 20, serial - 1);
                break;
            case 1:
                add(113, owner, x, y);
                add(120, owner, x + 50, y + 10);
                break;
            case 2:
                // This link points forward: a unit with serial s names s + 1, which the next call
                // takes. The second unit carries no link back, so the two calls must stay
                // adjacent.
                add(134, owner, x, y, serial + 1);
                add(134, owner, 8000 - x, 8000 - y);
                break;
            case 3: add(176, 0, x, y); break;
            case 4: add(188, 0, x, y); break;
            default:
                for (int k = 0; k < 4; ++k) add(0, owner, x + 16 * k, y);
                break;
        }
    }
    units.resize(1000);
    std::vector<fixtures::TrigRecord> triggers(256);
    for (auto& t : triggers) {
        t.conditions = {{.group = 13, .quantity = 1, .unit_type = 229, .kind = 2}};
        t.actions = {{.string = 1, .kind = 9}, {.group = 13, .kind = 47}};
        t.players[17] = 1;
    }
    const std::array<std::uint8_t, 12> owners = {6, 6, 5, 5, 5, 5, 6, 6, 0, 0, 0, 0};
    fixtures::ChkWriter w;
    w.section("VER", fixtures::chk_u16(205));
    w.section("DIM", fixtures::chk_dim(SIZE, SIZE));
    w.section("ERA", fixtures::chk_u16(0));
    w.section("OWNR", ByteSpan(owners));
    w.section("SIDE", ByteSpan(owners));
    w.section("MTXM", fixtures::chk_mtxm(tiles()));
    w.section("MASK", Bytes(std::size_t{SIZE} * SIZE, 0xF0));
    w.section("UNIT", fixtures::chk_units(units));
    w.section("MRGN", fixtures::chk_mrgn(std::vector<map::MapLocation>(255)));
    w.section("UPRP", fixtures::chk_uprp({}));
    w.section("TRIG", fixtures::chk_triggers(triggers));
    return *map::Scenario::parse(w.take());
}

// Eight start locations and resources only: every player gets start units and creep.
map::Scenario start_map() {
    std::vector<map::MapUnit> units;
    for (std::uint32_t p = 0; p < 8; ++p) {
        map::MapUnit s;
        s.unit_type = 214;
        s.owner = static_cast<std::uint8_t>(p);
        // Four columns by two rows: player 5 starts at x = 2600, y = 6600, and its eight resources
        // stand 200 pixels higher, from x = 2400 to 2624.
        s.x = 600 + (p % 4) * 2000;
        s.y = 600 + (p / 4) * 6000;
        units.push_back(s);
        for (std::uint32_t k = 0; k < 8; ++k) {
            map::MapUnit r;
            r.unit_type = 176;
            r.x = s.x - 200 + 32 * k;
            r.y = s.y - 200;
            units.push_back(r);
        }
    }
    const std::array<std::uint8_t, 12> owners = {6, 6, 6, 6, 6, 6, 6, 6, 0, 0, 0, 0};
    fixtures::ChkWriter w;
    w.section("DIM", fixtures::chk_dim(SIZE, SIZE));
    w.section("OWNR", ByteSpan(owners));
    w.section("MTXM", fixtures::chk_mtxm(tiles()));
    w.section("UNIT", fixtures::chk_units(units));
    return *map::Scenario::parse(w.take());
}

// The tables and the megatile flags are built once, and the callers parse the scenario beforehand,
// so the loop times only building a world and destroying it at the end of each iteration.
void run(benchmark::State& state, const map::Scenario& s, std::vector<sim::Race> races) {
    const SharedGameData data = tables();
    const Bytes vf4 = tileset_vf4();
    std::size_t units = 0;
    for (auto _ : state) {
        auto w = sim::World::from_scenario_occupied(s, data, vf4, std::nullopt, races, std::nullopt);
        units = w.units.size();
        benchmark::DoNotOptimize(w);
    }
    state.counters["units"] = static_cast<double>(units);
}

void BM_construct_placed_units(benchmark::State& state) {
    run(state, placed_map(), std::vector<sim::Race>(8, sim::Race::Veveda));
}
BENCHMARK(BM_construct_placed_units)->Unit(benchmark::kMillisecond);

void BM_construct_start_units(benchmark::State& state) {
    run(state, start_map(), std::vector<sim::Race>(8, sim::Race::Vare));
}
BENCHMARK(BM_construct_start_units)->Unit(benchmark::kMillisecond);

}  // namespace
