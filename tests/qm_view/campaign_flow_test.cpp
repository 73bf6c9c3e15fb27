// The campaign flow of the App: the prerequisite prompt, the mission list, the videos in front of
// a mission, the map after a won mission, the finished game's record and the episode commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "campaign_progress.hpp"
#include "fixtures/temp_dir.hpp"
#include "saves_root.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

namespace cp = vornakel::campaign_progress;
using cp::Campaign;
using testing_app::SessionApp;
using vornakel::profile::ProfileStats;
using vornakel::sim::Race;

// Campaign entries for `missions` (all on one map file) behind a melee map at index 0.
struct CampaignApp : SessionApp {
    std::vector<std::size_t> entry;  // by mission number; SIZE_MAX when not listed

    // Puts the melee map in first so that it holds index 0, then gives each mission an entry with
    // the same file path. The missions differ only in title, key and index, so the tests tell them
    // apart by index. The 66 slots of `entry` cover the mission numbers 0 to 65.
    explicit CampaignApp(std::vector<std::uint16_t> missions, bool with_profiles = true) : entry(66, SIZE_MAX) {
        const std::size_t melee = add_map("melee.chk", vornakel::fixtures::session::melee_map(), "Melee Map");
        const std::filesystem::path file = app.maps[melee].path;
        for (std::uint16_t m : missions) {
            // The table counts from 0 and mission numbers from 1, so mission 12 reads element 11.
            // A 0 in `missions` would index far outside the table.
            const cp::MissionKey& key = cp::MISSION_KEYS[m - 1];
            app.maps.push_back(MapEntry{file, "Mission " + std::to_string(m),
                                        MapCampaign{std::string(key.campaign), "", std::string(key.mission),
                                                    std::nullopt, std::nullopt},
                                        2});
            // Taken after the push, hence the minus one: with ALL_FIRSTS, mission 4 is the third
            // mission added and gets index 3.
            entry[m] = app.maps.size() - 1;
        }
        // Without a store there is no profile to hold progress, a state the case "progress without
        // profiles" asks for.
        if (with_profiles)
            app.profiles = vornakel::profile::ProfileStore::fresh(0);
        // A known starting point: a test that finds `map_index` still 0 knows that no mission was
        // picked.
        app.menu_screen = vornakel::menu::Episode{};
        app.map_index = melee;
    }
    std::size_t count(std::string_view call) const {
        return static_cast<std::size_t>(std::count(app.stub_calls.begin(), app.stub_calls.end(), call));
    }
    // A map started at once: the front end is gone and no video plays.
    bool loaded(std::uint16_t mission) const {
        // An unlisted mission has SIZE_MAX in `entry`, which is no index of a map, so asking for
        // one by mistake fails instead of matching the melee map.
        return !app.menu_shown && !app.intro_playing && app.map_index == entry[mission];
    }
};

// The first missions of the six campaigns are 1, 12, 22, 32, 40 and 49. The others are later
// missions: 4 sits behind a cinematic row and 33 must not get the expansion intro. Mission 5 has
// to stay out, because a case below needs a mission without an entry.
const std::vector<std::uint16_t> ALL_FIRSTS = {1, 2, 4, 12, 13, 22, 32, 33, 40, 49};

