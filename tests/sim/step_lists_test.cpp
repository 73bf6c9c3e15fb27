#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/rng.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t TROOPER = 0;
constexpr std::uint16_t WORKER = 7;
constexpr std::uint16_t MINE = 13;
constexpr std::uint16_t MISSILE = 14;
constexpr std::uint16_t MEDIC = 34;
constexpr std::uint16_t LARVA = 35;
constexpr std::uint16_t HALL = 106;
constexpr std::uint16_t BUNKER = 125;
constexpr std::uint16_t HATCHERY = 131;
constexpr std::uint16_t LAIR = 132;
constexpr std::uint16_t PYLON = 156;
constexpr std::uint16_t GATEWAY = 160;  // needs power
constexpr std::uint16_t MINERALS = 176;

void set_box(UnitType& t, std::uint16_t h) {
    t.extent_left = t.extent_right = t.extent_up = t.extent_down = h;
}

SharedGameData list_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        b.flingy(1, FlingyType{.top_speed = 1024, .acceleration = 256, .movement_control = 2});
        b.weapon(0, WeaponType{.target_flags = 0x3, .max_range = 128, .damage_type = 3, .behaviour = 2,
                               .explosion_type = 1, .damage_amount = 10, .cooldown = 15});
        b.weapon(6, WeaponType{.target_flags = 0x2, .damage_amount = 125});
        for (const std::uint16_t t : {TROOPER, WORKER, MINE, LARVA, MEDIC, MISSILE}) {
            set_box(b.unit(t), 8);
            b.unit(t).flingy = 1;
            b.unit(t).hit_points = 40 * 256;
            b.unit(t).build_time = 30;
            b.unit(t).group_flags = 0x08;
            b.unit(t).build_score = 50;
        }
        b.unit(TROOPER).ground_weapon = b.unit(TROOPER).air_weapon = 0;
        b.unit(WORKER).flags = unit_flags::WORKER;
        b.unit(TROOPER).flags = unit_flags::ORGANIC;
        b.unit(MEDIC).flags = unit_flags::ORGANIC | unit_flags::HAS_ENERGY;
        for (const std::uint16_t t : {HALL, BUNKER, HATCHERY, LAIR, PYLON, GATEWAY}) {
            set_box(b.unit(t), 24);
            b.unit(t).flags = unit_flags::BUILDING;
            b.unit(t).hit_points = 500 * 256;
            b.unit(t).group_flags = 0x10;
            b.unit(t).build_score = 400;
        }
        set_box(b.unit(MINERALS), 16);
        return b.build();
    }();
    return data;
}

std::int32_t fx_of(const SimUnit& u) { return fixed_to_px(u.x); }

struct Rng {
    Lcg lcg;
    std::int32_t below(std::uint32_t n) { return static_cast<std::int32_t>(lcg.next() % n); }
};

