// The hotkey editor's Save: the working table to the key-binding file, the committed copy only
// after a real write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app.hpp"
#include "app_fixture.hpp"
#include "fixtures/temp_dir.hpp"
#include "hotkey_data.hpp"
#include "user_folders.hpp"

namespace {

namespace fs = std::filesystem;
using qm_view::App;
using vornakel::Bindings;
using vornakel::KeyBind;

// Unit 7 holds actions 2 ("b") and 4 ("h"); unit 8 holds 4 beside the unbound 3.
vornakel::HotkeyData panel() {
    vornakel::RawData raw;
    // Action 3 gets no definition on purpose, so it has no default key and unit 8, which lists it,
    // counts as unbound from the start. The highest action, 4, makes the default table five
    // entries long, indexes 0 to 4.
    for (auto [id, key] : {std::pair{"2", 'b'}, std::pair{"4", 'h'}}) {
        vornakel::ActionDef a;
        a.label = "action";
        a.default_text = std::string(1, key);
        a.default_code = static_cast<std::uint16_t>(key);
        raw.actions.emplace(id, a);
    }
    vornakel::UnitDef seven{7, "unit", "unit_7", "icon", {{"card", {{2, 1, 1, "i"}, {4, 2, 1, "i"}}}}};
    vornakel::UnitDef eight{8, "unit", "unit_8", "icon", {{"card", {{4, 1, 1, "i"}, {3, 2, 1, "i"}}}}};
    // The two units sit under different races but share action 4, so clearing that one entry
    // touches both of them.
    raw.units = {{"veveda", {seven}}, {"vare", {eight}}};
    return vornakel::HotkeyData::build(raw);
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    // Directory iteration has no set order, so the names are sorted to make the comparison stable.
    std::sort(out.begin(), out.end());
    return out;
}

class HotkeySave : public ::testing::Test {
protected:
    void SetUp() override {
        // Neither "data" nor "root" exists yet, so a successful save must create the whole chain
        // of folders.
        root = dir.path() / "data" / "root";
        ASSERT_EQ(::setenv("VORNAKEL_SAVES", root.c_str(), 1), 0);
        app.hotkey_bindings = defaults;
        app.saved_hotkey_bindings = defaults;
    }
    void TearDown() override { ::unsetenv("VORNAKEL_SAVES"); }

    vornakel::fixtures::TempDir dir;
    fs::path root;
    // Members are built in this order: the defaults are read from the data, so the data must stay
    // above them. SetUp runs after all of them exist.
    const vornakel::HotkeyData data = panel();
    const Bindings defaults = data.default_bindings();
    App app = qm_view::testing_app::bare_app();
};

TEST_F(HotkeySave, ARebindSavedToTheDataRootLoadsBack) {
    // The call edits the app's working table in place and returns the units left with an unbound
    // action. Binding H (104) to action 2 clears action 4, which has the same code and shares unit
    // 7 with it.
    const auto unbound = vornakel::hotkey_data::apply_rebind(app.hotkey_bindings, 2, U'H', 'h', data);
    // Action 4 shared the code on unit 7; unit 8 already held the unbound 3.
    std::vector<std::uint16_t> units = unbound.units;
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units, (std::vector<std::uint16_t>{7, 8}));
    EXPECT_TRUE(unbound.warning);
    const Bindings rebound = {std::nullopt, std::nullopt, KeyBind{U'H', 104}, std::nullopt, std::nullopt};
    ASSERT_EQ(app.hotkey_bindings, rebound);

    testing::internal::CaptureStderr();
    const auto saved = app.save_hotkeys();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(saved.has_value()) << saved.error();
    // The saved copy still held the defaults until this call; it takes the working table once the
    // file is written.
    EXPECT_EQ(app.saved_hotkey_bindings, rebound);
    EXPECT_EQ(app.hotkey_bindings, rebound);
    EXPECT_EQ(names_in(root), std::vector<std::string>{"hotkeys.bin"});  // no temporary left

    const auto path = vornakel::hotkey_save_path(vornakel::Env::process());
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, root / "hotkeys.bin");
    // The defaults passed here give action 4 the key "h". Getting an empty entry back shows that
    // the file records unbound actions too, instead of letting the loader fill them from the
    // defaults.
    EXPECT_EQ(vornakel::hotkey_data::load_bindings_from(path, defaults), rebound);
}

TEST_F(HotkeySave, AFailedSaveKeepsTheCommittedCopyAndReturnsTheError) {
    // Root ignores permission bits, so the writes fail by the shape of the folders instead.
    const fs::path file = dir.write("plain", std::string_view("a file where a folder should be"));
    const fs::path taken = root / "hotkeys.bin";
    // This also creates the data root, so here the temporary can be written and the failure comes
    // at the last step, the rename onto a folder.
    fs::create_directories(taken / "inside");  // a full folder where the file goes: the rename fails
    struct Case {
        const char* name;
        std::optional<fs::path> path;
        std::string error;
        std::string line;
    };
    // The three rows fail at different points: the parent is a plain file, the target is a folder,
    // or there is no path at all. In the last one the printed line has no path to name, so it goes
    // straight to the reason.
    const Case cases[] = {
        {"the data root lies in a file", file / "hotkeys.bin", "not a folder",
         "cannot save hotkeys " + (file / "hotkeys.bin").string() + ": not a folder\n"},
        {"a folder holds the file's place", taken, "Is a directory",
         "cannot save hotkeys " + taken.string() + ": Is a directory\n"},
        {"no data root", std::nullopt, "no data folder", "cannot save hotkeys: no data folder\n"},
    };
    const Bindings committed = {std::nullopt, std::nullopt, KeyBind{U'Q', 113}};
    const Bindings working = {std::nullopt, std::nullopt, KeyBind{U'H', 104}};
    for (const Case& c : cases) {
        // Both tables are reset for each row and differ from each other, so a save that committed
        // too early, or rolled back the working edits, would show.
        app.saved_hotkey_bindings = committed;
        app.hotkey_bindings = working;
        testing::internal::CaptureStderr();
        const auto saved = app.save_hotkeys(c.path);
        const std::string printed = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(saved.has_value()) << c.name;
        EXPECT_EQ(saved.error(), c.error) << c.name;
        EXPECT_EQ(printed, c.line) << c.name;
        EXPECT_EQ(app.saved_hotkey_bindings, committed) << c.name;
        EXPECT_EQ(app.hotkey_bindings, working) << c.name;
    }
    // The one name left is the folder made above, not a saved file.
    EXPECT_EQ(names_in(root), std::vector<std::string>{"hotkeys.bin"});  // the temporary went too
    // The text written to the plain file is 31 bytes long, so an equal size shows the failed save
    // did not truncate or replace it.
    EXPECT_EQ(fs::file_size(file), 31u);

    // The same failure through the data root the environment names.
    ASSERT_EQ(::setenv("VORNAKEL_SAVES", file.c_str(), 1), 0);
    app.saved_hotkey_bindings = committed;
    testing::internal::CaptureStderr();
    // Without an argument the path comes from the environment, which now names the plain file as
    // the data root. The result must match the first row, including the full path in the printed
    // line.
    const auto saved = app.save_hotkeys();
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), "not a folder");
    EXPECT_EQ(printed, "cannot save hotkeys " + (file / "hotkeys.bin").string() + ": not a folder\n");
    EXPECT_EQ(app.saved_hotkey_bindings, committed);
}

}  // namespace
