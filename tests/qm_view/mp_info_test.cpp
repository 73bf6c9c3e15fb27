// The map information of the multiplayer screens: its fields from the scenario and the list
// entry, the preview, the one-record cache and the memory of maps that cannot be built.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_app.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
using testing_app::small_map;
using testing_app::TestAppBuilder;
using vornakel::map::MapUnit;

// Builds one placed unit from the four fields these tests compare; the other MapUnit fields keep
// their defaults.
MapUnit unit(std::uint16_t type, std::uint32_t x, std::uint32_t y, std::uint8_t owner = 0) {
    MapUnit u;
    u.unit_type = type;
    u.x = x;
    u.y = y;
    u.owner = owner;
    return u;
}

// Makes n start locations 32 apart on the line y = 16, each owned by its own index. With n = 12
// the owners run from 0 to 11, more than the eight players a record may report, which the player
// count test relies on.
std::vector<MapUnit> starts(std::size_t n) {
    std::vector<MapUnit> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(unit(vornakel::map::START_LOCATION_TYPE, 32 * i, 16, static_cast<std::uint8_t>(i)));
    return out;
}

TEST(MpInfo, DescriptionAndSuggestedPlayers) {
    struct Case {
        const char* name;
        std::string description;
        std::string suggested;
        std::string rest;
    };
    // Two fallbacks meet in this table. With the prefix at the very start, the rest of the first
    // line is the suggestion, even when that is empty. Without it the suggestion is the player
    // count, here 3, and the whole text stays the description. The leading space in " Suggested
    // Players: 2" is enough to miss the prefix, although trimming removes that space from the
    // result.
    const Case cases[] = {
        {"split at the line feed", "Suggested Players: 4v4\r\nsecond", "4v4", "second"},
        {"the prefix alone", "Suggested Players:", "", ""},
        {"no line feed: all of it suggested", "Suggested Players:  2 - 8 \t", "2 - 8", ""},
        {"both parts trimmed", "Suggested Players:\t3v3 \n\n  Hold the ridge.\r\n\r\n", "3v3", "Hold the ridge."},
        {"other letter case is not split", "suggested players: 4v4\nx", "3", "suggested players: 4v4\nx"},
        {"prefix later in the text", " Suggested Players: 2", "3", "Suggested Players: 2"},
        {"carriage returns removed, white space trimmed", "\r\n  Line one\r\nLine two \xE3\x80\x80", "3",
         "Line one\nLine two"},
    };
    for (const Case& c : cases) {
        // String 1 is the title and string 2 the description. The map has no start locations, so
        // the entry's 3 players stand and give the "3" expected in the cases without a prefix.
        auto t = TestAppBuilder().map("M/a.chk", small_map({"Title", c.description}, 1, 2), std::nullopt, 3).build();
        const auto info = t->app().mp_info(0);
        ASSERT_TRUE(info.has_value()) << c.name;
        EXPECT_EQ(info->suggested, c.suggested) << c.name;
        EXPECT_EQ(info->description, c.rest) << c.name;
    }
}

TEST(MpInfo, TitleFromTheNameStringElseTheEntry) {
    struct Case {
        const char* name;
        std::uint16_t index;
        std::string expected;
    };
    // The name index counts from 1: in the table {"", "Named"}, index 2 is "Named" and index 3 is
    // already one past the end. Index 0, an index out of range and an empty string all fall back
    // on the entry's title.
    const Case cases[] = {
        {"name string", 2, "Named"},
        {"index 0", 0, "Entry"},
        {"past the table", 3, "Entry"},
        {"far past the table", 65535, "Entry"},
        {"empty string", 1, "Entry"},
    };
    for (const Case& c : cases) {
        auto t = TestAppBuilder().map("M/a.chk", small_map({"", "Named"}, c.index, 0), "Entry").build();
        const auto info = t->app().mp_info(0);
        ASSERT_TRUE(info.has_value()) << c.name;
        EXPECT_EQ(info->title, c.expected) << c.name;
        EXPECT_EQ(info->description, "") << c.name;
    }
}

