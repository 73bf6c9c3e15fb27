// Building the App: its start values, the intro queue, the settings of one run, the console art of
// the chosen skin, the built-in computer players, the first music and a "--replay" file.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app_build.hpp"
#include "app_fixture.hpp"
#include "core/files.hpp"
#include "fixtures/install.hpp"
#include "fixtures/temp_dir.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace fixtures = vornakel::fixtures;
namespace profile = vornakel::profile;
using testing_app::bare_app;
using vornakel::Env;
using vornakel::LaunchOptions;

using testing_app::options_of;

// A console loader that returns nothing and remembers what it was asked for.
struct ConsoleCalls {
    // One entry per call in call order: race, console skin, unit skin.
    std::vector<std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>> calls;
    ConsoleArtLoad loader() {
        // The returned function holds a pointer to this object, so the ConsoleCalls must stay
        // alive and in place for as long as the loader may be called.
        return [this](const fs::path&, std::uint8_t race, std::uint8_t skin, std::uint8_t unit_skin) {
            calls.emplace_back(race, skin, unit_skin);
            return std::optional<vornakel::ConsoleArt>{};
        };
    }
};

// The steps after assembly on an App whose menu art is present or not.
struct Started {
    // Members are built in this order before the constructor body runs, so the app, the recorder
    // and the error stream all exist when start_app uses them.
    App app = bare_app();
    ConsoleCalls console;
    std::ostringstream err;
    // Holds no value to speak of on success, and the exit status when the start failed.
    std::expected<void, int> result;

    // The menu art has to be set before start_app, because its presence helps decide between intro
    // and menus. The default of no slots gives an app without computer players.
    Started(const std::vector<std::string>& args, bool glue, std::vector<vornakel::map::PlayerSlot> slots = {}) {
        const LaunchOptions options = options_of(args);
        if (glue)
            app.glue_art = vornakel::GlueArt{};
        take_launch_values(app, options);
        result = start_app(app, options, StartSide{slots, vornakel::sim::Race::Vedadod}, err, console.loader());
    }
};

TEST(AppBuild, TheIntroPlaysBeforeTheMenusOnlyWithMenuArtAndWithoutChk) {
    const std::vector<std::string> intro = {"smk/tarrowin.webm", "smk/quelintr.webm"};
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool glue;
        bool intro_playing;
        bool menu_shown;
        std::vector<std::string> calls;
    };
    // The three ways to miss the intro differ in where they lead. --chk goes straight into a
    // mission with its own music, while --no-intro and absent menu art both open the menus at
    // once. The title music belongs to the intro as well as to the menus.
    const std::vector<Case> cases = {
        {"intro", {}, true, true, false,
         {"begin_intro smk/tarrowin.webm", "play_music title"}},
        {"--chk", {"--chk", "m.chk"}, true, false, false,
         {"start_mission_music", "play_music trdyroom"}},
        {"--no-intro", {"--no-intro"}, true, false, true, {"play_music title"}},
        {"no menu art", {}, false, false, true, {"play_music title"}},
    };
    for (const Case& c : cases) {
        Started s(c.args, c.glue);
        ASSERT_TRUE(s.result.has_value()) << c.what;
        EXPECT_EQ(s.app.intro_playing, c.intro_playing) << c.what;
        // Without an intro the playlist must be empty and not merely unused.
        EXPECT_EQ(s.app.intro_playlist, c.intro_playing ? intro : std::vector<std::string>{}) << c.what;
        // No map waits behind the start-up intro, so it ends in the menus.
        EXPECT_EQ(s.app.intro_map, std::nullopt) << c.what;
        EXPECT_EQ(s.app.menu_shown, c.menu_shown) << c.what;
        // The or binds tighter than the conditional, so this asks whether the menus or the intro
        // are up, and expects the mission music otherwise.
        EXPECT_EQ(s.app.current_music, c.menu_shown || c.intro_playing ? "title" : "trdyroom") << c.what;
        // Compares the whole record, so an extra call or a changed order fails too: the intro
        // begins before its music does.
        EXPECT_EQ(s.app.stub_calls, c.calls) << c.what;
        EXPECT_EQ(s.err.str(), "") << c.what;
    }
}

