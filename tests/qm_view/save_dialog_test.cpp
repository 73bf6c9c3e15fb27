// Saving and loading from the in-game dialogs with the saves folder under a temporary
// VORNAKEL_SAVES: the file names a typed name gives, the status lines, a save loaded back,
// Delete and Load on the selected row's own file, failed writes and loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/files.hpp"
#include "replay.hpp"
#include "saves_root.hpp"
#include "session_fixture.hpp"
#include "user_folders.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace session = vornakel::fixtures::session;
using testing_app::SavesRoot;
using testing_app::SessionApp;
using vornakel::menu::GameDialog;
namespace action = vornakel::menu::action;

// A running melee match whose saves folder follows VORNAKEL_SAVES.
struct SaveScene {
    // Members are built in declaration order, so root is in place before the App exists, and it is
    // torn down after it. The constructor body, which reads the environment for the saves folder,
    // runs once all three are ready.
    SavesRoot root;
    SessionApp s;
    App& app = s.app;
    SaveScene() {
        app.saves_dir = vornakel::save_dirs(vornakel::Env::process()).saves;
        const std::size_t index = s.add_map("melee.chk", session::melee_map(), "Melee");
        app.load_map(index);
        // EXPECT, not ASSERT: a fatal assertion returns from its function, which a constructor
        // body cannot do that way. A map that fails to load is recorded and the scene carries on.
        EXPECT_EQ(app.status_text, "");
        // These 30 steps are where the "tick 30" in the expected status lines comes from; a
        // different count breaks those literals.
        for (int i = 0; i < 30; ++i)
            app.step_once();
    }
    // Opens the save dialog, types the name and presses Save.
    void save_as(const std::string& name) {
        // The same call takes either a dialog to open or a button's action. The name is set after
        // opening, so nothing the dialog puts in the field can replace it.
        app.game_dialog_action(static_cast<std::uint8_t>(GameDialog::SaveGame));
        app.save_name = name;
        app.game_dialog_action(action::SAVE);
    }
    // The names stay in the order save_list gives, with no sorting here, so comparing the result
    // checks the order of the listing as well as its content.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const fs::path& p : app.save_list(0))
            out.push_back(p.filename().string());
        return out;
    }
};

