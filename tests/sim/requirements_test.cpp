/*
 * Checks the tech tree tables and the World rules that decide whether something may be made:
 * required buildings and techs, add-ons, power and supply. The tables are read directly first; the
 * later tests place units in a rich_world with add and attach, then change flags such as alive or
 * completed to see which units still count. RequirementCensus must agree with
 * World::has_requirements in each case. Cheats are tried beside the normal rules because they lift
 * some conditions and leave others standing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "sim/production_data.hpp"
#include "sim/requirements.hpp"
#include "tech.hpp"

namespace vornakel::sim {
namespace {

using namespace production_test;

// An entry can ask for buildings, for a tech, or for neither. Type 103 asks for tech 32 alone,
// while 170 lists two buildings and no tech, and the order of that list is part of what is
// checked.
TEST(TechTree, EntriesGiveProducerRequirementsAndTech) {
    const auto hydra_morph = tech::build_info(103);
    ASSERT_TRUE(hydra_morph);
    EXPECT_EQ(hydra_morph->producer, 38);
    EXPECT_TRUE(hydra_morph->requirements.empty());
    EXPECT_EQ(hydra_morph->required_tech, std::optional<std::uint8_t>{32});

    const auto archon_like = tech::build_info(170);
    ASSERT_TRUE(archon_like);
    EXPECT_EQ(archon_like->producer, 64);
    ASSERT_EQ(archon_like->requirements.size(), 2u);
    EXPECT_EQ(archon_like->requirements[0], (tech::Requirement{167, 1}));
    EXPECT_EQ(archon_like->requirements[1], (tech::Requirement{165, 1}));
    EXPECT_FALSE(archon_like->required_tech);

    EXPECT_EQ(tech::build_info(7)->producer, 106);
    EXPECT_EQ(tech::build_info(14)->producer, 108);
    // The list mixes ids that lie inside the unit range but have no entry with ids past its end.
    // Both must give an empty optional.
    for (std::uint16_t outside : {4, 13, 36, 59, 97, 176, 227, 228, 300, 65535}) {
        EXPECT_FALSE(tech::build_info(outside)) << outside;
    }
}

TEST(TechTree, UpgradeAndResearchBuildings) {
    // Begin and end come from two separate calls, so this works because both results refer to the
    // same stored table.
    EXPECT_EQ(std::vector<std::uint16_t>(tech::upgrade_buildings(4).begin(), tech::upgrade_buildings(4).end()),
              (std::vector<std::uint16_t>{141, 137}));
    EXPECT_EQ(tech::upgrade_buildings(33)[0], 164);
    EXPECT_EQ(tech::upgrade_buildings(54)[0], 120);
    // Upgrades that no building offers give an empty list, and so do 61 and 255, which lie past
    // the last upgrade. Callers can therefore loop over the result without checking the id first.
    for (std::uint8_t none : {18, 45, 46, 48, 50, 55, 60, 61, 255}) {
        EXPECT_TRUE(tech::upgrade_buildings(none).empty()) << int{none};
    }
    EXPECT_EQ(tech::research_buildings(11).size(), 3u);
    EXPECT_EQ(tech::research_buildings(32)[0], 135);
    for (std::uint8_t none : {4, 6, 12, 14, 17, 23, 26, 28, 33, 43, 44, 255}) {
        EXPECT_TRUE(tech::research_buildings(none).empty()) << int{none};
    }
}

// Later building forms count as the earlier ones, so a 133 satisfies a need for 131 or 132, but a
// 132 does not satisfy a need for 133. The no-requirements cheat skips missing buildings, yet a
// type outside the tree stays impossible.
TEST(Requirements, BuildingsTechsAndCheats) {
    struct Case {
        const char* name;
        std::uint16_t type;
        std::function<void(World&)> setup;
        bool met;
    } cases[] = {
        {"no building asked", 0, [](World&) {}, true},
        {"outside the tree", 4, [](World&) {}, false},
        {"outside the tree even with the cheat", 4,
         [](World& w) { w.players[0].cheat_no_requirements = true; }, false},
        {"tech 32 missing", 103, [](World&) {}, false},
        {"tech 32 researched", 103, [](World& w) { w.players[0].researched[32] = 1; }, true},
        {"all-techs cheat", 103, [](World& w) { w.players[0].cheat_all_techs = true; }, true},
        {"required building owned", 139, [](World& w) { add(w, 0, 131); }, true},
        {"a 133 is a 131", 139, [](World& w) { add(w, 0, 133); }, true},
        {"a 133 is a 132", 138, [](World& w) { add(w, 0, 133); }, true},
        {"a 132 is not a 133", 134, [](World& w) { add(w, 0, 132); }, false},
        {"a 137 is a 141", 43, [](World& w) { add(w, 0, 137); }, true},
        {"a 146 is a 143", 144, [](World& w) { add(w, 0, 142); add(w, 0, 146); }, false},
        {"building of the other player", 139, [](World& w) { add(w, 1, 131); }, false},
        {"building dead", 139, [](World& w) { w.units[add(w, 0, 131)].alive = false; }, false},
        {"building unfinished", 139, [](World& w) { w.units[add(w, 0, 131)].completed = false; }, false},
        {"no-requirements cheat", 139, [](World& w) { w.players[0].cheat_no_requirements = true; }, true},
        {"add-on lying loose", 1,
         [](World& w) {
             // Type 1 needs both a 112 and an add-on 117. Here both exist, but the 117 belongs to
             // no parent and so does not count.
             add(w, 0, 112);
             add(w, 0, 117);
         },
         false},
        {"add-on attached", 1,
         [](World& w) {
             add(w, 0, 112);
             // The parent is a 106, a different building from the required 112. It is enough that
             // the add-on is attached to something.
             attach(w, add(w, 0, 106), 117);
         },
         true},
        {"add-on of a dead parent still attached", 1,
         [](World& w) {
             add(w, 0, 112);
             const auto cc = add(w, 0, 106);
             attach(w, cc, 117);
             // Killing the parent leaves the add-on itself alive and marked as attached, and that
             // is what the check looks at.
             w.units[cc].alive = false;
         },
         true},
        {"one of two requirements", 1, [](World& w) { attach(w, add(w, 0, 106), 117); }, false},
        {"both of two requirements", 170,
         [](World& w) {
             add(w, 0, 167);
             add(w, 0, 165);
         },
         true},
    };
    for (const auto& c : cases) {
        World w = rich_world();
        c.setup(w);
        // Both questions are asked for player 0 after setup has run, so the census is built from
        // the same finished state that the World answers from.
        EXPECT_EQ(w.has_requirements(0, c.type), c.met) << c.name;
        // A census answers the same, asked again after another type.
        const RequirementCensus census(w, 0);
        EXPECT_EQ(census.has_requirements(c.type), c.met) << c.name;
        census.has_requirements(170);
        EXPECT_EQ(census.has_requirements(c.type), c.met) << c.name;
    }
}

// Three rules meet here. Some types need a certain finished add-on, which the cheat can replace;
// others need none; and an unfinished add-on stops its producer from making anything, cheat or
// not.
TEST(AddOnTest, ProducerNeedsAFinishedAttachedAddOnOfTheRightType) {
    struct Case {
        const char* name;
        std::uint16_t producer;
        std::uint16_t type;
        // The second argument is the producer's index, so a case can attach an add-on to it or
        // change its fields.
        std::function<void(World&, std::size_t)> setup;
        bool can;
    } cases[] = {
        {"type 5 without add-on", 113, 5, [](World&, std::size_t) {}, false},
        {"type 5 with a finished 120", 113, 5, [](World& w, std::size_t p) { attach(w, p, 120); }, true},
        {"type 5 with an unfinished 120", 113, 5,
         [](World& w, std::size_t p) { attach(w, p, 120, false); }, false},
        {"type 5 with a detached 120", 113, 5,
         [](World& w, std::size_t p) { w.units[attach(w, p, 120)].addon_attached = false; }, false},
        {"type 5 with a 115", 113, 5, [](World& w, std::size_t p) { attach(w, p, 115); }, false},
        {"type 2 needs none", 113, 2, [](World&, std::size_t) {}, true},
        {"types 9, 11, 12, 58 need 115", 114, 9, [](World&, std::size_t) {}, false},
        {"type 9 with 115", 114, 9, [](World& w, std::size_t p) { attach(w, p, 115); }, true},
        {"type 11", 114, 11, [](World&, std::size_t) {}, false},
        {"type 12", 114, 12, [](World&, std::size_t) {}, false},
        {"type 58", 114, 58, [](World&, std::size_t) {}, false},
        {"cheat stands in for the add-on", 114, 9,
         [](World& w, std::size_t) { w.players[0].cheat_no_requirements = true; }, true},
        {"an unknown add-on id is no add-on", 113, 2,
         [](World& w, std::size_t p) { w.units[p].addon = 999; }, true},
        // An add-on under construction stops the producer for everything.
        {"unfinished add-on blocks type 2", 113, 2,
         [](World& w, std::size_t p) { attach(w, p, 120, false); }, false},
        {"unfinished add-on blocks types above 58", 113, 120,
         [](World& w, std::size_t p) { attach(w, p, 120, false); }, false},
        {"unfinished add-on blocks even with the cheat", 114, 9,
         [](World& w, std::size_t p) {
             // The false leaves the 115 unfinished. The cheat would make up for a missing add-on
             // but does not help while one is being built.
             attach(w, p, 115, false);
             w.players[0].cheat_no_requirements = true;
         },
         false},
        {"types above 58 need none", 160, 59, [](World&, std::size_t) {}, true},
    };
    for (const auto& c : cases) {
        World w = rich_world();
        // The producer has to be placed before setup runs, because setup receives its index.
        const auto p = add(w, 0, c.producer);
        c.setup(w, p);
        EXPECT_EQ(w.producer_can_make(p, c.type), c.can) << c.name;
    }
    World w = rich_world();
    // The index equal to units.size() is the first one past the end and must be answered with no.
    EXPECT_FALSE(w.producer_can_make(w.units.size(), 2));
}

// The limits fit cells of 32 pixels with division rounding toward zero. Downward, 159 / 32 = 4 is
// covered and 160 / 32 = 5 is not; upward, -191 gives -5 and -192 gives -6. The corners are cut:
// in row -5, a dx of -96 (cell -3) is covered and -128 (cell -4) is not.
TEST(PowerField, CoversTheMaskAroundAProvider) {
    struct Case {
        std::int32_t dx, dy;
        bool powered;
    } cases[] = {
        {0, 0, true},      {0, 159, true},    {0, 160, false},   {0, -191, true},
        {0, -192, false},  {255, 0, true},    {256, 0, false},   {-287, 0, true},
        {-288, 0, false},  {-31, -31, true},  // the centre cell spans 63 pixels
        {-96, -160, true}, {-128, -160, false}, {95, -160, true}, {96, -160, false},
        {-255, -96, true}, {-256, -96, false},  {-192, 96, true}, {-224, 96, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(psi_field_covers(c.dx, c.dy), c.powered) << c.dx << ", " << c.dy;
    }
}

TEST(PowerField, OnlyLiveFinishedProvidersOfTheOwnerPower) {
    World w = rich_world();
    const auto provider = add(w, 0, 156, 1000, 1000);
    // The offset is the building's position minus the provider's. Here dy is 159, the last covered
    // pixel, and one pixel further down power is gone. With the sign reversed, -160 would still be
    // covered.
    const auto below = add(w, 0, 160, 1000, 1159);
    const auto too_far = add(w, 0, 160, 1000, 1160);
    EXPECT_TRUE(w.powered_at(0, 1000, 1159));
    EXPECT_FALSE(w.powered_at(1, 1000, 1159));
    EXPECT_FALSE(w.lacks_power(below));
    EXPECT_TRUE(w.lacks_power(too_far));
    // Types 154 and 156 work anywhere.
    EXPECT_FALSE(w.lacks_power(add(w, 0, 154, 1900, 1900)));
    w.units[provider].completed = false;
    EXPECT_TRUE(w.lacks_power(below));
    // Completion is restored before the provider dies, so the last check depends on alive alone.
    w.units[provider].completed = true;
    w.units[provider].alive = false;
    EXPECT_TRUE(w.lacks_power(below));
}

// Supply is counted in half-units. Each addition below changes the total by a known amount, so a
// wrong rule shows up as a particular difference.
TEST(Supply, UsedCountsLiveAndCarriedUnitsTheUnitInTrainingAndLoadedNukes) {
    World w = rich_world();
    EXPECT_EQ(w.supply_used(0), 0);
    add(w, 0, 0);                            // 2
    add(w, 1, 0);                            // the other player's
    w.units[add(w, 0, 0)].alive = false;     // dead: nothing
    // A unit inside another is not alive but has carried_by set, and that keeps its 2 in the
    // total. The dead unit above has no carrier and adds nothing.
    const auto carried = add(w, 0, 0);       // carried and not alive still counts
    w.units[carried].alive = false;
    w.units[carried].carried_by = 77;
    EXPECT_EQ(w.supply_used(0), 4);
    const auto barracks = add(w, 0, 111);
    // The unit in training adds 4, taking the total from 4 to 8. If the two queued ones counted as
    // well, it would be 16.
    w.units[barracks].order = Order::Train{5};
    w.units[barracks].production_queue = {Order::Train{5}, Order::Train{5}};  // queued: nothing
    EXPECT_EQ(w.supply_used(0), 8);
    const auto silo = add(w, 0, 108);
    // A loaded nuke adds 16, but through its silo: once the silo is dead the total drops from 24
    // back to 8.
    w.units[silo].has_nuke = true;
    EXPECT_EQ(w.supply_used(0), 24);
    w.units[silo].alive = false;
    EXPECT_EQ(w.supply_used(0), 8);
}

// Providers that are unfinished, dead or owned by someone else add nothing, so one 106 out of four
// gives the cap of 20.
TEST(Supply, CapSumsFinishedProvidersUpTo400) {
    World w = rich_world();
    EXPECT_EQ(w.supply_cap(0), 0);
    add(w, 0, 106);  // 20
    w.units[add(w, 0, 106)].completed = false;
    w.units[add(w, 0, 106)].alive = false;
    add(w, 1, 106);
    EXPECT_EQ(w.supply_cap(0), 20);
    World ten = rich_world();
    for (int i = 0; i < 10; ++i) add(ten, 0, 42);  // 16 each
    EXPECT_EQ(ten.supply_cap(0), 160);
    // Ten providers of 40 half-units: 400, not 440.
    fixtures::GameDataBuilder b;
    b.unit(106).supply_provided = 40;
    World forty = fixtures::WorldBuilder(b.build()).size(16, 16).build();
    // The tenth provider reaches 40 * 10 = 400 exactly. The eleventh would make 440 and shows that
    // the sum is cut at 400.
    for (int i = 0; i < 11; ++i) {
        EXPECT_TRUE(forty.spawn(0, 106, 100, 100));
        EXPECT_EQ(forty.supply_cap(0), std::min(40 * (i + 1), 400)) << i;
    }
    // The cheat raises the cap to the maximum of 400 and not beyond, although the single working
    // provider gives 20.
    w.players[0].cheat_unlimited_supply = true;
    EXPECT_EQ(w.supply_cap(0), 400);
    EXPECT_EQ(w.supply_cap(9), 0);  // no such player
}

}  // namespace
}  // namespace vornakel::sim
