// The map list of start-up: campaign entries from the cache's manifest, the scan of the maps
// folder, and the assembly with its fallback map.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/chk.hpp"
#include "fixtures/temp_dir.hpp"
#include "map_catalogue.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
using vornakel::Bytes;
namespace fixtures = vornakel::fixtures;

// A map whose first `occupied` slots belong to players (computer controllers).
Bytes map_with_players(std::size_t occupied, std::vector<std::string> strings = {"Map"}) {
    // The loop stops at 12, the number of owner slots it may fill, so a larger count gives a map
    // with twelve occupied slots and writes nothing past them.
    fixtures::SimpleMap m;
    m.width = 32;
    m.height = 32;
    for (std::size_t i = 0; i < occupied && i < 12; ++i)
        m.owners[i] = 5;
    m.strings = std::move(strings);
    return fixtures::simple_chk(m);
}

// Start locations for the given players and nothing else.
Bytes map_with_starts(std::vector<std::uint8_t> owners) {
    // One start location unit per owner, for maps where the player count must come from the units
    // and not from the occupied slots.
    fixtures::SimpleMap m;
    m.width = 32;
    m.height = 32;
    for (std::uint8_t o : owners) {
        vornakel::map::MapUnit u;
        u.unit_type = vornakel::map::START_LOCATION_TYPE;
        u.owner = o;
        m.units.push_back(u);
    }
    return fixtures::simple_chk(m);
}

// Nine columns separated by tabs; `row` has to write its fields in the same order.
const std::string HEADER = "episode\tepisode_name\torder\tkey\tname\trace\tchk\tbriefing\tbackground\n";

// Fills the columns a test does not care about with fixed values. It adds no line end, so a caller
// can finish the row with LF, CRLF or one more field. Empty last fields still get their tabs,
// which keeps the row at nine fields.
std::string row(std::string_view episode_name, std::string_view name, std::string_view chk,
                std::string_view briefing = "", std::string_view background = "") {
    std::string r = "veveda\t";
    r.append(episode_name).append("\t0\tveveda01\t").append(name).append("\tveveda\t").append(chk);
    r.append("\t").append(briefing).append("\t").append(background);
    return r;
}

// Keeps the order of the entries, so comparing the result checks sorting as well as content.
std::vector<std::string> titles(const std::vector<MapEntry>& maps) {
    std::vector<std::string> out;
    for (const MapEntry& e : maps)
        out.push_back(e.title);
    return out;
}

// The scenarios lie under campaign/ in the cache. outside.chk is a readable map one level above
// that folder, so a row that points to it can be refused only for its path. `dir` must stay
// declared before `root`, which is built from it.
struct Cache {
    fixtures::TempDir dir;
    fs::path root = dir.path() / "cache";
    Cache() {
        dir.write("cache/campaign/veveda/one.chk", map_with_players(1));
        dir.write("cache/campaign/veveda/eight.chk", map_with_players(8));
        dir.write("cache/campaign/veveda/twelve.chk", map_with_players(12));
        dir.write("cache/campaign/veveda/bad.chk", std::string_view("not a map"));
        dir.write("cache/outside.chk", map_with_players(2));
    }
};

