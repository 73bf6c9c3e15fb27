/*
 * Checks the campaign tables and the player's progress over them. Mission numbers 1 to 64 are
 * split into six consecutive ranges, and Progress holds for each campaign the next mission number
 * reached; record_win raises it and history derives the listed rows from it. Further tests cover
 * what follows a victory, the movies behind a cinematic number, mission titles, and the cursor and
 * window of the mission list.
 */
#include <gtest/gtest.h>

#include "campaign_progress.hpp"

namespace {

using namespace vornakel::campaign_progress;

std::vector<std::string> titles(const std::vector<const MissionRow*>& rows) {
    std::vector<std::string> out;
    for (const MissionRow* r : rows)
        out.emplace_back(r->title);
    return out;
}

TEST(CampaignProgress, TablesHoldEveryMissionOnce) {
    // Counts follow the Campaign enumeration, in which ExpVedadod stands fourth. They exceed the
    // number of missions because the tables hold cinematic rows too: Veveda has 15 rows for 11
    // missions.
    const std::array<std::size_t, 6> sizes = {15, 14, 14, 9, 10, 17};
    for (std::size_t c = 0; c < 6; ++c)
        EXPECT_EQ(MISSION_ROWS[c].size(), sizes[c]) << c;
    // Every mission number 1..64 has exactly one mission row, in the campaign of_mission names.
    for (std::uint16_t m = 1; m <= 64; ++m) {
        auto c = of_mission(m);
        ASSERT_TRUE(c) << m;
        int rows = 0;
        for (const MissionRow& r : MISSION_ROWS[static_cast<std::size_t>(*c)])
            rows += r.mission == m && r.cinematic == 0;
        EXPECT_EQ(rows, 1) << m;
        // Each mission's storage key lies in the campaign the number belongs to.
        constexpr std::array<std::string_view, 6> KEYS = {"veveda", "vare", "vedadod", "expvedadod", "expveveda",
                                                          "expvare"};
        EXPECT_EQ(MISSION_KEYS[m - 1].campaign, KEYS[static_cast<std::size_t>(*c)]) << m;
    }
    EXPECT_EQ(MISSION_KEYS[0].campaign, "veveda");
    EXPECT_EQ(MISSION_KEYS[0].mission, "tutorial");
    // Keys are indexed by mission number less one, and the number in a key need not match: mission
    // 11 is stored as veveda12, and in ExpVare bonus, mission 63, comes before vare10, mission 64.
    EXPECT_EQ(MISSION_KEYS[10].mission, "veveda12");
    EXPECT_EQ(MISSION_KEYS[31].campaign, "expvedadod");
    EXPECT_EQ(MISSION_KEYS[44].mission, "veveda05b");
    EXPECT_EQ(MISSION_KEYS[62].mission, "bonus");
    EXPECT_EQ(MISSION_KEYS[63].mission, "vare10");
}

TEST(CampaignProgress, MissionNumbersBelongToTheirCampaign) {
    struct Case {
        std::uint16_t mission;
        std::optional<Campaign> campaign;
    };
    for (auto c : {Case{0, {}}, Case{1, Campaign::Veveda}, Case{11, Campaign::Veveda}, Case{12, Campaign::Vare},
                   Case{21, Campaign::Vare}, Case{22, Campaign::Vedadod}, Case{39, Campaign::ExpVedadod},
                   Case{40, Campaign::ExpVeveda}, Case{48, Campaign::ExpVeveda}, Case{49, Campaign::ExpVare},
                   Case{64, Campaign::ExpVare}, Case{65, {}}, Case{65535, {}}})
        EXPECT_EQ(of_mission(c.mission), c.campaign) << c.mission;

    using R = std::pair<std::uint16_t, std::uint16_t>;
    EXPECT_EQ(mission_range(Campaign::Veveda), R(1, 11));
    EXPECT_EQ(mission_range(Campaign::Vare), R(12, 21));
    EXPECT_EQ(mission_range(Campaign::Vedadod), R(22, 31));
    EXPECT_EQ(mission_range(Campaign::ExpVedadod), R(32, 39));
    EXPECT_EQ(mission_range(Campaign::ExpVeveda), R(40, 48));
    EXPECT_EQ(mission_range(Campaign::ExpVare), R(49, 64));
}

TEST(CampaignProgress, NewProfileListsTheFirstMissionOfEachCampaign) {
    Progress p;
    EXPECT_EQ(p.next, (std::array<std::uint16_t, 6>{1, 12, 22, 32, 40, 49}));
    EXPECT_EQ(titles(p.history(Campaign::Veveda)), std::vector<std::string>{"Tutorial: First Orders"});
    EXPECT_EQ(titles(p.history(Campaign::Vare)), std::vector<std::string>{"1. Ashen Halls"});
    Progress below;
    // 5 lies below Vare's first mission, 12, so no row has been reached and the list is empty.
    below[Campaign::Vare] = 5;
    EXPECT_TRUE(below.history(Campaign::Vare).empty());
}

TEST(CampaignProgress, WinsUnlockTheNextRowAndNeverGoBack) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> wins;
        Campaign campaign;
        std::uint16_t value;
    };
    // A win sets the campaign's value to the mission plus one but never lowers it: after 8 and
    // then 3 it stays 9. The last mission moves it one past the range, 11 to 12 for Veveda, even
    // though 12 is a Vare mission.
    const std::vector<Case> cases = {
        {"3 unlocks 4", {3}, Campaign::Veveda, 4},
        {"last Veveda mission", {11}, Campaign::Veveda, 12},
        {"last ExpVare mission", {64}, Campaign::ExpVare, 65},
        {"44 unlocks hidden 45", {44}, Campaign::ExpVeveda, 45},
        {"hidden chain", {52}, Campaign::ExpVare, 53},
        {"57 then 58", {57}, Campaign::ExpVare, 58},
        {"62 then hidden 63", {62}, Campaign::ExpVare, 63},
        {"63 then 64", {62, 63}, Campaign::ExpVare, 64},
        {"an old win", {8, 3}, Campaign::Veveda, 9},
        {"0 changes nothing", {0}, Campaign::Veveda, 1},
        {"65 changes nothing", {65}, Campaign::ExpVare, 49},
        {"Vare last", {21}, Campaign::Vare, 22},
        {"ExpVedadod last", {39}, Campaign::ExpVedadod, 40},
    };
    for (const Case& c : cases) {
        Progress p;
        for (auto w : c.wins)
            p.record_win(w);
        EXPECT_EQ(p[c.campaign], c.value) << c.name;
    }
    Progress untouched;
    untouched.record_win(0);
    untouched.record_win(65);
    EXPECT_EQ(untouched, Progress{});
}