TEST(MpInfo, PlayerCountRaisedByStartsAndKeptWithinOneToEight) {
    struct Case {
        std::size_t starts;
        unsigned entry_players;
        unsigned expected;
    };
    // The result is the larger of start locations and the entry's players, held between 1 and 8.
    // So 12 starts with 2 players give 8, 3 starts with 2 players give 3, 2 starts with 5 players
    // give 5, and nothing at all gives 1.
    const Case cases[] = {{12, 2, 8}, {0, 12, 8}, {0, 0, 1}, {3, 2, 3}, {2, 5, 5}, {1, 0, 1}, {8, 8, 8}};
    for (const Case& c : cases) {
        auto t = TestAppBuilder().map("M/a.chk", small_map({"T"}, 1, 0, 0, starts(c.starts)), std::nullopt,
                                      c.entry_players).build();
        const auto info = t->app().mp_info(0);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->players, c.expected) << c.starts << " starts, entry " << c.entry_players;
    }
}

TEST(MpInfo, StartsAndResourcesInUnitOrderWithTheirOwners) {
    // The units are mixed on purpose: kept and ignored types alternate, so sorting by type or
    // position would show up as a wrong order. Types 175 and 189 are the neighbours just outside
    // the accepted resource types 176 to 178 and 188, and must be left out.
    const std::vector<MapUnit> units = {
        unit(176, 100, 200), unit(214, 64, 96, 3), unit(0, 5, 5),     unit(188, 300, 400),
        unit(177, 1, 2),     unit(178, 3, 4),      unit(214, 10, 20, 0), unit(189, 9, 9), unit(175, 8, 8),
    };
    auto t = TestAppBuilder().map("M/a.chk", small_map({"T"}, 1, 0, 4, units, 96, 48)).build();
    const auto info = t->app().mp_info(0);
    ASSERT_TRUE(info.has_value());
    // The owner is the middle member of MapStart: the unit at 64, 96 with owner 3 becomes {64, 3,
    // 96}. Owner 3 comes before owner 0 because the unit order is kept.
    EXPECT_EQ(info->starts, (std::vector<MapStart>{{64, 3, 96}, {10, 0, 20}}));
    using P = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(info->resources, (std::vector<P>{{100, 200}, {300, 400}, {1, 2}, {3, 4}}));
    EXPECT_EQ(info->tileset, "Jungle");
    EXPECT_EQ(info->width, 96u);
    EXPECT_EQ(info->height, 48u);
    EXPECT_EQ(info->index, 0u);
}

TEST(MpInfo, UnknownTilesetIsTwilightAndMissingTilesetFilesLeaveABlackPreview) {
    // Tileset id 7 is the highest the scenario keeps; no tileset files are written.
    auto t = TestAppBuilder().map("M/a.chk", small_map({"T", "Suggested Players: 2\nd"}, 1, 2, 7, starts(2))).build();
    const auto info = t->app().mp_info(0);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->tileset, "Twilight");
    // The size has to be asserted first, since all_of is true for an empty range and a preview
    // without pixels would pass as black.
    ASSERT_EQ(info->minimap.size(), 128u * 128u);
    EXPECT_TRUE(std::all_of(info->minimap.begin(), info->minimap.end(), [](std::uint32_t p) { return p == 0; }));
    EXPECT_EQ(info->title, "T");
    EXPECT_EQ(info->suggested, "2");
    EXPECT_EQ(info->description, "d");
    EXPECT_EQ(info->starts.size(), 2u);
    EXPECT_EQ(info->players, 2u);
}

