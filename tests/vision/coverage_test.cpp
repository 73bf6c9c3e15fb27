// The update keeps its viewers' coverage from tick to tick: checked against an update that
// starts from nothing, tick after tick, while units move, change and come and go, and while
// other code writes the grids.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common.hpp"
#include "core/rng.hpp"
#include "fixtures/long_match.hpp"
#include "fixtures/vision_world.hpp"

namespace vornakel::vision_test {
namespace {

// The update of a copy whose kept coverage is dropped first: it starts from nothing.
World fresh_update(const World& w) {
    World fresh = w;
    fresh.vision->forget_terrain();
    fresh.update_vision();
    return fresh;
}

void expect_same(const World& kept, const World& fresh, const std::string& what) {
    ASSERT_EQ(kept.vision->visible, fresh.vision->visible) << what;
    ASSERT_EQ(kept.vision->explored, fresh.vision->explored) << what;
    ASSERT_EQ(kept.units.size(), fresh.units.size()) << what;
    for (std::size_t i = 0; i < kept.units.size(); ++i) ASSERT_EQ(kept.units[i].seen_by, fresh.units[i].seen_by) << what << " unit " << i;
}

// Changes a tick of a match may bring beyond moves: steps within a tile, owners, kinds and
// sight that change, units that appear or leave the list.
void stir(World& w, std::uint64_t seed) {
    Lcg g{seed * 0x9E3779B97F4A7C15ull + 7};
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(g.next() % n); };
    const std::int32_t map_w = static_cast<std::int32_t>(w.vision->width * 32), map_h = static_cast<std::int32_t>(w.vision->height * 32);
    for (SimUnit& u : w.units) {
        switch (below(40)) {
            case 0: u.x += static_cast<std::int32_t>(below(9)) * 256 - 4 * 256; break;  // a cell or two
            case 1: u.y += static_cast<std::int32_t>(below(9)) * 256 - 4 * 256; break;
            case 2: u.owner = static_cast<std::uint8_t>(below(static_cast<std::uint32_t>(w.players.size()) + 1)); break;
            case 3: u.unit_type = u.unit_type == fixtures::vision_types::FLYER ? fixtures::vision_types::GROUND : fixtures::vision_types::FLYER; break;
            case 4: u.status.blind_timer = u.status.blind_timer > 0 ? 0 : 30; break;
            case 5: u.carried_by = u.carried_by ? std::nullopt : std::optional<std::uint32_t>{1}; break;
            case 6: u.x = static_cast<std::int32_t>(below(static_cast<std::uint32_t>(map_w + 200))) * 256 - 100 * 256; break;  // jumps, off the map too
            default: break;
        }
    }
    if (below(4) == 0 && !w.players.empty()) {
        const std::size_t p = below(static_cast<std::uint32_t>(w.players.size()));
        w.players[p].upgrade_levels[20] ^= 1;  // the ghost's sight
    }
    if (below(3) == 0 && !w.units.empty()) w.units.pop_back();
    if (below(3) == 0) {
        for (int k = 0; k < 3; ++k)
            (void)w.spawn_px(static_cast<std::uint8_t>(below(4)), fixtures::vision_types::GROUND,
                             static_cast<std::int32_t>(below(static_cast<std::uint32_t>(map_w))), static_cast<std::int32_t>(below(static_cast<std::uint32_t>(map_h))));
    }
}

TEST(VisionCoverage, KeptCoverageMatchesAFreshUpdateEveryTick) {
    // Rough and open ground, fog on and off, 0 to 20 players with and without shared sight,
    // worlds with odd states and viewers off the map.
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        fixtures::VisionWorldSpec spec;
        spec.seed = seed;
        spec.width = 30 + static_cast<std::uint32_t>(seed * 11 % 50);
        spec.height = 24 + static_cast<std::uint32_t>(seed * 7 % 40);
        spec.players = seed == 5 ? 20 : static_cast<std::uint32_t>(seed % 9);
        spec.units = 150 + static_cast<std::uint32_t>(seed * 31 % 200);
        spec.hidden = 30;
        spec.detectors = 10;
        spec.fog = seed % 4 != 0;
        spec.shared_vision = seed % 3 != 0;
        spec.sight_noise = static_cast<std::uint32_t>(seed % 3) * 4;
        World w = fixtures::random_vision_world(spec);
        if (seed % 5 == 2) w.terrain = fixtures::open_terrain(spec.width, spec.height);
        for (int tick = 0; tick < 25; ++tick) {
            const World fresh = fresh_update(w);
            w.update_vision();
            expect_same(w, fresh, "seed " + std::to_string(seed) + " tick " + std::to_string(tick));
            fixtures::shuffle_vision_world(w, seed * 101 + static_cast<std::uint64_t>(tick));
            stir(w, seed * 977 + static_cast<std::uint64_t>(tick));
        }
        // Only the first update started from nothing: moves, kinds, owners and sight are all
        // followed on the kept coverage.
        EXPECT_EQ(w.vision->fresh_updates(), 1u) << "seed " << seed;
    }
}

