/*
 * Pins down how a trigger's group number becomes a list of player slots, how a unit type is
 * matched against a wanted type or type group, and which owner a trigger sees for a unit.
 * Conditions and actions resolve group numbers through separate lookups that disagree on several
 * values, so each has its own table. Both read the force tables set up by one shared fixture,
 * while only the condition lookup also takes the player list with its teams and defeat flags.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fixtures/game_data_builder.hpp"
#include "sim/world.hpp"
#include "trigger.hpp"

namespace vornakel {
namespace {

using Owners = std::optional<std::vector<std::uint32_t>>;

// Six players: 0, 2 and 4 on team 0; 1 and 3 on team 1 (3 defeated); 5 alone and defeated.
std::vector<sim::Player> six_players() {
    std::vector<sim::Player> p(6);
    const std::uint8_t teams[6] = {0, 1, 0, 1, 0, 5};
    for (std::size_t i = 0; i < p.size(); ++i) p[i].team = teams[i];
    p[3].defeated = true;
    // Player 4's defeat tells the two team lookups apart: as an ally of 0 it is still returned,
    // giving {2, 4}, but as a foe of 1 it is dropped, giving {0, 2}.
    p[4].defeated = true;
    p[5].defeated = true;
    return p;
}

TriggerSystem with_forces() {
    TriggerSystem s;
    // Indexed by slot, with the force as value: slots 0, 2, 5 and 7 are in force 0, slots 1 and 4
    // in force 1, slot 3 in force 2 and slot 6 in force 3.
    s.force_of = {0, 1, 0, 2, 1, 0, 3, 0};
    s.force_listed = {true, true, true, true, true, false, true, false};
    return s;
}

TEST(TriggerGroups, ConditionOwners) {
    const auto players = six_players();
    const TriggerSystem s = with_forces();
    struct Case {
        std::uint32_t group;
        std::uint32_t current;
        Owners want;
    };
    // An empty list and nullopt are different answers. Player 5 has no team mate, so group 15
    // yields a present but empty list, whereas a group that conditions don't resolve, such as 12
    // or 1000, yields nullopt. Groups 18 to 21 select forces 0 to 3.
    const Case cases[] = {
        {0, 1, std::vector<std::uint32_t>{0}},
        {11, 0, std::vector<std::uint32_t>{11}},  // a slot beyond the player list still counts
        {7, 0, std::vector<std::uint32_t>{7}},
        {13, 2, std::vector<std::uint32_t>{2}},
        // foes of 0: not team 0 and not defeated
        {14, 0, std::vector<std::uint32_t>{1}},
        {26, 0, std::vector<std::uint32_t>{1}},
        // foes of 1: team 0 and 5 but not the defeated 4 and 5
        {14, 1, std::vector<std::uint32_t>{0, 2}},
        // allies include defeated players, never the current one
        {15, 0, std::vector<std::uint32_t>{2, 4}},
        {15, 1, std::vector<std::uint32_t>{3}},
        {15, 5, std::vector<std::uint32_t>{}},
        {17, 3, std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}},
        {18, 0, std::vector<std::uint32_t>{0, 2}},  // 5 and 7 are not force-listed
        {19, 0, std::vector<std::uint32_t>{1, 4}},
        {20, 0, std::vector<std::uint32_t>{3}},
        {21, 0, std::vector<std::uint32_t>{6}},
        {12, 0, std::nullopt},
        {16, 0, std::nullopt},
        {22, 0, std::nullopt},
        {25, 0, std::nullopt},
        {27, 0, std::nullopt},
        {1000, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.condition_owners(players, c.group, c.current), c.want)
            << "group " << c.group << " current " << c.current;
    }
}

// Actions need no player list and have no "unresolved" answer. Groups 12 and 14 to 17 give all
// twelve slots regardless of team or defeat, and 22, 26 and 255 fall back to the current player.
// Group 26 therefore means foes in a condition but the current player here.
TEST(TriggerGroups, ActionOwners) {
    const TriggerSystem s = with_forces();
    const std::vector<std::uint32_t> twelve = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    struct Case {
        std::uint32_t group;
        std::uint32_t current;
        std::vector<std::uint32_t> want;
    };
    const Case cases[] = {
        {0, 3, {0}},      {11, 3, {11}},    {12, 3, twelve},  {14, 3, twelve},  {15, 3, twelve},
        {16, 3, twelve},  {17, 3, twelve},  {13, 4, {4}},     {18, 4, {0, 2}},  {19, 4, {1, 4}},
        {21, 4, {6}},     {22, 4, {4}},     {26, 4, {4}},     {255, 2, {2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.select_owners(c.group, c.current), c.want)
            << "group " << c.group << " current " << c.current;
    }
}

TEST(TriggerGroups, ForceMembersNeedTheListedFlag) {
    TriggerSystem s = with_forces();
    EXPECT_EQ(s.force_members(0), (std::vector<std::uint32_t>{0, 2}));
    // No slot has force 4, so the result is empty rather than an error.
    EXPECT_EQ(s.force_members(4), std::vector<std::uint32_t>{});
    // Membership is worked out from both tables at call time, so listing slots 5 and 7 brings them
    // into force 0 without touching force_of.
    s.force_listed.fill(true);
    EXPECT_EQ(s.force_members(0), (std::vector<std::uint32_t>{0, 2, 5, 7}));
    // A fresh system lists every slot in force 0.
    EXPECT_EQ(TriggerSystem{}.force_members(0),
              (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(TriggerGroups, UnitTypeGroups) {
    fixtures::GameDataBuilder b;
    b.unit(106).flags = unit_flags::BUILDING;
    b.unit(176).flags = unit_flags::BUILDING | unit_flags::RESOURCE_CONTAINER;
    b.unit(7).flags = unit_flags::WORKER;
    const auto data = b.build();
    struct Case {
        std::uint16_t unit_type;
        std::uint16_t wanted;
        bool want;
    };
    // Wanted values 229 to 232 act as groups: 229 takes any type, 230 takes non-buildings, and 231
    // and 232 take buildings, including type 176, which is also a resource container. The
    // neighbours 228 and 233 are not groups and must equal the unit type to match.
    const Case cases[] = {
        {0, 0, true},      {0, 1, false},     {106, 106, true},  {7, 229, true},
        {106, 229, true},  {227, 229, true},  {7, 230, true},    {0, 230, true},
        {106, 230, false}, {176, 230, false}, {106, 231, true},  {176, 231, true},
        {7, 231, false},   {106, 232, true},  {176, 232, true},  {7, 232, false},
        {0, 228, false},   {227, 228, false}, {106, 233, false}, {7, 7, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TriggerSystem::unit_matches(data->units, c.unit_type, c.wanted), c.want)
            << "type " << c.unit_type << " wanted " << c.wanted;
    }
    // 232 behaves exactly like 231 over the whole table.
    for (std::uint16_t t = 0; t < UNIT_TYPE_COUNT; ++t) {
        EXPECT_EQ(TriggerSystem::unit_matches(data->units, t, 232),
                  TriggerSystem::unit_matches(data->units, t, 231))
            << t;
    }
}

TEST(TriggerGroups, ResourcesBelongToPlayerEleven) {
    struct Case {
        std::uint16_t unit_type;
        std::uint8_t owner;
        std::uint8_t want;
    };
    // Types 176, 177, 178 and 188 report owner 11 whoever holds them. The types 175, 179 and 189
    // beside them keep their real owner, which fixes the edges of the set.
    const Case cases[] = {{176, 3, 11}, {177, 0, 11}, {178, 11, 11}, {188, 7, 11},
                          {0, 3, 3},    {175, 3, 3},  {179, 3, 3},   {189, 3, 3},
                          {110, 2, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(trigger_owner(c.unit_type, c.owner), c.want) << c.unit_type;
    }
}

}  // namespace
}  // namespace vornakel
