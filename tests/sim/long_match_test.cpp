// The guard of the step's speed work: long scripted matches whose state hash at every 1,000th
// tick is pinned, so a change that alters any result of the step shows here.
#include <gtest/gtest.h>

#include <array>

#include "fixtures/long_match.hpp"
#include "replay.hpp"

namespace vornakel::sim {
namespace {

// One mark follows each block of 1,000 ticks, ten in all. The pinned arrays have MARKS elements,
// so lowering TICKS leaves too many initialisers to compile, and raising it leaves zeros that need
// real hashes.
constexpr std::uint64_t TICKS = 10'000;
constexpr std::size_t MARKS = TICKS / 1000;

// projectiles and max_alive hold peaks, the other fields running totals. Each test passes in a
// zeroed Seen, since play adds to what is already there.
struct Seen {
    std::uint64_t projectiles = 0, built = 0, trained = 0, spawned_by_spells = 0;
    std::uint64_t owner_changes = 0, rescued = 0;
    std::int64_t deaths = 0, mined = 0;
    std::size_t max_alive = 0;
};

std::array<std::uint64_t, MARKS> play(const fixtures::LongMatchSize& size, Seen& seen) {
    World w = fixtures::long_match(size);
    const std::size_t start_units = w.units.size();
    std::vector<std::uint8_t> first_owner;
    for (const SimUnit& u : w.units) first_owner.push_back(u.owner);
    std::array<std::uint64_t, MARKS> hashes{};
    for (std::size_t m = 0; m < MARKS; ++m) {
        for (int t = 0; t < 1000; ++t) {
            // The script acts before the step and is given the number one above w.tick.
            fixtures::long_match_script(w, w.tick + 1);
            w.step();
            seen.projectiles = std::max<std::uint64_t>(seen.projectiles, w.projectiles.size());
            for (std::size_t i = 0; i < start_units; ++i) {
                // first_owner moves on to the new owner after a change, so a unit that changes
                // hands twice counts twice. Only a change away from the last player counts as a
                // rescue.
                if (w.units[i].owner != first_owner[i]) {
                    seen.owner_changes += 1;
                    if (first_owner[i] == w.players.size() - 1) seen.rescued += 1;
                    first_owner[i] = w.units[i].owner;
                }
            }
        }
        hashes[m] = replay::state_hash(w);
        std::size_t alive = 0;
        for (const SimUnit& u : w.units) alive += u.alive ? 1 : 0;
        seen.max_alive = std::max(seen.max_alive, alive);
    }
    // Units from start_units on joined during the match. They are counted whether or not they
    // still live, which relies on dead units keeping their place in w.units.
    for (std::size_t i = start_units; i < w.units.size(); ++i) {
        const SimUnit& u = w.units[i];
        const UnitType& t = w.game_data->units[u.unit_type];
        if ((t.flags & unit_flags::BUILDING) != 0) {
            seen.built += u.completed ? 1 : 0;
        } else if (u.unit_type == 40 || u.unit_type == 202) {
            seen.spawned_by_spells += 1;
        } else {
            seen.trained += 1;
        }
    }
    // Leaves out the last player, the one whose units count as rescued when they change owner.
    // Writing p + 1 < size also keeps an empty list from wrapping below zero.
    for (std::size_t p = 0; p + 1 < w.players.size(); ++p) {
        seen.deaths += w.players[p].losses;
        seen.mined += w.players[p].minerals_gathered;
    }
    return hashes;
}

// What each match went through, so that the pinned hashes stand for a match worth guarding.
void expect_busy(const Seen& s, std::int64_t deaths, std::uint64_t projectiles) {
    EXPECT_GE(s.deaths, deaths);
    EXPECT_GE(s.projectiles, projectiles);
    EXPECT_GE(s.mined, 5000);
    EXPECT_GE(s.built, 10u);
    EXPECT_GE(s.trained, 15u);
    // Exact where the others are lower bounds: one rescue more or less fails the test.
    EXPECT_EQ(s.rescued, 6u);
}

TEST(LongMatch, TwoPlayersKeepTheirPinnedHashes) {
    Seen seen;
    const auto h = play({.players = 2, .soldiers = 24, .workers = 8, .map_tiles = 96}, seen);
    const std::array<std::uint64_t, MARKS> want = {
        0xc4151d068f1b74b8ull, 0x4a99842906b37527ull, 0xc0d0009d70214cebull, 0xbfba5dc01583015full,
        0x73871ff9887dbcf8ull, 0x8f51e5bc49e92210ull, 0x06a7e098302fdc78ull, 0xb998fe6ac8ee5806ull,
        0xaa9b6ce3c5d51495ull, 0x589d2f0cf8a7d9dfull};
    // EXPECT lets each mark report, so the first failure bounds the change: if 4000 is the first
    // tick named, the hash still agreed at 3000.
    for (std::size_t m = 0; m < MARKS; ++m) EXPECT_EQ(h[m], want[m]) << "tick " << (m + 1) * 1000;
    expect_busy(seen, 40, 2);
}

TEST(LongMatch, EightPlayersKeepTheirPinnedHashes) {
    Seen seen;
    const auto h = play({.players = 8, .soldiers = 24, .workers = 8, .map_tiles = 128}, seen);
    const std::array<std::uint64_t, MARKS> want = {
        0x82d87b2d0616338aull, 0x6910780f41459eedull, 0x659555fedcb139bcull, 0xd875c42d4106d44dull,
        0x6a78e7db6ae15694ull, 0x4da907b78353a8dfull, 0xfbf79d87254d0a53ull, 0x44c552e81c7f59adull,
        0xccf5e86806046edaull, 0x354a589c38805fefull};
    for (std::size_t m = 0; m < MARKS; ++m) EXPECT_EQ(h[m], want[m]) << "tick " << (m + 1) * 1000;
    expect_busy(seen, 200, 30);
    EXPECT_GE(seen.spawned_by_spells, 20u);       // spawnlings and dark swarms
    EXPECT_GE(seen.owner_changes, seen.rescued + 3);  // mind control took units
}

}  // namespace
}  // namespace vornakel::sim