// Progress is kept as a mission number per campaign. A campaign counts as finished once its value
// reaches the first number of the next one: Vare at 21 still brings up the prompt for Vedadod,
// Vare at 22 lets mission 22 start.
TEST(CampaignSelect, PrerequisitesPromptOrStart) {
    struct Case {
        const char* name;
        std::vector<std::pair<Campaign, std::uint16_t>> progress;
        std::uint8_t campaign;
        std::optional<std::uint16_t> starts;  // none: the prompt for the campaign opens
    };
    // The campaign numbers run 0 Veveda, 1 Vare, 2 Vedadod, 3 ExpVedadod, 4 ExpVeveda, 5 ExpVare.
    // A campaign that starts here does so at its first mission without a list, since nothing
    // beyond that mission is unlocked yet.
    const Case cases[] = {
        {"new profile, Veveda", {}, 0, 1},
        {"new profile, Vare", {}, 1, std::nullopt},
        {"Veveda finished, Vare", {{Campaign::Veveda, 12}}, 1, 12},
        {"Veveda finished, Vedadod while Vare is below 22", {{Campaign::Veveda, 12}, {Campaign::Vare, 21}}, 2,
         std::nullopt},
        {"Veveda and Vare finished, Vedadod", {{Campaign::Veveda, 12}, {Campaign::Vare, 22}}, 2, 22},
        {"ExpVare with ExpVeveda finished and ExpVedadod not", {{Campaign::ExpVeveda, 49}}, 5, std::nullopt},
        {"ExpVeveda needs ExpVedadod", {}, 4, std::nullopt},
        {"ExpVedadod has no prerequisite", {}, 3, 32},
    };
    for (const Case& c : cases) {
        CampaignApp t(ALL_FIRSTS);
        cp::Progress p;
        for (const auto& [camp, value] : c.progress)
            p[camp] = value;
        t.app.set_progress(p);
        // Set beforehand so that the check below can see the selection clear it.
        t.app.episode_hover = 2;
        t.app.menu_shown = true;
        t.app.select_campaign(c.campaign);
        EXPECT_EQ(t.app.episode_cursor, c.campaign) << c.name;
        EXPECT_FALSE(t.app.episode_hover.has_value()) << c.name;
        if (c.starts) {
            EXPECT_FALSE(t.app.campaign_prompt.has_value()) << c.name;
            // An expansion campaign's first mission has the expansion intro in front of it.
            if (*c.starts >= 32) {
                // The mission is not loaded yet; its entry waits in `intro_map` until the video is
                // over.
                EXPECT_TRUE(t.app.intro_playing) << c.name;
                EXPECT_EQ(t.app.intro_map, t.entry[*c.starts]) << c.name;
            } else {
                EXPECT_TRUE(t.loaded(*c.starts)) << c.name << ": " << t.app.status_text;
            }
        } else {
            // The prompt only asks: the menu stays up and the map is still the melee map.
            EXPECT_EQ(t.app.campaign_prompt, c.campaign) << c.name;
            EXPECT_TRUE(t.app.menu_shown) << c.name;
            EXPECT_EQ(t.app.map_index, 0u) << c.name;
        }
    }
}

// The prerequisite is checked in `select_campaign` and not in `enter_campaign`. Veveda is still
// unfinished here, yet entering campaign 1 after the prompt loads mission 12.
TEST(CampaignSelect, AcceptingThePromptStartsTheFirstMission) {
    CampaignApp t(ALL_FIRSTS);
    t.app.select_campaign(1);
    ASSERT_EQ(t.app.campaign_prompt, 1);
    t.app.enter_campaign(1);
    EXPECT_TRUE(t.loaded(12)) << t.app.status_text;
}