TEST(SaveFileName, CleansTheTypedName) {
    const std::string forty(40, 'n');
    struct Case {
        std::string name, file;
    };
    // The 32 limit counts characters, not bytes: 31 a's and two two-byte letters keep one of those
    // letters, 33 bytes in all. Each forbidden or control character becomes its own underscore,
    // U+0080 to U+009F included, while U+00A0 stays. Only "." and ".." fall back to "save"; three
    // dots are kept, and the extension adds the fourth. An invalid byte turns into U+FFFD. The "e"
    // after \x7f is a separate literal because a hex escape would otherwise take it in as another
    // digit.
    const Case cases[] = {
        {forty, std::string(32, 'n') + ".vksave"},
        {"  padded  ", "padded.vksave"},
        {"a/b:c", "a_b_c.vksave"},
        {"..", "save.vksave"},
        {".", "save.vksave"},
        {"...", "....vksave"},
        {"x\"*/:<>?\\|y", "x_________y.vksave"},
        {std::string("t\x01\x1f") + "\x7f" + "e", "t___e.vksave"},
        {"c\u0080\u009f\u00a0d", "c__\u00a0d.vksave"},
        {"\u00e9t\u00e9 \u6f22\u5b57", "\u00e9t\u00e9 \u6f22\u5b57.vksave"},
        {std::string(31, 'a') + "\u00e9\u00e9", std::string(31, 'a') + "\u00e9.vksave"},
        {std::string("bad\xff") + "x", "bad\ufffdx.vksave"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(save_file_name(c.name), c.file) << c.name;
}

TEST(SaveDialog, SavesUnderTheCleanNameAndLoadsBackTickAndHash) {
    SaveScene t;
    App& app = t.app;
    const std::uint64_t tick = app.world.tick;
    const std::uint64_t hash = vornakel::replay::state_hash(app.world);
    ASSERT_EQ(tick, 30u);
    // Shows that trimming comes before the cut: cutting the 48 typed characters to 32 first would
    // leave only 24 q's after the eight spaces.
    t.save_as(std::string(8, ' ') + std::string(40, 'q'));
    const fs::path path = app.saves_dir / (std::string(32, 'q') + ".vksave");
    EXPECT_EQ(app.status_text, fmt::format("Saved {} (tick 30, hash {:x})", path.string(), hash));
    EXPECT_FALSE(app.open_dialog);
    EXPECT_FALSE(app.paused);
    EXPECT_EQ(app.played_sounds.back(), "ui_click");
    EXPECT_TRUE(fs::is_regular_file(path));

    t.save_as("a/b:c");
    t.save_as("..");
    // Written second but listed first: the listing goes by name, not by the order of saving.
    EXPECT_EQ(t.files(), (std::vector<std::string>{"a_b_c.vksave", std::string(32, 'q') + ".vksave", "save.vksave"}));

    // The match goes on; loading the first save brings its tick and state back.
    for (int i = 0; i < 20; ++i)
        app.step_once();
    // The state has to differ here, or the equal hash after loading would prove nothing.
    ASSERT_NE(vornakel::replay::state_hash(app.world), hash);
    app.game_dialog_action(static_cast<std::uint8_t>(GameDialog::LoadGame));
    // Opening the dialog preselects row 0, "a_b_c.vksave"; the q save is row 1 and has to be
    // picked.
    EXPECT_EQ(app.save_selection, std::optional<std::size_t>{0});
    app.select_save_row(1);
    app.game_dialog_action(action::LOAD);
    EXPECT_FALSE(app.open_dialog);
    EXPECT_EQ(app.world.tick, tick);
    EXPECT_EQ(vornakel::replay::state_hash(app.world), hash);
    EXPECT_EQ(app.status_text, fmt::format("Loaded (tick 30, hash {:x})", hash));
}

TEST(SaveDialog, ASaveOfTheSameNameIsOverwrittenAndABlankNameDoesNothing) {
    SaveScene t;
    App& app = t.app;
    t.save_as("same");
    const auto first = vornakel::read_file(app.saves_dir / "same.vksave");
    ASSERT_TRUE(first.has_value());
    // Moves the match on by a tick so the second save has different content; otherwise an
    // overwrite could not be told from a write that never happened.
    app.step_once();
    t.save_as("same");
    const auto second = vornakel::read_file(app.saves_dir / "same.vksave");
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*first, *second);
    EXPECT_EQ(t.files(), std::vector<std::string>{"same.vksave"});

    // Drops the "Saved ..." line of the previous save, so an empty text afterwards means the blank
    // name reported nothing.
    app.status_text.clear();
    // Unlike "..", a name of nothing but blanks gets no "save" fallback: the dialog stays open and
    // no file is added.
    t.save_as(" \t ");
    EXPECT_EQ(app.open_dialog, std::optional{GameDialog::SaveGame});
    EXPECT_EQ(app.status_text, "");
    EXPECT_EQ(t.files(), std::vector<std::string>{"same.vksave"});
}

TEST(SaveDialog, AFailedWriteIsReportedAndTheOlderSaveStaysWhole) {
    SaveScene t;
    App& app = t.app;
    t.save_as("keep");
    const fs::path path = app.saves_dir / "keep.vksave";
    const auto before = vornakel::read_file(path);
    ASSERT_TRUE(before.has_value());
    // The write goes through "keep.vksave.tmp": a folder of that name stops it before the rename.
    fs::create_directory(app.saves_dir / "keep.vksave.tmp");
    // With the match one tick further, a write that got through would change the bytes compared
    // below.
    app.step_once();
    t.save_as("keep");
    EXPECT_TRUE(app.status_text.starts_with("Save failed: ")) << app.status_text;
    EXPECT_GT(app.status_text.size(), std::string("Save failed: ").size());
    const auto after = vornakel::read_file(path);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after, *before);
    EXPECT_FALSE(app.open_dialog);

    // A saves folder that cannot be made: its parent is a file.
    t.s.dir.write("plain", "x");
    app.saves_dir = t.s.dir.path() / "plain" / "saves";
    const std::uint64_t tick = app.world.tick;
    t.save_as("other");
    EXPECT_TRUE(app.status_text.starts_with("Save failed: ")) << app.status_text;
    EXPECT_EQ(app.world.tick, tick);
    EXPECT_FALSE(app.game_result);
}

