/*
 * Checks spell casting from the refusals through the effects to the cast order that walks a unit
 * into range. World::cast validates, spends energy, applies the effect and logs the act;
 * cast_unrecorded does the same without the log, and order_cast sits above them and decides
 * whether to walk, start an animation or cast now. Most tests use a Scene, which holds a fresh
 * World where player 0 has researched everything and player 1 nothing. Data without scripts makes
 * an ordered cast happen at once, while scripted_data adds the animations that delay it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "expect_fail.hpp"
#include "fixtures/iscript.hpp"
#include "fixtures/world_builder.hpp"
#include "replay.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t MARINE = 0, GHOST = 1, VULTURE = 2, TANK = 5, VESSEL = 9, IONLANCER = 12,
                        SPAWNLING = 40, QUEEN = 45, DEFILER = 46, TEMPLAR = 67, ARCHON = 68,
                        MEDIC = 34, COMSAT = 107, COMMAND_CENTER = 106, MINE = 13, LURKER_EGG = 38;
constexpr std::uint16_t HERO_GHOST = 16;
// In pixels; the spell weapons below all share it, so the range tests can use one distance for
// different spells.
constexpr std::uint32_t SPELL_RANGE_PX = 288;

// Scripts: 400 has a cast instruction in slot 7; 401 (image 543) waits 5 ticks before it.
constexpr const char* SCRIPTS = R"(
.script 400 26 idle - - - - - - cast
.script 401 26 charge
idle: wait 1
goto idle
cast: wait 3
cast
wait 1
goto idle
charge: wait 5
cast
end
)";

// Builds the tables for both variants. The scripts are optional because a caster with a cast
// animation takes another path through order_cast than one without.
SharedGameData make_data(bool with_scripts) {
    GameDataBuilder b;
    const std::uint8_t spell_weapons[] = {32, 33, 6, 34, 30, 57, 59, 60, 61, 58,
                                          56, 84, 83, 102, 101, 105, 106, 107, 108};
    for (std::uint8_t w : spell_weapons) {
        // Both target flags are set, so a refusal in these tests does not come from the air or
        // ground rule.
        b.weapon(w, WeaponType{.target_flags = target_flags::AIR | target_flags::GROUND,
                               .max_range = SPELL_RANGE_PX, .behaviour = 2});
    }
    b.unit(MARINE).hit_points = 40 * 256;
    b.unit(MARINE).flags = unit_flags::ORGANIC;
    b.unit(VULTURE).flags = unit_flags::MECHANICAL;
    b.unit(TANK).flags = unit_flags::MECHANICAL;
    b.unit(HERO_GHOST).flags = unit_flags::HERO | unit_flags::ORGANIC;
    b.unit(COMMAND_CENTER).flags = unit_flags::BUILDING | unit_flags::MECHANICAL;
    b.unit(COMMAND_CENTER).hit_points = 1500 * 256;
    b.unit(50).hit_points = 80 * 256;  // a type with 80 hit points
    b.unit(50).flags = unit_flags::ORGANIC;
    b.unit(MEDIC).flags = unit_flags::ORGANIC;
    // Costs are whole energy points. Consume gets no price here, which is why its test can expect
    // a gain of exactly 160.
    b.tech(1, TechType{.energy_cost = 100});   // Lockdown
    b.tech(9, TechType{.energy_cost = 25});    // CloakingField
    b.tech(14, TechType{.energy_cost = 100});  // DarkSwarm
    b.tech(15, TechType{.energy_cost = 150});  // Plague
    b.tech(8, TechType{.energy_cost = 100});   // IonlanceGun
    if (with_scripts) {
        auto file = fixtures::assemble_iscript(SCRIPTS);
        auto scripts = Iscript::parse(file.bytes);
        b.iscript(std::move(scripts).value());  // a parse error fails the test
        b.flingy(3, FlingyType{.sprite = 5});
        b.sprite(5, SpriteType{.image = 7});
        b.image(7, ImageType{.iscript = 400});
        // No unit leads to this image. It is there for the ionlance charge, whose length is taken
        // from script 401.
        b.image(543, ImageType{.iscript = 401});
        // Gives the vessel a chain to script 400: flingy 3, sprite 5, image 7. It is the one unit
        // type with an animation in this data.
        b.unit(VESSEL).flingy = 3;
    }
    return b.build();
}

SharedGameData spell_data() {
    static const SharedGameData data = make_data(false);
    return data;
}

// A World with shortcuts that take unit indices. Tests of the research rule cast as player 1,
// because player 0 has everything researched.
struct Scene {
    World w;
    explicit Scene(SharedGameData d = spell_data()) : w(WorldBuilder(std::move(d)).size(32, 32).build()) {
        w.players[0].researched.fill(1);
    }
    // A unit with 200 energy of 250.
    std::size_t add(std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
        const std::size_t i = w.spawn(owner, type, x, y).value();  // a refusal fails the test
        // Overrides what the spawn gave, so types without the energy flag can cast as well. The
        // current value is in whole points and the maximum in 1/256.
        w.units[i].energy = 200;
        w.units[i].energy_fraction = 0;
        w.units[i].max_energy = 250 * 256;
        return i;
    }
    // Looks the record up by index on each use, so a test can keep its indices across casts that
    // add units.
    SimUnit& u(std::size_t i) { return w.units[i]; }
    std::uint32_t id(std::size_t i) { return w.units[i].id; }
    // Turns the index into the id that World::cast expects. It goes through the recording form, so
    // a successful cast is logged when a log is present.
    std::expected<void, SimError> cast(std::size_t caster, Spell s, SpellTarget t) {
        return w.cast(id(caster), s, t);
    }
};

// The arguments of a cast that has not been made yet. A setup returns them instead of casting,
// which lets the loop copy the World between the setup and the cast.
struct Call {
    std::uint32_t caster;
    Spell spell;
    SpellTarget target;
};

// Several cases break two rules at once, and the expected error then shows which check runs first.
// Moving a check inside cast can therefore fail a case even though the cast is still refused.
TEST(CastChecks, RefusalsComeInOrderAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<Call(Scene&)> setup;
        std::optional<SimError> expected;  // none = Ok
    } cases[] = {
        {"empty world", [](Scene&) { return Call{1, Spell::StimPacks, SpellTarget::none()}; },
         SimError::BadUnit},
        {"unknown caster",
         [](Scene& s) {
             s.add(0, MARINE, 100, 100);
             return Call{77, Spell::StimPacks, SpellTarget::none()};
         },
         SimError::BadUnit},
        {"computer spells blocked beat every cheat",
         [](Scene& s) {
             const auto c = s.add(1, MARINE, 100, 100);
             // The cheat alone would stand in for research, so MissingTech here shows that the
             // block is looked at before the cheat.
             s.w.players[1].is_computer = true;
             s.w.players[1].cheat_all_techs = true;
             s.w.computer_spells_blocked = true;
             return Call{s.id(c), Spell::StimPacks, SpellTarget::none()};
         },
         SimError::MissingTech},
        {"scanner without its attached building",
         [](Scene& s) {
             // The attached flag stays unset, and that is the reason for the refusal; the later
             // scanner case sets it and succeeds.
             const auto c = s.add(0, COMSAT, 100, 100);
             return Call{s.id(c), Spell::ScannerSweep, SpellTarget::point(100, 100)};
         },
         SimError::InvalidTarget},
        {"not researched",
         [](Scene& s) {
             const auto c = s.add(1, GHOST, 100, 100);
             const auto t = s.add(0, VULTURE, 120, 100);
             return Call{s.id(c), Spell::Lockdown, SpellTarget::unit_id(s.id(t))};
         },
         SimError::MissingTech},
        {"research check before caster type",
         [](Scene& s) { return Call{s.id(s.add(1, MARINE, 100, 100)), Spell::Plague, SpellTarget::none()}; },
         SimError::MissingTech},
        {"all-techs cheat stands for research",
         [](Scene& s) {
             // Player 1 has researched nothing, so without the cheat this would fail with
             // MissingTech.
             s.w.players[1].cheat_all_techs = true;
             return Call{s.id(s.add(1, MARINE, 100, 100)), Spell::StimPacks, SpellTarget::none()};
         },
         std::nullopt},
        {"heroes need no research",
         [](Scene& s) {
             const auto c = s.add(1, HERO_GHOST, 100, 100);
             const auto t = s.add(0, VULTURE, 120, 100);
             return Call{s.id(c), Spell::Lockdown, SpellTarget::unit_id(s.id(t))};
         },
         std::nullopt},
        {"scanner sweep needs no research",
         [](Scene& s) {
             const auto c = s.add(1, COMSAT, 100, 100);
             s.u(c).addon_attached = true;
             return Call{s.id(c), Spell::ScannerSweep, SpellTarget::point(500, 500)};
         },
         std::nullopt},
        {"healing needs no research",
         [](Scene& s) {
             const auto c = s.add(1, MEDIC, 100, 100);
             const auto t = s.add(1, MARINE, 120, 100);
             // The patient has to be wounded, since healing a unit at full health is refused
             // further down.
             s.u(t).hp = 10 * 256;
             return Call{s.id(c), Spell::Healing, SpellTarget::unit_id(s.id(t))};
         },
         std::nullopt},
        {"avatar warp needs no research",
         [](Scene& s) { return Call{s.id(s.add(1, TEMPLAR, 100, 100)), Spell::AvatarWarp, SpellTarget::none()}; },
         std::nullopt},
        {"wrong caster type",
         [](Scene& s) { return Call{s.id(s.add(0, GHOST, 100, 100)), Spell::StimPacks, SpellTarget::none()}; },
         SimError::Unsupported},
        {"stim at 2560 hp",
         [](Scene& s) {
             const auto c = s.add(0, MARINE, 100, 100);
             // Stim costs 2560, which is 10 hit points, and the caster must have more than that.
             // One unit more, 2561, is accepted in the effects test and leaves 1.
             s.u(c).hp = 2560;
             return Call{s.id(c), Spell::StimPacks, SpellTarget::none()};
         },
         SimError::InvalidTarget},
        {"mines checked before the caster type",
         [](Scene& s) { return Call{s.id(s.add(0, MARINE, 100, 100)), Spell::SpiderMines, SpellTarget::point(110, 100)}; },
         SimError::QueueFull},
        {"unit spell aimed at nothing",
         [](Scene& s) { return Call{s.id(s.add(0, VESSEL, 100, 100)), Spell::DefensiveMatrix, SpellTarget::none()}; },
         SimError::InvalidTarget},
        {"unit spell aimed at an unknown id",
         [](Scene& s) {
             return Call{s.id(s.add(0, VESSEL, 100, 100)), Spell::Irradiate, SpellTarget::unit_id(55)};
         },
         SimError::InvalidTarget},
        {"consume on itself",
         [](Scene& s) {
             const auto c = s.add(0, DEFILER, 100, 100);
             return Call{s.id(c), Spell::Consume, SpellTarget::unit_id(s.id(c))};
         },
         SimError::InvalidTarget},
        {"healing an enemy",
         [](Scene& s) {
             const auto c = s.add(0, MEDIC, 100, 100);
             const auto t = s.add(1, MARINE, 120, 100);
             // Wounded on purpose: otherwise the refusal could come from the full-health rule
             // instead of the owner.
             s.u(t).hp = 10 * 256;
             return Call{s.id(c), Spell::Healing, SpellTarget::unit_id(s.id(t))};
         },
         SimError::InvalidTarget},
        {"healing a unit at full health",
         [](Scene& s) {
             const auto c = s.add(0, MEDIC, 100, 100);
             // Left as spawned, with its full 40 hit points, so there is nothing to heal.
             const auto t = s.add(0, MARINE, 120, 100);
             return Call{s.id(c), Spell::Healing, SpellTarget::unit_id(s.id(t))};
         },
         SimError::InvalidTarget},
        {"optical flare on a building",
         [](Scene& s) {
             const auto c = s.add(0, MEDIC, 100, 100);
             // At 100 px the building is well within the 288 px range, so its type is what stops
             // the cast.
             const auto t = s.add(1, COMMAND_CENTER, 200, 100);
             return Call{s.id(c), Spell::OpticalFlare, SpellTarget::unit_id(s.id(t))};
         },
         SimError::InvalidTarget},
        {"spell weapon refuses a unit in stasis",
         [](Scene& s) {
             const auto c = s.add(0, GHOST, 100, 100);
             const auto t = s.add(1, VULTURE, 120, 100);
             s.u(t).status.stasis_timer = 5;
             return Call{s.id(c), Spell::Lockdown, SpellTarget::unit_id(s.id(t))};
         },
         SimError::InvalidTarget},
        {"point one pixel out of range",
         [](Scene& s) {
             // The point is 289 px away. The case after the next line of tests puts it at 288,
             // which is still accepted, so the limit is inclusive.
             return Call{s.id(s.add(0, DEFILER, 100, 100)), Spell::DarkSwarm,
                           SpellTarget::point(100 + SPELL_RANGE_PX + 1, 100)};
         },
         SimError::InvalidTarget},
        {"point at the range",
         [](Scene& s) {
             return Call{s.id(s.add(0, DEFILER, 100, 100)), Spell::DarkSwarm,
                           SpellTarget::point(100 + SPELL_RANGE_PX, 100)};
         },
         std::nullopt},
        {"unit target out of range",
         [](Scene& s) {
             const auto c = s.add(0, GHOST, 100, 100);
             // No extents are set in this data, so the distance between the boxes equals the
             // distance between the centres, 289 px.
             const auto t = s.add(1, VULTURE, 100 + SPELL_RANGE_PX + 1, 100);
             return Call{s.id(c), Spell::Lockdown, SpellTarget::unit_id(s.id(t))};
         },
         SimError::InvalidTarget},
        {"point off the map",
         [](Scene& s) { return Call{s.id(s.add(0, DEFILER, 100, 100)), Spell::Plague, SpellTarget::point(-1, 100)}; },
         SimError::InvalidTarget},
        {"point far off the map does not overflow",
         [](Scene& s) {
             // Multiplying this coordinate by 256 would overflow 32 bits, so the point must be
             // rejected, or computed in a wider type, before it is scaled.
             return Call{s.id(s.add(0, DEFILER, 100, 100)), Spell::DarkSwarm,
                           SpellTarget::point(INT32_MAX, INT32_MAX)};
         },
         SimError::InvalidTarget},
        {"not enough energy",
         [](Scene& s) {
             const auto c = s.add(0, DEFILER, 100, 100);
             // 149 and 255/256 is still below the price of 150: the fraction must not be rounded
             // up to a whole point.
             s.u(c).energy = 149;
             s.u(c).energy_fraction = 255;
             return Call{s.id(c), Spell::Plague, SpellTarget::none()};
         },
         SimError::NotEnoughEnergy},
        {"free energy cheat",
         [](Scene& s) {
             const auto c = s.add(0, DEFILER, 100, 100);
             s.u(c).energy = 0;
             s.w.players[0].cheat_free_energy = true;
             return Call{s.id(c), Spell::Plague, SpellTarget::none()};
         },
         std::nullopt},
    };
    for (auto& c : cases) {
        Scene s;
        s.w.act_log.emplace();
        const Call call = c.setup(s);
        // Copied after the setup, so that the units and flags it made are not counted as changes
        // caused by the cast.
        const World before = s.w;
        const auto result = s.w.cast(call.caster, call.spell, call.target);
        if (c.expected) {
            EXPECT_FAILS_WITH(result, *c.expected) << c.name;
            // Comparing the whole World means that a check placed after a first change, such as
            // spending energy, would show up here.
            EXPECT_EQ(s.w, before) << c.name;  // not even energy is spent
        } else {
            EXPECT_TRUE(result) << c.name << ": " << (result ? SimError{} : result.error());
            EXPECT_EQ(s.w.act_log->size(), 1u) << c.name;
        }
    }
}

// The same promise as in the table above, but with no act log present.
TEST(CastChecks, RefusalLeavesEnergyAndWorldUntouched) {
    Scene s;
    const auto c = s.add(0, DEFILER, 100, 100);
    const World before = s.w;
    EXPECT_FAILS_WITH(s.cast(c, Spell::DarkSwarm, SpellTarget::point(100 + SPELL_RANGE_PX + 1, 100)),
                      SimError::InvalidTarget);
    EXPECT_EQ(s.w, before);
}

// Plague costs 150 whole points, so 200 becomes 50 while the fraction of 17 is left alone. The log
// entry holds the caster's id, the spell and the target exactly as given.
TEST(CastChecks, SuccessSpendsTheTechEnergyAndRecordsTheCast) {
    Scene s;
    s.w.act_log.emplace();
    const auto c = s.add(0, DEFILER, 100, 100);
    s.u(c).energy_fraction = 17;
    ASSERT_TRUE(s.cast(c, Spell::Plague, SpellTarget::point(120, 130)));
    EXPECT_EQ(s.u(c).energy, 50);
    EXPECT_EQ(s.u(c).energy_fraction, 17);
    ASSERT_EQ(s.w.act_log->size(), 1u);
    EXPECT_EQ(s.w.act_log->front().act,
              (RecAct{RecAct::Cast{s.id(c), Spell::Plague, SpellTarget::point(120, 130)}}));
    // The unrecorded form never logs.
    ASSERT_FALSE(s.w.cast_unrecorded(s.id(c), Spell::Plague, SpellTarget::none()));  // 50 < 150
    // Refilled because the 50 points left do not pay for another Plague.
    s.u(c).energy = 200;
    ASSERT_TRUE(s.w.cast_unrecorded(s.id(c), Spell::Plague, SpellTarget::none()));
    EXPECT_EQ(s.w.act_log->size(), 1u);
}

// The spell is a switch. The first cast turns the cloak on for 25, taking 200 to 175, and the
// second turns it off and leaves 175.
TEST(CastChecks, DecloakingIsFreeAndCloakingCostsTheTechEnergy) {
    Scene s;
    const auto c = s.add(0, 8, 100, 100);
    ASSERT_TRUE(s.cast(c, Spell::CloakingField, SpellTarget::none()));
    EXPECT_TRUE(s.u(c).status.cloaked);
    EXPECT_EQ(s.u(c).energy, 175);
    ASSERT_TRUE(s.cast(c, Spell::CloakingField, SpellTarget::none()));
    EXPECT_FALSE(s.u(c).status.cloaked);
    EXPECT_EQ(s.u(c).energy, 175);
}

// Results are in 1/256 pixel, so 98304 is 384 px, 81920 is 320, 73728 is 288 and 8192 is 32. A
// spell with a weapon approaches to the weapon's range; the others use a value of their own or a
// default.
TEST(CastTables, RangesAndApproachRanges) {
    const GameData& d = *spell_data();
    EXPECT_EQ(World::spell_range_px(d, Spell::SpiderMines), 5120);
    EXPECT_EQ(World::spell_range_px(d, Spell::Lockdown), std::int32_t{SPELL_RANGE_PX} * 256);
    // No range at all is different from a range of 0: a spell without one has no distance to
    // check.
    EXPECT_EQ(World::spell_range_px(d, Spell::StimPacks), std::nullopt);
    EXPECT_EQ(World::spell_approach_range(d, Spell::Lockdown), std::int32_t{SPELL_RANGE_PX} * 256);
    EXPECT_EQ(World::spell_approach_range(d, Spell::ScannerSweep), 98304);
    EXPECT_EQ(World::spell_approach_range(d, Spell::DefensiveMatrix), 81920);
    EXPECT_EQ(World::spell_approach_range(d, Spell::Recall), 73728);
    EXPECT_EQ(World::spell_approach_range(d, Spell::StimPacks), 8192);
    // A copy, so the shared tables stay as they are. With 30 weapons left, the spell weapons are
    // gone and the fallbacks show: 384 px for DarkSwarm and 288 px for Lockdown, the latter equal
    // to the range its weapon gave.
    GameData short_data = d;
    short_data.weapons.resize(30);
    EXPECT_EQ(World::spell_range_px(short_data, Spell::Lockdown), std::nullopt);
    EXPECT_EQ(World::spell_approach_range(short_data, Spell::DarkSwarm), 98304);
    EXPECT_EQ(World::spell_approach_range(short_data, Spell::Lockdown), 73728);
    EXPECT_EQ(World::spell_approach_range(short_data, Spell::SpiderMines), 5120);
    EXPECT_EQ(spell_weapon_id(Spell::Maelstrom), 108);
    EXPECT_EQ(spell_weapon_id(Spell::Recall), std::nullopt);
    EXPECT_EQ(spell_tech(Spell::Infestation), 12);
    EXPECT_EQ(spell_tech(Spell::Healing), 34);
}

// One row per effect: set up, cast (which must succeed), then look at the result.
TEST(SpellEffects, EachEffectChangesWhatItShould) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> run;
    } cases[] = {
        {"stim at 2561 hp leaves 1",
         [](Scene& s) {
             const auto c = s.add(0, MARINE, 100, 100);
             s.u(c).hp = 2561;
             const auto cues = s.w.spell_cue_count;
             // The point is given although the spell acts on its caster, to show that it is
             // ignored.
             ASSERT_TRUE(s.cast(c, Spell::StimPacks, SpellTarget::point(900, 900)));
             EXPECT_EQ(s.u(c).hp, 1);
             EXPECT_EQ(s.u(c).status.stim_timer, 296);
             EXPECT_EQ(s.w.spell_cue_count, cues + 1);
             EXPECT_EQ(s.w.spell_cues.back(), (SpellCue{s.id(c), 0}));
         }},
        {"lockdown only on machines",
         [](Scene& s) {
             const auto c = s.add(0, GHOST, 100, 100);
             const auto machine = s.add(1, VULTURE, 120, 100);
             const auto man = s.add(1, MARINE, 140, 100);
             // Longer than the 131 ticks Lockdown gives, so the timer must end as the greater of
             // the two. With 3 left instead, the new 131 wins.
             s.u(machine).status.lockdown_timer = 200;
             ASSERT_TRUE(s.cast(c, Spell::Lockdown, SpellTarget::unit_id(s.id(machine))));
             EXPECT_EQ(s.u(machine).status.lockdown_timer, 200);  // the longer one stays
             s.u(machine).status.lockdown_timer = 3;
             ASSERT_TRUE(s.cast(c, Spell::Lockdown, SpellTarget::unit_id(s.id(machine))));
             EXPECT_EQ(s.u(machine).status.lockdown_timer, 131);
             // Two casts at 100 have used up the 200 points. The third is paid for and succeeds
             // although it does nothing to a marine.
             s.u(c).energy = 100;
             ASSERT_TRUE(s.cast(c, Spell::Lockdown, SpellTarget::unit_id(s.id(man))));
             EXPECT_EQ(s.u(man).status.lockdown_timer, 0);
             EXPECT_TRUE(s.w.projectiles.empty());
         }},
        {"spider mine at the point",
         [](Scene& s) {
             const auto c = s.add(0, VULTURE, 100, 100);
             s.u(c).hangar_count = 3;
             s.u(c).facing = 77;
             // Sets the base for the arming time: the mine is armed at tick 10 + 60 = 70.
             s.w.tick = 10;
             const auto before = s.w.units.size();
             // The point is about 11 px away, inside the mine range of 20 px.
             ASSERT_TRUE(s.cast(c, Spell::SpiderMines, SpellTarget::point(110, 104)));
             ASSERT_EQ(s.w.units.size(), before + 1);
             const SimUnit& m = s.w.units.back();
             EXPECT_EQ(m.unit_type, MINE);
             EXPECT_EQ(m.x, 110 * 256);
             EXPECT_EQ(m.y, 104 * 256);
             EXPECT_EQ(m.facing, 77);
             EXPECT_EQ(m.mine_armed_tick, 70u);
             EXPECT_EQ(s.u(c).hangar_count, 2);
         }},
        {"scanner reveals enemies only",
         [](Scene& s) {
             const auto c = s.add(0, COMSAT, 100, 100);
             s.u(c).addon_attached = true;
             const auto enemy = s.add(1, MARINE, 500, 500);
             const auto own = s.add(0, MARINE, 500, 510);
             // 97 px below the scanned point and not reached. The own unit is just 10 px away, so
             // its owner and not the distance keeps it unrevealed.
             const auto far = s.add(1, MARINE, 500, 597);
             ASSERT_TRUE(s.cast(c, Spell::ScannerSweep, SpellTarget::point(500, 500)));
             EXPECT_EQ(s.u(enemy).status.revealed_timer, 400);
             EXPECT_EQ(s.u(own).status.revealed_timer, 0);
             EXPECT_EQ(s.u(far).status.revealed_timer, 0);
         }},
        {"siege mode switches the order",
         [](Scene& s) {
             const auto c = s.add(0, TANK, 100, 100);
             ASSERT_TRUE(s.cast(c, Spell::TankSiegeMode, SpellTarget::none()));
             EXPECT_TRUE(s.u(c).order.is<Order::Siege>());
             // The order is already Siege, so a cast in mid transition must succeed without
             // flipping it to Unsiege.
             s.u(c).special_timer = 4;  // mid transition: nothing
             // The other form of the tank, for which the same spell gives the opposite order.
             const auto d = s.add(0, 30, 100, 200);
             ASSERT_TRUE(s.cast(c, Spell::TankSiegeMode, SpellTarget::none()));
             EXPECT_TRUE(s.u(c).order.is<Order::Siege>());
             ASSERT_TRUE(s.cast(d, Spell::TankSiegeMode, SpellTarget::none()));
             EXPECT_TRUE(s.u(d).order.is<Order::Unsiege>());
         }},
        {"defensive matrix",
         [](Scene& s) {
             const auto c = s.add(0, VESSEL, 100, 100);
             const auto t = s.add(0, MARINE, 120, 100);
             ASSERT_TRUE(s.cast(c, Spell::DefensiveMatrix, SpellTarget::unit_id(s.id(t))));
             EXPECT_EQ(s.u(t).status.matrix_hp, 64000);
             EXPECT_EQ(s.u(t).status.matrix_timer, 168);
         }},
        {"irradiate spares buildings",
         [](Scene& s) {
             const auto c = s.add(0, VESSEL, 100, 100);
             const auto t = s.add(1, MARINE, 120, 100);
             const auto b = s.add(1, COMMAND_CENTER, 200, 100);
             ASSERT_TRUE(s.cast(c, Spell::Irradiate, SpellTarget::unit_id(s.id(t))));
             // Cast and paid for like the first, but without an effect; the optical flare, by
             // contrast, refuses a building outright.
             ASSERT_TRUE(s.cast(c, Spell::Irradiate, SpellTarget::unit_id(s.id(b))));
             EXPECT_EQ(s.u(t).status.irradiate_timer, 75);
             EXPECT_EQ(s.u(b).status.irradiate_timer, 0);
         }},
        {"ionlance hits at once with a weapon that does not fly",
         [](Scene& s) {
             const auto c = s.add(0, IONLANCER, 100, 100);
             const auto t = s.add(1, MARINE, 120, 100);
             s.u(t).hp = 40 * 256;
             // Cleared so that the caster's id found afterwards must come from this cast. A weapon
             // that flew would leave the field at 0 until its projectile landed.
             s.u(t).last_attacker = 0;
             ASSERT_TRUE(s.cast(c, Spell::IonlanceGun, SpellTarget::unit_id(s.id(t))));
             EXPECT_EQ(s.u(t).last_attacker, s.id(c));
             EXPECT_EQ(s.u(c).energy, 100);
         }},
        {"burrowing",
         [](Scene& s) {
             const auto c = s.add(0, DEFILER, 100, 100);
             ASSERT_TRUE(s.cast(c, Spell::Burrowing, SpellTarget::none()));
             EXPECT_TRUE(s.u(c).status.burrowed);
         }},
        {"spawnlings from an organic target",
         [](Scene& s) {
             const auto c = s.add(0, QUEEN, 100, 100);
             const auto t = s.add(1, MARINE, 120, 110);
             // New units are appended, so the old size is the index of the first spawnling and n +
             // 1 that of the second. They belong to the caster, not to the victim's owner, and
             // stand 16 px apart.
             const auto n = s.w.units.size();
             ASSERT_TRUE(s.cast(c, Spell::SpawnSpawnlings, SpellTarget::unit_id(s.id(t))));
             EXPECT_FALSE(s.u(t).alive);
             ASSERT_EQ(s.w.units.size(), n + 2);
             EXPECT_EQ(s.w.units[n].unit_type, SPAWNLING);
             EXPECT_EQ(s.w.units[n].owner, 0);
             EXPECT_EQ(s.w.units[n].x, 120 * 256);
             EXPECT_EQ(s.w.units[n + 1].x, 136 * 256);
             EXPECT_EQ(s.w.units[n + 1].y, 110 * 256);
         }},
        {"plague with no target covers the caster and its own units",
         [](Scene& s) {
             const auto c = s.add(0, DEFILER, 100, 100);
             // Exactly 64 px away, which is still covered; the enemy at 165 is 65 px away and is
             // not. Without a target the caster's own position is the centre.
             const auto own = s.add(0, MARINE, 164, 100);
             const auto burrowed = s.add(1, MARINE, 110, 100);
             // At 10 px the unit is well inside the area, so being burrowed is what spares it.
             s.u(burrowed).status.burrowed = true;
             const auto far = s.add(1, MARINE, 165, 100);
             ASSERT_TRUE(s.cast(c, Spell::Plague, SpellTarget::none()));
             EXPECT_EQ(s.u(c).status.plague_timer, 75);
             EXPECT_EQ(s.u(own).status.plague_timer, 75);
             EXPECT_EQ(s.u(burrowed).status.plague_timer, 0);
             EXPECT_EQ(s.u(far).status.plague_timer, 0);
         }},
        {"consume on an 80-hp type gives 160 energy, capped",
         [](Scene& s) {
             const auto c = s.add(0, DEFILER, 100, 100);
             const auto t = s.add(0, 50, 120, 100);
             // The gain is twice the type's 80 hit points: 10 + 160 = 170. The second victim would
             // give 330, which stops at the maximum of 250.
             s.u(c).energy = 10;
             ASSERT_TRUE(s.cast(c, Spell::Consume, SpellTarget::unit_id(s.id(t))));
             EXPECT_EQ(s.u(c).energy, 170);
             EXPECT_FALSE(s.u(t).alive);
             const auto t2 = s.add(0, 50, 130, 100);
             ASSERT_TRUE(s.cast(c, Spell::Consume, SpellTarget::unit_id(s.id(t2))));
             EXPECT_EQ(s.u(c).energy, 250);
         }},
        {"ensnare skips the caster, buildings and carried units",
         [](Scene& s) {
             const auto c = s.add(0, QUEEN, 100, 100);
             const auto t = s.add(1, MARINE, 110, 100);
             const auto b = s.add(1, COMMAND_CENTER, 120, 100);
             const auto carried = s.add(1, MARINE, 105, 100);
             // No unit has the id 99; a value in this field is enough to count as carried. The
             // unit is 5 px from the caster, so distance does not explain the result.
             s.u(carried).carried_by = 99;
             ASSERT_TRUE(s.cast(c, Spell::Ensnare, SpellTarget::none()));
             EXPECT_EQ(s.u(t).status.ensnare_timer, 75);
             // Unlike Plague, which covers its own caster when cast with no target.
             EXPECT_EQ(s.u(c).status.ensnare_timer, 0);
             EXPECT_EQ(s.u(b).status.ensnare_timer, 0);
             EXPECT_EQ(s.u(carried).status.ensnare_timer, 0);
         }},
        {"parasite",
         [](Scene& s) {
             const auto c = s.add(0, QUEEN, 100, 100);
             const auto t = s.add(1, MARINE, 120, 100);
             ASSERT_TRUE(s.cast(c, Spell::Parasite, SpellTarget::unit_id(s.id(t))));
             EXPECT_TRUE(s.u(t).status.parasite);
             EXPECT_EQ(s.u(t).status.revealed_timer, 1200);
         }},
        {"infestation takes a badly hurt command centre",
         [](Scene& s) {
             const auto c = s.add(0, QUEEN, 100, 100);
             const auto t = s.add(1, COMMAND_CENTER, 200, 100);
             const auto addon = s.add(1, MARINE, 260, 100);
             // A marine stands in for the attached building. It has to die with the takeover, and
             // the link to it has to be cleared.
             s.u(t).addon = s.id(addon);
             s.u(t).shields = 50;
             // Half of 1500 points is not enough, for the rule is strictly less than half; one
             // 1/256 point below it the building changes hands. The cast itself succeeds both
             // times.
             s.u(t).hp = 750 * 256;  // exactly half: not yet
             ASSERT_TRUE(s.cast(c, Spell::Infestation, SpellTarget::unit_id(s.id(t))));
             EXPECT_EQ(s.u(t).unit_type, COMMAND_CENTER);
             s.u(t).hp = 750 * 256 - 1;
             ASSERT_TRUE(s.cast(c, Spell::Infestation, SpellTarget::unit_id(s.id(t))));
             EXPECT_EQ(s.u(t).unit_type, 130);
             EXPECT_EQ(s.u(t).owner, 0);
             EXPECT_EQ(s.u(t).shields, 0);
             EXPECT_FALSE(s.u(t).addon);
             EXPECT_FALSE(s.u(addon).alive);
         }},
        {"hallucination copies for the target's owner",
         [](Scene& s) {
             const auto c = s.add(0, TEMPLAR, 100, 100);
             const auto t = s.add(1, VULTURE, 120, 100);
             const auto n = s.w.units.size();
             ASSERT_TRUE(s.cast(c, Spell::Hallucination, SpellTarget::unit_id(s.id(t))));
             ASSERT_EQ(s.w.units.size(), n + 1);
             // The copy goes to player 1, who owns the original, and not to player 0, who cast the
             // spell.
             EXPECT_EQ(s.w.units[n].owner, 1);
             EXPECT_EQ(s.w.units[n].unit_type, VULTURE);
             EXPECT_TRUE(s.w.units[n].status.hallucination);
             EXPECT_EQ(s.w.units[n].status.revealed_timer, 600);
         }},
        {"recall brings the units around the caster to the point",
         [](Scene& s) {
             const auto c = s.add(0, 71, 100, 100);
             // 96 px from the caster and still taken along, while 97 px is too far. The area is
             // measured around the caster, not around the point the units are moved to.
             const auto near = s.add(0, MARINE, 196, 100);
             const auto far = s.add(0, MARINE, 197, 100);
             const auto enemy = s.add(1, MARINE, 110, 100);
             ASSERT_TRUE(s.cast(c, Spell::Recall, SpellTarget::point(700, 800)));
             EXPECT_EQ(s.u(near).x, 700 * 256);
             EXPECT_EQ(s.u(near).y, 800 * 256);
             EXPECT_EQ(s.u(far).x, 197 * 256);
             EXPECT_EQ(s.u(enemy).x, 110 * 256);
             // The caster stays behind, although it is at the centre of its own area.
             EXPECT_EQ(s.u(c).x, 100 * 256);
         }},
        {"stasis keeps the longer timer and spares buildings",
         [](Scene& s) {
             const auto c = s.add(0, 71, 100, 100);
             const auto t = s.add(1, MARINE, 300, 100);
             const auto longer = s.add(1, MARINE, 310, 100);
             // Both marines are in the field, but 500 is more than the 131 it gives, so this timer
             // is kept.
             s.u(longer).status.stasis_timer = 500;
             const auto b = s.add(1, COMMAND_CENTER, 290, 100);
             ASSERT_TRUE(s.cast(c, Spell::StasisField, SpellTarget::point(300, 100)));
             EXPECT_EQ(s.u(t).status.stasis_timer, 131);
             EXPECT_EQ(s.u(longer).status.stasis_timer, 500);
             EXPECT_EQ(s.u(b).status.stasis_timer, 0);
             EXPECT_EQ(s.u(c).status.stasis_timer, 0);
         }},
        {"avatar warp merges the first two, leaving a later caster as it was",
         [](Scene& s) {
             // The order of spawning matters here: a and b come first among the templars, so they
             // are the pair that merges although c cast the spell and stands far away.
             const auto a = s.add(0, TEMPLAR, 300, 300);
             const auto b = s.add(0, TEMPLAR, 320, 300);
             const auto c = s.add(0, TEMPLAR, 100, 100);
             s.u(a).status.plague_timer = 9;
             const auto n = s.w.units.size();
             ASSERT_TRUE(s.cast(c, Spell::AvatarWarp, SpellTarget::none()));
             EXPECT_FALSE(s.u(a).alive);
             EXPECT_FALSE(s.u(b).alive);
             EXPECT_TRUE(s.u(c).alive);
             ASSERT_EQ(s.w.units.size(), n + 1);
             EXPECT_EQ(s.w.units[n].unit_type, ARCHON);
             // The result appears where the caster stands, at x = 100, and not where the two
             // sources were. The plague timer of a is carried over to it.
             EXPECT_EQ(s.w.units[n].x, 100 * 256);
             EXPECT_EQ(s.w.units[n].status.plague_timer, 9);
         }},
        {"avatar warp with one templar does nothing",
         [](Scene& s) {
             const auto c = s.add(0, TEMPLAR, 100, 100);
             const auto n = s.w.units.size();
             // With no partner the cast still counts as a success; it just makes no unit.
             ASSERT_TRUE(s.cast(c, Spell::AvatarWarp, SpellTarget::none()));
             EXPECT_EQ(s.w.units.size(), n);
             EXPECT_TRUE(s.u(c).alive);
         }},
        {"disruption web covers every unit around the point",
         [](Scene& s) {
             const auto c = s.add(0, 60, 100, 100);
             const auto own = s.add(0, MARINE, 150, 100);
             // 14 px from the point, so neither its owner nor being a building spares it. The
             // caster, 50 px away, is caught as well.
             const auto enemy = s.add(1, COMMAND_CENTER, 164, 100);
             const auto n = s.w.units.size();
             ASSERT_TRUE(s.cast(c, Spell::DisruptionWeb, SpellTarget::point(150, 100)));
             EXPECT_EQ(s.u(c).status.web_timer, 240);
             EXPECT_EQ(s.u(own).status.web_timer, 240);
             EXPECT_EQ(s.u(enemy).status.web_timer, 240);
             ASSERT_EQ(s.w.units.size(), n + 1);
             EXPECT_EQ(s.w.units[n].unit_type, 105);
             // The web unit must have an end tick, or it would stay on the map for good.
             EXPECT_GT(s.w.units[n].expire_tick, 0);
         }},
        {"mind control",
         [](Scene& s) {
             const auto c = s.add(0, 63, 100, 100);
             const auto t = s.add(1, VULTURE, 120, 100);
             ASSERT_TRUE(s.cast(c, Spell::MindControl, SpellTarget::unit_id(s.id(t))));
             EXPECT_EQ(s.u(t).owner, 0);
         }},
        {"feedback takes the target's energy",
         [](Scene& s) {
             const auto c = s.add(0, 63, 100, 100);
             const auto t = s.add(1, VESSEL, 120, 100);
             // Set by hand because the vessel's type has no hit points in this data, and the loss
             // could not be seen otherwise.
             s.u(t).hp = 200 * 256;
             s.u(t).energy = 50;
             ASSERT_TRUE(s.cast(c, Spell::Feedback, SpellTarget::unit_id(s.id(t))));
             EXPECT_EQ(s.u(t).energy, 0);
             EXPECT_LT(s.u(t).hp, 200 * 256);
         }},
        {"optical flare blinds",
         [](Scene& s) {
             const auto c = s.add(0, MEDIC, 100, 100);
             const auto t = s.add(1, MARINE, 120, 100);
             ASSERT_TRUE(s.cast(c, Spell::OpticalFlare, SpellTarget::unit_id(s.id(t))));
             EXPECT_EQ(s.u(t).status.blind_timer, 600);
             EXPECT_EQ(s.w.spell_cues.front(), (SpellCue{s.id(c), 3}));
         }},
        {"maelstrom holds organic units only",
         [](Scene& s) {
             const auto c = s.add(0, 63, 100, 100);
             const auto man = s.add(1, MARINE, 200, 100);
             // 10 px from the centre and mechanical, so the missing ORGANIC flag is what spares
             // it.
             const auto machine = s.add(1, VULTURE, 210, 100);
             ASSERT_TRUE(s.cast(c, Spell::Maelstrom, SpellTarget::point(200, 100)));
             EXPECT_EQ(s.u(man).status.maelstrom_timer, 22);
             EXPECT_EQ(s.u(machine).status.maelstrom_timer, 0);
         }},
        {"lurker aspect with no target does nothing",
         [](Scene& s) {
             const auto c = s.add(0, LURKER_EGG, 100, 100);
             // The whole World is compared, so a success that does nothing must also leave energy,
             // orders and cue counters alone.
             const World before = s.w;
             ASSERT_TRUE(s.cast(c, Spell::LurkerAspect, SpellTarget::none()));
             ASSERT_TRUE(s.cast(c, Spell::LurkerAspect, SpellTarget::point(120, 100)));
             EXPECT_EQ(s.w, before);
         }},
        {"healing sets the medic's patient",
         [](Scene& s) {
             const auto c = s.add(0, MEDIC, 100, 100);
             const auto t = s.add(0, MARINE, 120, 100);
             s.u(t).hp = 20 * 256;
             ASSERT_TRUE(s.cast(c, Spell::Healing, SpellTarget::unit_id(s.id(t))));
             // The cast chooses the patient by id; this field is the one result looked at here.
             EXPECT_EQ(s.u(c).target, s.id(t));
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        // A failed ASSERT inside a case returns from that lambda alone, so the remaining cases
        // still run, and the trace above names the one that failed.
        c.run(s);
    }
}

// The result has to be spawned before the two sources are killed. In the other order a refused
// spawn would cost the player both units and give nothing back.
TEST(SpellEffects, AMergeWhoseResultCannotBeMadeKeepsBothSources) {
    GameDataBuilder b;
    // Keeps types 0 to 67, so the templar, 67, is the last one with a record and the archon, 68,
    // cannot be spawned.
    b.data().units.resize(ARCHON);  // no record for the result type
    Scene s(b.build());
    const auto a = s.add(0, TEMPLAR, 100, 100);
    const auto c = s.add(0, TEMPLAR, 120, 100);
    const auto n = s.w.units.size();
    ASSERT_TRUE(s.cast(c, Spell::AvatarWarp, SpellTarget::none()));
    EXPECT_TRUE(s.u(a).alive);
    EXPECT_TRUE(s.u(c).alive);
    EXPECT_EQ(s.w.units.size(), n);
}

// A table of its own beside spell_data, so tests that expect an immediate cast do not get the
// vessel's cast animation.
SharedGameData scripted_data() {
    static const SharedGameData data = make_data(true);
    return data;
}

// order_cast is called directly, as one step of the order. At 321 px it sets a path goal, keeps
// the order and spends nothing; at 320 px it casts and the order ends.
TEST(CastOrder, WalksIntoApproachRangeFirst) {
    Scene s;
    const auto c = s.add(0, VESSEL, 100, 100);
    const auto t = s.add(0, MARINE, 100 + 321, 100);  // matrix approach: 320 px
    const SpellTarget aim = SpellTarget::unit_id(s.id(t));
    // The order is stored on the unit as well as passed to the call, because the test reads it
    // back to see whether the cast is still pending.
    s.u(c).order = Order::Cast{Spell::DefensiveMatrix, aim};
    s.w.order_cast(c, Spell::DefensiveMatrix, aim);
    EXPECT_TRUE(s.u(c).order.is<Order::Cast>());
    EXPECT_TRUE(s.u(c).path_goal);
    EXPECT_EQ(s.u(t).status.matrix_timer, 0);
    EXPECT_EQ(s.u(c).energy, 200);

    // The target is moved by hand in place of simulating the walk; the position in the record is
    // in 1/256 pixel.
    s.u(t).x = (100 + 320) * 256;  // now exactly at the approach range
    s.w.order_cast(c, Spell::DefensiveMatrix, aim);
    EXPECT_EQ(s.u(t).status.matrix_timer, 168);
    EXPECT_EQ(s.u(c).order, Order{Order::Idle{}});
}

TEST(CastOrder, WithoutACastAnimationCastsAtOnceAndEndsEvenWhenRefused) {
    Scene s;
    const auto c = s.add(0, MARINE, 100, 100);
    s.u(c).order = Order::Cast{Spell::StimPacks, SpellTarget::none()};
    s.w.order_cast(c, Spell::StimPacks, SpellTarget::none());
    EXPECT_EQ(s.u(c).hp, 40 * 256 - 2560);
    EXPECT_EQ(s.u(c).order, Order{Order::Idle{}});

    // A refused cast must end the order too; if it stayed, the same failing cast would be tried
    // again on later steps.
    s.u(c).order = Order::Cast{Spell::Lockdown, SpellTarget::none()};
    s.w.order_cast(c, Spell::Lockdown, SpellTarget::none());  // a marine cannot: refused
    EXPECT_EQ(s.u(c).order, Order{Order::Idle{}});
}

// Here order_cast just starts slot 7 of script 400, and the spell takes effect when ticking the
// animation reaches the cast instruction after its wait.
TEST(CastOrder, CastAnimationCastsWhenItReachesItsInstruction) {
    Scene s(scripted_data());
    const auto c = s.add(0, VESSEL, 100, 100);
    const auto t = s.add(0, MARINE, 120, 100);
    const SpellTarget aim = SpellTarget::unit_id(s.id(t));
    s.u(c).order = Order::Cast{Spell::DefensiveMatrix, aim};
    s.w.order_cast(c, Spell::DefensiveMatrix, aim);
    ASSERT_TRUE(s.u(c).anim);
    EXPECT_EQ(s.u(c).anim->slot, 7);
    EXPECT_EQ(s.u(t).status.matrix_timer, 0);
    // Called again in mid animation, it must neither cast nor pay a second time.
    s.w.order_cast(c, Spell::DefensiveMatrix, aim);  // the animation runs: nothing
    EXPECT_EQ(s.u(c).energy, 200);
    int ticks = 0;
    // The limit of 20 ticks turns an animation that does not reach its cast into a failed check
    // instead of an endless loop.
    while (s.u(c).order.is<Order::Cast>() && ticks < 20) {
        s.w.tick_animation(c);
        ++ticks;
    }
    EXPECT_LT(ticks, 20);
    EXPECT_EQ(s.u(t).status.matrix_timer, 168);
    EXPECT_EQ(s.u(c).order, Order{Order::Idle{}});
}

TEST(CastOrder, IonlanceChargePaysUpFrontAndStartsTheTimer) {
    Scene s(scripted_data());
    // The expected timer is read from the charge script, so the check follows the script if its
    // waits are changed.
    const auto n = s.w.game_data->iscript.frames_until(401, 0x27);
    ASSERT_TRUE(n.found);
    ASSERT_GT(n.ticks, 0u);
    const auto c = s.add(0, IONLANCER, 100, 100);
    const auto t = s.add(1, MARINE, 120, 100);
    const SpellTarget aim = SpellTarget::unit_id(s.id(t));
    s.u(c).order = Order::Cast{Spell::IonlanceGun, aim};
    // A leftover path, which has to be gone once the charge begins.
    s.u(c).waypoints.push_back(Point{5, 5});
    s.w.order_cast(c, Spell::IonlanceGun, aim);
    // The 100 points are taken when the charge starts, before the shot: the target has no attacker
    // yet and the order is still running.
    EXPECT_EQ(s.u(c).energy, 100);
    EXPECT_EQ(s.u(c).special_timer, n.ticks);
    EXPECT_TRUE(s.u(c).waypoints.empty());
    EXPECT_TRUE(s.u(c).order.is<Order::Cast>());
    EXPECT_EQ(s.u(t).last_attacker, 0u);  // not yet fired

    const auto poor = s.add(0, IONLANCER, 100, 200);
    // One point short of the price. The order ends at once with the energy untouched and no timer
    // started.
    s.u(poor).energy = 99;
    s.u(poor).order = Order::Cast{Spell::IonlanceGun, aim};
    s.w.order_cast(poor, Spell::IonlanceGun, aim);
    EXPECT_EQ(s.u(poor).order, Order{Order::Idle{}});
    EXPECT_EQ(s.u(poor).energy, 99);
    EXPECT_EQ(s.u(poor).special_timer, 0);
}

TEST(CastChecks, ARecordedCastReplaysToTheSameWorld) {
    Scene live, replayed;
    // Both Worlds get the same units in the same order, so the ids in the logged act mean the same
    // units in each.
    for (Scene* s : {&live, &replayed}) {
        s->w.act_log.emplace();
        s->add(0, DEFILER, 100, 100);
        s->add(1, MARINE, 130, 100);
    }
    // Leaves 50 energy, so the second cast is refused. The log must hold the first one alone, or
    // the replay would be given an act that did not happen.
    ASSERT_TRUE(live.cast(0, Spell::Plague, SpellTarget::point(120, 100)));
    EXPECT_FALSE(live.cast(0, Spell::Plague, SpellTarget::point(120, 100)));  // 50 energy left
    ASSERT_EQ(live.w.act_log->size(), 1u);
    for (const ActEntry& e : *live.w.act_log) replay::apply_act(replayed.w, e.act);
    EXPECT_EQ(replayed.w, live.w);
}

}  // namespace
}  // namespace vornakel::sim