// Follows one launch from progress to map: the progress decides the rows, the cursor picks a row,
// and a cinematic row queues its videos and holds the mission back until the last of them has
// ended.
TEST(CampaignMissionList, CinematicRowPlaysItsVideosThenLoadsTheMission) {
    CampaignApp t(ALL_FIRSTS);
    cp::Progress p;
    p[Campaign::Veveda] = 4;
    t.app.set_progress(p);
    t.app.enter_campaign(0);
    // `enter_campaign` counts campaigns from 0 while the Mission screen and `launch_mission` count
    // episodes from 1, so campaign 0 shows as Mission 1 and campaign 3 as Mission 4.
    EXPECT_EQ(t.app.menu_screen, vornakel::menu::MenuScreen(vornakel::menu::Mission{1}));
    // Five rows for a progress of 4: the four missions reached and one cinematic row.
    EXPECT_EQ(t.app.mission_list, (cp::MissionList{5, 0, 0}));
    EXPECT_TRUE(t.app.menu_shown);

    // Two rows are a list too.
    CampaignApp two(ALL_FIRSTS);
    // ExpVedadod begins at 32, so a value of 33 unlocks 32 and 33 and gives two rows. Entering
    // shows the list and plays no expansion intro, which belongs to launching a row.
    p[Campaign::ExpVedadod] = 33;
    two.app.set_progress(p);
    two.app.enter_campaign(3);
    EXPECT_EQ(two.app.menu_screen, vornakel::menu::MenuScreen(vornakel::menu::Mission{4}));
    EXPECT_EQ(two.app.mission_list, (cp::MissionList{2, 0, 0}));
    EXPECT_FALSE(two.app.intro_playing);

    t.app.mission_list.cursor = 3;  // "Cinematic: Dry Reach Watch"
    t.app.launch_mission(1);
    EXPECT_EQ(std::count(t.app.played_sounds.begin(), t.app.played_sounds.end(), "ui_click"), 1);
    // The map index moves to the mission at the launch, before the videos, so by itself it does
    // not show that the mission has loaded.
    EXPECT_EQ(t.app.map_index, t.entry[4]);
    EXPECT_EQ(t.app.intro_playlist, (std::vector<std::string>{"smk/preveveda_1.webm", "smk/veveda1.webm"}));
    EXPECT_EQ(t.app.intro_map, t.entry[4]);
    EXPECT_FALSE(t.app.briefing_shown);  // nothing loads before the videos end
    // One call for each of the two videos; the second finds none left and loads the map kept in
    // `intro_map`.
    t.app.advance_intro();
    t.app.advance_intro();
    EXPECT_TRUE(t.loaded(4)) << t.app.status_text;
}

// The second argument of `start_history_entry` is the cinematic of the row, with 0 for a plain
// mission row. Only a plain row can bring in the expansion intro, and only for the first mission
// of an expansion campaign.
TEST(CampaignMissionList, ExpansionIntroOnlyBeforeAListedFirstMission) {
    struct Case {
        const char* name;
        std::uint16_t mission, cinematic;
        std::vector<std::string> videos;  // empty: the map loads at once
    };
    // Mission 33 is in an expansion campaign but not its first, and 12 is a first mission but of
    // an older campaign, so both load at once. With cinematic 23, mission 32 gets that cinematic's
    // videos in place of the intro.
    const Case cases[] = {
        {"32 from the list", 32, 0, {"smk/quelxintr.webm"}},
        {"33 from the list", 33, 0, {}},
        {"40 from the list", 40, 0, {"smk/quelxintr.webm"}},
        {"49 from the list", 49, 0, {"smk/quelxintr.webm"}},
        {"12 from the list", 12, 0, {}},
        {"32 through Vedadod's closing cinematic", 32, 23, cp::cinematic_movies(23)},
    };
    for (const Case& c : cases) {
        CampaignApp t(ALL_FIRSTS);
        // Starts with the menu up, so that `loaded` proves the launch took it down.
        t.app.menu_shown = true;
        t.app.start_history_entry(c.mission, c.cinematic);
        EXPECT_EQ(t.app.map_index, t.entry[c.mission]) << c.name;
        if (c.videos.empty()) {
            EXPECT_TRUE(t.loaded(c.mission)) << c.name << ": " << t.app.status_text;
            continue;
        }
        EXPECT_EQ(t.app.intro_playlist, c.videos) << c.name;
        EXPECT_EQ(t.app.intro_map, t.entry[c.mission]) << c.name;
        EXPECT_TRUE(t.app.intro_playing) << c.name;
    }
    // The closing cinematic is not the expansion intro.
    const std::vector<std::string> closing = cp::cinematic_movies(23);
    // An empty list would pass the count below without proving anything, and would send the last
    // case above down the path for maps that load at once.
    EXPECT_FALSE(closing.empty());
    EXPECT_EQ(std::count(closing.begin(), closing.end(), "smk/quelxintr.webm"), 0);
}

