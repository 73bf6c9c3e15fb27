// The game loop on a hand-driven clock: stepping, results, music, cues, messages and geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app_fixture.hpp"
#include "multiplayer.hpp"
#include "replay.hpp"

#include <fmt/format.h>

namespace qm_view {
namespace {

using namespace std::chrono_literals;
namespace sim = vornakel::sim;
namespace fixtures = vornakel::fixtures;
namespace mp = vornakel::multiplayer;

// Two players of the same race by default; tests also pass one race or three and get that many
// players. The first one is player 0, the local player unless a test changes it.
sim::World two_players(std::vector<sim::Race> races = {sim::Race::Veveda, sim::Race::Veveda}) {
    return fixtures::WorldBuilder(fixtures::GameDataBuilder().build()).size(8, 8).players(std::move(races)).build();
}

// An App in a running match whose clock the test moves.
struct Loop {
    // The World is moved in by the constructor, and tests set the App's fields directly before
    // they run a frame.
    App app;
    Clock::time_point t = Clock::time_point{} + 1000h;

    explicit Loop(sim::World w = two_players()) : app(std::move(w)) {
        // The clock source points at this object, so a Loop must not be copied or moved once
        // built.
        app.clock_source = [this] { return t; };
        app.menu_shown = false;
        // An empty name would make update() ask for the mission music, which would add a call to
        // stub_calls in unrelated tests.
        app.current_music = "veveda1";
        app.music_started = t;
        // The first frame then counts exactly the time given to frame().
        app.last_step_time = t;
    }
    // The clock moves first, so update() sees dt as the time since the last frame.
    void frame(Clock::duration dt) {
        t += dt;
        app.update();
    }
    // Counts whole strings, arguments included: "finish_score 3" does not match a call with
    // another number.
    std::size_t calls(std::string_view call) const {
        return static_cast<std::size_t>(std::count(app.stub_calls.begin(), app.stub_calls.end(), call));
    }
};

// The cast drops what is finer than the clock's tick, which is why step carries are compared with
// a tolerance.
Clock::duration seconds(double s) { return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s)); }

// At speed 1 a step lasts 42 ms. A frame adds its time, at most 0.1 s, times the speed, divided by
// 0.042 to the accumulator; whole steps are run, at most 12 a frame, and the rest is carried over.
TEST(GameLoopStepping, StepsOwedCarryAndCap) {
    struct Case {
        double frame_seconds;
        float speed;
        int frames;
        std::uint64_t steps;
        float carry;
    };
    // Traced: 1/60 s owes 0.397 steps, so five frames owe 1.984 and run one. At speed 8, 0.1 s
    // owes 19.048; 12 run and 7.048 stay. The second frame adds 19.048 again and leaves 14.095.
    const Case cases[] = {
        {1.0 / 60, 1.0f, 1, 0, 0.397f},
        {1.0 / 60, 1.0f, 5, 1, 0.984f},
        {0.5, 1.0f, 1, 2, 0.381f},  // counted as 0.1 s
        {0.1, 0.0f, 10, 0, 0.0f},
        {0.1, 8.0f, 1, 12, 7.048f},
        {0.1, 8.0f, 2, 24, 14.095f},  // the carry is not capped
    };
    for (const Case& c : cases) {
        Loop loop;
        loop.app.game_speed = c.speed;
        for (int i = 0; i < c.frames; ++i) loop.frame(seconds(c.frame_seconds));
        EXPECT_EQ(loop.app.world.tick, c.steps) << c.frame_seconds << " x" << c.frames << " speed " << c.speed;
        EXPECT_NEAR(loop.app.step_accumulator, c.carry, 0.002f) << c.frame_seconds << " x" << c.frames;
    }
}

TEST(GameLoopStepping, ClockGoingBackAddsNothingAndFrozenFramesStillFollowUp) {
    Loop loop;
    // Speed 0 owes no steps, so what changes below comes from the follow-up work and not from the
    // World.
    loop.app.game_speed = 0.0f;
    const auto dead = loop.app.world.spawn(1, 0, 40, 40);
    ASSERT_TRUE(dead.has_value());
    loop.app.world.units[*dead].alive = false;
    const auto live = loop.app.world.spawn(1, 0, 60, 40);
    ASSERT_TRUE(live.has_value());
    // A dead unit, an id that no unit has, and a live one: only the last may stay selected.
    loop.app.selection = {loop.app.world.units[*dead].id, 999, loop.app.world.units[*live].id};
    loop.frame(100ms);
    EXPECT_EQ(loop.app.world.tick, 0u);
    // after_steps ran although no step did.
    EXPECT_EQ(loop.app.selection, std::vector<std::uint32_t>{loop.app.world.units[*live].id});

    loop.app.game_speed = 1.0f;
    // The time since the last step is now negative. It has to count as zero, or the accumulator
    // would fall below zero and hold up later steps.
    loop.t -= 10s;
    loop.app.update();
    EXPECT_EQ(loop.app.step_accumulator, 0.0f);
    // The mark follows the clock back; if it stayed ten seconds ahead, the next frames would owe
    // nothing until the clock caught up.
    EXPECT_EQ(loop.app.last_step_time, loop.t);
}

