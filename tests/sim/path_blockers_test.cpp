// The blockers of path planning as the plain scan of every unit finds them, call after call, while
// the units that may block die, finish, lift, open, move, change type and appear in between.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/rng.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t TROOPER = 0;
constexpr std::uint16_t HALL = 106;
constexpr std::uint16_t DEPOT = 109;    // a building of no size: never a blocker
constexpr std::uint16_t BARRACKS = 111;  // a box reaching past its centre on one side
constexpr std::uint16_t MINERALS = 176;
constexpr std::uint16_t GEYSER = 188;
constexpr std::uint16_t DOOR = 205;
constexpr std::uint16_t TYPES[] = {TROOPER, HALL, DEPOT, BARRACKS, MINERALS, GEYSER, DOOR};

void set_box(UnitType& t, std::uint16_t left, std::uint16_t up, std::uint16_t right, std::uint16_t down) {
    t.extent_left = left;
    t.extent_up = up;
    t.extent_right = right;
    t.extent_down = down;
}

// Two tables that give the same types other boxes, so that a box kept from one table shows
// when a World of the other asks.
SharedGameData blocker_data(bool other_boxes) {
    GameDataBuilder b;
    const std::uint16_t k = other_boxes ? 3 : 0;
    set_box(b.unit(TROOPER), 8, 8, 8, 8);
    b.unit(TROOPER).hit_points = 40 * 256;
    for (const std::uint16_t t : {HALL, DEPOT, BARRACKS}) {
        b.unit(t).flags = unit_flags::BUILDING;
        b.unit(t).hit_points = 500 * 256;
    }
    set_box(b.unit(HALL), 40 + k, 32, 40, 32 + k);
    set_box(b.unit(BARRACKS), static_cast<std::uint16_t>(-12 - k), 20, 30, static_cast<std::uint16_t>(-4));
    set_box(b.unit(MINERALS), 16, 8 + k, 16, 8);
    set_box(b.unit(GEYSER), 32, 16, 32 + k, 16);
    set_box(b.unit(DOOR), 24 + k, 8, 24, 8);
    return b.build();
}

// The blockers by a look at every unit and its type record.
std::vector<path::BlockBox> plain_blockers(const World& w) {
    std::vector<path::BlockBox> all;
    for (const SimUnit& u : w.units) {
        const UnitType* t = w.unit_type_record(u.unit_type);
        if (!t) continue;
        const std::int32_t l = static_cast<std::int16_t>(t->extent_left);
        const std::int32_t up = static_cast<std::int16_t>(t->extent_up);
        const std::int32_t r = static_cast<std::int16_t>(t->extent_right);
        const std::int32_t d = static_cast<std::int16_t>(t->extent_down);
        const bool door = u.unit_type >= 205 && u.unit_type <= 208;
        const bool solid = is_resource_type(u.unit_type) || (t->flags & unit_flags::BUILDING) != 0;
        if (!door && !(solid && (l + r > 0 || up + d > 0))) continue;
        if (!u.alive || !u.completed) continue;
        if (door ? (u.blocker_flag & 1) == 0 : u.lifted) continue;
        const std::int32_t px = fixed_to_px(u.x), py = fixed_to_px(u.y);
        all.push_back({px - l, py - up, px + r, py + d});
    }
    return all;
}

struct Rng {
    Lcg lcg;
    std::uint32_t below(std::uint32_t n) { return lcg.next() % n; }
};

World blocker_world(Rng& rng, bool other_boxes) {
    World w = WorldBuilder(blocker_data(other_boxes)).size(64, 64).build();
    const int units = 20 + static_cast<int>(rng.below(40));
    for (int k = 0; k < units; ++k) {
        const std::uint16_t type = TYPES[rng.below(std::size(TYPES))];
        const auto i = w.spawn_px(0, type, 64 + static_cast<std::int32_t>(rng.below(1900)),
                                  64 + static_cast<std::int32_t>(rng.below(1900)));
        if (i && type == DOOR) w.units[*i].set_doodad_enabled(rng.below(2) == 0);
    }
    return w;
}

// What changes a unit's part in the blockers, or nothing at all, between two collections.
enum class Change { None, Alive, Completed, Lifted, Door, Move, Type, Spawn, Clobber, Assign };
constexpr Change CHANGES[] = {Change::None, Change::None,      Change::Alive, Change::Completed,
                              Change::Lifted, Change::Door,    Change::Move,  Change::Move,
                              Change::Type,   Change::Spawn,   Change::Clobber, Change::Assign};