// Mission 65 has no entry in ALL_FIRSTS, yet its row still plays cinematic 27. With no map to
// follow, `intro_map` stays empty and the end of the videos leads back to the menus.
TEST(CampaignMissionList, LastClosingRowPlaysItsCinematicThenTheMenus) {
    CampaignApp t(ALL_FIRSTS);
    // Hidden first, so that the menu found at the end was brought back by the last video ending.
    t.app.menu_shown = false;
    t.app.start_history_entry(65, 27);
    EXPECT_EQ(t.app.intro_playlist, cp::cinematic_movies(27));
    EXPECT_FALSE(t.app.intro_playlist.empty());
    EXPECT_FALSE(t.app.intro_map.has_value());
    EXPECT_EQ(t.app.map_index, 0u);
    // The bound is read anew in each round, so this makes one call per video as long as the
    // playlist keeps its length until the last one.
    for (std::size_t i = 0; i < t.app.intro_playlist.size(); ++i)
        t.app.advance_intro();
    EXPECT_FALSE(t.app.intro_playing);
    EXPECT_TRUE(t.app.menu_shown);
}

// What starts nothing changes nothing and reports nothing.
TEST(CampaignMissionList, MissingEntryProfileOrRowStartsNothing) {
    struct Case {
        const char* name;
        bool profiles;
        std::function<void(App&)> act;
    };
    const Case cases[] = {
        {"mission without a map entry", true, [](App& a) { a.start_history_entry(5, 0); }},
        {"mission number past the table", true, [](App& a) { a.start_history_entry(66, 0); }},
        {"mission number 0 with a cinematic", true, [](App& a) { a.start_history_entry(0, 6); }},
        {"list cursor past the rows", true,
         [](App& a) {
             // A new profile has a single Veveda row, at cursor 0, so 1 is the first position past
             // the end.
             a.mission_list.cursor = 1;
             a.launch_mission(1);
         }},
        {"episode outside 1..6", true, [](App& a) { a.launch_mission(7); }},
        {"progress without profiles", false, [](App& a) {
             // With no profile to hold it, the 9 is dropped, and recording a win afterwards adds
             // nothing either. `progress()` then still equals a default Progress.
             cp::Progress p;
             p[Campaign::Veveda] = 9;
             a.set_progress(p);
             a.record_game_result(true);
         }},
    };
    for (const Case& c : cases) {
        CampaignApp t(ALL_FIRSTS, c.profiles);
        t.app.menu_shown = true;
        // A copy and not a reference, so that a change made by `act` shows up in the comparison.
        const auto profiles_before = t.app.profiles;
        c.act(t.app);
        EXPECT_EQ(t.app.map_index, 0u) << c.name;
        EXPECT_TRUE(t.app.menu_shown) << c.name;
        EXPECT_FALSE(t.app.intro_playing) << c.name;
        EXPECT_TRUE(t.app.status_text.empty()) << c.name << ": " << t.app.status_text;
        EXPECT_TRUE(t.app.stub_calls.empty()) << c.name;
        EXPECT_EQ(t.app.profiles, profiles_before) << c.name;
        EXPECT_EQ(t.app.progress(), cp::Progress{}) << c.name;
        // The click of the button may sound even when nothing starts, but no other sound may. An
        // empty list passes as well.
        EXPECT_TRUE(std::all_of(t.app.played_sounds.begin(), t.app.played_sounds.end(),
                                [](const std::string& s) { return s == "ui_click"; }))
            << c.name;
    }
}

