#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/rng.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t SOLDIER = 30;    // weapon 1 at air and ground, 100 px; sees 96 px
constexpr std::uint16_t TANK = 31;       // ground weapon 2: 50 to 200 px; nothing against air
constexpr std::uint16_t AIR_ONLY = 32;   // air weapon 3 (air flag only)
constexpr std::uint16_t AIR_GROUND = 33; // air weapon 4 (air and ground flags)
constexpr std::uint16_t TURRETED = 34;   // fires through subunit 35
constexpr std::uint16_t TURRET = 35;
constexpr std::uint16_t LOST_TURRET = 36;  // subunit 228: no weapon
constexpr std::uint16_t SPOTTER = 37;    // weapon 1, acquisition range 8 tiles (256 px)
constexpr std::uint16_t DUMMY = 40;      // unarmed ground unit
constexpr std::uint16_t BIRD = 41;       // unarmed flyer
constexpr std::uint16_t CLOAKER = 1;     // weapon 1; hides while cloaked
constexpr std::uint16_t CARRIER = 72;
constexpr std::uint16_t LONG_GUN = 75;   // weapon 1, +64 px
constexpr std::uint16_t DEPOT = 110;     // a building that can lift off
constexpr std::uint16_t ADDON = 107;

void set_box(UnitType& t, std::uint16_t h) {
    t.extent_left = t.extent_up = t.extent_right = t.extent_down = h;
}

GameDataBuilder targeting_builder() {
    GameDataBuilder b;
    using namespace target_flags;
    b.weapon(1, WeaponType{.target_flags = AIR | GROUND, .max_range = 100});
    b.weapon(2, WeaponType{.target_flags = GROUND, .min_range = 50, .max_range = 200});
    b.weapon(3, WeaponType{.target_flags = AIR, .max_range = 100});
    b.weapon(4, WeaponType{.target_flags = AIR | GROUND, .max_range = 100});
    for (std::uint16_t t : {SOLDIER, TANK, AIR_ONLY, AIR_GROUND, TURRETED, LOST_TURRET, SPOTTER,
                            DUMMY, BIRD, CLOAKER, CARRIER, LONG_GUN}) {
        set_box(b.unit(t), 8);
    }
    b.unit(SOLDIER).ground_weapon = 1;
    b.unit(SOLDIER).air_weapon = 1;
    b.unit(SOLDIER).target_acquisition_range = 3;
    b.unit(TANK).ground_weapon = 2;
    b.unit(AIR_ONLY).air_weapon = 3;
    b.unit(AIR_GROUND).air_weapon = 4;
    b.unit(TURRETED).ground_weapon = 130;
    b.unit(TURRETED).subunit = TURRET;
    b.unit(TURRET).ground_weapon = 1;
    b.unit(TURRET).target_acquisition_range = 5;
    b.unit(LOST_TURRET).ground_weapon = 130;
    b.unit(LOST_TURRET).subunit = 228;
    b.unit(SPOTTER).ground_weapon = 1;
    b.unit(SPOTTER).target_acquisition_range = 8;
    b.unit(BIRD).flags = unit_flags::FLYER;
    b.unit(CLOAKER).ground_weapon = 1;
    b.unit(LONG_GUN).ground_weapon = 1;
    // Types with upgrade range bonuses, for the crowded-field comparison.
    for (std::uint16_t t : {0, 3, 17}) set_box(b.unit(t), 6);
    b.unit(0).ground_weapon = 1;
    b.unit(0).air_weapon = 1;
    b.unit(3).ground_weapon = 2;
    b.unit(3).air_weapon = 4;
    b.unit(17).air_weapon = 1;
    set_box(b.unit(DEPOT), 20);
    b.unit(DEPOT).flags = unit_flags::BUILDING;
    set_box(b.unit(ADDON), 10);
    b.unit(ADDON).flags = unit_flags::BUILDING;
    return b;
}

SharedGameData targeting_data() {
    static const SharedGameData data = targeting_builder().build();
    return data;
}

World make_world() {
    World w = WorldBuilder(targeting_data())
                  .size(64, 64)
                  .players({Race::Veveda, Race::Vare, Race::Vedadod, Race::Veveda, Race::Vare})
                  .build();
    for (std::uint8_t p = 0; p < w.players.size(); ++p) w.players[p].team = p;
    return w;
}

std::size_t add(World& w, std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
    return w.spawn_px(owner, type, x, y).value();  // a refusal fails the test
}

std::optional<std::uint32_t> id_of(const World& w, std::size_t i) { return w.units[i].id; }

