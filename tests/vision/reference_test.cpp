// The per-tick update against a plain reading of the rules: every entry of every mask walked
// with the terrain's own flag query, shared sight read tile by tile, and each seen-by bit asked
// of can_see_unit, on random worlds.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "common.hpp"
#include "core/rng.hpp"
#include "fixtures/vision_world.hpp"

namespace vornakel::vision_test {
namespace {

// Walks the mask once from the centre outwards. Links point to earlier entries, so by the time an
// entry is reached it is already known whether the tiles before it let sight through. Sets the
// player's bit in both visible and explored.
void plain_reveal(Vision& v, std::uint8_t player, std::int32_t x, std::int32_t y, std::uint32_t range,
                  bool ignore_height, const map::Terrain& t) {
    // Negative points must go before the divisions below, which round towards zero and would put
    // -1 in tile 0. A player of 32 or more would shift past the width of the bit mask.
    if (x < 0 || y < 0 || player >= 32) return;
    // The range is capped before it is narrowed to eight bits; the other way round, 256 would turn
    // into range 0.
    const auto& entries = sight_mask(static_cast<std::uint8_t>(std::min<std::uint32_t>(range, 11))).entries;
    const std::int64_t tx = x / 32, ty = y / 32;
    const std::int64_t w = static_cast<std::int64_t>(v.width), h = static_cast<std::int64_t>(v.height);
    const std::uint32_t bit = 1u << player;
    std::uint8_t level = 0;
    // The level is read from the viewer's own 8 pixel cell, not from its 32 pixel tile. Past the
    // terrain's right or bottom edge it stays 0.
    const std::int64_t cx = x / 8, cy = y / 8;
    if (cx < t.cell_width && cy < t.cell_height) level = t.elevation[static_cast<std::size_t>(cy * t.cell_width + cx)];
    // The higher the viewer, the fewer flag bits stop it: bits 0 to 2 at level 0, bits 1 and 2 at
    // level 1, bit 2 alone above that.
    const std::uint8_t block = level == 0 ? 0x7 : level == 1 ? 0x6 : 0x4;
    // True means that no sight passes through the entry. Starting from true, entries that are
    // skipped or unseen count as blocking without further work.
    std::vector<bool> mark(entries.size(), true);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SightEntry& e = entries[i];
        const std::int64_t ex = tx + e.dx, ey = ty + e.dy;
        // The mark stays true, so sight never travels through tiles off the map, even back onto
        // it.
        if (ex < 0 || ey < 0 || ex >= w || ey >= h) continue;
        const std::size_t tile = static_cast<std::size_t>(ey * w + ex);
        bool seen = true;
        // The first nine entries, the viewer's tile and its neighbours, are seen whatever the
        // terrain.
        if (!ignore_height && i >= 9) {
            // With two links, one open link is enough. Entry 9 links to 1 and 8 and is hidden only
            // when both are marked.
            seen = e.second_link ? !(mark[*e.first_link] && mark[*e.second_link]) : !mark[*e.first_link];
        }
        // An unseen tile keeps its mark, which carries the shadow on to the rings behind it.
        if (!seen) continue;
        v.visible[tile] |= bit;
        v.explored[tile] |= bit;
        if (!ignore_height) {
            // Done after the bits are set: a blocking tile is itself seen and only hides what lies
            // behind it.
            mark[i] = (t.tile_height_flags(static_cast<std::int32_t>(ex), static_cast<std::int32_t>(ey)) & block) != 0;
        }
    }
}

// The whole tick in order: clear sight, reveal for each unit, share between players, then fill
// seen_by. The world must have its vision grids, which are dereferenced unchecked.
void plain_update(World& w) {
    Vision& v = *w.vision;
    // Only visible starts afresh; explored keeps its bits from earlier ticks.
    std::fill(v.visible.begin(), v.visible.end(), 0u);
    for (const SimUnit& u : w.units) {
        if (!u.alive || u.carried_by) continue;
        // These types give no sight at all. They are dropped before the blind rule below, which
        // would otherwise grant them range 2.
        if (u.unit_type == 176 || u.unit_type == 177 || u.unit_type == 178 || u.unit_type == 188) continue;
        std::uint32_t range = w.game_data->units[u.unit_type].sight_range;
        // Pairs of unit type and index into upgrade_levels. Level 1 is enough to raise the range
        // to 11, the last mask. The owner is checked against the player count before it is used as
        // an index.
        const std::pair<std::uint16_t, std::uint8_t> upgraded[] = {{1, 20}, {42, 25}, {70, 41}, {84, 38}};
        for (auto [type, upgrade] : upgraded)
            if (u.unit_type == type && u.owner < w.players.size() && w.players[u.owner].upgrade_levels[upgrade] >= 1)
                range = 11;
        // Applied after the upgrades because it overrides them: an upgraded unit drops from 11 to
        // 2. It also lifts a unit of range 0 to 2, so the test for 0 has to come later.
        if (u.status.blind_timer > 0) range = 2;
        // Range 0 must be skipped here, since plain_reveal would still open nine tiles for it.
        if (range == 0) continue;
        const bool flyer = (w.game_data->units[u.unit_type].flags & unit_flags::FLYER) != 0;
        plain_reveal(v, u.owner, fixed_to_px(u.x), fixed_to_px(u.y), range, flyer, w.terrain);
    }
    // Sharing reads this copy so that sight goes one step only. If player 1 receives from 0 and
    // player 2 from 1, reading the live grid would hand player 0's sight on to player 2.
    const std::vector<std::uint32_t> before = v.visible;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == 0) continue;
        for (std::size_t k = 0; k < w.players.size() && k < 32; ++k) {
            // shared_vision holds the bits of the players whose sight player k receives, so one
            // common bit is enough.
            if ((before[i] & w.players[k].shared_vision) != 0) {
                v.visible[i] |= 1u << k;
                v.explored[i] |= 1u << k;
            }
        }
    }
    // A seen_by mask has 32 bits, so later players have no place in it.
    const std::size_t n = std::min<std::size_t>(w.players.size(), 32);
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        std::uint32_t mask = 0;
        for (std::size_t p = 0; p < n; ++p)
            if (w.can_see_unit(static_cast<std::uint8_t>(p), i)) mask |= 1u << p;
        // Overwritten for all units, dead and carried ones included, so no mask is left from an
        // earlier tick.
        w.units[i].seen_by = mask;
    }
}