TEST(SaveDialog, DeleteAndLoadActOnTheSelectedRowsOwnFile) {
    SaveScene t;
    App& app = t.app;
    for (const char* name : {"b", "d"})
        t.save_as(name);
    // Compared again at the very end, to show that the Load on a vanished file left the match
    // alone.
    const auto tick = app.world.tick;

    // Delete removes the selected row's file.
    app.game_dialog_action(static_cast<std::uint8_t>(GameDialog::SaveGame));
    EXPECT_EQ(app.game_dialog_disabled(GameDialog::SaveGame), (std::vector<std::int32_t>{-2, 3}));
    // The rows are "b" and "d"; picking one also copies its name, without the extension, into the
    // name field.
    app.select_save_row(1);
    EXPECT_EQ(app.save_name, "d");
    app.game_dialog_action(action::DELETE_SAVE);
    EXPECT_EQ(t.files(), std::vector<std::string>{"b.vksave"});
    EXPECT_FALSE(app.save_selection);

    // A save that appears before the selected row moves it down the listing: Delete still takes
    // the selected file, never the new one at its old index.
    t.save_as("d");
    app.game_dialog_action(static_cast<std::uint8_t>(GameDialog::SaveGame));
    app.select_save_row(1);  // "d"
    // The listing becomes a, b, d, so index 1 now means "b". A Delete that went by index would
    // leave "a" and "d" instead of "a" and "b".
    vornakel::write_file_atomic(app.saves_dir / "a.vksave", vornakel::Bytes{1}).value();
    app.game_dialog_action(action::DELETE_SAVE);
    EXPECT_EQ(t.files(), (std::vector<std::string>{"a.vksave", "b.vksave"}));

    // The selected file gone: Delete and Load do nothing, not even to the row now at its index.
    app.game_dialog_action(static_cast<std::uint8_t>(GameDialog::LoadGame));
    app.select_save_row(1);  // "b"
    fs::remove(app.saves_dir / "b.vksave");
    // The listing goes from a, b to a, c, which puts "c" at the selected index 1. The dialog stays
    // open after the refused Load, so Delete is then tried with the same stale selection.
    vornakel::write_file_atomic(app.saves_dir / "c.vksave", vornakel::Bytes{2}).value();
    app.status_text.clear();
    app.game_dialog_action(action::LOAD);
    EXPECT_EQ(app.open_dialog, std::optional{GameDialog::LoadGame});
    EXPECT_EQ(app.status_text, "");
    app.game_dialog_action(action::DELETE_SAVE);
    EXPECT_EQ(t.files(), (std::vector<std::string>{"a.vksave", "c.vksave"}));
    EXPECT_EQ(app.world.tick, tick);
}

TEST(SaveDialog, ASaveThatDoesNotLoadIsReportedAndTheMatchGoesOn) {
    SaveScene t;
    App& app = t.app;
    // This scene has saved nothing yet, so the folder may not exist; a folder that is already
    // there is no error.
    fs::create_directories(app.saves_dir);
    vornakel::write_file_atomic(app.saves_dir / "broken.vksave", vornakel::Bytes{3}).value();
    const std::uint64_t hash = vornakel::replay::state_hash(app.world);
    const std::uint64_t tick = app.world.tick;
    app.game_dialog_action(static_cast<std::uint8_t>(GameDialog::LoadGame));
    // No row is picked first: opening the dialog has selected row 0, the only file. Unlike a file
    // that has vanished, one that is present but unreadable closes the dialog and sets a status
    // line.
    app.game_dialog_action(action::LOAD);
    EXPECT_FALSE(app.open_dialog);
    EXPECT_TRUE(app.status_text.starts_with("Cannot load ")) << app.status_text;
    EXPECT_NE(app.status_text.find("broken.vksave"), std::string::npos);
    EXPECT_EQ(app.world.tick, tick);
    EXPECT_EQ(vornakel::replay::state_hash(app.world), hash);
    EXPECT_FALSE(app.menu_shown);
}

