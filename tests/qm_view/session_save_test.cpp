// Worlds from save records: the re-simulation, the game setup's rules, the local player, the
// map-list match and the failures; save and replay files as a game and as a replay; and a whole
// match saved and loaded again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "ai.hpp"
#include "core/files.hpp"
#include "session.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace fixtures = vornakel::fixtures;
namespace mp = vornakel::multiplayer;
namespace session = vornakel::fixtures::session;
using testing_app::SessionApp;
using testing_app::ai_players;
using vornakel::replay::SaveFile;
using vornakel::sim::ActEntry;
using vornakel::sim::Race;
using vornakel::sim::RecAct;

// Only the map bytes and the races are filled in, since build_from_save takes the map from the
// record itself and not from the map list. Each race is Veveda; a test that cares about races,
// ticks, actions or a setup overwrites those fields afterwards.
SaveFile record_of(const fixtures::SimpleMap& map, std::size_t players) {
    SaveFile save;
    save.map_bytes = fixtures::simple_chk(map);
    save.races.assign(players, Race::Veveda);
    return save;
}

// The cheat is issued by player 0, whose stock the tests read. An applied cheat moves minerals or
// gas by a round 500, so the totals show how many actions ran and which kind they were.
ActEntry cheat_at(std::uint64_t tick, std::uint8_t code) { return {tick, RecAct{RecAct::Cheat{0, code}}}; }

// Player 0's minerals in a World of the melee map before any action.
std::int32_t start_minerals() {
    // Builds its own App, so a caller's World stays untouched. The build is checked with EXPECT
    // because the ASSERT macros need a function that returns void.
    SessionApp s;
    EXPECT_TRUE(s.app.build_from_save(record_of(session::melee_map(), 2)));
    return s.app.world.players[0].minerals;
}

// The race is the same in each slot, so a test whose record lists other races can tell that they
// come from the record and not from the setup.
mp::SetupSlot setup_slot(mp::SetupOccupant occupant, std::uint8_t team, std::uint8_t colour) {
    return mp::SetupSlot{occupant, Race::Vare, team, colour};
}

// Each row checks the rule twice: through replayed_acts, which counts the actions that take
// effect, and through the World that build_from_save leaves behind. Both must agree on where the
// recording stops.
TEST(BuildFromSave, TheRecordingIsReplayedInOrderUpToTheSaveTick) {
    // minerals is the gain over the starting stock, while gas is the full amount, which holds
    // because the players start with none.
    struct Case {
        const char* what;
        std::uint64_t save_tick;
        std::vector<ActEntry> acts;
        std::int32_t minerals;  // cheat 1 gives 500, cheat 2 gives gas instead
        std::int32_t gas;
        std::size_t applied;
    };
    // In the second row, saved at tick 3, the actions of ticks 1 and 3 run and the one of tick 4
    // does not: 500 minerals, 500 gas, two applied. In the third, the action of tick 2 runs, then
    // one of tick 1 comes too late and blocks the list, so the one of tick 3 is never reached
    // although the save tick is 5. That leaves 500 minerals and one applied.
    const std::vector<Case> cases = {
        {"tick 0: its actions, no step", 0, {cheat_at(0, 1), cheat_at(0, 1), cheat_at(1, 2)}, 1000, 0, 2},
        {"the save tick's actions without a step", 3, {cheat_at(1, 1), cheat_at(3, 2), cheat_at(4, 1)}, 500, 500, 2},
        // An action whose tick passed stops everything after it.
        {"a tick already past", 5, {cheat_at(2, 1), cheat_at(1, 2), cheat_at(3, 1)}, 500, 0, 1},
        {"no actions", 4, {}, 0, 0, 0},
    };
    // Read from the same map without actions, so the rows don't depend on how much the map hands
    // out at the start.
    const std::int32_t base = start_minerals();
    for (const Case& c : cases) {
        EXPECT_EQ(replayed_acts(c.acts, c.save_tick), c.applied) << c.what;
        // A new App for each row, so nothing of the previous row's World carries over and the
        // generation expected below is always 1.
        SessionApp s;
        SaveFile save = record_of(session::melee_map(), 2);
        save.save_tick = c.save_tick;
        save.recording.acts = c.acts;
        ASSERT_TRUE(s.app.build_from_save(save)) << s.app.status_text;
        EXPECT_EQ(s.app.world.tick, c.save_tick) << c.what;
        EXPECT_EQ(s.app.world.players[0].minerals, base + c.minerals) << c.what;
        EXPECT_EQ(s.app.world.players[0].gas, c.gas) << c.what;
        // Building from a record does not start an act log by itself; the LoadSave tests find one
        // after the file was loaded as a game.
        EXPECT_FALSE(s.app.world.act_log.has_value()) << c.what;
        EXPECT_EQ(s.app.match_generation, 1u) << c.what;
    }

    // The recording's seed is the World's random state at tick 0.
    SessionApp s;
    // The generator state can be compared directly because no tick has been stepped; stepping may
    // draw random numbers and move it on.
    SaveFile save = record_of(session::melee_map(), 2);
    save.recording.seed = 0x1234;
    ASSERT_TRUE(s.app.build_from_save(save));
    EXPECT_EQ(s.app.world.rng.state, 0x1234u);
}