TEST(GameLoopStepping, PausedAndDismissedResultDoNotStep) {
    Loop loop;
    loop.app.paused = true;
    loop.frame(100ms);
    EXPECT_EQ(loop.app.world.tick, 0u);
    // The mark moves on during the pause too, so paused time is not owed afterwards.
    EXPECT_EQ(loop.app.last_step_time, loop.t);
    loop.app.paused = false;
    loop.frame(100ms);
    // 100 ms at 42 ms a step owes 2.38 steps, of which two run.
    EXPECT_EQ(loop.app.world.tick, 2u);
}

// --- results ---

TEST(GameLoopResults, DecidedCases) {
    // One entry of races, defeated and teams per player, in the same order; player 0 is the one
    // the result is for.
    struct Case {
        const char* name;
        std::vector<sim::Race> races;
        std::vector<bool> defeated;
        std::vector<std::uint8_t> teams;
        // A winner the World has named. When set, it decides in place of the elimination test.
        std::optional<std::uint8_t> winner;
        bool allied_victory_of_winner;
        bool never_lose;
        // No value means the game goes on: no panel and no sound.
        std::optional<bool> result;
    };
    // Without a named winner the local player loses when defeated and wins once no enemy is left,
    // but a match with a single player cannot be won that way. A named winner counts as a victory
    // for the player itself, or for its ally if that winner has allied victory set. An enemy
    // winner gives no result here, even though that enemy is marked defeated.
    const std::vector<Case> cases = {
        {"enemy defeated", {sim::Race::Veveda, sim::Race::Veveda}, {false, true}, {0, 1}, {}, false, false, true},
        {"both defeated", {sim::Race::Veveda, sim::Race::Veveda}, {true, true}, {0, 1}, {}, false, false, false},
        {"nobody defeated", {sim::Race::Veveda, sim::Race::Veveda}, {false, false}, {0, 1}, {}, false, false, {}},
        {"ally alive, enemy defeated", {sim::Race::Veveda, sim::Race::Veveda, sim::Race::Veveda}, {false, false, true},
         {0, 0, 1}, {}, false, false, true},
        {"one player never by elimination", {sim::Race::Veveda}, {false}, {0}, {}, false, false, {}},
        {"one player defeated", {sim::Race::Veveda}, {true}, {0}, {}, false, false, false},
        {"winner is us", {sim::Race::Veveda, sim::Race::Veveda}, {false, false}, {0, 1}, 0, false, false, true},
        {"allied winner with the flag", {sim::Race::Veveda, sim::Race::Veveda}, {false, false}, {0, 0}, 1, true, false, true},
        {"allied winner without the flag", {sim::Race::Veveda, sim::Race::Veveda}, {false, false}, {0, 0}, 1, false, false, {}},
        {"enemy winner", {sim::Race::Veveda, sim::Race::Veveda}, {false, true}, {0, 1}, 1, true, false, {}},
        {"cheat 14 decides nothing", {sim::Race::Veveda, sim::Race::Veveda}, {true, true}, {0, 1}, {}, false, true, {}},
    };
    for (const Case& c : cases) {
        App app(two_players(c.races));
        // The World builder chose its own teams, so both values are written for each player.
        for (std::size_t i = 0; i < c.defeated.size(); ++i) {
            app.world.players[i].defeated = c.defeated[i];
            app.world.players[i].team = c.teams[i];
        }
        app.world.winner = c.winner;
        // The flag is set on the winner and not on the local player, because the winner's setting
        // is the one that is asked.
        if (c.winner) app.world.players[*c.winner].allied_victory = c.allied_victory_of_winner;
        app.world.players[0].cheat_never_lose = c.never_lose;
        // Called directly and not through update(), so no step can change the defeated flags
        // first.
        app.check_game_result();
        EXPECT_EQ(app.game_result, c.result) << c.name;
        EXPECT_EQ(app.result_panel, c.result.has_value()) << c.name;
        const bool victory = std::find(app.played_sounds.begin(), app.played_sounds.end(), "victory") != app.played_sounds.end();
        const bool defeat = std::find(app.played_sounds.begin(), app.played_sounds.end(), "defeat") != app.played_sounds.end();
        // An undecided result equals neither true nor false, so in those cases both sounds must be
        // missing.
        EXPECT_EQ(victory, c.result == true) << c.name;
        EXPECT_EQ(defeat, c.result == false) << c.name;
    }
}