TEST(AppBuild, TheIntroPlaylistEndsInTheMenusWithTheTitleMusic) {
    Started s({}, true);
    s.app.current_music = "veveda1";  // something else played meanwhile
    // The playlist has two clips, so the first advance moves from index 0 to 1 and the second one
    // runs off the end and opens the menus.
    s.app.advance_intro();
    EXPECT_TRUE(s.app.intro_playing);
    EXPECT_EQ(s.app.intro_index, 1u);
    s.app.menu_shown = false;
    s.app.advance_intro();
    EXPECT_FALSE(s.app.intro_playing);
    EXPECT_TRUE(s.app.menu_shown);
    // The title music has to be restored, since the name set above would otherwise remain.
    EXPECT_EQ(s.app.current_music, "title");

    // With a map to follow, the intro ends in loading it (here a file that is gone).
    App app = bare_app();
    app.maps.push_back(MapEntry{"/nonexistent/a.chk", "a", std::nullopt, 2});
    // The second argument is the index of the map to load afterwards, here the single entry added
    // above. With one clip in the list, the first advance already finishes the intro.
    app.begin_intro({"a.webm"}, 0);
    app.advance_intro();
    EXPECT_FALSE(app.intro_playing);
    // The waiting map is cleared even though loading it fails. The failure is put into the status
    // text, and no music is started.
    EXPECT_EQ(app.intro_map, std::nullopt);
    EXPECT_EQ(app.status_text, "Cannot read /nonexistent/a.chk: No such file or directory");
    EXPECT_EQ(app.current_music, "");
}

TEST(AppBuild, EachRunOnlySettingTakesItsLiveValue) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, float>> set;  // the keys set, in order, with their live values
    };
    // The expected order is that of apply_overrides and not of the command line: --sd, --pimbrook,
    // --show-fps gives video_hd, show_fps, game_unit_skin. Skin names match by exact case, so
    // "Gold" still sets the key, but to 0 and not to the saved 1.
    const std::vector<Case> cases = {
        {{"--hud-stats"}, {{"game_timer", 1}, {"apm_display", 1}}},
        {{"--pillarbox"}, {{"video_pillarbox", 1}}},
        {{"--sd"}, {{"video_hd", 0}}},
        {{"--no-color-cycling"}, {{"game_color_cycling", 0}}},
        {{"--minimap-standard"}, {{"minimap_position", 1}}},
        {{"--no-bonus-skins"}, {{"game_bonus_skins", 0}}},
        {{"--show-fps"}, {{"show_fps", 1}}},
        {{"--show-turn-rate"}, {{"show_turn_rate", 1}}},
        {{"--pimbrook"}, {{"game_unit_skin", 2}}},
        {{"--console-skin", "gold"}, {{"game_console_skin", 2}}},
        {{"--console-skin", "silver"}, {{"game_console_skin", 1}}},
        {{"--console-skin", "Gold"}, {{"game_console_skin", 0}}},
        {{"--announcer", "tamsuri"}, {{"game_announcer", 5}}},
        {{"--sd", "--pimbrook", "--show-fps"}, {{"video_hd", 0}, {"show_fps", 1}, {"game_unit_skin", 2}}},
        {{"--no-fog"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& a : c.args)
            what += a + " ";
        App app = bare_app();
        // Saved values that differ from what the options set, so a default cannot pass for one.
        app.live_options.game_console_skin = 1;
        app.live_options.game_announcer = 2;
        app.live_options.game_unit_skin = 1;
        // Has to be copied after the three assignments and before apply_overrides, because all
        // later comparisons use it as the state before the run.
        const profile::GameOptions saved = app.live_options;
        apply_overrides(app, options_of(c.args));
        std::vector<std::pair<std::string, float>> set;
        // An override remembers the value it replaced and the value it put in place. The saved one
        // is what lets stored_options undo the change when the options are written.
        for (const RunOverride& o : app.run_overrides) {
            set.emplace_back(o.key->key, option_value(app.live_options, *o.key));
            EXPECT_EQ(o.saved, option_value(saved, *o.key)) << what << o.key->key;
            EXPECT_EQ(o.applied, option_value(app.live_options, *o.key)) << what << o.key->key;
        }
        EXPECT_EQ(set, c.set) << what;
        // Goes through the whole key table, so an option that also disturbs a setting it does not
        // own is caught.
        for (const profile::OptionKey& key : profile::OPTION_KEYS) {
            const bool given = std::any_of(c.set.begin(), c.set.end(), [&](const auto& s) { return s.first == key.key; });
            if (!given) {
                EXPECT_EQ(option_value(app.live_options, key), option_value(saved, key)) << what << key.key;
            }
        }
        // Fog is switched by a flag of the App and not through an override, which is why --no-fog
        // expects an empty list of keys.
        EXPECT_EQ(app.fog_shown, c.args != std::vector<std::string>{"--no-fog"}) << what;
        EXPECT_EQ(app.stored_options(), saved) << what;  // nothing of it is kept
    }
}

