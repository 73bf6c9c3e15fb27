/*
 * Checks how an App manages its player profiles on the registry screen and how it writes them to
 * disk. The Registry tests call App methods directly on a bare App and then read back the store,
 * the menu cursor, the notice and the played sounds. The Saves tests share a fixture that points
 * the save folder at a temporary path and makes the store count as already saved, so a write can
 * only come from what the test itself changes. Time is passed into the flush as an argument, so
 * the retry rules are tested without waiting.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app.hpp"
#include "app_build.hpp"
#include "app_fixture.hpp"
#include "core/files.hpp"
#include "fixtures/temp_dir.hpp"

namespace {

namespace fx = vornakel::fixtures;
namespace profile = vornakel::profile;
using qm_view::App;
using qm_view::Clock;

using qm_view::testing_app::bare_app;

// Profiles land in the store in argument order, so the first name has index 0. A failed create is
// reported with EXPECT, because ASSERT cannot be used in a function that returns a value.
App with_profiles(std::initializer_list<const char*> names) {
    App app = bare_app();
    for (const char* n : names)
        EXPECT_TRUE(app.profiles.create(n, 1));
    return app;
}

// The selection is an optional index into the store. When it is unset or past the end, the first
// profile's name is used, and an empty store gives "Player".
TEST(Registry, ActiveName) {
    App app = with_profiles({"Ada", "Bob"});
    EXPECT_EQ(app.active_name(), "Ada");  // no selection: the first profile
    app.profiles.selected = 1;
    EXPECT_EQ(app.active_name(), "Bob");
    app.profiles.selected = 2;  // out of range
    EXPECT_EQ(app.active_name(), "Ada");
    EXPECT_EQ(bare_app().active_name(), "Player");
}

TEST(Registry, NewIdOpensAnEmptyInputWithAClick) {
    App app = bare_app();
    app.registry_new_id();
    ASSERT_TRUE(app.registry_name_input);
    EXPECT_EQ(app.registry_name_input->text, "");
    EXPECT_EQ(app.played_sounds, std::vector<std::string>{"ui_click"});
}

// Closing the input has three outcomes: a valid free name creates a profile, a taken name closes
// the input with a notice, and an invalid name leaves the input open with its text, in silence.
TEST(Registry, ConfirmingTheNewId) {
    struct Case {
        const char* what;
        std::string typed;
        bool created;  // a profile of the trimmed name appeared
        bool input_open;
        std::optional<std::string> notice;
        std::vector<std::string> sounds;
    };
    // Trailing white space is trimmed, including the wide space U+3000, but a leading space makes
    // the name invalid. Names are compared without regard to case, so "bOB" collides with "Bob".
    const std::vector<Case> cases = {
        {"valid", "Cleo", true, false, std::nullopt, {"ui_click"}},
        {"trailing white space trimmed", "Cleo \u3000 ", true, false, std::nullopt, {"ui_click"}},
        {"taken in another case", "bOB", false, false, "That name already exists!", {"ui_click"}},
        {"only spaces", "   ", false, true, std::nullopt, {}},
        {"leading space", " Cleo", false, true, std::nullopt, {}},
        {"too long", std::string(25, 'c'), false, true, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        App app = with_profiles({"Ada", "Bob"});
        // Selecting Ada first lets the check below show that creating a profile moves only the
        // menu cursor, to the new row 2, and not the selection.
        app.profiles.selected = 0;
        app.registry_name_input = profile::NameEntry{c.typed};
        app.registry_new_id_close();
        EXPECT_EQ(app.profiles.profiles.size(), c.created ? 3u : 2u) << c.what;
        EXPECT_EQ(app.registry_name_input.has_value(), c.input_open) << c.what;
        if (c.input_open) {
            EXPECT_EQ(app.registry_name_input->text, c.typed) << c.what;
        }
        EXPECT_EQ(app.registry_notice, c.notice) << c.what;
        EXPECT_EQ(app.played_sounds, c.sounds) << c.what;
        EXPECT_EQ(app.profiles.selected, 0u) << c.what;
        if (c.created) {
            EXPECT_EQ(app.profiles.profiles[2].name, "Cleo") << c.what;
            EXPECT_EQ(app.menu_cursor, 2u) << c.what;
            EXPECT_GT(app.profiles.profiles[2].created, 1600000000u) << c.what;
        }
    }

    // A store of 256 profiles is full. "Late" is a valid name that nobody has taken, yet the input
    // stays open and no click is played, as for an invalid name.
    App full = bare_app();
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(full.profiles.create(fmt::format("p{}", i), 1));
    full.registry_name_input = profile::NameEntry{"Late"};
    full.registry_new_id_close();
    EXPECT_TRUE(full.registry_name_input);
    EXPECT_TRUE(full.played_sounds.empty());
}

// The profile under the menu cursor is deleted, not the selected one. The selection must keep
// pointing at the same profile afterwards, or become empty if that profile is gone.
TEST(Registry, Delete) {
    struct Case {
        const char* what;
        std::vector<const char*> names;
        std::optional<std::size_t> selected;
        std::uint64_t cursor;
        std::vector<std::string> left;
        std::optional<std::size_t> selected_after;
        std::uint64_t cursor_after;
    };
    // With C selected at index 2 and the cursor on A, deleting A shifts C to index 1, so the
    // selection becomes 1. A cursor of 9 is first cut to 2, which deletes C, and then to 1, the
    // new last row. A lone profile is kept, though the click still sounds.
    const std::vector<Case> cases = {
        {"the selected one", {"A", "B", "C"}, 1, 1, {"A", "C"}, std::nullopt, 1},
        {"before the selected one", {"A", "B", "C"}, 2, 0, {"B", "C"}, 1, 0},
        {"after the selected one", {"A", "B", "C"}, 0, 2, {"A", "B"}, 0, 1},
        {"cursor past the end is cut to the last", {"A", "B", "C"}, std::nullopt, 9, {"A", "B"}, std::nullopt, 1},
        {"the last one stays", {"A"}, 0, 0, {"A"}, 0, 0},
    };
    for (const Case& c : cases) {
        App app = bare_app();
        for (const char* n : c.names)
            ASSERT_TRUE(app.profiles.create(n, 1));
        app.profiles.selected = c.selected;
        app.menu_cursor = c.cursor;
        app.registry_delete();
        EXPECT_EQ(app.profiles.names(), c.left) << c.what;
        EXPECT_EQ(app.profiles.selected, c.selected_after) << c.what;
        EXPECT_EQ(app.menu_cursor, c.cursor_after) << c.what;
        EXPECT_EQ(app.played_sounds, std::vector<std::string>{"ui_click"}) << c.what;
    }
}

// Points VORNAKEL_SAVES at a folder of its own for one test.
class Saves : public ::testing::Test {
protected:
    void SetUp() override {
        // Neither "data" nor "root" is created here, so the tests can see whether a flush made
        // them.
        root = dir.path() / "data" / "root";
        ASSERT_EQ(::setenv("VORNAKEL_SAVES", root.c_str(), 1), 0);
        file = root / "profiles.bin";
        app = with_profiles({"Ada", "Bob"});
        app.profiles_persistent = true;
        // The live options start equal to the stored ones; a difference would count as a change at
        // the first flush.
        app.live_options = app.profiles.options;
        // What start-up leaves: the store's bytes count as saved.
        app.saved_profile_bytes = app.profiles.to_bytes();
    }
    // The variable belongs to the whole process, so it is removed before another test can see this
    // folder.
    void TearDown() override { ::unsetenv("VORNAKEL_SAVES"); }

    fx::TempDir dir;
    std::filesystem::path root, file;
    // Only a starting value; SetUp replaces it with the App that holds Ada and Bob.
    App app = bare_app();
};

TEST_F(Saves, WritesOnlyAfterAChange) {
    app.flush_profiles();
    EXPECT_FALSE(std::filesystem::exists(root));  // nothing changed since start-up

    app.live_options.game_speed = 2.0f;
    app.flush_profiles();
    auto on_disk = vornakel::read_file(file);
    ASSERT_TRUE(on_disk);
    auto back = profile::ProfileStore::from_bytes(*on_disk);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->options.game_speed, 2.0f);  // the live options went into the store
    EXPECT_EQ(*back, app.profiles);
    EXPECT_EQ(app.saved_profile_bytes, *on_disk);
    // The saved file may be read and written by its owner alone, and its folders are open to the
    // owner alone.
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The data goes through a temporary file beside the target, which must not be left behind
    // after a successful write.
    EXPECT_FALSE(std::filesystem::exists(root / "profiles.bin.tmp"));
    for (const auto& folder : {root, root.parent_path()}) {  // both made by the flush
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }

    // A second flush without a change writes nothing: the removed file stays away.
    std::filesystem::remove(file);
    app.flush_profiles();
    EXPECT_FALSE(std::filesystem::exists(file));

    // A change inside a profile triggers a write just as a changed option does.
    app.profiles.profiles[0].stats[profile::ProfileStats::Wins] = 1;
    app.flush_profiles();
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(Saves, PersistenceOffTouchesNoFile) {
    app.profiles_persistent = false;
    app.live_options.fog = false;
    ASSERT_TRUE(app.profiles.create("Cleo", 1));
    const auto before = app.saved_profile_bytes;
    app.flush_profiles();
    // The second argument forces a flush past the retry wait, but it does not override
    // switched-off persistence.
    app.flush_profiles(Clock::now(), true);
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_EQ(app.saved_profile_bytes, before);
}

// A failed save is not counted as written: it is tried again, and the change is not lost.
TEST_F(Saves, FailedWriteIsRetried) {
    // A folder at the temporary file's path cannot be opened for writing, so the save fails
    // although its parent folder exists.
    std::filesystem::create_directories(root / "profiles.bin.tmp");  // blocks the temporary file
    ASSERT_TRUE(app.profiles.create("Cleo", 1));
    const auto start = Clock::now();
    const auto before = app.saved_profile_bytes;

    testing::internal::CaptureStderr();
    app.flush_profiles(start);
    // Six seconds is past the 5 s wait, so this is a real second try, and the error must still be
    // printed only once.
    app.flush_profiles(start + std::chrono::seconds(6));  // still blocked: no second line
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("profiles not saved to " + file.string() + ": ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The saved bytes stay old after a failure; that difference is what keeps the change pending.
    EXPECT_EQ(app.saved_profile_bytes, before);
    EXPECT_FALSE(std::filesystem::exists(file));

    std::filesystem::remove(root / "profiles.bin.tmp");
    // The last try was at 6 s, so 8 s is too early and 12 s is late enough. The refused call must
    // not restart the wait, or 12 s would be only 4 s after it.
    app.flush_profiles(start + std::chrono::seconds(8));  // within 5 s of the last try
    EXPECT_FALSE(std::filesystem::exists(file));
    app.flush_profiles(start + std::chrono::seconds(12));
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(app.saved_profile_bytes, app.profiles.to_bytes());
    auto back = profile::ProfileStore::from_bytes(*vornakel::read_file(file));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->names(), (std::vector<std::string>{"Ada", "Bob", "Cleo"}));
}

// The forced flush comes 1 s after a failed try, well inside the 5 s wait, and must write all the
// same so that the change survives the exit.
TEST_F(Saves, ExitRetriesAtOnce) {
    std::filesystem::create_directories(root / "profiles.bin.tmp");
    app.live_options.subtitles = false;
    const auto start = Clock::now();
    // Captured only to keep the expected error line out of the test output.
    testing::internal::CaptureStderr();
    app.flush_profiles(start);
    (void)testing::internal::GetCapturedStderr();
    std::filesystem::remove(root / "profiles.bin.tmp");
    app.flush_profiles(start + std::chrono::seconds(1), true);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(app.saved_profile_bytes, app.profiles.to_bytes());
}

}  // namespace

namespace {

using qm_view::testing_app::options_of;

// The command line's settings hold for this run only.
TEST_F(Saves, RunOnlySettingsKeepTheSavedValues) {
    // Saved: HD on, no frame rate shown.
    ASSERT_TRUE(app.live_options.video_hd);
    ASSERT_FALSE(app.live_options.show_fps);
    qm_view::apply_overrides(app, options_of({"--sd", "--show-fps"}));
    EXPECT_FALSE(app.live_options.video_hd);
    EXPECT_TRUE(app.live_options.show_fps);

    app.flush_profiles();
    EXPECT_FALSE(std::filesystem::exists(file));  // the overrides alone change nothing stored

    // An unrelated change causes a write. The overridden keys must then go to disk with their
    // saved values, HD on and no frame rate, and not with the live ones.
    app.live_options.music_volume = 0.75f;
    app.flush_profiles();
    const auto on_disk = vornakel::read_file(file);
    ASSERT_TRUE(on_disk);
    const auto back = profile::ProfileStore::from_bytes(*on_disk);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->options.music_volume, 0.75f);
    EXPECT_TRUE(back->options.video_hd);
    EXPECT_FALSE(back->options.show_fps);
    // The live values stay what the command line asked for.
    EXPECT_FALSE(app.live_options.video_hd);
    EXPECT_TRUE(app.live_options.show_fps);

    // Changed again during the run, the key is the player's choice and is stored.
    app.live_options.show_fps = false;
    app.live_options.video_hd = true;
    app.flush_profiles();
    EXPECT_EQ(app.saved_profile_bytes, *on_disk);  // both now equal their saved values
    // Both keys are overridden, but only the announcer is changed afterwards, so only its new
    // value 4 reaches the file.
    qm_view::apply_overrides(app, options_of({"--announcer", "quab", "--minimap-standard"}));
    app.live_options.game_announcer = 4;
    app.flush_profiles();
    const auto again = profile::ProfileStore::from_bytes(*vornakel::read_file(file));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->options.minimap_position, 0);
    EXPECT_EQ(again->options.game_announcer, 4);
}

}  // namespace