// Runs both updates side by side from one starting world. The worlds live on through all ticks, so
// anything the fast update keeps between ticks is tested against changed units too. A failed
// ASSERT leaves only this helper; the calling test goes on with its next seed.
void expect_same_as_plain(const fixtures::VisionWorldSpec& spec, int ticks) {
    World fast = fixtures::random_vision_world(spec);
    World plain = fast;
    for (int t = 0; t < ticks; ++t) {
        fast.update_vision();
        plain_update(plain);
        ASSERT_EQ(fast.vision->visible, plain.vision->visible) << "seed " << spec.seed << " tick " << t;
        ASSERT_EQ(fast.vision->explored, plain.vision->explored) << "seed " << spec.seed << " tick " << t;
        for (std::size_t i = 0; i < fast.units.size(); ++i)
            ASSERT_EQ(fast.units[i].seen_by, plain.units[i].seen_by) << "seed " << spec.seed << " unit " << i;
        // Both worlds get the same shuffle seed or they would drift apart. Seed 2 gives 62, 63, 64
        // and so on, a new value each tick.
        fixtures::shuffle_vision_world(fast, spec.seed * 31 + static_cast<std::uint64_t>(t));
        fixtures::shuffle_vision_world(plain, spec.seed * 31 + static_cast<std::uint64_t>(t));
    }
}

