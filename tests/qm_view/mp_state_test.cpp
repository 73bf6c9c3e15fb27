// The multiplayer screens' state at start, the pointer targets and the fixed vocabularies.
#include <gtest/gtest.h>

#include <vector>

#include "mp.hpp"

namespace qm_view {
namespace {

TEST(MpState, FreshStateReadsTheDefaultChoices) {
    const MpState mp;
    // The stored field keeps the "no choice" marker, and game_type() turns it into 12. Code that
    // reads create_type directly has to deal with the marker itself.
    EXPECT_EQ(mp.create_type, NO_GAME_TYPE);
    EXPECT_EQ(mp.game_type(), 12);  // Top vs Bottom
    // The same arrangement for speed: the field is empty until a choice is made, and game_speed()
    // answers 6 in its place.
    EXPECT_FALSE(mp.speed.has_value());
    EXPECT_EQ(mp.game_speed(), 6u);
    EXPECT_EQ(mp.greed_resources(), 2500u);
    EXPECT_EQ(mp.slaughter_minutes(), 15u);
    EXPECT_EQ(mp.provider_sel, 0u);
    EXPECT_EQ(mp.mp_score_tab, 0u);
    EXPECT_EQ(mp.create_top, 0u);
    EXPECT_EQ(mp.lobby_map, 0u);
    EXPECT_FALSE(mp.registry_from_mp);
    EXPECT_FALSE(mp.match_setup || mp.game_sel || mp.open_drop || mp.hover || mp.create_map || mp.map_info ||
                 mp.lobby || mp.host_link || mp.countdown_since || mp.launch_since || mp.creating_since);
    EXPECT_TRUE(mp.games.empty() && mp.create_folder.empty() && mp.hits.empty() && mp.chat.empty());
}

TEST(MpState, ChosenValuesReadThrough) {
    MpState mp;
    mp.create_type = 5;
    mp.speed = 2;
    // These fields hold positions in a list, not amounts: position 3 reads as 10000 resources and
    // position 2 below as 45 minutes.
    mp.greed_index = 3;
    mp.slaughter_index = 2;
    EXPECT_EQ(mp.game_type(), 5);
    EXPECT_EQ(mp.game_speed(), 2u);
    EXPECT_EQ(mp.greed_resources(), 10000u);
    EXPECT_EQ(mp.slaughter_minutes(), 45u);
    mp.create_type = 0;  // Melee is a choice, not "none"
    EXPECT_EQ(mp.game_type(), 0);
}

TEST(MpTarget, IndexCountsOnlyForRowsEntriesTeamsAndSlotBoxes) {
    struct Case {
        MpTarget target;
        bool index_counts;
    };
    const Case cases[] = {
        {MpTarget::Type, false},      {MpTarget::Split, false},       {MpTarget::Resources, false},
        {MpTarget::Minutes, false},   {MpTarget::Occupant, true},     {MpTarget::Race, true},
        {MpTarget::Colour, true},     {MpTarget::ObserverPlace, true}, {MpTarget::Row, true},
        {MpTarget::Ok, false},        {MpTarget::Cancel, false},      {MpTarget::CreateGame, false},
        {MpTarget::ScrollUp, false},  {MpTarget::ScrollDown, false},  {MpTarget::DropItem, true},
        {MpTarget::Slower, false},    {MpTarget::Faster, false},      {MpTarget::Dismiss, false},
        {MpTarget::Team, true},       {MpTarget::Observers, false},
    };
    for (const Case& c : cases) {
        const auto v = static_cast<int>(c.target);
        EXPECT_TRUE(same_target(c.target, 3, c.target, 3)) << v;
        // Indices 3 and 4 are the same target exactly where the index does not count. Ok 3 equals
        // Ok 4, since there is one such button, but Row 3 and Row 4 are different rows.
        EXPECT_EQ(same_target(c.target, 3, c.target, 4), !c.index_counts) << v;
    }
    // An equal index is not enough when the kinds differ, even between two kinds whose index
    // counts.
    EXPECT_FALSE(same_target(MpTarget::Ok, 0, MpTarget::Cancel, 0));
    EXPECT_FALSE(same_target(MpTarget::Row, 1, MpTarget::DropItem, 1));
}

TEST(MpTarget, ValuesAreTheScreensNumbers) {
    // Spot checks along the enumeration: adding or removing an entry in the middle shifts the
    // later values and fails here.
    EXPECT_EQ(static_cast<int>(MpTarget::ObserverPlace), 7);
    EXPECT_EQ(static_cast<int>(MpTarget::ScrollDown), 13);
    EXPECT_EQ(static_cast<int>(MpTarget::DropItem), 15);
    EXPECT_EQ(static_cast<int>(MpTarget::Dismiss), 18);
    EXPECT_EQ(static_cast<int>(MpTarget::Team), 20);
    EXPECT_EQ(static_cast<int>(MpTarget::Observers), 21);
}

TEST(MpHit, LaterTargetWinsWhereTargetsOverlapAndEdgesAreHalfOpen) {
    // The fields are left, top, width and height. The two squares share the area from 50 to 99 in
    // both directions, and the second one ends at 149, so 150 is already outside.
    const std::vector<MpHit> hits = {
        {0, 0, 100, 100, MpTarget::Row, 1},
        {50, 50, 100, 100, MpTarget::Ok, 0},
    };
    struct Case {
        std::int32_t x, y;
        // Points into hits, so the check is on which entry was found and not on equal contents.
        // The vector must not grow while these pointers are in use.
        const MpHit* expected;
    };
    const Case cases[] = {
        {10, 10, &hits[0]},   {60, 60, &hits[1]},  {49, 99, &hits[0]},  {99, 49, &hits[0]},
        {149, 149, &hits[1]}, {150, 60, nullptr},  {60, 150, nullptr}, {-1, 0, nullptr},
        {0, 0, &hits[0]},     {50, 50, &hits[1]},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hit_at(hits, c.x, c.y), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(hit_at({}, 0, 0), nullptr);
    // A target at the far edge of the coordinate range does not wrap around.
    const MpHit edge{2'147'483'600, 0, 100, 10, MpTarget::Ok, 0};
    EXPECT_TRUE(edge.contains(2'147'483'647, 5));
    EXPECT_FALSE(edge.contains(0, 5));
}

TEST(MpVocabulary, GameTypesSpeedsAndTilesetNames) {
    // Stops before the fixed positions below are read from a shorter list.
    ASSERT_EQ(GAME_TYPE_CHOICES.size(), 12u);
    EXPECT_EQ(GAME_TYPE_CHOICES[0].value, 12);
    EXPECT_EQ(GAME_TYPE_CHOICES[0].fallback, "Top vs Bottom");
    EXPECT_EQ(GAME_TYPE_CHOICES[4].value, 8);
    EXPECT_EQ(GAME_TYPE_CHOICES[4].key_number, 9);
    for (const GameTypeChoice& c : GAME_TYPE_CHOICES) {
        EXPECT_NE(c.value, 7) << "Ladder is not offered";
        EXPECT_EQ(c.key_number, c.value + 1) << c.fallback;
    }
    EXPECT_DOUBLE_EQ(game_speed_factor(6), 1.0);
    // Speed 0 is the slowest of the three checked, about a quarter of the pace of speed 6.
    EXPECT_DOUBLE_EQ(game_speed_factor(0), 42.0 / 167.0);
    EXPECT_DOUBLE_EQ(game_speed_factor(3), 42.0 / 67.0);
    const char* names[] = {"Badlands", "Space", "Installation", "Ash World", "Jungle", "Desert", "Ice", "Twilight"};
    for (std::uint32_t id = 0; id < 8; ++id)
        EXPECT_EQ(tileset_label(id), names[id]) << id;
    // An unknown id gives the last name. It is not reduced to the range 0 to 7, since 99 would
    // then become 3 and read "Ash World".
    EXPECT_EQ(tileset_label(99), "Twilight");
}

}  // namespace
}  // namespace qm_view