TEST(Hostility, TeamsRescuableNeutralAndOwnersWithoutAPlayer) {
    World w = make_world();
    w.players[2].team = 0;  // allied with player 0
    w.players[3].rescuable = true;
    w.players[4].neutral = true;
    struct Case {
        std::uint8_t a, t;
        bool hostile;
    } cases[] = {
        {0, 1, true},    {1, 0, true},    {0, 2, false},   {2, 0, false}, {0, 0, false},
        {0, 3, false},   {3, 0, false},   {0, 4, false},   {4, 1, false}, {0, 200, true},
        {200, 0, true},  {200, 3, false}, {3, 200, false}, {4, 200, false}, {200, 201, true},
        {200, 200, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(w.hostile(c.a, c.t), c.hostile) << int(c.a) << " -> " << int(c.t);
    }
}

TEST(Weapons, SubunitsMustBeValidAndLiftedBuildingsTakeTheAirWeapon) {
    World w = make_world();
    const auto turreted = add(w, 0, TURRETED, 100, 100);
    const auto lost = add(w, 0, LOST_TURRET, 100, 100);
    const auto dummy = add(w, 1, DUMMY, 150, 100);
    ASSERT_TRUE(w.weapon_for(turreted, dummy));
    EXPECT_EQ(w.weapon_for(turreted, dummy)->id, 1);
    EXPECT_FALSE(w.weapon_for(lost, dummy));

    const auto air = add(w, 0, AIR_ONLY, 100, 100);
    const auto depot = add(w, 1, DEPOT, 150, 100);
    EXPECT_FALSE(w.weapon_for(air, depot));  // a grounded building: the ground slot, none
    w.units[depot].lifted = true;
    ASSERT_TRUE(w.weapon_for(air, depot));
    EXPECT_EQ(w.weapon_for(air, depot)->id, 3);
}

TEST(Targeting, DistanceIdsOfKnownAndUnknownIds) {
    World w = make_world();
    const auto a = add(w, 0, DUMMY, 100, 100);
    const auto b = add(w, 1, DUMMY, 103, 104);
    EXPECT_EQ(w.distance_ids(a, w.units[b].id), 5u * 256);
    EXPECT_EQ(w.distance_ids(a, 0), 0x7FFFFFFFu);
    EXPECT_EQ(w.distance_ids(a, 999), 0x7FFFFFFFu);
    w.kill_unit(b);  // dead units stay known
    EXPECT_EQ(w.distance_ids(a, w.units[b].id), 5u * 256);
    w.units[b].x = 1 << 30;
    w.units[a].x = -(1 << 30);
    w.units[b].y = w.units[a].y;
    EXPECT_EQ(w.distance_ids(a, w.units[b].id), 1u << 31);  // 64-bit differences, no wrap
    w.id_map.clear();
    EXPECT_EQ(w.distance_ids(a, w.units[b].id), 0x7FFFFFFFu);
}

struct RangeCase {
    std::string name;
    std::uint16_t attacker;
    std::uint16_t target;
    std::int32_t gap;  // px between the boxes on x
    bool acquired;
};

TEST(Targeting, RangesMinimumRangesAndBonuses) {
    const std::vector<RangeCase> cases = {
        {"weapon range beyond the acquisition range", SOLDIER, DUMMY, 100, true},
        {"one past the weapon range", SOLDIER, DUMMY, 101, false},
        {"flyers with the air weapon", SOLDIER, BIRD, 100, true},
        {"acquisition range beyond the weapon", SPOTTER, DUMMY, 256, true},
        {"one past the acquisition range", SPOTTER, DUMMY, 257, false},
        {"range bonus of type 75", LONG_GUN, DUMMY, 164, true},
        {"one past the bonus", LONG_GUN, DUMMY, 165, false},
        {"inside the minimum range", TANK, DUMMY, 49, false},
        {"at the minimum range", TANK, DUMMY, 50, true},
        {"overlapping boxes with a minimum range", TANK, DUMMY, -20, false},
        {"overlapping boxes without one", SOLDIER, DUMMY, -20, true},
        {"no weapon against flyers", TANK, BIRD, 60, false},
        {"through the subunit, its acquisition range", TURRETED, DUMMY, 160, true},
        {"past the subunit's acquisition range", TURRETED, DUMMY, 161, false},
        {"invalid subunit: nothing", LOST_TURRET, DUMMY, 0, false},
        {"no weapon and no range", DUMMY, DUMMY, 0, false},
    };
    for (const auto& c : cases) {
        World w = make_world();
        const auto a = add(w, 0, c.attacker, 500, 500);
        const auto t = add(w, 1, c.target, 500 + 16 + c.gap, 500);
        EXPECT_EQ(w.acquire_target(a), c.acquired ? id_of(w, t) : std::nullopt) << c.name;
    }
}

TEST(Targeting, TheNearestWinsAndTiesGoToTheEarlierUnit) {
    World w = make_world();
    const auto a = add(w, 0, SOLDIER, 500, 500);
    const auto far = add(w, 1, DUMMY, 500 + 16 + 60, 500);
    const auto left = add(w, 1, DUMMY, 500 - 16 - 40, 500);
    const auto right = add(w, 2, DUMMY, 500 + 16 + 40, 500);
    EXPECT_EQ(w.acquire_target(a), id_of(w, left));
    w.units[left].alive = false;
    EXPECT_EQ(w.acquire_target(a), id_of(w, right));
    w.units[right].x = (500 + 16 + 61) * 256;
    EXPECT_EQ(w.acquire_target(a), id_of(w, far));
}

TEST(Targeting, LiftedBuildingsNeedAnAirWeaponThatAlsoHitsGround) {
    World w = make_world();
    const auto air_only = add(w, 0, AIR_ONLY, 500, 500);
    const auto air_ground = add(w, 0, AIR_GROUND, 500, 500);
    const auto depot = add(w, 1, DEPOT, 500 + 28 + 50, 500);
    EXPECT_FALSE(w.acquire_target(air_only));
    EXPECT_FALSE(w.acquire_target(air_ground));  // grounded: no ground weapon
    w.units[depot].lifted = true;
    EXPECT_FALSE(w.acquire_target(air_only));
    EXPECT_EQ(w.acquire_target(air_ground), id_of(w, depot));
}

struct SkipCase {
    std::string name;
    std::function<void(World&, std::size_t attacker, std::size_t target)> setup;
    bool acquired;
};

TEST(Targeting, CandidatesThatAreSkipped) {
    const std::vector<SkipCase> cases = {
        {"an enemy", [](World&, std::size_t, std::size_t) {}, true},
        {"dead", [](World& w, std::size_t, std::size_t t) { w.units[t].alive = false; }, false},
        {"own unit", [](World& w, std::size_t, std::size_t t) { w.units[t].owner = 0; }, false},
        {"ally", [](World& w, std::size_t, std::size_t) { w.players[1].team = 0; }, false},
        {"rescuable owner", [](World& w, std::size_t, std::size_t) { w.players[1].rescuable = true; },
         false},
        {"neutral owner", [](World& w, std::size_t, std::size_t) { w.players[1].neutral = true; },
         false},
        {"attacker's owner is neutral",
         [](World& w, std::size_t, std::size_t) { w.players[0].neutral = true; }, false},
        {"owner without a player", [](World& w, std::size_t, std::size_t t) { w.units[t].owner = 99; },
         true},
        {"the attacker's transport",
         [](World& w, std::size_t a, std::size_t t) { w.units[a].carried_by = w.units[t].id; }, false},
        {"cloaked, nobody detects",
         [](World& w, std::size_t, std::size_t t) { w.units[t].status.cloaked = true; }, false},
        {"mineral field", [](World& w, std::size_t, std::size_t t) { w.units[t].unit_type = 176; },
         false},
        {"type 188", [](World& w, std::size_t, std::size_t t) { w.units[t].unit_type = 188; }, false},
        {"type 205", [](World& w, std::size_t, std::size_t t) { w.units[t].unit_type = 205; }, false},
        {"type 214", [](World& w, std::size_t, std::size_t t) { w.units[t].unit_type = 214; }, false},
        {"detached add-on", [](World& w, std::size_t, std::size_t t) { w.units[t].unit_type = ADDON; },
         false},
        {"attached add-on",
         [](World& w, std::size_t, std::size_t t) {
             w.units[t].unit_type = ADDON;
             w.units[t].addon_attached = true;
         },
         true},
        {"add-on under construction",
         [](World& w, std::size_t, std::size_t t) {
             w.units[t].unit_type = ADDON;
             w.units[t].completed = false;
         },
         true},
    };
    for (const auto& c : cases) {
        World w = make_world();
        const auto a = add(w, 0, SOLDIER, 500, 500);
        const auto t = add(w, 1, DUMMY, 500 + 16 + 50, 500);
        c.setup(w, a, t);
        EXPECT_EQ(w.acquire_target(a), c.acquired ? id_of(w, t) : std::nullopt) << c.name;
    }
}

TEST(Targeting, CloakedHuntersOnlyOnHoldPosition) {
    World w = make_world();
    const auto c = add(w, 0, CLOAKER, 500, 500);
    const auto t = add(w, 1, DUMMY, 500 + 16 + 50, 500);
    EXPECT_EQ(w.acquire_target(c), id_of(w, t));
    w.units[c].status.cloaked = true;
    EXPECT_FALSE(w.acquire_target(c));
    w.units[c].order = Order::HoldPosition{};
    EXPECT_EQ(w.acquire_target(c), id_of(w, t));
    w.units[c].unit_type = SOLDIER;  // other types hunt while cloaked
    w.units[c].order = Order::Idle{};
    EXPECT_EQ(w.acquire_target(c), id_of(w, t));
}

TEST(Targeting, CarriersWithoutAWeaponLaunchAtCentreDistance) {
    World w = make_world();
    const auto carrier = add(w, 0, CARRIER, 500, 500);
    const auto t = add(w, 1, DUMMY, 500 + 256, 500);
    EXPECT_FALSE(w.acquire_target(carrier));  // empty hangar
    w.units[carrier].hangar_count = 2;
    EXPECT_EQ(w.acquire_target(carrier), id_of(w, t));
    w.units[t].x += 1;  // 1/256 px past 256 px, measured between centres
    EXPECT_FALSE(w.acquire_target(carrier));
    // Types 81 to 83 reach 320 px.
    w.units[carrier].unit_type = 82;
    EXPECT_EQ(w.acquire_target(carrier), id_of(w, t));
}

// The rules as stated, candidate by candidate through the public queries.
std::optional<std::uint32_t> reference_acquire(const World& w, std::size_t index) {
    const SimUnit& u = w.units[index];
    const UnitType& t = w.game_data->units[u.unit_type];
    const auto& weapons = w.game_data->weapons;
    std::int64_t range = t.target_acquisition_range;
    if (t.subunit < 228) range = std::max<std::int64_t>(range, w.game_data->units[t.subunit].target_acquisition_range);
    range *= 32;
    for (bool air : {false, true}) {
        const auto id = w.weapon_slot(t, air);
        if (id < weapons.size()) range = std::max<std::int64_t>(range, weapons[id].max_range);
    }
    if (u.unit_type >= 81 && u.unit_type <= 83) range = std::max<std::int64_t>(range, 320);
    else if (u.unit_type == 72) range = std::max<std::int64_t>(range, 256);
    else if (range == 0) return std::nullopt;
    const bool hides = u.unit_type == 1 || u.unit_type == 16 || u.unit_type == 99 ||
                       u.unit_type == 100 || u.unit_type == 104;
    if (hides && u.status.cloaked && !u.order.is<Order::HoldPosition>()) return std::nullopt;
    range *= 256;
    std::optional<std::uint32_t> best;
    std::int64_t best_d = 0;
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        const SimUnit& c = w.units[i];
        if (!c.alive || c.owner == u.owner || !w.hostile(u.owner, c.owner)) continue;
        const std::uint16_t ct = c.unit_type;
        if (c.completed && !c.addon_attached &&
            (ct == 107 || ct == 108 || ct == 115 || ct == 117 || ct == 118 || ct == 120)) {
            continue;
        }
        if (u.carried_by == c.id) continue;
        if (ct == 176 || ct == 177 || ct == 178 || ct == 188 || ct == 214 || (ct >= 205 && ct <= 208)) continue;
        if (!w.can_see_unit(u.owner, i)) continue;
        std::int64_t d = 0;
        if (const auto weapon = w.weapon_for(index, i)) {
            if (!weapon_can_target(weapon->record.target_flags, w.game_data->units[ct].flags)) continue;
            d = std::int64_t{w.units_distance_px(index, i)} * 256;
            const std::int64_t reach = std::max<std::int64_t>(
                range, (std::int64_t{weapon->record.max_range} + w.weapon_range_bonus_px(index, i)) * 256);
            if (d < std::int64_t{weapon->record.min_range} * 256 || d > reach) continue;
        } else {
            if (!((u.unit_type == 72 || (u.unit_type >= 81 && u.unit_type <= 83)) && u.hangar_count > 0)) continue;
            d = w.distance_ids(index, c.id);
            if (d > range) continue;
        }
        if (!best || d < best_d) {
            best = c.id;
            best_d = d;
        }
    }
    return best;
}