TEST(GameLoopResults, BookkeepingCountdownAndRecords) {
    // The countdown fits the distance to the next multiple of 46: 45 is one tick short, 46 is on
    // it and gives 0, and 47 has 92 - 47 = 45 to go.
    for (const auto& [tick, countdown] : {std::pair<std::uint64_t, std::uint32_t>{45, 1}, {46, 0}, {47, 45}}) {
        App app(two_players());
        app.world.tick = tick;
        app.world.players[1].defeated = true;
        // This and the next three values stand for what an earlier score screen left behind; a new
        // result has to clear them all.
        app.score_tab = 2;
        app.score_started_at = Clock::time_point{} + 5s;
        app.tab_switched_at = Clock::time_point{} + 6s;
        app.result_art.emplace();
        // A fresh store starts its counts at zero, so the numbers below come from this one result.
        app.profiles = vornakel::profile::ProfileStore::fresh(0);
        app.check_game_result();
        EXPECT_EQ(app.result_countdown, countdown) << tick;
        EXPECT_EQ(app.result_tick, tick);
        EXPECT_EQ(app.score_tab, 0);
        EXPECT_FALSE(app.score_started_at.has_value());
        EXPECT_FALSE(app.tab_switched_at.has_value());
        EXPECT_FALSE(app.result_art.has_value());
        // A reference, not a copy, so the check of Games at the end sees what the second call did.
        const auto& stats = app.profiles.profiles[0].stats;
        EXPECT_EQ(stats[vornakel::profile::ProfileStats::Wins], 1u);
        EXPECT_EQ(stats[vornakel::profile::ProfileStats::TimePlayed], tick);
        EXPECT_NE(std::find(app.stub_calls.begin(), app.stub_calls.end(), "play_result_music victory"), app.stub_calls.end());
        // A decided result is kept, and recorded once.
        app.world.players[0].defeated = true;
        // Now the local player is defeated as well, which would be a loss if the result were
        // worked out again.
        app.check_game_result();
        EXPECT_EQ(app.game_result, true);
        EXPECT_EQ(stats[vornakel::profile::ProfileStats::Games], 1u);
    }
}

TEST(GameLoopResults, WorldStepsWhilePanelIsUpNotOnceDismissed) {
    Loop loop;
    loop.app.world.players[1].defeated = true;
    loop.frame(100ms);
    ASSERT_EQ(loop.app.game_result, true);
    const std::uint64_t at = loop.app.world.tick;
    // The two steps ran in the same frame that decided the result.
    EXPECT_EQ(at, 2u);
    loop.app.result_countdown = 5;
    loop.frame(100ms);
    // The first frame left 0.381 steps and this one adds 2.381, so 2.762 are owed and two run.
    EXPECT_EQ(loop.app.world.tick, at + 2);
    EXPECT_EQ(loop.app.result_countdown, 3u);  // one less per step
    // Closing the panel while the result stands stops the World, though 3.143 steps would be owed
    // by now.
    loop.app.result_panel = false;
    loop.frame(100ms);
    EXPECT_EQ(loop.app.world.tick, at + 2);
}

TEST(GameLoopResults, ObserverSeesTheGameOver) {
    App app(two_players());
    // The World has two players, so index 8 belongs to none of them and must not be used to look
    // one up.
    app.local_player = 8;  // not a player of the World
    mp::GameSetup setup;
    setup.game_type = mp::GameType::TeamMelee;
    // Each slot gives occupant, race, team and colour. The teams here agree with those of the
    // World's players.
    setup.slots = {{mp::SetupOccupant::human(0), sim::Race::Vare, 0, 1}, {mp::SetupOccupant::human(1), sim::Race::Vare, 1, 2}};
    app.mp.match_setup = setup;
    app.world.players[1].team = 1;
    app.check_game_result();
    // Both teams still have a live player, so there is nothing to report to an observer.
    EXPECT_FALSE(app.game_result.has_value());
    app.world.players[0].defeated = true;
    // Set to a value so that the check below shows it being cleared and not merely never set.
    app.next_map = 3;
    app.profiles = vornakel::profile::ProfileStore::fresh(0);
    // A full copy taken before the result, to prove that watching a game changes no profile.
    const auto profiles_before = app.profiles;
    app.check_game_result();
    // For an observer true means only that the game is over; no victory sound is asked for.
    EXPECT_EQ(app.game_result, true);
    EXPECT_TRUE(app.result_panel);
    EXPECT_FALSE(app.next_map.has_value());
    EXPECT_TRUE(app.played_sounds.empty());
    EXPECT_EQ(app.profiles, profiles_before);
    // Team numbers count from 0 in the data and from 1 in the text, so team 1 is shown as "Team
    // 2".
    EXPECT_EQ(app.observer_result_text(), "The game is over!\nTeam 2 wins!");
}

