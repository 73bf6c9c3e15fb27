// The start map stage: races of the slots, the catalogue entry of a "--chk" map, the first World,
// and the lines that end start-up; and the program's own fallback map.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "fixtures/chk.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/own_assets.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/tileset.hpp"
#include "startup_map.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace fixtures = vornakel::fixtures;
using vornakel::Bytes;
using vornakel::Env;
using vornakel::LaunchOptions;
using vornakel::map::MapUnit;
using vornakel::map::PlayerSlot;
using vornakel::map::START_LOCATION_TYPE;

// The pixel position is the middle of the tile: tile 8 gives 8 * 32 + 16 = 272. Tests that look
// only at type and owner leave the tile at its default, so several units may share one spot.
MapUnit unit(std::uint16_t type, std::uint8_t owner, std::uint32_t tile_x = 8, std::uint32_t tile_y = 8) {
    MapUnit u;
    u.unit_type = type;
    u.owner = owner;
    u.x = tile_x * 32 + 16;
    u.y = tile_y * 32 + 16;
    return u;
}

// Slots with the given race bytes; the first is the local player's, the others computers.
std::vector<PlayerSlot> slots_of(const std::vector<std::uint8_t>& races) {
    std::vector<PlayerSlot> out;
    // Each slot carries the same 6 and is active; only the flags set from the index tell the human
    // from the computers. Slot numbers equal the index, so slots_of({0, 2}) holds players 0 and 1
    // and no others.
    for (std::size_t i = 0; i < races.size(); ++i)
        out.push_back(PlayerSlot{static_cast<std::uint32_t>(i), races[i], 6, true, i == 0, i != 0});
    return out;
}

// The table fixes an order of precedence: a non-empty option list wins, then the slots' own race
// bytes if the map has a placed unit that counts, then the default. Resources, start locations and
// units of owners 8 and 11 do not count as placed. Race bytes 0, 1 and 2 stand for Vare, Veveda
// and Vedadod.
TEST(RacesFor, Cases) {
    using R = Race;
    struct Case {
        const char* name;
        std::vector<MapUnit> units;
        std::vector<std::uint8_t> slot_races;
        std::optional<std::vector<Race>> option;
        Race default_race;
        std::vector<Race> out;
    };
    // The last case shows two rules at once: the empty list is ignored, so unit 0 of player 0
    // brings in the slot bytes {2, 9}; 2 gives Vedadod, while 9 names no race and falls back to
    // the default, Vare.
    const std::vector<Case> cases = {
        {"the list repeats over four slots, whatever the map places", {unit(0, 0)}, {1, 1, 1, 1},
         std::vector<Race>{R::Vare, R::Vedadod}, R::Vare, {R::Vare, R::Vedadod, R::Vare, R::Vedadod}},
        {"a melee map gives every slot the default, whoever owns its resources",
         {unit(176, 0), unit(177, 1), unit(178, 2), unit(188, 3), unit(START_LOCATION_TYPE, 0)}, {0, 2},
         std::nullopt, R::Veveda, {R::Veveda, R::Veveda}},
        {"a placed unit makes the slots' own races count; 5 names no race", {unit(176, 11), unit(0, 3)},
         {0, 5, 2}, std::nullopt, R::Veveda, {R::Vare, R::Veveda, R::Vedadod}},
        {"units of player 11 only", {unit(0, 11), unit(106, 11)}, {0, 2}, std::nullopt, R::Veveda,
         {R::Veveda, R::Veveda}},
        {"units of player 8 only", {unit(0, 8), unit(37, 8)}, {0, 2}, std::nullopt, R::Veveda,
         {R::Veveda, R::Veveda}},
        {"an owner of 8 is passed over, a later unit of player 1 counts", {unit(0, 8), unit(7, 1)}, {2, 0},
         std::nullopt, R::Veveda, {R::Vedadod, R::Vare}},
        {"the default of a melee map may be any race", {unit(START_LOCATION_TYPE, 1)}, {0, 1}, std::nullopt,
         R::Vedadod, {R::Vedadod, R::Vedadod}},
        {"an empty list counts as none", {unit(0, 0)}, {2, 9}, std::vector<Race>{}, R::Vare, {R::Vedadod, R::Vare}},
    };
    for (const Case& c : cases) {
        const auto slots = slots_of(c.slot_races);
        EXPECT_EQ(races_for(c.units, slots, c.option, c.default_race), c.out) << c.name;
    }
}

