/*
 * Kills units through World::kill_unit and checks the result on the unit itself, its add-on, its
 * passengers, the scores of owner and killer, and other units whose orders or links name it. A
 * test spawns units with add, writes the links between them by hand (last_attacker, addon,
 * carried_by), kills one and reads the world back. Two kinds of handle are in play: add returns an
 * index into w.units, while links and orders hold the unit's id, so the tests convert with
 * w.units[i].id. Dead units stay readable at their index, which the checks after a kill depend on.
 */
#include <gtest/gtest.h>

#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

// Built once, on the first call, and then shared by the worlds of nearly all tests. The three
// scores differ so that a total shows who was counted: 300 is the building alone, while 400 would
// mean its add-on was credited too.
SharedGameData death_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        b.unit(0).group_flags = 0x08;
        b.unit(0).destroy_score = 50;
        b.unit(122).flags = unit_flags::BUILDING;  // a building with an add-on
        b.unit(122).group_flags = 0x10;
        b.unit(122).destroy_score = 300;
        b.unit(107).flags = unit_flags::BUILDING;  // its add-on
        b.unit(107).group_flags = 0x10;
        b.unit(107).destroy_score = 100;
        // The cost is base plus level times step, so levels 0, 1 and 2 cost 100, 150 and 200, the
        // charges used in the refund cases. Upgrade 4 is left unset to serve as the blank one
        // there.
        b.upgrade(3, UpgradeType{.mineral_cost_base = 100, .mineral_cost_per_level = 50,
                                 .gas_cost_base = 100, .gas_cost_per_level = 50});
        return b.build();
    }();
    return data;
}

// Gives players 0, 1 and 2; the refund test relies on 9 being outside this list.
World make_world() {
    return WorldBuilder(death_data()).players({Race::Veveda, Race::Vare, Race::Vedadod}).build();
}

std::size_t add(World& w, std::uint8_t owner, std::uint16_t type) {
    auto i = w.spawn(owner, type, 100, 100);
    EXPECT_TRUE(i);
    return *i;
}

TEST(UnitDeath, ClearsTheDebuffsHitPointsAndTheNukeButKeepsOtherStatus) {
    World w = make_world();
    const auto silo = add(w, 0, 108);
    SimUnit& u = w.units[silo];
    u.has_nuke = true;
    u.hp = 500;
    u.status.lockdown_timer = 3;
    u.status.irradiate_timer = 3;
    u.status.plague_timer = 3;
    u.status.ensnare_timer = 3;
    u.status.maelstrom_timer = 3;
    u.status.stack_count = 2;
    // Two running timers to match the stack_count of 2; both must be back at their defaults after
    // the death.
    u.status.stack_timers = {5, 5, 0, 0, 0, 0, 0, 0, 0};
    u.status.stasis_timer = 9;
    u.status.blind_timer = 600;
    u.status.matrix_hp = 100;
    u.status.matrix_timer = 4;
    u.status.cloaked = true;
    w.kill_unit(silo);
    const SimUnit& d = w.units[silo];
    EXPECT_EQ(d.hp, 0);
    EXPECT_FALSE(d.has_nuke);
    // Starts from a default Status, so the debuffs set above must be fully reset. Comparing the
    // whole struct also catches a change to a field that is not listed here.
    Status want;
    want.stasis_timer = 9;
    want.blind_timer = 600;
    want.matrix_hp = 100;
    want.matrix_timer = 4;
    want.cloaked = true;
    EXPECT_EQ(d.status, want);

    // Killing a dead unit must change nothing at all. Comparing whole worlds would show a second
    // loss being counted.
    const World before = w;
    w.kill_unit(silo);
    EXPECT_EQ(w, before);
}

TEST(UnitDeath, AnAddOnDiesWithItsBuildingAndCountsOnItsOwn) {
    World w = make_world();
    const auto killer = add(w, 0, 0);
    const auto base = add(w, 1, 122);
    const auto addon = add(w, 1, 107);
    w.units[base].addon = w.units[addon].id;
    // Together with the link above this makes a cycle, so the death must not run back from the
    // add-on to the building. Two losses, not three, show that each was counted once.
    w.units[addon].addon = w.units[base].id;  // the add-on's back link
    w.units[base].last_attacker = w.units[killer].id;
    w.kill_unit(base);
    EXPECT_FALSE(w.units[base].alive);
    EXPECT_FALSE(w.units[addon].alive);
    EXPECT_FALSE(w.units[base].addon);
    EXPECT_FALSE(w.units[addon].addon);
    EXPECT_EQ(w.players[1].losses, 2);
    EXPECT_EQ(w.players[1].buildings_lost, 2);
    EXPECT_EQ(w.players[1].lost_by_type[107], 1);
    // Only the building had a killer; the add-on had none.
    EXPECT_EQ(w.players[0].kills, 1);
    EXPECT_EQ(w.players[0].buildings_razed, 1);
    EXPECT_EQ(w.players[0].kills_by_type[122], 1);
    EXPECT_EQ(w.players[0].kills_by_type[107], 0);
    EXPECT_EQ(w.players[0].score_values[5], 300);
    EXPECT_EQ(w.units[killer].kills, 1u);
}

