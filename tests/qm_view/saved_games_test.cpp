// The Saved Games screen: the row texts of good, damaged and oddly named saves, the window that
// follows the selection, the buttons without a save, the pointer and key input, deleting (also
// where it fails) and loading, and the summaries kept by file stamp.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "app.hpp"
#include "list_screens_kit.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace menu = vornakel::menu;
using list_kit::Damage;
using list_kit::ListApp;
using panewick::Key;

// Each test builds a ListApp on the SavedGames screen, writes save files through it, drives the
// screen with keys or menu clicks, then reads back the selection, status text, screen and sounds.
// rows_of asks the app for its list again on each call, so its rows show the files and selection
// of that moment. texts and lit split the rows into plain vectors that one comparison checks
// whole, order and length included. The summary test goes to SummaryCache directly and uses the
// app just to write files.
std::vector<std::string> texts(const std::vector<GlueRow>& rows) {
    std::vector<std::string> out;
    for (const GlueRow& r : rows)
        out.push_back(r.text);
    return out;
}

std::vector<bool> lit(const std::vector<GlueRow>& rows) {
    std::vector<bool> out;
    for (const GlueRow& r : rows)
        out.push_back(r.highlighted);
    return out;
}

// List 0 is the saves, list 1 the replays. The selection is not passed: saved_games_rows takes it
// from the app, so set list_selection before calling this.
std::vector<GlueRow> rows_of(App& app) { return app.saved_games_rows(app.save_list(0)); }

// The centre of list row r in menu units.
constexpr float ROW_X = 100;
// Rows are 19 units apart and 9.5 is half a row, so row 0 centres at about 106.8 and row 2 at
// about 144.8. The numbers repeat the screen's layout, so a change there has to be made here too.
float row_y(std::size_t r) { return 92.0f + 16.0f / 3.0f + 19.0f * static_cast<float>(r) + 9.5f; }

TEST(SavedRows, ShowMapTickAndCommandsOrThePathOfAFileThatDoesNotLoad) {
    ListApp l(menu::SavedGames{});
    l.save("a.vksave", list_kit::save_bytes("(2)Duel.qmm", 480, 3));
    // The four kinds of damage share one row form, the full path and "(corrupt)", so the returned
    // paths are kept for the comparison below.
    const fs::path flipped = l.save("b.vksave", list_kit::damaged(Damage::FlippedByte));
    const fs::path magic = l.save("c.vksave", list_kit::damaged(Damage::BadMagic));
    const fs::path version = l.save("d.vksave", list_kit::damaged(Damage::UnknownVersion));
    const fs::path count = l.save("e.vksave", list_kit::damaged(Damage::CountPastBound));
    // The byte FF never occurs in UTF-8. The escape ends there only because a dot follows; a hex
    // digit after it would be read as part of the escape.
    l.save("f\xff.vksave", list_kit::save_bytes("Ice Field", 0, 0));
    l.app.list_selection = 1;
    const std::vector<GlueRow> rows = rows_of(l.app);
    EXPECT_EQ(texts(rows), (std::vector<std::string>{
                               "a.vksave: (2)Duel.qmm  tick 480  (3 cmds)",
                               "b.vksave: " + flipped.string() + " (corrupt)",
                               "c.vksave: " + magic.string() + " (corrupt)",
                               "d.vksave: " + version.string() + " (corrupt)",
                               "e.vksave: " + count.string() + " (corrupt)",
                               // A name that is not UTF-8 is left out, the rest of the row stays.
                               ": Ice Field  tick 0  (0 cmds)",
                           }));
    // The lit row is a corrupt one: damage does not keep a save from being selected.
    EXPECT_EQ(lit(rows), (std::vector<bool>{false, true, false, false, false, false}));
    EXPECT_EQ(App::saved_games_buttons(6)[0].label, "Delete");
}

