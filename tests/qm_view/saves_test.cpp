// Saved games and replays on disk: which files the lists take and in what order, the numbering
// of a written replay, its folder and messages, and the record it reads back as.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fixtures/temp_dir.hpp"
#include "replay.hpp"
#include "user_folders.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
using testing_app::bare_app;
using vornakel::replay::SaveFile;

// Runs save_list and save_replay of a bare App on real folders below a temporary one. save_list
// takes 0 for saves and 1 for replays and gives full paths, which names_of cuts to file names.
// save_replay returns the path written or nothing, and in both cases leaves its message in
// status_text and a click in played_sounds. The last test sets the app's fields, writes a replay
// and loads it with SaveFile to compare field by field.
std::vector<std::string> names_of(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const fs::path& p : paths)
        out.push_back(p.filename().string());
    return out;
}

// Reads at most 1 MiB (1 << 20). A failed read gives a marker text, so a comparison fails with a
// readable message instead of using an empty optional.
std::string read_text(const fs::path& p) {
    const auto bytes = vornakel::read_file(p, 1 << 20);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<unreadable>");
}

// An App whose folders are "saves" and "replays" below a temporary folder.
struct SavesApp {
    // Declared before app, so the folder exists when the constructor body asks for its path and is
    // destroyed after the app.
    vornakel::fixtures::TempDir dir;
    App app = bare_app();
    SavesApp() {
        // The folders are only named here, not created; the tests of a missing folder and of
        // folder creation depend on that.
        app.saves_dir = dir.path() / "saves";
        app.replays_dir = dir.path() / "replays";
    }
};

TEST(SaveList, TakesTheExactExtensionAndSortsByNameBytes) {
    SavesApp t;
    // Just a.vksave and z.vksave qualify. Case counts, only the last extension counts, and
    // ".vksave" is to std::filesystem a name without an extension.
    for (const char* name : {"X.VKSAVE", ".vksave", "a.vksave.bak", "a.vksave", "b.vkrep", "c.vksav", "z.vksave"})
        t.dir.write(std::string("saves/") + name, "x");
    // Whether an entry is a file or a folder is not asked.
    fs::create_directories(t.app.saves_dir / "d.vksave");
    EXPECT_EQ(names_of(t.app.save_list(0)), (std::vector<std::string>{"a.vksave", "d.vksave", "z.vksave"}));
    EXPECT_EQ(t.app.save_list(0).front(), t.app.saves_dir / "a.vksave");

    for (const char* name : {"replay-101.vkrep", "replay-1000.vkrep", "replay-002.vkrep", "replay-001.vkrep",
                             "replay-003.vksave", "replay-004.VKREP"})
        t.dir.write(std::string("replays/") + name, "x");
    // Names compare byte by byte, not as numbers: replay-1000 comes before replay-101 because its
    // third digit, 0, is below 1.
    EXPECT_EQ(names_of(t.app.save_list(1)), (std::vector<std::string>{"replay-001.vkrep", "replay-002.vkrep",
                                                                      "replay-1000.vkrep", "replay-101.vkrep"}));
}

TEST(SaveList, MissingOrUnreadableFolderIsEmpty) {
    SavesApp t;
    EXPECT_TRUE(t.app.save_list(0).empty());
    EXPECT_TRUE(t.app.save_list(1).empty());
    // A regular file where the folder should be cannot be read as one.
    t.dir.write("replays", "not a folder");
    EXPECT_TRUE(t.app.save_list(1).empty());
}

TEST(SaveReplay, CreatesTheFolderAndNumbersFromOne) {
    SavesApp t;
    // Three levels are missing here, so the parents have to be created along with the folder.
    t.app.replays_dir = t.dir.path() / "deep" / "er" / "replays";
    const auto path = t.app.save_replay();
    ASSERT_TRUE(path.has_value()) << t.app.status_text;
    EXPECT_EQ(*path, t.app.replays_dir / "replay-001.vkrep");
    EXPECT_TRUE(fs::is_regular_file(*path));
    EXPECT_EQ(t.app.status_text, "Replay saved " + path->string());
    EXPECT_EQ(t.app.played_sounds, std::vector<std::string>{"ui_click"});
    // The next one counts the first.
    EXPECT_EQ(t.app.save_replay(), t.app.replays_dir / "replay-002.vkrep");
}

TEST(SaveReplay, NeverWritesOverAFilePresent) {
    SavesApp t;
    t.dir.write("replays/replay-001.vkrep", "first");
    t.dir.write("replays/replay-003.vkrep", "third");
    const auto path = t.app.save_replay();
    ASSERT_TRUE(path.has_value()) << t.app.status_text;
    // With two files present, a number taken from their count would be 003, which exists. The
    // replay goes to 004 and the gap at 002 stays open.
    EXPECT_EQ(*path, t.app.replays_dir / "replay-004.vkrep");
    EXPECT_EQ(read_text(t.app.replays_dir / "replay-001.vkrep"), "first");
    EXPECT_EQ(read_text(t.app.replays_dir / "replay-003.vkrep"), "third");
    EXPECT_FALSE(fs::exists(t.app.replays_dir / "replay-002.vkrep"));
    EXPECT_TRUE(SaveFile::load(*path).has_value());
}