// Clips belong to one announcer pack, so they must go when the pack changes and may stay when it
// does not. With 3 saved and the bank at 0, the bank moves to 3 and is emptied; with 3 in both,
// the clip survives.
TEST(AppBuild, TheVoiceBankTakesTheAnnouncerInForce) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::uint8_t saved;
        std::uint8_t bank_before;
        std::uint8_t bank_after;
        bool clips_kept;
    };
    // In the second case the option wins over the saved pack: quab gives 1 although 3 is saved.
    const std::vector<Case> cases = {
        {"saved pack", {}, 3, 0, 3, false},
        {"option over the saved pack", {"--announcer", "quab"}, 3, 0, 1, false},
        {"the same pack keeps its clips", {}, 3, 3, 3, true},
        {"no pack at all", {}, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        App app = bare_app();
        app.live_options.game_announcer = c.saved;
        app.voices.announcer = c.bank_before;
        // One clip as a marker: the size of the map afterwards tells whether the bank was emptied.
        app.voices.clips[7] = vornakel::Samples{1, 2, 3};
        apply_overrides(app, options_of(c.args));
        EXPECT_EQ(app.voices.announcer, c.bank_after) << c.what;
        EXPECT_EQ(app.voices.clips.size(), c.clips_kept ? 1u : 0u) << c.what;
    }
}

TEST(AppBuild, TheConsoleArtIsLoadedAgainForTheChosenSkins) {
    struct Case {
        std::vector<std::string> args;
        std::uint8_t skin, unit_skin;
    };
    const std::vector<Case> cases = {
        {{"--console-skin", "gold", "--pimbrook"}, 2, 2},
        {{"--console-skin", "silver"}, 1, 1},  // the saved unit skin
        {{}, 0, 1},                            // the saved skins
    };
    for (const Case& c : cases) {
        App app = bare_app();
        // Only the unit skin is changed from its default, so a case without options must ask for
        // console skin 0 and unit skin 1.
        app.live_options.game_unit_skin = 1;
        app.console_art = vornakel::ConsoleArt{};  // the first load's result is replaced
        ConsoleCalls console;
        std::ostringstream err;
        const LaunchOptions options = options_of(c.args);
        ASSERT_TRUE(start_app(app, options, StartSide{{}, vornakel::sim::Race::Vare}, err, console.loader()));
        ASSERT_EQ(console.calls.size(), 1u);
        // The race comes from the StartSide passed above, where Vare counts as 0, and the skins
        // are the ones in force after the overrides.
        EXPECT_EQ(console.calls[0], std::make_tuple(std::uint8_t{0}, c.skin, c.unit_skin));
        // The loader returned nothing, so the earlier art has to be gone: keeping it would show a
        // skin that was not chosen.
        EXPECT_FALSE(app.console_art.has_value());
    }
}

// An active slot that is either human or computer, never both.
vornakel::map::PlayerSlot slot(std::uint32_t index, bool computer) {
    vornakel::map::PlayerSlot s;
    s.index = index;
    s.active = true;
    s.computer = computer;
    s.human = !computer;
    return s;
}