TEST(SavedRows, TheWindowFollowsTheSelectionSoEnterLoadsTheHighlightedSave) {
    ListApp l(menu::SavedGames{});
    std::vector<fs::path> paths;
    // Two digits make byte order equal number order; without them s10 would sort before s2. The
    // saves are damaged so that Enter answers with a message naming the path it tried.
    for (int i = 0; i < 14; ++i)
        paths.push_back(l.save(fmt::format("s{:02}.vksave", i), list_kit::damaged(Damage::BadMagic)));
    struct Case {
        std::size_t selection, top, lit_row;
    };
    // The window stays at the top up to selection 10, then starts at selection - 10. Selection 11
    // gives top 1 and selection 13 gives top 3, with the lit row staying at 10.
    for (const Case c : {Case{0, 0, 0}, Case{10, 0, 10}, Case{11, 1, 10}, Case{13, 3, 10}}) {
        l.app.list_selection = c.selection;
        const std::vector<GlueRow> rows = rows_of(l.app);
        // Leaves the test before rows[0] and want[c.lit_row] could be read out of range.
        ASSERT_EQ(rows.size(), menu::SAVED_LIST_ROWS) << c.selection;
        EXPECT_EQ(rows[0].text.substr(0, 3), fmt::format("s{:02}", c.top)) << c.selection;
        std::vector<bool> want(menu::SAVED_LIST_ROWS, false);
        want[c.lit_row] = true;
        EXPECT_EQ(lit(rows), want) << c.selection;
    }
    // Down walks to the last save, which the last row shows and Enter loads.
    l.app.list_selection = 10;
    // From 10 three steps reach 13, the last of the 14 saves; the fourth Down must stay there.
    l.keys({Key::Down, Key::Down, Key::Down, Key::Down});
    EXPECT_EQ(l.app.list_selection, 13u);
    EXPECT_TRUE(rows_of(l.app).back().highlighted);
    l.keys({Key::Enter});
    EXPECT_EQ(l.app.status_text, "Cannot load " + paths[13].string() + ": not a Vornakel save/replay");
    // A row click picks the save that row shows.
    l.click_menu(ROW_X, row_y(0));
    // The window still started at save 3 when row 0 was clicked, so the row number has to be added
    // to the window's top; taken alone it would give 0.
    EXPECT_EQ(l.app.list_selection, 3u);
    // One sound, although four moves came before: click_menu's records start empty, while the
    // tests clear them by hand before counting the sounds of keys.
    EXPECT_EQ(l.t.sounds(), std::vector<std::string>{"ui_click"});
}

TEST(SavedInput, WithNoSaveDeleteAndOkAreDisabledAndNothingActs) {
    ListApp l(menu::SavedGames{});
    const std::vector<GlueButton> none = App::saved_games_buttons(0), one = App::saved_games_buttons(1);
    ASSERT_EQ(none.size(), 3u);
    EXPECT_EQ(none[0].label, "Delete");
    EXPECT_EQ(none[1].label, "Ok");
    EXPECT_EQ(none[2].label, "Cancel");
    EXPECT_FALSE(none[0].enabled);
    EXPECT_FALSE(none[1].enabled);
    EXPECT_TRUE(none[2].enabled);
    // One save is enough to enable both buttons.
    EXPECT_TRUE(one[0].enabled && one[1].enabled);

    // The disabled labels are drawn grey, Cancel lit.
    vornakel::Framebuffer fb(1280, 720);
    l.app.draw_saved(fb);
    // Counts the pixels of exactly one colour in a menu rectangle. Both edges are converted from
    // menu units as whole coordinates and the far one is excluded, so rectangles that touch share
    // no pixel.
    const auto count_in = [&](menu::SceneRect r, std::uint32_t colour) {
        const menu::FrameGeometry& g = l.app.menu_geometry;
        int n = 0;
        for (std::int32_t y = g.scene_y(r.y); y < g.scene_y(r.y + r.h); ++y)
            for (std::int32_t x = g.scene_x(r.x); x < g.scene_x(r.x + r.w); ++x)
                n += fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)] == colour;
        return n;
    };
    // Some pixel of the exact colour is enough, which holds whatever the letter shapes are. The
    // zero for the lit colour shows that Ok is not drawn in both.
    EXPECT_GT(count_in(menu::SAVED_LIST.ok, 0x6A6A6A), 0);
    EXPECT_EQ(count_in(menu::SAVED_LIST.ok, 0xDAFF8C), 0);
    EXPECT_GT(count_in(menu::SAVED_LIST.cancel, 0xDAFF8C), 0);

    l.t.clear_records();
    l.keys({Key::Enter, Key::Space, Key::Delete, Key::Backspace});
    l.click_menu(517, 394);  // Ok
    l.click_menu(126, 342);  // Delete
    EXPECT_TRUE(l.t.sounds().empty());
    EXPECT_TRUE(l.app.status_text.empty());
    EXPECT_EQ(l.app.menu_screen, menu::MenuScreen(menu::SavedGames{}));
    EXPECT_EQ(l.app.list_selection, 0u);
}