TEST(Targeting, AgreesWithTheRulesOnCrowdedFields) {
    const std::uint16_t types[] = {SOLDIER, TANK, AIR_ONLY, AIR_GROUND, TURRETED, LOST_TURRET, SPOTTER,
                                   DUMMY,   BIRD, CLOAKER,  CARRIER,    LONG_GUN, DEPOT,       ADDON,
                                   0,       3,    17,       176,        82};
    Lcg rng(12345);
    for (int round = 0; round < 40; ++round) {
        World w = make_world();
        w.players[0].upgrade_levels[16] = round % 2;
        w.players[1].upgrade_levels[54] = 1;
        w.players[3].team = 1;
        w.players[4].rescuable = round % 3 == 0;
        w.players[2].neutral = round % 5 == 1;
        // Dense fields and sparse ones, where the grid's far buckets are pruned.
        const std::uint32_t area = round % 2 == 0 ? 600 : 1800;
        for (int k = 0; k < 120; ++k) {
            const auto type = types[rng.next() % std::size(types)];
            const auto owner = static_cast<std::uint8_t>(rng.next() % 6);  // 5: no player
            const auto i = add(w, owner, type, 200 + static_cast<std::int32_t>(rng.next() % area),
                               200 + static_cast<std::int32_t>(rng.next() % area));
            SimUnit& u = w.units[i];
            u.lifted = type == DEPOT && rng.next() % 2 == 0;
            u.hangar_count = static_cast<std::uint8_t>(rng.next() % 2);
            u.status.cloaked = rng.next() % 8 == 0;
            u.alive = rng.next() % 16 != 0;
            u.addon_attached = rng.next() % 2 == 0;
            if (rng.next() % 10 == 0) u.order = Order::HoldPosition{};
        }
        TargetGrid grid;
        w.build_target_grid(grid);
        // Units made after the grid are still candidates.
        for (int k = 0; k < 10; ++k) {
            add(w, static_cast<std::uint8_t>(k % 3), DUMMY, 200 + static_cast<std::int32_t>(rng.next() % 600),
                200 + static_cast<std::int32_t>(rng.next() % 600));
        }
        for (std::size_t i = 0; i < w.units.size(); ++i) {
            const auto want = reference_acquire(w, i);
            ASSERT_EQ(w.acquire_target(i), want) << "round " << round << " unit " << i;
            ASSERT_EQ(w.acquire_target(i, grid), want) << "grid, round " << round << " unit " << i;
        }
    }
}