TEST(AppBuild, OneBuiltInPlayerPerComputerSlot) {
    using vornakel::sim::Race;
    // Builds a new world of four players for each case, so that slots 0 to 3 all have a player and
    // the flags set for one case do not leak into the next.
    const auto world_of = [](bool scripted, std::vector<std::uint32_t> rescuable) {
        auto w = fixtures::WorldBuilder(fixtures::GameDataBuilder().build())
                     .size(4, 4)
                     .players({Race::Vare, Race::Veveda, Race::Vedadod, Race::Vare})
                     .build();
        w.scripted_map = scripted;
        for (const std::uint32_t p : rescuable)
            w.players[p].rescuable = true;
        return w;
    };
    struct Case {
        const char* what;
        std::vector<vornakel::map::PlayerSlot> slots;
        bool scripted;
        std::vector<std::uint32_t> rescuable;
        std::uint32_t local;
        std::vector<std::uint8_t> players;
    };
    // The players come out in the order of the slot list and not by index, hence 3 before 1. A
    // computer slot gets no built-in player when its player is rescuable, when it is the local
    // player's, or when the map is scripted. In the third case slot 1 is local, so only 2 remains.
    const std::vector<Case> cases = {
        {"two computer slots in slot order", {slot(0, false), slot(3, true), slot(1, true)}, false, {}, 0, {3, 1}},
        {"a rescuable player", {slot(0, false), slot(2, true)}, false, {2}, 0, {}},
        {"the local player's slot", {slot(1, true), slot(2, true)}, false, {}, 1, {2}},
        {"a map run by its triggers", {slot(0, false), slot(1, true)}, true, {}, 0, {}},
        {"no computer slot", {slot(0, false), slot(1, false)}, false, {}, 0, {}},
    };
    for (const Case& c : cases) {
        const auto w = world_of(c.scripted, c.rescuable);
        const auto ais = computer_players(c.slots, w, c.local);
        std::vector<std::uint8_t> players;
        for (const auto& ai : ais) {
            players.push_back(ai.player);
            // The first wave is due at tick 1200, while the other clocks and the wave number start
            // at zero.
            EXPECT_EQ(ai.next_wave_tick, 1200u) << c.what;
            EXPECT_EQ(ai.next_update_tick, 0u) << c.what;
            EXPECT_EQ(ai.last_build_tick, 0u) << c.what;
            EXPECT_EQ(ai.last_defence_tick, 0u) << c.what;
            EXPECT_EQ(ai.wave, 0u) << c.what;
        }
        EXPECT_EQ(players, c.players) << c.what;
    }

    // start_app stores them.
    Started s({"--no-intro"}, false, {slot(0, false), slot(1, true)});
    ASSERT_EQ(s.app.simple_ais.size(), 1u);
    EXPECT_EQ(s.app.simple_ais[0].player, 1);
}

TEST(AppBuild, AReplayThatDoesNotLoadEndsWithOneLineAndStatus1) {
    fixtures::TempDir dir;
    const fs::path junk = dir.path() / "junk.bin";
    // The junk file has six bytes, enough for four letters at its start but not for a replay. Mode
    // 0600 is octal: read and write for the owner.
    ASSERT_TRUE(vornakel::write_file_atomic(junk, vornakel::Bytes{'V', 'K', 'S', 'V', 0, 0}, 0600));
    // A damaged file, a missing one and a folder must all end the same way, with one message and
    // one status.
    for (const fs::path& path : {junk, dir.path() / "missing.vkrep", dir.path()}) {
        Started s({"--replay", path.string()}, true);
        ASSERT_FALSE(s.result.has_value()) << path;
        EXPECT_EQ(s.result.error(), 1) << path;
        EXPECT_EQ(s.err.str(), "cannot replay " + path.string() + ": not a Vornakel save/replay\n");
        // The message goes to the error stream alone. The status text of the App stays empty, as
        // the start is given up.
        EXPECT_EQ(s.app.status_text, "") << path;
    }

    const fs::path good = dir.path() / "replay-001.vkrep";
    // A default SaveFile is a well-formed file that reads back, which separates a file that cannot
    // be loaded from one whose contents cannot be played. The second kind does not fail the start
    // but shows up in the status text.
    ASSERT_TRUE(vornakel::replay::SaveFile{}.save(good));
    Started s({"--replay", good.string()}, true);
    ASSERT_TRUE(s.result.has_value()) << s.err.str();
    EXPECT_EQ(s.err.str(), "");
    // The file was handed on: its empty map is what stops the replay.
    EXPECT_TRUE(s.app.status_text.starts_with("Bad save map: ")) << s.app.status_text;
}