TEST(VisionUpdate, MatchesThePlainReadingOnRandomWorlds) {
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        fixtures::VisionWorldSpec spec;
        spec.seed = seed;
        // Widths run from 24 to 64 and heights from 20 to 56. The differing prime moduli keep the
        // two from moving in step.
        spec.width = 24 + static_cast<std::uint32_t>(seed * 7 % 41);
        spec.height = 20 + static_cast<std::uint32_t>(seed * 13 % 37);
        spec.players = static_cast<std::uint32_t>(seed % 9);  // 0 to 8 players
        spec.units = 120 + static_cast<std::uint32_t>(seed * 17 % 90);
        spec.hidden = 30;
        spec.detectors = 12;
        spec.fog = seed % 3 != 0;
        spec.shared_vision = seed % 4 != 1;
        expect_same_as_plain(spec, 4);
    }
}

TEST(VisionUpdate, MatchesThePlainReadingWithManyPlayersAndCrowds) {
    // Players past 16 receive sight but cannot be named in a mask; crowded maps with dense
    // blockers, fog on and off.
    for (std::uint64_t seed = 60; seed < 66; ++seed) {
        fixtures::VisionWorldSpec spec;
        spec.seed = seed;
        spec.width = 48 + static_cast<std::uint32_t>(seed % 3) * 9;
        spec.height = 40 + static_cast<std::uint32_t>(seed % 4) * 7;
        // 32 players fill the mask up to its top bit, 20 leave part of it unused.
        spec.players = seed % 2 == 0 ? 20 : 32;
        spec.units = 500;
        spec.hidden = 80;
        spec.detectors = 25;
        spec.fog = seed % 3 != 1;
        spec.sight_noise = static_cast<std::uint32_t>(seed % 3) * 8;
        expect_same_as_plain(spec, 3);
    }
}

TEST(VisionUpdate, MatchesThePlainReadingForArmiesOnOpenGround) {
    // Units packed in blocks, one or two to a tile, as armies and mining bases are: whole discs
    // overlapping, some blocks against the map's edges, some spread over many rows or columns,
    // maps narrower and wider than 512 tiles, a few sight blockers and hills among them.
    struct Case {
        // Spacings are in pixels against tiles of 32: at 28 by 24 neighbours often share a tile,
        // while at 70 by 90 a row of ten spans about 20 tiles.
        std::uint32_t width, height, blocks, spacing_x, spacing_y;
        bool rough;
    } cases[] = {
        {64, 64, 6, 28, 24, false}, {40, 30, 4, 20, 20, false}, {96, 48, 10, 32, 32, true},
        {600, 40, 12, 36, 24, false}, {130, 70, 8, 70, 90, true}, {17, 150, 5, 30, 40, false},
    };
    std::uint64_t seed = 300;
    for (const Case& c : cases) {
        ++seed;
        fixtures::VisionWorldSpec spec;
        spec.seed = seed;
        spec.width = c.width;
        spec.height = c.height;
        spec.players = 6;
        // Sixty units to a block, laid out below as six rows of ten.
        spec.units = 60 * c.blocks;
        spec.hidden = 20;
        spec.detectors = 6;
        spec.sight_noise = c.rough ? 2 : 0;
        World fast = fixtures::random_vision_world(spec);
        // Replaced before the plain world is copied from this one, so both see the same ground.
        if (!c.rough) fast.terrain = fixtures::open_terrain(c.width, c.height);
        Lcg g{seed};
        const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(g.next() % n); };
        const std::int32_t map_w = static_cast<std::int32_t>(c.width * 32), map_h = static_cast<std::int32_t>(c.height * 32);
        for (std::uint32_t b = 0; b < c.blocks; ++b) {
            // Blocks in the corners and along the edges first, then anywhere.
            const std::int32_t bx = b % 4 == 0 ? 0 : b % 4 == 1 ? map_w - 1 : static_cast<std::int32_t>(below(c.width * 32));
            // The cycles of 4 and 3 combine to reach the corners: block 0 starts at the top left,
            // 1 at the bottom right, 4 at the bottom left and 9 at the top right.
            const std::int32_t by = b % 3 == 0 ? 0 : b % 3 == 1 ? map_h - 1 : static_cast<std::int32_t>(below(c.height * 32));
            const auto owner = static_cast<std::uint8_t>(below(6));
            for (std::uint32_t k = 0; k < 60 && std::size_t{b} * 60 + k < fast.units.size(); ++k) {
                SimUnit& u = fast.units[std::size_t{b} * 60 + k];
                const std::int32_t ox = static_cast<std::int32_t>(k % 10 * c.spacing_x), oy = static_cast<std::int32_t>(k / 10 * c.spacing_y);
                // Blocks anchored at the right or bottom edge grow inwards. The clamp keeps the
                // rest on the map, piling up units that would run over its edge.
                const std::int32_t x = std::clamp(b % 4 == 1 ? bx - ox : bx + ox, 0, map_w - 1);
                const std::int32_t y = std::clamp(b % 3 == 1 ? by - oy : by + oy, 0, map_h - 1);
                // Positions are fixed point with 256 steps to a pixel.
                u.x = x * 256;
                u.y = y * 256;
                // Every seventh unit keeps the owner it had, so discs of different players overlap
                // inside a block.
                if (k % 7 != 0) u.owner = owner;
            }
        }
        World plain = fast;
        for (int tick = 0; tick < 3; ++tick) {
            fast.update_vision();
            plain_update(plain);
            ASSERT_EQ(fast.vision->visible, plain.vision->visible) << c.width << "x" << c.height << " tick " << tick;
            ASSERT_EQ(fast.vision->explored, plain.vision->explored) << c.width << "x" << c.height << " tick " << tick;
            for (std::size_t i = 0; i < fast.units.size(); ++i)
                ASSERT_EQ(fast.units[i].seen_by, plain.units[i].seen_by) << c.width << "x" << c.height << " unit " << i;
            fixtures::shuffle_vision_world(fast, seed * 7 + static_cast<std::uint64_t>(tick));
            fixtures::shuffle_vision_world(plain, seed * 7 + static_cast<std::uint64_t>(tick));
        }
    }
}