// A tileset folder with the badlands files, game tables with sight for the Veveda start units,
// and maps written below a temporary folder.
struct StartStage {
    // Must stay declared before tiles, whose initialiser calls dir.path(); members are initialised
    // in order of declaration.
    fixtures::TempDir dir;
    fs::path tiles = dir.path() / "TileSet";
    vornakel::SharedGameData data;
    std::ostringstream err;

    StartStage() {
        fixtures::tileset::write_tileset(tiles, "badlands", fixtures::tileset::sample_tileset());
        // A named local, since the span in the next statement points at it. One entry makes a file
        // of 32 bytes, the size the first World test expects back.
        const auto walk = fixtures::vf4_uniform(vornakel::map::VF4_WALKABLE);
        fixtures::write_file(tiles / "badlands.vf4", fixtures::vf4_bytes(std::span(&walk, 1)));
        fixtures::GameDataBuilder b;
        // The fog test depends on this sight: the hall at (4, 4) must see its own tile but not
        // (27, 19), which lies 23 columns away.
        b.unit(106).sight_range = 10;  // the Veveda town hall
        data = b.build();
    }

    // Takes the way of a real launch, from arguments through parsing to load_start_map, with an
    // empty Env so that variables of the machine running the tests play no part. The caller's
    // catalogue is passed by reference, and tests read its entries and map_index afterwards.
    std::expected<StartMap, int> start(MapCatalogue& catalogue, std::vector<std::string> args) {
        const auto options = LaunchOptions::parse(args, Env::from({}));
        if (!options) {
            // The function returns a value, so gtest's fatal macros cannot be used here. The
            // failure is recorded and -1 returned, which keeps a bad argument list apart from the
            // status 2 that the failure tests expect.
            ADD_FAILURE() << options.error().line;
            return std::unexpected(-1);
        }
        // Drops the text of an earlier call, so err holds the lines of the latest start only, even
        // when a test starts twice on one stage.
        err.str("");
        return load_start_map(*options, catalogue, tiles, data, err);
    }
};

// By default the map has two slots, player 0 human (6) and player 1 computer (5), both with race
// byte 1, Veveda. Entries left out of a braced array are zero, so {6, 5, 5} describes three slots
// and leaves nine entries at 0.
Bytes map_bytes(const std::vector<MapUnit>& units, std::array<std::uint8_t, 12> owners = {6, 5},
                std::array<std::uint8_t, 12> sides = {1, 1}, std::uint16_t era = 0) {
    fixtures::SimpleMap m;
    // Tiles passed to unit() have to lie within 32 by 24; the far start location at (27, 19) does.
    m.width = 32;
    m.height = 24;
    m.tileset = era;
    m.owners = owners;
    m.sides = sides;
    m.units = units;
    return fixtures::simple_chk(m);
}

// Two entries with melee_start at 1, so that an entry put in front shows up as a shift to 2. The
// files need not exist for tests that never load them.
MapCatalogue listed(const fs::path& a, const fs::path& b) {
    MapCatalogue c;
    c.maps = {MapEntry{a, "A", std::nullopt, 2}, MapEntry{b, "B", std::nullopt, 2}};
    c.melee_start = 1;
    return c;
}

std::vector<std::string> titles(const MapCatalogue& c) {
    std::vector<std::string> out;
    for (const MapEntry& e : c.maps)
        out.push_back(e.title);
    return out;
}