TEST(Targeting, GridAnswersLikeTheScanForFarFlungUnitsAndTies) {
    World w = make_world();
    // A ring of equal gaps around the seeker, spread over several buckets, later units first.
    const auto seeker = add(w, 0, SPOTTER, 1000, 1000);
    std::vector<std::size_t> ring;
    for (const auto& [dx, dy] : {std::pair{300, 0}, {-300, 0}, {0, 300}, {0, -300}}) {
        ring.push_back(add(w, 1, DUMMY, 1000 + dx, 1000 + dy));
    }
    // Units pushed to the far ends of the coordinate range make the buckets coarse.
    w.units[add(w, 1, DUMMY, 10, 10)].x = px_to_fixed(-8'000'000);
    w.units[add(w, 2, DUMMY, 10, 10)].y = px_to_fixed(8'000'000);
    TargetGrid grid;
    w.build_target_grid(grid);
    EXPECT_GT(grid.bucket_px, 128);
    EXPECT_LE(grid.cols * grid.rows, 1 << 16);
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        EXPECT_EQ(w.acquire_target(i, grid), reference_acquire(w, i)) << i;
    }
    // 300 px centre to centre is a 284 px gap: beyond 256, so nothing; nearer, the earliest.
    EXPECT_FALSE(w.acquire_target(seeker, grid));
    for (const std::size_t r : ring) {
        SimUnit& u = w.units[r];
        u.x = (1000 + (u.x / 256 - 1000) / 2) * 256;
        u.y = (1000 + (u.y / 256 - 1000) / 2) * 256;
    }
    w.build_target_grid(grid);
    EXPECT_EQ(w.acquire_target(seeker, grid), id_of(w, ring[0]));
    EXPECT_EQ(w.acquire_target(seeker), id_of(w, ring[0]));
    w.units[ring[0]].alive = false;
    EXPECT_EQ(w.acquire_target(seeker, grid), id_of(w, ring[1]));

    World empty = make_world();
    TargetGrid none;
    empty.build_target_grid(none);
    const auto late = add(empty, 0, SOLDIER, 10, 10);
    const auto foe = add(empty, 1, DUMMY, 40, 10);
    EXPECT_EQ(empty.acquire_target(late, none), id_of(empty, foe));
}