TEST(GameLoopResults, ObserverTexts) {
    // Teams, defeated flags and colours are indexed by player, and the text depends on who is
    // still alive.
    struct Case {
        mp::GameType type;
        std::vector<std::uint8_t> teams;
        std::vector<bool> defeated;
        std::vector<std::uint8_t> colours;
        const char* text;
    };
    // Team games name the surviving team by number, top against bottom calls team 0 the home and
    // team 1 the away team, and free for all names the survivor's colour. Colour 2 is Red and 22
    // is Black; 23 has no name, so nobody is said to win. The same text appears if all are
    // defeated or more than one side is left.
    const std::vector<Case> cases = {
        {mp::GameType::TeamMelee, {0, 1}, {true, false}, {1, 2}, "The game is over!\nTeam 2 wins!"},
        {mp::GameType::TeamCaptureTheFlag, {0, 1}, {false, true}, {1, 2}, "The game is over!\nTeam 1 wins!"},
        {mp::GameType::TopVsBottom, {0, 1}, {false, true}, {1, 2}, "The game is over!\nHome Team wins!"},
        {mp::GameType::TopVsBottom, {0, 1}, {true, false}, {1, 2}, "The game is over!\nAway Team wins!"},
        {mp::GameType::FreeForAll, {0, 1}, {true, false}, {1, 2}, "The game is over!\nRed wins!"},
        {mp::GameType::FreeForAll, {0, 1}, {true, false}, {1, 22}, "The game is over!\nBlack wins!"},
        {mp::GameType::FreeForAll, {0, 1}, {true, false}, {1, 23}, "The game is over!\nNobody wins."},
        {mp::GameType::FreeForAll, {0, 1}, {true, true}, {1, 2}, "The game is over!\nNobody wins."},
        {mp::GameType::FreeForAll, {0, 1}, {false, false}, {1, 2}, "The game is over!\nNobody wins."},
    };
    for (const Case& c : cases) {
        App app(two_players());
        mp::GameSetup setup;
        setup.game_type = c.type;
        for (std::size_t i = 0; i < c.teams.size(); ++i) {
            // Slot i describes player i of the World, so both are filled in the same order.
            setup.slots.push_back({mp::SetupOccupant::computer(), sim::Race::Vare, c.teams[i], c.colours[i]});
            app.world.players[i].team = c.teams[i];
            app.world.players[i].defeated = c.defeated[i];
        }
        app.mp.match_setup = setup;
        EXPECT_EQ(app.observer_result_text(), c.text) << static_cast<int>(c.type) << " " << int(c.colours[1]);
    }
}

TEST(GameLoopResults, ScoreBackdropNames) {
    // The race picks one letter and the second argument the next: true gives v, false gives d. No
    // race counts as Veveda, and the third argument makes no difference to the path.
    EXPECT_EQ(score_backdrop_path(std::nullopt, true, true), "glue/scoretv/pmain.dds");
    EXPECT_EQ(score_backdrop_path(sim::Race::Vare, true, false), "glue/scorezv/pmain.dds");
    EXPECT_EQ(score_backdrop_path(sim::Race::Vedadod, false, false), "glue/scorepd/pmain.dds");
    EXPECT_EQ(score_backdrop_path(sim::Race::Veveda, false, false), "glue/scoretd/pmain.dds");
    EXPECT_EQ(score_backdrop_path(std::nullopt, true, false), "glue/scoretv/pmain.dds");
}

TEST(GameLoopResults, VictoryResolvesTheNextMapEveryFrameUntilOne) {
    Loop loop;
    // Builds a list entry for a campaign mission; the key serves as its title and as its mission
    // name.
    const auto mission = [](const char* key) {
        return MapEntry{"m.chk", key, MapCampaign{"veveda", "", key, std::nullopt, std::nullopt}, 2};
    };
    loop.app.maps = {mission("tutorial")};
    loop.app.map_index = 0;
    // The victory is set by hand and the panel closed, so the frames below only look for the next
    // mission.
    loop.app.game_result = true;
    loop.app.result_panel = false;
    loop.frame(10ms);
    // The list holds the tutorial alone, so the search finds nothing and has to be tried again.
    EXPECT_FALSE(loop.app.next_map.has_value());
    // The next mission's entry appears: the following frame finds it.
    loop.app.maps.push_back(mission("veveda01"));
    loop.frame(10ms);
    // Position 1 is the place of "veveda01" in the list.
    EXPECT_EQ(loop.app.next_map, 1u);
    // Once found it stays, whatever the list would give now.
    loop.app.next_map = 4;
    loop.frame(10ms);
    // The list has two entries, so 4 could not come from a new search; a value once set is left
    // alone.
    EXPECT_EQ(loop.app.next_map, 4u);
}

// --- cheats ---

TEST(GameLoopCheats, AppliedAfterTheStepAndLogged) {
    Loop loop;
    // The log is optional in the World, and acts are recorded only when it exists.
    loop.app.world.act_log.emplace();
    loop.app.pending_cheats = {14};
    // The step runs first and the cheat is applied afterwards, so the log entry carries tick 1 and
    // not 0. A replay depends on that order.
    loop.app.step_once();
    EXPECT_TRUE(loop.app.pending_cheats.empty());
    EXPECT_TRUE(loop.app.world.players[0].cheat_never_lose);
    ASSERT_EQ(loop.app.world.act_log->size(), 1u);
    const auto& entry = loop.app.world.act_log->front();
    EXPECT_EQ(entry.tick, 1u);  // after the step
    EXPECT_EQ(entry.act, sim::RecAct(sim::RecAct::Cheat{0, 14}));
    loop.app.step_once();
    // The list was emptied by the first step, so the second adds no entry.
    EXPECT_EQ(loop.app.world.act_log->size(), 1u);  // taken once
}

// --- messages ---