TEST(StartMap, WithoutChkTheFirstEntryIsTheStartMap) {
    StartStage s;
    const fs::path a = s.dir.write("maps/a.chk", map_bytes({}));
    const fs::path b = s.dir.write("maps/b.chk", map_bytes({}));
    MapCatalogue c = listed(a, b);
    // Starts from a value other than the expected one, so the check for 0 below proves that
    // loading set the index.
    c.map_index = 1;
    const auto r = s.start(c, {});
    ASSERT_TRUE(r.has_value()) << s.err.str();
    EXPECT_EQ(r->path, a);
    EXPECT_FALSE(r->from_chk);
    EXPECT_EQ(c.map_index, 0u);
    EXPECT_EQ(titles(c), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(s.err.str(), "");
}

// A listed map is only selected: the entries and melee_start stay, and map_index points at it. An
// unlisted one goes in at index 0 under its file stem, which moves melee_start from 1 to 2.
TEST(StartMap, AChkMapJoinsTheCatalogueUnlessListed) {
    struct Case {
        const char* name;
        std::string file;  // below the temporary folder
        Bytes map;
        std::string chk_suffix;  // how "--chk" spells the file after the folder
        std::vector<std::string> titles;
        std::size_t melee_start, map_index;
        // The count comes from the start locations, but is at least two when there is one; without
        // start locations it comes from the slots, so three computers give 3.
        unsigned players;  // of entry map_index
    };
    const std::vector<MapUnit> one_start = {unit(START_LOCATION_TYPE, 0)};
    const std::array<std::uint8_t, 12> three_computers = {5, 5, 5};
    const std::vector<Case> cases = {
        {"listed, with a doubled separator", "maps/b.chk", map_bytes({}), "maps//b.chk", {"A", "B"}, 1, 1, 2},
        {"unlisted, the stem keeps its inner dot", "some/dir/duel.final.chk", map_bytes({}),
         "some/dir/duel.final.chk", {"duel.final", "A", "B"}, 2, 0, 2},
        {"one start location offers two players", "one.chk", map_bytes(one_start), "one.chk",
         {"one", "A", "B"}, 2, 0, 2},
        {"no start locations: every slot", "three.chk", map_bytes({}, three_computers, {}), "three.chk",
         {"three", "A", "B"}, 2, 0, 3},
    };
    for (const Case& c : cases) {
        StartStage s;
        const fs::path a = s.dir.write("maps/a.chk", map_bytes({}));
        MapCatalogue catalogue = listed(a, s.dir.write("maps/b.chk", map_bytes({})));
        s.dir.write(c.file, c.map);
        // Joined as text, so that the doubled separator of the first case reaches the command line
        // unchanged.
        const std::string chk = s.dir.path().string() + "/" + c.chk_suffix;
        const auto r = s.start(catalogue, {"--chk", chk});
        ASSERT_TRUE(r.has_value()) << c.name << ": " << s.err.str();
        EXPECT_TRUE(r->from_chk) << c.name;
        // Path equality compares element by element, so a doubled separator equals a single one
        // here.
        EXPECT_EQ(r->path, fs::path(chk)) << c.name;  // as given
        EXPECT_EQ(titles(catalogue), c.titles) << c.name;
        EXPECT_EQ(catalogue.melee_start, c.melee_start) << c.name;
        EXPECT_EQ(catalogue.map_index, c.map_index) << c.name;
        EXPECT_EQ(catalogue.maps.at(catalogue.map_index).players, c.players) << c.name;
        // In this table index 0 means that the map was added; the listed map is found at index 1
        // and keeps its old entry.
        if (c.map_index == 0) {
            EXPECT_EQ(catalogue.maps[0].path, fs::path(chk)) << c.name;
            EXPECT_FALSE(catalogue.maps[0].campaign.has_value()) << c.name;
        }
        // Map A is second from the end in both outcomes: index 2 - 2 = 0 when nothing was added, 3
        // - 2 = 1 after an insertion.
        EXPECT_EQ(catalogue.maps.at(c.titles.size() - 2).path, a) << c.name;  // the old entries moved up
    }
}

TEST(StartMap, AChkNameThatIsNotUtf8GivesTheTitleMap) {
    // The command line refuses such an argument; a caller may still hand one in.
    const auto scenario = vornakel::map::Scenario::parse(map_bytes({}));
    ASSERT_TRUE(scenario.has_value());
    MapCatalogue c = listed("a.chk", "b.chk");
    // Called directly, past the argument parser, with a scenario parsed from memory; no file is
    // read. The bytes FF and FE never occur in UTF-8, so the stem cannot serve as a title.
    choose_chk_entry(c, "some/\xFF\xFE.chk", *scenario);
    EXPECT_EQ(titles(c), (std::vector<std::string>{"map", "A", "B"}));
    EXPECT_EQ(c.maps[0].path, fs::path("some/\xFF\xFE.chk"));
    EXPECT_EQ(c.melee_start, 2u);
    EXPECT_EQ(c.map_index, 0u);
}

TEST(StartMap, TheFirstWorldHasFogVisionAndTheSlotsFlags) {
    StartStage s;
    // Start locations for players 0 and 2: slot 1 takes no part. Slot 0 is the local human.
    const std::vector<MapUnit> starts = {unit(START_LOCATION_TYPE, 0, 4, 4), unit(START_LOCATION_TYPE, 2, 27, 19)};
    const fs::path p = s.dir.write("m.chk", map_bytes(starts, {6, 5, 5}, {0, 1, 2}));
    // Both entries name the same file; start-up without "--chk" takes the first.
    MapCatalogue c = listed(p, p);
    const auto r = s.start(c, {});
    ASSERT_TRUE(r.has_value()) << s.err.str();
    const auto& w = r->world;
    ASSERT_GE(w.players.size(), 3u);
    EXPECT_FALSE(w.players[0].defeated);
    // Player 1 has a computer's owner byte, 5, but no start location, so the World marks the slot
    // as defeated and clears its computer flag.
    EXPECT_TRUE(w.players[1].defeated);
    EXPECT_FALSE(w.players[2].defeated);
    EXPECT_FALSE(w.players[0].is_computer);
    EXPECT_FALSE(w.players[1].is_computer);  // inactive slots are no computer either
    EXPECT_TRUE(w.players[2].is_computer);
    EXPECT_TRUE(w.fog_enabled);
    ASSERT_TRUE(w.vision.has_value());
    EXPECT_EQ(w.vision->width, 32u);
    EXPECT_EQ(w.vision->height, 24u);
    // The first sight is in place: each town hall sees its corner and not the other one.
    EXPECT_TRUE(w.vision->sees(0, 4, 4));
    EXPECT_FALSE(w.vision->sees(0, 27, 19));
    EXPECT_TRUE(w.vision->sees(2, 27, 19));
    EXPECT_EQ(r->slot_races, (std::vector<Race>{Race::Veveda, Race::Veveda, Race::Veveda}));  // a melee map
    EXPECT_EQ(r->local_player, 0u);
    // The two races have different sources: slot_races ignores the bytes {0, 1, 2} on a melee map
    // and uses the default, while the console follows the local slot's own byte, 0.
    EXPECT_EQ(r->console_race, Race::Vare);  // slot 0's own race byte
    EXPECT_EQ(r->slots.size(), 3u);
    EXPECT_EQ(r->tileset.name, "badlands");
    EXPECT_EQ(r->vf4.size(), 32u);
}

TEST(StartMap, TheRacesOptionSetsTheWorldRaceButNotTheConsoleRace) {
    StartStage s;
    // A scenario map (a placed marine) whose local human slot is Veveda.
    const fs::path p = s.dir.write("m.chk", map_bytes({unit(0, 0)}, {6, 5}, {1, 0}));
    MapCatalogue c = listed(p, p);
    // One name is enough for both slots, since the list repeats, and it becomes the default race
    // as well.
    const auto r = s.start(c, {"--races", "vedadod"});
    ASSERT_TRUE(r.has_value()) << s.err.str();
    EXPECT_EQ(r->slot_races, (std::vector<Race>{Race::Vedadod, Race::Vedadod}));
    EXPECT_EQ(r->world.players.at(0).race, Race::Vedadod);
    EXPECT_EQ(r->console_race, Race::Veveda);
    EXPECT_EQ(r->default_race, Race::Vedadod);

    // The same map without the option: the placed marine makes the slots' own bytes {1, 0} count,
    // so player 1 is Vare.
    const auto plain = s.start(c, {});
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->world.players.at(1).race, Race::Vare);
    EXPECT_EQ(plain->default_race, Race::Veveda);
}

