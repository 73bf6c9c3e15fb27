// The start-up stages in one process on fixture installations, and the real program's lines.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/game_tables.hpp"
#include "fixtures/hotkey_panel.hpp"
#include "fixtures/chk.hpp"
#include "fixtures/install.hpp"
#include "fixtures/media.hpp"
#include "fixtures/program_run.hpp"
#include "fixtures/storage.hpp"
#include "fixtures/temp_dir.hpp"
#include "startup.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace fixtures = vornakel::fixtures;
using vornakel::Env;
using vornakel::LaunchOptions;
using vornakel::OnceCell;

// The full line with its newline, so that the tests can join the lines in the order in which they
// must be printed.
const std::string BUTTONS_LINE = "command cards: x86/Quellmark.exe table not found; command cards are empty\n";
const std::string HOTKEYS_LINE = "hotkeys: install panel data not found; using the embedded one\n";

// An installation whose storage has every game table but "scripts/dvscript.bin", no executable
// and no panel script.
void write_install_without_dvscript(const fs::path& root) {
    // Only one table is left out, so the error must name exactly this file. The missing executable
    // and panel script cause the two lines above.
    fixtures::FakeInstall storage;
    auto files = fixtures::sample_game_table_files();
    files.erase("scripts/dvscript.bin");
    fixtures::add_game_tables(storage, files);
    storage.write(root);
}

// Everything one start-up needs, with cells of its own, so that several start-ups in one process
// don't see each other's results. The folders may be filled by the test before start() is called.
struct Stages {
    // Must stay the first member: the initialisers of the two paths below use it, and members are
    // initialised in the order of declaration.
    fixtures::TempDir dir;
    fs::path install = dir.path() / "install";
    fs::path cache = dir.path() / "cache";
    OnceCell<vornakel::button_sets::Sets> sets;
    OnceCell<vornakel::RawData> hotkeys;
    OnceCell<vornakel::team_colors::Ramps> ramps;
    std::ostringstream err;
    std::vector<std::array<std::string, 4>> windows;

    // Runs the stages with the given extra arguments and returns either the loaded state or the
    // exit status. The output of an earlier call is cleared, but the cells keep what they hold.
    std::expected<Startup, int> start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--install", install.string(), "--cache", cache.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // HOME points into the temporary folder, so the user's own files play no part. The empty
        // QM_NO_AUDIO is enough to keep the audio thread from starting.
        const Env env = Env::from({{"HOME", dir.path().string()}, {"QM_NO_AUDIO", ""}});
        const auto options = LaunchOptions::parse(args, env);
        EXPECT_TRUE(options.has_value());
        err.str("");
        windows.clear();
        // Error windows are not shown but collected, each as its four lines. The callback holds
        // this object, which therefore has to outlive the call.
        return run_startup(*options, env,
                           vornakel::StartupIo{err, false, [this](const auto& lines) { windows.push_back(lines); }},
                           StartupCells{sets, hotkeys, ramps});
    }
};