TEST(AppBuild, LocaleIndexFollowsTheOptionsScreensOrder) {
    // The match is on the whole code and its exact case: a shorter code, a longer one and "RURU"
    // fall back to 0, the same index as enus.
    const std::vector<std::pair<std::string, std::uint8_t>> cases = {
        {"enus", 0}, {"frfr", 1}, {"itit", 2}, {"dede", 3}, {"eses", 4},  {"esmx", 5},  {"ptbr", 6},
        {"zhcn", 7}, {"zhtw", 8}, {"kokr", 9}, {"jajp", 10}, {"plpl", 11}, {"ruru", 12}, {"xxxx", 0},
        {"enu", 0},  {"", 0},     {"ruruu", 0}, {"RURU", 0},
    };
    for (const auto& [code, index] : cases)
        EXPECT_EQ(App::locale_index_of(code), index) << code;
}

TEST(AppBuild, TheFootprintSamplerReadsCellsInRowOrder) {
    // 3 wide, 2 high: row 0 holds 1 2 3, row 1 holds 4 5 6.
    const std::vector<std::uint32_t> cells = {1, 2, 3, 4, 5, 6};
    // Cells are stored row by row, so row r and column c sit at r * 3 + c: row 1, column 2 is
    // index 5 and holds 6.
    const CellGrid grid{3, 2, cells};
    struct Case {
        const char* what;
        CellRange rows, columns;
        std::optional<PendingRow> pending;
        std::vector<std::uint32_t> out;
    };
    // Ranges leave out their end, so rows 0 to 2 and columns 1 to 3 read 2, 3, 5, 6. Row and
    // column are each checked against the grid, because row 1, column -1 would give index 2 and
    // read 3 from the row above. A pending row comes first with its own columns: row 0, columns 2
    // and 3 give 3 and 0, then row 1 follows.
    const std::vector<Case> cases = {
        {"inside", {0, 2}, {1, 3}, std::nullopt, {2, 3, 5, 6}},
        {"negative coordinates", {-1, 1}, {-1, 1}, std::nullopt, {0, 0, 0, 1}},
        {"outside the grid", {1, 3}, {2, 4}, std::nullopt, {6, 0, 0, 0}},
        // Cells that a row-major index alone would wrap onto a neighbouring row.
        {"left of a later row", {1, 2}, {-1, 1}, std::nullopt, {0, 4}},
        {"right of an earlier row", {0, 1}, {2, 4}, std::nullopt, {3, 0}},
        {"a resumed row first", {1, 2}, {0, 3}, PendingRow{0, {2, 4}}, {3, 0, 4, 5, 6}},
        {"a resumed row alone", {2, 2}, {0, 3}, PendingRow{-1, {0, 2}}, {0, 0}},
        {"empty ranges", {1, 1}, {0, 3}, std::nullopt, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(App::footprint_cells(grid, c.rows, c.columns, c.pending), c.out) << c.what;

    // A grid whose cells fall short of its size reads 0 past them.
    const std::vector<std::uint32_t> short_cells = {9};
    // Column 1 of row 0 lies inside the stated size but past the single stored cell, so it needs a
    // check against the length of the cells too.
    EXPECT_EQ(App::footprint_cells(CellGrid{2, 2, short_cells}, {0, 1}, {0, 2}), (std::vector<std::uint32_t>{9, 0}));
}

TEST(AppBuild, TheWorldGoesBeforeTheAudioPlayer) {
    // Declared outside the block because the probe writes into it while the App is being destroyed
    // at the closing brace.
    std::vector<std::string> dropped;
    {
        App app = bare_app();
        app.release_probe = [&](std::string_view name) { dropped.emplace_back(name); };
    }
    const std::vector<std::string> first = {"game_data", "scenario", "world", "tileset", "sprites", "ui_sounds", "audio"};
    // Must stop the test when too few names arrived, since the next line steps seven places into
    // the list.
    ASSERT_GE(dropped.size(), first.size());
    EXPECT_EQ(std::vector<std::string>(dropped.begin(), dropped.begin() + 7), first);
    EXPECT_EQ(dropped.back(), "thumbs");
    // Gives the position of a name in the order of release, so a smaller number means released
    // earlier.
    const auto at = [&](const char* name) { return std::find(dropped.begin(), dropped.end(), name) - dropped.begin(); };
    EXPECT_LT(at("audio"), at("music"));
    EXPECT_LT(at("audio"), at("voices"));
}

TEST(AppBuild, PlayKeepsTheNewestNamesAndCutsHalfAt512) {
    App app = bare_app();
    // Names s0 to s511 fill the list to 512 without anything being cut.
    for (int i = 0; i < 512; ++i)
        app.play(fmt::format("s{}", i));
    EXPECT_EQ(app.played_sounds.size(), 512u);
    app.play("s512");
    // The next sound drops the older half, s0 to s255. The 256 names left and the new one make
    // 257, which starts at s256 and ends at s512.
    ASSERT_EQ(app.played_sounds.size(), 257u);
    EXPECT_EQ(app.played_sounds.front(), "s256");
    EXPECT_EQ(app.played_sounds.back(), "s512");
    app.play("unknown");  // not in the bank: recorded all the same
    EXPECT_EQ(app.played_sounds.back(), "unknown");
}

TEST(AppBuild, TheCallRecordStaysBoundedWhenCalledEveryFrame) {
    App app = bare_app();
    vornakel::Framebuffer fb;
    // The record follows the same rule as the played sounds: 512 entries are kept, and the next
    // call leaves 256 old ones and itself.
    for (int i = 0; i < 512; ++i)
        app.draw(fb);
    EXPECT_EQ(app.stub_calls.size(), 512u);
    app.play_selected();
    ASSERT_EQ(app.stub_calls.size(), 257u);
    EXPECT_EQ(app.stub_calls.back(), "play_selected");
}

// The whole construction on the fixture installation.
TEST(AppBuild, StartValuesFromTheStartUpStages) {
    fixtures::TempDir dir;
    const fs::path install = dir.path() / "install";
    fixtures::write_fixture_install(install);
    const std::vector<std::string> args = {"--install", install.string(), "--cache", (dir.path() / "cache").string(),
                                           "--width", "1000", "--height", "600", "--menu-phase", "mainmenu=1.5",
                                           "--menu-at", "2", "--debug-input", "--shot-screen", "lobby",
                                           "--locale", "plpl"};
    // The environment is built by hand with the home and save folders inside the temporary
    // directory, so the result does not depend on the settings of the machine running the test.
    const Env env = Env::from({{"HOME", dir.path().string()},
                               {"QM_NO_AUDIO", ""},
                               {"QM_GAMEPAD", "0"},
                               {"VORNAKEL_SAVES", (dir.path() / "saves").string()}});
    const auto options = LaunchOptions::parse(args, env);
    ASSERT_TRUE(options);
    std::ostringstream err;
    // Cells of this test's own, empty at the start and declared before the start-up result and the
    // App, so they outlive both.
    vornakel::OnceCell<vornakel::button_sets::Sets> sets;
    vornakel::OnceCell<vornakel::RawData> hotkeys;
    vornakel::OnceCell<vornakel::team_colors::Ramps> ramps;
    auto start = run_startup(*options, env, vornakel::StartupIo{err, false, [](const auto&) {}},
                             StartupCells{sets, hotkeys, ramps});
    ASSERT_TRUE(start) << err.str();
    // These values are copied now because start is moved into build_app below and may not be read
    // for them afterwards.
    const std::size_t map_index = start->catalogue.map_index;
    const std::size_t map_count = start->catalogue.maps.size();
    const auto profiles = start->late.profiles;
    // The fixture installation has no videos: stand-ins show that they reach the App.
    start->video.videos = vornakel::video::VideoStore{dir.path() / "videos", {}};
    start->video.intro_poster = vornakel::video::PosterFrame{{1, 2, 3}, 1, 1};
    start->video.menu_layers = MenuLayers{};

    // The time is passed in and not read inside, so the time stamps of the App can be compared for
    // exact equality.
    const auto now = Clock::now();
    ConsoleCalls console;
    auto built = build_app(std::move(*start), *options, env, err, now, console.loader());
    ASSERT_TRUE(built) << err.str();
    // The first star opens the result and the second follows the pointer inside it. The reference
    // is valid as long as built is.
    const App& app = **built;
    EXPECT_TRUE(app.game_data);
    EXPECT_EQ(app.maps.size(), map_count);
    EXPECT_EQ(app.map_index, map_index);
    EXPECT_EQ(app.profiles, profiles);
    EXPECT_EQ(app.live_options, profiles.options);
    EXPECT_TRUE(app.profiles_persistent);
    EXPECT_TRUE(app.retail.has_value());
    EXPECT_EQ(app.asset_root, dir.path() / "cache");
    // VORNAKEL_SAVES names a parent folder, with saves and replays as separate folders below it.
    // That is why "saves" appears twice in this path.
    EXPECT_EQ(app.saves_dir, dir.path() / "saves" / "saves");
    EXPECT_EQ(app.replays_dir, dir.path() / "saves" / "replays");
    EXPECT_EQ(app.locale, "plpl");
    // The code and its index are stored side by side and must agree: plpl is 11 in the order of
    // the options screen.
    EXPECT_EQ(app.locale_index, 11);
    EXPECT_EQ(app.shot_screen, "lobby");
    EXPECT_EQ(app.menu_phases, (std::map<std::string, float>{{"mainmenu", 1.5f}}));
    EXPECT_EQ(app.menu_at, 2.0f);
    EXPECT_TRUE(app.debug_input);
    EXPECT_EQ(app.game_speed, 1.0f);
    // The pointer does not start in the middle of the requested window, which would be 500, 300
    // for a width of 1000 and a height of 600.
    EXPECT_EQ(app.pad_pointer, (std::pair<std::int32_t, std::int32_t>{640, 360}));
    EXPECT_EQ(app.ui_scale, 2.0f);
    EXPECT_EQ(app.game_rect.w, 1000);
    EXPECT_EQ(app.game_rect.h, 600);
    EXPECT_EQ(app.view_size, (std::pair<std::int32_t, std::int32_t>{1000, 360}));
    EXPECT_EQ(app.lan_ui.status, "S: scan   H: host");
    // The status is dated five seconds back, so it already counts as that old when the App starts.
    EXPECT_EQ(app.lan_ui.status_at, now - std::chrono::seconds(5));
    for (const Clock::time_point t : {app.started_at, app.status_until, app.error_time, app.last_step_time})
        EXPECT_EQ(t, now);
    EXPECT_EQ(app.hovered_row, 0xFFFFFFFFu);
    EXPECT_EQ(app.target_command, 0xFFFFFFFFu);
    EXPECT_EQ(app.hotkey_race_tab, 0xFF);
    EXPECT_EQ(app.locked_prompt, 0xFF);
    EXPECT_TRUE(app.fog_shown);
    EXPECT_TRUE(app.menu_shown);
    EXPECT_EQ(app.current_music, "title");
    EXPECT_EQ(app.music_started, now);
    EXPECT_EQ(app.hotkey_bindings, app.saved_hotkey_bindings);
    // Across the whole construction the passed loader is called once, which shows that the art is
    // requested through it.
    EXPECT_EQ(console.calls.size(), 1u);
    ASSERT_TRUE(app.videos);
    EXPECT_EQ(app.videos->folder, dir.path() / "videos");
    EXPECT_EQ(app.intro_poster, (vornakel::video::PosterFrame{{1, 2, 3}, 1, 1}));
    EXPECT_TRUE(app.menu_layers.has_value());
    for (const auto& clip : app.ready_room_clips)
        EXPECT_FALSE(clip.has_value());
}

}  // namespace
}  // namespace qm_view