TEST(StartMap, LocalPlayerAndConsoleRace) {
    struct Case {
        const char* name;
        std::vector<PlayerSlot> slots;
        std::uint32_t local;
        Race console;
    };
    // Without an active human slot the local player is 0. In the third case that leads to slot 0,
    // whose byte 0 gives Vare; with no slots at all the console race is Veveda.
    const std::vector<Case> cases = {
        {"no slots", {}, 0, Race::Veveda},
        {"the first active human slot", {{0, 0, 5, true, false, true}, {1, 2, 6, true, true, false}}, 1, Race::Vedadod},
        {"an inactive human flag does not count", {{0, 0, 5, true, false, true}, {1, 2, 6, false, true, false}}, 0,
         Race::Vare},
        {"a race byte above 2 is Veveda", {{0, 7, 6, true, true, false}}, 0, Race::Veveda},
    };
    for (const Case& c : cases) {
        const std::uint32_t local = local_player_of(c.slots);
        EXPECT_EQ(local, c.local) << c.name;
        EXPECT_EQ(console_race_of(c.slots, local), c.console) << c.name;
    }
    EXPECT_EQ(console_race_of(slots_of({0, 2}), 5), Race::Veveda);  // no slot of that player
}

TEST(StartMap, FailuresPrintOneLineAndEndWithStatus2) {
    struct Case {
        const char* name;
        std::optional<Bytes> map;  // none: no file
        bool vf4 = true;
        // The temporary folder differs from run to run, so the message is checked in two pieces
        // around the path instead of as a whole.
        std::string line_start;  // the line up to where the paths begin
        std::string line_holds;
    };
    Bytes garbage = map_bytes({});
    // Cutting a valid map down to 40 bytes leaves a file that can be read but not parsed, which
    // separates this case from the missing file.
    garbage.resize(40);
    const std::vector<Case> cases = {
        {"no start map file", std::nullopt, true, "cannot read the scenario CHK of the start map: ", "not found"},
        {"a start map that does not parse", garbage, true, "start map ", "is not a valid CHK: "},
        {"era 7 without its files", map_bytes({}, {6, 5}, {1, 1}, 7), true, "missing tileset for era 7 (twilight); expected ",
         "/TileSet/twilight.cv5"},
        {"no vf4 file", map_bytes({}), false, "cannot read the tileset vf4: ", "badlands.vf4: not found"},
    };
    for (const Case& c : cases) {
        StartStage s;
        // The stage's constructor has already written the file, so this case takes it away again;
        // the other badlands files stay, and the error can only concern the vf4.
        if (!c.vf4)
            fs::remove(s.tiles / "badlands.vf4");
        const fs::path p = s.dir.path() / "m.chk";
        if (c.map)
            fixtures::write_file(p, *c.map);
        MapCatalogue catalogue = listed(p, p);
        const auto r = s.start(catalogue, {});
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error(), 2) << c.name;
        const std::string e = s.err.str();
        EXPECT_TRUE(e.starts_with(c.line_start)) << c.name << ": " << e;
        EXPECT_NE(e.find(c.line_holds), std::string::npos) << c.name << ": " << e;
        // One newline, together with the check that the text ends in it, means exactly one
        // complete line.
        EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << c.name << ": " << e;
        EXPECT_TRUE(e.ends_with("\n")) << c.name;
    }
}