TEST(Startup, TheFixtureInstallationLoadsEverythingAndItsMissionsLeadTheList) {
    Stages r;
    fixtures::write_fixture_install(r.install);
    const auto s = r.start();
    ASSERT_TRUE(s.has_value()) << r.err.str();
    // Only the end is compared, since building the cache for the first time may print lines before
    // these.
    EXPECT_TRUE(r.err.str().ends_with("retail assets: " + r.cache.string() + "\ncampaign: 3 missions, 0 melee maps\n" + std::string(NO_MENU_LAYERS_LINE) + "\n"))
        << r.err.str();
    // Neither fallback line appears, so the command cards and the hotkeys both came from the
    // installation.
    EXPECT_EQ(r.err.str().find("command cards"), std::string::npos);
    EXPECT_EQ(r.err.str().find("hotkeys"), std::string::npos);

    std::vector<std::pair<std::string, std::string>> missions;
    for (const MapEntry& e : s->catalogue.maps) {
        ASSERT_TRUE(e.campaign.has_value()) << e.title;
        missions.emplace_back(e.campaign->episode, e.campaign->key);
        // Two steps up from the map file: each map lies in a subfolder of "campaign" in the cache,
        // not in the installation.
        EXPECT_EQ(e.path.parent_path().parent_path(), r.cache / "campaign") << e.title;
    }
    // The order matters as well as the content, because the first entry becomes the start map.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"veveda", "tutorial"}, {"veveda", "veveda01"}, {"vare", "vare01"}};
    EXPECT_EQ(missions, expected);
    EXPECT_TRUE(s->catalogue.maps[1].title.starts_with("T: ")) << s->catalogue.maps[1].title;
    EXPECT_TRUE(s->catalogue.maps[2].title.starts_with("Z: ")) << s->catalogue.maps[2].title;
    // The briefing the cache copied for veveda01 lies below the cache folder itself.
    EXPECT_EQ(s->catalogue.maps[1].campaign->briefing, r.cache / "briefing/estt01.txt");
    // The melee maps follow the missions, so their start equals the number of missions. With no
    // melee map here it is also the size of the list.
    EXPECT_EQ(s->catalogue.melee_start, 3u);
    EXPECT_EQ(s->catalogue.map_index, 0u);

    ASSERT_NE(s->data, nullptr);
    EXPECT_EQ(s->data->units.size(), 228u);
    ASSERT_NE(r.sets.get(), nullptr);
    EXPECT_EQ(r.sets.get()->size(), 250u);
    ASSERT_NE(r.hotkeys.get(), nullptr);
    EXPECT_EQ(r.hotkeys.get()->units.at("veveda").size(), 1u);
    EXPECT_TRUE(r.windows.empty());

    // Without "--chk" the first mission is the start map.
    EXPECT_EQ(s->start.path, s->catalogue.maps[0].path);
    EXPECT_FALSE(s->start.from_chk);
    EXPECT_EQ(s->catalogue.maps.size(), 3u);
    ASSERT_GE(s->start.world.players.size(), 2u);
    // The first player is the human and the second a computer, although no argument asked for
    // either.
    EXPECT_FALSE(s->start.world.players[0].is_computer);
    EXPECT_TRUE(s->start.world.players[1].is_computer);
    ASSERT_TRUE(s->start.world.vision.has_value());
    EXPECT_TRUE(s->start.world.fog_enabled);
    EXPECT_EQ(s->start.tileset.name, "badlands");

    EXPECT_EQ(s->media.sprites.sheets.size(), UNIT_SHEETS.size());
    EXPECT_EQ(s->media.ui_sounds.sounds.size(), 13u);
    EXPECT_FALSE(s->media.audio.has_thread());
    EXPECT_EQ(s->media.voices.table.entries, fixtures::fixture_sfx_entries());
    EXPECT_NE(r.ramps.get(), nullptr);
    EXPECT_EQ(s->media.cursor_art.classic.size(), 17u);
}

// A missing game table is fatal, but only after the command cards and hotkeys have been tried, so
// their lines come before the cause. The run is repeated with "--shot", which must change nothing
// but the window.
TEST(Startup, WithoutGameTablesTheOtherLoadsRunThenTheCauseEndsStartUp) {
    for (const bool shot : {false, true}) {
        Stages r;
        write_install_without_dvscript(r.install);
        // With "--shot" the cause goes to the error stream alone; without it, the same text is
        // also the first line of one window.
        const auto s = shot ? r.start({"--shot", (r.dir.path() / "x.bmp").string()}) : r.start();
        ASSERT_FALSE(s.has_value());
        EXPECT_EQ(s.error(), 2);
        const std::string cause = "cannot load game data: missing retail file: scripts/dvscript.bin";
        EXPECT_TRUE(r.err.str().ends_with("\ncampaign: 0 missions, 0 melee maps\n" + BUTTONS_LINE + HOTKEYS_LINE +
                                          cause + "\n"))
            << r.err.str();
        EXPECT_EQ(r.err.str().find("was not found"), std::string::npos);
        if (shot) {
            EXPECT_TRUE(r.windows.empty());
        } else {
            ASSERT_EQ(r.windows.size(), 1u);
            EXPECT_EQ(r.windows[0][0], cause);
        }
        // A load that fell back leaves its cell unset.
        EXPECT_EQ(r.sets.get(), nullptr);
        EXPECT_EQ(r.hotkeys.get(), nullptr);
    }
}