// A grid works out each owner's foes at its build: one kept and built again after a change of
// teams or of a player's part in fights answers by the teams of the new build.
TEST(Targeting, AKeptGridFollowsTheTeamsOfItsLatestBuild) {
    World w = make_world();
    const auto seeker = add(w, 0, SOLDIER, 500, 500);
    const auto near = add(w, 1, DUMMY, 540, 500);
    const auto far = add(w, 2, DUMMY, 580, 500);
    struct Case {
        const char* name;
        void (*change)(World&);
        std::optional<std::size_t> found;
    };
    const Case cases[] = {
        {"all enemies", [](World&) {}, near},
        {"the nearer one allied", [](World& x) { x.players[1].team = 0; }, far},
        {"both allied", [](World& x) { x.players[2].team = 0; }, std::nullopt},
        {"the farther one back as an enemy", [](World& x) { x.players[2].team = 2; }, far},
        {"the seeker neutral", [](World& x) { x.players[0].neutral = true; }, std::nullopt},
        {"the seeker back in the fight", [](World& x) { x.players[0].neutral = false; }, far},
        {"the farther one rescuable", [](World& x) { x.players[2].rescuable = true; }, std::nullopt},
    };
    TargetGrid grid;
    for (const Case& c : cases) {
        c.change(w);
        w.build_target_grid(grid);
        const auto want = c.found ? id_of(w, *c.found) : std::nullopt;
        EXPECT_EQ(w.acquire_target(seeker), want) << c.name;
        EXPECT_EQ(w.acquire_target(seeker, grid), want) << "grid, " << c.name;
    }
}

// A grid kept from one build to the next takes the largest box of the type table in use now:
// a table with a far larger box reaches candidates whose centres lie well beyond the range.
TEST(Targeting, AKeptGridFollowsANewTypeTable) {
    World w = make_world();
    const auto seeker = add(w, 0, SOLDIER, 1000, 1000);
    const auto wide = add(w, 1, DUMMY, 1500, 1000);  // centres 500 px apart
    TargetGrid grid;
    w.build_target_grid(grid);
    EXPECT_FALSE(w.acquire_target(seeker, grid));
    GameDataBuilder b = targeting_builder();
    set_box(b.unit(DUMMY), 450);  // a 42 px gap now, inside the soldier's 100 px
    w.game_data = b.build();
    w.build_target_grid(grid);
    ASSERT_EQ(reference_acquire(w, seeker), id_of(w, wide));
    EXPECT_EQ(w.acquire_target(seeker, grid), id_of(w, wide));
}

// A unit dead at the build is in no bucket; one that comes back into play (a passenger unloaded)
// passes through sync_target_grid and is found from then on.
TEST(Targeting, AUnitBackInPlayAfterTheBuildIsFound) {
    World w = make_world();
    const auto seeker = add(w, 0, SOLDIER, 1000, 1000);
    const auto near = add(w, 1, DUMMY, 1040, 1000);
    const auto far = add(w, 1, DUMMY, 1080, 1000);
    w.units[near].alive = false;
    TargetGrid grid;
    w.build_target_grid(grid);
    EXPECT_EQ(w.acquire_target(seeker, grid), id_of(w, far));
    w.units[near].alive = true;
    World::sync_target_grid(grid, w.units[near], near);
    ASSERT_EQ(reference_acquire(w, seeker), id_of(w, near));
    EXPECT_EQ(w.acquire_target(seeker, grid), id_of(w, near));
    // A unit that stays dead is still never taken.
    w.units[far].alive = false;
    World::sync_target_grid(grid, w.units[far], far);
    w.units[near].alive = false;
    World::sync_target_grid(grid, w.units[near], near);
    EXPECT_FALSE(w.acquire_target(seeker, grid));
}