TEST(StartMap, AFolderNamedByChkIsNoMap) {
    StartStage s;
    fs::create_directories(s.dir.path() / "folder.chk");
    // Neither listed file exists, so the error has to come from the folder given by "--chk" and
    // not from falling back to a listed map.
    MapCatalogue c = listed(s.dir.path() / "a.chk", s.dir.path() / "b.chk");
    const auto r = s.start(c, {"--chk", (s.dir.path() / "folder.chk").string()});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), 2);
    EXPECT_NE(s.err.str().find("scenario CHK"), std::string::npos) << s.err.str();
    EXPECT_NE(s.err.str().find("not a regular file"), std::string::npos) << s.err.str();
    EXPECT_EQ(c.maps.size(), 2u);  // nothing was added
}

TEST(BottleneckMap, WithoutMapsAndChkTheFirstWorldComesFromIt) {
    StartStage s;
    MapCatalogue c;
    // The maps folder was never created, so the catalogue's single entry is the fallback map from
    // the assets folder.
    catalogue_melee(c, s.dir.path() / "no maps", fs::path(VK_SOURCE_DIR) / "assets");
    // The stage has only the badlands files, so this succeeds only while the fallback map uses
    // that tileset.
    const auto r = s.start(c, {});
    ASSERT_TRUE(r.has_value()) << s.err.str();
    EXPECT_EQ(r->path, fs::path(VK_SOURCE_DIR) / "assets" / std::string(FALLBACK_MAP_FILE));
    EXPECT_EQ(titles(c), (std::vector<std::string>{std::string(FALLBACK_MAP_TITLE)}));
    EXPECT_EQ(c.map_index, 0u);
    ASSERT_TRUE(r->world.vision.has_value());
    EXPECT_EQ(r->world.vision->width, 64u);
    EXPECT_EQ(r->world.vision->height, 64u);
    ASSERT_GE(r->world.players.size(), 2u);
    EXPECT_FALSE(r->world.players[0].defeated || r->world.players[1].defeated);
    EXPECT_TRUE(r->world.players[1].is_computer);
    EXPECT_EQ(r->local_player, 0u);
}