TEST(Startup, WithoutGameTablesThePanelNamesComeFromTheClassicTable) {
    Stages r;
    fixtures::FakeInstall storage;
    auto files = fixtures::sample_game_table_files();
    // Game data can't load without this file, but rez/stat_txt.tbl stays in the storage, and that
    // is all the panel needs for its names.
    files.erase("scripts/iscript.bin");
    fixtures::add_game_tables(storage, files);
    storage.add(std::string(vornakel::hotkey_data::PANEL_SCRIPT),
                fixtures::hotkey_panel_script(fixtures::sample_panel_script()));
    storage.write(r.install);
    const auto s = r.start();
    ASSERT_FALSE(s.has_value());
    // The hotkeys cell is set even though start-up failed, which shows that the panel doesn't
    // depend on the complete game data.
    ASSERT_NE(r.hotkeys.get(), nullptr) << r.err.str();
    // The label is the text behind the key letter and the control byte.
    EXPECT_EQ(r.hotkeys.get()->actions.at("3").label, "Move");  // "M\x01Move" of rez/stat_txt.tbl
    EXPECT_EQ(r.err.str().find(HOTKEYS_LINE), std::string::npos);
    EXPECT_NE(r.err.str().find(BUTTONS_LINE), std::string::npos);  // no executable written
}

// A melee map of the era whose files the fixture installation has.
vornakel::Bytes badlands_melee() {
    fixtures::SimpleMap m;
    m.owners = {6, 5};
    return fixtures::simple_chk(m);
}

fixtures::ProgramRun run_program(const fixtures::TempDir& dir, const std::vector<std::string>& args) {
    // The program needs both folders at its start. Creating them again does no harm, so a test can
    // run the program repeatedly in one folder.
    fs::create_directories(dir.path() / "work");
    fs::create_directories(dir.path() / "scratch");
    return fixtures::run_program(fs::path(VK_BINARY_DIR) / "qm_view", args, {"HOME=" + dir.path().string()},
                                 dir.path() / "work", dir.path() / "scratch");
}

