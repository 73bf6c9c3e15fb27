// The reference-shot lookups over the map list.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "map_lookups.hpp"

namespace qm_view {
namespace {

// Builds small map lists in memory and checks which index each lookup returns, so no map file has
// to exist on disk. The two builders fill in only what the lookups are tested on, title and path,
// and fix the rest. Expected values are positions in those lists, so inserting or reordering an
// entry shifts them. Nothing is shared between the two tests.
MapEntry melee(std::string title, std::string path = "maps/x.chk") {
    return MapEntry{std::move(path), std::move(title), std::nullopt, 2};
}
// Every mission gets the same campaign data whatever its path, so only title and path tell two
// missions apart.
MapEntry mission(std::string title, std::string path) {
    return MapEntry{std::move(path), std::move(title), MapCampaign{"veveda", "Veveda Campaign", "veveda02", {}, {}}, 2};
}

// The list holds decoys: Bottleneck is at 4 and again at 6, and a campaign title containing it is
// at 0, so the lobby answer 4 shows both the melee start and the first match being respected.
TEST(ShotLookups, FirstMatchInListOrderElseThePreviousValue) {
    // 0-2 campaign, 3.. melee
    const MapCatalogue list{{mission("T: Bottleneck Run", "/c/campaign/veveda/veveda02.chk"),
                             mission("Z: Ashen", "/c/campaign/vare/vare02.chk"),
                             mission("P: Nine", "/c/campaign/vedadod/vedadod09.chk"),
                             melee("Alpha"), melee("Bottleneck"), melee("The Trappers"), melee("Bottleneck"),
                             melee("Volcanis Rim"), melee("SPACE Madness"), melee("\xC3\x89lan", "maps/vedadod/02.chk"),
                             melee("Dup", "/x/veveda2/02.chk")},
                            3, 1};
    // The melee start, 2, equals the list size, so there is no melee map to fall back on and the
    // index 1 is kept.
    const MapCatalogue no_melee{{mission("A", "/a.chk"), mission("B", "/b.chk")}, 2, 1};
    struct Case {
        const char* name;
        std::size_t got;
        std::size_t expected;
    };
    // Lookups run while this array is filled, before any comparison. Page results are zero-based:
    // with 5 pages, "9" is capped to 4, while text that doesn't parse in full or overflows keeps
    // the previous page.
    const Case cases[] = {
        {"lobby: a melee Bottleneck, not the campaign one", lobby_shot_map(list, "lobby"), 4},
        {"create", lobby_shot_map(list, "create"), 4},
        {"lobby-trappers", lobby_shot_map(list, "lobby-trappers"), 5},
        {"lobby without any melee map keeps the index", lobby_shot_map(no_melee, "lobby"), 1},
        {"lobby with no named map takes the first melee map",
         lobby_shot_map(MapCatalogue{{mission("A", "/a"), melee("Z"), melee("Y")}, 1, 0}, "lobby-chat"), 1},
        {"ingame-veveda: path first, then the title", ingame_shot_map(list, "veveda", std::nullopt), 7},
        {"ingame-vare: the path", ingame_shot_map(list, "vare", std::nullopt), 1},
        {"ingame-vedadod: 09, not 02", ingame_shot_map(list, "vedadod", std::nullopt), 2},
        {"ingame-veveda2: trailing 2 dropped from the folder, then the title",
         ingame_shot_map(list, "veveda2", std::nullopt), 8},
        {"ingame-unknown keeps the index", ingame_shot_map(list, "nobody", std::nullopt), 1},
        {"VK_SHOT_MAP ignores case", ingame_shot_map(list, "vare", std::string("TRAPPERS")), 5},
        {"VK_SHOT_MAP lower-cases beyond ASCII", ingame_shot_map(list, "vare", std::string("\xC3\x89LAN")), 9},
        {"VK_SHOT_MAP without a match keeps the earlier pick", ingame_shot_map(list, "vare", std::string("zzz")), 1},
        {"leaderboard label", leaderboard_label({"a", "Kill 5 of 10 Marines", "3 of 10 Marines"}), 2},
        {"leaderboard label, case matters", leaderboard_label({"of 10 marines"}), 0},
        {"leaderboard without strings", leaderboard_label({}), 0},
        {"page 3 of 5", briefing_shot_page(std::string("3"), 5, 1), 3},
        {"page +3", briefing_shot_page(std::string("+3"), 5, 1), 3},
        {"page past the end", briefing_shot_page(std::string("9"), 5, 1), 4},
        {"page 3x ignored", briefing_shot_page(std::string("3x"), 5, 1), 1},
        {"page -1 ignored", briefing_shot_page(std::string("-1"), 5, 1), 1},
        {"page empty ignored", briefing_shot_page(std::string(""), 5, 1), 1},
        {"page 2^64 ignored", briefing_shot_page(std::string("18446744073709551616"), 5, 1), 1},
        {"page 2^64-1 is the last page", briefing_shot_page(std::string("18446744073709551615"), 5, 1), 4},
        {"page with no pages", briefing_shot_page(std::string("3"), 0, 1), 0},
        {"page unset", briefing_shot_page(std::nullopt, 5, 2), 2},
    };
    // EXPECT_EQ carries on after a mismatch, so one run reports each failing case by name.
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(ShotLookups, TheTrappersRowIsTheFirstMapRowTitledRedMeadows) {
    const std::vector<MapEntry> maps = {melee("Red meadows (2)"), melee("Red meadows"), melee("red meadows")};
    using K = ClassicRow::Kind;
    // Row 1 has the title but is a folder, row 2 differs in case, and row 3 points to map 7 of
    // only three. Row 4, pointing to map 1, is the first real match.
    const std::vector<ClassicRow> rows = {{K::Up, "", 0}, {K::Folder, "Red meadows", 0}, {K::Map, "", 2},
                                          {K::Map, "", 7}, {K::Map, "", 1}, {K::Map, "", 0}};
    EXPECT_EQ(trappers_row(rows, maps, std::nullopt), 4u);
    // The first four rows hold no match, so the previous value 1 comes back.
    EXPECT_EQ(trappers_row({rows.begin(), rows.begin() + 4}, maps, 1), 1u);
}

}  // namespace
}  // namespace qm_view