// An entry gets its mission number from its campaign and mission key together, compared with exact
// case. Anything without a match yields no number.
TEST(CampaignMaps, MissionNumbersOfEntries) {
    CampaignApp t({1, 64});
    auto add = [&](std::string episode, std::string key) {
        t.app.maps.push_back(MapEntry{"x.chk", "x", MapCampaign{episode, "", key, std::nullopt, std::nullopt}, 2});
        return t.app.maps.size() - 1;
    };
    // The key "bonus" under "expvare" is mission 63, so numbers do not depend on the form of the
    // key.
    const std::size_t bonus = add("expvare", "bonus");
    const std::size_t unknown = add("veveda", "veveda07");  // no such mission key
    const std::size_t wrong_case = add("ExpVare", "vare10");
    const struct {
        std::size_t index;
        // The last case uses an index one past the end, which must give no number instead of
        // reading beyond the list.
        std::optional<std::uint16_t> mission;
    } cases[] = {
        {t.entry[64], 64}, {bonus, 63}, {t.entry[1], 1}, {0, std::nullopt},
        {unknown, std::nullopt}, {wrong_case, std::nullopt}, {t.app.maps.size(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.app.map_mission(c.index), c.mission) << c.index;

    // Campaign entries alone are not enough: with 1 and 64 listed there is no result, and with 1
    // and 2 the result is the entry of mission 2, not the first campaign entry.
    EXPECT_FALSE(App::campaign_map_index(t.app.maps).has_value());
    CampaignApp with({1, 2});
    EXPECT_EQ(App::campaign_map_index(with.app.maps), with.entry[2]);
}

// A next scenario named by a trigger comes first. If its text is blank or matches no listed title,
// the campaign order decides, and a string index outside the table gives no next map at all.
TEST(CampaignNextMap, CampaignOrderAndTheNextScenarioTrigger) {
    struct Case {
        const char* name;
        std::uint16_t won;
        std::optional<std::uint32_t> next_scenario;  // string index
        std::optional<std::uint16_t> next;           // mission, or 99 for the melee map
    };
    // The order never leaves the campaign or skips a gap: 48 has no successor although 49 is
    // listed, and 1 has none because 2 is missing, although 12 is there.
    const Case cases[] = {
        {"44 is followed by the hidden 45", 44, std::nullopt, 45},
        {"after ExpVeveda's last", 48, std::nullopt, std::nullopt},
        {"47 to the campaign's last", 47, std::nullopt, 48},
        {"next mission not listed", 1, std::nullopt, std::nullopt},
        {"12 to 13", 12, std::nullopt, 13},
        {"trigger names the melee map", 44, 1, 99},
        {"trigger names a string of white space: the campaign order", 44, 2, 45},
        {"trigger names an unlisted map: the campaign order", 44, 3, 45},
        {"trigger string past the table", 44, 4, std::nullopt},
    };
    for (const Case& c : cases) {
        CampaignApp t({1, 12, 13, 44, 45, 47, 48, 49});
        // The index counts from 0 here, so 1 is the second string. It matches the title "Melee
        // Map" only once the folder, the "(2)", the extension and the extra spaces are ignored.
        // Index 4 is the first past the end.
        t.app.scenario.strings = {"Title", "  maps\\(2)Melee  Map.chk ", " \t ", "Elsewhere"};
        // An entry whose title has no key is no match for an empty key.
        t.app.maps.push_back(MapEntry{"untitled.chk", "", std::nullopt, 2});
        t.app.map_index = t.entry[c.won];
        if (c.next_scenario) {
            // The World starts without trigger state, so it has to be created before a next
            // scenario can be set.
            t.app.world.triggers.emplace();
            t.app.world.triggers->next_scenario = c.next_scenario;
        }
        const auto got = t.app.resolve_next_map();
        if (!c.next)
            EXPECT_FALSE(got.has_value()) << c.name;
        else
            EXPECT_EQ(got, *c.next == 99 ? 0u : t.entry[*c.next]) << c.name;
    }
}

using testing_app::SavesRoot;

// Records a win and then a loss on the same profile, so the second half checks how new values join
// the old: totals add up, the best score is a maximum and progress does not go back.
TEST(CampaignRecord, WonGameAsVareFillsEveryCounter) {
    SavesRoot root;
    CampaignApp t({12, 13});
    t.app.profiles_persistent = true;
    // Neither the profile nor the local player is number 0, so code that took the first of either
    // would fail.
    t.app.profiles.selected = 1;
    t.app.map_index = t.entry[12];
    t.app.local_player = 1;
    vornakel::sim::Player& p = t.app.world.players.at(1);
    p.race = Race::Vare;
    p.kills = 7;
    p.losses = 3;
    p.buildings_razed = 2;
    // A negative total must be counted as 0, not wrapped into a huge unsigned counter.
    p.minerals_gathered = -40;
    p.gas_gathered = 90;
    p.score_values[0] = 300;
    t.app.game_result = true;
    // Once a result is decided, its tick is the playing time and the later World tick is ignored:
    // 23 + 777 = 800.
    t.app.result_tick = 777;
    t.app.world.tick = 900;
    // A reference into the store, so the checks after each recording see the live counters without
    // fetching them again.
    ProfileStats& s = t.app.profiles.profiles[1].stats;
    s[ProfileStats::BestScore] = 100;
    s[ProfileStats::Kills] = 10;
    s[ProfileStats::TimePlayed] = 23;
    const auto first_before = t.app.profiles.profiles[0];

    t.app.record_game_result(true);
    // Starts at zero throughout, so the comparison also fails if a counter not named below has
    // changed.
    std::array<std::uint64_t, ProfileStats::COUNT> want{};
    want[ProfileStats::Games] = 1;
    want[ProfileStats::Wins] = 1;
    want[ProfileStats::GamesAsVare] = 1;
    want[ProfileStats::WinsAsVare] = 1;
    want[ProfileStats::Kills] = 17;
    want[ProfileStats::UnitsLost] = 3;
    want[ProfileStats::Razings] = 2;
    want[ProfileStats::MineralsGathered] = 0;
    want[ProfileStats::GasGathered] = 90;
    want[ProfileStats::BestScore] = 300;
    want[ProfileStats::TimePlayed] = 800;
    EXPECT_EQ(s.counters, want);
    // Winning mission 12 unlocks 13.
    EXPECT_EQ(t.app.progress()[Campaign::Vare], 13);
    EXPECT_EQ(t.app.profiles.profiles[0], first_before);  // only the selected profile
    EXPECT_TRUE(std::filesystem::exists(root.profile_file()));

    // A lower score keeps the best; a loss as Veveda counts no win and unlocks nothing; without a
    // decided result the World's tick is the playing time.
    p.score_values[0] = 50;
    p.race = Race::Veveda;
    p.kills = p.losses = p.buildings_razed = p.gas_gathered = p.minerals_gathered = 0;
    // With no result, the World's tick of 900 is added: 800 + 900 = 1700.
    t.app.game_result.reset();
    t.app.map_index = t.entry[13];
    t.app.record_game_result(false);
    want[ProfileStats::Games] = 2;
    want[ProfileStats::Losses] = 1;
    want[ProfileStats::GamesAsVeveda] = 1;
    want[ProfileStats::TimePlayed] = 1700;
    EXPECT_EQ(s.counters, want);
    EXPECT_EQ(t.app.progress()[Campaign::Vare], 13);
}

// Counters, progress and the write to disk are decided separately, so each has its own flag. A
// replay records nothing, the Options screen holds back only the file, and a local player outside
// the World loses only the counters.
TEST(CampaignRecord, WhenNothingOrOnlyPartIsRecorded) {
    struct Case {
        const char* name;
        std::function<void(App&)> set;
        bool counters, progress, flushed;
    };
    const Case cases[] = {
        {"replay playback", [](App& a) { a.replay.emplace(); }, false, false, false},
        {"Options screen", [](App& a) { a.menu_screen = vornakel::menu::Options{}; }, true, true, false},
        {"local player outside the World", [](App& a) { a.local_player = 40; }, false, true, true},
        {"neutral race", [](App& a) { a.world.players[0].race = Race::Neutral; }, true, true, true},
    };
    for (const Case& c : cases) {
        // A new saves folder for each case; a profile file left by an earlier one would make the
        // check for existence meaningless.
        SavesRoot root;
        CampaignApp t({12, 13});
        t.app.profiles_persistent = true;
        t.app.map_index = t.entry[12];
        // Set before the case acts, so that the neutral case can replace it.
        t.app.world.players[0].race = Race::Vare;
        c.set(t.app);
        t.app.record_game_result(true);
        const ProfileStats& s = t.app.profiles.profiles[0].stats;
        EXPECT_EQ(s[ProfileStats::Games], c.counters ? 1u : 0u) << c.name;
        // The sum over the three races is 1 for a counted game, whichever race was played, and 0
        // for a neutral player, whose game still counts in Games.
        EXPECT_EQ(s[ProfileStats::GamesAsVare] + s[ProfileStats::GamesAsVeveda] + s[ProfileStats::GamesAsVedadod],
                  c.counters && t.app.world.players[0].race != Race::Neutral ? 1u : 0u)
            << c.name;
        // Vare stands at 12 from the start, so 12 means that the win unlocked nothing.
        EXPECT_EQ(t.app.progress()[Campaign::Vare], c.progress ? 13 : 12) << c.name;
        EXPECT_EQ(std::filesystem::exists(root.profile_file()), c.flushed) << c.name;
    }
}

TEST(CampaignEpisode, Commands) {
    using namespace vornakel::menu;
    // Commands 3 and 7 both lead to the Registry. Command 1 depends on the map list and is tested
    // separately below.
    const struct {
        std::uint64_t command;
        MenuScreen screen;
    } cases[] = {{0, SavedGames{}}, {2, Replays{}}, {3, Registry{}}, {7, Registry{}}};
    for (const auto& c : cases) {
        CampaignApp t({1});
        EXPECT_EQ(t.app.episode_command(c.command), c.screen) << c.command;
        EXPECT_EQ(t.app.menu_screen, c.screen) << c.command;
    }

    // No map rows: the lobby for the map that was current.
    CampaignApp empty({});
    // The fixture adds a melee map even for an empty mission list, so the rows have to be removed
    // by hand. Index 5 then points at nothing and must still be kept.
    empty.app.maps.clear();
    empty.app.map_index = 5;
    EXPECT_EQ(empty.app.episode_command(1), MenuScreen(Lobby{5}));
    EXPECT_EQ(empty.app.map_index, 5u);

    // With rows: the browser back at its top, on its first map.
    CampaignApp t({1});
    t.add_map("b.chk", vornakel::fixtures::session::melee_map(), "B Map");
    // Leftovers from earlier browsing: an open folder, a scrolled list and an index outside the
    // maps. The command has to reset all three.
    t.app.classic_folder = {"sub"};
    t.app.map_top = 3;
    t.app.map_index = 99;
    const MenuScreen shown = t.app.episode_command(1);
    EXPECT_TRUE(t.app.classic_folder.empty());
    EXPECT_EQ(t.app.map_top, 0u);
    const auto top_rows = t.app.classic_rows();
    // The rows can be of other kinds than maps, so the first map is searched for and not taken
    // from row 0.
    const auto first = std::find_if(top_rows.begin(), top_rows.end(),
                                    [](const ClassicRow& r) { return r.kind == ClassicRow::Kind::Map; });
    ASSERT_NE(first, top_rows.end());
    EXPECT_EQ(t.app.map_index, first->map);
    EXPECT_EQ(shown, MenuScreen(Lobby{first->map}));
}

}  // namespace
}  // namespace qm_view