TEST(GameDialogActions, RestartStartsTheSameMapAfresh) {
    SaveScene t;
    App& app = t.app;
    const std::size_t map = app.map_index;
    ASSERT_EQ(app.world.tick, 30u);
    app.game_dialog_action(static_cast<std::uint8_t>(GameDialog::RestartConfirm));
    ASSERT_TRUE(app.paused);
    app.game_dialog_action(action::RESTART);
    EXPECT_FALSE(app.open_dialog);
    EXPECT_FALSE(app.paused);
    EXPECT_EQ(app.world.tick, 0u);
    EXPECT_EQ(app.map_index, map);
}

TEST(SaveDialog, WithNoSavesLoadOpensWithoutSelectionAndIsDisabled) {
    SaveScene t;
    App& app = t.app;
    app.game_dialog_action(static_cast<std::uint8_t>(GameDialog::LoadGame));
    EXPECT_FALSE(app.save_selection);
    EXPECT_EQ(app.game_dialog_disabled(GameDialog::LoadGame), std::vector<std::int32_t>{-2});
    // Sends the action directly, past the disabled button, to check that the handler itself
    // ignores a Load with nothing selected.
    app.game_dialog_action(action::LOAD);
    EXPECT_EQ(app.open_dialog, std::optional{GameDialog::LoadGame});
}

TEST(SaveDialog, TheListShowsTheNamesThatFitAndMarksTheSelection) {
    SaveScene t;
    App& app = t.app;
    for (const char* name : {"one", "two", "three"})
        t.save_as(name);
    app.game_rect = {0, 0, 640, 480};
    app.console_art.emplace();
    vornakel::UiDialog d;
    d.name = "loadgame";
    d.rect = {0, 0, 600, 450};
    d.controls.emplace_back();
    vornakel::UiControl list;
    list.id = 1;
    // Rows start at y 102, so two end at 134 and a third would reach 150, beyond the list's bottom
    // at 140. By name the order is one, three, two, which leaves "two" undrawn and makes "three"
    // row 1.
    list.abs_rect = {100, 100, 200, 40};  // room for two 16-pixel rows
    d.controls.push_back(list);
    app.console_art->layouts["loadgame"] = d;
    app.game_dialog_action(static_cast<std::uint8_t>(GameDialog::LoadGame));
    app.select_save_row(1);
    // Leaves only the calls of the draw below to be searched.
    app.stub_calls.clear();
    vornakel::Framebuffer fb(640, 480);
    app.draw_game_dialog(fb, GameDialog::LoadGame);
    std::vector<std::string> names;
    for (const std::string& c : app.stub_calls)
        if (c.starts_with("glue_text_face") && c.find("0xFFFFFF") != std::string::npos)
            names.push_back(c);
    // Rows at y 102 and 118: baselines 306 + 24 + 10.92 and 354 + 24 + 10.92.
    EXPECT_EQ(names, (std::vector<std::string>{R"(glue_text_face "one" 0xFFFFFF false 312 340.92 31.2 3)",
                                               R"(glue_text_face "three" 0xFFFFFF false 312 388.92 31.2 3)"}));
    EXPECT_EQ(fb.pixels[100u * 640 + 150], 0x0A0E28u);
    EXPECT_EQ(fb.pixels[101u * 640 + 150], 0x464A60u);
    // The selected row (y 118 .. 133) has the light rim, the other none.
    EXPECT_EQ(fb.pixels[118u * 640 + 150], 0xDCDCE6u);
    EXPECT_NE(fb.pixels[102u * 640 + 150], 0xDCDCE6u);
}

}  // namespace
}  // namespace qm_view
