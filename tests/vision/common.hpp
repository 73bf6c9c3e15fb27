// Shared pieces of the vision and creep tests: a small unit table and terrain editing.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"
#include "vision.hpp"

namespace vornakel::vision_test {

using namespace vornakel::sim;
using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

// Unit types of the tests.
inline constexpr std::uint16_t SCOUT = 0;        // ground, sight 3
inline constexpr std::uint16_t GHOST = 1;        // sight 9; 11 with upgrade 20
inline constexpr std::uint16_t FLYER = 8;        // flyer, sight 7
inline constexpr std::uint16_t BLIND_ZERO = 9;   // ground, sight 0
inline constexpr std::uint16_t LURKER = 10;      // ground, sight 5, cloaks or burrows in tests
inline constexpr std::uint16_t SEER = 11;        // ground detector, sight 7 (224 px)
inline constexpr std::uint16_t WATCHTOWER = 12;  // detector building, sight 11
inline constexpr std::uint16_t FAR_SIGHT = 13;   // ground, sight 20 (past the last mask)
inline constexpr std::uint16_t OVERSEER = 42;    // flying detector, sight 8; 11 with upgrade 25
inline constexpr std::uint16_t REFINERY = 110;   // gas building
inline constexpr std::uint16_t HATCHERY = 131;
inline constexpr std::uint16_t LAIR = 132;
inline constexpr std::uint16_t CREEP_COLONY = 143;
inline constexpr std::uint16_t BARRACKS = 111;
inline constexpr std::uint16_t MINERALS = 176;
inline constexpr std::uint16_t GEYSER = 188;

inline SharedGameData test_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        b.unit(SCOUT).sight_range = 3;
        b.unit(GHOST).sight_range = 9;
        b.unit(FLYER).sight_range = 7;
        b.unit(FLYER).flags = unit_flags::FLYER;
        b.unit(BLIND_ZERO).sight_range = 0;
        b.unit(LURKER).sight_range = 5;
        b.unit(SEER).sight_range = 7;
        b.unit(SEER).flags = unit_flags::DETECTOR;
        b.unit(WATCHTOWER).sight_range = 11;
        b.unit(WATCHTOWER).flags = unit_flags::DETECTOR | unit_flags::BUILDING;
        b.unit(FAR_SIGHT).sight_range = 20;
        b.unit(OVERSEER).sight_range = 8;
        b.unit(OVERSEER).flags = unit_flags::DETECTOR | unit_flags::FLYER;
        b.unit(REFINERY).flags = unit_flags::BUILDING;
        b.unit(REFINERY).placement_width = 128;
        b.unit(REFINERY).placement_height = 64;
        for (std::uint16_t t : {HATCHERY, LAIR}) {
            b.unit(t).flags = unit_flags::BUILDING;
            b.unit(t).placement_width = 128;
            b.unit(t).placement_height = 96;
            b.unit(t).sight_range = 9;
        }
        b.unit(CREEP_COLONY).flags = unit_flags::BUILDING;
        b.unit(CREEP_COLONY).placement_width = 64;
        b.unit(CREEP_COLONY).placement_height = 64;
        b.unit(BARRACKS).flags = unit_flags::BUILDING;
        b.unit(BARRACKS).placement_width = 128;
        b.unit(BARRACKS).placement_height = 96;
        for (std::uint16_t t : {std::uint16_t{176}, std::uint16_t{177}, std::uint16_t{178}}) {
            b.unit(t).placement_width = 64;
            b.unit(t).placement_height = 32;
            b.unit(t).sight_range = 7;
        }
        b.unit(GEYSER).placement_width = 128;
        b.unit(GEYSER).placement_height = 64;
        b.unit(GEYSER).sight_range = 7;
        return b.build();
    }();
    return data;
}

// Centre of a tile in whole pixels.
constexpr std::int32_t centre(std::int32_t tile) { return tile * 32 + 16; }

// Sets the elevation of every cell of a tile.
inline void set_tile_elevation(map::Terrain& t, std::uint32_t tx, std::uint32_t ty, std::uint8_t level) {
    for (std::uint32_t r = 0; r < 4; ++r)
        for (std::uint32_t c = 0; c < 4; ++c)
            t.elevation[std::size_t{4 * ty + r} * t.cell_width + 4 * tx + c] = level;
}

inline void set_tile_buildable(map::Terrain& t, std::uint32_t tx, std::uint32_t ty, bool b) {
    for (std::uint32_t r = 0; r < 4; ++r)
        for (std::uint32_t c = 0; c < 4; ++c)
            t.buildable[std::size_t{4 * ty + r} * t.cell_width + 4 * tx + c] = b ? 1 : 0;
}

// Tiles whose visible bit of `player` is set.
inline std::set<std::pair<std::int64_t, std::int64_t>> seen_tiles(const Vision& v, std::uint8_t player) {
    std::set<std::pair<std::int64_t, std::int64_t>> out;
    for (std::uint64_t y = 0; y < v.height; ++y)
        for (std::uint64_t x = 0; x < v.width; ++x)
            if ((v.visible[y * v.width + x] >> player) & 1u)
                out.insert({static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)});
    return out;
}

// The tiles of a mask's disc around a tile, kept where `keep` says.
template <typename Keep>
std::set<std::pair<std::int64_t, std::int64_t>> disc_tiles(std::uint8_t range, std::int64_t tx,
                                                          std::int64_t ty, Keep keep) {
    std::set<std::pair<std::int64_t, std::int64_t>> out;
    for (const SightEntry& e : sight_mask(range).entries)
        if (keep(e.dx, e.dy)) out.insert({tx + e.dx, ty + e.dy});
    return out;
}

}  // namespace vornakel::vision_test