// The slots are the same in each row and only the game type changes, so a difference between rows
// comes from the type's rules.
TEST(BuildFromSave, TheSetupGivesTeamsSharedVisionAndTheGameTypesRules) {
    using Kind = mp::SetupOccupant;
    // teams and masks have one entry per player. In a mask, bit n stands for player n and a
    // player's own bit stays clear: with 0 and 1 on one team, player 0 has 0b010, player 1 has
    // 0b001, and player 2, alone, has 0.
    struct Case {
        mp::GameType type;
        std::vector<std::uint8_t> teams;
        std::vector<std::uint16_t> masks;
        bool allied;
        std::optional<std::uint32_t> goal;
        std::optional<std::uint64_t> limit;
        bool ctf;
        bool sudden;
    };
    // The setup always says teams 1, 1, 2. The team types take them over and add shared vision and
    // allied victory; in the other types each player gets a team equal to the own index, 0, 1, 2,
    // and shares nothing. Greed is the one row with a resource goal, Slaughter the one with a time
    // limit.
    const std::vector<Case> cases = {
        {mp::GameType::TeamMelee, {1, 1, 2}, {0b010, 0b001, 0}, true, {}, {}, false, false},
        {mp::GameType::TopVsBottom, {1, 1, 2}, {0b010, 0b001, 0}, true, {}, {}, false, false},
        {mp::GameType::Melee, {0, 1, 2}, {0, 0, 0}, false, {}, {}, false, false},
        {mp::GameType::UseMapSettings, {0, 1, 2}, {0, 0, 0}, false, {}, {}, false, false},
        {mp::GameType::Greed, {0, 1, 2}, {0, 0, 0}, false, 10000, {}, false, false},
        {mp::GameType::Slaughter, {0, 1, 2}, {0, 0, 0}, false, {}, 43200, false, false},
        {mp::GameType::SuddenDeath, {0, 1, 2}, {0, 0, 0}, false, {}, {}, false, true},
        {mp::GameType::CaptureTheFlag, {0, 1, 2}, {0, 0, 0}, false, {}, {}, true, false},
        {mp::GameType::TeamCaptureTheFlag, {1, 1, 2}, {0b010, 0b001, 0}, true, {}, {}, true, false},
    };
    for (const Case& c : cases) {
        const std::string what = fmt::format("type {}", mp::game_type_byte(c.type));
        SessionApp s;
        // A computer player left from another game, for a player this match doesn't have. It must
        // be gone afterwards, replaced by those of the setup's computer slots.
        s.app.simple_ais.emplace_back(7);
        SaveFile save = record_of(session::melee_map(0, 3), 3);
        // Colours 4, 5 and 6 follow the slot order, so the check below can write them as 4 + i.
        // Slot 0 is the human, slots 1 and 2 are computers.
        save.setup = mp::GameSetup{c.type,
                                   {setup_slot(Kind::human(0), 1, 4), setup_slot(Kind::computer(), 1, 5),
                                    setup_slot(Kind::computer(), 2, 6)}};
        ASSERT_TRUE(s.app.build_from_save(save)) << s.app.status_text;
        const auto& players = s.app.world.players;
        // Must hold before the loop, which indexes three players.
        ASSERT_EQ(players.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(players[i].team, c.teams[i]) << what << " " << i;
            EXPECT_EQ(players[i].shared_vision, c.masks[i]) << what << " " << i;
            EXPECT_EQ(players[i].allied_victory, c.allied) << what;
            EXPECT_EQ(players[i].colour, std::optional<std::uint8_t>(4 + i)) << what;
            EXPECT_EQ(players[i].is_computer, i > 0) << what;
        }
        // Exactly the two computer slots, in order; neither the human of slot 0 nor the leftover
        // player 7 is in the list.
        EXPECT_EQ(ai_players(s.app), (std::vector<std::uint8_t>{1, 2})) << what;
        EXPECT_EQ(s.app.world.resource_goal, c.goal) << what;
        EXPECT_EQ(s.app.world.time_limit, c.limit) << what;
        EXPECT_EQ(s.app.world.ctf.has_value(), c.ctf) << what;
        EXPECT_EQ(s.app.world.sudden_death, c.sudden) << what;
        // The App keeps the setup it built from, the whole of it and not just the type.
        EXPECT_EQ(s.app.mp.match_setup, save.setup) << what;
    }
}