TEST(UnitDeath, ADamagedAddOnCreditsItsOwnAttacker) {
    World w = make_world();
    const auto killer = add(w, 0, 0);
    const auto other_killer = add(w, 2, 0);
    const auto base = add(w, 1, 122);
    const auto addon = add(w, 1, 107);
    w.units[base].addon = w.units[addon].id;
    w.units[base].last_attacker = w.units[killer].id;
    // The add-on's attacker belongs to another player, so the scores must split: 300 to player 0
    // and 100 to player 2.
    w.units[addon].last_attacker = w.units[other_killer].id;
    w.kill_unit(base);
    EXPECT_EQ(w.players[0].score_values[5], 300);
    EXPECT_EQ(w.players[2].score_values[5], 100);
    EXPECT_EQ(w.players[2].buildings_razed, 1);
}

TEST(UnitDeath, ATypeInBothScoreGroupsCountsAsAKillNotARazing) {
    GameDataBuilder b;
    // 0x18 is 0x08 and 0x10 together. The kill group wins, so the 70 points land in
    // score_values[4] and none in score_values[5].
    b.unit(0).group_flags = 0x18;
    b.unit(0).destroy_score = 70;
    World w = WorldBuilder(b.build()).players({Race::Veveda, Race::Vare}).build();
    const auto killer = add(w, 0, 0);
    const auto victim = add(w, 1, 0);
    w.units[victim].last_attacker = w.units[killer].id;
    w.kill_unit(victim);
    EXPECT_EQ(w.players[0].score_values[4], 70);
    EXPECT_EQ(w.players[0].score_values[5], 0);
}

TEST(UnitDeath, ABuildingDoesNotDieWithItsAddOn) {
    World w = make_world();
    const auto base = add(w, 1, 122);
    const auto addon = add(w, 1, 107);
    // The link runs from building to add-on only, so the building's link must be cleared even
    // though the dead add-on holds no link back.
    w.units[base].addon = w.units[addon].id;
    w.kill_unit(addon);
    EXPECT_TRUE(w.units[base].alive);
    EXPECT_FALSE(w.units[base].addon);  // it lets go of the dead add-on
    EXPECT_EQ(w.players[1].losses, 1);
}

// Three quarters of what the level in progress was charged come back.
TEST(UnitDeath, UpgradeInProgressRefundsThreeQuartersOfTheCurrentLevel) {
    struct Case {
        const char* name;
        std::uint8_t upgrade;
        std::uint8_t level;
        std::int32_t charged;  // minerals and gas each, as the upgrade command charges them
        std::int32_t minerals, gas;
    } cases[] = {
        {"level 1", 3, 1, 150, 112, 112},
        {"level 0", 3, 0, 100, 75, 75},
        {"level 2", 3, 2, 200, 150, 150},
        {"blank upgrade", 4, 1, 0, 0, 0},
        {"beyond the table", 200, 1, 0, 0, 0},
        // A map that made the level cheaper than the table: the refund never exceeds the charge.
        {"map cost below the table", 3, 1, 40, 30, 30},
    };
    for (const auto& c : cases) {
        World w = make_world();
        w.players[1].minerals = 0;
        w.players[1].gas = 0;
        // The guard keeps the row with upgrade 200 from writing past the end of upgrade_levels.
        if (c.upgrade < UPGRADE_COUNT) w.players[1].upgrade_levels[c.upgrade] = c.level;
        const auto b = add(w, 1, 122);
        w.units[b].order = Order::Upgrade{c.upgrade, static_cast<std::uint8_t>(c.level + 1)};
        // The refund follows this charge, not the cost table, and rounds down: 150 * 3 / 4 is
        // 112.5 and gives 112. In the last row a charge of 40 gives 30, where the table cost of
        // 150 would have given 112.
        w.units[b].work_charge = {c.charged, c.charged};
        w.kill_unit(b);
        EXPECT_EQ(w.players[1].minerals, c.minerals) << c.name;
        EXPECT_EQ(w.players[1].gas, c.gas) << c.name;
        EXPECT_EQ(w.units[b].order, Order{Order::Die{}}) << c.name;
    }
    // An owner outside the player list gets nothing and nothing breaks.
    World w = make_world();
    auto b = w.spawn_px(9, 122, 0, 0);
    ASSERT_TRUE(b);
    w.units[*b].order = Order::Upgrade{3, 1};
    w.kill_unit(*b);
    EXPECT_FALSE(w.units[*b].alive);
}