void apply(World& w, Rng& rng, Change c) {
    SimUnit& u = w.units[rng.below(static_cast<std::uint32_t>(w.units.size()))];
    switch (c) {
        case Change::None: break;
        case Change::Alive: u.alive = !u.alive; break;
        case Change::Completed: u.completed = !u.completed; break;
        case Change::Lifted: u.lifted = !u.lifted; break;
        case Change::Door: u.set_doodad_enabled((u.blocker_flag & 1) == 0); break;
        case Change::Move:
            // Within a pixel as often as across several, and to the left of the map's edge.
            u.x += static_cast<std::int32_t>(rng.below(rng.below(2) == 0 ? 512 : 8192)) - 256;
            u.y += static_cast<std::int32_t>(rng.below(700)) - 350;
            break;
        case Change::Type:
            u.unit_type = TYPES[rng.below(std::size(TYPES))];
            w.unit_type_changed();
            break;
        case Change::Spawn:
            (void)w.spawn_px(0, TYPES[rng.below(std::size(TYPES))], 64 + static_cast<std::int32_t>(rng.below(1900)),
                             64 + static_cast<std::int32_t>(rng.below(1900)));
            break;
        case Change::Clobber:
            // The list is a public member: what another hand left there must not pass for it.
            if (w.path_blockers.empty()) w.path_blockers.push_back({1, 2, 3, 4});
            else w.path_blockers.pop_back();
            break;
        case Change::Assign: {
            // An assigned World starts over with no plans and no candidate list.
            const World copy = w;
            w = copy;
            break;
        }
    }
}

// Call after call the list is the plain scan's, and the plans' generation moves on exactly when
// the list differs from the last call's (or the World has none yet).
TEST(PathBlockers, EveryCollectionMatchesThePlainScan) {
    Rng rng{Lcg{0x5EED1234}};
    int changed = 0, kept = 0;
    for (int world = 0; world < 30; ++world) {
        World w = blocker_world(rng, world % 2 == 1);
        std::vector<path::BlockBox> last;
        for (int call = 0; call < 120; ++call) {
            const Change c = CHANGES[rng.below(std::size(CHANGES))];
            apply(w, rng, c);
            const std::uint64_t before = w.path_work.memo.generation;
            w.collect_path_blockers();
            const std::vector<path::BlockBox> want = plain_blockers(w);
            ASSERT_EQ(w.path_blockers, want) << "world " << world << ", call " << call;
            const bool moved_on = before == 0 || want != last;
            EXPECT_EQ(w.path_work.memo.generation, before + (moved_on ? 1 : 0))
                << "world " << world << ", call " << call;
            EXPECT_EQ(w.path_work.memo.blockers_seen, want) << "world " << world << ", call " << call;
            (moved_on ? changed : kept) += 1;
            last = want;
        }
    }
    // Both the answers found unchanged and the rebuilt ones were tried many times.
    EXPECT_GT(changed, 1000);
    EXPECT_GT(kept, 1000);
}

// A World with nothing that blocks starts the plans' first generation all the same, fresh or
// assigned, and stays in it while nothing changes.
TEST(PathBlockers, AWorldWithoutBlockersStartsAGeneration) {
    struct Case {
        std::vector<std::uint16_t> types;
        bool lift;
        const char* what;
    } const cases[] = {
        {{}, false, "no units"},
        {{TROOPER, TROOPER, DEPOT}, false, "walkers and a building of no size"},
        {{HALL, TROOPER}, true, "a lifted hall"},
    };
    for (const Case& c : cases) {
        for (const bool assigned : {false, true}) {
            World w = WorldBuilder(blocker_data(false)).size(32, 32).build();
            for (const std::uint16_t t : c.types) {
                const std::size_t i = w.spawn_px(0, t, 300, 300).value();
                w.units[i].lifted = c.lift;
            }
            if (assigned) {
                w.collect_path_blockers();
                const World copy = w;
                w = copy;
            }
            for (int call = 0; call < 2; ++call) {
                w.collect_path_blockers();
                EXPECT_TRUE(w.path_blockers.empty()) << c.what;
                EXPECT_EQ(w.path_work.memo.generation, 1u) << c.what << (assigned ? ", assigned" : "");
            }
        }
    }
}

// Worlds on two type tables with other boxes for the same types take turns: each collection
// uses the boxes of its own World's table.
TEST(PathBlockers, WorldsOfTwoTablesTakingTurnsUseTheirOwnBoxes) {
    Rng rng{Lcg{0xB10C}};
    World a = blocker_world(rng, false);
    World b = blocker_world(rng, true);
    for (int call = 0; call < 40; ++call) {
        World& w = call % 2 == 0 ? a : b;
        apply(w, rng, call % 3 == 0 ? Change::Move : Change::None);
        w.collect_path_blockers();
        ASSERT_FALSE(w.path_blockers.empty());
        ASSERT_EQ(w.path_blockers, plain_blockers(w)) << "call " << call;
    }
}