// The two halves share a record of three players and differ in whether it carries a setup, because
// the local player is treated differently in each.
TEST(BuildFromSave, EmptySetupSlotsAreDefeatedAndTheLocalPlayerIsClamped) {
    using Kind = mp::SetupOccupant;
    struct Case {
        const char* what;
        bool setup;
        std::uint32_t recorded;
        std::uint32_t local;
        Race console;
    };
    // Three players of races Vare, Veveda, Vedadod; the map's sides say Vedadod throughout.
    const std::vector<Case> cases = {
        {"setup: a player", true, 2, 2, Race::Vedadod},
        {"setup: past the players means none", true, 9, 3, Race::Veveda},
        {"no setup: past the players is the last", false, 9, 2, Race::Vedadod},
        {"no setup: a player", false, 0, 0, Race::Vedadod},
    };
    for (const Case& c : cases) {
        SessionApp s;
        s.app.simple_ais.emplace_back(7);
        fixtures::SimpleMap map = session::melee_map(0, 3);
        // Makes the map disagree with the record in two of three slots. If the races were read
        // from the map, the comparison with the record's list below would fail.
        map.sides.fill(2);
        SaveFile save = record_of(map, 3);
        save.races = {Race::Vare, Race::Veveda, Race::Vedadod};
        save.local_player = c.recorded;
        // The middle slot is the empty one, so it also shows that the players after it keep their
        // index: the human behind it is still player 2.
        if (c.setup)
            save.setup = mp::GameSetup{mp::GameType::Melee,
                                       {setup_slot(Kind::human(0), 0, 1), setup_slot(Kind::empty(), 0, 2),
                                        setup_slot(Kind::human(1), 0, 3)}};
        ASSERT_TRUE(s.app.build_from_save(save)) << c.what;
        EXPECT_EQ(s.app.local_player, c.local) << c.what;
        EXPECT_EQ(s.app.slot_races, save.races) << c.what;
        EXPECT_EQ(s.app.map_bytes, save.map_bytes) << c.what;
        // Player 1 has a race in the record either way; it is the setup's empty slot that defeats
        // it, and without a setup it plays on.
        EXPECT_EQ(s.app.world.players[1].defeated, c.setup) << c.what;
        // Without a setup the App's computer players stay as they were.
        EXPECT_EQ(ai_players(s.app), c.setup ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>{7}) << c.what;
        EXPECT_FALSE(s.app.briefing_shown) << c.what;
        EXPECT_FALSE(s.app.menu_shown) << c.what;
    }
}