TEST(VisionReveal, EveryRangeAndLevelMatchesThePlainWalk) {
    // Dense rough terrain, every sight range (past the last mask too) from every level, viewers
    // inside, at the edges and past the right and bottom edges of the map.
    Lcg g{99};
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(g.next() % n); };
    for (int round = 0; round < 6; ++round) {
        const std::uint32_t w = 20 + below(30), h = 18 + below(30);
        map::Terrain t = fixtures::open_terrain(w, h);
        // Over the six rounds hills rise from 10 to 60 percent and blockers from 5 to 35.
        const std::uint32_t hills = 10 + round * 10, blockers = 5 + round * 6;  // percent of cells
        for (std::size_t i = 0; i < t.elevation.size(); ++i) {
            t.elevation[i] = below(100) < hills ? static_cast<std::uint8_t>(1 + below(2)) : 0;
            t.view_blocked[i] = below(100) < blockers ? 1 : 0;
        }
        for (std::uint32_t range = 0; range <= 13; ++range) {
            for (int k = 0; k < 30; ++k) {
                // Up to 499 pixels past the edge is 15 tiles, more than the 12 the widest mask
                // reaches, so some viewers touch no tile of the map.
                const auto x = static_cast<std::int32_t>(below(w * 32 + 500));
                const auto y = static_cast<std::int32_t>(below(h * 32 + 500));
                const auto player = static_cast<std::uint8_t>(below(32));
                // Fresh grids for each viewer: bits left by an earlier one could cover up a tile
                // that was missed.
                Vision fast(w, h), plain(w, h);
                fast.reveal(player, x, y, range, false, t);
                plain_reveal(plain, player, x, y, range, false, t);
                ASSERT_EQ(fast.visible, plain.visible) << round << " range " << range << " at " << x << "," << y;
                ASSERT_EQ(fast.explored, plain.explored) << round << " range " << range << " at " << x << "," << y;
            }
        }
    }
}