TEST(GameLoopMessages, SimErrorsMapToStrings) {
    struct Case {
        sim::SimError code;
        sim::Race race;
        // The text names the string number that was looked up; no value means the error shows no
        // message.
        std::optional<std::string> text;
    };
    // Only the supply message depends on the race: 844 for Vare, 845 for Veveda, 846 for Vedadod.
    // Errors that the player did nothing to cause, such as a bad owner, stay silent.
    const Case cases[] = {
        {sim::SimError::NotEnoughMinerals, sim::Race::Veveda, "s850"},
        {sim::SimError::NotEnoughGas, sim::Race::Veveda, "s851"},
        {sim::SimError::NotEnoughSupply, sim::Race::Vare, "s844"},
        {sim::SimError::NotEnoughSupply, sim::Race::Vedadod, "s846"},
        {sim::SimError::NotEnoughSupply, sim::Race::Veveda, "s845"},
        {sim::SimError::NotEnoughEnergy, sim::Race::Veveda, "s864"},
        {sim::SimError::BadOwner, sim::Race::Veveda, std::nullopt},
        {sim::SimError::BadUnit, sim::Race::Veveda, std::nullopt},
    };
    fixtures::GameDataBuilder data;
    // String number n is stored at index n - 1 and reads "s" and its number, so an error of one in
    // the lookup shows up in the text.
    for (int i = 1; i <= 900; ++i) data.data().strings.strings.push_back(fmt::format("s{}", i));
    for (const Case& c : cases) {
        // The race under test belongs to player 0, the local player.
        Loop loop(two_players({c.race, sim::Race::Veveda}));
        loop.app.game_data = data.build();
        loop.app.show_sim_error(c.code);
        EXPECT_EQ(loop.app.error_text, c.text) << sim::to_string(c.code);
        if (c.text) {
            EXPECT_EQ(loop.app.error_time, loop.t);
        }
    }
    Loop observer;
    // No player 9 exists, so there is no race to ask for and the Veveda string is used.
    observer.app.local_player = 9;
    observer.app.game_data = data.build();
    observer.app.show_sim_error(sim::SimError::NotEnoughSupply);
    EXPECT_EQ(observer.app.error_text, "s845");
}

TEST(GameLoopMessages, GameErrorBoundsAndStatusTime) {
    fixtures::GameDataBuilder data;
    data.data().strings.strings = {"one", "two", "three"};
    Loop loop;
    loop.app.game_data = data.build();
    // Numbers count from 1, so with three strings both 0 and 4 are outside. For 0 the index n - 1
    // would wrap round.
    for (const std::size_t n : {std::size_t{0}, std::size_t{4}}) {
        loop.app.show_game_error(n);
        EXPECT_FALSE(loop.app.error_text.has_value()) << n;
    }
    loop.app.show_game_error(3);
    EXPECT_EQ(loop.app.error_text, "three");
    // A new error replaces the old one at once, without waiting for it to run out.
    loop.app.show_game_error(1);
    EXPECT_EQ(loop.app.error_text, "one");
    loop.app.status("Saved");
    EXPECT_EQ(loop.app.status_text, "Saved");
    // A status line stays for four seconds from the moment it is set.
    EXPECT_EQ(loop.app.status_until, loop.t + 4s);
}

// --- intro, front end, volumes, profiles, score ---

TEST(GameLoopUpdate, TheIntroNeitherStepsNorEndsByTimeInTheUpdate) {
    // The intro player moves on in its own frames or at a skip; a stalled entry waits.
    Loop loop;
    loop.app.menu_shown = false;
    // With the intro running, an empty track name must not start the mission music, as it would in
    // a match.
    loop.app.current_music.clear();
    loop.app.begin_intro({"intro1"}, std::nullopt);
    for (int i = 0; i < 3; ++i) {
        // A minute per frame is far more than any step cap, so an end by time would show at once.
        loop.frame(60s);
        EXPECT_TRUE(loop.app.intro_playing);
        // The mark keeps up with the clock, so the match does not owe the time spent in the intro.
        EXPECT_EQ(loop.app.last_step_time, loop.t);
    }
    EXPECT_EQ(loop.app.intro_playlist, std::vector<std::string>{"intro1"});
    EXPECT_FALSE(loop.app.menu_shown);
    EXPECT_EQ(loop.app.current_music, "");
    EXPECT_EQ(loop.app.world.tick, 0u);
}

TEST(GameLoopUpdate, FrontEndAndBriefingDoNotStep) {
    Loop loop;
    loop.app.menu_shown = true;
    loop.frame(100ms);
    EXPECT_EQ(loop.app.world.tick, 0u);
    loop.app.menu_shown = false;
    loop.app.briefing_shown = true;
    // Two pages are needed, as the move from page 0 to page 1 is the sign that the briefing ran.
    vornakel::campaign::BriefingPage page;
    page.text = "page";
    // Less than the 100 ms of the frame below, so the first page is over in that one frame.
    page.display_time = 50;
    loop.app.briefing_pages = {page, page};
    // The page's time counts from here; the frame then sees 100 ms gone.
    loop.app.page_started = loop.t;
    loop.frame(100ms);
    EXPECT_EQ(loop.app.world.tick, 0u);
    EXPECT_EQ(loop.app.briefing_page, 1u) << "the briefing's update ran instead";
}