// The rows share one list and one App. The order of the entries matters, as the decoys stand in
// front of the entry that should be found.
TEST(BuildFromSave, TheMapListEntryIsFoundByBytesThenByTitle) {
    SessionApp s;
    const fixtures::SimpleMap saved = session::melee_map(0, 3);
    s.add_map("other.chk", session::melee_map());
    // Same length as the wanted map but with its last byte flipped, and placed before it. A search
    // that compared sizes or just the beginning would stop here.
    s.add_map("same-size.chk", [&] {
        auto bytes = fixtures::simple_chk(saved);
        bytes.back() ^= 1;
        return bytes;
    }());
    // Holds the saved map's bytes under another file name and title, so it can be found by content
    // alone.
    const std::size_t renamed = s.add_map("renamed.chk", saved, "Renamed");
    // Its bytes differ from the maps the rows look up, which leaves the title as the one way to
    // reach it.
    const std::size_t titled = s.add_map("titled.chk", session::melee_map(), "Far Shore");
    // An entry without a file behind it. A search that runs through the list must pass over it
    // rather than fail the load.
    s.app.maps.push_back(MapEntry{s.dir.path() / "missing.chk", "Missing", std::nullopt, 2});

    struct Case {
        const char* what;
        fixtures::SimpleMap map;
        std::optional<std::uint32_t> index;
        std::string name;
        std::size_t found;
    };
    // The first row points at index 0, whose bytes are another map's, so the recorded index is
    // dropped and the content search finds index 2. Index 99 lies past the five entries and is
    // likewise ignored. The last rows use a four-player map that no entry holds, so they depend on
    // the title, and an unknown or empty one changes nothing.
    const std::vector<Case> cases = {
        {"the recorded entry holds other bytes", saved, 0, "Other", renamed},
        {"no recorded entry", saved, std::nullopt, "", renamed},
        {"a recorded entry past the list", saved, 99, "", renamed},
        {"not in the list, by title", session::melee_map(0, 4), std::nullopt, "Far Shore", titled},
        {"no match keeps the current map", session::melee_map(0, 4), std::nullopt, "Elsewhere", 42},
        {"an empty name matches no title", session::melee_map(0, 4), std::nullopt, "", 42},
    };
    for (const Case& c : cases) {
        // A value past the list, which no search could produce; if it is still there after the
        // load, the index was left alone. It is set again for each row since the App is shared.
        s.app.map_index = 42;
        SaveFile save = record_of(c.map, 2);
        save.map_index = c.index;
        save.map_name = c.name;
        ASSERT_TRUE(s.app.build_from_save(save)) << c.what;
        EXPECT_EQ(s.app.map_index, c.found) << c.what;
    }
    // The recorded entry wins when its bytes are the map's.
    SaveFile save = record_of(session::melee_map(), 2);
    // Two earlier entries, index 0 among them, hold the same bytes. A search from the front would
    // stop at one of those, so getting this index back shows that the recorded one is tried first.
    const std::size_t copy = s.add_map("copy.chk", session::melee_map());
    save.map_index = static_cast<std::uint32_t>(copy);
    ASSERT_TRUE(s.app.build_from_save(save));
    EXPECT_EQ(s.app.map_index, copy);
}