TEST(VisionReveal, ALoneBlockerOnTheMapMatchesThePlainWalk) {
    // One high tile or one sight-blocking cell on open ground, at every distance from viewers
    // of every level: the only blocker of the map still casts its shadow.
    for (const bool high : {true, false}) {
        // Distance 0 puts the blocker on the viewer's own tile; when that is the high tile, the
        // viewer stands at level 2.
        for (std::int32_t d = 0; d <= 6; ++d) {
            map::Terrain t = fixtures::open_terrain(24, 24);
            if (high) {
                set_tile_elevation(t, static_cast<std::uint32_t>(10 + d), 11, 2);
            } else {
                // A tile is four cells wide and high. This picks the second cell row and third
                // cell column of tile (10 + d, 11).
                t.view_blocked[std::size_t{4 * 11 + 1} * t.cell_width + 4 * static_cast<std::size_t>(10 + d) + 2] = 1;
            }
            for (std::uint32_t range = 1; range <= 6; ++range) {
                Vision fast(24, 24), plain(24, 24);
                fast.reveal(3, centre(10), centre(11) + 3, range, false, t);
                plain_reveal(plain, 3, centre(10), centre(11) + 3, range, false, t);
                ASSERT_EQ(fast.visible, plain.visible) << high << " distance " << d << " range " << range;
                // A fixed expectation beside the comparison, which would also pass if both walks
                // cast no shadow. Distance 0 is left out, as the neighbours of the viewer are
                // always seen. For range 3 it covers distances 1 and 2, tiles 12 and 13.
                if (d >= 1 && d + 1 < static_cast<std::int32_t>(range) + 1 && high) {
                    // A blocker inside the disc's inner rings hides the tile straight behind it.
                    EXPECT_FALSE(fast.sees(3, 10 + d + 1, 11)) << "distance " << d << " range " << range;
                }
            }
        }
    }
}

TEST(VisionReveal, ViewersAtTheEdgesMatchThePlainWalk) {
    // Viewers of every level and range within a few tiles of the map's edges and corners, on
    // open ground and with one blocker near them: a disc cut by the edge is seen whole only while
    // no blocker on the map stands in its reach.
    struct Blocker {
        std::uint32_t tx, ty;
        bool high;
    };
    const std::optional<Blocker> blockers[] = {std::nullopt, Blocker{1, 1, true}, Blocker{2, 0, false},
                                               Blocker{20, 17, true}, Blocker{0, 9, false}};
    for (const auto& blocker : blockers) {
        map::Terrain t = fixtures::open_terrain(22, 19);
        if (blocker && blocker->high) set_tile_elevation(t, blocker->tx, blocker->ty, 2);
        if (blocker && !blocker->high) t.view_blocked[std::size_t{4 * blocker->ty + 1} * t.cell_width + 4 * blocker->tx + 2] = 1;
        for (std::int32_t ty = 0; ty < 19; ++ty) {
            for (std::int32_t tx = 0; tx < 22; ++tx) {
                // Leaves a band four tiles deep along all four edges.
                if (tx > 3 && tx < 18 && ty > 3 && ty < 15) continue;
                // Steps through levels 0, 1 and 2 along rows and columns alike.
                const std::uint8_t level = static_cast<std::uint8_t>((tx + 2 * ty) % 3);
                map::Terrain own = t;
                // A viewer on the blocker's tile leaves its elevation alone, or the high blocker
                // would be levelled.
                if (!blocker || blocker->tx != static_cast<std::uint32_t>(tx) || blocker->ty != static_cast<std::uint32_t>(ty))
                    set_tile_elevation(own, static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), level);
                Vision fast(22, 19), plain(22, 19), grouped(22, 19);  // one terrain cache per viewer
                for (std::uint32_t range = 0; range <= 12; ++range) {
                    for (Vision* v : {&fast, &plain, &grouped}) {
                        // The grids are wiped by hand because the same three objects serve all
                        // ranges of this viewer.
                        std::fill(v->visible.begin(), v->visible.end(), 0u);
                        std::fill(v->explored.begin(), v->explored.end(), 0u);
                    }
                    fast.reveal(5, centre(tx), centre(ty), range, false, own);
                    plain_reveal(plain, 5, centre(tx), centre(ty), range, false, own);
                    ASSERT_EQ(fast.visible, plain.visible) << (blocker ? blocker->tx : 99) << " at " << tx << "," << ty << " range " << range;
                    ASSERT_EQ(fast.explored, plain.explored) << tx << "," << ty << " range " << range;
                    // Takes a mask of players instead of one index. Only visible is compared for
                    // it.
                    grouped.reveal_visible(1u << 5, centre(tx), centre(ty), range, false, own);
                    ASSERT_EQ(grouped.visible, plain.visible) << tx << "," << ty << " range " << range;
                    // Checked one way only: when the answer is yes, the plain walk must have seen
                    // the full disc. A no is not tested.
                    if (grouped.opens_whole_disc(centre(tx), centre(ty), range, false, own)) {
                        // What the update then sets whole is every tile of the disc on the map.
                        const auto disc = disc_tiles(static_cast<std::uint8_t>(std::min<std::uint32_t>(range, 11)), tx, ty, [&](int dx, int dy) {
                            return tx + dx >= 0 && ty + dy >= 0 && tx + dx < 22 && ty + dy < 19;
                        });
                        ASSERT_EQ(seen_tiles(plain, 5), disc) << tx << "," << ty << " range " << range;
                    }
                }
            }
        }
    }
}