// A row turns into an entry or is dropped on its own; a dropped row does not stop the ones after
// it. The expected titles show both which rows survived and which tag the episode name gave them.
TEST(CampaignManifest, RowsBecomeEntriesByTheirFields) {
    Cache c;
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> titles;
    };
    // Scenario paths are relative to the cache's campaign folder.
    const std::string one = "veveda/one.chk";
    // Tags come from the exact episode name, so "duskvane: vare" in lower case gets "?". Any ".."
    // step in a path drops the row, even "veveda/../veveda/one.chk", which would end up inside the
    // cache again. Dots that are only part of a name, as in "a..b.txt", are accepted.
    const Case cases[] = {
        {"the header alone", HEADER, {}},
        {"no header line: the first row is skipped whatever it holds",
         row("Veveda Campaign", "A", one) + "\n" + row("Veveda Campaign", "B", one), {"T: B"}},
        {"8 fields skipped, 9 and 10 accepted",
         HEADER + "a\tb\tc\td\te\tf\tveveda/one.chk\tg\n" + row("Vare Campaign", "Nine", one) + "\n" +
             row("Vare Campaign", "Ten", one) + "\textra\n",
         {"Z: Nine", "Z: Ten"}},
        {"CRLF line ends", HEADER + row("Vedadod Campaign", "Crlf", one) + "\r\n" + row("Vare Campaign", "Next", one) + "\r\n",
         {"P: Crlf", "Z: Next"}},
        {"the tags",
         HEADER + row("Duskvane: Vare", "Dv", one) + "\n" + row("Duskvane: Veveda", "Dt", one) + "\n" +
             row("Duskvane: Vedadod", "Dp", one) + "\n" + row("duskvane: vare", "Case", one) + "\n" +
             row("Other", "", one) + "\n",
         {"DV-Z: Dv", "DV-T: Dt", "DV-P: Dp", "?: Case", "?: "}},
        {"scenarios that do not read or parse",
         HEADER + row("Veveda Campaign", "Missing", "veveda/none.chk") + "\n" +
             row("Veveda Campaign", "Bad", "veveda/bad.chk") + "\n" + row("Veveda Campaign", "Folder", "veveda") +
             "\n" + row("Veveda Campaign", "Empty", "") + "\n" + row("Veveda Campaign", "Good", one) + "\n",
         {"T: Good"}},
        {"paths that leave the cache",
         HEADER + row("Veveda Campaign", "Up", "../outside.chk") + "\n" +
             row("Veveda Campaign", "Abs", (c.root / "campaign" / one).string()) + "\n" +
             row("Veveda Campaign", "UpBriefing", one, "../b.txt") + "\n" +
             row("Veveda Campaign", "AbsBackground", one, "", "/etc/passwd") + "\n" +
             row("Veveda Campaign", "InnerUp", "veveda/../veveda/one.chk") + "\n" +
             row("Veveda Campaign", "Dots", one, "a..b.txt", "..x/y") + "\n",
         {"T: Dots"}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(titles(campaign_entries(k.text, c.root)), k.titles) << k.name;
}

// Covers what titles do not show: the resolved paths, the optional briefing and background, and
// the player count, which is held between 2 and 8.
TEST(CampaignManifest, EntryFieldsPathsAndPlayerCounts) {
    Cache c;
    // The first row mixes its sources on purpose: a Vare episode with a scenario in the veveda
    // folder. The title must get its "Z" from the episode name, not from the path.
    const std::string text = HEADER + "vare\tVare Campaign\t3\tvare02\tSecond\tvare\tveveda/one.chk\tb.txt\t\n" +
                             "veveda\tVeveda Campaign\t0\tveveda09\tNinth\tveveda\tveveda/eight.chk\t\tglue/bg.pcx\n" +
                             row("Veveda Campaign", "Twelve", "veveda/twelve.chk") + "\r\n";
    const auto maps = campaign_entries(text, c.root);
    ASSERT_EQ(maps.size(), 3u);
    // one.chk has a single occupied slot but is listed with 2 players, the lower limit. The
    // briefing path starts at the cache root, unlike the scenario path.
    EXPECT_EQ(maps[0], (MapEntry{c.root / "campaign/veveda/one.chk", "Z: Second",
                                 MapCampaign{"vare", "Vare Campaign", "vare02", c.root / "b.txt", std::nullopt}, 2}));
    EXPECT_EQ(maps[1], (MapEntry{c.root / "campaign/veveda/eight.chk", "T: Ninth",
                                 MapCampaign{"veveda", "Veveda Campaign", "veveda09", std::nullopt,
                                             c.root / "glue/bg.pcx"},
                                 8}));
    // Twelve occupied slots are cut down to 8.
    EXPECT_EQ(maps[2].players, 8u);
    // The CR of a CRLF line end is not part of the last field.
    EXPECT_EQ(maps[2].campaign->background, std::nullopt);
}

TEST(CampaignManifest, AFileThatIsMissingOrNotUtf8GivesNoEntries) {
    Cache c;
    EXPECT_TRUE(read_campaign_manifest(c.root).empty());
    const std::string good = HEADER + row("Veveda Campaign", "Good", "veveda/one.chk") + "\n";
    // A good manifest is read first, so the empty results that follow come from the damage and not
    // from the setup.
    c.dir.write("cache/campaign/manifest.tsv", good);
    EXPECT_EQ(titles(read_campaign_manifest(c.root)), std::vector<std::string>{"T: Good"});
    // The byte C3 opens a two-byte UTF-8 sequence and the tab after it cannot complete one. The
    // whole file is refused then, including the good row that was accepted just before.
    c.dir.write("cache/campaign/manifest.tsv", good + row("Veveda Campaign", "\xC3", "veveda/one.chk") + "\n");
    EXPECT_TRUE(read_campaign_manifest(c.root).empty());
    // A FIFO in the manifest's place is not opened.
    fs::remove(c.root / "campaign/manifest.tsv");
    // Opening a FIFO for reading blocks until something writes to it, so a reader that did not
    // check the file type would hang here. The manifest has to be removed first because `mkfifo`
    // fails on an existing name.
    ASSERT_EQ(::mkfifo((c.root / "campaign/manifest.tsv").c_str(), 0600), 0);
    EXPECT_TRUE(read_campaign_manifest(c.root).empty());
}

// Puts names that qualify beside near misses. The extension must be exactly ".chk" in lower case,
// a file named just ".chk" has no extension at all, and files that do not parse are left out.
TEST(MapScan, TakesChkFilesDepthFirstAndSortsByTitleBytes) {
    fixtures::TempDir dir;
    const fs::path maps = dir.path() / "maps";
    dir.write("maps/a.chk", map_with_players(3));
    dir.write("maps/B.chk", map_with_players(2));
    dir.write("maps/sub/c.chk", map_with_starts({0, 1, 2, 3}));
    dir.write("maps/sub/deeper/ab.chk", map_with_players(2));
    dir.write("maps/X.CHK", map_with_players(2));
    dir.write("maps/x.Chk", map_with_players(2));
    dir.write("maps/x.chk.bak", map_with_players(2));
    dir.write("maps/.chk", map_with_players(2));
    dir.write("maps/broken.chk", std::string_view("junk"));
    dir.write("maps/dotted.final.chk", map_with_players(2));
    dir.write(std::string("maps/bad\xFF.chk"), map_with_players(2));
    // Neither the pipe nor the link without a target is a regular file, so both are passed over
    // despite their extension.
    ASSERT_EQ(::mkfifo((maps / "pipe.chk").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("nowhere.chk", (maps / "dangling.chk").c_str()), 0);

    const auto found = scan_maps(maps);
    // Sorted by byte value, so the capital B (0x42) comes before a (0x61). The last title, "map",
    // stands in for the file whose name is not valid UTF-8.
    EXPECT_EQ(titles(found), (std::vector<std::string>{"B", "a", "ab", "c", "dotted.final", "map"}));
    for (const MapEntry& e : found)
        EXPECT_FALSE(e.campaign.has_value()) << e.title;
    EXPECT_EQ(found[0].path, maps / "B.chk");
    EXPECT_EQ(found[1].players, 3u);
    EXPECT_EQ(found[3].players, 4u);  // start locations decide
    EXPECT_EQ(found[3].path, maps / "sub/c.chk");

    // visit_maps appends in listing order without sorting.
    std::vector<MapEntry> visited{MapEntry{"first.chk", "zz", std::nullopt, 2}};
    visit_maps(maps, visited);
    EXPECT_EQ(visited.size(), found.size() + 1);
    EXPECT_EQ(visited[0].title, "zz");

    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(scan_maps(dir.path() / "none").empty());
}

// The order in which a folder lists its files is unspecified, so the test does not assume p, q, r,
// s, t. It takes the order from `visit_maps` and expects the sort in `scan_maps` to keep it among
// equal titles.
TEST(MapScan, EqualTitlesKeepTheListingOrder) {
    fixtures::TempDir dir;
    const fs::path maps = dir.path() / "maps";
    for (const char* folder : {"p", "q", "r", "s", "t"})
        dir.write(std::string("maps/") + folder + "/same.chk", map_with_players(2));
    dir.write("maps/a.chk", map_with_players(2));
    std::vector<MapEntry> listed;
    visit_maps(maps, listed);
    std::vector<fs::path> same;
    for (const MapEntry& e : listed)
        if (e.title == "same")
            same.push_back(e.path);
    const auto sorted = scan_maps(maps);
    // Stops here if the count is off, because the loop below indexes up to the sixth entry.
    ASSERT_EQ(sorted.size(), 6u);
    EXPECT_EQ(sorted[0].title, "a");
    // Shifted by one because "a" sorts ahead of the five maps titled "same".
    for (std::size_t i = 0; i < same.size(); ++i)
        EXPECT_EQ(sorted[i + 1].path, same[i]);
}

// A folder is scanned once, however many paths lead to it. m.chk can be reached directly, through
// `self` and around through `up`, but appears a single time.
TEST(MapScan, FollowsLinksToFoldersAndEndsALinkCycle) {
    fixtures::TempDir dir;
    const fs::path maps = dir.path() / "maps";
    dir.write("maps/loop/m.chk", map_with_players(2));
    dir.write("elsewhere/far.chk", map_with_players(2));
    // A relative target is resolved from the folder that holds the link, so ".." inside maps/loop
    // means maps.
    ASSERT_EQ(::symlink("..", (maps / "loop/up").c_str()), 0);       // back to maps: a cycle
    ASSERT_EQ(::symlink("../loop", (maps / "loop/self").c_str()), 0);  // loop itself again
    // This target lies outside the maps folder and is followed all the same, which is where "far"
    // comes from.
    ASSERT_EQ(::symlink((dir.path() / "elsewhere").c_str(), (maps / "link").c_str()), 0);
    EXPECT_EQ(titles(scan_maps(maps)), (std::vector<std::string>{"far", "m"}));
}

// The list is built in two stages: `catalogue_campaign` fills in the missions and reports the
// counts, then `catalogue_melee` appends the melee maps or, if the list would stay empty, the
// fallback. `melee_start` is the number of missions, so it marks where the melee maps begin.
TEST(MapCatalogue, CampaignFirstThenMeleeOrOnlyTheFallback) {
    fixtures::TempDir dir;
    const fs::path cache = dir.path() / "cache";
    const fs::path assets = dir.path() / "assets";

    // Nothing at all: the fallback alone.
    std::ostringstream err;
    MapCatalogue none = catalogue_campaign(cache, cache / "maps", err);
    EXPECT_EQ(err.str(), "campaign: 0 missions, 0 melee maps\n");
    catalogue_melee(none, cache / "maps", assets);
    ASSERT_EQ(none.maps.size(), 1u);
    // The assets folder is never created in this test, so the fallback entry is made up from its
    // path without reading the file.
    EXPECT_EQ(none.maps[0], (MapEntry{assets / "bottleneck.chk", "Bottleneck", std::nullopt, 2}));
    EXPECT_EQ(none.melee_start, 0u);
    EXPECT_EQ(none.map_index, 0u);

    // Melee maps only.
    dir.write("cache/maps/m2.chk", map_with_players(2));
    dir.write("cache/maps/m1.chk", map_with_players(2));
    // The stream gathers text from one call to the next, so it is emptied before each message that
    // is compared.
    err.str("");
    MapCatalogue melee = catalogue_campaign(cache, cache / "maps", err);
    EXPECT_EQ(err.str(), "campaign: 0 missions, 2 melee maps\n");
    catalogue_melee(melee, cache / "maps", assets);
    EXPECT_EQ(titles(melee.maps), (std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(melee.melee_start, 0u);

    // A header-only manifest counts no missions; then two missions lead the melee maps.
    dir.write("cache/campaign/manifest.tsv", HEADER);
    err.str("");
    // The first stage counts the melee maps for its message but does not list them, so `maps` is
    // empty although the report says 2.
    EXPECT_TRUE(catalogue_campaign(cache, cache / "maps", err).maps.empty());
    EXPECT_EQ(err.str(), "campaign: 0 missions, 2 melee maps\n");
    dir.write("cache/campaign/x.chk", map_with_players(2));
    dir.write("cache/campaign/manifest.tsv",
              HEADER + row("Vare Campaign", "One", "x.chk") + "\n" + row("Vare Campaign", "Two", "x.chk") + "\n");
    err.str("");
    MapCatalogue both = catalogue_campaign(cache, cache / "maps", err);
    EXPECT_EQ(err.str(), "campaign: 2 missions, 2 melee maps\n");
    // A map added between the two stages is listed: the second stage scans again.
    dir.write("cache/maps/m0.chk", map_with_players(2));
    catalogue_melee(both, cache / "maps", assets);
    EXPECT_EQ(titles(both.maps), (std::vector<std::string>{"Z: One", "Z: Two", "m0", "m1", "m2"}));
    // Two missions take the indexes 0 and 1, so the first melee map is at 2. The selected map
    // stays at 0, the first mission.
    EXPECT_EQ(both.melee_start, 2u);
    EXPECT_EQ(both.map_index, 0u);

    // Campaign entries alone need no fallback.
    fs::remove_all(cache / "maps");
    MapCatalogue campaign_only = catalogue_campaign(cache, cache / "maps", err);
    catalogue_melee(campaign_only, cache / "maps", assets);
    EXPECT_EQ(titles(campaign_only.maps), (std::vector<std::string>{"Z: One", "Z: Two"}));
    // Equal to the size of the list: the melee part is empty but its start is still valid as an
    // end position.
    EXPECT_EQ(campaign_only.melee_start, 2u);
}

TEST(MapCatalogue, FileTitlesAndTheMapsOwnBriefing) {
    // Only the last extension is removed, in upper or lower case, although the scan itself takes
    // lower case alone. A name that is all extension is kept whole, and one that is not valid
    // UTF-8 becomes "map".
    const std::pair<fs::path, std::string> cases[] = {
        {"some/dir/duel.final.chk", "duel.final"}, {"a.chk", "a"},      {".chk", ".chk"},
        {"noext", "noext"},                        {"bad\xFF.chk", "map"}, {"x.CHK", "x"},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(title_of_file(path), title) << path;

    // The first string becomes the title of the briefing and the second its description.
    fixtures::SimpleMap m;
    m.strings = {"Title", "A long description of the map."};
    const auto scenario = vornakel::map::Scenario::parse(fixtures::simple_chk(m));
    ASSERT_TRUE(scenario.has_value());
    const auto b = briefing_content(*scenario);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->title, "Title");
    EXPECT_EQ(b->description, "A long description of the map.");
    m.strings = {"Title only"};
    // Without a description there is no briefing, even though the map has a title.
    EXPECT_FALSE(briefing_content(*vornakel::map::Scenario::parse(fixtures::simple_chk(m))).has_value());
}

}  // namespace
}  // namespace qm_view