TEST(VisionCoverage, ViewersSteppingAFewTilesMatchAFreshUpdate) {
    // A viewer that steps to a tile nearby swaps its disc for one that mostly overlaps it: steps
    // of up to three tiles each way, onto and off the grid's edges and corners, on open and rough
    // ground, while some viewers take off or land (another mask and level on the new tile) and
    // some share a disc.
    for (std::uint64_t seed = 1; seed <= 9; ++seed) {
        fixtures::VisionWorldSpec spec;
        spec.seed = seed;
        spec.width = 24 + static_cast<std::uint32_t>(seed * 5 % 20);
        spec.height = 20 + static_cast<std::uint32_t>(seed * 3 % 17);
        spec.players = 1 + static_cast<std::uint32_t>(seed % 4);
        spec.units = 12 + static_cast<std::uint32_t>(seed * 7 % 30);
        spec.hidden = 3;
        spec.detectors = 2;
        spec.sight_noise = static_cast<std::uint32_t>(seed % 3) * 5;
        World w = fixtures::random_vision_world(spec);
        if (seed % 3 == 0) w.terrain = fixtures::open_terrain(spec.width, spec.height);
        Lcg g{seed * 31 + 5};
        const auto below = [&](std::uint32_t n) { return static_cast<std::int32_t>(g.next() % n); };
        const std::int32_t map_w = static_cast<std::int32_t>(spec.width) * 32, map_h = static_cast<std::int32_t>(spec.height) * 32;
        for (int tick = 0; tick < 40; ++tick) {
            const World fresh = fresh_update(w);
            w.update_vision();
            expect_same(w, fresh, "seed " + std::to_string(seed) + " tick " + std::to_string(tick));
            for (std::size_t i = 0; i < w.units.size(); ++i) {
                SimUnit& u = w.units[i];
                if (i > 0 && below(6) == 0) {
                    // Onto the unit before it, as its owner's: one disc of two viewers, which
                    // stays when one of them steps off.
                    const SimUnit& o = w.units[i - 1];
                    u.x = o.x;
                    u.y = o.y;
                    u.owner = o.owner;
                    u.unit_type = o.unit_type;
                    continue;
                }
                if (below(8) == 0) {
                    // To a tile at an edge or a corner of the grid, or just past it.
                    const std::int32_t ex = below(3), ey = below(3);
                    u.x = (ex == 0 ? below(40) : ex == 1 ? map_w - 1 - below(40) : below(map_w)) * 256;
                    u.y = (ey == 0 ? below(40) : ey == 1 ? map_h - 1 - below(40) : below(map_h)) * 256;
                    continue;
                }
                u.x += ((below(7) - 3) * 32 + below(9) - 4) * 256;
                u.y += ((below(7) - 3) * 32 + below(9) - 4) * 256;
                if (below(10) == 0)
                    u.unit_type = u.unit_type == fixtures::vision_types::FLYER ? fixtures::vision_types::GROUND : fixtures::vision_types::FLYER;
            }
        }
        EXPECT_EQ(w.vision->fresh_updates(), 1u) << "seed " << seed;
    }
}

