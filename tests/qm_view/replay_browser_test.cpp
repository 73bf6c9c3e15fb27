// The replay browser: the date and length texts, the players of a race list, the summary of the
// selected file and the pane that shows it, the list rows (fixed, file, oddly named), and the
// pointer and key input with loading and deleting.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app.hpp"
#include "list_screens_kit.hpp"
#include "replay_info.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace menu = vornakel::menu;
using list_kit::Damage;
using list_kit::ListApp;
using panewick::Key;
using vornakel::sim::Race;

// Checks how replay files on disk become a summary, a list and a pane, and how input selects,
// loads and deletes them. The tests write files into the app's replay folder, and
// replay_browser_info reads the one at list_selection, giving no value if there is none or it
// cannot be read. The pane and rows are checked through the text calls the app records in
// stub_calls, each with its colour, rather than through pixels. list_selection counts files only,
// so the three fixed rows above them are not part of it.
constexpr std::uint32_t WHITE = 0xFFFFFF, LABEL = 0xA2B1F5, ROW = 0x5CED30, LIT = 0xDAFF8C;

// The records of one kind since the last clear, without the prefix.
std::vector<std::string> records(const App& app, std::string_view kind) {
    std::vector<std::string> out;
    // The space ends the kind, so asking for "replay_pane" would not pick up "replay_pane_text"
    // records.
    const std::string prefix = std::string(kind) + " ";
    for (const std::string& s : app.stub_calls)
        if (s.starts_with(prefix))
            out.push_back(s.substr(prefix.size()));
    return out;
}

// Builds the expected form of one record: the text quoted and escaped by the debug format, then
// the colour as six hex digits. For example, Map: in the label colour gives "Map:" 0xA2B1F5,
// quotes included.
std::string rec(std::string_view text, std::uint32_t colour) { return fmt::format("{:?} 0x{:06X}", text, colour); }

// Records are cleared first, so a check sees the texts of this one draw. This drops earlier sounds
// as well.
void draw(ListApp& l) {
    vornakel::Framebuffer fb(1280, 720);
    l.t.clear_records();
    l.app.draw_lobby(fb);
}

// The centre of list row v in box units.
constexpr float ROW_X = 700;
// Rows are 57 apart and 28 is about half of that. Row 3, the first one that holds a file, gives
// 398 + 171 + 28 = 597.
float row_y(std::size_t v) { return 398.0f + 57.0f * static_cast<float>(v) + 28.0f; }