TEST(SaveReplay, FailuresReportAndLeaveNoFile) {
    {
        // A regular file stands where the folder should be.
        SavesApp t;
        t.dir.write("replays", "not a folder");
        ASSERT_FALSE(t.app.save_replay().has_value());
        EXPECT_TRUE(t.app.status_text.starts_with("Replay save failed: ")) << t.app.status_text;
        // The message has to name the folder, so that the user can see what stands in the way.
        EXPECT_NE(t.app.status_text.find(t.app.replays_dir.string()), std::string::npos) << t.app.status_text;
        // The click belongs to the request, not to its success.
        EXPECT_EQ(t.app.played_sounds, std::vector<std::string>{"ui_click"});
        EXPECT_EQ(read_text(t.app.replays_dir), "not a folder");
    }
    {
        // The record itself is refused (a local player past the races): the reserved name goes.
        SavesApp t;
        // One race leaves 0 as the only valid local player, so 5 is refused.
        t.app.slot_races = {vornakel::sim::Race::Vare};
        t.app.local_player = 5;
        ASSERT_FALSE(t.app.save_replay().has_value());
        EXPECT_TRUE(t.app.status_text.starts_with("Replay save failed: ")) << t.app.status_text;
        EXPECT_TRUE(fs::is_directory(t.app.replays_dir));
        // A file left behind would show up in the replay list, which goes by name alone, and would
        // take up a number. The folder itself stays.
        EXPECT_TRUE(fs::is_empty(t.app.replays_dir));
    }
}

TEST(SaveReplay, FoldersFollowVornakelSaves) {
    vornakel::fixtures::TempDir root;
    App app = bare_app();
    // The variable comes from an Env built here, so the process environment is neither read nor
    // changed.
    const vornakel::SaveDirs dirs =
        vornakel::save_dirs(vornakel::Env::from({{"VORNAKEL_SAVES", root.path().string()}}));
    app.saves_dir = dirs.saves;
    app.replays_dir = dirs.replays;
    EXPECT_EQ(app.saves_dir, root.path() / "saves");
    EXPECT_EQ(app.save_replay(), root.path() / "replays" / "replay-001.vkrep");
    root.write("saves/mine.vksave", "x");
    EXPECT_EQ(app.save_list(0), std::vector<fs::path>{root.path() / "saves" / "mine.vksave"});
}

TEST(SaveReplay, ReadsBackAsTheRunningGame) {
    struct Case {
        const char* name;
        bool recording;
        bool past_list;
    };
    for (const Case& c : {Case{"recording on", true, false}, Case{"recording off", false, false},
                          Case{"map index past the list", true, true}}) {
        SavesApp t;
        t.app.maps.push_back(MapEntry{"a.chk", "First", std::nullopt, 2});
        t.app.maps.push_back(MapEntry{"b.chk", "Second Map", std::nullopt, 2});
        // Two maps have the indices 0 and 1, so 2 is the first one past the list. The record still
        // keeps that index but an empty map name.
        t.app.map_index = c.past_list ? 2 : 1;
        t.app.map_bytes = {1, 2, 3, 4, 5};
        t.app.slot_races = {vornakel::sim::Race::Vedadod, vornakel::sim::Race::Vare};
        t.app.local_player = 1;
        t.app.world.tick = 321;
        t.app.world.rng = vornakel::Lcg{42};  // the record keeps the start seed, not this
        vornakel::multiplayer::GameSetup setup;
        setup.game_type = vornakel::multiplayer::GameType::FreeForAll;
        t.app.mp.match_setup = setup;
        const std::vector<vornakel::sim::ActEntry> acts = {
            {5, vornakel::sim::rec_act::Cheat{0, 3}}, {200, vornakel::sim::rec_act::Cheat{1, 4}}};
        if (c.recording)
            t.app.world.act_log = acts;
        else
            t.app.world.act_log.reset();

        const auto path = t.app.save_replay();
        ASSERT_TRUE(path.has_value()) << c.name << ": " << t.app.status_text;
        const auto back = SaveFile::load(*path);
        ASSERT_TRUE(back.has_value()) << c.name;
        EXPECT_EQ(back->map_index, c.past_list ? 2u : 1u) << c.name;
        EXPECT_EQ(back->map_name, c.past_list ? "" : "Second Map") << c.name;
        EXPECT_EQ(back->map_bytes, t.app.map_bytes) << c.name;
        EXPECT_EQ(back->races, t.app.slot_races) << c.name;
        // A log that is absent reads back as an empty list, so a replay written with recording off
        // looks the same as one in which nothing was done.
        EXPECT_EQ(back->recording.acts, c.recording ? acts : std::vector<vornakel::sim::ActEntry>{}) << c.name;
        EXPECT_EQ(back->recording.seed, vornakel::sim::RANDOM_START) << c.name;
        EXPECT_EQ(back->recording.map_hash, vornakel::Sha256Digest{}) << c.name;
        EXPECT_EQ(back->setup, t.app.mp.match_setup) << c.name;
        EXPECT_EQ(back->local_player, 1u) << c.name;
        // The tick at the moment of saving comes from the world, also when no acts were recorded.
        EXPECT_EQ(back->save_tick, 321u) << c.name;
    }
}

}  // namespace
}  // namespace qm_view