TEST(VisionCoverage, AnythingElseWritingTheGridsStartsAfresh) {
    struct Case {
        const char* name;
        std::function<void(World&)> edit;
        bool afresh;  // the kept coverage no longer holds
    };
    const auto seen_tile = [](const World& w) {
        for (std::size_t i = 0; i < w.vision->visible.size(); ++i)
            if (w.vision->visible[i] != 0) return i;
        return std::size_t{0};
    };
    const auto unseen_tile = [](const World& w) {
        for (std::size_t i = 0; i < w.vision->visible.size(); ++i)
            if (w.vision->visible[i] == 0) return i;
        return std::size_t{0};
    };
    // The centre of a tile in whole pixels.
    const auto centre_of = [](const World& w, std::size_t tile, bool y) {
        return static_cast<std::int32_t>((y ? tile / w.vision->width : tile % w.vision->width) * 32 + 16);
    };
    const Case cases[] = {
        {"nothing", [](World&) {}, false},
        {"a bit set on an unseen tile", [&](World& w) { w.vision->visible[unseen_tile(w)] |= 1u << 3; }, true},
        {"a seen tile cleared", [&](World& w) { w.vision->visible[seen_tile(w)] = 0; }, true},
        {"a bit of a player past the list", [&](World& w) { w.vision->visible[seen_tile(w)] |= 1u << 30; }, true},
        {"a seen tile no longer explored", [&](World& w) { w.vision->explored[seen_tile(w)] = 0; }, true},
        // Explored only ever gains: the update's answer is the same either way.
        {"an unseen tile explored", [&](World& w) { w.vision->explored[unseen_tile(w)] |= 1u; }, false},
        {"a scanner sweep", [&](World& w) { const std::size_t t = unseen_tile(w); w.reveal_point(2, centre_of(w, t, false), centre_of(w, t, true)); }, true},
        {"sight shared anew", [](World& w) { w.players[1].shared_vision ^= 1u << 2; }, true},
        {"the grid's lists swapped for equal ones", [](World& w) { w.vision->visible = std::vector<std::uint32_t>(w.vision->visible); }, false},
        {"a grid of another size", [](World& w) { w.vision = Vision(w.vision->width - 3, w.vision->height); }, true},
        {"another terrain", [](World& w) { w.terrain = fixtures::open_terrain(static_cast<std::uint32_t>(w.vision->width), static_cast<std::uint32_t>(w.vision->height)); }, true},
    };
    for (const Case& c : cases) {
        fixtures::VisionWorldSpec spec;
        spec.seed = 77;
        spec.width = 64;
        spec.height = 56;
        spec.players = 4;
        spec.units = 200;
        World w = fixtures::random_vision_world(spec);
        w.update_vision();
        fixtures::shuffle_vision_world(w, 5);
        w.update_vision();
        const std::uint64_t before = w.vision->fresh_updates();
        ASSERT_EQ(before, 1u) << c.name;
        c.edit(w);
        fixtures::shuffle_vision_world(w, 6);
        const World fresh = fresh_update(w);
        w.update_vision();
        expect_same(w, fresh, c.name);
        // A new grid has a coverage of its own, from its first update.
        const std::uint64_t expected = std::string(c.name) == "a grid of another size" ? 1u : before + (c.afresh ? 1u : 0u);
        EXPECT_EQ(w.vision->fresh_updates(), expected) << c.name;
        // And the kept coverage goes on from the fresh one.
        fixtures::shuffle_vision_world(w, 8);
        const World next = fresh_update(w);
        w.update_vision();
        expect_same(w, next, std::string(c.name) + ", the tick after");
    }
}