TEST(SavedInput, DeletingTheOnlySaveLeavesSelectionZeroAndAnEmptyList) {
    // The button and the Backspace key must end in the same state.
    for (const bool by_button : {false, true}) {
        ListApp l(menu::SavedGames{});
        const fs::path only = l.save("only.vksave", list_kit::save_bytes("Map", 24, 1));
        if (by_button) {
            l.click_menu(126, 342);
        } else {
            l.t.clear_records();
            l.keys({Key::Backspace});
        }
        EXPECT_FALSE(fs::exists(only)) << by_button;
        // The step up after a delete stops at 0, as there is no row above it.
        EXPECT_EQ(l.app.list_selection, 0u);
        EXPECT_TRUE(rows_of(l.app).empty());
        EXPECT_EQ(l.t.sounds(), std::vector<std::string>{"ui_click"});
        EXPECT_TRUE(l.app.status_text.empty()) << l.app.status_text;
    }
}

TEST(SavedInput, AFailedDeleteIsReportedKeepsTheEntryAndStillMovesUp) {
    ListApp l(menu::SavedGames{});
    l.save("a.vksave", list_kit::save_bytes("Map", 24, 1));
    // A folder that carries the extension is listed, and is never removed.
    const fs::path folder = l.app.saves_dir / "b.vksave";
    // The inner folder shows that nothing below the listed entry is removed either.
    fs::create_directories(folder / "inside");
    l.app.list_selection = 1;
    l.keys({Key::Delete});
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_EQ(l.app.status_text, "Cannot delete " + folder.string() + ": Is a directory");
    // The selection goes from 1 to 0 although b.vksave is still listed, the same step as after a
    // delete that worked.
    EXPECT_EQ(l.app.list_selection, 0u);
}

TEST(SavedInput, EscapeAndCancelGoToTheEpisodeScreenWithSelectionZero) {
    for (const bool escape : {true, false}) {
        ListApp l(menu::SavedGames{});
        for (int i = 0; i < 3; ++i)
            l.save(fmt::format("s{}.vksave", i), list_kit::save_bytes("Map", 24, 1));
        // Starts away from 0, so the zero checked below comes from leaving the screen.
        l.app.list_selection = 2;
        if (escape) {
            l.t.clear_records();
            // Down comes after the screen has changed: it must add no ui_move and leave the
            // selection at 0.
            l.keys({Key::Escape, Key::Down});
        } else {
            l.click_menu(543, 430);
        }
        EXPECT_EQ(l.app.menu_screen, menu::MenuScreen(menu::Episode{})) << escape;
        EXPECT_EQ(l.app.list_selection, 0u) << escape;
        EXPECT_EQ(l.t.sounds(), std::vector<std::string>{"ui_click"}) << escape;
    }
}

TEST(SavedInput, OkOnACorruptSaveShowsCannotLoadWithTheReason) {
    ListApp l(menu::SavedGames{});
    l.save("a.vksave", list_kit::save_bytes("Map", 24, 1));
    const fs::path bad = l.save("b.vksave", list_kit::damaged(Damage::FlippedByte));
    l.click_menu(ROW_X, row_y(1));
    EXPECT_EQ(l.app.list_selection, 1u);
    // The same row again changes nothing and says nothing.
    l.click_menu(ROW_X, row_y(1));
    EXPECT_TRUE(l.t.sounds().empty());
    // Below the last save a row is no target.
    l.click_menu(ROW_X, row_y(2));
    EXPECT_EQ(l.app.list_selection, 1u);
    l.click_menu(517, 394);
    // The same reason as for a bad magic: the message does not tell the kinds of damage apart.
    EXPECT_EQ(l.app.status_text, "Cannot load " + bad.string() + ": not a Vornakel save/replay");
    EXPECT_EQ(l.app.menu_screen, menu::MenuScreen(menu::SavedGames{}));
    EXPECT_TRUE(fs::exists(bad));
}

