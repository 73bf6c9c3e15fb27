// The folder-tree rows of the custom game list and of the Create Game list, the Create Game map
// labels, and the custom game list's window, presses and wheel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_app.hpp"

namespace qm_view {
namespace {

using testing_app::TestAppBuilder;

// "^" for Up, "[name]" for a folder (raw bytes), the title of a map.
std::vector<std::string> shown(const App& app, const std::vector<ClassicRow>& rows) {
    // Turning rows into plain strings lets a test compare a whole list at once, so a wrong order
    // fails as well as a missing row. Folder names go in as raw bytes, and two maps with the same
    // title look alike here.
    std::vector<std::string> out;
    for (const ClassicRow& r : rows) {
        switch (r.kind) {
            case ClassicRow::Kind::Up: out.push_back("^"); break;
            case ClassicRow::Kind::Folder: out.push_back("[" + r.folder + "]"); break;
            // at() throws if a row names a map that is no longer in the list, so a stale row fails
            // the test instead of reading past the end.
            case ClassicRow::Kind::Map: out.push_back(app.maps.at(r.map).title); break;
        }
    }
    return out;
}
using Shown = std::vector<std::string>;

// Up comes first in every folder below the root, then the folders, then the maps, each group
// sorted without regard to case. The built-in Replays and Save rows exist at the root alone and
// are sorted in among the real folders, which is why "s" stands between them and "sub" after both.
TEST(ClassicRows, FolderTreeCases) {
    struct Case {
        const char* name;
        std::vector<std::string> maps;  // paths below the temporary tree; the title is the stem
        std::vector<std::string> folder;
        Shown expected;
    };
    // The campaign folder names are hidden by exact spelling: "campaign" and "Duskvane" go,
    // "Campaign" and "DUSKVANE" stay. In the non-ASCII case both names compare as lower case, C3
    // A9, so "c" before "z" decides. By raw bytes the capital, C3 89, would come first. Either way
    // they follow "zed", as C3 is above "z".
    const Case cases[] = {
        {"x in M, y in M/s: M is the root", {"M/x.chk", "M/s/y.chk"}, {}, {"[Replays]", "[s]", "[Save]", "x"}},
        {"inside s", {"M/x.chk", "M/s/y.chk"}, {"s"}, {"^", "y"}},
        {"campaign folders hidden at the root, a case variant listed",
         {"M/a.chk", "M/campaign/c.chk", "M/Duskvane/d.chk", "M/Campaign/e.chk", "M/sub/g.chk"},
         {},
         {"[Campaign]", "[Replays]", "[Save]", "[sub]", "a"}},
        {"and hidden one level deeper",
         {"M/a.chk", "M/sub/campaign/f.chk", "M/sub/Duskvane/h.chk", "M/sub/DUSKVANE/i.chk", "M/sub/g.chk"},
         {"sub"},
         {"^", "[DUSKVANE]", "g"}},
        {"a real Replays folder gives two rows", {"M/x.chk", "M/Replays/r.chk"}, {}, {"[Replays]", "[Replays]", "[Save]", "x"}},
        {"entering it shows its maps", {"M/x.chk", "M/Replays/r.chk"}, {"Replays"}, {"^", "r"}},
        {"the built-in Save row leads to an empty folder", {"M/x.chk"}, {"Save"}, {"^"}},
        {"folders b, A, a collected in that order",
         {"M/b/1.chk", "M/A/2.chk", "M/a/3.chk"},
         {},
         {"[A]", "[a]", "[b]", "[Replays]", "[Save]"}},
        {"maps b, A, a in list order", {"M/b.chk", "M/A.chk", "M/a.chk"}, {}, {"[Replays]", "[Save]", "A", "a", "b"}},
        {"non-ASCII names sort by their lower case",
         {"M/\xC3\x89zra.chk", "M/eve.chk", "M/zed.chk", "M/\xC3\xA9" "clat.chk"},
         {},
         {"[Replays]", "[Save]", "eve", "zed", "\xC3\xA9" "clat", "\xC3\x89zra"}},
        {"maps only in sub-folders: the root holds them all",
         {"M/a/x.chk", "M/b/y.chk"},
         {},
         {"[a]", "[b]", "[Replays]", "[Save]"}},
        {"a sibling folder stays reachable", {"M/a/x.chk", "M/b/y.chk"}, {"b"}, {"^", "y"}},
        {"no such folder: only Up", {"M/x.chk"}, {"nowhere"}, {"^"}},
        {"a deeper folder holding only folders", {"M/x.chk", "M/s/t/y.chk"}, {"s"}, {"^", "[t]"}},
    };
    for (const Case& c : cases) {
        // Each case gets its own builder, because the root is worked out from all the maps present
        // and one case's files would move another's root.
        TestAppBuilder b;
        for (const std::string& m : c.maps)
            b.map(m);
        auto t = b.build();
        // The folder is set directly rather than by presses, so the cases can also stand in
        // folders that no row leads to, such as "nowhere".
        t->app().classic_folder = c.folder;
        EXPECT_EQ(shown(t->app(), t->app().classic_rows()), c.expected) << c.name;
    }
}

TEST(ClassicRows, NothingToBrowseWithoutPlayerMapsInAFolder) {
    auto none = TestAppBuilder().campaign_map("C/campaign/v01.chk", "T: Mission").build();
    EXPECT_TRUE(none->app().classic_rows().empty());
    EXPECT_TRUE(none->app().mp_map_rows().empty());
    // A leftover folder gives no Up row here, unlike the "no such folder" case above: without a
    // player map there is no tree to go up in.
    none->app().classic_folder = {"x"};
    EXPECT_TRUE(none->app().classic_rows().empty());

    auto t = TestAppBuilder().map("M/x.chk").build();
    // A map without a parent folder lies outside every tree.
    t->app().maps.push_back(MapEntry{"loose.chk", "loose", std::nullopt, 2});
    // The loose map adds neither a row nor a change of root; M still holds the tree by itself.
    EXPECT_EQ(shown(t->app(), t->app().classic_rows()), (Shown{"[Replays]", "[Save]", "x"}));
    // This removes M/x.chk and leaves just the loose map. Even the built-in Replays and Save rows
    // must then go, so rows may not be kept from the earlier call.
    t->app().maps.erase(t->app().maps.begin());
    EXPECT_TRUE(t->app().classic_rows().empty()) << "the list changed: the tree follows";
}

TEST(ClassicRows, CampaignMissionsAreNotPlayerMaps) {
    // If the mission counted as a player map, a "[c]" row would appear ahead of "[Replays]".
    auto t = TestAppBuilder().campaign_map("M/c/v01.chk", "T: One").map("M/x.chk").build();
    EXPECT_EQ(shown(t->app(), t->app().classic_rows()), (Shown{"[Replays]", "[Save]", "x"}));
}

TEST(ClassicRows, FolderNameThatIsNotUtf8IsShownReplacedAndEnteredByItsRealName) {
    // The literal is split because a hex escape takes every hex digit that follows: in "\xFFbad"
    // the letters b, a and d would become part of the number.
    const std::string raw = "M/\xFF" "bad";
    auto t = TestAppBuilder().map("M/ok.chk").map(raw + "/inner.chk").build();
    App& app = t->app();
    const auto rows = app.classic_rows();
    ASSERT_EQ(shown(app, rows), (Shown{"[Replays]", "[Save]", "[\xFF" "bad]", "ok"}));
    // The text for display has U+FFFD (EF BF BD) in place of the bad byte, while the row's folder
    // field keeps the byte itself.
    EXPECT_EQ(rows[2].folder_text(), "\xEF\xBF\xBD" "bad");
    app.classic_press(2);
    // The path must hold the real bytes. Had the press stored the replaced text, no folder on disk
    // would match and the next list would be Up alone.
    EXPECT_EQ(app.classic_folder, (std::vector<std::string>{"\xFF" "bad"}));
    EXPECT_EQ(shown(app, app.classic_rows()), (Shown{"^", "inner"}));

    // The Create Game list keeps its own folder, separate from classic_folder, and has to match
    // raw bytes in the same way.
    app.mp.create_folder = {"\xFF" "bad"};
    EXPECT_EQ(shown(app, app.mp_map_rows()), (Shown{"^", "inner"}));
}

TEST(ClassicBrowser, PressesEnterLeaveAndSelectWithAClick) {
    auto t = TestAppBuilder().map("M/x.chk").map("M/s/y.chk").build();
    App& app = t->app();
    // The root rows are Replays, s, Save, x. Asking for the window also settles the selection,
    // here on x, which is map 0.
    app.classic_window(app.classic_rows());
    EXPECT_EQ(app.selected_map, 0u);
    // A press counts from the top of the window, so the list row is map_top plus the pressed row.
    // Setting the top to 0 makes the two equal for the presses below.
    app.map_top = 0;

    app.classic_press(1);  // [s]
    EXPECT_EQ(app.classic_folder, (std::vector<std::string>{"s"}));
    EXPECT_EQ(app.map_top, 0u);
    EXPECT_EQ(t->sounds(), (std::vector<std::string>{"ui_click"}));

    // Inside s the rows are Up and y. The selection is an index into the maps, not a row, and y
    // was the second map added.
    app.classic_press(1);  // y
    EXPECT_EQ(app.selected_map, 1u);
    app.map_top = 1;  // as if scrolled
    // Top 1 plus press 1 gives row 2, while the list ends at row 1, so there is no click sound and
    // nothing changes.
    app.classic_press(1);
    EXPECT_EQ(t->sounds().size(), 2u) << "row 2 of a two-row list is past the end";
    app.map_top = 0;
    app.classic_press(0);  // Up
    EXPECT_TRUE(app.classic_folder.empty());
    EXPECT_EQ(app.map_top, 0u);
    EXPECT_EQ(t->sounds(), (std::vector<std::string>{"ui_click", "ui_click", "ui_click"}));
}

TEST(ClassicBrowser, EnteringAFolderFromAScrolledWindowStartsAtTheTop) {
    TestAppBuilder b;
    for (int i = 0; i < 8; ++i)
        b.map("M/m" + std::to_string(i) + ".chk");
    auto t = b.map("M/s/y.chk").build();  // Replays, s, Save, m0 .. m7
    App& app = t->app();
    // With the top at 1, press 0 lands on list row 1, "[s]". If entering kept the old top, the
    // two-row folder would open with its Up row scrolled out of sight.
    app.map_top = 1;
    app.classic_press(0);
    EXPECT_EQ(app.classic_folder, (std::vector<std::string>{"s"}));
    EXPECT_EQ(app.map_top, 0u);
}

TEST(ClassicBrowser, PressPastTheEndOfTheListDoesNothing) {
    auto t = TestAppBuilder().map("M/x.chk").build();  // Replays, Save, x
    App& app = t->app();
    // 7 is no valid map in this one-map list, so any press that touched the selection would show.
    app.selected_map = 7;
    // Row 3 is the first past the end of three rows; the others lie further out, and 5 and 6 sit
    // on either side of the six-row window's edge.
    for (std::size_t row : {3u, 5u, 6u, 100u})
        app.classic_press(row);
    EXPECT_TRUE(t->sounds().empty());
    EXPECT_TRUE(app.classic_folder.empty());
    EXPECT_EQ(app.selected_map, 7u);
    app.classic_press(2);
    EXPECT_EQ(app.selected_map, 0u);
    EXPECT_EQ(t->sounds().size(), 1u);
}

TEST(ClassicBrowser, WindowFollowsTheSelectionAndTheWheelStaysInRange) {
    TestAppBuilder b;
    for (int i = 0; i < 18; ++i)
        b.map("M/m" + std::string(1, static_cast<char>('a' + i)) + ".chk");
    auto t = b.build();  // 20 rows: Replays, Save, ma .. mr
    App& app = t->app();
    ASSERT_EQ(app.classic_rows().size(), 20u);

    // Two built-in rows come first, so map 17 is row 19. The window shows six rows, and the
    // largest top that still fills it is 20 - 6 = 14.
    app.selected_map = 17;  // the last row
    EXPECT_EQ(app.classic_window(app.classic_rows()), 19u);
    EXPECT_EQ(app.map_top, 14u);
    // Negative steps scroll towards the end. The last value is the smallest 32-bit integer,
    // written as a subtraction because 2147483648 does not fit an int; negating or adding it
    // carelessly would overflow.
    for (std::int32_t steps : {-1, -6, -1000, -2147483647 - 1}) {
        app.classic_wheel(steps);
        EXPECT_EQ(app.map_top, 14u) << steps;
    }
    // Three steps up would give top 11 and rows 11 to 16, without the selected row 19.
    app.classic_wheel(3);  // the selection would leave the window: pulled back
    EXPECT_EQ(app.map_top, 14u);

    app.selected_map = 9;  // row 11
    // 14 - 4 = 10 shows rows 10 to 15, which still hold row 11, so the wheel takes full effect.
    app.classic_wheel(4);
    EXPECT_EQ(app.map_top, 10u);
    app.classic_wheel(1);
    EXPECT_EQ(app.map_top, 9u);
    // 9 - 4 = 5 would show rows 5 to 10; top 6 is the nearest one that keeps row 11 in view.
    app.classic_wheel(4);  // row 11 would drop out below: it becomes the last visible row
    EXPECT_EQ(app.map_top, 6u);
    // The largest step must stop at the start of the list without overflowing, after which the
    // selection pulls the top back to 6 as before.
    app.classic_wheel(2147483647);
    EXPECT_EQ(app.map_top, 6u);

    // 99 is far past the last full window. The result is 0, not 2, so the window does not simply
    // put the selected row at its top.
    app.map_top = 99;
    app.selected_map = 0;  // row 2
    EXPECT_EQ(app.classic_window(app.classic_rows()), 2u);
    EXPECT_EQ(app.map_top, 0u);

    // Four rows fit into a window of six, so the top has nowhere to go in either direction.
    auto small = TestAppBuilder().map("M/a.chk").map("M/b.chk").build();  // 4 rows
    small->app().selected_map = 1;
    for (std::int32_t steps : {-1, -10, 1, 10}) {
        small->app().classic_wheel(steps);
        EXPECT_EQ(small->app().map_top, 0u) << steps;
    }
}

TEST(ClassicBrowser, SelectionFallsToTheFirstMapRowOrStays) {
    auto t = TestAppBuilder().map("M/b.chk").map("M/a.chk").map("M/s/c.chk").build();
    App& app = t->app();
    // 99 is no map at all. The fallback goes to the first map in row order, "a" on row 3, and not
    // to the first in the maps list, which is "b".
    app.selected_map = 99;
    EXPECT_EQ(app.classic_window(app.classic_rows()), 3u);  // Replays, s, Save, a
    EXPECT_EQ(app.selected_map, 1u);
    // The Save folder holds just an Up row, so there is no row to return and no map to fall back
    // to.
    app.classic_folder = {"Save"};
    app.selected_map = 2;
    EXPECT_EQ(app.classic_window(app.classic_rows()), std::nullopt);
    EXPECT_EQ(app.selected_map, 2u) << "no map row: the selection keeps its value";
}

TEST(ClassicBrowser, OpeningFromTheSinglePlayerMenuStartsAtTheRoot) {
    auto t = TestAppBuilder().map("M/s/z.chk").map("M/b.chk").map("M/a.chk").build();
    App& app = t->app();
    app.classic_folder = {"s"};
    app.map_top = 4;
    // Map 0 is z, inside s. It has no row at the root, so opening the screen has to reset the
    // folder first and then move the selection to a root map.
    app.selected_map = 0;
    const auto screen = app.open_custom_game();
    EXPECT_TRUE(app.classic_folder.empty());
    EXPECT_EQ(app.map_top, 0u);
    EXPECT_EQ(app.selected_map, 2u);  // "a", the first map row
    EXPECT_EQ(screen.map, std::optional<std::size_t>(2));

    auto empty = TestAppBuilder().map("M/a/x.chk").map("M/b/y.chk").build();  // no map row at the root
    // The root shows folders alone, so the selection passes through unchanged, even though 5 is
    // beyond the two maps here.
    empty->app().selected_map = 5;
    EXPECT_EQ(empty->app().open_custom_game().map, std::optional<std::size_t>(5));
}

TEST(CreateGameRows, CampaignFoldersHiddenOnlyAtTheRoot) {
    const std::vector<std::string> maps = {"M/campaign/c.chk", "M/Duskvane/d.chk", "M/sub/campaign/e.chk",
                                           "M/sub/Duskvane/f.chk", "M/sub/g.chk", "M/b.chk", "M/A.chk", "M/a.chk"};
    struct Case {
        std::vector<std::string> folder;
        Shown expected;
    };
    // Unlike the custom game list, this one shows campaign folders below the root. Hiding takes
    // away the row, not the folder: with Duskvane set as the folder its map is still listed.
    const Case cases[] = {
        {{}, {"[Replays]", "[Save]", "[sub]", "A", "a", "b"}},
        {{"sub"}, {"^", "[campaign]", "[Duskvane]", "g"}},
        {{"Duskvane"}, {"^", "d"}},
        {{"Replays"}, {"^"}},
    };
    // One app serves every case, since the maps stay the same and the rows are worked out anew
    // from create_folder.
    TestAppBuilder b;
    for (const std::string& m : maps)
        b.map(m);
    auto t = b.build();
    for (const Case& c : cases) {
        t->app().mp.create_folder = c.folder;
        EXPECT_EQ(shown(t->app(), t->app().mp_map_rows()), c.expected) << c.folder.size();
    }
}

TEST(CreateGameRows, MapsSortByTheirLabelNotTheirTitle) {
    // Titles say the opposite order of the file names.
    auto t = TestAppBuilder()
                 .map("M/b.chk", testing_app::small_map(), "1")
                 .map("M/A.chk", testing_app::small_map(), "2")
                 .map("M/a.chk", testing_app::small_map(), "0")
                 .build();
    // shown() prints titles, so the label order A, a, b reads as "2", "0", "1". The custom game
    // list sorts the same maps by title and gives "0", "1", "2".
    EXPECT_EQ(shown(t->app(), t->app().mp_map_rows()), (Shown{"[Replays]", "[Save]", "2", "0", "1"}));
    EXPECT_EQ(shown(t->app(), t->app().classic_rows()), (Shown{"[Replays]", "[Save]", "0", "1", "2"}));
}

TEST(CreateGameLabels, StemAndExtensionCases) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // The label is the file name without its last extension, plus .qmx if a folder on the path is
    // named Duskvane in any case and at any depth, else .qmm. The whole folder name must match, so
    // "Duskvanes" does not count. A name of ".." gives no usable stem and falls back to the title.
    const Case cases[] = {
        {"M/Duskvane/Fortress.chk", "Fortress.qmx"},
        {"M/dUSKVANE/deep/Fortress.scm", "Fortress.qmx"},
        {"M/Fortress.chk", "Fortress.qmm"},
        {"M/Duskvanes/Fortress.chk", "Fortress.qmm"},
        {"M/.x", ".x.qmm"},
        {"M/a.b.chk", "a.b.qmm"},
        {"M/plain", "plain.qmm"},
        {"M/\xFFname.chk", "\xEF\xBF\xBDname.qmm"},
        {"M/..", "Title.qmm"},
    };
    // Every map has the same title, so a label wrongly taken from the title shows up at once.
    TestAppBuilder b;
    for (const Case& c : cases)
        b.missing_map(c.path, "Title");
    auto t = b.build();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(t->app().mp_map_file(i), cases[i].expected) << cases[i].path;
    // An index past the end gives an empty label. The first check is one past the last map, the
    // second the largest size_t.
    EXPECT_EQ(t->app().mp_map_file(std::size(cases)), "");
    EXPECT_EQ(t->app().mp_map_file(static_cast<std::size_t>(-1)), "");
}

TEST(FrameRunner, WheelStepsActFrameByFrame) {
    TestAppBuilder b;
    for (int i = 0; i < 10; ++i)
        b.map("M/m" + std::to_string(i) + ".chk");
    auto t = b.build();  // 12 rows
    std::vector<std::size_t> tops;
    // The first callback takes a frame's input and the second draws it, so each top recorded is
    // the one after that frame's wheel step and the window's correction.
    testing_app::FrameRunner runner(
        *t, [](App& app, const testing_app::FrameInput& in) { app.classic_wheel(in.wheel); },
        [&](App& app, vornakel::Framebuffer&) {
            app.classic_window(app.classic_rows());
            tops.push_back(app.map_top);
        });
    t->app().selected_map = 9;  // the last row: the window ends the list
    const auto before = t->clock().now();
    // From top 6 the step of 2 would give 4 and lose row 11, and the step of -1 is already at the
    // end, so all three frames record 6.
    const testing_app::FrameInput frames[] = {{}, {std::nullopt, false, 2}, {std::nullopt, false, -1}};
    runner.run(frames);
    EXPECT_EQ(tops, (std::vector<std::size_t>{6, 6, 6})) << "the selection pulls the window back";
    EXPECT_EQ(runner.frames(), 3u);
    // The test clock moves by 16,667 microseconds a frame, 50,001 for three, whatever the real
    // time spent.
    EXPECT_EQ(t->clock().now() - before, 3 * std::chrono::microseconds(16'667));
    EXPECT_EQ(t->app().now(), t->clock().now()) << "the App reads the test's clock";
}

}  // namespace
}  // namespace qm_view