// A small crowded match of three players (0 and 2 on one team): halls with their fields and
// miners, hatcheries with larvae of their own and of others, spider mines asleep, armed and
// chasing, bunkers with passengers, powered and unpowered gateways training, buildings that
// finish (a hatchery turning into a lair changes its type within a step), units made mid-step,
// medics and a missile of no strike.
World random_world(Rng& rng) {
    World w = WorldBuilder(list_data()).size(48, 48).players({Race::Veveda, Race::Vare, Race::Vedadod}).build();
    w.players[0].team = 1;
    w.players[1].team = 2;
    w.players[2].team = 1;
    for (Player& p : w.players) p.minerals = 100000;
    const auto at = [&](std::int32_t spread) { return 200 + rng.below(static_cast<std::uint32_t>(spread)); };
    const auto add = [&](std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
        return w.spawn_px(owner, type, x, y).value();
    };
    for (std::uint8_t p = 0; p < 3; ++p) {
        const std::int32_t ox = 300 * p;
        add(p, HALL, ox + 250, 300);
        std::vector<std::uint32_t> fields;
        for (int f = 0; f < 3; ++f) {
            const std::size_t i = add(p, MINERALS, ox + 200 + 40 * f, 200);
            w.units[i].resource_amount = 20 + rng.below(40);  // some run out
            fields.push_back(w.units[i].id);
        }
        const int miners = 4 + rng.below(6);
        for (int k = 0; k < miners; ++k) {
            const std::size_t i = add(p, WORKER, ox + 190 + rng.below(100), 240 + rng.below(40));
            (void)w.issue(w.units[i].id, Order::Gather{fields[static_cast<std::size_t>(rng.below(3))]});
        }
        const std::size_t hatch = add(p, HATCHERY, ox + 300, 500);
        w.units[hatch].larva_timer = rng.below(4);
        for (int k = rng.below(4); k > 0; --k) {
            const std::size_t l = add(p, LARVA, ox + 300 + rng.below(300) - 100, 560);
            w.units[l].spawner = w.units[hatch].id;
        }
        if (rng.below(2) == 0) {
            const std::size_t stray = add(p, LARVA, ox + 310, 560);  // another hatchery's
            w.units[stray].spawner = w.units[hatch].id + 1;
        }
        if (rng.below(2) == 0) {
            SimUnit& h = w.units[add(p, HATCHERY, ox + 400, 650)];
            h.morph_target = LAIR;
            h.completed = false;
            h.work_timer = 1 + rng.below(6);
        }
        // A bunker, and a hall that turns into one within a step (after the lists are made).
        const std::size_t bunker = add(p, BUNKER, ox + 250, 700);
        const std::size_t turning = add(p, HALL, ox + 150, 700);
        w.units[turning].morph_target = BUNKER;
        w.units[turning].completed = false;
        w.units[turning].work_timer = 1 + rng.below(6);
        for (const std::size_t b : {bunker, turning}) {
            for (int k = 1 + rng.below(3); k > 0; --k) {
                const std::size_t r = add(p, TROOPER, fx_of(w.units[b]), 700);
                w.units[b].passengers.push_back(w.units[r].id);
                w.units[r].carried_by = w.units[b].id;
                w.units[r].in_bunker = true;
            }
        }
        if (rng.below(2) == 0) add(p, PYLON, ox + 150, 850);
        const std::size_t gate = add(p, GATEWAY, ox + 200 + rng.below(2) * 200, 850);
        for (int k = 0; k < 2; ++k) (void)w.train(w.units[gate].id, TROOPER);
        const std::size_t site = add(p, PYLON, ox + 350, 950);
        w.units[site].completed = false;
        w.units[site].work_timer = 1 + rng.below(8);
        for (int k = rng.below(4); k > 0; --k) {
            SimUnit& m = w.units[add(p, MINE, at(800), 400 + rng.below(500))];
            m.status.burrowed = rng.below(2) == 0;
            m.mine_armed_tick = rng.below(3) == 0 ? 0 : 1 + static_cast<std::uint64_t>(rng.below(4));
        }
        for (int k = rng.below(5); k > 0; --k) {
            const std::size_t t = add(p, TROOPER, at(800), 400 + rng.below(500));
            (void)w.issue(w.units[t].id, Order::AttackMove{{at(800), 400 + rng.below(500)}});
        }
        // Medics beside hurt troopers, and a missile that no strike flies (it leaves at once).
        for (int k = rng.below(3); k > 0; --k) {
            const std::int32_t x = at(800), y = 400 + rng.below(500);
            SimUnit& m = w.units[add(p, MEDIC, x, y)];
            m.energy = 50 + rng.below(100);
            w.units[add(p, TROOPER, x + 20 + rng.below(80), y)].hp = 10 * 256;
        }
        if (rng.below(3) == 0) w.units[add(p, MISSILE, at(800), 300)].invincible = true;
    }
    return w;
}

// Random matches stepped with the step's lists and with every phase scanning every unit the
// plain way stay equal tick by tick, and the matches do what the lists are for: mines wake,
// bunkers fire, larvae hatch, gateways train, miners wait their turn, medics heal, stray
// missiles go and a type changes mid-step.
TEST(StepLists, RandomMatchesStepAsThePlainScans) {
    Rng rng{Lcg{77}};
    std::size_t made = 0, woken = 0, targets = 0, lairs = 0, mined = 0, healed = 0, missiles = 0;
    for (int round = 0; round < 12; ++round) {
        World listed = random_world(rng);
        World plain = listed;
        plain.kind_lists.enabled = false;
        ASSERT_TRUE(listed.kind_lists.enabled);
        const std::size_t start = listed.units.size();
        for (int t = 0; t < 160; ++t) {
            listed.step();
            plain.step();
            ASSERT_TRUE(listed == plain) << "round " << round << ", tick " << t;
        }
        made += listed.units.size() - start;
        for (const SimUnit& u : listed.units) {
            woken += u.unit_type == MINE && !u.status.burrowed ? 1 : 0;
            targets += u.in_bunker && u.target ? 1 : 0;
            lairs += u.unit_type == LAIR ? 1 : 0;
            healed += u.unit_type == TROOPER && u.hp > 10 * 256 && u.hp < 40 * 256 ? 1 : 0;
            missiles += u.unit_type == MISSILE && !u.alive ? 1 : 0;
        }
        for (const Player& p : listed.players) mined += static_cast<std::size_t>(p.minerals_gathered);
    }
    EXPECT_GT(made, 12u);
    EXPECT_GT(woken, 0u);
    EXPECT_GT(targets, 0u);
    EXPECT_GT(lairs, 0u);
    EXPECT_GT(mined, 0u);
    EXPECT_GT(healed, 0u);
    EXPECT_GT(missiles, 0u);
}

}  // namespace
}  // namespace vornakel::sim