TEST(VisionCoverage, AWriteToAnyTileIsNoticedAfterViewersCameAndWent) {
    // Grids of odd sizes; a few ticks of moves between writes, so the kept coverage has gained
    // and lost tiles everywhere before each write.
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        fixtures::VisionWorldSpec spec;
        spec.seed = seed;
        spec.width = 61 + static_cast<std::uint32_t>(seed * 7 % 30);
        spec.height = 47 + static_cast<std::uint32_t>(seed * 3 % 20);
        spec.players = 1 + static_cast<std::uint32_t>(seed % 8);
        spec.units = 20 + static_cast<std::uint32_t>(seed * 7 % 30);
        World w = fixtures::random_vision_world(spec);
        w.update_vision();
        std::uint64_t fresh_so_far = w.vision->fresh_updates();
        Lcg g{seed};
        for (int write = 0; write < 15; ++write) {
            const std::string what = "seed " + std::to_string(seed) + " write " + std::to_string(write);
            for (int quiet = 0; quiet < 4; ++quiet) {
                const std::uint64_t k = seed * 1000 + static_cast<std::uint64_t>(write * 10 + quiet);
                fixtures::shuffle_vision_world(w, k);
                stir(w, k);
                w.update_vision();
            }
            ASSERT_EQ(w.vision->fresh_updates(), fresh_so_far) << what;
            std::vector<std::size_t> seen, unseen;
            for (std::size_t i = 0; i < w.vision->visible.size(); ++i) (w.vision->visible[i] != 0 ? seen : unseen).push_back(i);
            ASSERT_FALSE(seen.empty()) << what;
            ASSERT_FALSE(unseen.empty()) << what;
            const std::size_t a_seen = seen[g.next() % seen.size()], an_unseen = unseen[g.next() % unseen.size()];
            std::vector<std::uint32_t>& vis = w.vision->visible;
            switch (write % 5) {
                case 0: vis[a_seen] = 0; break;
                case 1: vis[a_seen] &= vis[a_seen] - 1; break;  // one player of it less
                case 2: vis[an_unseen] |= 1u << (g.next() % 32); break;
                case 3: w.vision->explored[a_seen] = 0; break;
                default: vis.back() ^= 1u << (g.next() % 32); break;
            }
            const World fresh = fresh_update(w);
            w.update_vision();
            expect_same(w, fresh, what);
            EXPECT_EQ(w.vision->fresh_updates(), ++fresh_so_far) << what;
        }
    }
}

TEST(VisionCoverage, ACopiedWorldGoesOnFromTheOriginalsCoverage) {
    fixtures::VisionWorldSpec spec;
    spec.seed = 9;
    World w = fixtures::random_vision_world(spec);
    w.update_vision();
    World copy = w;
    fixtures::shuffle_vision_world(w, 1);
    fixtures::shuffle_vision_world(copy, 2);
    for (World* x : {&w, &copy}) {
        const World fresh = fresh_update(*x);
        x->update_vision();
        expect_same(*x, fresh, x == &w ? "original" : "copy");
        EXPECT_EQ(x->vision->fresh_updates(), 1u) << (x == &w ? "original" : "copy");
    }
}

TEST(VisionCoverage, TheScriptedMatchKeepsItsCoverageTickAfterTick) {
    // Two players mining, building and fighting: the match with the kept coverage and the same
    // match updated from nothing each tick stay equal, grids and seen-by masks, every tick.
    World kept = fixtures::long_match(fixtures::LongMatchSize{2, 30, 8, 64});
    World fresh = kept;
    for (int t = 0; t < 1500; ++t) {
        fixtures::long_match_script(kept, kept.tick + 1);
        fixtures::long_match_script(fresh, fresh.tick + 1);
        kept.step();
        fresh.vision->forget_terrain();
        fresh.step();
        expect_same(kept, fresh, "tick " + std::to_string(kept.tick));
    }
    // Scanner sweeps and the like start it afresh; everything else is followed.
    EXPECT_LT(kept.vision->fresh_updates(), 20u);
}

}  // namespace
}  // namespace vornakel::vision_test