// 90 units of owners and types drawn from the lists, at places drawn from `range` px square
// from (300, 300), half of them carriers of a hangar count of 1.
void add_random_units(World& w, Lcg& rng, std::span<const std::uint8_t> owners,
                      std::span<const std::uint16_t> types, std::int32_t range) {
    for (int k = 0; k < 90; ++k) {
        const auto i = add(w, owners[rng.next() % owners.size()], types[rng.next() % types.size()],
                           300 + static_cast<std::int32_t>(rng.next() % range),
                           300 + static_cast<std::int32_t>(rng.next() % range));
        w.units[i].hangar_count = static_cast<std::uint8_t>(rng.next() % 2);
    }
}

// About every third unit steps up to `spread` px on each axis within the map, one in
// `owner_every` of those (0: none) takes an owner below `owner_count`, and each passes through
// sync_target_grid, as in one order phase.
void move_some(World& w, TargetGrid& grid, Lcg& rng, std::int32_t spread, int owner_every,
               std::uint8_t owner_count) {
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        if (rng.next() % 3 != 0) continue;
        SimUnit& u = w.units[i];
        const auto step = [&] { return static_cast<std::int32_t>(rng.next() % (2 * spread + 1)) - spread; };
        u.x = px_to_fixed(std::clamp(fixed_to_px(u.x) + step(), 0, 2047));
        u.y = px_to_fixed(std::clamp(fixed_to_px(u.y) + step(), 0, 2047));
        if (owner_every > 0 && rng.next() % owner_every == 0) {
            u.owner = static_cast<std::uint8_t>(rng.next() % owner_count);
        }
        World::sync_target_grid(grid, u, i);
    }
}

// Units that move after the grid is built, as the order phase moves them: within their bucket,
// into another one, beyond the grid's extent, and changing owner. Each change passes through
// sync_target_grid, and the grid must keep answering as the full scan does.
TEST(Targeting, GridStaysExactAsUnitsLeaveTheirBuckets) {
    // A foe far out of range that runs up to the seeker in one move, out of its bucket.
    {
        World w = make_world();
        const auto seeker = add(w, 0, SOLDIER, 100, 100);
        const auto foe = add(w, 1, DUMMY, 1500, 1500);
        TargetGrid grid;
        w.build_target_grid(grid);
        ASSERT_FALSE(w.acquire_target(seeker, grid));
        w.units[foe].x = px_to_fixed(150);
        w.units[foe].y = px_to_fixed(100);
        World::sync_target_grid(grid, w.units[foe], foe);
        EXPECT_EQ(grid.loose.size(), 1u);
        EXPECT_EQ(w.acquire_target(seeker, grid), id_of(w, foe));
        // Moving on, out of reach again, it is no longer acquired.
        w.units[foe].x = px_to_fixed(1900);
        World::sync_target_grid(grid, w.units[foe], foe);
        EXPECT_FALSE(w.acquire_target(seeker, grid));
    }
    Lcg rng(777);
    struct Move {
        std::int32_t spread;  // largest step, pixels
        int owner_every;      // change the owner of every n-th moved unit; 0: never
        const char* what;
    } const moves[] = {
        {6, 0, "small steps, mostly within the bucket"},
        {300, 0, "steps across buckets"},
        {2500, 0, "steps beyond the grid's extent"},
        {40, 3, "steps and changes of owner"},
        {0, 2, "changes of owner in place"},
    };
    for (const Move& mv : moves) {
        for (int round = 0; round < 6; ++round) {
            World w = make_world();
            const std::uint8_t owners[] = {0, 1, 2, 3, 4};
            const std::uint16_t types[] = {SOLDIER, TANK, SPOTTER, DUMMY, BIRD, CARRIER, LONG_GUN, 0};
            add_random_units(w, rng, owners, types, 900);
            TargetGrid grid;
            w.build_target_grid(grid);
            // Several moves one after another, each followed by every search, as in one phase.
            for (int pass = 0; pass < 4; ++pass) {
                move_some(w, grid, rng, mv.spread, mv.owner_every, 5);
                for (std::size_t i = 0; i < w.units.size(); ++i) {
                    ASSERT_EQ(w.acquire_target(i, grid), reference_acquire(w, i))
                        << mv.what << ", round " << round << ", pass " << pass << ", unit " << i;
                }
            }
            if (mv.spread >= 300) {
                EXPECT_FALSE(grid.loose.empty()) << mv.what;
            }
        }
    }
}