// A World played through steps: buildings burn down, units walk and fight between collections.
TEST(PathBlockers, CollectionsBetweenStepsMatchThePlainScan) {
    Rng rng{Lcg{0xF00D}};
    World w = blocker_world(rng, false);
    for (SimUnit& u : w.units) {
        if (u.unit_type == HALL || u.unit_type == BARRACKS) u.hp = 1 + static_cast<std::int32_t>(rng.below(300));
    }
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        if (w.units[i].unit_type != TROOPER) continue;
        (void)w.issue(w.units[i].id, Order::Move{Point{64 + static_cast<std::int32_t>(rng.below(1900)),
                                                      64 + static_cast<std::int32_t>(rng.below(1900))}});
    }
    std::size_t fewer = 0;
    const std::size_t first = plain_blockers(w).size();
    for (int tick = 0; tick < 200; ++tick) {
        w.step();
        if (tick % 3 == 0) apply(w, rng, CHANGES[rng.below(std::size(CHANGES))]);
        w.collect_path_blockers();
        ASSERT_EQ(w.path_blockers, plain_blockers(w)) << "tick " << tick;
        fewer = std::max(fewer, first - std::min(first, w.path_blockers.size()));
    }
    EXPECT_GT(fewer, 0u);  // some blocker went during the play
}

// The check that finds the list unchanged compares every edge of every box: a blocker whose new
// type moves one edge alone, and a list another hand edited in place to the same length, are
// both seen as changes.
TEST(PathBlockers, AChangeOfOneEdgeIsSeen) {
    constexpr std::uint16_t BASE = HALL;
    // Four more buildings, each with the hall's box but one edge.
    constexpr std::uint16_t ONE_EDGE[] = {113, 114, 116, 122};
    GameDataBuilder b;
    for (const std::uint16_t t : {BASE, ONE_EDGE[0], ONE_EDGE[1], ONE_EDGE[2], ONE_EDGE[3]}) {
        b.unit(t).flags = unit_flags::BUILDING;
        b.unit(t).hit_points = 500 * 256;
        set_box(b.unit(t), 40, 32, 40, 32);
    }
    b.unit(ONE_EDGE[0]).extent_left = 41;
    b.unit(ONE_EDGE[1]).extent_up = 33;
    b.unit(ONE_EDGE[2]).extent_right = 41;
    b.unit(ONE_EDGE[3]).extent_down = 33;
    const SharedGameData data = b.build();
    World start = WorldBuilder(data).size(32, 32).build();
    for (const std::int32_t x : {200, 400, 600}) (void)start.spawn_px(0, BASE, x, 300).value();
    // A copy starts with no plans: each case collects its first list itself.
    const auto fresh_world = [&] {
        World w = start;
        w.collect_path_blockers();
        return w;
    };

    for (std::size_t edge = 0; edge < 4; ++edge) {
        for (std::size_t at = 0; at < 3; ++at) {
            World w = fresh_world();
            const std::uint64_t before = w.path_work.memo.generation;
            w.units[at].unit_type = ONE_EDGE[edge];
            w.unit_type_changed();
            w.collect_path_blockers();
            EXPECT_EQ(w.path_blockers, plain_blockers(w)) << "edge " << edge << ", unit " << at;
            EXPECT_EQ(w.path_work.memo.generation, before + 1) << "edge " << edge << ", unit " << at;
        }
    }

    struct Edit {
        std::size_t box;
        std::int32_t path::BlockBox::*edge;
        const char* what;
    } const edits[] = {
        {0, &path::BlockBox::left, "first box, left"},     {0, &path::BlockBox::top, "first box, top"},
        {1, &path::BlockBox::right, "middle box, right"},  {2, &path::BlockBox::bottom, "last box, bottom"},
        {2, &path::BlockBox::left, "last box, left"},
    };
    for (const Edit& e : edits) {
        World w = fresh_world();
        const std::vector<path::BlockBox> want = w.path_blockers;
        ASSERT_EQ(want.size(), 3u);
        const std::uint64_t before = w.path_work.memo.generation;
        w.path_blockers[e.box].*e.edge += 1;
        w.collect_path_blockers();
        EXPECT_EQ(w.path_blockers, want) << e.what;
        // The units are as they were: the plans' generation holds.
        EXPECT_EQ(w.path_work.memo.generation, before) << e.what;
    }
}

}  // namespace
}  // namespace vornakel::sim
