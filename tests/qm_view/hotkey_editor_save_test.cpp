// The hotkey editor's Save button: the table written, read back by the start-up loader of a fresh
// run, and a failed write that keeps the player in the editor with the reason on the status line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hotkey_editor_kit.hpp"
#include "startup_late.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace menu = vornakel::menu;
using hotkey_kit::Editor;
using panewick::Key;
using vornakel::Bindings;
using vornakel::KeyBind;

constexpr hotkey_kit::Point SAVE = {1500, 1340};

class HotkeyEditorSave : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path() / "user";
        ASSERT_EQ(::setenv("VORNAKEL_SAVES", root.c_str(), 1), 0);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, ec);
        ::unsetenv("VORNAKEL_SAVES");
    }
    // What the start-up loader of a new run makes of the data root with this panel.
    Bindings loaded(const vornakel::HotkeyData& data) {
        std::ostringstream err;
        const LateStart late = load_late(testing_app::options_of({}), vornakel::Env::from({{"VORNAKEL_SAVES", root}}),
                                         dir.path(), nullptr, data, err, [] { return std::uint64_t{1'700'000'000}; });
        EXPECT_EQ(late.saved_hotkey_bindings, late.hotkey_bindings);
        return late.hotkey_bindings;
    }

    vornakel::fixtures::TempDir dir;
    fs::path root;
};

TEST_F(HotkeyEditorSave, ANewRunLoadsTheSavedTableBackNonLetterDefaultsIncluded) {
    Editor e;
    ASSERT_EQ(e.bind(11), (KeyBind{U'2', '2'}));  // a default that is no letter
    e.app.hotkey_capture = 3;
    e.press(Key::A);  // unbinds 7 and 21
    e.app.hotkey_capture = 13;
    e.press(Key::Q);
    e.t.clear_records();
    const Bindings edited = e.app.hotkey_bindings;

    testing::internal::CaptureStderr();
    e.click(SAVE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(e.app.menu_screen, menu::MenuScreen{menu::Main{}});
    EXPECT_EQ(e.app.menu_cursor, 4u);
    EXPECT_EQ(e.app.saved_hotkey_bindings, edited);
    EXPECT_EQ(e.t.sounds(), (std::vector<std::string>{"ui_click"}));
    EXPECT_TRUE(e.app.status_text.empty());
    EXPECT_EQ(fs::status(root / "hotkeys.bin").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(root / "hotkeys.bin.tmp"));

    // The file keeps codes; a letter comes back as its upper-case key, any other default as it was.
    Bindings expected = edited;
    for (auto& entry : expected)
        if (entry && entry->key >= U'a' && entry->key <= U'z')
            entry->key = entry->key - U'a' + U'A';
    const Bindings back = loaded(*e.data);
    EXPECT_EQ(back, expected);
    EXPECT_EQ(back[11], (KeyBind{U'2', '2'}));
    EXPECT_FALSE(back[7]);
    EXPECT_EQ(back[13], (KeyBind{U'Q', 'q'}));
}

TEST_F(HotkeyEditorSave, AFailedSaveStaysInTheEditorWithTheCommittedTableAndTheReason) {
    // A read-only data root; root ignores permission bits, so a folder also stands where the
    // file's rename must go.
    fs::create_directories(root);
    fs::permissions(root, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(root.c_str(), W_OK) == 0) {
        fs::permissions(root, fs::perms::owner_all);
        fs::create_directories(root / "hotkeys.bin" / "in the way");
        fs::permissions(root, fs::perms::owner_read | fs::perms::owner_exec);
    }
    Editor e;
    e.app.hotkey_capture = 3;
    e.press(Key::W);
    const Bindings edited = e.app.hotkey_bindings;
    e.t.clear_records();

    testing::internal::CaptureStderr();
    e.click(SAVE);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(e.app.menu_screen, menu::MenuScreen{menu::Hotkeys{}});
    EXPECT_EQ(e.app.saved_hotkey_bindings, e.defaults);
    EXPECT_EQ(e.app.hotkey_bindings, edited);
    EXPECT_EQ(e.app.hotkey_capture, 3);
    ASSERT_TRUE(e.app.status_text.starts_with("cannot save hotkeys: ")) << e.app.status_text;
    const std::string reason = e.app.status_text.substr(std::string("cannot save hotkeys: ").size());
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(printed, "cannot save hotkeys " + (root / "hotkeys.bin").string() + ": " + reason + "\n");
    EXPECT_EQ(e.app.status_until, e.app.now() + std::chrono::seconds(4));
    EXPECT_EQ(e.t.sounds(), (std::vector<std::string>{"ui_click"}));

    // Cancel still brings back the table from before the edits.
    e.click({2000, 1340});
    EXPECT_EQ(e.app.hotkey_bindings, e.defaults);
    EXPECT_EQ(e.app.menu_screen, menu::MenuScreen{menu::Main{}});
}

}  // namespace
}  // namespace qm_view
