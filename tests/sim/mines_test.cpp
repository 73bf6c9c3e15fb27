/*
 * Checks how step_mines drives a mine: waiting, burrowing, watching for an enemy, coming up,
 * chasing, and detonating or giving up. mine_tables and mine_world supply fixed sizes, speeds and
 * teams, and the tests put a mine straight into the state they need. They call step_mines without
 * World::step, so w.tick is set by hand; a mine's delays are measured against that tick through
 * mine_armed_tick, 60 ticks to arm and 4 to go under or come up. Gaps between boxes are in pixels,
 * unit positions in 1/256.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t MINE = 13;
constexpr std::uint16_t TROOPER = 0;  // ground unit, half-size 8 px
constexpr std::uint16_t FLYER = 42;
constexpr std::uint16_t HALL = 106;
constexpr std::uint16_t IGNORED = 50;  // per-unit byte 0xC1

void set_box(UnitType& t, std::uint16_t h) {
    t.extent_left = t.extent_right = t.extent_up = t.extent_down = h;
}

// Hands back the builder and not the finished data, so that a test can cut the tables before
// building them.
GameDataBuilder mine_tables() {
    GameDataBuilder b;
    set_box(b.unit(MINE), 7);
    b.unit(MINE).flingy = 5;
    b.flingy(5, FlingyType{.top_speed = 1024});
    set_box(b.unit(TROOPER), 8);
    set_box(b.unit(FLYER), 8);
    b.unit(FLYER).flags = unit_flags::FLYER;
    set_box(b.unit(HALL), 40);
    b.unit(HALL).flags = unit_flags::BUILDING;
    set_box(b.unit(IGNORED), 8);
    b.unit(IGNORED).unit_byte = 0xC1;
    b.weapon(6, WeaponType{.target_flags = 0x2, .damage_amount = 125});
    return b;
}

SharedGameData mine_data() {
    static const SharedGameData data = mine_tables().build();
    return data;
}

constexpr std::int32_t fx(std::int32_t px) { return px * 256; }

// Players 0 and 1 on different teams, player 2 on player 0's team.
World mine_world(SharedGameData data = mine_data()) {
    World w = WorldBuilder(std::move(data)).players({Race::Veveda, Race::Vare, Race::Vedadod}).build();
    w.players[0].team = 1;
    w.players[1].team = 2;
    w.players[2].team = 1;
    // Far enough from 0 to tell a set armed tick from an untouched one: a mine that re-arms shows
    // 160, one left alone 0.
    w.tick = 100;
    return w;
}

std::size_t add(World& w, std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
    return w.spawn(owner, type, x, y).value();  // a refusal fails the test
}

// Puts a mine in mid-chase: above ground, with a target, and armed at the current tick so that no
// unburrowing delay is left to wait out.
void chase(World& w, std::size_t mine, std::size_t target) {
    SimUnit& m = w.units[mine];
    m.target = w.units[target].id;
    m.status.burrowed = false;
    m.mine_armed_tick = w.tick;
}

TEST(SpiderMine, DetonatesWithinThirtyPixelsAndGivesUpAtFiveSeventySeven) {
    struct Case {
        std::int32_t gap;  // px between the boxes
        bool detonates;
        bool chases;
    };
    // Both limits are tried on either side: 30 detonates and 31 chases, 576 still chases and 577
    // gives up.
    const std::vector<Case> cases = {{0, true, false}, {30, true, false}, {31, false, true},
                                     {576, false, true}, {577, false, false}, {900, false, false}};
    for (const auto& c : cases) {
        World w = mine_world();
        // The mine's box ends at 107 px, the trooper's starts 8 px left of its centre.
        const auto m = add(w, 0, MINE, 100, 500);
        const auto t = add(w, 1, TROOPER, 115 + c.gap, 500);
        ASSERT_EQ(w.units_distance_px(m, t), c.gap);
        chase(w, m, t);
        // Planted so that a mine giving up can be seen to clear it.
        w.units[m].waypoints.push_back(Point{1, 1});
        w.step_mines();
        const SimUnit& mine = w.units[m];
        EXPECT_EQ(!mine.alive, c.detonates) << c.gap;
        if (c.detonates) continue;
        if (c.chases) {
            EXPECT_EQ(mine.target, w.units[t].id) << c.gap;
            EXPECT_GT(mine.x, fx(100)) << c.gap << ": moves toward the target";
            EXPECT_EQ(mine.mine_armed_tick, 100u) << c.gap;
        } else {
            EXPECT_FALSE(mine.target) << c.gap;
            EXPECT_TRUE(mine.waypoints.empty()) << c.gap;
            EXPECT_FALSE(mine.path_goal) << c.gap;
            EXPECT_EQ(mine.mine_armed_tick, 160u) << c.gap << ": re-arms 60 ticks later";
            EXPECT_EQ(mine.x, fx(100)) << c.gap;
        }
    }
}

TEST(SpiderMine, GivesUpWhenTheTargetTakesOffOrDies) {
    for (const bool dies : {false, true}) {
        World w = mine_world();
        const auto m = add(w, 0, MINE, 100, 500);
        // The gap is 85 px, well inside the chase range, so distance cannot be the reason for
        // giving up.
        const auto t = add(w, 1, TROOPER, 200, 500);
        chase(w, m, t);
        if (dies) {
            // Set directly because kill_unit would also clear the mine's target, and the case
            // needs step_mines to find a dead one.
            w.units[t].alive = false;  // a death that left the mine's target in place
        } else {
            w.units[t].lifted = true;
        }
        w.step_mines();
        EXPECT_TRUE(w.units[m].alive) << dies;
        EXPECT_FALSE(w.units[m].target) << dies;
        EXPECT_EQ(w.units[m].mine_armed_tick, 160u) << dies;
    }
}

TEST(SpiderMine, WatchesASquareOfNinetySixPixels) {
    struct Case {
        std::string name;
        std::int32_t dx, dy;  // 1/256 px from the mine
        bool seen;
    };
    // 24576 is 96 px in 1/256. The corner lies about 136 px away in a straight line and is still
    // seen, so each axis is checked separately, with 96 included.
    const std::vector<Case> cases = {
        {"corner", 24576, 24576, true},
        {"corner, other side", -24576, -24576, true},
        {"one step right of it", 24577, 0, false},
        {"one step above it", 0, -24577, false},
        {"near", 2560, 0, true},
    };
    for (const auto& c : cases) {
        World w = mine_world();
        const auto m = add(w, 0, MINE, 1000, 1000);
        const auto t = add(w, 1, TROOPER, 0, 0);
        w.units[t].x = fx(1000) + c.dx;
        w.units[t].y = fx(1000) + c.dy;
        w.units[m].status.burrowed = true;
        w.units[m].mine_armed_tick = 50;
        w.step_mines();
        const SimUnit& mine = w.units[m];
        if (c.seen) {
            EXPECT_EQ(mine.target, w.units[t].id) << c.name;
            EXPECT_FALSE(mine.status.burrowed) << c.name;
            EXPECT_EQ(mine.mine_armed_tick, 104u) << c.name << ": unburrowing takes 4 ticks";
        } else {
            EXPECT_FALSE(mine.target) << c.name;
            EXPECT_TRUE(mine.status.burrowed) << c.name;
            EXPECT_EQ(mine.mine_armed_tick, 50u) << c.name;
        }
    }
}

TEST(SpiderMine, PicksTheNearestAndTheLowerIndexOnTies) {
    struct Case {
        std::string name;
        std::vector<std::int32_t> xs;  // candidates at (x, 1000) px
        std::size_t want;              // candidate number
    };
    // Distances are 50 and 50 in the ties, then 50 and 30, and last 10, 60 and 20. Swapping the
    // tied sides shows that the index decides and not the direction.
    const std::vector<Case> cases = {
        {"tie, lower one left", {950, 1050}, 0},
        {"tie, lower one right", {1050, 950}, 0},
        {"nearer later one", {950, 1030}, 1},
        {"nearer first one", {1010, 940, 1020}, 0},
    };
    for (const auto& c : cases) {
        World w = mine_world();
        const auto m = add(w, 0, MINE, 1000, 1000);
        std::vector<std::size_t> cand;
        for (std::int32_t x : c.xs) cand.push_back(add(w, 1, TROOPER, x, 1000));
        w.units[m].status.burrowed = true;
        w.step_mines();
        EXPECT_EQ(w.units[m].target, w.units[cand[c.want]].id) << c.name;
    }
}

TEST(SpiderMine, IgnoresWhatMayNotTriggerIt) {
    struct Case {
        std::string name;
        std::uint16_t type;
        std::uint8_t owner;
        // A plain function pointer, which the lambdas fit because they capture nothing. setup runs
        // after both units exist, since it takes their indexes.
        void (*setup)(World&, std::size_t mine, std::size_t candidate);
        bool picked;
    };
    const auto none = [](World&, std::size_t, std::size_t) {};
    // Rescuable and neutral each appear twice, once for the candidate's player and once for the
    // mine's: either side being so keeps the mine from picking.
    const std::vector<Case> cases = {
        {"an enemy ground unit", TROOPER, 1, none, true},
        {"an enemy of a player outside the list", TROOPER, 9, none, true},
        {"a flyer", FLYER, 1, none, false},
        {"a lifted unit", TROOPER, 1, [](World& w, std::size_t, std::size_t c) { w.units[c].lifted = true; }, false},
        {"a building", HALL, 1, none, false},
        {"per-unit byte 0xC1", IGNORED, 1, none, false},
        {"an ally", TROOPER, 2, none, false},
        {"its own side", TROOPER, 0, none, false},
        {"a rescuable player", TROOPER, 1, [](World& w, std::size_t, std::size_t) { w.players[1].rescuable = true; }, false},
        {"a neutral player", TROOPER, 1, [](World& w, std::size_t, std::size_t) { w.players[1].neutral = true; }, false},
        {"an invulnerable unit", TROOPER, 1, [](World& w, std::size_t, std::size_t c) { w.units[c].invincible = true; }, false},
        {"a dead unit", TROOPER, 1, [](World& w, std::size_t, std::size_t c) { w.kill_unit(c); }, false},
        {"mine of a rescuable player", TROOPER, 1, [](World& w, std::size_t, std::size_t) { w.players[0].rescuable = true; }, false},
        {"mine of a neutral player", TROOPER, 1, [](World& w, std::size_t, std::size_t) { w.players[0].neutral = true; }, false},
    };
    for (const auto& c : cases) {
        World w = mine_world();
        const auto m = add(w, 0, MINE, 1000, 1000);
        // 20 px away, well inside the watched square, so distance never stops the pick. spawn_px
        // also serves the case whose owner is outside the player list.
        const auto t = w.spawn_px(c.owner, c.type, 1020, 1000);
        ASSERT_TRUE(t);
        w.units[m].status.burrowed = true;
        c.setup(w, m, *t);
        w.step_mines();
        EXPECT_EQ(w.units[m].target.has_value(), c.picked) << c.name;
        EXPECT_EQ(w.units[m].status.burrowed, !c.picked) << c.name;
    }
}

TEST(SpiderMine, ArmsBurrowsUnburrowsAndDetonates) {
    World w = mine_world();
    w.tick = 1;
    const auto m = add(w, 0, MINE, 1000, 1000);
    w.units[m].waypoints.push_back(Point{5, 5});
    w.units[m].path_goal = Point{5, 5};
    w.step_mines();
    // The first step sets the armed tick to 1 + 60. Burrowing takes 4 more, so the mine stays
    // above ground through 64 and is under at 65.
    EXPECT_EQ(w.units[m].mine_armed_tick, 61u);
    for (std::uint64_t t = 2; t <= 64; ++t) {
        w.tick = t;
        w.step_mines();
        ASSERT_FALSE(w.units[m].status.burrowed) << t;
    }
    w.tick = 65;
    w.step_mines();
    EXPECT_TRUE(w.units[m].status.burrowed);
    EXPECT_TRUE(w.units[m].waypoints.empty());
    EXPECT_FALSE(w.units[m].path_goal);

    const auto enemy = add(w, 1, TROOPER, 1030, 1000);  // a gap of 15 px
    w.tick = 70;
    w.step_mines();
    EXPECT_EQ(w.units[m].target, w.units[enemy].id);
    EXPECT_EQ(w.units[m].mine_armed_tick, 74u);
    // The gap is already within 30 px, so the mine needs no chase, but it must not go off before
    // the 4 ticks from 70 are over.
    for (std::uint64_t t = 71; t <= 73; ++t) {
        w.tick = t;
        w.step_mines();
        ASSERT_TRUE(w.units[m].alive) << t << ": still unburrowing";
    }
    w.tick = 74;
    w.step_mines();
    EXPECT_FALSE(w.units[m].alive);
}

TEST(SpiderMine, FrozenMinesDoNothingAndUnknownTargetsCountAsNone) {
    World w = mine_world();
    const auto locked = add(w, 0, MINE, 100, 100);
    const auto stased = add(w, 0, MINE, 300, 100);
    const auto lost = add(w, 0, MINE, 500, 100);
    w.units[locked].status.lockdown_timer = 2;
    w.units[stased].status.stasis_timer = 2;
    // Id 9999 belongs to no unit, so the mine goes back to waiting and, armed at 90 and now past
    // 94, burrows.
    w.units[lost].target = 9999;
    w.units[lost].mine_armed_tick = 90;
    w.step_mines();
    // A working mine would have been given 160 here; lockdown and stasis keep the armed tick at 0.
    EXPECT_EQ(w.units[locked].mine_armed_tick, 0u);
    EXPECT_EQ(w.units[stased].mine_armed_tick, 0u);
    EXPECT_TRUE(w.units[lost].status.burrowed);
}

TEST(SpiderMine, EveryMineThatArrivesDetonatesEvenWithoutItsWeapon) {
    GameDataBuilder short_table = mine_tables();
    // Leaves weapons 0 to 5, so number 6, the one mine_tables sets up, is gone. The mine must
    // still be spent when it arrives.
    short_table.data().weapons.resize(6);
    for (SharedGameData data : {mine_data(), short_table.build()}) {
        World w = mine_world(data);
        const auto a = add(w, 0, MINE, 100, 500);
        const auto ta = add(w, 1, TROOPER, 130, 500);
        const auto b = add(w, 0, MINE, 100, 900);
        const auto tb = add(w, 1, TROOPER, 130, 900);
        chase(w, a, ta);
        chase(w, b, tb);
        // Each pair has a gap of 15 px and the pairs stand 400 px apart. Both mines must go in
        // this one step, so the first detonation may not end the loop for the rest.
        w.step_mines();
        EXPECT_FALSE(w.units[a].alive) << data->weapons.size();
        EXPECT_FALSE(w.units[b].alive) << data->weapons.size();
        EXPECT_EQ(w.players[0].units_lost, 2) << data->weapons.size();
    }
}

}  // namespace
}  // namespace vornakel::sim