TEST(CampaignProgress, HistoryGrowsWithTheCinematicInFrontOfTheNextMission) {
    Progress p;
    p.record_win(3);
    auto rows = titles(p.history(Campaign::Veveda));
    // Winning 3 alone on a new profile moves the value to 4 and lists the earlier rows as well.
    // The cinematic adds a row ahead of mission 4, whose title reads 3 because the tutorial is
    // mission 1.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3], "Cinematic: Dry Reach Watch");
    EXPECT_EQ(rows[4], "3. Uneasy Pact");

    // Sets the value directly to reach the last mission without recording the other wins. Winning
    // it adds one row, the closing cinematic, as this campaign has no mission 12.
    p[Campaign::Veveda] = 11;
    size_t before = p.history(Campaign::Veveda).size();
    p.record_win(11);
    auto finished = titles(p.history(Campaign::Veveda));
    EXPECT_EQ(finished.size(), before + 1);
    EXPECT_EQ(finished.back(), "Cinematic: The Crowning");

    Progress exp;
    exp.record_win(62);
    // The value is now 63, a hidden mission, so the list still ends at 9. The Settling. Winning 62
    // again changes nothing; the win on 63 is what brings up mission 64.
    auto at63 = exp.history(Campaign::ExpVare).size();
    exp.record_win(62);
    EXPECT_EQ(exp.history(Campaign::ExpVare).size(), at63);
    EXPECT_EQ(titles(exp.history(Campaign::ExpVare)).back(), "9. The Settling");
    exp.record_win(63);
    EXPECT_EQ(titles(exp.history(Campaign::ExpVare)).back(), "10. Last Light");
    // Hidden rows are never listed.
    for (const MissionRow* r : exp.history(Campaign::ExpVare))
        EXPECT_FALSE(r->hidden) << r->mission;
}