TEST(SavedInput, UpAndDownStayInsideTheList) {
    ListApp l(menu::SavedGames{});
    for (int i = 0; i < 3; ++i)
        l.save(fmt::format("s{}.vksave", i), list_kit::save_bytes("Map", 24, 1));
    struct Case {
        std::vector<Key> keys;
        std::size_t want;
    };
    // With three saves the last index is 2, so four Downs end there, and Up from 0 stays at 0.
    const Case cases[] = {
        {{Key::Down}, 1}, {{Key::Down, Key::Down, Key::Down, Key::Down}, 2}, {{Key::Up}, 0},
        {{Key::Down, Key::Up, Key::Up}, 0},
    };
    for (const Case& c : cases) {
        l.app.list_selection = 0;
        l.t.clear_records();
        l.keys(c.keys);
        EXPECT_EQ(l.app.list_selection, c.want) << c.keys.size();
        // Each key press sounds, also one that cannot move: four Downs give four ui_move for two
        // steps.
        EXPECT_EQ(l.t.sounds(), std::vector<std::string>(c.keys.size(), "ui_move"));
    }
}

TEST(SummaryCache, ReadsAFileAgainOnlyWhenItsSizeOrTimeChanges) {
    ListApp l(menu::SavedGames{});
    const fs::path a = l.save("a.vksave", list_kit::save_bytes("One", 24, 1));
    const fs::path b = l.save("b.vksave", list_kit::save_bytes("Two", 48, 2));
    // A fixed time makes the stamp repeatable; the time of writing would differ from run to run.
    list_kit::set_mtime(a, 1'700'000'000);
    SummaryCache cache;
    ASSERT_TRUE(cache.get(a).summary.has_value());
    EXPECT_EQ(cache.get(a).summary->map_name, "One");
    EXPECT_EQ(cache.loads(), 1u);

    // Another file of the same size written over it, its old time put back: the same stamp.
    ListApp::write(a, list_kit::save_bytes("Six", 24, 1));
    // Writing moved the time, so it is set back. "Six" is as long as "One" and the other values
    // are equal, which keeps the size; the stale name is thus the expected answer.
    list_kit::set_mtime(a, 1'700'000'000);
    EXPECT_EQ(cache.get(a).summary->map_name, "One");
    EXPECT_EQ(cache.loads(), 1u);
    // A new time reads it again.
    list_kit::set_mtime(a, 1'700'000'001);
    EXPECT_EQ(cache.get(a).summary->map_name, "Six");
    EXPECT_EQ(cache.loads(), 2u);
    // So does a new size, and a file that stops loading gives no summary.
    ListApp::write(a, list_kit::damaged(Damage::BadMagic));
    // The time is that of the last read, which leaves the size as the only difference.
    list_kit::set_mtime(a, 1'700'000'001);
    EXPECT_FALSE(cache.get(a).summary.has_value());
    // A load that fails counts as a load too.
    EXPECT_EQ(cache.loads(), 3u);

    ASSERT_TRUE(cache.get(b).summary.has_value());
    // The entry of a is still held although its last load gave no summary.
    EXPECT_EQ(cache.size(), 2u);
    const fs::path keep[] = {b};
    // Only paths in the span stay, so the entry of a goes and that of b remains.
    cache.retain(keep);
    EXPECT_EQ(cache.size(), 1u);
    // A file that went away is not kept from its last stamp.
    fs::remove(b);
    EXPECT_FALSE(cache.get(b).summary.has_value());
}

}  // namespace
}  // namespace qm_view