TEST(VisionUpdate, MatchesThePlainReadingWhenGridAndTerrainDiffer) {
    // Fog grids larger and smaller than the terrain: tiles past the terrain read as low open
    // ground, tiles past the grid are off the map.
    for (std::uint64_t seed = 40; seed < 44; ++seed) {
        fixtures::VisionWorldSpec spec;
        spec.seed = seed;
        spec.width = 30;
        spec.height = 26;
        World fast = fixtures::random_vision_world(spec);
        const bool larger = seed % 2 == 0;
        // The terrain is 30 by 26; even seeds get a larger grid, odd ones a smaller. The copy for
        // the plain update is taken afterwards.
        fast.vision = larger ? Vision(37, 31) : Vision(21, 18);
        World plain = fast;
        fast.update_vision();
        plain_update(plain);
        EXPECT_EQ(fast.vision->visible, plain.vision->visible) << seed;
        for (std::size_t i = 0; i < fast.units.size(); ++i)
            EXPECT_EQ(fast.units[i].seen_by, plain.units[i].seen_by) << seed << " unit " << i;
    }
}

TEST(VisionUpdate, TerrainCacheFollowsAReplacedTerrain) {
    World w = WorldBuilder(test_data()).size(20, 20).build();
    w.vision = Vision(20, 20);
    ASSERT_TRUE(w.spawn(0, SCOUT, centre(5), centre(5)));
    // A first update on open ground, so that there is an earlier terrain to be replaced.
    w.update_vision();
    EXPECT_EQ(seen_tiles(*w.vision, 0).size(), 61u);
    map::Terrain walled = fixtures::open_terrain(20, 20);
    for (std::uint32_t y = 0; y < 20; ++y) set_tile_elevation(walled, 7, y, 2);
    // forget_terrain is not called here: the update has to notice the new terrain itself, or the
    // open disc of 61 tiles would come back.
    w.terrain = std::move(walled);
    w.update_vision();
    // The wall in column 7 is at dx 2 and is seen; columns 8 and 9 behind it are hidden.
    EXPECT_EQ(seen_tiles(*w.vision, 0), disc_tiles(3, 5, 5, [](int dx, int) { return dx <= 2; }));
    // Edited in place, the cache is dropped by hand.
    for (std::uint32_t y = 0; y < 20; ++y) set_tile_elevation(w.terrain, 7, y, 0);
    w.vision->forget_terrain();
    w.update_vision();
    // With the old wall still cached, columns 8 and 9 would stay dark and the count would fall
    // short of 61.
    EXPECT_EQ(seen_tiles(*w.vision, 0).size(), 61u);
}

}  // namespace
}  // namespace vornakel::vision_test