TEST(MpInfo, PreviewStretchesTheTerrainOverTheWholeSquare) {
    auto t = TestAppBuilder().tileset(0).map("M/tall.chk", small_map({"T"}, 1, 0, 0, {}, 64, 128)).build();
    const auto info = t->app().mp_info(0);
    ASSERT_TRUE(info.has_value());
    ASSERT_EQ(info->minimap.size(), 128u * 128u);
    // The preview is stored row by row, 128 pixels to a row, so x = 127, y = 64 is element 64 *
    // 128 + 127 = 8319.
    const auto at = [&](std::size_t x, std::size_t y) { return info->minimap[y * 128 + x]; };
    const std::uint32_t terrain = at(64, 64);
    // The edge checks below only compare with this centre pixel, so it must differ from black;
    // otherwise a preview that was never painted would pass them.
    EXPECT_NE(terrain, 0u);
    // Every edge column and row is terrain (the corner at 0,0 carries the view mark), so the
    // 64-tile width is stretched over all 128 columns.
    for (std::size_t i = 2; i < 128; ++i) {
        EXPECT_EQ(at(i, 127), terrain) << i;
        EXPECT_EQ(at(127, i), terrain) << i;
        EXPECT_EQ(at(0, i), terrain) << i;
    }
    // The same map without the tileset folder's files: black.
    auto bare = TestAppBuilder().map("M/tall.chk", small_map({"T"}, 1, 0, 0, {}, 64, 128)).build();
    const auto black = bare->app().mp_info(0);
    ASSERT_TRUE(black.has_value());
    // This is the right edge at mid height, a pixel the loop above found to be terrain. The
    // tileset files are the one difference between the two apps.
    EXPECT_EQ(black->minimap[64 * 128 + 127], 0u);
}

// Rewrites the map file with another title, so that a call that reads it shows the new one.
void retitle(App& app, std::size_t index, const std::string& title) {
    // Only the file changes; the app's list entry and cached record stay as they were. A stale
    // title afterwards therefore proves that the call did not read the file.
    vornakel::fixtures::write_file(app.maps.at(index).path, small_map({title}));
}

TEST(MpInfo, CacheBuildsOncePerIndexAndCallersGetCopies) {
    TestAppBuilder b;
    for (int i = 0; i < 6; ++i)
        b.map("M/m" + std::to_string(i) + ".chk", small_map({"first " + std::to_string(i)}));
    auto t = b.build();
    App& app = t->app();

    auto one = app.mp_info(3);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->title, "first 3");
    retitle(app, 3, "second 3");
    // The file already says "second 3", so the old title can only come from the cached record.
    EXPECT_EQ(app.mp_info(3)->title, "first 3") << "the same index twice is read once";
    one->title = "changed by the caller";
    EXPECT_EQ(app.mp.map_info->title, "first 3");

    // The cache holds a single record, so building index 5 pushes out index 3 and the next call
    // for 3 has to go back to the file.
    EXPECT_EQ(app.mp_info(5)->title, "first 5");
    EXPECT_EQ(app.mp_info(3)->title, "second 3") << "3, 5, 3: the third call reads again";
    EXPECT_EQ(app.mp.map_info->index, 3u);

    EXPECT_FALSE(app.mp_info(app.maps.size()).has_value());
    EXPECT_FALSE(app.mp.map_info.has_value()) << "a failed build empties the cache";
    // The cast gives the largest std::size_t, so the bounds check must hold without adding to the
    // index, which would wrap to 0.
    EXPECT_FALSE(app.mp_info(static_cast<std::size_t>(-1)).has_value());
}