// Each row runs a game first, gives it recognisable leftovers, and then checks that the failed
// build changed nothing but the status line.
TEST(BuildFromSave, AFailureLeavesTheAppAsItWas) {
    const vornakel::Bytes garbage = {1, 2, 3};
    // Parsing the same bytes here yields the expected error text, so the test doesn't repeat the
    // parser's wording.
    const auto garbage_error = vornakel::map::Scenario::parse(garbage);
    ASSERT_FALSE(garbage_error.has_value());
    struct Case {
        vornakel::Bytes map;
        bool drop_vf4;
        std::string status;
    };
    // The rows fail at successive stages: the map doesn't parse, its tileset has no files in the
    // folder, and its tileset lacks just the vf4 file. A late failure is the harder one, since by
    // then more of the new game has been prepared.
    const std::vector<Case> cases = {
        {garbage, false, "Bad save map: " + garbage_error.error().text()},
        {fixtures::simple_chk(session::melee_map(5)), false, "Missing tileset assets"},
        {fixtures::simple_chk(session::melee_map(4)), true, "Missing vf4: No such file or directory"},
    };
    for (const Case& c : cases) {
        SessionApp s;
        // The game that has to survive. It uses tileset 0 and brings the generation to 1.
        s.app.load_map(s.add_map("m.chk", session::melee_map()));
        ASSERT_EQ(s.app.status_text, "");
        // Removed after the running game was loaded; that game is on another tileset, so its load
        // above is not affected.
        if (c.drop_vf4)
            fs::remove(s.app.tileset_dir / "jungle.vf4");
        s.app.simple_ais.emplace_back(5);
        const auto before_ais = ai_players(s.app);
        // Taken after the game was set up and before the build, so a World that was replaced,
        // rebuilt or stepped would show in the hash.
        const std::uint64_t hash = vornakel::replay::state_hash(s.app.world);
        const auto setup = mp::GameSetup{mp::GameType::Greed, {}};
        s.app.mp.match_setup = setup;
        s.app.local_player = 1;
        SaveFile save = record_of(session::melee_map(), 2);
        save.map_bytes = c.map;
        // A different game type from the running setup's Greed, so an early overwrite of the setup
        // could be seen.
        save.setup = mp::GameSetup{mp::GameType::Melee, {}};
        EXPECT_FALSE(s.app.build_from_save(save)) << c.status;
        EXPECT_EQ(s.app.status_text, c.status);
        EXPECT_EQ(vornakel::replay::state_hash(s.app.world), hash) << c.status;
        EXPECT_EQ(s.app.match_generation, 1u) << c.status;
        EXPECT_EQ(s.app.mp.match_setup, setup) << c.status;
        EXPECT_EQ(s.app.local_player, 1u) << c.status;
        EXPECT_EQ(ai_players(s.app), before_ais) << c.status;
        // The failing maps that do parse have tilesets 5 and 4, so a 0 means the old scenario is
        // still in place.
        EXPECT_EQ(s.app.scenario.tileset, 0) << c.status;
    }
}

// The rescue happens during the re-simulation, before the player sees the game, so it must not be
// reported as new once play goes on.
TEST(BuildFromSave, RescuesOfTheReSimulationCountAsHeard) {
    SessionApp s;
    SaveFile save = record_of(session::rescuable_map(), 4);
    // Enough ticks for the walk to end in a rescue, which the ASSERT on the rescues confirms;
    // without one the comparison of the counts would prove nothing.
    save.save_tick = 400;
    // Player 0's soldier (the map's first unit) walks to the rescuable one.
    save.recording.acts = {ActEntry{0, RecAct{RecAct::Issue{1, vornakel::sim::Order::Move{{1000, 600}}}}}};
    // A count left from another game, larger than this World's. It has to be replaced, not merely
    // raised.
    s.app.rescue_seen = 99;
    ASSERT_TRUE(s.app.build_from_save(save));
    ASSERT_FALSE(s.app.world.rescues.empty());
    EXPECT_EQ(s.app.rescue_seen, s.app.world.rescues.size());
    EXPECT_EQ(s.app.queues_generation, s.app.match_generation);
}