// Seconds since 1970 are read without a time zone shift, and the odd seconds are dropped:
// 946,684,799 is 11:59:59 PM and shows as 11:59 PM. Hours 0 and 12 both print as 12, hours have no
// leading zero and minutes always have two digits. The leap day of 2000 and both ends of the
// 64-bit range must work without overflow.
TEST(ReplayDate, ATwelveHourClockOnTheCivilDate) {
    struct Case {
        std::int64_t seconds;
        std::string_view want;
    };
    const Case cases[] = {
        {0, "01/01/1970 12:00 AM"},
        {5 * 60, "01/01/1970 12:05 AM"},
        {12 * 3600, "01/01/1970 12:00 PM"},
        {13 * 3600 + 60, "01/01/1970 1:01 PM"},
        {23 * 3600 + 59 * 60, "01/01/1970 11:59 PM"},
        {951'829'620, "02/29/2000 1:07 PM"},
        {946'684'799, "12/31/1999 11:59 PM"},
        {1'792'966'020, "10/25/2026 10:07 PM"},
        // Before 1970 counts as 1970; past 9999 the year keeps all its digits.
        {-1, "01/01/1970 12:00 AM"},
        {std::numeric_limits<std::int64_t>::min(), "01/01/1970 12:00 AM"},
        {253'402'300'740, "12/31/9999 11:59 PM"},
        {253'402'300'800, "01/01/10000 12:00 AM"},
        {std::numeric_limits<std::int64_t>::max(), "12/04/292277026596 3:30 PM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replay_date(c.seconds), c.want) << c.seconds;
}

// Ticks are divided by 24 and rounded down, so 1439 gives 59 seconds. Minutes do not roll over
// into hours: 150,000 ticks are 6250 seconds, shown as 104:10.
TEST(ReplaySummary, LengthAtTwentyFourTicksASecondAndPlayersWithoutTheEmptySlots) {
    struct Case {
        std::uint64_t tick;
        std::string_view length;
    };
    for (const Case c : {Case{0, "00:00"}, Case{1440, "01:00"}, Case{150'000, "104:10"}, Case{1439, "00:59"}}) {
        const SaveSummary s{"Map", {}, 0, c.tick, 0};
        EXPECT_EQ(make_replay_info("r.vkrep", s, 0, "Me").length, c.length) << c.tick;
    }
    const SaveSummary s{"Bottleneck", {Race::Veveda, Race::Neutral, Race::Vare}, 0, 0, 0};
    // Only the last part of the path becomes the file name.
    const ReplayInfo info = make_replay_info("/x/r.vkrep", s, std::nullopt, "Me");
    EXPECT_EQ(info.players, (std::vector<std::pair<std::string, Race>>{{"Me", Race::Veveda}, {"Computer", Race::Vare}}));
    EXPECT_EQ(info.file_name, "r.vkrep");
    EXPECT_EQ(info.map_name, "Bottleneck");
    EXPECT_EQ(info.date, "");  // the time could not be read
    // The local player's place counts the empty slots too.
    const SaveSummary third{"M", {Race::Veveda, Race::Neutral, Race::Vare}, 2, 0, 0};
    // Place 2 is the Vare slot, although only two players are listed. Dropping the neutral slot
    // before comparing places would leave no slot 2, and nobody would be named Me.
    EXPECT_EQ(make_replay_info("r", third, 0, "Me").players,
              (std::vector<std::pair<std::string, Race>>{{"Computer", Race::Veveda}, {"Me", Race::Vare}}));
}

TEST(ReplayBrowser, TheSummaryOfTheSelectedFileNamesTheProfileAndDatesTheFile) {
    ListApp l(menu::Replays{});
    const fs::path p = l.replay("replay-001.vkrep", list_kit::save_bytes("Bottleneck", 1440, 2, {1, 3, 0}, 0));
    // The time is fixed so that the date does not depend on when the test runs.
    list_kit::set_mtime(p, 1'792'966'020);
    // No profile: the local player has no name.
    std::optional<ReplayInfo> info = l.app.replay_browser_info();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(*info, (ReplayInfo{"replay-001.vkrep", "Bottleneck", "10/25/2026 10:07 PM", "01:00",
                                 {{"", Race::Veveda}, {"Computer", Race::Vare}}}));
    // The first profile without a selection, the selected one with it.
    ASSERT_TRUE(l.app.profiles.create("First", 0).has_value());
    ASSERT_TRUE(l.app.profiles.create("Second", 0).has_value());
    // The selection is cleared explicitly so that the fallback to the first profile is what gets
    // tested.
    l.app.profiles.selected.reset();
    EXPECT_EQ(l.app.replay_browser_info()->players[0].first, "First");
    l.app.profiles.selected = 1;
    EXPECT_EQ(l.app.replay_browser_info()->players[0].first, "Second");
    // An index past the two profiles also falls back to the first and must not be used to read the
    // list.
    l.app.profiles.selected = 7;
    EXPECT_EQ(l.app.replay_browser_info()->players[0].first, "First");

    // The pane shows it all.
    draw(l);
    // The order is part of the check: each label comes before its value, and each player's name
    // before the race in that race's own colour. The local player is First because the selection
    // is still 7.
    EXPECT_EQ(records(l.app, "replay_pane_text"),
              (std::vector<std::string>{rec("Replay Information", WHITE), rec("Map:", LABEL), rec("Bottleneck", WHITE),
                                        rec("Date:", LABEL), rec("10/25/2026 10:07 PM", WHITE), rec("Length:", LABEL),
                                        rec("01:00", WHITE), rec("File Name:", LABEL), rec("replay-001.vkrep", WHITE),
                                        rec("Players", LABEL), rec("First", WHITE), rec("Veveda", 0x80D4FF),
                                        rec("Computer", WHITE), rec("Vare", 0xD480FF)}));
    // Past the list there is no summary.
    l.app.list_selection = 1;
    EXPECT_FALSE(l.app.replay_browser_info().has_value());
}

// The time lies in the year 2446. Signed 64-bit nanoseconds since 1970 end at 9,223,372,036
// seconds, on 04/11/2262 at 11:47 PM, and the date must stop there and not wrap to a wrong one.
TEST(ReplayBrowser, AFileTimeCenturiesAheadSaturatesInsteadOfOverflowing) {
    ListApp l(menu::Replays{});
    const fs::path p = l.replay("r.vkrep", list_kit::save_bytes("Far", 24, 0));
    list_kit::set_mtime(p, 15'032'385'535);
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // Some file systems store a smaller range of times. The value is read back first, since
    // without it the check below would test another time.
    if (st.st_mtim.tv_sec != 15'032'385'535)
        GTEST_SKIP() << "the file system keeps no such time";
    const std::optional<ReplayInfo> info = l.app.replay_browser_info();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->date, "04/11/2262 11:47 PM");
}

TEST(ReplayBrowser, AnUnreadableOrCorruptReplayShowsTheHeadingAlone) {
    const Damage kinds[] = {Damage::FlippedByte, Damage::BadMagic, Damage::UnknownVersion, Damage::CountPastBound};
    for (const Damage d : kinds) {
        ListApp l(menu::Replays{});
        l.replay("r.vkrep", list_kit::damaged(d));
        EXPECT_FALSE(l.app.replay_browser_info().has_value()) << int(d);
        // The pane is still drawn, but no label or value may appear without a summary.
        draw(l);
        EXPECT_EQ(records(l.app, "replay_pane_text"), std::vector<std::string>{rec("Replay Information", WHITE)});
    }
    // A folder with the extension cannot be read as a file.
    ListApp l(menu::Replays{});
    fs::create_directories(l.app.replays_dir / "d.vkrep");
    EXPECT_FALSE(l.app.replay_browser_info().has_value());
}

// Six rows are shown, three fixed and three for files, so d and e have none. Selection 1 is the
// second file and lights row 4, b.vkrep.
TEST(ReplayBrowser, RowsShowTheFixedFoldersThenTheFirstThreeFilesAsTheyAreActedOn) {
    ListApp l(menu::Replays{});
    // A name that is not UTF-8 is shown with a replacement character, in its place in the list.
    l.replay("a\xff.vkrep", list_kit::save_bytes("A", 24, 0));
    for (const char* name : {"b.vkrep", "c.vkrep", "d.vkrep", "e.vkrep"})
        l.replay(name, list_kit::save_bytes(std::string("Map ") + name[0], 24, 0));
    l.app.list_selection = 1;
    draw(l);
    EXPECT_EQ(records(l.app, "custom_game_text"),
              (std::vector<std::string>{rec("[Cloud]", ROW), rec("[Popular Maps]", ROW), rec("[AutoSave]", ROW),
                                        rec("a\xEF\xBF\xBD.vkrep", ROW), rec("b.vkrep", LIT), rec("c.vkrep", ROW)}));

    // The fixed rows do nothing; a file row picks the file it shows.
    l.click_box(ROW_X, row_y(0));
    EXPECT_EQ(l.app.list_selection, 1u);
    EXPECT_TRUE(l.t.sounds().empty());
    l.click_box(ROW_X, row_y(3));
    EXPECT_EQ(l.app.list_selection, 0u);
    EXPECT_EQ(l.t.sounds(), std::vector<std::string>{"ui_click"});
    // The replacement character is for display only. The map name A shows that the file is still
    // opened by its real bytes on disk.
    EXPECT_EQ(l.app.replay_browser_info()->file_name, "a\xEF\xBF\xBD.vkrep");
    EXPECT_EQ(l.app.replay_browser_info()->map_name, "A");
    // Picking the row already selected makes no sound. The sound of the click before it must not
    // remain, so click_box has to start from cleared records.
    l.click_box(ROW_X, row_y(3));
    EXPECT_TRUE(l.t.sounds().empty());

    // Down goes past the shown rows; the pane follows.
    l.app.list_selection = 2;
    // With five files the selection runs from 0 to 4 and stops at both ends, although only files 0
    // to 2 have a row.
    l.keys({Key::Down, Key::Down});
    EXPECT_EQ(l.app.list_selection, 4u);
    EXPECT_EQ(l.app.replay_browser_info()->map_name, "Map e");
    l.keys({Key::Down});
    EXPECT_EQ(l.app.list_selection, 4u);
    l.keys({Key::Up, Key::Up, Key::Up, Key::Up, Key::Up});
    EXPECT_EQ(l.app.list_selection, 0u);
}

// After a delete the selection moves up one, from 1 to 0, and stays at 0 when the first file goes;
// stepping below 0 would wrap an unsigned index. Each delete gives one ui_click.
TEST(ReplayBrowser, BackspaceAndDeleteRemoveTheSelectedFileAndMoveUp) {
    ListApp l(menu::Replays{});
    const fs::path a = l.replay("a.vkrep", list_kit::save_bytes("A", 24, 0));
    const fs::path b = l.replay("b.vkrep", list_kit::save_bytes("B", 24, 0));
    l.app.list_selection = 1;
    l.keys({Key::Backspace});
    EXPECT_FALSE(fs::exists(b));
    EXPECT_TRUE(fs::exists(a));
    EXPECT_EQ(l.app.list_selection, 0u);
    l.keys({Key::Delete});
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(l.app.list_selection, 0u);
    EXPECT_EQ(l.t.sounds(), (std::vector<std::string>{"ui_click", "ui_click"}));
    // Nothing left: the key does nothing.
    l.t.clear_records();
    l.keys({Key::Delete, Key::Enter});
    EXPECT_TRUE(l.t.sounds().empty());
    EXPECT_TRUE(l.app.status_text.empty());

    // A failed delete says so and still moves up.
    const fs::path folder = l.app.replays_dir / "f.vkrep";
    // A folder with the replay extension is listed like a file but cannot be deleted as one. It
    // sorts after e.vkrep, so selection 1 is the folder, and x inside it shows that nothing was
    // removed.
    fs::create_directories(folder / "x");
    l.replay("e.vkrep", list_kit::save_bytes("E", 24, 0));
    l.app.list_selection = 1;
    l.keys({Key::Backspace});
    EXPECT_TRUE(fs::is_directory(folder / "x"));
    EXPECT_EQ(l.app.status_text, "Cannot delete " + folder.string() + ": Is a directory");
    EXPECT_EQ(l.app.list_selection, 0u);
}

TEST(ReplayBrowser, OkLoadsTheSelectedReplayAndCancelAndEscapeLeave) {
    ListApp l(menu::Replays{});
    const fs::path bad = l.replay("a.vkrep", list_kit::damaged(Damage::BadMagic));
    l.click_box(1800, 1170);  // OK
    EXPECT_EQ(l.app.status_text, "Cannot load " + bad.string() + ": not a Vornakel save/replay");
    // Cleared so that the same message appearing again proves Space tried the load too.
    l.app.status_text.clear();
    l.keys({Key::Space});
    EXPECT_EQ(l.app.status_text, "Cannot load " + bad.string() + ": not a Vornakel save/replay");
    // The custom game's slots are no targets here.
    l.click_box(1000, 980);
    EXPECT_EQ(l.app.menu_hover.kind, MenuHit::Nothing);

    for (const bool escape : {true, false}) {
        l.app.menu_screen = menu::Replays{};
        // There is one file, so 3 is past the list; leaving must still reset it to 0 for the next
        // list screen.
        l.app.list_selection = 3;
        if (escape) {
            // Only the key branch needs this, because the click starts from cleared records.
            l.t.clear_records();
            l.keys({Key::Escape});
        } else {
            l.click_box(1900, 1290);  // Cancel
        }
        EXPECT_EQ(l.app.menu_screen, menu::MenuScreen(menu::Episode{})) << escape;
        EXPECT_EQ(l.app.list_selection, 0u);
        EXPECT_EQ(l.t.sounds(), std::vector<std::string>{"ui_click"});
    }
}

// With shot_screen set to "replays" the summary and the file list are fixed values, and the
// a.vkrep on disk is ignored. The capture thus looks the same whatever the folder holds.
TEST(ReplayBrowser, TheReplaysCaptureShowsTheReferenceSummary) {
    ListApp l(menu::Replays{});
    l.replay("a.vkrep", list_kit::save_bytes("A", 24, 0));
    l.app.shot_screen = "replays";
    EXPECT_EQ(l.app.replay_browser_info(), ReplayInfo::reference());
    EXPECT_EQ(l.app.replay_files(), std::vector<fs::path>{"LastReplay.vkrep"});
    const ReplayInfo r = ReplayInfo::reference();
    EXPECT_EQ(r.date, "10/25/2026 10:07 PM");
    ASSERT_EQ(r.players.size(), 2u);
    EXPECT_EQ(r.players[0], (std::pair<std::string, Race>{"Blue wing", Race::Veveda}));
    EXPECT_EQ(r.players[1].first.size(), 5u);
}

}  // namespace
}  // namespace qm_view