TEST(GameLoopUpdate, VolumesSentOncePerChange) {
    Loop loop;
    loop.app.menu_shown = true;
    loop.frame(10ms);
    loop.frame(10ms);
    // The first frame sends the volumes because none were sent before; the second finds them
    // unchanged.
    EXPECT_EQ(loop.app.volume_messages, 1u);
    EXPECT_EQ(loop.app.sent_volumes, std::make_pair(0.25f, 0.5f));
    // Out of range on purpose: 3.0 is sent as 1.0, while the effects volume stays at 0.5.
    loop.app.live_options.music_volume = 3.0f;  // clamped
    loop.frame(10ms);
    EXPECT_EQ(loop.app.sent_volumes, std::make_pair(1.0f, 0.5f));
    // Switching effects off sends 0 for them and leaves the music as it was.
    loop.app.live_options.sfx_enabled = false;
    loop.frame(10ms);
    loop.frame(10ms);
    EXPECT_EQ(loop.app.sent_volumes, std::make_pair(1.0f, 0.0f));
    // Three messages for five frames: the first one, the music change and the effects change.
    EXPECT_EQ(loop.app.volume_messages, 3u);
}

TEST(GameLoopUpdate, NoProfileFlushWhileOptionsIsOpen) {
    // The process id keeps test runs at the same time out of each other's folder.
    const auto root = std::filesystem::temp_directory_path() / ("vk-update-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    // Set before the App is built and before any frame, so the profiles are written below the
    // temporary folder and not to the player's own saves.
    ASSERT_EQ(::setenv("VORNAKEL_SAVES", root.c_str(), 1), 0);
    Loop loop;
    loop.app.menu_shown = true;
    // Profiles are written only when this is set, so both checks below depend on the screen alone.
    loop.app.profiles_persistent = true;
    loop.app.menu_screen = vornakel::menu::Options{};
    loop.frame(10ms);
    // Changes made in the options are held back while that screen is open.
    EXPECT_TRUE(loop.app.saved_profile_bytes.empty());
    loop.app.menu_screen = vornakel::menu::Main{};
    loop.frame(10ms);
    // The first frame on another screen writes them.
    EXPECT_FALSE(loop.app.saved_profile_bytes.empty());
    ::unsetenv("VORNAKEL_SAVES");
    std::filesystem::remove_all(root);
}

TEST(GameLoopUpdate, ScoreFinishFiresAfterTwoSeconds) {
    Loop loop;
    // The pair holds the moment the wait began and the number handed to finish_score.
    loop.app.score_finish_at = {loop.t, 3};
    loop.frame(1999ms);
    EXPECT_EQ(loop.calls("finish_score 3"), 0u);
    // Read after the 1999 ms frame, which did step the World, so it is the count to compare with.
    const std::uint64_t ticks = loop.app.world.tick;
    // This makes exactly 2000 ms, and the limit itself already counts.
    loop.frame(1ms);
    EXPECT_EQ(loop.calls("finish_score 3"), 1u);
    // Cleared when it fires, so the next frame does not finish the score again.
    EXPECT_FALSE(loop.app.score_finish_at.has_value());
    EXPECT_EQ(loop.app.world.tick, ticks);  // the update ends there
}

// --- music ---

TEST(GameLoopMusic, TracksRotateAndPrefetchOnce) {
    // The set is shared by the whole program, so names left by an earlier test would suppress the
    // call counted below. It is cleared again at the end for the same reason.
    PREFETCH.clear();
    Loop loop;
    // The counter names the track now playing, so the next one is veveda2.
    loop.app.music_track = 1;
    loop.frame(10s);
    loop.frame(10s);
    // Two frames ask for the same track, but it is already in the set at the second.
    EXPECT_EQ(loop.calls("prefetch_music veveda2"), 1u);
    EXPECT_TRUE(PREFETCH.contains("veveda2"));
    // The third frame brings the playing time to 32 s, where the track changes.
    loop.frame(12s);
    EXPECT_EQ(loop.app.current_music, "veveda2");
    EXPECT_EQ(loop.app.music_track, 2);
    // There is no such file: the old track plays on and its start stays.
    EXPECT_EQ(loop.app.music_started, loop.t - 32s);
    PREFETCH.clear();
}

TEST(GameLoopMusic, TrackChoice) {
    struct Case {
        std::string_view current;
        // The number of the track last started; the next one is counter + 1, and after 4 it goes
        // back to 1.
        std::uint8_t counter;
        std::optional<sim::Race> race;
        Clock::duration playing;
        // The track to start now; no value means the current one plays on.
        std::optional<std::string> play;
        // The track to load ahead of time. It is empty when a track starts or when none is to
        // follow.
        std::string prefetch;
        std::uint8_t counter_after;
    };
    // At 32 s the next track starts and the counter moves; before that only its name is given for
    // loading. The counter decides and not the current name: vare4 with counter 3 gives vare4
    // again. No race and Neutral use the Veveda tracks, and the victory and defeat pieces are
    // never followed by another track.
    const Case cases[] = {
        {"veveda1", 1, sim::Race::Veveda, 32s, "veveda2", "", 2},
        {"veveda1", 1, sim::Race::Veveda, 31s, {}, "veveda2", 1},
        {"vare4", 3, sim::Race::Vare, 40s, "vare4", "", 4},
        {"vare4", 4, sim::Race::Vare, 40s, "vare1", "", 1},
        {"x", 0, sim::Race::Vedadod, 0s, {}, "vedadod1", 0},
        {"x", 0, sim::Race::Neutral, 32s, "veveda1", "", 1},
        {"x", 0, std::nullopt, 32s, "veveda1", "", 1},
        {"vare_vict", 0, sim::Race::Vare, 99s, {}, "", 0},
        {"veveda_defeat", 0, sim::Race::Veveda, 99s, {}, "", 0},
    };
    for (const Case& c : cases) {
        std::uint8_t counter = c.counter;
        // Filled beforehand to show that the function empties it when there is nothing to load.
        std::string prefetch = "stale";
        EXPECT_EQ(match_track_choice(c.current, counter, c.race, c.playing, prefetch), c.play) << c.current;
        EXPECT_EQ(prefetch, c.prefetch) << c.current;
        EXPECT_EQ(counter, c.counter_after) << c.current;
    }
}

TEST(GameLoopMusic, NoCurrentMusicStartsTheMissionMusic) {
    Loop loop;
    // An empty name means that no track was chosen yet, which is the state at the start of a
    // mission.
    loop.app.current_music.clear();
    loop.frame(10ms);
    EXPECT_EQ(loop.calls("start_mission_music"), 1u);
}

// --- cues, rescue ---

TEST(GameLoopCues, NewestLocalCueWithItsDuration) {
    struct Case {
        std::uint32_t ms;
        double seconds;
    };
    // The length is counted in samples, 44.1 per millisecond, with the fraction dropped. The
    // largest 32-bit value gives about 4294967.295 s; the product needs more than 32 bits, or the
    // cue would end far too early.
    for (const Case c : {Case{1000, 1.0}, Case{1500, 1.5}, Case{0xFFFFFFFF, 4294967295ull * 441 / 10 / 44100.0}}) {
        Loop loop;
        loop.app.world.triggers.emplace();
        auto& tr = *loop.app.world.triggers;
        tr.transmissions.push_back({0, 1, 40, 500});
        // The later of the two transmissions for player 0, so it replaces portrait 40.
        tr.transmissions.push_back({0, 1, 41, c.ms});
        tr.transmissions.push_back({1, 1, 42, 700});  // another player's
        // Also for the local player, but the portrait list is used only when no transmission was
        // found.
        tr.portraits.push_back({0, 43, 900});
        loop.app.after_steps();
        ASSERT_TRUE(loop.app.talk_cue.has_value());
        EXPECT_EQ(loop.app.talk_cue->first, 41);
        // The clock does not move in this test, so the difference is the length of the cue itself.
        EXPECT_NEAR(std::chrono::duration<double>(loop.app.talk_cue->second - loop.t).count(), c.seconds, 1e-6) << c.ms;
        EXPECT_GT(loop.app.talk_cue->second, loop.t);
        EXPECT_TRUE(loop.app.talk_cue_new);
    }
}

TEST(GameLoopCues, PortraitListWhenNoTransmissionAndEachEntryOnce) {
    Loop loop;
    loop.app.world.triggers.emplace();
    auto& tr = *loop.app.world.triggers;
    // Meant for player 1, so the local player has no transmission and its portrait entry is used.
    tr.transmissions.push_back({1, 1, 40, 500});
    tr.portraits.push_back({0, 43, 2000});
    loop.app.after_steps();
    ASSERT_TRUE(loop.app.talk_cue.has_value());
    EXPECT_EQ(loop.app.talk_cue->first, 43);
    EXPECT_EQ(loop.app.talk_cue->second, loop.t + 2s);
    // The cue is cleared by hand; if the old entries were read again it would come back.
    loop.app.talk_cue.reset();
    loop.app.talk_cue_new = false;
    loop.app.after_steps();
    EXPECT_FALSE(loop.app.talk_cue.has_value());
    EXPECT_FALSE(loop.app.talk_cue_new);
    // A new match reads its lists from the start.
    loop.app.match_generation = 1;
    loop.app.after_steps();
    EXPECT_TRUE(loop.app.talk_cue.has_value());
}

TEST(GameLoopCues, RescueSoundByRaceOnce) {
    for (const auto& [race, sound] : {std::pair{sim::Race::Vare, "rescue_vare"}, {sim::Race::Veveda, "rescue_veveda"},
                                      {sim::Race::Vedadod, "rescue_vedadod"}}) {
        Loop loop(two_players({race, sim::Race::Veveda}));
        // The second value is the player who got the unit; this one went to player 1, so the local
        // player hears nothing.
        loop.app.world.rescues.push_back({5, 1});
        loop.app.after_steps();
        EXPECT_TRUE(loop.app.played_sounds.empty());
        loop.app.world.rescues.push_back({6, 0});
        loop.app.after_steps();
        // A second call with no new rescue, to show that the entry already read makes no second
        // sound.
        loop.app.after_steps();
        EXPECT_EQ(loop.app.played_sounds, std::vector<std::string>{sound});
    }
}

// --- view ---

TEST(GameLoopView, GeometryFromTheFramebuffer) {
    // The framebuffer size and options go in; the rest is the layout expected from them.
    struct Case {
        std::uint32_t w, h;
        bool pillarbox, in_match;
        float scale;
        std::pair<std::int32_t, std::int32_t> origin;
        std::int32_t game_x;
        vornakel::ui::Rect rect;
        std::pair<std::int32_t, std::int32_t> view;
    };
    // The scale is height / 480, and the 640-wide interface is centred: 1080 gives 2.25 and (1920
    // - 1440) / 2 = 240. A window too narrow gives a negative origin, (1000 - 1440) / 2 = -220.
    // The view is the game rectangle's width over the scale, 1920 / 2.25 = 853. Pillarbox narrows
    // that rectangle to 1440 only in a match. An empty framebuffer falls back to scale 0.5, a 1 x
    // 1 rectangle and a 320 x 180 view.
    const Case cases[] = {
        {1920, 1080, false, true, 2.25f, {240, 0}, 0, {0, 0, 1920, 1080}, {853, 345}},
        {1920, 1080, true, false, 2.25f, {240, 0}, 0, {0, 0, 1920, 1080}, {853, 345}},
        {1920, 1080, true, true, 2.25f, {240, 0}, 240, {240, 0, 1440, 1080}, {640, 345}},
        {1280, 720, false, true, 1.5f, {160, 0}, 0, {0, 0, 1280, 720}, {853, 345}},
        {1000, 1080, false, true, 2.25f, {-220, 0}, 0, {0, 0, 1000, 1080}, {444, 345}},
        {0, 0, false, true, 0.5f, {-160, 0}, 0, {0, 0, 1, 1}, {320, 180}},
    };
    for (const Case& c : cases) {
        Loop loop;
        loop.app.live_options.video_pillarbox = c.pillarbox;
        // The same option has to give the full width in the front end, as the second case shows.
        loop.app.menu_shown = !c.in_match;
        loop.app.update_view(c.w, c.h);
        EXPECT_EQ(loop.app.ui_scale, c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(loop.app.ui_origin, c.origin) << c.w << "x" << c.h;
        EXPECT_EQ(loop.app.game_x, c.game_x) << c.w << "x" << c.h;
        const auto r = loop.app.game_rect;
        EXPECT_EQ(std::tie(r.x, r.y, r.w, r.h), std::tie(c.rect.x, c.rect.y, c.rect.w, c.rect.h)) << c.w << "x" << c.h;
        EXPECT_EQ(loop.app.view_size, c.view) << c.w << "x" << c.h;
    }
    // update_view changes this global along with the option, so it is put back for the tests that
    // follow.
    vornakel::GAME_PILLARBOX = false;
}

TEST(GameLoopView, ViewPlayer) {
    Loop loop;
    // Both units belong to player 1, which tells the owner's answer apart from the fallback 0.
    const auto a = loop.app.world.spawn(1, 0, 40, 40);
    const auto b = loop.app.world.spawn(1, 0, 60, 40);
    ASSERT_TRUE(a.has_value());
    ASSERT_TRUE(b.has_value());
    const std::uint32_t dead = loop.app.world.units[*a].id, live = loop.app.world.units[*b].id;
    loop.app.world.units[*a].alive = false;
    // The dead unit comes first, so it has to be passed over and not just looked up.
    loop.app.selection = {dead, live};
    EXPECT_EQ(loop.app.view_player(), 0);  // the local player
    // The World has no player 7, so the view follows the selection.
    loop.app.local_player = 7;
    EXPECT_EQ(loop.app.view_player(), 1);  // the first live selected unit's owner
    loop.app.selection = {dead};
    // With no live unit selected and no local player, player 0 is the last resort.
    EXPECT_EQ(loop.app.view_player(), 0);
}

// --- determinism ---

TEST(GameLoopDeterminism, SameMapSameFramesSameHash) {
    // Builds everything anew on each call, so the two runs share nothing but the program's
    // globals.
    const auto run = [] {
        const auto data = fixtures::GameDataBuilder().production_types().match_types().build();
        Loop loop(fixtures::WorldBuilder(data).size(64, 64).start(0, 400, 400).start(1, 1600, 1600).build());
        loop.app.simple_ais = {vornakel::ai::SimpleAi(0), vornakel::ai::SimpleAi(1)};
        // An observer index leaves both sides to the built-in players.
        loop.app.local_player = 8;
        // 5000 frames of 16.667 ms are about 83.3 s, or some 1984 steps of 42 ms, which is why
        // more than 1900 ticks are expected below.
        for (int i = 0; i < 5000; ++i) loop.frame(std::chrono::microseconds(16667));
        // The tick goes along with the hash, so a difference in stepping can be told from a
        // difference in state.
        return std::pair{loop.app.world.tick, vornakel::replay::state_hash(loop.app.world)};
    };
    const auto first = run();
    EXPECT_GT(first.first, 1900u);
    // Fails if a step depends on something that changes between runs, such as memory addresses,
    // unset values or state left in globals.
    EXPECT_EQ(first, run());
}

}  // namespace
}  // namespace qm_view