// The same failure as in the in-process test, now seen from outside: the error value of start-up
// becomes the exit status, and nothing reaches standard output.
TEST(StartupProgram, NoDvscriptPrintsTheButtonAndHotkeyLinesThenTheCause) {
    fixtures::TempDir dir;
    write_install_without_dvscript(dir.path() / "install");
    const fs::path cache = dir.path() / "cache";
    const auto r = run_program(dir, {"--install", (dir.path() / "install").string(), "--cache", cache.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.ends_with("retail assets: " + cache.string() + "\ncampaign: 0 missions, 0 melee maps\n" +
                                BUTTONS_LINE + HOTKEYS_LINE +
                                "cannot load game data: missing retail file: scripts/dvscript.bin\n"))
        << r.err;
    EXPECT_EQ(r.out, "");
}

// After the media the window follows, which finds no display here.
TEST(StartupProgram, TheFixtureInstallationGoesOnToTheWindowAfterTheMedia) {
    fixtures::TempDir dir;
    fixtures::write_fixture_install(dir.path() / "install");
    const fs::path cache = dir.path() / "cache";
    const std::vector<std::string> args = {"--install", (dir.path() / "install").string(), "--cache", cache.string()};
    // This run only fills the cache, so its result is dropped. The next one finds the cache
    // complete and prints no lines about building it, which is why its whole error output can be
    // compared.
    run_program(dir, args);
    const auto again = run_program(dir, args);
    // Status 1 stands for the window that can't open, as opposed to 2 for data that can't be
    // loaded.
    EXPECT_EQ(again.status, 1) << again.err;
    EXPECT_EQ(again.err, "retail assets: " + cache.string() + "\ncampaign: 3 missions, 0 melee maps\n" +
                             std::string(NO_MENU_LAYERS_LINE) + "\n" + std::string(fixtures::NO_WINDOW_LINE));
    EXPECT_TRUE(again.out.starts_with("loaded game data from ")) << again.out;
}

TEST(StartupProgram, AStartMapThatCannotBeUsedEndsWithOneLineAndStatus2) {
    fixtures::TempDir dir;
    fixtures::write_fixture_install(dir.path() / "install");
    const fs::path cache = dir.path() / "cache";
    const std::vector<std::string> args = {"--install", (dir.path() / "install").string(), "--cache", cache.string()};
    // Fills the cache and also proves that the installation itself is good: any status 2 below
    // then comes from the map or from the damage done to the cache.
    ASSERT_EQ(run_program(dir, args).status, 1);  // no display for the window
    // Each run below prints these lines first. The line about the menu layers isn't among them,
    // because the start map is checked before the media are loaded.
    const std::string before = "retail assets: " + cache.string() + "\ncampaign: 3 missions, 0 melee maps\n";

    fixtures::SimpleMap twilight;
    // The fixture installation has no files for this era, so the map itself is valid and only its
    // tileset is missing.
    twilight.tileset = 7;
    twilight.owners = {6, 5};
    const fs::path era7 = dir.write("era7.chk", fixtures::simple_chk(twilight));
    const fs::path garbage = dir.write("garbage.chk", std::string_view("not a scenario at all"));
    const fs::path melee = dir.write("melee.chk", badlands_melee());

    // The four common arguments are repeated and the map is added behind them.
    const auto era = run_program(dir, {args[0], args[1], args[2], args[3], "--chk", era7.string()});
    EXPECT_EQ(era.status, 2);
    EXPECT_EQ(era.err, before + "missing tileset for era 7 (twilight); expected " + cache.string() +
                           "/TileSet/twilight.cv5\n");

    const auto bad = run_program(dir, {args[0], args[1], args[2], args[3], "--chk", garbage.string()});
    EXPECT_EQ(bad.status, 2);
    ASSERT_TRUE(bad.err.starts_with(before)) << bad.err;
    // The assertion above makes this cut valid: substr throws if the start lies beyond the end of
    // the text.
    const std::string bad_line = bad.err.substr(before.size());
    EXPECT_NE(bad_line.find("valid CHK"), std::string::npos) << bad_line;
    EXPECT_NE(bad_line.find(garbage.string()), std::string::npos) << bad_line;
    // The cause must fit on a single line, however the map reader words it.
    EXPECT_EQ(std::count(bad_line.begin(), bad_line.end(), '\n'), 1) << bad_line;

    // A vf4 file that cannot be read: a folder in its place (the complete cache is not rebuilt).
    fs::remove(cache / "TileSet/badlands.vf4");
    fs::create_directories(cache / "TileSet/badlands.vf4");
    // Uses a badlands map, since the damaged file belongs to that tileset. The folder still passes
    // as present, so the failure comes only when the file is read.
    const auto vf4 = run_program(dir, {args[0], args[1], args[2], args[3], "--chk", melee.string()});
    EXPECT_EQ(vf4.status, 2);
    ASSERT_TRUE(vf4.err.starts_with(before)) << vf4.err;
    const std::string vf4_line = vf4.err.substr(before.size());
    EXPECT_TRUE(vf4_line.starts_with("cannot read the tileset vf4: ")) << vf4_line;
    EXPECT_NE(vf4_line.find("badlands.vf4"), std::string::npos) << vf4_line;
    EXPECT_EQ(std::count(vf4_line.begin(), vf4_line.end(), '\n'), 1) << vf4_line;
    // A run that reaches the window reports the loaded game data on standard output; one that ends
    // at the start map prints nothing there.
    EXPECT_EQ(vf4.out, "");
}

}  // namespace
}  // namespace qm_view