TEST(CampaignProgress, CinematicsPlayTheirPreludeFirstWhenOneExists) {
    using V = std::vector<std::string>;
    struct Case {
        std::uint16_t number;
        V movies;
    };
    // Where a prelude exists it comes first, as 6 plays preveveda_1 and then veveda1; 13 has none
    // and plays a single movie. Numbers 0, 1 and 28 give an empty list, not an error.
    const std::vector<Case> cases = {
        {0, {}},
        {1, {}},
        {2, {"smk/preveveda_1.webm"}},
        {6, {"smk/preveveda_1.webm", "smk/veveda1.webm"}},
        {9, {"smk/preveveda_4.webm", "smk/veveda4.webm"}},
        {13, {"smk/vare1.webm"}},
        {14, {"smk/prevare_2.webm", "smk/vare2.webm"}},
        {16, {"smk/prevare_4.webm", "smk/vare4.webm"}},
        {20, {"smk/prevedadod_1.webm", "smk/vedadod1.webm"}},
        {22, {"smk/prevedadod_3.webm", "smk/vedadod3.webm"}},
        {23, {"smk/vedadod4.webm"}},
        {24, {"smk/quelxintr.webm"}},
        {25, {"smk/xvedadod.webm"}},
        {27, {"smk/xvare.webm"}},
        {28, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cinematic_movies(c.number), c.movies) << c.number;
}

TEST(CampaignProgress, AfterVictoryNamesTheCinematicsAndTheNextMission) {
    auto a3 = after_victory(3);
    ASSERT_TRUE(a3);
    EXPECT_EQ(a3->movies, (std::vector<std::string>{"smk/preveveda_1.webm", "smk/veveda1.webm"}));
    EXPECT_EQ(a3->next, 4);
    auto a11 = after_victory(11);
    ASSERT_TRUE(a11);
    EXPECT_EQ(a11->movies, (std::vector<std::string>{"smk/preveveda_4.webm", "smk/veveda4.webm"}));
    // Mission 11 ends its campaign, so there are movies to play but no next mission, although 12
    // is a valid number.
    EXPECT_EQ(a11->next, std::nullopt);
    auto a1 = after_victory(1);
    ASSERT_TRUE(a1);
    EXPECT_TRUE(a1->movies.empty());
    EXPECT_EQ(a1->next, 2);
    EXPECT_FALSE(after_victory(0));
    EXPECT_FALSE(after_victory(70));
}

TEST(CampaignProgress, MissionTitlesDropTheirNumberPrefix) {
    struct Case {
        std::uint16_t mission;
        std::optional<std::string_view> title;
    };
    // Both forms of prefix go, Tutorial: as well as the 3. in front of Uneasy Pact. Missions 53,
    // 57 and 63 have rows in the tables yet give no title, the same result as 0 and 65.
    for (auto c : {Case{1, "First Orders"}, Case{2, "Dry Reach"}, Case{4, "Uneasy Pact"},
                   Case{21, "Closing the Ring"}, Case{44, "Throne Lost (Landfall)"},
                   Case{45, "Throne Lost (Sky Hunt)"}, Case{53, {}}, Case{57, {}}, Case{63, {}},
                   Case{64, "Last Light"}, Case{0, {}}, Case{65, {}}})
        EXPECT_EQ(mission_title(c.mission), c.title) << c.mission;
}

TEST(CampaignProgress, MissionListCursorAndWindow) {
    struct Step {
        bool scroll;
        std::int32_t rows;
        std::uint64_t cursor, top;
    };
    struct Case {
        const char* name;
        std::uint64_t count;
        std::vector<Step> steps;
    };
    // Eight rows fit the window, so 12 entries allow a top of at most 4. Step clamps the cursor to
    // the list and moves the window just enough to show it: going from 7 to 8 turns top 0 into 1.
    // Scroll moves the window alone, and the cursor may lie outside it until the next step.
    const std::vector<Case> cases = {
        {"down past the end", 12, {{false, 20, 11, 4}}},
        {"back up past the start", 12, {{false, 20, 11, 4}, {false, -100, 0, 0}}},
        {"scroll stops at max top", 12, {{true, 10, 0, 4}}},
        {"scroll back below 0", 12, {{true, 3, 0, 3}, {true, -9, 0, 0}}},
        {"short list never scrolls", 5, {{true, 3, 0, 0}}},
        {"one row down stays in window", 12, {{false, 7, 7, 0}, {false, 1, 8, 1}}},
        {"step up into a scrolled window", 12, {{true, 4, 0, 4}, {false, 2, 2, 2}}},
        {"empty list", 0, {{false, 5, 0, 0}, {true, 5, 0, 0}}},
    };
    for (const Case& c : cases) {
        MissionList list{c.count, 0, 0};
        for (const Step& s : c.steps) {
            if (s.scroll)
                list.scroll(s.rows);
            else
                list.step(s.rows);
            EXPECT_EQ(list.cursor, s.cursor) << c.name;
            EXPECT_EQ(list.top, s.top) << c.name;
        }
    }
}

}  // namespace