// Sets access and modification time to a whole second, so that two versions of a file can be given
// exactly the same stamp. A failed assertion here returns from this helper only, not from the
// calling test.
void set_mtime(const fs::path& path, std::int64_t seconds) {
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

TEST(MpInfo, BadMapFilesGiveNothing) {
    vornakel::Bytes whole = small_map({"T"});
    vornakel::Bytes truncated(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    auto t = TestAppBuilder()
                 .map("M/truncated.chk", truncated)
                 .map("M/empty.chk", {})
                 .missing_map("M/missing.chk", "missing")
                 .map("M/ok.chk")
                 .build();
    App& app = t->app();
    fs::create_directories(t->root() / "M/folder.chk");
    app.maps.push_back(MapEntry{t->root() / "M/folder.chk", "folder", std::nullopt, 2});
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here.
    // The build must turn it away without waiting, or the test hangs.
    ASSERT_EQ(::mkfifo((t->root() / "M/fifo.chk").c_str(), 0600), 0);
    app.maps.push_back(MapEntry{t->root() / "M/fifo.chk", "fifo", std::nullopt, 2});
    // Index 3 is the one good map and is left for last, to show that the failures around it do not
    // stop it from being built.
    for (std::size_t i : {0u, 1u, 2u, 4u, 5u}) {
        EXPECT_FALSE(app.mp_info(i).has_value()) << app.maps[i].title;
        EXPECT_FALSE(app.mp.map_info.has_value());
    }
    EXPECT_TRUE(app.mp_info(3).has_value());
}

TEST(MpInfo, StringIndexesPastTheTableFallBackOnTheEntry) {
    // No strings at all, and a table whose offsets point past its end.
    const std::uint32_t offsets[] = {60000, 60001};
    vornakel::fixtures::SimpleMap far;
    far.width = 16;
    far.height = 16;
    far.extra_sections = {{"SPRP", vornakel::fixtures::chk_sprp(1, 2)},
                          {"STRx", vornakel::fixtures::chk_strx_raw(offsets, {}, 2)}};
    auto t = TestAppBuilder()
                 .map("M/a.chk", small_map({}, 1, 2), "A")
                 .map("M/b.chk", vornakel::fixtures::simple_chk(far), "B")
                 .build();
    for (std::size_t i : {0u, 1u}) {
        const auto info = t->app().mp_info(i);
        ASSERT_TRUE(info.has_value()) << i;
        EXPECT_EQ(info->title, t->app().maps[i].title);
        EXPECT_EQ(info->description, "");
        EXPECT_EQ(info->suggested, "2");
    }
}

TEST(MpInfo, MapThatCannotBeBuiltIsReadAgainOnlyOnceItsFileChanges) {
    const vornakel::Bytes good = small_map({"Good"});
    // The bad file is as long as the good one, so swapping them leaves the size unchanged and the
    // modification time alone decides whether the map is read again.
    const vornakel::Bytes bad(good.size(), 0);  // no sections at all
    auto t = TestAppBuilder().map("M/a.chk", bad).map("M/b.chk").build();
    App& app = t->app();
    const fs::path path = app.maps[0].path;
    set_mtime(path, 1'000'000);
    ASSERT_FALSE(app.mp_info(0).has_value());

    // Same size and time: not read, so the repaired bytes are not seen.
    vornakel::fixtures::write_file(path, good);
    set_mtime(path, 1'000'000);
    EXPECT_FALSE(app.mp_info(0).has_value());
    ASSERT_TRUE(app.mp_info(1).has_value());
    EXPECT_FALSE(app.mp_info(0).has_value()) << "another map in between does not forget the failure";

    set_mtime(path, 1'000'001);
    const auto info = app.mp_info(0);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->title, "Good");

    // Once built, the map is no longer marked: the old bad stamp coming back does not hide it.
    ASSERT_TRUE(app.mp_info(1).has_value());
    set_mtime(path, 1'000'000);
    EXPECT_TRUE(app.mp_info(0).has_value());

    // A missing file is remembered too, and tried again once it appears.
    fs::remove(path);
    // Again clears map 0 from the cache, as its built record would otherwise hide that the file is
    // gone.
    app.mp_info(1);
    EXPECT_FALSE(app.mp_info(0).has_value());
    vornakel::fixtures::write_file(path, good);
    EXPECT_TRUE(app.mp_info(0).has_value());
}

}  // namespace
}  // namespace qm_view