// A record of the melee map with three cheats at ticks 0, 2 and 4, saved at tick 3.
SaveFile three_cheats() {
    SaveFile save = record_of(session::melee_map(), 2);
    save.save_tick = 3;
    // The last action lies past the save tick on purpose: loaded as a game two of the three take
    // effect, loaded as a replay all three are counted.
    save.recording.acts = {cheat_at(0, 1), cheat_at(2, 1), cheat_at(4, 1)};
    return save;
}

// Both ways of loading go through the same file errors, and neither may start a match: the
// generation stays at 0, the value of an App that never had one.
TEST(LoadSave, AFileThatDoesNotLoadShowsTheLoadError) {
    SessionApp s;
    const fs::path junk = s.dir.write("saves/junk.vksav", std::string_view("VKSV junk"));
    const fs::path missing = s.dir.path() / "saves" / "missing.vksav";
    for (const bool as_replay : {false, true}) {
        s.app.load_save(junk, as_replay);
        EXPECT_EQ(s.app.status_text, "Cannot load " + junk.string() + ": not a Vornakel save/replay");
        s.app.load_save(missing, as_replay);
        EXPECT_EQ(s.app.status_text, "Cannot load " + missing.string() + ": No such file or directory");
        EXPECT_EQ(s.app.match_generation, 0u);
    }
}

// After loading, the log must hold just what was applied, because the next save is written from
// it.
TEST(LoadSave, AsAGameTheActLogGoesOnFromTheRecording) {
    SessionApp s;
    const SaveFile save = three_cheats();
    const fs::path path = s.dir.path() / "game.vksav";
    ASSERT_TRUE(save.save(path));
    // A replay left open before the load. Loading as a game has to end it.
    s.app.replay = SaveFile{};
    s.app.simple_ais.emplace_back(7);  // another game's
    s.app.load_save(path, false);
    EXPECT_EQ(s.app.world.tick, 3u);
    // The cheats of ticks 0 and 2 give 500 each; the one of tick 4 is past the save.
    EXPECT_EQ(s.app.world.players[0].minerals, start_minerals() + 1000);
    EXPECT_EQ(s.app.status_text,
              fmt::format("Loaded (tick 3, hash {:x})", vornakel::replay::state_hash(s.app.world)));
    EXPECT_EQ(s.app.played_sounds.back(), "ui_swish");
    EXPECT_FALSE(s.app.replay.has_value());
    // Without a setup the map's computer slot gets a fresh player.
    EXPECT_EQ(ai_players(s.app), std::vector<std::uint8_t>{1});
    // The history as it was applied: the action recorded past the save point never happened.
    ASSERT_TRUE(s.app.world.act_log.has_value());
    const std::vector<ActEntry> applied(save.recording.acts.begin(), save.recording.acts.begin() + 2);
    EXPECT_EQ(*s.app.world.act_log, applied);

    // A later save holds the whole history.
    ASSERT_TRUE(vornakel::replay::apply_act(s.app.world, RecAct{RecAct::Cheat{0, 2}}));
    // Had the log kept the dropped action of tick 4, this new one of tick 3 would stand behind it
    // and count as already past, so the later save would lose it on loading.
    SaveFile later = save;
    later.save_tick = s.app.world.tick;
    later.recording.acts = *s.app.world.act_log;
    // Goes through the file format in memory, so the history is checked as a later load would read
    // it.
    const auto bytes = later.encode();
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    const auto back = SaveFile::decode(*bytes);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->recording.acts.size(), 3u);
    EXPECT_EQ(std::vector<ActEntry>(back->recording.acts.begin(), back->recording.acts.begin() + 2), applied);
    EXPECT_EQ(back->recording.acts.back(), (ActEntry{3, RecAct{RecAct::Cheat{0, 2}}}));
}