TEST(UnitDeath, PassengersDieWithoutRemainsOrCreditButCountAsLosses) {
    World w = make_world();
    const auto killer = add(w, 1, 0);
    const auto transport = add(w, 0, 72);
    const auto rider = add(w, 0, 0);
    const auto inner = add(w, 0, 0);  // carried by the rider: not touched
    const auto rider2 = add(w, 2, 0);
    const std::uint32_t tid = w.units[transport].id;
    // 999 is meant to match no unit. rider2 comes after it, so its death shows that an unknown id
    // does not cut the list short.
    w.units[transport].passengers = {w.units[rider].id, 999, w.units[rider2].id};
    w.units[transport].last_attacker = w.units[killer].id;
    w.units[transport].hangar_count = 4;
    w.units[rider].carried_by = tid;
    w.units[rider].in_bunker = true;
    w.units[rider].waypoints.push_back({1, 1});
    w.units[rider].path_goal = Point{1, 1};
    w.units[rider].order = Order::Move{{5, 5}};
    w.units[rider].passengers = {w.units[inner].id};
    // The rider has an attacker of its own, so the missing credit comes from dying as a passenger
    // and not from having nobody to credit.
    w.units[rider].last_attacker = w.units[killer].id;
    w.units[inner].carried_by = w.units[rider].id;
    w.units[rider2].carried_by = tid;
    w.kill_unit(transport);

    EXPECT_TRUE(w.units[transport].passengers.empty());
    EXPECT_EQ(w.units[transport].hangar_count, 0);
    const SimUnit& r = w.units[rider];
    EXPECT_FALSE(r.alive);
    EXPECT_EQ(r.hp, 0);
    EXPECT_FALSE(r.carried_by);
    EXPECT_FALSE(r.in_bunker);
    EXPECT_EQ(r.order, Order{Order::Die{}});
    EXPECT_TRUE(r.waypoints.empty());
    EXPECT_FALSE(r.path_goal);
    EXPECT_EQ(r.corpse_timer, 0);
    EXPECT_EQ(r.last_attacker, w.units[killer].id);  // no credit was taken from it
    // Death goes one level down: the rider's own passenger lives on and still names the dead rider
    // as its carrier.
    EXPECT_TRUE(w.units[inner].alive);
    EXPECT_EQ(w.units[inner].carried_by, w.units[rider].id);
    EXPECT_FALSE(w.units[rider2].alive);

    EXPECT_EQ(w.players[0].losses, 2);  // transport and rider
    EXPECT_EQ(w.players[0].units_lost, 2);
    EXPECT_EQ(w.players[0].lost_by_type[0], 1);
    // A passenger's loss goes to its own owner, here player 2, not to the owner of the transport.
    EXPECT_EQ(w.players[2].losses, 1);
    EXPECT_EQ(w.players[1].kills, 1);  // the transport only
    EXPECT_EQ(w.units[killer].kills, 1u);
}

TEST(UnitDeath, OthersLetGoOfTheDeadAndTheirOrdersEnd) {
    World w = make_world();
    const auto victim = add(w, 1, 0);
    const std::uint32_t id = w.units[victim].id;
    // Pairs an order with whether the victim's death ends it. The Cast at a point has the id's
    // number as its x coordinate, so a match on the bare number would wrongly end it.
    // EnterTransport stays although it names the victim, and id + 50 names a different unit.
    struct Aim {
        Order order;
        bool ends;
    } aims[] = {
        {Order::AttackUnit{id}, true},
        {Order::Gather{id}, true},
        {Order::ReturnCargo{id}, true},
        {Order::Repair{id}, true},
        {Order::Construct{id}, true},
        {Order::PickupTransport{id}, true},
        {Order::Cast{Spell::Lockdown, SpellTarget::unit_id(id)}, true},
        {Order::Cast{Spell::Lockdown, SpellTarget::point(static_cast<std::int32_t>(id), 0)}, false},
        {Order::EnterTransport{id}, false},
        {Order::AttackUnit{id + 50}, false},
    };
    std::vector<std::size_t> idx;
    for (const auto& a : aims) {
        const auto i = add(w, 0, 0);
        w.units[i].order = a.order;
        // The queued order makes the ending visible: a unit whose order ends moves on to
        // HoldPosition, while the others keep the order they had.
        w.units[i].order_queue.push_back(Order::HoldPosition{});
        idx.push_back(i);
    }
    const auto larva = add(w, 1, 35);
    w.units[larva].spawner = id;
    w.units[larva].target = id;
    w.kill_unit(victim);
    for (std::size_t k = 0; k < idx.size(); ++k) {
        const Order want = aims[k].ends ? Order{Order::HoldPosition{}} : aims[k].order;
        EXPECT_EQ(w.units[idx[k]].order, want) << aims[k].order;
    }
    EXPECT_FALSE(w.units[larva].spawner);
    EXPECT_FALSE(w.units[larva].target);
}

TEST(UnitDeath, SuddenDeathOnlyInSuddenDeathGames) {
    // Runs the same death with the flag off and on. Losing the only unit the test gave player 1
    // must not defeat that player while the flag is off.
    for (bool sudden : {false, true}) {
        World w = make_world();
        w.sudden_death = sudden;
        const auto hall = add(w, 1, 106);
        w.kill_unit(hall);
        EXPECT_EQ(w.players[1].defeated, sudden);
    }
}

}  // namespace
}  // namespace vornakel::sim