// Within one phase, units change type (a tank sieging, an egg hatching), die to another unit's
// shot and board or leave transports; only the acting unit passes through sync_target_grid, as
// the order phase does. The grid, kept per owner and built once, must answer as the full scan
// after every change.
TEST(Targeting, GridStaysExactAsUnitsChangeTypeDieAndBoard) {
    Lcg rng(4242);
    const std::uint16_t types[] = {SOLDIER, TANK, SPOTTER, DUMMY, BIRD, CARRIER, LONG_GUN, AIR_ONLY, DEPOT, ADDON};
    struct Change {
        const char* what;
        std::function<void(World&, std::size_t, Lcg&)> apply;
        bool synced;  // whether the change passes through sync_target_grid
    };
    const Change changes[] = {
        {"a change of type",
         [&](World& w, std::size_t i, Lcg& r) {
             w.units[i].unit_type = types[r.next() % std::size(types)];
             w.unit_type_changed();
         },
         false},
        {"a death by another unit's shot", [](World& w, std::size_t i, Lcg&) { w.units[i].alive = false; }, false},
        {"boarding a carrier",
         [](World& w, std::size_t i, Lcg& r) { w.units[i].carried_by = w.units[r.next() % w.units.size()].id; },
         true},
        {"leaving a transport elsewhere, alive again",
         [](World& w, std::size_t i, Lcg& r) {
             SimUnit& u = w.units[i];
             u.carried_by.reset();
             u.alive = true;
             u.x = px_to_fixed(300 + static_cast<std::int32_t>(r.next() % 900));
             u.y = px_to_fixed(300 + static_cast<std::int32_t>(r.next() % 900));
         },
         true},
        {"lifting off or landing", [](World& w, std::size_t i, Lcg&) { w.units[i].lifted = !w.units[i].lifted; },
         true},
    };
    for (const Change& c : changes) {
        for (int round = 0; round < 4; ++round) {
            World w = make_world();
            for (int k = 0; k < 80; ++k) {
                const auto i = add(w, static_cast<std::uint8_t>(rng.next() % 5), types[rng.next() % std::size(types)],
                                   300 + static_cast<std::int32_t>(rng.next() % 900),
                                   300 + static_cast<std::int32_t>(rng.next() % 900));
                w.units[i].hangar_count = static_cast<std::uint8_t>(rng.next() % 2);
                w.units[i].alive = rng.next() % 10 != 0;
            }
            TargetGrid grid;
            w.build_target_grid(grid);
            std::size_t changed = 0;
            for (int pass = 0; pass < 3; ++pass) {
                for (std::size_t i = 0; i < w.units.size(); ++i) {
                    if (rng.next() % 4 != 0) continue;
                    c.apply(w, i, rng);
                    ++changed;
                    if (c.synced) World::sync_target_grid(grid, w.units[i], i);
                }
                for (std::size_t i = 0; i < w.units.size(); ++i) {
                    ASSERT_EQ(w.acquire_target(i, grid), reference_acquire(w, i))
                        << c.what << ", round " << round << ", pass " << pass << ", unit " << i;
                }
            }
            EXPECT_GT(changed, 20u) << c.what;
        }
    }
}

// Buckets kept per owner: an owner whose units all died before the build has none, and a unit
// that joins that owner later (mind control, passing through sync_target_grid) is still found.
TEST(Targeting, AnOwnerWithoutBucketsIsFoundThroughTheLooseList) {
    World w = make_world();
    const auto seeker = add(w, 0, SOLDIER, 1000, 1000);
    const auto gone = add(w, 2, DUMMY, 1020, 1000);
    const auto turned = add(w, 0, DUMMY, 1040, 1000);  // the seeker's own: never a target
    w.units[gone].alive = false;
    TargetGrid grid;
    w.build_target_grid(grid);
    EXPECT_EQ(grid.owner_slot[2], TargetGrid::NO_SLOT);
    EXPECT_FALSE(w.acquire_target(seeker, grid));
    w.units[turned].owner = 2;
    World::sync_target_grid(grid, w.units[turned], turned);
    ASSERT_EQ(reference_acquire(w, seeker), id_of(w, turned));
    EXPECT_EQ(w.acquire_target(seeker, grid), id_of(w, turned));
    // And back to the seeker's side: not taken, though it stays loose.
    w.units[turned].owner = 0;
    World::sync_target_grid(grid, w.units[turned], turned);
    EXPECT_FALSE(w.acquire_target(seeker, grid));
}

// A search reads a cell's buckets of foes as runs of adjacent owner slots: alliances that break
// the runs up must not hide or add a candidate. A seeker that joins an owner without buckets
// (mind control) works out runs of its own, and loose units found by their copies must still be
// found after they move again.
TEST(Targeting, GridAnswersLikeTheScanForAnyMixOfAlliesAndNewOwners) {
    struct Case {
        const char* what;
        std::uint8_t teams[5];
    } const cases[] = {
        {"every player on its own", {0, 1, 2, 3, 4}},
        {"allies on alternate slots", {0, 1, 0, 1, 0}},
        {"an allied pair between foes", {0, 1, 1, 2, 3}},
        {"every player allied", {0, 0, 0, 0, 0}},
    };
    const std::uint16_t types[] = {SOLDIER, TANK, SPOTTER, DUMMY, BIRD, CARRIER, LONG_GUN, AIR_ONLY};
    // Owners with buckets at the build; 4 and 5 have none, 5 and 6 have no player.
    const std::uint8_t owners[] = {0, 1, 2, 3, 6};
    Lcg rng(9090);
    for (const Case& c : cases) {
        std::size_t found_without_buckets = 0;
        for (int round = 0; round < 4; ++round) {
            World w = make_world();
            for (std::uint8_t p = 0; p < 5; ++p) w.players[p].team = c.teams[p];
            add_random_units(w, rng, owners, types, 700);
            TargetGrid grid;
            w.build_target_grid(grid);
            for (int pass = 0; pass < 4; ++pass) {
                move_some(w, grid, rng, 120, 4, 7);
                for (std::size_t i = 0; i < w.units.size(); ++i) {
                    const auto want = reference_acquire(w, i);
                    ASSERT_EQ(w.acquire_target(i, grid), want)
                        << c.what << ", round " << round << ", pass " << pass << ", unit " << i;
                    const std::uint8_t o = w.units[i].owner;
                    if (want && (o == 4 || o == 5)) ++found_without_buckets;
                }
            }
        }
        if (c.teams[1] != c.teams[0]) {
            EXPECT_GT(found_without_buckets, 10u) << c.what;
        }
    }
}