// A replay keeps the whole recording and plays it from the start, where a game would jump to the
// save tick.
TEST(LoadSave, AsAReplayTheWorldStartsAtTickZero) {
    SessionApp s;
    SaveFile save = three_cheats();
    // The setup has a computer slot, so the empty list checked below comes from the replay. The
    // recorded actions include the computer player's orders, and a live one would add its own on
    // top.
    save.setup = mp::GameSetup{mp::GameType::Melee,
                               {setup_slot(mp::SetupOccupant::human(0), 0, 1), setup_slot(mp::SetupOccupant::computer(), 1, 2)}};
    const fs::path path = s.dir.path() / "r.vkrep";
    ASSERT_TRUE(save.save(path));
    // Position and pause of an earlier replay; both must be reset or the new one would begin in
    // the middle or stand still.
    s.app.replay_cursor = 9;
    s.app.replay_paused = true;
    s.app.load_save(path, true);
    EXPECT_EQ(s.app.status_text, "Replaying (3 cmds)  SPACE: pause  +/-: speed  ESC: stop");
    EXPECT_EQ(s.app.played_sounds.back(), "ui_swish");
    EXPECT_EQ(s.app.world.tick, 0u);
    EXPECT_EQ(s.app.world.players[0].minerals, start_minerals());  // not even tick 0's action
    ASSERT_TRUE(s.app.replay.has_value());
    // Compares the complete record, so the action past the save tick and the setup are still
    // there.
    EXPECT_EQ(*s.app.replay, save);
    EXPECT_EQ(s.app.replay_cursor, 0u);
    EXPECT_FALSE(s.app.replay_paused);
    EXPECT_TRUE(s.app.simple_ais.empty());
    EXPECT_EQ(s.app.match_generation, 1u);
}

// Enter on the saved-games screen loads its file as a game, on the replay browser as a replay.
TEST(LoadSave, EachListScreenLoadsItsFileItsOwnWay) {
    struct Case {
        vornakel::menu::MenuScreen screen;
        const char* name;
        bool as_replay;
    };
    // The same record is written for both rows, so the screen alone decides whether it becomes a
    // game at tick 3 or a replay at tick 0.
    const Case cases[] = {
        {vornakel::menu::SavedGames{}, "game.vksave", false},
        {vornakel::menu::Replays{}, "game.vkrep", true},
    };
    for (const Case& c : cases) {
        SessionApp s;
        s.app.saves_dir = s.dir.path() / "saves";
        s.app.replays_dir = s.dir.path() / "replays";
        fs::create_directories(s.app.saves_dir);
        fs::create_directories(s.app.replays_dir);
        const SaveFile save = three_cheats();
        ASSERT_TRUE(save.save((c.as_replay ? s.app.replays_dir : s.app.saves_dir) / c.name)) << c.name;
        // The screen is in its default state and its folder holds a single file, so Enter needs no
        // movement of the highlight first.
        s.app.menu_screen = c.screen;
        MenuInput in;
        in.keys = {panewick::Key::Enter};
        s.app.handle_menu_input(in);
        EXPECT_EQ(s.app.replay.has_value(), c.as_replay) << c.name << ": " << s.app.status_text;
        EXPECT_EQ(s.app.world.tick, c.as_replay ? 0u : 3u) << c.name;
        EXPECT_EQ(s.app.status_text.starts_with("Replaying (3 cmds)"), c.as_replay) << s.app.status_text;
    }
}