// Compares the committed asset byte for byte with what the fixture builds, so a change to either
// one alone fails here. The later checks then read the rules of the map from the parsed file.
TEST(BottleneckMap, TheCommittedFileIsTheFixtureKitsTwoPlayerMeleeMap) {
    const fs::path file = fs::path(VK_SOURCE_DIR) / "assets" / std::string(FALLBACK_MAP_FILE);
    const auto bytes = vornakel::read_file(file);
    ASSERT_TRUE(bytes.has_value()) << file;
    const Bytes expected = fixtures::bottleneck_chk();
    if (*bytes != expected) {
        // Left for copying over the committed file once the map was meant to change.
        fixtures::write_file(fs::path(VK_BINARY_DIR) / "bottleneck.chk", expected);
        // The path is joined by literal concatenation, so VK_BINARY_DIR has to expand to a string
        // literal. FAIL also leaves the test, and the parsed checks below run only on matching
        // bytes.
        FAIL() << file << " differs from fixtures::bottleneck_chk(), written to " VK_BINARY_DIR "/bottleneck.chk";
    }
    const auto scenario = vornakel::map::Scenario::parse(*bytes);
    ASSERT_TRUE(scenario.has_value());
    const auto slots = scenario->player_slots();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_TRUE(slots[0].active && slots[0].human);
    EXPECT_TRUE(slots[1].active && slots[1].computer);
    EXPECT_EQ(races_for(scenario->units, slots, std::nullopt, Race::Vare), (std::vector<Race>{Race::Vare, Race::Vare}));
    EXPECT_EQ(scenario->start_locations().size(), 2u);
    ASSERT_FALSE(scenario->strings.empty());
    // The map's first string has to equal the title that the catalogue shows for the fallback
    // entry, so both change together.
    EXPECT_EQ(scenario->strings[0], FALLBACK_MAP_TITLE);
}

}  // namespace
}  // namespace qm_view