// The build counts members per bucket and sums the counts into each bucket's start: every
// member must sit in its own bucket's range, whatever the table's length (owners times cells).
TEST(Targeting, EachBucketHoldsExactlyItsMembers) {
    Lcg rng(4242);
    std::vector<bool> lengths_mod_4(4, false);
    for (int owners = 1; owners <= 5; ++owners) {
        for (const std::int32_t spread : {1, 130, 300, 700, 1500, 2000}) {
            World w = make_world();
            for (int k = 0; k < 60; ++k) {
                const auto i = add(w, static_cast<std::uint8_t>(rng.next() % owners), DUMMY,
                                   20 + static_cast<std::int32_t>(rng.next() % spread),
                                   20 + static_cast<std::int32_t>(rng.next() % spread));
                w.units[i].alive = rng.next() % 8 != 0;
            }
            TargetGrid g;
            w.build_target_grid(g);
            const std::size_t slots = g.slot_owner.size();
            ASSERT_EQ(g.first.size(), static_cast<std::size_t>(g.cols * g.rows) * slots + 1);
            lengths_mod_4[g.first.size() % 4] = true;
            std::size_t live = 0;
            for (const SimUnit& u : w.units) live += u.alive ? 1 : 0;
            ASSERT_EQ(g.members.size(), live);
            EXPECT_EQ(g.first.front(), 0u);
            EXPECT_EQ(g.first.back(), live);
            for (std::size_t b = 0; b + 1 < g.first.size(); ++b) ASSERT_LE(g.first[b], g.first[b + 1]) << b;
            for (std::size_t k = 0; k < g.members.size(); ++k) {
                const TargetGrid::Member& m = g.members[k];
                const std::int64_t col = (m.x - g.origin_x) >> g.bucket_shift;
                const std::int64_t row = (m.y - g.origin_y) >> g.bucket_shift;
                const auto b = static_cast<std::size_t>(row * g.cols + col) * slots + g.owner_slot[m.owner];
                EXPECT_LE(g.first[b], k) << "owners " << owners << ", spread " << spread << ", member " << k;
                EXPECT_LT(k, g.first[b + 1]) << "owners " << owners << ", spread " << spread << ", member " << k;
                EXPECT_EQ(g.slot_of[m.index], k);
            }
        }
    }
    EXPECT_EQ(lengths_mod_4, std::vector<bool>(4, true)) << "every remainder of the table's length";
}

// A unit that moves by a pixel stays in its bucket unless that pixel crosses a column or a row
// (or leaves the grid below its origin); either way the grid answers as the scan does.
TEST(Targeting, APixelAcrossABucketEdgeMakesAUnitLoose) {
    struct Case {
        const char* what;
        std::int32_t dx, dy;
    };
    const Case cases[] = {
        {"stays put", 0, 0},       {"one left, same column", -1, 0}, {"one up, same row", 0, -1},
        {"one right, next column", 1, 0}, {"one down, next row", 0, 1},   {"diagonal, both", 1, 1},
    };
    for (const Case& c : cases) {
        World w = make_world();
        const auto seeker = add(w, 0, SOLDIER, 20, 20);      // the grid's origin
        const auto foe = add(w, 1, DUMMY, 20 + 127, 20 + 127);  // the last pixel of the first bucket
        add(w, 2, DUMMY, 20 + 1000, 20 + 1000);
        TargetGrid grid;
        w.build_target_grid(grid);
        ASSERT_EQ(grid.bucket_px, 128) << c.what;
        w.units[foe].x = px_to_fixed(20 + 127 + c.dx);
        w.units[foe].y = px_to_fixed(20 + 127 + c.dy);
        World::sync_target_grid(grid, w.units[foe], foe);
        const bool crossed = c.dx > 0 || c.dy > 0;
        EXPECT_EQ(grid.loose.size(), crossed ? 1u : 0u) << c.what;
        EXPECT_EQ(w.acquire_target(seeker, grid), reference_acquire(w, seeker)) << c.what;
        // The seeker steps below the origin: out of every bucket.
        w.units[seeker].x = px_to_fixed(19);
        World::sync_target_grid(grid, w.units[seeker], seeker);
        EXPECT_EQ(grid.loose.size(), crossed ? 2u : 1u) << c.what;
        EXPECT_EQ(w.acquire_target(foe, grid), reference_acquire(w, foe)) << c.what;
    }
}

}  // namespace
}  // namespace vornakel::sim