// A whole match through the files: a map loaded, scripted orders and the built-in computer
// player for 2,000 ticks, saved, and loaded again as a game.
TEST(SessionEndToEnd, ASavedMatchLoadsToTheSameState) {
    // Nothing of the World itself goes into the file: the load has to reach the same state from
    // the map, the seed and the logged actions.
    SessionApp s;
    const std::size_t index = s.add_map("armies.chk", session::army_map(12), "Armies");
    s.app.load_map(index);
    ASSERT_EQ(s.app.status_text, "");
    vornakel::sim::World& w = s.app.world;
    // Read before the first step, because the generator moves on while the match runs and the
    // recording needs its state at tick 0.
    const std::uint64_t seed = w.rng.state;
    // Collects the ids of the owner's living units of type 0 anew in each round, so units that
    // died since the last one get no orders.
    const auto unit_ids = [&](std::uint8_t owner) {
        std::vector<std::uint32_t> ids;
        for (const auto& u : w.units)
            if (u.alive && u.owner == owner && u.unit_type == 0)
                ids.push_back(u.id);
        return ids;
    };
    const std::int32_t side = 32 * 64;
    std::size_t orders = 0;
    while (w.tick < 2000) {
        // Fires at ticks 0, 97, 194 and so on up to 1940, 21 rounds in all. As 97 is odd, the
        // rounds alternate between even and odd ticks and so between attack moves and plain moves.
        if (w.tick % 97 == 0) {
            const auto ids = unit_ids(0);
            for (std::size_t i = 0; i < ids.size(); i += 3) {
                // The targets come from tick and index alone, so each run gives the same orders.
                // The modulus by 1984 plus 32 keeps them from 32 to 2015, inside the side of 2048.
                // At tick 97, the unit at index 3 gets x = 679 + 393 + 32 = 1104.
                const std::int32_t x = static_cast<std::int32_t>((w.tick * 7 + i * 131) % (side - 64)) + 32;
                const std::int32_t y = static_cast<std::int32_t>((w.tick * 3 + i * 71) % (side - 64)) + 32;
                const vornakel::sim::Order order = w.tick % 2 == 0
                                                       ? vornakel::sim::Order(vornakel::sim::Order::AttackMove{{x, y}})
                                                       : vornakel::sim::Order(vornakel::sim::Order::Move{{x, y}});
                // Counts accepted orders only, so the comparison with the log's size below isn't
                // thrown off by refused ones.
                if (w.issue(ids[i], order))
                    ++orders;
            }
        }
        // Advances the World and lets the built-in computer players act. The scripted orders are
        // issued before it, in the tick they are logged for.
        vornakel::ai::step_match(w, s.app.simple_ais, static_cast<std::uint8_t>(s.app.local_player));
    }
    // Guards against an idle match, in which equal hashes would say little.
    ASSERT_GT(orders, 20u);
    ASSERT_TRUE(w.act_log.has_value());
    ASSERT_GT(w.act_log->size(), orders);  // the computer player's orders too
    const std::uint64_t hash = vornakel::replay::state_hash(w);

    // Put together by hand from the App's state, without a setup, so the load derives the computer
    // slots from the map.
    SaveFile save;
    save.map_index = static_cast<std::uint32_t>(index);
    save.map_name = "Armies";
    save.map_bytes = s.app.map_bytes;
    save.races = s.app.slot_races;
    save.local_player = s.app.local_player;
    save.save_tick = w.tick;
    save.recording.acts = *w.act_log;
    save.recording.seed = seed;
    const fs::path path = s.dir.path() / "match.vksav";
    ASSERT_TRUE(save.save(path));

    // A second App that shares just the list of maps. Those paths point into the first App's
    // folder, which still exists because s is alive until the test ends.
    SessionApp fresh;
    fresh.app.maps = s.app.maps;
    fresh.app.load_save(path, false);
    EXPECT_EQ(fresh.app.status_text, fmt::format("Loaded (tick 2000, hash {:x})", hash));
    EXPECT_EQ(fresh.app.world.tick, 2000u);
    // The hash was taken from the match as it was played; one differing action, random draw or
    // starting value would most likely show up here.
    EXPECT_EQ(vornakel::replay::state_hash(fresh.app.world), hash);
    EXPECT_EQ(fresh.app.map_index, index);
}

}  // namespace
}  // namespace qm_view
